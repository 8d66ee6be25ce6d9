#pragma once
// The records of the driver-data command API as they lie in the calling
// application's memory: the application record's fields, the driver
// information record and the records of the commands. All little-endian
// and packed; the application's memory is read and written through
// memcpy only (it need not be aligned).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "driver/settings/devmode_fields.h"

namespace zel::drvdata {

// The application record (64-bit layout).
inline constexpr std::size_t kSizeField = 130;         // unsigned 16-bit
inline constexpr std::size_t kModelNameField = 136;    // ANSI, 32 bytes read
inline constexpr std::size_t kModelNameBytes = 32;
inline constexpr std::size_t kPrinterNameField = 646;  // ANSI, 260 bytes
inline constexpr std::size_t kPrinterNameBytes = 260;
inline constexpr std::size_t kCacheField = 912;        // pointer-wide handle
inline constexpr std::size_t kCacheRecordSize = 1184;  // smallest record with the cache field
// The settings record must not start over the fields read above.
inline constexpr std::size_t kLowestSettingsOffset = kPrinterNameField + kPrinterNameBytes;
inline constexpr std::size_t kSettingsRecordBytes = kDevModeSize;

// Result codes of the data calls.
inline constexpr int kDone = 0;
inline constexpr int kNotOffered = -1;
inline constexpr int kBadArgument = -2;
inline constexpr int kOutOfMemory = -5;
inline constexpr int kLookupFailed = -7;
inline constexpr int kNotExpressible = -9;

#pragma pack(push, 1)

struct DriverInfoRecord {
  std::uint16_t size;
  char model[32];
  std::uint8_t rest[14];
};

struct ValueList {
  std::uint16_t count;
  std::uint16_t width;
  std::uint8_t padding[4];
  void* array;
};

struct PaperSizeSet {
  std::int16_t width;
  std::int16_t length;
  std::uint16_t paper_id;
};

struct PaperGeometry {
  std::int16_t paper_width;
  std::int16_t paper_length;
  std::int16_t printable_width;
  std::int16_t printable_length;
  std::int16_t left;
  std::int16_t top;
  std::uint16_t paper_id;
};

// The array pointer lies unaligned at 10: kept as bytes.
struct PaperLimits {
  std::int16_t largest_width;
  std::int16_t largest_length;
  std::int16_t smallest_width;
  std::int16_t smallest_length;
  std::uint16_t count;
  std::uint8_t array[sizeof(void*)];
};

struct PaperSizeSetEx {
  std::int32_t version;
  std::int32_t size;
  std::int32_t width;
  std::int32_t length;
  std::int32_t paper_id;
};

struct PaperGeometryEx {
  std::int32_t version;
  std::int32_t size;
  std::int32_t paper_width;
  std::int32_t paper_length;
  std::int32_t printable_width;
  std::int32_t printable_length;
  std::int32_t left;
  std::int32_t top;
  std::int32_t paper_id;
};

struct PaperLimitsEx {
  std::int32_t version;
  std::int32_t size;
  std::int32_t largest_width;
  std::int32_t largest_length;
  std::int32_t smallest_width;
  std::int32_t smallest_length;
  std::int32_t count;
  std::uint8_t padding[4];
  void* array;
};

struct AutoModeRecord {
  std::int16_t on;
  std::int16_t level;
  std::int16_t media;
  std::int16_t colour;
};

struct StringRequest {
  std::int32_t version;
  std::int32_t size;
  std::int32_t buffer_size;
  std::int32_t kind;
  std::int32_t id;
  std::uint8_t padding[4];
  void* buffer;
};

struct InkInfoRecord {
  std::int32_t version;
  std::int32_t size;
  std::int32_t media;
  std::int32_t model_code;
  std::int32_t value348;
  std::int32_t zero;
};

struct RenderInfoRecord {
  std::int32_t version;
  std::int32_t size;
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
  std::int32_t second_x;
  std::int32_t second_y;
  std::int32_t resolution_x;
  std::int32_t resolution_y;
  std::uint8_t rest[8];
};

#pragma pack(pop)

static_assert(sizeof(DriverInfoRecord) == 48 && offsetof(DriverInfoRecord, model) == 2);
static_assert(sizeof(ValueList) == 16 && offsetof(ValueList, width) == 2 && offsetof(ValueList, array) == 8);
static_assert(sizeof(PaperSizeSet) == 6 && offsetof(PaperSizeSet, paper_id) == 4);
static_assert(sizeof(PaperGeometry) == 14 && offsetof(PaperGeometry, top) == 10 &&
              offsetof(PaperGeometry, paper_id) == 12);
static_assert(sizeof(PaperLimits) == 18 && offsetof(PaperLimits, count) == 8 && offsetof(PaperLimits, array) == 10);
static_assert(sizeof(PaperSizeSetEx) == 20 && offsetof(PaperSizeSetEx, paper_id) == 16);
static_assert(sizeof(PaperGeometryEx) == 36 && offsetof(PaperGeometryEx, paper_id) == 32);
static_assert(sizeof(PaperLimitsEx) == 40 && offsetof(PaperLimitsEx, count) == 24 &&
              offsetof(PaperLimitsEx, array) == 32);
static_assert(sizeof(AutoModeRecord) == 8 && offsetof(AutoModeRecord, colour) == 6);
static_assert(sizeof(StringRequest) == 32 && offsetof(StringRequest, kind) == 12 && offsetof(StringRequest, id) == 16 &&
              offsetof(StringRequest, buffer) == 24);
static_assert(sizeof(InkInfoRecord) == 24 && offsetof(InkInfoRecord, value348) == 16);
static_assert(sizeof(RenderInfoRecord) == 48 && offsetof(RenderInfoRecord, x) == 8 &&
              offsetof(RenderInfoRecord, second_x) == 24 && offsetof(RenderInfoRecord, resolution_x) == 32);

// A record of the caller's memory, read and written whole.
template <typename T>
T LoadRecord(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}
template <typename T>
void StoreRecord(void* at, const T& value) {
  std::memcpy(at, &value, sizeof value);
}

inline void* PaperLimitsArray(const PaperLimits& limits) {
  void* array;
  std::memcpy(&array, limits.array, sizeof array);
  return array;
}

}  // namespace zel::drvdata
