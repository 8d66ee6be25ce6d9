// Photos printed through the harness with the picture correction settings of
// the job: SpoolRenderer64 corrects them with the image correction engine on
// their way into the page image files of the despool output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "common/module_path.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/gdi/png_io.h"
#include "spoolrenderer/imagecorrection/ec_despool_api.h"
#include "spoolrenderer/jobcontrol/job_record.h"
#include "testsupport/temp_root.h"
#include "tools/spoolharness/print_images.h"
#include "tools/spoolharness/tests/print_driver.h"

namespace zel::spoolharness {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

template <typename T>
void Set(Bytes& b, std::size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

// Pages of 1200 x 1300 pixels at 720 dpi, borderless; the enlargement's
// are 1800 x 1800, those of a photo at the page's resolution 300 x 300.
constexpr int kPageW = 1200, kPageH = 1300, kLargePage = 1800, kExactPage = 300;

Bytes Settings(int w, int h) {
  Bytes s(1208, 0);
  Set<std::int16_t>(s, dm::kOrientation, 1);
  Set<std::int16_t>(s, dm::kCopies, 1);
  Set<std::int32_t>(s, dm::kResolutionX, 720);
  Set<std::int32_t>(s, dm::kResolutionY, 720);
  Set<std::int32_t>(s, dm::kPaperExtent, w);
  Set<std::int32_t>(s, dm::kPaperExtent + 4, h);
  return s;
}

Bytes ReadAll(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  Bytes b(ec ? 0 : static_cast<std::size_t>(size));
  std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return b;
}

// A test photo at half exposure with a noisy skin-coloured patch and a grey
// step edge painted in (rows 0-399), above a grey ramp of eight patches
// (rows 400-599); 600 x 600, drawn twice its size over the page's width.
ui::Surface Composite() {
  ui::RgbaImage coffee;
  EXPECT_EQ(ui::ReadPngFile(std::string(ZEL_SKIMAGE_DATA) + "/coffee.png", &coffee), 0);
  ui::Surface s;
  s.Create(600, 600);
  std::mt19937 rng(3);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 600; ++x) {
      int c[3] = {0, 0, 0};
      if (y < 400) {
        const std::uint32_t p = coffee.color.width() >= 600 && coffee.color.height() >= 400 ? coffee.color.Row(y)[x] : 0;
        c[0] = p >> 16 & 0xFF, c[1] = p >> 8 & 0xFF, c[2] = p & 0xFF;
        if (x >= 100 && x < 200 && y >= 100 && y < 200) {
          c[0] = 249 + static_cast<int>(rng() % 13) - 6;
          c[1] = 196 + static_cast<int>(rng() % 13) - 6;
          c[2] = 179 + static_cast<int>(rng() % 13) - 6;
        }
        if (x >= 260 && x < 400 && y >= 200 && y < 260) c[0] = c[1] = c[2] = x < 330 ? 60 : 200;
        for (int& v : c) v /= 2;
      } else {
        c[0] = c[1] = c[2] = 16 + 32 * (x / 75);
      }
      s.Row(y)[x] = static_cast<std::uint32_t>(c[0] << 16 | c[1] << 8 | c[2]);
    }
  return s;
}

// A smooth gradient, which the analysis finds no photo in.
ui::Surface Gradient() {
  ui::Surface s;
  s.Create(600, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 600; ++x) {
      const std::uint32_t v = 40 + static_cast<std::uint32_t>(x) / 8;
      s.Row(y)[x] = v << 16 | v << 8 | v;
    }
  return s;
}

// A photo of 300 x 300 from (x, y) of the test photo.
ui::Surface Crop(int x0, int y0) {
  ui::RgbaImage coffee;
  EXPECT_EQ(ui::ReadPngFile(std::string(ZEL_SKIMAGE_DATA) + "/coffee.png", &coffee), 0);
  ui::Surface s;
  s.Create(300, 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x)
      s.Row(y)[x] = coffee.color.width() >= x0 + 300 && coffee.color.height() >= y0 + 300 ? coffee.color.Row(y0 + y)[x0 + x] : 0;
  return s;
}

// A photo of 250 x 250, 100 dpi over the large page.
ui::Surface Small() {
  ui::RgbaImage coffee;
  EXPECT_EQ(ui::ReadPngFile(std::string(ZEL_SKIMAGE_DATA) + "/coffee.png", &coffee), 0);
  ui::Surface s;
  s.Create(250, 250);
  for (int y = 0; y < 250; ++y)
    for (int x = 0; x < 250; ++x)
      s.Row(y)[x] = coffee.color.width() >= 600 && coffee.color.height() >= 400 ? coffee.color.Row(y * 8 / 5)[100 + x * 8 / 5] : 0;
  return s;
}

// The engine's own enlargement of a picture for a target of w x h at 720
// dpi, with sRGB output, as the despooler asks for it: correction off, or
// scene 6, sharpening strength 10 and noise reduction method 2.
ui::Surface Enlarged(const ui::Surface& s, int w, int h, bool correct, int* factor) {
  const int sw = s.width(), sh = s.height();
  Bytes in(static_cast<std::size_t>(sw) * 3 * sh);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      std::uint8_t* p = in.data() + (static_cast<std::size_t>(y) * sw + x) * 3;
      const std::uint32_t c = s.Row(y)[x];
      p[0] = c & 0xFF, p[1] = c >> 8 & 0xFF, p[2] = c >> 16 & 0xFF;
    }
  ECCorrectionParams params{};
  params.settings = correct ? ECSettings{56, 0, 6, 0, 10, 2, {0, 0, 0, 1, 0, 0}}
                            : ECSettings{56, 0, -1, -1, 5, 0, {0, 0, 0, 1, 0, 0}};
  const ECResourceParams resources{1, 0, 0, "", 1, 22, 0};
  void* context = nullptr;
  EXPECT_EQ(ECApi_CreateSettings(1, 1, &params, &resources, &context), 0);
  ECHandle* handle = nullptr;
  EXPECT_EQ(ECApi_Create(static_cast<ECContext*>(context), &params.settings, &handle), 0);
  const ECImageDesc source{sw, sh, 24, 2, sw * 3, {0, 0, 0}};
  ECImageDesc target{w, h, 24, 2, w * 3, {0, 0, 0}};
  std::int32_t res = 720 << 16, m[4] = {0, 0, w, h};
  EXPECT_EQ(ECApi_Process(handle, 1, &source, &target, &res, 1, &m[0], &m[1], &m[2], &m[3], factor, 0, 0), 0);
  if (correct) {
    EXPECT_EQ(ECApi_SampleImage(handle, 0, 0, &source, in.data(), 0), 0);
    EXPECT_EQ(ECApi_SampleImage(handle, 0, 0, nullptr, nullptr, 1), 0);
  }
  EXPECT_EQ(ECApi_FeedRegion(handle, 0, 0, &source, in.data()), 0);
  const int stride = (target.width * 3 + 3) / 4 * 4;
  Bytes out(static_cast<std::size_t>(stride) * target.height);
  target.bytes_per_line = stride;
  EXPECT_EQ(ECApi_CorrectRegion(handle->chain, &target, out.data(), 0, 0), 0);
  ECApi_FreeContext(context);
  ECApi_Close(handle);
  ui::Surface e;
  e.Create(target.width, target.height);
  for (int y = 0; y < target.height; ++y)
    for (int x = 0; x < target.width; ++x) {
      const std::uint8_t* p = out.data() + static_cast<std::size_t>(y) * stride + 3 * x;
      e.Row(y)[x] = static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
    }
  return e;
}

