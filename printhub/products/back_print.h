#pragma once
// The back-print unit's byte commands for the two text lines printed on the
// back of a page: single-byte characters of the unit's code tables with
// code-table (ESC t), character-size (GS !) and international-set (ESC R)
// commands where they change, after the page-number macro is expanded
// ("%n" the page number, "%%" a percent sign).
#include <cstdint>
#include <string>
#include <unordered_map>

#include "printdata/bandfeeder/band_records.h"

struct BackPrintInput {
  const char16_t* text = nullptr;  // lines separated by U+000A
  std::int32_t international = 0;  // 8 selects ESC R 8, else ESC R 0
  std::int32_t page_number = 0;
  std::int32_t line_count = 0;
  std::int32_t buffer_size = 0;  // bytes of each line buffer, its NUL included
  std::uint32_t* lengths = nullptr;
  char** lines = nullptr;
};

class CBackPrint {
 public:
  // One row of the character table.
  struct Row {
    char16_t character;
    std::uint8_t table;
    std::uint8_t byte;
    std::uint8_t double_width;
  };
  static constexpr int kMaxColumns = 40;
  static constexpr std::size_t kWorkChars = 240;
  static constexpr std::int32_t kLineBufferSize = 401;

  CBackPrint();
  virtual ~CBackPrint();

  // Fills the line buffers and lengths: 0, -1004 for a bad record, -1999
  // when the macro cannot be expanded.
  int Encode(BackPrintInput* input);
  // The page-number macro expanded, cut to the work text's 239 characters.
  static int ExpandMacro(std::int32_t page_number, std::u16string_view text, std::u16string* out);
  // The table row of a character; null when it has none.
  const Row* Find(char16_t c) const;
  static std::size_t TableSize();

 private:
  std::unordered_map<char16_t, Row> m_mapCharacters;
};

// The page record's back-print data for two lines (used only when enabled);
// null when memory runs out or the lines cannot be encoded.
CVPDATA* CreateBackprintCommand(CBackPrint& encoder, bool enabled, std::int32_t page_number,
                                const std::u16string& line1, const std::u16string& line2);
// Frees what CreateBackprintCommand made; null is accepted.
void DestroyBackprintInfoMemory(CVPDATA* data);
