// Photos printed through the harness: the job record from the printer's
// settings record, and a print through SpoolRenderer64's despool output
// into the printer's queue.
#include "tools/spoolharness/print_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>

#include "common/module_path.h"
#include "common/page_info.h"
#include "common/product.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/gdi/png_io.h"
#include "spoolrenderer/jobcontrol/job_record.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"
#include "tools/spoolharness/tests/print_driver.h"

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
  Set<std::uint32_t>(s, dm::kMediaType, 2);  // the driver's Luster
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
  EXPECT_EQ(At<std::uint32_t>(r, jr::kSheetWidth), 1140u);  // landscape: the page turned
  EXPECT_EQ(At<std::uint32_t>(r, jr::kSheetHeight), 1760u);
  EXPECT_EQ(At<std::int16_t>(r, jr::kOrientation), 2);
  EXPECT_EQ(At<std::uint64_t>(r, jr::kPrinterHandle), 0x1234567890ull);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r.data() + jr::kDriverIniPath)), u"/d/QM8200.ini");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r.data() + jr::kPrinterName)), u"QM-8200");
  EXPECT_EQ(At<std::uint32_t>(r, 2768), 2u);  // the media type, not the paper size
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
  std::vector<std::uint8_t> portrait = Settings();
  Set<std::int16_t>(portrait, dm::kOrientation, 1);
  ASSERT_TRUE(BuildPrintJob(portrait, t, {Image(3, 3, 0)}, &job, &error));
  EXPECT_EQ(At<std::int16_t>(job.record, jr::kOrientation), 1);
  EXPECT_EQ(At<std::uint32_t>(job.record, jr::kSheetWidth), 1760u);
  EXPECT_EQ(At<std::uint32_t>(job.record, jr::kSheetHeight), 1140u);
  ASSERT_TRUE(BuildPrintJob(Settings(0), t, {Image(3, 3, 0)}, &job, &error));
  EXPECT_EQ(At<std::uint32_t>(job.record, 2824), 1u);  // no margins: borderless
  EXPECT_FALSE(BuildPrintJob(std::vector<std::uint8_t>(100), t, {Image(3, 3, 0)}, &job, &error));
  EXPECT_FALSE(BuildPrintJob(Settings(), t, {}, &job, &error));
  EXPECT_FALSE(BuildPrintJob(Settings(100), t, {Image(3, 3, 0)}, &job, &error));  // margins eat the page
}

using Records = std::vector<std::pair<int, std::string>>;

// A printer on the suite's modules whose port is a file; its settings
// record is Settings() with the orientation given.
struct PhotoPrinter {
  zel::test::TempRoot root;
  fs::path port;
  spooler::PrinterInfo info;

  void Install(std::int16_t orientation, std::uint32_t attributes = 0,
               std::vector<std::uint8_t> settings = Settings()) {
    std::u16string driver;
    ASSERT_TRUE(AddPrintDriver(root.path(), "[ZELMediaConvertInfo]\n1=Glossy\n2=Luster\n3=Matte\n", &driver));
    port = root.path() / "port.out";
    info.name = u"QM-8200 Photos";
    info.driver_name = driver;
    info.port_name = ToUtf16(port.string());
    info.devmode = std::move(settings);
    info.attributes = attributes;
    Set<std::int16_t>(info.devmode, dm::kOrientation, orientation);
    ASSERT_TRUE(spooler::AddPrinter(info));
  }

