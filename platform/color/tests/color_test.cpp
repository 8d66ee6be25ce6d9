/*
 * Checks reading ICC profiles and converting colours through them. The profile tests open fixtures
 * from the build folder, or files written under a temporary root, and compare headers and private
 * tags with bytes put together by small helpers. The transform tests send single pixels, rows and
 * palettes through a pair of profiles and compare the results with LittleCMS's transicc or with
 * one another. Two tests run the fixture tool as a child process and open what it wrote. The
 * fixtures, that tool and transicc must therefore be in place before the tests run.
 */
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/color/color_profile.h"
#include "platform/color/color_transform.h"
#include "platform/process.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/build_folder.h"
#include "testsupport/temp_root.h"

namespace zel::color {
namespace {

namespace fs = std::filesystem;

// Constants at namespace scope in one file are initialised from top to bottom, so this folder must
// stay above the four paths built from it.
const fs::path kFixtures = zel::test::BuildDir() / ZEL_ICC_FIXTURES;
const fs::path kSrgb = kFixtures / "sRGB Color Space Profile.icm";
const fs::path kAdobe = kFixtures / "AdobeRGB1998.icc";
const fs::path kGlossy = kFixtures / "QM8200 Glossy.icc";
const fs::path kStandard = kFixtures / "QM8200 Standard.icc";

// Taking int spares the callers a cast for each value. Anything above 255 would be cut to its low
// byte.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<std::uint8_t> b;
  for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
  return b;
}

std::vector<std::uint8_t> Text(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// The first list is taken by value, extended and returned, so calls can be nested without changing
// the caller's data.
std::vector<std::uint8_t> Cat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What a private tag holds: its signature as type, a reserved word, the body, padding to 4.
std::vector<std::uint8_t> Tag(const char* sig, std::vector<std::uint8_t> body) {
  // Exactly four characters of the signature are read. With a two-byte body the tag is 4 + 4 + 2 =
  // 10 bytes, and the padding brings it to 12.
  std::vector<std::uint8_t> t = Cat(std::vector<std::uint8_t>(sig, sig + 4), Bytes({0, 0, 0, 0}));
  t = Cat(t, body);
  while (t.size() % 4) t.push_back(0);
  return t;
}

TEST(ColorProfile, StandardProfilesOpenValidWithTheirHeaders) {
  for (const auto& f : {kSrgb, kAdobe}) {
    auto p = ColorProfile::Open(f);
    ASSERT_TRUE(p) << f;
    EXPECT_TRUE(p->Valid());
    EXPECT_EQ(p->Header().signature, kSigAcsp);
    EXPECT_EQ(p->Header().device_class, kClassMonitor);
    // Signatures are four characters long, so the space after RGB is part of it.
    EXPECT_EQ(p->Header().color_space, Sig("RGB "));
    EXPECT_TRUE(p->HasTag(Sig("desc")));
    EXPECT_FALSE(p->HasTag(Sig("drvn")));
  }
  auto s = ColorProfile::Open(kSrgb);
  // This is the date WriteSrgb in the fixture tool puts into the header, not the day the fixture
  // was built.
  EXPECT_EQ(s->Header().date.year, 1998);
  EXPECT_EQ(s->Header().date.month, 2);
  EXPECT_EQ(s->Header().date.day, 9);
}

// A missing file and a bad one are told apart: Open gives null only for the first here, and for
// the second an object whose Valid() is false. Callers have to check both.
TEST(ColorProfile, FilesThatAreNoProfilesAreNotValid) {
  test::TempRoot root;
  EXPECT_EQ(ColorProfile::Open(root.path() / "missing.icc"), nullptr);
  const fs::path junk = root.path() / "junk.icc";
  test::WriteFile(junk, std::string(300, 'x'));
  auto p = ColorProfile::Open(junk);
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->Valid());
  EXPECT_FALSE(p->HasTag(Sig("desc")));
  // A real profile whose signature was broken.
  std::string bytes = test::ReadFile(kSrgb);
  // Byte 36 is the first of the header's "acsp" signature. The rest of the profile stays intact,
  // so the signature alone must make it invalid.
  bytes[36] = 'x';
  test::WriteFile(junk, bytes);
  p = ColorProfile::Open(junk);
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->Valid());
  // Five bytes are less than the 128-byte header, so there is not even a signature to look at.
  test::WriteFile(junk, "short");
  p = ColorProfile::Open(junk);
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->Valid());
}

