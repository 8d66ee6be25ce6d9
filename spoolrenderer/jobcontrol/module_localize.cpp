// Resource module paths in the language the user selected for the driver.
#include <cstdio>
#include <string>

#include "platform/private_profile.h"
#include "platform/registry_api.h"
#include "platform/shared_file.h"
#include "platform/spooler.h"
#include "spoolrenderer/jobcontrol/job_context.h"
#include "spoolrenderer/jobcontrol/module_table.h"

namespace zel::jc {
namespace {

constexpr std::size_t kPathChars = 260;
constexpr std::int32_t kCallNotImplemented = 13, kInvalidParameter = 87;

std::u16string Text(const char16_t* s, std::size_t max = kPathChars) {
  std::size_t n = 0;
  while (s && n < max && s[n]) ++n;
  return std::u16string(s ? s : u"", n);
}

// Appends while the whole stays below 260 characters.
bool Append(std::u16string& to, std::u16string_view part) {
  if (to.size() + part.size() >= kPathChars) return false;
  to.append(part);
  return true;
}

void CopyOut(const std::u16string& text, char16_t* out) {
  const std::size_t n = std::min(text.size(), kPathChars - 1);
  text.copy(out, n);
  out[n] = 0;
}

}  // namespace

std::int32_t OpenDriverLangKey(const char16_t* driver, std::uintptr_t* key, bool lang_id,
                               const DriverRegistryOps* ops) {
  if (!ops || !ops->open_key) return kCallNotImplemented;
  std::u16string path = u"SOFTWARE\\NORVO\\PRINTER\\";
  if (!Append(path, Text(driver)) || !Append(path, u"\\Lang") || (lang_id && !Append(path, u"\\LangID")))
    return kInvalidParameter;
  return ops->open_key(reg::kLocalMachine, path.c_str(), 0, reg::kKeyRead, key);
}

std::uint32_t GetDriverLangValue(const char16_t* driver, int which, const DriverRegistryOps* ops) {
  if (!ops || !ops->query_value || !ops->close_key) return 0;
  const char16_t* name = which == 2 ? u"SelectLang" : which == 3 ? u"DefaultLang" : nullptr;
  if (!name) return 0;
  std::uintptr_t key = 0;
  if (OpenDriverLangKey(driver, &key, false, ops) != 0) return 0;
  std::uint32_t type = reg::kRegDword, value = 0, size = 4;
  const bool read = ops->query_value(key, name, nullptr, &type, reinterpret_cast<std::uint8_t*>(&value), &size) == 0;
  ops->close_key(key);
  return read ? value : 0;
}

bool GetLanguageFolder(const char16_t* driver, char16_t* folder, const DriverRegistryOps* ops) {
  if (!folder) return false;
  folder[0] = 0;
  reg::HKey key = 0;
  if (reg::RegOpenKeyEx(reg::kLocalMachine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0, reg::kKeyRead,
                        &key) != reg::kOk)
    return false;
  char16_t value[kPathChars] = {};
  std::uint32_t type = 0, size = kPathChars;  // bytes, as the value is asked for
  const bool read = reg::RegQueryValueEx(key, u"ProgramFilesDir", nullptr, &type,
                                         reinterpret_cast<std::uint8_t*>(value), &size) == reg::kOk &&
                    type == reg::kRegSz;
  reg::RegCloseKey(key);
  if (!read) return false;
  std::u16string path = Text(value, size / 2);
  if (!Append(path, u"\\NORVO") || !Append(path, u"\\") || !Append(path, Text(driver)) || !Append(path, u"\\Lang"))
    return false;
  const std::uint32_t language = GetDriverLangValue(driver, 2, ops);
  if (language == 0) return false;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04x", language);
  const std::string digits(hex);
  if (!Append(path, u"\\") || !Append(path, std::u16string(digits.begin(), digits.end())) || !Append(path, u"\\"))
    return false;
  CopyOut(path, folder);
  return true;
}

void LocalizeModulePath(char16_t* path, const DriverRegistryOps* ops, std::uintptr_t printer) {
  struct Closer {
    std::uintptr_t printer;
    ~Closer() {
      if (printer) spooler::ClosePrinter(printer);
    }
  } closer{printer};
  if (!path) return;
  spooler::DriverInfo info;
  if (!printer || !spooler::GetPrinterDriver(printer, 2, &info)) return;
  const std::u16string driver = info.name.substr(0, kPathChars - 1);
  if (!ops) return;
  std::uintptr_t lang_id = 0;
  if (OpenDriverLangKey(driver.c_str(), &lang_id, true, ops) != 0) return;
  const std::uint32_t selected = GetDriverLangValue(driver.c_str(), 2, ops);
  const std::uint32_t fallback = GetDriverLangValue(driver.c_str(), 3, ops);
  if (ops->close_key) ops->close_key(lang_id);
  if (selected == 0 || fallback == 0 || selected == fallback) return;
  const std::u16string original = Text(path, kPathChars - 1);
  char16_t folder[kPathChars] = {};
  if (!GetLanguageFolder(driver.c_str(), folder, ops)) return;
  const auto cut = original.find_last_of(u"\\/");
  const std::u16string name = cut == std::u16string::npos ? original : original.substr(cut + 1);
  std::u16string localized = Text(folder);
  if (!Append(localized, name)) return;
  // Taken only when nobody holds the copy open.
  if (!SharedFile::Open(PathFromU16(localized), false, FileShare::kNone)) return;
  CopyOut(localized, path);
}

}  // namespace zel::jc
