#pragma once
// Variant tags and records of the factory and adjustment requests. Records
// travel as a variant's data block; all values are little-endian.
#include <cstddef>
#include <cstdint>

#include "common/module_path.h"
#include "common/paper_source.h"

// Request codes of the factory and adjustment family.
enum : std::uint32_t {
  ZEL_MC_REQ_FA_GET_NVRAM = 0x40004,
  ZEL_MC_REQ_FA_SET_NVRAM = 0x40005,
  ZEL_MC_REQ_FA_GET_NOZZLECHECKRESULT = 0x40006,
  ZEL_MC_REQ_FA_FILLUPINK = 0x40007,
  ZEL_MC_REQ_FA_SENSORCHECK = 0x40008,
  ZEL_MC_REQ_FA_ENCODERCOUNTCHECK = 0x40009,
  ZEL_MC_REQ_FA_SUCTIONFAN = 0x4000a,
  ZEL_MC_REQ_FA_MOTORCONTROL = 0x4000b,
  ZEL_MC_REQ_FA_CRCAPPING = 0x4000c,
  ZEL_MC_REQ_FA_ENCODERSCALEOILSTACKCHECK = 0x4000d,
  ZEL_MC_REQ_FA_DCMOTORMESUREMENT = 0x4000e,
  ZEL_MC_REQ_FA_AIDCHECKMODE = 0x4000f,
  ZEL_MC_REQ_FA_SET_HEATERPOWERFLG = 0x40010,
  ZEL_MC_REQ_FA_SET_DOORSENSORFLG = 0x40011,
  ZEL_MC_REQ_FA_GET_NVRAMALL = 0x40012,
  ZEL_MC_REQ_FA_GET_COUNTERINFO = 0x40013,
  ZEL_MC_REQ_FA_SET_COUNTERINFO = 0x40014,
  ZEL_MC_REQ_FA_GET_HISTORYINFO = 0x40015,
  ZEL_MC_REQ_FA_SET_HISTORYINFO = 0x40016,
  ZEL_MC_REQ_FA_SET_ADJUSTDATA = 0x40019,
  ZEL_MC_REQ_FA_GET_HEATERTEMPERTURE = 0x4001c,
  ZEL_MC_REQ_FA_GET_REPLACEMENTPARTSDATE = 0x4001d,
  ZEL_MC_REQ_FA_SET_REPLACEMENTPARTSDATE = 0x4001e,
  ZEL_MC_REQ_FA_GET_HEADDATA = 0x4001f,
  ZEL_MC_REQ_FA_SET_HEADDATA = 0x40020,
  ZEL_MC_REQ_FA_GET_NOTSPEWNOZZLERESULT = 0x40022,
  ZEL_MC_REQ_FA_GET_NVRAMDATA = 0x40023,
  ZEL_MC_REQ_FA_SET_NVRAMDATA = 0x40024,
  ZEL_MC_REQ_FA_INKDRAINANDCLEAN = 0x40025,
  ZEL_MC_REQ_FA_SET_FIRSTFILLINGFLAG = 0x40026,
  ZEL_MC_REQ_FA_GET_MEDIATABLEDATA_1 = 0x40027,
  ZEL_MC_REQ_FA_SET_MEDIATABLEDATA_1 = 0x40028,
  ZEL_MC_REQ_FA_GET_MEDIATABLEDATA_2 = 0x40029,
  ZEL_MC_REQ_FA_GET_MEDIATABLEDATA_3 = 0x4002a,
  ZEL_MC_REQ_FA_GET_ADJUSTCUTTER = 0x4002b,
  ZEL_MC_REQ_FA_SET_ADJUSTCUTTER = 0x4002c,
  ZEL_MC_REQ_FA_GET_ADJUSTSIDEPOS = 0x4002d,
  ZEL_MC_REQ_FA_SET_ADJUSTSIDEPOS = 0x4002e,
  ZEL_MC_REQ_FA_WRITEFIRMWARE = 0x4002f,
  ZEL_MC_REQ_FA_SET_NVRAMALL = 0x40030,
  ZEL_MC_REQ_FA_GET_PFECCENTRIC = 0x40031,
  ZEL_MC_REQ_FA_GET_SORTERFLG = 0x40032,
  ZEL_MC_REQ_FA_SET_SORTERFLG = 0x40033,
  ZEL_MC_REQ_FA_SET_FIRSTFILLINGCOUNTER = 0x40034,
  ZEL_MC_REQ_FA_SET_SERVICEMODE = 0x40035,
  ZEL_MC_REQ_FA_SET_PFSHMMODE = 0x40036,
  ZEL_MC_REQ_FA_GET_BUZZERMODE = 0x40037,
  ZEL_MC_REQ_FA_GET_HEADTEMPERATURE = 0x40038,
  ZEL_MC_REQ_FA_OPERATEHEATER = 0x40039,
  ZEL_MC_REQ_FA_SET_IOCHECKMODE = 0x4003a,
  ZEL_MC_REQ_FA_GET_SENSORINFO = 0x4003b,
  ZEL_MC_REQ_FA_GET_MEDIATABLEDATA_4 = 0x4003c,
  ZEL_MC_REQ_FA_SET_MEDIATABLEDATA_2 = 0x4003d,
  ZEL_MC_REQ_FA_GET_PRINTERINFOFIXED = 0x4003e,
  ZEL_MC_REQ_FA_GET_PANELMEDIASETTING = 0x4003f,
  ZEL_MC_REQ_FA_SET_PANELMEDIASETTING = 0x40040,
  ZEL_MC_REQ_FA_GET_MEDIATABLEDATA = 0x40041,
  ZEL_MC_REQ_FA_SET_MEDIATABLEDATA = 0x40042,
  ZEL_MC_REQ_FA_GET_AIDMODE = 0x40043,
  ZEL_MC_REQ_FA_HEADMAINTENANCE = 0x40044,
  ZEL_MC_REQ_FA_IGNORETOPCOVEROPEN = 0x40045,
};

