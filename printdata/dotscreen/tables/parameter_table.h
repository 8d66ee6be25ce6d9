#pragma once
// The parameter table (table 0): a text table whose first row that matches
// a job's selectors names the job's tables.
#include <cstddef>
#include <cstdint>

#include "printdata/dotscreen/tables/table_source.h"

namespace zel::dotscreen {

inline constexpr int kParameterTableMalformed = 13;
inline constexpr int kParameterRowMissing = 18;
inline constexpr std::uint32_t kParameterTableId = 0;

struct ParameterBlock {
  std::int32_t row_key;
  std::int32_t halftone_table;  // "HT-ID", -1 for none
  std::int32_t ink_table;       // "INK-ID"
  std::int32_t smb_table;
  std::int32_t fourth_column;
  std::int32_t source_profile;  // -1 without the column
  char ink_set[16];
  char micro[16];
  std::int32_t screen_selection;  // "ubec_dither", -1 without the column
  std::int32_t ubec_extbl;
  std::int32_t start_offsets;  // "ubec_vinfo"
  std::int32_t ubec_tmp;
};
static_assert(sizeof(ParameterBlock) == 18 * 4);

struct ParameterSelectors {
  std::int32_t sub_type;
  std::int32_t media_index;       // 0 to 255
  std::int32_t document_type;     // 0 to 23
  std::int32_t halftone_method;   // 0 to 11 (the caller maps method 0 to 3)
  std::int32_t ink_set_code;
  std::int32_t horizontal_resolution;
  std::int32_t vertical_resolution;
  std::int32_t output_bit_code;
};

// Reads the first matching row of table 0 into *block. 0, 13, 18, or the
// codes of fetching the table. The table is released on success only.
int ReadParameterRow(TableSource* source, const ParameterSelectors& selectors, ParameterBlock* block);
// Same, on table text already in memory (no fetch, no release).
int ParseParameterTable(const std::uint8_t* text, std::size_t size, const ParameterSelectors& selectors,
                        ParameterBlock* block);

// Decimal of a table field: digits up to the first character that is
// neither a digit nor '-'; a '-' before that makes it negative.
std::int32_t TableNumber(const char* text, std::size_t size);
// The black code of a row: its "ink_set" text as a decimal (digits only).
std::uint32_t BlackCode(const ParameterBlock& block);

}  // namespace zel::dotscreen
