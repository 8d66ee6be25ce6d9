// A page information file and its raw page image turned into the band image
// that the renderer sends: mapping, the cases without conversion, rotation,
// clip, borderless fitting, pages refused for not fitting, gray adjustment.
#include "printhub/imaging/image_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/file_utility.h"
#include "platform/shared_file.h"
#include "platform/text.h"
#include "printhub/imaging/phototune_binding.h"
#include "printhub/imaging/tests/resize_reference.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

std::vector<std::uint8_t> Pixels(int w, int h, int seed = 1) {
  std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        p[(static_cast<std::size_t>(y) * w + x) * 3 + c] =
            static_cast<std::uint8_t>((x * 37 + y * 11 + c * 80 + seed * 13 + (x * y) % 7) & 0xFF);
  return p;
}

struct PageSpec {
  SZELRect band{};
  SZELRect clip{};
  int width = 0, height = 0;
  int depth = 24;
  int color_model = 0;
  int resolution = 720;
  std::optional<int> rotate;  // absent: no RotateAngle key in the file
  bool borderless = false;
  int fitting = 0;
};

// Writes P_1.imf and P_1.img into the folder, as a client sends them.
struct PageFiles {
  fs::path info, image;
};

PageFiles WritePage(const fs::path& folder, const PageSpec& s, const std::vector<std::uint8_t>& pixels) {
  PageFiles f{folder / "P_1.imf", folder / "P_1.img"};
  CZELFileUtility w(U(f.info).c_str(), ZEL_FILE_WRITEMODE, 0);
  const std::pair<const char16_t*, int> keys[] = {
      {u"Version", 0x40000},          {u"BandRectL", s.band.nLeft},     {u"BandRectT", s.band.nTop},
      {u"BandRectR", s.band.nRight},  {u"BandRectB", s.band.nBottom},   {u"ClipRectL", s.clip.nLeft},
      {u"ClipRectT", s.clip.nTop},    {u"ClipRectR", s.clip.nRight},    {u"ClipRectB", s.clip.nBottom},
      {u"ImageSizeH", s.height},      {u"ImageSizeW", s.width},         {u"ColorDepth", s.depth},
      {u"ColorModel", s.color_model}, {u"PrintCount", 1},               {u"PageNo", 1},
      {u"Resolution", s.resolution},  {u"FittingType", s.fitting}};
  for (const auto& [key, value] : keys) EXPECT_EQ(w.WriteInt(u"PageInfo", key, value), 0);
  if (s.rotate) {
    EXPECT_EQ(w.WriteInt(u"PageInfo", u"RotateAngle", *s.rotate), 0);
  }
  EXPECT_EQ(w.WriteBool(u"PageInfo", u"Borderless", s.borderless), 0);
  EXPECT_EQ(w.WriteInt(u"FileInfo", u"End", 1), 0);
  zel::test::WriteFile(f.image, std::string(pixels.begin(), pixels.end()));
  return f;
}

void Open(CImageData& d, const PageFiles& f) {
  ASSERT_EQ(d.LoadPageInfo(U(f.info)), 0);
  d.SetImageFileName(U(f.image));
  d.SetInfoFileName(U(f.info));
}

// The band image: width x height pixels, white, with the scaler's lines (the
// straightforward computation) from column x on.
std::vector<std::uint8_t> BandImage(const std::vector<std::uint8_t>& pixels, int sw, int sh, int dw,
                                    int dh, int angle, std::optional<ResizeRect> window, int width,
                                    int height, int x) {
  zel::test::ResizeJob job;
  job.source = ResizeSize{sw, sh, sw * 3};
  job.destination = ResizeSize{dw, dh, dw * 3};
  job.method = 5;
  job.angle = angle * 100;
  if (window) {
    job.has_window = true;
    job.window = *window;
  }
  const auto lines = zel::test::ReferenceResize(pixels.data(), job);
  const bool turned = angle == 90 || angle == 270;
  const int line_pixels = window ? window->width : (turned ? dh : dw);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 3, 255);
  for (int j = 0; j < height; ++j)
    std::memcpy(&out[(static_cast<std::size_t>(j) * width + x) * 3],
                &lines[static_cast<std::size_t>(j) * line_pixels * 3], static_cast<std::size_t>(line_pixels) * 3);
  return out;
}