  // Prints the images with `spoolharness print`; the records the port got.
  void Print(const std::vector<ui::Surface>& images, Records* records) {
    std::string out;
    EXPECT_EQ(Run({}, images, &out), 0) << out;
    EXPECT_NE(out.find("page " + std::to_string(images.size()) + " -> 1"), std::string::npos) << out;
    EXPECT_NE(out.find("end -> 1"), std::string::npos) << out;
    spooler::PrinterHandle h = 0;
    ASSERT_TRUE(spooler::OpenPrinter(info.name, &h));
    EXPECT_TRUE(spooler::WaitQueueEmpty(h, 10000));
    spooler::ClosePrinter(h);
    ReadRecords(records);
  }
  // `spoolharness print` with the options and images; its exit code.
  int Run(const std::vector<std::string>& options, const std::vector<ui::Surface>& images, std::string* out) {
    std::vector<std::string> argv = {(zel::test::BinDir() / "spoolharness").string(), "print", "QM-8200 Photos"};
    argv.insert(argv.end(), options.begin(), options.end());
    for (std::size_t i = 0; i < images.size(); ++i) {
      const fs::path png = root.path() / ("photo" + std::to_string(i) + ".png");
      if (ui::WritePngFile(png.string(), images[i]) != 0) return -1;
      argv.push_back(png.string());
    }
    return zel::RunProcess(argv, out, std::chrono::seconds(60));
  }
  // The jobs left in the queue.
  std::vector<spooler::JobInfo> Jobs() {
    spooler::PrinterHandle h = 0;
    std::vector<spooler::JobInfo> jobs;
    if (!spooler::OpenPrinter(info.name, &h)) return jobs;
    spooler::EnumJobs(h, &jobs);
    spooler::ClosePrinter(h);
    return jobs;
  }
  void ReadRecords(Records* records) {
    std::ifstream in(port, std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    records->clear();
    for (std::size_t at = 0; at + 3 <= bytes.size();) {
      const std::size_t n = bytes[at + 1] | bytes[at + 2] << 8;
      ASSERT_LE(at + 3 + n, bytes.size());
      std::u16string path;
      for (std::size_t i = 0; i + 2 < n; i += 2)
        path += static_cast<char16_t>(bytes[at + 3 + i] | bytes[at + 4 + i] << 8);
      records->emplace_back(bytes[at], ToUtf8(path));
      at += 3 + n + (bytes[at] == 1 ? 24 : 0);
    }
  }
};

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::vector<std::uint8_t> bytes(fs::file_size(path));
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

TEST(PrintImages, PhotosPrintIntoThePrintersQueue) {
  PhotoPrinter printer;
  ASSERT_NO_FATAL_FAILURE(printer.Install(1));  // portrait
  std::vector<ui::Surface> photos;
  for (int i = 0; i < 3; ++i) photos.push_back(Image(60, 40, 0x102030u * static_cast<std::uint32_t>(i + 1)));
  Records records;
  ASSERT_NO_FATAL_FAILURE(printer.Print(photos, &records));
  // The port got the pages' image and information records in order, then
  // the product record; each page image holds its photo, fitted and centred.
  ASSERT_EQ(records.size(), 7u);
  const std::string product = records[6].second;
  ASSERT_GT(product.size(), 5u);
  const std::string base = product.substr(0, product.size() - 5);
  const Records want = {
      {2, base + "_0.img"}, {3, base + "_0.imf"}, {2, base + "_1.img"},    {3, base + "_1.imf"},
      {2, base + "_2_End.img"}, {3, base + "_2_End.imf"}, {1, base + ".pdct"}};
  EXPECT_EQ(records, want);
  for (const auto& r : records) EXPECT_TRUE(fs::exists(r.second)) << r.second;
  // The product names the print server's code of the paper kind in use.
  CZELProduct product_file(false);
  ASSERT_EQ(product_file.LoadProductInfo(ToUtf16(product)), 0);
  EXPECT_EQ(product_file.GetPaperKind(), 16);  // Luster
  // The page is 1760 x 1140; the 60 x 40 photo fills its height, 1710
  // wide, centred: columns 25 to 1734 of the rows 0 to 1139, white around.
  constexpr std::size_t kWidth = 1760, kRow = kWidth * 3;
  for (int i = 0; i < 3; ++i) {
    const std::string img = want[2 * static_cast<std::size_t>(i)].second;
    const std::vector<std::uint8_t> rows = ReadAll(img);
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

// A wide photo on an upright borderless 4x6 page (1440 x 2160): fitted to
// the page's width, 1440 x 960, in the middle of its length (lines 600 to
// 1559). The page image holds the bands its drawing touches, 64 lines
// each, and the page information places them: the band rectangle's top is
// the image's first line on the page.
TEST(PrintImages, AWidePhotoOnAnUprightPageLiesInTheMiddleOfItsLength) {
  std::vector<std::uint8_t> s = Settings(0);
  Set<std::int16_t>(s, dm::kPaperSize, 300);
  Set<std::int32_t>(s, dm::kPaperExtent, 1440);
  Set<std::int32_t>(s, dm::kPaperExtent + 4, 2160);
  PhotoPrinter printer;
  ASSERT_NO_FATAL_FAILURE(printer.Install(1, 0, s));
  constexpr std::uint32_t kColour = 0x204080;
  Records records;
  ASSERT_NO_FATAL_FAILURE(printer.Print({Image(60, 40, kColour)}, &records));
  ASSERT_EQ(records.size(), 3u);
  CZELPageInfo page;
  ASSERT_EQ(page.LoadPageInfo(ToUtf16(records[1].second)), 0) << records[1].second;
  const SZELRect band = page.GetBandRect();
  const SZELSize size = page.GetImageSize();
  EXPECT_TRUE(page.IsBorderless());
  EXPECT_EQ(band.nLeft, 0);
  EXPECT_EQ(band.nRight, 1440);
  EXPECT_EQ(band.nTop % 64, 0);
  EXPECT_EQ(size.nWidth, 1440);
  EXPECT_EQ(size.nHeight, band.nBottom - band.nTop);
  const std::vector<std::uint8_t> rows = ReadAll(records[0].second);
  ASSERT_EQ(rows.size(), std::size_t{1440} * 3 * static_cast<std::size_t>(size.nHeight));
  std::int32_t first = -1, last = -1;
  std::size_t wrong = 0;
  for (std::int32_t y = 0; y < size.nHeight; ++y) {
    const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * 1440 * 3;
    const bool photo = row[0] == 0x20 && row[1] == 0x40 && row[2] == 0x80;
    for (std::size_t x = 0; x < 1440; ++x) {
      const std::uint8_t* p = row + 3 * x;
      const std::uint32_t v = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
      wrong += v != (photo ? kColour : 0xFFFFFFu) ? 1 : 0;
    }
    if (photo) {
      if (first < 0) first = band.nTop + y;
      last = band.nTop + y;
    }
  }
  EXPECT_EQ(wrong, 0u) << "pixels neither the photo's nor white";
  EXPECT_EQ(first, 600);
  EXPECT_EQ(last, 1559);
  EXPECT_LE(band.nTop, 600);
  EXPECT_GE(band.nBottom, 1560);
}

// Pearson correlation of two equally long series.
double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= static_cast<double>(a.size()), mb /= static_cast<double>(b.size());
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    ab += (a[i] - ma) * (b[i] - mb), aa += (a[i] - ma) * (a[i] - ma), bb += (b[i] - mb) * (b[i] - mb);
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

TEST(PrintImages, ALandscapePageHoldsTheWholeTurnedPhoto) {
  PhotoPrinter printer;
  ASSERT_NO_FATAL_FAILURE(printer.Install(2));
  // A tall photo, red growing to the right and green downwards.
  constexpr int kPw = 40, kPh = 60;
  ui::Surface photo;
  photo.Create(kPw, kPh);
  for (int y = 0; y < kPh; ++y)
    for (int x = 0; x < kPw; ++x)
      photo.Row(y)[x] = static_cast<std::uint32_t>(x * 255 / (kPw - 1)) << 16 |
                        static_cast<std::uint32_t>(y * 255 / (kPh - 1)) << 8 | 0x40u;
  Records records;
  ASSERT_NO_FATAL_FAILURE(printer.Print({photo}, &records));
  ASSERT_EQ(records.size(), 3u);
  ASSERT_EQ(records[0].first, 2);
  ASSERT_EQ(records[2].first, 1);
  // The paper stays 1760 x 1140 (the product's paper size); the landscape
  // sheet is 1140 wide and 1760 high, the photo fits it 1140 x 1710 from
  // line 25, and the page image shows it turned: sheet point (x, y) at
  // column y, row 1139 - x. So the photo covers columns 25 to 1734 of every
  // row, its top at the left, its left edge at the bottom.
  constexpr std::size_t kWidth = 1760, kRow = kWidth * 3;
  const std::vector<std::uint8_t> rows = ReadAll(records[0].second);
  ASSERT_GE(rows.size(), kRow * 1140);
  ASSERT_EQ(rows.size() % kRow, 0u);
  std::vector<double> red, want_red, green, want_green;
  std::size_t not_white = 0, photo_white = 0;
  for (std::size_t y = 0; y < rows.size() / kRow; ++y) {
    for (std::size_t x = 0; x < kWidth; ++x) {
      const std::uint8_t* p = rows.data() + y * kRow + 3 * x;
      const bool white = p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF;
      if (y >= 1140 || x < 25 || x > 1734) {
        not_white += white ? 0 : 1;
        continue;
      }
      photo_white += white ? 1 : 0;
      const std::size_t sx = 1139 - y, sy = x - 25;  // in the sheet's photo
      const std::uint32_t source = photo.Row(static_cast<int>(sy * kPh / 1710))[sx * kPw / 1140];
      red.push_back(p[0]), want_red.push_back(static_cast<double>(source >> 16 & 0xFF));
      green.push_back(p[1]), want_green.push_back(static_cast<double>(source >> 8 & 0xFF));
    }
  }
  EXPECT_EQ(not_white, 0u) << "pixels drawn outside the turned photo";
  EXPECT_EQ(photo_white, 0u) << "pixels of the turned photo left white";
  ASSERT_EQ(red.size(), std::size_t{1710} * 1140);
  EXPECT_GT(Correlation(red, want_red), 0.99);
  EXPECT_GT(Correlation(green, want_green), 0.99);
}

}  // namespace
}  // namespace zel::spoolharness

namespace zel::spoolharness {
namespace {

// The pixel (red, green, blue) of a page image file of the 1760-pixel page.
std::uint32_t PixelAt(const std::vector<std::uint8_t>& rows, std::size_t x, std::size_t y) {
  const std::size_t at = (y * 1760 + x) * 3;
  if (at + 3 > rows.size()) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(rows[at]) << 16 | static_cast<std::uint32_t>(rows[at + 1]) << 8 | rows[at + 2];
}

std::vector<std::string> TemporaryFiles() {
  char16_t temporary[1024] = {};
  std::vector<std::string> names;
  if (ZELUtilGetTemporaryFolder(temporary, true) != 0) return names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(ToUtf8(temporary), ec)) names.push_back(e.path().filename().string());
  return names;
}

TEST(PrintImages, AJobThatFailsAtTheEndFailsInTheQueue) {
  // Without a sender address (a control PC's installation) the order cannot
  // be carried on: the end fails, the command fails, the queued job stays
  // failed and has reached nobody; no file of it is left.
  PhotoPrinter printer;
  ASSERT_NO_FATAL_FAILURE(printer.Install(1, spooler::kAttributeQueued));
  ASSERT_EQ(RegDeleteValue(RegHive::LocalMachine, kZELInstallerKey, u"InstallOption"), RegResult::Ok);
  std::string out;
  EXPECT_NE(printer.Run({}, {Image(60, 40, 0x102030), Image(60, 40, 0x203040)}, &out), 0) << out;
  EXPECT_NE(out.find("page 2 -> 1"), std::string::npos) << out;
  EXPECT_NE(out.find("end -> 0"), std::string::npos) << out;
  EXPECT_NE(out.find("failed"), std::string::npos) << out;
  const auto jobs = printer.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].status & spooler::kJobStatusError);
  EXPECT_TRUE(jobs[0].complete);
  Records records;
  ASSERT_NO_FATAL_FAILURE(printer.ReadRecords(&records));
  EXPECT_TRUE(records.empty());
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST(PrintImages, AJobThatDoesNotPrintToFilesFails) {
  PhotoPrinter printer;
  ASSERT_NO_FATAL_FAILURE(printer.Install(1, spooler::kAttributeQueued));
  const fs::path fields = printer.root.path() / "fields.txt";
  zel::test::WriteFile(fields, "output_options = 0\n");
  std::string out;
  EXPECT_NE(printer.Run({"--job", fields.string()}, {Image(60, 40, 0x102030)}, &out), 0) << out;
  EXPECT_NE(out.find("page 1 -> 0"), std::string::npos) << out;
  const auto jobs = printer.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].status & spooler::kJobStatusError);
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST(PrintImages, LayoutsByName) {
  // The page is 1760 x 1140. Four-up: four cells of 880 x 570, the pages
  // left to right, top to bottom; two-up: two halves; a poster of 2 x 2:
  // one photo over four sheets, each a quarter of it.
  const std::uint32_t colours[4] = {0xC01020, 0x20C010, 0x1020C0, 0xC0C010};
  std::vector<ui::Surface> four;
  for (std::uint32_t c : colours) four.push_back(Image(88, 57, c));
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::size_t photos;
    std::size_t sheets;
    // Points of the sheets (sheet, x, y) and the colour each shows.
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t, std::uint32_t>> points;
  };
  const Case cases[] = {
      {"four-up", {"--layout", "4up"}, 4, 1,
       {{0, 440, 285, colours[0]}, {0, 1320, 285, colours[1]}, {0, 440, 855, colours[2]}, {0, 1320, 855, colours[3]}}},
      {"four-up, order 3", {"--layout", "4up", "--order", "3"}, 4, 1,
       {{0, 440, 285, colours[2]}, {0, 1320, 285, colours[0]}, {0, 440, 855, colours[3]}, {0, 1320, 855, colours[1]}}},
      {"poster 2x2", {"--poster", "2x2"}, 1, 4,
       {{0, 880, 570, colours[0]}, {1, 880, 570, colours[0]}, {2, 880, 570, colours[0]}, {3, 880, 570, colours[0]}}},
      {"one up, five copies", {"--layout", "1up", "--copies", "5"}, 2, 2,
       {{0, 880, 570, colours[0]}, {1, 880, 570, colours[1]}}},
  };
  for (const Case& c : cases) {
    PhotoPrinter printer;
    ASSERT_NO_FATAL_FAILURE(printer.Install(1));
    std::string out;
    const std::vector<ui::Surface> photos(four.begin(), four.begin() + static_cast<std::ptrdiff_t>(c.photos));
    EXPECT_EQ(printer.Run(c.options, photos, &out), 0) << c.name << "\n" << out;
    spooler::PrinterHandle h = 0;
    ASSERT_TRUE(spooler::OpenPrinter(printer.info.name, &h));
    EXPECT_TRUE(spooler::WaitQueueEmpty(h, 10000));
    spooler::ClosePrinter(h);
    Records records;
    ASSERT_NO_FATAL_FAILURE(printer.ReadRecords(&records));
    ASSERT_EQ(records.size(), 2 * c.sheets + 1) << c.name << "\n" << out;
    for (const auto& [sheet, x, y, colour] : c.points) {
      const std::vector<std::uint8_t> rows = ReadAll(records[2 * sheet].second);
      EXPECT_EQ(PixelAt(rows, x, y), colour) << c.name << ": sheet " << sheet << " at " << x << "," << y;
    }
    CZELProduct product(false);
    ASSERT_EQ(product.LoadProductInfo(ToUtf16(records.back().second)), 0);
    EXPECT_EQ(product.GetPrintCount(), c.name == std::string("one up, five copies") ? 5 : 3) << c.name;
  }
  // Two-up: the two photos share the sheet, one in each half.
  PhotoPrinter printer;
  ASSERT_NO_FATAL_FAILURE(printer.Install(1));
  std::string out;
  EXPECT_EQ(printer.Run({"--layout", "2up"}, {Image(57, 88, colours[0]), Image(57, 88, colours[1])}, &out), 0) << out;
  spooler::PrinterHandle h = 0;
  ASSERT_TRUE(spooler::OpenPrinter(printer.info.name, &h));
  EXPECT_TRUE(spooler::WaitQueueEmpty(h, 10000));
  spooler::ClosePrinter(h);
  Records records;
  ASSERT_NO_FATAL_FAILURE(printer.ReadRecords(&records));
  ASSERT_EQ(records.size(), 3u) << out;
  const std::vector<std::uint8_t> rows = ReadAll(records[0].second);
  std::set<std::uint32_t> seen = {PixelAt(rows, 880, 285), PixelAt(rows, 880, 855)};
  EXPECT_EQ(seen, (std::set<std::uint32_t>{colours[0], colours[1]}));
}