TEST(ColorProfile, PrinterFixturesCarryTheirPrivateTagsByteForByte) {
  auto p = ColorProfile::Open(kGlossy);
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->Valid());
  EXPECT_EQ(p->Header().device_class, kClassPrinter);
  EXPECT_EQ(p->Header().date.year, 2021);
  EXPECT_EQ(p->Header().date.month, 6);
  EXPECT_EQ(p->Header().date.day, 15);
  EXPECT_EQ(p->Header().date.hour, 9);
  std::vector<std::uint8_t> tag;
  ASSERT_TRUE(p->ReadTag(Sig("drvn"), &tag));
  // The body is a count of 2, then each name behind its 16-bit length (13 and 17), then a 16-bit
  // zero. With the 8 bytes in front that makes 46, padded to 48.
  EXPECT_EQ(tag, Tag("drvn", Cat(Cat(Cat(Bytes({0, 2, 0, 13}), Text("Norvo QM-8200")), Cat(Bytes({0, 17}), Text("Norvo QM-8200 Pro"))),
                                 Bytes({0, 0}))));
  ASSERT_TRUE(p->ReadTag(Sig("mdea"), &tag));
  // A 16-bit zero for the empty first list, a 16-bit count of 3, then the kinds 1, 2 and 3 in 32
  // bits each. The total of 24 bytes needs no padding.
  EXPECT_EQ(tag, Tag("mdea", Bytes({0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3})));
  ASSERT_TRUE(p->ReadTag(Sig("LUTI"), &tag));
  EXPECT_EQ(tag, Tag("LUTI", Bytes({0, 1})));

  auto s = ColorProfile::Open(kStandard);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->HasTag(Sig("drvn")));
  EXPECT_FALSE(s->HasTag(Sig("mdea")));
  EXPECT_FALSE(s->ReadTag(Sig("mdea"), &tag));
  // The vector still held the LUTI bytes from above, so this shows that a failed ReadTag empties
  // its output.
  EXPECT_TRUE(tag.empty());
}

TEST(ColorProfile, TheFixtureToolWritesTheContentsAndDateItIsGiven) {
  test::TempRoot root;
  const fs::path out = root.path() / "custom.icc";
  ASSERT_EQ(RunProcess({(test::BinDir() / "zel_icc_fixture").string(), "printer", out.string(), "--driver", "Model A",
                        "--media", "5,70000", "--luti", "513", "--date", "2023-04-05T06:07:08", "--desc", "Custom"},
                       nullptr, std::chrono::seconds(60)),
            0);
  auto p = ColorProfile::Open(out);
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->Valid());
  const ProfileDate& d = p->Header().date;
  EXPECT_EQ(std::vector<int>({d.year, d.month, d.day, d.hour, d.minute, d.second}),
            std::vector<int>({2023, 4, 5, 6, 7, 8}));
  std::vector<std::uint8_t> tag;
  ASSERT_TRUE(p->ReadTag(Sig("drvn"), &tag));
  // One name of 7 characters: 8 + 2 + 2 + 7 + 2 = 21 bytes, padded to 24.
  EXPECT_EQ(tag, Tag("drvn", Cat(Cat(Bytes({0, 1, 0, 7}), Text("Model A")), Bytes({0, 0}))));
  ASSERT_TRUE(p->ReadTag(Sig("mdea"), &tag));
  // 70000 does not fit in 16 bits. It is 0x00011170, so the test would notice if the upper half
  // were lost or the halves swapped.
  EXPECT_EQ(tag, Tag("mdea", Bytes({0, 0, 0, 2, 0, 0, 0, 5, 0, 1, 0x11, 0x70})));
  ASSERT_TRUE(p->ReadTag(Sig("LUTI"), &tag));
  // 513 is 0x0201, whose two bytes differ, so a wrong byte order would show.
  EXPECT_EQ(tag, Tag("LUTI", Bytes({2, 1})));
  ASSERT_TRUE(p->ReadTag(Sig("desc"), &tag));
  // A version 2 description has its type, a reserved word and a 32-bit length before the text, 12
  // bytes in all. The 7 are "Custom" and its closing zero.
  ASSERT_GE(tag.size(), 12u + 7u);
  EXPECT_EQ(std::string(tag.begin(), tag.begin() + 4), "desc");
  EXPECT_EQ(std::string(tag.begin() + 12, tag.begin() + 18), "Custom");

  // Month 13 is refused while the arguments are parsed, which ends the tool with code 2 before
  // anything is written.
  EXPECT_EQ(RunProcess({(test::BinDir() / "zel_icc_fixture").string(), "printer", out.string(), "--date", "2023-13-01"},
                       nullptr, std::chrono::seconds(60)),
            2);
}

