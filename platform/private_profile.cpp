#include "platform/private_profile.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/root.h"
#include "platform/text.h"

namespace zel {

namespace fs = std::filesystem;

namespace {

enum class Encoding { Utf16, Utf8Bom, Narrow };

struct Document {
  Encoding enc = Encoding::Narrow;
  std::vector<std::u16string> lines;
};

// Index of the first c in s at or after pos, or npos: four units a step
// until a step holds one.
std::size_t FindUnit(std::u16string_view s, char16_t c, std::size_t pos = 0) {
  constexpr std::uint64_t kOnes = 0x0001000100010001ull, kHighs = 0x8000800080008000ull;
  const std::uint64_t pattern = kOnes * c;
  const char16_t* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = pos;
  for (; i < n && n - i >= 4; i += 4) {
    std::uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    const std::uint64_t x = w ^ pattern;
    if (((x - kOnes) & ~x & kHighs) != 0) break;
  }
  for (; i < n; ++i)
    if (p[i] == c) return i;
  return std::u16string_view::npos;
}

// A file's bytes as text, and the encoding they came in.
std::u16string Decode(std::string_view raw, Encoding* enc) {
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF &&
      static_cast<unsigned char>(raw[1]) == 0xFE) {
    *enc = Encoding::Utf16;
    std::u16string text((raw.size() - 2) / 2, u'\0');
    const unsigned char* b = reinterpret_cast<const unsigned char*>(raw.data()) + 2;
    for (char16_t& c : text) {
      c = static_cast<char16_t>(b[0] | (b[1] << 8));
      b += 2;
    }
    return text;
  }
  if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    *enc = Encoding::Utf8Bom;
    return ToUtf16(raw.substr(3));
  }
  *enc = Encoding::Narrow;
  return ToUtf16(raw);
}

// The lines of a text: a line feed ends a line, a carriage return before it
// is not part of it. Views into the text.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = FindUnit(text, u'\n', pos);
    std::size_t end = nl == std::u16string_view::npos ? text.size() : nl;
    std::u16string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::u16string_view::npos) break;
    pos = nl + 1;
  }
  return lines;
}

// A file's bytes as lines.
void Parse(std::string_view raw, Document* doc) {
  const std::u16string text = Decode(raw, &doc->enc);
  const std::vector<std::u16string_view> lines = SplitLines(text);
  doc->lines.assign(lines.begin(), lines.end());
}

bool Load(const fs::path& file, Document* doc) {
  std::string raw;
  if (!ReadWholeFile(file, &raw)) return false;
  Parse(raw, doc);
  return true;
}

std::string Serialize(const Document& doc) {
  std::u16string text;
  for (const auto& l : doc.lines) {
    text += l;
    text += u"\r\n";
  }
  std::string out;
  if (doc.enc == Encoding::Utf16) {
    out.reserve(2 + text.size() * 2);
    out.push_back(static_cast<char>(0xFF));
    out.push_back(static_cast<char>(0xFE));
    for (char16_t c : text) {
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>(c >> 8));
    }
  } else {
    if (doc.enc == Encoding::Utf8Bom) out = "\xEF\xBB\xBF";
    out += ToUtf8(text);
  }
  return out;
}

std::u16string_view Trim(std::u16string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t' || s[e - 1] == u'\r')) --e;
  return s.substr(b, e - b);
}

// Section name of a section line: the first non-blank character is '[' and
// the name runs to the first ']', or to the end of the line when it has none.
std::optional<std::u16string_view> SectionOf(std::u16string_view line) {
  auto t = Trim(line);
  if (t.empty() || t.front() != u'[') return std::nullopt;
  auto close = t.find(u']');
  if (close == std::u16string_view::npos) close = t.size();
  return Trim(t.substr(1, close - 1));
}

bool KeyOf(std::u16string_view line, std::u16string_view* key, std::u16string_view* value) {
  auto t = Trim(line);
  if (t.empty() || t.front() == u';') return false;
  auto eq = FindUnit(t, u'=');
  if (eq == std::u16string_view::npos) return false;
  *key = Trim(t.substr(0, eq));
  *value = Trim(t.substr(eq + 1));
  return true;
}

