#pragma once
// One BandFeeder job: the bound libraries, the job parameters, the output
// writer and job stream, the raster job and the band processor of the page.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/module_loader.h"
#include "printdata/bandfeeder/band_records.h"
#include "printdata/bandfeeder/brs_api.h"
#include "printdata/bandfeeder/halftone_api.h"
#include "printdata/bandfeeder/job_records.h"
#include "printdata/bandfeeder/job_stream.h"
#include "printdata/bandfeeder/output_writer.h"
#include "printdata/bandfeeder/print_parameters.h"
#include "printdata/bandfeeder/resource_libraries.h"
#include "printdata/bandfeeder/tone_reports.h"
#include "printdata/rasterwriter/raster_writer.h"

namespace zel::bandfeeder {

// A library name as the job gives it: an absolute path is used as it is,
// a bare name is looked up in the system folder. Empty for a name longer
// than 260 characters.
std::string LibraryPath(const char* name);

struct HalftoneFunctions {
  NvhtInit_t init = nullptr;
  NvhtEnd_t end = nullptr;
  Halftone_t halftone = nullptr;
  HalftonePageEnd_t page_end = nullptr;
  NvhtWorkSize_t work_size = nullptr;
  HalftoneOutColorOrder_t colour_order = nullptr;
  HalftoneOutColorNum_t colour_num = nullptr;
};

struct RasterFunctions {
  RSTR_StartJob_t start_job = nullptr;
  RSTR_EndJob_t end_job = nullptr;
  RSTR_StartPage_t start_page = nullptr;
  RSTR_EndPage_t end_page = nullptr;
  RSTR_DrawData_t draw = nullptr;
  RSTR_GetMemorySize_t memory_size = nullptr;
  RSTR_AbortJob_t abort_job = nullptr;
  RSTR_GetValue_t get_value = nullptr;
  RSTR_ChangeSpecification_t change_specification = nullptr;
};

struct BrsFunctions {
  BrsOpen_t open = nullptr;
  BrsClose_t close = nullptr;
  BrsPage_t page = nullptr;
  BrsEndPage_t end_page = nullptr;
};

// Source to printer coordinates.
class CoordinateConverter {
 public:
  CoordinateConverter(int planes, int bits, std::int32_t margin_x, std::int32_t print_width, BandPoint src,
                      BandPoint prt);
  std::int32_t X(std::int32_t x) const;
  std::int32_t EndX(std::int32_t x) const;
  int ScaleCode() const;  // DotScreen's horizontal scale code
  int Alignment() const { return alignment_; }
  int VerticalFactor() const { return vertical_; }
  std::int32_t SourceWidth() const { return source_width_; }  // aligned print width
  std::int32_t PlaneLineBytes() const { return plane_bytes_; }

 private:
  enum class Kind { EightThirds, FourThirds, Divide, Multiply } kind_;
  int ratio_ = 1;
  int alignment_ = 4;
  int vertical_ = 1;
  std::int32_t source_width_ = 0;
  std::int32_t plane_bytes_ = 0;
};

class BandJob {
 public:
  BandJob();
  ~BandJob();
  BandJob(const BandJob&) = delete;
  BandJob& operator=(const BandJob&) = delete;

  std::int32_t last_result = 0;

  void SetUp(const JobRecords& records, const OPTSTRUCT& options);
  void InitPage(const HTSTRUCT3& page);
  void BandOut(const BandRect& clip, const BandBitmap* bitmap, const BandBitmap* aux, const BandRect& band,
               const BandNumber* info);
  void TerminatePage(const PageEndRecord& end);
  // Ends the job's stream and releases everything; the object stays.
  void Finish();

  bool Started() const { return started_; }
  bool PageOpen() const { return page_open_; }

 private:
  struct Processor;

  void LoadLibraries(const OPTSTRUCT& options);
  void StartRaster();
  void StartBrs();
  std::unique_ptr<Processor> MakeProcessor(const HTSTRUCT3& page);
  void StartHalftoning(Processor& p);
  void EndPageNow(bool abort);
  std::int64_t PageLines() const;
  void ReleaseAll();

  JobRecords records_;
  PRTSTRUCT3& job_ = records_.job;
  JobParameters params_;
  ResourceLibraries resources_;
  LoadedModule halftone_module_, raster_module_, brs_module_;
  HalftoneFunctions ht_;
  RasterFunctions rstr_;
  BrsFunctions brs_;
  std::unique_ptr<OutputWriter> out_;
  std::unique_ptr<JobStream> stream_;
  std::unique_ptr<CoordinateConverter> conv_;
  RstrServices services_{};
  RstrJob raster_ = nullptr;
  void* brs_job_ = nullptr;
  std::vector<std::uint8_t> brs_calibration_;
  std::array<std::uint8_t, 16> brs_exchange_{};
  std::array<std::int8_t, 16> head_offsets_{};
  std::unique_ptr<Processor> processor_;
  std::string hmm_file_;
  std::string resource_name_;
  bool started_ = false;
  bool page_open_ = false;
  bool continuous_ = false;
  PageEndRecord end_{1, 0, 1};
  std::int32_t pages_ = 0;
  std::int32_t offset_x_ = 0, offset_y_ = 0;
  bool pending_ = false;             // the page end leaves blank lines unprinted
  std::int64_t pending_lines_ = 0;   // blank lines a continued page still owes
  std::int64_t sheet_start_ = 0;
};

}  // namespace zel::bandfeeder
