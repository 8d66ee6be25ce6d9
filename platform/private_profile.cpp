#include "platform/private_profile.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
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

// Each line of a text in turn: a line feed ends a line, a carriage return
// before it is not part of it. Views into the text.
template <typename Fn>
void ForEachLine(std::u16string_view text, Fn&& fn) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = FindAscii(text, u'\n', pos);
    std::size_t end = nl == std::u16string_view::npos ? text.size() : nl;
    std::u16string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    fn(line);
    if (nl == std::u16string_view::npos) break;
    pos = nl + 1;
  }
}

std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  ForEachLine(text, [&](std::u16string_view line) { lines.push_back(line); });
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
  std::size_t chars = 0;
  for (const auto& l : doc.lines) chars += l.size() + 2;
  std::u16string text;
  text.reserve(chars);
  for (const auto& l : doc.lines) {
    text += l;
    text += u"\r\n";
  }
  std::string out;
  if (doc.enc == Encoding::Utf16) {
    out.resize(2 + text.size() * 2);
    out[0] = static_cast<char>(0xFF);
    out[1] = static_cast<char>(0xFE);
    char* o = out.data() + 2;
    for (char16_t c : text) {
      *o++ = static_cast<char>(c & 0xFF);
      *o++ = static_cast<char>(c >> 8);
    }
  } else {
    if (doc.enc == Encoding::Utf8Bom) out = "\xEF\xBB\xBF";
    out += ToUtf8(text);
  }
  return out;
}

std::u16string_view Trim(std::u16string_view s) {
  const char16_t* const p = s.data();
  std::size_t b = 0, e = s.size();
  while (b < e && (p[b] == u' ' || p[b] == u'\t')) ++b;
  while (e > b && (p[e - 1] == u' ' || p[e - 1] == u'\t' || p[e - 1] == u'\r')) --e;
  return std::u16string_view(p + b, e - b);
}

// Section name of a section line: the first non-blank character is '[' and
// the name runs to the first ']', or to the end of the line when it has none.
// Of a line already trimmed:
std::optional<std::u16string_view> SectionOfTrimmed(std::u16string_view t) {
  if (t.empty() || t.front() != u'[') return std::nullopt;
  auto close = FindAscii(t, u']');
  if (close == std::u16string_view::npos) close = t.size();
  return Trim(t.substr(1, close - 1));
}

std::optional<std::u16string_view> SectionOf(std::u16string_view line) { return SectionOfTrimmed(Trim(line)); }

bool KeyOfTrimmed(std::u16string_view t, std::u16string_view* key, std::u16string_view* value) {
  if (t.empty() || t.front() == u';') return false;
  auto eq = FindAscii(t, u'=');
  if (eq == std::u16string_view::npos) return false;
  *key = Trim(t.substr(0, eq));
  *value = Trim(t.substr(eq + 1));
  return true;
}

bool KeyOf(std::u16string_view line, std::u16string_view* key, std::u16string_view* value) {
  return KeyOfTrimmed(Trim(line), key, value);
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
void AppendProtected(std::u16string& out, std::u16string_view v) {
  if (Trim(v) == v && Unquote(v) == v) {
    out += v;
    return;
  }
  out += u'"';
  out += v;
  out += u'"';
}

std::u16string Protect(std::u16string_view v) {
  std::u16string out;
  AppendProtected(out, v);
  return out;
}

// The line of a key set to a value.
std::u16string KeyLine(std::u16string_view key, std::u16string_view value) {
  std::u16string line;
  line.reserve(key.size() + value.size() + 3);
  line += key;
  line += u'=';
  AppendProtected(line, value);
  return line;
}

// Hash of a name without regard to case (as EqualsNoCase compares it).
std::uint64_t FoldHash(std::u16string_view s) {
  std::uint64_t h = 1469598103934665603ULL;
  for (char16_t c : s) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    h = (h ^ c) * 1099511628211ULL;
  }
  return h;
}

}  // namespace