// Index range [begin, end) of the section's body; begin-1 is its header.
template <typename Lines>
bool FindSection(const Lines& lines, std::u16string_view section, std::size_t* begin, std::size_t* end) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto s = SectionOf(lines[i]);
    if (!s || !EqualsNoCase(*s, section)) continue;
    std::size_t j = i + 1;
    while (j < lines.size() && !SectionOf(lines[j])) ++j;
    *begin = i + 1;
    *end = j;
    return true;
  }
  return false;
}

// The lock file every process takes before it changes the file.
fs::path LockPathOf(const fs::path& file) {
  std::error_code ec;
  fs::path abs = fs::absolute(file, ec);
  std::string key = (ec ? file : abs.lexically_normal()).string();
  unsigned long long h = 1469598103934665603ULL;
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", h);
  fs::path dir = RunFolder() / "locks";
  if (!EnsureFolder(dir)) return {};
  return dir / name;
}

// Fields of a write that a line of the file cannot hold.
bool WriteFits(std::u16string_view section, const std::u16string* key, const std::u16string* value) {
  return ProfileCanHold(section) && (!key || ProfileCanHold(*key)) && (!value || ProfileCanHold(*value));
}

// With the file's write lock held: the temporary files of writers that
// died mid-write (named "<file>.~<pid>_<n>", their process gone) go.
void RemoveDeadWritersFiles(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".~";
  std::error_code ec;
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::size_t underscore = name.find('_', prefix.size());
    if (underscore == std::string::npos || underscore == prefix.size()) continue;
    const std::string digits = name.substr(prefix.size(), underscore - prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
    std::error_code gone;
    fs::remove(it->path(), gone);
  }
}

bool Store(const fs::path& file, const Document& doc) {
  RemoveDeadWritersFiles(file);
  return WriteFileAtomic(file, Serialize(doc));
}

std::u16string_view Unquote(std::u16string_view v) {
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return v;
}

// A value as written: quoted when reading would change it otherwise (blanks
// at either end, or quotes of its own at both ends).
std::u16string Protect(std::u16string_view v) {
  if (Trim(v) == v && Unquote(v) == v) return std::u16string(v);
  return u"\"" + std::u16string(v) + u"\"";
}

std::u16string FoldCase(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

}  // namespace

fs::path PathFromU16(std::u16string_view p) {
  std::string s = ToUtf8(p);
  for (char& c : s)
    if (c == '\\') c = '/';
  return fs::path(s);
}

namespace {

// The files parsed last. A key read still reads its file every time, so it
// sees the file as it is now; only the parse is saved, when the bytes equal
// those of a kept file. A file is kept the second time its bytes are read
// (a document read once keeps no memory); a kept file is found by its whole
// bytes, so a cached parse never outlives a change.
class ParsedProfiles {
 public:
  std::shared_ptr<const ProfileText> Find(const std::string& bytes) {
    const std::size_t digest = std::hash<std::string>{}(bytes);
    {
      std::lock_guard<std::mutex> hold(mutex_);
      for (Entry& e : kept_) {
        if (e.text && e.digest == digest && e.bytes == bytes) {
          e.used = ++clock_;
          return e.text;
        }
      }
      const bool again = std::find(seen_.begin(), seen_.end(), digest) != seen_.end();
      if (!again || bytes.size() > kMaxKeptBytes) {
        seen_[next_seen_++ % seen_.size()] = digest;
        return nullptr;
      }
    }
    auto text = std::make_shared<const ProfileText>(bytes);
    std::lock_guard<std::mutex> hold(mutex_);
    Entry* slot = &kept_[0];
    for (Entry& e : kept_)
      if (e.used < slot->used) slot = &e;
    *slot = Entry{digest, bytes, text, ++clock_};
    return text;
  }

