/*
 * Finds the row of a text table that fits a job's selectors and converts it into a ParameterBlock.
 * ParseParameterTable checks the number after the first "//", reads the column names, collects
 * rows up to a line starting with '/', and then reads four name lists that turn selector numbers
 * into the names used in the rows. CheckColumns must accept the column order first, because
 * ReadRow finds its fields by counting positions. Fields are views into the table bytes, so these
 * must stay in memory until ReadRow has copied what it needs.
 */
#include "printdata/dotscreen/tables/parameter_table.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace zel::dotscreen {
namespace {

using Field = std::string_view;
using Record = std::vector<Field>;

// NUL and 0x1A, the old DOS end-of-file character, count as line ends, so padding after the text
// is passed over like blank lines.
bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0' || c == '\x1a'; }
bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

class TextCursor {
 public:
  TextCursor(const char* text, std::size_t size) : text_(text), size_(size) {}
  bool AtEnd() const { return pos_ >= size_; }
  // Must not be called at the end of the text; it does no check of its own.
  char Peek() const { return text_[pos_]; }
  void SkipLineEnds() {
    while (pos_ < size_ && IsLineEnd(text_[pos_])) ++pos_;
  }
  // Skips what is left of this line and its end.
  void SkipLine() {
    while (pos_ < size_ && !IsLineEnd(text_[pos_])) ++pos_;
    // A "\r\n" pair is taken as one line end, so a blank line that follows is still there for the
    // next call.
    if (pos_ < size_ && text_[pos_] == '\r') ++pos_;
    if (pos_ < size_ && text_[pos_] == '\n') ++pos_;
    else if (pos_ < size_ && IsLineEnd(text_[pos_])) ++pos_;
  }
  // One record: the fields of a line and of the lines an '@' continues it
  // on. Blank lines are passed over first.
  Record ReadRecord() {
    Record fields;
    SkipLineEnds();
    // Runs of blanks count as one separator, so a record never holds an empty field. At the end of
    // the text the fields found so far are returned, possibly none.
    while (pos_ < size_) {
      const char c = text_[pos_];
      if (IsLineEnd(c)) {
        SkipLine();
        break;
      }
      if (IsSeparator(c)) {
        ++pos_;
        continue;
      }
      // Whatever follows the '@' on its line is dropped. "a b @ x" followed by "c d" gives the
      // four fields a, b, c, d.
      if (c == '@') {
        SkipLine();
        SkipLineEnds();
        continue;
      }
      const std::size_t start = pos_;
      while (pos_ < size_ && !IsLineEnd(text_[pos_]) && !IsSeparator(text_[pos_]) && text_[pos_] != '@') ++pos_;
      fields.emplace_back(text_ + start, pos_ - start);
    }
    return fields;
  }
  // Moves to the character after the first "//"; false when there is none.
  bool FindComment() {
    // Testing pos_ + 1 keeps the look at the second slash inside the text.
    for (; pos_ + 1 < size_; ++pos_) {
      if (text_[pos_] == '/' && text_[pos_ + 1] == '/') {
        pos_ += 2;
        return true;
      }
    }
    return false;
  }
  std::size_t Position() const { return pos_; }
  const char* At() const { return text_ + pos_; }
  std::size_t Left() const { return size_ - pos_; }

