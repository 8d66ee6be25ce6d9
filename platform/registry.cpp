#include "platform/registry.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/file_stamp.h"
#include "platform/number_text.h"
#include "platform/root.h"
#include "platform/text.h"

namespace zel {

namespace fs = std::filesystem;

// ---- values ---------------------------------------------------------------

namespace {

void PutU16(std::vector<std::uint8_t>* d, std::u16string_view s) {
  for (char16_t c : s) {
    d->push_back(static_cast<std::uint8_t>(c & 0xFF));
    d->push_back(static_cast<std::uint8_t>(c >> 8));
  }
  d->push_back(0);
  d->push_back(0);
}

std::u16string GetU16(const std::vector<std::uint8_t>& d, std::size_t* pos) {
  std::u16string s;
  while (*pos + 1 < d.size()) {
    char16_t c = static_cast<char16_t>(d[*pos] | (d[*pos + 1] << 8));
    *pos += 2;
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

std::uint64_t GetLE(const std::vector<std::uint8_t>& d, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(d[i]) << (8 * i);
  return v;
}

}  // namespace

RegValue RegValue::String(std::u16string_view text) {
  RegValue v;
  v.type = RegType::String;
  PutU16(&v.data, text);
  return v;
}

RegValue RegValue::DWord(std::uint32_t n) {
  RegValue v;
  v.type = RegType::DWord;
  for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  return v;
}

RegValue RegValue::QWord(std::uint64_t n) {
  RegValue v;
  v.type = RegType::QWord;
  for (int i = 0; i < 8; ++i) v.data.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  return v;
}

RegValue RegValue::Binary(std::vector<std::uint8_t> bytes) {
  RegValue v;
  v.type = RegType::Binary;
  v.data = std::move(bytes);
  return v;
}

RegValue RegValue::MultiString(const std::vector<std::u16string>& list) {
  RegValue v;
  v.type = RegType::MultiString;
  for (const auto& s : list)
    if (!s.empty()) PutU16(&v.data, s);
  v.data.push_back(0);
  v.data.push_back(0);
  return v;
}

std::optional<std::u16string> RegValue::AsString() const {
  if (type != RegType::String) return std::nullopt;
  std::size_t pos = 0;
  return GetU16(data, &pos);
}

std::optional<std::uint32_t> RegValue::AsDWord() const {
  if (type != RegType::DWord || data.size() != 4) return std::nullopt;
  return static_cast<std::uint32_t>(GetLE(data, 4));
}

std::optional<std::uint64_t> RegValue::AsQWord() const {
  if (type != RegType::QWord || data.size() != 8) return std::nullopt;
  return GetLE(data, 8);
}

std::optional<std::vector<std::u16string>> RegValue::AsMultiString() const {
  if (type != RegType::MultiString) return std::nullopt;
  std::vector<std::u16string> out;
  std::size_t pos = 0;
  while (pos + 1 < data.size()) {
    std::u16string s = GetU16(data, &pos);
    if (s.empty()) break;
    out.push_back(std::move(s));
  }
  return out;
}

// ---- the hive file --------------------------------------------------------
//
// Text, UTF-8, one record per line, fields separated by tabs; '%', tabs,
// line breaks and other control characters inside a field are written %XX.
//   ZELREG 1
//   K <key path>
//   V <value name> <type> <data fields...>
// A V line belongs to the K line above it. Data: sz text; dword and qword
// decimal; binary hexadecimal; multi_sz one field per string.

namespace {

constexpr const char* kMagic = "ZELREG 1";

struct ValueEntry {
  std::u16string name;
  RegValue value;
};

struct KeyEntry {
  std::vector<std::u16string> path;
  std::vector<ValueEntry> values;
};

struct Hive {
  std::vector<KeyEntry> keys;  // parents before children
};

const char* HiveName(RegHive h) {
  switch (h) {
    case RegHive::LocalMachine: return "HKLM";
    case RegHive::CurrentUser: return "HKCU";
    case RegHive::Users: break;
  }
  return "HKU";
}

fs::path HiveFile(RegHive h) { return RegistryFolder() / (std::string(HiveName(h)) + ".reg"); }
fs::path HiveLock(RegHive h) { return RegistryFolder() / (std::string(HiveName(h)) + ".lock"); }

std::string Escape(std::u16string_view s) {
  std::string u = ToUtf8(s);
  std::string out;
  for (unsigned char c : u) {
    if (c == '%' || c < 0x20 || c == 0x7F) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

bool Unescape(std::string_view s, std::u16string* out) {
  std::size_t pct = s.find('%');
  if (pct == std::string_view::npos) {  // most names and values
    *out = ToUtf16(s);
    return true;
  }
  std::string u;
  u.reserve(s.size());
  std::size_t from = 0;
  while (pct != std::string_view::npos) {
    u.append(s.substr(from, pct - from));
    if (pct + 2 >= s.size()) return false;
    std::uint8_t v = 0;
    if (!ParseInteger(s.substr(pct + 1, 2), v, 16) || !std::isxdigit(static_cast<unsigned char>(s[pct + 1])))
      return false;
    u.push_back(static_cast<char>(v));
    from = pct + 3;
    pct = s.find('%', from);
  }
  u.append(s.substr(from));
  *out = ToUtf16(u);
  return true;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> f;
  std::size_t pos = 0;
  for (;;) {
    std::size_t tab = line.find('\t', pos);
    if (tab == std::string_view::npos) {
      f.push_back(line.substr(pos));
      return f;
    }
    f.push_back(line.substr(pos, tab - pos));
    pos = tab + 1;
  }
}

std::vector<std::u16string> SplitKey(std::u16string_view key) {
  std::vector<std::u16string> parts;
  std::size_t pos = 0;
  while (pos <= key.size()) {
    std::size_t bs = key.find(u'\\', pos);
    if (bs == std::u16string_view::npos) bs = key.size();
    if (bs > pos) parts.emplace_back(key.substr(pos, bs - pos));
    pos = bs + 1;
  }
  return parts;
}

std::u16string JoinKey(const std::vector<std::u16string>& parts) {
  std::u16string s;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) s.push_back(u'\\');
    s += parts[i];
  }
  return s;
}

bool PrefixOf(const std::vector<std::u16string>& prefix, const std::vector<std::u16string>& path) {
  if (prefix.size() > path.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (!EqualsNoCase(prefix[i], path[i])) return false;
  return true;
}

KeyEntry* FindKey(Hive& h, const std::vector<std::u16string>& path) {
  for (auto& k : h.keys)
    if (k.path.size() == path.size() && PrefixOf(path, k.path)) return &k;
  return nullptr;
}

ValueEntry* FindValue(KeyEntry& k, std::u16string_view name) {
  for (auto& v : k.values)
    if (EqualsNoCase(v.name, name)) return &v;
  return nullptr;
}

const KeyEntry* FindKey(const Hive& h, const std::vector<std::u16string>& path) {
  return FindKey(const_cast<Hive&>(h), path);
}

const ValueEntry* FindValue(const KeyEntry& k, std::u16string_view name) {
  return FindValue(const_cast<KeyEntry&>(k), name);
}

const char* TypeWord(RegType t) {
  switch (t) {
    case RegType::String: return "sz";
    case RegType::DWord: return "dword";
    case RegType::QWord: return "qword";
    case RegType::MultiString: return "multi_sz";
    case RegType::Binary: break;
  }
  return "binary";
}

// True when the bytes are those the typed form would make again.
bool Canonical(const RegValue& v) {
  switch (v.type) {
    case RegType::String: return RegValue::String(v.AsString().value_or(u"")).data == v.data;
    case RegType::DWord: return v.data.size() == 4;
    case RegType::QWord: return v.data.size() == 8;
    case RegType::MultiString:
      return RegValue::MultiString(v.AsMultiString().value_or(std::vector<std::u16string>{})).data == v.data;
    case RegType::Binary: return true;
  }
  return false;
}

std::string Hex(const std::vector<std::uint8_t>& data) {
  std::string s;
  for (std::uint8_t b : data) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02x", b);
    s += buf;
  }
  return s;
}

bool ParseHex(std::string_view text, std::vector<std::uint8_t>* bytes) {
  if (text.size() % 2) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    std::uint8_t b = 0;
    if (!ParseInteger(text.substr(i, 2), b, 16) || !std::isxdigit(static_cast<unsigned char>(text[i])))
      return false;
    bytes->push_back(b);
  }
  return true;
}

// Type word of the file: the type's name, or "t<number>" for a value kept
// byte for byte.
std::string TypeField(const RegValue& v) {
  if (Canonical(v)) return TypeWord(v.type);
  return "t" + std::to_string(static_cast<std::uint32_t>(v.type));
}

std::string FormatData(const RegValue& v) {
  if (!Canonical(v)) return Hex(v.data);
  switch (v.type) {
    case RegType::String: return Escape(v.AsString().value_or(u""));
    case RegType::DWord: return std::to_string(v.AsDWord().value_or(0));
    case RegType::QWord: return std::to_string(v.AsQWord().value_or(0));
    case RegType::MultiString: {
      std::string s;
      for (const auto& e : v.AsMultiString().value_or(std::vector<std::u16string>{}))
        s += "\t" + Escape(e);
      return s.empty() ? s : s.substr(1);
    }
    case RegType::Binary: break;
  }
  std::string s;
  for (std::uint8_t b : v.data) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02x", b);
    s += buf;
  }
  return s;
}

// Decimal digits only (no sign), at most max.
bool ParseNumber(std::string_view s, std::uint64_t max, std::uint64_t* out) {
  std::uint64_t v = 0;
  if (s.empty() || s[0] < '0' || s[0] > '9' || !ParseInteger(s, v) || v > max) return false;
  *out = v;
  return true;
}

bool ParseValue(const std::vector<std::string_view>& f, RegValue* out) {
  // f[0] "V", f[1] name, f[2] type, f[3...] data
  std::string_view type = f[2];
  if (type.size() > 1 && type[0] == 't' && std::isdigit(static_cast<unsigned char>(type[1]))) {
    std::uint64_t n = 0;
    RegValue raw;
    if (f.size() != 4 || !ParseNumber(type.substr(1), 0xFFFFFFFFull, &n) || !ParseHex(f[3], &raw.data))
      return false;
    raw.type = static_cast<RegType>(n);
    *out = std::move(raw);
  } else if (type == "sz") {
    std::u16string text;
    if (f.size() != 4 || !Unescape(f[3], &text)) return false;
    *out = RegValue::String(text);
  } else if (type == "dword" || type == "qword") {
    std::uint64_t n = 0;
    bool dw = type == "dword";
    if (f.size() != 4 || !ParseNumber(f[3], dw ? 0xFFFFFFFFull : ~0ull, &n)) return false;
    *out = dw ? RegValue::DWord(static_cast<std::uint32_t>(n)) : RegValue::QWord(n);
  } else if (type == "binary") {
    if (f.size() != 4 || f[3].size() % 2) return false;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < f[3].size(); i += 2) {
      std::uint8_t b = 0;
      if (!ParseInteger(std::string_view(f[3]).substr(i, 2), b, 16) || !std::isxdigit(static_cast<unsigned char>(f[3][i])))
        return false;
      bytes.push_back(b);
    }
    *out = RegValue::Binary(std::move(bytes));
  } else if (type == "multi_sz") {
    std::vector<std::u16string> list;
    for (std::size_t i = 3; i < f.size(); ++i) {
      std::u16string s;
      if (!Unescape(f[i], &s)) return false;
      list.push_back(std::move(s));
    }
    *out = RegValue::MultiString(list);
  } else {
    return false;
  }
  return true;
}

// A missing file is an empty hive; a damaged one is refused, so that a
// writer never replaces it with less than it held.
bool Parse(const std::string& raw, Hive* hive) {
  std::string_view rest(raw);
  // The next line (without its line feed); false at the end.
  auto next_line = [&rest](std::string_view* line) {
    if (rest.empty()) return false;
    const std::size_t nl = rest.find('\n');
    *line = rest.substr(0, nl);
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    return true;
  };
  std::string_view line;
  if (!next_line(&line) || line != kMagic) return false;
  KeyEntry* current = nullptr;
  while (next_line(&line)) {
    if (line.empty()) continue;
    auto f = Fields(line);
    if (f[0] == "K" && f.size() == 2) {
      std::u16string path;
      if (!Unescape(f[1], &path)) return false;
      hive->keys.push_back(KeyEntry{SplitKey(path), {}});
      current = &hive->keys.back();
    } else if (f[0] == "V" && f.size() >= 3 && current) {
      ValueEntry v;
      if (!Unescape(f[1], &v.name) || !ParseValue(f, &v.value)) return false;
      current->values.push_back(std::move(v));
    } else {
      return false;
    }
  }
  return true;
}

bool Load(RegHive h, Hive* hive) {
  std::string raw;
  std::error_code ec;
  if (!fs::exists(HiveFile(h), ec)) return !ec;
  if (!ReadWholeFile(HiveFile(h), &raw)) return false;
  return Parse(raw, hive);
}

// The hive parsed last of each kind. A read looks at the hive file's
// stamp first: a file that is as it was when it was parsed, and settled, is
// answered from the parse without the lock or a read (a change replaces
// the whole file, so the name never shows a half-written one). Otherwise
// the read reads the file under its lock, and parses the bytes only when
// they differ from those parsed last.
class ParsedHives {
 public:
  // The parse of an unchanged, settled file; null otherwise.
  std::shared_ptr<const Hive> Unchanged(RegHive h, const fs::path& file) {
    FileStamp now;
    if (!StampOf(file, false, &now) || !now.present) return nullptr;
    std::lock_guard<std::mutex> hold(mutex_);
    const Entry& e = entries_[static_cast<std::size_t>(h)];
    if (e.hive && e.settled && e.file == file && e.stamp == now) return e.hive;
    return nullptr;
  }

