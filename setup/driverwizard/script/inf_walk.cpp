/*
 * Turns a text of [section] headers and "key=a,b" lines into a buffer of cleaned lines and walks
 * it by section, key and field. Bytes are decoded, cut and compacted into lines_, where an empty
 * line closes each section and an end mark closes the text. The finders move a cursor through that
 * buffer, and the field readers work on the line under it. The cursor is the top of the positions_
 * stack, so a lookup can push a copy, move it and drop it again. The header index and the caches
 * of field ends, field count and substitutions hold for one set of lines, which is why Close
 * clears them all.
 */
#include "setup/driverwizard/script/inf_walk.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/text.h"
#include "setup/driverwizard/common/fs_path.h"

namespace driverwizard {
namespace {

constexpr std::size_t npos = std::u16string_view::npos;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view Trim(std::u16string_view v) {
  while (!v.empty() && IsBlank(v.front())) v.remove_prefix(1);
  while (!v.empty() && IsBlank(v.back())) v.remove_suffix(1);
  return v;
}

using zel::FindAscii;

// A digest of a name as EqualsNoCase compares it (ASCII letters folded),
// one character added at a time: equal names have equal digests.
constexpr std::uint64_t kDigestStart = 14695981039346656037ull;
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
// The step depends on order, so the digest can be built up along a header. Different names may
// still share a digest: a match has to be confirmed by comparing the text.
std::uint64_t AddToDigest(std::uint64_t digest, char16_t c) { return (digest ^ FoldAscii(c)) * 1099511628211ull; }
std::uint64_t NameDigest(std::u16string_view name) {
  std::uint64_t digest = kDigestStart;
  for (char16_t c : name) digest = AddToDigest(digest, c);
  return digest;
}

// The text without its double quotes, added to *out.
void AppendWithoutQuotes(std::u16string_view v, std::u16string* out) {
  const char16_t* p = v.data();
  const std::size_t n = v.size();
  out->reserve(out->size() + n);
  // Copies whole runs between quotes instead of single characters. Doubled quotes vanish as well:
  // "a""b" becomes ab.
  std::size_t from = 0;
  for (std::size_t q = FindAscii(v, u'"', 0); q != npos; q = FindAscii(v, u'"', from)) {
    out->append(p + from, q - from);
    from = q + 1;
  }
  out->append(p + from, n - from);
}

// Whether anything but double quotes is in the text.
bool HasOtherThanQuotes(std::u16string_view v) {
  // Blanks count as other text, so " " in quotes gives true. This agrees with AppendWithoutQuotes
  // leaving something, and lets the field readers answer without building a string.
  for (char16_t c : v)
    if (c != u'"') return true;
  return false;
}

// The next "=" or "," outside double quotes from `from`; with the counting
// rule a backslash right before a quote keeps it from opening or closing.
// The first characters are looked at one by one (fields are mostly short),
// the rest by searching for each mark on its own, from quote to quote.
std::size_t NextSeparator(std::u16string_view line, std::size_t from, bool counting = false) {
  // For "a,b"=c from 0 the comma lies inside quotes and is passed over; the result is 5, the place
  // of the equals sign.
  constexpr std::size_t kNear = 32;
  if (from >= line.size()) return npos;
  const char16_t* p = line.data();
  bool quoted = false;
  const std::size_t near = line.size() - from > kNear ? from + kNear : line.size();
  std::size_t i = from;
  for (; i < near; ++i) {
    const char16_t c = p[i];
    if (c > u'=') continue;  // above all three marks
    if (c == u'"') {
      if (!(counting && i > 0 && p[i - 1] == u'\\')) quoted = !quoted;
    } else if (!quoted && (c == u'=' || c == u',')) {
      return i;
    }
  }
  if (i >= line.size()) return npos;
  // From here eq and comma are remembered hits. They are searched again only once they fall behind
  // i, so a line with many quoted parts is not scanned anew for each of them. The quote state
  // carries over from the loop above.
  std::size_t eq = FindAscii(line, u'=', i), comma = FindAscii(line, u',', i);
  for (;;) {
    const std::size_t q = FindAscii(line, u'"', i);
    if (!quoted) {
      if (eq != npos && eq < i) eq = FindAscii(line, u'=', i);
      if (comma != npos && comma < i) comma = FindAscii(line, u',', i);
      // npos is the largest value, so the smaller of the two is right even if one mark is absent;
      // with both absent, sep < q cannot hold.
      const std::size_t sep = eq < comma ? eq : comma;
      if (sep < q) return sep;
    }
    // No quote is left: either no separator follows, or an unclosed quote covers the rest of the
    // line.
    if (q == npos) return npos;
    if (!(counting && q > 0 && p[q - 1] == u'\\')) quoted = !quoted;
    i = q + 1;
  }
}

// Pass 1: lines cut at CR and LF, leading blanks and comments dropped, a NUL
// ending the text; each line as its start and length.
template <class Char>
std::vector<std::pair<std::size_t, std::size_t>> SplitLines(const Char* p, std::size_t n) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t i = 0;
  while (i < n) {
    while (i < n && (p[i] == Char(' ') || p[i] == Char('\t'))) ++i;
    // The line runs to the comment's ';' or to its end, taken at once.
    const std::size_t start = i;
    // Stays npos until an unquoted ';' is met. The scan still runs on to the line break, as the
    // comment has to be skipped too.
    std::size_t end = npos;
    // Reset for each line, so an unclosed quote cannot hide the comments of the lines after it.
    bool quoted = false;
    for (; i < n; ++i) {
      const Char c = p[i];
      if (c > Char(';')) continue;  // above every mark looked for
      if (c == Char('\r') || c == Char('\n') || c == Char(0)) break;
      if (end != npos) continue;
      if (c == Char('"')) {
        quoted = !quoted;
      } else if (c == Char(';') && !quoted) {
        end = i;
      }
    }
    if (end == npos) end = i;
    const bool end_of_text = i < n && p[i] == Char(0);
    // Empty and comment-only lines are dropped here, and so is the empty piece between CR and LF.
    // From "a=1 ;x" the pair is (0, 4): the blank before the comment stays for pass 2.
    if (end > start) out.emplace_back(start, end - start);
    if (end_of_text) break;
    if (i < n) ++i;
  }
  return out;
}

// Pass 2 for one line, in place: blanks outside quotes and brackets removed
// (with compaction), CR removed, leading blanks removed.
void Compact(std::u16string& line, bool compact) {
  char16_t* p = line.data();
  const std::size_t n = line.size();
  // The write place w never passes the read place r, so the line can be rewritten in its own
  // storage. With compaction, Key = "a b" , c becomes Key="a b",c.
  std::size_t w = 0;
  bool quoted = false;
  bool bracket = false;
  for (std::size_t r = 0; r < n; ++r) {
    const char16_t c = p[r];
    // The characters that need a look are blanks, CR, the quote and the brackets. The few others
    // that get past this test, such as the backslash between the two brackets, are kept at the
    // loop's end.
    if (c > u']' || (c > u'"' && c < u'[')) {  // no mark: kept as it is
      p[w++] = c;
      continue;
    }
    if (c == u'\r') continue;
    if (compact && !quoted && !bracket && (c == u' ' || c == u'\t')) continue;
    // A quote within brackets does not toggle the state, so a header with a single quote in its
    // name still ends at its ']'.
    if (c == u'"' && !bracket) {
      quoted = !quoted;
    } else if (!quoted && c == u'[') {
      bracket = true;
    } else if (!quoted && c == u']') {
      bracket = false;
    }
    p[w++] = c;
  }
  line.resize(w);
  // Matters only without compaction; with it the loop has already dropped blanks at the front.
  std::size_t lead = 0;
  while (lead < w && (p[lead] == u' ' || p[lead] == u'\t')) ++lead;
  if (lead > 0) line.erase(0, lead);
}

// The length is the room needed with the closing NUL and is set before the buffer is looked at, so
// a caller can ask for it with size 0. Success means a nonempty value that fitted whole: "abc"
// with size 3 reports 4, leaves "ab" and returns false.
bool CopyOut(std::u16string_view value, char16_t* buffer, std::uint32_t size, std::uint32_t* length) {
  if (length) *length = static_cast<std::uint32_t>(value.size() + 1);
  if (size == 0) return false;
  if (buffer == nullptr) return false;
  const std::size_t n = value.size() < size ? value.size() : size - 1;
  value.copy(buffer, n);
  buffer[n] = 0;
  return !value.empty() && value.size() < size;
}

}  // namespace