void ExpectRect(const SZELRect& r, const SZELRect& e) {
  EXPECT_EQ(r.nLeft, e.nLeft);
  EXPECT_EQ(r.nTop, e.nTop);
  EXPECT_EQ(r.nRight, e.nRight);
  EXPECT_EQ(r.nBottom, e.nBottom);
}

struct ConvertCase {
  const char* name;
  PageSpec page;
  SZELSize paper;
  SZELRect extension;
  SZELRect band;  // converted band rectangle
  SZELRect clip;  // converted clip rectangle
  // The scaler job the band image comes from.
  int dw, dh;
  std::optional<ResizeRect> window;
};

std::ostream& operator<<(std::ostream& os, const ConvertCase& c) { return os << c.name; }

class ImageDataConvert : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ImageDataConvert, BandImageForTheRenderer) {
  const ConvertCase& c = GetParam();
  zel::test::TempRoot root;
  const auto pixels = Pixels(c.page.width, c.page.height);
  const PageFiles files = WritePage(root.path(), c.page, pixels);
  CImageData d;
  Open(d, files);
  ASSERT_EQ(d.LoadImageData(), 0);
  ASSERT_EQ(d.ConvertImage(c.paper.nWidth, c.paper.nHeight, c.extension.nLeft, c.extension.nTop,
                           c.extension.nRight, c.extension.nBottom),
            0);
  const SZELRect band = d.GetBandRect();
  ExpectRect(band, c.band);
  ExpectRect(d.GetClipRect(), c.clip);
  const int width = band.nRight - band.nLeft, height = band.nBottom - band.nTop;
  const auto expected = BandImage(pixels, c.page.width, c.page.height, c.dw, c.dh,
                                  static_cast<int>(d.GetRotationDegrees(d.GetRotation())), c.window,
                                  width, height, c.clip.nLeft);
  ASSERT_NE(d.GetImagePointer(), nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(d.GetImagePointer(), d.GetImagePointer() + expected.size()), expected);
  // Unloading drops the converted image with the pixels.
  d.UnloadImageData();
  EXPECT_EQ(d.GetImagePointer(), nullptr);
  ExpectRect(d.GetBandRect(), c.page.band);
}

PageSpec Page(SZELRect band, int w, int h, std::optional<int> rotate) {
  PageSpec p;
  p.band = band;
  p.width = w;
  p.height = h;
  p.rotate = rotate;
  return p;
}

PageSpec Clipped(PageSpec p, SZELRect clip) {
  p.clip = clip;
  return p;
}

PageSpec Borderless(PageSpec p, int fitting) {
  p.borderless = true;
  p.fitting = fitting;
  return p;
}

