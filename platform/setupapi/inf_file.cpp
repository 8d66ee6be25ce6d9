/*
 * Turns the bytes of an INF file into sections of key and field lines, then reads version, model
 * and install data from them. Parse decodes the text, cuts it into logical lines under their
 * headers, handles [Strings] first, and fills %name% in the rest from it. Repeated sections are
 * merged by name, and two indexes, one of sections and one of first keys, serve the lookups. The
 * Read functions work only through Section and Value, so they see text that is already split,
 * unquoted and filled.
 */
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

// The UTF-16 units are built from byte pairs by shifting, so the result does not depend on the
// host's byte order: 5B 00 gives "[". An odd last byte is dropped.
std::u16string Decode(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
  }
  // Left in, the mark would stand before the first character and a "[" there would not be seen as
  // a header.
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

// Folds ASCII letters only; other characters hash as they are.
char16_t LowerChar(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// The field from *i to the next comma outside quotes (or the end), where *i
// is left: a quoted part keeps its commas and blanks, "" inside quotes is
// one quote, blanks before a quote and after a quoted part go, a field
// without quotes is trimmed.
std::u16string ReadField(std::u16string_view text, std::size_t* i) {
  // A first scan looks for a comma or a quote. Most fields meet no quote and return as one trimmed
  // piece; the slower character loop runs only from the first quote on.
  const std::size_t n = text.size();
  const std::size_t from = *i;
  std::size_t p = from;
  const char16_t* t = text.data();
  for (; p < n; ++p)
    if (t[p] <= u',' && (t[p] == u',' || t[p] == u'"')) break;
  if (p == n || text[p] == u',') {
    *i = p;
    return Trim(text.substr(from, p - from));
  }
  // Text before the quote is kept: ab "c,d" , e starts with "ab", adds c,d from inside the quotes,
  // drops the blank after them and stops at the second comma with "abc,d".
  std::u16string cur = Trim(text.substr(from, p - from));  // blanks before the quote
  bool quoted = false;
  for (; p < n; ++p) {
    const char16_t c = text[p];
    if (c == u'"') {
      // A doubled quote inside quotes gives one character and the part stays open: "a""b" reads as
      // a"b. An unclosed quote takes in the rest of the text, commas included.
      if (quoted && p + 1 < n && text[p + 1] == u'"') {
        cur.push_back(u'"');
        ++p;
      } else {
        quoted = !quoted;
      }
    } else if (c == u',' && !quoted) {
      break;
    } else if (quoted || !Blank(c)) {  // blanks after a quoted part go
      cur.push_back(c);
    }
  }
  *i = p;
  return cur;
}

// Fields separated by commas (ReadField's rule).
std::vector<std::u16string> SplitFields(std::u16string_view text) {
  // The result has at least one field, which Parse relies on when it takes fields[0]. Empty text
  // gives one empty field, and "a," gives "a" and an empty one.
  std::vector<std::u16string> out;
  std::size_t i = 0;
  for (;;) {
    out.push_back(ReadField(text, &i));
    if (i >= text.size()) return out;
    ++i;
  }
}

// The first of those fields.
std::u16string FirstField(std::u16string_view text) {
  std::size_t i = 0;
  return ReadField(text, &i);
}

// The first field of the first line of each key of [Strings].
using StringIndex = std::unordered_map<std::u16string, std::u16string, InfNameHash, InfNameEqual>;

// %name% from the strings; %% is one %; an unknown name stays as it is.
std::u16string Fill(std::u16string_view text, const StringIndex& strings, std::size_t* budget) {
  // Inserted values are not scanned again, so a "%" inside a string's value comes out unchanged.
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') {
      out.push_back(text[i]);
      continue;
    }
    const std::size_t end = text.find(u'%', i + 1);
    // A "%" with no partner is plain text, and so is everything after it.
    if (end == std::u16string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    const std::u16string_view name = text.substr(i + 1, end - i - 1);
    if (name.empty()) {
      out.push_back(u'%');
    } else {
      // With the budget used up no lookup is made, and the name is copied with its percent signs
      // like an unknown one.
      const auto hit = *budget > 0 ? strings.find(name) : strings.end();
      if (hit != strings.end()) {
        --*budget;
        out.append(hit->second);
      } else {
        out.append(text.substr(i, end - i + 1));
      }
    }
    // Moves to the closing "%", which the loop's own step then passes.
    i = end;
  }
  return out;
}