// The key has to be the whole name, in quotes or not: "Key" = x and Key,1 both match key, but
// Keys=1 does not, since an 's' follows where a separator or the end is due.
bool LineMatchesKey(std::u16string_view line, std::u16string_view key) {
  // Refusing an empty key also keeps key[0] below valid, and with the length test line[i] too.
  if (key.empty()) return false;
  std::size_t i = 0;
  while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
  bool quoted = false;
  if (i < line.size() && line[i] == u'"') {
    quoted = true;
    ++i;
  }
  // Most lines differ at the first character: tried before the rest.
  if (line.size() - i < key.size() || FoldAscii(line[i]) != FoldAscii(key[0]) ||
      !zel::EqualsNoCase(line.substr(i, key.size()), key))
    return false;
  i += key.size();
  if (quoted) {
    if (i >= line.size() || line[i] != u'"') return false;
    ++i;
  }
  while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
  return i == line.size() || line[i] == u'=' || line[i] == u',';
}

CInfWalk::CInfWalk() : positions_{kNoLine} { Close(); }
CInfWalk::~CInfWalk() = default;

// Goes by the byte order mark alone. Text without one counts as ANSI, and the code page then
// decides how it is read, which may still be UTF-8.
int CInfWalk::DetectEncoding(const std::uint8_t* data, std::size_t size, std::size_t* skip) {
  if (skip) *skip = 0;
  if (data == nullptr || size == 0) return kEncodingNone;
  if (size > 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    if (skip) *skip = 3;
    return kEncodingUtf8;
  }
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    if (skip) *skip = 2;
    return kEncodingUtf16Le;
  }
  if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
    if (skip) *skip = 2;
    return kEncodingUtf16Be;
  }
  return kEncodingAnsi;
}

