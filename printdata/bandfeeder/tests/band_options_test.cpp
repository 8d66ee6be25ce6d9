// What BandFeeder hands the halftoning library for the job's line options
// (rotation, mirroring, reverse order, framed bands, gray printing, colour
// preference, the auxiliary plane), as the fake DotScreen writes it down,
// and the raster line numbers of pages that continue a sheet or a roll.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/resource_bundle.h"
#include "printdata/bandfeeder/band_lines.h"
#include "printdata/bandfeeder/tests/band_job_fixture.h"
#include "testsupport/temp_root.h"

namespace {

using namespace bandfeeder_test;

// Sets FAKE_DOTSCREEN_ROWS to a fresh file for the fake's records.
class RowRecord {
 public:
  RowRecord() : path_(root_.path() / "rows.txt") { ::setenv("FAKE_DOTSCREEN_ROWS", path_.c_str(), 1); }
  ~RowRecord() { ::unsetenv("FAKE_DOTSCREEN_ROWS"); }
  // The "init" lines and the rows of even printer lines (each source line
  // is halftoned twice at 720 dpi from 360), "|"-joined.
  std::string Inits() const { return Pick("init ", false); }
  std::string Rows() const { return Pick("row ", true); }

 private:
  std::string Pick(const std::string& prefix, bool even_only) const {
    std::ifstream in(path_);
    std::string line, out;
    while (std::getline(in, line)) {
      if (line.rfind(prefix, 0) != 0) continue;
      line = line.substr(prefix.size());
      if (even_only && std::stoi(line) % 2 != 0) continue;
      if (!out.empty()) out += "|";
      out += line;
    }
    return out;
  }
  zel::test::TempRoot root_;
  std::filesystem::path path_;
};

struct Page {
  std::int32_t src_format = 1;
  std::uint32_t ex = 0;
  std::int32_t rotation = 0;
  std::int32_t colour = 6;
  std::int32_t border = 0;
  bool aux_bitmap = false;
};

// One job of one 4 x 2 pixel page (printed at 720 from 360 dpi) sent as a
// single band; pixel (r, c) is {0x10 r + c, 0x20, 0x30} for three bytes,
// {0x10 r + c, 0x20, 0x30, 0xE0 + c} for four; a framed band has a frame
// of 0xFF around it. The auxiliary bitmap holds 0xA0 + 0x10 r + c.
std::int32_t RunPage(const Page& pg, Records& r, std::vector<std::string>* extra_resources = nullptr) {
  Library lib;
  r.job.src_format = pg.src_format;
  r.job.ex_option = 0x80000000u | pg.ex;
  r.job.src_paper_size = {4, 2692914};
  r.job.src_print_area = {4, 2};
  r.page.doRotation = pg.rotation;
  r.page.color_correction = pg.colour;
  std::vector<char*> names;
  if (extra_resources) {
    for (std::string& name : *extra_resources) names.push_back(name.data());
    names.push_back(r.rsc_path.data());
    r.options.lppszRsc_File = names.data();
    r.options.nRscFileCount = static_cast<std::int32_t>(names.size());
  }
  const int bpp = zel::bandfeeder::SourceBytesPerPixel(pg.src_format);
  const int b = pg.border, width = 4 + 2 * b, height = 2 + 2 * b;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width * height * bpp), 0xFF);
  std::vector<std::uint8_t> aux(static_cast<std::size_t>(width * height), 0);
  for (int row = 0; row < 2; ++row) {
    for (int c = 0; c < 4; ++c) {
      std::uint8_t* p = &px[static_cast<std::size_t>(((row + b) * width + c + b) * bpp)];
      p[0] = static_cast<std::uint8_t>(0x10 * row + c), p[1] = 0x20, p[2] = 0x30;
      if (bpp >= 4) p[3] = static_cast<std::uint8_t>(0xE0 + c);
      aux[static_cast<std::size_t>((row + b) * width + c + b)] = static_cast<std::uint8_t>(0xA0 + 0x10 * row + c);
    }
  }
  void* job = nullptr;
  std::int32_t rc = lib.init_job(&job, &r.job, &r.options);
  if (rc != 0) return rc;
  rc = lib.init_page(job, &r.page);
  if (rc == 0) {
    BandBitmap bitmap{width * bpp, px.data()}, aux_bitmap{width, aux.data()};
    BandRect band{0, 0, width, height}, clip{0, 0, width, height};
    BandNumber number{0, 0, 0, pg.border};
    rc = lib.band_out(job, &clip, &bitmap, pg.aux_bitmap ? &aux_bitmap : nullptr, &band, &number);
  }
  if (rc == 0) rc = lib.terminate_page(job, nullptr);
  const std::int32_t end = lib.destroy_job(job);
  return rc != 0 ? rc : end;
}

