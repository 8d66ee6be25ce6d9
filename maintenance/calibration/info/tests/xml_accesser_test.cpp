// The calibration information in the maintenance settings file: every
// change read back by xmllint and by Python's ElementTree, the file's bytes
// compared where the layout matters.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/module_path.h"
#include "maintenance/calibration/info/extend_xml_access.h"
#include "maintenance/calibration/info/xml_accesser.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace zel::calib {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>";

class InformationFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path modules = InstallFolder() / "Operator" / "ZELModules.ini";
    fs::create_directories(modules.parent_path());
    ASSERT_TRUE(ProfileWriteEntries(
        modules, {{u"Maintenance", u"ZELMaintenanceIniFile", u"MaintenanceSettings.xml"}}, true));
    file_ = PathFromU16(CExtendXMLAccess::FilePath());
    fs::create_directories(file_.parent_path());
  }

  // What the independent readers see: xmllint's verdict and the Python
  // reader's lines.
  std::vector<std::string> ReadBack() {
    test::Child lint({"/usr/bin/xmllint", "--noout", file_.string()});
    while (lint.ReadLine(std::chrono::seconds(30))) {
    }
    EXPECT_EQ(lint.Wait(std::chrono::seconds(30)).value_or(-1), 0) << "xmllint accepts the file";
    const fs::path script = test::SourceDir() / "maintenance/calibration/info/tests/read_info_file.py";
    test::Child py({"python3", script.string(), file_.string()});
    std::vector<std::string> lines;
    while (auto line = py.ReadLine(std::chrono::seconds(30))) lines.push_back(*line);
    EXPECT_EQ(py.Wait(std::chrono::seconds(30)).value_or(-1), 0);
    return lines;
  }
  std::vector<std::string> Entries(const char* kind) {
    std::vector<std::string> out;
    for (const std::string& line : ReadBack())
      if (line.rfind(std::string(kind) + " ", 0) == 0) out.push_back(line.substr(std::strlen(kind) + 1));
    return out;
  }

  test::TempRoot root_;
  fs::path file_;
};

TEST_F(InformationFile, MissingFileReadsEmptyAndIsCreatedByTheFirstChange) {
  XMLAccesser x;
  for (int part = 0; part < 4; ++part) {
    x.Read(part);
    EXPECT_TRUE(x.Targets().empty() && x.Outputs().empty() && x.SelectedTargets().empty());
    EXPECT_EQ(x.CCMeasurement(), 0);
  }
  EXPECT_FALSE(fs::exists(file_)) << "reading creates nothing";
  EXPECT_EQ(x.SetCCMeasurement(2), 0);
  EXPECT_EQ(test::ReadFile(file_), std::string(kDeclaration) +
                                       "\n<Root>\n\n\t<ColorCalibration>\n\t\t<CCMeasurement>2</CCMeasurement>\n"
                                       "\t</ColorCalibration>\n</Root>\n");
  EXPECT_EQ(ReadBack(), (std::vector<std::string>{"root Root", "measurement 2"}));
  EXPECT_EQ(x.SetCCMeasurement(3), 0);
  x.Read(XMLAccesser::kCCMeasurement);
  EXPECT_EQ(x.CCMeasurement(), 3);
  EXPECT_EQ(Entries("measurement"), std::vector<std::string>{"3"});
}