const ConvertCase kConvertCases[] = {
    // No RotateAngle: 0 degrees. Same size, so the lines are copies; the band
    // starts at 10, so the image is 50 wide with white in front.
    {"AbsentRotationIsZero", Page({10, 0, 50, 30}, 40, 30, std::nullopt), {100, 100}, {},
     {0, 0, 50, 30}, {10, 0, 50, 30}, 40, 30, std::nullopt},
    // A quarter turn on paper 100 x 200: (H - B, L, H - T, R) = (140, 0,
    // 200, 80); 80 lines of the band height (60) from x = 140.
    {"QuarterTurn", Page({0, 0, 80, 60}, 40, 30, 90), {100, 200}, {}, {0, 0, 200, 80},
     {140, 0, 200, 80}, 80, 60, std::nullopt},
    {"HalfTurn", Page({0, 0, 80, 60}, 40, 30, 180), {100, 200}, {}, {0, 140, 100, 200},
     {20, 0, 100, 60}, 80, 60, std::nullopt},
    {"ThreeQuarterTurn", Page({0, 0, 80, 60}, 40, 30, 270), {100, 200}, {}, {0, 20, 60, 100},
     {0, 0, 0, 0}, 80, 60, std::nullopt},
    // Clip (10, 8, 70, 48) of a doubled 60 x 40 page: the window of the
    // scaled band, written from x = 10 of a 70 pixel wide image.
    {"Clip", Clipped(Page({0, 0, 120, 80}, 60, 40, 0), {10, 8, 70, 48}), {200, 300}, {},
     {0, 8, 70, 48}, {10, 0, 70, 40}, 120, 80, ResizeRect{10, 8, 60, 40}},
    // The same clip turned: the window turns inside the band (80 x 120
    // turned), the image inside the paper 200 x 300.
    {"ClipQuarterTurn", Clipped(Page({0, 0, 120, 80}, 60, 40, 90), {10, 8, 70, 48}), {200, 300}, {},
     {0, 10, 292, 70}, {252, 0, 292, 60}, 120, 80, ResizeRect{32, 10, 40, 60}},
    // Borderless fill: a 1000 x 500 band on a 600 x 600 target (paper plus
    // extension) is scaled to 1200 x 600 and cut at x = 300.
    {"BorderlessFill", Borderless(Page({0, 0, 1000, 500}, 100, 50, 0), 2), {560, 580}, {20, 10, 20, 10},
     {0, 0, 600, 600}, {0, 0, 0, 0}, 1200, 600, ResizeRect{300, 0, 600, 600}},
    // The same turned a quarter: a 500 x 1000 band filled to 600 x 1200,
    // turned, centre window.
    {"BorderlessFillQuarterTurn", Borderless(Page({0, 0, 500, 1000}, 50, 100, 90), 2), {600, 600}, {},
     {0, 0, 600, 600}, {0, 0, 0, 0}, 600, 1200, ResizeRect{300, 0, 600, 600}},
    // Fitting 0, target smaller than the band: its centred window.
    {"BorderlessCentre", Borderless(Page({-10, -5, 590, 395}, 60, 40, 0), 0), {580, 390}, {},
     {0, 0, 580, 390}, {0, 0, 0, 0}, 600, 400, ResizeRect{10, 5, 580, 390}},
    // Fitting 0, band off the paper's top left: what lies outside is cut.
    {"BorderlessOffsetBand", Borderless(Page({-10, -5, 290, 195}, 30, 20, 0), 0), {400, 300}, {},
     {0, 0, 290, 195}, {0, 0, 0, 0}, 300, 200, ResizeRect{10, 5, 290, 195}},
    // Fitting 0, the bands of a wide photo in the middle of an upright page:
    // they stay where the page information puts them.
    {"BorderlessBandsInTheMiddle", Borderless(Page({0, 144, 360, 400}, 360, 256, 0), 0), {360, 540}, {},
     {0, 144, 360, 400}, {0, 0, 0, 0}, 360, 256, ResizeRect{0, 0, 360, 256}},
};

