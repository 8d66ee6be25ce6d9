/*
 * Checks the path, registry and developer setting functions against a staged installation. The
 * functions take no root argument, so a test must create its StagedRoot before the first call;
 * lookups then resolve inside that root. Expected paths are mostly composed from the staged
 * ZELModules.ini of the side in question, read back through Ini, so they follow the staged values
 * instead of repeating them. Tests change one ini key, registry value or file and call again to
 * see the effect, which also shows that the results tested this way are not cached between calls.
 */
#include "common/module_path.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/registry_string.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using zel::test::StagedRoot;

namespace {

// Says how the expected result of a module ID is put together. Plain joins folder and key value;
// ValueOnly has a value but no full path; Folder has a full path but no key. The other kinds each
// add a part from a second key or an empty language part, as the switch in
// EveryModuleIdResolvesOnBothSides spells out.
enum class Kind { Plain, ValueOnly, Folder, EventHelp, ErrorTable, Help, Gray, Pattern };

// The module table as the installation layout gives it: section, key and
// the folder on each side.
struct Expect {
  // The bare module number; a language, when one is wanted, is added in the upper 16 bits by the
  // caller.
  std::uint32_t id;
  Kind kind;
  const char* section;
  const char* key;
  // Both folders are relative to the install folder. Null marks a module without a full path,
  // while an empty string means the install folder itself.
  const char* folder_operator;
  const char* folder_controller;
};

// Lists the 131 valid IDs, grouped by kind, section and folders rather than by number. They are 1
// to 136 without 27 to 30 and 67; the refusal test below relies on these gaps.
std::vector<Expect> ModuleTable() {
  std::vector<Expect> t;
  auto add = [&](std::initializer_list<std::pair<int, const char*>> ids, Kind kind, const char* section,
                 const char* fo, const char* fc) {
    for (auto& [id, key] : ids) t.push_back({static_cast<std::uint32_t>(id), kind, section, key, fo, fc});
  };
  add({{1, "ZELClientService"}, {2, "ZELNVClient"}, {3, "StationApi32"}, {4, "StationApi64"},
       {5, "StationCore"}, {6, "ZELClientComIF"}, {7, "ZELClientComRpc"}, {8, "ZELClientComUDP"},
       {9, "ZELClientComTCP"}, {10, "ZELClientErrorControl"}},
      Kind::Plain, "Operator", "Operator", "Operator");
  add({{11, "ZELClientEventHelp"}}, Kind::EventHelp, "Operator", "Operator", "Operator");
  add({{12, "ZELMaintenanceApp"}, {13, "ZELMaintenanceRes"}, {14, "ZELMaintenanceImg"},
       {15, "ZELMaintenanceSelectPrinter"}, {16, "ZELMaintenanceModelDependence"},
       {17, "ZELAppVersionFile"}, {18, "ZELPrnSysVersionFile"}, {19, "ZELErrorLancher"},
       {20, "ZELPnsHistory"}, {24, "ZELCB"}, {25, "ZELCBCalibration"}, {26, "ZELCBChart"},
       {31, "ZELCBColorimetric"}, {33, "ZELChartScannerLib"}, {34, "ZELChartScannerSetting"},
       {35, "ZELQuellGT"}, {36, "ZELQuellTest"}, {37, "ZELQuellCheck"}, {38, "ZELQuellGetID"},
       {39, "ZELEccentric"}, {44, "ZELGrayLib"}},
      Kind::Plain, "Maintenance", "Maintenance", "Maintenance");
  add({{21, "ZELMaintenanceErrorMessageTbl"}}, Kind::ErrorTable, "Maintenance", "Maintenance",
      "Maintenance");
  add({{22, "ZELMaintenanceHelp"}, {23, "ZELMaintenanceSHelp"}}, Kind::Help, "Maintenance",
      "Maintenance/Help", "Maintenance/Help");
  // The ini section does not decide the folder: this module is listed under Maintenance on both
  // sides but lies in Controller on the controller side.
  add({{32, "ZELCBLibTiff"}}, Kind::Plain, "Maintenance", "Maintenance", "Controller");
  add({{40, "ZELBackupedColorQCFile"}, {41, "ZELBackuppedCBFile"}, {42, "ZELResolutionStandardDir"},
       {43, "ZELResolutionQualityDir"}},
      Kind::ValueOnly, "Maintenance", nullptr, nullptr);
  add({{45, "ZELGrayPTN"}, {46, "ZELGrayRes"}, {47, "ZELGrayCheckChart"}, {48, "ZELGraySampleBase"}},
      Kind::Gray, "Maintenance", "Maintenance", "Maintenance");
  add({{49, "PrintHub"}, {50, "ZELPssConfig"}, {51, "ZELPssComServerIF"}, {52, "ZELPssComRpc"},
       {53, "ZELPssComUDP"}, {54, "ZELPssComTCP"}, {55, "ZELPssomApp"}, {56, "ZELPssErrorTbl"},
       {57, "MechDriver"}, {58, "BidiChannel"}, {59, "ZELInkHeadQualityModule"}, {60, "ZELInkHtRgb"},
       {61, "ZELInkHtRgbx"}, {62, "ZELInkModule"}, {63, "ZELInkMwModule"}, {64, "ZELInkRcJModule"},
       {65, "ZELPrintMode"}, {66, "PrinterInfoWriter"}, {99, "ZELArchiveExtractor"}},
      Kind::Plain, "Controller", "Controller", "Controller");
  add({{68, "ZELNCFront4_5"}, {69, "ZELNCRear4_5"}, {70, "ZELNCFront6_12"}, {71, "ZELNCRear6_12"},
       {72, "ZELPSRear8_12"}, {73, "ZELHTRear8_12"}, {74, "ZELPT1Rear8_12_A"},
       {75, "ZELPT1Rear8_12_B"}, {76, "ZELPT1Rear_HQ_8_12_A"}, {77, "ZELPT1Rear_HQ_8_12_B"},
       {78, "ZELPT1RearLEJ8_12_A"}, {79, "ZELPT1RearLEJ8_12_B"}, {80, "ZELPT1RearLEJ_HQ_8_12_A"},
       {81, "ZELPT1RearLEJ_HQ_8_12_B"}, {82, "ZELPT2Rear8_12"}, {83, "ZELPT2Rear_HQ_8_12"},
       {84, "ZELBRRear_8"}, {85, "ZELBRRear_A4"}, {86, "ZELBRRear_10"}, {87, "ZELBRRear_12"},
       {88, "ZELCTRear_8"}, {89, "ZELCTRear_A4"}, {90, "ZELCTRear_10"}, {91, "ZELCTRear_12"},
       {92, "ZELSDRear6_12"}, {93, "ZELHSRear8_12"}, {94, "ZELHSRearLEJ8_12"}, {111, "ZELPA_F_4"},
       {112, "ZELPA_F_LEJ_4"}, {113, "ZELPA_R_4"}, {114, "ZELPA_R_LEJ_4"}, {115, "ZELPA_F_5"},
       {116, "ZELPA_F_LEJ_5"}, {117, "ZELPA_R_5"}, {118, "ZELPA_R_LEJ_5"}, {119, "ZELPA_F_6"},
       {120, "ZELPA_F_LEJ_6"}, {121, "ZELPA_R_6"}, {122, "ZELPA_R_LEJ_6"}, {123, "ZELPA_F_8"},
       {124, "ZELPA_F_LEJ_8"}, {125, "ZELPA_R_8"}, {126, "ZELPA_R_LEJ_8"}, {127, "ZELPA_R_10"},
       {128, "ZELPA_R_LEJ_10"}, {129, "ZELPA_R_12"}, {130, "ZELPA_R_LEJ_12"}},
      Kind::Pattern, "Controller", "Controller", "Controller");
  add({{95, "ZELCorrectDataDTC"}, {96, "ZELCorrectDataMC1"}, {97, "ZELCorrectDataMC2"}}, Kind::Plain,
      "Controller", "Controller/CorrectData", "Controller/CorrectData");
  add({{131, "PrintHubName"}, {132, "EventRelayServiceName"}, {133, "PrinterInfoWriterName"}},
      Kind::ValueOnly, "Controller", nullptr, nullptr);
  // These two modules have a copy per side, so the folder follows the side that asks.
  add({{100, "ZELSoftVersionFile"}, {136, "ZELCommonMediaPropertyFile"}}, Kind::Plain, "Common",
      "Operator", "Controller");
  add({{101, "SuitePatcherExeKey"}, {103, "ZELLogMonitor"}, {107, "FirmwareFlasherExe"}}, Kind::Plain,
      "Common", "Misc/Updater", "Misc/Updater");
  add({{110, "DeveloperSupport"}, {135, "ZELCommonStringsFile"}}, Kind::Plain, "Common", "Misc",
      "Misc");
  add({{134, "ZELCommonArchiveExtractor"}}, Kind::Plain, "Common", "Misc/Archiver", "Misc/Archiver");
  add({{106, "ZELFirmwareFile"}}, Kind::Plain, "Common", "Firm", "Firm");
  // The empty folder puts this module directly into the install folder, without an extra slash.
  add({{104, "ZELFirmDataExt"}}, Kind::Plain, "Common", "", "");
  add({{105, "ZELLogMonitorServiceName"}}, Kind::ValueOnly, "Common", nullptr, nullptr);
  // Folder modules have no section and no key. This one is the Controller folder for both sides,
  // not the folder of the side that asks.
  add({{98, nullptr}}, Kind::Folder, nullptr, "Controller", "Controller");
  add({{102, nullptr}}, Kind::Folder, nullptr, "Misc", "Misc");
  add({{108, nullptr}}, Kind::Folder, nullptr, "Tools", "Tools");
  add({{109, nullptr}}, Kind::Folder, nullptr, "Firm", "Firm");
  return t;
}

// The pointer must refer to a buffer of kZELPathChars characters, because that size is passed on
// as the field length.
std::string Str(const char16_t* s) { return zel::ToUtf8(zel::U16Field(s, kZELPathChars)); }

// Side 0 is the operator and any other number selects the controller file, so callers have to pass
// 0 or 1.
fs::path ModulesIni(const StagedRoot& root, int side) {
  return root.InstallFolder() / (side == 0 ? "Operator" : "Controller") / "ZELModules.ini";
}

// A missing key and an empty value both come back as an empty string. A test that builds on the
// value should first check that it is not empty, or its expectation loses a part unnoticed.
std::string Ini(const StagedRoot& root, int side, const char* section, const char* key) {
  auto v = zel::ProfileGet(ModulesIni(root, side), zel::ToUtf16(section), zel::ToUtf16(key));
  return v ? zel::ToUtf8(*v) : std::string();
}

// The ASSERT needs a function returning void and leaves just this helper; the calling test goes on
// after a failed write.
void SetIni(const StagedRoot& root, int side, const char* section, const char* key,
            const std::string& value) {
  std::u16string k = zel::ToUtf16(key), v = zel::ToUtf16(value);
  ASSERT_TRUE(zel::ProfileWrite(ModulesIni(root, side), zel::ToUtf16(section), &k, &v));
}

struct Result {
  int rc;
  std::string path;
};

// The buffer starts out zeroed, so the path is empty when a call fails without writing. A full of
// 1 asks for the complete path, 0 for the module's value alone.
Result Module(int side, std::uint32_t id, int full) {
  char16_t out[kZELPathChars] = {};
  int rc = ZELUtilGetModulePath(side, id, full, out);
  return {rc, Str(out)};
}

Result Data(int id) {
  char16_t out[kZELPathChars] = {};
  int rc = ZELUtilGetAppDataPath(id, out);
  return {rc, Str(out)};
}

TEST(ModulePath, EveryModuleIdResolvesOnBothSides) {
  StagedRoot root;
  const std::string install = root.InstallFolder().string() + "/";
  auto table = ModuleTable();
  ASSERT_EQ(table.size(), 131u);
  for (int side = 0; side <= 1; ++side) {
    for (const auto& e : table) {
      SCOPED_TRACE("side " + std::to_string(side) + " module " + std::to_string(e.id));
      Result full = Module(side, e.id, 1);
      Result value = Module(side, e.id, 0);
      const char* folder = side == 0 ? e.folder_operator : e.folder_controller;
      // This has to come before the Ini call, since folder rows have null for section and key.
      // Their full path ends in a slash, and asking for the value is refused.
      if (e.kind == Kind::Folder) {
        EXPECT_EQ(full.rc, 0);
        EXPECT_EQ(full.path, install + folder + "/");
        EXPECT_EQ(value.rc, -1004);
        continue;
      }
      std::string own = Ini(root, side, e.section, e.key);
      // Stops at a key the staged file lacks; otherwise the expectation would be built from an
      // empty name.
      ASSERT_FALSE(own.empty()) << "the staged module directory lacks " << e.key;
      // These entries hold names or folders that belong to no install folder, so the full form has
      // its own error, -1006, distinct from the -1004 of a bad ID.
      if (e.kind == Kind::ValueOnly) {
        EXPECT_EQ(full.rc, -1006);
        EXPECT_EQ(value.rc, 0);
        EXPECT_EQ(value.path, own);
        continue;
      }
      // folder is not null here: the rows with null folders are the ValueOnly ones, which left the
      // loop above. A std::string must not be built from a null pointer.
      std::string expect_value = own, sub = folder;
      switch (e.kind) {
        // Without a language the %s in the file name becomes nothing and so does the language
        // folder, which leaves two slashes in a row: a stored a%s.chm gives the help folder, then
        // //a.chm. LanguagesComposeTheirFolders covers the filled-in form.
        case Kind::EventHelp: {
          std::string fmt = own;
          fmt.replace(fmt.find("%s"), 2, "");
          expect_value = Ini(root, side, "Operator", "ZELClientEventHelpDir") + "//" + fmt;
          break;
        }
        // The language would stand between name and extension; without one the two are simply
        // joined.
        case Kind::ErrorTable:
          expect_value = own + Ini(root, side, "Maintenance", "ZELMaintenanceErrorMessageTblExt");
          break;
        // The leading slash is what remains of the empty language folder, so the full path
        // contains Help//.
        case Kind::Help:
          expect_value = "/" + own;
          break;
        // The subfolder named by ZELGrayLib appears in the full path alone; the value stays the
        // bare file name.
        case Kind::Gray:
          sub += "/" + Ini(root, side, "Maintenance", "ZELGrayLib");
          break;
        // Here the subfolder is part of the value itself, so it shows in both the short and the
        // full form.
        case Kind::Pattern:
          expect_value = Ini(root, side, "Controller", "ZELPatternFolder") + "/" + own;
          break;
        default:
          break;
      }
      EXPECT_EQ(value.rc, 0);
      EXPECT_EQ(value.path, expect_value);
      EXPECT_EQ(full.rc, 0);
      EXPECT_EQ(full.path, install + (sub.empty() ? "" : sub + "/") + expect_value);
    }
  }
}

TEST(ModulePath, StagedModulesExistWhereTheyAreBuilt) {
  StagedRoot root;
  // Not initialized, so the ASSERTs must end the test before a buffer left by a failed call is
  // read.
  char16_t out[kZELPathChars];
  ASSERT_EQ(ZELUtilGetModulePath(ZELSide_Controller, 103, 1, out), 0);
  EXPECT_TRUE(fs::is_regular_file(zel::PathFromU16(zel::U16Field(out, kZELPathChars))))
      << "the trace collector is staged as the log monitor";
  ASSERT_EQ(ZELUtilGetModulePath(ZELSide_Operator, 98, 1, out), 0);
  EXPECT_TRUE(fs::is_directory(zel::PathFromU16(zel::U16Field(out, kZELPathChars))));
}

// Covers the gaps 27 to 30 and 67, both ends of the table (0 and 137) and the largest 16-bit
// number, then sides other than 0 and 1 and a null output buffer.
TEST(ModulePath, IdsOutsideTheTableAndBadSidesAreRefused) {
  StagedRoot root;
  for (std::uint32_t id : {0u, 27u, 28u, 29u, 30u, 67u, 137u, 0xFFFFu}) {
    EXPECT_EQ(Module(1, id, 1).rc, -1004) << id;
    EXPECT_EQ(Module(1, id, 0).rc, -1004) << id;
  }
  EXPECT_EQ(Module(2, 50, 1).rc, -1004);
  EXPECT_EQ(Module(-1, 50, 0).rc, -1004);
  EXPECT_EQ(ZELUtilGetModulePath(1, 50, 1, nullptr), -1004);
}

TEST(ModulePath, LanguagesComposeTheirFolders) {
  StagedRoot root;
  const std::string install = root.InstallFolder().string() + "/";
  // Read from the operator file but also used for controller results below, so the staged files of
  // both sides have to agree on these strings.
  std::string ja = Ini(root, 0, "Common", "ZELLocalStringJa");
  std::string en = Ini(root, 0, "Common", "ZELLocalStringEn");
  ASSERT_FALSE(ja.empty());

  // The upper 16 bits select the language and the lower 16 the module: 0x2000B is language 2 with
  // module 11. The language string appears twice in the result, as a folder and in place of %s in
  // the file name.
  Result help = Module(0, 0x2000B, 1);  // event help in Japanese
  std::string fmt = Ini(root, 0, "Operator", "ZELClientEventHelp");
  fmt.replace(fmt.find("%s"), 2, ja);
  EXPECT_EQ(help.rc, 0);
  EXPECT_EQ(help.path, install + "Operator/" + Ini(root, 0, "Operator", "ZELClientEventHelpDir") +
                           "/" + ja + "/" + fmt);

  // 0x20015 is language 2 with module 21. The error table has no language folder; the string goes
  // between name and extension.
  Result table = Module(1, 0x20015, 0);
  EXPECT_EQ(table.rc, 0);
  EXPECT_EQ(table.path, Ini(root, 1, "Maintenance", "ZELMaintenanceErrorMessageTbl") + ja +
                            Ini(root, 1, "Maintenance", "ZELMaintenanceErrorMessageTblExt"));

  // 0x10017 is language 1 with module 23, where the language becomes a folder below Help and the
  // file name stays as stored.
  Result service_help = Module(0, 0x10017, 1);
  EXPECT_EQ(service_help.path,
            install + "Maintenance/Help/" + en + "/" + Ini(root, 0, "Maintenance", "ZELMaintenanceSHelp"));

  // Language 12 is none; a language on an ordinary module changes nothing.
  EXPECT_EQ(Module(1, 0xC0015, 0).path, Module(1, 21, 0).path);
  // 0x20032 is language 2 with module 50, an ordinary module.
  EXPECT_EQ(Module(1, 0x20032, 1).path, Module(1, 50, 1).path);

  SetIni(root, 1, "Common", "ZELLocalStringJa", "");
  // An empty language string makes the whole call fail, even for module 50, whose path would not
  // contain it. A language that is given must therefore be resolvable whatever the module.
  EXPECT_EQ(Module(1, 0x20015, 0).rc, -1004);
  EXPECT_EQ(Module(1, 0x20032, 1).rc, -1004);
  EXPECT_EQ(Module(0, 0x20015, 0).rc, 0) << "each side reads its own module directory";
}

// The value goes through plain text replacement, not a printf-style call, so stored specifiers
// cannot fetch arguments. In %n%x%s%s%%.chm the first %s becomes the language, %n, %x and the
// second %s stay as they are, and %% shrinks to a single %.
TEST(ModulePath, StoredFormatIsNeverUsedAsAFormat) {
  StagedRoot root;
  SetIni(root, 0, "Operator", "ZELClientEventHelp", "%n%x%s%s%%.chm");
  Result r = Module(0, 0x1000B, 0);
  std::string en = Ini(root, 0, "Common", "ZELLocalStringEn");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.path, Ini(root, 0, "Operator", "ZELClientEventHelpDir") + "/" + en + "/%n%x" + en +
                        "%s%.chm");
}

