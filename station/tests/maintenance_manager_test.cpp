// The maintenance manager's own work: the maintenance application started
// from an event reply, and the names of files the control PC sends.
#include "station/client_maintenance_manager.h"

#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "common/xml_access.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "station/received_file_name.h"
#include "station/station_settings.h"
#include "station/tests/host_support.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;

using stationtest::Records;
using stationtest::WaitFor;

namespace {



// Runs OpenMaintenanceApp against a staged root where the maintenance application is a copy of the
// argument recorder. Each start leaves its argument vector in record_, and the settings file at
// settings_ carries the user level in and the chosen tree item out.
class MaintenanceApp : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = root_.path() / "started.txt";
    // The recorder is started as a child and learns its output file from the environment; TearDown
    // clears the variable, since it would otherwise stay set for later tests in this process.
    setenv("ZEL_ARG_RECORD", record_.c_str(), 1);
    app_ = root_.InstallFolder() / "Maintenance" / "ServiceConsole";
    // The staged program is a link to the build's: replaced, never written into.
    fs::remove(app_);
    // copy_file reports an error when the target exists, so the link has to be removed first.
    fs::copy_file(zel::test::BinDir() / "arg_recorder", app_);
    char16_t path[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(7, path), 0);
    settings_ = zel::ToUtf8(path);
  }
  void TearDown() override { unsetenv("ZEL_ARG_RECORD"); }
  // Parses the file anew at each call, so it sees what the manager last wrote. The two bracketed
  // texts keep an unreadable file and a missing element apart from an element that is empty.
  std::string Element(const char16_t* name) {
    CXMLAccess xml;
    if (!xml.LoadDocument(zel::ToUtf16(settings_.string()))) return "<unreadable>";
    auto nodes = xml.GetElementsByTagName(name);
    if (!nodes || nodes->empty()) return "<none>";
    return zel::ToUtf8(xml.GetNodeValueText(nodes->front()));
  }

  zel::test::StagedRoot root_;
  fs::path record_;
  fs::path app_;
  fs::path settings_;
};

TEST_F(MaintenanceApp, StartsForTheUserLevelWithSeparateArguments) {
  struct Case {
    const char* level;  // null: no UserLevel element
    std::uint32_t printer;
    bool fixed;
    int result;
    std::vector<std::string> args;
    const char16_t* key;
  };
  // Printer 0 adds no /p argument. Levels 92 and 93 (0x5D, so hexadecimal text is accepted) pass
  // their own user names but share the AD and SS keys with levels 2 and 3. An unknown level and an
  // empty one are refused with different codes.
  const std::vector<Case> cases{
      {nullptr, 0, false, 0, {"/f:setting", "/u:operator"}, u"TreeItemName_OP"},
      {"1", 3, true, 0, {"/f:setting", "/u:operator", "/p:3"}, u"TreeItemName_OP"},
      {"2", 3, false, 0, {"/f:setting", "/u:administrator", "/p:3"}, u"TreeItemName_AD"},
      {"3", 12, false, 0, {"/f:setting", "/u:service", "/p:12"}, u"TreeItemName_SS"},
      {"92", 3, false, 0, {"/f:setting", "/u:vwryznntk", "/p:3"}, u"TreeItemName_AD"},
      {"0x5D", 0, false, 0, {"/f:setting", "/u:qeqlacshbqd"}, u"TreeItemName_SS"},
      {"5", 3, false, -1004, {}, nullptr},
      {"", 3, false, -1002, {}, nullptr},
  };
  CZELClientMaintenanceManager manager;
  std::size_t started = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level ? c.level : "(none)");
    // Drops the elements written for the previous row; otherwise its level and tree item could
    // satisfy this row's checks.
    fs::remove(settings_);
    if (c.level)
      zel::test::WriteFile(settings_, std::string("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
                                                  "<Root><UserLevel>") +
                                          c.level + "</UserLevel></Root>\n");
    EXPECT_EQ(manager.OpenMaintenanceApp(u"0311", c.fixed, c.printer), c.result);
    if (c.result != 0) continue;
    ++started;
    // The program runs apart from the call. Records counts a vector once its closing empty line is
    // there, so a half-written start is not compared.
    ASSERT_TRUE(WaitFor([&] { return Records(record_).size() == started; }));
    // The recorder also writes its own program path, as the first argument.
    std::vector<std::string> expected{app_.string()};
    expected.insert(expected.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Records(record_).back(), expected);
    EXPECT_EQ(Element(c.key), "0311");
    EXPECT_EQ(Element(u"ForcedSwitching"), "1");
    EXPECT_EQ(Element(u"FixedFunction"), c.fixed ? "1" : "<none>");
  }
  EXPECT_EQ(Records(record_).size(), started);
}

