// The settings object's values under the maker's registry keys: the
// problem-solver key file and support URL, language subkeys, explicit keys
// of the local machine, and the printer's data values.
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/support/safe_text.h"

namespace {

// Reads and writes the values kept under the maker's registry keys and in the printer's own data.
// A reader builds its key from the model name and a suffix, may pick a language subkey below it,
// asks the language module for the text and falls back to the plain registry value. The same file
// compares and stores the ink set's model key and creates the printer key. Registry readers return
// 0 for failure, whereas the printer data functions return 0 for success.
constexpr std::uint32_t kExplicitKey = 100;  // a value under the caller's key
constexpr std::uint32_t kMakerKeySearch = 189;
constexpr std::uint32_t kInkInfo = 108;
constexpr int kBothViews = 4;
constexpr std::size_t kSubkeyChars = 64;
constexpr std::uint32_t kStringType = 1;

bool Answered(zel::drv::HResult hr) { return zel::drv::Succeeded(hr); }

}  // namespace

// The suffix follows the model name directly, so it must bring its own separator, as the leading
// space in the suffixes used below does. The key buffer must hold 260 characters.
int CData::MakerKey(const char16_t* suffix, char16_t* key) {
  return zel::drv::SafePrintfW(key, 260, u"SOFTWARE\\NORVO\\%s%s", GetDmModelName(), suffix) == zel::drv::kSOk;
}

int CData::ReadMachineValue(const char16_t* key, const char16_t* value, char16_t* out, std::uint32_t capacity,
                            int view) {
  if (key == nullptr || value == nullptr) return 0;
  char16_t text[260] = {};
  // The size is in bytes: 518 of the 520, so the last character stays zero and the text is
  // terminated even when the value fills the buffer.
  std::uint32_t size = sizeof text - 2;
  // An empty value counts as missing. With a null output the call is a pure existence test, which
  // FindLanguageSubkey relies on.
  if (Reg().ReadSystemValue(key, value, kExplicitKey, text, &size, view) != 0 || text[0] == 0) return 0;
  if (out != nullptr) zel::drv::SafeCopyW(out, capacity, text);
  return 1;
}

// Returns 1 when the subkey E holds the value, 2 when another subkey does, and 0 when none does;
// the name is then empty. The name buffer needs 32 characters.
int CData::FindLanguageSubkey(const char16_t* key, const char16_t* value, char16_t* name, int view) {
  if (key == nullptr || name == nullptr) return 0;
  name[0] = 0;
  char16_t found_key[260] = {};
  zel::drv::SafeCopyW(found_key, 260, key);
  CReg::HKey handle = Reg().OpenKey(found_key, kMakerKeySearch, view);
  if (handle == 0) return 0;
  // The highest first character the filter below admits, so a subkey starting with a lower one
  // replaces it.
  std::u16string best = u"~";
  int code = 0;
  for (std::uint32_t i = 0;; ++i) {
    char16_t sub[kSubkeyChars] = {};
    // Passed by pointer, so it is set again for each subkey.
    std::uint32_t length = kSubkeyChars;
    if (!Reg().EnumSubKey(handle, i, sub, &length, nullptr, nullptr, nullptr)) break;
    const std::u16string subkey(sub, std::min<std::uint32_t>(length, kSubkeyChars - 1));
    char16_t path[260];
    if (zel::drv::SafePrintfW(path, 260, u"%s\\%s", found_key, subkey.c_str()) != zel::drv::kSOk) continue;
    if (subkey.empty() || subkey[0] < u' ' || subkey[0] > u'~') continue;
    if (!ReadMachineValue(path, value, nullptr, 0, view)) continue;
    // E ends the search at once, wherever it comes in the enumeration.
    if (subkey == u"E") {
      best = subkey;
      code = 1;
      break;
    }
    // Only first characters are compared, so of two subkeys that share one, the first enumerated
    // stays: FR then FI keeps FR.
    if (subkey[0] < best[0]) best = subkey;
    code = 2;
  }
  Reg().CloseKey(handle);
  if (code != 0) zel::drv::SafeCopyNW(name, 32, best.c_str(), 31);
  return code;
}

int CData::ReadLanguageKeyValue(const char16_t* suffix, const char16_t* value, char16_t* out, std::uint32_t capacity,
                                int view) {
  if (suffix == nullptr || value == nullptr) return 0;
  char16_t key[260];
  MakerKey(suffix, key);
  char16_t subkey[32];
  const int code = FindLanguageSubkey(key, value, subkey, view);
  if (code == 0) return 0;
  char16_t path[260];
  zel::drv::SafePrintfW(path, 260, u"%s\\%s", key, subkey);
  if (out != nullptr) {
    // A copy goes to the language module, so the registry fallback still sees the full capacity.
    std::uint32_t size = capacity;
    if (Answered(Flnx().QueryLanguageModule(path, value, out, &size))) return code;
  }
  ReadMachineValue(path, value, out, capacity, view);
  return code;
}

// Shared body of the two readers below, which differ only in whether the language module is asked
// first. Unlike ReadLanguageKeyValue it reads the model's key itself, with no subkey.
int CData::ReadMakerKey(const char16_t* suffix, const char16_t* value, char16_t* out, std::uint32_t capacity,
                        int view, bool ask_language_module) {
  if (suffix == nullptr || value == nullptr || out == nullptr) return 0;
  char16_t key[260];
  MakerKey(suffix, key);
  if (ask_language_module) {
    std::uint32_t size = capacity;
    if (Answered(Flnx().QueryLanguageModule(key, value, out, &size))) return 1;
  }
  return ReadMachineValue(key, value, out, capacity, view);
}

