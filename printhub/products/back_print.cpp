/*
 * Turns text into the byte strings that the back-print unit prints, one per line. BuildTable says
 * how each supported character is sent, and each encoder loads those rows into a map that Find
 * reads. Encode first expands the page-number macro, then walks the text and writes through
 * LineWriter, sending table and size commands only where they change. CreateBackprintCommand wraps
 * this for two lines and returns a record that has to be released with DestroyBackprintInfoMemory.
 */
#include "printhub/products/back_print.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "common/errors.h"
#include "common/trace.h"

namespace {

using Row = CBackPrint::Row;

// Rows in table order; a later row of the same character replaces an
// earlier one.
std::vector<Row> BuildTable() {
  std::vector<Row> t;
  t.reserve(410);
  auto add = [&](char16_t c, std::uint8_t table, std::uint8_t byte, bool dbl) {
    t.push_back({c, table, byte, static_cast<std::uint8_t>(dbl ? 1 : 0)});
  };
  for (char16_t c = 0x20; c <= 0x7E; ++c) add(c, 0, static_cast<std::uint8_t>(c), false);
  // Half-width katakana map in one run onto bytes 0xA1 to 0xDF of table 1: 0xFF71 gives 0x10 +
  // 0xA1 = 0xB1.
  for (char16_t c = 0xFF61; c <= 0xFF9F; ++c) add(c, 1, static_cast<std::uint8_t>(c - 0xFF61 + 0xA1), false);
  add(0x3000, 0, 0x20, true);
  // Full-width forms use the ASCII byte and are printed at double width: 0xFF21 gives 0x20 + 0x21
  // = 0x41, the byte of 'A'. U+FF40 lies between the two loops and gets no row.
  for (char16_t c = 0xFF01; c <= 0xFF3F; ++c) add(c, 0, static_cast<std::uint8_t>(c - 0xFF01 + 0x21), true);
  for (char16_t c = 0xFF41; c <= 0xFF5E; ++c) add(c, 0, static_cast<std::uint8_t>(c - 0xFF41 + 0x61), true);
  // Full-width katakana and marks: the byte of the same half-width form.
  static const char16_t kKana[][2] = {
      {0x3001, 0xFF64}, {0x3002, 0xFF61}, {0x300C, 0xFF62}, {0x300D, 0xFF63}, {0x309B, 0xFF9E}, {0x309C, 0xFF9F},
      {0x30A1, 0xFF67}, {0x30A2, 0xFF71}, {0x30A3, 0xFF68}, {0x30A4, 0xFF72}, {0x30A5, 0xFF69}, {0x30A6, 0xFF73},
      {0x30A7, 0xFF6A}, {0x30A8, 0xFF74}, {0x30A9, 0xFF6B}, {0x30AA, 0xFF75}, {0x30AB, 0xFF76}, {0x30AD, 0xFF77},
      {0x30AF, 0xFF78}, {0x30B1, 0xFF79}, {0x30B3, 0xFF7A}, {0x30B5, 0xFF7B}, {0x30B7, 0xFF7C}, {0x30B9, 0xFF7D},
      {0x30BB, 0xFF7E}, {0x30BD, 0xFF7F}, {0x30BF, 0xFF80}, {0x30C1, 0xFF81}, {0x30C3, 0xFF6F}, {0x30C4, 0xFF82},
      {0x30C6, 0xFF83}, {0x30C8, 0xFF84}, {0x30CA, 0xFF85}, {0x30CB, 0xFF86}, {0x30CC, 0xFF87}, {0x30CD, 0xFF88},
      {0x30CE, 0xFF89}, {0x30CF, 0xFF8A}, {0x30D2, 0xFF8B}, {0x30D5, 0xFF8C}, {0x30D8, 0xFF8D}, {0x30DB, 0xFF8E},
      {0x30DE, 0xFF8F}, {0x30DF, 0xFF90}, {0x30E0, 0xFF91}, {0x30E1, 0xFF92}, {0x30E2, 0xFF93}, {0x30E3, 0xFF6C},
      {0x30E4, 0xFF94}, {0x30E5, 0xFF6D}, {0x30E6, 0xFF95}, {0x30E7, 0xFF6E}, {0x30E8, 0xFF96}, {0x30E9, 0xFF97},
      {0x30EA, 0xFF98}, {0x30EB, 0xFF99}, {0x30EC, 0xFF9A}, {0x30ED, 0xFF9B}, {0x30EF, 0xFF9C}, {0x30F2, 0xFF66},
      {0x30F3, 0xFF9D}, {0x30FC, 0xFF70}};
  // The second value is the half-width form, converted as above: 0x30A2 pairs with 0xFF71 and so
  // becomes byte 0xB1 at double width.
  for (const auto& k : kKana) add(k[0], 1, static_cast<std::uint8_t>(k[1] - 0xFF61 + 0xA1), true);
  // Code page 437, 0x80 to 0xAF, the characters of Latin-1 only.
  static const char16_t kCp437[48] = {
      0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
      0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0,    0,
      0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0,    0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB};
  // The index gives the byte, so the zeros must stay in place as gaps: 0xE9 at index 2 becomes
  // 0x82. Removing one would shift each byte after it.
  for (int i = 0; i < 48; ++i)
    if (kCp437[i]) add(kCp437[i], 0, static_cast<std::uint8_t>(0x80 + i), false);
  // Code page 850 for the Latin-1 letters the layout above lacks.
  static const char16_t kCp850[][2] = {{0xC0, 0xB7}, {0xC1, 0xB5}, {0xD0, 0xD1}, {0xDE, 0xE7}, {0xD8, 0x9D},
                                       {0xF0, 0xD0}, {0xFE, 0xE8}, {0xF8, 0x9B}, {0xC3, 0xC7}, {0xD5, 0xE5},
                                       {0xE3, 0xC6}, {0xF5, 0xE4}, {0xDF, 0xE1}, {0xA6, 0xDD}};
  for (const auto& k : kCp850) add(k[0], 2, static_cast<std::uint8_t>(k[1]), false);
  add(0xA7, 2, 0xF5, true);
  add(0xA8, 2, 0xF9, true);
  static const char16_t kGreek[] = {0x3B1, 0x3B2, 0x393, 0x3A0, 0x3A3, 0x3C3, 0x3BC,
                                    0x3B3, 0x3A6, 0x3B8, 0x3A9, 0x3B4, 0x3C6, 0x3B5};
  static const std::uint8_t kGreekBytes[] = {0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6,
                                             0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xED, 0xEE};
  // The two arrays are matched by index and must keep 14 entries each. The bytes are listed, not
  // computed, because they skip 0xEC: 0x3C6 at index 12 is 0xED.
  for (int i = 0; i < 14; ++i) add(kGreek[i], 0, kGreekBytes[i], true);
  add(0x2261, 5, 0xF0, true);
  add(0xB1, 5, 0xF1, true);
  add(0xF7, 5, 0xF6, true);
  add(0xB0, 5, 0xF8, true);
  add(0x2022, 5, 0xF9, false);
  add(0xB7, 5, 0xFA, false);
  add(0x201D, 16, 0x94, true);
  add(0xA9, 16, 0xA9, false);
  add(0xFFEB, 254, 0x81, false);
  add(0x2192, 254, 0x81, false);
  // Takes the place of the single-width row above once loaded into the map, though TableSize
  // counts both.
  add(0x2192, 254, 0x81, true);
  add(0x2190, 254, 0x82, true);
  add(0x2267, 254, 0x83, true);
  add(0x2266, 254, 0x84, true);
  add(0x2DC, 0, 0x7E, false);
  add(0xAD, 0, 0x2D, false);
  return t;
}

const std::vector<Row>& Table() {
  // Built on first use and then shared by all encoders; C++ makes this initialisation happen once
  // even when threads race for it.
  static const std::vector<Row> table = BuildTable();
  return table;
}

// Appends bytes to a line unless they would not leave room for its NUL.
struct LineWriter {
  char* out;
  std::size_t capacity;  // bytes before the NUL
  std::size_t used = 0;
  // Writes all the bytes or none, so a command is never cut in the middle. False leaves the line
  // as it was.
  bool Put(std::initializer_list<std::uint8_t> bytes) {
    if (used + bytes.size() > capacity) return false;
    for (std::uint8_t b : bytes) out[used++] = static_cast<char>(b);
    return true;
  }
};

}  // namespace

