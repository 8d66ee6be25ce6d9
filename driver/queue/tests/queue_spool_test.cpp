// The queue's driver package installed by zeldrv with the queue's data file
// and module: the spooler harness's device context gets the queue's record,
// and a local printer on a WSD port gets the network adjustment when the DC
// is made.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/module_path.h"
#include "driver/queue/tests/queue_package.h"
#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/driver_ui_abi.h"
#include "driver/tools/model_data_builder.h"
#include "platform/atomic_file.h"
#include "platform/global_memory.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/gdi/surface.h"
#include "testsupport/child.h"
#include "testsupport/python.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace {

namespace fs = std::filesystem;

// The process whose command line holds every part; 0 when none runs.
pid_t FindProcess(const std::vector<std::string>& parts) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end while it is read (the read then fails): skip it.
    std::string line;
    if (!zel::ReadWholeFile(e.path() / "cmdline", &line)) continue;
    bool all = !line.empty();
    for (const auto& p : parts) all = all && line.find(p) != std::string::npos;
    if (!all) continue;
    std::string stat;
    if (!zel::ReadWholeFile(e.path() / "stat", &stat)) continue;
    const auto close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
    return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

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

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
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

// A printer "Queue" of the queue's package printing to a file, with the
// despooler's raster and order-file modules and the preview program beside
// the driver as a full installation has them.
class QueuePrintTest : public QueueSpoolTest {
 protected:
  void SetUp() override {
    // The installer's key and the suite's temporary folder, where the
    // despooler writes the job's files.
    ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, kZELInstallerKey), zel::RegResult::Ok);
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"InstallOption", zel::RegValue::String(u"1")),
              zel::RegResult::Ok);
    char16_t temporary[1024] = {};
    ASSERT_EQ(ZELUtilGetTemporaryFolder(temporary, true), 0);
    temporary_ = zel::PathFromU16(temporary);
    port_ = root_.path() / "port.out";
    Install(port_.string());
    if (HasFatalFailure()) return;
    zel::spooler::PrinterHandle printer = 0;
    zel::spooler::DriverInfo driver;
    ASSERT_TRUE(zel::spooler::OpenPrinter(u"Queue", &printer));
    ASSERT_TRUE(zel::spooler::GetPrinterDriver(printer, 2, &driver));
    zel::spooler::ClosePrinter(printer);
    folder_ = zel::PathFromU16(driver.data_file).parent_path();
    for (const auto& [from, to] : {std::pair<fs::path, const char*>{zel::test::LibDir() / "libQmRaster64.so", "QmRaster64.so"},
                                   {zel::test::LibDir() / "libOrderFiles64.so", "libOrderFiles64.so"},
                                   {zel::test::LibDir() / "libSpoolRenderer64.so", "libSpoolRenderer64.so"},
                                   {zel::test::BinDir() / "PreviewHost64", "PreviewHost64"}})
      fs::copy_file(from, folder_ / to, fs::copy_options::overwrite_existing);
    // The image correction's parameter file, made from its text form.
    std::string out;
    ASSERT_EQ(zel::RunProcess({(zel::test::BinDir() / "ypfwrite").string(),
                               (zel::test::SourceDir() / "data/imagecorrection/ypfres.txt").string(),
                               (folder_ / "YPFRES.dat").string()},
                              &out, std::chrono::seconds(60)),
              0)
        << out;
    zel::ui::Surface image;
    image.Create(60, 40);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) image.Row(y)[x] = 0x306090u;
    photo_ = root_.path() / "photo.png";
    ASSERT_EQ(zel::ui::WritePngFile(photo_.string(), image), 0);
  }
  // The despooler's files in the suite's temporary folder: the last page's
  // image and information, and no product file.
  void ExpectPageFilesWithoutProduct() {
    int images = 0, information = 0, products = 0;
    for (const auto& e : fs::recursive_directory_iterator(temporary_)) {
      const std::string name = e.path().filename().string();
      images += name.size() > 8 && name.substr(name.size() - 8) == "_End.img";
      information += name.size() > 8 && name.substr(name.size() - 8) == "_End.imf";
      products += e.path().extension() == ".pdct";
    }
    EXPECT_EQ(images, 1);
    EXPECT_EQ(information, 1);
    EXPECT_EQ(products, 0);
  }

  fs::path port_, folder_, photo_, temporary_;
};

