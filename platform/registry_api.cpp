#include "platform/registry_api.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/text.h"
#include "platform/user_account.h"

namespace zel::reg {

namespace {

struct OpenKey {
  HKey root = 0;
  std::u16string path;  // below the root, as the caller named it
  int view = 0;
};

std::mutex g_mutex;
std::map<HKey, OpenKey> g_keys;
HKey g_next = 0x1000;

bool Predefined(HKey k) { return k >= kClassesRoot && k <= kUsers; }

std::vector<std::u16string> Split(std::u16string_view path) {
  std::vector<std::u16string> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t bs = path.find(u'\\', pos);
    if (bs == std::u16string_view::npos) bs = path.size();
    if (bs > pos) parts.emplace_back(path.substr(pos, bs - pos));
    pos = bs + 1;
  }
  return parts;
}

std::u16string Join(const std::vector<std::u16string>& parts, std::size_t from = 0) {
  std::u16string s;
  for (std::size_t i = from; i < parts.size(); ++i) {
    if (!s.empty()) s.push_back(u'\\');
    s += parts[i];
  }
  return s;
}

std::u16string Append(std::u16string_view base, const char16_t* sub) {
  std::u16string s(base);
  if (sub && *sub) {
    if (!s.empty()) s.push_back(u'\\');
    s += sub;
  }
  return s;
}

// The key a handle and a path below it name: its root, path and view.
std::int32_t Resolve(HKey key, const char16_t* sub, std::uint32_t access, OpenKey* out) {
  int view = ViewOf(access);
  if (Predefined(key)) {
    *out = OpenKey{key, Append(u"", sub), view};
    return kOk;
  }
  std::lock_guard<std::mutex> g(g_mutex);
  auto it = g_keys.find(key);
  if (it == g_keys.end()) return kInvalidHandle;
  *out = OpenKey{it->second.root, Append(it->second.path, sub), view ? view : it->second.view};
  return kOk;
}

bool UsersRoot(const OpenKey& k) { return k.root == kUsers && Split(k.path).empty(); }

std::int32_t Code(RegResult r) {
  switch (r) {
    case RegResult::Ok: return kOk;
    case RegResult::NoKey:
    case RegResult::NoValue: return kFileNotFound;
    case RegResult::Failed: break;
  }
  return kBadDb;
}

HKey NewHandle(const OpenKey& k) {
  std::lock_guard<std::mutex> g(g_mutex);
  HKey h = g_next++;
  g_keys[h] = k;
  return h;
}

// Subkey names of a key, the HKEY_USERS root included.
std::int32_t SubKeys(const OpenKey& k, std::vector<std::u16string>* names) {
  names->clear();
  if (UsersRoot(k)) {
    std::vector<std::u16string> others;
    RegResult r = RegListSubKeys(RegHive::Users, u"", &others);
    if (r != RegResult::Ok) return Code(r);
    names->push_back(ProcessUserSid());
    for (auto& o : others)
      if (!EqualsNoCase(o, names->front())) names->push_back(std::move(o));
    return kOk;
  }
  StoreKey s;
  if (!MapKey(k.root, k.path, k.view, &s)) return kInvalidHandle;
  return Code(RegListSubKeys(s.hive, s.path, names));
}

// Hands out a value as the query functions do.
std::int32_t PutData(const RegValue& v, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) {
  if (type) *type = static_cast<std::uint32_t>(v.type);
  const auto need = static_cast<std::uint32_t>(v.data.size());
  if (!data) {
    if (size) *size = need;
    return kOk;
  }
  if (!size) return kInvalidParameter;
  if (*size < need) {
    *size = need;
    return kMoreData;
  }
  if (need) std::memcpy(data, v.data.data(), need);
  *size = need;
  return kOk;
}

std::int32_t PutName(std::u16string_view n, char16_t* name, std::uint32_t* length) {
  if (!name || !length) return kInvalidParameter;
  if (n.size() + 1 > *length) return kMoreData;
  std::memcpy(name, n.data(), n.size() * sizeof(char16_t));
  name[n.size()] = 0;
  *length = static_cast<std::uint32_t>(n.size());
  return kOk;
}

std::int32_t StoreOf(HKey key, const char16_t* sub, std::uint32_t access, StoreKey* s) {
  OpenKey k;
  if (std::int32_t r = Resolve(key, sub, access, &k)) return r;
  if (UsersRoot(k)) return kAccessDenied;
  if (!MapKey(k.root, k.path, k.view, s)) return kInvalidHandle;
  return kOk;
}

}  // namespace