// Variant tags of the family's records.
enum : std::uint32_t {
  ZELTag_MCRequest_GetNVRAM = 1000013,
  ZELTag_MCRequest_SetNVRAM = 1000016,
  ZELTag_MCRequest_Motor = 1000018,
  ZELTag_MCRequest_Counter = 1000019,
  ZELTag_MCRequest_AIDCheckMode = 1000020,
  ZELTag_MCRequest_DcMotorMesurement = 1000021,
  ZELTag_MCRequest_SetNVRAMInfo = 1000022,
  ZELTag_MCRequest_AdjustDataUpdateInfo = 1000024,
  ZELTag_MCRequest_HeadIDDataInfo = 1000025,
  ZELTag_MCRequest_HeadTemperature = 1000026,
  ZELTag_MCRequest_OperateHeater = 1000028,
  ZELTag_MCRequest_DelayOffsetData = 1000029,
  ZELTag_MCRequest_DelayOffsetDataRequest = 1000030,
  ZELTag_MCRequest_PrintTimingBidData = 1000031,
  ZELTag_MCRequest_PrintTimingBidDataRequest = 1000032,
  ZELTag_MCRequest_PrinterInfoFixed = 1000037,
  ZELTag_MCRequest_SetPanelLEDMediaInfo = 1000038,
  ZELTag_MCRequest_GetPanelLEDMediaInfo = 1000039,
  ZELTag_MCRequest_BPThicknessData = 1000041,
  ZELTag_MCRequest_BPThicknessDataRequest = 1000040,
  ZELTag_MCRequest_WidthSourceData = 1000043,
  ZELTag_MCRequest_WidthSourceDataRequest = 1000042,
  ZELTag_MCRequest_WidthData = 1000045,
  ZELTag_MCRequest_WidthDataRequest = 1000044,
  ZELTag_MCRequest_HeadMaintenance = 1000048,
};

// Unnamed maintenance records the family fills: the heater temperature (one
// int) and the sensor information (16 bytes).
inline constexpr std::uint32_t kTagHeaterTemperature = 7160;
inline constexpr std::uint32_t kTagSensorInfo = 7440;