class PrintCorrection : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AddPrintDriver(root_.path(), "", &driver_));
  }

  // A printer of its own for each print, so that prints run side by side.
  std::u16string Printer(const std::string& name, int w, int h) {
    spooler::PrinterInfo info;
    info.name = ToUtf16("QM-8200 " + name);
    info.driver_name = driver_;
    info.port_name = ToUtf16((root_.path() / (name + ".port")).string());
    info.devmode = Settings(w, h);
    EXPECT_TRUE(spooler::AddPrinter(info));
    return info.name;
  }

  fs::path Png(const std::string& name, const ui::Surface& s) {
    const fs::path png = root_.path() / (name + ".png");
    EXPECT_EQ(ui::WritePngFile(png.string(), s), 0);
    return png;
  }

  // Runs a print of the images with the job fields on the printer.
  static void Run(const std::u16string& printer, const fs::path& job, const std::vector<fs::path>& images,
                  std::string* out) {
    std::vector<std::string> argv = {(zel::test::BinDir() / "spoolharness").string(), "print", ToUtf8(printer), "--job",
                                     job.string()};
    for (const fs::path& i : images) argv.push_back(i.string());
    EXPECT_EQ(zel::RunProcess(argv, out, std::chrono::seconds(120)), 0) << *out;
  }

  // The page image files the printer's port was given (the rows from the
  // first band that holds anything), w pixels wide.
  std::vector<Bytes> Pages(const std::string& name, const std::u16string& printer, int w) {
    spooler::PrinterHandle handle = 0;
    EXPECT_TRUE(spooler::OpenPrinter(printer, &handle));
    EXPECT_TRUE(spooler::WaitQueueEmpty(handle, 10000));
    spooler::ClosePrinter(handle);
    const Bytes bytes = ReadAll(root_.path() / (name + ".port"));
    std::vector<Bytes> pages;
    for (std::size_t at = 0; at + 3 <= bytes.size();) {
      const std::size_t n = bytes[at + 1] | bytes[at + 2] << 8;
      if (at + 3 + n > bytes.size()) break;
      std::u16string path;
      for (std::size_t i = 0; i + 2 < n; i += 2) path += static_cast<char16_t>(bytes[at + 3 + i] | bytes[at + 4 + i] << 8);
      if (bytes[at] == 2) {
        pages.push_back(ReadAll(ToUtf8(path)));
        EXPECT_EQ(pages.back().size() % (std::size_t{3} * w), 0u) << ToUtf8(path);
      }
      at += 3 + n + (bytes[at] == 1 ? 24 : 0);
    }
    return pages;
  }

  zel::test::TempRoot root_;
  std::u16string driver_;
};

