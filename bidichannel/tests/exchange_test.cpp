// Commands and replies between BidiChannel, the NBAPI library of a stand-in
// queue and a printer on the queue's port.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "bidichannel/nbapi/nbapi.h"
#include "bidichannel/tests/channel_library.h"
#include "bidichannel/tests/fake_printer.h"
#include "testsupport/printer_queue.h"
#include "testsupport/temp_root.h"

namespace bidi_test {
namespace {

using namespace qm_nbapi;

const std::u16string kPrinter = u"QM-8200 #1";
const char* const kPrinterAnsi = "QM-8200 #1";

class BidiChannelExchange : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.Complete());
    ASSERT_EQ(lib_.create_nbapi(kPrinter.c_str()), 0);
    nbapi_ = lib_.get_nbapi();
    ASSERT_EQ(nbapi_->NBInitialize(), 0);
  }
  void TearDown() override {
    if (nbapi_) nbapi_->NBRelease();
  }

  int Send(int channel, const std::string& command) {
    return nbapi_->NBSend(channel, command.data(), static_cast<std::uint32_t>(command.size()));
  }
  // The next reply as machine control reads it: the size, then the bytes.
  int Receive(int channel, std::string* reply, std::uint32_t timeout_ms = 4000) {
    std::uint32_t size = 0;
    int rc = nbapi_->NBReceive(channel, nullptr, &size, timeout_ms);
    if (rc != kMoreData) return rc;
    reply->assign(size, '\0');
    if (size == 0) return 0;
    rc = nbapi_->NBReceive(channel, reply->data(), &size, 4000);
    if (rc >= 0) reply->resize(size);
    return rc;
  }

  zel::test::TempRoot root_;
  zel::test::StandInPrinter queue_ = zel::test::CreatePrinterQueue(kPrinter);
  ChannelLibrary lib_;
  INbapiIF* nbapi_ = nullptr;
};

TEST_F(BidiChannelExchange, CommandsAndRepliesCross) {
  FakePrinter printer(queue_);
  std::uint32_t size = 0;
  ASSERT_EQ(nbapi_->NBGetAvailableChannel(kPortQueue, 0, nullptr, &size), kMoreData);
  std::vector<ChannelEntry> entries(size / sizeof(ChannelEntry));
  ASSERT_EQ(nbapi_->NBGetAvailableChannel(kPortQueue, 0, entries.data(), &size), 2);
  EXPECT_EQ(entries[0].kind, kChannelRemote);
  EXPECT_EQ(entries[1].kind, kChannelD4);

  for (std::uint32_t kind : {kChannelRemote, kChannelD4}) {
    int channel = nbapi_->NBOpenChannel(kPortQueue, kPrinterAnsi, kind);
    ASSERT_GE(channel, 1);
    EXPECT_EQ(Send(channel, "ST"), 2);
    std::string reply;
    EXPECT_EQ(Receive(channel, &reply), static_cast<int>(FakePrinter::ReplyTo("ST").size()));
    EXPECT_EQ(reply, FakePrinter::ReplyTo("ST"));

    // Two commands before reading: the replies come in order; a buffer too
    // small is told the size and keeps the reply.
    std::string block(100000, 'b');
    EXPECT_EQ(
        nbapi_->NBSendThrough(channel, block.data(), static_cast<std::uint32_t>(block.size())),
        100000);
    EXPECT_EQ(Send(channel, "EMPTY"), 5);
    char small[4];
    size = sizeof small;
    EXPECT_EQ(nbapi_->NBReceive(channel, small, &size, 4000), kMoreData);
    EXPECT_EQ(size, FakePrinter::ReplyTo(block).size());
    EXPECT_EQ(Receive(channel, &reply), static_cast<int>(size));
    EXPECT_EQ(reply, FakePrinter::ReplyTo(block));
    EXPECT_EQ(Receive(channel, &reply), 0);  // the empty reply, used up by the size question
    EXPECT_EQ(Receive(channel, &reply, 100), kTimeout);

    std::uint32_t state = 0, pending = 1;
    EXPECT_EQ(nbapi_->NBGetStatus(channel, &state, &pending), 0);
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(pending, 0u);
    EXPECT_EQ(nbapi_->NBCloseChannel(channel), 0);
    EXPECT_EQ(Send(channel, "ST"), kNotOpen);
    EXPECT_EQ(nbapi_->NBCloseChannel(channel), kNotOpen);
  }
  EXPECT_EQ(printer.Commands().size(), 6u);
}

