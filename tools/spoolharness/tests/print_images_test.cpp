// Photos printed through the harness: the job record from the printer's
// settings record, and a print through SpoolRenderer64's despool output
// into the printer's queue.
#include "tools/spoolharness/print_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/module_path.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/png_io.h"
#include "spoolrenderer/jobcontrol/job_record.h"
#include "testsupport/temp_root.h"

namespace zel::spoolharness {
namespace {

namespace fs = std::filesystem;
namespace jr = jc::jr;

template <typename T>
T At(const std::vector<std::uint8_t>& b, std::size_t at) {
  T v{};
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}
template <typename T>
void Set(std::vector<std::uint8_t>& b, std::size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

// A settings record: 360 dpi, 1800 x 1200 paper, margins 10, 20, 30, 40.
std::vector<std::uint8_t> Settings(std::int32_t margin_scale = 1) {
  std::vector<std::uint8_t> s(1208, 0);
  Set<std::int16_t>(s, dm::kOrientation, 2);
  Set<std::int16_t>(s, dm::kPaperSize, 256);
  Set<std::int16_t>(s, dm::kCopies, 3);
  Set<std::int16_t>(s, dm::kDefaultSource, 7);
  Set<std::int16_t>(s, dm::kPrintQuality, -4);
  Set<std::int32_t>(s, dm::kResolutionX, 360);
  Set<std::int32_t>(s, dm::kResolutionY, 360);
  Set<std::int32_t>(s, dm::kPaperExtent, 1800);
  Set<std::int32_t>(s, dm::kPaperExtent + 4, 1200);
  for (int i = 0; i < 4; ++i) Set<std::int32_t>(s, dm::kMargins + 4 * i, margin_scale * 10 * (i + 1));
  return s;
}

ui::Surface Image(int w, int h, std::uint32_t colour) {
  ui::Surface s;
  s.Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Row(y)[x] = colour;
  return s;
}

TEST(PrintImages, TheJobRecordComesFromTheSettingsRecord) {
  PrintTarget t{u"QM-8200", u"/d/QM8200.ini", 0x1234567890ull, 42, "Holiday.png"};
  JobDescription job;
  std::string error;
  ASSERT_TRUE(BuildPrintJob(Settings(), t, {Image(30, 20, 0xFF0000), Image(10, 40, 0x00FF00)}, &job, &error))
      << error;
  const auto& r = job.record;
  EXPECT_EQ(At<std::uint16_t>(r, jr::kOutputOptions), 0x4000);
  EXPECT_EQ(At<std::uint16_t>(r, jr::kResolutionX), 360);
  EXPECT_EQ(At<std::uint32_t>(r, jr::kPageWidth), 1800u - 10 - 30);
  EXPECT_EQ(At<std::uint32_t>(r, jr::kPageHeight), 1200u - 20 - 40);
  EXPECT_EQ(At<std::uint32_t>(r, jr::kSheetWidth), 1760u);
  EXPECT_EQ(At<std::int16_t>(r, jr::kOrientation), 2);
  EXPECT_EQ(At<std::uint64_t>(r, jr::kPrinterHandle), 0x1234567890ull);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r.data() + jr::kDriverIniPath)), u"/d/QM8200.ini");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r.data() + jr::kPrinterName)), u"QM-8200");
  EXPECT_EQ(At<std::uint32_t>(r, 2768), 256u);
  EXPECT_EQ(At<std::int16_t>(r, 2776), 1800);
  EXPECT_EQ(At<std::int16_t>(r, 2774), 1200);
  EXPECT_EQ(At<std::int16_t>(r, 2780), 1270);  // tenths of a millimetre
  EXPECT_EQ(At<std::int16_t>(r, 2778), 847);
  EXPECT_EQ(At<std::int16_t>(r, 2800), 7);
  EXPECT_EQ(At<std::int16_t>(r, 2802), -4);
  EXPECT_EQ(At<std::uint32_t>(r, 2804), 3u);
  EXPECT_EQ(At<std::uint32_t>(r, 2824), 0u);
  EXPECT_EQ(At<std::uint32_t>(r, 2392), 0u);  // no back print
  EXPECT_EQ(job.job_id, 42u);
  EXPECT_EQ(job.document, "Holiday.png");
  ASSERT_EQ(job.pages.size(), 2u);
  EXPECT_EQ(job.pages[0].last_page, 0u);
  EXPECT_EQ(job.pages[1].last_page, 1u);
  ASSERT_TRUE(BuildPrintJob(Settings(0), t, {Image(3, 3, 0)}, &job, &error));
  EXPECT_EQ(At<std::uint32_t>(job.record, 2824), 1u);  // no margins: borderless
  EXPECT_FALSE(BuildPrintJob(std::vector<std::uint8_t>(100), t, {Image(3, 3, 0)}, &job, &error));
  EXPECT_FALSE(BuildPrintJob(Settings(), t, {}, &job, &error));
  EXPECT_FALSE(BuildPrintJob(Settings(100), t, {Image(3, 3, 0)}, &job, &error));  // margins eat the page
}

