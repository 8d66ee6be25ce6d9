/*
 * Decodes the roll and ink replies independently into the caller's arrays, each after a size
 * check, and reports by bits which replies were accepted.
 */
#include "driver/support/panel_status.h"

#include <cstring>

namespace zel::drv {

namespace {

constexpr int kRollEntry = 52, kMaxRolls = 2, kInkReplyBytes = 145, kInkEntries = 6;
// Ink code of the reply to the gauge's ink type.
constexpr int kInkTypeOfCode[7] = {3, 4, 5, 2, 17, 6, 7};

// Copies bytes because the offset need not be aligned; the caller must ensure four bytes exist
// there.
std::int32_t Dword(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

}  // namespace

int ReadPanelReplies(const ClientLink::StatusReply& reply, const int* ink_types, int gauges, PanelRoll rolls[2],
                     PanelInk* inks, std::int32_t* waste) {
  int read = 0;
  if (rolls && reply.paperRead && reply.paperCount >= 0 && reply.paperCount <= kMaxRolls &&
      reply.paper.size() >= static_cast<std::size_t>(reply.paperCount) * kRollEntry) {
    // Resets both rolls first, so with a count of 1 the second reads as absent.
    for (int r = 0; r < kMaxRolls; ++r) rolls[r] = PanelRoll();
    for (int r = 0; r < reply.paperCount; ++r) {
      const std::size_t at = static_cast<std::size_t>(r) * kRollEntry;
      rolls[r].absent = reply.paper[at + 1] == 1 ? 1 : 0;
      rolls[r].kind = reply.paper[at + 11];
      rolls[r].width = Dword(reply.paper, at + 16);
      rolls[r].remaining = Dword(reply.paper, at + 20);
    }
    read |= kPanelRollsRead;
  }
  if (reply.inksRead && reply.inks.size() >= kInkReplyBytes) {
    for (int g = 0; inks && ink_types && g < gauges; ++g)
      for (int j = 0; j < kInkEntries; ++j) {
        // The last entry starts at 8 + 12 * 5 = 68, well inside the 145 bytes checked above.
        const std::size_t at = 8 + 12 * static_cast<std::size_t>(j);
        const int code = reply.inks[at + 4];
        // The range test comes first, since the code indexes a seven-entry table.
        if (code > 6 || kInkTypeOfCode[code] != ink_types[g]) continue;
        inks[g].state = Dword(reply.inks, at);
        inks[g].percent = reply.inks[at + 5];
        inks[g].cartridge = reply.inks[at + 6];
        break;
      }
    if (waste) *waste = reply.inks[144];
    // Set even when no gauge matched or inks is null.
    read |= kPanelInksRead;
  }
  return read;
}

}  // namespace zel::drv