std::string PathTextFromU16(std::u16string_view p) {
  std::string s = ToUtf8(p);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

fs::path PathFromU16(std::u16string_view p) { return fs::path(PathTextFromU16(p)); }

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
  // A name's hash and where the first of the name is: kept ordered by hash.
  struct Named {
    std::uint64_t hash;
    std::size_t at;
  };
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  auto lower = [](std::vector<Named>& list, std::uint64_t hash) {
    return std::lower_bound(list.begin(), list.end(), hash,
                            [](const Named& n, std::uint64_t h) { return n.hash < h; });
  };
  // blocks[0]: the lines before the first section; every other block: a
  // section's header line and the lines up to the next header.
  std::vector<std::vector<std::u16string>> blocks(1);
  std::vector<Named> first;  // the first section of a name
  auto find_section = [&](std::u16string_view name, std::uint64_t hash) {
    for (auto it = lower(first, hash); it != first.end() && it->hash == hash; ++it)
      if (EqualsNoCase(*SectionOf(blocks[it->at].front()), name)) return it->at;
    return kNone;
  };
  auto add_section = [&](std::size_t block) {
    const std::u16string_view name = *SectionOf(blocks[block].front());
    const std::uint64_t hash = FoldHash(name);
    if (find_section(name, hash) != kNone) return;
    auto at = lower(first, hash);
    while (at != first.end() && at->hash == hash) ++at;
    first.insert(at, {hash, block});
  };
  for (auto& line : doc.lines) {
    const bool header = SectionOf(line).has_value();
    if (header) blocks.emplace_back();
    blocks.back().push_back(std::move(line));
    if (header) add_section(blocks.size() - 1);
  }
  // A written section's keys, found by name at once: the first line of each
  // key, and the line after its last key, where a new key goes. A new key
  // lands after every key line, so no key line ever moves, and each line
  // the index names keeps a key of the name it was indexed by.
  struct Keys {
    bool made = false;
    std::vector<Named> line;
    std::size_t last_key = 1;
  };
  std::vector<Keys> keys(blocks.size());
  auto find_key = [&](std::size_t block, std::u16string_view key, std::uint64_t hash) {
    for (auto it = lower(keys[block].line, hash); it != keys[block].line.end() && it->hash == hash; ++it) {
      std::u16string_view k, v;
      if (KeyOf(blocks[block][it->at], &k, &v) && EqualsNoCase(k, key)) return it->at;
    }
    return kNone;
  };
  // Indexes the key line at index i, unless a line of its name is indexed.
  auto add_key = [&](std::size_t block, std::u16string_view key, std::size_t i) {
    const std::uint64_t hash = FoldHash(key);
    if (find_key(block, key, hash) != kNone) return;
    auto& list = keys[block].line;
    auto at = lower(list, hash);
    while (at != list.end() && at->hash == hash) ++at;
    list.insert(at, {hash, i});
  };
  for (const auto& e : entries) {
    std::u16string line = KeyLine(e.key, e.value);
    const std::size_t found = find_section(e.section, FoldHash(e.section));
    if (found == kNone) {
      if (!blocks.back().empty() && !Trim(blocks.back().back()).empty()) blocks.back().push_back(u"");
      blocks.emplace_back();
      keys.emplace_back();
      std::u16string header;
      header.reserve(e.section.size() + 2);
      header += u'[';
      header += e.section;
      header += u']';
      blocks.back().push_back(std::move(header));
      blocks.back().push_back(std::move(line));
      if (SectionOf(blocks.back().front())) add_section(blocks.size() - 1);
      continue;
    }
    auto& section = blocks[found];
    Keys& index = keys[found];
    if (!index.made) {
      index.made = true;
      for (std::size_t i = 1; i < section.size(); ++i) {
        std::u16string_view k, v;
        if (!KeyOf(section[i], &k, &v)) continue;
        add_key(found, k, i);
        index.last_key = i + 1;
      }
    }
    if (const std::size_t at = find_key(found, e.key, FoldHash(e.key)); at != kNone) {
      section[at] = std::move(line);
      continue;
    }
    std::u16string_view k, v;
    const bool key_line = KeyOf(line, &k, &v);
    section.insert(section.begin() + static_cast<long>(index.last_key), std::move(line));
    if (key_line && KeyOf(section[index.last_key], &k, &v)) {
      add_key(found, k, index.last_key);
      ++index.last_key;
    }
  }
  std::size_t count = 0;
  for (const auto& block : blocks) count += block.size();
  doc.lines.clear();
  doc.lines.reserve(count);
  for (auto& block : blocks)
    for (auto& line : block) doc.lines.push_back(std::move(line));
}

std::atomic<std::int64_t> lock_wait_ms{10000};

}  // namespace

