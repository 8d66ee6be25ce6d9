#pragma once
// The constant option-name tables: each row maps a number the document
// settings record keeps for a choice to the print-schema option that names
// it. Every id and every name occurs once in a table; print-schema keyword
// rows come before the driver's own rows.
#include <cstddef>
#include <cstdint>
#include <span>

struct OptionRow {
  std::int32_t id;
  const char16_t* name;
  const char16_t* uri;
};

namespace ptopt {

// The long tables: paper sources, media types, paper sizes and quality
// levels, by their record numbers.
std::span<const OptionRow> InputBins();
std::span<const OptionRow> MediaTypes();
std::span<const OptionRow> MediaSizes();
std::span<const OptionRow> OutputQualities();

// The short tables.
std::span<const OptionRow> SelectionTypes();
std::span<const OptionRow> Constraints();
std::span<const OptionRow> Orientations();
std::span<const OptionRow> Collations();
std::span<const OptionRow> OutputColors();
std::span<const OptionRow> ColorManagements();
std::span<const OptionRow> RenderingIntents();
std::span<const OptionRow> Borderless();
std::span<const OptionRow> Duplexes();
std::span<const OptionRow> DestinationProfiles();
std::span<const OptionRow> FixRedEye();

// The first row with the id, or the first whose name and URI both match;
// null when no row does.
const OptionRow* FindById(std::span<const OptionRow> table, std::int32_t id);
const OptionRow* FindByName(std::span<const OptionRow> table, const char16_t* name, const char16_t* uri);

}  // namespace ptopt