TEST_F(BidiChannelExchange, AnUnreachablePrinterIsOffline) {
  EXPECT_EQ(nbapi_->NBOpenChannel(kPortQueue, kPrinterAnsi, kChannelRemote), kOffline);
  EXPECT_EQ(nbapi_->NBOpenChannel(kPortQueue, "no such printer", kChannelRemote), kNoQueue);
  EXPECT_EQ(nbapi_->NBOpenChannel(kPortQueue, kPrinterAnsi, 0x1234), kBadParameter);

  FakePrinter printer(queue_);
  int channel = nbapi_->NBOpenChannel(kPortQueue, kPrinterAnsi, kChannelRemote);
  ASSERT_GE(channel, 1);
  ASSERT_EQ(Send(channel, "HANGUP"), 6);
  std::string reply;
  EXPECT_EQ(Receive(channel, &reply), kOffline);
  std::uint32_t state = 1, pending = 0;
  EXPECT_EQ(nbapi_->NBGetStatus(channel, &state, &pending), 0);
  EXPECT_EQ(state, 0u);
  EXPECT_EQ(Send(channel, "ST"), kOffline);
  EXPECT_EQ(nbapi_->NBCloseChannel(channel), 0);
}

TEST_F(BidiChannelExchange, AWaitingReceiveEndsOnTimeOutOrCancel) {
  FakePrinter printer(queue_);
  int channel = nbapi_->NBOpenChannel(kPortQueue, kPrinterAnsi, kChannelRemote);
  ASSERT_GE(channel, 1);
  ASSERT_EQ(Send(channel, "SILENT"), 6);
  std::uint32_t size = 0;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(nbapi_->NBReceive(channel, nullptr, &size, 200), kTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));

  auto waiting = std::async(std::launch::async, [&] {
    std::uint32_t s = 0;
    return nbapi_->NBReceive(channel, nullptr, &s, 60000);
  });
  while (waiting.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
    EXPECT_EQ(nbapi_->NBReceiveCancel(channel), 0);
  EXPECT_EQ(waiting.get(), kCancelled);

  // The channel still works afterwards.
  std::string reply;
  ASSERT_EQ(Send(channel, "ST"), 2);
  EXPECT_EQ(Receive(channel, &reply), static_cast<int>(FakePrinter::ReplyTo("ST").size()));
  EXPECT_EQ(nbapi_->NBCloseChannel(channel), 0);
}

TEST_F(BidiChannelExchange, OptionsAndDeviceId) {
  FakePrinter printer(queue_);
  int channel = nbapi_->NBOpenChannel(kPortQueue, kPrinterAnsi, kChannelRemote);
  ASSERT_GE(channel, 1);
  std::uint32_t value = 0, size = 0;
  EXPECT_EQ(nbapi_->NBGetOption(channel, kOptionSendTimeout, nullptr, &size), kMoreData);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(nbapi_->NBGetOption(channel, kOptionSendTimeout, &value, &size), 0);
  EXPECT_EQ(value, 10000u);
  EXPECT_EQ(nbapi_->NBSetOption(channel, kOptionSendTimeout, 2500), 0);
  EXPECT_EQ(nbapi_->NBGetOption(channel, kOptionSendTimeout, &value, &size), 0);
  EXPECT_EQ(value, 2500u);
  EXPECT_EQ(nbapi_->NBSetOption(channel, 99, 1), kBadParameter);
  EXPECT_EQ(nbapi_->NBCloseChannel(channel), 0);

  size = 0;
  ASSERT_EQ(nbapi_->NBGetDeviceID(kPortQueue, kPrinterAnsi, nullptr, &size), kMoreData);
  std::string id(size, '\0');
  EXPECT_GT(nbapi_->NBGetDeviceID(kPortQueue, kPrinterAnsi, id.data(), &size), 0);
  EXPECT_STREQ(id.c_str(), "MFG:Norvo;MDL:QM-8200;CLS:PRINTER;");
}

TEST_F(BidiChannelExchange, TheLastReleaseClosesTheChannels) {
  FakePrinter printer(queue_);
  ASSERT_EQ(nbapi_->NBInitialize(), 0);  // a second user
  int channel = nbapi_->NBOpenChannel(kPortQueue, kPrinterAnsi, kChannelRemote);
  ASSERT_GE(channel, 1);
  EXPECT_EQ(nbapi_->NBRelease(), 0);
  EXPECT_EQ(Send(channel, "ST"), 2);  // still open for the other user
  EXPECT_EQ(nbapi_->NBRelease(), 0);
  EXPECT_EQ(Send(channel, "ST"), kNotOpen);
  ASSERT_EQ(nbapi_->NBInitialize(), 0);  // TearDown's release
}

}  // namespace
}  // namespace bidi_test