TEST_F(InformationFile, BaseFilesStandInOrder) {
  XMLAccesser x;
  // Numbers and instruments in the order they are added; the file keeps
  // them sorted, an equal number before the one already there.
  const struct {
    const char16_t* instrument;
    int number;
    int media;
    const char16_t* name;
  } adds[] = {
      {u"i1Pro2", 5, 16, u"Luster A"}, {u"i1Pro2", 2, 3, u"Glossy"},  {u"i1Pro2", 9, 16, u"Luster B"},
      {u"i1", 1, 5, u"Matte"},         {u"i1(UV Cut)", 4, 1, u"Fine"}, {u"i1Pro2", 5, 1, u"Again five"},
  };
  for (const auto& a : adds) EXPECT_EQ(x.AddBasefile(a.instrument, BasefileInfo{a.number, a.media, a.name}), 0);
  EXPECT_EQ(Entries("base"), (std::vector<std::string>{"i1 1 05 Matte", "i1(UV Cut) 4 01 Fine",
                                                        "i1Pro2 2 03 Glossy", "i1Pro2 5 01 Again five",
                                                        "i1Pro2 5 16 Luster A", "i1Pro2 9 16 Luster B"}));
  x.Read(XMLAccesser::kTarget);
  EXPECT_EQ(x.GetBasefileCount(u"i1Pro2"), 4);
  EXPECT_EQ(x.GetBasefileCount(u"i1pro2"), 0) << "instrument names compare exactly";
  const BasefileInfo b = x.GetBasefile(u"i1Pro2", 3);
  EXPECT_EQ(b.number, 9);
  EXPECT_EQ(b.media, 16);
  EXPECT_EQ(b.name, u"Luster B");
  EXPECT_THROW(x.GetBasefile(u"i1Pro2", 4), int);
  EXPECT_THROW(x.GetBasefile(u"i1iSis", 0), int);
  try {
    x.GetBasefile(u"i1iSis", 0);
  } catch (int code) {
    EXPECT_EQ(code, -1004);
  }

  // A name that differs in case removes nothing and leaves the file as it
  // was; the exact entry goes.
  const std::string before = test::ReadFile(file_);
  EXPECT_EQ(x.DelBasefile(u"i1Pro2", BasefileInfo{9, 16, u"luster b"}), 0);
  EXPECT_EQ(test::ReadFile(file_), before);
  EXPECT_EQ(x.DelBasefile(u"i1Pro2", BasefileInfo{9, 16, u"Luster B"}), 1);
  EXPECT_EQ(x.DelBasefile(u"i1", BasefileInfo{1, 5, u"Matte"}), 1);
  EXPECT_EQ(Entries("base"), (std::vector<std::string>{"i1(UV Cut) 4 01 Fine", "i1Pro2 2 03 Glossy",
                                                        "i1Pro2 5 01 Again five", "i1Pro2 5 16 Luster A"}));
  EXPECT_NE(test::ReadFile(file_).find("<Spectrometer id=\"i1\">"), std::string::npos)
      << "an emptied Spectrometer stays";
}

TEST_F(InformationFile, LayoutOfCreatedElements) {
  XMLAccesser x;
  ASSERT_EQ(x.AddBasefile(u"i1", BasefileInfo{5, 16, u"B"}), 0);
  ASSERT_EQ(x.AddBasefile(u"i1", BasefileInfo{2, 16, u"A"}), 0);
  ASSERT_EQ(x.AddOutputfile(u"SN1", OutputfileInfo{1, u"C", 100, {1}}), 0);
  EXPECT_EQ(test::ReadFile(file_),
            std::string(kDeclaration) +
                "\n<Root>\n\n\t<ColorCalibration>\n\t\t<Target>\n\t\t\t<Spectrometer id=\"i1\">\n"
                "\t\t\t\t<File id=\"2\" media=\"16\">A</File>\n\t\t\t\t<File id=\"5\" media=\"16\">B</File>\n"
                "\t\t\t</Spectrometer>\n\t\t</Target>\n\t\n\t\t<Output>\n\t\t\t<PrinterSerial id=\"SN1\">\n"
                "\t\t\t\t<File id=\"1\">\n\t\t\t\t\t<Name>C</Name>\n\t\t\t\t\t<Time>100</Time>\n"
                "\t\t\t\t\t<Media>01</Media>\n\t\t\t\t</File>\n\t\t\t</PrinterSerial>\n\t\t</Output>\n"
                "\t</ColorCalibration>\n</Root>\n");
}

