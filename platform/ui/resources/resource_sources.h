#pragma once
// Builds a module's resource bundle from its sources: string tables,
// bitmap files, raw data of numeric types and named raw data, version
// information, icon and cursor files, and dialog templates compiled from
// the DIALOG / DIALOGEX text form into their exact bytes.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/resource_bundle.h"

namespace zel::ui {

struct VersionInfo {
  std::uint16_t file_version[4] = {0, 0, 0, 0};
  std::uint16_t product_version[4] = {0, 0, 0, 0};
  std::uint16_t language = 0x0409;
  std::uint16_t code_page = 1200;
  std::vector<std::pair<std::u16string, std::u16string>> strings;  // "FileVersion", ...
};

class ResourceSources {
 public:
  // Strings by id, stored in blocks of sixteen as resource modules hold them.
  void AddStrings(const std::map<unsigned, std::u16string>& strings);
  // A BMP file; stored without its 14-byte file header. False when the
  // bytes are not a BMP file.
  bool AddBitmapFile(const ResourceKey& id, std::span<const std::uint8_t> file);
  void AddData(const ResourceKey& type, const ResourceKey& id, std::span<const std::uint8_t> bytes);
  // Whole ICO and CUR files; false when the file header is not one.
  bool AddIconFile(const ResourceKey& id, std::span<const std::uint8_t> file);
  bool AddCursorFile(const ResourceKey& id, std::span<const std::uint8_t> file);
  void AddVersion(const VersionInfo& info);
  // DIALOG and DIALOGEX statements with their controls (CONTROL, PUSHBUTTON,
  // DEFPUSHBUTTON, LTEXT, RTEXT, CTEXT, EDITTEXT, GROUPBOX, CHECKBOX,
  // AUTOCHECKBOX, RADIOBUTTON, AUTORADIOBUTTON, ICON, LISTBOX, COMBOBOX);
  // styles as names, numbers, "|" and "NOT". False, with the line and what
  // was wrong in *error, when the text is refused.
  bool AddDialogScript(std::string_view text, std::string* error);

  std::vector<std::uint8_t> Bytes() const { return writer_.Bytes(); }

 private:
  ResourceBundleWriter writer_;
  std::map<unsigned, std::u16string> strings_;
};

// The version information block (VS_VERSIONINFO) of the info.
std::vector<std::uint8_t> VersionBlock(const VersionInfo& info);

}  // namespace zel::ui
