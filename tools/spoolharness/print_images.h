#pragma once
// The render module's part for a print through the driver: a job of photos
// whose job record comes from the printer's settings record, one page a
// photo, the photo fitted to the page; rendered to files by SpoolRenderer64
// inside the spooler job.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/gdi/surface.h"
#include "tools/spoolharness/despool_job.h"

namespace zel::spoolharness {

struct PrintTarget {
  std::u16string printer;     // queue name
  std::u16string driver_ini;  // the driver's data file
  std::uint64_t handle = 0;   // spooler printer handle of the job
  std::uint32_t job_id = 0;
  std::string document;
};

// Settings record (DEVMODE) offsets the job record is made from.
namespace dm {
inline constexpr std::size_t kOrientation = 76, kPaperSize = 78, kCopies = 86, kDefaultSource = 88,
                             kPrintQuality = 90, kMediaType = 196, kResolutionX = 784, kResolutionY = 788,
                             kPaperExtent = 808, kMargins = 816, kMinimumSize = 848;
}  // namespace dm

// The layout of the job's sheets as the driver's settings would choose it.
struct PrintLayout {
  int pages_per_sheet = 1;   // 1, 2 or 4
  std::int16_t order = 0;    // N-up order (four-up 0, 1 or 3; two-up 5 swaps the cells)
  std::uint32_t copies = 0;  // print count; 0: the settings record's copies
  int poster_columns = 0, poster_rows = 0;  // 2x1, 1x2, 2x2, 3x3 or 4x4; 0: no poster
  std::u16string watermark;  // the name of one of the driver's watermarks; empty: none
  std::string record_file;   // a settings record to print with; empty: the printer's own
};

// The job: output to files, resolution, page (the paper extent less its
// margins) and sheet (the page, turned in landscape), orientation, driver
// ini path, printer name and handle, paper kind (the media type, the
// driver's number of the paper kind in use), size in pixels and tenths
// of a millimetre, source, quality, copies as print count, borderless when
// there are no margins, no back print; one memory page per image, fitted
// to its cell of the sheet (or, for a poster, to the whole poster). Two-up
// and four-up pages are the cells of the paper; two-up turns the sheet as
// the job controller does. Every page carries the job's poster tile mask.
// False with the reason.
bool BuildPrintJob(const std::vector<std::uint8_t>& settings, const PrintTarget& target,
                   const std::vector<ui::Surface>& images, JobDescription* out, std::string* error,
                   const PrintLayout& layout = {});

// spoolharness print <printer> [--job <fields>] [--layout 1up|2up|4up]
// [--order <n>] [--copies <n>] [--watermark <name>] [--poster <cols>x<rows>]
// <images...>: 0 when
// every page was sent and the job ended well; a job that fails is ended as
// failed in the queue. The fields file (ReadJobFields) sets job record and
// page settings fields over the layout's, such as the picture correction's.
int RunPrintCommand(int argc, char** argv);

}  // namespace zel::spoolharness