TEST_F(InformationFile, CorrectionsWithMediaAndTimes) {
  XMLAccesser x;
  const std::int64_t late = 4102444800;  // 2100-01-01, beyond 2^31 - 1
  ASSERT_EQ(x.AddOutputfile(u"SN000123", OutputfileInfo{2, u"Luster", 1700000000, {1, 3, 5}}), 0);
  ASSERT_EQ(x.AddOutputfile(u"SN000123", OutputfileInfo{1, u"Later", late, {16}}), 0);
  ASSERT_EQ(x.AddOutputfile(u"AB0001", OutputfileInfo{7, u"None", 0, {}}), 0);
  EXPECT_EQ(Entries("output"),
            (std::vector<std::string>{"AB0001 7 None 0  Name,Time,Media",
                                      "SN000123 1 Later 4102444800 16 Name,Time,Media",
                                      "SN000123 2 Luster 1700000000 01,03,05 Name,Time,Media"}));
  x.Read(XMLAccesser::kOutput);
  ASSERT_EQ(x.GetOutputfileCount(u"SN000123"), 2);
  const OutputfileInfo a = x.GetOutputfile(0, u"SN000123");
  EXPECT_EQ(a.time, late);
  EXPECT_EQ(a.media, std::vector<std::int32_t>{16});
  const OutputfileInfo b = x.GetOutputfile(1, u"SN000123");
  EXPECT_EQ(b.name, u"Luster");
  EXPECT_EQ(b.media, (std::vector<std::int32_t>{1, 3, 5}));
  EXPECT_TRUE(x.GetOutputfile(0, u"AB0001").media.empty());
  EXPECT_THROW(x.GetOutputfile(2, u"SN000123"), int);
  EXPECT_THROW(x.GetOutputfile(0, u"XX"), int);

  // A file of another writer: 32-bit times, media lists with gaps.
  test::WriteFile(file_, std::string(kDeclaration) +
                             "\n<Root><ColorCalibration><Output><PrinterSerial id=\"S\">"
                             "<File id=\"1\"><Name>n</Name><Time>-2147483648</Time><Media>01,,03</Media></File>"
                             "<File id=\"2\"><Time>2147483647</Time><Media>,,,</Media></File>"
                             "</PrinterSerial></Output></ColorCalibration></Root>");
  const OutputfileInfo c = x.GetOutputfile(0, u"S");
  EXPECT_EQ(c.time, -2147483648LL);
  EXPECT_EQ(c.media, (std::vector<std::int32_t>{1, 0, 3}));
  const OutputfileInfo d = x.GetOutputfile(1, u"S");
  EXPECT_EQ(d.time, 2147483647);
  EXPECT_EQ(d.name, u"");
  EXPECT_TRUE(d.media.empty());
}