int CData::ReadMakerKeyValue(const char16_t* suffix, const char16_t* value, char16_t* out, std::uint32_t capacity,
                             int view) {
  return ReadMakerKey(suffix, value, out, capacity, view, true);
}

int CData::ReadMakerKeyValuePlain(const char16_t* suffix, const char16_t* value, char16_t* out,
                                  std::uint32_t capacity, int view) {
  return ReadMakerKey(suffix, value, out, capacity, view, false);
}

// Returns 1 when the output holds a key file, 2 when it holds the support URL and 0 when neither
// was found, so a caller must look at the code before using the text.
int CData::GetProblemSolverPath(char16_t* out, std::uint32_t capacity) {
  if (out == nullptr) return 0;
  std::uint32_t room = capacity;
  if (Reg().ReadKeyFileName(static_cast<std::uint16_t>(GetRegionCode()), out, &room) == 0 && out[0] != 0) return 1;
  if (ReadLanguageKeyValue(u" PSOLVER", u"KeyFile", out, capacity, 0)) return 1;
  return ReadLanguageKeyValue(u" TS_URL", u"TSupportURL", out, capacity, 0) ? 2 : 0;
}

// As the problem-solver path, with the maker keys read in the view given.
int CData::GetTroubleshootingTarget(char16_t* out, std::uint32_t capacity, int view) {
  if (out == nullptr || capacity == 0) return 0;
  out[0] = 0;
  std::uint32_t room = capacity;
  if (Reg().ReadKeyFileName(static_cast<std::uint16_t>(GetRegionCode()), out, &room) == 0 && out[0] != 0) return 1;
  // Clears what a failed attempt may have left, so that a result of 0 comes with an empty string.
  out[0] = 0;
  if (ReadLanguageKeyValue(u" PSOLVER", u"KeyFile", out, capacity, view)) return 1;
  out[0] = 0;
  return ReadLanguageKeyValue(u" TS_URL", u"TSupportURL", out, capacity, view) ? 2 : 0;
}

// ---- The model key of the ink set ----

int CData::SelectModelEntry(std::uint16_t entry) {
  // The 32-byte record holds a word set to 1, the ink count at 4 and the model key at 8. The last
  // eight bytes are written back as they were read.
  std::uint8_t ink[32] = {};
  GetPrinterInkKey(ink);
  std::uint8_t key[16] = {};
  if (!GetModelKey(entry, key)) return 0;
  // The same key needs no write, so 0 means either no key for the entry or no change.
  if (std::memcmp(ink + 8, key, 16) == 0) return 0;
  const std::uint32_t one = 1, inks = GetInkCount();
  std::memcpy(ink, &one, 4);
  std::memcpy(ink + 4, &inks, 4);
  std::memcpy(ink + 8, key, 16);
  Reg().WriteStoredValue(kInkInfo, ink, 32, kBothViews);
  return 1;
}

int CData::IsModelKeyChanged() {
  std::uint8_t ink[32] = {};
  GetPrinterInkKey(ink);
  std::uint8_t key[16] = {};
  GetDmModelKey(key, 16);
  return std::memcmp(ink + 8, key, 16) != 0 ? 1 : 0;
}

// ---- Printer data ----

std::uint32_t CData::GetPrinterDataValue(zel::spooler::PrinterHandle printer, const char16_t* name,
                                         std::uint32_t* type, void* buffer, std::uint32_t size,
                                         std::uint32_t* needed) {
  if (name == nullptr || type == nullptr || needed == nullptr) return 2;
  std::vector<std::uint8_t> data;
  const std::uint32_t rc = zel::spooler::GetPrinterData(printer, name, type, &data);
  if (rc != 0) return rc;
  *needed = static_cast<std::uint32_t>(data.size());
  // The needed size is already stored, so a caller with too small a buffer can retry: 10 bytes of
  // data for a size of 8 returns 234 with 10 in needed. Empty data accepts a null buffer.
  if (data.size() > size || (buffer == nullptr && !data.empty())) return 234;
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  return 0;
}

std::uint32_t CData::SetPrinterDataValue(zel::spooler::PrinterHandle printer, const char16_t* name,
                                         std::uint32_t type, const void* data, std::uint32_t size) {
  // A string must have data even at size 0; other types may pass null with size 0, which stores an
  // empty value.
  if (type == kStringType && (name == nullptr || data == nullptr)) return 2;
  if (name == nullptr || (data == nullptr && size != 0)) return 2;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return zel::spooler::SetPrinterData(printer, name, type, std::vector<std::uint8_t>(bytes, bytes + size));
}

// ---- The printer's key ----

int CData::CreatePrinterKey(const char16_t* key, int view) {
  if (key == nullptr) return 0;
  return Reg().CreateKeyWithAccessList(key, printer_name_, view, false);
}

int CData::EnsurePrinterKey(int view) {
  char16_t key[260] = u"SOFTWARE\\NORVO\\PRINTER\\";
  CReg::HKey handle = Reg().OpenKey(key, kExplicitKey, view);
  // The handle only proves that the key exists, so it is closed at once. A missing key is created
  // for both views, whatever view was asked about.
  if (handle != 0) {
    Reg().CloseKey(handle);
    return 1;
  }
  return CreatePrinterKey(u"SOFTWARE\\NORVO\\PRINTER\\", kBothViews);
}
