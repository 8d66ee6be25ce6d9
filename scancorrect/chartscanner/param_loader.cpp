/*
 * Fills the parameter block from the INI file and the scanner, correction, check-effect and
 * printer-ID files, and refuses values that do not fit together. A loader describes its keys in
 * tables that give section, key, accepted range and destination, lets the config reader work
 * through them and then checks fields against each other. LoadIniFile has to run first: its name
 * tables tell the other loaders which file belongs to a scanner or ink id. Counts are read before
 * the keys that depend on them, so the order of the tables matters. 0 means success, and the first
 * failure ends the load.
 */
#include "scancorrect/chartscanner/param_loader.h"

#include <algorithm>

#include "scancorrect/common/config_file.h"
#include "scancorrect/common/log.h"

namespace scancorrect {
namespace {

using U = std::uint32_t;
// As the max of a table row it stands for a key without an upper limit of its own; the Check
// functions then bound many of these values against each other.
constexpr U kNone = kNoLimit;

// Callers return this result as their own, where 0 means success. function is the name of the
// loader, which the Check functions pass too, so the log shows LoadDefFile for a refusal in
// CheckDefData.
int Fail(CLog& log, const char* function, const char* text) {
  return log.WriteLog(function, kParamKeyBad, "  Details : %s", text);
}

// A family of lists: keys members, member n of values[n] values into row n.
template <std::size_t Rows, std::size_t Cols>
KeyFmtIntList FamilyList(U sid, const char* section, U kid, const char* key, U min, U max, U keys,
                         U (&rows)[Rows][Cols], const U* counts) {
  KeyFmtIntList k{};
  k.section_id = sid;
  k.section = section;
  k.key_id = kid;
  k.key = key;
  k.min = min;
  k.max = max;
  // Rows and Cols come from the array type itself, so the clamps here and below keep the lists
  // inside the field even with counts that are too large.
  k.keys = std::min<U>(keys, Rows);
  for (U n = 0; n < k.keys; ++n) {
    // Without counts each member is a pair, as for width and height. With the concentration counts
    // 4, 10 and 6 for three inks, rows 0, 1 and 2 take 4, 10 and 6 values.
    k.counts[n] = std::min<U>(counts != nullptr ? counts[n] : 2, Cols);
    k.dests[n] = rows[n];
  }
  return k;
}

// Unsigned arithmetic without wrap for the checks.
std::uint64_t W(U v) { return v; }
// Some checks compare as signed numbers: 0xFFFFFFFF becomes -1 here, so a value of 0x80000000 or
// more counts as negative.
std::int32_t S(U v) { return static_cast<std::int32_t>(v); }

}  // namespace

// Clears the copies of the table pointers along with the tables, since they would dangle
// otherwise. ini may be null when there is no record to clear.
void ParamNameTables::Free(IniData* ini) {
  Release();
  if (ini != nullptr) {
    ini->pInfFile = nullptr;
    ini->pCorrectionFile = nullptr;
    ini->pCheckEffectFile = nullptr;
    ini->pGetIdFile = nullptr;
  }
}

// Reads just the log keys of the INI file, so the log settings can be had before the rest is
// loaded; LoadIniFile reads the same keys again into the same fields.
int LoadLogSetting(CConfigFile& config, const char* folder, IniData* ini) {
  // The reference carries two codes along with the folder and name: one for a missing file, one
  // for a bad key. The loaders of the other files get theirs filled in by BeginParamFile.
  const ConfigFileRef file{folder, kIniFileName, kIniFileMissing, kIniKeyBad};
  // The two switches in one read, in this order: the first that fails is reported.
  const KeyInt switches[] = {{106, "FLG", 6004, "LOG_SWITCH", 0, 1, &ini->LOG_SWITCH},
                             {106, "FLG", 6010, "LOG_ENCRYPT_SWITCH", 0, 1, &ini->LOG_ENCRYPT_SWITCH}};
  const KeyString prefix[] = {{106, "FLG", 6005, "LOG_FILE_PREFIX", kParamText, ini->LOG_FILE_PREFIX}};
  if (int rc = ReadKeys(config, switches, file)) return rc;
  return ReadKeys(config, prefix, file);
}

// Works in three stages: fixed keys with the two counts, then tables sized by those counts, then
// the file names into those tables. A repeated call is allowed, as the old tables are released
// before new ones are made.
int LoadIniFile(CConfigFile& config, const char* folder, ParamFile* param, ParamNameTables* tables) {
  IniData& d = param->Ini;
  const ConfigFileRef file{folder, kIniFileName, kIniFileMissing, kIniKeyBad};
  // Columns: section id and name, key id and name, smallest and largest accepted value,
  // destination. The minimum of 1 for both counts matters below, where entry [0] of each table is
  // used.
  const KeyInt ints[] = {
      {101, "CONFIG", 1001, "CONFIG_CNT_SCANNER", 1, kNone, &d.CONFIG_CNT_SCANNER},
      {101, "CONFIG", 1002, "CONFIG_CNT_INK", 1, kNone, &d.CONFIG_CNT_INK},
      {105, "PROCESS", 5001, "SKEW", 0, 3, &d.SKEW},
      {105, "PROCESS", 5002, "RESOLUTION", 0, 2, &d.RESOLUTION},
      {104, "LIMIT", 4001, "SKEW_ANGLE_MAX_100TH", 0, 300, &d.SKEW_ANGLE_MAX_100TH},
      {106, "FLG", 6001, "OUTPUT_CORRECTDATA_SWITCH", 0, 1, &d.OUTPUT_CORRECTDATA_SWITCH},
      {106, "FLG", 6002, "OUTPUT_ERR_CORRECTDATA_SWITCH", 0, 1, &d.OUTPUT_ERR_CORRECTDATA_SWITCH},
      {106, "FLG", 6006, "ERROR_REFUGE_FILES_SWITCH", 0, 1, &d.ERROR_REFUGE_FILES_SWITCH},
      {106, "FLG", 6008, "ERROR_REFUGE_DISKFREECHECK_MARGIN", 0, 4000, &d.ERROR_REFUGE_DISKFREECHECK_MARGIN},
      {106, "FLG", 6009, "LEAVE_SCANIMAGE_SWITCH", 0, 1, &d.LEAVE_SCANIMAGE_SWITCH},
      {107, "OUTPUT_INFORMATION", 7001, "OUTPUT_DENSITY_LINEDETECTPART_SWITCH", 0, 1,
       &d.OUTPUT_DENSITY_LINEDETECTPART_SWITCH},
      {107, "OUTPUT_INFORMATION", 7003, "OUTPUT_DENSITY_BAND_SWITCH", 0, 1, &d.OUTPUT_DENSITY_BAND_SWITCH},
      {106, "FLG", 6004, "LOG_SWITCH", 0, 1, &d.LOG_SWITCH},
      {106, "FLG", 6010, "LOG_ENCRYPT_SWITCH", 0, 1, &d.LOG_ENCRYPT_SWITCH},
  };
  // For texts the size of the destination stands in place of the range; each of these fields has
  // kParamText bytes.
  const KeyString texts[] = {
      {106, "FLG", 6005, "LOG_FILE_PREFIX", kParamText, d.LOG_FILE_PREFIX},
      {106, "FLG", 6003, "OUTPUT_CORRECTDATA_FILE_FMT", kParamText, d.OUTPUT_CORRECTDATA_FILE_FMT},
      {106, "FLG", 6007, "ERROR_REFUGE_FILES_DIR", kParamText, d.ERROR_REFUGE_FILES_DIR},
      {107, "OUTPUT_INFORMATION", 7002, "OUTPUT_DENSITY_LINEDETECTPART_FILE", kParamText,
       d.OUTPUT_DENSITY_LINEDETECTPART_FILE},
      {107, "OUTPUT_INFORMATION", 7004, "OUTPUT_DENSITY_BAND_FILE", kParamText, d.OUTPUT_DENSITY_BAND_FILE},
      {107, "OUTPUT_INFORMATION", 7005, "OUTPUT_DENSITY_BAND_REVISESLANT_FILE", kParamText,
       d.OUTPUT_DENSITY_BAND_REVISESLANT_FILE},
  };
  if (int rc = ReadKeys(config, ints, file)) return rc;
  if (int rc = ReadKeys(config, texts, file)) return rc;

  // Has to come before Allocate: if memory runs out, the pointers in the record are then null and
  // not left on the old tables.
  tables->Free(&d);
  const U scanners = d.CONFIG_CNT_SCANNER;
  const U inks = d.CONFIG_CNT_INK;
  // One count per table in the order of the table numbers, which Table() is called with next;
  // ParamFileName uses the same order.
  const U counts[] = {scanners, inks, inks, inks};
  if (!tables->Allocate(counts, 4)) return kParamNoMemory;
  d.pInfFile = tables->Table(kInfTable);
  d.pCorrectionFile = tables->Table(kCorrectionTable);
  d.pCheckEffectFile = tables->Table(kCheckEffectTable);
  d.pGetIdFile = tables->Table(kGetIdTable);

  // Each row gives the first entry of its table and the entry size, from which the place of member
  // n follows: INF_FILE_1 goes to entry 0, INF_FILE_2 to entry 1. The ink count serves three
  // tables, since correction, check-effect and ID files all go by ink.
  const KeyFmtString names[] = {
      {102, "SCANNER_FILE", 2001, "INF_FILE_%d", scanners, d.pInfFile[0], kParamText},
      {103, "INK_FILE", 3001, "CORRECTION_%d", inks, d.pCorrectionFile[0], kParamText},
      {103, "INK_FILE", 3002, "CHECKEFFECT_%d", inks, d.pCheckEffectFile[0], kParamText},
      {103, "INK_FILE", 3003, "GETID_%d", inks, d.pGetIdFile[0], kParamText},
  };
  if (int rc = ReadKeys(config, names, file)) return rc;
  const KeyIntList lists[] = {
      {104, "LIMIT", 4002, "CORRECTION_MIN_MAX", 1, 255, 2, d.CORRECTION_MIN_MAX},
      {104, "LIMIT", 4003, "INEFFECTIVE_MIN_MAX", 1, 255, 2, d.INEFFECTIVE_MIN_MAX},
  };
  if (int rc = ReadKeys(config, lists, file)) return rc;
  // 128 must lie within the pair, bounds included: 120 and 136 pass, 129 and 200 do not. Nothing
  // is logged here, because this function is given no log to write to.
  if (S(d.INEFFECTIVE_MIN_MAX[0]) > 128 || S(d.INEFFECTIVE_MIN_MAX[1]) < 128) return kParamKeyBad;
  return 0;
}

const char* ParamFileName(const IniData& ini, int table, std::uint32_t id) {
  // In the order of the table numbers.
  const ParamName* const names[] = {ini.pInfFile, ini.pCorrectionFile, ini.pCheckEffectFile, ini.pGetIdFile};
  // names, counts and the table numbers run in step, so a new table needs an entry in both arrays
  // and in the range test.
  const U counts[] = {ini.CONFIG_CNT_SCANNER, ini.CONFIG_CNT_INK, ini.CONFIG_CNT_INK, ini.CONFIG_CNT_INK};
  // Must come before the arrays are indexed; a number outside gives null.
  if (table < kInfTable || table > kGetIdTable) return nullptr;
  return NameTableEntry(names[table], counts[table], id);
}

// Too small is tested first and as signed, so 0 and also 0xFFFFFFFF are reported as too small. The
// second test can then compare unsigned: with 3 scanners, id 3 passes and 4 is too large.
int CheckConfigIds(CLog& log, const char* function, const IniData& ini, std::uint32_t scanner_id,
                   std::uint32_t ink_id) {
  if (S(scanner_id) < 1 || S(ink_id) < 1) return ReportConfigIdTooSmall(log, function, kConfigIdOutOfRange);
  if (scanner_id > ini.CONFIG_CNT_SCANNER || ink_id > ini.CONFIG_CNT_INK) {
    return ReportConfigIdTooLarge(log, function, kConfigIdOutOfRange);
  }
  return 0;
}

int LoadInfFile(CConfigFile& config, CLog& log, const char* folder, std::uint32_t id, ParamFile* param) {
  // Another module reads the same kind of record, so the work is left to shared code; only the
  // name lookup and the return codes come from here.
  return LoadScannerFile(config, log, kParamCodes, folder, ParamFileName(param->Ini, kInfTable, id), &param->Inf);
}

// Loads the correction file of an ink id into param->Def. The steps build on each other: plain
// values with the counts first, then the concentration counts, then lists sized by both, and the
// cross-checks once everything is in place. After a failure the record may be partly filled.
int LoadDefFile(CConfigFile& config, CLog& log, const char* folder, std::uint32_t id, ParamFile* param) {
  constexpr const char* kFn = "LoadDefFile";
  ConfigFileRef file{};
  const char* entry = ParamFileName(param->Ini, kCorrectionTable, id);
  // Fills file, which every read below needs, so a code other than 0 has to end the load here.
  int rc = BeginParamFile(log, kParamCodes, kFn, "Loading Def file name (Correction)", folder, entry, &file);
  if (rc != 0) return rc;
  DefData& d = param->Def;
  // These ranges are relied on later: InkCnt, ScanCnt and SAMPLING_CNT serve as loop limits and
  // list lengths over fixed arrays, and their maxima of 8, 8 and 6 equal the array sizes.
  const KeyInt ints[] = {
      {101, "PATTERN", 1001, "PATTERN_VERSION", 0, 1, &d.PATTERN_VERSION},
      {101, "PATTERN", 1002, "X_RESOLUTION", 320, 2880, &d.X_RESOLUTION},
      {101, "PATTERN", 1003, "Y_RESOLUTION", 320, 2880, &d.Y_RESOLUTION},
      {101, "PATTERN", 1004, "INK_CNT", 1, 8, &d.InkCnt},
      {101, "PATTERN", 1005, "PATTERN_WIDTH", 1, kNone, &d.PATTERN_WIDTH},
      {101, "PATTERN", 1006, "PATTERN_RASTER", 1, kNone, &d.PATTERN_RASTER},
      {101, "PATTERN", 1007, "UPPER_RASTER", 0, kNone, &d.UPPER_RASTER},
      {101, "PATTERN", 1008, "NORMAL_RASTER", 0, kNone, &d.NORMAL_RASTER},
      {101, "PATTERN", 1009, "LOWER_RASTER", 0, kNone, &d.LOWER_RASTER},
      {101, "PATTERN", 1010, "LINE_TONE", 0, 255, &d.LINE_TONE},
      {102, "SCAN", 2001, "SCAN_RES_X", 720, 2880, &d.SCAN_RES_X},
      {102, "SCAN", 2002, "SCAN_RES_Y", 720, 2880, &d.SCAN_RES_Y},
      {102, "SCAN", 2003, "SCAN_COUNT", 1, 8, &d.ScanCnt},
      {104, "CORRECTION", 4001, "SAMPLING_CNT", 1, 6, &d.SAMPLING_CNT},
      {104, "CORRECTION", 4003, "IN_OUT_RESOLUTION", 1, 256, &d.IN_OUT_RESOLUTION},
      {104, "CORRECTION", 4004, "UPPER_VALID", 0, 1, &d.UPPER_VALID},
      {104, "CORRECTION", 4005, "NORMAL_VALID", 0, 1, &d.NORMAL_VALID},
      {104, "CORRECTION", 4006, "LOWER_VALID", 0, 1, &d.LOWER_VALID},
      {104, "CORRECTION", 4007, "UPPER_OFFSET", 0, 1, &d.UPPER_OFFSET},
      {104, "CORRECTION", 4008, "NORMAL_OFFSET", 0, 1, &d.NORMAL_OFFSET},
      {104, "CORRECTION", 4009, "LOWER_OFFSET", 0, 1, &d.LOWER_OFFSET},
      {104, "CORRECTION", 4010, "SKIP_RASTER_U", 0, kNone, &d.SKIP_RASTER_U},
      {104, "CORRECTION", 4011, "SKIP_RASTER_L", 0, kNone, &d.SKIP_RASTER_L},
      {104, "CORRECTION", 4012, "NORMAL_RASTER_CNT", 1, kNone, &d.NORMAL_RASTER_CNT},
      {105, "LOCATION", 5001, "LOCATION_SWITCH", 0, 1, &d.LOCATION_SWITCH},
      {105, "LOCATION", 5002, "LOCATION_CREATION_VER", 0, 2, &d.LOCATION_CREATION_VER},
      {106, "LINEARSCALE", 6001, "LOCATION_SCAN_X", 0, kNone, &d.LOCATION_SCAN_X},
      {106, "LINEARSCALE", 6002, "LOCATION_SCAN_Y", 0, kNone, &d.LOCATION_SCAN_Y},
      {106, "LINEARSCALE", 6003, "LOCATION_SCAN_W", 1, kNone, &d.LOCATION_SCAN_W},
      {106, "LINEARSCALE", 6004, "LOCATION_SCAN_H", 1, kNone, &d.LOCATION_SCAN_H},
      {106, "LINEARSCALE", 6008, "LOCATION_DIST_CHK_OB_L", 0, kNone, &d.LOCATION_DIST_CHK_OB_L},
      {106, "LINEARSCALE", 6009, "LOCATION_DIST_CHK_OB_R", 0, kNone, &d.LOCATION_DIST_CHK_OB_R},
      {106, "LINEARSCALE", 6010, "LOCATION_SCALE_W", 1, kNone, &d.LOCATION_SCALE_W},
      {106, "LINEARSCALE", 6011, "LOCATION_DIST_CHK_SEPARATE", 0, kNone, &d.LOCATION_DIST_CHK_SEPARATE},
      {106, "LINEARSCALE", 6012, "LOCATION_SLIT_TONE", 0, 255, &d.LOCATION_SLIT_TONE},
      {106, "LINEARSCALE", 6013, "LOCATION_SCALE_RES", 1, kNone, &d.LOCATION_SCALE_RES},
      {106, "LINEARSCALE", 6014, "LOCATION_DATA_CHECK_SWITCH", 0, 1, &d.LOCATION_DATA_CHECK_SWITCH},
      {106, "LINEARSCALE", 6015, "LOCATION_HEAD_TOLERANCE", 1, kNone, &d.LOCATION_HEAD_TOLERANCE},
      {106, "LINEARSCALE", 6016, "LOCATION_DATA_TOLERANCE", 1, kNone, &d.LOCATION_DATA_TOLERANCE},
      {106, "LINEARSCALE", 6017, "LOCATION_RATIO_SEARCH_RANGE", 0, 100, &d.LOCATION_RATIO_SEARCH_RANGE},
      {106, "LINEARSCALE", 6018, "LOCATION_SWITCH_SIDE_EDGE", 0, 1, &d.LOCATION_SWITCH_SIDE_EDGE},
      {107, "SENSING", 7004, "SIDE_LINE_SCAN_AREA", 1, kNone, &d.SIDE_LINE_SCAN_AREA},
      {107, "SENSING", 7005, "VERTICAL_LINE_SCAN_AREA", 1, kNone, &d.VERTICAL_LINE_SCAN_AREA},
      {107, "SENSING", 7006, "LINE_SCAN_WIDTH", 1, kNone, &d.LINE_SCAN_WIDTH},
      {107, "SENSING", 7007, "LINE_SCAN_THICK_LIMIT", 1, kNone, &d.LINE_SCAN_THICK_LIMIT},
      {108, "PRINTSKEW", 8001, "PRINTSKEW_TRIM_L_LEFT", 0, kNone, &d.PRINTSKEW_TRIM_L_LEFT},
      {108, "PRINTSKEW", 8002, "PRINTSKEW_TRIM_R_LEFT", 0, kNone, &d.PRINTSKEW_TRIM_R_LEFT},
      {108, "PRINTSKEW", 8003, "PRINTSKEW_TRIM_TOP", 0, kNone, &d.PRINTSKEW_TRIM_TOP},
      {108, "PRINTSKEW", 8005, "PRINTSKEW_L_LINE_SCAN_X", 0, kNone, &d.PRINTSKEW_L_LINE_SCAN_X},
      {108, "PRINTSKEW", 8006, "PRINTSKEW_R_LINE_SCAN_X", 0, kNone, &d.PRINTSKEW_R_LINE_SCAN_X},
      {108, "PRINTSKEW", 8008, "PRINTSKEW_STANDARD_LENGTH", 1, kNone, &d.PRINTSKEW_STANDARD_LENGTH},
      {108, "PRINTSKEW", 8009, "PRINTSKEW_PERMIT_DIFF_STD", 0, kNone, &d.PrintSkewPermitDiffSTD},
      {108, "PRINTSKEW", 8010, "PRINTSKEW_PERMIT_DIFF_LR", 0, kNone, &d.PrintSkewPermitDiffLR},
      {109, "DENSITYSLANT", 9001, "DENSITYSLANT_SWITCH", 0, 2, &d.DENSITYSLANT_SWITCH},
      {109, "DENSITYSLANT", 9003, "DENSITYSLANT_AVERAGERASTER", 0, kNone, &d.DENSITYSLANT_AVERAGERASTER},
      {110, "ULOFFSET", 10001, "ULOFFSET_SWITCH", 0, 1, &d.ULOFFSET_SWITCH},
      {110, "ULOFFSET", 10002, "ULOFFSET_RASTER_CALC_AVERAGE", 1, kNone, &d.ULOFFSET_RASTER_CALC_AVERAGE},
      {111, "BORDERCORRECT", 11001, "BORDERCORRECT_OFF_SWITCH", 0, 1, &d.BORDERCORRECT_OFF_SWITCH},
      {111, "BORDERCORRECT", 11002, "BORDERCORRECT_OFF_RASTER", 1, kNone, &d.BORDERCORRECT_OFF_RASTER},
      {112, "DUSTDETECT", 12001, "DUSTDETECT_SWITCH", 0, 1, &d.DUSTDETECT_SWITCH},
      {112, "DUSTDETECT", 12002, "DUSTDETECT_RASTER_NOTUSE", 0, kNone, &d.DUSTDETECT_RASTER_NOTUSE},
      {112, "DUSTDETECT", 12006, "DUSTDETECT_LIMIT_PER_RASTER_MIN", 0, 100, &d.DUSTDETECT_LIMIT_PER_RASTER_MIN},
      {112, "DUSTDETECT", 12007, "DUSTDETECT_LIMIT_PER_RASTER_MAX", 0, 100, &d.DUSTDETECT_LIMIT_PER_RASTER_MAX},
      {112, "DUSTDETECT", 12008, "DUSTDETECT_LOG_SWITCH", 0, 1, &d.DUSTDETECT_LOG_SWITCH},
      {113, "CORRECTDATA", 13001, "LIMIT_ERR_SWITCH", 0, 1, &d.LIMIT_ERR_SWITCH},
      {113, "CORRECTDATA", 13008, "LIMIT_WAR_ERROR_COUNT", 0, kNone, &d.LIMIT_WAR_ERROR_COUNT},
      {113, "CORRECTDATA", 13010, "MW_SW_SWITCH", 0, 1, &d.MW_SW_SWITCH},
      {113, "CORRECTDATA", 13011, "MW_SW_DECREASE_RASTER", 0, kNone, &d.MW_SW_DECREASE_RASTER},
      {113, "CORRECTDATA", 13012, "ULCOMPOSE_NORMAL_SWITCH_U", 0, 1, &d.ULCOMPOSE_NORMAL_SWITCH_U},
      {113, "CORRECTDATA", 13013, "ULCOMPOSE_NORMAL_SWITCH_L", 0, 1, &d.ULCOMPOSE_NORMAL_SWITCH_L},
      {113, "CORRECTDATA", 13014, "ULCOMPOSE_NORMAL_RANGE_U", 0, kNone, &d.ULCOMPOSE_NORMAL_RANGE_U},
      {113, "CORRECTDATA", 13015, "ULCOMPOSE_NORMAL_RANGE_L", 0, kNone, &d.ULCOMPOSE_NORMAL_RANGE_L},
      {113, "CORRECTDATA", 13016, "ULDECREASE_SWITCH_U", 0, 1, &d.ULDECREASE_SWITCH_U},
      {113, "CORRECTDATA", 13017, "ULDECREASE_SWITCH_L", 0, 1, &d.ULDECREASE_SWITCH_L},
      {113, "CORRECTDATA", 13018, "ULDECREASE_RANGE_U", 0, kNone, &d.ULDECREASE_RANGE_U},
      {113, "CORRECTDATA", 13019, "ULDECREASE_RANGE_L", 0, kNone, &d.ULDECREASE_RANGE_L},
      {113, "CORRECTDATA", 13020, "ULDECREASE_RATE_U", 0, 100, &d.ULDECREASE_RATE_U},
      {113, "CORRECTDATA", 13021, "ULDECREASE_RATE_L", 0, 100, &d.ULDECREASE_RATE_L},
      {114, "DEBUG", 14002, "LOG_SWITCH", 0, 1, &d.LOG_SWITCH},
      {114, "DEBUG", 14001, "BMP_SWITCH", 0, 1, &d.BMP_SWITCH},
  };
  // Pins the number of keys, so a row lost or added by accident stops the build. Change the number
  // together with the table.
  static_assert(sizeof ints / sizeof ints[0] == 80);
  if ((rc = ReadKeys(config, ints, file))) return rc;

  // The families: first the counts, then with the largest concentration
  // count the offsets.
  for (int pass = 0; pass < 2; ++pass) {
    // Stays 0 in the first pass, which gives the two offset families no members while the
    // concentration counts are still unread.
    U largest = 0;
    if (pass == 1) {
      // Counts of 4 and 7 give 7, so CONCENTRATION_1 to CONCENTRATION_7 are read. The accepted
      // maximum of 10 is also the size of the offset arrays.
      for (U n = 0; n < d.InkCnt; ++n) largest = std::max(largest, d.aPatternConcentCnt[n]);
    }
    // Built anew in each pass because the rows copy largest by value; the first two families are
    // simply read twice.
    const KeyFmtInt fams[] = {
        {101, "PATTERN", 1011, "PATTERN_CONCENT_%d_CNT", 0, 10, d.InkCnt, d.aPatternConcentCnt},
        {102, "SCAN", 2006, "SCAN_%d_PATTERN_COUNT", 1, 8, d.ScanCnt, d.SCAN_PATTERN_COUNT},
        {107, "SENSING", 7001, "CONCENTRATION_%d_START_OFFSET", 0, kNone, largest, d.CONCENTRATION_START_OFFSET},
        {107, "SENSING", 7002, "CONCENTRATION_%d_END_OFFSET", 0, kNone, largest, d.CONCENTRATION_END_OFFSET},
    };
    if ((rc = ReadKeys(config, fams, file))) return rc;
  }

  // After the range comes the number of values in the list. Some lengths are InkCnt or
  // SAMPLING_CNT, so this table must stay after the read of ints.
  const KeyIntList lists[] = {
      {103, "TRIMMING", 3003, "PATTERN_INK_ORDER", 1, 8, d.InkCnt, d.PATTERN_INK_ORDER},
      {104, "CORRECTION", 4002, "SAMPLING", 1, 254, d.SAMPLING_CNT, d.SAMPLING},
      {104, "CORRECTION", 4013, "COLOR_CODE_ORDER", 0, 255, d.InkCnt, d.COLOR_CODE_ORDER},
      {107, "SENSING", 7003, "SIDE_LINE_SCAN_X1_X2", 0, kNone, 2, d.SIDE_LINE_SCAN_X1_X2},
      {108, "PRINTSKEW", 8004, "PRINTSKEW_TRIM_WIDTH_HEIGHT", 1, kNone, 2, d.PRINTSKEW_TRIM_WIDTH_HEIGHT},
      {108, "PRINTSKEW", 8007, "PRINTSKEW_LINE_SCAN_AREA", 1, kNone, 2, d.PRINTSKEW_LINE_SCAN_AREA},
      {109, "DENSITYSLANT", 9002, "DENSITYSLANT_RASTER_START_END", 0, kNone, 2, d.DENSITYSLANT_RASTER_START_END},
      {113, "CORRECTDATA", 13002, "LIMIT_ERR_MIN_MAX_U", 1, 255, 2, d.LIMIT_ERR_MIN_MAX_U},
      {113, "CORRECTDATA", 13003, "LIMIT_ERR_MIN_MAX_N", 1, 255, 2, d.LIMIT_ERR_MIN_MAX_N},
      {113, "CORRECTDATA", 13004, "LIMIT_ERR_MIN_MAX_L", 1, 255, 2, d.LIMIT_ERR_MIN_MAX_L},
      {113, "CORRECTDATA", 13005, "LIMIT_WAR_MIN_MAX_U", 1, 255, 2, d.LIMIT_WAR_MIN_MAX_U},
      {113, "CORRECTDATA", 13006, "LIMIT_WAR_MIN_MAX_N", 1, 255, 2, d.LIMIT_WAR_MIN_MAX_N},
      {113, "CORRECTDATA", 13007, "LIMIT_WAR_MIN_MAX_L", 1, 255, 2, d.LIMIT_WAR_MIN_MAX_L},
  };
  if ((rc = ReadKeys(config, lists, file))) return rc;

  // Rows with counts take as many values per ink as aPatternConcentCnt says; rows with nullptr are
  // pairs. An ink with a count of 0 has a list of length 0.
  const KeyFmtIntList fam_lists[] = {
      FamilyList(101, "PATTERN", 1012, "PATTERN_CONCENT_%d", 0, 255, d.InkCnt, d.PATTERN_CONCENT,
                 d.aPatternConcentCnt),
      FamilyList(102, "SCAN", 2004, "SCAN_%d_LEFT_TOP", 0, kNone, d.ScanCnt, d.SCAN_LEFT_TOP, nullptr),
      FamilyList(102, "SCAN", 2005, "SCAN_%d_WIDTH_HEIGHT", 0, kNone, d.ScanCnt, d.SCAN_WIDTH_HEIGHT, nullptr),
      FamilyList(103, "TRIMMING", 3002, "TRIMMING_%d_WIDTH_HEIGHT", 1, kNone, d.InkCnt, d.TRIMMING_WIDTH_HEIGHT,
                 nullptr),
      FamilyList(103, "TRIMMING", 3001, "TRIMMING_%d_LEFT_TOP", 0, kNone, d.InkCnt, d.TRIMMING_LEFT_TOP, nullptr),
      FamilyList(112, "DUSTDETECT", 12003, "DUSTDETECT_LIMIT_DIFF_MIN_MAX_%d_U", 0, 255, d.InkCnt,
                 d.DUSTDETECT_LIMIT_DIFF_MIN_MAX_U, d.aPatternConcentCnt),
      FamilyList(112, "DUSTDETECT", 12004, "DUSTDETECT_LIMIT_DIFF_MIN_MAX_%d_N", 0, 255, d.InkCnt,
                 d.DUSTDETECT_LIMIT_DIFF_MIN_MAX_N, d.aPatternConcentCnt),
      FamilyList(112, "DUSTDETECT", 12005, "DUSTDETECT_LIMIT_DIFF_MIN_MAX_%d_L", 0, 255, d.InkCnt,
                 d.DUSTDETECT_LIMIT_DIFF_MIN_MAX_L, d.aPatternConcentCnt),
  };
  // The number of rows is passed by hand here, so it has to change with the table above.
  if ((rc = config.GetDataFmtIntList(fam_lists, 8, file))) return rc;

  // A key with two numbers, ink and sampling. With InkCnt 2 and SAMPLING_CNT 3 it covers
  // CALC_PROC_1_1 to CALC_PROC_2_3, six keys of four values.
  KeyFmt2IntList calc{};
  calc.section_id = 113;
  calc.section = "CORRECTDATA";
  calc.key_id = 13009;
  calc.key = "CALC_PROC_%d_%d";
  calc.min = 0;
  calc.max = kNone;
  calc.outer = std::min<U>(d.InkCnt, kMaxInks);
  calc.inner = std::min<U>(d.SAMPLING_CNT, kMaxSamplings);
  for (U n = 0; n < calc.outer; ++n) {
    for (U m = 0; m < calc.inner; ++m) {
      calc.counts[n][m] = 4;
      calc.dests[n][m] = d.CALC_PROC[n][m];
    }
  }
  if ((rc = config.GetDataFmt2IntList(&calc, 1, file))) return rc;

  const KeyString texts[] = {
      {106, "LINEARSCALE", 6005, "LOCATION_CORRECT_DATA_FILE", kParamText, d.LOCATION_CORRECT_DATA_FILE},
      {106, "LINEARSCALE", 6006, "LOCATION_CHECK_DATA_FILE", kParamText, d.LOCATION_CHECK_DATA_FILE},
      {114, "DEBUG", 14003, "LOG_FILE_PREFIX", kParamText, d.LOG_FILE_PREFIX},
  };
  if ((rc = ReadKeys(config, texts, file))) return rc;
  // Comes last because the checks look across sections and need every value.
  return CheckDefData(log, d);
}

// Refuses values that are in range one by one but contradict each other. The first broken rule is
// logged and returned, so a file that breaks several shows one per load. Some ranges are tested
// again, which keeps the divisions and loops here within bounds for a record that did not come
// through LoadDefFile.
int CheckDefData(CLog& log, const DefData& d) {
  constexpr const char* kFn = "LoadDefFile";
  if (d.PATTERN_VERSION > 1) return Fail(log, kFn, "PATTERN_VERSION : Not supported version.");
  // An offset that is switched on needs rasters to work on.
  if ((d.UPPER_OFFSET != 0 && d.UPPER_RASTER == 0) || (d.NORMAL_OFFSET != 0 && d.NORMAL_RASTER == 0) ||
      (d.LOWER_OFFSET != 0 && d.LOWER_RASTER == 0)) {
    return Fail(log, kFn, "OFFSET or RASTER");
  }
  // The test for 0 has to stand first, since % by 0 is undefined. With IN_OUT_RESOLUTION 16 an
  // UPPER_RASTER of 96 passes, while 100 leaves 4 and is refused.
  if (d.IN_OUT_RESOLUTION == 0 || d.UPPER_RASTER % d.IN_OUT_RESOLUTION != 0 ||
      d.NORMAL_RASTER % d.IN_OUT_RESOLUTION != 0) {
    return Fail(log, kFn, "RASTER or IN_OUT_RESOLUTION");
  }
  // W makes the whole sum 64-bit: in 32 bits 0xFFFFFFFF + 1 would wrap to 0 and pass.
  if (W(d.PATTERN_RASTER) < W(d.UPPER_RASTER) + d.NORMAL_RASTER + d.LOWER_RASTER) {
    return Fail(log, kFn, "PATTERN_RASTER or EACH_RASTER");
  }
  const U samplings = std::min<U>(d.SAMPLING_CNT, kMaxSamplings);
  // Strictly rising, so 32, 64, 64 is refused. Writing i + 1 < samplings keeps the loop empty for
  // a count of 0, where samplings - 1 would wrap.
  for (U i = 0; i + 1 < samplings; ++i) {
    if (d.SAMPLING[i] >= d.SAMPLING[i + 1]) return Fail(log, kFn, "SAMPLING RANGE");
  }
  // The limit of kMaxScans, which the text leaves out, keeps the scan loops below inside their
  // arrays.
  if (d.ScanCnt == 0 || d.ScanCnt > d.InkCnt || d.ScanCnt > kMaxScans) {
    return Fail(log, kFn, "SCAN_COUNT == 0 || SCAN_COUNT > INK_CNT");
  }
  const U inks = std::min<U>(d.InkCnt, kMaxInks);
  for (U s = 0; s < d.ScanCnt; ++s) {
    if (d.SCAN_WIDTH_HEIGHT[s][0] == 0 || d.SCAN_WIDTH_HEIGHT[s][1] == 0) {
      return Fail(log, kFn, "cx or cy of SCAN_n_WIDTH_HEIGHT is 0.");
    }
  }
  // Patterns are counted on across the scans; those beyond INK_CNT have no
  // trimming and are refused by the pattern-count check below.
  U p = 0;
  for (U s = 0; s < d.ScanCnt; ++s) {
    // p keeps counting from scan to scan: with 2 patterns on the first scan and 1 on the second,
    // patterns 0 and 1 are held against scan 0 and pattern 2 against scan 1.
    for (U i = 0; i < d.SCAN_PATTERN_COUNT[s] && p < inks; ++i, ++p) {
      // Trimming values are in tenths of the scan unit. The sum is 64-bit and is divided before
      // the comparison, so the rest is dropped: 4000 + 1009 gives 500 and still fits a width of
      // 500.
      if ((W(d.TRIMMING_LEFT_TOP[p][0]) + d.TRIMMING_WIDTH_HEIGHT[p][0]) / 10 > d.SCAN_WIDTH_HEIGHT[s][0] ||
          (W(d.TRIMMING_LEFT_TOP[p][1]) + d.TRIMMING_WIDTH_HEIGHT[p][1]) / 10 > d.SCAN_WIDTH_HEIGHT[s][1]) {
        return Fail(log, kFn,
                    "SCAN_n_WIDTH_HEIGHT or TRIMMING_LEFT_TOP_POINT or TRIMMING_WIDTH/HEIGHT is incorrect.");
      }
    }
  }
  // Looks for each ink number in the order list. As the list has exactly as many entries as there
  // are inks, finding all of them also rules out duplicates: for 3 inks 1, 3, 3 fails at 2.
  for (U ink = 1; ink <= inks; ++ink) {
    if (std::find(d.PATTERN_INK_ORDER, d.PATTERN_INK_ORDER + inks, ink) == d.PATTERN_INK_ORDER + inks) {
      return Fail(log, kFn, "PATTERN_INK_ORDER.");
    }
  }
  // Equality is refused too, so at least one raster is left after skipping.
  if (W(d.SKIP_RASTER_U) + d.SKIP_RASTER_L >= d.PATTERN_RASTER) {
    return Fail(log, kFn, "SKIP_RASTER_U + SKIP_RASTER_L >= PATTERN_RASTER");
  }
  // The print-skew trims are held against the first scan only.
  const U cx = d.SCAN_WIDTH_HEIGHT[0][0];
  const U cy = d.SCAN_WIDTH_HEIGHT[0][1];
  if (d.PRINTSKEW_TRIM_L_LEFT >= cx || d.PRINTSKEW_TRIM_R_LEFT >= cx || d.PRINTSKEW_TRIM_TOP >= cy) {
    return Fail(log, kFn, "PRINTSKEW_TRIM_x_LEFT or PRINTSKEW_TRIM_TOP");
  }
  const U tw = d.PRINTSKEW_TRIM_WIDTH_HEIGHT[0];
  const U th = d.PRINTSKEW_TRIM_WIDTH_HEIGHT[1];
  if (S(tw) > S(cx) || S(th) > S(cy)) return Fail(log, kFn, "PRINTSKEW_TRIM_WIDTH_HEIGHT");
  // The trim size is in whole scan units, the line positions are in tenths, hence the factor. A
  // trim width of 50 allows positions up to 499. The product is taken in 64 bits, as 10 * tw could
  // wrap.
  if (W(d.PRINTSKEW_L_LINE_SCAN_X) >= 10 * W(tw) || W(d.PRINTSKEW_R_LINE_SCAN_X) >= 10 * W(tw) ||
      W(d.PRINTSKEW_LINE_SCAN_AREA[0]) >= 10 * W(th) || W(d.PRINTSKEW_LINE_SCAN_AREA[1]) >= 10 * W(th)) {
    return Fail(log, kFn, "PRINTSKEW_x_LINE_SCAN_X or PRINTSKEW_LINE_SCAN_AREA");
  }
  if (d.PRINTSKEW_STANDARD_LENGTH == 0) {
    return Fail(log, kFn, "PRINTSKEW_STANDARD_LENGTH or PRINTSKEW_PERMIT_DIFF_xxx");
  }
  if (d.DENSITYSLANT_RASTER_START_END[0] > d.DENSITYSLANT_RASTER_START_END[1]) {
    return Fail(log, kFn, "Start > End of DENSITYSLANT_RASTER_START_END.");
  }
  // With the start already known not to be above the end, this bounds both: for a PATTERN_RASTER
  // of 100 the highest accepted is 99.
  if (d.DENSITYSLANT_RASTER_START_END[1] >= d.PATTERN_RASTER) {
    return Fail(log, kFn, "End of DENSITYSLANT_RASTER_START_END >= PATTERN_RASTER.");
  }
  // A value equal to PATTERN_RASTER passes here and in the next check.
  if (d.DENSITYSLANT_AVERAGERASTER > d.PATTERN_RASTER) {
    return Fail(log, kFn, "DENSITYSLANT_AVERAGERASTER >= PATTERN_RASTER.");
  }
  if (d.ULOFFSET_RASTER_CALC_AVERAGE > d.PATTERN_RASTER) {
    return Fail(log, kFn, "ULOFFSET_RASTER_CALC_AVERAGE > PATTERN_RASTER.");
  }
  // Integer half, so 101 rasters allow up to 49, and for a PATTERN_RASTER of 1 the half is 0 and
  // no value passes.
  if (d.DUSTDETECT_RASTER_NOTUSE >= d.PATTERN_RASTER / 2) {
    return Fail(log, kFn, "DUSTDETECT_RASTER_NOTUSE >= PATTERN_RASTER / 2.");
  }
  if (d.DUSTDETECT_LIMIT_PER_RASTER_MIN > d.DUSTDETECT_LIMIT_PER_RASTER_MAX) {
    return Fail(log, kFn, "DUSTDETECT_LIMIT_PER_RASTER_MIN > DUSTDETECT_LIMIT_PER_RASTER_MAX.");
  }
  // Only bands that are both valid and offset limit the raster count; with the switch at 0 the
  // value is not looked at.
  if (d.BORDERCORRECT_OFF_SWITCH == 1 &&
      ((d.UPPER_VALID != 0 && d.UPPER_OFFSET != 0 && d.BORDERCORRECT_OFF_RASTER > d.UPPER_RASTER) ||
       (d.LOWER_VALID != 0 && d.LOWER_OFFSET != 0 && d.BORDERCORRECT_OFF_RASTER > d.LOWER_RASTER))) {
    return Fail(log, kFn, "BORDERCORRECT_OFF_RASTER > UPPER_RASTER || BORDERCORRECT_OFF_RASTER > LOWER_RASTER.");
  }
  // Each pair points into d, at [0] the minimum and at [1] the maximum, so one loop covers the six
  // limits and logs the text that belongs to the pair. Equal values pass.
  const struct {
    const U* pair;
    const char* text;
  } limits[] = {
      {d.LIMIT_ERR_MIN_MAX_U, "LIMIT_ERR_MIN_MAX_U.min > LIMIT_ERR_MIN_MAX_U.max"},
      {d.LIMIT_ERR_MIN_MAX_N, "LIMIT_ERR_MIN_MAX_N.min > LIMIT_ERR_MIN_MAX_N.max"},
      {d.LIMIT_ERR_MIN_MAX_L, "LIMIT_ERR_MIN_MAX_L.min > LIMIT_ERR_MIN_MAX_L.max"},
      {d.LIMIT_WAR_MIN_MAX_U, "LIMIT_WAR_MIN_MAX_U.min > LIMIT_WAR_MIN_MAX_U.max"},
      {d.LIMIT_WAR_MIN_MAX_N, "LIMIT_WAR_MIN_MAX_N.min > LIMIT_WAR_MIN_MAX_N.max"},
      {d.LIMIT_WAR_MIN_MAX_L, "LIMIT_WAR_MIN_MAX_L.min > LIMIT_WAR_MIN_MAX_L.max"},
  };
  for (const auto& l : limits) {
    if (l.pair[0] > l.pair[1]) return Fail(log, kFn, l.text);
  }
  // Every ink pattern of the chart lies on exactly one scan.
  std::uint64_t patterns = 0;
  // Summed in 64 bits, so large counts cannot wrap to a matching total. For InkCnt 4, scans with 2
  // and 2 pass, 2 and 3 do not.
  for (U s = 0; s < d.ScanCnt; ++s) patterns += d.SCAN_PATTERN_COUNT[s];
  if (patterns != d.InkCnt) return Fail(log, kFn, "Total of SCAN_n_PATTERN_COUNT != INK_CNT.");
  return 0;
}

// Same course as LoadDefFile, but one pass is enough: the only count that others depend on,
// CHECK_INK_CNT, is among the plain values.
int LoadChkFile(CConfigFile& config, CLog& log, const char* folder, std::uint32_t id, ParamFile* param) {
  constexpr const char* kFn = "LoadChkFile";
  ConfigFileRef file{};
  const char* entry = ParamFileName(param->Ini, kCheckEffectTable, id);
  int rc = BeginParamFile(log, kParamCodes, kFn, "Loading Chk file name (Check Effect)", folder, entry, &file);
  if (rc != 0) return rc;
  ChkData& d = param->Chk;
  const KeyInt ints[] = {
      {101, "PATTERN", 1001, "PRINT_RES_X", 320, 2880, &d.PRINT_RES_X},
      {101, "PATTERN", 1002, "PRINT_RES_Y", 320, 2880, &d.PRINT_RES_Y},
      {101, "PATTERN", 1003, "RASTER_ALL", 1, kNone, &d.RASTER_ALL},
      {101, "PATTERN", 1004, "RASTER_UPPER", 0, kNone, &d.RASTER_UPPER},
      {101, "PATTERN", 1005, "RASTER_LOWER", 0, kNone, &d.RASTER_LOWER},
      {101, "PATTERN", 1006, "RASTER_NOTUSE", 0, kNone, &d.RASTER_NOTUSE},
      {101, "PATTERN", 1007, "CHECK_INK_CNT", 1, 8, &d.CHECK_INK_CNT},
      {102, "SCAN", 2001, "CHECK_RES_X", 160, 2880, &d.ScanResX},
      {102, "SCAN", 2002, "CHECK_RES_Y", 160, 2880, &d.ScanResY},
      {103, "LINE_SEARCH", 3002, "HORZ_LINE_Y_AREA", 1, kNone, &d.HORZ_LINE_Y_AREA},
      {103, "LINE_SEARCH", 3003, "VERT_LINE_X_AREA", 1, kNone, &d.VERT_LINE_X_AREA},
      {103, "LINE_SEARCH", 3004, "CHK_LINE_SCAN_WIDTH", 1, kNone, &d.CHK_LINE_SCAN_WIDTH},
      {103, "LINE_SEARCH", 3005, "CHK_LINE_SCAN_THICK_LIMIT", 1, kNone, &d.CHK_LINE_SCAN_THICK_LIMIT},
      {104, "CONCENTRATION", 4001, "AVERAGE_RASTER", 1, kNone, &d.AVERAGE_RASTER},
      {104, "CONCENTRATION", 4002, "AVERAGE_RASTER_CMP", 1, kNone, &d.AVERAGE_RASTER_CMP},
      {105, "ERRORCHECK", 5015, "PERMIT_STDEV_DIFF_ERR_NUM_U", 0, kNone, &d.PERMIT_STDEV_DIFF_ERR_NUM_U},
      {105, "ERRORCHECK", 5004, "PERMIT_STDEV_ERR_NUM_U", 0, kNone, &d.PERMIT_STDEV_ERR_NUM_U},
      {105, "ERRORCHECK", 5018, "PERMIT_STDEV_DIFF_ERR_NUM_N", 0, kNone, &d.PERMIT_STDEV_DIFF_ERR_NUM_N},
      {105, "ERRORCHECK", 5008, "PERMIT_STDEV_ERR_NUM_N", 0, kNone, &d.PERMIT_STDEV_ERR_NUM_N},
      {105, "ERRORCHECK", 5021, "PERMIT_STDEV_DIFF_ERR_NUM_L", 0, kNone, &d.PERMIT_STDEV_DIFF_ERR_NUM_L},
      {105, "ERRORCHECK", 5012, "PERMIT_STDEV_ERR_NUM_L", 0, kNone, &d.PERMIT_STDEV_ERR_NUM_L},
      {105, "ERRORCHECK", 5014, "PERMIT_STDEV_DIFF_LIMIT_100TH_CMP_U", 0, kNone,
       &d.PERMIT_STDEV_DIFF_LIMIT_100TH_CMP_U},
      {105, "ERRORCHECK", 5017, "PERMIT_STDEV_DIFF_LIMIT_100TH_CMP_N", 0, kNone,
       &d.PERMIT_STDEV_DIFF_LIMIT_100TH_CMP_N},
      {105, "ERRORCHECK", 5020, "PERMIT_STDEV_DIFF_LIMIT_100TH_CMP_L", 0, kNone,
       &d.PERMIT_STDEV_DIFF_LIMIT_100TH_CMP_L},
      {105, "ERRORCHECK", 5001, "PERMIT_STDEV_LIMIT_100TH_AVG_U", 0, kNone, &d.PERMIT_STDEV_LIMIT_100TH_AVG_U},
      {105, "ERRORCHECK", 5005, "PERMIT_STDEV_LIMIT_100TH_AVG_N", 0, kNone, &d.PERMIT_STDEV_LIMIT_100TH_AVG_N},
      {105, "ERRORCHECK", 5009, "PERMIT_STDEV_LIMIT_100TH_AVG_L", 0, kNone, &d.PERMIT_STDEV_LIMIT_100TH_AVG_L},
      {105, "ERRORCHECK", 5003, "PERMIT_STDEV_LIMIT_100TH_CMP_U", 0, kNone, &d.PERMIT_STDEV_LIMIT_100TH_CMP_U},
      {105, "ERRORCHECK", 5007, "PERMIT_STDEV_LIMIT_100TH_CMP_N", 0, kNone, &d.PERMIT_STDEV_LIMIT_100TH_CMP_N},
      {105, "ERRORCHECK", 5011, "PERMIT_STDEV_LIMIT_100TH_CMP_L", 0, kNone, &d.PERMIT_STDEV_LIMIT_100TH_CMP_L},
      {106, "DENSITYSLANT", 6001, "CHK_DENSITYSLANT_SWITCH", 0, 2, &d.CHK_DENSITYSLANT_SWITCH},
      {106, "DENSITYSLANT", 6003, "CHK_DENSITYSLANT_AVERAGERASTER", 0, kNone, &d.CHK_DENSITYSLANT_AVERAGERASTER},
      {107, "DUSTDETECT", 7001, "CHK_DUSTDETECT_SWITCH", 0, 1, &d.CHK_DUSTDETECT_SWITCH},
      {107, "DUSTDETECT", 7002, "CHK_DUSTDETECT_RASTER_NOTUSE", 0, kNone, &d.CHK_DUSTDETECT_RASTER_NOTUSE},
      {107, "DUSTDETECT", 7006, "CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_CMP_U", 0, 255,
       &d.CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_CMP_U},
      {107, "DUSTDETECT", 7007, "CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_CMP_N", 0, 255,
       &d.CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_CMP_N},
      {107, "DUSTDETECT", 7008, "CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_CMP_L", 0, 255,
       &d.CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_CMP_L},
      {107, "DUSTDETECT", 7009, "CHK_DUSTDETECT_LIMIT_PER_RASTER_MIN", 0, 100,
       &d.CHK_DUSTDETECT_LIMIT_PER_RASTER_MIN},
      {107, "DUSTDETECT", 7010, "CHK_DUSTDETECT_LIMIT_PER_RASTER_MAX", 0, 100,
       &d.CHK_DUSTDETECT_LIMIT_PER_RASTER_MAX},
      {107, "DUSTDETECT", 7011, "CHK_DUSTDETECT_LOG_SWITCH", 0, 1, &d.CHK_DUSTDETECT_LOG_SWITCH},
      {108, "LOCATION", 8001, "CHK_LOCATION_SWITCH", 0, 1, &d.CHK_LOCATION_SWITCH},
      {109, "DEBUG", 9001, "LOG_SWITCH", 0, 1, &d.LOG_SWITCH},
      {109, "DEBUG", 9003, "BMP_SWITCH", 0, 1, &d.BMP_SWITCH},
  };
  static_assert(sizeof ints / sizeof ints[0] == 43);
  if ((rc = ReadKeys(config, ints, file))) return rc;
  // Taken only after the read above, which also limits it to 1 to 8, the size of the arrays by
  // ink.
  const U n = d.CHECK_INK_CNT;
  const KeyFmtInt fams[] = {
      {105, "ERRORCHECK", 5013, "PERMIT_STDEV_DIFF_LIMIT_100TH_%d_U", 0, kNone, n,
       d.PERMIT_STDEV_DIFF_LIMIT_100TH_U},
      {105, "ERRORCHECK", 5002, "PERMIT_STDEV_LIMIT_100TH_%d_U", 0, kNone, n, d.PERMIT_STDEV_LIMIT_100TH_U},
      {105, "ERRORCHECK", 5016, "PERMIT_STDEV_DIFF_LIMIT_100TH_%d_N", 0, kNone, n,
       d.PERMIT_STDEV_DIFF_LIMIT_100TH_N},
      {105, "ERRORCHECK", 5006, "PERMIT_STDEV_LIMIT_100TH_%d_N", 0, kNone, n, d.PERMIT_STDEV_LIMIT_100TH_N},
      {105, "ERRORCHECK", 5019, "PERMIT_STDEV_DIFF_LIMIT_100TH_%d_L", 0, kNone, n,
       d.PERMIT_STDEV_DIFF_LIMIT_100TH_L},
      {105, "ERRORCHECK", 5010, "PERMIT_STDEV_LIMIT_100TH_%d_L", 0, kNone, n, d.PERMIT_STDEV_LIMIT_100TH_L},
      {107, "DUSTDETECT", 7003, "CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_%d_U", 0, 255, n,
       d.CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_U},
      {107, "DUSTDETECT", 7004, "CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_%d_N", 0, 255, n,
       d.CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_N},
      {107, "DUSTDETECT", 7005, "CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_%d_L", 0, 255, n,
       d.CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_L},
  };
  if ((rc = ReadKeys(config, fams, file))) return rc;
  const KeyIntList lists[] = {
      {102, "SCAN", 2003, "WIDTH_HEIGHT", 1, kNone, 2, d.WIDTH_HEIGHT},
      {102, "SCAN", 2004, "NOCORRECT_XY", 0, kNone, 2, d.NOCORRECT_XY},
      {102, "SCAN", 2005, "CORRECTED_XY", 0, kNone, 2, d.CORRECTED_XY},
      {103, "LINE_SEARCH", 3001, "HORZ_LINE_X1_X2", 0, kNone, 2, d.HORZ_LINE_X1_X2},
      {104, "CONCENTRATION", 4004, "OFFSET_CMP_START_END", 0, kNone, 2, d.OFFSET_CMP_START_END},
      {106, "DENSITYSLANT", 6002, "CHK_DENSITYSLANT_RASTER_START_END", 0, kNone, 2,
       d.CHK_DENSITYSLANT_RASTER_START_END},
  };
  if ((rc = ReadKeys(config, lists, file))) return rc;
  // nullptr for the counts makes every member a start and end pair.
  const KeyFmtIntList offsets =
      FamilyList(104, "CONCENTRATION", 4003, "OFFSET_%d_START_END", 0, kNone, n, d.OFFSET_START_END, nullptr);
  if ((rc = config.GetDataFmtIntList(&offsets, 1, file))) return rc;
  const KeyString texts[] = {{109, "DEBUG", 9002, "LOG_FILE_PREFIX", kParamText, d.LOG_FILE_PREFIX}};
  if ((rc = ReadKeys(config, texts, file))) return rc;
  return CheckChkData(log, d);
}

// Stops at the first broken rule. WIDTH_HEIGHT and RASTER_ALL are the main measures here: line
// positions are held against the first, raster numbers against the second.
int CheckChkData(CLog& log, const ChkData& d) {
  constexpr const char* kFn = "LoadChkFile";
  // Strictly less, so a raster remains between the two: of 100, 40 and 59 pass, 40 and 60 do not.
  // The sum is 64-bit so that it cannot wrap.
  if (W(d.RASTER_UPPER) + d.RASTER_LOWER >= d.RASTER_ALL) {
    return Fail(log, kFn, "RASTER_UPPER + RASTER_LOWER >= RASTER_ALL.");
  }
  if (d.RASTER_NOTUSE >= d.RASTER_ALL) return Fail(log, kFn, "RASTER_NOTUSE >= RASTER_ALL.");
  if (d.HORZ_LINE_X1_X2[0] >= d.HORZ_LINE_X1_X2[1]) {
    return Fail(log, kFn, "X1 of HORZ_LINE_X1_X2 >= X2 of HORZ_LINE_X1_X2.");
  }
  // Line positions are in tenths of the scan unit. A width of 80 becomes 800, so X positions up to
  // 799 are accepted; the multiplication is done in 64 bits.
  const std::uint64_t cx10 = 10 * W(d.WIDTH_HEIGHT[0]);
  const std::uint64_t cy10 = 10 * W(d.WIDTH_HEIGHT[1]);
  if (d.HORZ_LINE_X1_X2[0] >= cx10 || d.HORZ_LINE_X1_X2[1] >= cx10) {
    return Fail(log, kFn, "HORZ_LINE_X1_X2 >= WIDTH_HEIGHT of scanned image.");
  }
  // An area must stay below half the image: for a width of 80 VERT_LINE_X_AREA may be at most 399.
  if (d.HORZ_LINE_Y_AREA >= cy10 / 2 || d.VERT_LINE_X_AREA >= cx10 / 2) {
    return Fail(log, kFn, "HORZ_LINE_Y_AREA or VERT_LINE_Y_AREA >= WIDTH_HEIGHT / 2 of scanned image.");
  }
  const U inks = std::min<U>(d.CHECK_INK_CNT, kMaxInks);
  // An empty range, with start equal to end, is refused as well.
  for (U n = 0; n < inks; ++n) {
    if (d.OFFSET_START_END[n][0] >= d.OFFSET_START_END[n][1]) {
      return log.WriteLog(kFn, kParamKeyBad, "  Details : %s : %d",
                          "Start offset of OFFSET_n_START_END is large than end. n :", static_cast<int>(n));
    }
  }
  if (d.AVERAGE_RASTER == 0) return Fail(log, kFn, "AVERAGE_RASTER is 0.");
  if (d.AVERAGE_RASTER > d.RASTER_ALL) return Fail(log, kFn, "AVERAGE_RASTER > Pattern All Raster.");
  // A RASTER_NOTUSE of 7 allows an AVERAGE_RASTER of up to 8.
  if (W(d.AVERAGE_RASTER) > W(d.RASTER_NOTUSE) + 1) return Fail(log, kFn, "AVERAGE_RASTER > RASTER_NOTUSE + 1.");
  if (d.CHK_DENSITYSLANT_RASTER_START_END[0] > d.CHK_DENSITYSLANT_RASTER_START_END[1]) {
    return Fail(log, kFn, "Start > End of CHK_DENSITY_SLANT_RASTER_START_END.");
  }
  if (d.CHK_DENSITYSLANT_RASTER_START_END[1] >= d.RASTER_ALL) {
    return Fail(log, kFn, "End of CHK_DENSITY_SLANT_RASTER_START_END >= RASTER_ALL");
  }
  if (d.CHK_DENSITYSLANT_AVERAGERASTER > d.RASTER_ALL) {
    return Fail(log, kFn, "CHK_DENSITYSLANT_AVERAGERASTER >= RASTER_ALL.");
  }
  // Half is an integer division: for a RASTER_ALL of 101 the value may be at most 49.
  if (d.CHK_DUSTDETECT_RASTER_NOTUSE >= d.RASTER_ALL / 2) {
    return Fail(log, kFn, "CHK_DUSTDETECT_RASTER_NOTUSE >= RASTER_ALL / 2");
  }
  if (d.CHK_DUSTDETECT_LIMIT_PER_RASTER_MIN > d.CHK_DUSTDETECT_LIMIT_PER_RASTER_MAX) {
    return Fail(log, kFn, "CHK_DUSTDETECT_LIMIT_PER_RASTER_MIN > CHK_DUSTDETECT_LIMIT_PER_RASTER_MAX.");
  }
  return 0;
}

// Every list in the printer-ID file is a fixed pair, so no table here depends on a value read
// before it. The keys come in two sets, CORRECT and CHECK, with the same ranges.
int LoadRidFile(CConfigFile& config, CLog& log, const char* folder, std::uint32_t id, ParamFile* param) {
  constexpr const char* kFn = "LoadRidFile";
  ConfigFileRef file{};
  const char* entry = ParamFileName(param->Ini, kGetIdTable, id);
  int rc = BeginParamFile(log, kParamCodes, kFn, "Loading Rid file name (Recognition Printer ID)", folder, entry,
                          &file);
  if (rc != 0) return rc;
  RidData& d = param->Rid;
  const KeyInt ints[] = {
      {101, "SCAN", 1001, "RESOLUTION_X", 96, 2880, &d.RESOLUTION_X},
      {101, "SCAN", 1002, "RESOLUTION_Y", 96, 2880, &d.RESOLUTION_Y},
      {102, "LINE", 2007, "LINE_DETECT_TONE", 0, 255, &d.LINE_DETECT_TONE},
      {102, "LINE", 2003, "RID_LINE_SCAN_WIDTH_CORRECT", 0, 255, &d.RID_LINE_SCAN_WIDTH_CORRECT},
      {102, "LINE", 2004, "RID_LINE_SCAN_WIDTH_CHECK", 0, 255, &d.RID_LINE_SCAN_WIDTH_CHECK},
      {102, "LINE", 2005, "RID_LINE_SCAN_THICK_LIMIT_CORRECT", 0, 255, &d.RID_LINE_SCAN_THICK_LIMIT_CORRECT},
      {102, "LINE", 2006, "RID_LINE_SCAN_THICK_LIMIT_CHECK", 0, 255, &d.RID_LINE_SCAN_THICK_LIMIT_CHECK},
      {104, "RECOGNITION", 4001, "BW_LIMIT", 0, 255, &d.BW_LIMIT},
      {105, "DEBUG", 5001, "LOG_SWITCH", 0, 1, &d.LOG_SWITCH},
      {105, "DEBUG", 5003, "BMP_SWITCH", 0, 1, &d.BMP_SWITCH},
  };
  if ((rc = ReadKeys(config, ints, file))) return rc;
  const KeyIntList lists[] = {
      {101, "SCAN", 1003, "CORRECT_SCAN_XY", 0, kNone, 2, d.CORRECT_SCAN_XY},
      {101, "SCAN", 1004, "CORRECT_SCAN_WH", 1, kNone, 2, d.CORRECT_SCAN_WH},
      {101, "SCAN", 1005, "CHECK_SCAN_XY", 0, kNone, 2, d.CHECK_SCAN_XY},
      {101, "SCAN", 1006, "CHECK_SCAN_WH", 1, kNone, 2, d.CHECK_SCAN_WH},
      {102, "LINE", 2001, "LINE_DETECT_CORRECT_X1X2", 1, kNone, 2, d.LINE_DETECT_CORRECT_X1X2},
      {102, "LINE", 2002, "LINE_DETECT_CHECK_X1X2", 1, kNone, 2, d.LINE_DETECT_CHECK_X1X2},
      {103, "TRIM", 3001, "CORRECT_TRIM_XY", 0, kNone, 2, d.CORRECT_TRIM_XY},
      {103, "TRIM", 3002, "CORRECT_TRIM_WH", 1, kNone, 2, d.CORRECT_TRIM_WH},
      {103, "TRIM", 3003, "CHECK_TRIM_XY", 0, kNone, 2, d.CHECK_TRIM_XY},
      {103, "TRIM", 3004, "CHECK_TRIM_WH", 1, kNone, 2, d.CHECK_TRIM_WH},
  };
  if ((rc = ReadKeys(config, lists, file))) return rc;
  const KeyString texts[] = {{105, "DEBUG", 5002, "LOG_FILE_PREFIX", kParamText, d.LOG_FILE_PREFIX}};
  if ((rc = ReadKeys(config, texts, file))) return rc;
  return CheckRidData(log, d);
}

// Checks both sets, CORRECT and CHECK, side by side and stops at the first broken rule.
int CheckRidData(CLog& log, const RidData& d) {
  constexpr const char* kFn = "LoadRidFile";
  if (d.LINE_DETECT_CORRECT_X1X2[0] >= d.LINE_DETECT_CORRECT_X1X2[1]) {
    return Fail(log, kFn, "X1 is larger or equal with X2 in LINE_DETECT_CORRECT_X1X2.");
  }
  if (d.LINE_DETECT_CHECK_X1X2[0] >= d.LINE_DETECT_CHECK_X1X2[1]) {
    return Fail(log, kFn, "X1 is larger or equal with X2 in LINE_DETECT_CHECK_X1X2.");
  }
  // X positions are in tenths of the scan unit. Here X2 may equal the width: a scan 80 wide
  // accepts up to 800.
  if (d.LINE_DETECT_CORRECT_X1X2[1] > 10 * W(d.CORRECT_SCAN_WH[0])) {
    return log.WriteLog(kFn, kParamKeyBad, nullptr);
  }
  // Here X2 has to stay below the width: 799 at most for 80.
  if (d.LINE_DETECT_CHECK_X1X2[1] >= 10 * W(d.CHECK_SCAN_WH[0])) {
    return Fail(log, kFn, "X2 is larger than image width in LINE_DETECT_CHECK_X1X2.");
  }
  // Compares as signed numbers; equal values pass.
  const auto above = [](U a, U b) { return S(a) > S(b); };
  // Corners and sizes are each compared with the scan size on their own, in the same unit, so no
  // factor of 10 appears here.
  if (above(d.CORRECT_TRIM_XY[0], d.CORRECT_SCAN_WH[0]) || above(d.CORRECT_TRIM_XY[1], d.CORRECT_SCAN_WH[1]) ||
      above(d.CHECK_TRIM_XY[0], d.CHECK_SCAN_WH[0]) || above(d.CHECK_TRIM_XY[1], d.CHECK_SCAN_WH[1]) ||
      above(d.CORRECT_TRIM_WH[0], d.CORRECT_SCAN_WH[0]) || above(d.CORRECT_TRIM_WH[1], d.CORRECT_SCAN_WH[1]) ||
      above(d.CHECK_TRIM_WH[0], d.CHECK_SCAN_WH[0]) || above(d.CHECK_TRIM_WH[1], d.CHECK_SCAN_WH[1])) {
    return Fail(log, kFn, "xxxx_TRIM_XY or xxxx_TRIM_WH is larger than xxxx_SCAN_WH.");
  }
  return 0;
}

}  // namespace scancorrect
