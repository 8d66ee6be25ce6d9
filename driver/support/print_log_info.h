#pragma once
// The print-log facts of a job's settings for the driver's other modules:
// nine bytes, each 0 or 1 (mode class and source variant 0 to 5 and 0 to
// 3), 2 where the fill stopped.
#include <cstdint>

class CData;

struct PrintLogInfo {
  std::uint8_t mode_class;
  std::uint8_t source_variant;
  std::uint8_t option370;
  std::uint8_t class_toggle;
  std::uint8_t flag_f;
  std::uint8_t flag_f_differs;
  std::uint8_t mirrored;
  std::uint8_t fourth_toggle;
  std::uint8_t print_log;
};
static_assert(sizeof(PrintLogInfo) == 9);

class CPrintLogInfo {
 public:
  static constexpr std::int32_t kInvalidArg = static_cast<std::int32_t>(0x80070057);
  static constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005);

  explicit CPrintLogInfo(CData* settings) : settings_(settings) {}
  virtual ~CPrintLogInfo() = default;
  CPrintLogInfo(const CPrintLogInfo&) = delete;
  CPrintLogInfo& operator=(const CPrintLogInfo&) = delete;

  // 0; kInvalidArg without out; kFail without settings or when a lookup
  // fails (the bytes not reached stay 2).
  std::int32_t Fill(PrintLogInfo* out) const;

 private:
  CData* settings_;
};