int ViewOf(std::uint32_t access) {
  if (access & kKeyWow64_64) return 1;
  if (access & kKeyWow64_32) return 2;
  return 0;
}

bool MapKey(HKey root, std::u16string_view path, int view, StoreKey* out) {
  auto parts = Split(path);
  switch (root) {
    case kClassesRoot: {
      std::u16string full = u"Software\\Classes";
      if (!parts.empty()) full += u"\\" + Join(parts);
      return MapKey(kLocalMachine, full, view, out);
    }
    case kLocalMachine:
      if (view == 2 && !parts.empty() && EqualsNoCase(parts[0], std::u16string_view(u"Software")) &&
          (parts.size() < 2 || !EqualsNoCase(parts[1], std::u16string_view(u"WOW6432Node"))))
        parts.insert(parts.begin() + 1, u"WOW6432Node");
      *out = StoreKey{RegHive::LocalMachine, Join(parts)};
      return true;
    case kCurrentUser:
      *out = StoreKey{RegHive::CurrentUser, Join(parts)};
      return true;
    case kUsers:
      if (parts.empty()) return false;
      if (EqualsNoCase(parts[0], ProcessUserSid()))
        *out = StoreKey{RegHive::CurrentUser, Join(parts, 1)};
      else
        *out = StoreKey{RegHive::Users, Join(parts)};
      return true;
    default: return false;
  }
}

std::int32_t RegCreateKeyEx(HKey root, const char16_t* path, std::uint32_t, const char16_t*, std::uint32_t,
                            std::uint32_t access, const void*, HKey* out, std::uint32_t* disposition) {
  if (!out) return kInvalidParameter;
  *out = 0;
  OpenKey k;
  if (std::int32_t r = Resolve(root, path, access, &k)) return r;
  std::uint32_t how = kOpenedExistingKey;
  if (!UsersRoot(k)) {
    StoreKey s;
    if (!MapKey(k.root, k.path, k.view, &s)) return kInvalidHandle;
    if (!RegKeyExists(s.hive, s.path)) {
      if (RegResult r = RegCreateKey(s.hive, s.path); r != RegResult::Ok) return Code(r);
      how = kCreatedNewKey;
    }
  }
  if (disposition) *disposition = how;
  *out = NewHandle(k);
  return kOk;
}

std::int32_t RegOpenKeyEx(HKey root, const char16_t* path, std::uint32_t, std::uint32_t access, HKey* out) {
  if (!out) return kInvalidParameter;
  *out = 0;
  OpenKey k;
  if (std::int32_t r = Resolve(root, path, access, &k)) return r;
  if (!UsersRoot(k)) {
    StoreKey s;
    if (!MapKey(k.root, k.path, k.view, &s)) return kInvalidHandle;
    if (!RegKeyExists(s.hive, s.path)) return kFileNotFound;
  }
  *out = NewHandle(k);
  return kOk;
}

std::int32_t RegCloseKey(HKey key) {
  if (Predefined(key)) return kOk;
  std::lock_guard<std::mutex> g(g_mutex);
  return g_keys.erase(key) ? kOk : kInvalidHandle;
}

std::int32_t RegDeleteKeyEx(HKey root, const char16_t* path, std::uint32_t access, std::uint32_t) {
  OpenKey k;
  if (std::int32_t r = Resolve(root, path, access, &k)) return r;
  StoreKey s;
  if (UsersRoot(k) || !MapKey(k.root, k.path, k.view, &s) || Split(s.path).empty()) return kAccessDenied;
  RegKeyInfo info;
  if (RegResult r = RegQueryKeyInfo(s.hive, s.path, &info); r != RegResult::Ok) return Code(r);
  if (info.subkeys) return kAccessDenied;
  return Code(zel::RegDeleteKey(s.hive, s.path));
}

std::int32_t RegDeleteKey(HKey root, const char16_t* path) { return RegDeleteKeyEx(root, path, 0, 0); }

std::int32_t RegEnumKeyEx(HKey key, std::uint32_t index, char16_t* name, std::uint32_t* name_length,
                          std::uint32_t*, char16_t* cls, std::uint32_t* class_length, std::uint64_t* last_write) {
  OpenKey k;
  if (std::int32_t r = Resolve(key, nullptr, 0, &k)) return r;
  std::vector<std::u16string> names;
  if (std::int32_t r = SubKeys(k, &names)) return r;
  if (index >= names.size()) return kNoMoreItems;
  if (std::int32_t r = PutName(names[index], name, name_length)) return r;
  if (cls && class_length && *class_length) cls[0] = 0;
  if (class_length) *class_length = 0;
  if (last_write) *last_write = 0;
  return kOk;
}