TEST(ColorProfile, ProfilesAreFoundByNameInTheColourDirectory) {
  test::TempRoot root;
  const fs::path dir = ColorDirectory();
  // The colour directory lies below the temporary root, so the root has to be made before
  // ColorDirectory() is asked.
  EXPECT_EQ(dir, root.path() / "Windows" / "System32" / "spool" / "drivers" / "color");
  ASSERT_TRUE(fs::is_directory(dir));
  fs::copy_file(kSrgb, dir / kSrgb.filename());
  auto p = ColorProfile::OpenByName(u"sRGB Color Space Profile.icm");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->Valid());
  // This profile exists among the fixtures but was not copied, so a search by name must not reach
  // beyond the colour directory.
  EXPECT_EQ(ColorProfile::OpenByName(u"AdobeRGB1998.icc"), nullptr);
  EXPECT_EQ(ColorProfile::OpenByName(u""), nullptr);
}

// LittleCMS's own command-line conversion of 8-bit values (bounded), one line of
// three numbers per colour.
std::vector<std::array<double, 3>> CommandLineConversion(const fs::path& in, const fs::path& out, int intent,
                                                         const std::vector<std::array<int, 3>>& colours) {
  test::Child c({"transicc", "-i" + in.string(), "-o" + out.string(), "-t" + std::to_string(intent), "-n", "-s"}, true);
  EXPECT_TRUE(c.Started());
  for (const auto& rgb : colours)
    c.WriteLine(std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]));
  // The end of input tells transicc that no more colours follow. Without it the child would wait
  // for another line and the loop below would run into its timeout.
  c.CloseInput();
  std::vector<std::array<double, 3>> got;
  while (auto line = c.ReadLine(std::chrono::seconds(30))) {
    std::array<double, 3> v{};
    char tail = 0;
    // The extra %c catches anything after the third number. "12 34 56" converts 3 items and is
    // kept, "12 34 56 x" converts 4 and is skipped, as are lines with fewer numbers.
    if (std::sscanf(line->c_str(), "%lf %lf %lf %c", &v[0], &v[1], &v[2], &tail) == 3) got.push_back(v);
  }
  EXPECT_EQ(c.Wait(), std::optional<int>(0));
  return got;
}

TEST(ColorTransform, ConversionThroughAPrinterProfileMatchesTheCommandLine) {
  const std::vector<std::array<int, 3>> colours = {
      {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}, {12, 200, 90}, {250, 240, 230}, {0, 0, 0}};
  auto src = ColorProfile::Open(kSrgb);
  auto dst = ColorProfile::Open(kGlossy);
  ASSERT_TRUE(src && dst);
  // The intent constants are also handed to transicc as plain numbers, so both sides convert with
  // the same intent.
  for (std::uint32_t intent : {kIntentPerceptual, kIntentRelativeColorimetric}) {
    auto t = ColorTransform::Create({src.get(), dst.get()}, {intent, intent}, kBestMode | kEnableGamutChecking);
    ASSERT_TRUE(t);
    auto expect = CommandLineConversion(kSrgb, kGlossy, static_cast<int>(intent), colours);
    // The loop below indexes both lists with i, so a lost or surplus output line has to stop the
    // test here.
    ASSERT_EQ(expect.size(), colours.size());
    bool changed = false;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      // TranslatePixel works on blue, green, red, while the table and transicc use red, green,
      // blue.
      std::uint8_t bgr[3] = {static_cast<std::uint8_t>(colours[i][2]), static_cast<std::uint8_t>(colours[i][1]),
                             static_cast<std::uint8_t>(colours[i][0])};
      ASSERT_TRUE(t->TranslatePixel(bgr));
      // Channel 0 is red and sits at bgr[2]. The pixel is rounded to 8 bits and transicc prints
      // fractions, hence the tolerance of one step.
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(bgr[2 - ch], expect[i][ch], 1.0) << "colour " << i << " channel " << ch;
      changed = changed || bgr[2] != colours[i][0] || bgr[1] != colours[i][1] || bgr[0] != colours[i][2];
    }
    // At least one colour must move, or a transform that does nothing could not be told from a
    // working one.
    EXPECT_TRUE(changed) << "the printer profile is not the identity";
  }
}

