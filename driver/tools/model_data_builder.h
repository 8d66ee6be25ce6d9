#pragma once
// Writes the binary model data file of a printer model from its readable
// description. One statement a line, '#' starts a comment:
//   cfg_version = 0x810        dat_version = 0x810      (the defaults)
//   header_length = 32         count_d = 3               count_e = 0
//   dat <offset> <type> = <value>       a dat header field
//   lfp <offset> <type> = <value>       an LFP header field (makes an LFP part)
//   index = 0A 01 FF 00                 one index entry: its key bytes
//   <kind>: <offset>:<type>=<value> ... one record; fields not named are 0
// Kinds: A, B, C (print-setting groups), paper, table1, source, table3,
// level, kind, table6, mode, lfp, ext. Types: u8 s8 u16 s16 u32 s32, and
// bytes (hex digits). Values are decimal or 0x hex. The counts of the
// headers follow from the records.
#include <cstdint>
#include <string>
#include <vector>

namespace zel::drv {

struct ModelDataFile {
  std::vector<std::uint8_t> bytes;
  // File-name suffix of every index entry, in entry order.
  std::vector<std::string> suffixes;
};

// False with "line N: ..." in error for a statement it cannot read.
bool BuildModelData(const std::string& description, ModelDataFile* out, std::string* error);

}  // namespace zel::drv
