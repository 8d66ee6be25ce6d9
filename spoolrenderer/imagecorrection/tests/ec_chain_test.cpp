/*
 * Checks that enlarging an image piece by piece gives the same bytes as enlarging it in one go.
 * Source rows go in through ECApi_AddBand and enlarged rows come back through Session::Output. The
 * parameterised test first ties a whole-image run to the reference enlargement, then uses that run
 * as the expected bytes for output bands and tiles. The random test compares odd rectangles with a
 * whole-image run in the same way. The source rows an output piece needs must be registered before
 * Output is called for it, and may be given up through ECApi_SetRegion once later pieces no longer
 * need them.
 */
#include "spoolrenderer/imagecorrection/ec_chain.h"

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/ec_api.h"
#include "spoolrenderer/imagecorrection/tests/chain_test_support.h"
#include "spoolrenderer/imagecorrection/zoom/tests/zoom_reference.h"

namespace {

using namespace chaintest;

// --- The whole road: source bands in, enlarged bands out. ---

struct RoadCase {
  int factor;
  uint32_t kind;
  bool bottom_up;
};

class EcChainRoad : public EcChain, public ::testing::WithParamInterface<RoadCase> {};

// Built on first use and shared by the parameterised cases. The height of 800 is also written into
// Sampled, which picks the last three rows by y >= 797, so the two must change together.
const zoomref::Image& Photo() {
  static const zoomref::Image img = RandomRgb(1200, 800, 93);
  return img;
}

// The reference is made for the edge rows and every 13th source row.
bool Sampled(int32_t y) { return y < 3 || y >= 797 || y % 13 == 0; }

// Makes the reference once per factor and keeps it for the other kinds and row orders. Handing out
// a reference is sound because std::map does not move its elements when another factor is
// inserted.
const zoomref::Image& Enlarged(int factor) {
  static std::map<int, zoomref::Image> cache;
  auto it = cache.find(factor);
  if (it == cache.end()) it = cache.emplace(factor, zoomref::Enlarge(Photo(), factor, 0, Sampled)).first;
  return it->second;
}

// Registers the 64-row source bands that start below `from` and cover up to
// row `upto`.
void AddBands(const Session& s, const ECImageDesc& source, const std::vector<uint8_t>& pixels, int32_t& next_row,
              int32_t upto) {
  // next_row belongs to the caller and carries the progress from call to call, so a band is
  // registered once. With 800 rows the last of the 13 bands has 800 - 768 = 32 rows. A failed
  // ASSERT leaves this helper but not the test that called it.
  while (next_row < source.height && next_row <= upto) {
    const int32_t h = std::min(64, source.height - next_row);
    ECImageDesc band = source;
    band.height = h;
    // Bottom-up images store their last row first, so a band's memory starts at its lowest row.
    // For rows 0 to 63 of 800 that is stored row 800 - 0 - 64 = 736. The band keeps the source's
    // bytes_per_line, which makes it a window into the same buffer.
    const int32_t stored = (source.kind & EC_KIND_BOTTOM_UP) ? source.height - next_row - h : next_row;
    ASSERT_EQ(0, ECApi_AddBand(s.reader(), 0, next_row, &band, pixels.data() + static_cast<size_t>(stored) * source.bytes_per_line));
    next_row += h;
  }
}

TEST_P(EcChainRoad, BandsAndTilesEqualTheWholeImage) {
  const RoadCase c = GetParam();
  const zoomref::Image& photo = Photo();
  const uint32_t kind = c.kind | (c.bottom_up ? EC_KIND_BOTTOM_UP : 0);
  const ECImageDesc source = Desc(1200, 800, kind, 5);
  const std::vector<uint8_t> pixels = Store(photo, source);
  // 100 dpi on a 720 dpi page, or on a 300 dpi page.
  const int32_t dpi = c.factor == 3 ? 720 : 300;
  // The page height asks for more than the chain gives: 800 * 720 / 100 = 5760 rows is 7.2 times
  // the source but factor 3 is expected, and 2400 rows is 3 times the source but factor 2 is
  // expected.
  const int32_t target_height = 800 * dpi / 100;
  // Source rows above the next output band that must stay registered: one for factor 2, two for
  // factor 3. It feeds the release step below.
  const int32_t margin = c.factor == 2 ? 1 : 2;

  // One whole-image band.
  Session whole(source, target_height, dpi);
  ASSERT_EQ(0, whole.process_rc);
  ASSERT_EQ(c.factor, whole.factor);
  const int32_t W = whole.target.width, H = whole.target.height;
  if (c.factor == 3) {
    EXPECT_EQ(3600, W);
    EXPECT_EQ(2400, H);
  } else {
    // Factor 2 gives 2n - 1 pixels, so 1200 x 800 becomes 2399 x 1599, while factor 3 gives the
    // full 3n.
    EXPECT_EQ(2399, W);
    EXPECT_EQ(1599, H);
  }
  ECImageDesc full = Desc(W, H, kind);
  std::vector<uint8_t> expected(static_cast<size_t>(full.bytes_per_line) * H, 0xEE);
  {
    ECImageDesc one = source;
    ASSERT_EQ(0, ECApi_AddBand(whole.reader(), 0, 0, &one, pixels.data()));
    ASSERT_EQ(0, whole.Output(full, expected.data(), 0, 0));
  }
  // It is the reference enlargement, with the fourth byte cleared.
  {
    const zoomref::Image& ref = Enlarged(c.factor);
    ASSERT_EQ(W, ref.width);
    ASSERT_EQ(H, ref.height);
    std::vector<uint8_t> laid = Store(ref, full);
    const int32_t bytes = BytesOf(kind);
    if (bytes == 4) {
      int32_t pos[3];
      Positions(kind, pos);
      // The byte offsets 0, 1, 2 and 3 add up to 6, so taking away the three colour offsets leaves
      // the unused one. Colours at 2, 1 and 0 give 6 - 3 = 3.
      const int32_t spare = 6 - pos[0] - pos[1] - pos[2];
      for (size_t i = 0; i < laid.size(); i += 4) laid[i + spare] = 0;
    }
    for (int32_t y = 0; y < H; ++y) {
      // The reference holds valid rows just where Sampled accepted the source row, so an output
      // row is mapped back first: with factor 2, output row 5 belongs to source row 2.
      if (!Sampled(y / c.factor)) continue;
      const size_t stored = static_cast<size_t>(c.bottom_up ? H - 1 - y : y) * full.bytes_per_line;
      for (int32_t i = 0; i < full.bytes_per_line; ++i)
        ASSERT_EQ(laid[stored + i], expected[stored + i]) << "row " << y << " byte " << i;
    }
  }

  // Bands of 64 and 100 rows, source bands added as needed and released above.
  for (int32_t band_rows : {64, 100}) {
    Session s(source, target_height, dpi);
    ASSERT_EQ(0, s.process_rc);
    int32_t next_source = 0;
    int32_t most_bands = 0;
    for (int32_t y = 0; y < H; y += band_rows) {
      // Registers source rows up to three below the one under the band's last row. With factor 2,
      // y = 0 and 64 rows this is 63 / 2 + 3 = 34, which the first 64-row source band already
      // covers.
      AddBands(s, source, pixels, next_source, std::min(source.height - 1, (y + band_rows - 1) / c.factor + 3));
      most_bands = std::max(most_bands, s.reader()->bands);
      ECImageDesc band = Desc(W, band_rows, kind, 3);
      std::vector<uint8_t> out(static_cast<size_t>(band.bytes_per_line) * band_rows, 0xEE);
      ASSERT_EQ(0, s.Output(band, out.data(), 0, y));
      // The last band may hang over the end of the image. For H = 2400 and 64 rows it starts at
      // 2368 and has 32 image rows. In a bottom-up band the image rows are still counted from the
      // band's far end, hence band_rows - 1 - r.
      const int32_t rows = std::min(band_rows, H - y);
      for (int32_t r = 0; r < rows; ++r) {
        const int32_t stored = c.bottom_up ? band_rows - 1 - r : r;
        const int32_t whole_stored = c.bottom_up ? H - 1 - (y + r) : y + r;
        ASSERT_EQ(0, std::memcmp(out.data() + static_cast<size_t>(stored) * band.bytes_per_line,
                                 expected.data() + static_cast<size_t>(whole_stored) * full.bytes_per_line,
                                 static_cast<size_t>(full.bytes_per_line)))
            << "band rows " << band_rows << " row " << y + r;
      }
      // Last source row that later bands can do without. After the first 64 rows with factor 2 it
      // is 32 - 1 - 1 = 30: the next band starts at source row 32 and still has row 31 above it. A
      // negative result means there is nothing to release yet.
      const int32_t done = (y + band_rows) / c.factor - margin - 1;
      if (done >= 0) {
        ASSERT_EQ(0, ECApi_SetRegion(s.handle, 0, 0, source.width - 1, done));
      }
    }
    // Source bands were released on the way: never all 13 held at once.
    EXPECT_LT(most_bands, 8) << band_rows;
  }

  // Odd-sized tiles over the whole output.
  {
    Session s(source, target_height, dpi);
    ASSERT_EQ(0, s.process_rc);
    int32_t next_source = 0;
    AddBands(s, source, pixels, next_source, source.height - 1);
    const int32_t bytes = BytesOf(kind);
    // The tile size does not divide the output, so the right and bottom tiles are smaller: for
    // 3600 x 2400 the last column is 668 wide and the last row 138 high. No source is released
    // here, because tiles of one row go back to the same source rows.
    for (int32_t ty = 0; ty < H; ty += 377)
      for (int32_t tx = 0; tx < W; tx += 733) {
        const int32_t tw = std::min(733, W - tx), th = std::min(377, H - ty);
        ECImageDesc tile = Desc(tw, th, kind, 1);
        std::vector<uint8_t> out(static_cast<size_t>(tile.bytes_per_line) * th, 0xEE);
        ASSERT_EQ(0, s.Output(tile, out.data(), tx, ty));
        for (int32_t r = 0; r < th; ++r) {
          const int32_t stored = c.bottom_up ? th - 1 - r : r;
          const int32_t whole_stored = c.bottom_up ? H - 1 - (ty + r) : ty + r;
          ASSERT_EQ(0, std::memcmp(out.data() + static_cast<size_t>(stored) * tile.bytes_per_line,
                                   expected.data() + static_cast<size_t>(whole_stored) * full.bytes_per_line +
                                       static_cast<size_t>(tx) * bytes,
                                   static_cast<size_t>(tw) * bytes))
              << "tile " << tx << "," << ty << " row " << r;
        }
      }
  }
}

std::vector<RoadCase> RoadCases() {
  std::vector<RoadCase> cases;
  for (int f : {2, 3})
    for (uint32_t k : {1u, 2u, 4u, 8u})
      for (bool bu : {false, true}) cases.push_back({f, k, bu});
  return cases;
}

// The generated names, such as f2_kind1_up, must be unique and may hold just letters, digits and
// underscores, or GoogleTest rejects them.
INSTANTIATE_TEST_SUITE_P(FactorsKindsOrders, EcChainRoad, ::testing::ValuesIn(RoadCases()),
                         [](const ::testing::TestParamInfo<RoadCase>& info) {
                           return "f" + std::to_string(info.param.factor) + "_kind" +
                                  std::to_string(info.param.kind) + (info.param.bottom_up ? "_up" : "_down");
                         });

}  // namespace