TEST_F(InformationFile, MediaListTexts) {
  const struct {
    const char16_t* text;
    std::vector<std::int32_t> media;
  } cases[] = {
      {u"", {}},         {u"07", {7}},          {u"01,03,05", {1, 3, 5}}, {u"01,,03", {1, 0, 3}},
      {u",03", {0, 3}},  {u"01,,", {1}},        {u",,,", {}},             {u"01, 3,x4", {1, 3, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseMediaList(c.text), c.media) << ToUtf8(c.text);
}

TEST_F(InformationFile, SelectedTargets) {
  XMLAccesser x;
  const SelectedTargetInfo adds[] = {
      {u"i1Pro2", 3, 5}, {u"i1", 16, 2}, {u"i1", 3, 7}, {u"i1(UV Cut)", 1, 4}, {u"i1", 16, 9},
  };
  for (const auto& a : adds) EXPECT_EQ(x.AddSelectedTarget(a), 0);
  EXPECT_EQ(Entries("selected"), (std::vector<std::string>{"i1 03 7", "i1 16 2", "i1 16 9", "i1(UV Cut) 01 4",
                                                            "i1Pro2 03 5"}));
  EXPECT_EQ(x.GetSelectedTarget(u"i1", 16).number, 2) << "the first of two entries";
  const SelectedTargetInfo none = x.GetSelectedTarget(u"i1iSis", 16);
  EXPECT_EQ(none.instrument, u"i1iSis");
  EXPECT_EQ(none.media, 16);
  EXPECT_EQ(none.number, 0);
  EXPECT_EQ(x.DelSelectedTarget(SelectedTargetInfo{u"i1", 16, 0}), 1) << "the number is not compared";
  EXPECT_EQ(x.GetSelectedTarget(u"i1", 16).number, 9);
  EXPECT_EQ(x.DelSelectedTarget(SelectedTargetInfo{u"i1iSis", 16, 0}), 0);
}

// The other programs' elements keep their bytes through every change, and
// a file that does not load is never replaced.
TEST_F(InformationFile, OtherContentSurvives) {
  const std::string word = "<Word>\n\t\t<Entry key=\"a\">two  spaces</Entry>\n\t\t<!-- kept -->\n\t</Word>";
  const std::string sibling = "<HWND>0x1a2b</HWND>";
  test::WriteFile(file_, std::string(kDeclaration) + "\n<Root>\n\t" + word +
                             "\n\t<ColorCalibration>\n\t\t<CCMeasurement>1</CCMeasurement>\n\t</ColorCalibration>\n\t" +
                             sibling + "\n</Root>\n");
  XMLAccesser x;
  ASSERT_EQ(x.AddBasefile(u"i1", BasefileInfo{1, 16, u"Luster"}), 0);
  ASSERT_EQ(x.AddOutputfile(u"SN1", OutputfileInfo{1, u"Luster", 5, {16}}), 0);
  ASSERT_EQ(x.AddSelectedTarget(SelectedTargetInfo{u"i1", 16, 1}), 0);
  ASSERT_EQ(x.SetCCMeasurement(0), 0);
  ASSERT_EQ(x.DelBasefile(u"i1", BasefileInfo{1, 16, u"Luster"}), 1);
  const std::string text = test::ReadFile(file_);
  EXPECT_EQ(text.rfind(std::string(kDeclaration) + "\n<Root>\n\t" + word + "\n\t<ColorCalibration>", 0), 0u) << text;
  EXPECT_NE(text.find("</ColorCalibration>\n\t" + sibling + "\n</Root>"), std::string::npos) << text;
  const auto others = Entries("other");
  ASSERT_EQ(others.size(), 2u);
  EXPECT_EQ(others[1], sibling);

  // Not well-formed: changes fail and the file stays; reading gives nothing.
  const std::string broken = std::string(kDeclaration) + "\n<Root><Word><Entry>kept</Word>";
  test::WriteFile(file_, broken);
  EXPECT_EQ(x.AddBasefile(u"i1", BasefileInfo{1, 16, u"Luster"}), -1002);
  EXPECT_EQ(x.SetCCMeasurement(1), -1002);
  EXPECT_EQ(x.DelSelectedTarget(SelectedTargetInfo{u"i1", 16, 1}), 0);
  EXPECT_EQ(test::ReadFile(file_), broken);
  x.Read(XMLAccesser::kCCMeasurement);
  EXPECT_EQ(x.CCMeasurement(), 0);
  // An empty file holds nothing to keep: it is made anew.
  test::WriteFile(file_, "");
  EXPECT_EQ(x.SetCCMeasurement(1), 0);
  EXPECT_EQ(Entries("measurement"), std::vector<std::string>{"1"});
}

// Two writers at once lose nothing: every change runs under the settings
// file's lock.
TEST_F(InformationFile, ConcurrentWritersKeepEveryEntry) {
  auto writer = [](const char16_t* instrument) {
    XMLAccesser x;
    for (int i = 1; i <= 15; ++i) x.AddBasefile(instrument, BasefileInfo{i, 16, u"n"});
  };
  std::thread a(writer, u"i1"), b(writer, u"i1Pro2");
  a.join();
  b.join();
  XMLAccesser x;
  x.Read(XMLAccesser::kTarget);
  EXPECT_EQ(x.GetBasefileCount(u"i1"), 15);
  EXPECT_EQ(x.GetBasefileCount(u"i1Pro2"), 15);
}

// An accessor made for a path reads and changes that file for every call;
// the default one forms the path anew and follows a changed module entry.
TEST_F(InformationFile, AccessorForAPathKeepsItsFile) {
  XMLAccesser bound(ToUtf16(file_.string()));
  XMLAccesser follows;
  ASSERT_EQ(bound.AddBasefile(u"i1", BasefileInfo{3, 16, u"first"}), 0);
  const fs::path modules = InstallFolder() / "Operator" / "ZELModules.ini";
  ASSERT_TRUE(ProfileWriteEntries(modules, {{u"Maintenance", u"ZELMaintenanceIniFile", u"Other.xml"}}, true));
  const fs::path other = file_.parent_path() / "Other.xml";
  ASSERT_EQ(PathFromU16(CExtendXMLAccess::FilePath()), other);

  ASSERT_EQ(bound.AddBasefile(u"i1", BasefileInfo{4, 16, u"second"}), 0);
  bound.Read(XMLAccesser::kTarget);
  EXPECT_EQ(bound.GetBasefileCount(u"i1"), 2);
  EXPECT_EQ(bound.GetSelectedTarget(u"i1", 16).number, 0);
  EXPECT_FALSE(fs::exists(other)) << "the bound accessor wrote only its own file";

  follows.Read(XMLAccesser::kTarget);
  EXPECT_EQ(follows.GetBasefileCount(u"i1"), 0) << "the new entry's file does not exist yet";
  ASSERT_EQ(follows.AddBasefile(u"i1Pro2", BasefileInfo{1, 16, u"n"}), 0);
  ASSERT_TRUE(fs::exists(other));
  follows.Read(XMLAccesser::kTarget);
  EXPECT_EQ(follows.GetBasefileCount(u"i1Pro2"), 1);
  EXPECT_EQ(follows.GetBasefileCount(u"i1"), 0);
  EXPECT_EQ(Entries("base").size(), 2u) << "the first file holds the bound accessor's two entries";
}

// One accessor reading again and again sees the file as another writer
// left it each time: broken, mended, changed, back to an earlier text,
// removed.
TEST_F(InformationFile, EveryReadSeesTheFileAsItIsNow) {
  auto measurement = [&](const char* value) {
    return std::string(kDeclaration) + "\n<Root>\n\t<ColorCalibration>\n\t\t<CCMeasurement>" + value +
           "</CCMeasurement>\n\t</ColorCalibration>\n</Root>\n";
  };
  const struct {
    std::string text;
    int expected;
  } steps[] = {
      {measurement("4"), 4},
      {std::string(kDeclaration) + "\n<Root><ColorCalibration><CCMeasurement>4</CCMeasurement>", 0},
      {std::string(kDeclaration) + "\n<Root><ColorCalibration><CCMeasurement>4</CCMeasurement>", 0},
      {measurement("4"), 4},
      {measurement("7"), 7},
      {measurement("4"), 4},
      {"", 0},
      {measurement("4"), 4},
  };
  XMLAccesser x;
  for (const auto& step : steps) {
    test::WriteFile(file_, step.text);
    for (int again = 0; again < 2; ++again) {
      x.Read(XMLAccesser::kCCMeasurement);
      EXPECT_EQ(x.CCMeasurement(), step.expected) << step.text;
    }
  }
  fs::remove(file_);
  x.Read(XMLAccesser::kCCMeasurement);
  EXPECT_EQ(x.CCMeasurement(), 0);
  EXPECT_FALSE(fs::exists(file_));
}

}  // namespace
}  // namespace zel::calib