TEST(PrintImages, PhotosPrintIntoThePrintersQueue) {
  zel::test::TempRoot root;
  ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, kZELInstallerKey), RegResult::Ok);
  ASSERT_EQ(RegSetValue(RegHive::LocalMachine, kZELInstallerKey, u"InstallOption", RegValue::String(u"1")),
            RegResult::Ok);
  // The suite's temporary folder, as the installer leaves it.
  char16_t temporary[1024] = {};
  ASSERT_EQ(ZELUtilGetTemporaryFolder(temporary, true), 0);
  const fs::path drv = root.path() / "drv";
  fs::create_directories(drv);
  const fs::path lib = zel::test::LibDir();
  fs::create_symlink(lib / "libRegistryAccess64.so", drv / "NVAUDF64.so");
  fs::create_symlink(lib / "libQmRaster64.so", drv / "QmRaster64.so");
  fs::create_symlink(lib / "libStudioDriverUi64.so", drv / "StudioDriverUi64.so");
  fs::create_symlink(lib / "libOrderFiles64.so", drv / "OrderFiles64.so");
  zel::test::WriteFile(drv / "QM8200.ini",
                       "[User Mode Printer Driver Information]\nNVAUDF0164=NVAUDF64.so\nIMMDModule64=QmRaster64.so\n"
                       "UIModuleI64=StudioDriverUi64.so\nZELProduct=OrderFiles64.so\n");
  spooler::DriverInfo driver;
  driver.name = u"QM-8200 Test";
  driver.driver_path = ToUtf16((drv / "driver.so").string());
  driver.data_file = ToUtf16((drv / "QM8200.ini").string());
  driver.config_file = ToUtf16((drv / "ui.so").string());
  ASSERT_TRUE(spooler::AddPrinterDriver(driver));
  const fs::path port = root.path() / "port.out";
  spooler::PrinterInfo info;
  info.name = u"QM-8200 Photos";
  info.driver_name = driver.name;
  info.port_name = ToUtf16(port.string());
  info.devmode = Settings();
  Set<std::int16_t>(info.devmode, dm::kOrientation, 1);  // portrait
  ASSERT_TRUE(spooler::AddPrinter(info));
  std::vector<std::string> argv = {(zel::test::BinDir() / "spoolharness").string(), "print", "QM-8200 Photos"};
  for (int i = 0; i < 3; ++i) {
    const fs::path png = root.path() / ("photo" + std::to_string(i) + ".png");
    ASSERT_EQ(ui::WritePngFile(png.string(), Image(60, 40, 0x102030u * (i + 1))), 0);
    argv.push_back(png.string());
  }
  std::string out;
  EXPECT_EQ(zel::RunProcess(argv, &out, std::chrono::seconds(60)), 0) << out;
  EXPECT_NE(out.find("page 3 -> 1"), std::string::npos) << out;
  EXPECT_NE(out.find("end -> 1"), std::string::npos) << out;
  // The port got the pages' image and information records in order, then
  // the product record; each page image holds its photo, fitted and centred.
  spooler::PrinterHandle h = 0;
  ASSERT_TRUE(spooler::OpenPrinter(info.name, &h));
  EXPECT_TRUE(spooler::WaitQueueEmpty(h, 10000));
  spooler::ClosePrinter(h);
  std::ifstream in(port, std::ios::binary);
  const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  std::vector<std::pair<int, std::string>> records;
  for (std::size_t at = 0; at + 3 <= bytes.size();) {
    const std::size_t n = bytes[at + 1] | bytes[at + 2] << 8;
    ASSERT_LE(at + 3 + n, bytes.size());
    std::u16string path;
    for (std::size_t i = 0; i + 2 < n; i += 2)
      path += static_cast<char16_t>(bytes[at + 3 + i] | bytes[at + 4 + i] << 8);
    records.emplace_back(bytes[at], ToUtf8(path));
    at += 3 + n + (bytes[at] == 1 ? 24 : 0);
  }
  ASSERT_EQ(records.size(), 7u);
  const std::string product = records[6].second;
  ASSERT_GT(product.size(), 5u);
  const std::string base = product.substr(0, product.size() - 5);
  const std::vector<std::pair<int, std::string>> want = {
      {2, base + "_0.img"}, {3, base + "_0.imf"}, {2, base + "_1.img"},    {3, base + "_1.imf"},
      {2, base + "_2_End.img"}, {3, base + "_2_End.imf"}, {1, base + ".pdct"}};
  EXPECT_EQ(records, want);
  for (const auto& r : records) EXPECT_TRUE(fs::exists(r.second)) << r.second;
  // The page is 1760 x 1140; the 60 x 40 photo fills its height, 1710
  // wide, centred: columns 25 to 1734 of the rows 0 to 1139, white around.
  constexpr std::size_t kWidth = 1760, kRow = kWidth * 3;
  for (int i = 0; i < 3; ++i) {
    const std::string img = want[2 * static_cast<std::size_t>(i)].second;
    std::vector<std::uint8_t> rows(fs::file_size(img));
    std::ifstream(img, std::ios::binary).read(reinterpret_cast<char*>(rows.data()), static_cast<std::streamsize>(rows.size()));
    ASSERT_GE(rows.size(), kRow * 1140) << img;
    ASSERT_EQ(rows.size() % kRow, 0u) << img;
    const std::uint32_t colour = 0x102030u * static_cast<std::uint32_t>(i + 1);
    std::vector<std::uint8_t> photo_row(kRow, 0xFF);
    const std::vector<std::uint8_t> white_row(kRow, 0xFF);
    for (std::size_t x = 25; x <= 1734; ++x) {
      photo_row[3 * x] = static_cast<std::uint8_t>(colour >> 16);
      photo_row[3 * x + 1] = static_cast<std::uint8_t>(colour >> 8);
      photo_row[3 * x + 2] = static_cast<std::uint8_t>(colour);
    }
    std::size_t wrong = 0, first = 0;
    for (std::size_t y = 0; y < rows.size() / kRow; ++y) {
      const auto& want_row = y < 1140 ? photo_row : white_row;
      if (std::memcmp(rows.data() + y * kRow, want_row.data(), kRow) != 0 && wrong++ == 0) first = y;
    }
    EXPECT_EQ(wrong, 0u) << img << ": rows that differ, the first " << first;
  }
}

}  // namespace
}  // namespace zel::spoolharness
