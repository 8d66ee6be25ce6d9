#pragma once
// CInfWalk: the reader of setup scripts and of the settings data. A file is
// loaded whole into a list of lines (comments, blank lines and, outside
// quotes and brackets, blanks removed) and read by section, line, key and
// field, with %name% references filled from a string section. It never
// writes a file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace driverwizard {

// Result of DetectEncoding.
enum ScriptEncoding : int {
  kEncodingNone = 0,
  kEncodingAnsi = 1,
  kEncodingUtf8 = 2,
  kEncodingUtf16Le = 3,
  kEncodingUtf16Be = 4,
};

// Equality of texts as their bytes, for the keys of memo tables (one
// comparison of the units rather than one per unit).
struct SameUnits {
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
  }
};

// Flag of OpenW: keep blanks (no compaction).
inline constexpr std::uint32_t kInfNoCompaction = 0x1;

class CInfWalk {
 public:
  // The line list of a loaded file: every kept line, an empty line before
  // each header but a first-line one, then two empty lines and the end mark.
  using LineBuffer = std::vector<std::u16string>;
  static constexpr char16_t kEndMark = 0x001A;

  CInfWalk();
  ~CInfWalk();
  CInfWalk(const CInfWalk&) = delete;
  CInfWalk& operator=(const CInfWalk&) = delete;

  // A null or empty path changes nothing and gives false; otherwise the
  // previous file is dropped first, so a failed load leaves the walker empty.
  // code_page 0 is the system's ANSI code page.
  bool OpenW(const char16_t* path, std::uint32_t flags, std::uint32_t code_page);
  bool Open(const char16_t* path, std::uint32_t flags, std::uint32_t code_page) {
    return OpenW(path, flags, code_page);
  }
  // The walker over a line list ParseBytes made (what OpenW does after
  // loading the file); false for an empty list.
  bool OpenLines(LineBuffer lines, std::uint32_t code_page);
  void Close();
  bool IsOpen() const { return !lines_.empty(); }
  // Changes whenever the lines do (open or close), and differs between
  // walkers: what was read from one set of lines is known by it.
  std::uint64_t Generation() const { return generation_; }
  std::uint32_t CodePage() const { return code_page_; }

  // With a key: the first matching line of the section (every occurrence in
  // file order); without: the first line of its first occurrence.
  bool FindFirstLineW(const char16_t* section, const char16_t* key);
  // The same, also telling whether the section's first occurrence has a
  // line (SectionHasLines) from the one lookup.
  bool FindFirstLineW(const char16_t* section, const char16_t* key, bool* has_lines);
  bool FindFirstLine(const char16_t* section, const char16_t* key) { return FindFirstLineW(section, key); }
  bool FindNextLine();
  bool FindNextMatchLineW(const char16_t* key);
  bool FindNextMatchLine(const char16_t* key) { return FindNextMatchLineW(key); }

  int GetFieldCount() const;
  static int GetLineFieldCountW(const char16_t* line);
  int GetLineFieldCount(const char16_t* line) const { return GetLineFieldCountW(line); }
  int GetSectionLineCountW(const char16_t* section) const;
  int GetSectionLineCount(const char16_t* section) const { return GetSectionLineCountW(section); }
  // Whether that count is above 0, without counting.
  bool SectionHasLines(const char16_t* section) const;
  // Whether the file has a header of the section, lines or not.
  bool HasSection(std::u16string_view section) const;
  // To the end mark, where a lookup of a section the file lacks leaves the
  // walker (nothing without a file).
  void MoveToEnd();

  // Buffer forms: size 0 only reports the length; otherwise at most size
  // characters are copied (NUL included) and the answer is true only for a
  // non-empty value shorter than size.
  bool GetLineKeyAndTextW(char16_t* key, std::uint32_t* key_size, char16_t* text, std::uint32_t* text_size) const;
  std::uint32_t GetLineTextW(char16_t* buffer, std::uint32_t size) const;
  std::uint32_t GetLineTextW(const char16_t* section, const char16_t* key, char16_t* buffer, std::uint32_t size);
  bool GetStringFieldW(int index, char16_t* buffer, std::uint32_t size, std::uint32_t* length) const;
  static bool GetLineStringFieldW(const char16_t* line, int index, char16_t* buffer, std::uint32_t size,
                                  std::uint32_t* length);
  bool SubstituteW(const char16_t* text, const char16_t* section, char16_t* buffer, std::uint32_t size,
                   std::uint32_t* length);