TEST(BandOptions, LinesReachHalftoningAsWorkedByHand) {
  struct Case {
    const char* name;
    Page page;
    const char* rows;
  } const cases[] = {
      {"plain", {}, "0 x 0: 002030012030022030032030 / -|2 x 0: 102030112030122030132030 / -"},
      {"mirrored", {.ex = 1u << 7}, "0 x 0: 032030022030012030002030 / -|2 x 0: 132030122030112030102030 / -"},
      {"reverse order", {.ex = 1u << 8}, "0 x 0: 102030112030122030132030 / -|2 x 0: 002030012030022030032030 / -"},
      // Each line is a column read from the bottom row up and ended by a
      // white pixel; the print height of 2 takes the first two columns.
      {"rotated", {.rotation = 1}, "0 x 0: 102030002030ffffff / -|2 x 0: 112030012030ffffff / -"},
      {"rotated, reverse order", {.ex = 1u << 8, .rotation = 1},
       "0 x 0: 112030012030ffffff / -|2 x 0: 102030002030ffffff / -"},
      {"rotated, mirrored", {.ex = 1u << 7, .rotation = 1},
       "0 x 0: 002030102030ffffff / -|2 x 0: 012030112030ffffff / -"},
      {"framed band", {.border = 1}, "0 x 0: 002030012030022030032030 / -|2 x 0: 102030112030122030132030 / -"},
      // Gray (30 R + 59 G + 11 B) / 100 in every component: R 0 to 2 give
      // 0x18, 3 gives 0x19; R 0x10 gives 0x1C, 0x11 to 0x13 give 0x1D.
      {"gray printing", {.ex = 1u << 18}, "0 x 0: 181818181818181818191919 / -|2 x 0: 1c1c1c1d1d1d1d1d1d1d1d1d / -"},
      {"gray printing, four bytes keep the fourth", {.src_format = 7, .ex = 1u << 18},
       "0 x 0: 181818e0181818e1181818e2191919e3 / -|2 x 0: 1c1c1ce01d1d1de11d1d1de21d1d1de3 / -"},
      // Colour preference on (R, 0x20, 0x30): d = 2 R - 80 stays below 1, so
      // only the pull from the mean m: R 0 has m 26, l = -768/26 = -29, and
      // R -> 0 (from -2), 0x20 stays, 0x30 -> 0x32; R 0x10 has m 32, l = -24:
      // 0x10 -> 0x0F, 0x30 -> 0x31.
      {"colour preference 1", {.src_format = 7, .ex = 1u << 17},
       "0 x 0: 002032e0002032e1002032e2012032e3 / -|2 x 0: 0f2031e0102031e1112031e2122031e3 / -"},
      {"colour preference with both bits is none", {.src_format = 7, .ex = (1u << 17) | (1u << 20)},
       "0 x 0: 002030e0012030e1022030e2032030e3 / -|2 x 0: 102030e0112030e1122030e2132030e3 / -"},
  };
  for (const Case& c : cases) {
    RowRecord record;
    Records r;
    EXPECT_EQ(RunPage(c.page, r), 0) << c.name;
    EXPECT_EQ(record.Rows(), c.rows) << c.name;
  }
}