CInfWalk::LineBuffer CInfWalk::ParseBytes(const std::uint8_t* data, std::size_t size, bool compact,
                                          std::uint32_t code_page) {
  std::size_t skip = 0;
  const int encoding = DetectEncoding(data, size, &skip);
  if (encoding == kEncodingNone) return {};
  const std::uint8_t* p = data + skip;
  const std::size_t n = size - skip;
  LineBuffer out;
  // Each kept line: compacted, an empty line before a header but a first one.
  auto keep = [&](std::u16string&& line) {
    Compact(line, compact);
    if (line.empty()) return;
    // The walkers stop at this empty line, so it is what ends a section. [A], x=1, [B] is stored
    // as [A], x=1, empty, [B], then two empty lines and the end mark.
    if (line[0] == u'[' && !out.empty()) out.emplace_back();
    out.push_back(std::move(line));
  };
  if (encoding == kEncodingUtf16Le || encoding == kEncodingUtf16Be) {
    // An odd last byte makes no unit and is left out.
    std::u16string units(n / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
      const unsigned lo = p[2 * i], hi = p[2 * i + 1];
      units[i] = static_cast<char16_t>(encoding == kEncodingUtf16Le ? (lo | hi << 8) : (hi | lo << 8));
    }
    const auto split = SplitLines(units.data(), units.size());
    out.reserve(2 * split.size() + 3);  // a separator per line at most, the end lines
    for (const auto& [start, length] : split) keep(std::u16string(units.data() + start, length));
  } else {
    const std::uint32_t cp = code_page == 0 ? zel::SystemCodePage() : code_page;
    const char* text = reinterpret_cast<const char*>(p);
    // Cut as raw bytes and decoded line by line, so a line that cannot be converted is dropped
    // alone and the rest still loads.
    const auto split = SplitLines(text, n);
    out.reserve(2 * split.size() + 3);
    for (const auto& [start, length] : split) {
      const std::string_view raw(text + start, length);
      std::u16string wide;
      if (encoding == kEncodingUtf8 || cp == zel::kCodePageUtf8) {
        wide = zel::ToUtf16(raw);
      } else if (!zel::AnsiToWide(raw, cp, &wide)) {
        continue;
      }
      keep(std::move(wide));
    }
  }
  // Added even when no line was kept, so the buffer is empty only for input without bytes. The
  // empty lines close the last section before the mark.
  out.emplace_back();
  out.emplace_back();
  out.emplace_back(1, kEndMark);
  return out;
}

