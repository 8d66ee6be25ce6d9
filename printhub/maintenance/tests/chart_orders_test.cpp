// The calibration and gray charts over RPC against the printer emulator,
// with LinkHost's recording stand-in: the order marks the next job as its
// chart, the operator PC prints the chart through the print road as an
// ordinary product, and the order completes once that product has printed.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/media_property.h"
#include "common/variant.h"
#include "emulator/emulated_printer.h"
#include "emulator/emulator_control.h"
#include "emulator/job_archive.h"
#include "link/common/zel_com_command.h"
#include "link/standin/recording_com_server.h"
#include "platform/atomic_file.h"
#include "platform/text.h"
#include "printhub/products/job_waiter.h"
#include "printhub/service/print_server_interface.h"
#include "printhub/tests/helper/band_output_choice.h"
#include "printhub/tests/helper/maintenance_session.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/unit/print_quality_mode.h"

namespace fs = std::filesystem;
using printhub_test::MaintenanceNotice;

namespace {

constexpr int kClockSpeed = 20;
constexpr std::uint32_t kTagComplete = 7161;
constexpr std::uint32_t kTagChart = 7148;

// The band output is the stand-in: the chart's page prints quickly.
class ChartOrders : private printhub_test::BandOutputChoice, public printhub_test::MaintenanceSession {
 protected:
  ChartOrders() : BandOutputChoice("standin"), MaintenanceSession(kClockSpeed) {}

  void SetUp() override {
    MaintenanceSession::SetUp();
    CJobWaiter::SetWaitFunction([](std::chrono::milliseconds d) { return d / 20; });
    // A page prints long enough for the status polling (every round while
    // a product prints) to see it: three rounds.
    ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.page_ms = Rounds(3000); }));
  }

  static std::size_t PrintJobs() {
    std::size_t n = 0;
    for (const auto& job : qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Archive().List())
      n += job.kind == qm_emu::JobKind::kPrint ? 1 : 0;
    return n;
  }
  static std::size_t RemovePaperNotices() {
    return linkhost_standin::Recorder::Delivered(ZELCOM_CMD_NOTIFY_EVENT_OCCURRED).size();
  }
  // A one-page product through the print road, as the operator PC sends it.
  void PrintProduct(const std::u16string& id) {
    const fs::path client = root_.path() / "client" / zel::ToUtf8(id);
    const fs::path work = printhub_test::DataFolder(3) / zel::ToUtf8(id);
    const auto arrive = [&](const fs::path& file) {
      fs::create_directories(work);
      fs::copy_file(file, work / file.filename(), fs::copy_options::overwrite_existing);
    };
    ASSERT_EQ(ZEL_PS_ReserveSendPrintData(kPrinter, &requester_), 0);
    arrive(printhub_test::WriteProductFile(client, id, static_cast<int>(requester_.nClientIP), 1200));
    char16_t wire[kPSProductIdChars] = {};
    zel::U16Copy(wire, kPSProductIdChars, id);
    ASSERT_EQ(ZEL_PS_RequestProductPrint(kPrinter, &requester_, wire), 0);
    const printhub_test::TestPage page{.page = 1, .last = true, .width = 2154, .height = 1200};
    const fs::path info = printhub_test::WritePage(client, id, page);
    arrive(fs::path(info).replace_extension(".img"));
    arrive(info);
    ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  }
  // The installed colour-info file of a paper kind and quality (type 1) and
  // the chart's temporary one (type 2).
  fs::path ColorInfoFile(std::int32_t type) {
    char16_t serial[16] = {};
    EXPECT_EQ(Unit()->GetPrinterSerialNoString(serial), 0);
    MediaFileProperty property;
    std::memset(&property, 0, sizeof property);
    EXPECT_EQ(Unit()->GetPrintQualityMode()->GetFileProperty(0, 1, type, serial, property), 0);
    return fs::path(zel::ToUtf8(zel::U16Field(property.path, kMediaFilePathChars)));
  }
  static CZELVariant Chart(const std::u16string& name) {
    std::array<std::uint8_t, 2112> r{};
    const std::uint32_t quality = 1;
    std::memcpy(r.data(), &quality, 4);
    r[15] = 0;  // paper kind
    std::memcpy(r.data() + 56, name.data(), name.size() * 2);
    CZELVariant v;
    EXPECT_EQ(v.Set(kTagChart, static_cast<int>(r.size()), 1, r.data()), 0);
    return v;
  }
  // The order's notice: none while the chart has not printed, then one.
  void ExpectCompletesAfterTheChart(std::int32_t id, const std::u16string& product, bool gray) {
    SCOPED_TRACE(id);
    EXPECT_EQ(gray ? Unit()->IsGrayChartPrinting() : Unit()->IsCBChartPrinting(), true);
    MaintenanceNotice n;
    EXPECT_FALSE(Next(&n, std::chrono::seconds(2))) << "completed before its chart";
    const std::size_t jobs = PrintJobs();
    ASSERT_NO_FATAL_FAILURE(PrintProduct(product));
    ASSERT_TRUE(Next(&n, std::chrono::seconds(120)));
    EXPECT_EQ(n.maintenance_id, id);
    EXPECT_EQ(n.result, 0);
    EXPECT_EQ(n.info_tag, kTagComplete);
    EXPECT_EQ(PrintJobs(), jobs + 1) << "the chart printed";
    EXPECT_FALSE(Unit()->IsCBChartPrinting());
    EXPECT_FALSE(Unit()->IsGrayChartPrinting());
  }
};