  // Null when the bytes are no hive. The stamp is the file's as it was
  // read, under the lock.
  std::shared_ptr<const Hive> Get(RegHive h, const fs::path& file, std::string raw, const FileStamp& stamp) {
    Entry& e = entries_[static_cast<std::size_t>(h)];
    const bool settled = stamp.present && Settled(stamp);
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (e.hive && e.bytes == raw) {
        e.file = file;
        e.stamp = stamp;
        e.settled = settled;
        return e.hive;
      }
    }
    auto hive = std::make_shared<Hive>();
    if (!Parse(raw, hive.get())) return nullptr;
    std::lock_guard<std::mutex> hold(mutex_);
    e.bytes = std::move(raw);
    e.hive = hive;
    e.file = file;
    e.stamp = stamp;
    e.settled = settled;
    return hive;
  }

 private:
  struct Entry {
    std::string bytes;
    std::shared_ptr<const Hive> hive;
    fs::path file;
    FileStamp stamp;
    bool settled = false;
  };
  std::mutex mutex_;
  std::array<Entry, 3> entries_;
};

ParsedHives& Parsed() {
  static auto* parsed = new ParsedHives;
  return *parsed;
}

bool Save(RegHive h, const Hive& hive) {
  std::string out = std::string(kMagic) + "\n";
  for (const auto& k : hive.keys) {
    out += "K\t" + Escape(JoinKey(k.path)) + "\n";
    for (const auto& v : k.values)
      out += "V\t" + Escape(v.name) + "\t" + TypeField(v.value) + "\t" +
             FormatData(v.value) + "\n";
  }
  return WriteFileAtomic(HiveFile(h), out);
}