TEST(BandOptions, GrayPrintingRefusesALayoutItCannotRebuild) {
  Records r;
  Page pg;
  pg.src_format = 6;
  pg.ex = 1u << 18;
  EXPECT_EQ(RunPage(pg, r), -202);
}

// A resource library ahead of ScreenTables whose colour chain first sets
// keys 11029 and 11030 (the plane selectors), then goes on as shipped.
std::string SelectorResources(const zel::test::TempRoot& root, int first, int second) {
  auto shipped = zel::ResourceBundle::Open(LibDir() / "libScreenTables.so");
  std::span<const std::uint8_t> chain;
  if (!shipped || !shipped->Find(3000, 20500, &chain)) return {};
  auto link = [](int key, int value, int next) {
    std::vector<std::uint8_t> b;
    for (int w : {key, value, next}) {
      b.push_back(static_cast<std::uint8_t>(w & 0xFF));
      b.push_back(static_cast<std::uint8_t>((w >> 8) & 0xFF));
    }
    return b;
  };
  zel::ResourceBundleWriter writer;
  writer.Add(3000, 20500, link(11029, first, 3001));
  writer.Add(3000, 3001, link(11030, second, 3002));
  writer.Add(3000, 3002, chain);
  const auto path = root.path() / "selectors.rsc";
  const auto bytes = writer.Bytes();
  zel::test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
  return path.string();
}

TEST(BandOptions, AuxiliaryPlaneGoesWithEverySourceLine) {
  zel::test::TempRoot root;
  struct Case {
    const char* name;
    int first, second;  // plane selectors (-1 none)
    Page page;
    std::int32_t code;
    const char* init;
    const char* rows;
  } const cases[] = {
      {"three bytes with an auxiliary bitmap", 0, 1, {.aux_bitmap = true}, 0,
       "sources 2 types 6,6 kind 1 tags 1:220,1024:0 / 1:220,1024:1",
       "0 x 0: 002030012030022030032030 / a0a1a2a3|2 x 0: 102030112030122030132030 / b0b1b2b3"},
      {"mirrored with it", 0, -1, {.ex = 1u << 7, .aux_bitmap = true}, 0,
       "sources 2 types 6,6 kind 1 tags 1:220,1024:0 / 1:220",
       "0 x 0: 032030022030012030002030 / a3a2a1a0|2 x 0: 132030122030112030102030 / b3b2b1b0"},
      {"four bytes carry it in their fourth", -1, 1, {.src_format = 7}, 0,
       "sources 2 types 6,6 kind 7 tags 1:220 / 1:220,1024:1",
       "0 x 0: 002030e0012030e1022030e2032030e3 / e0e1e2e3|2 x 0: 102030e0112030e1122030e2132030e3 / e0e1e2e3"},
      {"three bytes without the bitmap", 0, 1, {}, -203, "sources 2 types 6,6 kind 1 tags 1:220,1024:0 / 1:220,1024:1",
       ""},
      // Two sources without the plane still get attribute rows (all 0).
      {"mixed document types", -1, -1, {.colour = 10}, 0, "sources 2 types 0,2 kind 1 tags 1:220 / 1:220",
       "0 x 0: 002030012030022030032030 / 00000000|2 x 0: 102030112030122030132030 / 00000000"},
      {"no plane", -1, -1, {.aux_bitmap = true}, 0, "sources 1 types 6,- kind 1 tags 1:220 / -",
       "0 x 0: 002030012030022030032030 / -|2 x 0: 102030112030122030132030 / -"},
  };
  for (const Case& c : cases) {
    RowRecord record;
    Records r;
    std::vector<std::string> extra;
    if (c.first != -1 || c.second != -1) extra.push_back(SelectorResources(root, c.first, c.second));
    EXPECT_EQ(RunPage(c.page, r, &extra), c.code) << c.name;
    EXPECT_EQ(record.Inits(), c.init) << c.name;
    EXPECT_EQ(record.Rows(), c.rows) << c.name;
  }
}

