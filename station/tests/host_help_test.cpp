// An event reply with the help button starts the help viewer named by the
// module's settings with the event's topic path, and sends nothing to the
// control PC.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "common/variant.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "station/station_core.h"
#include "station/station_settings.h"
#include "station/tests/host_support.h"

namespace fs = std::filesystem;
using stationtest::WaitFor;

using stationtest::Records;

namespace {


std::string HelpFile(std::uint32_t language) {
  char16_t path[kZELPathChars] = {};
  EXPECT_EQ(ZELUtilGetModulePath(ZELSide_Operator, 11 | language, 1, path), 0);
  return zel::ToUtf8(path);
}

class StationCoreHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = root_.path() / "started.txt";
    setenv("ZEL_ARG_RECORD", record_.c_str(), 1);
    viewer_ = (zel::test::BinDir() / "arg_recorder").string();
    zel::RegCreateKey(zel::RegHive::LocalMachine, kZELStationSettingsKey);
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELStationSettingsKey, u"HelpViewer",
                               zel::RegValue::String(zel::ToUtf16(viewer_))),
              zel::RegResult::Ok);
    char16_t path[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(7, path), 0);
    settings_ = zel::ToUtf8(path);
    WriteSettings("0x10000");
    ASSERT_EQ(ZEL_ClientInit(1), 0);
  }
  void TearDown() override {
    ZEL_ClientRelease();
    unsetenv("ZEL_ARG_RECORD");
  }
  void WriteSettings(const std::string& word) {
    zel::test::WriteFile(settings_, "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<Root><Word>" +
                                        word + "</Word><UserLevel>1</UserLevel></Root>\n");
  }
  int Reply(std::int32_t event, std::int32_t button) {
    const std::int32_t record[4] = {event, button, 11, 22};
    CZELVariant* v = ZEL_ClientVariantCreate();
    ZEL_ClientVariantSet(v, 8001, sizeof record, 1, record);
    const int rc = ZEL_ClientReplyEvent(1, v);
    ZEL_ClientVariantDelete(v);
    return rc;
  }

  zel::test::StagedRoot root_;
  fs::path record_;
  fs::path settings_;
  std::string viewer_;
};

TEST_F(StationCoreHelp, HelpButtonStartsTheViewerWithTheEventsTopicAndSendsNoReply) {
  // An event without an entry starts nothing.
  EXPECT_EQ(Reply(9999, 90), -1004);
  // A reply of another button goes to the control PC of the printer, which
  // the status monitor does not know: the help button's 0 shows that
  // nothing was sent.
  EXPECT_EQ(Reply(2111, 1), -4003);

  ASSERT_EQ(Reply(2111, 90), 0);
  ASSERT_TRUE(WaitFor([&] { return Records(record_).size() == 1; }));
  const std::string english = HelpFile(0x10000);
  EXPECT_EQ(Records(record_)[0], (std::vector<std::string>{viewer_, english + "::html/e2111.htm"}));

  // The settings file unchanged since the last read: the help file stays,
  // whatever its content now says.
  const auto stamp = fs::last_write_time(settings_);
  WriteSettings("0x20000");
  fs::last_write_time(settings_, stamp);
  ASSERT_EQ(Reply(2112, 90), 0);
  ASSERT_TRUE(WaitFor([&] { return Records(record_).size() == 2; }));
  EXPECT_EQ(Records(record_)[1], (std::vector<std::string>{viewer_, english + "::html/e2112.htm"}));

  // Written since: read again.
  fs::last_write_time(settings_, stamp + std::chrono::seconds(5));
  ASSERT_EQ(Reply(2112, 90), 0);
  ASSERT_TRUE(WaitFor([&] { return Records(record_).size() == 3; }));
  const std::string japanese = HelpFile(0x20000);
  EXPECT_NE(japanese, english);
  EXPECT_EQ(Records(record_)[2], (std::vector<std::string>{viewer_, japanese + "::html/e2112.htm"}));

  // A missing settings file is a failure of its own.
  fs::remove(settings_);
  EXPECT_EQ(Reply(2111, 90), -1999);
  EXPECT_EQ(Records(record_).size(), 3u);
}

}  // namespace
