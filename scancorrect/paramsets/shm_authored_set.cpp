// The values of ShadeMapper's own parameter set. The chart, printed on a
// 7 x 5 in sheet laid on an A4 bed: a scan area of 160 x 140 mm from 10 mm
// off the bed's left edge holding two base scales (cut out 20 mm wide at
// 17 and 123 mm, lines every 5 mm from 12 mm down) left and right of a
// 54 mm target at 53 mm: a skew line at 12 mm and a bottom line at 127 mm,
// the AC stack of 17 lines 5 mm apart from 29.5 mm (8 divisions, 2
// repeats) in its left 20 mm and the DC stack of 2 lines 60 mm apart from
// 29.5 mm in its right 18 mm. Every line is printed 8.5 mm beyond the
// cut-out or the parts it is measured in. A sheet turned by up to 1 degree
// about the bed corner and shifted by up to 5 mm moves a line by up to
// 7.5 mm sideways and 8 mm up or down: every window stays on its lines, at
// least 0.5 mm from another feature's lines, and the chart inside the area.
// Positions inside a cut-out count from the cut-out's left edge.
#include "scancorrect/paramsets/param_set.h"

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
  f.List(101, "SCAN", 1004, "WIDTH_HEIGHT", {1600, 1400});
  f.Number(102, "PATTERN", 2001, "BASESCALE_COUNT", c.base_scales);
  f.Number(102, "PATTERN", 2002, "TURN_VERT_SWITCH", 0);
  // The base scales' windows (4.5 to 16 mm of their cut-outs) 8.5 mm clear
  // of the target's lines and the target's 8.5 mm clear of the scales'
  // lines; the target's centre half way between the scales' centres.
  f.Number(103, "TRIM", 3001, "BASE_1_LEFT", 170);
  f.Number(103, "TRIM", 3002, "BASE_1_WIDTH", 200);
  f.Number(103, "TRIM", 3003, "BASE_2_LEFT", 1230);
  f.Number(103, "TRIM", 3004, "BASE_2_WIDTH", 200);
  f.Number(103, "TRIM", 3005, "TARGET_LEFT", 530);
  f.Number(103, "TRIM", 3006, "TARGET_WIDTH", 540);
  f.Number(104, "DENSITY", 4001, "LINE_LIMIT_BASE_1", 100);
  f.Number(104, "DENSITY", 4002, "LINE_LIMIT_BASE_2", 100);
  f.Number(104, "DENSITY", 4003, "LINE_LIMIT_TARGET", 100);
  // A sheet laid at up to 1 degree: the angle measured over the windows
  // strays by a few thousandths of a degree, so the limit lies 0.05 degree
  // above it.
  f.Number(105, "SKEW", 5001, "ANGLE_LIMIT", 105);
  // Base scales: the skew search's 8 mm band at 20 mm lies on the scale
  // however the sheet lies and holds one or two of its lines; the search
  // beside the darkest one (4 mm either way) finds no other. Its columns
  // 9 mm apart.
  const std::uint32_t base_ids[2] = {5002, 5009};
  const char* base_names[2] = {"BASE_1_DETECT_", "BASE_2_DETECT_"};
  for (int b = 0; b < 2; ++b) {
    const std::string p = base_names[b];
    const std::uint32_t id = base_ids[b];
    f.Number(105, "SKEW", id, (p + "COMMON_WIDTH").c_str(), 20);
    f.Number(105, "SKEW", id + 1, (p + "CENTER_LEFT").c_str(), 90);
    f.Number(105, "SKEW", id + 2, (p + "X1_LEFT").c_str(), 45);
    f.Number(105, "SKEW", id + 3, (p + "X2_LEFT").c_str(), 140);
    f.Number(105, "SKEW", id + 4, (p + "CENTER_TOP").c_str(), 200);
    f.Number(105, "SKEW", id + 5, (p + "PEAK_HEIGHT").c_str(), 80);
    f.Number(105, "SKEW", id + 6, (p + "GRAVITY_RANGE").c_str(), 6);
  }
  // Target: the skew line at 12 mm across the whole target, searched from
  // 3.5 to 20.5 mm (it moves between 4 and 20 mm; the AC stack's first
  // line stays below 21.5 mm, 17.5 mm below it).
  f.Number(105, "SKEW", 5016, "TARGET_DETECT_COMMON_WIDTH", 20);
  f.Number(105, "SKEW", 5017, "TARGET_DETECT_CENTER_LEFT", 260);
  f.Number(105, "SKEW", 5018, "TARGET_DETECT_X1_LEFT", 20);
  f.Number(105, "SKEW", 5019, "TARGET_DETECT_X2_LEFT", 500);
  f.Number(105, "SKEW", 5020, "TARGET_DETECT_CENTER_TOP", 35);
  f.Number(105, "SKEW", 5021, "TARGET_DETECT_PEAK_HEIGHT", 170);
  f.Number(105, "SKEW", 5022, "TARGET_DETECT_GRAVITY_RANGE", 6);
  // Print skew: the skew line and the bottom line at 127 mm (searched from
  // 118.5 to 135.5 mm, the AC stack's last line stays above 117.5 mm). The
  // darkest row of a 0.25 mm line lies anywhere among its 6 or 7 rows, so
  // the line distances at the two columns of a parallel print differ by up
  // to that many rows; a print skewed by 0.3 mm over the 48 mm fails.
  f.Number(106, "PRINTSKEW", 6001, "DETECT_X1_LEFT", 20);
  f.Number(106, "PRINTSKEW", 6002, "DETECT_X2_LEFT", 500);
  f.Number(106, "PRINTSKEW", 6003, "DETECT_Y1_TOP", 35);
  f.Number(106, "PRINTSKEW", 6004, "DETECT_Y2_TOP", 1185);
  f.Number(106, "PRINTSKEW", 6005, "DETECT_WIDTH", 20);
  f.Number(106, "PRINTSKEW", 6006, "DETECT_Y1_HEIGHT", 170);
  f.Number(106, "PRINTSKEW", 6007, "DETECT_Y2_HEIGHT", 170);
  f.Number(106, "PRINTSKEW", 6008, "DIFF_LIMIT", 8);
  // The base profiles 4.5 to 10.5 mm into the cut-outs.
  f.Number(107, "LINEDETECT", 7001, "BASE_1_AVERAGE_LEFT", 45);
  f.Number(107, "LINEDETECT", 7002, "BASE_1_AVERAGE_WIDTH", 60);
  f.Number(107, "LINEDETECT", 7003, "BASE_1_GRAVITY_TOP", 30);
  f.Number(107, "LINEDETECT", 7004, "BASE_1_GRAVITY_RANGE", 6);
  f.Number(107, "LINEDETECT", 7005, "BASE_2_AVERAGE_LEFT", 45);
  f.Number(107, "LINEDETECT", 7006, "BASE_2_AVERAGE_WIDTH", 60);
  f.Number(107, "LINEDETECT", 7007, "BASE_2_GRAVITY_TOP", 30);
  f.Number(107, "LINEDETECT", 7008, "BASE_2_GRAVITY_RANGE", 6);
  f.Number(107, "LINEDETECT", 7009, "AC_PART_CNT", 2);
  // The stacks' profiles from 21 mm: 97 mm for the AC lines (29.5 to
  // 109.5 mm), 77 mm for the DC lines (29.5 and 89.5 mm), each reaching
  // 8.5 mm beyond its first and last line.
  f.Number(107, "LINEDETECT", 7012, "AC_AVERAGE_TOP", 210);
  f.Number(107, "LINEDETECT", 7013, "AC_AVERAGE_HEIGHT", 970);
  f.Number(107, "LINEDETECT", 7014, "AC_GRAVITY_TOP", 0);
  f.Number(107, "LINEDETECT", 7015, "AC_GRAVITY_RANGE", 6);
  f.Number(107, "LINEDETECT", 7016, "DC_PART_CNT", 2);
  f.Number(107, "LINEDETECT", 7020, "DC_AVERAGE_HEIGHT", 770);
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
  // Parts: the AC stack's at 1 to 19 mm of the target, the DC stack's at 36
  // to 53 mm, the one's windows 8.5 mm clear of the other's lines.
  f.NumberFamily(107, "LINEDETECT", 7010, "AC_%d_AVERAGE_LEFT", V{10, 110});
  f.NumberFamily(107, "LINEDETECT", 7011, "AC_%d_AVERAGE_WIDTH", V{80, 80});
  f.NumberFamily(107, "LINEDETECT", 7017, "DC_%d_AVERAGE_LEFT", V{360, 450});
  f.NumberFamily(107, "LINEDETECT", 7018, "DC_%d_AVERAGE_WIDTH", V{80, 80});
  f.NumberFamily(107, "LINEDETECT", 7019, "DC_%d_AVERAGE_TOP", V{210, 210});
  // Paper rows read within the sensor noise (sigma 1 to 3 levels). At the
  // base scales the deskew's white fill meets paper up to 20 levels darker
  // under lamp fall-off: such rows stay below a sigma of 12 and keep the
  // fill unless it covers less than 1/17 of the row (4 sigma). A speck, some
  // 200 levels darker than the paper, lifts sigma above 12 from a few pixels
  // on: it is removed from the mean, and one covering 10 to 20 % of a row
  // fails (2 sigma).
  f.NumberFamily(109, "DUSTDETECT", 9002, "BASE_THRESHOLD_%d", V{1200, 400, 200});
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
