// Whole bands through NvhtInit and Halftone on the authored tables: the
// output planes against a model of the band (generator, separation,
// screening) run on the engine's own tables, which their own tests check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resource_bundle.h"
#include "printdata/dotscreen/block/block_engine.h"
#include "printdata/dotscreen/interface/halftone_interface.h"
#include "printdata/dotscreen/memory/halftone_handle.h"
#include "printdata/dotscreen/screening/screen_stage.h"
#include "printdata/dotscreen/screening/tests/screening_model.h"
#include "printdata/dotscreen/separation/separation_stage.h"
#include "printdata/dotscreen/separation/tests/separation_model.h"
#include "printdata/dotscreen/tables/table_source.h"
#include "printdata/dotscreen/tools/table_packer.h"
#include "printdata/screentables/parameter_rows.h"
#include "printdata/screentables/screen_tables.h"
#include "printdata/screentables/tests/built_tables.h"

namespace zel::dotscreen {
namespace {

// 64 pixels make 32 blocks of two, and a row takes 16 bytes at two bits per pixel or 8 at one bit.
constexpr int kPageWidth = 64;

// The generator by its arithmetic.
struct Generator {
  std::uint32_t s[4] = {0x207A4465u, 0x218701AEu, 0x4225CAB8u, 0x17B9061Bu};
  std::uint32_t Next() {
    // The four words act as one 128-bit register with s[3] on top: the new word is the top word of
    // the register shifted left by 1, xor the second word of the register shifted left by 3.
    const std::uint32_t n = ((s[3] * 2) + (s[2] >> 31)) ^ ((s[1] * 8) + (s[0] >> 29));
    // The words move up from the top down, so each is copied before it is overwritten.
    s[3] = s[2], s[2] = s[1], s[1] = s[0], s[0] = n;
    return n;
  }
  std::uint32_t Seed() {
    // One draw per seed. A value outside 0x01000000 to 0xFF000000 is remapped by n * 17 - 1
    // without drawing again, so the number of draws doesn't depend on the values: 0x00100000
    // becomes 0x010FFFFF and is accepted.
    std::uint32_t n = Next();
    while (n < 0x01000000u || n > 0xFF000000u) n = n * 17 - 1;
    return n;
  }
};

// The authored tables (as built) with parameter rows for every output bit
// code.
std::unique_ptr<ResourceBundle> TablesForEveryOutputKind() {
  std::string text = screentables::ParameterTableText();
  const std::string row_end = "\tPHOTO\t0\t2\t";
  // New rows are gathered apart and inserted after the search, so the positions found stay valid
  // and copies are not found again.
  std::string extra;
  for (std::size_t at = text.find(row_end); at != std::string::npos; at = text.find(row_end, at + 1)) {
    const std::size_t begin = text.rfind("\r\n", at) + 2;
    const std::size_t end = text.find("\r\n", at) + 2;
    const std::string row = text.substr(begin, end - begin);
    for (const char* bits : {"1", "34", "66"}) {
      std::string r = row;
      // The last character of row_end is the tab and the one before it is the "2", so size() - 2
      // points at the bit code. Replacing that one character may lengthen the row, as with "34".
      r.replace(at - begin + row_end.size() - 2, 1, bits);
      extra += r;
    }
  }
  text.insert(text.find("/\r\n"), extra);
  ResourceBundleWriter writer;
  const auto tables = screentables::test::BuiltHalftoneTables();
  if (tables.empty()) return nullptr;
  for (const auto& [id, table] : tables) {
    // Table 0 is the parameter text and is replaced by the extended one; the other tables are
    // packed as built.
    const std::vector<std::uint8_t> bytes = id == 0 ? std::vector<std::uint8_t>(text.begin(), text.end()) : table.bytes;
    writer.Add(kTableResourceType, TableResourceId(id), PackTable(bytes));
  }
  return ResourceBundle::FromBytes(writer.Bytes());
}

// An RGB row pair with flat areas, ramps and edges.
void Image(std::uint32_t seed, std::vector<std::uint8_t>* up, std::vector<std::uint8_t>* lo) {
  // The 24 bytes beyond the page give eight more pixels of input to the right of it.
  up->resize(kPageWidth * 3 + 24);
  lo->resize(up->size());
  for (std::size_t i = 0; i < up->size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    const std::size_t px = i / 3;
    // Regions are 8 pixels wide and repeat every 32: a flat colour, a ramp, noise, then a light
    // flat colour. In the noise the lower row is the inverse of the upper one; elsewhere it is 3
    // higher, up to 255.
    const int region = static_cast<int>(px / 8) % 4;
    const int c = static_cast<int>(i % 3);
    int v = region == 0 ? 60 + 40 * c : region == 1 ? static_cast<int>(px * 4 + c * 20) % 256
                                        : region == 2 ? static_cast<int>(seed >> 24) : 230 - c * 10;
    (*up)[i] = static_cast<std::uint8_t>(v);
    (*lo)[i] = static_cast<std::uint8_t>(region == 2 ? 255 - v : std::min(255, v + 3));
  }
}

class Band : public ::testing::Test {
 protected:
  void SetUp() override {
    tables_ = TablesForEveryOutputKind();
    ASSERT_TRUE(tables_);
    primary_.mediaIndex = 1;
    primary_.documentType = 6;
    output_.halftoneMethod = 3;
    output_.inkSet = 3;
    output_.horizontalResolution = 720;
    output_.verticalResolution = 720;
    output_.outputBits = 2;
    output_.pageWidth = kPageWidth;
    params_.primary = &primary_;
    // The parameters point at the fixture's own members, so a test may change output_ up to the
    // moment it calls Init.
    params_.output.output = &output_;
    params_.tables = tables_.get();
  }
  void TearDown() override {
    // A test that ends its handle itself sets handle_ to null, which keeps this from ending it
    // twice.
    if (handle_) {
      EXPECT_EQ(EndHalftone(handle_), 0);
    }
  }
  BlockEngine* Init() {
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value; callers assert on the returned engine instead.
    EXPECT_EQ(InitHalftone(&handle_, 1, &params_), 0);
    if (!handle_) return nullptr;
    auto* h = static_cast<HalftoneHandle*>(handle_);
    return static_cast<BlockEngine*>(h->engine_holder->engine);
  }