// Samples of a page image (red, green, blue rows of the page's width).
int At(const Bytes& page, int x, int y, int c) {
  const std::size_t at = (static_cast<std::size_t>(y) * kPageW + x) * 3 + c;
  return at < page.size() ? page[at] : -1;
}
double Mean(const Bytes& page, int x0, int y0, int x1, int y1, int c) {
  double s = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) s += At(page, x, y, c);
  return s / ((x1 - x0) * (y1 - y0));
}
double Luminance(const Bytes& page, int x0, int y0, int x1, int y1) {
  return 0.299 * Mean(page, x0, y0, x1, y1, 0) + 0.587 * Mean(page, x0, y0, x1, y1, 1) +
         0.114 * Mean(page, x0, y0, x1, y1, 2);
}
double Deviation(const Bytes& page, int x0, int y0, int x1, int y1, int c) {
  const double m = Mean(page, x0, y0, x1, y1, c);
  double q = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) q += (At(page, x, y, c) - m) * (At(page, x, y, c) - m);
  return std::sqrt(q / ((x1 - x0) * (y1 - y0)));
}

TEST(PrintJobFields, FieldsAreSetOverTheJobRecordAndEveryPage) {
  zel::test::TempRoot root;
  const fs::path file = root.path() / "fields.job";
  zel::test::WriteFile(file, "# correction\ncorrection_switch = 2\nfield i32 1368 = 0x41\npage u16 724 = 2\n"
                             "field text 2000 = ab\n");
  JobFields fields;
  std::string error;
  ASSERT_TRUE(ReadJobFields(file, &fields, &error)) << error;
  JobDescription job;
  job.record.assign(jc::kJobCopyArea, 0);
  job.pages.resize(2);
  job.pages[0].memory.assign(1000, 0);
  job.pages[1].file = "page.spl";  // a page file keeps its head
  ApplyJobFields(fields, &job);
  EXPECT_EQ(job.record[jc::jr::kCorrectionSwitch], 2);
  EXPECT_EQ(job.record[1368], 0x41);
  EXPECT_EQ(job.record[2000], 'a');
  EXPECT_EQ(job.record[2002], 'b');
  EXPECT_EQ(job.pages[0].memory[724], 2);
  EXPECT_TRUE(job.pages[1].memory.empty());
  struct Case {
    const char* text;
    const char* reason;
  };
  for (const Case& c : {Case{"scene = 6\n", "fields.job:1: unknown key scene"},
                        Case{"\nfield f32 10 = 1\n", "fields.job:2: bad field: field f32 10"},
                        Case{"page u16 936 = 1\n", "fields.job:1: offset beyond the record: page u16 936"},
                        Case{"field u32 2830 = 1\n", "fields.job:1: bad value of field u32 2830"},
                        Case{"field u16 10 = x\n", "fields.job:1: bad value of field u16 10"},
                        Case{"field u16 10\n", "fields.job:1: no \"=\""}}) {
    zel::test::WriteFile(file, c.text);
    EXPECT_FALSE(ReadJobFields(file, &fields, &error)) << c.text;
    EXPECT_EQ(error, c.reason);
  }
}

