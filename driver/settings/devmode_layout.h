#pragma once
// The document settings record's fields as data, for tools that print and
// compare records: one entry per row of the field table, in table order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DevModeFieldInfo {
  enum class Form { Signed, Unsigned, Text, Block };
  std::string name;  // the field's name (dmCopies), or its byte for a field without one
  std::size_t byte;
  std::size_t bytes;
  Form form;
};

const std::vector<DevModeFieldInfo>& DevModeFields();

// Byte ranges [first, last] that no field or block covers.
struct DevModeGap {
  std::size_t first;
  std::size_t last;
};
const std::vector<DevModeGap>& DevModeGaps();

// The field's value in a 1208-byte record, as text: numbers in decimal (and
// hexadecimal for unsigned words of 32 bits), texts as UTF-8 up to their
// NUL, blocks and gaps in hexadecimal.
std::string DevModeFieldText(const std::uint8_t* record, const DevModeFieldInfo& field);
std::string DevModeBytesText(const std::uint8_t* record, std::size_t first, std::size_t count);

// Names of the fields (and gaps, "bytes <first>-<last>") in which two
// records differ, in byte order; blocks are named only for bytes that no
// field inside them names.
std::vector<std::string> DevModeDifferences(const std::uint8_t* a, const std::uint8_t* b);
