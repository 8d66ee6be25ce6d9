// The stamp mark's picture on the staged QM-8200 package with its
// watermark list: thumbnails of bitmap files of each layout, the ".SWB"
// cache read back as a file, refused bitmaps and caches, the colour and
// density of the display copy, and the over-size message through the
// restore-defaults button of the main page.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/wat.h"
#include "driver/support/nv_res.h"
#include "driver/tools/resource_script.h"
#include "driver/ui/draw/stamp_picture.h"
#include "driver/ui/sheet/com_group.h"
#include "driver/ui/sheet/sheet_session.h"
#include "driver/ui/tests/sheet_fixture.h"
#include "platform/global_memory.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/window/window.h"

namespace {

namespace fs = std::filesystem;

template <typename T>
void Put(std::string* b, std::size_t at, T v) {
  std::memcpy(b->data() + at, &v, sizeof v);
}
template <typename T>
T Get(const void* p, std::size_t at) {
  T v;
  std::memcpy(&v, static_cast<const std::uint8_t*>(p) + at, sizeof v);
  return v;
}

// A bitmap file: 14-byte file header, a 12-, 40- or 108-byte header, the
// palette (grey ramp for up to 8 bits) and rows whose pixels `ink` marks
// (colour index 0, or black in 24 bits) on white.
std::string Bitmap(std::uint32_t header, int width, int height, int bits, bool (*ink)(int x, int y)) {
  const int colours = bits <= 8 ? 1 << bits : 0;
  const int entry = header == 12 ? 3 : 4;
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  const std::size_t offset = 14 + header + static_cast<std::size_t>(colours) * entry;
  std::string b(offset + stride * height, '\0');
  b[0] = 'B';
  b[1] = 'M';
  Put<std::uint32_t>(&b, 2, static_cast<std::uint32_t>(b.size()));
  Put<std::uint32_t>(&b, 10, static_cast<std::uint32_t>(offset));
  Put<std::uint32_t>(&b, 14, header);
  if (header == 12) {
    Put<std::uint16_t>(&b, 18, static_cast<std::uint16_t>(width));
    Put<std::uint16_t>(&b, 20, static_cast<std::uint16_t>(height));
    Put<std::uint16_t>(&b, 22, 1);
    Put<std::uint16_t>(&b, 24, static_cast<std::uint16_t>(bits));
  } else {
    Put<std::int32_t>(&b, 18, width);
    Put<std::int32_t>(&b, 22, height);
    Put<std::uint16_t>(&b, 26, 1);
    Put<std::uint16_t>(&b, 28, static_cast<std::uint16_t>(bits));
  }
  // Entry 0 black, the last white.
  for (int i = 0; i < colours; ++i) {
    const auto level = static_cast<char>(colours == 1 ? 0 : i * 255 / (colours - 1));
    for (int c = 0; c < 3; ++c) b[14 + header + static_cast<std::size_t>(i) * entry + c] = level;
  }
  for (int y = 0; y < height; ++y) {
    char* row = b.data() + offset + stride * static_cast<std::size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const bool dark = ink(x, y);
      if (bits == 24) {
        for (int c = 0; c < 3; ++c) row[3 * x + c] = dark ? 0 : '\xFF';
      } else if (bits == 8) {
        row[x] = dark ? 0 : '\xFF';
      } else if (bits == 1 && !dark) {
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
  }
  return b;
}

bool LeftHalf(int x, int) { return x < 500; }
bool LeftThird(int x, int) { return x < 100; }
bool Nothing(int, int) { return false; }
bool Everything(int, int) { return true; }
bool Frame(int x, int y) { return x < 20 || y < 20; }

class StampPictures : public zel::test::sheets::MainPageSheets {
 protected:
  void SetUp() override {
    MainPageSheets::SetUp();
    if (HasFatalFailure()) return;
    DataFileLines(std::string(zel::test::kUiBundleLines) + "ModelNameI=QM8200\nWatFileI=QM8200.QM8200U.wat\n");
    cache_folder_ = root_.path() / "stamp-cache";
    fs::create_directories(cache_folder_);
    Open();
  }
  void TearDown() override {
    group_.reset();
    session_.reset();
    MainPageSheets::TearDown();
  }
  // A fresh session on the printer, as a new sheet has it.
  void Open() {
    group_.reset();
    session_ = std::make_unique<CSheetSession>();
    record_.assign(1208, 0);
    session_->settings = CData::Create(record_.data(), package_.printer, u"Queue", u"QM-8200");
    ASSERT_NE(session_->settings, nullptr);
    char16_t printer[260] = {}, driver[260] = {};
    session_->settings->QueryPrinterNames(printer, 260, driver, 260);
    session_->resources = new CNVRes(printer, driver, package_.printer, session_->settings->GetDmUiLanguage());
    group_ = std::make_unique<CComGroup>(nullptr, session_.get());
    std::uint32_t n = 0;
    ASSERT_EQ(Data().CWat::GetSystemCount(&n), 1);
    ASSERT_EQ(n, 13u) << "the built-in stamps of the text module";
  }
  CData& Data() { return *session_->settings; }

  // A user stamp of that kind and density with its bitmap file; its index.
  std::uint32_t UserStamp(const std::string& name, const std::string& bitmap, std::uint32_t kind,
                          std::int16_t density = 100, std::uint32_t colour = 0xFF0000) {
    const fs::path file = root_.path() / (name + ".bmp");
    zel::test::WriteFile(file, bitmap);
    std::uint32_t total = 0, users = 0;
    EXPECT_EQ(Data().CWat::GetCount(&total), 1);
    EXPECT_EQ(Data().CWat::GetUserCount(&users), 1);
    EXPECT_EQ(Data().CWat::SetUserCount(users + 1), 1);
    EXPECT_EQ(Data().CWat::SetCount(total + 1), 1);
    std::vector<std::uint8_t> r(wat::kRecord, 0);
    std::memcpy(r.data() + 6, &kind, 4);
    std::memcpy(r.data() + 436, &colour, 4);
    std::memcpy(r.data() + 440, &density, 2);
    const std::u16string path = zel::ToUtf16(file.string());
    std::memcpy(r.data() + 442, path.data(), 2 * path.size());
    const std::u16string swb = zel::ToUtf16((cache_folder_ / (name + ".SWB")).string());
    std::memcpy(r.data() + 970, swb.data(), 2 * swb.size());
    EXPECT_EQ(Data().CWat::SetRecord(total, r.data(), wat::kRecord), 1);
    return total;
  }
  fs::path BuiltInBitmap(std::uint32_t i) {
    char16_t path[260] = {};
    EXPECT_EQ(Data().CWat::GetBitmapPath(i, path, 260), 1);
    return zel::PathFromU16(path);
  }
  short Load(std::uint32_t index) {
    Data().Set904(static_cast<std::int32_t>(index));
    char16_t path[260] = {};
    Data().CWat::GetBitmapPath(index, path, 260);
    return LoadStampPicture(group_.get(), path, 260, index);
  }
  // The thumbnail as loaded: header fields and pixels decoded by the
  // platform's reader.
  const std::uint8_t* Source() const { return static_cast<const std::uint8_t*>(session_->stampSource); }
  zel::ui::Surface Decoded(const void* dib) const {
    zel::ui::Surface s;
    EXPECT_EQ(zel::ui::DecodePackedDib(dib, session_->stampSize, &s), 0);
    return s;
  }

  std::vector<std::uint8_t> record_;
  std::unique_ptr<CSheetSession> session_;
  std::unique_ptr<CComGroup> group_;
  fs::path cache_folder_;
};

// Thumbnails keep the bitmap's proportions within 128 x 128; each side is
// at least one pixel. The cache file is a 14-byte header with offset 14
// followed by the thumbnail's DIB.
TEST_F(StampPictures, ThumbnailsKeepTheProportionsAndAreCached) {
  const struct Case {
    int width, height, thumb_width, thumb_height;
  } cases[] = {{1000, 250, 128, 32}, {250, 1000, 32, 128}, {1000, 5, 128, 1}, {64, 64, 128, 128}};
  for (const Case& c : cases) {
    const std::string name = "s" + std::to_string(c.width) + "x" + std::to_string(c.height);
    const std::uint32_t i = UserStamp(name, Bitmap(40, c.width, c.height, 24, LeftHalf), 3);
    ASSERT_EQ(Load(i), stamp::kLoaded) << name;
    ASSERT_NE(Source(), nullptr);
    EXPECT_NE(session_->stampPicture, nullptr);
    EXPECT_EQ(Get<std::int32_t>(Source(), 4), c.thumb_width) << name;
    EXPECT_EQ(Get<std::int32_t>(Source(), 8), c.thumb_height) << name;
    EXPECT_EQ(Get<std::uint16_t>(Source(), 14), 1) << "a file stamp is made 2 colours";

    const std::string cache = zel::test::ReadFile(cache_folder_ / (name + ".SWB"));
    ASSERT_EQ(cache.size(), session_->stampSize + 14u) << name;
    EXPECT_EQ(cache.substr(0, 2), "BM");
    EXPECT_EQ(Get<std::uint32_t>(cache.data(), 2), cache.size());
    EXPECT_EQ(Get<std::uint32_t>(cache.data(), 10), 14u);
    EXPECT_EQ(std::memcmp(cache.data() + 14, Source(), session_->stampSize), 0);

    // The left half dark: the thumbnail's left column black, its right white.
    const zel::ui::Surface s = Decoded(Source());
    ASSERT_EQ(s.width(), c.thumb_width);
    if (c.width == 1000) {
      EXPECT_EQ(s.Row(0)[0] & 0xFFFFFF, 0u);
      EXPECT_EQ(s.Row(0)[c.thumb_width - 1] & 0xFFFFFF, 0xFFFFFFu);
    }
  }
}

// A core-header bitmap with 3-byte colour entries gives the thumbnail an
// information-header one of the same picture gives; kind 1 stamps are made
// 256 colours.
TEST_F(StampPictures, ACoreHeaderBitmapLoadsLikeAnInformationHeaderOne) {
  std::vector<std::vector<std::uint8_t>> thumbnails;
  for (std::uint32_t header : {12u, 40u, 108u}) {
    const std::uint32_t i = UserStamp("h" + std::to_string(header), Bitmap(header, 200, 100, 8, Frame), 1);
    ASSERT_EQ(Load(i), stamp::kLoaded) << header;
    EXPECT_EQ(Get<std::uint16_t>(Source(), 14), 8);
    thumbnails.emplace_back(Source(), Source() + session_->stampSize);
  }
  EXPECT_TRUE(thumbnails[0] == thumbnails[1]);
  EXPECT_TRUE(thumbnails[1] == thumbnails[2]);
}

// Bitmaps that are not what their headers say are refused, and leave no
// picture.
TEST_F(StampPictures, RefusedBitmapsLeaveNoPicture) {
  const std::string good = Bitmap(40, 40, 20, 8, Frame);
  struct Case {
    const char* what;
    std::string bytes;
    short result;
  };
  std::vector<Case> cases = {
      {"a 64-byte header", good, stamp::kNotABitmap},       {"width 0", good, stamp::kNotABitmap},
      {"height 0", good, stamp::kNotABitmap},               {"2 bits per pixel", good, stamp::kNotABitmap},
      {"300 colours", good, stamp::kNotABitmap},            {"bits cut short", good.substr(0, good.size() - 1), stamp::kNotABitmap},
      {"no BM", good, stamp::kNotABitmap},                  {"file header cut short", good.substr(0, 10), stamp::kCannotOpen},
      {"run-length coded", good, stamp::kNotABitmap},
  };
  Put<std::uint32_t>(&cases[0].bytes, 14, 64);
  Put<std::int32_t>(&cases[1].bytes, 18, 0);
  Put<std::int32_t>(&cases[2].bytes, 22, 0);
  Put<std::uint16_t>(&cases[3].bytes, 28, 2);
  Put<std::uint32_t>(&cases[4].bytes, 46, 300);
  cases[6].bytes[0] = 'X';
  Put<std::uint32_t>(&cases[8].bytes, 30, 1);
  int n = 0;
  for (const Case& c : cases) {
    const std::uint32_t i = UserStamp("bad" + std::to_string(n++), c.bytes, 3);
    EXPECT_EQ(Load(i), c.result) << c.what;
    EXPECT_EQ(session_->stampPicture, nullptr) << c.what;
  }
  // A stamp whose file is gone.
  const std::uint32_t gone = UserStamp("gone", good, 3);
  fs::remove(root_.path() / "gone.bmp");
  EXPECT_EQ(Load(gone), stamp::kCannotOpen);
  // Without a picture the preparation resets the stamp mark settings.
  Data().Set908(1);
  Data().Set904(static_cast<std::int32_t>(gone));
  EXPECT_EQ(PrepareStampPicture(group_.get()), 1);
  EXPECT_EQ(Data().Get904(), 0);
  EXPECT_EQ(Data().Get908(), 0u);
}

// The display copy: a two-colour stamp's ink takes the stamp's colour in
// colour mode only, and the density lightens every colour
// (255 - (255 - c) x density / 100); the aspect ratio goes to the settings.
TEST_F(StampPictures, TheDisplayCopyTakesTheColourAndTheDensity) {
  const struct Case {
    std::int16_t density;
    std::int32_t colour_mode;
    std::uint8_t ink[3];  // blue, green, red of entry 0
  } cases[] = {
      {50, 0, {128, 128, 128}},
      {100, 0, {0, 0, 0}},
      {50, 1, {128, 128, 255}},
      {100, 1, {0, 0, 255}},
  };
  for (const Case& c : cases) {
    const std::uint32_t i = UserStamp("d" + std::to_string(c.density) + "m" + std::to_string(c.colour_mode),
                                      Bitmap(40, 1000, 250, 1, LeftHalf), 3, c.density, 0xFF0000);
    Data().Set340(c.colour_mode);
    Data().Set904(static_cast<std::int32_t>(i));
    ASSERT_EQ(PrepareStampPicture(group_.get()), 1);
    const auto* picture = static_cast<const std::uint8_t*>(session_->stampPicture);
    ASSERT_NE(picture, nullptr);
    const std::uint8_t* table = picture + 40;
    EXPECT_EQ(table[0], c.ink[0]) << c.density << " " << c.colour_mode;
    EXPECT_EQ(table[1], c.ink[1]);
    EXPECT_EQ(table[2], c.ink[2]);
    const std::uint8_t paper = static_cast<std::uint8_t>(255);
    EXPECT_EQ(table[4], paper) << "white stays white";
    EXPECT_EQ(Get<std::uint8_t>(Source(), 40), 0) << "the loaded thumbnail keeps its palette";
    EXPECT_EQ(Data().Get936(), 400) << "128 x 32";
  }
}

// A built-in stamp's cache serves the next sheet while its bitmap file
// keeps its size and time; a new time, or a cache that is not a thumbnail
// as written, has it made again from the bitmap.
TEST_F(StampPictures, ABuiltInStampsCacheIsRebuiltWhenItsBitmapChanges) {
  const fs::path bitmap = BuiltInBitmap(0);
  zel::test::WriteFile(bitmap, Bitmap(40, 400, 100, 1, Everything));
  const auto written = fs::last_write_time(bitmap);
  ASSERT_EQ(Load(0), stamp::kLoaded);
  const fs::path cache = bitmap.parent_path() / "NVISMJ00.SWB";
  ASSERT_TRUE(fs::exists(cache));
  auto first_pixel = [&] { return Decoded(Source()).Row(0)[0] & 0xFFFFFF; };
  EXPECT_EQ(first_pixel(), 0u);
  // The first sheet that finds the cache takes note of the bitmap's size
  // and time (and makes the cache once more).
  Open();
  ASSERT_EQ(Load(0), stamp::kLoaded);
  EXPECT_EQ(first_pixel(), 0u);

  // Same size and time, other pixels: the next sheet reads the cache.
  zel::test::WriteFile(bitmap, Bitmap(40, 400, 100, 1, Nothing));
  fs::last_write_time(bitmap, written);
  Open();
  ASSERT_EQ(Load(0), stamp::kLoaded);
  EXPECT_EQ(first_pixel(), 0u) << "from the cache";

  // A new time: made again from the bitmap, and cached.
  fs::last_write_time(bitmap, written + std::chrono::seconds(10));
  Open();
  ASSERT_EQ(Load(0), stamp::kLoaded);
  EXPECT_EQ(first_pixel(), 0xFFFFFFu) << "from the changed bitmap";
  Open();
  ASSERT_EQ(Load(0), stamp::kLoaded);
  EXPECT_EQ(first_pixel(), 0xFFFFFFu);

  // Caches that fail the checks are made again.
  const std::string good = zel::test::ReadFile(cache);
  const struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  } cases[] = {{"offset 54", 10, 54}, {"24 bits per pixel", 14 + 14, 24}, {"file size field", 2, 99},
               {"width 0", 14 + 4, 0}};
  for (const Case& c : cases) {
    std::string bad = good;
    if (c.at == 14 + 14)
      Put<std::uint16_t>(&bad, c.at, static_cast<std::uint16_t>(c.value));
    else
      Put<std::uint32_t>(&bad, c.at, c.value);
    // Black bits in the bad cache: a picture read from it would show them.
    for (std::size_t k = bad.size() - 600; k < bad.size(); ++k) bad[k] = 0;
    zel::test::WriteFile(cache, bad);
    Open();
    ASSERT_EQ(Load(0), stamp::kLoaded) << c.what;
    EXPECT_EQ(zel::test::ReadFile(cache), good) << c.what << ": written again";
  }
  // One byte short.
  zel::test::WriteFile(cache, good.substr(0, good.size() - 1));
  Open();
  ASSERT_EQ(Load(0), stamp::kLoaded);
  EXPECT_EQ(zel::test::ReadFile(cache), good);
}

// A stamp of kind 2 is a bitmap of the common module (type 16000, name
// 16001 + the stamp's index); a missing one leaves no picture.
TEST_F(StampPictures, AResourceStampIsTakenFromTheCommonModule) {
  const fs::path folder = root_.path() / "stamp-art";
  fs::create_directories(folder);
  zel::test::WriteFile(folder / "stamp.bmp", Bitmap(40, 300, 100, 8, LeftThird));
  std::vector<std::uint8_t> bundle;
  std::string error;
  ASSERT_TRUE(zel::drv::CompileResourceScript("data 16000 16001 stamp.bmp\n", folder, &bundle, &error)) << error;
  zel::test::WriteFile(package_.folder / "StampArt.res", std::string(bundle.begin(), bundle.end()));
  DataFileLines("UIRESModuleI64=DriverUiText64.res\nUIRES2ModuleI64=DriverUiText64.res\n"
                "UIRESModuleCommon64=StampArt.res\nModelNameI=QM8200\nWatFileI=QM8200.QM8200U.wat\n");
  Open();
  for (std::uint32_t i : {0u, 1u}) {
    std::vector<std::uint8_t> record(wat::kRecord);
    ASSERT_EQ(Data().CWat::GetRecord(i, record.data(), wat::kRecord), 1);
    const std::uint32_t kind = 2;
    std::memcpy(record.data() + 6, &kind, 4);
    ASSERT_EQ(Data().CWat::SetRecord(i, record.data(), wat::kRecord), 1);
  }
  ASSERT_EQ(Load(0), stamp::kLoaded);
  EXPECT_EQ(Get<std::int32_t>(Source(), 4), 128);
  EXPECT_EQ(Get<std::int32_t>(Source(), 8), 42);
  const zel::ui::Surface s = Decoded(Source());
  EXPECT_EQ(s.Row(0)[0] & 0xFFFFFF, 0u);
  EXPECT_EQ(s.Row(0)[127] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_TRUE(fs::exists(BuiltInBitmap(0).parent_path() / "NVISMJ00.SWB")) << "cached like a file's";
  EXPECT_EQ(Load(1), stamp::kNoResource);
  EXPECT_EQ(session_->stampPicture, nullptr);
}

// Choosing a favourite with the stamp mark on prepares its picture: the
// stamp's aspect ratio goes to the settings; a stamp whose bitmap is gone
// has the stamp mark settings reset.
TEST_F(StampPictures, AFavouriteWithAStampMarkPreparesItsPicture) {
  DataFileLines(std::string(zel::test::kUiBundleLines) +
                "ModelNameI=QM8200\nWatFileI=QM8200.QM8200U.wat\nUcfFileI=QM8200.ucf\n"
                "[ZELMediaConvertInfo]\n257=Glossy\n260=Luster\n");
  Open();
  const std::uint32_t stamp = UserStamp("fav", Bitmap(40, 1000, 250, 1, LeftHalf), 3);
  ASSERT_EQ(Data().CWat::Save(), 1);
  std::vector<std::uint8_t> record(2256, 0);
  const std::vector<std::uint8_t> printer = PrinterRecord();
  std::memcpy(record.data(), printer.data(), 1208);
  const auto index = static_cast<std::uint16_t>(stamp);
  std::memcpy(record.data() + 904, &index, 2);
  record[908] = 1;
  std::uint32_t id = 0;
  ASSERT_TRUE(Data().CUcf::EnsureLoaded());
  ASSERT_EQ(Data().SaveNamedRecord(u"W", u"Stamped", record.data(), &id, 1), 1);

  std::vector<std::uint8_t> out;
  std::string report;
  ASSERT_EQ(Run("choose 2118 W\nok\n", &out, &report), 1);
  EXPECT_EQ(zel::test::sheets::Word(out, 904), stamp);
  EXPECT_EQ(out[908] & 1, 1);
  EXPECT_EQ(zel::test::sheets::Word(out, 936), 400) << "1000 x 250";

  fs::remove(root_.path() / "fav.bmp");
  ASSERT_EQ(Run("choose 2118 W\nok\n", &out, &report), 1);
  EXPECT_EQ(zel::test::sheets::Word(out, 904), 0);
  EXPECT_EQ(out[908] & 1, 0) << "the stamp mark reset";
}

// The session frees its pictures; a second preparation replaces them.
TEST_F(StampPictures, APreparationReplacesTheSessionsPictures) {
  const std::uint32_t i = UserStamp("twice", Bitmap(40, 300, 100, 24, LeftHalf), 3);
  Data().Set904(static_cast<std::int32_t>(i));
  ASSERT_EQ(PrepareStampPicture(group_.get()), 1);
  void* first = session_->stampSource;
  ASSERT_EQ(PrepareStampPicture(group_.get()), 1);
  EXPECT_FALSE(zel::GlobalFreeBlock(first)) << "already freed";
  EXPECT_EQ(zel::GlobalBlockSize(session_->stampSource), session_->stampSize);
  EXPECT_EQ(zel::GlobalBlockSize(session_->stampPicture), session_->stampSize);
}

// Restore defaults prepares the default stamp's picture: a bitmap file one
// byte over 15 MiB is refused with the message, and there is no picture.
TEST_F(StampPictures, AnOverSizeBitmapIsRefusedWithTheMessage) {
  std::string big = Bitmap(40, 2000, 2000, 24, Nothing);
  ASSERT_LT(big.size(), stamp::kMaxFileBytes);
  big.resize(stamp::kMaxFileBytes + 1, '\0');
  zel::test::WriteFile(BuiltInBitmap(0), big);
  EXPECT_EQ(Load(0), stamp::kTooLarge);
  EXPECT_EQ(session_->stampPicture, nullptr);

  std::vector<std::uint8_t> out;
  std::string report;
  std::u16string caption;
  hook_ = [&](int) { caption = zel::ui::GetWindowTextString(zel::ui::GetActiveWindow()); };
  ASSERT_EQ(Run("click 2148\nok\nreport\ncall 1\nok\nok\n", &out, &report), 1);
  EXPECT_NE(report.find("BMP files larger than 15 MB cannot be used."), std::string::npos) << report;
  EXPECT_EQ(caption, u"Error");
  // One byte less is taken.
  big.resize(stamp::kMaxFileBytes);
  zel::test::WriteFile(BuiltInBitmap(0), big);
  Open();
  EXPECT_EQ(Load(0), stamp::kLoaded);
}

}  // namespace
