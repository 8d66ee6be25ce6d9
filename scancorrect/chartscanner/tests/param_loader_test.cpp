/*
 * Writes authored parameter sets into private folders, loads them through CEncryptedInfo and
 * checks the records, return codes and log lines that result. Open fixes the order the loads here
 * rely on: log settings first, then the session log, then the parameter files of one scanner and
 * one ink configuration. Successful loads are compared through Snapshot and Same, which make two
 * separately loaded states comparable. For failures, a correct set is changed before it is
 * written, so the reported code and text can be traced to that change. Values that the files
 * cannot carry are put straight into the loaded records and given to the check functions.
 */
#include "scancorrect/chartscanner/param_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "scancorrect/chartscanner/encrypted_info.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/tests/param_fixture.h"
#include "scancorrect/common/config_file.h"
#include "scancorrect/common/log.h"

using namespace scancorrect;
using scancorrect::test::ParamFolders;
using scanparams::ParamForm;
using scanparams::ParamSet;
using scanparams::ParamSetFile;

namespace {

// The records with the name tables' addresses left out.
struct Loaded {
  // Filled by a raw copy of the whole record, padding included, so that Same can compare it byte
  // for byte.
  ParamFile records{};
  std::vector<std::string> names;
};

// Takes the file names out as strings and the rest as bytes. The result then owns all that Same
// looks at, and two snapshots can be compared although their states keep the name tables at
// different addresses.
Loaded Snapshot(CInfo& info) {
  Loaded out;
  ParamFile* p = info.GetParamFilePnt();
  std::memcpy(static_cast<void*>(&out.records), p, sizeof *p);
  const IniData& ini = p->Ini;
  // The loaded counts set the table lengths: the scanner count for pInfFile, the ink count for the
  // other three tables. The push order is fixed, so equal tables give equal lists.
  for (std::uint32_t n = 0; n < ini.CONFIG_CNT_SCANNER; ++n) out.names.push_back(ini.pInfFile[n]);
  for (std::uint32_t n = 0; n < ini.CONFIG_CNT_INK; ++n) {
    out.names.push_back(ini.pCorrectionFile[n]);
    out.names.push_back(ini.pCheckEffectFile[n]);
    out.names.push_back(ini.pGetIdFile[n]);
  }
  // Each state has its own tables, so these addresses would differ between two equal loads and
  // make the byte comparison fail. They are cleared only after the names have been read through
  // them.
  out.records.Ini.pInfFile = nullptr;
  out.records.Ini.pCorrectionFile = nullptr;
  out.records.Ini.pCheckEffectFile = nullptr;
  out.records.Ini.pGetIdFile = nullptr;
  return out;
}

// The bytes cover the numeric settings and the counts, and the name lists cover what the cleared
// pointers led to. Leaving out either half would let a difference pass unnoticed.
bool Same(const Loaded& a, const Loaded& b) {
  return std::memcmp(&a.records, &b.records, sizeof a.records) == 0 && a.names == b.names;
}

// The whole open sequence of the state: log settings, then the load.
int Open(ParamFolders& f, std::unique_ptr<CEncryptedInfo>* info, std::uint32_t scanner, std::uint32_t ink) {
  *info = std::make_unique<CEncryptedInfo>(f.params.c_str(), f.logs.c_str(), f.work.c_str());
  // A failure here returns its code at once; the session log is then not opened and no
  // configuration is loaded.
  if (int rc = (*info)->LoadLogSetting()) return rc;
  // An EXPECT, because the fatal ASSERT macros return without a value and cannot be used in a
  // function that returns int.
  EXPECT_EQ((*info)->GetLog()->OpenLog("session.log", false), 0);
  return (*info)->LoadParamFile(scanner, ink);
}

}  // namespace

// Form and encryption are independent of each other, which gives the four combinations
// instantiated below.
struct FormCase {
  ParamForm form;
  bool encrypted;
};

// Serves both as the test name suffix and as the printed parameter. GoogleTest wants letters,
// digits or underscores in such names, so the parts are joined without a separator: kStore with
// encryption gives "StoreEncrypted".
std::string FormName(const FormCase& c) {
  return std::string(c.form == ParamForm::kProfile ? "Profile" : "Store") + (c.encrypted ? "Encrypted" : "Plain");
}

// GoogleTest finds this overload through the argument's type. Without it a failing case would be
// printed as raw bytes.
void PrintTo(const FormCase& c, std::ostream* os) { *os << FormName(c); }

class AuthoredSet : public ::testing::TestWithParam<FormCase> {};