// Raster line numbers of a page that continues the printed page of the one
// before: below that page's whole print height, its blank lines included.
TEST(BandOptions, ContinuedPagesFollowThePreviousPagesFullHeight) {
  struct Case {
    const char* name;
    std::uint32_t ex;
    PageEndRecord end;
    const char* draws;
  } const cases[] = {
      // The roll: the first page's last two source lines are blank and
      // owed; they are counted when the next page prints.
      {"continuous printing", 1u, {1, 0, 1},
       "<D 0 2 2021 2021>|<D 6 2 1011 1011>|<D 8 2 1112 1112>|<D 10 2 1213 1213>"},
      {"sheet continued", 0u, {1, 0, 0}, "<D 0 2 2021 2021>|<D 6 2 1011 1011>|<D 8 2 1112 1112>|<D 10 2 1213 1213>"},
  };
  for (const Case& c : cases) {
    Library lib;
    Records r;
    r.job.ex_option |= c.ex;
    void* job = nullptr;
    ASSERT_EQ(lib.init_job(&job, &r.job, &r.options), 0) << c.name;
    // Page 1: one band of one line.
    ASSERT_EQ(lib.init_page(job, &r.page), 0) << c.name;
    std::uint8_t first[12];
    std::fill_n(first, 12, 0x20);
    BandBitmap one{12, first};
    BandRect band1{0, 0, 4, 1}, clip1{0, 0, 4, 1};
    BandNumber number{0, 0, 0, 0};
    ASSERT_EQ(lib.band_out(job, &clip1, &one, nullptr, &band1, &number), 0) << c.name;
    ASSERT_EQ(lib.terminate_page(job, &c.end), 0) << c.name;
    // Page 2: three lines.
    ASSERT_EQ(lib.init_page(job, &r.page), 0) << c.name;
    std::uint8_t px[36];
    for (int line = 0; line < 3; ++line) std::fill_n(px + line * 12, 12, static_cast<std::uint8_t>(0x10 + line));
    BandBitmap three{12, px};
    BandRect band{0, 0, 4, 3}, clip{0, 0, 4, 3};
    ASSERT_EQ(lib.band_out(job, &clip, &three, nullptr, &band, &number), 0) << c.name;
    ASSERT_EQ(lib.terminate_page(job, &c.end), 0) << c.name;
    ASSERT_EQ(lib.destroy_job(job), 0) << c.name;
    std::string draws;
    const std::string all = r.sink.All();
    for (std::size_t at = all.find("<D "); at != std::string::npos; at = all.find("<D ", at + 1)) {
      if (!draws.empty()) draws += "|";
      draws += all.substr(at, all.find('>', at) - at + 1);
    }
    EXPECT_EQ(draws, c.draws) << c.name;
    EXPECT_EQ(all.find("<P "), all.rfind("<P ")) << c.name << ": one raster page";
  }
}

// In continuous printing the clip rectangle is ignored: the whole band goes.
TEST(BandOptions, ContinuousPrintingTakesTheWholeBand) {
  Library lib;
  Records r;
  r.job.ex_option |= 1u;
  void* job = nullptr;
  ASSERT_EQ(lib.init_job(&job, &r.job, &r.options), 0);
  ASSERT_EQ(lib.init_page(job, &r.page), 0);
  std::uint8_t px[36];
  for (int line = 0; line < 3; ++line) std::fill_n(px + line * 12, 12, static_cast<std::uint8_t>(0x10 + line));
  BandBitmap bitmap{12, px};
  BandRect band{0, 0, 4, 3}, clip{0, 1, 4, 2};
  BandNumber number{0, 0, 0, 0};
  ASSERT_EQ(lib.band_out(job, &clip, &bitmap, nullptr, &band, &number), 0);
  ASSERT_EQ(lib.destroy_job(job), 0);
  EXPECT_NE(r.sink.All().find("<D 0 2 1011 1011><D 2 2 1112 1112><D 4 2 1213 1213>"), std::string::npos);
}

}  // namespace

