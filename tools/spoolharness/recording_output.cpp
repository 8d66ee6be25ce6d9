// Log lines:
//   StartDoc <index>
//   Transforms image <0|1> graphic <0|1> text <0|1>   (when the job has any)
//   StartPage tile <t> mode <m> sheet <width>x<height> -> <bands>      then one line a filled cell:
//   Cell <i> page <serial> last <0|1>
//   Corrections suspended | Red-eye fallback off     (only when so)
//   NextBand <size> -> <answer>
//   MoveOrigin <cell> <x> <y>
//   EndPage <cancelled>
//   EndDoc | AbortDoc
#include "tools/spoolharness/recording_output.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/root.h"

namespace zel::spoolharness {
namespace {

using namespace zel::jc;

// A band is 16 * 64 = 1024 high, so a banded sheet ends at 4 * 1024 = 4096, whatever sheet height
// the job record gives.
constexpr std::uint32_t kBandedCount = 4, kUnitsPerBand = 16, kBandUnit = 64;

void Log(const std::string& line) {
  const auto file = RecordingOutputLog();
  EnsureFolder(file.parent_path());
  // The stream is a temporary that closes with the statement, so the line is in the file before
  // the device call returns. Appending keeps earlier jobs' lines, which the render command skips
  // by the size it took beforehand.
  std::ofstream(file, std::ios::app) << line << '\n';
}

std::string Format(const char* format, auto... values) {
  char text[160];
  // A line longer than 159 characters is cut. The values go through as C varargs, so each must
  // match its conversion.
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

class RecordingOutput : public OutputDevice {
 public:
  int StartPage(JobConContext& job, std::uint32_t* band_unit, std::uint32_t* units_per_band) override {
    *band_unit = kBandUnit;
    *units_per_band = kUnitsPerBand;
    // The device lives as long as the document, so the band count and the position start afresh
    // with every page.
    bands_ = (job.job_flags & kJfBanded) ? kBandedCount : 1;
    position_ = 0;
    // A cell can be empty, so tile and mode come from the first filled one; with none, both are
    // logged as 0.
    const SpoolPage* any = nullptr;
    for (const auto& page : job.pages)
      if (page && !any) any = page.get();
    Log(Format("StartPage tile %u mode %d sheet %ux%u -> %u", any ? any->tile : 0u, any ? any->output_mode : 0,
               job.Get<std::uint32_t>(jr::kSheetWidth), job.Get<std::uint32_t>(jr::kSheetHeight), bands_));
    for (unsigned i = 0; i < job.pages.size(); ++i)
      if (const auto& page = job.pages[i])
        Log(Format("Cell %u page %u last %d", i, page->serial, page->last_page ? 1 : 0));
    if (job.job_options & 0x20000) Log("Corrections suspended");
    if (job.red_eye && (job.red_eye->flags & 0x4)) Log("Red-eye fallback off");
    return static_cast<int>(bands_);
  }
  int NextBand(JobConContext&, std::int32_t band[4], std::uint32_t size) override {
    band[0] = 0;
    band[1] = static_cast<std::int32_t>(position_ * kBandUnit);
    // The size counts units, not bands. On a banded page four calls of 16 give 0 to 1024 up to
    // 3072 to 4096, and the fourth answers 2 because 64 units are reached; an unbanded page
    // answers 2 at 16.
    position_ += size;
    band[2] = 0;
    band[3] = static_cast<std::int32_t>(position_ * kBandUnit);
    const int answer = position_ >= bands_ * kUnitsPerBand ? 2 : 1;
    Log(Format("NextBand %u -> %d", size, answer));
    return answer;
  }
  int MoveOrigin(JobConContext& job, std::int32_t x, std::int32_t y) override {
    Log(Format("MoveOrigin %u %d %d", job.current_cell, x, y));
    return 1;
  }
  int EndPage(JobConContext&, bool cancelled) override {
    Log(Format("EndPage %d", cancelled ? 1 : 0));
    return 1;
  }
  int EndDoc(JobConContext&) override {
    Log("EndDoc");
    return 1;
  }
  int AbortDoc(JobConContext&) override {
    Log("AbortDoc");
    return 1;
  }

 private:
  std::uint32_t bands_ = 1;
  std::uint32_t position_ = 0;
};

}  // namespace

std::filesystem::path RecordingOutputLog() { return MachineRoot() / "fixtures" / "RecordingOutput.log"; }

std::unique_ptr<jc::OutputDevice> MakeRecordingOutput(jc::JobConContext& job, int index) {
  // Logged before the index is looked at, so an index that gets no device leaves its line too.
  Log(Format("StartDoc %d", index));
  const auto& t = job.transforms;  // image, text, graphic
  // The array holds text before graphic, while the log line names graphic first; hence t[2] is
  // printed ahead of t[1].
  if (t[0] || t[1] || t[2])
    Log(Format("Transforms image %d graphic %d text %d", t[0] ? 1 : 0, t[2] ? 1 : 0, t[1] ? 1 : 0));
  if (index != 1) return nullptr;
  return std::make_unique<RecordingOutput>();
}

}  // namespace zel::spoolharness