// The text filled where it names a string; a text without "%" stays.
void FillInPlace(std::u16string* text, const StringIndex& strings, std::size_t* budget) {
  if (text->find(u'%') != std::u16string::npos) *text = Fill(*text, strings, budget);
}

// Reads leading digits only: "06x" gives 6 and empty text 0. Larger numbers stop at 65535, a test
// made at each digit so that the sum cannot overflow.
std::uint16_t Word(std::u16string_view s) {
  unsigned v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') break;
    v = v * 10 + static_cast<unsigned>(c - u'0');
    if (v > 0xFFFF) return 0xFFFF;
  }
  return static_cast<std::uint16_t>(v);
}

// The pieces are views into s, which must outlive them. Empty pieces are kept, so the number of
// pieces is the number of separators plus one.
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

// Letters are folded before mixing because the maps need names that InfNameEqual calls equal to
// have equal hashes. Changing the folding in one means changing it in the other.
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
  // The raw lines below are views into this text, so it must live until the last of them is split;
  // the finished InfLines own their strings.
  const std::u16string text = Decode(bytes);
  const std::u16string_view all(text);
  struct Raw {
    std::size_t header;
    std::u16string_view line;  // into the text, or into joined
  };
  std::vector<Raw> raw;
  std::vector<std::u16string> headers;
  // A deque, because adding at its end leaves the earlier strings where they are. In a vector,
  // growth would move them and break the views held in raw.
  std::deque<std::u16string> joined;  // the lines that were continued
  std::u16string pending;
  std::size_t start = 0;
  // The "<=" allows one last empty pass at the very end, which releases a pending line whose "\"
  // was followed by the final line break.
  while (start <= all.size()) {
    // The line up to CR or LF, cut at a ";" outside quotes.
    const char16_t* t = all.data();
    std::size_t end = start, cut = std::u16string_view::npos;
    bool quoted = false;
    for (; end < all.size(); ++end) {
      const char16_t c = t[end];
      if (c > u';') continue;  // above every mark looked for
      if (c == u'\r' || c == u'\n') break;
      if (c == u'"') {
        quoted = !quoted;
      } else if (c == u';' && !quoted) {
        cut = end;
        break;
      }
    }
    // The rest of a comment is skipped, so quotes or a "\" in it have no effect.
    if (cut != std::u16string_view::npos)
      while (end < all.size() && t[end] != u'\r' && t[end] != u'\n') ++end;
    std::u16string_view line = TrimView(all.substr(start, (cut == std::u16string_view::npos ? end : cut) - start));
    // CR LF counts as one break: with CR at 5 and LF at 6 the next line starts at 7. At the end of
    // the text start passes the size and the loop stops.
    start = end + (end + 1 < all.size() && all[end] == u'\r' && all[end + 1] == u'\n' ? 2 : 1);
    // Tested after the comment is cut and the blanks trimmed, so a "\" followed by a comment still
    // continues the line. Blanks before the "\" stay: "a, \" and "b" join to "a, b".
    if (!line.empty() && line.back() == u'\\') {  // continued on the next line
      line.remove_suffix(1);
      pending.append(line);
      // When the "\" ends the text itself no further pass comes, so the pending text is released
      // now with an empty ending.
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
      // In "[Version]" the bracket is at 8 and seven characters are taken. Without a "]" the rest
      // of the line is the name; text after a "]" is ignored.
      const std::size_t close = line.find(u']');
      headers.push_back(Trim(line.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1)));
      continue;
    }
    // Lines before the first header belong to no section and are dropped. A repeated header gets
    // its own number here and is merged by name later.
    if (!headers.empty()) raw.push_back({headers.size() - 1, line});
  }
  std::vector<char> is_strings(headers.size());
  for (std::size_t h = 0; h < headers.size(); ++h) is_strings[h] = EqualsNoCase(headers[h], u"Strings");
  InfFile inf;
  // The section of each header, looked up by its first line.
  constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);
  std::vector<std::size_t> section_of(headers.size(), kNoSection);
  // Creates a section when its first line arrives, so a header without lines leaves no section and
  // Section gives null for it. The reference holds only until the next call, which may grow
  // sections_.
  auto find = [&](std::size_t header) -> std::vector<InfLine>& {
    std::size_t& at = section_of[header];
    if (at == kNoSection) {
      const std::u16string& name = headers[header];
      // The index stored is the place the push_back below fills, so the two steps must stay
      // together.
      const auto [it, added] = inf.by_name_.try_emplace(name, inf.sections_.size());
      if (added) inf.sections_.push_back({name, {}, {}});
      at = it->second;
    }
    return inf.sections_[at].lines;
  };
  // Strings first (not filled themselves), then the rest filled from them.
  StringIndex strings;
  // A separate pass, since [Strings] may stand after the lines that use it. It also puts that
  // section first in SectionNames when it has lines.
  for (const auto& r : raw) {
    if (!is_strings[r.header]) continue;
    const std::size_t eq = r.line.find(u'=');
    if (eq == std::u16string_view::npos) continue;
    InfLine l;
    l.key = FirstField(r.line.substr(0, eq));
    l.fields = SplitFields(r.line.substr(eq + 1));
    // The first definition of a name wins. This copies from l, so it must come before l is moved
    // away.
    strings.try_emplace(l.key, l.fields[0]);
    find(r.header).push_back(std::move(l));
  }
  for (const auto& r : raw) {
    if (is_strings[r.header]) continue;
    InfLine l;
    // "=" outside quotes separates the key.
    std::size_t eq = std::u16string_view::npos;
    // Quotes are followed so that a key may hold the sign itself: "a=b" = X gives the key a=b.
    bool quoted = false;
    const char16_t* t = r.line.data();
    for (std::size_t i = 0; i < r.line.size(); ++i) {
      if (t[i] > u'=') continue;  // neither mark
      if (t[i] == u'"') quoted = !quoted;
      if (t[i] == u'=' && !quoted) {
        eq = i;
        break;
      }
    }
    // One budget covers the key and all fields of a line together; from the seventeenth known name
    // on, names stay as written.
    std::size_t budget = kMaxSubstitutions;
    if (eq != std::u16string_view::npos) {
      l.key = FirstField(r.line.substr(0, eq));
      FillInPlace(&l.key, strings, &budget);
      // Split first, filled afterwards: a string whose value is "A, B" stays one field instead of
      // becoming two.
      l.fields = SplitFields(r.line.substr(eq + 1));
    } else {
      l.fields = SplitFields(r.line);
    }
    for (auto& f : l.fields) FillInPlace(&f, strings, &budget);
    find(r.header).push_back(std::move(l));
  }
  // Built once all lines are in place. try_emplace keeps the lowest position, which makes Value
  // answer with the first line of a key.
  for (auto& s : inf.sections_)
    for (std::size_t i = 0; i < s.lines.size(); ++i) s.first_of_key.try_emplace(s.lines[i].key, i);
  return inf;
}