std::chrono::milliseconds ProfileLockWait() { return std::chrono::milliseconds(lock_wait_ms.load(std::memory_order_relaxed)); }

void SetProfileLockWait(std::chrono::milliseconds wait) { lock_wait_ms.store(wait.count(), std::memory_order_relaxed); }

bool ProfileCanHold(std::u16string_view text) {
  for (const char16_t c : text)
    if (c == u'\r' || c == u'\n' || c == u'\0') return false;
  return true;
}

bool ProfileWrite(const fs::path& file, std::u16string_view section, const std::u16string* key,
                  const std::u16string* value) {
  if (!WriteFits(section, key, value)) return false;
  fs::path lock_path = LockPathOf(file);
  if (lock_path.empty()) return false;
  LockFile lock(lock_path, true, ProfileLockWait());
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
  LockFile lock(lock_path, true, ProfileLockWait());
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

// A name's hash as a case-blind comparison sees it, mixed with its section.
std::size_t FoldedHash(std::size_t section, std::u16string_view name) {
  std::uint64_t h = 1469598103934665603ULL ^ (static_cast<std::uint64_t>(section) * 0x9E3779B97F4A7C15ULL);
  for (char16_t c : name) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    h = (h ^ c) * 1099511628211ULL;
  }
  return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

void ProfileSnapshot::LoadBytes(std::string_view bytes) {
  entries_.clear();
  headers_.clear();
  slots_.clear();
  Encoding enc;
  text_ = Decode(bytes, &enc);
  const std::u16string_view text = text_;
  const auto at = [&](std::u16string_view part) { return static_cast<std::size_t>(part.data() - text.data()); };
  std::size_t current = kNoSection;
  ForEachLine(text, [&](std::u16string_view line) {
    const std::u16string_view t = Trim(line);
    if (auto s = SectionOfTrimmed(t)) {
      headers_.emplace_back(at(*s), s->size());
      // Only the first section of a name counts, as with single reads.
      current = Insert({FoldedHash(kNoSection, *s), kNoSection, at(*s), s->size(), 0, 0});
      return;
    }
    std::u16string_view k, v;
    if (current != kNoSection && KeyOfTrimmed(t, &k, &v)) {
      v = Unquote(v);
      Insert({FoldedHash(current, k), current, at(k), k.size(), at(v), v.size()});
    }
  });
}

std::size_t ProfileSnapshot::Lookup(std::size_t section, std::u16string_view name, std::size_t hash) const {
  if (slots_.empty()) return kNoSection;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::size_t slot = slots_[i];
    if (slot == 0) return kNoSection;
    const Entry& e = entries_[slot - 1];
    if (e.hash == hash && e.section == section &&
        EqualsNoCase(std::u16string_view(text_).substr(e.name_at, e.name_size), name))
      return slot - 1;
  }
}

void ProfileSnapshot::Place(std::size_t index) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = entries_[index].hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = index + 1;
}

std::size_t ProfileSnapshot::Insert(const Entry& entry) {
  if (Lookup(entry.section, std::u16string_view(text_).substr(entry.name_at, entry.name_size), entry.hash) !=
      kNoSection)
    return kNoSection;
  entries_.push_back(entry);
  if (entries_.size() * 2 > slots_.size()) {
    slots_.assign(std::max<std::size_t>(16, slots_.size() * 2), 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) Place(i);
  } else {
    Place(entries_.size() - 1);
  }
  return entries_.size() - 1;
}

std::optional<std::u16string_view> ProfileSnapshot::Find(std::u16string_view section,
                                                         std::u16string_view key) const {
  const std::size_t s = Lookup(kNoSection, section, FoldedHash(kNoSection, section));
  if (s == kNoSection) return std::nullopt;
  const std::size_t k = Lookup(s, key, FoldedHash(s, key));
  if (k == kNoSection) return std::nullopt;
  return std::u16string_view(text_).substr(entries_[k].value_at, entries_[k].value_size);
}

std::vector<std::u16string> ProfileSnapshot::Sections() const {
  std::vector<std::u16string> out;
  out.reserve(headers_.size());
  for (const auto& [at, size] : headers_) out.emplace_back(std::u16string_view(text_).substr(at, size));
  return out;
}

std::optional<std::u16string> ProfileSnapshot::Get(std::u16string_view section,
                                                   std::u16string_view key) const {
  if (auto v = Find(section, key)) return std::u16string(*v);
  return std::nullopt;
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