// Every configuration loads in the form, giving the records of the plain
// store form.
TEST_P(AuthoredSet, LoadsEveryConfigurationWithTheSameRecords) {
  // The reference and the tested form use the same file names, so each gets a folder set of its
  // own with its own root.
  const FormCase form = GetParam();
  ParamFolders reference_folders;
  ParamFolders f;
  ASSERT_TRUE(reference_folders.Write(scanparams::AuthoredParamSet(), ParamForm::kStore, false));
  ASSERT_TRUE(f.Write(scanparams::AuthoredParamSet(), form.form, form.encrypted));
  // One number serves as both scanner and ink configuration. Ids start at 1, so the loop runs up
  // to and including kConfigCount.
  for (int n = 1; n <= scanparams::kConfigCount; ++n) {
    std::unique_ptr<CEncryptedInfo> reference, info;
    ASSERT_EQ(Open(reference_folders, &reference, n, n), 0);
    ASSERT_EQ(Open(f, &info, n, n), 0) << "configuration " << n << "\n" << f.LogText();
    EXPECT_EQ(info->Encrypted(), form.encrypted);
    EXPECT_TRUE(Same(Snapshot(*reference), Snapshot(*info))) << "configuration " << n;
    const ParamFile& p = *info->GetParamFilePnt();
    // Comparing with the reference shows only that two forms agree. These values come from the
    // authored specification instead, so a mistake shared by both loads, such as reading another
    // configuration's file, is still found.
    const scanparams::ConfigSpec spec = scanparams::Configuration(n);
    EXPECT_EQ(p.Def.SCAN_RES_X, spec.scan_resolution);
    EXPECT_EQ(p.Def.SCAN_RES_Y, spec.scan_resolution);
    EXPECT_EQ(p.Def.PATTERN_VERSION, spec.pattern_version);
    EXPECT_EQ(p.Def.InkCnt, spec.inks);
    EXPECT_EQ(p.Inf.Media, kMediaPhoto);
    EXPECT_EQ(p.Inf.PixelType, kPixelTypeScan);
    // Ids count from 1 and the table from 0: the correction file of configuration 7 is entry 6.
    EXPECT_STREQ(p.Ini.pCorrectionFile[n - 1], scanparams::DefFileName(n).c_str());
  }
  // No plain copy is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(f.work));
}

// The plain store case loads the reference's own form a second time, which shows that two loads of
// equal files give equal bytes. The other three differ from the reference in form, encryption or
// both.
INSTANTIATE_TEST_SUITE_P(Forms, AuthoredSet,
                         ::testing::Values(FormCase{ParamForm::kProfile, false}, FormCase{ParamForm::kStore, false},
                                           FormCase{ParamForm::kProfile, true}, FormCase{ParamForm::kStore, true}),
                         [](const ::testing::TestParamInfo<FormCase>& i) { return FormName(i.param); });

// Tries each id at both ends of its range. With seven configurations, 0 is too small, 8 is too
// large and 7 still loads. 0xFFFFFFFF has to be reported as too small, as a signed reading of -1
// would be, and not as too large.
TEST(ParamFiles, ConfigIdsAreCheckedAgainstTheCounts) {
  ParamFolders f;
  ASSERT_TRUE(f.Write(scanparams::AuthoredParamSet()));
  const struct {
    std::uint32_t scanner, ink;
    int rc;
    const char* text;
  } cases[] = {
      {0, 1, kConfigIdOutOfRange, "Config ID is too small ..."},
      {1, 0xFFFFFFFFu, kConfigIdOutOfRange, "Config ID is too small ..."},
      {8, 1, kConfigIdOutOfRange, "Config ID is too large ..."},
      {1, 8, kConfigIdOutOfRange, "Config ID is too large ..."},
      {7, 7, 0, "Loading Rid file name (Recognition Printer ID) : QSCNRID_7"},
  };
  // All cases share one folder set, so only the last log line is looked at. After a successful
  // load that line is the one announcing the printer-ID file, which shows that the load ran to its
  // last file.
  for (const auto& c : cases) {
    std::unique_ptr<CEncryptedInfo> info;
    EXPECT_EQ(Open(f, &info, c.scanner, c.ink), c.rc);
    const std::string line = f.LastLine();
    EXPECT_NE(line.find(c.text), std::string::npos) << line;
    if (c.rc != 0) {
      EXPECT_NE(line.find("LoadParamFile"), std::string::npos) << line;
    }
  }
}

namespace {

// The values index kNames in FileOf, so both lists must keep the same order.
enum File { kIni, kInf, kDef, kChk, kRid };

// The numbered names all end in 1 because the broken cases open configuration 1 for scanner and
// ink. The name has to exist in the set, since the result of Find is dereferenced directly.
ParamSetFile& FileOf(ParamSet& set, File file) {
  static const char* const kNames[] = {"QSCNINITLRS", "QSCNINF_1", "QSCNDEF_1", "QSCNCHK_1", "QSCNRID_1"};
  return *set.Find(kNames[file]);
}

// Replaces the whole list, so a case can change its length as well as its values: {1, 2, 3} makes
// PATTERN_INK_ORDER one entry short. A failed ASSERT leaves only this helper; the calling test
// goes on with the set unchanged.
void SetValues(ParamSetFile& f, const char* section, const char* key, std::vector<std::uint32_t> v) {
  scanparams::ParamItem* item = f.Find(section, key);
  ASSERT_NE(item, nullptr) << key;
  item->values = std::move(v);
}

// Replaces one member of a numbered key family and leaves its neighbours alone. The index n counts
// from 0 and must name an existing row; this does not add rows.
void SetRow(ParamSetFile& f, const char* section, const char* key, std::size_t n, std::vector<std::uint32_t> v) {
  scanparams::ParamItem* item = f.Find(section, key);
  ASSERT_NE(item, nullptr) << key;
  ASSERT_LT(n, item->rows.size());
  item->rows[n] = std::move(v);
}

// One change to one file, with the outcome it must have. The change runs on the set in memory,
// before anything is written.
struct BrokenCase {
  const char* name;
  File file;
  std::function<void(ParamSetFile&)> change;
  // Zero marks a value right at a limit that must still load; function and text then describe the
  // last line of a successful load.
  int rc;
  const char* function;  // null: no log line
  // Looked for as a part of the last log line. It is null together with function, and is not read
  // in that case.
  const char* text;
};

}  // namespace