TEST(ColorTransform, RowsPaddedToFourBytesAndPalettesConvertLikeSinglePixels) {
  auto src = ColorProfile::Open(kSrgb);
  auto dst = ColorProfile::Open(kGlossy);
  auto t = ColorTransform::Create({src.get(), dst.get()}, {kIntentPerceptual});
  ASSERT_TRUE(t);
  // Five pixels take 15 bytes, which the padding rounds up to 16, leaving one spare byte at the
  // end of a row.
  const std::uint32_t w = 5, h = 3, stride = ColorTransform::PaddedStride(w);
  ASSERT_EQ(stride, 16u);
  // 0xEE marks the padding, so a write past the pixels of a row can be seen later.
  std::vector<std::uint8_t> in(stride * h, 0xEE), out(stride * h, 0xEE);
  // The pattern runs past 255 and wraps: x = 14 and y = 2 give 338, stored as 82.
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w * 3; ++x) in[y * stride + x] = static_cast<std::uint8_t>(17 * x + 50 * y);
  ASSERT_TRUE(t->TranslateBits(in.data(), out.data(), w, h));
  std::vector<std::uint8_t> palette;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // TranslatePixel overwrites its argument, and the input rows are needed again below, so it
      // gets a copy.
      std::uint8_t px[3] = {in[y * stride + 3 * x], in[y * stride + 3 * x + 1], in[y * stride + 3 * x + 2]};
      // The palette entry is stored before the pixel is converted. Its fourth byte holds the
      // column, a value that can be recognised afterwards.
      palette.insert(palette.end(), {px[0], px[1], px[2], static_cast<std::uint8_t>(x)});
      ASSERT_TRUE(t->TranslatePixel(px));
      for (int c = 0; c < 3; ++c) EXPECT_EQ(out[y * stride + 3 * x + c], px[c]);
    }
  for (std::uint32_t y = 0; y < h; ++y) EXPECT_EQ(out[y * stride + 15], 0xEE) << "padding untouched";
  std::vector<std::uint8_t> pal = palette;
  ASSERT_TRUE(t->TranslatePalette(pal.data(), w * h));
  for (std::uint32_t i = 0; i < w * h; ++i) {
    // Palette entries follow the pixels row by row: entry 7 is row 1, column 2.
    const std::uint32_t y = i / w, x = i % w;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(pal[4 * i + c], out[y * stride + 3 * x + c]);
    EXPECT_EQ(pal[4 * i + 3], palette[4 * i + 3]) << "the fourth byte stays";
  }
  // In place, with the same stride.
  ASSERT_TRUE(t->TranslateBits(in.data(), in.data(), w, h));
  // The input rows now hold converted colours, so this check has to come after those that need the
  // originals. It compares the 15 pixel bytes of the first row.
  EXPECT_EQ(std::vector<std::uint8_t>(in.begin(), in.begin() + 15), std::vector<std::uint8_t>(out.begin(), out.begin() + 15));
  // A row of five pixels needs 15 bytes and the stride given is 8.
  EXPECT_FALSE(t->TranslateBits(in.data(), out.data(), w, h, 8, 0)) << "a stride shorter than a row";
}