 private:
  const char* text_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

int Index(const Record& names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// The hyphen spelling wins when both are present.
int IndexEither(const Record& names, std::string_view hyphen, std::string_view underscore) {
  const int at = Index(names, hyphen);
  return at >= 0 ? at : Index(names, underscore);
}

// The table's optional columns and the place of "Halftone". ReadRow uses the flags to know how
// many fields to step over.
struct Columns {
  int halftone = -1;
  bool ink_set = false;
  bool smb = false;  // "SMB-ID" with "bSMB-ID"; else "cSMB-ID" with "mSMB-ID"
  bool borders = false;
  bool dither = false;
  bool source_profile = false;
};

bool CheckColumns(const Record& names, Columns* c) {
  static constexpr std::string_view kMatch[] = {"Halftone", "media", "H-RES", "V-RES", "DocType", "subType",
                                                "OUT_BIT"};
  c->halftone = Index(names, "Halftone");
  if (c->halftone < 1) return false;  // "HT-ID" stands right before it
  // The seven match columns must stand side by side, because rows are compared at fixed distances
  // from "Halftone".
  for (int i = 1; i < 7; ++i) {
    if (Index(names, kMatch[i]) != c->halftone + i) return false;
  }
  const int out_bit = c->halftone + 6;
  const int ink_set = Index(names, "ink_set");
  c->ink_set = ink_set >= 0;
  if (c->ink_set && ink_set != out_bit + 1) return false;
  const int smb = IndexEither(names, "SMB-ID", "SMB_ID");
  const int bsmb = IndexEither(names, "bSMB-ID", "bSMB_ID");
  c->smb = smb >= 0;
  if (c->smb) {
    if (bsmb != smb + 1) return false;
  } else {
    const int csmb = IndexEither(names, "cSMB-ID", "cSMB_ID");
    const int msmb = IndexEither(names, "mSMB-ID", "mSMB_ID");
    // Both forms take exactly two columns, so ReadRow can step over the pair without asking which
    // it is.
    if (csmb < 0 || msmb != csmb + 1 || bsmb >= 0) return false;
  }
  const int upper = Index(names, "upper");
  c->borders = upper > 0;
  if (c->borders) {
    if (Index(names, "lower") != upper + 1 || Index(names, "left") != upper + 2 ||
        Index(names, "right") != upper + 3) {
      return false;
    }
    const int after = c->ink_set ? ink_set : out_bit;
    // The four border columns must follow the match columns, or "ink_set" when present, and are
    // accepted only together with the "SMB-ID" form.
    if (upper != after + 1 || !c->smb) return false;
  }
  const int dither = Index(names, "ubec_dither");
  c->dither = dither >= 0;
  if (c->dither) {
    if (Index(names, "ubec_extbl") != dither + 1 || Index(names, "ubec_vinfo") != dither + 2 ||
        Index(names, "ubec_tmp") != dither + 3 || Index(names, "HT-ID") != dither + 4) {
      return false;
    }
  }
  c->source_profile = Index(names, "srcProf-ID") >= 0;
  return true;
}

// A row that is too short yields empty fields, which Number turns into 0.
Field At(const Record& r, std::size_t i) { return i < r.size() ? r[i] : Field(); }
std::int32_t Number(Field f) { return TableNumber(f.data(), f.size()); }

// Copies a text field of at most 15 characters; false when longer.
bool CopyText(Field f, char (&out)[16]) {
  // One byte is kept for the terminating zero. An empty field may have a null pointer, so it is
  // never passed to memcpy.
  if (f.size() >= sizeof out) return false;
  std::memset(out, 0, sizeof out);
  if (!f.empty()) std::memcpy(out, f.data(), f.size());
  return true;
}

// Reads a matching row by position.
int ReadRow(const Record& row, const Columns& c, std::int32_t ink_set_code, ParameterBlock* b) {
  // From here on the block is overwritten, even when the row is refused further down.
  std::memset(b, 0, sizeof *b);
  // p is the column being read. Without optional columns the key is at 0, the fourth column at 3,
  // the ink table at 4, the SMB pair at 5 and 6, the halftone table at 7, the match columns at 8
  // to 14 and the micro text at 20.
  std::size_t p = 0;
  b->row_key = Number(At(row, p));
  p += 3;
  b->fourth_column = Number(At(row, p++));
  b->source_profile = c.source_profile ? Number(At(row, p++)) : -1;
  b->ink_table = Number(At(row, p++));
  if (c.smb) {
    b->smb_table = Number(At(row, p));
  } else {
    // Ink set code 0 takes the second column of the pair, any other code the first.
    b->smb_table = Number(At(row, ink_set_code != 0 ? p : p + 1));
  }
  p += 2;
  if (c.dither) {
    b->screen_selection = Number(At(row, p));
    b->ubec_extbl = Number(At(row, p + 1));
    b->start_offsets = Number(At(row, p + 2));
    b->ubec_tmp = Number(At(row, p + 3));
    p += 4;
  } else {
    b->screen_selection = b->ubec_extbl = b->start_offsets = b->ubec_tmp = -1;
  }
  b->halftone_table = Number(At(row, p++));
  // A 0 in the table also means none, so callers need to test for -1 only.
  if (b->halftone_table == 0) b->halftone_table = -1;
  p += 7;
  if (c.ink_set && !CopyText(At(row, p++), b->ink_set)) return kParameterTableMalformed;
  if (c.borders) p += 4;
  p += 5;
  if (!CopyText(At(row, p), b->micro)) return kParameterTableMalformed;
  // Such a row did match, but it is reported as missing, and the caller does not go on to later
  // rows.
  if (b->row_key == 0 || b->fourth_column != -1 || b->source_profile != -1) return kParameterRowMissing;
  return 0;
}

}  // namespace

std::int32_t TableNumber(const char* text, std::size_t size) {
  // Unsigned arithmetic makes an overlong number wrap around instead of overflowing. A '-' counts
  // wherever it stands among the digits, so "12-3" reads as -123.
  std::uint32_t value = 0;
  bool negative = false;
  for (std::size_t i = 0; i < size; ++i) {
    const char ch = text[i];
    if (ch == '-') {
      negative = true;
    } else if (ch >= '0' && ch <= '9') {
      value = value * 10 + static_cast<std::uint32_t>(ch - '0');
    } else {
      break;
    }
  }
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

std::uint32_t BlackCode(const ParameterBlock& block) {
  std::uint32_t value = 0;
  // The size test ends the loop even if the text fills the whole array. Text that does not start
  // with a digit gives 0.
  for (std::size_t i = 0; i < sizeof block.ink_set && block.ink_set[i] >= '0' && block.ink_set[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint32_t>(block.ink_set[i] - '0');
  }
  return value;
}

int ParseParameterTable(const std::uint8_t* bytes, std::size_t size, const ParameterSelectors& s,
                        ParameterBlock* block) {
  if (!bytes || !block) return kParameterTableMalformed;
  // These three values index the name lists after a cast to size_t, where a negative number would
  // become huge.
  if (s.media_index < 0 || s.media_index > 255 || s.document_type < 0 || s.document_type > 23 ||
      s.halftone_method < 0 || s.halftone_method > 11) {
    return kParameterTableMalformed;
  }
  TextCursor text(reinterpret_cast<const char*>(bytes), size);
  if (!text.FindComment()) return kParameterTableMalformed;
  std::size_t digits = 0;
  while (digits < text.Left() && text.At()[digits] >= '0' && text.At()[digits] <= '9') ++digits;
  // The digits must follow the slashes directly. "//510" passes; "//499" is too small, "//1200"
  // starts with too low a digit, and "// 510" has no digits at this point.
  if (digits == 0 || text.At()[0] < '3' || TableNumber(text.At(), digits) < 500) return kParameterTableMalformed;
  // Drops the rest of the comment line and the whole line after it; the next record holds the
  // column names.
  text.SkipLine();
  text.SkipLine();
  const Record names = text.ReadRecord();
  Columns columns;
  if (!CheckColumns(names, &columns)) return kParameterTableMalformed;

  std::vector<Record> rows;
  for (;;) {
    text.SkipLineEnds();
    // Rows have to be closed by a line whose first character is '/'. Reaching the end of the text
    // before it makes the table malformed.
    if (text.AtEnd()) return kParameterTableMalformed;
    if (text.Peek() == '/') {
      text.SkipLine();
      break;
    }
    rows.push_back(text.ReadRecord());
  }
  // The lists are told apart by their order alone. One that is absent comes back empty, and its
  // missing name then matches no row.
  const Record methods = text.ReadRecord();
  const Record media = text.ReadRecord();
  const Record documents = text.ReadRecord();
  const Record default_document = text.ReadRecord();

  const Field method_name = At(methods, static_cast<std::size_t>(s.halftone_method));
  Field media_name;
  // A list starting with a 'P' entry is indexed from 0. Otherwise its first field is the media
  // index of the second: with "10 A B", index 11 gives B, and an index below 10 gives no name.
  if (!media.empty() && media[0].starts_with('P')) {
    media_name = At(media, static_cast<std::size_t>(s.media_index));
  } else if (!media.empty()) {
    const std::int32_t base = Number(media[0]);
    if (s.media_index >= base) media_name = At(media, 1 + static_cast<std::size_t>(s.media_index - base));
  }
  // With ink set code 0 the document type is ignored and the first default name is used.
  const Field document_name =
      s.ink_set_code != 0 ? At(documents, static_cast<std::size_t>(s.document_type)) : At(default_document, 0);

  const std::size_t h = static_cast<std::size_t>(columns.halftone);
  for (const Record& row : rows) {
    // Checked only for rows up to the first match; a later row with no field here goes unnoticed.
    if (At(row, h - 1).empty()) return kParameterTableMalformed;
    // Names that the lists do not give match no row.
    if (method_name.empty() || media_name.empty() || document_name.empty()) continue;
    if (At(row, h) != method_name || At(row, h + 1) != media_name) continue;
    // Resolutions are compared as numbers, so leading zeros make no difference.
    if (Number(At(row, h + 2)) != s.horizontal_resolution || Number(At(row, h + 3)) != s.vertical_resolution) {
      continue;
    }
    if (At(row, h + 4) != document_name || Number(At(row, h + 5)) != s.sub_type ||
        Number(At(row, h + 6)) != s.output_bit_code) {
      continue;
    }
    // The first match decides, even when ReadRow refuses it.
    return ReadRow(row, columns, s.ink_set_code, block);
  }
  return kParameterRowMissing;
}

int ReadParameterRow(TableSource* source, const ParameterSelectors& selectors, ParameterBlock* block) {
  int error = 0;
  std::size_t size = 0;
  const std::uint8_t* table = GetTable(source, kParameterTableId, &error, &size);
  if (!table) return error;
  const int result = ParseParameterTable(table, size, selectors, block);
  if (result != 0) return result;
  // The block is already filled with copies here, so it stays usable after the release, whose code
  // becomes the result.
  return ReleaseTable(source);
}

}  // namespace zel::dotscreen
