#include "driver/settingsapi/util/nv_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "driver/support/heap_block.h"
#include "platform/code_page.h"
#include "platform/private_profile.h"

namespace {

constexpr unsigned char kCtrlZ = 0x1A;
constexpr std::uint32_t kWin32 = 1;

enum Directive { kIf = 0, kElif = 1, kElse = 2, kEndif = 3 };

const struct {
  const char* word;
  int directive;
} kDirectives[] = {{"if", kIf}, {"elif", kElif}, {"else", kElse}, {"endif", kEndif}};

// "MAC" takes both Mac bits; bit 2 has no name of its own.
const struct {
  const char* name;
  std::uint32_t set;
} kPlatforms[] = {{"WIN32", 1}, {"MACOSX", 4}, {"MAC", 6}};

template <typename F>
std::int32_t Guarded(F&& body) {
  try {
    body();
    return 0;
  } catch (const NvUtilException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return 1;
  } catch (...) {
    return 12;
  }
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// What a byte is to the profile reader: a lead byte of the code page (asked
// once per page and thread), a Ctrl-Z, a line break, or none of them. The
// table is the thread's until its next call for another page.
enum ByteKind : std::uint8_t { kPlain, kLead, kOther };
const std::array<std::uint8_t, 256>& ByteKinds(std::uint32_t code_page) {
  thread_local std::uint32_t page = 0;
  thread_local bool known = false;
  thread_local std::array<std::uint8_t, 256> kinds{};
  if (!known || page != code_page) {
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      const bool other = byte == kCtrlZ || byte == '\n' || byte == '\r';
      kinds[b] = zel::IsDbcsLeadByte(code_page, byte) ? kLead : other ? kOther : kPlain;
    }
    page = code_page;
    known = true;
  }
  return kinds;
}

// A cursor over one line without NUL bytes: double-byte pairs are one
// character and never syntax.
class LineCursor {
 public:
  LineCursor(const std::string& line, std::size_t at, std::uint32_t code_page)
      : s_(line), at_(at), kinds_(ByteKinds(code_page)) {
    Settle();
  }

  bool AtEnd() const { return at_ >= s_.size(); }
  bool IsPair() const { return pair_; }
  // The single byte here, or -1 at the end or on a pair.
  int Byte() const { return byte_; }
  bool Is(char c) const { return byte_ == static_cast<unsigned char>(c); }
  bool IsSpace() const { return byte_ >= 1 && byte_ <= 127 && std::isspace(byte_); }
  void SkipSpace() {
    while (IsSpace()) Step(1);
  }
  // Appends the character here to out and steps over it.
  void Take(std::string* out) {
    const std::size_t n = pair_ ? 2 : 1;
    if (out) out->append(s_, at_, n);
    Step(n);
  }
  void Skip() { Take(nullptr); }
  // Appends the characters from here while more(), and steps over them:
  // what Take would append one by one, in one piece.
  template <typename More>
  void TakeWhile(std::string* out, More more) {
    const std::size_t from = at_;
    while (more()) Step(pair_ ? 2 : 1);
    out->append(s_, from, at_ - from);
  }
  // A word up to white space, a semicolon or the end.
  std::string Word() {
    std::string word;
    TakeWhile(&word, [this] { return !AtEnd() && !IsSpace() && !Is(';'); });
    return word;
  }

 private:
  void Step(std::size_t n) {
    at_ += n;
    Settle();
  }
  // What stands at the position, looked at once: a lead byte with a trail
  // byte after it is a pair. Lines hold no NUL: the text from here is a C
  // text.
  void Settle() {
    const char* here = s_.c_str() + at_;
    pair_ = !AtEnd() && kinds_[static_cast<unsigned char>(here[0])] == kLead && here[1] != 0;
    byte_ = AtEnd() || pair_ ? -1 : static_cast<unsigned char>(here[0]);
  }

