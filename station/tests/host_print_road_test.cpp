// The client road against a real control PC on this computer: a host
// program in StationAgent's place, linking StationCore, runs this PC's
// checkup of the printer (time, checkup, static information, calibration
// files, nozzle check), then locks the printer for print data, sends two
// products and their pages and unlocks it; the products print on the
// printer emulator.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/file_utility.h"
#include "common/media_property.h"
#include "common/module_path.h"
#include "common/product.h"
#include "common/variant.h"
#include "platform/text.h"
#include "printhub/tests/helper/test_printer.h"
#include "station/station_core.h"
#include "station/tests/control_pc_fixture.h"

namespace fs = std::filesystem;
using stationtest::WaitFor;

namespace {

template <typename T>
T Get(const void* p, std::size_t at) {
  T v{};
  std::memcpy(&v, static_cast<const std::uint8_t*>(p) + at, sizeof v);
  return v;
}

std::mutex g_mutex;
std::vector<std::pair<std::uint32_t, std::u16string>> g_jobs;  // tag, product

int OnJob(std::uint32_t, const void* variant, void*) {
  const auto* v = static_cast<const CZELVariant*>(variant);
  if (!v || ZEL_ClientVariantGetDataSize(v) != 332 || ZEL_ClientVariantGetDataCount(v) != 1) return 0;
  const auto* text = static_cast<const char16_t*>(ZEL_ClientVariantGetData(v));
  std::lock_guard lk(g_mutex);
  g_jobs.emplace_back(ZEL_ClientVariantGetTag(v), zel::U16Field(text, 128));
  return 0;
}

std::size_t Jobs(std::uint32_t tag, const std::u16string& product) {
  std::lock_guard lk(g_mutex);
  std::size_t n = 0;
  for (const auto& [t, p] : g_jobs) n += t == tag && p == product;
  return n;
}

class PrintRoad : public stationtest::ControlPcFixture {
 protected:
  PrintRoad() {
    list_at_setup_ = true;
    page_ms_ = 2000;
    end_monitor_poll_ms_ = status_poll_ms_;
    // Both products are at the print server before the printing starts, so
    // the second joins the first at once: the looks for one more after the
    // last page are short.
    join_retry_ms_ = 50;
  }
  void ReleaseModule() override { ZEL_ClientRelease(); }

  // The state word as the print server answers it now.
  std::uint32_t StateNow() {
    CZELVariant* v = ZEL_ClientVariantCreate();
    ZEL_ClientVariantSetTag(v, 1003);
    std::uint32_t state = 0xFFFFFFFFu;
    if (ZEL_ClientGetStatusDirectly(printer_, v) == 0 && ZEL_ClientVariantGetData(v))
      state = Get<std::uint32_t>(ZEL_ClientVariantGetData(v), 0);
    ZEL_ClientVariantDelete(v);
    return state;
  }

  // The product file the event relay stored for the ID.
  std::vector<fs::path> ProductFiles(const std::u16string& id) {
    std::vector<fs::path> out;
    const std::string name = zel::ToUtf8(id) + ".pdct";
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_.path(), ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->path().filename() == name && it->path().parent_path().filename() == zel::ToUtf8(id))
        out.push_back(it->path());
    return out;
  }

  // Sends one page of the product: information file and image file.
  int SendPage(const fs::path& folder, const std::u16string& id, int page, bool last) {
    printhub_test::TestPage spec;
    spec.page = page;
    spec.last = last;
    const fs::path info = printhub_test::WritePage(folder, id, spec);
    const std::u16string info_path = zel::ToUtf16(info.string());
    const std::u16string image_path = zel::ToUtf16(fs::path(info).replace_extension(".img").string());
    return ZEL_ClientSendPrintData(printer_, id.c_str(), 1, info_path.c_str(), 1, image_path.c_str(), 0);
  }
};