// An empty value counts as a missing key. The loss is local to one side: the operator still
// resolves module 50 from its own file.
TEST(ModulePath, MissingKeysAndFilesGiveParameterErrors) {
  StagedRoot root;
  SetIni(root, 1, "Controller", "ZELPssConfig", "");
  EXPECT_EQ(Module(1, 50, 1).rc, -1004);
  EXPECT_EQ(Module(0, 50, 1).rc, 0);
  SetIni(root, 1, "Controller", "ZELNCFront4_5", "");
  // The pattern folder key is still set at this point, so without a check on the module's own key
  // the call would return just the folder.
  EXPECT_EQ(Module(1, 68, 1).rc, -1004) << "a pattern without its own key names no file";

  fs::remove(ModulesIni(root, 1));
  // One ID for each of the kinds Plain, Pattern, EventHelp, ErrorTable, Gray and ValueOnly.
  for (std::uint32_t id : {50u, 68u, 11u, 21u, 45u, 131u})
    EXPECT_EQ(Module(1, id, 0).rc, -1004) << id;
  EXPECT_EQ(Module(1, 98, 1).rc, 0) << "folder IDs need no module directory";
}

TEST(ModulePath, NonAsciiValuesRoundTripThroughTheUtf16File) {
  StagedRoot root;
  std::string name = "Drücker-ドライバ.ini";
  SetIni(root, 1, "Controller", "ZELPssConfig", name);
  std::string raw = zel::test::ReadFile(ModulesIni(root, 1));
  // Guards the two byte reads below. The bytes FF FE are the UTF-16 little-endian byte order mark;
  // the casts are needed because a signed char holding FF would compare as -1.
  ASSERT_GE(raw.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(raw[1]), 0xFE);
  EXPECT_EQ(Module(1, 50, 0).path, name);
  EXPECT_EQ(Module(1, 50, 1).path, root.InstallFolder().string() + "/Controller/" + name);
}