CBackPrint::CBackPrint() {
  for (const Row& row : Table()) m_mapCharacters[row.character] = row;
}

CBackPrint::~CBackPrint() = default;

std::size_t CBackPrint::TableSize() { return Table().size(); }

// The pointer refers to the map's own row; only the constructor fills the map, so it stays valid
// as long as the encoder.
const CBackPrint::Row* CBackPrint::Find(char16_t c) const {
  auto it = m_mapCharacters.find(c);
  return it == m_mapCharacters.end() ? nullptr : &it->second;
}

// Copies the text while replacing "%n" and "%%", and stops at 239 characters even in the middle of
// a page number. Page 57 gives "57", page 1234 gives "234" and page 1045 gives "045".
int CBackPrint::ExpandMacro(std::int32_t page_number, std::u16string_view text, std::u16string* out) {
  out->clear();
  const std::size_t limit = kWorkChars - 1;
  for (std::size_t i = 0; i < text.size() && out->size() < limit; ++i) {
    char16_t c = text[i];
    if (c != u'%') {
      out->push_back(c);
      continue;
    }
    if (i + 1 >= text.size()) break;  // a lone percent sign at the end
    char16_t next = text[++i];
    if (next == u'%') {
      out->push_back(u'%');
    } else if (next == u'n') {
      char digits[16];
      int n;
      if (page_number >= 1000) {
        const int m = page_number % 1000;
        n = std::snprintf(digits, sizeof digits, m >= 100 ? "%d" : "0%d", m);
      } else {
        n = std::snprintf(digits, sizeof digits, "%d", page_number);
      }
      if (n < 0) return zel::ZELERROR_UNKNOWN;
      for (int k = 0; k < n && k < 3 && out->size() < limit; ++k) out->push_back(static_cast<char16_t>(digits[k]));
    } else {
      out->push_back(next);  // the percent sign is dropped
    }
  }
  return zel::ZELERROR_NO_ERROR;
}

