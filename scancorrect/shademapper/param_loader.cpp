// The loaders of ShadeMapper's parameter files: "SHMINITLRS" names, per
// configuration n, a scanner file, a correction file and a printer-ID file.
#include <algorithm>

#include "scancorrect/common/config_file.h"
#include "scancorrect/common/log.h"
#include "scancorrect/shademapper/info.h"

namespace scancorrect::shademapper {
namespace {

using U = std::uint32_t;
// Upper bound for keys that have a minimum but no maximum of their own.
constexpr U kNone = kNoLimit;

// Widens one operand so that a sum of two 32-bit values is formed in 64 bits. In 32 bits
// 4294967295 + 1 would wrap to 0 and pass a comparison with the scan size; here it stays
// 4294967296 and fails.
std::uint64_t W(U v) { return v; }

}  // namespace

// The pointers in ini refer to the storage that Release gives up, so both are dropped together. A
// null ini releases the tables alone. The counts in ini are left as they are, so a count does not
// prove that a table exists.
void ParamNameTables::Free(IniData* ini) {
  Release();
  if (ini != nullptr) {
    ini->pInfFile = nullptr;
    ini->pCorrectFile = nullptr;
    ini->pRidFile = nullptr;
  }
}

// Reads just the three API log keys, so the log can be set up without loading the whole initial
// file. The name tables and the other fields of ini are not touched.
int LoadLogSetting(CConfigFile& config, const char* folder, IniData* ini) {
  const ConfigFileRef file{folder, kIniFileName, kIniFileMissing, kIniKeyBad};
  // The same keys, ranges and fields as the matching rows of LoadIniFile; a change to one place is
  // needed in the other too.
  const KeyInt ints[] = {
      {104, "DEBUG", 4029, "API_LOG_ENCRYPT_SWITCH", 0, 1, &ini->API_LOG_ENCRYPT_SWITCH},
      {104, "DEBUG", 4030, "API_LOG_SWITCH", 0, 1, &ini->API_LOG_SWITCH},
  };
  const KeyString prefix[] = {{104, "DEBUG", 4031, "API_LOG_FILE_PREFIX", kIniText, ini->API_LOG_FILE_PREFIX}};
  // A failure here returns before the prefix is read, so the prefix keeps its earlier value.
  if (int rc = ReadKeys(config, ints, file)) return rc;
  return ReadKeys(config, prefix, file);
}

// Works in three stages: the fixed keys, the allocation of the tables by the counts just read,
// then the file names into those tables. Nothing is rolled back on failure, so param is complete
// only when the result is 0.
int LoadIniFile(CConfigFile& config, const char* folder, ParamFile* param, ParamNameTables* tables) {
  IniData& d = param->Ini;
  const ConfigFileRef file{folder, kIniFileName, kIniFileMissing, kIniKeyBad};
  // Each row gives section number and name, key number and name, the accepted range and the
  // target. The two counts start at 1, which guarantees that row 0 of every table exists when its
  // address is taken below.
  const KeyInt ints[] = {
      {101, "CONFIG", 1001, "CONFIG_CNT_SCANNER", 1, kNone, &d.CONFIG_CNT_SCANNER},
      {101, "CONFIG", 1002, "CONFIG_CNT_PATTERN", 1, kNone, &d.CONFIG_CNT_PATTERN},
      {104, "DEBUG", 4004, "OUTPUT_DENSITY_BASE_SWITCH", 0, 1, &d.OUTPUT_DENSITY_BASE_SWITCH},
      {104, "DEBUG", 4006, "OUTPUT_DENSITY_TARGET_SWITCH", 0, 1, &d.OUTPUT_DENSITY_TARGET_SWITCH},
      {104, "DEBUG", 4009, "OUTPUT_RAWLINE_BASE_SWITCH", 0, 1, &d.OUTPUT_RAWLINE_BASE_SWITCH},
      {104, "DEBUG", 4011, "OUTPUT_RAWLINE_TARGET_SWITCH", 0, 1, &d.OUTPUT_RAWLINE_TARGET_SWITCH},
      {104, "DEBUG", 4014, "OUTPUT_LINE_TARGET_SWITCH", 0, 1, &d.OUTPUT_LINE_TARGET_SWITCH},
      {104, "DEBUG", 4017, "OUTPUT_PITCH_TARGET_SWITCH", 0, 1, &d.OUTPUT_PITCH_TARGET_SWITCH},
      {104, "DEBUG", 4020, "OUTPUT_DISTRIBUTION_BASE_SWITCH", 0, 1, &d.OUTPUT_DISTRIBUTION_BASE_SWITCH},
      {104, "DEBUG", 4022, "OUTPUT_DISTRIBUTION_TARGET_SWITCH", 0, 1, &d.OUTPUT_DISTRIBUTION_TARGET_SWITCH},
      {104, "DEBUG", 4025, "OUTPUT_REVISION_DATA_SWITCH", 0, 1, &d.OUTPUT_REVISION_DATA_SWITCH},
      {104, "DEBUG", 4028, "LEAVE_SCANIMAGE_SWITCH", 0, 1, &d.LEAVE_SCANIMAGE_SWITCH},
      {104, "DEBUG", 4001, "ERROR_REFUGE_FILES_SWITCH", 0, 1, &d.ERROR_REFUGE_FILES_SWITCH},
      {104, "DEBUG", 4003, "ERROR_REFUGE_DISKFREECHECK_MARGIN", 0, 4000, &d.ERROR_REFUGE_DISKFREECHECK_MARGIN},
      {104, "DEBUG", 4029, "API_LOG_ENCRYPT_SWITCH", 0, 1, &d.API_LOG_ENCRYPT_SWITCH},
      {104, "DEBUG", 4030, "API_LOG_SWITCH", 0, 1, &d.API_LOG_SWITCH},
  };
  // kIniText is the declared size of every target array in this list; a field given another size
  // needs its row changed as well.
  const KeyString texts[] = {
      {104, "DEBUG", 4005, "OUTPUT_DENSITY_BASE_FILE", kIniText, d.OUTPUT_DENSITY_BASE_FILE},
      {104, "DEBUG", 4007, "OUTPUT_DENSITY_TARGET_AC_FILE", kIniText, d.OUTPUT_DENSITY_TARGET_AC_FILE},
      {104, "DEBUG", 4008, "OUTPUT_DENSITY_TARGET_DC_FILE", kIniText, d.OUTPUT_DENSITY_TARGET_DC_FILE},
      {104, "DEBUG", 4010, "OUTPUT_RAWLINE_BASE_FILE", kIniText, d.OUTPUT_RAWLINE_BASE_FILE},
      {104, "DEBUG", 4012, "OUTPUT_RAWLINE_TARGET_AC_FILE", kIniText, d.OUTPUT_RAWLINE_TARGET_AC_FILE},
      {104, "DEBUG", 4013, "OUTPUT_RAWLINE_TARGET_DC_FILE", kIniText, d.OUTPUT_RAWLINE_TARGET_DC_FILE},
      {104, "DEBUG", 4015, "OUTPUT_LINE_TARGET_AC_FILE", kIniText, d.OUTPUT_LINE_TARGET_AC_FILE},
      {104, "DEBUG", 4016, "OUTPUT_LINE_TARGET_DC_FILE", kIniText, d.OUTPUT_LINE_TARGET_DC_FILE},
      {104, "DEBUG", 4018, "OUTPUT_PITCH_TARGET_AC_FILE", kIniText, d.OUTPUT_PITCH_TARGET_AC_FILE},
      {104, "DEBUG", 4019, "OUTPUT_PITCH_TARGET_DC_FILE", kIniText, d.OUTPUT_PITCH_TARGET_DC_FILE},
      {104, "DEBUG", 4021, "OUTPUT_DISTRIBUTION_BASE_FILE", kIniText, d.OUTPUT_DISTRIBUTION_BASE_FILE},
      {104, "DEBUG", 4023, "OUTPUT_DISTRIBUTION_TARGET_AC_FILE", kIniText, d.OUTPUT_DISTRIBUTION_TARGET_AC_FILE},
      {104, "DEBUG", 4024, "OUTPUT_DISTRIBUTION_TARGET_DC_FILE", kIniText, d.OUTPUT_DISTRIBUTION_TARGET_DC_FILE},
      {104, "DEBUG", 4026, "OUTPUT_REVISION_DATA_AC_FILE", kIniText, d.OUTPUT_REVISION_DATA_AC_FILE},
      {104, "DEBUG", 4027, "OUTPUT_REVISION_DATA_DC_FILE", kIniText, d.OUTPUT_REVISION_DATA_DC_FILE},
      {104, "DEBUG", 4002, "ERROR_REFUGE_FILES_DIR", kIniText, d.ERROR_REFUGE_FILES_DIR},
      {104, "DEBUG", 4031, "API_LOG_FILE_PREFIX", kIniText, d.API_LOG_FILE_PREFIX},
  };
  // The numbers are read before anything is allocated because the counts among them size the
  // tables.
  if (int rc = ReadKeys(config, ints, file)) return rc;
  if (int rc = ReadKeys(config, texts, file)) return rc;

  // A repeated load would otherwise still refer to the previous tables. Free also nulls the three
  // pointers, so a failed allocation below leaves null pointers and not stale ones.
  tables->Free(&d);
  const U scanners = d.CONFIG_CNT_SCANNER;
  const U patterns = d.CONFIG_CNT_PATTERN;
  // The position is the table number: kInfTable 0, kCorrectTable 1, kRidTable 2. With 2 scanners
  // and 5 patterns the tables get 2, 5 and 5 entries.
  const U counts[] = {scanners, patterns, patterns};
  if (!tables->Allocate(counts, 3)) return kNoMemory;
  d.pInfFile = tables->Table(kInfTable);
  d.pCorrectFile = tables->Table(kCorrectTable);
  d.pRidFile = tables->Table(kRidTable);
  // Can be built only after the allocation, because its rows take the address of each table's
  // first entry. The %d in the key name stands for the entry number, and the count in the row says
  // how many entries to read.
  const KeyFmtString names[] = {
      {102, "SCANNER_FILE", 2001, "INF_FILE_%d", scanners, d.pInfFile[0], kParamText},
      {103, "PATTERN_FILE", 3001, "CORRECT_FILE_%d", patterns, d.pCorrectFile[0], kParamText},
      {103, "PATTERN_FILE", 3002, "RID_FILE_%d", patterns, d.pRidFile[0], kParamText},
  };
  // The last stage: if it fails, the tables stay allocated and the pointers stay set until the
  // next Free.
  return ReadKeys(config, names, file);
}

// Maps a table number and a configuration number to a file name. The returned text lies inside the
// name table, so it must not be used after ParamNameTables::Free or another LoadIniFile.
const char* ParamFileName(const IniData& ini, int table, std::uint32_t id) {
  // In the order of the table numbers.
  const ParamName* const names[] = {ini.pInfFile, ini.pCorrectFile, ini.pRidFile};
  // The pattern count appears twice because the correction and printer-ID tables are the same
  // length.
  const U counts[] = {ini.CONFIG_CNT_SCANNER, ini.CONFIG_CNT_PATTERN, ini.CONFIG_CNT_PATTERN};
  // Has to come before the arrays are indexed: table -1 or 3 would read outside both of them.
  if (table < kInfTable || table > kRidTable) return nullptr;
  return NameTableEntry(names[table], counts[table], id);
}

// Checks the number before any per-configuration file is opened. With 3 scanners and 5 patterns, 3
// passes and 4 is refused, although the two pattern tables do have a fourth entry.
int CheckConfigId(CLog& log, const char* function, const IniData& ini, std::uint32_t id) {
  // Numbers start at 1, so 0 gets its own report; being unsigned, id has no negative case.
  if (id == 0) return ReportConfigIdTooSmall(log, function, kConfigIdBad);
  // One ID indexes all three name tables: it must lie within both counts.
  if (id > ini.CONFIG_CNT_SCANNER || id > ini.CONFIG_CNT_PATTERN) {
    return ReportConfigIdTooLarge(log, function, kConfigIdBad);
  }
  return 0;
}

// Only looks up the name in the scanner table; reading and logging are done by the shared
// LoadScannerFile. The name may be null for an id outside the table and is passed on as it is.
int LoadInfFile(CConfigFile& config, CLog& log, const char* folder, std::uint32_t id, ParamFile* param) {
  return LoadScannerFile(config, log, kParamCodes, folder, ParamFileName(param->Ini, kInfTable, id), &param->Inf);
}

// Finds and announces the file, reads the fixed keys, then the numbered keys whose count depends
// on the fixed ones, and last compares the values with one another. Each stage returns at its
// first failure, and fields already written keep their new values.
int LoadDefFile(CConfigFile& config, CLog& log, const char* folder, std::uint32_t id, ParamFile* param) {
  ConfigFileRef file{};
  const char* entry = ParamFileName(param->Ini, kCorrectTable, id);
  // Fills file, which every ReadKeys call below needs, so no key may be read before this has
  // returned 0.
  int rc = BeginParamFile(log, kParamCodes, "LoadDefFile", "Loading Def file name (Correction)", folder, entry, &file);
  if (rc != 0) return rc;
  DefData& d = param->Def;
  // Short names for the three skew records; they are references, so the rows below write straight
  // into param.
  SkewDetect& b1 = d.BASE_1_DETECT;
  SkewDetect& b2 = d.BASE_2_DETECT;
  SkewDetect& t = d.TARGET_DETECT;
  // Each form in ascending section and key ID.
  const KeyInt ints[] = {
      {101, "SCAN", 1001, "RES_X", 1, kNone, &d.RES_X},
      {101, "SCAN", 1002, "RES_Y", 1, kNone, &d.RES_Y},
      {101, "SCAN", 1003, "LEFT", 0, kNone, &d.LEFT},
      {102, "PATTERN", 2001, "BASESCALE_COUNT", 1, 2, &d.BASESCALE_COUNT},
      {102, "PATTERN", 2002, "TURN_VERT_SWITCH", 0, 1, &d.TURN_VERT_SWITCH},
      {103, "TRIM", 3001, "BASE_1_LEFT", 0, kNone, &d.BASE_1_LEFT},
      {103, "TRIM", 3002, "BASE_1_WIDTH", 1, kNone, &d.BASE_1_WIDTH},
      {103, "TRIM", 3003, "BASE_2_LEFT", 0, kNone, &d.BASE_2_LEFT},
      {103, "TRIM", 3004, "BASE_2_WIDTH", 1, kNone, &d.BASE_2_WIDTH},
      {103, "TRIM", 3005, "TARGET_LEFT", 0, kNone, &d.TARGET_LEFT},
      {103, "TRIM", 3006, "TARGET_WIDTH", 1, kNone, &d.TARGET_WIDTH},
      {104, "DENSITY", 4001, "LINE_LIMIT_BASE_1", 0, 255, &d.LINE_LIMIT_BASE_1},
      {104, "DENSITY", 4002, "LINE_LIMIT_BASE_2", 0, 255, &d.LINE_LIMIT_BASE_2},
      {104, "DENSITY", 4003, "LINE_LIMIT_TARGET", 0, 255, &d.LINE_LIMIT_TARGET},
      {105, "SKEW", 5001, "ANGLE_LIMIT", 0, 9000, &d.ANGLE_LIMIT},
      {105, "SKEW", 5002, "BASE_1_DETECT_COMMON_WIDTH", 1, kNone, &b1.COMMON_WIDTH},
      {105, "SKEW", 5003, "BASE_1_DETECT_CENTER_LEFT", 0, kNone, &b1.CENTER_LEFT},
      {105, "SKEW", 5004, "BASE_1_DETECT_X1_LEFT", 0, kNone, &b1.X1_LEFT},
      {105, "SKEW", 5005, "BASE_1_DETECT_X2_LEFT", 0, kNone, &b1.X2_LEFT},
      {105, "SKEW", 5006, "BASE_1_DETECT_CENTER_TOP", 0, kNone, &b1.CENTER_TOP},
      {105, "SKEW", 5007, "BASE_1_DETECT_PEAK_HEIGHT", 1, kNone, &b1.PEAK_HEIGHT},
      {105, "SKEW", 5008, "BASE_1_DETECT_GRAVITY_RANGE", 1, kNone, &b1.GRAVITY_RANGE},
      {105, "SKEW", 5009, "BASE_2_DETECT_COMMON_WIDTH", 1, kNone, &b2.COMMON_WIDTH},
      {105, "SKEW", 5010, "BASE_2_DETECT_CENTER_LEFT", 0, kNone, &b2.CENTER_LEFT},
      {105, "SKEW", 5011, "BASE_2_DETECT_X1_LEFT", 0, kNone, &b2.X1_LEFT},
      {105, "SKEW", 5012, "BASE_2_DETECT_X2_LEFT", 0, kNone, &b2.X2_LEFT},
      {105, "SKEW", 5013, "BASE_2_DETECT_CENTER_TOP", 0, kNone, &b2.CENTER_TOP},
      {105, "SKEW", 5014, "BASE_2_DETECT_PEAK_HEIGHT", 1, kNone, &b2.PEAK_HEIGHT},
      {105, "SKEW", 5015, "BASE_2_DETECT_GRAVITY_RANGE", 1, kNone, &b2.GRAVITY_RANGE},
      {105, "SKEW", 5016, "TARGET_DETECT_COMMON_WIDTH", 1, kNone, &t.COMMON_WIDTH},
      {105, "SKEW", 5017, "TARGET_DETECT_CENTER_LEFT", 0, kNone, &t.CENTER_LEFT},
      {105, "SKEW", 5018, "TARGET_DETECT_X1_LEFT", 0, kNone, &t.X1_LEFT},
      {105, "SKEW", 5019, "TARGET_DETECT_X2_LEFT", 0, kNone, &t.X2_LEFT},
      {105, "SKEW", 5020, "TARGET_DETECT_CENTER_TOP", 0, kNone, &t.CENTER_TOP},
      {105, "SKEW", 5021, "TARGET_DETECT_PEAK_HEIGHT", 1, kNone, &t.PEAK_HEIGHT},
      {105, "SKEW", 5022, "TARGET_DETECT_GRAVITY_RANGE", 1, kNone, &t.GRAVITY_RANGE},
      {106, "PRINTSKEW", 6001, "DETECT_X1_LEFT", 0, kNone, &d.DETECT_X1_LEFT},
      {106, "PRINTSKEW", 6002, "DETECT_X2_LEFT", 0, kNone, &d.DETECT_X2_LEFT},
      {106, "PRINTSKEW", 6003, "DETECT_Y1_TOP", 0, kNone, &d.DETECT_Y1_TOP},
      {106, "PRINTSKEW", 6004, "DETECT_Y2_TOP", 0, kNone, &d.DETECT_Y2_TOP},
      {106, "PRINTSKEW", 6005, "DETECT_WIDTH", 1, kNone, &d.DETECT_WIDTH},
      {106, "PRINTSKEW", 6006, "DETECT_Y1_HEIGHT", 1, kNone, &d.DETECT_Y1_HEIGHT},
      {106, "PRINTSKEW", 6007, "DETECT_Y2_HEIGHT", 1, kNone, &d.DETECT_Y2_HEIGHT},
      {106, "PRINTSKEW", 6008, "DIFF_LIMIT", 0, kNone, &d.DIFF_LIMIT},
      {107, "LINEDETECT", 7001, "BASE_1_AVERAGE_LEFT", 0, kNone, &d.BASE_1_AVERAGE_LEFT},
      {107, "LINEDETECT", 7002, "BASE_1_AVERAGE_WIDTH", 1, kNone, &d.BASE_1_AVERAGE_WIDTH},
      {107, "LINEDETECT", 7003, "BASE_1_GRAVITY_TOP", 0, kNone, &d.BASE_1_GRAVITY_TOP},
      {107, "LINEDETECT", 7004, "BASE_1_GRAVITY_RANGE", 1, kNone, &d.BASE_1_GRAVITY_RANGE},
      {107, "LINEDETECT", 7005, "BASE_2_AVERAGE_LEFT", 0, kNone, &d.BASE_2_AVERAGE_LEFT},
      {107, "LINEDETECT", 7006, "BASE_2_AVERAGE_WIDTH", 1, kNone, &d.BASE_2_AVERAGE_WIDTH},
      {107, "LINEDETECT", 7007, "BASE_2_GRAVITY_TOP", 0, kNone, &d.BASE_2_GRAVITY_TOP},
      {107, "LINEDETECT", 7008, "BASE_2_GRAVITY_RANGE", 1, kNone, &d.BASE_2_GRAVITY_RANGE},
      {107, "LINEDETECT", 7009, "AC_PART_CNT", 1, kMaxParts, &d.AC_PART_CNT},
      {107, "LINEDETECT", 7012, "AC_AVERAGE_TOP", 0, kNone, &d.AC_AVERAGE_TOP},
      {107, "LINEDETECT", 7013, "AC_AVERAGE_HEIGHT", 1, kNone, &d.AC_AVERAGE_HEIGHT},
      {107, "LINEDETECT", 7014, "AC_GRAVITY_TOP", 0, kNone, &d.AC_GRAVITY_TOP},
      {107, "LINEDETECT", 7015, "AC_GRAVITY_RANGE", 1, kNone, &d.AC_GRAVITY_RANGE},
      {107, "LINEDETECT", 7016, "DC_PART_CNT", 1, kMaxParts, &d.DC_PART_CNT},
      {107, "LINEDETECT", 7020, "DC_AVERAGE_HEIGHT", 1, kNone, &d.DC_AVERAGE_HEIGHT},
      {107, "LINEDETECT", 7021, "DC_GRAVITY_TOP", 0, kNone, &d.DC_GRAVITY_TOP},
      {107, "LINEDETECT", 7022, "DC_GRAVITY_RANGE", 1, kNone, &d.DC_GRAVITY_RANGE},
      {108, "INTERVAL", 8004, "LOGICAL_MICRON_AC", 1, kNone, &d.LOGICAL_MICRON_AC},
      {108, "INTERVAL", 8005, "LOGICAL_MICRON_DC", 1, kNone, &d.LOGICAL_MICRON_DC},
      {109, "DUSTDETECT", 9001, "BASE_THINOUT_VALUE", 0, kNone, &d.BASE_THINOUT_VALUE},
      {109, "DUSTDETECT", 9003, "BASE_PERMIT_RATE", 0, 100, &d.BASE_PERMIT_RATE},
      {109, "DUSTDETECT", 9004, "TARGET_THINOUT_VALUE", 0, kNone, &d.TARGET_THINOUT_VALUE},
      {109, "DUSTDETECT", 9006, "TARGET_PERMIT_RATE", 0, 100, &d.TARGET_PERMIT_RATE},
      {110, "CORRECT", 10001, "AC_REPEAT_CNT", 1, kNone, &d.AC_REPEAT_CNT},
      {110, "CORRECT", 10002, "DC_REPEAT_CNT", 1, kNone, &d.DC_REPEAT_CNT},
      {110, "CORRECT", 10003, "AC_RES", 1, kNone, &d.AC_RES},
      {110, "CORRECT", 10004, "DC_RES", 1, kNone, &d.DC_RES},
      {110, "CORRECT", 10005, "PF_ROLLER_STEP_RES", 1, kNone, &d.PF_ROLLER_STEP_RES},
      {110, "CORRECT", 10006, "PF_ROLLER_STEP_CNT", 1, kNone, &d.PF_ROLLER_STEP_CNT},
      {110, "CORRECT", 10007, "AC_DIVISION_CNT", 1, kNone, &d.AC_DIVISION_CNT},
      {110, "CORRECT", 10011, "DC_UNIT_DIVISION_100TH", 1, kNone, &d.DC_UNIT_DIVISION_100TH},
      {110, "CORRECT", 10012, "AC_MOVING_AVERAGE_RANGE", 1, kNone, &d.AC_MOVING_AVERAGE_RANGE},
      {110, "CORRECT", 10013, "DC_PAT_DIV_CNT", 1, kNone, &d.DC_PAT_DIV_CNT},
      {111, "DEBUG", 11001, "LOG_SWITCH", 0, 1, &d.LOG_SWITCH},
      {111, "DEBUG", 11003, "BMP_SWITCH", 0, 1, &d.BMP_SWITCH},
  };
  // Keys that hold two numbers, stored in order into a two-element array. LIMIT_RANGE_AC and
  // LIMIT_RANGE_DC occur in two sections: those of INTERVAL start at 1, those of CORRECT at 0, and
  // each has its own field.
  const KeyIntList lists[] = {
      {101, "SCAN", 1004, "WIDTH_HEIGHT", 1, kNone, 2, d.WIDTH_HEIGHT},
      {108, "INTERVAL", 8001, "LIMIT_RANGE_BASE", 1, kNone, 2, d.LIMIT_RANGE_BASE},
      {108, "INTERVAL", 8002, "LIMIT_RANGE_AC", 1, kNone, 2, d.LIMIT_RANGE_AC},
      {108, "INTERVAL", 8003, "LIMIT_RANGE_DC", 1, kNone, 2, d.LIMIT_RANGE_DC},
      {110, "CORRECT", 10009, "LIMIT_RANGE_AC", 0, kNone, 2, d.CORRECT_LIMIT_RANGE_AC},
      {110, "CORRECT", 10010, "LIMIT_RANGE_DC", 0, kNone, 2, d.CORRECT_LIMIT_RANGE_DC},
  };
  // These two fields hold kParamText characters, not the kIniText of the initial file's texts.
  const KeyString texts[] = {
      {110, "CORRECT", 10008, "ACTUAL_MEASURE_FILE", kParamText, d.ACTUAL_MEASURE_FILE},
      {111, "DEBUG", 11002, "LOG_FILE_PREFIX", kParamText, d.LOG_FILE_PREFIX},
  };
  // Must come before the families below, because it delivers AC_PART_CNT and DC_PART_CNT.
  if ((rc = ReadKeys(config, ints, file))) return rc;
  if ((rc = ReadKeys(config, lists, file))) return rc;
  if ((rc = ReadKeys(config, texts, file))) return rc;
  // The key range already limits the counts to 1 to kMaxParts; taking the minimum again ties the
  // number of entries written to the size of the arrays, whatever the range in the table above
  // says.
  const U ac = std::min<U>(d.AC_PART_CNT, kMaxParts);
  const U dc = std::min<U>(d.DC_PART_CNT, kMaxParts);
  // Numbered keys, one array element for each number. The rows copy ac and dc when the table is
  // built, so it cannot be moved above the reading of the counts. With AC_PART_CNT = 4,
  // AC_%d_AVERAGE_LEFT fills four elements and leaves the other 96 alone.
  const KeyFmtInt families[] = {
      {107, "LINEDETECT", 7010, "AC_%d_AVERAGE_LEFT", 0, kNone, ac, d.AC_AVERAGE_LEFT},
      {107, "LINEDETECT", 7011, "AC_%d_AVERAGE_WIDTH", 1, kNone, ac, d.AC_AVERAGE_WIDTH},
      {107, "LINEDETECT", 7017, "DC_%d_AVERAGE_LEFT", 0, kNone, dc, d.DC_AVERAGE_LEFT},
      {107, "LINEDETECT", 7018, "DC_%d_AVERAGE_WIDTH", 1, kNone, dc, d.DC_AVERAGE_WIDTH},
      {107, "LINEDETECT", 7019, "DC_%d_AVERAGE_TOP", 0, kNone, dc, d.DC_AVERAGE_TOP},
      {109, "DUSTDETECT", 9002, "BASE_THRESHOLD_%d", 0, kNone, 3, d.BASE_THRESHOLD},
      {109, "DUSTDETECT", 9005, "TARGET_THRESHOLD_%d", 0, kNone, 3, d.TARGET_THRESHOLD},
  };
  if ((rc = ReadKeys(config, families, file))) return rc;
  // Runs last because it compares fields from all the groups, among them the per-part arrays just
  // read.
  return CheckDefData(log, d);
}

// Stops at the first violated relation, so one call logs at most one text and the order of the
// checks decides which. An area may end exactly on the edge of the scan: left 2000 and width 100
// fit a scan width of 2100, while left 2001 does not.
int CheckDefData(CLog& log, const DefData& d) {
  // Logs the text and hands back what WriteLog returns, so each check can report and leave in one
  // statement.
  const auto fail = [&](const char* text) { return log.WriteLog("LoadDefFile", kParamKeyBad, "  Details : %s", text); };
  // Width and height are widened here, so all comparisons below are made in 64 bits.
  const std::uint64_t w = d.WIDTH_HEIGHT[0];
  const std::uint64_t h = d.WIDTH_HEIGHT[1];
  // True when one of the three windows of COMMON_WIDTH passes the right edge or the peak window
  // passes the bottom. Since cw is already 64 bits wide, its sums cannot wrap; CENTER_TOP needs W
  // for the same reason.
  const auto skew_out = [&](const SkewDetect& s) {
    const std::uint64_t cw = s.COMMON_WIDTH;
    return cw + s.CENTER_LEFT > w || cw + s.X1_LEFT > w || cw + s.X2_LEFT > w || W(s.CENTER_TOP) + s.PEAK_HEIGHT > h;
  };
  if (skew_out(d.BASE_1_DETECT))
    return fail("Coordinate parameter for skew correct for Base scale 1 is out of scan image area.");
  // The second scale counts only when BASESCALE_COUNT is 2. With 1, its keys must still be within
  // their own ranges, but its position in the scan does not matter.
  if (d.BASESCALE_COUNT == 2 && skew_out(d.BASE_2_DETECT))
    return fail("Coordinate parameter for skew correct for Base scale 2 is out of scan image area.");
  if (skew_out(d.TARGET_DETECT))
    return fail("Coordinate parameter for skew correct for Target pattern is out of scan image area.");
  // Two windows side by side share DETECT_WIDTH, and two windows by height have their own heights;
  // all four must end within the scan.
  if (W(d.DETECT_WIDTH) + d.DETECT_X1_LEFT > w || W(d.DETECT_WIDTH) + d.DETECT_X2_LEFT > w ||
      W(d.DETECT_Y1_TOP) + d.DETECT_Y1_HEIGHT > h || W(d.DETECT_Y2_TOP) + d.DETECT_Y2_HEIGHT > h)
    return fail("Coordinate parameter for checking Print Skew is out of scan image area.");
  // Checks the horizontal extent only, hence the comparison with w alone.
  if (W(d.BASE_1_AVERAGE_LEFT) + d.BASE_1_AVERAGE_WIDTH > w)
    return fail("Coordinate parameter for calculating average concent for Base scale 1 is out of scan image area.");
  if (d.BASESCALE_COUNT == 2 && W(d.BASE_2_AVERAGE_LEFT) + d.BASE_2_AVERAGE_WIDTH > w)
    return fail("Coordinate parameter for calculating average concent for Base scale 2 is out of scan image area.");
  if (d.AC_AVERAGE_HEIGHT > h)
    return fail("Vertical coordinate parameter for calculating average concent for AC Correct data is out of scan "
                "image area.");
  if (d.DC_AVERAGE_HEIGHT > h)
    return fail("Vertical coordinate parameter for calculating average concent for DC Correct data is out of scan "
                "image area.");
  // Visits only the entries that were loaded; those from AC_PART_CNT on hold no value from this
  // file. The minimum keeps the index inside the array even for a record that did not come through
  // LoadDefFile.
  for (U i = 0; i < std::min<U>(d.AC_PART_CNT, kMaxParts); ++i)
    if (W(d.AC_AVERAGE_LEFT[i]) + d.AC_AVERAGE_WIDTH[i] > w)
      return fail("Horizontal coordinate parameter for calculating average concent for AC Correct data is out of "
                  "scan image area.");
  // The same horizontal rule for the DC parts, with their own count.
  for (U i = 0; i < std::min<U>(d.DC_PART_CNT, kMaxParts); ++i)
    if (W(d.DC_AVERAGE_LEFT[i]) + d.DC_AVERAGE_WIDTH[i] > w)
      return fail("Horizontal coordinate parameter for calculating average concent for DC Correct data is out of "
                  "scan image area.");
  // A window reaching the range to both sides of its centre must fit into the divisions, that is 2
  // * range + 1 <= count. For 12 divisions 11 / 2 = 5, so 5 passes and 6 fails. As the range is at
  // least 1, fewer than 3 divisions never pass. The subtraction relies on the loader's minimum of
  // 1 for AC_DIVISION_CNT.
  if ((d.AC_DIVISION_CNT - 1) / 2 < d.AC_MOVING_AVERAGE_RANGE)
    return fail("Moving Average Range for AC pattern is incorrect.");
  return 0;
}

// Follows the pattern of LoadDefFile with the third name table, but has no numbered keys and
// therefore no second stage that depends on counts.
int LoadRidFile(CConfigFile& config, CLog& log, const char* folder, std::uint32_t id, ParamFile* param) {
  ConfigFileRef file{};
  const char* entry = ParamFileName(param->Ini, kRidTable, id);
  int rc = BeginParamFile(log, kParamCodes, "LoadRidFile", "Loading Rid file name (Recognition Printer ID)", folder,
                          entry, &file);
  // On a failure, param->Rid has not been touched yet.
  if (rc != 0) return rc;
  RidData& d = param->Rid;
  // ANGLE_LIMIT uses the same 0 to 9000 range as in the correction file, and the limits up to 255
  // fit in 8 bits. Key numbers are meaningful only within this file: 2001 here is ANGLE_LIMIT, in
  // the correction file BASESCALE_COUNT.
  const KeyInt ints[] = {
      {101, "SCAN", 1001, "RES_X", 1, kNone, &d.RES_X},
      {101, "SCAN", 1002, "RES_Y", 1, kNone, &d.RES_Y},
      {101, "SCAN", 1005, "TURN_SWITCH", 0, 1, &d.TURN_SWITCH},
      {102, "SKEW", 2001, "ANGLE_LIMIT", 0, 9000, &d.ANGLE_LIMIT},
      {102, "SKEW", 2002, "DETECT_X1_LEFT", 0, kNone, &d.DETECT_X1_LEFT},
      {102, "SKEW", 2003, "DETECT_X2_LEFT", 0, kNone, &d.DETECT_X2_LEFT},
      {102, "SKEW", 2005, "DETECT_TOP", 0, kNone, &d.DETECT_TOP},
      {102, "SKEW", 2006, "CONCENT_LIMIT", 0, 255, &d.CONCENT_LIMIT},
      {104, "RECOGNITION", 4001, "BW_LIMIT", 0, 255, &d.BW_LIMIT},
      {104, "RECOGNITION", 4002, "STRLINE_BGN", 0, 255, &d.STRLINE_BGN},
      {104, "RECOGNITION", 4003, "STRLINE_END", 0, 255, &d.STRLINE_END},
      {105, "DEBUG", 5001, "LOG_SWITCH", 0, 1, &d.LOG_SWITCH},
      {105, "DEBUG", 5002, "BMP_SWITCH", 0, 1, &d.BMP_SWITCH},
  };
  // LEFT_TOP and WIDTH_HEIGHT occur in both SCAN and TRIM; the section number tells them apart,
  // and the TRIM pair goes to the fields with that prefix. All pairs accept 0.
  const KeyIntList lists[] = {
      {101, "SCAN", 1003, "LEFT_TOP", 0, kNone, 2, d.LEFT_TOP},
      {101, "SCAN", 1004, "WIDTH_HEIGHT", 0, kNone, 2, d.WIDTH_HEIGHT},
      {102, "SKEW", 2004, "DETECT_WIDTH_HEIGHT", 0, kNone, 2, d.DETECT_WIDTH_HEIGHT},
      {103, "TRIM", 3001, "LEFT_TOP", 0, kNone, 2, d.TRIM_LEFT_TOP},
      {103, "TRIM", 3002, "WIDTH_HEIGHT", 0, kNone, 2, d.TRIM_WIDTH_HEIGHT},
  };
  if ((rc = ReadKeys(config, ints, file))) return rc;
  // The result of this last read is the result of the load.
  return ReadKeys(config, lists, file);
}

}  // namespace scancorrect::shademapper