TEST(ModulePath, OverlongResultsAreRefusedNotCut) {
  StagedRoot root;
  // The 1000 characters fit the buffer on their own, but not with the install folder and
  // /Controller/ in front. The full form must then fail rather than return a shortened path that
  // names something else.
  SetIni(root, 1, "Controller", "ZELPssConfig", std::string(1000, 'x'));
  EXPECT_EQ(Module(1, 50, 0).rc, 0);
  EXPECT_EQ(Module(1, 50, 1).rc, -1004);
}

// Builds the expected result of each data ID. data_root must end in a slash, because names are
// appended to it directly. The ini files are read during the call, so the table reflects their
// contents at that moment.
std::map<int, std::string> DataTable(const StagedRoot& root, const std::string& data_root) {
  auto op = [&](const char* s, const char* k) { return Ini(root, 0, s, k); };
  auto ctl = [&](const char* s, const char* k) { return Ini(root, 1, s, k); };
  const std::string& r = data_root;
  // Not all entries are paths: IDs 8 to 14, 17, 18 and 29 are bare values from the controller
  // file, without the data root. IDs 21 and 22, like 23 and 24, read the same key from different
  // sides. IDs 25 and 26 are the ones that end in a slash.
  return {
      {0, r + "Operator"},
      {1, r + "Maintenance/Temporary"},
      {2, r + "Controller"},
      {3, r + "Controller/Temporary"},
      {4, r + "Log"},
      {5, r + "WorkingRecord"},
      {6, r + "Operator/" + op("Operator", "ZELClientPrinterList")},
      {7, r + "Maintenance/" + op("Maintenance", "ZELMaintenanceIniFile")},
      {8, ctl("Controller", "ZELPrinterCorrect")},
      {9, ctl("Controller", "ZELColorInfo")},
      {10, ctl("Controller", "ZELColorInfoFL")},
      {11, ctl("Controller", "ZELColorInfoBackup")},
      {12, ctl("Controller", "ZELGrayAdjustment")},
      {13, ctl("Controller", "ZELPrinterSHM")},
      {14, ctl("Controller", "ZELMediaPropertyFileExt")},
      {15, r + "Backup/Controller"},
      {16, r + "Controller/CorrectData"},
      {17, ctl("Common", "ZELFileNameID_Glossy")},
      {18, ctl("Common", "ZELFileNameID_Luster")},
      {19, r + "Store"},
      {20, r + "Update"},
      {21, r + "Update/" + ctl("Common", "ZELArchivedUpdateFile")},
      {22, r + "Update/" + op("Common", "ZELArchivedUpdateFile")},
      {23, r + "Update/" + ctl("Common", "ZELSoftVersionFile")},
      {24, r + "Update/" + op("Common", "ZELSoftVersionFile")},
      {25, r + "Temporary/"},
      {26, r + "OutPrn/"},
      {27, r + op("Maintenance", "ZELCalibDirectory")},
      {28, r + "Controller/" + ctl("Controller", "ZELMaintenanceInfoName")},
      {29, ctl("Maintenance", "ZELInitialCalibFolder")},
      {30, r + "Operator/" + op("Operator", "ZELClientPrinterInfo")},
      {31, r + "Temporary/BoardRestoreTool"},
      {32, r + "Maintenance"},
  };
}