TEST_F(MaintenanceApp, MissingSettingsFileIsMadeWithTwoLinesFirst) {
  CZELClientMaintenanceManager manager;
  fs::remove(settings_);
  // Kept from the file made first: the declaration, the root.
  ASSERT_EQ(manager.OpenMaintenanceApp(u"0312", false, 0), 0);
  const std::string text = zel::test::ReadFile(settings_);
  EXPECT_NE(text.find("standalone=\"yes\""), std::string::npos);
  EXPECT_EQ(Element(u"TreeItemName_OP"), "0312");
  // Waits for the started program to finish its record before the fixture and its root go away.
  ASSERT_TRUE(WaitFor([&] { return Records(record_).size() == 1; }));
}

// A LevelName93 value replaces the built-in name of level 93, while 92 keeps its default and an
// ordinary level such as 3 yields an empty name.
TEST_F(MaintenanceApp, HiddenLevelNamesComeFromTheSettings) {
  zel::RegCreateKey(zel::RegHive::LocalMachine, kZELStationSettingsKey);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELStationSettingsKey, u"LevelName93",
                             zel::RegValue::String(u"hidden")),
            zel::RegResult::Ok);
  EXPECT_EQ(HiddenLevelName(92), "vwryznntk");
  EXPECT_EQ(HiddenLevelName(93), "hidden");
  EXPECT_EQ(HiddenLevelName(3), "");
}

TEST(ReceivedFileName, OnlyThePlainNameOfASentPathIsJoined) {
  struct Case {
    std::u16string sent;
    std::size_t chars;
    const char16_t* joined;  // null: refused
  };
  // Both slash kinds separate folders, whichever system sent the path. What follows the last one
  // must be a real name: empty, "." and ".." are refused. With a field of 8, "abcdefg" leaves room
  // for its terminator and "abcdefgh" does not.
  const std::vector<Case> cases{
      {u"C:\\Controller\\Temporary\\result.csv", 512, u"/in/result.csv"},
      {u"/var/tmp/log.7z", 512, u"/in/log.7z"},
      {u"plain.txt", 512, u"/in/plain.txt"},
      {u"..\\..\\etc\\passwd", 512, u"/in/passwd"},
      {u"C:\\Temporary\\", 512, nullptr},
      {u"C:\\Temporary\\..", 512, nullptr},
      {u"dir/.", 512, nullptr},
      {u"..", 512, nullptr},
      {u"", 512, nullptr},
      {u"abcdefgh", 8, nullptr},  // not ended within its field
      {u"abcdefg", 8, u"/in/abcdefg"},
  };
  for (const auto& c : cases) {
    std::u16string field = c.sent;
    // Pads with zeros to one unit past the field. For "abcdefgh" the first zero is at index 8,
    // just outside the 8 units allowed, so accepting it would mean having read too far.
    field.resize(std::max(field.size(), c.chars) + 1, u'\0');
    // A marker value shows that a refusal leaves the output as it was.
    std::u16string out = u"untouched";
    const bool ok = JoinReceivedFileName(u"/in", field.c_str(), c.chars, &out);
    EXPECT_EQ(ok, c.joined != nullptr) << zel::ToUtf8(c.sent);
    if (c.joined) EXPECT_EQ(out, c.joined) << zel::ToUtf8(c.sent);
    else EXPECT_EQ(out, u"untouched") << zel::ToUtf8(c.sent);
  }
  std::u16string out;
  // A folder that already ends in a slash gets no second one.
  EXPECT_TRUE(JoinReceivedFileName(u"/in/", u"a", 4, &out));
  EXPECT_EQ(out, u"/in/a");
  EXPECT_FALSE(JoinReceivedFileName(u"/in", nullptr, 4, &out));
}

}  // namespace