CInfWalk::LineBuffer CInfWalk::LoadFile(const char16_t* path, bool compact, std::uint32_t code_page) {
  if (path == nullptr || *path == 0) return {};
  std::string bytes;
  // A file that cannot be read and an empty file give the same result, a buffer without lines.
  if (!zel::ReadWholeFile(FsPath(path), &bytes)) return {};
  return ParseBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), compact, code_page);
}

bool CInfWalk::OpenW(const char16_t* path, std::uint32_t flags, std::uint32_t code_page) {
  // Checked before Close: a null or empty path leaves the present text open, whereas a path that
  // fails to load has already closed it.
  if (path == nullptr || *path == 0) return false;
  Close();
  return OpenLines(LoadFile(path, (flags & kInfNoCompaction) == 0, code_page), code_page);
}

bool CInfWalk::OpenLines(LineBuffer lines, std::uint32_t code_page) {
  Close();
  code_page_ = code_page;
  lines_ = std::move(lines);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::u16string& l = lines_[i];
    if (l.empty() || l[0] != u'[') continue;
    // Each header goes in, also one without a ']', which FindFirstLineOfHeader can reach but a
    // search by name cannot.
    header_lines_.push_back(i);
    std::uint64_t digest = kDigestStart;
    for (std::size_t j = 1; j < l.size(); ++j) {
      // Filed once for each ']' with the digest of the text before it: [a]b] is found as "a" under
      // length 1 and as "a]b" under length 3. The entry has to be made before the bracket joins
      // the digest.
      if (l[j] == u']') headers_by_length_[j - 1].push_back({digest, i});
      digest = AddToDigest(digest, l[j]);
    }
  }
  return IsOpen();
}

void CInfWalk::Close() {
  static std::atomic<std::uint64_t> next_generation{1};
  // Drawn from one counter for the whole process; being atomic, it gives walks on different
  // threads different numbers.
  generation_ = next_generation++;
  lines_.clear();
  header_lines_.clear();
  headers_by_length_.clear();
  // One entry has to remain at the bottom, since SavePosition copies the last one and does not
  // remove the only one.
  positions_.assign(1, kNoLine);
  fields_line_ = kNoLine;
  field_ends_.clear();
  count_line_ = kNoLine;
  substitutions_.clear();
}

// The view points into lines_ and is valid only until the walk is closed or opened again.
std::u16string_view CInfWalk::CurrentLine() const {
  const std::size_t i = CurrentIndex();
  if (!IsLineAt(i)) return {};
  return lines_[i];
}

std::vector<std::size_t> CInfWalk::HeadersOf(std::u16string_view section) const {
  std::vector<std::size_t> out;
  ForEachHeader(section, [&](std::size_t i) {
    out.push_back(i);
    return true;
  });
  return out;
}

// Goes through the headers of the name in line order, as OpenLines filed them; the visitor returns
// false to stop. Length and digest rule out nearly all others before the text is compared. A name
// without headers gives no visit.
template <class Visit>
void CInfWalk::ForEachHeader(std::u16string_view section, Visit visit) const {
  const auto candidates = headers_by_length_.find(section.size());
  if (candidates == headers_by_length_.end()) return;
  const std::uint64_t digest = NameDigest(section);
  for (const HeaderName& h : candidates->second) {
    if (h.digest != digest) continue;
    const std::u16string& l = lines_[h.line];
    if (zel::EqualsNoCase(std::u16string_view(l).substr(1, section.size()), section) && !visit(h.line)) return;
  }
}

