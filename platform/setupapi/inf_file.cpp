#include "platform/setupapi/inf_file.h"

#include <algorithm>
#include <deque>
#include <unordered_set>
#include <fstream>
#include <iterator>

#include "platform/text.h"

namespace zel::setupapi {

namespace {

constexpr std::size_t kMaxSubstitutions = 16;  // per line: a string that names itself ends here

std::u16string Decode(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return ToUtf16(bytes);
}

bool Blank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view TrimView(std::u16string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

std::u16string Trim(std::u16string_view s) { return std::u16string(TrimView(s)); }

// One logical line without its comment (a ";" outside quotes).
std::u16string_view StripComment(std::u16string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == u'"') quoted = !quoted;
    if (line[i] == u';' && !quoted) return line.substr(0, i);
  }
  return line;
}

char16_t LowerChar(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Fields separated by commas; a quoted field keeps its commas and blanks,
// "" inside quotes is one quote.
std::vector<std::u16string> SplitFields(std::u16string_view text) {
  std::vector<std::u16string> out;
  std::u16string cur;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"') {
      if (quoted && i + 1 < text.size() && text[i + 1] == u'"') {
        cur.push_back(u'"');
        ++i;
      } else {
        if (!quoted && !any) cur = Trim(cur);  // blanks before the quote
        quoted = !quoted;
        any = true;
      }
    } else if (c == u',' && !quoted) {
      out.push_back(any ? cur : Trim(cur));
      cur.clear();
      any = false;
    } else if (!(any && !quoted && Blank(c))) {  // blanks after a quoted part go
      cur.push_back(c);
    }
  }
  out.push_back(any ? cur : Trim(cur));
  return out;
}

std::u16string Lower(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

// The first field of the first line of each key of [Strings].
using StringIndex = std::unordered_map<std::u16string, std::u16string, InfNameHash, InfNameEqual>;

// %name% from the strings; %% is one %; an unknown name stays as it is.
std::u16string Fill(std::u16string_view text, const StringIndex& strings, std::size_t* budget) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') {
      out.push_back(text[i]);
      continue;
    }
    const std::size_t end = text.find(u'%', i + 1);
    if (end == std::u16string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    const std::u16string_view name = text.substr(i + 1, end - i - 1);
    if (name.empty()) {
      out.push_back(u'%');
    } else {
      const auto hit = *budget > 0 ? strings.find(name) : strings.end();
      if (hit != strings.end()) {
        --*budget;
        out.append(hit->second);
      } else {
        out.append(text.substr(i, end - i + 1));
      }
    }
    i = end;
  }
  return out;
}

// The text filled where it names a string; a text without "%" stays.
void FillInPlace(std::u16string* text, const StringIndex& strings, std::size_t* budget) {
  if (text->find(u'%') != std::u16string::npos) *text = Fill(*text, strings, budget);
}

std::uint16_t Word(std::u16string_view s) {
  unsigned v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') break;
    v = v * 10 + static_cast<unsigned>(c - u'0');
    if (v > 0xFFFF) return 0xFFFF;
  }
  return static_cast<std::uint16_t>(v);
}

std::vector<std::u16string_view> SplitBy(std::u16string_view s, char16_t sep) {
  std::vector<std::u16string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::u16string_view::npos ? std::u16string_view::npos : p - start));
    if (p == std::u16string_view::npos) return out;
    start = p + 1;
  }
}

}  // namespace

std::size_t InfNameHash::operator()(std::u16string_view s) const noexcept {
  std::size_t h = 14695981039346656037ull;
  for (char16_t c : s) h = (h ^ LowerChar(c)) * 1099511628211ull;
  return h;
}

bool InfNameEqual::operator()(std::u16string_view a, std::u16string_view b) const noexcept {
  return EqualsNoCase(a, b);
}

std::optional<InfFile> InfFile::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return Parse(bytes);
}