// Each case breaks one thing in an otherwise correct set and expects the return code, the
// reporting function and the text in the log. A changed value must get past the checks that run
// before the one it is meant for, or the log would name the earlier check. That is why some cases
// change several keys together.
TEST(ParamFiles, BrokenFilesGiveTheirCodeAndText) {
  // Several entries stand in pairs around a limit: a DENSITYSLANT_AVERAGERASTER of 181 is refused
  // and 180 loads, and an X2 of 601 in LINE_DETECT_CORRECT_X1X2 is refused where 600 loads. The
  // pattern totals are tried on both sides of the 4 inks, with 2 + 3 = 5 and 1 + 2 = 3. Family
  // members are numbered from 1 in the files, so dropping the last entry of cube[3] is reported as
  // CALC_PROC_4_5.
  const std::vector<BrokenCase> cases = {
      // Keys of the initial file.
      {"ini missing key", kIni, [](ParamSetFile& f) { f.Remove("CONFIG", "CONFIG_CNT_INK"); }, kIniKeyBad,
       "GetDataInt", "  Details : CONFIG : CONFIG_CNT_INK"},
      {"ini out of limits", kIni, [](ParamSetFile& f) { SetValues(f, "PROCESS", "SKEW", {4}); }, kIniKeyBad,
       "GetDataInt", "  Details : PROCESS : SKEW"},
      {"ini name missing", kIni, [](ParamSetFile& f) { f.Find("INK_FILE", "GETID_%d")->texts.pop_back(); },
       kIniKeyBad, "GetDataFmtString", "  Details : INK_FILE : GETID_7"},
      {"name tables too large", kIni, [](ParamSetFile& f) { SetValues(f, "CONFIG", "CONFIG_CNT_INK", {5000}); },
       kParamNoMemory, nullptr, nullptr},
      {"ineffective not enclosing 128", kIni,
       [](ParamSetFile& f) { SetValues(f, "LIMIT", "INEFFECTIVE_MIN_MAX", {129, 200}); }, kParamKeyBad, nullptr,
       nullptr},
      // Scanner file.
      {"unknown media", kInf, [](ParamSetFile& f) { f.Find("SETUP", "MEDIA")->texts = {"GLOSSY"}; }, kParamKeyBad,
       "LoadInfFile", "  Details : SETUP : MEDIA"},
      {"missing device", kInf, [](ParamSetFile& f) { f.Remove("SETUP", "DEVICE_NAME"); }, kParamKeyBad,
       "GetDataString", "  Details : SETUP : DEVICE_NAME"},
      // Correction file: limits and missing keys.
      {"scan resolution below 720", kDef, [](ParamSetFile& f) { SetValues(f, "SCAN", "SCAN_RES_X", {700}); },
       kParamKeyBad, "GetDataInt", "  Details : SCAN : SCAN_RES_X"},
      {"scan resolution above 2880", kDef, [](ParamSetFile& f) { SetValues(f, "SCAN", "SCAN_RES_Y", {2881}); },
       kParamKeyBad, "GetDataInt", "  Details : SCAN : SCAN_RES_Y"},
      {"missing family member", kDef,
       [](ParamSetFile& f) { f.Find("SCAN", "SCAN_%d_PATTERN_COUNT")->values.pop_back(); }, kParamKeyBad,
       "GetDataFmtInt", "  Details : SCAN : SCAN_2_PATTERN_COUNT"},
      {"list too short", kDef, [](ParamSetFile& f) { SetValues(f, "TRIMMING", "PATTERN_INK_ORDER", {1, 2, 3}); },
       kParamKeyBad, "GetDataIntList", "  Details : TRIMMING : PATTERN_INK_ORDER"},
      {"cube member missing", kDef,
       [](ParamSetFile& f) { f.Find("CORRECTDATA", "CALC_PROC_%d_%d")->cube[3].pop_back(); },
       kParamKeyBad, "GetDataFmt2IntList", "  Details : CORRECTDATA : CALC_PROC_4_5"},
      // Correction file: the cross-checks in order.
      {"def 2", kDef, [](ParamSetFile& f) { SetValues(f, "PATTERN", "UPPER_RASTER", {0}); }, kParamKeyBad,
       "LoadDefFile", "  Details : OFFSET or RASTER"},
      {"def 3", kDef, [](ParamSetFile& f) { SetValues(f, "PATTERN", "UPPER_RASTER", {31}); }, kParamKeyBad,
       "LoadDefFile", "  Details : RASTER or IN_OUT_RESOLUTION"},
      {"def 4", kDef, [](ParamSetFile& f) { SetValues(f, "PATTERN", "LOWER_RASTER", {31}); }, kParamKeyBad,
       "LoadDefFile", "  Details : PATTERN_RASTER or EACH_RASTER"},
      {"def 5", kDef, [](ParamSetFile& f) { SetValues(f, "CORRECTION", "SAMPLING", {40, 40, 128, 176, 216}); },
       kParamKeyBad, "LoadDefFile", "  Details : SAMPLING RANGE"},
      {"def 6", kDef,
       [](ParamSetFile& f) {
         // Five scans exceed the 4 inks of configuration 1. The three key families below need a
         // fifth member as well, otherwise the load would stop at a missing key before it reached
         // this check.
         SetValues(f, "SCAN", "SCAN_COUNT", {5});
         f.Find("SCAN", "SCAN_%d_PATTERN_COUNT")->values = {1, 1, 1, 1, 1};
         // Existing rows keep their values; resize only fills the added ones with the given pair.
         f.Find("SCAN", "SCAN_%d_LEFT_TOP")->rows.resize(5, {5, 5});
         f.Find("SCAN", "SCAN_%d_WIDTH_HEIGHT")->rows.resize(5, {200, 280});
       },
       kParamKeyBad, "LoadDefFile", "  Details : SCAN_COUNT == 0 || SCAN_COUNT > INK_CNT"},
      {"def 7", kDef, [](ParamSetFile& f) { SetRow(f, "SCAN", "SCAN_%d_WIDTH_HEIGHT", 1, {0, 280}); },
       kParamKeyBad, "LoadDefFile", "  Details : cx or cy of SCAN_n_WIDTH_HEIGHT is 0."},
      {"def 8", kDef, [](ParamSetFile& f) { SetRow(f, "TRIMMING", "TRIMMING_%d_LEFT_TOP", 3, {300, 1500}); },
       kParamKeyBad, "LoadDefFile",
       "  Details : SCAN_n_WIDTH_HEIGHT or TRIMMING_LEFT_TOP_POINT or TRIMMING_WIDTH/HEIGHT is incorrect."},
      {"def 9", kDef, [](ParamSetFile& f) { SetValues(f, "TRIMMING", "PATTERN_INK_ORDER", {1, 1, 3, 4}); },
       kParamKeyBad, "LoadDefFile", "  Details : PATTERN_INK_ORDER."},
      {"def 10", kDef,
       [](ParamSetFile& f) {
         // The two skips are raised together so that 90 + 90 = 180 just reaches the pattern's
         // raster count, and the check refuses equality too.
         SetValues(f, "CORRECTION", "SKIP_RASTER_U", {90});
         SetValues(f, "CORRECTION", "SKIP_RASTER_L", {90});
       },
       kParamKeyBad, "LoadDefFile", "  Details : SKIP_RASTER_U + SKIP_RASTER_L >= PATTERN_RASTER"},
      {"def 11", kDef, [](ParamSetFile& f) { SetValues(f, "PRINTSKEW", "PRINTSKEW_TRIM_R_LEFT", {200}); },
       kParamKeyBad, "LoadDefFile", "  Details : PRINTSKEW_TRIM_x_LEFT or PRINTSKEW_TRIM_TOP"},
      {"def 12", kDef, [](ParamSetFile& f) { SetValues(f, "PRINTSKEW", "PRINTSKEW_TRIM_WIDTH_HEIGHT", {201, 270}); },
       kParamKeyBad, "LoadDefFile", "  Details : PRINTSKEW_TRIM_WIDTH_HEIGHT"},
      {"def 13", kDef, [](ParamSetFile& f) { SetValues(f, "PRINTSKEW", "PRINTSKEW_R_LINE_SCAN_X", {140}); },
       kParamKeyBad, "LoadDefFile", "  Details : PRINTSKEW_x_LINE_SCAN_X or PRINTSKEW_LINE_SCAN_AREA"},
      {"def 15", kDef,
       [](ParamSetFile& f) { SetValues(f, "DENSITYSLANT", "DENSITYSLANT_RASTER_START_END", {171, 170}); },
       kParamKeyBad, "LoadDefFile", "  Details : Start > End of DENSITYSLANT_RASTER_START_END."},
      {"def 16", kDef,
       [](ParamSetFile& f) { SetValues(f, "DENSITYSLANT", "DENSITYSLANT_RASTER_START_END", {10, 180}); },
       kParamKeyBad, "LoadDefFile", "  Details : End of DENSITYSLANT_RASTER_START_END >= PATTERN_RASTER."},
      {"def 17", kDef, [](ParamSetFile& f) { SetValues(f, "DENSITYSLANT", "DENSITYSLANT_AVERAGERASTER", {181}); },
       kParamKeyBad, "LoadDefFile", "  Details : DENSITYSLANT_AVERAGERASTER >= PATTERN_RASTER."},
      {"def 17 equal passes", kDef,
       [](ParamSetFile& f) { SetValues(f, "DENSITYSLANT", "DENSITYSLANT_AVERAGERASTER", {180}); }, 0, "LoadRidFile",
       "Loading Rid file name"},
      {"def 18", kDef, [](ParamSetFile& f) { SetValues(f, "ULOFFSET", "ULOFFSET_RASTER_CALC_AVERAGE", {181}); },
       kParamKeyBad, "LoadDefFile", "  Details : ULOFFSET_RASTER_CALC_AVERAGE > PATTERN_RASTER."},
      {"def 19", kDef, [](ParamSetFile& f) { SetValues(f, "DUSTDETECT", "DUSTDETECT_RASTER_NOTUSE", {90}); },
       kParamKeyBad, "LoadDefFile", "  Details : DUSTDETECT_RASTER_NOTUSE >= PATTERN_RASTER / 2."},
      {"def 20", kDef, [](ParamSetFile& f) { SetValues(f, "DUSTDETECT", "DUSTDETECT_LIMIT_PER_RASTER_MIN", {41}); },
       kParamKeyBad, "LoadDefFile",
       "  Details : DUSTDETECT_LIMIT_PER_RASTER_MIN > DUSTDETECT_LIMIT_PER_RASTER_MAX."},
      {"def 21", kDef, [](ParamSetFile& f) { SetValues(f, "BORDERCORRECT", "BORDERCORRECT_OFF_RASTER", {31}); },
       kParamKeyBad, "LoadDefFile",
       "  Details : BORDERCORRECT_OFF_RASTER > UPPER_RASTER || BORDERCORRECT_OFF_RASTER > LOWER_RASTER."},
      {"def 22", kDef, [](ParamSetFile& f) { SetValues(f, "CORRECTDATA", "LIMIT_ERR_MIN_MAX_U", {221, 220}); },
       kParamKeyBad, "LoadDefFile", "  Details : LIMIT_ERR_MIN_MAX_U.min > LIMIT_ERR_MIN_MAX_U.max"},
      {"def 23", kDef, [](ParamSetFile& f) { SetValues(f, "CORRECTDATA", "LIMIT_ERR_MIN_MAX_N", {221, 220}); },
       kParamKeyBad, "LoadDefFile", "  Details : LIMIT_ERR_MIN_MAX_N.min > LIMIT_ERR_MIN_MAX_N.max"},
      {"def 24", kDef, [](ParamSetFile& f) { SetValues(f, "CORRECTDATA", "LIMIT_ERR_MIN_MAX_L", {221, 220}); },
       kParamKeyBad, "LoadDefFile", "  Details : LIMIT_ERR_MIN_MAX_L.min > LIMIT_ERR_MIN_MAX_L.max"},
      {"def 25", kDef, [](ParamSetFile& f) { SetValues(f, "CORRECTDATA", "LIMIT_WAR_MIN_MAX_U", {201, 200}); },
       kParamKeyBad, "LoadDefFile", "  Details : LIMIT_WAR_MIN_MAX_U.min > LIMIT_WAR_MIN_MAX_U.max"},
      {"def 26", kDef, [](ParamSetFile& f) { SetValues(f, "CORRECTDATA", "LIMIT_WAR_MIN_MAX_N", {201, 200}); },
       kParamKeyBad, "LoadDefFile", "  Details : LIMIT_WAR_MIN_MAX_N.min > LIMIT_WAR_MIN_MAX_N.max"},
      {"def 27", kDef, [](ParamSetFile& f) { SetValues(f, "CORRECTDATA", "LIMIT_WAR_MIN_MAX_L", {201, 200}); },
       kParamKeyBad, "LoadDefFile", "  Details : LIMIT_WAR_MIN_MAX_L.min > LIMIT_WAR_MIN_MAX_L.max"},
      {"def 28 more patterns than inks", kDef,
       [](ParamSetFile& f) { f.Find("SCAN", "SCAN_%d_PATTERN_COUNT")->values = {2, 3}; }, kParamKeyBad,
       "LoadDefFile", "  Details : Total of SCAN_n_PATTERN_COUNT != INK_CNT."},
      {"def 28 fewer patterns than inks", kDef,
       [](ParamSetFile& f) { f.Find("SCAN", "SCAN_%d_PATTERN_COUNT")->values = {1, 2}; }, kParamKeyBad,
       "LoadDefFile", "  Details : Total of SCAN_n_PATTERN_COUNT != INK_CNT."},
      // Check-effect file.
      {"chk 1", kChk, [](ParamSetFile& f) { SetValues(f, "PATTERN", "RASTER_UPPER", {150}); }, kParamKeyBad,
       "LoadChkFile", "  Details : RASTER_UPPER + RASTER_LOWER >= RASTER_ALL."},
      {"chk 2", kChk, [](ParamSetFile& f) { SetValues(f, "PATTERN", "RASTER_NOTUSE", {180}); }, kParamKeyBad,
       "LoadChkFile", "  Details : RASTER_NOTUSE >= RASTER_ALL."},
      {"chk 3", kChk, [](ParamSetFile& f) { SetValues(f, "LINE_SEARCH", "HORZ_LINE_X1_X2", {1900, 1900}); },
       kParamKeyBad, "LoadChkFile", "  Details : X1 of HORZ_LINE_X1_X2 >= X2 of HORZ_LINE_X1_X2."},
      {"chk 4", kChk, [](ParamSetFile& f) { SetValues(f, "LINE_SEARCH", "HORZ_LINE_X1_X2", {100, 2000}); },
       kParamKeyBad, "LoadChkFile", "  Details : HORZ_LINE_X1_X2 >= WIDTH_HEIGHT of scanned image."},
      {"chk 5", kChk, [](ParamSetFile& f) { SetValues(f, "LINE_SEARCH", "HORZ_LINE_Y_AREA", {700}); },
       kParamKeyBad, "LoadChkFile",
       "  Details : HORZ_LINE_Y_AREA or VERT_LINE_Y_AREA >= WIDTH_HEIGHT / 2 of scanned image."},
      {"chk 6", kChk, [](ParamSetFile& f) { SetRow(f, "CONCENTRATION", "OFFSET_%d_START_END", 1, {160, 160}); },
       kParamKeyBad, "LoadChkFile", "  Details : Start offset of OFFSET_n_START_END is large than end. n : : 1"},
      {"chk 8", kChk, [](ParamSetFile& f) { SetValues(f, "CONCENTRATION", "AVERAGE_RASTER", {181}); },
       kParamKeyBad, "LoadChkFile", "  Details : AVERAGE_RASTER > Pattern All Raster."},
      {"chk 9", kChk, [](ParamSetFile& f) { SetValues(f, "CONCENTRATION", "AVERAGE_RASTER", {22}); },
       kParamKeyBad, "LoadChkFile", "  Details : AVERAGE_RASTER > RASTER_NOTUSE + 1."},
      {"chk 10", kChk,
       [](ParamSetFile& f) { SetValues(f, "DENSITYSLANT", "CHK_DENSITYSLANT_RASTER_START_END", {171, 170}); },
       kParamKeyBad, "LoadChkFile", "  Details : Start > End of CHK_DENSITY_SLANT_RASTER_START_END."},
      {"chk 11", kChk,
       [](ParamSetFile& f) { SetValues(f, "DENSITYSLANT", "CHK_DENSITYSLANT_RASTER_START_END", {10, 180}); },
       kParamKeyBad, "LoadChkFile", "  Details : End of CHK_DENSITY_SLANT_RASTER_START_END >= RASTER_ALL"},
      {"chk 12", kChk,
       [](ParamSetFile& f) { SetValues(f, "DENSITYSLANT", "CHK_DENSITYSLANT_AVERAGERASTER", {181}); },
       kParamKeyBad, "LoadChkFile", "  Details : CHK_DENSITYSLANT_AVERAGERASTER >= RASTER_ALL."},
      {"chk 13", kChk, [](ParamSetFile& f) { SetValues(f, "DUSTDETECT", "CHK_DUSTDETECT_RASTER_NOTUSE", {90}); },
       kParamKeyBad, "LoadChkFile", "  Details : CHK_DUSTDETECT_RASTER_NOTUSE >= RASTER_ALL / 2"},
      {"chk 14", kChk,
       [](ParamSetFile& f) { SetValues(f, "DUSTDETECT", "CHK_DUSTDETECT_LIMIT_PER_RASTER_MIN", {41}); },
       kParamKeyBad, "LoadChkFile",
       "  Details : CHK_DUSTDETECT_LIMIT_PER_RASTER_MIN > CHK_DUSTDETECT_LIMIT_PER_RASTER_MAX."},
      // Printer-ID file.
      {"rid 1", kRid, [](ParamSetFile& f) { SetValues(f, "LINE", "LINE_DETECT_CORRECT_X1X2", {550, 550}); },
       kParamKeyBad, "LoadRidFile", "  Details : X1 is larger or equal with X2 in LINE_DETECT_CORRECT_X1X2."},
      {"rid 2", kRid, [](ParamSetFile& f) { SetValues(f, "LINE", "LINE_DETECT_CHECK_X1X2", {550, 550}); },
       kParamKeyBad, "LoadRidFile", "  Details : X1 is larger or equal with X2 in LINE_DETECT_CHECK_X1X2."},
      {"rid 3", kRid, [](ParamSetFile& f) { SetValues(f, "LINE", "LINE_DETECT_CORRECT_X1X2", {50, 601}); },
       kParamKeyBad, "LoadRidFile", "ErrorCode :   54"},
      {"rid 3 equal passes", kRid,
       [](ParamSetFile& f) { SetValues(f, "LINE", "LINE_DETECT_CORRECT_X1X2", {50, 600}); }, 0, "LoadRidFile",
       "Loading Rid file name"},
      {"rid 4", kRid, [](ParamSetFile& f) { SetValues(f, "LINE", "LINE_DETECT_CHECK_X1X2", {50, 600}); },
       kParamKeyBad, "LoadRidFile", "  Details : X2 is larger than image width in LINE_DETECT_CHECK_X1X2."},
      {"rid 5", kRid, [](ParamSetFile& f) { SetValues(f, "TRIM", "CORRECT_TRIM_WH", {61, 15}); }, kParamKeyBad,
       "LoadRidFile", "  Details : xxxx_TRIM_XY or xxxx_TRIM_WH is larger than xxxx_SCAN_WH."},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // New folders for each case, so the log holds the lines of this case alone. The search through
    // the whole log text below depends on that.
    ParamFolders f;
    ParamSet set = scanparams::AuthoredParamSet();
    // The change has to come before Write, as the loader sees only the files.
    c.change(FileOf(set, c.file));
    ASSERT_TRUE(f.Write(set));
    std::unique_ptr<CEncryptedInfo> info;
    EXPECT_EQ(Open(f, &info, 1, 1), c.rc);
    const std::string line = f.LastLine();
    if (c.function == nullptr) {
      // With no log line expected, looking at the last line is not enough; the whole log must be
      // free of error entries.
      EXPECT_EQ(f.LogText().find("ErrorCode"), std::string::npos) << f.LogText();
      // Needed before the searches below, which would otherwise be given the null function and
      // text of these cases.
      continue;
    }
    EXPECT_NE(line.find(c.function), std::string::npos) << line;
    EXPECT_NE(line.find(c.text), std::string::npos) << line;
    if (c.rc != 0) {
      // The code is expected after three spaces, as in "ErrorCode :   54" for kParamKeyBad.
      EXPECT_NE(line.find("ErrorCode :   " + std::to_string(c.rc)), std::string::npos) << line;
    }
    // Searching backwards from position 0 tests whether the text starts with "ErrorCode". A
    // failing printer-ID case written that way expects the code alone, so the line must have no
    // details.
    if (c.file == kRid && c.rc != 0 && std::string(c.text).rfind("ErrorCode", 0) == 0) {
      EXPECT_EQ(line.find("Details"), std::string::npos) << line;  // no details text
    }
  }
}

