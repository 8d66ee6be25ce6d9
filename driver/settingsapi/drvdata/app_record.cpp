/*
 * Reads and writes the fields of an application record in place, at fixed offsets in the caller's
 * bytes. A name takes two steps: BoundedText cuts the ANSI text out of its field, then a code page
 * conversion widens it. The record pointer must not be null by the time these methods run.
 */
#include "driver/settingsapi/drvdata/app_record.h"

#include <cstring>

#include "driver/settingsapi/drvdata/records.h"
#include "platform/code_page.h"

namespace zel::drvdata {

// A text that fills its field has no terminator; memchr then returns null and the full width
// counts, so a 4-byte field holding ABCD gives 4 characters.
std::string BoundedText(const std::uint8_t* field, std::size_t bytes) {
  const void* end = std::memchr(field, 0, bytes);
  const std::size_t n = end ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - field) : bytes;
  return std::string(reinterpret_cast<const char*>(field), n);
}

std::uint16_t AppRecord::SizeWord() const { return LoadRecord<std::uint16_t>(bytes_ + kSizeField); }

// The comparison must stay signed: a size word of 0xFFF0 is offset -16, which would pass as a
// large unsigned number.
bool AppRecord::PlacesSettings() const {
  return SettingsOffset() >= static_cast<std::int32_t>(kLowestSettingsOffset);
}

GlobalHandle AppRecord::CacheHandle() const { return LoadRecord<GlobalHandle>(bytes_ + kCacheField); }

void AppRecord::SetCacheHandle(GlobalHandle handle) { StoreRecord(bytes_ + kCacheField, handle); }

std::string AppRecord::ModelNameAnsi() const { return BoundedText(bytes_ + kModelNameField, kModelNameBytes); }
std::string AppRecord::PrinterNameAnsi() const { return BoundedText(bytes_ + kPrinterNameField, kPrinterNameBytes); }
std::u16string AppRecord::ModelName() const { return zel::AnsiToWide(ModelNameAnsi()); }
std::u16string AppRecord::PrinterName() const { return zel::AnsiToWide(PrinterNameAnsi()); }

void AppRecord::Names(std::u16string* printer, std::u16string* model) const {
  const std::uint32_t code_page = zel::SystemCodePage();
  // As AnsiToWide: UTF-8 when iconv knows no such page.
  const auto convert = [code_page](const std::string& text, std::u16string* out) {
    out->clear();
    if (!zel::AnsiToWide(text, code_page, out)) zel::AnsiToWide(text, zel::kCodePageUtf8, out);
  };
  convert(PrinterNameAnsi(), printer);
  convert(ModelNameAnsi(), model);
}

}  // namespace zel::drvdata