TEST(ColorTransform, MissingOrInvalidProfilesAndUnknownIntentsGiveNoTransform) {
  test::TempRoot root;
  auto src = ColorProfile::Open(kSrgb);
  auto dst = ColorProfile::Open(kAdobe);
  test::WriteFile(root.path() / "junk.icc", std::string(200, 'j'));
  auto junk = ColorProfile::Open(root.path() / "junk.icc");
  EXPECT_EQ(ColorTransform::Create({src.get(), junk.get()}, {kIntentPerceptual}), nullptr);
  EXPECT_EQ(ColorTransform::Create({src.get(), nullptr}, {kIntentPerceptual}), nullptr);
  // The ICC intents are numbered 0 to 3, so 4 is the first unknown one.
  EXPECT_EQ(ColorTransform::Create({src.get(), dst.get()}, {4}), nullptr);
  EXPECT_EQ(ColorTransform::Create({src.get(), dst.get()}, {}), nullptr);
  EXPECT_EQ(ColorTransform::Create({}, {kIntentPerceptual}), nullptr);
  // The calls above each change one thing. This one shows that two good profiles with an intent
  // for each do give a transform, even when the intents differ.
  EXPECT_NE(ColorTransform::Create({src.get(), dst.get()}, {kIntentAbsoluteColorimetric, kIntentSaturation}), nullptr);
}

TEST(ColorProfile, OnlyPlainFileNamesAreProfileNames) {
  struct Row {
    std::u16string name;
    bool plain;
  };
  // Dots are refused only when they are the whole name, so "a..b.icc" and "..icc" pass. Both kinds
  // of slash are refused, whichever the platform uses.
  const std::vector<Row> rows = {
      {u"sRGB Color Space Profile.icm", true}, {u"a..b.icc", true}, {u"..icc", true},
      {u"", false}, {u".", false}, {u"..", false}, {u"../x.icc", false}, {u"..\\x.icc", false},
      {u"sub/x.icc", false}, {u"/abs.icc", false}, {u"C:\\x.icc", false},
  };
  for (const Row& row : rows) EXPECT_EQ(IsPlainProfileName(row.name), row.plain) << ToUtf8(row.name);
}

}  // namespace
}  // namespace zel::color

namespace zel::color {
namespace {

// A Lab profile written by the fixture tool through to sRGB or a display
// profile: paper white and black land on the display's white and black.
TEST(LabTransform, LabWordsThroughTheLabProfileToTheDisplay) {
  test::TempRoot root;
  const fs::path lab = root.path() / "lab.icm";
  ASSERT_EQ(RunProcess({(test::BinDir() / "zel_icc_fixture").string(), "lab", lab.string()}, nullptr,
                       std::chrono::seconds(60)),
            0);
  auto source = ColorProfile::Open(lab);
  ASSERT_TRUE(source && source->Valid());
  auto display = ColorProfile::Open(kFixtures / "AdobeRGB1998.icc");
  ASSERT_TRUE(display && display->Valid());
  // A null display stands for the built-in sRGB, so both kinds of target go through the same
  // checks.
  for (const ColorProfile* out : std::vector<const ColorProfile*>{nullptr, display.get()}) {
    auto t = LabTransform::Create(source.get(), out);
    ASSERT_TRUE(t);
    // In the version 2 Lab encoding 0xFF00 is L* 100 and 0x8000 is a* or b* 0, so these are
    // neutral white and black.
    const std::uint16_t white[3] = {0xFF00, 0x8000, 0x8000}, black[3] = {0, 0x8000, 0x8000};
    std::uint16_t rgb[3] = {};
    ASSERT_TRUE(t->Translate(white, rgb));
    for (std::uint16_t v : rgb) EXPECT_GE(v, 0xFD00);  // within the precalculated table's steps
    ASSERT_TRUE(t->Translate(black, rgb));
    for (std::uint16_t v : rgb) EXPECT_LE(v, 0x0800);
    // A red of a* 60 has more red than green or blue.
    const std::uint16_t red[3] = {0x7F80, static_cast<std::uint16_t>((60 + 128) * 256), 0x8000};
    // The lightness 0x7F80 is half of 0xFF00, or L* 50, and a* 60 is stored as (60 + 128) * 256 =
    // 0xBC00.
    ASSERT_TRUE(t->Translate(red, rgb));
    EXPECT_GT(rgb[0], rgb[1]);
    EXPECT_GT(rgb[0], rgb[2]);
  }
  // The source must be a Lab profile; the display an RGB one.
  EXPECT_FALSE(LabTransform::Create(display.get(), nullptr));
  EXPECT_FALSE(LabTransform::Create(nullptr, nullptr));
  // The Lab profile itself is valid, so it is refused here for its colour space alone.
  EXPECT_FALSE(LabTransform::Create(source.get(), source.get()));
}

}  // namespace
}  // namespace zel::color