// NVRAM address space.
inline constexpr std::uint32_t NVRAM_Adder_Start = 0x0000;
inline constexpr std::uint32_t NVRAM_Adder_End = 0x2FFF;
inline constexpr std::uint32_t kNvramSize = NVRAM_Adder_End + 1;
// Characters of a whole-NVRAM text: two hexadecimal digits per byte.
inline constexpr std::uint32_t kNvramTextLength = 2 * kNvramSize;

// Paper sources, print qualities and directions of the media tables.
enum : std::int32_t {
  PRINTER_PAPERSOURCE_MAX = 2,
  ZEL_PANEL_LED_MAX = 4,
  ZELSS_OutWard = 0,
  ZELSS_HomeWard = 1,
};

#pragma pack(push, 1)

// {word address; byte count}: an NVRAM range to read.
struct SZELMCGetNVRAM {
  std::uint16_t address;
  std::uint8_t count;
};

// {word address; byte count; count data bytes}: an NVRAM range to write.
struct SZELMCSetNVRAMHeader {
  std::uint16_t address;
  std::uint8_t count;
};

#pragma pack(pop)

static_assert(sizeof(SZELMCGetNVRAM) == 3);
static_assert(sizeof(SZELMCSetNVRAMHeader) == 3);

struct SZELMCCounter {
  std::int32_t kind;
  std::int32_t value;
};
static_assert(sizeof(SZELMCCounter) == 8);

// The item number; the item's value bytes follow at offset 4.
struct SZELMCSetNVRAMInfoHeader {
  std::uint32_t item;
};
static_assert(sizeof(SZELMCSetNVRAMInfoHeader) == 4);

struct SZELMCReplacementPartsInfo {
  std::int32_t part;
  std::int32_t spare;
  std::int64_t time;  // seconds since 1970-01-01 00:00 UTC
};
static_assert(sizeof(SZELMCReplacementPartsInfo) == 16);
static_assert(offsetof(SZELMCReplacementPartsInfo, time) == 8);

struct SZELMCSideLocateAdjustInfo {
  std::int32_t first;
  std::int32_t second;
};
static_assert(sizeof(SZELMCSideLocateAdjustInfo) == 8);

inline constexpr int kNozzleResultCount = 12;

struct SZELMCMotor {
  std::int32_t motor;
  std::int32_t action;
  std::int32_t value;
};
static_assert(sizeof(SZELMCMotor) == 12);

struct SZELMCAIDCheckMode {
  std::int32_t m1, m2, m3, m4;
};
static_assert(sizeof(SZELMCAIDCheckMode) == 16);

struct SZELMCDcMotorMesurement {
  std::int32_t m1, m2, m3;
};
static_assert(sizeof(SZELMCDcMotorMesurement) == 12);

// Head data to write: the data stays the caller's (this record only crosses
// within the process).
struct SZELMCHeadIDDataInfo {
  std::uint8_t head;
  const void* data;
  std::int32_t size;
};
static_assert(offsetof(SZELMCHeadIDDataInfo, data) == sizeof(void*));
inline constexpr std::uint32_t kHeadDataSize = 48;

struct SZELMCHeadTemperature {
  std::int32_t value[6];
};
static_assert(sizeof(SZELMCHeadTemperature) == 24);

// {int operation; byte value}; callers send the 8-byte aligned form.
struct SZELMCOperateHeater {
  std::int32_t operation;
  std::uint8_t value;
};
static_assert(offsetof(SZELMCOperateHeater, value) == 4);

// {int mode; byte d2; byte d3}.
struct SZELMCHeadMaintenance {
  std::int32_t mode;
  std::uint8_t d2;
  std::uint8_t d3;
};
static_assert(offsetof(SZELMCHeadMaintenance, d2) == 4 && offsetof(SZELMCHeadMaintenance, d3) == 5);

inline constexpr std::size_t kSensorInfoSize = 16;
inline constexpr std::size_t kSensorInfoData = 8;

