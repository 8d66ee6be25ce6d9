/*
 * Writes small version files into a temporary root and checks what the reader makes of them:
 * system versions, the firmware version and the module lists of the controller and operator sides.
 * Open does the parsing and reports bad version texts or module counts as -1002; the getters then
 * answer from the opened object. An object reads one file only: once it has read one, even with a
 * bad result, another Open gives -1000, while a file that is not there leaves it free to try
 * again. The last tests cover version comparison and the logging of the installed file.
 */
#include "common/version_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/file_utility.h"
#include "common/module_path.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

using Keys = std::vector<std::pair<std::u16string, std::u16string>>;

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

// Writes the version file: section name, then key/value pairs.
void WriteVersionFile(const fs::path& file,
                      const std::vector<std::pair<std::u16string, Keys>>& sections) {
  // Only key/value pairs are written, so a section with no keys leaves no trace in the file. A
  // failed ASSERT returns from this helper alone; the calling test is marked as failed but runs
  // on.
  CZELFileUtility f;
  ASSERT_EQ(f.ZEL_SetFilePath(U(file).c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW), 0);
  for (const auto& [section, keys] : sections) {
    for (const auto& [k, v] : keys) {
      ASSERT_EQ(f.WriteString(section.c_str(), k.c_str(), v.c_str()), 0);
    }
  }
}

// Gives the three numbers as text, since streaming one-byte fields directly could print them as
// characters.
std::string Text(const SZELSystemVersionInfo& r) {
  return std::to_string(r.nMajor) + "." + std::to_string(r.nMinor) + "." +
         std::to_string(r.nRevision);
}

// Kind, flag, date, the four numbers in hexadecimal and the text.
std::string Describe(const ZELFirmwareVersion& fw) {
  // The four numbers print in hexadecimal, so 0x12 reads as 12 in the expected text. The precision
  // stops the text after 20 characters, the length of the longest firmware text used here.
  char buf[128];
  std::snprintf(buf, sizeof buf, "%c %d %d-%d-%d %x %x %x %x %.20s", fw.kind, fw.flag, fw.year,
                fw.month, fw.day, fw.number1, fw.number2, fw.number3, fw.number4, fw.text);
  return buf;
}

TEST(VersionFile, ReadsSystemFirmwareAndModuleVersions) {
  zel::test::TempRoot root;
  fs::path file = root.path() / "SoftVersion.ini";
  // Controller modules sit in sections numbered from 0 and operator modules in sections numbered
  // from 1000. CtCount and OpCount say how many to read on each side, here 0 and 1, then 1000.
  WriteVersionFile(file, {{u"Version_Info",
                           {{u"OpVersion", u"1.2.3"},
                            {u"CtVersion", u"4.5.6"},
                            {u"Version", u"7.8.255"},
                            {u"FrVersion", u"A112B51234567890ABCD"}}},
                          {u"File", {{u"CtCount", u"2"}, {u"OpCount", u"1"}}},
                          {u"0", {{u"ModuleName", u"PrintHub"}, {u"Version", u"3.0.1"}}},
                          {u"1", {{u"ModuleName", u"MechDriver"}, {u"Version", u"3.0.2"}}},
                          {u"1000", {{u"ModuleName", u"StationCore"}, {u"Version", u"2.9.0"}}}});
  CZELVersionFile v;
  ASSERT_EQ(v.Open(U(file).c_str()), 0);

  SZELSystemVersionInfo r{};
  ASSERT_EQ(v.GetSystemVersion(u"ZEL_OPERATOR_SYSTEM_VERSION", r), 0);
  EXPECT_EQ(Text(r), "1.2.3");
  // nKind tells the side: 1 for the operator, 0 for the controller and 3 for the whole system. The
  // module entries below carry the same 1 and 0.
  EXPECT_EQ(r.nKind, 1);
  EXPECT_EQ(r.nStructureVersion, 0x40000u);
  ASSERT_EQ(v.GetControllerSystemVersion(r), 0);
  EXPECT_EQ(Text(r), "4.5.6");
  EXPECT_EQ(r.nKind, 0);
  EXPECT_EQ(std::u16string(r.strName), u"ZEL_CONTROLLER_SYSTEM_VERSION");
  ASSERT_EQ(v.GetWholeSystemVersion(r), 0);
  EXPECT_EQ(Text(r), "7.8.255");
  EXPECT_EQ(r.nKind, 3);

  ZELFirmwareVersion fw{};
  ASSERT_EQ(v.GetFirmwareVersion(fw), 0);
  EXPECT_EQ(Describe(fw), "A 1 2011-5-12 12 34 56 7890 A112B51234567890ABCD");

  ASSERT_EQ(v.ControllerModules().size(), 2u);
  EXPECT_EQ(std::u16string(v.ControllerModules()[1].strName), u"MechDriver");
  EXPECT_EQ(Text(v.ControllerModules()[1]), "3.0.2");
  EXPECT_EQ(v.ControllerModules()[1].nKind, 0);
  ASSERT_EQ(v.OperatorModules().size(), 1u);
  EXPECT_EQ(std::u16string(v.OperatorModules()[0].strName), u"StationCore");
  EXPECT_EQ(v.OperatorModules()[0].nKind, 1);
}