// Runs a read of the hive under the shared lock.
template <typename F>
RegResult Read(RegHive h, F&& f) {
  const fs::path file = HiveFile(h);
  if (const std::shared_ptr<const Hive> kept = Parsed().Unchanged(h, file)) return f(*kept);
  std::error_code ec;
  if (!fs::is_directory(RegistryFolder(), ec)) {
    const Hive empty;
    return f(empty);
  }
  LockFile lock(HiveLock(h), false);
  if (!lock.Held()) return RegResult::Failed;
  if (!fs::exists(file, ec)) {
    if (ec) return RegResult::Failed;
    const Hive empty;
    return f(empty);
  }
  FileStamp stamp;
  if (!StampOf(file, false, &stamp)) return RegResult::Failed;
  std::string raw;
  if (!ReadWholeFile(file, &raw)) return RegResult::Failed;
  const std::shared_ptr<const Hive> hive = Parsed().Get(h, file, std::move(raw), stamp);
  if (!hive) return RegResult::Failed;
  return f(*hive);
}

// Runs a change of the hive under the exclusive lock and stores it when f
// reports that it changed something.
template <typename F>
RegResult Change(RegHive h, F&& f) {
  if (!EnsureFolder(RegistryFolder())) return RegResult::Failed;
  LockFile lock(HiveLock(h), true);
  if (!lock.Held()) return RegResult::Failed;
  Hive hive;
  if (!Load(h, &hive)) return RegResult::Failed;
  bool changed = false;
  RegResult r = f(hive, &changed);
  if (r == RegResult::Ok && changed && !Save(h, hive)) return RegResult::Failed;
  return r;
}

}  // namespace

