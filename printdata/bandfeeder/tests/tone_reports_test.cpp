/*
 * Runs the tone curve reader and the halftone retry log against registry values, small files and
 * an event log kept under a temporary root. Each test creates its TempRoot first, then sets up the
 * registry values it needs, calls the code and looks at the data returned or at the text of
 * PRINT.log.
 */
#include "printdata/bandfeeder/tone_reports.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace zel::bandfeeder {
namespace {

constexpr char16_t kKey[] = u"Software\\Test\\Tone";

void SetFlag(std::uint32_t flag) { RegSetValue(RegHive::LocalMachine, kKey, u"Flag", RegValue::DWord(flag)); }

TEST(ToneCurveReader, FlagBitsChooseWhatIsRead) {
  test::TempRoot root;
  test::WriteFile(root.path() / "tone.bin", "TONE");
  test::WriteFile(root.path() / "cal.bin", "CAL");
  RegCreateKey(RegHive::LocalMachine, kKey);
  RegSetValue(RegHive::LocalMachine, kKey, u"TonFN", RegValue::String(ToUtf16((root.path() / "tone.bin").string())));
  RegSetValue(RegHive::LocalMachine, kKey, u"CalFN", RegValue::String(ToUtf16((root.path() / "cal.bin").string())));
  struct Case {
    std::uint32_t flag;
    std::string tone, calibration;
  };
  // Both file names stay registered throughout, so an empty part is due to the flag alone: bit 0
  // asks for the tone curve and bit 1 for the calibration.
  for (const Case& c : {Case{1, "TONE", ""}, Case{2, "", "CAL"}, Case{3, "TONE", "CAL"}, Case{0, "", ""}}) {
    SetFlag(c.flag);
    // Load works once per reader, so each flag value needs a new one.
    ToneCurveReader reader;
    reader.Load("Software\\Test\\Tone");
    EXPECT_EQ(std::string(reader.ToneCurve().begin(), reader.ToneCurve().end()), c.tone) << c.flag;
    EXPECT_EQ(std::string(reader.Calibration().begin(), reader.Calibration().end()), c.calibration) << c.flag;
  }
}

TEST(ToneCurveReader, UnreadableCalibrationFileIsReportedAsAWarning) {
  test::TempRoot root;
  RegCreateKey(RegHive::LocalMachine, kKey);
  SetFlag(2);
  // The name is registered but no such file is written, so the read fails rather than the registry
  // lookup.
  RegSetValue(RegHive::LocalMachine, kKey, u"CalFN", RegValue::String(ToUtf16((root.path() / "none.bin").string())));
  ToneCurveReader quiet;
  quiet.Load("Software\\Test\\Tone");  // no error text installed: nothing is logged
  EXPECT_FALSE(std::filesystem::exists(root.path() / "EventLog" / "PRINT.log"));

  RegCreateKey(RegHive::LocalMachine, u"SoftWare\\NORVO\\Printer\\CCM\\ErrorCode");
  // Calibration failures are error 1, which is looked up as E0001; tone curve failures are error
  // 101.
  RegSetValue(RegHive::LocalMachine, u"SoftWare\\NORVO\\Printer\\CCM\\ErrorCode", u"E0001",
              RegValue::String(u"Calibration data\r\nmissing"));
  // The quiet reader counts as loaded although it found nothing, so calling it again would report
  // nothing.
  ToneCurveReader reader;
  reader.Load("Software\\Test\\Tone");
  EXPECT_TRUE(reader.Calibration().empty());
  const std::string log = test::ReadFile(root.path() / "EventLog" / "PRINT.log");
  // The CR and the LF each become a space, hence the two spaces inside the message.
  EXPECT_NE(log.find("\tWarning\t0\t1\tCalibration data  missing\n"), std::string::npos) << log;
}

TEST(HalftoneRetryLog, EntryNamesTheResourcesAndBothSettingsOnOneLine) {
  test::TempRoot root;
  const HalftoneSetting s{1, 6, -1, 1, 720, 720};
  EXPECT_TRUE(LogHalftoneRetry(11, s, s, "libScreenTables.so"));
  const std::string log = test::ReadFile(root.path() / "EventLog" / "PRINT.log");
  // 3221225530 is kHalftoneEventId, 0xC000003A, in decimal. The 11 passed in appears only in the
  // text, as ID:11.
  EXPECT_NE(log.find("3221225530\tHalftone; libScreenTables.so; ID:11 [Driver Setting] Color:1, Intent1:6, "
                     "Intent2:-1, Media:1, Resolution:720,720 [Retry Setting]"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace zel::bandfeeder
