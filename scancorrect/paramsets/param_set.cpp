#include "scancorrect/paramsets/param_set.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/atomic_file.h"
#include "scancorrect/common/file_cipher.h"
#include "scancorrect/common/pass_phrase.h"

namespace scanparams {
namespace {

std::string Joined(const std::vector<std::uint32_t>& values) {
  std::string s;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) s += ',';
    s += std::to_string(values[i]);
  }
  return s;
}

// The member name of a "%d" (and "%d_%d") key.
std::string Member(const std::string& format, std::size_t n, std::size_t m = 0) {
  std::string out;
  int filled = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
      out += std::to_string(filled++ == 0 ? n + 1 : m + 1);
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

void Put(std::string* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}
std::string ListBytes(const std::vector<std::uint32_t>& ws) {
  std::string s;
  Put(&s, static_cast<std::uint32_t>(ws.size()));
  for (std::uint32_t w : ws) Put(&s, w);
  return s;
}
std::string TableBytes(const std::vector<std::vector<std::uint32_t>>& rows) {
  std::string s;
  Put(&s, static_cast<std::uint32_t>(rows.size()));
  for (const auto& r : rows) s += ListBytes(r);
  return s;
}
// Texts are ASCII; stored as UTF-16LE with a 0 character.
std::string TextBytes(const std::string& t) {
  std::string s;
  for (char c : t) {
    s.push_back(c);
    s.push_back('\0');
  }
  s.append(2, '\0');
  return s;
}

constexpr std::uint32_t kTypeText = 0;
constexpr std::uint32_t kTypeNumber = 1;

}  // namespace

void ParamSetFile::Number(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key,
                          std::uint32_t v) {
  items_.push_back({sid, section, kid, key, ItemKind::kNumber, {v}, {}, {}, {}});
}
void ParamSetFile::List(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key,
                        std::vector<std::uint32_t> v) {
  items_.push_back({sid, section, kid, key, ItemKind::kList, std::move(v), {}, {}, {}});
}
void ParamSetFile::Text(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key,
                        std::string v) {
  items_.push_back({sid, section, kid, key, ItemKind::kText, {}, {}, {}, {std::move(v)}});
}
void ParamSetFile::NumberFamily(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key,
                                std::vector<std::uint32_t> v) {
  items_.push_back({sid, section, kid, key, ItemKind::kNumberFamily, std::move(v), {}, {}, {}});
}
void ParamSetFile::TextFamily(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key,
                              std::vector<std::string> v) {
  items_.push_back({sid, section, kid, key, ItemKind::kTextFamily, {}, {}, {}, std::move(v)});
}
void ParamSetFile::ListFamily(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key,
                              std::vector<std::vector<std::uint32_t>> v) {
  items_.push_back({sid, section, kid, key, ItemKind::kListFamily, {}, std::move(v), {}, {}});
}
void ParamSetFile::ListFamily2(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key,
                               std::vector<std::vector<std::vector<std::uint32_t>>> v) {
  items_.push_back({sid, section, kid, key, ItemKind::kListFamily2, {}, {}, std::move(v), {}});
}

ParamItem* ParamSetFile::Find(const std::string& section, const std::string& key) {
  for (auto& item : items_) {
    if (item.section == section && item.key == key) return &item;
  }
  return nullptr;
}

bool ParamSetFile::Remove(const std::string& section, const std::string& key) {
  const auto it = std::find_if(items_.begin(), items_.end(),
                               [&](const ParamItem& i) { return i.section == section && i.key == key; });
  if (it == items_.end()) return false;
  items_.erase(it);
  return true;
}

std::string ParamSetFile::ProfileText() const {
  std::vector<std::string> order;
  std::map<std::string, std::string> bodies;
  for (const auto& item : items_) {
    if (std::find(order.begin(), order.end(), item.section) == order.end()) order.push_back(item.section);
    std::string& body = bodies[item.section];
    const auto line = [&](const std::string& key, const std::string& value) {
      body += key + "=" + value + "\r\n";
    };
    switch (item.kind) {
      case ItemKind::kNumber:
      case ItemKind::kList:
        line(item.key, Joined(item.values));
        break;
      case ItemKind::kText:
        line(item.key, item.texts.empty() ? "" : item.texts[0]);
        break;
      case ItemKind::kNumberFamily:
        for (std::size_t n = 0; n < item.values.size(); ++n) line(Member(item.key, n), std::to_string(item.values[n]));
        break;
      case ItemKind::kTextFamily:
        for (std::size_t n = 0; n < item.texts.size(); ++n) line(Member(item.key, n), item.texts[n]);
        break;
      case ItemKind::kListFamily:
        for (std::size_t n = 0; n < item.rows.size(); ++n) line(Member(item.key, n), Joined(item.rows[n]));
        break;
      case ItemKind::kListFamily2:
        for (std::size_t n = 0; n < item.cube.size(); ++n) {
          for (std::size_t m = 0; m < item.cube[n].size(); ++m) {
            line(Member(item.key, n, m), Joined(item.cube[n][m]));
          }
        }
        break;
    }
  }
  std::string text;
  for (const auto& section : order) text += "[" + section + "]\r\n" + bodies[section] + "\r\n";
  return text;
}