TEST(VersionFile, MissingEntriesReadTheirDefaults) {
  zel::test::TempRoot root;
  fs::path file = root.path() / "SoftVersion.ini";
  // The file needs some content to exist, but none of its keys is one that the reader looks for.
  WriteVersionFile(file, {{u"Other", {{u"Key", u"1"}}}});
  CZELVersionFile v;
  ASSERT_EQ(v.Open(U(file).c_str()), 0);
  SZELSystemVersionInfo r{};
  for (const char16_t* name :
       {kZELOperatorSystemVersion, kZELControllerSystemVersion, kZELWholeSystemVersion}) {
    ASSERT_EQ(v.GetSystemVersion(name, r), 0);
    EXPECT_EQ(Text(r), "0.0.0");
  }
  ZELFirmwareVersion fw{};
  ASSERT_EQ(v.GetFirmwareVersion(fw), 0);
  // A missing firmware entry reads as sixteen zeros: the kind is the character 0, the year comes
  // out as 2000, and the flag is still 1.
  EXPECT_EQ(Describe(fw), "0 1 2000-0-0 0 0 0 0 0000000000000000");
  EXPECT_TRUE(v.ControllerModules().empty());
}

// One case: the key to write, its version text and the code expected from Open. The key "Module"
// is a marker for the version of a listed module, not a key in the file.
struct VersionText {
  std::u16string key;
  std::u16string text;
  int rc;
};

// GoogleTest finds this by its name and the argument's type, and uses it to show the parameter
// when a case fails.
void PrintTo(const VersionText& c, std::ostream* os) {
  *os << zel::ToUtf8(c.key) << "=" << zel::ToUtf8(c.text);
}

class VersionTexts : public ::testing::TestWithParam<VersionText> {};

TEST_P(VersionTexts, AreThreePartsOfOneByteEach) {
  zel::test::TempRoot root;
  fs::path file = root.path() / "SoftVersion.ini";
  const VersionText& c = GetParam();
  if (c.key == u"Module") {
    // A module's version is read only if the count covers its section, so CtCount is written as
    // well.
    WriteVersionFile(file, {{u"File", {{u"CtCount", u"1"}}},
                            {u"0", {{u"ModuleName", u"M"}, {u"Version", c.text}}}});
  } else {
    WriteVersionFile(file, {{u"Version_Info", {{c.key, c.text}}}});
  }
  CZELVersionFile v;
  EXPECT_EQ(v.Open(U(file).c_str()), c.rc);
  // Whatever the outcome, the object has read its file.
  EXPECT_EQ(v.Open(U(file).c_str()), -1000);
}

// A version needs exactly three parts, none above 255 or below 0: 1.2.255 passes, 1.2.300 and
// 1.256.0 do not. Letters and leading zeros are accepted. An empty text is refused, unlike a
// missing key, which reads as 0.0.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionTexts,
    ::testing::Values(
        VersionText{u"Version", u"2.1", -1002}, VersionText{u"Version", u"1.2.3.4", -1002},
        VersionText{u"Version", u"", -1002}, VersionText{u"CtVersion", u"1.2.300", -1002},
        VersionText{u"CtVersion", u"1.256.0", -1002}, VersionText{u"OpVersion", u"-1.0.0", -1002},
        VersionText{u"OpVersion", u"1.2.255", 0}, VersionText{u"OpVersion", u"a.b.c", 0},
        VersionText{u"Version", u"10.0.07", 0}, VersionText{u"Module", u"1.2.300", -1002},
        VersionText{u"Module", u"1.2", -1002}, VersionText{u"Module", u"1.2.3", 0}));