TEST_F(PrintCorrection, PhotosPrintCorrectedFromTheJobsSettings) {
  // The composite photo covers the page's rows 50 to 1249, two page pixels
  // a photo pixel. The small photo is 100 dpi on the large page: the engine
  // enlarges it three times, the output draws that 2.4 times its size.
  const fs::path composite = Png("composite", Composite()), gradient = Png("gradient", Gradient());
  const ui::Surface small = Small();
  int factor = 0;
  const ui::Surface enlarged = Enlarged(small, kLargePage, kLargePage, false, &factor);
  EXPECT_EQ(factor, 3);
  ASSERT_EQ(enlarged.width(), 750);
  ASSERT_EQ(enlarged.height(), 750);
  int interpolated = 0;
  for (int y = 0; y < 250; ++y)
    for (int x = 0; x < 250; ++x) interpolated += enlarged.Row(3 * y + 1)[3 * x + 2] != small.Row(y)[x];
  EXPECT_GT(interpolated, 1000);  // not a copy of each pixel
  const ui::Surface enlarged_on = Enlarged(small, kLargePage, kLargePage, true, &factor);
  EXPECT_EQ(factor, 3);
  const fs::path small_png = Png("small", small), enlarged_png = Png("enlarged", enlarged),
                 enlarged_on_png = Png("enlarged_on", enlarged_on);
  const fs::path exact = Png("exact", Crop(150, 50));
  // Scene 6, sharpening strength 10, noise reduction method 2; correction
  // off; sRGB output unless colour class 5 or 8 asks for Adobe RGB.
  const std::string on =
      "correction_switch = 2\npage u16 724 = 2\nfield i16 1366 = 6\nfield i32 1368 = 0x41\nfield i32 1376 = 0\n"
      "field i32 1380 = 3\n";
  const std::string off = "correction_switch = 2\npage u16 724 = 2\nfield i16 1366 = -1\nfield i32 1376 = -1\n";
  const std::string unbanded = "job_switches = 0x200\n";
  struct Job {
    const char* name;
    int size[2];
    std::string fields;
    std::vector<fs::path> images;
    std::vector<Bytes> pages;
    std::u16string printer;
    fs::path file;
    std::string out;
  };
  std::vector<Job> jobs = {
      {"banded", {kPageW, kPageH}, on, {composite, gradient}, {}, {}, {}, {}},
      {"corrected", {kPageW, kPageH}, on + unbanded, {composite, gradient}, {}, {}, {}, {}},
      {"plain", {kPageW, kPageH}, unbanded, {composite, gradient}, {}, {}, {}, {}},
      {"srgb", {kPageW, kPageH}, off + unbanded, {composite}, {}, {}, {}, {}},
      {"adobe", {kPageW, kPageH}, off + unbanded + "field i32 1310 = 5\n", {composite}, {}, {}, {}, {}},
      {"small", {kLargePage, kLargePage}, off + unbanded, {small_png}, {}, {}, {}, {}},
      {"small_plain", {kLargePage, kLargePage}, unbanded, {enlarged_png}, {}, {}, {}, {}},
      {"small_on", {kLargePage, kLargePage}, on + unbanded, {small_png}, {}, {}, {}, {}},
      {"small_on_plain", {kLargePage, kLargePage}, unbanded, {enlarged_on_png}, {}, {}, {}, {}},
      {"exact", {kExactPage, kExactPage}, off, {exact}, {}, {}, {}, {}},
      {"exact_plain", {kExactPage, kExactPage}, "", {exact}, {}, {}, {}, {}},
      {"exact_adobe", {kExactPage, kExactPage}, off + "field i32 1310 = 8\n", {exact}, {}, {}, {}, {}},
  };
  // Each on a printer of its own, side by side.
  for (Job& j : jobs) {
    j.printer = Printer(j.name, j.size[0], j.size[1]);
    j.file = root_.path() / (std::string(j.name) + ".job");
    zel::test::WriteFile(j.file, j.fields);
  }
  {
    std::vector<std::thread> running;
    for (Job& j : jobs) running.emplace_back([&j] { Run(j.printer, j.file, j.images, &j.out); });
    for (std::thread& t : running) t.join();
  }
  for (Job& j : jobs) {
    j.pages = Pages(j.name, j.printer, j.size[0]);
    EXPECT_EQ(j.pages.size(), j.images.size()) << j.name << "\n" << j.out;
    j.pages.resize(j.images.size());
  }
  const std::vector<Bytes>&banded = jobs[0].pages, &corrected = jobs[1].pages, &plain = jobs[2].pages,
                     &srgb = jobs[3].pages, &adobe = jobs[4].pages;
  ASSERT_FALSE(corrected[0].empty());
  ASSERT_FALSE(plain[0].empty());

  // Brighter by at least 10 levels than the same job without correction.
  const double lum_on = Luminance(corrected[0], 0, 50, kPageW, 850), lum_off = Luminance(plain[0], 0, 50, kPageW, 850);
  EXPECT_GE(lum_on, lum_off + 10) << lum_on << " against " << lum_off;
  // The noisy skin patch is smoother, the step edge has more contrast.
  for (int c = 0; c < 3; ++c)
    EXPECT_LT(Deviation(corrected[0], 240, 290, 360, 410, c), Deviation(plain[0], 240, 290, 360, 410, c)) << c;
  auto step = [](const Bytes& page) { return At(page, 662, 510, 1) - At(page, 656, 510, 1); };
  EXPECT_GT(step(corrected[0]), step(plain[0]));
  // The grey ramp stays neutral, patch by patch.
  for (int k = 0; k < 8; ++k) {
    const int x0 = 150 * k + 30, x1 = 150 * k + 120;
    const double r = Mean(corrected[0], x0, 900, x1, 1200, 0), g = Mean(corrected[0], x0, 900, x1, 1200, 1),
                 b = Mean(corrected[0], x0, 900, x1, 1200, 2);
    EXPECT_LE(std::abs(r - g), 2.0) << "patch " << k << ": " << r << " " << g << " " << b;
    EXPECT_LE(std::abs(b - g), 2.0) << "patch " << k << ": " << r << " " << g << " " << b;
  }
  // Banded and unbanded pages are the same.
  EXPECT_TRUE(banded[0] == corrected[0]);
  EXPECT_TRUE(banded[1] == corrected[1]);
  // The gradient's correction fails: it prints uncorrected.
  EXPECT_TRUE(corrected[1] == plain[1]);
  // Correction off: with sRGB output the page is the uncorrected one byte for
  // byte; with Adobe RGB output the engine converts.
  EXPECT_TRUE(srgb[0] == plain[0]);
  EXPECT_FALSE(adobe[0] == plain[0]);
  // So too for a photo at the page's resolution (colour class 2 from 8).
  ASSERT_FALSE(jobs[9].pages[0].empty());
  EXPECT_TRUE(jobs[9].pages[0] == jobs[10].pages[0]);
  EXPECT_FALSE(jobs[11].pages[0] == jobs[10].pages[0]);
  // The 100 dpi photo is enlarged three times: the page equals the engine's
  // enlargement printed as it is.
  ASSERT_FALSE(jobs[5].pages[0].empty());
  EXPECT_TRUE(jobs[5].pages[0] == jobs[6].pages[0]);
  // And with the correction on: enlarged, corrected with noise reduction.
  ASSERT_FALSE(jobs[7].pages[0].empty());
  EXPECT_TRUE(jobs[7].pages[0] == jobs[8].pages[0]);
  EXPECT_FALSE(jobs[7].pages[0] == jobs[5].pages[0]);
}

}  // namespace
}  // namespace zel::spoolharness