 private:
  // Ini files are a few KB; a larger one is parsed for its read only.
  static constexpr std::size_t kMaxKeptBytes = 256 * 1024;
  struct Entry {
    std::size_t digest = 0;
    std::string bytes;
    std::shared_ptr<const ProfileText> text;
    std::uint64_t used = 0;
  };
  std::mutex mutex_;
  std::array<Entry, 16> kept_;
  std::array<std::size_t, 32> seen_{};
  std::size_t next_seen_ = 0;
  std::uint64_t clock_ = 0;
};

ParsedProfiles& Parsed() {
  static auto* parsed = new ParsedProfiles;
  return *parsed;
}

}  // namespace

std::optional<std::u16string> ProfileGet(const fs::path& file, std::u16string_view section,
                                         std::u16string_view key) {
  std::string raw;
  if (!ReadWholeFile(file, &raw)) return std::nullopt;
  if (auto text = Parsed().Find(raw)) return text->Get(section, key);
  return ProfileText(raw).Get(section, key);
}


namespace {

// Sets, adds or deletes one key (a null key deletes the section) in the
// document; false when nothing changed.
bool ApplyWrite(Document& doc, std::u16string_view section, const std::u16string* key,
                const std::u16string* value) {
  std::size_t b, e;
  bool have = FindSection(doc.lines, section, &b, &e);
  if (!key) {
    if (!have) return false;
    doc.lines.erase(doc.lines.begin() + static_cast<long>(b - 1), doc.lines.begin() + static_cast<long>(e));
    return true;
  }
  std::u16string line = *key + u"=" + (value ? Protect(*value) : u"");
  if (!have) {
    if (!value) return false;
    if (!doc.lines.empty() && !Trim(doc.lines.back()).empty()) doc.lines.push_back(u"");
    doc.lines.push_back(u"[" + std::u16string(section) + u"]");
    doc.lines.push_back(line);
    return true;
  }
  std::size_t last_key = b;  // insert position for a new key
  for (std::size_t i = b; i < e; ++i) {
    std::u16string_view k, v;
    if (!KeyOf(doc.lines[i], &k, &v)) continue;
    if (EqualsNoCase(k, *key)) {
      if (value)
        doc.lines[i] = line;
      else
        doc.lines.erase(doc.lines.begin() + static_cast<long>(i));
      return true;
    }
    last_key = i + 1;
  }
  if (!value) return false;
  doc.lines.insert(doc.lines.begin() + static_cast<long>(last_key), line);
  return true;
}

// Sets or adds every key as ApplyWrite one after the other would, over the
// document split into its sections, each found by name at once: many keys
// cost the lines of their own sections, not the whole document each.
void ApplyWrites(Document& doc, const std::vector<ProfileEntry>& entries) {
  // blocks[0]: the lines before the first section; every other block: a
  // section's header line and the lines up to the next header.
  std::vector<std::vector<std::u16string>> blocks(1);
  std::unordered_map<std::u16string, std::size_t> first;  // the first section of a name
  for (auto& line : doc.lines) {
    if (auto name = SectionOf(line)) {
      first.try_emplace(FoldCase(*name), blocks.size());
      blocks.emplace_back();
    }
    blocks.back().push_back(std::move(line));
  }
  for (const auto& e : entries) {
    std::u16string line = e.key + u"=" + Protect(e.value);
    const auto found = first.find(FoldCase(e.section));
    if (found == first.end()) {
      if (!blocks.back().empty() && !Trim(blocks.back().back()).empty()) blocks.back().push_back(u"");
      blocks.emplace_back();
      blocks.back().push_back(u"[" + e.section + u"]");
      blocks.back().push_back(std::move(line));
      if (auto name = SectionOf(blocks.back().front())) first.try_emplace(FoldCase(*name), blocks.size() - 1);
      continue;
    }
    auto& section = blocks[found->second];
    std::size_t last_key = 1;  // after the header: where a new key goes
    bool set = false;
    for (std::size_t i = 1; i < section.size() && !set; ++i) {
      std::u16string_view k, v;
      if (!KeyOf(section[i], &k, &v)) continue;
      if (EqualsNoCase(k, e.key)) {
        section[i] = line;
        set = true;
      }
      last_key = i + 1;
    }
    if (!set) section.insert(section.begin() + static_cast<long>(last_key), std::move(line));
  }
  doc.lines.clear();
  for (auto& block : blocks)
    for (auto& line : block) doc.lines.push_back(std::move(line));
}

}  // namespace

