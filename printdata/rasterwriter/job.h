#pragma once
// One raster job: the caller's records and services, the
// print set-up, the pass schedule, the line store and the emitter, and the
// state of the page in progress.
#include <memory>
#include <vector>

#include "printdata/rasterwriter/emitter.h"
#include "printdata/rasterwriter/line_store.h"
#include "printdata/rasterwriter/pass_schedule.h"
#include "printdata/rasterwriter/raster_writer.h"
#include "printdata/rasterwriter/print_setup.h"

namespace zel::rstr {

enum JobState { kJobOpen = 1, kPageOpen = 2, kPageFailed = 3, kJobFailed = 4 };

class Job {
 public:
  Job(const RstrJobMode& mode, const RstrPageFormat& format, const RstrJobOptions& options,
      const RstrServices& services);
  // Loads the print set-up and builds the job's parts; throws RstrError.
  void Build(std::int16_t geometry[2]);

  int StartPage(std::int32_t start, const std::uint8_t* colour_numbers);
  int DrawData(const RstrBand* band);
  int EndPage();
  int GetValue(std::int32_t key, RstrValues* out);
  int ChangeSpecification(RstrPassReport* out, std::int32_t count, std::int32_t new_page_lines);
  int SetRastergraphicsData(RstrPassReport* out);
  int ConvertColorCode(std::uint8_t* numbers, const std::uint8_t* codes, std::int32_t count);

  int state = kJobOpen;
  const RstrServices& Services() const { return services_; }

 private:
  bool Planning() const { return (options_.flags & 4) != 0; }
  int Colours() const { return static_cast<std::int16_t>(format_.colourCount); }
  void PlanPage();
  void TakeLine(std::int32_t n, const std::uint8_t* rows, std::int32_t stride);
  void EmitDue(bool ending);
  void EmitPass();
  void Advance();
  void Report(RstrPassReport* out);
  std::int32_t Threshold(bool ending) const;
  void ReleasePage();

  RstrJobMode mode_;
  RstrPageFormat format_;
  RstrJobOptions options_;
  RstrServices services_;
  PrintSetup setup_;
  std::int32_t budget_ = 0;
  std::unique_ptr<LineStore> store_;
  std::unique_ptr<Emitter> emitter_;
  PassSchedule schedule_;
  std::vector<std::uint16_t> group_base_;  // first nozzle of each group

  // The page.
  std::vector<std::uint8_t> codes_;      // printer code of each plane
  std::vector<std::int32_t> offsets_;    // nozzle-row offset of each plane
  std::int32_t min_offset_ = 0;
  std::int32_t base_lines_ = 0;  // printable lines of the page format
  std::int32_t printable_ = 0;
  std::int32_t next_line_ = 0;   // next expected band line, top margin included
  std::int32_t received_ = 0;    // lines processed, from the top margin
  std::size_t pass_ = 0;
  std::int32_t emitted_ = 0;     // passes of this page
  std::int32_t report_y_ = 0;
  bool complete_ = false;
  bool changed_ = false;
  bool marker_pending_ = false;
  std::vector<std::uint8_t> row_;  // one row of a block being gathered
};

}  // namespace zel::rstr