TEST(AppDataPath, EveryDataIdResolvesUnderTheDefaultRoot) {
  StagedRoot root;
  const std::string data_root = root.DataFolder().string() + "/";
  auto table = DataTable(root, data_root);
  ASSERT_EQ(table.size(), 33u);
  for (const auto& [id, expect] : table) {
    Result r = Data(id);
    EXPECT_EQ(r.rc, 0) << id;
    EXPECT_EQ(r.path, expect) << id;
    // These IDs end in a file name, so the directory check below would be wrong for them.
    bool names_file = id == 6 || id == 7 || (id >= 21 && id <= 24) || id == 28 || id == 30;
    // rfind with position 0 tests for a prefix. It leaves out the IDs that return a bare value
    // instead of a path.
    if (expect.rfind(data_root, 0) == 0 && !names_file) {
      EXPECT_TRUE(fs::is_directory(expect)) << "staged data folder of ID " << id;
    }
  }
  // The valid IDs are 0 to 32, which makes 33 the first one past the end.
  EXPECT_EQ(Data(33).rc, -1004);
  EXPECT_EQ(Data(-1).rc, -1004);
  EXPECT_EQ(ZELUtilGetAppDataPath(4, nullptr), -1004);
}

// A WorkDrive value in the installer key replaces the base of the data root, and the next call
// already follows a change to it. The paths are compared as text; nothing creates the new folders.
TEST(AppDataPath, WorkDriveMovesTheDataRoot) {
  StagedRoot root;
  const std::string drive = (root.path() / "D").string() + "/";
  ASSERT_EQ(ZELUtilWriteRegistryString(kZELInstallerKey, u"WorkDrive", zel::ToUtf16(drive).c_str(), 0), 0);
  const std::string data_root = drive + "Norvo/Norvo QM-8200/Data/";
  for (const auto& [id, expect] : DataTable(root, data_root)) EXPECT_EQ(Data(id).path, expect) << id;
  EXPECT_EQ(Data(5).path, drive + "Norvo/Norvo QM-8200/Data/WorkingRecord");

  // An empty or missing value selects the common application-data folder.
  ASSERT_EQ(ZELUtilWriteRegistryString(kZELInstallerKey, u"WorkDrive", u"", 0), 0);
  EXPECT_EQ(Data(5).path, root.DataFolder().string() + "/WorkingRecord");
  ASSERT_EQ(zel::RegDeleteValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"WorkDrive"),
            zel::RegResult::Ok);
  EXPECT_EQ(Data(5).path, root.DataFolder().string() + "/WorkingRecord");
}