// The pointer leads into this InfFile and must not be used after it is gone.
const std::vector<InfLine>* InfFile::Section(std::u16string_view name) const {
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : &sections_[it->second].lines;
}

// An absent section, an absent key and an empty field all give the same empty text; use Section to
// tell them apart.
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
        // The fields are put together again with plain commas, so blanks around the commas in the
        // file are gone.
        for (std::size_t i = 0; i < l.fields.size(); ++i) v.driver_ver += (i ? u"," : u"") + l.fields[i];
        if (!l.fields.empty()) {
          // Only a date of three parts is taken; otherwise year, month and day stay 0.
          // "06/21/2006" gives month 6, day 21, year 2006.
          const auto date = SplitBy(l.fields[0], u'/');
          if (date.size() == 3) v.month = Word(date[0]), v.day = Word(date[1]), v.year = Word(date[2]);
        }
        if (l.fields.size() > 1) {
          const auto parts = SplitBy(l.fields[1], u'.');
          for (std::size_t i = 0; i < 4; ++i)
            v.version = (v.version << 16) | (i < parts.size() ? Word(parts[i]) : 0);
        }
        // Only the first DriverVer line counts.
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
      const std::u16string_view d = m.fields[i];
      // The dot is part of the comparison, so "NTamd64.6.1" matches and "NTamd64x" does not.
      // Models,NTx86,NTamd64.6.1 leads to the section "Models.NTamd64.6.1".
      if (EqualsNoCase(d, u"ntamd64") || (d.size() >= 8 && EqualsNoCase(d.substr(0, 8), u"ntamd64."))) {
        section += u"." + m.fields[i];
        break;
      }
    }
    const auto* models = inf.Section(section);
    // If the chosen section is absent this maker adds no models; the plain section is not tried in
    // place of a decorated one.
    if (!models) continue;
    for (const auto& l : *models) {
      if (l.key.empty() || l.fields.empty()) continue;
      InfModel model;
      // A maker line without "=" has no key, so its section name serves as the manufacturer.
      model.manufacturer = m.key.empty() ? m.fields[0] : m.key;
      model.description = l.key;
      model.install_section = l.fields[0];
      if (l.fields.size() > 1) model.hardware_id = l.fields[1];
      // Empty fields are passed over: INST, ID1, , ID2 gives the hardware ID ID1 and the one
      // compatible ID ID2.
      for (std::size_t i = 2; i < l.fields.size(); ++i)
        if (!l.fields[i].empty()) model.compatible_ids.push_back(l.fields[i]);
      out.push_back(std::move(model));
    }
  }
  return out;
}

