#pragma once
// The status panel's reading of the client module's replies: both rolls of
// tag 1011 and the inks of tag 1013, each only as far as its reply reaches.
#include <cstdint>

#include "driver/support/client_link.h"

namespace zel::drv {

struct PanelRoll {
  std::int32_t width = 0;      // tenths of a millimetre
  std::int32_t kind = -1;      // the paper kind byte
  std::int32_t remaining = 0;  // tenths of a millimetre
  int absent = 1;
};

struct PanelInk {
  std::int32_t state = 0;  // 0 normal, 1 low, 2 reset, 3 failure
  std::uint8_t percent = 0;
  std::uint8_t cartridge = 0;
};

inline constexpr int kPanelRollsRead = 1, kPanelInksRead = 2;

// Rolls: up to two entries of 52 bytes, read only when the reply holds
// count x 52 bytes. Inks: six entries of 12 bytes from byte 8 and the waste
// box at byte 144, read only from at least 145 bytes; gauge i takes the
// first entry whose ink code (0 to 6) stands for ink_types[i]. Values not
// read are left as they are. Answers the bits of what was read.
int ReadPanelReplies(const ClientLink::StatusReply& reply, const int* ink_types, int gauges, PanelRoll rolls[2],
                     PanelInk* inks, std::int32_t* waste);

}  // namespace zel::drv