// Data paths treat a missing key differently from module paths: the name part is just empty. ID 6
// then gives the Operator folder with its slash and ID 27 the data root itself. ID 14 reads the
// controller file, which is still there.
TEST(AppDataPath, MissingKeysLeaveTheFolderAlone) {
  StagedRoot root;
  fs::remove(ModulesIni(root, 0));
  const std::string data_root = root.DataFolder().string() + "/";
  EXPECT_EQ(Data(6).path, data_root + "Operator/");
  EXPECT_EQ(Data(27).path, data_root);
  EXPECT_EQ(Data(14).rc, 0);
}

TEST(ControlPc, InstallOptionDecides) {
  StagedRoot root;
  bool control = false;
  EXPECT_EQ(ZELUtilHasControlPC(control), 0);
  EXPECT_TRUE(control);
  for (auto [text, expect] : {std::pair{u"12", true}, {u"10", false}, {u"", false}, {u"11x", true}}) {
    ASSERT_EQ(ZELUtilWriteRegistryString(kZELInstallerKey, u"InstallOption", text, 0), 0);
    // Presetting the opposite of the expected answer makes sure that the call really stores its
    // result.
    control = !expect;
    EXPECT_EQ(ZELUtilHasControlPC(control), 0);
    EXPECT_EQ(control, expect);
  }
  ASSERT_EQ(zel::RegDeleteValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"InstallOption"),
            zel::RegResult::Ok);
  control = true;
  // A missing value is an error, -1011, whereas the empty string tested above is a valid answer of
  // false.
  EXPECT_EQ(ZELUtilHasControlPC(control), -1011);
  EXPECT_TRUE(control) << "output untouched on failure";
}

