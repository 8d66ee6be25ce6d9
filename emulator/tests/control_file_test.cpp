// The control file: what tests write is what the printer reads.
#include <gtest/gtest.h>

#include "emulator/emulator_control.h"
#include "testsupport/temp_root.h"

namespace emu_test {
namespace {

using qm_emu::ControlSettings;

// Zeros such as shutdown_ms = 0 matter here: a given zero must be written out, or it would read
// back as not given. The empty problems string shows that the parser refuses nothing the formatter
// writes.
TEST(ControlFile, SettingsRoundTrip) {
  ControlSettings s;
  s.busy = true;
  s.lost = true;
  s.paper_end = qm_emu::PaperEnd::kBoth;
  s.cover_open = {32, 39};
  s.errors = {0x10, 0x1F};
  s.error_status = 14;
  s.warnings = {6};
  s.fatal_error = 0x01020304;
  s.status = 0xF0;
  s.page_ms = 7;
  s.reply_delay_ms = 9;
  s.shutdown_ms = 0;
  s.serial = "QM12345678";
  s.front_roll = 0;
  s.options = 0x01;
  s.lower_width = 0;
  s.upper_media = 17;
  s.ink_levels = qm_emu::Bytes{1, 2, 3, 4, 5, 6};
  s.tank_remain = 95;
  // The key is the motor number as in the file (Motor2), not an index from 0.
  s.motor_readings[2] = {550, 325, 225, 20, 20, 0xFFFF};
  s.aid_not_firing = std::vector<std::uint32_t>(12, 100);
  s.aid_drive = 150;
  s.sensor_words = std::vector<std::uint32_t>{0x4000000, 0x10, 0, 0xFFFFFFFF};
  s.heater_temperature = -1;
  s.head_temperatures = std::vector<std::uint32_t>{2599, 0, 0xFFFF, 100, 200, 300};
  std::string problems;
  EXPECT_EQ(qm_emu::ParseControl(qm_emu::FormatControl(s), &problems), s);
  EXPECT_EQ(problems, "");
  // Settings nobody touched must survive the trip too.
  EXPECT_EQ(qm_emu::ParseControl(qm_emu::FormatControl(ControlSettings{})), ControlSettings{});
}

TEST(ControlFile, HandWrittenFilesAreRead) {
  std::string problems;
  // Covers what a person may type: a comment line, section names in another case, spaces around
  // the equals sign, "yes" for true, and hexadecimal beside decimal numbers.
  ControlSettings s = qm_emu::ParseControl(
      "; faults\n[faults]\nbusy = yes\nPaperEnd=Lower\nErrors=0x10, 31\nStatus=\nPageMs=oops\n"
      "[Timing]\nPageMs=-1\nCheckupMs=5\n[Other]\nX=1\n",
      &problems);
  EXPECT_TRUE(s.busy);
  EXPECT_EQ(s.paper_end, qm_emu::PaperEnd::kLower);
  EXPECT_EQ(s.errors, (qm_emu::Bytes{0x10, 31}));
  // An empty value counts as not given and is not reported.
  EXPECT_FALSE(s.status);
  EXPECT_EQ(s.checkup_ms, 5u);
  EXPECT_EQ(s.page_ms, ControlSettings{}.page_ms);  // -1 is refused
  // The exact match also shows what goes unreported: PageMs=oops stands under the faults section,
  // where that key is not read, and the section Other is passed over.
  EXPECT_EQ(problems, "PageMs=-1");
}

// A page of a day models a printer that never finishes it; more is refused.
TEST(ControlFile, TheFrontRollUnitIsFittedOrNot) {
  std::string problems;
  EXPECT_EQ(qm_emu::ParseControl("[Printer]\nFrontRoll=1\n", &problems).front_roll, 1);
  // A value other than 0 or 1 is reported and does not count as a setting.
  EXPECT_FALSE(qm_emu::ParseControl("[Printer]\nFrontRoll=2\n", &problems).front_roll);
  EXPECT_EQ(problems, "FrontRoll=2");
}

TEST(ControlFile, SensorAnswersAreOneToSixteenValuesOf0Or1) {
  std::string problems;
  // The three bad lines fail for different reasons: 2 is not an answer, 256 is too high a sensor
  // number, and X is no number. The lower-case answer40 is accepted.
  ControlSettings s = qm_emu::ParseControl(
      "[Sensors]\nAnswer9=1,0\nanswer40=0\nAnswer7=2\nAnswer256=1\nAnswerX=1\n", &problems);
  EXPECT_EQ(s.sensor_answers, (std::map<int, std::vector<std::uint32_t>>{{9, {1, 0}}, {40, {0}}}));
  // Several problems share one string, so each is searched for and their order or separator does
  // not matter.
  for (const char* bad : {"Answer7=2", "Answer256=1", "AnswerX=1"}) EXPECT_NE(problems.find(bad), std::string::npos) << bad;
  EXPECT_EQ(qm_emu::ParseControl(qm_emu::FormatControl(s)), s);
}

TEST(ControlFile, TimingsReachADay) {
  std::string problems;
  // A day is 24 x 60 x 60 x 1000 = 86400000 ms and is still accepted; one millisecond more is
  // refused and the default stays.
  ControlSettings s = qm_emu::ParseControl("[Timing]\nPageMs=86400000\nCheckupMs=86400001\n", &problems);
  EXPECT_EQ(s.page_ms, 86400000u);
  EXPECT_EQ(s.checkup_ms, ControlSettings{}.checkup_ms);
  EXPECT_EQ(problems, "CheckupMs=86400001");
}

// The shut-down's own time: not given, the printer goes down in the
// operation time; given, in its own (0 too); out of range, not given.
TEST(ControlFile, TheShutDownTimeIsOptional) {
  std::string problems;
  // The operation time is not copied into shutdown_ms; it stays empty, which keeps "not given"
  // apart from a given 0.
  EXPECT_FALSE(qm_emu::ParseControl("[Timing]\nOperationMs=700\n", &problems).shutdown_ms);
  // An empty optional never equals 0, so this passes only if the zero was really read.
  EXPECT_EQ(qm_emu::ParseControl("[Timing]\nShutdownMs=0\n", &problems).shutdown_ms, 0);
  EXPECT_EQ(qm_emu::ParseControl("[timing]\nshutdownms=250\n", &problems).shutdown_ms, 250);
  EXPECT_EQ(problems, "");
  EXPECT_FALSE(qm_emu::ParseControl("[Timing]\nShutdownMs=86400001\n", &problems).shutdown_ms);
  EXPECT_EQ(problems, "ShutdownMs=86400001");
}

TEST(ControlFile, MotorReadingsNeedSixValuesOf16Bits) {
  std::string problems;
  // Motor2 has too few values, and the last value of Motor3 is one above the 16-bit limit 0xFFFF.
  // Motor4 is well formed, yet the size of 1 below shows that it is not kept.
  ControlSettings s = qm_emu::ParseControl(
      "[Motors]\nMotor1=1,2,3,4,5,6\nMotor2=1,2,3\nMotor3=1,2,3,4,5,0x10000\nMotor4=1,2,3,4,5,6\n", &problems);
  EXPECT_EQ(s.motor_readings.size(), 1u);
  EXPECT_EQ(s.motor_readings[1], (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_NE(problems.find("Motor2"), std::string::npos);
  EXPECT_NE(problems.find("Motor3"), std::string::npos);
}

TEST(ControlFile, SensorWordsAreOneToFourAndTemperaturesInRange) {
  std::string problems;
  // Fewer than four words are fine, but head temperatures come as a full set of six, so three are
  // refused. The bad line does not spoil its neighbours.
  ControlSettings s = qm_emu::ParseControl("[Sensors]\nWords=0x4000000,2\nHeater=45\nHeads=1,2,3\n", &problems);
  EXPECT_EQ(s.sensor_words, (std::vector<std::uint32_t>{0x4000000, 2}));
  EXPECT_EQ(s.heater_temperature, 45);
  EXPECT_FALSE(s.head_temperatures);
  EXPECT_NE(problems.find("Heads"), std::string::npos);
  // Emptied so that what is found below comes from the second text alone.
  problems.clear();
  s = qm_emu::ParseControl("[Sensors]\nWords=1,2,3,4,5\nHeater=200\n", &problems);
  EXPECT_FALSE(s.sensor_words);
  EXPECT_FALSE(s.heater_temperature);
  EXPECT_NE(problems.find("Words"), std::string::npos);
  EXPECT_NE(problems.find("Heater"), std::string::npos);
}

TEST(ControlFile, NozzleCheckResultsNeedTwelveValuesAndTheDriveAByte) {
  std::string problems;
  // Each key is judged by itself: the twelve results are kept although NotFiring is too short and
  // 256 does not fit a byte.
  ControlSettings s = qm_emu::ParseControl(
      "[Aid]\nResults=0,0,0,0,0,0,0,0,0,0,0,9\nNotFiring=1,2\nDrive=256\n", &problems);
  // An assertion that stops the test, because the next line dereferences the value.
  ASSERT_TRUE(s.aid_results);
  EXPECT_EQ(s.aid_results->back(), 9u);
  EXPECT_FALSE(s.aid_not_firing);
  EXPECT_FALSE(s.aid_drive);
  EXPECT_NE(problems.find("NotFiring"), std::string::npos);
  EXPECT_NE(problems.find("Drive"), std::string::npos);
}

TEST(ControlFile, TheApiWritesTheFileOfThePrinterFolder) {
  // Must come before ForPrinter, whose folder lies under this temporary root.
  zel::test::TempRoot root;
  auto control = qm_emu::EmulatorControl::ForPrinter(u"A/B");
  // The slash of the printer name becomes an underscore, so the name gives one folder and not two
  // nested ones.
  EXPECT_EQ(control.Folder(), root.path() / "emulator" / "A_B");
  // With nothing written yet, reading gives the defaults.
  EXPECT_EQ(control.Read(), ControlSettings{});
  ASSERT_TRUE(control.SetErrors({0x30}, 14));
  // Each setter must keep what earlier ones wrote; the errors are still expected after this call.
  ASSERT_TRUE(control.SetBusy(true));
  ControlSettings s = control.Read();
  EXPECT_EQ(s.errors, qm_emu::Bytes{0x30});
  EXPECT_EQ(s.error_status, 14);
  EXPECT_TRUE(s.busy);
  ASSERT_TRUE(control.ClearFaults());
  EXPECT_EQ(control.Read(), ControlSettings{});
}

}  // namespace
}  // namespace emu_test
