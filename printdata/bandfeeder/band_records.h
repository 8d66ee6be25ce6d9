#pragma once
// Records the print server hands to BandFeeder for a job, for each page and
// for each band, and the library's five entry points; the print server and
// BandFeeder both include this header. They stay inside the process, so
// pointers are native.
// Allocated parts (BRS data, narrow texts) are made with NewBandText and
// new BRSDATA and given back with ReleaseBandText and ReleaseBrsData.
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

struct BandPoint {
  std::int32_t x;
  std::int32_t y;
};

struct BRSDATA {
  std::int32_t version;
  char* lpszBRS_File;
  char* lpszCalibFile;
};

struct ML_INFOSTRUCT {
  std::int32_t version;
  std::int32_t dtc_param_version;
  std::int32_t fl_exec_flag;
  std::int32_t mc1_param_version;
  std::int32_t pp_feed_correct_value;
  std::int32_t atc_start_value;
  std::int32_t atc_stop1_value;
  std::int32_t atc_stop2_value;
  std::int32_t pp_thick_value;
  std::int32_t vacume_fan_duty;
  std::int32_t skew_reduction_num;
  std::int32_t mc2_param_version;
  std::int32_t cvp_exec_flag;
  std::int32_t decal_position;
  std::int32_t cut_image_length;
  std::int32_t next_sorter_tray_num;
};

// Bytes written unchanged at the end of the job-start remote block.
struct BandExtraBytes {
  const std::uint8_t* data;
  std::int32_t length;
};

// Paper path of the job: mode 1 or 2 feeds the remote paper-path code.
struct BandPaperPath {
  std::uint16_t version;  // 1
  std::uint16_t mode;
};

// Adjustment values; each counts only with its validity bit.
struct BandAdjustment {
  std::uint16_t version;  // 1 or 2
  std::uint16_t reserved1;
  std::uint32_t valid;     // bits 0 (A), 1 (B), 4 (C), 5 (D), 7 (E), 8 (F)
  std::int32_t value_a;    // halftoning scale value
  std::int16_t value_b;    // remote code 0x82
  std::uint16_t reserved2[2];
  std::uint16_t value_c;   // remote code 5
  std::uint32_t value_d;   // selector 14
  std::uint16_t reserved3;
  std::uint16_t value_e;   // since version 2: unidirectional, remote code 1
  std::uint16_t value_f;   // since version 2: remote code 0x85
  std::uint16_t reserved4;
};

struct BandText {
  const char* text;
  std::int32_t length;
};

// Job texts and selector bytes.
struct BandJobInfo {
  std::uint16_t version;  // 1 to 3
  std::uint16_t reserved;
  const std::uint8_t* selectors;
  std::int32_t selector_count;  // 1 to 7 count
  BandText ju;
  BandText js;
  BandText jh;                  // since version 2
  std::int32_t jh_value1;       // since version 2
  std::int32_t jh_value2;       // since version 2
  BandText hd1;                 // since version 3
  BandText hd2;                 // since version 3
};

// Print area handed to the raster writer with ex_option bits 10 or 16.
struct BandPrintArea {
  std::int32_t unused[3];
  std::int32_t width;
  std::int32_t height;
  std::int32_t offset_x;
  std::int32_t offset_y;
};

struct BandHeadOption {
  std::uint32_t version;  // 1
  const std::uint8_t* bytes;  // [0]: 0 none, 1 bytes[1] goes to the raster writer
};

// Job record. Fields a caller's version lacks are defaulted on upgrade;
// the comments give the version that brings a field.
struct PRTSTRUCT3 {
  std::uint16_t version;
  std::uint16_t wPadding1;
  std::int32_t src_format;
  std::int32_t prt_format;
  BandPoint src_resolution;
  BandPoint prt_resolution;
  BandPoint src_paper_size;
  BandPoint src_print_area;
  BandPoint src_print_area_ex;
  BandPoint src_margin;
  std::int32_t media_type;
  std::int32_t bit_p_color;
  std::int32_t num_copy;
  std::uint32_t mw_type;
  std::uint32_t ex_option;
  std::int32_t printer_ID;
  std::int32_t bin_ID;
  std::int32_t paper_ID;
  std::int16_t head_ID;
  std::uint16_t wPadding2;
  const BandExtraBytes* lpExtraJobStart;  // 2
  std::int32_t lut_format;                // 3
  const BandPaperPath* lpPaperPath;       // 3
  std::int32_t option_value;              // 4
  const char* lpszHeadOffset;             // 4
  const BandAdjustment* lpAdjustment;     // 4
  const BandJobInfo* lpJobInfo;           // 4
  const BandPrintArea* lpPrintArea;       // 5
  std::int32_t out_tray_ID;               // 6
  const BandHeadOption* lpHeadOption;     // 7
  std::uint32_t ex_option2;               // 7
  char* lpszHMM_File;                     // 8
  BRSDATA* lpBRSData;                     // 9
  std::int32_t raster_specification;      // 10
  ML_INFOSTRUCT* lpML_InfoStruct;         // 100
  std::int32_t output_bit_per_color_HT;   // 100
};