// Values that are not a terminated string of the buffer's size are refused
// before anything reads them as text (the full 2048 bytes included).
TEST(ControlPc, InstallOptionThatIsNoStringIsRefused) {
  StagedRoot root;
  struct Case {
    const char* what;
    zel::RegValue value;
  };
  const std::vector<std::uint8_t> full(2048, '1');
  std::vector<std::uint8_t> unterminated(2048, 0);
  // Sets the low byte of each 16-bit unit, which makes 1024 times the character 1 in little-endian
  // UTF-16 and leaves no room for a terminator.
  for (std::size_t i = 0; i < unterminated.size(); i += 2) unterminated[i] = '1';
  const Case cases[] = {
      {"2048 bytes of binary data", zel::RegValue::Binary(full)},
      {"a string filling the buffer without its terminator", {zel::RegType::String, unterminated}},
      {"a number", zel::RegValue::DWord(11)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"InstallOption", c.value),
              zel::RegResult::Ok);
    bool control = true;
    EXPECT_EQ(ZELUtilHasControlPC(control), -1011) << c.what;
    EXPECT_TRUE(control) << c.what;
    char16_t out[kZELRegistryStringChars];
    EXPECT_EQ(ZELUtilReadRegistryString(kZELInstallerKey, u"InstallOption", out, 0), -1011) << c.what;
  }
  // The longest string that fits is read whole, terminated.
  const std::u16string longest = u"11" + std::u16string(1021, u' ');
  // 2 + 1021 characters plus the terminator make 1024 units, exactly 2048 bytes. One character
  // more would leave no room for the terminator.
  ASSERT_EQ(ZELUtilWriteRegistryString(kZELInstallerKey, u"InstallOption", longest.c_str(), 0), 0);
  bool control = false;
  EXPECT_EQ(ZELUtilHasControlPC(control), 0);
  EXPECT_TRUE(control);
}