// Loads again into an already loaded state, under a caller's name that must appear in the log in
// place of LoadParamFile. A refused reload must not prevent a later one from succeeding.
TEST(ParamFiles, AReloadChecksTheIdsUnderItsOwnName) {
  ParamFolders f;
  ASSERT_TRUE(f.Write(scanparams::AuthoredParamSet()));
  std::unique_ptr<CEncryptedInfo> info;
  ASSERT_EQ(Open(f, &info, 1, 1), 0);
  // Built on the state's own log, so its messages land in the session log that LastLine reads.
  CConfigFile config(*info->GetLog());
  // Scanner 3 is within the seven configurations and ink 9 is not, so it is the ink id that gets
  // refused.
  EXPECT_EQ(info->LoadConfigFiles(config, "SetParam", 3, 9), kConfigIdOutOfRange);
  EXPECT_NE(f.LastLine().find("SetParam"), std::string::npos) << f.LastLine();
  EXPECT_NE(f.LastLine().find("Config ID is too large ..."), std::string::npos) << f.LastLine();
  ASSERT_EQ(info->LoadConfigFiles(config, "SetParam", 6, 6), 0);
  // Configuration 1 has 4 inks, so 6 here shows that the records were replaced by the reload.
  EXPECT_EQ(info->GetParamFilePnt()->Def.InkCnt, 6u);
  EXPECT_EQ(info->GetParamFilePnt()->Def.SCAN_RES_X, 1440u);
}