namespace {

// Through the real DotScreen and RasterWriter: a turned band prints as the
// plain band of the turned image (each line a column of the band from its
// bottom row up, then a white pixel), and a mirrored band in reverse order
// as the plain band of the image turned half round.
TEST(BandOptions, TurnedBandsPrintAsTheTurnedImage) {
  const int w = 24, h = 15;  // the band: w columns of h rows
  std::vector<std::uint8_t> image(static_cast<std::size_t>(w) * h * 3);
  std::uint32_t seed = 7;
  for (auto& b : image) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  auto at = [&](const std::vector<std::uint8_t>& px, int width, int row, int col) {
    return &px[(static_cast<std::size_t>(row) * width + col) * 3];
  };
  auto run = [&](const std::vector<std::uint8_t>& px, int width, int height, BandPoint area, std::uint32_t ex,
                 std::int32_t rotation) {
    Library lib;
    Records r;
    std::string ht = (LibDir() / "libDotScreen.so").string();
    std::string mw = (LibDir() / "libRasterWriter.so").string();
    r.options.lpszHT_File = ht.data();
    r.options.lpszMW_File = mw.data();
    r.job.src_paper_size = {area.x, 2692914};
    r.job.src_print_area = area;
    r.job.ex_option |= ex;
    r.page.doRotation = rotation;
    void* job = nullptr;
    EXPECT_EQ(lib.init_job(&job, &r.job, &r.options), 0);
    EXPECT_EQ(lib.init_page(job, &r.page), 0);
    BandBitmap bitmap{width * 3, px.data()};
    BandRect band{0, 0, width, height}, clip{0, 0, width, height};
    BandNumber number{0, 0, 0, 0};
    EXPECT_EQ(lib.band_out(job, &clip, &bitmap, nullptr, &band, &number), 0);
    EXPECT_EQ(lib.terminate_page(job, nullptr), 0);
    EXPECT_EQ(lib.destroy_job(job), 0);
    return r.sink.All();
  };

  // Turned: w lines of h + 1 pixels.
  std::vector<std::uint8_t> turned(static_cast<std::size_t>(h + 1) * w * 3, 255);
  for (int y = 0; y < w; ++y)
    for (int i = 0; i < h; ++i)
      std::copy_n(at(image, w, h - 1 - i, y), 3, &turned[(static_cast<std::size_t>(y) * (h + 1) + i) * 3]);
  const std::string rotated = run(image, w, h, {h + 1, w}, 0, 1);
  const std::vector<std::uint8_t> white(turned.size(), 255);
  EXPECT_NE(rotated, run(white, h + 1, w, {h + 1, w}, 0, 0));  // dots came out
  EXPECT_EQ(rotated, run(turned, h + 1, w, {h + 1, w}, 0, 0));

  // Half round: row r, column c shows row h - 1 - r, column w - 1 - c.
  std::vector<std::uint8_t> half(image.size());
  for (int row = 0; row < h; ++row)
    for (int c = 0; c < w; ++c)
      std::copy_n(at(image, w, h - 1 - row, w - 1 - c), 3, &half[(static_cast<std::size_t>(row) * w + c) * 3]);
  const std::string mirrored = run(image, w, h, {w, h}, (1u << 7) | (1u << 8), 0);
  EXPECT_EQ(mirrored, run(half, w, h, {w, h}, 0, 0));
  EXPECT_NE(mirrored, run(image, w, h, {w, h}, 0, 0));
}

}  // namespace