bool CInfWalk::FindFirstLineW(const char16_t* section, const char16_t* key) {
  return FindFirstLineW(section, key, nullptr);
}

// Without a key the cursor goes to the line after the first header, even if that section is empty.
// With a key, sections of the same name are searched one after another as if they were one. A
// failed key search leaves the cursor behind the last of them, or at the end mark if the name is
// unknown.
bool CInfWalk::FindFirstLineW(const char16_t* section, const char16_t* key, bool* has_lines) {
  if (has_lines) *has_lines = false;
  if (!IsOpen() || section == nullptr) return false;
  // The headers of the section are visited in place, in line order.
  bool any = false, found = false;
  std::size_t end = EndMarkIndex();
  const std::u16string_view key_text = key ? std::u16string_view(key) : std::u16string_view();  // measured once
  ForEachHeader(section, [&](std::size_t h) {
    // Tells of the first header only; a later section of the same name does not change it.
    if (has_lines && !any) *has_lines = IsLineAt(h + 1);
    if (key == nullptr) {
      found = IsLineAt(h + 1);
      Current() = h + 1;
      any = true;
      return false;
    }
    any = true;
    std::size_t i = h + 1;
    for (; IsLineAt(i); ++i) {
      if (LineMatchesKey(lines_[i], key_text)) {
        Current() = i;
        found = true;
        return false;
      }
    }
    // Remembered in case no later section of the name has the key: the cursor then rests here.
    end = i;
    return true;
  });
  // Without a key the visitor has already placed the cursor, so it must not be overwritten below.
  if (found || (any && key == nullptr)) return found;
  Current() = any ? end : EndMarkIndex();
  return false;
}

bool CInfWalk::FindNextLine() {
  std::size_t& c = Current();
  if (!IsLineAt(c)) return false;
  // Past the last line the cursor rests on the section's closing line; further calls fail at the
  // test above and do not run into the next section.
  ++c;
  return IsLineAt(c);
}

// Looks only in the rest of this section, unlike FindFirstLineW, which goes on to later sections
// of the same name. A miss leaves the cursor at the section's end, so repeated calls keep failing.
bool CInfWalk::FindNextMatchLineW(const char16_t* key) {
  std::size_t& c = Current();
  if (key == nullptr || !IsLineAt(c)) return false;
  const std::u16string_view key_text(key);
  std::size_t i = c + 1;
  for (; IsLineAt(i); ++i) {
    if (LineMatchesKey(lines_[i], key_text)) {
      c = i;
      return true;
    }
  }
  c = i;
  return false;
}

int CInfWalk::GetFieldCount() const {
  if (!IsOpen()) return 0;
  // The count belongs to the line index it was taken at; moving the cursor makes it stale without
  // any reset.
  if (count_line_ == CurrentIndex()) return count_;
  // As the line's text up to a NUL.
  const std::u16string_view line = CurrentLine();
  count_ = FieldCount(line.substr(0, FindAscii(line, u'\0')));
  count_line_ = CurrentIndex();
  return count_;
}

int CInfWalk::GetLineFieldCountW(const char16_t* text) {
  if (text == nullptr) return 0;
  return FieldCount(text);
}

// Counts the values, not the key: k=a,b and a,b both give 2, a alone gives 1 and k= gives 0. A
// later equals sign separates like a comma, so k=a=b gives 2.
int CInfWalk::FieldCount(std::u16string_view line) {
  if (line.empty()) return 0;
  const std::size_t sep = NextSeparator(line, 0, true);
  if (sep == npos) return 1;
  const std::size_t start = line[sep] == u'=' ? sep + 1 : 0;
  if (Trim(line.substr(start)).empty()) return 0;
  int count = 1;
  std::size_t last = start;
  for (std::size_t s = NextSeparator(line, start, true); s != npos; s = NextSeparator(line, s + 1, true)) {
    ++count;
    last = s + 1;
  }
  // One empty field at the end is not counted: a,b, gives 2, and a,, gives 2 as well, since only
  // the last is taken off.
  if (count > 1 && Trim(line.substr(last)).empty()) --count;
  return count;
}

