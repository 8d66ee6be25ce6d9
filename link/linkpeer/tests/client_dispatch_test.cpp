// LinkPeer's reception of the control PC's notifications and requests, and
// the requests it refuses before sending anything.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/variant.h"
#include "link/common/com_request.h"
#include "link/common/tests/arrival_transport.h"
#include "link/linkhost/zel_com_server.h"
#include "link/linkpeer/com_client_if.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace {

constexpr std::uint32_t kControlPc = 0x0A000001;

std::vector<std::string>* g_calls = nullptr;

class ClientDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = &calls_;
    ComClientHandlerTable t{};
    t.NotifyBootSystem = [](const std::uint8_t* info, void*) {
      g_calls->push_back("boot " + std::to_string(info[0]));
      return 0;
    };
    t.NotifyCtrlPrint = [](std::uint32_t kind, std::uint32_t printer, const char16_t* id, std::uint32_t second,
                           const char16_t* path, void*) {
      g_calls->push_back("ctrl " + std::to_string(kind) + " " + std::to_string(printer) + " " + zel::ToUtf8(id) +
                         " " + std::to_string(second) + " " + zel::ToUtf8(path));
      return 0;
    };
    t.UserRequest = [](std::uint32_t sender, std::uint32_t, std::int32_t command, CZELVariant*, CZELVariant*,
                       void*) {
      g_calls->push_back("user " + std::to_string(sender) + " " + std::to_string(command));
      return 0;
    };
    ASSERT_EQ(client_.ZELCom_CIInitialize(&t, zel::ToUtf16((root_.path() / "in").string()).c_str()), 0);
  }
  void TearDown() override {
    client_.ZELCom_CIRelease();
    g_calls = nullptr;
  }

  int Receive(std::int32_t command, std::uint32_t tag, const void* record, std::size_t size,
              std::vector<std::uint8_t>* reply = nullptr) {
    std::string text;
    EXPECT_EQ(ZELComBuildRequestText(command, &text), 0);
    CZELVariant payload;
    EXPECT_EQ(payload.Set(tag, static_cast<int>(size), 1, record), 0);
    std::vector<std::uint8_t> message;
    EXPECT_EQ(ZELComBuildMessage(ZELCOM_PROTOCOL_TCP, text, 1, payload, &message), 0);
    ZELComEndpoint from{};
    from.nAddress = kControlPc;
    std::uint8_t* block = nullptr;
    std::uint32_t length = 0;
    const int rc = client_.ZELComNotifyReceive(&transport_, from, ZELComEndpoint{}, text.c_str(), message.data(),
                                               static_cast<std::uint32_t>(message.size()), &block, &length);
    if (reply) reply->assign(block, block + length);
    transport_.ZELComIFFree(block);
    return rc;
  }

  zel::test::StagedRoot root_;
  CComClientIF client_;
  CArrivalTransport transport_;
  std::vector<std::string> calls_;
};

TEST_F(ClientDispatch, NotificationsReachTheirHandlers) {
  std::uint8_t info[172] = {9};
  EXPECT_EQ(Receive(ZELCOM_CMD_NOTIFY_BOOT_SYSTEM, ZELCOM_TAG_EVENT, info, sizeof info), -1004);
  EXPECT_EQ(Receive(ZELCOM_CMD_NOTIFY_BOOT_SYSTEM, ZELCOM_TAG_CONTROL_PC_INFO, info, 100), -1004);
  EXPECT_EQ(Receive(ZELCOM_CMD_NOTIFY_BOOT_SYSTEM, ZELCOM_TAG_CONTROL_PC_INFO, info, sizeof info), 0);
  // No handler for discovery answers: 0, nothing called.
  EXPECT_EQ(Receive(ZELCOM_CMD_NOTIFY_DISCOVERY_SERVER, ZELCOM_TAG_CONTROL_PC_INFO, info, sizeof info), 0);

  ZELComPrintControlRecord ctrl{};
  ctrl.nPrinterID = 2;
  ctrl.nKind = 4;
  ctrl.nSecondValue = 1;
  zel::U16Copy(ctrl.szProductID, 64, u"P-1");
  // Texts that fill their fields end within them.
  for (auto& c : ctrl.szText) c = u'a';
  EXPECT_EQ(Receive(ZELCOM_CMD_NOTIFY_CTRL_PRINT, ZELCOM_TAG_PRINT_CONTROL, &ctrl, sizeof ctrl), 0);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0], "boot 9");
  EXPECT_EQ(calls_[1], "ctrl 4 2 P-1 1 " + std::string(511, 'a'));
}

TEST_F(ClientDispatch, ServerCommandsGoToTheUserEntry) {
  const ZELComPrinterValueRecord lock{1, 2, 3};
  EXPECT_EQ(Receive(ZELCOM_CMD_LOCK, ZELCOM_TAG_LOCK, &lock, sizeof lock), 0);
  EXPECT_EQ(calls_, std::vector<std::string>{"user " + std::to_string(kControlPc) + " 3"});
}

TEST_F(ClientDispatch, GetReachableIpAnswersTheSendersAddress) {
  const ZELComAddressRecord rec{7, {0, 0}};
  std::vector<std::uint8_t> reply;
  ASSERT_EQ(Receive(ZELCOM_CMD_GET_REACHABLE_IP, ZELCOM_TAG_ADDRESS, &rec, sizeof rec, &reply), 0);
  ASSERT_EQ(reply.size(), 24u);
  std::uint32_t address = 0;
  std::memcpy(&address, reply.data() + 12, 4);
  EXPECT_EQ(address, kControlPc);
}

TEST_F(ClientDispatch, RequestsRefusedBeforeAnythingIsSent) {
  const ZELComTargetInfo loopback{0x7F000001, {1, 2, 3, 4, 5, 6}, {}};
  EXPECT_EQ(client_.ZELCom_CIStartCtrlPC(&loopback), 0);
  const ZELComTargetInfo none{0, {}, {}};
  const ZELComClientRecord me{0x7F000001};
  EXPECT_EQ(client_.ZELCom_CILock(&none, &me, 1, 1), -1004);
  EXPECT_EQ(client_.ZELCom_CILock(&loopback, nullptr, 1, 1), -1004);
  EXPECT_EQ(client_.ZELCom_CICtrlPCTime(&loopback, 1, nullptr), -1004);

  // A calibration order that names no file fails before sending (no
  // control PC listens: a send would give -7000).
  std::vector<std::uint8_t> order(1100, 0);
  const std::uint32_t id = 1056, tag = 7301;
  std::memcpy(order.data() + 8, &id, 4);
  std::memcpy(order.data() + 16, &tag, 4);
  CZELVariant variant;
  ASSERT_EQ(variant.Set(7301, static_cast<int>(order.size()), 1, order.data()), 0);
  EXPECT_EQ(client_.ZELCom_CISendMaintenanceOrder(&loopback, &me, &variant), -1004);
  EXPECT_EQ(client_.ZELCom_CILock(&loopback, &me, 1, 1), ZELERROR_COM_NOT_REACHABLE);
}

}  // namespace