TEST_F(ChartOrders, ThePreChartCompletesAfterTheProductPrinted) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_EQ(Send(1025, nullptr), 0);
  ExpectCompletesAfterTheChart(1025, u"CHART-PRE-1", false);
}

TEST_F(ChartOrders, TheBaseChartPrintsWithACopyOfTheInstalledColourInfo) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  const fs::path installed = ColorInfoFile(1), chart = ColorInfoFile(2);
  fs::remove(installed);
  fs::remove(chart);
  // No installed colour info: refused, the next job is no chart.
  MaintenanceNotice n;
  EXPECT_EQ(Order(1030, Chart(u""), &n), n.result);
  EXPECT_NE(n.result, 0);
  EXPECT_FALSE(Unit()->IsCBChartPrinting());
  ASSERT_TRUE(zel::WriteFileAtomic(installed, "installed colour info"));
  ASSERT_EQ(Send(1030, Chart(u"")), 0);
  std::string copy;
  EXPECT_TRUE(zel::ReadWholeFile(chart, &copy));
  EXPECT_EQ(copy, "installed colour info");
  ExpectCompletesAfterTheChart(1030, u"CHART-BASE-1", false);
  EXPECT_FALSE(fs::exists(chart)) << "the chart's copy goes with the order";
  EXPECT_TRUE(fs::exists(installed));
}

TEST_F(ChartOrders, TheCheckChartPrintsWithTheReceivedColourInfo) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  const fs::path chart = ColorInfoFile(2);
  fs::remove(chart);
  const fs::path received = printhub_test::DataFolder(3) / "cb-check.dat";
  // Refused requests: the next job is no chart.
  struct Case {
    const char* what;
    CZELVariant request;
    std::int32_t result;
  };
  const std::vector<Case> refused = {
      {"no received file", Chart(u"cb-check.dat"), -1012},
      {"a name outside the work folder", Chart(u"../cb-check.dat"), -1004},
      {"another record", Param(7159, std::uint32_t{1}), -1004},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    MaintenanceNotice n;
    EXPECT_EQ(Order(1027, c.request, &n), c.result);
    EXPECT_EQ(n.result, c.result);
    EXPECT_FALSE(Unit()->IsCBChartPrinting());
    EXPECT_FALSE(fs::exists(chart));
  }
  ASSERT_TRUE(zel::WriteFileAtomic(received, "measured colour info"));
  ASSERT_EQ(Send(1027, Chart(u"cb-check.dat")), 0);
  std::string copy;
  EXPECT_TRUE(zel::ReadWholeFile(chart, &copy));
  EXPECT_EQ(copy, "measured colour info");
  EXPECT_FALSE(fs::exists(received)) << "the received file goes at once";
  ExpectCompletesAfterTheChart(1027, u"CHART-CHECK-1", false);
  EXPECT_FALSE(fs::exists(chart));
}

TEST_F(ChartOrders, TheGrayChartTellsTheClientToTakeThePaperAndCompletes) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  const std::size_t notices = RemovePaperNotices();
  ASSERT_EQ(Send(1057, nullptr), 0);
  ExpectCompletesAfterTheChart(1057, u"CHART-GRAY-1", true);
  EXPECT_EQ(RemovePaperNotices() - notices, 1u);
}

}  // namespace