std::int32_t RegEnumValue(HKey key, std::uint32_t index, char16_t* name, std::uint32_t* name_length,
                          std::uint32_t*, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) {
  OpenKey k;
  if (std::int32_t r = Resolve(key, nullptr, 0, &k)) return r;
  if (UsersRoot(k)) return kNoMoreItems;
  StoreKey s;
  if (!MapKey(k.root, k.path, k.view, &s)) return kInvalidHandle;
  std::vector<std::u16string> names;
  if (RegResult r = RegListValues(s.hive, s.path, &names); r != RegResult::Ok) return Code(r);
  if (index >= names.size()) return kNoMoreItems;
  if (std::int32_t r = PutName(names[index], name, name_length)) return r;
  RegValue v;
  if (RegResult r = RegGetValue(s.hive, s.path, names[index], &v); r != RegResult::Ok) return Code(r);
  return PutData(v, type, data, size);
}

std::int32_t RegQueryInfoKey(HKey key, char16_t* cls, std::uint32_t* class_length, std::uint32_t*,
                             std::uint32_t* subkeys, std::uint32_t* max_subkey_length,
                             std::uint32_t* max_class_length, std::uint32_t* values,
                             std::uint32_t* max_value_name_length, std::uint32_t* max_value_length,
                             std::uint32_t* security_length, std::uint64_t* last_write) {
  OpenKey k;
  if (std::int32_t r = Resolve(key, nullptr, 0, &k)) return r;
  RegKeyInfo info;
  if (UsersRoot(k)) {
    std::vector<std::u16string> names;
    if (std::int32_t r = SubKeys(k, &names)) return r;
    info.subkeys = static_cast<std::uint32_t>(names.size());
    for (const auto& n : names)
      info.max_subkey_name = std::max<std::uint32_t>(info.max_subkey_name, static_cast<std::uint32_t>(n.size()));
  } else {
    StoreKey s;
    if (!MapKey(k.root, k.path, k.view, &s)) return kInvalidHandle;
    if (RegResult r = RegQueryKeyInfo(s.hive, s.path, &info); r != RegResult::Ok) return Code(r);
  }
  if (cls && class_length && *class_length) cls[0] = 0;
  if (class_length) *class_length = 0;
  if (subkeys) *subkeys = info.subkeys;
  if (max_subkey_length) *max_subkey_length = info.max_subkey_name;
  if (max_class_length) *max_class_length = 0;
  if (values) *values = info.values;
  if (max_value_name_length) *max_value_name_length = info.max_value_name;
  if (max_value_length) *max_value_length = info.max_value_data;
  if (security_length) *security_length = 0;
  if (last_write) *last_write = 0;
  return kOk;
}

std::int32_t RegQueryValueEx(HKey key, const char16_t* name, std::uint32_t*, std::uint32_t* type,
                             std::uint8_t* data, std::uint32_t* size) {
  StoreKey s;
  if (std::int32_t r = StoreOf(key, nullptr, 0, &s)) return r == kAccessDenied ? kFileNotFound : r;
  RegValue v;
  if (RegResult r = RegGetValue(s.hive, s.path, name ? name : u"", &v); r != RegResult::Ok) return Code(r);
  return PutData(v, type, data, size);
}

std::int32_t RegSetValueEx(HKey key, const char16_t* name, std::uint32_t, std::uint32_t type,
                           const std::uint8_t* data, std::uint32_t size) {
  if (size && !data) return kInvalidParameter;
  StoreKey s;
  if (std::int32_t r = StoreOf(key, nullptr, 0, &s)) return r;
  RegValue v;
  v.type = static_cast<RegType>(type);
  if (size) v.data.assign(data, data + size);
  return Code(RegSetValue(s.hive, s.path, name ? name : u"", v));
}

std::int32_t RegDeleteValue(HKey key, const char16_t* name) {
  StoreKey s;
  if (std::int32_t r = StoreOf(key, nullptr, 0, &s)) return r == kAccessDenied ? kFileNotFound : r;
  return Code(zel::RegDeleteValue(s.hive, s.path, name ? name : u""));
}

}  // namespace zel::reg