  const std::string& s_;
  std::size_t at_;
  // The code page's table; a cursor lives within one parse of one page.
  const std::array<std::uint8_t, 256>& kinds_;
  bool pair_ = false;
  int byte_ = -1;
};

void SplitLines(NvUtilLines* lines, const char* text, std::int32_t length, std::uint32_t code_page) {
  if (!lines || !text || length <= 0) throw NvUtilException(2);
  lines->clear();
  const std::array<std::uint8_t, 256>& kinds = ByteKinds(code_page);
  std::string line;
  bool pending = false;
  const auto n = static_cast<std::size_t>(length);
  // The bytes since `from` belong to the line; they are appended as one run
  // where a break or a Ctrl-Z ends them.
  std::size_t from = 0;
  for (std::size_t i = 0; i < n;) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::uint8_t kind = kinds[b];
    if (kind == kPlain) {
      ++i;
      pending = true;
      continue;
    }
    if (kind == kLead && i + 1 < n && text[i + 1] != 0) {
      pending = true;
      i += 2;
      continue;
    }
    if (b == kCtrlZ) {
      line.append(text + from, i - from);
      from = ++i;
      continue;
    }
    if (b == '\n' || b == '\r') {
      line.append(text + from, i - from);
      ++i;
      if (b == '\r' && i < n && text[i] == '\n') ++i;
      from = i;
      lines->push_back(std::move(line));
      line.clear();
      pending = false;
      continue;
    }
    ++i;
    pending = true;
  }
  line.append(text + from, n - from);
  if (pending) lines->push_back(std::move(line));
}

// The value list after the equals sign.
NvUtilValues ReadValues(LineCursor& c) {
  NvUtilValues values;
  for (;;) {
    c.SkipSpace();
    if (c.AtEnd() || c.Is(';')) return values;
    std::string value;
    if (c.Is('"')) {
      c.Skip();
      while (!c.AtEnd()) {
        if (c.Is('"')) {
          c.Skip();
          if (!c.Is('"')) break;
        }
        c.Take(&value);
      }
    } else {
      c.TakeWhile(&value, [&c] { return !c.AtEnd() && !c.Is(',') && !c.Is(';') && !c.IsSpace(); });
    }
    values.push_back(std::move(value));
    c.SkipSpace();
    if (!c.Is(',')) return values;
    c.Skip();
    c.SkipSpace();
    if (c.AtEnd()) {
      values.emplace_back();
      return values;
    }
  }
}

}  // namespace

// ---- Buffers ----

NvUtilStackBuffer::~NvUtilStackBuffer() { zel::drv::FreeIfSet(block_); }

void* NvUtilStackBuffer::Allocate(std::size_t size) {
  zel::drv::FreeIfSet(block_);
  block_ = nullptr;
  block_ = zel::drv::AllocOrThrow(size);
  return block_;
}