TEST_F(PrintRoad, ThisPcsCheckupMakesThePrinterPrintableAndTwoProductsPrint) {
  {
    std::lock_guard lk(g_mutex);
    g_jobs.clear();
  }
  ASSERT_EQ(ZEL_ClientInit(1), 0);
  ASSERT_EQ(ZEL_ClientAddObserver(1, reinterpret_cast<void*>(&OnJob), nullptr), 0);

  // The checkup.
  ASSERT_EQ(ZEL_ClientLock(printer_, 0), 0) << Lines("Lock");
  ASSERT_EQ(ZEL_ClientCheckup(printer_, 0), 0) << Lines("Checkup") << Lines("Maintenance");
  // The time reached the print server, which may not set this clock.
  ASSERT_TRUE(WaitFor([&] { return !Lines("ZEL_PS_SetTime Error (-1999)").empty(); })) << Lines("SetTime");
  EXPECT_TRUE(Lines("Not registered at the control PC").empty());
  // The nozzle check ran after the checkup.
  ASSERT_TRUE(WaitFor([&] { return !Lines("ZEL_PS_ExecuteMaintenance").empty(); }));

  // The static information: the panel media IDs, cached.
  CZELVariant* v = ZEL_ClientVariantCreate();
  ASSERT_EQ(ZEL_ClientVariantSetTag(v, 1100), 0);
  ASSERT_EQ(ZEL_ClientGetStatus(printer_, v), 0);
  ASSERT_EQ(ZEL_ClientVariantGetDataSize(v), 160);
  std::int32_t media[8];
  std::memcpy(media, ZEL_ClientVariantGetData(v), sizeof media);
  char16_t info_path[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetAppDataPath(30, info_path), 0);
  const std::u16string section = zel::ToUtf16(std::to_string(printer_));
  CZELFileUtility info(info_path, ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
  for (int i = 0; i < 8; ++i) {
    const std::u16string key = zel::ToUtf16("PanelLEDSetting_" + std::to_string(i / 4) + "_" + std::to_string(i % 4));
    int cached = 0;
    ASSERT_EQ(info.GetInt(section.c_str(), key.c_str(), -3, cached), 0);
    EXPECT_EQ(cached, media[i]) << i;
  }
  // The calibration files of each loaded media and quality, where the
  // operator side keeps them, and nothing left to fetch.
  bool pending = true;
  ASSERT_EQ(info.GetBool(section.c_str(), u"CBFileAcquisition", true, pending), 0);
  EXPECT_FALSE(pending);
  ZEL_ClientVariantClear(v);
  ASSERT_EQ(ZEL_ClientVariantSetTag(v, 1009), 0);
  ASSERT_EQ(ZEL_ClientGetStatus(printer_, v), 0);
  const std::u16string serial = zel::U16Field(
      reinterpret_cast<const char16_t*>(static_cast<const std::uint8_t*>(ZEL_ClientVariantGetData(v)) + 4), 16);
  ASSERT_FALSE(serial.empty());
  CMediaProperty property(0, nullptr);
  std::size_t files = 0;
  for (std::int32_t id : media) {
    if (id == -2) continue;
    MediaPropertyInfo m{};
    ASSERT_EQ(property.GetMediaProperty(id, m), 0) << id;
    for (int quality : {1, 2}) {
      if (!(m.capability & static_cast<std::uint64_t>(quality))) continue;
      char16_t path[kZELPathChars] = {};
      ASSERT_EQ(ZELUtilGetInitialCBFilePath(serial.c_str(), id, quality, path), 0);
      EXPECT_TRUE(fs::is_regular_file(zel::ToUtf8(path))) << zel::ToUtf8(path);
      ++files;
    }
  }
  EXPECT_GT(files, 0u);
  ZEL_ClientVariantDelete(v);

  // Unlocked, the printer is printable.
  ASSERT_EQ(ZEL_ClientUnlock(printer_, 0), 0);
  ASSERT_TRUE(WaitFor([&] { return StateNow() == 0x10; }, std::chrono::seconds(60))) << StateNow();

  // The reservation for print data.
  ASSERT_EQ(ZEL_ClientLock(printer_, 1), 0);
  ASSERT_TRUE(WaitFor([&] { return !Lines("ZEL_PS_ReserveSendPrintData in:").empty(); }));
  const fs::path folder = root_.path() / "operator-pages";
  // A product from its information file, with three pages.
  const std::u16string first = u"P-ROAD-1";
  const fs::path file = printhub_test::WriteProductFile(folder / "1", first, 0);
  const std::u16string file_u16 = zel::ToUtf16(file.string());
  ASSERT_EQ(ZEL_ClientSendProductData(printer_, 1, file_u16.c_str()), 0);
  for (int page = 1; page <= 3; ++page) ASSERT_EQ(SendPage(folder / "1", first, page, page == 3), 0) << page;
  // A product from its record, with one page.
  const std::u16string second = u"P-ROAD-2";
  CZELProduct product(false);
  ASSERT_EQ(product.LoadProductInfo(zel::ToUtf16(printhub_test::WriteProductFile(folder / "2", second, 0).string())),
            0);
  SZELProductInfo record{};
  ASSERT_EQ(product.GetProductInfo(record), 0);
  ASSERT_EQ(ZEL_ClientSendProductData(printer_, 0, &record), 0);
  ASSERT_EQ(SendPage(folder / "2", second, 1, true), 0);
  // The control PC got both with this PC's address as their sender.
  for (const auto& id : {first, second}) {
    // The walk can end early while the print server moves its files: look
    // again until the file is found.
    std::vector<fs::path> stored;
    ASSERT_TRUE(WaitFor([&] { return !(stored = ProductFiles(id)).empty(); })) << zel::ToUtf8(id);
    CZELProduct sent(false);
    ASSERT_EQ(sent.LoadProductInfo(zel::ToUtf16(stored.front().string())), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(sent.GetSenderIP()), control_pc_) << zel::ToUtf8(id);
  }
  ASSERT_EQ(ZEL_ClientUnlock(printer_, 1), 0);
  ASSERT_TRUE(WaitFor([&] { return !Lines("ZEL_PS_CompleteSendPrintData in:").empty(); }));

  // Both print: a start and a progress notice a page.
  ASSERT_TRUE(WaitFor([&] { return Jobs(5001, first) >= 3 && Jobs(5001, second) >= 1; }, std::chrono::seconds(400)))
      << Lines("NotifyPrint") << Lines("Start Printing");
  EXPECT_EQ(Jobs(5000, first), 1u);
  EXPECT_EQ(Jobs(5000, second), 1u);
  EXPECT_EQ(Jobs(5001, first), 3u);
  EXPECT_EQ(Jobs(5001, second), 1u);
}

}  // namespace