// Writes one byte string per line and its length. The text is expanded first, so column limits
// apply to the printed page number and not to the macro. A null text counts as empty.
int CBackPrint::Encode(BackPrintInput* in) {
  if (!in || !in->lengths || !in->lines || in->line_count < 1 || in->buffer_size < 1) return zel::ZELERROR_PARAMETER;
  // All lines are emptied before any encoding, so those the text does not reach end up with length
  // 0.
  for (std::int32_t i = 0; i < in->line_count; ++i) {
    if (!in->lines[i]) return zel::ZELERROR_PARAMETER;
    in->lengths[i] = 0;
    std::memset(in->lines[i], 0, static_cast<std::size_t>(in->buffer_size));
  }
  std::u16string text;
  int rc = ExpandMacro(in->page_number, in->text ? std::u16string_view(in->text) : std::u16string_view(), &text);
  if (rc != zel::ZELERROR_NO_ERROR) return rc;

  const std::uint8_t intl = in->international == 8 ? 8 : 0;
  // One byte is held back for the NUL. A buffer of 401 gives 400, which is ample: at most 40
  // characters are encoded, the first taking 10 bytes and the others up to 7, so 10 + 39 x 7 =
  // 283.
  const std::size_t capacity = static_cast<std::size_t>(in->buffer_size) - 1;
  std::int32_t line = 0;
  LineWriter writer{in->lines[0], capacity};
  int position = 0;
  int columns = 0;
  Row current{0, 0, 0, 0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\n') {
      in->lengths[line] = static_cast<std::uint32_t>(writer.used);
      // The length of the finished line is already stored; further text is dropped and still
      // counts as success.
      if (++line >= in->line_count) return zel::ZELERROR_NO_ERROR;  // no buffer for more lines
      writer = LineWriter{in->lines[line], capacity};
      position = columns = 0;
      // Each line starts afresh, as its first character sends the full set of commands again and
      // does not rely on the line before.
      current = Row{0, 0, 0, 0};
      continue;
    }
    // Skips instead of leaving the loop, because a later line break must still start the next
    // line.
    if (columns >= kMaxColumns) continue;  // the rest of the line is left out
    const Row* row = Find(c);
    bool put;
    if (!row) {
      // A character with no row is printed as a single-width blank, so the text after it is kept.
      put = position == 0 ? writer.Put({0x1B, 0x74, 0x00, 0x1D, 0x21, 0x00, 0x1B, 0x52, intl, 0x20})
                          : writer.Put({0x1D, 0x21, 0x00, 0x20});
      current = Row{u' ', 0, 0x20, 0};
      columns += 1;
    } else {
      const std::uint8_t size = row->double_width ? 16 : 0;
      if (position == 0) {
        // The first character carries table, size and international set: 'A' with international 0
        // gives 1B 74 00 1D 21 00 1B 52 00 41. A 'B' after it is just 42, while a following 0x30A2
        // needs 1B 74 01 1D 21 10 B1.
        put = writer.Put({0x1B, 0x74, row->table, 0x1D, 0x21, size, 0x1B, 0x52, intl, row->byte});
      } else {
        std::size_t before = writer.used;
        put = (row->table == current.table || writer.Put({0x1B, 0x74, row->table})) &&
              (row->double_width == current.double_width || writer.Put({0x1D, 0x21, size})) &&
              writer.Put({row->byte});
        // Takes back commands already written when the character itself does not fit, so the
        // counted bytes do not end in a command without its character.
        if (!put) writer.used = before;
      }
      current = *row;
      columns += row->double_width ? 2 : 1;
    }
    // Makes the column test above skip the rest of this line; the next line break sets the count
    // back to 0.
    if (!put) columns = kMaxColumns;  // the buffer is full
    ++position;
  }
  in->lengths[line] = static_cast<std::uint32_t>(writer.used);
  // Always within the buffer, since used is at most buffer_size - 1.
  in->lines[line][writer.used] = '\0';
  return zel::ZELERROR_NO_ERROR;
}