NvUtilFileBuffer::NvUtilFileBuffer(const char16_t* path, void** data, std::uint32_t* count) {
  if (!path || !data || !count) throw NvUtilException(2);
  // Up to the NUL, within the buffer's 261 units.
  char16_t copy[kPathChars] = {};
  for (std::size_t i = 0; i + 1 < kPathChars && path[i]; ++i) copy[i] = path[i];
  const Fd fd(::open(zel::PathFromU16(copy).c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw NvUtilException(5);
  struct stat st {};
  // The whole 64-bit size: a file beyond the signed 32-bit range is refused,
  // never read as its low half.
  if (::fstat(fd.get(), &st) != 0 || st.st_size < 0 || st.st_size > 0x7FFFFFFF) throw NvUtilException(6);
  const auto size = static_cast<std::size_t>(st.st_size);
  auto* block = static_cast<char*>(Allocate(size));
  std::size_t have = 0;
  while (have < size) {
    const ssize_t got = ::read(fd.get(), block + have, size - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw NvUtilException(6);
    have += static_cast<std::size_t>(got);
  }
  *data = block;
  *count = static_cast<std::uint32_t>(have);
}

// ---- Lines ----

std::int32_t NvUtilSplitLines(NvUtilLines* lines, const char* text, std::int32_t length) {
  return Guarded([&] { SplitLines(lines, text, length, zel::SystemCodePage()); });
}

std::int32_t NvUtilSplitLines(NvUtilLines* lines, const char* text, std::int32_t length, std::uint32_t code_page) {
  return Guarded([&] { SplitLines(lines, text, length, code_page); });
}

// ---- Profile ----

NvUtilProfileFile::NvUtilProfileFile() : code_page_(zel::SystemCodePage()) {}
NvUtilProfileFile::NvUtilProfileFile(std::uint32_t code_page) : code_page_(code_page) {}
NvUtilProfileFile::~NvUtilProfileFile() = default;

std::int32_t NvUtilProfileFile::Parse(const char* text, std::int32_t length) {
  return Guarded([&] {
    sections_.clear();
    NvUtilLines lines;
    SplitLines(&lines, text, length, code_page_);
    active_ = 7;
    remaining_ = 0;
    directive_ = kEndif;
    for (const auto& line : lines) HandleLine(line);
  });
}

void NvUtilProfileFile::HandleDirective(const std::string& line, std::size_t at) {
  LineCursor c(line, at, code_page_);
  c.SkipSpace();
  const std::string word = c.Word();
  int directive = -1;
  for (const auto& d : kDirectives)
    if (word == d.word) directive = d.directive;
  if (directive < 0) throw NvUtilException(7);
  const bool in_order = directive_ == kIf || directive_ == kElif ? directive != kIf
                        : directive_ == kElse                    ? directive == kEndif
                                                                 : directive == kIf;
  if (!in_order) throw NvUtilException(7);
  c.SkipSpace();
  const std::string name = c.Word();
  std::uint32_t set = 0;
  if (directive == kIf || directive == kElif) {
    bool known = false;
    for (const auto& p : kPlatforms)
      if (name == p.name) {
        set = p.set;
        known = true;
      }
    if (!known) throw NvUtilException(7);
  }
  directive_ = directive;
  switch (directive) {
    case kIf:
      active_ = set;
      remaining_ = 7 & ~set;
      break;
    case kElif:
      active_ = set;
      remaining_ &= ~set;
      break;
    case kElse:
      active_ = remaining_;
      remaining_ = 0;
      break;
    default:
      active_ = 7;
      remaining_ = 0;
      break;
  }
}

void NvUtilProfileFile::HandleLine(const std::string& whole) {
  // A line is a C text: it ends at its first NUL.
  const std::size_t nul = whole.find('\0');
  std::string cut;
  if (nul != std::string::npos) cut = whole.substr(0, nul);
  const std::string& line = nul == std::string::npos ? whole : cut;
  LineCursor c(line, 0, code_page_);
  c.SkipSpace();
  if (c.Is('#')) {
    c.Skip();
    std::string rest;
    c.TakeWhile(&rest, [&c] { return !c.AtEnd(); });
    HandleDirective(rest, 0);
    return;
  }
  if (!(active_ & kWin32)) return;
  if (c.Is('[')) {
    c.Skip();
    std::string name;
    c.TakeWhile(&name, [&c] { return !c.AtEnd() && !c.Is(']'); });
    if (c.AtEnd()) throw NvUtilException(3);
    current_section_ = std::move(name);
    return;
  }
  if (c.AtEnd() || c.Is(';')) return;
  std::string key;
  c.TakeWhile(&key, [&c] { return !c.AtEnd() && !c.Is('=') && !c.Is(';') && !c.IsSpace(); });
  c.SkipSpace();
  if (!c.Is('=')) throw NvUtilException(3);
  if (key.empty()) return;
  c.Skip();
  NvUtilValues values = ReadValues(c);
  KeyMap& keys = sections_[current_section_];
  if (keys.count(key)) throw NvUtilException(7);
  keys.emplace(std::move(key), std::move(values));
}

std::int32_t NvUtilProfileFile::GetValues(const std::string& section, const std::string& key, NvUtilValues* values,
                                          bool* found) {
  return Guarded([&] {
    if (!values || !found) throw NvUtilException(2);
    *found = false;
    const auto s = sections_.find(section);
    if (s == sections_.end()) return;
    const auto k = s->second.find(key);
    if (k == s->second.end()) return;
    *values = k->second;
    *found = true;
  });
}

std::int32_t NvUtilProfileFile::BeginKeys(const std::string& section, bool* has_keys) {
  return Guarded([&] {
    if (!has_keys) throw NvUtilException(2);
    *has_keys = false;
    const auto s = sections_.find(section);
    if (s == sections_.end()) return;
    enumeration_ = s->second;
    cursor_ = enumeration_.cbegin();
    *has_keys = !enumeration_.empty();
  });
}

std::int32_t NvUtilProfileFile::NextKey(std::string* key, NvUtilValues* values, bool* at_end) {
  return Guarded([&] {
    if (!key || !values || !at_end) throw NvUtilException(2);
    if (cursor_ == enumeration_.cend()) {
      *at_end = true;
      return;
    }
    *key = cursor_->first;
    *values = cursor_->second;
    ++cursor_;
    *at_end = cursor_ == enumeration_.cend();
  });
}

// ---- Arithmetic ----

std::int32_t NvUtilMulDiv(std::int32_t* out, std::int32_t a, std::int32_t b, std::int32_t c) {
  if (!out || c == 0) return 3;
  const bool negative = ((a < 0) != (b < 0)) != (c < 0);
  const auto magnitude = [](std::int32_t v) { return static_cast<std::uint64_t>(std::llabs(std::int64_t{v})); };
  const std::uint64_t divisor = magnitude(c);
  const std::uint64_t value = (magnitude(a) * magnitude(b) + divisor / 2) / divisor;
  const std::int64_t result = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
  if (result > INT32_MAX || result < INT32_MIN) return 3;
  *out = static_cast<std::int32_t>(result);
  return 0;
}