InfFile InfFile::Parse(std::string_view bytes) {
  const std::u16string text = Decode(bytes);
  const std::u16string_view all(text);
  struct Raw {
    std::size_t header;
    std::u16string_view line;  // into the text, or into joined
  };
  std::vector<Raw> raw;
  std::vector<std::u16string> headers;
  std::deque<std::u16string> joined;  // the lines that were continued
  std::u16string pending;
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = all.size();
    std::u16string_view line = TrimView(StripComment(all.substr(start, end - start)));
    start = end + (end + 1 < all.size() && all[end] == u'\r' && all[end + 1] == u'\n' ? 2 : 1);
    if (!line.empty() && line.back() == u'\\') {  // continued on the next line
      line.remove_suffix(1);
      pending.append(line);
      if (start <= all.size()) continue;
      line = {};
    }
    if (!pending.empty()) {
      joined.push_back(pending.append(line));
      line = joined.back();
      pending.clear();
    }
    if (line.empty()) continue;
    if (line.front() == u'[') {
      const std::size_t close = line.find(u']');
      headers.push_back(Trim(line.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1)));
      continue;
    }
    if (!headers.empty()) raw.push_back({headers.size() - 1, line});
  }
  std::vector<char> is_strings(headers.size());
  for (std::size_t h = 0; h < headers.size(); ++h) is_strings[h] = EqualsNoCase(headers[h], u"Strings");
  InfFile inf;
  auto find = [&inf](const std::u16string& name) -> std::vector<InfLine>& {
    const auto [it, added] = inf.by_name_.try_emplace(name, inf.sections_.size());
    if (added) inf.sections_.push_back({name, {}, {}});
    return inf.sections_[it->second].lines;
  };
  // Strings first (not filled themselves), then the rest filled from them.
  StringIndex strings;
  for (const auto& r : raw) {
    if (!is_strings[r.header]) continue;
    const std::size_t eq = r.line.find(u'=');
    if (eq == std::u16string_view::npos) continue;
    InfLine l;
    l.key = std::move(SplitFields(r.line.substr(0, eq))[0]);
    l.fields = SplitFields(r.line.substr(eq + 1));
    strings.try_emplace(l.key, l.fields[0]);
    find(headers[r.header]).push_back(std::move(l));
  }
  for (const auto& r : raw) {
    if (is_strings[r.header]) continue;
    InfLine l;
    // "=" outside quotes separates the key.
    std::size_t eq = std::u16string_view::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < r.line.size(); ++i) {
      if (r.line[i] == u'"') quoted = !quoted;
      if (r.line[i] == u'=' && !quoted) {
        eq = i;
        break;
      }
    }
    std::size_t budget = kMaxSubstitutions;
    if (eq != std::u16string_view::npos) {
      l.key = std::move(SplitFields(r.line.substr(0, eq))[0]);
      FillInPlace(&l.key, strings, &budget);
      l.fields = SplitFields(r.line.substr(eq + 1));
    } else {
      l.fields = SplitFields(r.line);
    }
    for (auto& f : l.fields) FillInPlace(&f, strings, &budget);
    find(headers[r.header]).push_back(std::move(l));
  }
  for (auto& s : inf.sections_)
    for (std::size_t i = 0; i < s.lines.size(); ++i) s.first_of_key.try_emplace(s.lines[i].key, i);
  return inf;
}

const std::vector<InfLine>* InfFile::Section(std::u16string_view name) const {
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : &sections_[it->second].lines;
}

std::u16string InfFile::Value(std::u16string_view section, std::u16string_view key) const {
  const auto s = by_name_.find(section);
  if (s == by_name_.end()) return {};
  const SectionLines& lines = sections_[s->second];
  const auto it = lines.first_of_key.find(key);
  if (it == lines.first_of_key.end()) return {};
  const InfLine& l = lines.lines[it->second];
  return l.fields.empty() ? std::u16string() : l.fields[0];
}

std::vector<std::u16string> InfFile::SectionNames() const {
  std::vector<std::u16string> out;
  out.reserve(sections_.size());
  for (const auto& s : sections_) out.push_back(s.name);
  return out;
}