TEST_F(QueuePrintTest, APhotoGivesPageFilesAndNoProductFile) {
  // The job ends well without a product file: the driver has no product
  // conversion, and the page files are the job.
  std::string out;
  Harness({"print", "Queue", photo_.string()}, &out);
  EXPECT_NE(out.find("createdc -> 1"), std::string::npos) << out;
  EXPECT_NE(out.find("page 1 -> 1"), std::string::npos) << out;
  EXPECT_NE(out.find("enddoc -> 1"), std::string::npos) << out;
  EXPECT_NE(out.find(" end -> 1"), std::string::npos) << out;
  ExpectPageFilesWithoutProduct();
}

// The job's record asks for the preview: the queue's module starts the
// preview program for the job when the document starts. The driver waits
// a second after starting it, so the program is seen at a 10 ms poll.
TEST_F(QueuePrintTest, PreviewAskedForStartsThePreviewHost) {
  zel::spooler::PrinterHandle printer = 0;
  ASSERT_TRUE(zel::spooler::OpenPrinter(u"Queue", &printer));
  std::unique_ptr<CData> settings(CData::Create(nullptr, printer, u"Queue", nullptr));
  ASSERT_NE(settings, nullptr);
  const std::uint32_t allowed = 0;
  ASSERT_EQ(settings->WriteStoredValue(kPreviewOff, &allowed, 4, 0), 0u);
  settings->SetBits460(0x80, 1);
  const std::string record(reinterpret_cast<const char*>(settings->CDevMode::GetRecord()), kDevModeSize);
  settings.reset();
  zel::spooler::ClosePrinter(printer);
  const fs::path record_file = root_.path() / "preview.devmode";
  zel::test::WriteFile(record_file, record);

  zel::test::Child harness({(zel::test::BinDir() / "spoolharness").string(), "print", "Queue", "--record",
                            record_file.string(), photo_.string()});
  ASSERT_TRUE(harness.Started());
  pid_t host = 0;
  std::string host_line;  // read at once: the host ends with its job
  const bool started = zel::test::WaitFor(
      [&] {
        host = FindProcess({"PreviewHost64", "NORVOPPEXNSMNAME", folder_.string()});
        if (host == 0) return false;
        // A process that ended since the search reads as an error or an
        // empty line: look again.
        if (!zel::ReadWholeFile(fs::path("/proc") / std::to_string(host) / "cmdline", &host_line) || host_line.empty()) {
          host = 0;
          return false;
        }
        return true;
      },
      std::chrono::seconds(30), std::chrono::milliseconds(10));
  std::string said;
  for (auto line = harness.ReadLine(std::chrono::seconds(60)); line; line = harness.ReadLine(std::chrono::seconds(5)))
    said += *line + "\n";
  const auto code = harness.Wait(std::chrono::seconds(60));
  EXPECT_TRUE(code.has_value());
  EXPECT_NE(said.find("page 1 -> 1"), std::string::npos) << said;
  EXPECT_TRUE(started) << "the preview program runs for the job";
  // The host is the test's own: it waits for its job's preview, which
  // this print does not make.
  if (host != 0) {
    // The job's fields: its name, the queue's data file, the printer.
    EXPECT_NE(host_line.find("QM8200Q.ini,Queue,2,"), std::string::npos) << host_line;
    ::kill(host, SIGTERM);
  }
  ExpectPageFilesWithoutProduct();
}

