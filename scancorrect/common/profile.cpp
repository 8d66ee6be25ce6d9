/*
 * Looks up keys of one ini file, from the snapshot if one is held and otherwise from the file at
 * each read. SetFile comes first: it drops the snapshot, and while path_ is empty lookups fail.
 * The typed reads all end in ReadValue: numbers and list items fetch their text with ReadString
 * and convert it with DecimalValue, and the variants taking a format build the key with
 * FillKeyFormat beforehand.
 */
#include "scancorrect/common/profile.h"

#include <cstring>
#include <optional>

#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace scancorrect {
namespace {

// Steps back from max over continuation bytes (10xxxxxx) to the start of the sequence. "aé" has 3
// bytes; with max 2 the cut would fall inside the é, so the result is 1.
std::size_t Utf8Cut(const std::string& text, std::size_t max) {
  if (text.size() <= max) return text.size();
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

// "CH%d_%d" with 1 and 2 gives "CH1_2". On false, key may hold the part built so far.
bool FillKeyFormat(const char* format, int a, int b, std::string* key) {
  if (format == nullptr) return false;
  key->clear();
  int used = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      *key += *p;
      continue;
    }
    // After a lone '%' at the end, p stands on the terminator and the last branch returns, so the
    // loop never steps past the string.
    ++p;
    if (*p == '%') {
      *key += '%';
    } else if (*p == 'd' && used < 2) {
      *key += std::to_string(used == 0 ? a : b);
      ++used;
    } else {
      return false;
    }
  }
  return true;
}

std::uint32_t DecimalValue(const std::string& text) {
  std::int32_t v = 0;
  zel::IntegerValue(zel::ScanInteger(std::string_view(text), 10, true), v);
  // A negative number wraps: "-1" becomes 4294967295.
  return static_cast<std::uint32_t>(v);
}

int CProfile::SetFile(const char* path) {
  path_[0] = '\0';
  snapshot_.reset();
  // strnlen stops at the buffer size, and a path of at most 259 bytes leaves room for the NUL that
  // strcpy adds.
  if (path == nullptr || strnlen(path, kPathSize) >= kPathSize) return 0;
  std::strcpy(path_, path);
  return 1;
}

bool CProfile::Snapshot() {
  snapshot_.reset();
  if (path_[0] == '\0') return false;
  // Loaded into a local first: after a failed load no snapshot is held, and reads go to the file
  // again.
  zel::ProfileSnapshot s;
  if (!s.Load(path_)) return false;
  snapshot_ = std::move(s);
  return true;
}

void CProfile::SnapshotBytes(std::string_view bytes) {
  snapshot_.reset();
  if (path_[0] == '\0') return;
  snapshot_.emplace();
  snapshot_->LoadBytes(bytes);
}

bool CProfile::ReadValue(const char* section, const char* key, std::string* value) const {
  if (path_[0] == '\0' || section == nullptr || key == nullptr) return false;
  // A value is a C string: it ends at its first NUL.
  const auto narrow = [&](std::u16string_view v) { *value = zel::ToUtf8(v.substr(0, v.find(u'\0'))); };
  // With a snapshot, a key it lacks counts as missing; the file is not consulted.
  if (snapshot_) {
    const std::optional<std::u16string_view> v = snapshot_->Find(zel::ToUtf16(section), zel::ToUtf16(key));
    if (!v) return false;
    narrow(*v);
    return true;
  }
  const std::optional<std::u16string> v = zel::ProfileGet(path_, zel::ToUtf16(section), zel::ToUtf16(key));
  if (!v) return false;
  narrow(*v);
  return true;
}

std::size_t CProfile::ReadString(const char* section, const char* key, char* buffer, std::size_t size) const {
  if (buffer == nullptr || size == 0) return 0;
  std::string value;
  if (!ReadValue(section, key, &value)) value.clear();
  const std::size_t n = Utf8Cut(value, size - 1);
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return n;
}

int CProfile::ReadNumber(const char* section, const char* key, std::uint32_t* value) const {
  char text[kNumberSize];
  // On 0 the caller's value stays as it was, so a default set beforehand survives.
  if (ReadString(section, key, text, sizeof text) == 0) return 0;
  *value = DecimalValue(text);
  return 1;
}

int CProfile::ReadListItem(const char* section, const char* key, int index, std::uint32_t* value) const {
  char text[kListSize];
  if (index < 0 || ReadString(section, key, text, sizeof text) == 0) return 0;
  // In "10,20,30" index 2 passes two commas and reaches "30"; index 3 finds no further comma and
  // gives 0.
  const char* item = text;
  for (int i = 0; i < index; ++i) {
    item = std::strchr(item, ',');
    if (item == nullptr) return 0;
    ++item;
  }
  const char c = *item;
  if (!((c >= '0' && c <= '9') || c == '-' || c == '+')) return 0;
  const char* end = std::strchr(item, ',');
  *value = DecimalValue(end != nullptr ? std::string(item, end) : std::string(item));
  return 1;
}

int CProfile::ReadNumberF(const char* section, const char* format, int n, std::uint32_t* value) const {
  std::string key;
  // Index 0 with "KEY%d" reads "KEY1". A second "%d" in the format would be filled with 0.
  return FillKeyFormat(format, n + 1, 0, &key) ? ReadNumber(section, key.c_str(), value) : 0;
}

int CProfile::ReadNumberF2(const char* section, const char* format, int n, int m, std::uint32_t* value) const {
  std::string key;
  return FillKeyFormat(format, n + 1, m + 1, &key) ? ReadNumber(section, key.c_str(), value) : 0;
}

int CProfile::ReadListItemF(const char* section, const char* format, int n, int index,
                            std::uint32_t* value) const {
  std::string key;
  return FillKeyFormat(format, n + 1, 0, &key) ? ReadListItem(section, key.c_str(), index, value) : 0;
}

}  // namespace scancorrect
