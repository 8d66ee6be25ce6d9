// BidiChannel's own send-through: the bytes go to the printer's
// bidirectional port through the spooler; refusals map to -17, -3 and 3.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "bidichannel/tests/channel_library.h"
#include "bidichannel/tests/fake_printer.h"
#include "platform/bidi_port.h"
#include "platform/spooler.h"
#include "testsupport/printer_queue.h"
#include "testsupport/temp_root.h"

namespace bidi_test {
namespace {

namespace bp = zel::bidi_port;

const std::u16string kPrinter = u"QM-8200 #1";

// The state of the queue's far end. kNobody has a queue but no listener, kBusy a listener that
// never accepts, and kNoQueue not even a queue.
enum class Printer { kAnswering, kHangsUp, kNobody, kBusy, kDevicePort, kNoQueue };

struct SendCase {
  const char* label;
  Printer printer;
  std::string bytes;
  int expected;  // the byte count when the printer took them
};

// Each row sets up one printer state and compares the single return value, which is either a byte
// count ("RC PWR" gives 6) or a code.
TEST(BidiChannelSendThrough, ResultsByWhatThePrinterDoes) {
  const SendCase cases[] = {
      {"printer answers", Printer::kAnswering, "RC PWR", 6},
      {"printer hangs up before answering", Printer::kHangsUp, "HANGUP", -3},
      {"nobody listens: offline", Printer::kNobody, "RC PWR", -3},
      {"all connections taken: busy", Printer::kBusy, "RC PWR", -17},
      {"a device port has no bidirectional side", Printer::kDevicePort, "RC PWR", 3},
      {"no such printer", Printer::kNoQueue, "RC PWR", -3},
      {"an empty block", Printer::kAnswering, "", -13},
  };
  ChannelLibrary lib;
  ASSERT_TRUE(lib.Complete());
  INbapiIF* nbapi = lib.get_nbapi();
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Declared ahead of printer, so it is destroyed after the printer's thread has been joined.
    zel::test::TempRoot root;
    std::unique_ptr<FakePrinter> printer;
    int busy_listener = -1, waiting = -1;
    if (c.printer == Printer::kDevicePort) {
      zel::spooler::PrinterInfo info{kPrinter, u"Print Monitor for QM-8200", u"/dev/null", u"", 0,
                                     0, {}};
      ASSERT_TRUE(zel::spooler::AddPrinter(info));
    } else if (c.printer != Printer::kNoQueue) {
      auto queue = zel::test::CreatePrinterQueue(kPrinter);
      if (c.printer == Printer::kAnswering || c.printer == Printer::kHangsUp)
        printer = std::make_unique<FakePrinter>(queue);
      if (c.printer == Printer::kBusy) {
        // A backlog of one, taken by a connection nobody accepts.
        busy_listener = bp::Listen(queue.bidi_socket.string(), 0);
        // Has to stay open during the call below: it holds the one waiting place, and that is what
        // separates busy (-17) from offline (-3).
        waiting = bp::Connect(queue.bidi_socket.string(), nullptr);
        ASSERT_GE(waiting, 0);
      }
    }
    EXPECT_EQ(nbapi->SendThroughBidi(kPrinter.c_str(), c.bytes.data(),
                                     static_cast<std::uint32_t>(c.bytes.size())),
              c.expected);
    // FakePrinter stores a command before it writes the reply, so a call that has seen its answer
    // finds the command already listed.
    if (printer && c.expected > 0) {
      EXPECT_EQ(printer->Commands(), std::vector<std::string>{c.bytes});
    }
    if (waiting >= 0) ::close(waiting);
    if (busy_listener >= 0) ::close(busy_listener);
  }
  // A null name or null data gives the same -13 as the empty block, even though the count is 1.
  EXPECT_EQ(nbapi->SendThroughBidi(nullptr, "x", 1), -13);
  EXPECT_EQ(nbapi->SendThroughBidi(kPrinter.c_str(), nullptr, 1), -13);
}

}  // namespace
}  // namespace bidi_test