TEST(ControlPc, UninstalledMachineCannotTell) {
  // A plain TempRoot stages no installation. The result is -1014, so a caller can tell this from
  // the -1011 of an installed machine whose value is missing or malformed.
  zel::test::TempRoot root;
  bool control = false;
  EXPECT_EQ(ZELUtilHasControlPC(control), -1014);
}

// The second argument decides whether the folder is created; with false the call merely composes
// the path, which the exists check confirms.
TEST(TemporaryFolder, ResolvesCreatesAndNamesFiles) {
  StagedRoot root;
  fs::remove_all(root.DataFolder() / "Temporary");
  char16_t out[kZELPathChars];
  ASSERT_EQ(ZELUtilGetTemporaryFolder(out, false), 0);
  EXPECT_EQ(Str(out), root.DataFolder().string() + "/Temporary/");
  EXPECT_FALSE(fs::exists(root.DataFolder() / "Temporary"));
  ASSERT_EQ(ZELUtilGetTemporaryFolder(out, true), 0);
  EXPECT_TRUE(fs::is_directory(root.DataFolder() / "Temporary"));

  char16_t a[kZELPathChars], b[kZELPathChars];
  ASSERT_EQ(ZELUtilGetTemporaryFileName(a, true), 0);
  ASSERT_EQ(ZELUtilGetTemporaryFileName(b, true), 0);
  // Cuts off the folder part by length, which works because the folder path already ends in a
  // slash. What remains is a 36-character name without an extension, different on each of the two
  // calls.
  std::string name = Str(a).substr(Str(out).size());
  EXPECT_EQ(name.size(), 36u);
  EXPECT_EQ(name.find('.'), std::string::npos);
  EXPECT_NE(Str(a), Str(b));
}

TEST(TemporaryFolder, UncreatableFolderFails) {
  StagedRoot root;
  // The staged folder has to go first, since a file cannot be written where a directory stands.
  // With the file in place, creating the folder fails, and the file name call passes on the same
  // -1001.
  fs::remove_all(root.DataFolder() / "Temporary");
  zel::test::WriteFile(root.DataFolder() / "Temporary", "a file in the way");
  char16_t out[kZELPathChars];
  EXPECT_EQ(ZELUtilGetTemporaryFolder(out, true), -1001);
  EXPECT_EQ(ZELUtilGetTemporaryFileName(out, true), -1001);
}