// Counts the first section of the name only and leaves the cursor where it is.
int CInfWalk::GetSectionLineCountW(const char16_t* section) const {
  if (!IsOpen() || section == nullptr) return 0;
  int n = 0;
  ForEachHeader(section, [&](std::size_t h) {
    for (std::size_t i = h + 1; IsLineAt(i); ++i) ++n;
    return false;
  });
  return n;
}

bool CInfWalk::SectionHasLines(const char16_t* section) const {
  if (!IsOpen() || section == nullptr) return false;
  bool any = false;
  ForEachHeader(section, [&](std::size_t h) {
    any = IsLineAt(h + 1);
    return false;
  });
  return any;
}

bool CInfWalk::HasSection(std::u16string_view section) const {
  if (!IsOpen()) return false;
  bool any = false;
  // True for a section without lines too, where SectionHasLines gives false.
  ForEachHeader(section, [&](std::size_t) {
    any = true;
    return false;
  });
  return any;
}

void CInfWalk::MoveToEnd() {
  if (IsOpen()) Current() = EndMarkIndex();
}

// Field 0 is the key and the values start at 1: k=a,b gives k, a, b. In a,b there is no key, so
// field 0 fails; a line without any separator is both field 0 and field 1.
bool CInfWalk::GetLineStringField(std::u16string_view line, int index, std::u16string* out) {
  if (out) out->clear();
  if (index < 0 || line.empty()) return false;
  const std::size_t sep = NextSeparator(line, 0);
  std::size_t start = 0;
  if (index == 0) {
    if (sep != npos && line[sep] == u',') return false;
  } else {
    start = sep != npos && line[sep] == u'=' ? sep + 1 : 0;
    for (int k = 1; k < index; ++k) {
      const std::size_t s = NextSeparator(line, start);
      if (s == npos) return false;
      start = s + 1;
    }
  }
  std::size_t end = NextSeparator(line, start);
  if (end == npos) end = line.size();
  const std::u16string_view value = Trim(line.substr(start, end - start));
  if (out == nullptr) return HasOtherThanQuotes(value);
  AppendWithoutQuotes(value, out);
  return !out->empty();
}

bool CInfWalk::GetLineStringFieldW(const char16_t* line, int index, char16_t* buffer, std::uint32_t size,
                                   std::uint32_t* length) {
  std::u16string value;
  if (line == nullptr) {
    if (length) *length = 0;
    return false;
  }
  // The result can be ignored: a failed read leaves value empty, and CopyOut returns false for an
  // empty value.
  GetLineStringField(line, index, &value);
  return CopyOut(value, buffer, size, length);
}

// field_ends_[k] is the end of field k, and entry 0 is the first separator of all. For k=a,b the
// entries become 1, 3, npos, so field 2 runs from 4 to the line's end. Though const, the method
// writes the cache, so threads must not share a walk without a lock.
bool CInfWalk::CurrentFieldBounds(int index, std::size_t* start, std::size_t* end) const {
  const std::u16string_view line = CurrentLine();
  if (fields_line_ != CurrentIndex()) {
    fields_line_ = CurrentIndex();
    field_ends_.assign(1, NextSeparator(line, 0));
  }
  const std::size_t sep = field_ends_[0];
  if (index == 0) {
    if (sep != npos && line[sep] == u',') return false;
    *start = 0;
    *end = sep == npos ? line.size() : sep;
    return true;
  }
  const std::size_t first = sep != npos && line[sep] == u'=' ? sep + 1 : 0;
  const auto wanted = static_cast<std::size_t>(index);
  // Extended only as far as the wanted field, so reading the fields in turn scans the line once.
  while (field_ends_.size() <= wanted) {
    const std::size_t k = field_ends_.size();
    // npos means that the field before was the last. Entry 0 is exempt, as npos there just says
    // that there is no key and field 1 is the whole line.
    if (k > 1 && field_ends_[k - 1] == npos) return false;
    field_ends_.push_back(NextSeparator(line, k == 1 ? first : field_ends_[k - 1] + 1));
  }
  *start = index == 1 ? first : field_ends_[wanted - 1] + 1;
  *end = field_ends_[wanted] == npos ? line.size() : field_ends_[wanted];
  return true;
}