// Adjustment data transfer.
inline constexpr std::size_t kAdjustPathChars = 1024;
struct SZELMCAdjustDataUpdateInfo {
  std::uint64_t value;  // high 32 bits: the flash block number
  std::int32_t kind;    // 0 fixed-address data, 1 correction data, 2 block data
  char16_t install_program[3][kAdjustPathChars];
  char16_t data_file[kAdjustPathChars];
  char16_t second_data_file[kAdjustPathChars];
  std::uint8_t unused[4];
};
static_assert(sizeof(SZELMCAdjustDataUpdateInfo) == 10256);
static_assert(offsetof(SZELMCAdjustDataUpdateInfo, kind) == 8);
static_assert(offsetof(SZELMCAdjustDataUpdateInfo, install_program) == 12);
static_assert(offsetof(SZELMCAdjustDataUpdateInfo, data_file) == 6156);
static_assert(offsetof(SZELMCAdjustDataUpdateInfo, second_data_file) == 8204);

// Media adjustment tables. key: high 32 bits the media's table index, low
// byte the printer's media code.
struct SZELMCDelayOffsetDataRequest {
  std::uint64_t key;
  std::int32_t quality;
  std::int32_t direction;
};
static_assert(sizeof(SZELMCDelayOffsetDataRequest) == 16);

struct SZELMCDelayOffsetData {
  std::uint64_t key;
  std::int32_t quality;
  std::int32_t direction;
  std::int32_t value[6];
};
static_assert(sizeof(SZELMCDelayOffsetData) == 40);

struct SZELMCPrintTimingBidDataRequest {
  std::uint64_t key;
  std::int32_t quality;
  std::int32_t spare;
};
static_assert(sizeof(SZELMCPrintTimingBidDataRequest) == 16);

struct SZELMCPrintTimingBidData {
  std::uint64_t key;
  std::int32_t quality;
  std::int32_t spare;
  std::int32_t value;
  std::int32_t pad;
};
static_assert(sizeof(SZELMCPrintTimingBidData) == 24);

struct SZELMCBPThicknessDataRequest {
  std::uint64_t key;
};
static_assert(sizeof(SZELMCBPThicknessDataRequest) == 8);

struct SZELMCBPThicknessData {
  std::uint64_t key;
  std::uint8_t step1;
  std::uint8_t step2;
  std::uint8_t zero[6];
};
static_assert(sizeof(SZELMCBPThicknessData) == 16);

struct SZELMCWidthSourceDataRequest {
  std::uint64_t key;
  std::int32_t width;
  std::int32_t source;
};
static_assert(sizeof(SZELMCWidthSourceDataRequest) == 16);

struct SZELMCWidthSourceData {
  std::uint64_t key;
  std::int32_t width;
  std::int32_t source;
  std::int32_t value;
  std::int32_t pad;
};
static_assert(sizeof(SZELMCWidthSourceData) == 24);

struct SZELMCWidthDataRequest {
  std::uint64_t key;
  std::int32_t width;
  std::int32_t spare;
};
static_assert(sizeof(SZELMCWidthDataRequest) == 16);

struct SZELMCWidthData {
  std::uint64_t key;
  std::int32_t width;
  std::int32_t spare;
  std::int32_t value;
  std::int32_t pad;
};
static_assert(sizeof(SZELMCWidthData) == 24);
static_assert(offsetof(SZELMCWidthData, value) == 16);

// Panel media: one entry per panel LED.
struct SZELMCPanelMediaEntry {
  std::int32_t valid;
  std::int32_t reserved1;
  std::int32_t media;
  std::int32_t reserved2;
};
static_assert(sizeof(SZELMCPanelMediaEntry) == 16);

struct SZELMCSetPanelLEDMediaInfo {
  std::int32_t source;  // 0, 1 or 127
  std::int32_t led;     // 0-3 (low 16 bits)
  std::int32_t media;
};
static_assert(sizeof(SZELMCSetPanelLEDMediaInfo) == 12);

inline constexpr int kPanelLedCount = PRINTER_PAPERSOURCE_MAX * ZEL_PANEL_LED_MAX;

struct SZELMCPrinterInfoFixed {
  std::int32_t fixed;  // 1 fixed, 0 not, -1 unknown
  std::int32_t reserved;
  SZELMCPanelMediaEntry media[kPanelLedCount];
};
static_assert(sizeof(SZELMCPrinterInfoFixed) == 136);
static_assert(offsetof(SZELMCPrinterInfoFixed, media) == 8);