// A poster of two tiles joins two sheets along their long sides: 1x2 on
// the wide sheet (portrait), 2x1 on the upright one (landscape). The page
// is drawn on the job controller's turned sheet, as two-up pages are: the
// poster 2280 x 1760 for 1x2, 1760 x 2280 for 2x1. The photo has the
// poster's shape, its halves in two colours: each sheet is one half,
// whole, and the two sheets are the two halves.
TEST(PrintImages, TwoTilePosters) {
  const std::uint32_t a = 0xC01020, b = 0x1020C0;
  struct Case {
    const char* poster;
    std::int16_t orientation;
    int width, height;  // the photo
    bool split_rows;    // the halves are its top and bottom
  };
  const Case cases[] = {{"1x2", 1, 114, 88, false}, {"2x1", 2, 88, 114, true}};
  for (const Case& c : cases) {
    ui::Surface photo;
    photo.Create(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        photo.Row(y)[x] = (c.split_rows ? 2 * y < c.height : 2 * x < c.width) ? a : b;
    PhotoPrinter printer;
    ASSERT_NO_FATAL_FAILURE(printer.Install(c.orientation));
    std::string out;
    EXPECT_EQ(printer.Run({"--poster", c.poster}, {photo}, &out), 0) << c.poster << "\n" << out;
    spooler::PrinterHandle h = 0;
    ASSERT_TRUE(spooler::OpenPrinter(printer.info.name, &h));
    EXPECT_TRUE(spooler::WaitQueueEmpty(h, 10000));
    spooler::ClosePrinter(h);
    Records records;
    ASSERT_NO_FATAL_FAILURE(printer.ReadRecords(&records));
    ASSERT_EQ(records.size(), 5u) << c.poster << "\n" << out;
    std::set<std::uint32_t> halves;
    for (std::size_t sheet = 0; sheet < 2; ++sheet) {
      const std::vector<std::uint8_t> rows = ReadAll(records[2 * sheet].second);
      const std::uint32_t colour = PixelAt(rows, 880, 570);
      halves.insert(colour);
      for (std::size_t x : {60, 880, 1700})
        for (std::size_t y : {40, 570, 1100})
          EXPECT_EQ(PixelAt(rows, x, y), colour) << c.poster << ": sheet " << sheet << " at " << x << "," << y;
    }
    EXPECT_EQ(halves, (std::set<std::uint32_t>{a, b})) << c.poster;
  }
  // The other way round on either sheet is no layout of the printer's.
  PhotoPrinter printer;
  ASSERT_NO_FATAL_FAILURE(printer.Install(1));
  std::string out;
  EXPECT_NE(printer.Run({"--poster", "2x1"}, {Image(114, 88, a)}, &out), 0) << out;
  Records records;
  ASSERT_NO_FATAL_FAILURE(printer.ReadRecords(&records));
  EXPECT_TRUE(records.empty());
}

// The staged driver package installed by the installation tool, printing
// to a file port from a workstation's installation.
struct StagedPrinter {
  zel::test::StagedRoot root;
  fs::path port = root.path() / "port.out";

  void Install() {
    ASSERT_EQ(RegSetValue(RegHive::LocalMachine, kZELInstallerKey, u"InstallOption", RegValue::String(u"1")),
              RegResult::Ok);
    char16_t temporary[1024] = {};
    ASSERT_EQ(ZELUtilGetTemporaryFolder(temporary, true), 0);
    const fs::path manifest = root.path() / "driver.manifest";
    zel::test::WriteFile(manifest, "[Driver]\nName=QM-8200\nSource=" + (root.InstallFolder() / "Driver").string() +
                                       "\nDriverPath=libStudioDriverUi64.so\nDataFile=QM8200.ini\n"
                                       "ConfigFile=libStudioDriverUi64.so\n"
                                       "DependentFiles=QM8200.dat,NVAUDF64.so,NVLMW64.so,DriverUiText64.res,"
                                       "DriverUiArt64.res,NVPRVUI64.so,QmRaster64.so,libOrderFiles64.so\n"
                                       "[Printer:Photos]\nPorts=" + port.string() + "\n");
    std::string out;
    ASSERT_EQ(zel::RunProcess({(zel::test::BinDir() / "zeldrv").string(), "install", manifest.string()}, &out,
                              std::chrono::seconds(60)),
              0)
        << out;
  }
  // The page image of a one-photo print with the options; empty on failure.
  std::vector<std::uint8_t> Print(const std::vector<std::string>& options, const ui::Surface& photo, int* code) {
    fs::remove(port);
    const fs::path png = root.path() / "photo.png";
    if (ui::WritePngFile(png.string(), photo) != 0) return {};
    std::vector<std::string> argv = {(zel::test::BinDir() / "spoolharness").string(), "print", "Photos"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(png.string());
    std::string out;
    *code = zel::RunProcess(argv, &out, std::chrono::seconds(120));
    spooler::PrinterHandle h = 0;
    if (spooler::OpenPrinter(u"Photos", &h)) {
      spooler::WaitQueueEmpty(h, 10000);
      spooler::ClosePrinter(h);
    }
    std::ifstream in(port, std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    // The first record names the page image.
    if (bytes.size() < 3 || bytes[0] != 2) return {};
    const std::size_t n = bytes[1] | bytes[2] << 8;
    std::u16string path;
    for (std::size_t i = 0; i + 2 < n && 4 + i < bytes.size(); i += 2)
      path += static_cast<char16_t>(bytes[3 + i] | bytes[4 + i] << 8);
    return ReadAll(ToUtf8(path));
  }
};

// Pixels of a page image that the red watermark's letters cover.
std::size_t RedPixels(const std::vector<std::uint8_t>& rows) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 <= rows.size(); i += 3)
    if (rows[i] >= 0xC0 && rows[i + 1] < 0x20 && rows[i + 2] < 0x20) ++n;
  return n;
}

// A watermark chosen by the name the driver's list gives it is drawn over
// the photo in its colour: the list's "至急" is red and framed by a square
// (the suite's bitmap maker draws frames, not glyphs); a name the list
// does not hold prints nothing.
TEST(PrintImages, AWatermarkByName) {
  StagedPrinter printer;
  ASSERT_NO_FATAL_FAILURE(printer.Install());
  const ui::Surface photo = Image(60, 40, 0xD0D0D0);
  int code = -1;
  const std::vector<std::uint8_t> plain = printer.Print({}, photo, &code);
  EXPECT_EQ(code, 0);
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(RedPixels(plain), 0u);
  const std::vector<std::uint8_t> marked = printer.Print({"--watermark", "至急"}, photo, &code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(marked.size(), plain.size());
  EXPECT_GT(RedPixels(marked), plain.size() / 3 / 1000) << "the frame covers some of the page";
  std::size_t changed = 0, not_red = 0;
  for (std::size_t i = 0; i + 3 <= plain.size(); i += 3) {
    if (std::memcmp(plain.data() + i, marked.data() + i, 3) == 0) continue;
    ++changed;
    not_red += (marked[i] >= 0xC0 && marked[i + 1] < 0x20 && marked[i + 2] < 0x20) ? 0 : 1;
  }
  EXPECT_GT(changed, 0u);
  EXPECT_LT(not_red, changed / 10) << "what the watermark changes it turns red (edges blend)";
  const std::vector<std::uint8_t> none = printer.Print({"--watermark", "NO SUCH MARK"}, photo, &code);
  EXPECT_NE(code, 0);
  EXPECT_TRUE(none.empty());
}

// The staged package names modules that lie outside the suite: the
// red-eye module and the status-monitor library are not staged, and a job
// that asks for red-eye removal prints without it.
TEST(PrintImages, TheStagedPackagePrintsWithoutTheModulesOutsideTheSuite) {
  StagedPrinter printer;
  ASSERT_NO_FATAL_FAILURE(printer.Install());
  for (const char* outside : {"RedEye64.so", "NVSTM64.so"})
    EXPECT_FALSE(fs::exists(printer.root.InstallFolder() / "Driver" / outside)) << outside;
  const fs::path fields = printer.root.path() / "red_eye.txt";
  zel::test::WriteFile(fields, "red_eye_mode = 1\n");
  int code = -1;
  const std::vector<std::uint8_t> page = printer.Print({"--job", fields.string()}, Image(40, 60, 0x806040), &code);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(page.empty());
}

// A settings record given by file prints in place of the printer's own:
// its paper kind, copies and page reach the product.
TEST(PrintImages, ARecordFileReplacesThePrintersRecord) {
  PhotoPrinter printer;
  ASSERT_NO_FATAL_FAILURE(printer.Install(1));
  std::vector<std::uint8_t> record = Settings();
  Set<std::int16_t>(record, dm::kOrientation, 1);
  Set<std::uint32_t>(record, dm::kMediaType, 3);  // the driver's Matte
  Set<std::int16_t>(record, dm::kCopies, 2);
  const fs::path file = printer.root.path() / "given.record";
  zel::test::WriteFile(file, std::string(record.begin(), record.end()));
  std::string out;
  ASSERT_EQ(printer.Run({"--record", file.string()}, {Image(60, 40, 0x405060)}, &out), 0) << out;
  spooler::PrinterHandle h = 0;
  ASSERT_TRUE(spooler::OpenPrinter(printer.info.name, &h));
  EXPECT_TRUE(spooler::WaitQueueEmpty(h, 10000));
  spooler::ClosePrinter(h);
  Records records;
  printer.ReadRecords(&records);
  ASSERT_FALSE(records.empty());
  ASSERT_EQ(records.back().first, 1);
  CZELProduct product(false);
  ASSERT_EQ(product.LoadProductInfo(ToUtf16(records.back().second)), 0);
  EXPECT_EQ(product.GetPrintCount(), 2);
  EXPECT_EQ(product.GetPaperKind(), 32) << "Matte, not the printer's Luster (16)";

  // A file that holds no settings record prints nothing.
  const fs::path empty = printer.root.path() / "empty.record";
  zel::test::WriteFile(empty, "short");
  EXPECT_EQ(printer.Run({"--record", empty.string()}, {Image(60, 40, 0x405060)}, &out), 1) << out;
  EXPECT_EQ(printer.Run({"--record", (printer.root.path() / "none").string()}, {Image(60, 40, 0x405060)}, &out), 1);
}

TEST(PrintImages, BadOptionsShowTheUsage) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--layout", "3up"}, {"--poster", "2x3"}, {"--copies", "0"}, {"--order"},
        {"--layout", "2up", "--poster", "2x2"}, {"--frame", "1"}}) {
    std::string out;
    EXPECT_EQ(zel::RunProcess([&] {
                std::vector<std::string> argv = {(zel::test::BinDir() / "spoolharness").string(), "print", "Nobody"};
                argv.insert(argv.end(), options.begin(), options.end());
                argv.push_back("photo.png");
                return argv;
              }(),
                              &out, std::chrono::seconds(30)),
              2)
        << options[0];
  }
  std::string out;
  EXPECT_EQ(zel::RunProcess({(zel::test::BinDir() / "spoolharness").string()}, &out, std::chrono::seconds(30)), 2);
}

}  // namespace
}  // namespace zel::spoolharness