// A model whose only source feeds two-sided and whose only paper allows it.
const char kTwoSidedModel[] = R"(
dat 12 u32 = 0x0780AF1F
dat 32 u32 = 0x4
source: 0:s16=7 2:s16=2 8:u32=0x100000 12:u32=4 24:s32=890 28:s32=1270 32:s32=2159 36:s32=2794
paper: 0:s16=9 4:s16=1 8:s32=2976 12:s32=4209 16:u32=0x3 28:s16=0 30:s16=0
table1: 0:s32=0
kind: 0:u32=1 4:u32=0x3 16:s16=1
mode: 0:s16=1 12:u32=1 16:u32=0x3 48:u16=0x3 116:u16=1 204:u16=1
A: 0:s16=1 6:s16=1 8:u32=1 12:s16=1 22:u16=150 96:u32=0x3
)";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// The queue's print capabilities through the module's print-ticket
// provider as the print system binds it, read by python's parser: the
// snapshot first, the two-sided feature with its three options though no
// status monitor runs; a ticket's short-edge choice is the record's
// horizontal duplex with the short-edge binding.
TEST_F(QueueSpoolTest, TwoSidedOptionsInThePrintCapabilities) {
  Install("QMPORT1");
  zel::spooler::PrinterHandle printer = 0;
  zel::spooler::DriverInfo driver;
  ASSERT_TRUE(zel::spooler::OpenPrinter(u"Queue", &printer));
  ASSERT_TRUE(zel::spooler::GetPrinterDriver(printer, 2, &driver));
  zel::drv::ModelDataFile file;
  std::string error;
  ASSERT_TRUE(zel::drv::BuildModelData(kTwoSidedModel, &file, &error)) << error;
  zel::test::WriteFile(zel::PathFromU16(driver.data_file).parent_path() / "QM8200.dat",
                       std::string(file.bytes.begin(), file.bytes.end()));
  std::unique_ptr<CData> settings(CData::Create(nullptr, printer, u"Queue", nullptr));
  ASSERT_NE(settings, nullptr);
  const std::string record(reinterpret_cast<const char*>(settings->CDevMode::GetRecord()), kDevModeSize);
  settings.reset();
  zel::spooler::ClosePrinter(printer);
  const fs::path caps = root_.path() / "caps.xml", record_file = root_.path() / "queue.devmode",
                 ticket = root_.path() / "ticket.xml", out_record = root_.path() / "out.devmode";
  zel::test::WriteFile(record_file, record);

  std::string out;
  ASSERT_EQ(Harness({"Queue", "ticket", "caps", caps.string()}, &out), 0) << out;
  std::string read;
  ASSERT_EQ(zel::RunProcess({zel::test::Python(),
                             (zel::test::SourceDir() / "driver/queue/tests/read_two_sided.py").string(), caps.string()},
                            &read, std::chrono::seconds(60)),
            0)
      << read;
  const std::string psk = "{http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords}";
  std::vector<std::string> tops, options;
  for (const auto& line : Lines(read)) {
    if (line.rfind("top ", 0) == 0) tops.push_back(line.substr(4));
    if (line.rfind("option ", 0) == 0) options.push_back(line.substr(7));
  }
  ASSERT_FALSE(tops.empty()) << read;
  EXPECT_NE(tops.front().find("PageDevmodeSnapshot"), std::string::npos) << read;
  const auto at = std::find(tops.begin(), tops.end(), "Feature " + psk + "JobDuplexAllDocumentsContiguously");
  ASSERT_NE(at, tops.end()) << read;
  EXPECT_EQ(at - tops.begin(), 1) << "right after the snapshot\n" << read;
  EXPECT_EQ(options, (std::vector<std::string>{psk + "OneSided", psk + "TwoSidedShortEdge", psk + "TwoSidedLongEdge"}))
      << read;

  zel::test::WriteFile(ticket,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:PrintTicket xmlns:psf=\""
                       "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" xmlns:psk=\""
                       "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" version=\"1\">"
                       "<psf:Feature name=\"psk:JobDuplexAllDocumentsContiguously\">"
                       "<psf:Option name=\"psk:TwoSidedShortEdge\"/></psf:Feature></psf:PrintTicket>\n");
  ASSERT_EQ(Harness({"Queue", "ticket", "to-devmode", ticket.string(), record_file.string(), out_record.string()}, &out),
            0)
      << out;
  const std::string made = zel::test::ReadFile(out_record);
  ASSERT_EQ(made.size(), kDevModeSize);
  std::int16_t duplex = 0;
  std::uint16_t binding = 0;
  std::memcpy(&duplex, made.data() + 94, 2);
  std::memcpy(&binding, made.data() + 900, 2);
  EXPECT_EQ(duplex, 3);
  EXPECT_EQ(binding, 2u);
}

}  // namespace
