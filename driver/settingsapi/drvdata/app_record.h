#pragma once
// The application record of the driver-data command API: the four fields
// the driver reads (size, model name, printer name, cache handle), and the
// cache that NVDD_Open hangs on it.
#include <cstdint>
#include <string>

#include "driver/settingsapi/drvdata/records.h"
#include "platform/global_memory.h"
#include "platform/spooler.h"
#include "platform/ui/resources/resources.h"

class CData;

namespace zel::drvdata {

// The movable block behind the cache handle; the rest of it stays 0.
struct DriverDataCache {
  CData* settings;
  zel::spooler::PrinterHandle printer;
  zel::ui::HINSTANCE module;
  // The aligned copy the settings object works on when the application's
  // settings record is not aligned (null otherwise).
  std::uint8_t* shadow;
};
inline constexpr std::size_t kCacheBlockBytes = 64;
static_assert(sizeof(DriverDataCache) <= kCacheBlockBytes);

class AppRecord {
 public:
  explicit AppRecord(void* record) : bytes_(static_cast<std::uint8_t*>(record)) {}

  bool IsNull() const { return bytes_ == nullptr; }
  std::uint16_t SizeWord() const;
  // The settings record's offset: the size word as a signed 16-bit value.
  std::int32_t SettingsOffset() const { return static_cast<std::int16_t>(SizeWord()); }
  // Whether a data call may place the settings record: not over the
  // fields read here, not before the record.
  bool PlacesSettings() const;
  bool HasCacheField() const { return SettingsOffset() >= static_cast<std::int32_t>(kCacheRecordSize); }
  GlobalHandle CacheHandle() const;
  void SetCacheHandle(GlobalHandle handle);
  void* Settings() const { return bytes_ + SettingsOffset(); }
  std::uint8_t* Bytes() const { return bytes_; }

  // The names up to their terminator, within their fields.
  std::string ModelNameAnsi() const;
  std::string PrinterNameAnsi() const;
  std::u16string ModelName() const;
  std::u16string PrinterName() const;
  // Both names, converted in one reading of the system code page.
  void Names(std::u16string* printer, std::u16string* model) const;

 private:
  std::uint8_t* bytes_;
};

// The ANSI text of a field up to its terminator or the field's end.
std::string BoundedText(const std::uint8_t* field, std::size_t bytes);

}  // namespace zel::drvdata
