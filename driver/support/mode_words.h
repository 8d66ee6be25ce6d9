#pragma once
// The words of a print mode record that the job structures and the print
// log read: the head's mode flags (20), mode flags 2 (24), resolution pair
// (i16 at 40 and 42) and mode flags 3 (44), and per colour kind the sub-record's values 0 and 1 (u32 at 0 and
// 4), the two class words (i16 at 8 and 10), the third and fourth values
// (i16 at 12 and 14) and flag F (bit 0x1 of the flags at 18). Kind 1 reads
// the first sub-record (56), kind 2 the third (232), any other the second
// (144). The sub-record's u32 at 52 holds the flags of the job
// description's sub-record at 136.
#include <cstdint>

class CData;

namespace zel::drv {

struct ModeWords {
  std::uint32_t media = 0;
  std::uint32_t flags = 0;
  std::uint32_t flags2 = 0;
  std::uint32_t flags3 = 0;
  std::int16_t resolution[2] = {};
  std::uint8_t first_byte = 0;
  std::uint32_t value0 = 0;
  std::uint32_t value1 = 0;
  std::int16_t class1 = 0;
  std::int16_t class2 = 0;
  std::int16_t third = 0;
  std::int16_t fourth = 0;
  bool flag_f = false;
  std::uint32_t sub_flags = 0;  // u32 at 52 of the sub-record
};

// False when the mode record cannot be read.
bool ReadModeWords(CData& settings, std::uint16_t mode, std::int32_t colour_kind, ModeWords* out);

}  // namespace zel::drv
