#include "driver/support/record_convert.h"

#include <algorithm>
#include <cstring>

#include "driver/settings/data.h"

namespace {

constexpr std::uint32_t kSpecVersion = 64, kDriverVersion = 66, kSize = 68, kDriverExtra = 70;
constexpr std::uint32_t kPublic = 220, kPrivate = 988;

std::uint16_t Word(const void* record, std::uint32_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, static_cast<const std::uint8_t*>(record) + at, 2);
  return v;
}
void PutWord(void* record, std::uint32_t at, std::uint16_t v) {
  std::memcpy(static_cast<std::uint8_t*>(record) + at, &v, 2);
}

}  // namespace

std::int32_t ConvertSettingsRecord(const void* source, void* target) {
  if (!source || !target || Word(source, kDriverVersion) != Word(target, kDriverVersion)) return -1;
  const std::uint16_t size = Word(target, kSize), extra = Word(target, kDriverExtra);
  const std::uint16_t driver_version = Word(target, kDriverVersion);
  std::uint16_t spec = Word(target, kSpecVersion);
  if (size == 188) spec = 0x320;
  else if (size == 220) spec = 0x401;
  const std::uint32_t public_bytes = std::min(Word(source, kSize), size);
  std::memmove(target, source, public_bytes);
  PutWord(target, kSpecVersion, spec);
  PutWord(target, kDriverVersion, driver_version);
  PutWord(target, kSize, size);
  PutWord(target, kDriverExtra, extra);
  const std::uint32_t private_bytes = std::min(Word(source, kDriverExtra), extra);
  std::memmove(static_cast<std::uint8_t*>(target) + size, static_cast<const std::uint8_t*>(source) + Word(source, kSize),
               private_bytes);
  return static_cast<std::int32_t>(public_bytes + private_bytes);
}

std::vector<std::uint8_t> HeldRecord(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> record(kPublic + kPrivate, 0);
  if (!bytes.empty()) std::memcpy(record.data(), bytes.data(), std::min<std::size_t>(bytes.size(), record.size()));
  if (bytes.size() < kSize + 2) return record;
  const std::size_t held = std::min<std::size_t>(bytes.size(), record.size());
  const auto size = static_cast<std::uint16_t>(std::min<std::size_t>(Word(record.data(), kSize), held));
  const auto extra = static_cast<std::uint16_t>(std::min<std::size_t>(Word(record.data(), kDriverExtra), held - size));
  PutWord(record.data(), kSize, size);
  PutWord(record.data(), kDriverExtra, extra);
  return record;
}

// The settings model's standard merge; a record too short to hold its
// header is refused.
int MergeApplicationRecord(CData* settings, const void* record) {
  if (!settings || !record) return 0;
  if (Word(record, kSize) <= 64) return 0;
  return settings->MergeDevModeAndResolve(record);
}