INSTANTIATE_TEST_SUITE_P(Pages, ImageDataConvert, ::testing::ValuesIn(kConvertCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageData, PagesPrintedFromTheirPixels) {
  struct Case {
    const char* name;
    PageSpec page;
  } cases[] = {
      {"ColorModel2", [] {
         PageSpec p = Page({0, 0, 40, 30}, 40, 30, 90);
         p.color_model = 2;
         p.resolution = 300;
         return p;
       }()},
      {"Reference", [] {
         PageSpec p = Page({0, 0, 40, 30}, 40, 30, 0);
         p.resolution = 360;
         return p;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zel::test::TempRoot root;
    const auto pixels = Pixels(40, 30);
    const PageFiles files = WritePage(root.path(), c.page, pixels);
    CImageData d;
    Open(d, files);
    ASSERT_EQ(d.LoadImageData(), 0);
    const unsigned char* mapped = d.GetImagePointer();
    ASSERT_NE(mapped, nullptr);
    ASSERT_EQ(d.ConvertImage(100, 100, 0, 0, 0, 0), 0);
    EXPECT_EQ(d.GetImagePointer(), mapped);
    ExpectRect(d.GetBandRect(), c.page.band);
    EXPECT_EQ(std::vector<std::uint8_t>(mapped, mapped + pixels.size()), pixels);
  }
}

TEST(ImageData, PagesThatDoNotFitAreRefused) {
  struct Case {
    const char* name;
    PageSpec page;
    std::size_t file_bytes;
    int load, convert;
  } cases[] = {
      // The file is shorter than 40 x 30 pixels of 3 bytes.
      {"ShortFile", Page({10, 0, 50, 30}, 40, 30, 0), 40 * 30 * 3 - 1, -1002, -1000},
      {"HugeSize", Page({10, 0, 50, 30}, 1 << 30, 1 << 30, 0), 40 * 30 * 3, -1002, -1000},
      {"Depth16", [] {
         PageSpec p = Page({10, 0, 50, 30}, 40, 30, 0);
         p.depth = 16;
         return p;
       }(), 40 * 30 * 3, 0, -1999},
      {"Depth0", [] {
         PageSpec p = Page({10, 0, 50, 30}, 40, 30, 0);
         p.depth = 0;
         return p;
       }(), 40 * 30 * 3, 0, -1999},
      {"NegativeWidth", Page({10, 0, 50, 30}, -40, 30, 0), 40 * 30 * 3, 0, -1999},
      {"EmptyBand", Page({10, 0, 10, 30}, 40, 30, 0), 40 * 30 * 3, 0, -1999},
      // The band starts left of the paper: its lines would land in front of
      // the buffer.
      {"BandLeftOfPaper", Page({-10, 0, 30, 30}, 40, 30, 0), 40 * 30 * 3, 0, -1999},
      // The clip reaches past the band.
      {"ClipPastBand", Clipped(Page({0, 0, 120, 80}, 40, 30, 0), {10, 8, 200, 48}), 40 * 30 * 3, 0, -1999},
      // Nothing left to fill.
      {"EmptyFill", Borderless(Clipped(Page({0, 0, 100, 50}, 40, 30, 0), {10, 0, 10, 50}), 2),
       40 * 30 * 3, 0, -1999},
      // Rectangles at the ends of the 32-bit range.
      {"HugeBand", Page({-2147483647, 0, 2147483647, 30}, 40, 30, 0), 40 * 30 * 3, 0, -1999},
      {"HugeClip", Clipped(Page({1000, 0, 1100, 30}, 40, 30, 90), {2147483000, -2147483000, 2147483647, 10}),
       40 * 30 * 3, 0, -1999},
      {"HugeBorderless", Borderless(Clipped(Page({-5, 0, 100, 30}, 40, 30, 270), {2147483000, 5, 2147483647, 20}), 0),
       40 * 30 * 3, 0, -1999},
      // Band larger than the image, printed from the pixels as they are.
      {"UnconvertedBandPastImage", [] {
         PageSpec p = Page({0, 0, 50, 30}, 40, 30, 0);
         p.resolution = 360;
         return p;
       }(), 40 * 30 * 3, 0, -1999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zel::test::TempRoot root;
    auto pixels = Pixels(40, 30);
    pixels.resize(c.file_bytes);
    const PageFiles files = WritePage(root.path(), c.page, pixels);
    CImageData d;
    Open(d, files);
    EXPECT_EQ(d.LoadImageData(), c.load);
    if (c.load != 0) {
      EXPECT_EQ(d.GetImagePointer(), nullptr);
    }
    EXPECT_EQ(d.ConvertImage(300, 300, 0, 0, 0, 0), c.convert);
  }
}

TEST(ImageData, LoadingAndUnloading) {
  zel::test::TempRoot root;
  const auto pixels = Pixels(8, 4);
  const PageFiles files = WritePage(root.path(), Page({0, 0, 8, 4}, 8, 4, 0), pixels);
  CImageData d;
  Open(d, files);
  EXPECT_EQ(d.GetRotation(), 0);
  ASSERT_EQ(d.LoadImageData(), 0);
  const unsigned char* p = d.GetImagePointer();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(p, p + pixels.size()), pixels);
  EXPECT_EQ(d.LoadImageData(), 0);  // already loaded
  EXPECT_EQ(d.GetImagePointer(), p);
  // Nobody else opens the file meanwhile.
  EXPECT_FALSE(zel::SharedFile::Open(files.image, false, zel::FileShare::kRead));
  EXPECT_EQ(d.UnloadImageData(), 0);
  EXPECT_EQ(d.GetImagePointer(), nullptr);
  EXPECT_TRUE(zel::SharedFile::Open(files.image, false, zel::FileShare::kRead));
  // A missing file leaves nothing loaded.
  CImageData missing;
  missing.SetImageFileName(U(root.path() / "none.img"));
  EXPECT_EQ(missing.LoadImageData(), -1002);
  EXPECT_EQ(missing.GetImagePointer(), nullptr);
  EXPECT_EQ(missing.ConvertImage(10, 10, 0, 0, 0, 0), -1000);
  // So does an empty one.
  zel::test::WriteFile(root.path() / "empty.img", "");
  CImageData empty;
  empty.SetImageFileName(U(root.path() / "empty.img"));
  EXPECT_EQ(empty.LoadImageData(), -1002);
}

TEST(ImageData, FileHeldByAnotherProcessDoesNotLoad) {
  zel::test::TempRoot root;
  const PageFiles files = WritePage(root.path(), Page({0, 0, 8, 4}, 8, 4, 0), Pixels(8, 4));
  zel::test::Child holder({(zel::test::BinDir() / "image_file_holder").string(), files.image.string()});
  ASSERT_TRUE(holder.WaitFor("held"));
  CImageData d;
  Open(d, files);
  EXPECT_EQ(d.LoadImageData(), -1002);
  EXPECT_EQ(d.GetImagePointer(), nullptr);
}

TEST(ImageData, MarksAndCopies) {
  CImageData d;
  EXPECT_FALSE(d.IsCancelRequested());
  EXPECT_FALSE(d.IsNoPrintPage());
  EXPECT_EQ(d.GetPrintedCopies(), 0);
  d.SetCancelRequested(true);
  d.SetNoPrintPage();
  d.AddPrintedCopy();
  d.AddPrintedCopy();
  EXPECT_TRUE(d.IsCancelRequested());
  EXPECT_TRUE(d.IsNoPrintPage());
  EXPECT_EQ(d.GetPrintedCopies(), 2);
  d.ResetPrintedCopies();
  EXPECT_EQ(d.GetPrintedCopies(), 0);
  d.SetInfoFileName(u"A_1.imf");
  EXPECT_EQ(d.GetInfoFileName(), u"A_1.imf");
  EXPECT_EQ(d.GetRotationDegrees(-1), 0.0);
  EXPECT_EQ(d.GetRotationDegrees(270), 270.0);
  EXPECT_EQ(d.GetRotationDegrees(45), 0.0);
  const SZELRect r = d.RotateRect({1, 2, 5, 7}, 360, 360, 90, {20, 30});
  ExpectRect(r, {23, 1, 28, 5});
  ExpectRect(d.PlaceClipRect({10, 20, 110, 220}, {0, 0, 0, 0}), {10, 20, 110, 220});
  ExpectRect(d.PlaceClipRect({10, 20, 110, 220}, {5, 6, 500, 50}), {15, 26, 110, 70});
}

// --- Gray adjustment -----------------------------------------------------

// A 26-byte gray data block: balance, density and a gradation per component.
void WriteGrayData(const fs::path& file) {
  const unsigned char block[26] = {'G', 'G', 0,   0,   6,   0xFA, 2,   3,   64,
                                   128, 191, 64,  128, 191, 64,   128, 191, 80,
                                   140, 200, 60,  120, 185, 64,   128, 191};
  zel::test::WriteFile(file, std::string(reinterpret_cast<const char*>(block), sizeof block));
}

class GrayAdjustment : public ::testing::Test {
 protected:
  void TearDown() override { BindPhotoTune(nullptr); }
};

TEST_F(GrayAdjustment, NoLibraryLeavesThePixels) {
  zel::test::TempRoot root;
  const auto pixels = Pixels(8, 4);
  const PageFiles files = WritePage(root.path(), Page({0, 0, 8, 4}, 8, 4, 0), pixels);
  WriteGrayData(root.path() / "gray.dat");
  CImageData d;
  Open(d, files);
  ASSERT_EQ(d.LoadImageData(), 0);
  const unsigned char* p = d.GetImagePointer();
  EXPECT_EQ(d.AdjustGray(U(root.path() / "gray.dat")), 0);
  EXPECT_EQ(d.GetImagePointer(), p);
}

TEST_F(GrayAdjustment, CorrectsWithTheLinkedLibrary) {
  BindLinkedPhotoTune();
  zel::test::TempRoot root;
  const auto pixels = Pixels(16, 8);
  const PageFiles files = WritePage(root.path(), Page({0, 0, 16, 8}, 16, 8, 0), pixels);
  const fs::path gray = root.path() / "gray.dat";
  // Without a gray data block: nothing changes.
  zel::test::WriteFile(gray, std::string(26, 'x'));
  CImageData d;
  Open(d, files);
  EXPECT_EQ(d.AdjustGray(U(gray)), 0);
  EXPECT_EQ(d.GetImagePointer(), nullptr);  // not even loaded
  ASSERT_EQ(d.LoadImageData(), 0);
  EXPECT_EQ(d.AdjustGray(U(gray)), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(d.GetImagePointer(), d.GetImagePointer() + pixels.size()), pixels);
  d.UnloadImageData();

  // With one: the pixels are those the library makes, and the page loads
  // them itself when needed.
  WriteGrayData(gray);
  std::int32_t balance[3] = {}, density = 0, gradation[18] = {};
  ASSERT_EQ(ZELPTN_GetParameter(balance, &density, gradation, U(gray).c_str()), 0);
  ZELPTN_HANDLE h = nullptr;
  ASSERT_EQ(ZELPTN_Init(balance, &density, gradation, &h), 0);
  std::vector<std::uint8_t> expected(pixels.size());
  ZELPTN_DoEnhance(h, 16 * 8, pixels.data(), expected.data());
  ZELPTN_Exit(h);
  ASSERT_NE(expected, pixels);
  EXPECT_EQ(d.AdjustGray(U(gray)), 0);
  ASSERT_NE(d.GetImagePointer(), nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(d.GetImagePointer(), d.GetImagePointer() + expected.size()), expected);
  // The file is no longer held.
  EXPECT_TRUE(zel::SharedFile::Open(files.image, false, zel::FileShare::kNone));
  // The corrected pixels are converted like the mapped ones.
  ASSERT_EQ(d.ConvertImage(100, 100, 0, 0, 0, 0), 0);
  EXPECT_EQ(d.UnloadImageData(), 0);
  EXPECT_EQ(d.GetImagePointer(), nullptr);
}

// Library stand-ins that record what the page hands over.
struct FakeLibrary {
  static inline int get_result = 0;
  static inline int init_result = 0;
  static inline int exits = 0;
  static inline int enhanced = 0;
  static std::int32_t GetParameter(std::int32_t* balance, std::int32_t* density, std::int32_t* gradation,
                                   const char16_t*) {
    // The library fills all three blocks, the last one with 18 values.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(balance[i], 0);
    EXPECT_EQ(*density, 0);
    for (int i = 0; i < 18; ++i) {
      EXPECT_EQ(gradation[i], 0);
      gradation[i] = 64 + i;
    }
    balance[0] = 1;
    *density = 1;
    return get_result;
  }
  static std::int32_t Init(const std::int32_t*, const std::int32_t*, const std::int32_t* gradation,
                           ZELPTN_HANDLE* handle) {
    EXPECT_EQ(gradation[17], 64 + 17);
    *handle = init_result == 0 ? reinterpret_cast<ZELPTN_HANDLE>(&exits) : nullptr;
    return init_result;
  }
  static std::int32_t DoEnhance(ZELPTN_HANDLE, std::int32_t count, const std::uint8_t* src, std::uint8_t* dst) {
    for (std::int32_t i = 0; i < count * 3; ++i) dst[i] = static_cast<std::uint8_t>(255 - src[i]);
    ++enhanced;
    return 0;
  }
  static std::int32_t Exit(ZELPTN_HANDLE h) {
    EXPECT_NE(h, nullptr);
    ++exits;
    return 0;
  }
};

TEST_F(GrayAdjustment, LibraryResultsAndRefusedPages) {
  const PhotoTuneFunctions fake{&FakeLibrary::GetParameter, &FakeLibrary::Init, &FakeLibrary::DoEnhance,
                                &FakeLibrary::Exit};
  BindPhotoTune(&fake);
  struct Case {
    const char* name;
    int get, init, depth, result, exits, enhanced;
  } cases[] = {
      {"Corrected", 0, 0, 24, 0, 1, 1},
      {"NoParameters", ZELPTN_ERROR_PARAMETER_NOTFOUND, 0, 24, 0, 0, 0},
      {"ReadFailure", ZELPTN_ERROR_READ, 0, 24, kGrayAdjustmentError, 0, 0},
      {"InitRefused", 0, ZELPTN_ERROR_GRADATION, 24, kGrayAdjustmentError, 0, 0},
      {"NotThreeBytesAPixel", 0, 0, 16, -1999, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLibrary::get_result = c.get;
    FakeLibrary::init_result = c.init;
    FakeLibrary::exits = FakeLibrary::enhanced = 0;
    zel::test::TempRoot root;
    const auto pixels = Pixels(8, 4);
    PageSpec page = Page({0, 0, 8, 4}, 8, 4, 0);
    page.depth = c.depth;
    const PageFiles files = WritePage(root.path(), page, pixels);
    CImageData d;
    Open(d, files);
    EXPECT_EQ(d.AdjustGray(u"gray.dat"), c.result);
    EXPECT_EQ(FakeLibrary::exits, c.exits);
    EXPECT_EQ(FakeLibrary::enhanced, c.enhanced);
    if (c.enhanced) {
      ASSERT_NE(d.GetImagePointer(), nullptr);
      EXPECT_EQ(d.GetImagePointer()[0], 255 - pixels[0]);
    }
  }
}

}  // namespace