// Builds the record with two line buffers and encodes both lines into them. When not enabled the
// result is still a record, with two empty lines, so null means failure only. The caller owns the
// result.
CVPDATA* CreateBackprintCommand(CBackPrint& encoder, bool enabled, std::int32_t page_number,
                                const std::u16string& line1, const std::u16string& line2) {
  ZEL_TRACE_IN("IBryceIF::CreateBackprintCommand");
  auto* data = new (std::nothrow) CVPDATA{};
  auto* lengths = new (std::nothrow) std::uint32_t[2]{0, 0};
  // Starts with null pointers, so the clean-up can delete both lines even if only one was
  // allocated.
  auto* lines = new (std::nothrow) char*[2]{nullptr, nullptr};
  if (data && lines) {
    lines[0] = new (std::nothrow) char[CBackPrint::kLineBufferSize]();
    lines[1] = new (std::nothrow) char[CBackPrint::kLineBufferSize]();
  }
  // Filled in before the success check, so on failure DestroyBackprintInfoMemory can find and free
  // whatever was allocated.
  if (data) {
    data->version = 1;
    data->data_num = 2;
    data->data_length = lengths;
    data->lpszCvpString = lines;
  }
  bool ok = data && lengths && lines && lines[0] && lines[1];
  if (ok) {
    std::u16string text;
    // The line break decides which buffer each text goes to; one inside line1 would therefore push
    // line2 out of the two lines.
    if (enabled) text = line1 + u'\n' + line2;
    BackPrintInput in{text.c_str(), 0, page_number, 2, CBackPrint::kLineBufferSize, lengths, lines};
    ok = encoder.Encode(&in) == zel::ZELERROR_NO_ERROR;
  }
  if (ok) return data;
  if (data) {
    DestroyBackprintInfoMemory(data);
  } else {
    // Without a record there is nothing to hand to DestroyBackprintInfoMemory, so the parts are
    // freed one by one.
    if (lines) {
      delete[] lines[0];
      delete[] lines[1];
    }
    delete[] lines;
    delete[] lengths;
  }
  return nullptr;
}

void DestroyBackprintInfoMemory(CVPDATA* data) {
  if (!data) return;
  if (data->lpszCvpString) {
    // Frees two lines whatever data_num says, matching what CreateBackprintCommand allocates; a
    // null line is harmless to delete.
    for (std::int32_t i = 0; i < 2; ++i) delete[] data->lpszCvpString[i];
    delete[] data->lpszCvpString;
  }
  delete[] data->data_length;
  delete data;
}