  std::unique_ptr<ResourceBundle> tables_;
  SourceDescription primary_{};
  OutputDescription output_{};
  InitParams params_{};
  NvhtHandle handle_ = nullptr;
};

TEST_F(Band, PlanesEqualTheModelForEveryOutputKind) {
  for (int kind : {2, 1, 34, 66}) {
    SCOPED_TRACE(kind);
    output_.outputBits = kind;
    BlockEngine* engine = Init();
    ASSERT_TRUE(engine);
    EXPECT_EQ(WorkSizeOf(handle_), WorkSize(static_cast<HalftoneHandle*>(handle_)->work_memory));
    const SeparationStage& sep = *engine->separation_stage;
    const ScreenStage& screen = *engine->screen_stage;
    const int n = 6;
    // The split kinds put out eight planes for six inks: 0 to 3 are inks 0 to 3, 4 and 5 are
    // second planes of inks 0 and 1, and 6 and 7 are inks 4 and 5.
    const bool split = kind == 34 || kind == 66;
    const int bits = kind == 1 ? 1 : 2;
    const int stride = kPageWidth * bits / 8;
    const int out_planes = n + (split ? 2 : 0);
    // Lives across the bands of a page, since each band carries on from the state the last one
    // left.
    Generator generator;
    for (int page = 0; page < 2; ++page) {
      for (int y = 0; y < 6; y += 2) {
        std::vector<std::uint8_t> up, lo;
        // The image depends on y alone, so both pages get the same rows.
        Image(static_cast<std::uint32_t>(y * 31 + 7), &up, &lo);
        std::vector<std::uint8_t> out0(static_cast<std::size_t>(stride * out_planes)), out1(out0.size());
        const HalftoneRowsIn in{{up.data(), lo.data()}, {nullptr, nullptr}};
        const HalftoneRowsOut out{{out0.data(), out1.data()}};
        ASSERT_EQ(HalftoneRows(handle_, &in, &out, stride, 0, kPageWidth, 0, 2, y), 0);

        // Separation: the band's seed, stepped once before the pairs.
        testing::SeparationModel model{sep.table, n,
                                       std::vector<std::vector<std::uint32_t>>(n, std::vector<std::uint32_t>(kPageWidth / 2)),
                                       std::vector<bool>(kPageWidth / 2), generator.Seed() * 17 - 1};
        model.Run(up, lo, testing::kOneToOne, 0, kPageWidth);
        for (int p = 0; p < n; ++p) {
          for (int b = 0; b < kPageWidth / 2; ++b) {
            // The engine's ink planes are checked before the pixels, so a separation error shows
            // up here and not as a wrong dot further on.
            ASSERT_EQ(PlaneRow(engine->ink_plane_buffer, p)[b], model.planes[p][b]) << "ink plane " << p << " block " << b;
          }
        }
        // Bit b % 32 of word b / 32 marks block b. The 32 blocks fill the first word and the
        // second stays zero.
        std::vector<std::uint32_t> bitmap(2);
        for (int b = 0; b < kPageWidth / 2; ++b) bitmap[b / 32] |= model.detail[b] ? 1u << (b % 32) : 0;
        // Screening: a copy of the generator, one seed per plane.
        Generator screening = generator;
        for (int p = 0; p < n; ++p) {
          const CompiledScreen& set = screen.screens.sets[screen.screens.plane_set[p]];
          const StartOffset o = screen.screens.start_offset[p];
          // The screen repeats every w pixels across and h lines down, a cell being 4 pixels by 2
          // lines.
          const std::int64_t w = 4 * set.cells_across, h = 2 * set.cell_rows;
          // Passing a whole screen width shifts the row, and passing a whole height shifts the
          // column. Take 4 cells across, 3 cell rows, column shift 8, offset (5, 0) and y = 8: w =
          // 16 and h = 6, so r = 8 gives cell row 1, col = 13 gives cell 3, and start is 1 * 4 + 3
          // = 7.
          const std::int64_t r = (o.x / w) * set.row_shift + o.y + y;
          const std::int64_t cell_row = ((r % h) & ~1) / 2;
          const std::int64_t col = ((o.y + y) / h) * set.column_shift + o.x;
          const auto start = static_cast<std::uint32_t>(cell_row * set.cells_across + (col % w) / 4);
          // Drawn once per ink, before the targets, so an ink's second plane shares the seed and
          // start of its first.
          const std::uint32_t seed = screening.Seed();
          std::vector<std::pair<int, bool>> targets = {{split && p >= 4 ? p + 2 : p, false}};
          if (split && p < 2) targets.push_back({4 + p, true});
          for (auto [plane, extra] : targets) {
            const testing::ScreeningModel pixels{&set, screen.curves.levels[p], model.planes[p].data(), bitmap.data(),
                                                 bits, extra, split && p < 2};
            for (int row = 0; row < 2; ++row) {
              const std::vector<int> expected = pixels.Pixels(seed, start, kPageWidth, row);
              // Planes lie one after another in the row buffer, each stride bytes long.
              const std::uint8_t* got = (row ? out1 : out0).data() + plane * stride;
              for (int x = 0; x < kPageWidth; ++x) {
                ASSERT_EQ(testing::PixelOf(got, x, bits), expected[x])
                    << "page " << page << " line " << y << " plane " << plane << " row " << row << " x " << x;
              }
            }
          }
        }
      }
      ASSERT_EQ(EndPage(handle_), 0);
      generator = Generator{};  // the page end puts the seed state back
    }
    EXPECT_EQ(EndHalftone(handle_), 0);
    // The next kind needs a new handle, because the settings are passed in at Init.
    handle_ = nullptr;
  }
}

TEST_F(Band, SamePageSameDotsAfterAPageEnd) {
  output_.horizontalScale = -1;
  output_.detail = 3;
  ASSERT_TRUE(Init());
  std::vector<std::uint8_t> up, lo;
  Image(5, &up, &lo);
  // The bytes added by resize are zero, so the rows go on in black after the first 72 pixels.
  up.resize(2 * kPageWidth * 3 + 24);
  lo.resize(up.size());
  std::vector<std::vector<std::uint8_t>> pages[2];
  for (auto& page : pages) {
    for (int y = 0; y < 8; y += 2) {
      std::vector<std::uint8_t> out0(16 * 6), out1(16 * 6);
      // Each band gets the same two rows, so a difference between bands comes from the line number
      // and the generator, not from the image.
      const HalftoneRowsIn in{{up.data(), lo.data()}, {nullptr, nullptr}};
      const HalftoneRowsOut out{{out0.data(), out1.data()}};
      ASSERT_EQ(HalftoneRows(handle_, &in, &out, 16, 0, kPageWidth, 0, 2, y), 0);
      page.push_back(out0);
      page.push_back(out1);
    }
    ASSERT_EQ(EndPage(handle_), 0);
  }
  EXPECT_EQ(pages[0], pages[1]);
  EXPECT_NE(pages[0][0], pages[0][2]);  // bands differ within a page
}

TEST_F(Band, WidthPhaseAndRowChecks) {
  output_.horizontalScale = 1;
  ASSERT_TRUE(Init());
  std::vector<std::uint8_t> up(kPageWidth * 3), lo(up.size()), out0(16 * 6), out1(16 * 6);
  const HalftoneRowsIn in{{up.data(), lo.data()}, {nullptr, nullptr}};
  const HalftoneRowsOut out{{out0.data(), out1.data()}};
  // Leaves out the lower row, which is accepted when one row is asked for and refused when two
  // are.
  const HalftoneRowsOut upper_only{{out0.data(), nullptr}};
  struct Case {
    const char* what;
    const HalftoneRowsOut* out;
    int phase, width, x, rows, rc;
  };
  // The cases share one handle and good calls follow refused ones, so a refusal must leave the
  // handle usable. At two bits a byte holds four pixels, which makes 3 the last valid phase. x 59
  // plus width 6 ends at 65, one past the 64-pixel page.
  const Case cases[] = {
      {"scale 1, width 5", &out, 0, 5, 0, 2, kNvhtBadRows},
      {"scale 1, width 6", &out, 0, 6, 0, 2, 0},
      {"phase 3", &out, 3, 6, 0, 2, 0},
      {"phase 4 with two bits", &out, 4, 6, 0, 2, kNvhtBadRows},
      {"one pixel past the page", &out, 0, 6, 59, 2, kNvhtMissing},
      {"one row, no lower row", &upper_only, 0, 6, 0, 1, 0},
      {"two rows, no lower row", &upper_only, 0, 6, 0, 2, kNvhtBadRows},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HalftoneRows(handle_, &in, c.out, 16, c.phase, c.width, c.x, c.rows, 0), c.rc) << c.what;
  }
}

TEST_F(Band, DetailStageRestoresBlackAndWhitePairs) {
  // Four inks (a black slot at plane 3) from input that already holds ink
  // amounts; the detail stage reads the rows as pairs of 3-byte pixels.
  output_.inkSet = 1;
  output_.inputKind = 8;
  output_.detail = 3;
  std::vector<std::uint8_t> up(4 * kPageWidth * 2, 128), lo(up.size(), 128);
  // Bytes 0 to 2 are the first pixel of pair 0 and bytes 3 to 5 the second; all else stays at the
  // middle value 128.
  for (int i = 0; i < 3; ++i) up[i] = 0, up[3 + i] = 255;  // column 0: black then white
  // Pair 1 starts at byte 6, two 3-byte pixels on.
  for (int i = 0; i < 3; ++i) lo[6 + i] = 255, lo[9 + i] = 0;  // column 1, lower row: white then black
  for (int scale : {-1, 0}) {
    SCOPED_TRACE(scale);
    output_.horizontalScale = scale;
    ASSERT_TRUE(Init());
    std::vector<std::uint8_t> out0(16 * 4, 0), out1(16 * 4, 0);
    const HalftoneRowsIn in{{up.data(), lo.data()}, {nullptr, nullptr}};
    const HalftoneRowsOut out{{out0.data(), out1.data()}};
    ASSERT_EQ(HalftoneRows(handle_, &in, &out, 16, 0, kPageWidth, 0, 2, 0), 0);
    for (int plane = 0; plane < 4; ++plane) {
      const int upper0 = testing::PixelOf(out0.data() + 16 * plane, 0, 2);
      const int lower1 = testing::PixelOf(out1.data() + 16 * plane, 1, 2);
      if (scale == -1) {
        // The black half of a pair must come out as a full dot of level 2 in the black slot, with
        // the other three inks left empty.
        EXPECT_EQ(upper0, plane == 3 ? 2 : 0) << plane;
        EXPECT_EQ(lower1, plane == 3 ? 2 : 0) << plane;
      }
    }
    // Left as screened with scale 0: the same band without the contrast.
    if (scale == 0) {
      std::vector<std::uint8_t> plain0(out0.size()), plain1(out1.size());
      const HalftoneRowsOut plain{{plain0.data(), plain1.data()}};
      // The page end puts the seed state back, so the repeated band can match the first one byte
      // for byte.
      ASSERT_EQ(EndPage(handle_), 0);
      ASSERT_EQ(HalftoneRows(handle_, &in, &plain, 16, 0, kPageWidth, 0, 2, 0), 0);
      EXPECT_EQ(plain0, out0);
    }
    EXPECT_EQ(EndHalftone(handle_), 0);
    handle_ = nullptr;
  }
}

}  // namespace
}  // namespace zel::dotscreen
