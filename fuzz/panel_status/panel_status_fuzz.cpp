// The status panel's reading of the client module's replies: the input's
// first byte is the roll count, the second the split between the roll and
// ink replies (in 4-byte steps), the rest the reply bytes. Reading stays
// within the replies and answers only what they hold.
#include <cstring>

#include "driver/support/panel_status.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  ClientLink::StatusReply reply;
  reply.paperCount = static_cast<std::int8_t>(data[0]);
  const std::size_t rest = size - 2;
  const std::size_t split = static_cast<std::size_t>(data[1]) * 4 < rest ? static_cast<std::size_t>(data[1]) * 4 : rest;
  reply.paper.assign(data + 2, data + 2 + split);
  reply.inks.assign(data + 2 + split, data + size);
  reply.paperRead = (data[0] & 0x80) == 0;
  reply.inksRead = (data[1] & 1) == 0 || reply.inks.size() >= 145;
  const int types[6] = {3, 4, 5, 2, 6, 7};
  zel::drv::PanelRoll rolls[2];
  zel::drv::PanelInk inks[6];
  std::int32_t waste = -1;
  const int read = zel::drv::ReadPanelReplies(reply, types, 6, rolls, inks, &waste);
  if (read & zel::drv::kPanelRollsRead)
    FUZZ_CHECK(reply.paperCount >= 0 && reply.paperCount <= 2 &&
               reply.paper.size() >= static_cast<std::size_t>(reply.paperCount) * 52);
  if (read & zel::drv::kPanelInksRead) FUZZ_CHECK(reply.inks.size() >= 145 && waste >= 0 && waste <= 255);
  if (!(read & zel::drv::kPanelInksRead)) FUZZ_CHECK(waste == -1);
  return 0;
}