namespace {

using namespace chaintest;

// Bands of any position and size, over source bands of random shapes: the
// part on the image equals the whole image, the rest of the band is left
// alone, and a band wholly off the image is refused.
TEST_F(EcChain, RandomBandsOverRandomSourceBands) {
  std::mt19937 rng(4242);
  for (int factor : {2, 3})
    for (uint32_t kind : {1u, 8u | EC_KIND_BOTTOM_UP}) {
      const ECImageDesc source = Desc(53, 41, kind, 2);
      const auto pixels = Store(RandomRgb(53, 41, factor + kind), source);
      const int32_t dpi = factor == 3 ? 720 : 300;
      Session whole(source, 41 * dpi / 100, dpi);
      ASSERT_EQ(0, whole.process_rc);
      ASSERT_EQ(0, ECApi_AddBand(whole.reader(), 0, 0, &source, pixels.data()));
      const int32_t W = whole.target.width, H = whole.target.height;
      const int32_t bytes = BytesOf(kind);
      const ECImageDesc full = Desc(W, H, kind);
      std::vector<uint8_t> expected(static_cast<size_t>(full.bytes_per_line) * H);
      ASSERT_EQ(0, whole.Output(full, expected.data(), 0, 0));

      Session s(source, 41 * dpi / 100, dpi);
      ASSERT_EQ(0, s.process_rc);
      // Source bands: random heights and widths, some reaching off the image.
      for (int32_t y = -5; y < source.height;) {
        const int32_t h = 1 + static_cast<int32_t>(rng() % 12);
        for (int32_t x = -7; x < source.width;) {
          const int32_t w = 1 + static_cast<int32_t>(rng() % 30);
          // The band's own pixels: a window of the stored image, or white
          // where it lies off the image.
          ECImageDesc band = Desc(w, h, kind);
          std::vector<uint8_t> own(static_cast<size_t>(band.bytes_per_line) * h, 0);
          for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c) {
              const int32_t sx = x + c, sy = y + r;
              if (sx < 0 || sy < 0 || sx >= source.width || sy >= source.height) continue;
              const int32_t stored = (kind & EC_KIND_BOTTOM_UP) ? h - 1 - r : r;
              const int32_t whole_stored = (kind & EC_KIND_BOTTOM_UP) ? source.height - 1 - sy : sy;
              std::memcpy(own.data() + stored * band.bytes_per_line + c * bytes,
                          pixels.data() + whole_stored * source.bytes_per_line + sx * bytes, bytes);
            }
          // keep_ holds the pixels until the outputs of s are made. Moving a vector hands over its
          // heap block, so the addresses given to ECApi_AddBand stay valid while keep_ grows.
          keep_.push_back(std::move(own));
          ASSERT_EQ(0, ECApi_AddBand(s.reader(), x, y, &band, keep_.back().data()));
          x += w;
        }
        y += h;
      }
      for (int n = 0; n < 150; ++n) {
        const int32_t x = static_cast<int32_t>(rng() % (W + 100)) - 50;
        const int32_t y = static_cast<int32_t>(rng() % (H + 100)) - 50;
        const int32_t w = 1 + static_cast<int32_t>(rng() % 70), h = 1 + static_cast<int32_t>(rng() % 70);
        const ECImageDesc band = Desc(w, h, kind, 3);
        std::vector<uint8_t> out(static_cast<size_t>(band.bytes_per_line) * h, 0xA5);
        // Half-open overlap test: a band at x = -20 with w = 20 ends at 0 and touches no image
        // column, so Output must refuse it.
        const bool meets = x < W && y < H && x + w > 0 && y + h > 0;
        ASSERT_EQ(meets ? 0 : EC_ERR_REFUSED, s.Output(band, out.data(), x, y)) << x << "," << y << " " << w << "x" << h;
        for (int32_t r = 0; r < h; ++r)
          for (int32_t c = 0; c < w; ++c) {
            const int32_t ox = x + c, oy = y + r;
            const int32_t stored = (kind & EC_KIND_BOTTOM_UP) ? h - 1 - r : r;
            const uint8_t* got = out.data() + stored * band.bytes_per_line + c * bytes;
            const bool on = ox >= 0 && oy >= 0 && ox < W && oy < H;
            for (int b = 0; b < bytes; ++b) {
              // The fill value is expected for pixels off the image. For a refused band that is
              // the whole rectangle, so this also proves that a refusal writes no pixel.
              uint8_t want = 0xA5;
              if (on) {
                const int32_t whole_stored = (kind & EC_KIND_BOTTOM_UP) ? H - 1 - oy : oy;
                want = expected[static_cast<size_t>(whole_stored) * full.bytes_per_line + ox * bytes + b];
              }
              ASSERT_EQ(want, got[b]) << "factor " << factor << " kind " << kind << " band " << x << "," << y << " " << w << "x" << h << " pixel " << ox << ","
                                      << oy;
            }
          }
      }
      keep_.clear();
    }
}

}  // namespace
