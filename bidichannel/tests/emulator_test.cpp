// BidiChannel on a queue as the driver's installation leaves it, served by
// the standalone printer emulator: the NBAPI library found through the
// queue's printer data and driver folder, commands through its channels,
// and the bidi object's own send-through over the spooler's port.
#include <gtest/gtest.h>

#include <string>

#include "bidichannel/nbapi/nbapi.h"
#include "bidichannel/tests/channel_library.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "testsupport/installed_printer.h"
#include "testsupport/temp_root.h"

namespace bidi_test {
namespace {

// "TI", the printer clock command, for 2026-01-15 09:30:05.
const std::string kSetClock("TI\x08\x00\x00\x07\xEA\x01\x0F\x09\x1E\x05", 12);

std::string PrinterClock(const zel::test::PrinterEmulator& emulator) {
  return zel::ToUtf8(
      zel::ProfileGet(emulator.Control().Folder() / "state.ini", u"Settings", u"Clock").value_or(u"<none>"));
}

TEST(BidiChannelOnEmulator, InstalledQueueBindsAndReachesThePrinter) {
  zel::test::TempRoot root;
  auto emulator = zel::test::StartInstalledPrinter();
  ChannelLibrary lib;
  ASSERT_TRUE(lib.Complete());
  ASSERT_EQ(lib.create_nbapi(zel::test::kInstalledPrinterName), 0);
  INbapiIF* nbapi = lib.get_nbapi();
  ASSERT_EQ(nbapi->NBInitialize(), 0);

  char id[64] = {};
  std::uint32_t size = sizeof id;
  EXPECT_GT(nbapi->NBGetDeviceID(qm_nbapi::kPortQueue, "Print Monitor for QM-8200", id, &size), 0);
  EXPECT_STREQ(id, "MFG:Norvo;MDL:QM-8200;CLS:PRINTER;");

  // A command on a channel, answered by the printer.
  const int channel = nbapi->NBOpenChannel(qm_nbapi::kPortQueue, "Print Monitor for QM-8200", qm_nbapi::kChannelRemote);
  ASSERT_GT(channel, 0);
  EXPECT_EQ(nbapi->NBSendThrough(channel, kSetClock.data(), static_cast<std::uint32_t>(kSetClock.size())),
            static_cast<int>(kSetClock.size()));
  size = 0;
  EXPECT_EQ(nbapi->NBReceive(channel, nullptr, &size, 4000), qm_nbapi::kMoreData);
  EXPECT_GT(size, 0u);
  EXPECT_EQ(nbapi->NBCloseChannel(channel), 0);
  EXPECT_EQ(PrinterClock(*emulator), "2026-01-15 09:30:05");

  // The bidi object's own send-through: the byte count once the printer answered.
  std::string later = kSetClock;
  later[11] = '\x06';
  EXPECT_EQ(nbapi->SendThroughBidi(zel::test::kInstalledPrinterName, later.data(),
                                   static_cast<std::uint32_t>(later.size())),
            static_cast<int>(later.size()));
  EXPECT_EQ(PrinterClock(*emulator), "2026-01-15 09:30:06");

  // Switched off: the spooler reports the device offline, which is -3.
  ASSERT_TRUE(emulator->SetLost(true));
  EXPECT_EQ(nbapi->SendThroughBidi(zel::test::kInstalledPrinterName, later.data(),
                                   static_cast<std::uint32_t>(later.size())),
            -3);
  EXPECT_EQ(nbapi->NBOpenChannel(qm_nbapi::kPortQueue, "Print Monitor for QM-8200", qm_nbapi::kChannelRemote),
            qm_nbapi::kOffline);
  EXPECT_EQ(nbapi->NBRelease(), 0);
}

}  // namespace
}  // namespace bidi_test