TEST(VersionFile, AModuleCountBeyondItsSideIsRefusedAtOnce) {
  zel::test::TempRoot root;
  fs::path file = root.path() / "SoftVersion.ini";
  for (const char16_t* key : {u"CtCount", u"OpCount"}) {
    // Each side has room for 1000 modules. With 1001 the controller's sections, counted from 0,
    // would reach 1000, where the operator's begin.
    for (const char16_t* count : {u"1001", u"100000000", u"2147483647"}) {
      fs::remove(file);
      WriteVersionFile(file, {{u"File", {{key, count}}}});
      // A new object for each file, since one that has read a file answers -1000 to the next Open.
      CZELVersionFile v;
      EXPECT_EQ(v.Open(U(file).c_str()), -1002) << zel::ToUtf8(key) << "=" << zel::ToUtf8(count);
    }
  }
  fs::remove(file);
  // The limit itself is allowed. None of the 1000 sections exists, yet each still gives an entry,
  // because missing versions read their default.
  WriteVersionFile(file, {{u"File", {{u"CtCount", u"1000"}}}});
  CZELVersionFile v;
  ASSERT_EQ(v.Open(U(file).c_str()), 0);
  EXPECT_EQ(v.ControllerModules().size(), 1000u);
}

TEST(VersionFile, NotPresentOrNotOpenedFileAnswersPlainly) {
  zel::test::TempRoot root;
  CZELVersionFile v;
  SZELSystemVersionInfo r{};
  EXPECT_EQ(v.GetWholeSystemVersion(r), -1008);
  // The null name is reported as -1004 even though no file is open, which by itself would give
  // -1008.
  EXPECT_EQ(v.GetSystemVersion(nullptr, r), -1004);
  EXPECT_EQ(v.Open(U(root.path() / "none.ini").c_str()), -1002);
  fs::path file = root.path() / "SoftVersion.ini";
  WriteVersionFile(file, {{u"Version_Info", {{u"Version", u"1.0.0"}}}});
  ASSERT_EQ(v.Open(U(file).c_str()), 0);  // the missing file did not count
  // A name that is not recognised gives -1008 too, so that code does not prove that the file is
  // unopened.
  EXPECT_EQ(v.GetSystemVersion(u"zel_whole_system_version", r), -1008);
  EXPECT_EQ(v.Open(U(file).c_str()), -1000);
}

TEST(VersionFile, CompareByMajorMinorRevision) {
  auto make = [](uint8_t a, uint8_t b, uint8_t c) {
    SZELSystemVersionInfo r{};
    r.nMajor = a;
    r.nMinor = b;
    r.nRevision = c;
    return r;
  };
  // The first part that differs decides: 2.0.1 is above 1.9.9 although both of its later parts are
  // smaller.
  EXPECT_EQ(CompareSystemVersion(make(2, 0, 1), make(1, 9, 9)), 1);
  EXPECT_EQ(CompareSystemVersion(make(1, 9, 9), make(2, 0, 1)), -1);
  EXPECT_EQ(CompareSystemVersion(make(2, 0, 1), make(2, 0, 1)), 0);
  EXPECT_EQ(CompareSystemVersion(make(2, 1, 0), make(2, 0, 9)), 1);
  EXPECT_EQ(CompareSystemVersion(make(2, 0, 0), make(2, 0, 1)), -1);
}

TEST(VersionFile, LogSystemVersionsReadsTheOperatorSideFile) {
  zel::test::StagedRoot root;
  char16_t path[kZELPathChars];
  // Asks for the path instead of spelling it out, so that the test removes and writes the file
  // that LogSystemVersions reads.
  ASSERT_EQ(ZELUtilGetModulePath(ZELSide_Operator, 100, 1, path), 0);
  fs::path file = zel::PathFromU16(path);
  std::error_code ec;
  // The error code overload keeps a failed removal from throwing; the -1002 below then confirms
  // that there is nothing to read.
  fs::remove(file, ec);
  EXPECT_EQ(LogSystemVersions(), -1002);
  WriteVersionFile(file, {{u"Version_Info", {{u"Version", u"3.1.4"}, {u"OpVersion", u"3.1.0"}}}});
  EXPECT_EQ(LogSystemVersions(), 0);
}

}  // namespace