RegResult RegCreateKey(RegHive h, std::u16string_view key) {
  auto parts = SplitKey(key);
  return Change(h, [&](Hive& hive, bool* changed) {
    std::vector<std::u16string> spelled;
    for (const auto& part : parts) {
      spelled.push_back(part);
      if (KeyEntry* k = FindKey(hive, spelled)) {
        spelled = k->path;  // keep the stored spelling of existing parents
      } else {
        hive.keys.push_back(KeyEntry{spelled, {}});
        *changed = true;
      }
    }
    if (parts.empty() && !FindKey(hive, parts)) {
      hive.keys.push_back(KeyEntry{{}, {}});
      *changed = true;
    }
    return RegResult::Ok;
  });
}

bool RegKeyExists(RegHive h, std::u16string_view key) {
  auto parts = SplitKey(key);
  if (parts.empty()) return true;
  return Read(h, [&](const Hive& hive) {
           return FindKey(hive, parts) ? RegResult::Ok : RegResult::NoKey;
         }) == RegResult::Ok;
}

RegResult RegDeleteKey(RegHive h, std::u16string_view key) {
  auto parts = SplitKey(key);
  if (parts.empty()) return RegResult::Failed;  // the hive itself stays
  return Change(h, [&](Hive& hive, bool* changed) {
    if (!FindKey(hive, parts)) return RegResult::NoKey;
    std::erase_if(hive.keys, [&](const KeyEntry& k) { return PrefixOf(parts, k.path); });
    *changed = true;
    return RegResult::Ok;
  });
}

