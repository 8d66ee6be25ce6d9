// The values of ShadeMapper's own parameter set. The chart: a scan area of
// 80 x 120 mm from 10 mm off the bed's left edge holding two base scales
// (10 mm wide, lines every 5 mm) left and right of a 40 mm target: a skew
// line above and a line below it, two AC stacks of 17 lines 5 mm apart
// (8 divisions, 2 repeats) and two DC stacks of 2 lines 60 mm apart.
// Positions inside a cut-out count from the cut-out's left edge.
#include "tools/scanparams/param_set.h"

namespace scanparams {
namespace {

using V = std::vector<std::uint32_t>;

struct ShmSpec {
  std::uint32_t resolution;
  std::uint32_t base_scales;
};

ShmSpec ShmConfiguration(int n) { return n == 1 ? ShmSpec{720, 2} : ShmSpec{600, 1}; }

ParamSetFile ShmInitialFile() {
  ParamSetFile f("SHMINITLRS");
  f.Number(101, "CONFIG", 1001, "CONFIG_CNT_SCANNER", kShmConfigCount);
  f.Number(101, "CONFIG", 1002, "CONFIG_CNT_PATTERN", kShmConfigCount);
  const char* switches[][2] = {{"4004", "OUTPUT_DENSITY_BASE_SWITCH"},       {"4006", "OUTPUT_DENSITY_TARGET_SWITCH"},
                               {"4009", "OUTPUT_RAWLINE_BASE_SWITCH"},       {"4011", "OUTPUT_RAWLINE_TARGET_SWITCH"},
                               {"4014", "OUTPUT_LINE_TARGET_SWITCH"},        {"4017", "OUTPUT_PITCH_TARGET_SWITCH"},
                               {"4020", "OUTPUT_DISTRIBUTION_BASE_SWITCH"},  {"4022", "OUTPUT_DISTRIBUTION_TARGET_SWITCH"},
                               {"4025", "OUTPUT_REVISION_DATA_SWITCH"},      {"4028", "LEAVE_SCANIMAGE_SWITCH"},
                               {"4001", "ERROR_REFUGE_FILES_SWITCH"}};
  for (const auto& s : switches) f.Number(104, "DEBUG", std::uint32_t(std::stoul(s[0])), s[1], 0);
  f.Number(104, "DEBUG", 4003, "ERROR_REFUGE_DISKFREECHECK_MARGIN", 100);
  f.Number(104, "DEBUG", 4029, "API_LOG_ENCRYPT_SWITCH", 0);
  f.Number(104, "DEBUG", 4030, "API_LOG_SWITCH", 1);
  const char* files[][3] = {{"4005", "OUTPUT_DENSITY_BASE_FILE", "DensityBase"},
                            {"4007", "OUTPUT_DENSITY_TARGET_AC_FILE", "DensityTargetAC"},
                            {"4008", "OUTPUT_DENSITY_TARGET_DC_FILE", "DensityTargetDC"},
                            {"4010", "OUTPUT_RAWLINE_BASE_FILE", "RawLineBase"},
                            {"4012", "OUTPUT_RAWLINE_TARGET_AC_FILE", "RawLineTargetAC"},
                            {"4013", "OUTPUT_RAWLINE_TARGET_DC_FILE", "RawLineTargetDC"},
                            {"4015", "OUTPUT_LINE_TARGET_AC_FILE", "LineTargetAC"},
                            {"4016", "OUTPUT_LINE_TARGET_DC_FILE", "LineTargetDC"},
                            {"4018", "OUTPUT_PITCH_TARGET_AC_FILE", "PitchTargetAC"},
                            {"4019", "OUTPUT_PITCH_TARGET_DC_FILE", "PitchTargetDC"},
                            {"4021", "OUTPUT_DISTRIBUTION_BASE_FILE", "DistributionBase"},
                            {"4023", "OUTPUT_DISTRIBUTION_TARGET_AC_FILE", "DistributionTargetAC"},
                            {"4024", "OUTPUT_DISTRIBUTION_TARGET_DC_FILE", "DistributionTargetDC"},
                            {"4026", "OUTPUT_REVISION_DATA_AC_FILE", "RevisionDataAC"},
                            {"4027", "OUTPUT_REVISION_DATA_DC_FILE", "RevisionDataDC"},
                            {"4002", "ERROR_REFUGE_FILES_DIR", "ErrorRefuge"},
                            {"4031", "API_LOG_FILE_PREFIX", "SHM_"}};
  for (const auto& t : files) f.Text(104, "DEBUG", std::uint32_t(std::stoul(t[0])), t[1], t[2]);
  std::vector<std::string> inf, def, rid;
  for (int n = 1; n <= kShmConfigCount; ++n) {
    inf.push_back(ShmInfFileName(n));
    def.push_back(ShmDefFileName(n));
    rid.push_back(ShmRidFileName(n));
  }
  f.TextFamily(102, "SCANNER_FILE", 2001, "INF_FILE_%d", inf);
  f.TextFamily(103, "PATTERN_FILE", 3001, "CORRECT_FILE_%d", def);
  f.TextFamily(103, "PATTERN_FILE", 3002, "RID_FILE_%d", rid);
  return f;
}

ParamSetFile ShmScannerFile(int n) {
  ParamSetFile f(ShmInfFileName(n));
  f.Text(101, "SETUP", 1001, "DEVICE_NAME", "FlatScan " + std::to_string(ShmConfiguration(n).resolution));
  f.Text(101, "SETUP", 1002, "MEDIA", "PHOTO");
  return f;
}

ParamSetFile ShmCorrectionFile(int n) {
  const ShmSpec c = ShmConfiguration(n);
  ParamSetFile f(ShmDefFileName(n));
  f.Number(101, "SCAN", 1001, "RES_X", c.resolution);
  f.Number(101, "SCAN", 1002, "RES_Y", c.resolution);
  f.Number(101, "SCAN", 1003, "LEFT", 100);
  f.List(101, "SCAN", 1004, "WIDTH_HEIGHT", {800, 1200});
  f.Number(102, "PATTERN", 2001, "BASESCALE_COUNT", c.base_scales);
  f.Number(102, "PATTERN", 2002, "TURN_VERT_SWITCH", 0);
  f.Number(103, "TRIM", 3001, "BASE_1_LEFT", 50);
  f.Number(103, "TRIM", 3002, "BASE_1_WIDTH", 100);
  f.Number(103, "TRIM", 3003, "BASE_2_LEFT", 650);
  f.Number(103, "TRIM", 3004, "BASE_2_WIDTH", 100);
  f.Number(103, "TRIM", 3005, "TARGET_LEFT", 200);
  f.Number(103, "TRIM", 3006, "TARGET_WIDTH", 400);
  f.Number(104, "DENSITY", 4001, "LINE_LIMIT_BASE_1", 100);
  f.Number(104, "DENSITY", 4002, "LINE_LIMIT_BASE_2", 100);
  f.Number(104, "DENSITY", 4003, "LINE_LIMIT_TARGET", 100);
  f.Number(105, "SKEW", 5001, "ANGLE_LIMIT", 100);
  // Base scales: the first line (10 mm) serves the skew search.
  const std::uint32_t base_ids[2] = {5002, 5009};
  const char* base_names[2] = {"BASE_1_DETECT_", "BASE_2_DETECT_"};
  for (int b = 0; b < 2; ++b) {
    const std::string p = base_names[b];
    const std::uint32_t id = base_ids[b];
    f.Number(105, "SKEW", id, (p + "COMMON_WIDTH").c_str(), 20);
    f.Number(105, "SKEW", id + 1, (p + "CENTER_LEFT").c_str(), 40);
    f.Number(105, "SKEW", id + 2, (p + "X1_LEFT").c_str(), 5);
    f.Number(105, "SKEW", id + 3, (p + "X2_LEFT").c_str(), 75);
    f.Number(105, "SKEW", id + 4, (p + "CENTER_TOP").c_str(), 60);
    f.Number(105, "SKEW", id + 5, (p + "PEAK_HEIGHT").c_str(), 80);
    f.Number(105, "SKEW", id + 6, (p + "GRAVITY_RANGE").c_str(), 6);
  }
  // Target: the skew line at 10 mm across the whole target.
  f.Number(105, "SKEW", 5016, "TARGET_DETECT_COMMON_WIDTH", 20);
  f.Number(105, "SKEW", 5017, "TARGET_DETECT_CENTER_LEFT", 190);
  f.Number(105, "SKEW", 5018, "TARGET_DETECT_X1_LEFT", 20);
  f.Number(105, "SKEW", 5019, "TARGET_DETECT_X2_LEFT", 360);
  f.Number(105, "SKEW", 5020, "TARGET_DETECT_CENTER_TOP", 60);
  f.Number(105, "SKEW", 5021, "TARGET_DETECT_PEAK_HEIGHT", 80);
  f.Number(105, "SKEW", 5022, "TARGET_DETECT_GRAVITY_RANGE", 6);
  // Print skew: the skew line and the line at 114 mm.
  f.Number(106, "PRINTSKEW", 6001, "DETECT_X1_LEFT", 20);
  f.Number(106, "PRINTSKEW", 6002, "DETECT_X2_LEFT", 360);
  f.Number(106, "PRINTSKEW", 6003, "DETECT_Y1_TOP", 60);
  f.Number(106, "PRINTSKEW", 6004, "DETECT_Y2_TOP", 1100);
  f.Number(106, "PRINTSKEW", 6005, "DETECT_WIDTH", 20);
  f.Number(106, "PRINTSKEW", 6006, "DETECT_Y1_HEIGHT", 80);
  f.Number(106, "PRINTSKEW", 6007, "DETECT_Y2_HEIGHT", 80);
  f.Number(106, "PRINTSKEW", 6008, "DIFF_LIMIT", 3);
  f.Number(107, "LINEDETECT", 7001, "BASE_1_AVERAGE_LEFT", 20);
  f.Number(107, "LINEDETECT", 7002, "BASE_1_AVERAGE_WIDTH", 60);
  f.Number(107, "LINEDETECT", 7003, "BASE_1_GRAVITY_TOP", 30);
  f.Number(107, "LINEDETECT", 7004, "BASE_1_GRAVITY_RANGE", 6);
  f.Number(107, "LINEDETECT", 7005, "BASE_2_AVERAGE_LEFT", 20);
  f.Number(107, "LINEDETECT", 7006, "BASE_2_AVERAGE_WIDTH", 60);
  f.Number(107, "LINEDETECT", 7007, "BASE_2_GRAVITY_TOP", 30);
  f.Number(107, "LINEDETECT", 7008, "BASE_2_GRAVITY_RANGE", 6);
  f.Number(107, "LINEDETECT", 7009, "AC_PART_CNT", 2);
  f.Number(107, "LINEDETECT", 7012, "AC_AVERAGE_TOP", 150);
  f.Number(107, "LINEDETECT", 7013, "AC_AVERAGE_HEIGHT", 900);
  f.Number(107, "LINEDETECT", 7014, "AC_GRAVITY_TOP", 0);
  f.Number(107, "LINEDETECT", 7015, "AC_GRAVITY_RANGE", 6);
  f.Number(107, "LINEDETECT", 7016, "DC_PART_CNT", 2);
  f.Number(107, "LINEDETECT", 7020, "DC_AVERAGE_HEIGHT", 900);
  f.Number(107, "LINEDETECT", 7021, "DC_GRAVITY_TOP", 0);
  f.Number(107, "LINEDETECT", 7022, "DC_GRAVITY_RANGE", 6);
  f.Number(108, "INTERVAL", 8004, "LOGICAL_MICRON_AC", 5000);
  f.Number(108, "INTERVAL", 8005, "LOGICAL_MICRON_DC", 60000);
  f.Number(109, "DUSTDETECT", 9001, "BASE_THINOUT_VALUE", 0);
  f.Number(109, "DUSTDETECT", 9003, "BASE_PERMIT_RATE", 10);
  f.Number(109, "DUSTDETECT", 9004, "TARGET_THINOUT_VALUE", 0);
  f.Number(109, "DUSTDETECT", 9006, "TARGET_PERMIT_RATE", 10);
  f.Number(110, "CORRECT", 10001, "AC_REPEAT_CNT", 2);
  f.Number(110, "CORRECT", 10002, "DC_REPEAT_CNT", 1);
  f.Number(110, "CORRECT", 10003, "AC_RES", 1440);
  f.Number(110, "CORRECT", 10004, "DC_RES", 1440);
  f.Number(110, "CORRECT", 10005, "PF_ROLLER_STEP_RES", 720);
  f.Number(110, "CORRECT", 10006, "PF_ROLLER_STEP_CNT", 8);
  f.Number(110, "CORRECT", 10007, "AC_DIVISION_CNT", 8);
  f.Number(110, "CORRECT", 10011, "DC_UNIT_DIVISION_100TH", 25);
  f.Number(110, "CORRECT", 10012, "AC_MOVING_AVERAGE_RANGE", 1);
  f.Number(110, "CORRECT", 10013, "DC_PAT_DIV_CNT", 1);
  f.Number(111, "DEBUG", 11001, "LOG_SWITCH", 1);
  f.Number(111, "DEBUG", 11003, "BMP_SWITCH", 0);
  f.List(108, "INTERVAL", 8001, "LIMIT_RANGE_BASE", {4500, 5500});
  f.List(108, "INTERVAL", 8002, "LIMIT_RANGE_AC", {4500, 5500});
  f.List(108, "INTERVAL", 8003, "LIMIT_RANGE_DC", {59000, 61000});
  f.List(110, "CORRECT", 10009, "LIMIT_RANGE_AC", {100, 100});
  f.List(110, "CORRECT", 10010, "LIMIT_RANGE_DC", {200, 200});
  f.Text(110, "CORRECT", 10008, "ACTUAL_MEASURE_FILE", "SHMSCALE.txt");
  f.Text(111, "DEBUG", 11002, "LOG_FILE_PREFIX", "SHMOPE_");
  // Parts: AC stacks in the target's left half, DC stacks in its right half.
  f.NumberFamily(107, "LINEDETECT", 7010, "AC_%d_AVERAGE_LEFT", V{10, 110});
  f.NumberFamily(107, "LINEDETECT", 7011, "AC_%d_AVERAGE_WIDTH", V{80, 80});
  f.NumberFamily(107, "LINEDETECT", 7017, "DC_%d_AVERAGE_LEFT", V{220, 310});
  f.NumberFamily(107, "LINEDETECT", 7018, "DC_%d_AVERAGE_WIDTH", V{80, 80});
  f.NumberFamily(107, "LINEDETECT", 7019, "DC_%d_AVERAGE_TOP", V{150, 150});
  f.NumberFamily(109, "DUSTDETECT", 9002, "BASE_THRESHOLD_%d", V{500, 300, 200});
  f.NumberFamily(109, "DUSTDETECT", 9005, "TARGET_THRESHOLD_%d", V{500, 300, 200});
  return f;
}

ParamSetFile ShmPrinterIdFile(int n) {
  ParamSetFile f(ShmRidFileName(n));
  f.Number(101, "SCAN", 1001, "RES_X", 300);
  f.Number(101, "SCAN", 1002, "RES_Y", 300);
  f.Number(101, "SCAN", 1005, "TURN_SWITCH", 0);
  f.Number(102, "SKEW", 2001, "ANGLE_LIMIT", 100);
  f.Number(102, "SKEW", 2002, "DETECT_X1_LEFT", 50);
  f.Number(102, "SKEW", 2003, "DETECT_X2_LEFT", 450);
  f.Number(102, "SKEW", 2005, "DETECT_TOP", 20);
  f.Number(102, "SKEW", 2006, "CONCENT_LIMIT", 100);
  f.Number(104, "RECOGNITION", 4001, "BW_LIMIT", 128);
  f.Number(104, "RECOGNITION", 4002, "STRLINE_BGN", 1);
  f.Number(104, "RECOGNITION", 4003, "STRLINE_END", 2);
  f.Number(105, "DEBUG", 5001, "LOG_SWITCH", 1);
  f.Number(105, "DEBUG", 5002, "BMP_SWITCH", 0);
  f.List(101, "SCAN", 1003, "LEFT_TOP", {100, 1300});
  f.List(101, "SCAN", 1004, "WIDTH_HEIGHT", {600, 150});
  f.List(102, "SKEW", 2004, "DETECT_WIDTH_HEIGHT", {30, 60});
  f.List(103, "TRIM", 3001, "LEFT_TOP", {20, 20});
  f.List(103, "TRIM", 3002, "WIDTH_HEIGHT", {560, 110});
  return f;
}

}  // namespace

std::string ShmInfFileName(int n) { return "SHMINF_" + std::to_string(n); }
std::string ShmDefFileName(int n) { return "SHMDEF_" + std::to_string(n); }
std::string ShmRidFileName(int n) { return "SHMRID_" + std::to_string(n); }

ParamSet ShmAuthoredParamSet() {
  ParamSet set;
  set.files.push_back(ShmInitialFile());
  for (int n = 1; n <= kShmConfigCount; ++n) {
    set.files.push_back(ShmScannerFile(n));
    set.files.push_back(ShmCorrectionFile(n));
    set.files.push_back(ShmPrinterIdFile(n));
  }
  return set;
}

}  // namespace scanparams
