// The values of ChartScanner's own parameter set. The chart: per scan an
// area of 200 x 280 mm at (5, 5) mm, framed by ruled lines that lie in the
// middle of the line search bands and reach across the whole sheet, holding
// two ink patterns with five density bands each: in version 0 one below the
// other, 180 x 110 mm, each framed; in version 1 side by side, 70 mm wide
// and the sheet frame's full height (the whole frame is scaled to the
// pattern size); beside the
// patterns two print-skew fields whose lower marks lie one standard length
// below the upper ruled line. 4 inks on two scans or 6 inks on three. The
// linear scale is a sheet of its own: a column of ticks, ten per inch,
// across the middle of the location area. Line bands and skew limits hold a
// sheet turned by up to 2.5 degrees.
#include "scancorrect/paramsets/param_set.h"

namespace scanparams {
namespace {

using V = std::vector<std::uint32_t>;
using Rows = std::vector<V>;

constexpr std::uint32_t kPatternsPerScan = 2;
constexpr std::uint32_t kBands = 5;
const V kSampling = {40, 80, 128, 176, 216};

Rows Repeat(std::uint32_t n, const V& row) { return Rows(n, row); }

ParamSetFile InitialFile() {
  ParamSetFile f("QSCNINITLRS");
  f.Number(101, "CONFIG", 1001, "CONFIG_CNT_SCANNER", kConfigCount);
  f.Number(101, "CONFIG", 1002, "CONFIG_CNT_INK", kConfigCount);
  f.Number(105, "PROCESS", 5001, "SKEW", 1);
  f.Number(105, "PROCESS", 5002, "RESOLUTION", 0);
  // A sheet laid at up to 2.5 degrees: its slope measured over the 128 mm
  // between the side-line windows strays by up to two scan rows (0.03
  // degree at 720 dpi), so the limit lies 0.05 degree above it.
  f.Number(104, "LIMIT", 4001, "SKEW_ANGLE_MAX_100TH", 255);
  f.Number(106, "FLG", 6001, "OUTPUT_CORRECTDATA_SWITCH", 0);
  f.Number(106, "FLG", 6002, "OUTPUT_ERR_CORRECTDATA_SWITCH", 0);
  f.Number(106, "FLG", 6006, "ERROR_REFUGE_FILES_SWITCH", 0);
  f.Number(106, "FLG", 6008, "ERROR_REFUGE_DISKFREECHECK_MARGIN", 100);
  f.Number(106, "FLG", 6009, "LEAVE_SCANIMAGE_SWITCH", 0);
  f.Number(107, "OUTPUT_INFORMATION", 7001, "OUTPUT_DENSITY_LINEDETECTPART_SWITCH", 0);
  f.Number(107, "OUTPUT_INFORMATION", 7003, "OUTPUT_DENSITY_BAND_SWITCH", 0);
  f.Number(106, "FLG", 6004, "LOG_SWITCH", 1);
  f.Number(106, "FLG", 6010, "LOG_ENCRYPT_SWITCH", 0);
  f.Text(106, "FLG", 6005, "LOG_FILE_PREFIX", "QSCN_");
  f.Text(106, "FLG", 6003, "OUTPUT_CORRECTDATA_FILE_FMT", "CorrectData_%s.dat");
  f.Text(106, "FLG", 6007, "ERROR_REFUGE_FILES_DIR", "ErrorRefuge");
  f.Text(107, "OUTPUT_INFORMATION", 7002, "OUTPUT_DENSITY_LINEDETECTPART_FILE", "DensityLineDetect.csv");
  f.Text(107, "OUTPUT_INFORMATION", 7004, "OUTPUT_DENSITY_BAND_FILE", "DensityBand.csv");
  f.Text(107, "OUTPUT_INFORMATION", 7005, "OUTPUT_DENSITY_BAND_REVISESLANT_FILE", "DensityBandReviseSlant.csv");
  std::vector<std::string> inf, def, chk, rid;
  for (int n = 1; n <= kConfigCount; ++n) {
    inf.push_back(InfFileName(n));
    def.push_back(DefFileName(n));
    chk.push_back(ChkFileName(n));
    rid.push_back(RidFileName(n));
  }
  f.TextFamily(102, "SCANNER_FILE", 2001, "INF_FILE_%d", inf);
  f.TextFamily(103, "INK_FILE", 3001, "CORRECTION_%d", def);
  f.TextFamily(103, "INK_FILE", 3002, "CHECKEFFECT_%d", chk);
  f.TextFamily(103, "INK_FILE", 3003, "GETID_%d", rid);
  f.List(104, "LIMIT", 4002, "CORRECTION_MIN_MAX", {64, 192});
  f.List(104, "LIMIT", 4003, "INEFFECTIVE_MIN_MAX", {124, 132});
  return f;
}

ParamSetFile ScannerFile(int n) {
  ParamSetFile f(InfFileName(n));
  f.Text(101, "SETUP", 1001, "DEVICE_NAME", "FlatScan " + std::to_string(Configuration(n).scan_resolution));
  f.Text(101, "SETUP", 1002, "MEDIA", "PHOTO");
  return f;
}

ParamSetFile CorrectionFile(int n) {
  const ConfigSpec c = Configuration(n);
  const std::uint32_t scans = c.inks / kPatternsPerScan;
  ParamSetFile f(DefFileName(n));
  f.Number(101, "PATTERN", 1001, "PATTERN_VERSION", c.pattern_version);
  f.Number(101, "PATTERN", 1002, "X_RESOLUTION", 720);
  f.Number(101, "PATTERN", 1003, "Y_RESOLUTION", 720);
  f.Number(101, "PATTERN", 1004, "INK_CNT", c.inks);
  // The ruled-line frame in print dots: a pattern's frame (155 mm) in
  // version 0, the sheet's (175 mm) in version 1.
  f.Number(101, "PATTERN", 1005, "PATTERN_WIDTH", c.pattern_version == 0 ? 4394 : 4961);
  f.Number(101, "PATTERN", 1006, "PATTERN_RASTER", 180);
  f.Number(101, "PATTERN", 1007, "UPPER_RASTER", 30);
  f.Number(101, "PATTERN", 1008, "NORMAL_RASTER", 120);
  f.Number(101, "PATTERN", 1009, "LOWER_RASTER", 30);
  f.Number(101, "PATTERN", 1010, "LINE_TONE", 128);
  f.Number(102, "SCAN", 2001, "SCAN_RES_X", c.scan_resolution);
  f.Number(102, "SCAN", 2002, "SCAN_RES_Y", c.scan_resolution);
  f.Number(102, "SCAN", 2003, "SCAN_COUNT", scans);
  f.Number(104, "CORRECTION", 4001, "SAMPLING_CNT", static_cast<std::uint32_t>(kSampling.size()));
  f.Number(104, "CORRECTION", 4003, "IN_OUT_RESOLUTION", 2);
  f.Number(104, "CORRECTION", 4004, "UPPER_VALID", 1);
  f.Number(104, "CORRECTION", 4005, "NORMAL_VALID", 1);
  f.Number(104, "CORRECTION", 4006, "LOWER_VALID", 1);
  f.Number(104, "CORRECTION", 4007, "UPPER_OFFSET", 1);
  f.Number(104, "CORRECTION", 4008, "NORMAL_OFFSET", 1);
  f.Number(104, "CORRECTION", 4009, "LOWER_OFFSET", 1);
  f.Number(104, "CORRECTION", 4010, "SKIP_RASTER_U", 4);
  f.Number(104, "CORRECTION", 4011, "SKIP_RASTER_L", 4);
  f.Number(104, "CORRECTION", 4012, "NORMAL_RASTER_CNT", 1);
  f.Number(105, "LOCATION", 5001, "LOCATION_SWITCH", c.pattern_version);
  f.Number(105, "LOCATION", 5002, "LOCATION_CREATION_VER", 0);
  f.Number(106, "LINEARSCALE", 6001, "LOCATION_SCAN_X", 100);
  f.Number(106, "LINEARSCALE", 6002, "LOCATION_SCAN_Y", 5);
  f.Number(106, "LINEARSCALE", 6003, "LOCATION_SCAN_W", 16);
  f.Number(106, "LINEARSCALE", 6004, "LOCATION_SCAN_H", 280);
  f.Number(106, "LINEARSCALE", 6008, "LOCATION_DIST_CHK_OB_L", 70);
  f.Number(106, "LINEARSCALE", 6009, "LOCATION_DIST_CHK_OB_R", 70);
  f.Number(106, "LINEARSCALE", 6010, "LOCATION_SCALE_W", 100);
  f.Number(106, "LINEARSCALE", 6011, "LOCATION_DIST_CHK_SEPARATE", 20);
  f.Number(106, "LINEARSCALE", 6012, "LOCATION_SLIT_TONE", 128);
  f.Number(106, "LINEARSCALE", 6013, "LOCATION_SCALE_RES", 10);
  f.Number(106, "LINEARSCALE", 6014, "LOCATION_DATA_CHECK_SWITCH", 1);
  f.Number(106, "LINEARSCALE", 6015, "LOCATION_HEAD_TOLERANCE", 5);
  f.Number(106, "LINEARSCALE", 6016, "LOCATION_DATA_TOLERANCE", 5);
  f.Number(106, "LINEARSCALE", 6017, "LOCATION_RATIO_SEARCH_RANGE", 40);
  f.Number(106, "LINEARSCALE", 6018, "LOCATION_SWITCH_SIDE_EDGE", 0);
  // The ruled lines lie in the middle of these bands. In version 0 a
  // pattern's line moves up to 9.9 mm up or down on a sheet turned by
  // 2.5 degrees about the bed corner and shifted by 5 mm (at the deskew's
  // pivot, 107 mm from the corner), and the deskew adds the cut-out's
  // width times the sine of the turn (7.9 mm) below the lower line: the
  // 40 mm bands keep both lines at least 2.2 mm inside them.
  f.Number(107, "SENSING", 7004, "SIDE_LINE_SCAN_AREA", c.pattern_version == 0 ? 400 : 250);
  f.Number(107, "SENSING", 7005, "VERTICAL_LINE_SCAN_AREA", 250);
  f.Number(107, "SENSING", 7006, "LINE_SCAN_WIDTH", 20);
  f.Number(107, "SENSING", 7007, "LINE_SCAN_THICK_LIMIT", 12);
  // Print-skew fields at the scan area's sides. In version 0 they are 14 mm
  // wide and their windows stand 10 mm from the area's edges; their marks
  // run 21 mm in from the edges and stop 1.5 mm short of the patterns'
  // vertical lines, so that a sheet turned by 2.5 degrees and shifted by 5 mm
  // keeps the windows on the marks and the vertical lines off them.
  const bool v0 = c.pattern_version == 0;
  f.Number(108, "PRINTSKEW", 8001, "PRINTSKEW_TRIM_L_LEFT", 0);
  f.Number(108, "PRINTSKEW", 8002, "PRINTSKEW_TRIM_R_LEFT", v0 ? 186 : 190);
  f.Number(108, "PRINTSKEW", 8003, "PRINTSKEW_TRIM_TOP", 0);
  f.Number(108, "PRINTSKEW", 8005, "PRINTSKEW_L_LINE_SCAN_X", v0 ? 100 : 40);
  f.Number(108, "PRINTSKEW", 8006, "PRINTSKEW_R_LINE_SCAN_X", v0 ? 20 : 40);
  // The lower print-skew marks 65 mm below the upper line: in version 0
  // 30 and 40 mm from the upper pattern's lines and 5 mm above the middle
  // of its frame (where the vertical lines are measured).
  f.Number(108, "PRINTSKEW", 8008, "PRINTSKEW_STANDARD_LENGTH", v0 ? 1843 : 2500);
  f.Number(108, "PRINTSKEW", 8009, "PRINTSKEW_PERMIT_DIFF_STD", 10);
  f.Number(108, "PRINTSKEW", 8010, "PRINTSKEW_PERMIT_DIFF_LR", 10);
  f.Number(109, "DENSITYSLANT", 9001, "DENSITYSLANT_SWITCH", 1);
  f.Number(109, "DENSITYSLANT", 9003, "DENSITYSLANT_AVERAGERASTER", 16);
  f.Number(110, "ULOFFSET", 10001, "ULOFFSET_SWITCH", 1);
  f.Number(110, "ULOFFSET", 10002, "ULOFFSET_RASTER_CALC_AVERAGE", 8);
  f.Number(111, "BORDERCORRECT", 11001, "BORDERCORRECT_OFF_SWITCH", 1);
  f.Number(111, "BORDERCORRECT", 11002, "BORDERCORRECT_OFF_RASTER", 4);
  f.Number(112, "DUSTDETECT", 12001, "DUSTDETECT_SWITCH", 1);
  f.Number(112, "DUSTDETECT", 12002, "DUSTDETECT_RASTER_NOTUSE", 6);
  f.Number(112, "DUSTDETECT", 12006, "DUSTDETECT_LIMIT_PER_RASTER_MIN", 5);
  f.Number(112, "DUSTDETECT", 12007, "DUSTDETECT_LIMIT_PER_RASTER_MAX", 40);
  f.Number(112, "DUSTDETECT", 12008, "DUSTDETECT_LOG_SWITCH", 0);
  f.Number(113, "CORRECTDATA", 13001, "LIMIT_ERR_SWITCH", 1);
  f.Number(113, "CORRECTDATA", 13008, "LIMIT_WAR_ERROR_COUNT", 3);
  f.Number(113, "CORRECTDATA", 13010, "MW_SW_SWITCH", 0);
  f.Number(113, "CORRECTDATA", 13011, "MW_SW_DECREASE_RASTER", 0);
  f.Number(113, "CORRECTDATA", 13012, "ULCOMPOSE_NORMAL_SWITCH_U", 1);
  f.Number(113, "CORRECTDATA", 13013, "ULCOMPOSE_NORMAL_SWITCH_L", 1);
  f.Number(113, "CORRECTDATA", 13014, "ULCOMPOSE_NORMAL_RANGE_U", 8);
  f.Number(113, "CORRECTDATA", 13015, "ULCOMPOSE_NORMAL_RANGE_L", 8);
  f.Number(113, "CORRECTDATA", 13016, "ULDECREASE_SWITCH_U", 0);
  f.Number(113, "CORRECTDATA", 13017, "ULDECREASE_SWITCH_L", 0);
  f.Number(113, "CORRECTDATA", 13018, "ULDECREASE_RANGE_U", 0);
  f.Number(113, "CORRECTDATA", 13019, "ULDECREASE_RANGE_L", 0);
  f.Number(113, "CORRECTDATA", 13020, "ULDECREASE_RATE_U", 50);
  f.Number(113, "CORRECTDATA", 13021, "ULDECREASE_RATE_L", 50);
  f.Number(114, "DEBUG", 14002, "LOG_SWITCH", 1);
  f.Number(114, "DEBUG", 14001, "BMP_SWITCH", 0);

  f.NumberFamily(101, "PATTERN", 1011, "PATTERN_CONCENT_%d_CNT", V(c.inks, kBands));
  f.NumberFamily(102, "SCAN", 2006, "SCAN_%d_PATTERN_COUNT", V(scans, kPatternsPerScan));
  // Band b of a pattern, from the pattern's left edge: 16 mm wide every
  // 21 mm in version 0, centred between the frame's vertical lines with
  // 27.5 mm clear on either side for the skew windows; 10 mm wide every
  // 14 mm in version 1, where the sheet's patterns stand side by side.
  V starts, ends;
  for (std::uint32_t b = 0; b < kBands; ++b) {
    starts.push_back(c.pattern_version == 0 ? 275 + 210 * b : 20 + 140 * b);
    ends.push_back(c.pattern_version == 0 ? 435 + 210 * b : 120 + 140 * b);
  }
  f.NumberFamily(107, "SENSING", 7001, "CONCENTRATION_%d_START_OFFSET", starts);
  f.NumberFamily(107, "SENSING", 7002, "CONCENTRATION_%d_END_OFFSET", ends);

  V order, colours;
  for (std::uint32_t i = 1; i <= c.inks; ++i) {
    order.push_back(i);
    colours.push_back(i);
  }
  f.List(103, "TRIMMING", 3003, "PATTERN_INK_ORDER", order);
  f.List(104, "CORRECTION", 4002, "SAMPLING", kSampling);
  f.List(104, "CORRECTION", 4013, "COLOR_CODE_ORDER", colours);
  // Clear of the bands: of the cut-out patterns in version 0, of the sheet
  // in version 1. In version 0 each window stands in the middle of the
  // clear strip beside the bands (25.2 and 152.8 mm on the 180 mm cut-out):
  // a sheet turned by 2.5 degrees about the bed corner moves the lower
  // pattern up to 7.3 mm sideways, and with a 5 mm shift that still keeps
  // the sheet inside the scan area the strip's edges move by less than the
  // 12 mm the windows keep from them.
  f.List(107, "SENSING", 7003, "SIDE_LINE_SCAN_X1_X2",
         {c.pattern_version == 0 ? 252u : 150u, c.pattern_version == 0 ? 1528u : 1800u});
  // In version 0, from the scan area's top: the sheet's upper line at
  // 20 mm, the lower marks at 85 mm, the upper pattern's lines at 55 and
  // 125 mm; a sheet within 5 mm and 2.5 degrees moves them by up to
  // 13.6 mm at the right field's window. The upper window (0 to 37.5 mm)
  // holds the upper line, the lower one (70 to 105 mm, the field 105 mm
  // high) the marks, and both leave out the pattern's lines, each by at
  // least 1.4 mm.
  const bool pv0 = c.pattern_version == 0;
  f.List(108, "PRINTSKEW", 8004, "PRINTSKEW_TRIM_WIDTH_HEIGHT", {pv0 ? 14u : 10u, pv0 ? 105u : 120u});
  f.List(108, "PRINTSKEW", 8007, "PRINTSKEW_LINE_SCAN_AREA", {pv0 ? 375u : 250u, pv0 ? 350u : 900u});
  f.List(109, "DENSITYSLANT", 9002, "DENSITYSLANT_RASTER_START_END", {10, 170});
  f.List(113, "CORRECTDATA", 13002, "LIMIT_ERR_MIN_MAX_U", {40, 220});
  f.List(113, "CORRECTDATA", 13003, "LIMIT_ERR_MIN_MAX_N", {40, 220});
  f.List(113, "CORRECTDATA", 13004, "LIMIT_ERR_MIN_MAX_L", {40, 220});
  f.List(113, "CORRECTDATA", 13005, "LIMIT_WAR_MIN_MAX_U", {60, 200});
  f.List(113, "CORRECTDATA", 13006, "LIMIT_WAR_MIN_MAX_N", {60, 200});
  f.List(113, "CORRECTDATA", 13007, "LIMIT_WAR_MIN_MAX_L", {60, 200});

  Rows trim_size, trim_at;
  for (std::uint32_t p = 0; p < c.inks; ++p) {
    if (c.pattern_version == 0) {
      // On the scan area: 180 x 110 mm at 35 and 140 mm, one below the
      // other (their frames 70 mm high). The sheet's upper line (20 mm)
      // stays above the upper cut-out, and each pattern's lines out of the
      // other's cut-out, however the sheet lies within 5 mm and 2.5
      // degrees; the lower pattern's lower line (230 mm) lies above the
      // sheet's lower band.
      trim_size.push_back({1800, 1100});
      trim_at.push_back({100, 350 + 1050 * (p % kPatternsPerScan)});
    } else {
      // On the print-scaled sheet frame: 70 mm wide, side by side, each the
      // frame's full height of PATTERN_RASTER rasters.
      trim_size.push_back({700, 64});
      trim_at.push_back({150 + 700 * (p % kPatternsPerScan), 0});
    }
  }
  f.ListFamily(101, "PATTERN", 1012, "PATTERN_CONCENT_%d", Repeat(c.inks, kSampling));
  f.ListFamily(102, "SCAN", 2004, "SCAN_%d_LEFT_TOP", Repeat(scans, {5, 5}));
  f.ListFamily(102, "SCAN", 2005, "SCAN_%d_WIDTH_HEIGHT", Repeat(scans, {200, 280}));
  f.ListFamily(103, "TRIMMING", 3002, "TRIMMING_%d_WIDTH_HEIGHT", trim_size);
  f.ListFamily(103, "TRIMMING", 3001, "TRIMMING_%d_LEFT_TOP", trim_at);
  // The spread a clean raster of band b may show: sensor noise up to a
  // sigma of 3 grey levels spans about 20 levels over a 20 mm raster, and
  // lamp fall-off of up to 15 % at the bed's edges takes up to 4.5 % of the
  // band's grey across it (10 levels on the lightest band, 2 on the
  // darkest). The rasters next to the frame lines get 2 more. A speck of
  // dust or a fibre stands out far beyond these on every band but the
  // darkest.
  f.ListFamily(112, "DUSTDETECT", 12003, "DUSTDETECT_LIMIT_DIFF_MIN_MAX_%d_U", Repeat(c.inks, {32, 30, 28, 26, 24}));
  f.ListFamily(112, "DUSTDETECT", 12004, "DUSTDETECT_LIMIT_DIFF_MIN_MAX_%d_N", Repeat(c.inks, {30, 28, 26, 24, 22}));
  f.ListFamily(112, "DUSTDETECT", 12005, "DUSTDETECT_LIMIT_DIFF_MIN_MAX_%d_L", Repeat(c.inks, {32, 30, 28, 26, 24}));
  std::vector<Rows> calc;
  for (std::uint32_t i = 0; i < c.inks; ++i) {
    Rows per_sampling;
    for (std::uint32_t m = 0; m < kSampling.size(); ++m) {
      // Measured, in column order, between the lighter (A) and the darker
      // (B) neighbouring tone; the end columns use their one neighbour.
      const std::size_t last = kSampling.size() - 1;
      per_sampling.push_back({0, m, kSampling[m > 0 ? m - 1 : m + 1], kSampling[m < last ? m + 1 : m - 1]});
    }
    calc.push_back(per_sampling);
  }
  f.ListFamily2(113, "CORRECTDATA", 13009, "CALC_PROC_%d_%d", calc);
  f.Text(106, "LINEARSCALE", 6005, "LOCATION_CORRECT_DATA_FILE", "LocationCorrect.dat");
  f.Text(106, "LINEARSCALE", 6006, "LOCATION_CHECK_DATA_FILE", "LocationCheck.dat");
  f.Text(114, "DEBUG", 14003, "LOG_FILE_PREFIX", "QSCNCOR_");
  return f;
}

// The check chart: two fields of 200 x 10 mm, each a frame one pass of
// RASTER_ALL rasters high whose upper line lies in the middle of the 3 mm
// search band, with the single-ink bands (16 mm measured, 24 mm apart) and
// the composite band beside each other. The shading of an uncorrected
// print (a few per cent of the ink amount) fails the levels, the
// improvement limits lie well above the scanner's noise.
ParamSetFile CheckEffectFile(int n) {
  const ConfigSpec c = Configuration(n);
  ParamSetFile f(ChkFileName(n));
  f.Number(101, "PATTERN", 1001, "PRINT_RES_X", 720);
  f.Number(101, "PATTERN", 1002, "PRINT_RES_Y", 720);
  f.Number(101, "PATTERN", 1003, "RASTER_ALL", 180);
  f.Number(101, "PATTERN", 1004, "RASTER_UPPER", 30);
  f.Number(101, "PATTERN", 1005, "RASTER_LOWER", 30);
  f.Number(101, "PATTERN", 1006, "RASTER_NOTUSE", 20);
  f.Number(101, "PATTERN", 1007, "CHECK_INK_CNT", c.inks);
  f.Number(102, "SCAN", 2001, "CHECK_RES_X", 720);
  f.Number(102, "SCAN", 2002, "CHECK_RES_Y", 720);
  f.Number(103, "LINE_SEARCH", 3002, "HORZ_LINE_Y_AREA", 30);
  f.Number(103, "LINE_SEARCH", 3003, "VERT_LINE_X_AREA", 50);
  f.Number(103, "LINE_SEARCH", 3004, "CHK_LINE_SCAN_WIDTH", 2);
  f.Number(103, "LINE_SEARCH", 3005, "CHK_LINE_SCAN_THICK_LIMIT", 8);
  f.Number(104, "CONCENTRATION", 4001, "AVERAGE_RASTER", 4);
  f.Number(104, "CONCENTRATION", 4002, "AVERAGE_RASTER_CMP", 4);
  for (const char* part : {"U", "N", "L"}) {
    const std::uint32_t base = part[0] == 'U' ? 5000 : part[0] == 'N' ? 5004 : 5008;
    const std::uint32_t diff = part[0] == 'U' ? 5015 : part[0] == 'N' ? 5018 : 5021;
    f.Number(105, "ERRORCHECK", diff, ("PERMIT_STDEV_DIFF_ERR_NUM_" + std::string(part)).c_str(), 2);
    f.Number(105, "ERRORCHECK", base + 4, ("PERMIT_STDEV_ERR_NUM_" + std::string(part)).c_str(), 2);
  }
  f.Number(105, "ERRORCHECK", 5014, "PERMIT_STDEV_DIFF_LIMIT_100TH_CMP_U", 300);
  f.Number(105, "ERRORCHECK", 5017, "PERMIT_STDEV_DIFF_LIMIT_100TH_CMP_N", 300);
  f.Number(105, "ERRORCHECK", 5020, "PERMIT_STDEV_DIFF_LIMIT_100TH_CMP_L", 300);
  f.Number(105, "ERRORCHECK", 5001, "PERMIT_STDEV_LIMIT_100TH_AVG_U", 400);
  f.Number(105, "ERRORCHECK", 5005, "PERMIT_STDEV_LIMIT_100TH_AVG_N", 400);
  f.Number(105, "ERRORCHECK", 5009, "PERMIT_STDEV_LIMIT_100TH_AVG_L", 400);
  f.Number(105, "ERRORCHECK", 5003, "PERMIT_STDEV_LIMIT_100TH_CMP_U", 400);
  f.Number(105, "ERRORCHECK", 5007, "PERMIT_STDEV_LIMIT_100TH_CMP_N", 400);
  f.Number(105, "ERRORCHECK", 5011, "PERMIT_STDEV_LIMIT_100TH_CMP_L", 400);
  f.Number(106, "DENSITYSLANT", 6001, "CHK_DENSITYSLANT_SWITCH", 1);
  f.Number(106, "DENSITYSLANT", 6003, "CHK_DENSITYSLANT_AVERAGERASTER", 16);
  f.Number(107, "DUSTDETECT", 7001, "CHK_DUSTDETECT_SWITCH", 1);
  f.Number(107, "DUSTDETECT", 7002, "CHK_DUSTDETECT_RASTER_NOTUSE", 6);
  f.Number(107, "DUSTDETECT", 7006, "CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_CMP_U", 40);
  f.Number(107, "DUSTDETECT", 7007, "CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_CMP_N", 40);
  f.Number(107, "DUSTDETECT", 7008, "CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_CMP_L", 40);
  f.Number(107, "DUSTDETECT", 7009, "CHK_DUSTDETECT_LIMIT_PER_RASTER_MIN", 5);
  f.Number(107, "DUSTDETECT", 7010, "CHK_DUSTDETECT_LIMIT_PER_RASTER_MAX", 40);
  f.Number(107, "DUSTDETECT", 7011, "CHK_DUSTDETECT_LOG_SWITCH", 0);
  f.Number(108, "LOCATION", 8001, "CHK_LOCATION_SWITCH", c.pattern_version);
  f.Number(109, "DEBUG", 9001, "LOG_SWITCH", 1);
  f.Number(109, "DEBUG", 9003, "BMP_SWITCH", 0);
  const V inks(c.inks, 300);
  f.NumberFamily(105, "ERRORCHECK", 5013, "PERMIT_STDEV_DIFF_LIMIT_100TH_%d_U", inks);
  f.NumberFamily(105, "ERRORCHECK", 5002, "PERMIT_STDEV_LIMIT_100TH_%d_U", V(c.inks, 400));
  f.NumberFamily(105, "ERRORCHECK", 5016, "PERMIT_STDEV_DIFF_LIMIT_100TH_%d_N", inks);
  f.NumberFamily(105, "ERRORCHECK", 5006, "PERMIT_STDEV_LIMIT_100TH_%d_N", V(c.inks, 400));
  f.NumberFamily(105, "ERRORCHECK", 5019, "PERMIT_STDEV_DIFF_LIMIT_100TH_%d_L", inks);
  f.NumberFamily(105, "ERRORCHECK", 5010, "PERMIT_STDEV_LIMIT_100TH_%d_L", V(c.inks, 400));
  f.NumberFamily(107, "DUSTDETECT", 7003, "CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_%d_U", V(c.inks, 40));
  f.NumberFamily(107, "DUSTDETECT", 7004, "CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_%d_N", V(c.inks, 40));
  f.NumberFamily(107, "DUSTDETECT", 7005, "CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_%d_L", V(c.inks, 40));
  f.List(102, "SCAN", 2003, "WIDTH_HEIGHT", {200, 10});
  f.List(102, "SCAN", 2004, "NOCORRECT_XY", {5, 20});
  f.List(102, "SCAN", 2005, "CORRECTED_XY", {5, 60});
  f.List(103, "LINE_SEARCH", 3001, "HORZ_LINE_X1_X2", {100, 1900});
  f.List(104, "CONCENTRATION", 4004, "OFFSET_CMP_START_END", {158, 174});
  f.List(106, "DENSITYSLANT", 6002, "CHK_DENSITYSLANT_RASTER_START_END", {20, 159});
  Rows offsets;
  for (std::uint32_t i = 0; i < c.inks; ++i) offsets.push_back({14 + 24 * i, 30 + 24 * i});
  f.ListFamily(104, "CONCENTRATION", 4003, "OFFSET_%d_START_END", offsets);
  f.Text(109, "DEBUG", 9002, "LOG_FILE_PREFIX", "QSCNCHK_");
  return f;
}

// The ID area: 60 x 20 mm, its straightening line 2 mm from the top, the
// ID cells in the trim area 8 mm in from either side, so that the line
// search columns (3 and 56 mm) see the line alone.
ParamSetFile PrinterIdFile(int n) {
  ParamSetFile f(RidFileName(n));
  f.Number(101, "SCAN", 1001, "RESOLUTION_X", 300);
  f.Number(101, "SCAN", 1002, "RESOLUTION_Y", 300);
  f.Number(102, "LINE", 2007, "LINE_DETECT_TONE", 128);
  f.Number(102, "LINE", 2003, "RID_LINE_SCAN_WIDTH_CORRECT", 20);
  f.Number(102, "LINE", 2004, "RID_LINE_SCAN_WIDTH_CHECK", 20);
  f.Number(102, "LINE", 2005, "RID_LINE_SCAN_THICK_LIMIT_CORRECT", 8);
  f.Number(102, "LINE", 2006, "RID_LINE_SCAN_THICK_LIMIT_CHECK", 8);
  f.Number(104, "RECOGNITION", 4001, "BW_LIMIT", 128);
  f.Number(105, "DEBUG", 5001, "LOG_SWITCH", 1);
  f.Number(105, "DEBUG", 5003, "BMP_SWITCH", 0);
  f.List(101, "SCAN", 1003, "CORRECT_SCAN_XY", {10, 10});
  f.List(101, "SCAN", 1004, "CORRECT_SCAN_WH", {60, 20});
  f.List(101, "SCAN", 1005, "CHECK_SCAN_XY", {10, 10});
  f.List(101, "SCAN", 1006, "CHECK_SCAN_WH", {60, 20});
  f.List(102, "LINE", 2001, "LINE_DETECT_CORRECT_X1X2", {30, 560});
  f.List(102, "LINE", 2002, "LINE_DETECT_CHECK_X1X2", {30, 560});
  f.List(103, "TRIM", 3001, "CORRECT_TRIM_XY", {8, 4});
  f.List(103, "TRIM", 3002, "CORRECT_TRIM_WH", {44, 12});
  f.List(103, "TRIM", 3003, "CHECK_TRIM_XY", {8, 4});
  f.List(103, "TRIM", 3004, "CHECK_TRIM_WH", {44, 12});
  f.Text(105, "DEBUG", 5002, "LOG_FILE_PREFIX", "QSCNRID_");
  return f;
}

}  // namespace

ConfigSpec Configuration(int n) {
  static constexpr ConfigSpec kSpecs[kConfigCount] = {
      {720, 0, 4}, {720, 0, 6}, {720, 1, 4}, {720, 1, 6}, {1440, 0, 4}, {1440, 1, 6}, {1440, 1, 4},
  };
  return n >= 1 && n <= kConfigCount ? kSpecs[n - 1] : ConfigSpec{0, 0, 0};
}

std::string InfFileName(int n) { return "QSCNINF_" + std::to_string(n); }
std::string DefFileName(int n) { return "QSCNDEF_" + std::to_string(n); }
std::string ChkFileName(int n) { return "QSCNCHK_" + std::to_string(n); }
std::string RidFileName(int n) { return "QSCNRID_" + std::to_string(n); }

ParamSet AuthoredParamSet() {
  ParamSet set;
  set.files.push_back(InitialFile());
  for (int n = 1; n <= kConfigCount; ++n) {
    set.files.push_back(ScannerFile(n));
    set.files.push_back(CorrectionFile(n));
    set.files.push_back(CheckEffectFile(n));
    set.files.push_back(PrinterIdFile(n));
  }
  return set;
}

}  // namespace scanparams