RegResult RegSetValue(RegHive h, std::u16string_view key, std::u16string_view name,
                      const RegValue& value) {
  auto parts = SplitKey(key);
  return Change(h, [&](Hive& hive, bool* changed) {
    KeyEntry* k = FindKey(hive, parts);
    if (!k && parts.empty()) {
      hive.keys.insert(hive.keys.begin(), KeyEntry{{}, {}});
      k = &hive.keys.front();
    }
    if (!k) return RegResult::NoKey;
    if (ValueEntry* v = FindValue(*k, name))
      v->value = value;
    else
      k->values.push_back(ValueEntry{std::u16string(name), value});
    *changed = true;
    return RegResult::Ok;
  });
}

RegResult RegGetValue(RegHive h, std::u16string_view key, std::u16string_view name,
                      RegValue* out) {
  auto parts = SplitKey(key);
  return Read(h, [&](const Hive& hive) {
    const KeyEntry* k = FindKey(hive, parts);
    if (!k) return parts.empty() ? RegResult::NoValue : RegResult::NoKey;
    const ValueEntry* v = FindValue(*k, name);
    if (!v) return RegResult::NoValue;
    if (out) *out = v->value;
    return RegResult::Ok;
  });
}

RegResult RegDeleteValue(RegHive h, std::u16string_view key, std::u16string_view name) {
  auto parts = SplitKey(key);
  return Change(h, [&](Hive& hive, bool* changed) {
    KeyEntry* k = FindKey(hive, parts);
    if (!k) return parts.empty() ? RegResult::NoValue : RegResult::NoKey;
    std::size_t before = k->values.size();
    std::erase_if(k->values, [&](const ValueEntry& v) { return EqualsNoCase(v.name, name); });
    if (k->values.size() == before) return RegResult::NoValue;
    *changed = true;
    return RegResult::Ok;
  });
}

RegResult RegListSubKeys(RegHive h, std::u16string_view key, std::vector<std::u16string>* out) {
  auto parts = SplitKey(key);
  out->clear();
  return Read(h, [&](const Hive& hive) {
    if (!parts.empty() && !FindKey(hive, parts)) return RegResult::NoKey;
    for (const auto& k : hive.keys)
      if (k.path.size() == parts.size() + 1 && PrefixOf(parts, k.path))
        out->push_back(k.path.back());
    return RegResult::Ok;
  });
}

RegResult RegQueryKeyInfo(RegHive h, std::u16string_view key, RegKeyInfo* out) {
  auto parts = SplitKey(key);
  *out = RegKeyInfo{};
  return Read(h, [&](const Hive& hive) {
    const KeyEntry* k = FindKey(hive, parts);
    if (!k && !parts.empty()) return RegResult::NoKey;
    for (const auto& sub : hive.keys)
      if (sub.path.size() == parts.size() + 1 && PrefixOf(parts, sub.path)) {
        ++out->subkeys;
        out->max_subkey_name = std::max<std::uint32_t>(out->max_subkey_name, sub.path.back().size());
      }
    if (k)
      for (const auto& v : k->values) {
        ++out->values;
        out->max_value_name = std::max<std::uint32_t>(out->max_value_name, v.name.size());
        out->max_value_data = std::max<std::uint32_t>(out->max_value_data, v.value.data.size());
      }
    return RegResult::Ok;
  });
}

RegResult RegListValues(RegHive h, std::u16string_view key, std::vector<std::u16string>* out) {
  auto parts = SplitKey(key);
  out->clear();
  return Read(h, [&](const Hive& hive) {
    const KeyEntry* k = FindKey(hive, parts);
    if (!k) return parts.empty() ? RegResult::Ok : RegResult::NoKey;
    for (const auto& v : k->values) out->push_back(v.name);
    return RegResult::Ok;
  });
}

}  // namespace zel
