/*
 * Defines the plain records that the loaders fill key by key through pointers to the fields.
 * IniData supplies the counts and the file names by which a configuration number reaches the other
 * three records, and ParamFile holds all four together. The fixed array sizes here are also the
 * limits the loaders pass on, so a size and its row in the loader belong together. The records own
 * no memory: the name tables behind IniData's pointers belong to ParamNameTables.
 */
#pragma once
// ShadeMapper's parameter records: the initial file "SHMINITLRS", the
// scanner file, the correction file and the printer-ID file of one
// configuration. Numbers are unsigned 32-bit values; lengths in tenths of a
// millimetre, resolutions in dots per inch, intervals in micrometres.
#include <cstdint>

#include "scancorrect/common/param_loading.h"

namespace scancorrect::shademapper {

// The name tables and the scanner file's record are ChartScanner's.
using scancorrect::InfData;
using scancorrect::kMediaPhoto;
using scancorrect::kMediaText;
using scancorrect::kParamText;
using scancorrect::kPixelTypeScan;
using scancorrect::ParamName;

inline constexpr int kIniText = 260;
// Size of the per-part arrays in DefData and also the largest part count LoadDefFile accepts, so
// both move together.
inline constexpr int kMaxParts = 100;

// Most fields pair an OUTPUT switch (0 or 1) with the file names that go with it. Copying the
// record copies the three table pointers but not the tables, so a copy is valid only until the
// tables are freed.
struct IniData {
  std::uint32_t CONFIG_CNT_SCANNER;
  std::uint32_t CONFIG_CNT_PATTERN;
  ParamName* pInfFile;      // CONFIG_CNT_SCANNER entries
  ParamName* pCorrectFile;  // CONFIG_CNT_PATTERN entries each
  // Has CONFIG_CNT_PATTERN entries, like pCorrectFile; all three pointers are null until
  // LoadIniFile has allocated the tables.
  ParamName* pRidFile;
  std::uint32_t OUTPUT_DENSITY_BASE_SWITCH;
  char OUTPUT_DENSITY_BASE_FILE[kIniText];
  std::uint32_t OUTPUT_DENSITY_TARGET_SWITCH;
  char OUTPUT_DENSITY_TARGET_AC_FILE[kIniText];
  char OUTPUT_DENSITY_TARGET_DC_FILE[kIniText];
  std::uint32_t OUTPUT_RAWLINE_BASE_SWITCH;
  char OUTPUT_RAWLINE_BASE_FILE[kIniText];
  std::uint32_t OUTPUT_RAWLINE_TARGET_SWITCH;
  char OUTPUT_RAWLINE_TARGET_AC_FILE[kIniText];
  char OUTPUT_RAWLINE_TARGET_DC_FILE[kIniText];
  std::uint32_t OUTPUT_LINE_TARGET_SWITCH;
  char OUTPUT_LINE_TARGET_AC_FILE[kIniText];
  char OUTPUT_LINE_TARGET_DC_FILE[kIniText];
  std::uint32_t OUTPUT_PITCH_TARGET_SWITCH;
  char OUTPUT_PITCH_TARGET_AC_FILE[kIniText];
  char OUTPUT_PITCH_TARGET_DC_FILE[kIniText];
  std::uint32_t OUTPUT_DISTRIBUTION_BASE_SWITCH;
  char OUTPUT_DISTRIBUTION_BASE_FILE[kIniText];
  std::uint32_t OUTPUT_DISTRIBUTION_TARGET_SWITCH;
  char OUTPUT_DISTRIBUTION_TARGET_AC_FILE[kIniText];
  char OUTPUT_DISTRIBUTION_TARGET_DC_FILE[kIniText];
  std::uint32_t OUTPUT_REVISION_DATA_SWITCH;
  char OUTPUT_REVISION_DATA_AC_FILE[kIniText];
  char OUTPUT_REVISION_DATA_DC_FILE[kIniText];
  std::uint32_t LEAVE_SCANIMAGE_SWITCH;
  std::uint32_t ERROR_REFUGE_FILES_SWITCH;
  char ERROR_REFUGE_FILES_DIR[kIniText];
  // Accepted from 0 to 4000.
  std::uint32_t ERROR_REFUGE_DISKFREECHECK_MARGIN;
  std::uint32_t API_LOG_ENCRYPT_SWITCH;
  std::uint32_t API_LOG_SWITCH;
  char API_LOG_FILE_PREFIX[kIniText];
};

// The skew search of one line stack.
struct SkewDetect {
  // One width shared by the three windows that start at CENTER_LEFT, X1_LEFT and X2_LEFT; each
  // window must end within the scan width.
  std::uint32_t COMMON_WIDTH;
  std::uint32_t CENTER_LEFT;
  std::uint32_t X1_LEFT;
  std::uint32_t X2_LEFT;
  std::uint32_t CENTER_TOP;
  // Added to CENTER_TOP, it must not pass the scan height.
  std::uint32_t PEAK_HEIGHT;
  std::uint32_t GRAVITY_RANGE;  // pixels
};

// Filled by LoadDefFile, which ends with CheckDefData comparing the areas with the scan size. The
// ranges of single keys are checked while reading; relations between fields are checked only
// afterwards.
struct DefData {
  std::uint32_t RES_X;
  std::uint32_t RES_Y;
  std::uint32_t LEFT;
  // Index 0 is the width and index 1 the height; CheckDefData measures the other areas against
  // them.
  std::uint32_t WIDTH_HEIGHT[2];
  // 1 or 2. With 1, the BASE_2 fields are still read, but their areas are not checked.
  std::uint32_t BASESCALE_COUNT;
  std::uint32_t TURN_VERT_SWITCH;
  std::uint32_t BASE_1_LEFT;
  std::uint32_t BASE_1_WIDTH;
  std::uint32_t BASE_2_LEFT;
  std::uint32_t BASE_2_WIDTH;
  std::uint32_t TARGET_LEFT;
  std::uint32_t TARGET_WIDTH;
  std::uint32_t LINE_LIMIT_BASE_1;
  std::uint32_t LINE_LIMIT_BASE_2;
  std::uint32_t LINE_LIMIT_TARGET;
  // At most 9000, which is 90 degrees.
  std::uint32_t ANGLE_LIMIT;  // hundredths of a degree
  SkewDetect BASE_1_DETECT;
  SkewDetect BASE_2_DETECT;
  SkewDetect TARGET_DETECT;
  std::uint32_t DETECT_X1_LEFT;
  std::uint32_t DETECT_X2_LEFT;
  std::uint32_t DETECT_Y1_TOP;
  std::uint32_t DETECT_Y2_TOP;
  std::uint32_t DETECT_WIDTH;
  std::uint32_t DETECT_Y1_HEIGHT;
  std::uint32_t DETECT_Y2_HEIGHT;
  std::uint32_t DIFF_LIMIT;  // pixels
  std::uint32_t BASE_1_AVERAGE_LEFT;
  std::uint32_t BASE_1_AVERAGE_WIDTH;
  std::uint32_t BASE_1_GRAVITY_TOP;
  std::uint32_t BASE_1_GRAVITY_RANGE;
  std::uint32_t BASE_2_AVERAGE_LEFT;
  std::uint32_t BASE_2_AVERAGE_WIDTH;
  std::uint32_t BASE_2_GRAVITY_TOP;
  std::uint32_t BASE_2_GRAVITY_RANGE;
  // From 1 to kMaxParts. The loader reads only this many entries of the AC arrays, so later
  // entries carry no loaded value.
  std::uint32_t AC_PART_CNT;
  std::uint32_t AC_AVERAGE_LEFT[kMaxParts];
  std::uint32_t AC_AVERAGE_WIDTH[kMaxParts];
  std::uint32_t AC_AVERAGE_TOP;
  std::uint32_t AC_AVERAGE_HEIGHT;
  std::uint32_t AC_GRAVITY_TOP;
  std::uint32_t AC_GRAVITY_RANGE;
  std::uint32_t DC_PART_CNT;
  std::uint32_t DC_AVERAGE_LEFT[kMaxParts];
  std::uint32_t DC_AVERAGE_WIDTH[kMaxParts];
  // One top for each DC part, whereas the AC parts share the single AC_AVERAGE_TOP.
  std::uint32_t DC_AVERAGE_TOP[kMaxParts];
  std::uint32_t DC_AVERAGE_HEIGHT;
  std::uint32_t DC_GRAVITY_TOP;
  std::uint32_t DC_GRAVITY_RANGE;
  std::uint32_t LIMIT_RANGE_BASE[2];
  std::uint32_t LIMIT_RANGE_AC[2];
  std::uint32_t LIMIT_RANGE_DC[2];
  std::uint32_t LOGICAL_MICRON_AC;
  std::uint32_t LOGICAL_MICRON_DC;
  std::uint32_t BASE_THINOUT_VALUE;
  std::uint32_t BASE_THRESHOLD[3];  // hundredths
  std::uint32_t BASE_PERMIT_RATE;   // per cent
  std::uint32_t TARGET_THINOUT_VALUE;
  std::uint32_t TARGET_THRESHOLD[3];
  std::uint32_t TARGET_PERMIT_RATE;
  std::uint32_t AC_REPEAT_CNT;
  std::uint32_t DC_REPEAT_CNT;
  std::uint32_t AC_RES;
  std::uint32_t DC_RES;
  std::uint32_t PF_ROLLER_STEP_RES;
  std::uint32_t PF_ROLLER_STEP_CNT;
  std::uint32_t AC_DIVISION_CNT;
  std::uint32_t DC_UNIT_DIVISION_100TH;
  std::uint32_t DC_PAT_DIV_CNT;
  // At most (AC_DIVISION_CNT - 1) / 2, so 12 divisions allow a range up to 5.
  std::uint32_t AC_MOVING_AVERAGE_RANGE;
  char ACTUAL_MEASURE_FILE[kParamText];
  // Read from the key LIMIT_RANGE_AC of section CORRECT. It is separate from LIMIT_RANGE_AC above,
  // which comes from section INTERVAL and, unlike this one, does not accept 0.
  std::uint32_t CORRECT_LIMIT_RANGE_AC[2];
  std::uint32_t CORRECT_LIMIT_RANGE_DC[2];
  std::uint32_t LOG_SWITCH;
  char LOG_FILE_PREFIX[kParamText];
  std::uint32_t BMP_SWITCH;
};

// Filled by LoadRidFile. The pairs hold left and top, or width and height, in that order.
struct RidData {
  std::uint32_t RES_X;
  std::uint32_t RES_Y;
  std::uint32_t LEFT_TOP[2];
  std::uint32_t WIDTH_HEIGHT[2];
  std::uint32_t TURN_SWITCH;
  std::uint32_t ANGLE_LIMIT;
  std::uint32_t DETECT_X1_LEFT;
  std::uint32_t DETECT_X2_LEFT;
  std::uint32_t DETECT_WIDTH_HEIGHT[2];
  std::uint32_t DETECT_TOP;
  std::uint32_t CONCENT_LIMIT;
  // The TRIM section's keys are plain LEFT_TOP and WIDTH_HEIGHT; the prefix keeps them apart from
  // the SCAN section's pair above.
  std::uint32_t TRIM_LEFT_TOP[2];
  std::uint32_t TRIM_WIDTH_HEIGHT[2];
  std::uint32_t BW_LIMIT;
  std::uint32_t STRLINE_BGN;
  std::uint32_t STRLINE_END;
  std::uint32_t LOG_SWITCH;
  std::uint32_t BMP_SWITCH;
};

// Ini has to be loaded before the others, since their file names are looked up through its tables.
struct ParamFile {
  IniData Ini;
  InfData Inf;
  DefData Def;
  RidData Rid;
};

}  // namespace scancorrect::shademapper
