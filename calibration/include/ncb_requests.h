#pragma once
// Records that the calibration wizard hands to the calibration plug-ins
// (ChartMaker, CalibBuilder, MeterBridge). They stay inside one process (the
// plug-ins are loaded into the caller), so they are plain typed records with
// native pointers; only the field order and meaning are shared.
#include <cstdint>

// Names one input of a calibration call: a block of UTF-16LE text in memory
// (kind 0) or a UTF-16 path (any other kind).
struct NCBDataRef {
  std::uint8_t kind;      // 0: memory block; other: path
  std::uint8_t reserved;  // 0
  std::uint32_t length;   // bytes of the block, or of the path without its NUL
  const void* data;       // the block or the NUL-terminated path
};

// The chart information block: which chart, for which instrument. Head of
// the chart request and a block of the measurement request.
struct NCBChartInfo {
  std::uint16_t ChartType;        // 0
  std::uint16_t ChartVariant;     // 1 to 3
  std::uint16_t ChartSubVariant;  // 1 or 2
  std::uint16_t ChartKind;        // 1 gradation, 2 base, 3 calibration, 4 check chart
  std::uint16_t ResolutionX;      // 720 or 1440
  std::uint16_t ResolutionY;      // 720 or 1440
  char16_t DeviceName[64];        // "i1", "i1(UV Cut)", "i1iSis", "i1Pro2"
  std::uint16_t PageNumber;       // 1 to 9
  std::uint16_t Copies;           // 1 to 10
};
static_assert(sizeof(NCBChartInfo) == 144, "chart information block holds no pointer");

struct NCBChartRequest {
  NCBChartInfo ChartInfo;
  NCBDataRef BaseChartRef;     // path of the base chart TIFF
  NCBDataRef GradationRef;     // gradation file
  NCBDataRef TiffSettingsRef;  // chart settings file
  NCBDataRef TiffLibraryRef;   // path of the TIFF library
  char16_t PrinterSerial[33];
  char16_t PresetId[32];
  const char16_t* InfoText;  // NUL-terminated information text
};

// The head both calibration requests share.
struct NCBCalibData {
  std::uint16_t ChartType;
  std::uint16_t ChartVariant;
  std::uint16_t ChartSubVariant;
  std::uint16_t InkStepCounts[16];  // per ink, levels on the chart counting paper
  NCBDataRef GradationRef;
  NCBDataRef TargetLabRef;
  NCBDataRef MeasuredLabRef;
  std::uint32_t ColorimetryMethod;  // 1: paper-white adaptation
};

struct NCBCheckRequest {
  NCBCalibData CalibData;
  std::uint32_t DeltaEMethod;  // 1: CIEDE2000, other: CIE76
};

struct NCBCalibRequest {
  NCBCalibData CalibData;
  std::uint16_t MinStepCount;
  std::uint32_t InkTopEnabled;
  std::uint16_t EncodeScaleLow;
  std::uint16_t EncodeScaleHigh;
  std::uint16_t InkTopStart[16];
  std::uint16_t InkTopEnd[16];
  std::uint16_t InkTopThreshold[16];
  std::uint32_t InkLimitEnabled;
  std::uint16_t LutInputScale;
  std::uint16_t TotalInkLimit;
  double DotAmountDivisor;
  double DotAmountWeights[16][3];
  NCBDataRef DotLutRef;
  NCBDataRef ColorLutRef;
  std::uint32_t ExtendedEnabled;
  std::uint16_t reserved;
  NCBDataRef ExtendedOutputRef;
  NCBDataRef ConvertParamRef;
  std::uint16_t HeaderExtraLength;
  const void* HeaderExtraData;
};

// The measurement request: filled by the host, passed with every command of
// MeterBridge's entry and written by both sides. The value sets (A, B, C)
// are the library's, allocated by DO_PREPARE and freed by DO_FINISH.
constexpr std::uint32_t kNCQMagic = 0x45634B79;
constexpr std::uint16_t kNCQVersion = 272;

struct NCQRequest {
  std::uint32_t Magic;              // kNCQMagic
  std::uint16_t Version;            // kNCQVersion
  std::uint32_t ColorimetryMethod;  // 1: Lab (3 numbers a patch); 0: spectral (36)
  std::uint8_t LiveMeasurement;     // 0: demo mode
  std::uint8_t CheckMeasuredValues;
  std::uint8_t AllowDifferentIdentify;
  std::uint8_t reserved0;
  void* OwnerWindow;                 // owner of the library's dialogs
  std::int32_t HostGeometry[4];      // left, top, right, bottom
  std::uint32_t reserved1;
  NCBChartInfo ChartInfo;            // ChartType to Copies
  char16_t PresetId[32];             // "P" and three lower-case hex digits
  char16_t PrinterSerial[33];
  NCBDataRef TiffSettingsRef;
  NCBDataRef GradationRef;
  NCBDataRef TargetMeasureRef;       // not valid: targets from the model
  NCBDataRef MeasureFileRef;         // the path DO_FILEOUT writes
  std::uint32_t GradationKind;       // set A: 2
  std::uint32_t GradationCount;
  std::uint32_t GradationValues;
  float** GradationData;
  std::uint32_t TargetKind;          // set B: 1 Lab, 0 spectral
  std::uint32_t TargetCount;
  std::uint32_t TargetValues;
  float** TargetData;
  std::uint32_t MeasuredKind;        // set C: ColorimetryMethod
  std::uint32_t MeasuredCount;
  std::uint32_t MeasuredValues;
  float** MeasuredData;
  std::uint32_t TemperatureUnit;     // low byte not 0: Celsius
  std::uint16_t reserved2;
  std::int16_t Temperature;
  std::uint16_t Humidity;
  NCBDataRef ExtensionRef;           // i1iSis only
  std::uint32_t DetailFlags;
  std::uint16_t FilterKind;          // 1 no filter, 2 UV cut
  std::uint16_t reserved3;
  float HueAngleLimit;
  float ColorDifferenceLimit;
  float WorstDifference;
  char16_t Language[3];
  char16_t Country[3];
  char16_t ImageFolder[260];
  char16_t ResourceFolder[260];
  char16_t ResourceFile[260];
};

enum NCQCommand : std::int32_t {
  DO_PARAMETER = 1,
  DO_PREPARE = 2,
  DO_START = 3,
  DO_FILEOUT = 4,
  DO_FINISH = 5,
};

// Exports of the plug-ins, as the host binds them by name.
extern "C" {
using NCBQueryChartNumFn = int (*)(const NCBDataRef* gradation, const NCBDataRef* settings, int* pages);
using NCBMakeChartFn = int (*)(const NCBChartRequest* request, const char16_t* output_path);
using NCBCreateCalibFn = int (*)(const NCBCalibRequest* request, const char16_t* output_path);
using NCBCheckCalibFn = int (*)(const NCBCheckRequest* request, double* result);
using NCQEntryFn = int (*)(std::int32_t command, NCQRequest* request);
}