bool ReadInstall(const InfFile& inf, std::u16string_view section, InfInstall* out) {
  std::u16string name(section);
  // The decorated section replaces the plain one completely; lines of the two are not combined.
  if (inf.Section(name + u".NTamd64")) name += u".NTamd64";
  const auto* lines = inf.Section(name);
  // On false, out keeps what it held; it is reset only after the section is found.
  if (!lines || !out) return false;
  *out = InfInstall{};
  std::unordered_set<std::u16string_view, InfNameHash, InfNameEqual> listed;  // views into lines
  // Keeps the order of first mention and that first spelling; a later name differing only in ASCII
  // case is not added.
  auto add = [out, &listed](std::u16string_view f) {
    if (!f.empty() && listed.insert(f).second) out->copy_files.emplace_back(f);
  };
  // Comparing addresses is enough, since Section returns the same vector for any spelling of a
  // name.
  std::unordered_set<const std::vector<InfLine>*> walked;
  static const std::u16string kNone;
  for (const auto& l : *lines) {
    // Both choices are lasting strings, so the reference copies nothing and stays valid through
    // the pass.
    const std::u16string& first = l.fields.empty() ? kNone : l.fields[0];
    // If one of these keys is repeated the last line wins, unlike in Value. They set only their
    // own field; copy_files is filled from CopyFiles.
    if (EqualsNoCase(l.key, u"DriverFile")) out->driver_file = first;
    else if (EqualsNoCase(l.key, u"DataFile")) out->data_file = first;
    else if (EqualsNoCase(l.key, u"ConfigFile")) out->config_file = first;
    else if (EqualsNoCase(l.key, u"HelpFile")) out->help_file = first;
    else if (EqualsNoCase(l.key, u"LanguageMonitor")) out->language_monitor = first;
    else if (EqualsNoCase(l.key, u"CopyFiles")) {
      for (const auto& f : l.fields) {
        if (f.empty()) continue;
        // "@name" gives a file directly, any other field names a section that lists files. A
        // listed section that is absent is passed over.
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