std::string ParamSetFile::StoreBytes() const {
  struct Entry {
    std::uint32_t id, type, shape;
    std::string value;
  };
  std::vector<std::pair<std::uint32_t, std::vector<Entry>>> groups;
  for (const auto& item : items_) {
    Entry e{item.key_id, kTypeNumber, 0, {}};
    switch (item.kind) {
      case ItemKind::kNumber:
        Put(&e.value, item.values.empty() ? 0 : item.values[0]);
        break;
      case ItemKind::kList:
      case ItemKind::kNumberFamily:
        e.shape = 2;
        e.value = ListBytes(item.values);
        break;
      case ItemKind::kText:
        e.type = kTypeText;
        e.value = TextBytes(item.texts.empty() ? "" : item.texts[0]);
        break;
      case ItemKind::kTextFamily:
        e.type = kTypeText;
        e.shape = 2;
        Put(&e.value, static_cast<std::uint32_t>(item.texts.size()));
        for (const auto& t : item.texts) e.value += TextBytes(t);
        break;
      case ItemKind::kListFamily:
        e.shape = 3;
        e.value = TableBytes(item.rows);
        break;
      case ItemKind::kListFamily2:
        e.shape = 5;
        Put(&e.value, static_cast<std::uint32_t>(item.cube.size()));
        for (const auto& t : item.cube) e.value += TableBytes(t);
        break;
    }
    auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& p) { return p.first == item.section_id; });
    if (g == groups.end()) {
      groups.push_back({item.section_id, {}});
      g = groups.end() - 1;
    }
    g->second.push_back(std::move(e));
  }
  // Header: magic, 8 bytes reserved, group count; then the group table,
  // the item tables and the values.
  std::string head;
  Put(&head, 0x00808000u);
  head.append(8, '\0');
  Put(&head, static_cast<std::uint32_t>(groups.size()));
  const std::size_t item_tables = 16 + 16 * groups.size();
  std::size_t values = item_tables;
  for (const auto& g : groups) values += 16 * g.second.size();
  std::string group_table, items, data;
  for (const auto& g : groups) {
    Put(&group_table, g.first);
    Put(&group_table, static_cast<std::uint32_t>(g.second.size()));
    Put(&group_table, static_cast<std::uint32_t>(item_tables + items.size()));
    Put(&group_table, 0);
    for (const auto& e : g.second) {
      Put(&items, e.id);
      Put(&items, e.type);
      Put(&items, e.shape);
      Put(&items, static_cast<std::uint32_t>(values + data.size()));
      data += e.value;
    }
  }
  return head + group_table + items + data;
}

ParamSetFile* ParamSet::Find(const std::string& name) {
  for (auto& f : files) {
    if (f.Name() == name) return &f;
  }
  return nullptr;
}

bool WriteParamSet(const ParamSet& set, const std::string& folder, ParamForm form, const std::string& phrase,
                   std::string* error) {
  std::string base = folder;
  if (base.empty() || base.back() != '/') base += '/';
  scancorrect::CFileCipher cipher;
  if (!phrase.empty()) {
    cipher.SetParams(scancorrect::kCipherProvider, scancorrect::kCipherProviderRsaFull, scancorrect::kCipherHashSha1,
                     scancorrect::kCipherRc4, scancorrect::kCipherKey128);
    if (!cipher.DeriveKey(phrase.c_str())) {
      *error = "no key from the pass phrase";
      return false;
    }
  }
  for (const auto& file : set.files) {
    std::string bytes = form == ParamForm::kProfile ? file.ProfileText() : file.StoreBytes();
    // One stream per file, as the file transform makes it.
    std::size_t length = bytes.size();
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    if (!phrase.empty() &&
        !cipher.TransformBuffer(scancorrect::kCipherEncrypt, data, bytes.size(), data, &length, true)) {
      *error = "cannot encrypt " + file.Name();
      return false;
    }
    const std::string target = base + file.Name();
    if (!zel::WriteFileAtomic(target, bytes, false)) {
      *error = "cannot write " + target;
      return false;
    }
  }
  return true;
}

}  // namespace scanparams