TEST(ParamFiles, MissingFilesGiveTheirCodes) {
  {
    // Nothing is written to this folder set, so the parameter folder holds only the pass phrase
    // file and the initial file is the first one missed.
    ParamFolders f;
    std::unique_ptr<CEncryptedInfo> info;
    EXPECT_EQ(Open(f, &info, 1, 1), kIniFileMissing);
  }
  ParamFolders f;
  ParamSet set = scanparams::AuthoredParamSet();
  ASSERT_TRUE(f.Write(set));
  // Only the check-effect file of configuration 2 goes. Loading 2 must fail and name it in the
  // log, while configuration 1 must still load from the same folder.
  std::filesystem::remove(f.params + "QSCNCHK_2");
  std::unique_ptr<CEncryptedInfo> info;
  EXPECT_EQ(Open(f, &info, 2, 2), kParamFileMissing);
  EXPECT_NE(f.LastLine().find("QSCNCHK_2"), std::string::npos) << f.LastLine();
  // Open puts a new state in info, so nothing of the failed load carries over.
  EXPECT_EQ(Open(f, &info, 1, 1), 0);
}

// Counterparts of the broken cases: values close to refused ones that must load.
TEST(ParamFiles, EdgeValuesThatPass) {
  ParamFolders f;
  ParamSet set = scanparams::AuthoredParamSet();
  // Both ends may be 128 itself, while {129, 200} is refused because it leaves 128 out.
  SetValues(*set.Find("QSCNINITLRS"), "LIMIT", "INEFFECTIVE_MIN_MAX", {128, 128});
  // The media words are accepted in other letter cases, here all lower case and capitalised.
  set.Find("QSCNINF_1")->Find("SETUP", "MEDIA")->texts = {"photo"};
  set.Find("QSCNINF_2")->Find("SETUP", "MEDIA")->texts = {"Text"};
  // Any order will do as long as each ink appears once; {1, 1, 3, 4} fails because ink 1 is
  // repeated and ink 2 is absent.
  SetValues(*set.Find("QSCNDEF_1"), "TRIMMING", "PATTERN_INK_ORDER", {2, 1, 4, 3});
  ASSERT_TRUE(f.Write(set));
  std::unique_ptr<CEncryptedInfo> info;
  ASSERT_EQ(Open(f, &info, 1, 1), 0) << f.LogText();
  EXPECT_EQ(info->GetParamFilePnt()->Inf.Media, kMediaPhoto);
  // Scanner 2 with ink 1: the two ids are chosen independently, so only the scanner file changes.
  ASSERT_EQ(Open(f, &info, 2, 1), 0) << f.LogText();
  EXPECT_EQ(info->GetParamFilePnt()->Inf.Media, kMediaText);
}