bool CInfWalk::GetStringField(int index, std::u16string* out) const {
  if (out) out->clear();
  if (!IsLineAt(CurrentIndex()) || index < 0) return false;
  std::size_t start = 0, end = 0;
  if (!CurrentFieldBounds(index, &start, &end)) return false;
  const std::u16string_view value = Trim(CurrentLine().substr(start, end - start));
  if (out == nullptr) return HasOtherThanQuotes(value);
  AppendWithoutQuotes(value, out);
  return !out->empty();
}

bool CInfWalk::GetStringFieldW(int index, char16_t* buffer, std::uint32_t size, std::uint32_t* length) const {
  std::u16string value;
  if (!IsLineAt(CurrentIndex())) {
    if (length) *length = 0;
    return false;
  }
  GetStringField(index, &value);
  return CopyOut(value, buffer, size, length);
}

// True for any line under the cursor, even if nothing remains once the quotes are gone.
bool CInfWalk::GetLineText(std::u16string* out) const {
  if (out) out->clear();
  if (!IsLineAt(CurrentIndex())) return false;
  if (out) AppendWithoutQuotes(CurrentLine(), out);
  return true;
}

// Returns the room needed with the closing NUL, also when the text was cut short; 0 means that
// there is no current line.
std::uint32_t CInfWalk::GetLineTextW(char16_t* buffer, std::uint32_t size) const {
  std::u16string text;
  if (!GetLineText(&text)) return 0;
  std::uint32_t length = 0;
  CopyOut(text, buffer, size, &length);
  return length;
}

bool CInfWalk::GetLineText(const char16_t* section, const char16_t* key, std::u16string* out) {
  if (out) out->clear();
  // A failed search moves the cursor, so the old place is put back. After a success it stays on
  // the line found.
  const std::size_t before = CurrentIndex();
  if (!FindFirstLineW(section, key)) {
    Current() = before;
    return false;
  }
  return GetLineText(out);
}

std::uint32_t CInfWalk::GetLineTextW(const char16_t* section, const char16_t* key, char16_t* buffer,
                                     std::uint32_t size) {
  std::u16string text;
  if (!GetLineText(section, key, &text)) return 0;
  std::uint32_t length = 0;
  CopyOut(text, buffer, size, &length);
  return length;
}

bool CInfWalk::GetLineKeyAndText(std::u16string* key, std::u16string* text) const {
  if (key) key->clear();
  if (text) text->clear();
  std::u16string line;
  if (!GetLineText(&line)) return false;
  const std::size_t eq = FindAscii(line, u'=');
  if (eq == npos) {
    if (text) *text = std::move(line);
  } else {
    if (key) key->assign(line, 0, eq);
    if (text) text->assign(line, eq + 1);
  }
  return true;
}

bool CInfWalk::GetLineKeyAndTextW(char16_t* key, std::uint32_t* key_size, char16_t* text,
                                  std::uint32_t* text_size) const {
  std::u16string k, t;
  if (!GetLineKeyAndText(&k, &t)) return false;
  bool ok = true;
  if (key_size) {
    std::uint32_t len = 0;
    const std::uint32_t size = *key_size;
    // CopyOut fails for an empty part, yet a missing key or text is no error here as long as the
    // caller gave it room. The sizes go in as room and come back as need: key "ab" with size 2
    // fails and returns 3, and the text is still copied.
    ok = (CopyOut(k, key, size, &len) || (k.empty() && size > 0)) && ok;
    *key_size = len;
  }
  if (text_size) {
    std::uint32_t len = 0;
    const std::uint32_t size = *text_size;
    ok = (CopyOut(t, text, size, &len) || (t.empty() && size > 0)) && ok;
    *text_size = len;
  }
  return ok;
}

