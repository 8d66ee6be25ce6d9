// The queue's driver package installed by zeldrv with the queue's data file
// and module: the spooler harness's device context gets the queue's record,
// and a local printer on a WSD port gets the network adjustment when the DC
// is made.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/driver_ui_abi.h"
#include "driver/tools/model_data_builder.h"
#include "platform/global_memory.h"
#include "platform/module_loader.h"
#include "platform/process.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "driver/queue/tests/queue_package.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

using DocumentEventFn = int (*)(zel::spooler::PrinterHandle, void*, int, std::uint32_t, void*, std::uint32_t, void*);

// The option word the network adjustment marks, and its mark.
constexpr std::size_t kOptionWord2At = 884;
constexpr std::uint32_t kNetworkMark = 0x20;
constexpr std::uint32_t kPreviewOff = 266;

class QueueSpoolTest : public ::testing::Test {
 protected:
  void Install(const std::string& ports, std::uint32_t attributes = 0) {
    zel::test::queue::InstallQueuePackage(ports, attributes);
  }
  int Harness(const std::vector<std::string>& arguments, std::string* out) {
    out->clear();
    std::vector<std::string> argv{(zel::test::BinDir() / "spoolharness").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return zel::RunProcess(argv, out, std::chrono::seconds(60));
  }

  zel::test::TempRoot root_;
};

TEST_F(QueueSpoolTest, DeviceContextGetsTheQueuesRecord) {
  Install("QMPORT1");
  std::string out;
  EXPECT_EQ(Harness({"Queue", "dc"}, &out), 0) << out;
  EXPECT_EQ(out, "answer 1 size 1016 dmSize 220 dmDriverExtra 796\n");
  EXPECT_EQ(Harness({"Queue", "default"}, &out), 0) << out;
  EXPECT_EQ(out, "answer 1 size 1016 dmSize 220 dmDriverExtra 796\n");
}

TEST_F(QueueSpoolTest, WsdPortsGetTheNetworkAdjustment) {
  const struct {
    const char* ports;
    std::uint32_t attributes;
    bool adjusted;
  } rows[] = {
      {"WSD-5c2a1e", 0, true},
      {"QMPORT1", 0, false},
      {"QMPORT1,WSD-77", 0, true},
      {"QMPORT1, WSD-77", 0, true},
      {"XWSD-1", 0, false},
      {"QMPORT1", zel::spooler::kAttributeNetwork, true},
  };
  for (const auto& row : rows) {
    Install(row.ports, row.attributes);
    zel::spooler::PrinterHandle printer = 0;
    ASSERT_TRUE(zel::spooler::OpenPrinter(u"Queue", &printer));
    // An application's record asking for the preview, which the WSD
    // adjustment marks.
    std::unique_ptr<CData> settings(CData::Create(nullptr, printer, u"Queue", nullptr));
    ASSERT_NE(settings, nullptr);
    // A new printer starts with its preview off ("PRINTPREVIEWOFF" 1); the
    // user allows it.
    const std::uint32_t allowed = 0;
    ASSERT_EQ(settings->WriteStoredValue(kPreviewOff, &allowed, 4, 0), 0u);
    settings->SetBits460(0x80, 1);
    std::vector<std::uint8_t> record(settings->CDevMode::GetRecord(), settings->CDevMode::GetRecord() + kDevModeSize);
    void* module = zel::LoadModule(zel::test::LibDir() / "libQueueDriverUi64.so");
    ASSERT_NE(module, nullptr) << zel::LastModuleError();
    auto event = zel::GetModuleFunction<DocumentEventFn>(module, "DrvDocumentEvent");
    ASSERT_NE(event, nullptr);
    zel::drvui::DocEventCreateDcPre input{u"QM-8200", u"Queue", record.data(), 0};
    void* merged = nullptr;
    ASSERT_EQ(event(printer, nullptr, zel::drvui::DOCUMENTEVENT_CREATEDCPRE, 0, &input, 0, &merged), 1) << row.ports;
    ASSERT_NE(merged, nullptr);
    const auto word = zel::drv::ReadField<std::uint32_t>(merged, kOptionWord2At);
    EXPECT_EQ((word & kNetworkMark) != 0, row.adjusted) << row.ports << " attributes " << row.attributes;
    EXPECT_EQ(zel::drv::ReadField<std::uint16_t>(merged, 70), 796u);
    EXPECT_EQ(event(printer, nullptr, zel::drvui::DOCUMENTEVENT_CREATEDCPOST, 0, &merged, 0, nullptr), 1);
    zel::FreeModule(module);
    zel::spooler::ClosePrinter(printer);
    ASSERT_TRUE(zel::spooler::DeletePrinter(u"Queue"));
  }
}

}  // namespace
