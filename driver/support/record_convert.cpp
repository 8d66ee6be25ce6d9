/*
 * Carries settings records across size differences, relying on the size words in their headers.
 * ConvertSettingsRecord fits one record into another's layout, the held-part functions bring a
 * record of uncertain length into a buffer of known size, and MergeApplicationRecord hands a
 * record on to the settings object. The functions share no state.
 */
#include "driver/support/record_convert.h"

#include <algorithm>
#include <cstring>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"

using zel::drv::ReadField;
using zel::drv::WriteField;

namespace {

constexpr std::uint32_t kSpecVersion = 64, kDriverVersion = 66, kSize = 68, kDriverExtra = 70;
constexpr std::uint32_t kPublic = kDevModePublicSize, kPrivate = kDevModePrivateSize;

}  // namespace

std::int32_t ConvertSettingsRecord(const void* source, void* target) {
  if (!source || !target ||
      ReadField<std::uint16_t>(source, kDriverVersion) != ReadField<std::uint16_t>(target, kDriverVersion))
    return -1;
  // The target's header words are saved first, because the copy of the public part overwrites
  // them.
  const std::uint16_t size = ReadField<std::uint16_t>(target, kSize),
                      extra = ReadField<std::uint16_t>(target, kDriverExtra);
  const std::uint16_t driver_version = ReadField<std::uint16_t>(target, kDriverVersion);
  std::uint16_t spec = ReadField<std::uint16_t>(target, kSpecVersion);
  // These two sizes fix the spec version whatever the target held; other sizes keep the target's
  // own.
  if (size == 188) spec = 0x320;
  else if (size == 220) spec = 0x401;
  const std::uint32_t public_bytes = std::min(ReadField<std::uint16_t>(source, kSize), size);
  std::memmove(target, source, public_bytes);
  WriteField<std::uint16_t>(target, kSpecVersion, spec);
  WriteField<std::uint16_t>(target, kDriverVersion, driver_version);
  WriteField<std::uint16_t>(target, kSize, size);
  WriteField<std::uint16_t>(target, kDriverExtra, extra);
  const std::uint32_t private_bytes = std::min(ReadField<std::uint16_t>(source, kDriverExtra), extra);
  // Each private part starts behind its own record's public part: from a source of 220 to a target
  // of 188, bytes move from offset 220 to 188.
  std::memmove(static_cast<std::uint8_t*>(target) + size,
               static_cast<const std::uint8_t*>(source) + ReadField<std::uint16_t>(source, kSize), private_bytes);
  return static_cast<std::int32_t>(public_bytes + private_bytes);
}

std::uint32_t HeldBytes(const void* record) {
  return std::uint32_t{ReadField<std::uint16_t>(record, kSize)} + ReadField<std::uint16_t>(record, kDriverExtra);
}

void CopyHeldPart(const void* record, std::uint8_t* out, std::size_t capacity) {
  std::memcpy(out, record, std::min<std::size_t>(capacity, std::max<std::size_t>(HeldBytes(record), kDriverExtra + 2)));
}

std::vector<std::uint8_t> HeldRecord(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> record(kPublic + kPrivate, 0);
  if (!bytes.empty()) std::memcpy(record.data(), bytes.data(), std::min<std::size_t>(bytes.size(), record.size()));
  if (bytes.size() < kSize + 2) return record;
  const std::size_t held = std::min<std::size_t>(bytes.size(), record.size());
  const auto size =
      static_cast<std::uint16_t>(std::min<std::size_t>(ReadField<std::uint16_t>(record.data(), kSize), held));
  // The size was cut first, so the subtraction cannot go below zero. With 300 bytes held, size 220
  // and extra 988, extra becomes 80.
  const auto extra = static_cast<std::uint16_t>(
      std::min<std::size_t>(ReadField<std::uint16_t>(record.data(), kDriverExtra), held - size));
  WriteField<std::uint16_t>(record.data(), kSize, size);
  WriteField<std::uint16_t>(record.data(), kDriverExtra, extra);
  return record;
}

// The settings model's standard merge; a record too short to hold its
// header is refused.
int MergeApplicationRecord(CData* settings, const void* record) {
  if (!settings || !record) return 0;
  // The word at 68 is read before anything is known of the length, so the caller's memory must
  // reach at least that far.
  if (ReadField<std::uint16_t>(record, kSize) <= 64) return 0;
  return settings->MergeDevModeAndResolve(record);
}
