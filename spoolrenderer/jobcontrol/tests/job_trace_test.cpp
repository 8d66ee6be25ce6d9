// The job controller's trace lines: the profiles of the job at its start,
// the debug lines around every sheet when the job's trace switch is on.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spoolrenderer/jobcontrol/job_entry.h"
#include "spoolrenderer/jobcontrol/tests/page_builder.h"
#include "testsupport/trace_lines.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::jc {
namespace {

class QuietDevice : public OutputDevice {
 public:
  int StartPage(JobConContext&, std::uint32_t* unit, std::uint32_t* per_band) override {
    *unit = 64;
    *per_band = 1;
    return 1;
  }
  int NextBand(JobConContext&, std::int32_t*, std::uint32_t) override { return 2; }
  int MoveOrigin(JobConContext&, std::int32_t, std::int32_t) override { return 1; }
  int EndPage(JobConContext&, bool) override { return 1; }
  int EndDoc(JobConContext&) override { return 1; }
  int AbortDoc(JobConContext&) override { return 1; }
};
std::unique_ptr<OutputDevice> MakeQuiet(JobConContext&, int) { return std::make_unique<QuietDevice>(); }

template <typename T>
void Put(std::vector<std::uint8_t>& r, std::size_t offset, T v) {
  std::memcpy(r.data() + offset, &v, sizeof v);
}
void PutText(std::vector<std::uint8_t>& r, std::size_t offset, const std::string& s) {
  for (std::size_t i = 0; i <= s.size(); ++i) Put<char16_t>(r, offset + 2 * i, i < s.size() ? s[i] : 0);
}

TEST(JobTrace, ProfilesAtTheStartAndTheSheetDebugLines) {
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  const auto folder = root.path() / "driver";
  std::filesystem::create_directories(folder);
  std::filesystem::create_symlink(zel::test::LibDir() / "libRegistryAccess64.so", folder / "NVAUDF64.so");
  zel::test::WriteFile(folder / "QM8200.ini", "[User Mode Printer Driver Information]\nNVAUDF0164=NVAUDF64.so\n");
  zel::test::TraceLines trace;
  ASSERT_TRUE(trace.Running());
  std::vector<std::uint8_t> record(kJobCopyArea, 0);
  Put<std::uint32_t>(record, jr::kPageWidth, 1000);
  Put<std::uint32_t>(record, jr::kPageHeight, 1500);
  Put<std::uint32_t>(record, jr::kSheetWidth, 2000);
  Put<std::uint32_t>(record, jr::kSheetHeight, 3000);
  Put<std::uint16_t>(record, jr::kExtensionSize, kJobExtensionMax);
  PutText(record, jr::kDriverIniPath, (folder / "QM8200.ini").string());
  PutText(record, jr::kInputProfiles, "sRGB.icc");
  PutText(record, jr::kOutputProfiles + 64, "ECFN0001");
  Put<std::uint32_t>(record, jr::kIntents, 2);
  Put<std::uint32_t>(record, jr::kIntents + 8, 5);
  Put<std::uint32_t>(record, jr::kCmFlags, 0x8);
  Put<std::uint8_t>(record, jr::kOutputFlags, 0x2);
  Put<std::int16_t>(record, 1364, 1);
  SetOutputFactory(&MakeQuiet);
  struct Case {
    std::uint16_t trace_switch;
    std::size_t debug_lines;
  };
  for (const Case c : {Case{0, 0}, Case{1, 2}, Case{2, 2}}) {
    Put<std::uint16_t>(record, jr::kTraceSwitch, c.trace_switch);
    auto* job = StartJob(record.data(), nullptr, nullptr, nullptr, 0);
    ASSERT_NE(job, nullptr);
    auto lines = trace.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[ZEL] jcentry(", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(":   #ClientPD# Profiles : wszInputImage=sRGB.icc,wszInputGraphic=,wszInputText=,"
                            "wszOutputImage=,wszOutputGraphic=,wszOutputText=ECFN0001,dwIntentImage=2,"
                            "dwIntentGraphic=0,dwIntentText=5,dwICMFlag=8\n"),
              std::string::npos)
        << lines[0];
    auto page = test::PagePart(u"", 4, 19);
    test::PutSummary(page, 0, 1, 0);
    EXPECT_EQ(SendPage(job, page.data(), static_cast<std::uint32_t>(page.size()), nullptr, 0, 0, nullptr), 1);
    lines = trace.Take();
    ASSERT_EQ(lines.size(), c.debug_lines);
    if (c.debug_lines) {
      EXPECT_EQ(lines[0].rfind("JobCon, ReplayJob(JobCon)_Start, ", 0), 0u) << lines[0];
      EXPECT_EQ(lines[1].rfind("JobCon, ReplayJob(JobCon)_End, ", 0), 0u) << lines[1];
      EXPECT_EQ(lines[1].back(), '\n');
    }
    EndJob(job, false);
  }
  SetOutputFactory(nullptr);
}

}  // namespace
}  // namespace zel::jc