  // String forms.
  bool GetLineKeyAndText(std::u16string* key, std::u16string* text) const;
  bool GetLineText(std::u16string* out) const;
  bool GetLineText(const char16_t* section, const char16_t* key, std::u16string* out);
  bool GetStringField(int index, std::u16string* out) const;
  static bool GetLineStringField(std::u16string_view line, int index, std::u16string* out);
  bool Substitute(std::u16string_view text, const char16_t* section, std::u16string* out);

  // true pushes a copy of the current position; false drops the top one
  // (never the first; false without a file).
  bool SavePosition(bool push);

  // The raw line list of a file, or an empty list when it cannot be read.
  static LineBuffer LoadFile(const char16_t* path, bool compact, std::uint32_t code_page);
  // Encoding from the first up to 16 bytes; *skip is the length of the mark.
  static int DetectEncoding(const std::uint8_t* data, std::size_t size, std::size_t* skip);
  // Lines of bytes already read (what LoadFile does after reading).
  static LineBuffer ParseBytes(const std::uint8_t* data, std::size_t size, bool compact, std::uint32_t code_page);

  // For the dump tool: the header names in file order, one per occurrence,
  // and the first line of the n-th header of the file.
  std::vector<std::u16string> SectionHeaders() const;
  bool FindFirstLineOfHeader(std::size_t header_index);

  // The current line; empty without one.
  std::u16string_view CurrentLine() const;

 private:
  static constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);
  // The field count of a line's text.
  static int FieldCount(std::u16string_view line);
  // kNoLine + 1 is 0: no index is before the end mark without lines.
  bool IsEnd(std::size_t i) const { return i + 1 >= lines_.size(); }
  bool IsLineAt(std::size_t i) const { return i + 1 < lines_.size() && !lines_[i].empty(); }
  std::size_t EndMarkIndex() const { return lines_.empty() ? kNoLine : lines_.size() - 1; }
  // Index of each header line of the section, in file order.
  std::vector<std::size_t> HeadersOf(std::u16string_view section) const;
  // Calls visit(line index) for each header of the section in line order
  // until it answers false.
  template <class Visit>
  void ForEachHeader(std::u16string_view section, Visit visit) const;
  std::size_t& Current() { return positions_.back(); }
  // Where field `index` of the current line is, as GetLineStringField
  // finds it; false when the line has no such field.
  bool CurrentFieldBounds(int index, std::size_t* start, std::size_t* end) const;
  std::size_t CurrentIndex() const { return positions_.back(); }

  LineBuffer lines_;
  std::vector<std::size_t> header_lines_;  // every line starting with '['
  // The lines that can head a section of each name length n (a '[' first
  // and a ']' at n + 1), in file order, each with the digest of that name
  // as NameDigest makes it: a lookup compares only those with its digest.
  struct HeaderName {
    std::uint64_t digest;
    std::size_t line;
  };
  std::unordered_map<std::size_t, std::vector<HeaderName>> headers_by_length_;
  std::uint32_t code_page_ = 0;
  std::vector<std::size_t> positions_;
  std::uint64_t generation_ = 0;
  // The separators of one line found so far: [0] the first, [k] the end of
  // field k (readers ask a line for field after field).
  mutable std::size_t fields_line_ = kNoLine;
  mutable std::vector<std::size_t> field_ends_;
  // The field count of one line (readers ask for it field after field).
  mutable std::size_t count_line_ = kNoLine;
  mutable int count_ = 0;
  // Substitute's values by section and name ('\0' between them; the value
  // after a '\1' first, nothing when the name is in no line): an expansion
  // meets the same names again and again.
  std::unordered_map<std::u16string, std::u16string, std::hash<std::u16string>, SameUnits> substitutions_;
  std::u16string substitution_key_;  // the key looked up, its buffer kept
};

// Whether a script line matches a key (see the walker's key rule).
bool LineMatchesKey(std::u16string_view line, std::u16string_view key);

}  // namespace driverwizard