bool ProfileCanHold(std::u16string_view text) {
  return text.find_first_of(std::u16string_view(u"\r\n\0", 3)) == std::u16string_view::npos;
}

bool ProfileWrite(const fs::path& file, std::u16string_view section, const std::u16string* key,
                  const std::u16string* value) {
  if (!WriteFits(section, key, value)) return false;
  fs::path lock_path = LockPathOf(file);
  if (lock_path.empty()) return false;
  LockFile lock(lock_path, true);
  if (!lock.Held()) return false;
  Document doc;
  if (!Load(file, &doc)) {
    std::error_code ec;
    if (fs::exists(file, ec)) return false;
    doc = Document{};  // a new file is narrow, as the profile functions make it
  }
  if (!ApplyWrite(doc, section, key, value)) return true;
  return Store(file, doc);
}

bool ProfileWriteEntries(const fs::path& file, const std::vector<ProfileEntry>& entries, bool fresh) {
  for (const auto& e : entries)
    if (!WriteFits(e.section, &e.key, &e.value)) return false;
  fs::path lock_path = LockPathOf(file);
  if (lock_path.empty()) return false;
  LockFile lock(lock_path, true);
  if (!lock.Held()) return false;
  Document doc;
  if (fresh) {
    doc.enc = Encoding::Utf16;
  } else if (!Load(file, &doc)) {
    std::error_code ec;
    if (fs::exists(file, ec)) return false;
    doc = Document{};
  }
  ApplyWrites(doc, entries);
  return Store(file, doc);
}

bool ProfileSnapshot::Load(const fs::path& file) {
  text_.clear();
  entries_.clear();
  headers_.clear();
  slots_.clear();
  std::string raw;
  if (!ReadWholeFile(file, &raw)) return false;
  LoadBytes(raw);
  return true;
}

namespace {

// Hash of a name as its lower-case form.
std::size_t FoldedHash(std::u16string_view s) {
  std::uint64_t h = 1469598103934665603ull;
  for (char16_t c : s) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    h = (h ^ c) * 1099511628211ull;
  }
  return static_cast<std::size_t>(h);
}

// A key's hash from its section's and its own; a section's is its own.
std::size_t KeyHash(std::size_t section, std::size_t key) {
  return static_cast<std::size_t>((section * 0x9E3779B97F4A7C15ull) ^ key ^ 1);
}

}  // namespace

const ProfileSnapshot::Entry* ProfileSnapshot::Find(std::size_t hash, bool is_key, std::u16string_view section,
                                                    std::u16string_view key) const {
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
    const Entry& e = entries_[slots_[i] - 1];
    if (e.hash == hash && e.is_key == is_key && EqualsNoCase(View(e.section), section) &&
        (!is_key || EqualsNoCase(View(e.key), key)))
      return &e;
  }
  return nullptr;
}