bool CInfWalk::SavePosition(bool push) {
  // Without a file nothing is pushed, so pairs stay balanced.
  if (!IsOpen()) return false;
  if (push) {
    // The copy becomes the cursor, and the entry below keeps the old place until the pop brings it
    // back.
    positions_.push_back(positions_.back());
    return true;
  }
  if (positions_.size() < 2) return false;
  positions_.pop_back();
  return true;
}

// Replaces %name% by the first value of that name in the section; %% gives one percent sign and
// unknown names stay as written. With name=x, "%name%-%%-%no%" becomes "x-%-%no%". Values put in
// are not searched for names again.
bool CInfWalk::Substitute(std::u16string_view text, const char16_t* section, std::u16string* out) {
  std::u16string result;
  result.reserve(text.size());
  std::u16string& memo_key = substitution_key_;
  std::u16string value;
  std::size_t i = 0;
  while (i < text.size()) {
    // The text up to the next '%' as it is.
    const std::size_t percent = FindAscii(text, u'%', i);
    if (percent == npos) {
      result.append(text.substr(i));
      break;
    }
    result.append(text.substr(i, percent - i));
    i = percent;
    const std::size_t j = FindAscii(text, u'%', i + 1);
    // A percent sign without a partner is plain text, and so is everything after it.
    if (j == npos) {
      result.append(text.substr(i));
      break;
    }
    if (j == i + 1) {
      result.push_back(u'%');
      i = j + 1;
      continue;
    }
    const std::u16string_view name = text.substr(i + 1, j - i - 1);
    if (section == nullptr) {  // no section has the name
      result.append(text.substr(i, j - i + 1));
      i = j + 1;
      continue;
    }
    // The NUL cannot occur within the section name, so section "ab" with name "c" and section "a"
    // with name "bc" get different keys.
    memo_key.assign(section).push_back(u'\0');
    memo_key.append(name);
    auto memo = substitutions_.find(memo_key);
    if (memo == substitutions_.end()) {
      const std::u16string name_text(name);
      // The lookup moves the cursor; pushing before and popping after keeps the caller on its
      // line.
      SavePosition(true);
      std::u16string found;
      if (FindFirstLineW(section, name_text.c_str())) {
        GetStringField(1, &value);
        // The leading \1 marks a name that was found. A name with an empty value is stored as that
        // one character and replaced by nothing, whereas an empty entry means unknown. The mark is
        // skipped when the value is put in.
        found.assign(1, u'\1').append(value);
      }
      SavePosition(false);
      memo = substitutions_.emplace(memo_key, std::move(found)).first;
    }
    if (!memo->second.empty()) {
      result.append(memo->second, 1);
    } else {
      result.append(text.substr(i, j - i + 1));
    }
    i = j + 1;
  }
  // Tells whether any text came out, not whether a name was replaced.
  const bool any = !result.empty();
  if (out) *out = std::move(result);
  return any;
}

bool CInfWalk::SubstituteW(const char16_t* text, const char16_t* section, char16_t* buffer, std::uint32_t size,
                           std::uint32_t* length) {
  if (text == nullptr) {
    if (length) *length = 0;
    return false;
  }
  std::u16string out;
  Substitute(text, section, &out);
  return CopyOut(out, buffer, size, length);
}

// Takes the same lines in the same order as header_lines_, repeated names included, so a place in
// this list serves as the index for FindFirstLineOfHeader.
std::vector<std::u16string> CInfWalk::SectionHeaders() const {
  std::vector<std::u16string> out;
  for (const std::u16string& l : lines_) {
    if (l.empty() || l[0] != u'[') continue;
    const std::size_t close = FindAscii(l, u']');
    out.push_back(l.substr(1, close == npos ? npos : close - 1));
  }
  return out;
}

bool CInfWalk::FindFirstLineOfHeader(std::size_t header_index) {
  if (header_index >= header_lines_.size()) return false;
  const std::size_t i = header_lines_[header_index];
  // The cursor moves even if the section is empty and the result false; only an index out of range
  // leaves it alone.
  Current() = i + 1;
  return IsLineAt(i + 1);
}

}  // namespace driverwizard
