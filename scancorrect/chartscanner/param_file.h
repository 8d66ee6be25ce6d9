/*
 * Holds what the loaders read from the parameter files, as plain structs without checks of their
 * own. Ini is filled first, because its counts and name tables tell which files fill the other
 * records. The counts in a record tell how many entries of its fixed arrays are in use; entries
 * beyond them are not filled by the loaders. Copying a record copies the name-table pointers, not
 * the tables.
 */
#pragma once
// The parameter block of a ChartScanner session: one record per parameter
// file, filled by the loaders and read by every operation. Every field is
// an unsigned 32-bit value unless it is a text (256 bytes, NUL-terminated)
// or one of the name-table pointers of IniData. A family member n of a key
// ("..._%d_...") is at index n - 1.
#include <cstdint>

#include "scancorrect/common/param_loading.h"

namespace scancorrect {

// These sizes and the ranges in the loader belong together: INK_CNT is accepted up to 8, a
// concentration count up to 10, SCAN_COUNT up to 8 and SAMPLING_CNT up to 6, so raising a range
// without its array could write past the end.
inline constexpr int kMaxInks = 8;
inline constexpr int kMaxConcents = 10;
inline constexpr int kMaxScans = 8;
inline constexpr int kMaxSamplings = 6;

// From "QSCNINITLRS".
struct IniData {
  // The two counts are also the highest accepted scanner and ink ids; ids start at 1.
  std::uint32_t CONFIG_CNT_SCANNER;
  std::uint32_t CONFIG_CNT_INK;
  // Name tables owned by the session state: entry n - 1 holds key n.
  ParamName* pInfFile;         // CONFIG_CNT_SCANNER entries
  ParamName* pCorrectionFile;  // CONFIG_CNT_INK entries each
  ParamName* pCheckEffectFile;
  ParamName* pGetIdFile;
  std::uint32_t SKEW_ANGLE_MAX_100TH;
  std::uint32_t CORRECTION_MIN_MAX[2];
  // Lowest value in [0], highest in [1]; the loader wants 128 inside, so 120 and 136 pass and 129
  // and 200 do not.
  std::uint32_t INEFFECTIVE_MIN_MAX[2];
  std::uint32_t SKEW;
  std::uint32_t RESOLUTION;
  std::uint32_t LOG_SWITCH;
  std::uint32_t LOG_ENCRYPT_SWITCH;
  char LOG_FILE_PREFIX[kParamText];
  std::uint32_t OUTPUT_CORRECTDATA_SWITCH;
  std::uint32_t OUTPUT_ERR_CORRECTDATA_SWITCH;
  char OUTPUT_CORRECTDATA_FILE_FMT[kParamText];
  std::uint32_t ERROR_REFUGE_FILES_SWITCH;
  char ERROR_REFUGE_FILES_DIR[kParamText];
  std::uint32_t ERROR_REFUGE_DISKFREECHECK_MARGIN;
  std::uint32_t OUTPUT_DENSITY_LINEDETECTPART_SWITCH;
  char OUTPUT_DENSITY_LINEDETECTPART_FILE[kParamText];
  std::uint32_t OUTPUT_DENSITY_BAND_SWITCH;
  char OUTPUT_DENSITY_BAND_FILE[kParamText];
  char OUTPUT_DENSITY_BAND_REVISESLANT_FILE[kParamText];
  std::uint32_t LEAVE_SCANIMAGE_SWITCH;
};

// The scanner file's record, InfData, is ShadeMapper's too
// (param_loading.h).

// From the correction file.
struct DefData {
  std::uint32_t PATTERN_VERSION;
  std::uint32_t X_RESOLUTION;
  std::uint32_t Y_RESOLUTION;
  // Number of used entries in the arrays by ink, from 1 to 8.
  std::uint32_t InkCnt;  // INK_CNT
  std::uint32_t PATTERN_WIDTH;
  // At least UPPER_RASTER + NORMAL_RASTER + LOWER_RASTER; there may be rasters that belong to none
  // of the three.
  std::uint32_t PATTERN_RASTER;
  std::uint32_t UPPER_RASTER;
  std::uint32_t NORMAL_RASTER;
  std::uint32_t LOWER_RASTER;
  std::uint32_t LINE_TONE;
  // Gives the used length of each row of PATTERN_CONCENT and of the three DUSTDETECT_LIMIT_DIFF
  // tables.
  std::uint32_t aPatternConcentCnt[kMaxInks];  // PATTERN_CONCENT_%d_CNT
  std::uint32_t PATTERN_CONCENT[kMaxInks][kMaxConcents];
  std::uint32_t SCAN_RES_X;
  std::uint32_t SCAN_RES_Y;
  std::uint32_t ScanCnt;  // SCAN_COUNT
  std::uint32_t SCAN_LEFT_TOP[kMaxScans][2];
  // Width in [0], height in [1], in units ten times those of the TRIMMING fields: a width of 500
  // holds trimming up to 5009, because the check divides by 10 and drops the rest.
  std::uint32_t SCAN_WIDTH_HEIGHT[kMaxScans][2];
  // The counts of the used scans add up to InkCnt; patterns are numbered on from scan to scan.
  std::uint32_t SCAN_PATTERN_COUNT[kMaxScans];
  std::uint32_t TRIMMING_WIDTH_HEIGHT[kMaxInks][2];
  std::uint32_t TRIMMING_LEFT_TOP[kMaxInks][2];
  // Each number from 1 to InkCnt once: for 4 inks 3, 1, 4, 2 is accepted, 3, 1, 3, 2 is not.
  std::uint32_t PATTERN_INK_ORDER[kMaxInks];
  std::uint32_t SAMPLING_CNT;
  // Strictly rising over the SAMPLING_CNT used entries.
  std::uint32_t SAMPLING[kMaxSamplings];
  std::uint32_t IN_OUT_RESOLUTION;
  std::uint32_t UPPER_VALID;
  std::uint32_t NORMAL_VALID;
  std::uint32_t LOWER_VALID;
  std::uint32_t UPPER_OFFSET;
  std::uint32_t NORMAL_OFFSET;
  std::uint32_t LOWER_OFFSET;
  std::uint32_t SKIP_RASTER_U;
  std::uint32_t SKIP_RASTER_L;
  std::uint32_t NORMAL_RASTER_CNT;
  std::uint32_t COLOR_CODE_ORDER[kMaxInks];
  std::uint32_t LOCATION_SCAN_X;
  std::uint32_t LOCATION_SCAN_Y;
  std::uint32_t LOCATION_SCAN_W;
  std::uint32_t LOCATION_SCAN_H;
  std::uint32_t LOCATION_SWITCH;
  std::uint32_t LOCATION_CREATION_VER;
  char LOCATION_CORRECT_DATA_FILE[kParamText];
  char LOCATION_CHECK_DATA_FILE[kParamText];
  std::uint32_t LOCATION_DIST_CHK_OB_L;
  std::uint32_t LOCATION_DIST_CHK_OB_R;
  std::uint32_t LOCATION_SCALE_W;
  std::uint32_t LOCATION_DIST_CHK_SEPARATE;
  std::uint32_t LOCATION_SLIT_TONE;
  std::uint32_t LOCATION_SCALE_RES;
  std::uint32_t LOCATION_DATA_CHECK_SWITCH;
  std::uint32_t LOCATION_HEAD_TOLERANCE;
  std::uint32_t LOCATION_DATA_TOLERANCE;
  std::uint32_t LOCATION_RATIO_SEARCH_RANGE;
  std::uint32_t LOCATION_SWITCH_SIDE_EDGE;
  // Shared by the inks: filled up to the largest aPatternConcentCnt, so counts of 4 and 7 fill 7
  // entries.
  std::uint32_t CONCENTRATION_START_OFFSET[kMaxConcents];
  std::uint32_t CONCENTRATION_END_OFFSET[kMaxConcents];
  std::uint32_t SIDE_LINE_SCAN_X1_X2[2];
  std::uint32_t SIDE_LINE_SCAN_AREA;
  std::uint32_t VERTICAL_LINE_SCAN_AREA;
  std::uint32_t LINE_SCAN_WIDTH;
  std::uint32_t LINE_SCAN_THICK_LIMIT;
  std::uint32_t PRINTSKEW_TRIM_L_LEFT;
  std::uint32_t PRINTSKEW_TRIM_R_LEFT;
  std::uint32_t PRINTSKEW_TRIM_TOP;
  // In the units of SCAN_WIDTH_HEIGHT, whose first scan bounds it; the line positions below are in
  // tenths of these.
  std::uint32_t PRINTSKEW_TRIM_WIDTH_HEIGHT[2];
  std::uint32_t PRINTSKEW_L_LINE_SCAN_X;
  std::uint32_t PRINTSKEW_R_LINE_SCAN_X;
  std::uint32_t PRINTSKEW_LINE_SCAN_AREA[2];
  std::uint32_t PRINTSKEW_STANDARD_LENGTH;
  std::uint32_t PrintSkewPermitDiffSTD;  // PRINTSKEW_PERMIT_DIFF_STD
  std::uint32_t PrintSkewPermitDiffLR;   // PRINTSKEW_PERMIT_DIFF_LR
  std::uint32_t DENSITYSLANT_SWITCH;
  // First and last raster: the last must be below PATTERN_RASTER and may equal the first.
  std::uint32_t DENSITYSLANT_RASTER_START_END[2];
  std::uint32_t DENSITYSLANT_AVERAGERASTER;
  std::uint32_t ULOFFSET_SWITCH;
  std::uint32_t ULOFFSET_RASTER_CALC_AVERAGE;
  std::uint32_t BORDERCORRECT_OFF_SWITCH;
  std::uint32_t BORDERCORRECT_OFF_RASTER;
  std::uint32_t DUSTDETECT_SWITCH;
  std::uint32_t DUSTDETECT_RASTER_NOTUSE;
  std::uint32_t DUSTDETECT_LIMIT_PER_RASTER_MIN;
  std::uint32_t DUSTDETECT_LIMIT_PER_RASTER_MAX;
  std::uint32_t DUSTDETECT_LOG_SWITCH;
  std::uint32_t DUSTDETECT_LIMIT_DIFF_MIN_MAX_U[kMaxInks][kMaxConcents];
  std::uint32_t DUSTDETECT_LIMIT_DIFF_MIN_MAX_N[kMaxInks][kMaxConcents];
  std::uint32_t DUSTDETECT_LIMIT_DIFF_MIN_MAX_L[kMaxInks][kMaxConcents];
  std::uint32_t LIMIT_ERR_SWITCH;
  std::uint32_t LIMIT_ERR_MIN_MAX_U[2];
  std::uint32_t LIMIT_ERR_MIN_MAX_N[2];
  std::uint32_t LIMIT_ERR_MIN_MAX_L[2];
  std::uint32_t LIMIT_WAR_MIN_MAX_U[2];
  std::uint32_t LIMIT_WAR_MIN_MAX_N[2];
  std::uint32_t LIMIT_WAR_MIN_MAX_L[2];
  std::uint32_t LIMIT_WAR_ERROR_COUNT;
  // Four values for each ink and sampling. The second index is sized by kMaxConcents, but the
  // loader fills at most the first kMaxSamplings entries.
  std::uint32_t CALC_PROC[kMaxInks][kMaxConcents][4];  // ink n, entry m
  std::uint32_t MW_SW_SWITCH;
  std::uint32_t MW_SW_DECREASE_RASTER;
  std::uint32_t ULCOMPOSE_NORMAL_SWITCH_U;
  std::uint32_t ULCOMPOSE_NORMAL_RANGE_U;
  std::uint32_t ULCOMPOSE_NORMAL_SWITCH_L;
  std::uint32_t ULCOMPOSE_NORMAL_RANGE_L;
  std::uint32_t ULDECREASE_SWITCH_U;
  std::uint32_t ULDECREASE_RANGE_U;
  std::uint32_t ULDECREASE_RATE_U;
  std::uint32_t ULDECREASE_SWITCH_L;
  std::uint32_t ULDECREASE_RANGE_L;
  std::uint32_t ULDECREASE_RATE_L;
  std::uint32_t BMP_SWITCH;
  std::uint32_t LOG_SWITCH;
  char LOG_FILE_PREFIX[kParamText];
};

// From the check-effect file.
struct ChkData {
  std::uint32_t PRINT_RES_X;
  std::uint32_t PRINT_RES_Y;
  // Must exceed RASTER_UPPER + RASTER_LOWER, so at least one raster lies between the two.
  std::uint32_t RASTER_ALL;
  std::uint32_t RASTER_UPPER;
  std::uint32_t RASTER_LOWER;
  std::uint32_t RASTER_NOTUSE;
  std::uint32_t CHECK_INK_CNT;
  std::uint32_t ScanResX;  // CHECK_RES_X
  std::uint32_t ScanResY;  // CHECK_RES_Y
  std::uint32_t WIDTH_HEIGHT[2];
  std::uint32_t NOCORRECT_XY[2];
  std::uint32_t CORRECTED_XY[2];
  // X1 below X2, both in tenths of the unit of WIDTH_HEIGHT: a width of 80 allows up to 799.
  std::uint32_t HORZ_LINE_X1_X2[2];
  std::uint32_t HORZ_LINE_Y_AREA;
  std::uint32_t VERT_LINE_X_AREA;
  std::uint32_t CHK_LINE_SCAN_WIDTH;
  std::uint32_t CHK_LINE_SCAN_THICK_LIMIT;
  // At most RASTER_ALL and at most RASTER_NOTUSE + 1, so 8 needs a RASTER_NOTUSE of 7 or more.
  std::uint32_t AVERAGE_RASTER;
  std::uint32_t AVERAGE_RASTER_CMP;
  std::uint32_t OFFSET_START_END[kMaxInks][2];
  std::uint32_t OFFSET_CMP_START_END[2];
  std::uint32_t PERMIT_STDEV_DIFF_LIMIT_100TH_U[kMaxInks];
  std::uint32_t PERMIT_STDEV_DIFF_LIMIT_100TH_N[kMaxInks];
  std::uint32_t PERMIT_STDEV_DIFF_LIMIT_100TH_L[kMaxInks];
  std::uint32_t PERMIT_STDEV_DIFF_ERR_NUM_U;
  std::uint32_t PERMIT_STDEV_DIFF_ERR_NUM_N;
  std::uint32_t PERMIT_STDEV_DIFF_ERR_NUM_L;
  std::uint32_t PERMIT_STDEV_LIMIT_100TH_U[kMaxInks];
  std::uint32_t PERMIT_STDEV_LIMIT_100TH_N[kMaxInks];
  std::uint32_t PERMIT_STDEV_LIMIT_100TH_L[kMaxInks];
  std::uint32_t PERMIT_STDEV_LIMIT_100TH_AVG_U;
  std::uint32_t PERMIT_STDEV_LIMIT_100TH_AVG_N;
  std::uint32_t PERMIT_STDEV_LIMIT_100TH_AVG_L;
  std::uint32_t PERMIT_STDEV_ERR_NUM_U;
  std::uint32_t PERMIT_STDEV_ERR_NUM_N;
  std::uint32_t PERMIT_STDEV_ERR_NUM_L;
  std::uint32_t PERMIT_STDEV_DIFF_LIMIT_100TH_CMP_U;
  std::uint32_t PERMIT_STDEV_DIFF_LIMIT_100TH_CMP_N;
  std::uint32_t PERMIT_STDEV_DIFF_LIMIT_100TH_CMP_L;
  std::uint32_t PERMIT_STDEV_LIMIT_100TH_CMP_U;
  std::uint32_t PERMIT_STDEV_LIMIT_100TH_CMP_N;
  std::uint32_t PERMIT_STDEV_LIMIT_100TH_CMP_L;
  std::uint32_t CHK_DENSITYSLANT_SWITCH;
  std::uint32_t CHK_DENSITYSLANT_RASTER_START_END[2];
  std::uint32_t CHK_DENSITYSLANT_AVERAGERASTER;
  std::uint32_t CHK_DUSTDETECT_SWITCH;
  std::uint32_t CHK_DUSTDETECT_RASTER_NOTUSE;
  // One value per ink, where the correction record has one per ink and concentration.
  std::uint32_t CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_U[kMaxInks];
  std::uint32_t CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_N[kMaxInks];
  std::uint32_t CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_L[kMaxInks];
  std::uint32_t CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_CMP_U;
  std::uint32_t CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_CMP_N;
  std::uint32_t CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_CMP_L;
  std::uint32_t CHK_DUSTDETECT_LIMIT_PER_RASTER_MIN;
  std::uint32_t CHK_DUSTDETECT_LIMIT_PER_RASTER_MAX;
  std::uint32_t CHK_DUSTDETECT_LOG_SWITCH;
  std::uint32_t CHK_LOCATION_SWITCH;
  std::uint32_t LOG_SWITCH;
  char LOG_FILE_PREFIX[kParamText];
  std::uint32_t BMP_SWITCH;
};

// From the printer-ID file.
struct RidData {
  std::uint32_t RESOLUTION_X;
  std::uint32_t RESOLUTION_Y;
  std::uint32_t CORRECT_SCAN_XY[2];
  std::uint32_t CORRECT_SCAN_WH[2];
  std::uint32_t CHECK_SCAN_XY[2];
  std::uint32_t CHECK_SCAN_WH[2];
  // In tenths of the unit of CORRECT_SCAN_WH, unlike the TRIM fields, which are compared with the
  // scan size directly.
  std::uint32_t LINE_DETECT_CORRECT_X1X2[2];
  std::uint32_t LINE_DETECT_CHECK_X1X2[2];
  std::uint32_t LINE_DETECT_TONE;
  std::uint32_t RID_LINE_SCAN_WIDTH_CORRECT;
  std::uint32_t RID_LINE_SCAN_WIDTH_CHECK;
  std::uint32_t RID_LINE_SCAN_THICK_LIMIT_CORRECT;
  std::uint32_t RID_LINE_SCAN_THICK_LIMIT_CHECK;
  std::uint32_t CORRECT_TRIM_XY[2];
  std::uint32_t CORRECT_TRIM_WH[2];
  std::uint32_t CHECK_TRIM_XY[2];
  std::uint32_t CHECK_TRIM_WH[2];
  std::uint32_t BW_LIMIT;
  std::uint32_t LOG_SWITCH;
  char LOG_FILE_PREFIX[kParamText];
  std::uint32_t BMP_SWITCH;
};

// The loaders take the whole block, because they need the name tables in Ini to find the file for
// their own record.
struct ParamFile {
  IniData Ini;
  InfData Inf;
  DefData Def;
  ChkData Chk;
  RidData Rid;
};

}  // namespace scancorrect