void ProfileSnapshot::LoadBytes(std::string_view bytes) {
  Encoding enc;
  text_ = Decode(bytes, &enc);
  entries_.clear();
  headers_.clear();
  slots_.clear();
  const std::u16string_view text(text_);
  slots_.assign(16, 0);
  const auto place = [this](std::size_t hash, std::size_t index) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = index;
  };
  // At most half the slots are taken: the table doubles before.
  const auto add = [&](const Entry& e) {
    entries_.push_back(e);
    if (2 * entries_.size() <= slots_.size()) {
      place(e.hash, entries_.size());
      return;
    }
    slots_.assign(2 * slots_.size(), 0);
    for (std::size_t n = 0; n < entries_.size(); ++n) place(entries_[n].hash, n + 1);
  };
  const auto span = [&](std::u16string_view part) { return Span{std::size_t(part.data() - text.data()), part.size()}; };
  // Only the first section of a name counts, as with single reads, and the
  // first key of a name in it.
  bool current = false;
  Span section;
  std::size_t section_hash = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t nl = FindUnit(text, u'\n', pos);
    const std::size_t end = nl == std::u16string_view::npos ? text.size() : nl;
    std::u16string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    pos = nl == std::u16string_view::npos ? text.size() : nl + 1;
    if (auto s = SectionOf(line)) {
      headers_.push_back(span(*s));
      section_hash = FoldedHash(*s);
      current = Find(section_hash, false, *s, {}) == nullptr;
      if (current) {
        section = span(*s);
        add(Entry{section, {}, {}, section_hash, false});
      }
      continue;
    }
    std::u16string_view k, v;
    if (!current || !KeyOf(line, &k, &v)) continue;
    const std::size_t hash = KeyHash(section_hash, FoldedHash(k));
    if (Find(hash, true, View(section), k) == nullptr) add(Entry{section, span(k), span(Unquote(v)), hash, true});
  }
}

std::optional<std::u16string> ProfileSnapshot::Get(std::u16string_view section,
                                                   std::u16string_view key) const {
  const auto v = GetView(section, key);
  if (!v) return std::nullopt;
  return std::u16string(*v);
}

std::optional<std::u16string_view> ProfileSnapshot::GetView(std::u16string_view section,
                                                            std::u16string_view key) const {
  const Entry* e = Find(KeyHash(FoldedHash(section), FoldedHash(key)), true, section, key);
  if (e == nullptr) return std::nullopt;
  return View(e->value);
}

std::vector<std::u16string> ProfileSnapshot::Sections() const {
  std::vector<std::u16string> out;
  out.reserve(headers_.size());
  for (const Span& h : headers_) out.emplace_back(View(h));
  return out;
}

std::vector<std::u16string> ProfileSections(const fs::path& file) {
  std::string raw;
  if (!ReadWholeFile(file, &raw)) return {};
  return ProfileText(raw).Sections();
}

std::vector<std::u16string> ProfileKeys(const fs::path& file, std::u16string_view section) {
  std::string raw;
  if (!ReadWholeFile(file, &raw)) return {};
  return ProfileText(raw).Keys(section);
}

ProfileText::ProfileText(std::string_view bytes) {
  Encoding enc;
  text_ = Decode(bytes, &enc);
  lines_ = SplitLines(text_);
  // The section lines once: each read then looks only at them and at its
  // section's body.
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (auto s = SectionOf(lines_[i])) headers_.emplace_back(*s, i);
}

bool ProfileText::Body(std::u16string_view section, std::size_t* begin, std::size_t* end) const {
  for (std::size_t h = 0; h < headers_.size(); ++h) {
    if (!EqualsNoCase(headers_[h].first, section)) continue;
    *begin = headers_[h].second + 1;
    *end = h + 1 < headers_.size() ? headers_[h + 1].second : lines_.size();
    return true;
  }
  return false;
}

std::optional<std::u16string> ProfileText::Get(std::u16string_view section, std::u16string_view key) const {
  std::size_t b, e;
  if (!Body(section, &b, &e)) return std::nullopt;
  for (std::size_t i = b; i < e; ++i) {
    std::u16string_view k, v;
    if (KeyOf(lines_[i], &k, &v) && EqualsNoCase(k, key)) return std::u16string(Unquote(v));
  }
  return std::nullopt;
}

std::vector<std::u16string> ProfileText::Sections() const {
  std::vector<std::u16string> out;
  out.reserve(headers_.size());
  for (const auto& [name, line] : headers_) out.emplace_back(name);
  return out;
}

std::vector<std::u16string> ProfileText::Keys(std::u16string_view section) const {
  std::vector<std::u16string> out;
  std::size_t b, e;
  if (!Body(section, &b, &e)) return out;
  for (std::size_t i = b; i < e; ++i) {
    std::u16string_view k, v;
    if (KeyOf(lines_[i], &k, &v)) out.emplace_back(k);
  }
  return out;
}

}  // namespace zel