InfVersion ReadVersion(const InfFile& inf) {
  InfVersion v;
  v.class_name = inf.Value(u"Version", u"Class");
  v.class_guid = inf.Value(u"Version", u"ClassGuid");
  v.provider = inf.Value(u"Version", u"Provider");
  v.catalog_file = inf.Value(u"Version", u"CatalogFile");
  if (const auto* lines = inf.Section(u"Version"))
    for (const auto& l : *lines)
      if (EqualsNoCase(l.key, u"DriverVer")) {
        v.driver_ver.clear();
        for (std::size_t i = 0; i < l.fields.size(); ++i) v.driver_ver += (i ? u"," : u"") + l.fields[i];
        if (!l.fields.empty()) {
          const auto date = SplitBy(l.fields[0], u'/');
          if (date.size() == 3) v.month = Word(date[0]), v.day = Word(date[1]), v.year = Word(date[2]);
        }
        if (l.fields.size() > 1) {
          const auto parts = SplitBy(l.fields[1], u'.');
          for (std::size_t i = 0; i < 4; ++i)
            v.version = (v.version << 16) | (i < parts.size() ? Word(parts[i]) : 0);
        }
        break;
      }
  return v;
}

std::vector<InfModel> ReadModels(const InfFile& inf) {
  std::vector<InfModel> out;
  const auto* makers = inf.Section(u"Manufacturer");
  if (!makers) return out;
  for (const auto& m : *makers) {
    if (m.fields.empty() || m.fields[0].empty()) continue;
    std::u16string section = m.fields[0];
    for (std::size_t i = 1; i < m.fields.size(); ++i) {
      const std::u16string lower = Lower(m.fields[i]);
      if (lower == u"ntamd64" || lower.rfind(u"ntamd64.", 0) == 0) {
        section += u"." + m.fields[i];
        break;
      }
    }
    const auto* models = inf.Section(section);
    if (!models) continue;
    for (const auto& l : *models) {
      if (l.key.empty() || l.fields.empty()) continue;
      InfModel model;
      model.manufacturer = m.key.empty() ? m.fields[0] : m.key;
      model.description = l.key;
      model.install_section = l.fields[0];
      if (l.fields.size() > 1) model.hardware_id = l.fields[1];
      for (std::size_t i = 2; i < l.fields.size(); ++i)
        if (!l.fields[i].empty()) model.compatible_ids.push_back(l.fields[i]);
      out.push_back(std::move(model));
    }
  }
  return out;
}

bool ReadInstall(const InfFile& inf, std::u16string_view section, InfInstall* out) {
  std::u16string name(section);
  if (inf.Section(name + u".NTamd64")) name += u".NTamd64";
  const auto* lines = inf.Section(name);
  if (!lines || !out) return false;
  *out = InfInstall{};
  std::unordered_set<std::u16string_view, InfNameHash, InfNameEqual> listed;  // views into lines
  auto add = [out, &listed](std::u16string_view f) {
    if (!f.empty() && listed.insert(f).second) out->copy_files.emplace_back(f);
  };
  std::unordered_set<const std::vector<InfLine>*> walked;
  static const std::u16string kNone;
  for (const auto& l : *lines) {
    const std::u16string& first = l.fields.empty() ? kNone : l.fields[0];
    if (EqualsNoCase(l.key, u"DriverFile")) out->driver_file = first;
    else if (EqualsNoCase(l.key, u"DataFile")) out->data_file = first;
    else if (EqualsNoCase(l.key, u"ConfigFile")) out->config_file = first;
    else if (EqualsNoCase(l.key, u"HelpFile")) out->help_file = first;
    else if (EqualsNoCase(l.key, u"LanguageMonitor")) out->language_monitor = first;
    else if (EqualsNoCase(l.key, u"CopyFiles")) {
      for (const auto& f : l.fields) {
        if (f.empty()) continue;
        if (f[0] == u'@') {
          add(std::u16string_view(f).substr(1));
          continue;
        }
        // A section named again adds nothing new.
        const auto* files = inf.Section(f);
        if (files && walked.insert(files).second)
          for (const auto& fl : *files)
            if (!fl.fields.empty()) add(fl.key.empty() ? fl.fields[0] : fl.key);
      }
    }
  }
  return true;
}

std::u16string ClassGuidOfName(std::u16string_view class_name) {
  if (EqualsNoCase(class_name, u"Printer")) return kPrinterClassGuid;
  return {};
}

}  // namespace zel::setupapi
