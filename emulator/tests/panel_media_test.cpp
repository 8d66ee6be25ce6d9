// The panel LEDs' papers as machine control writes them: a paper code per
// LED, and 0xFF for an LED without a paper, which the panel's reply then
// shows as no paper.
#include <gtest/gtest.h>

#include "emulator/command_processor.h"
#include "emulator/tests/emu_test_util.h"

namespace emu_test {
namespace {

TEST_F(PrinterFixture, APanelLedTakesItsPaperCodeOrNone) {
  struct Case {
    std::uint8_t led, code;
    int stored;
  };
  const Case cases[] = {{1, 0x11, 17}, {7, 0xFF, -1}, {8, 0x10, 16}, {8, 0xFF, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.led));
    Ask(Wrapped(Build(0x30027, {{u"m1", {c.led}}, {u"m2", {c.code}}})));
    int stored = 0;
    printer_->Inspect([&](qm_emu::PrinterModel& m) { stored = m.State().panel_media[c.led - 1]; });
    EXPECT_EQ(stored, c.stored);
  }
  // Read back: LED 7 has no paper.
  const Bytes reply = Ask(Wrapped(Build(0x30026)));
  const Bytes none = {0xFF, 0xFF};
  EXPECT_NE(std::search(reply.begin(), reply.end(), none.begin(), none.end()), reply.end());
}

}  // namespace
}  // namespace emu_test