TEST(ParamFiles, NoConcentrationsReadNoOffsetKeys) {
  ParamFolders f;
  ParamSet set = scanparams::AuthoredParamSet();
  ParamSetFile& def = *set.Find("QSCNDEF_1");
  // A count of zero for each of the four inks means there are no offsets to load. Both offset
  // families are then removed, so an attempt to read one would fail as a missing key.
  def.Find("PATTERN", "PATTERN_CONCENT_%d_CNT")->values = {0, 0, 0, 0};
  def.Remove("SENSING", "CONCENTRATION_%d_START_OFFSET");
  def.Remove("SENSING", "CONCENTRATION_%d_END_OFFSET");
  ASSERT_TRUE(f.Write(set));
  std::unique_ptr<CEncryptedInfo> info;
  EXPECT_EQ(Open(f, &info, 1, 1), 0) << f.LogText();
}

TEST(ParamFiles, ChecksTheFilesCannotReach) {
  // Limits keep these values out of the files; the checks still hold.
  ParamFolders f;
  ASSERT_TRUE(f.Write(scanparams::AuthoredParamSet()));
  std::unique_ptr<CEncryptedInfo> info;
  ASSERT_EQ(Open(f, &info, 1, 1), 0);
  CLog& log = *info->GetLog();
  // A copy of the loaded records. Each check below starts again from it, so one changed value
  // cannot influence the next result.
  const ParamFile good = *info->GetParamFilePnt();
  ParamFile p = good;
  // Shows that the unchanged records pass, so the refusals that follow come from the changed
  // fields.
  EXPECT_EQ(CheckDefData(log, p.Def), 0);
  p.Def.PATTERN_VERSION = 2;
  EXPECT_EQ(CheckDefData(log, p.Def), kParamKeyBad);
  EXPECT_NE(f.LastLine().find("  Details : PATTERN_VERSION : Not supported version."), std::string::npos);
  p = good;
  p.Def.PRINTSKEW_STANDARD_LENGTH = 0;
  EXPECT_EQ(CheckDefData(log, p.Def), kParamKeyBad);
  EXPECT_NE(f.LastLine().find("PRINTSKEW_STANDARD_LENGTH or PRINTSKEW_PERMIT_DIFF_xxx"), std::string::npos);
  p = good;
  p.Def.SAMPLING_CNT = 1;
  // With two samplings in use, a second value of 0 would break the rising order; with a count of 1
  // it must not be looked at.
  p.Def.SAMPLING[1] = 0;
  EXPECT_EQ(CheckDefData(log, p.Def), 0);  // one sampling has nothing to compare
  p = good;
  p.Chk.AVERAGE_RASTER = 0;
  EXPECT_EQ(CheckChkData(log, p.Chk), kParamKeyBad);
  EXPECT_NE(f.LastLine().find("  Details : AVERAGE_RASTER is 0."), std::string::npos);
  p = good;
  // 8 + 8 gives 16 patterns against the 4 inks of configuration 1.
  p.Def.SCAN_PATTERN_COUNT[0] = 8;  // more patterns than trimming entries
  p.Def.SCAN_PATTERN_COUNT[1] = 8;
  EXPECT_EQ(CheckDefData(log, p.Def), kParamKeyBad);
}