// Back-print data of a page: data_num lines, each with its length and its
// byte commands.
struct CVPDATA {
  std::int32_t version;   // 1
  std::int32_t data_num;  // 2
  std::uint32_t* data_length;
  char** lpszCvpString;
};

struct ML_PAGEINFOSTRUCT {
  std::int32_t version;
  std::int32_t page_length;           // sent as the tray (g) command
  std::int32_t next_sorter_tray_num;  // sent as the tray (T) command
  CVPDATA* lpCvpData;                 // back-print data of the page, or null
};

// Output values of the halftoning: count, then nine values.
struct BandOutputValues {
  std::int32_t count;
  std::int32_t values[9];
};

// Page record.
struct HTSTRUCT3 {
  std::uint16_t version;
  std::uint16_t wPadding1;
  std::int32_t color_correction;
  std::int32_t doRotation;
  std::int32_t halftone_type;
  std::int32_t brightness;
  std::int32_t contrast;
  std::int32_t saturation;
  std::int32_t r_strength;
  std::int32_t g_strength;
  std::int32_t b_strength;
  std::int32_t gamma;
  std::int32_t OsCMM;
  void* lpCalibratePro;                   // halftoning tag 512
  char* lpSMBCalibrate_Tbl;               // registry key of the tone curve
  void* lpCalibrateData;                  // 2: halftoning tag 513
  void* lpHalftoneData;                   // 3: halftoning tag 514
  char* lpszCalibrationFile;              // 3: its contents go as tag 560
  const BandOutputValues* lpOutputValues; // 3
  ML_PAGEINFOSTRUCT* lpML_PageInfoStruct; // 100
};

// Options of a job, kept by the caller for the job's life.
// The output callback gets every finished block of the job stream, in
// order, on the caller's thread; it answers 1 when it took the block.
using BandOutputCallback = std::uint8_t (*)(void* hParam, const void* data, std::uint32_t length);
struct OPTSTRUCT {
  char* lpszHT_File;
  char* lpszMW_File;
  char** lppszRsc_File;
  std::int32_t nRscFileCount;
  BandOutputCallback lpfnOutput;
  void* hParam;
};

// Rectangles in source pixels; right and bottom are exclusive.
struct BandRect {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

// A band's pixels: lines of bytes_per_line bytes from bits on.
struct BandBitmap {
  std::int32_t bytes_per_line;
  const std::uint8_t* bits;
};

struct BandNumber {
  std::uint16_t band;  // from 0 in every page
  std::uint16_t reserved1;
  std::int32_t reserved2;
  std::int32_t border;  // width of a frame around the image, 0 normally
};

// Argument of the page end. The print server ends the printed sheet with
// every page: {1, 0, 1}.
struct PageEndRecord {
  std::uint32_t reserved;   // 1; kept, read by nothing
  std::uint32_t bAbort;     // not 0: abandon the page
  std::uint32_t bEndSheet;  // 0: the next page continues the same sheet
};

// The library's entry points, taken by these names.
inline constexpr const char* kBandInitJobName = "ZEL_QM_InitJob";
inline constexpr const char* kBandInitPageName = "ZEL_QM_InitPage";
inline constexpr const char* kBandOutName = "ZEL_QM_BandOut";
inline constexpr const char* kBandTerminatePageName = "ZEL_QM_TerminatePage";
inline constexpr const char* kBandDestroyJobName = "ZEL_QM_DestroyJob";
using BandInitJobFn = std::int32_t (*)(void** job, const PRTSTRUCT3* record, const OPTSTRUCT* options);
using BandInitPageFn = std::int32_t (*)(void* job, const HTSTRUCT3* record);
using BandOutFn = std::int32_t (*)(void* job, const BandRect* clip, const BandBitmap* bitmap,
                                   const BandBitmap* second, const BandRect* band, const BandNumber* number);
using BandTerminatePageFn = std::int32_t (*)(void* job, const PageEndRecord* end);
using BandDestroyJobFn = std::int32_t (*)(void* job);

// Codes of the library.
inline constexpr std::int32_t kBandUnreadable = -1;
inline constexpr std::int32_t kBandWrongState = -2;
inline constexpr std::int32_t kBandNoMemory = -4;
inline constexpr std::int32_t kBandNullJob = -5;

// Mode bits of PRTSTRUCT3::mw_type.
inline constexpr std::uint32_t kMwMicroweave = 0x1;
inline constexpr std::uint32_t kMwMicroweaveH = 0x2;
inline constexpr std::uint32_t kMwBidirectional = 0x4;
inline constexpr std::uint32_t kMwPrintCorrection = 0x100;

// A terminated copy of the text; null when memory runs out.
inline char* NewBandText(std::string_view text) {
  char* p = new (std::nothrow) char[text.size() + 1];
  if (!p) return nullptr;
  std::memcpy(p, text.data(), text.size());
  p[text.size()] = '\0';
  return p;
}

inline void ReleaseBandText(char* text) { delete[] text; }

inline void ReleaseBrsData(BRSDATA* data) {
  if (!data) return;
  ReleaseBandText(data->lpszBRS_File);
  ReleaseBandText(data->lpszCalibFile);
  delete data;
}
