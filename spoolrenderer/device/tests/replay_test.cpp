// The band device as the job controller's output: the sheet replay drives
// its page start, band loop, origin moves and page end.
#include <gtest/gtest.h>

#include "spoolrenderer/device/tests/device_fixture.h"

namespace zel::dspl::test {
namespace {

using Lines = std::vector<std::string>;

std::unique_ptr<jc::OutputDevice> RecordingOutput(jc::JobConContext& job, int index) {
  if (index != 1 || CreateBandDevice(job, Recorder::Get().Load(), &NoCallback) == nullptr) return nullptr;
  return std::move(job.outputs[1]);
}

Lines Replay(std::uint32_t job_flags) {
  JobShape s;
  s.width = 10000, s.height = 700;
  s.job_flags = job_flags;
  // A bound layout page 40 lines shorter than the sheet, centred on it
  // (layout flags 0 and 12), with crop marks: placed at (196, 196 + 20).
  s.layout_flags = 0x1001;
  auto job = MakeJob(s);
  job->Set<std::int16_t>(jc::jr::kLayoutKind, 3);
  job->Set<std::uint32_t>(jc::jr::kPageWidth, 10000);
  job->Set<std::uint32_t>(jc::jr::kPageHeight, 660);
  job->Set<std::uint32_t>(jc::jr::kPosterFlags, 0x4);
  job->Set<std::uint8_t>(jc::jr::kOutputFlags, 0x2);  // output mode 2: output slot 1
  job->Set<std::int16_t>(1364, 1);
  job->pages[0] = std::make_unique<jc::SpoolPage>();
  Recorder::Get().FailAt(0);
  Recorder::Get().Clear();
  jc::SetOutputFactory(&RecordingOutput);
  EXPECT_EQ(jc::ReplayJob(*job, 1, 0), 1);
  jc::SetOutputFactory(nullptr);
  EXPECT_NE(DeviceOf(job.get()), nullptr);
  EXPECT_EQ(job->band_count, 6u);
  return Recorder::Get().Lines();
}

TEST(BandDeviceReplay, TheSheetReplayDrivesTheBands) {
  const Lines start = {"1000 opt=04203F bpp=4 res=720 page=10000x700/64", "1100 2", "1104 0", "1400 1 0 0 1 0 0"};
  Lines banded = start;
  for (int band = 0; band < 6; ++band) {
    banded.push_back(band < 5 ? "1103 2" : "1103 1");
    banded.push_back(band == 0 ? "1401 196 216" : "1401 0 0");
  }
  banded.push_back("1101");
  EXPECT_EQ(Replay(jc::kJfBanded), banded);
  Lines whole = start;
  whole[1] = "1100 3";
  whole.push_back("1401 196 216");
  whole.push_back("1101");
  EXPECT_EQ(Replay(0), whole);
}

}  // namespace
}  // namespace zel::dspl::test