TEST(DebugFlags, ReadFromTheDeveloperSettingsFile) {
  StagedRoot root;
  EXPECT_EQ(ZELUtilGetDebugOutputFlags(1), 0u);
  char16_t path[kZELPathChars];
  ASSERT_EQ(ZELUtilGetModulePath(1, 110, 1, path), 0);
  fs::path file = zel::PathFromU16(zel::U16Field(path, kZELPathChars));
  // Each key that is not 0 adds its own bit, so the 7 counts just like a 1. The three set keys
  // give 0x1 + 0x10 + 0x20 = 0x31, and the key set to 0 adds nothing.
  zel::test::WriteFile(file,
                       "[PRINT]\nOutputPRN=1\nOutputImageForBryce=0\n"
                       "[COLOR CALIBRATION]\nAllowDifferentIdentify=1\nNoUseCalibrationMachine=7\n");
  EXPECT_EQ(ZELUtilGetDebugOutputFlags(1), 0x1u | 0x10u | 0x20u);
  EXPECT_EQ(ZELUtilGetDebugOutputFlags(0), 0x31u) << "both sides share the Misc folder";
  // An invalid side gives 0, the same as having no flags set; there is no separate error result.
  EXPECT_EQ(ZELUtilGetDebugOutputFlags(5), 0u);
}

TEST(DeveloperSettings, EachKindReadsItsKey) {
  StagedRoot root;
  // No file: the default of every kind.
  EXPECT_EQ(ZELUtilGetDeveloperSetting(30, 2), 30);
  EXPECT_EQ(ZELUtilGetDeveloperSetting(-5, 512), -5);
  char16_t path[kZELPathChars];
  ASSERT_EQ(ZELUtilGetModulePath(0, 110, 1, path), 0);
  fs::path file = zel::PathFromU16(zel::U16Field(path, kZELPathChars));
  zel::test::WriteFile(file,
                       "[COLOR CALIBRATION]\nCorrectionValueGeneration=12\nCorrectionValueVerification=13\n"
                       "StandardValueGeneration=14\nColorimetryMethod=0\n"
                       "[ImageQualityAdjustment]\nDryingTime=15\n"
                       "[PaperFeedCorrection]\nDryingTime=-16\n");
  const struct {
    int kind;
    std::int32_t expected;
  } cases[] = {{2, 12}, {4, 13}, {8, 14}, {128, 15}, {256, -16}, {512, 0}, {1, 99}, {16, 99}, {1024, 99}, {0, 99}};
  for (const auto& c : cases) EXPECT_EQ(ZELUtilGetDeveloperSetting(99, c.kind), c.expected) << c.kind;
  // A key that is missing gives the default.
  zel::test::WriteFile(file, "[COLOR CALIBRATION]\nColorimetryMethod=1\n");
  // The file was overwritten, so the key for kind 2 is gone and the default 30 comes back instead
  // of the earlier 12.
  EXPECT_EQ(ZELUtilGetDeveloperSetting(30, 2), 30);
  EXPECT_EQ(ZELUtilGetDeveloperSetting(7, 512), 1);
}

// The path is the data root, calibration folder, first argument, initial folder, number, quality
// folder and file name. The number is written as two uppercase hex digits: 10 becomes 0A and 255
// becomes FF. The initial folder name is taken from the controller file, the other names from the
// operator file.
TEST(InitialCalibration, PathIsComposedFromFoldersAndNames) {
  StagedRoot root;
  char16_t out[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetInitialCBFilePath(u"SN1234", 10, ZELQuality_HighQuality, out), 0);
  EXPECT_EQ(Str(out), root.DataFolder().string() + "/" + Ini(root, 0, "Maintenance", "ZELCalibDirectory") +
                          "/SN1234/" + Ini(root, 1, "Maintenance", "ZELInitialCalibFolder") + "/0A/" +
                          Ini(root, 0, "Maintenance", "ZELResolutionQualityDir") + "/" +
                          Ini(root, 0, "Maintenance", "ZELBackuppedCBFile"));
  ASSERT_EQ(ZELUtilGetInitialCBFilePath(u"SN1234", 255, ZELQuality_Normal, out), 0);
  EXPECT_NE(Str(out).find("/FF/" + Ini(root, 0, "Maintenance", "ZELResolutionStandardDir") + "/"),
            std::string::npos);

  // Holds a known text, to show that a refused call writes nothing, whether the cause is the
  // unknown quality 3 or the emptied file name key.
  char16_t untouched[kZELPathChars] = u"keep";
  EXPECT_EQ(ZELUtilGetInitialCBFilePath(u"SN1234", 1, 3, untouched), -1004);
  EXPECT_EQ(Str(untouched), "keep");
  SetIni(root, 0, "Maintenance", "ZELBackuppedCBFile", "");
  EXPECT_EQ(ZELUtilGetInitialCBFilePath(u"SN1234", 1, 1, untouched), -1004);
  EXPECT_EQ(Str(untouched), "keep");
}

}  // namespace
