/*
 * Registers source bands with a 40 x 30 session, then checks how they are clipped, counted,
 * released and read back as RGB lines, and how the band writer puts them into an output buffer. A
 * test adds its bands first, then sets a region, asks for the first line and, if needed, for
 * further ones through the chain's function table. Band records point into the test's own pixel
 * buffer, so that buffer has to outlive the last read. The record list, with its band and chunk
 * counts, is the state that adding and releasing share.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/tests/chain_test_support.h"

namespace {

using namespace chaintest;

// Region corners are inclusive, so the last valid column is kW - 1 = 39 and the last valid row is
// kH - 1 = 29.
constexpr int32_t kW = 40, kH = 30;

// A started handle without enlargement: the chain is the reader and the
// band writer.
class EcReader : public EcChain {
 protected:
  // The checks make sure the chain's first stage is the band list itself. Line() depends on this,
  // because it drives the chain's first stage while the tests add bands to the reader.
  std::unique_ptr<Session> Start(uint32_t kind) {
    auto s = std::make_unique<Session>(Desc(kW, kH, kind), kH, 300, 0);
    EXPECT_EQ(EC_FAST_PATH, s->process_rc);
    EXPECT_NE(nullptr, s->handle->chain);
    EXPECT_EQ(s->handle->chain->first_stage, s->handle->band_list);
    return s;
  }
  // Released records stay linked in the list, so a head that is not in use counts as no band.
  static ECBandRecord* First(ECReader* r) { return r->head && r->head->in_use ? r->head : nullptr; }
  // Reads only the first line of the region, so y1 affects the region check but not the bytes
  // returned. Both corners are inclusive. The bytes are copied out, while ints receives the
  // pointer the chain hands out and should be read before the next reader call.
  static std::vector<uint8_t> Line(const Session& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                   int32_t** ints = nullptr) {
    ECChain* c = s.handle->chain;
    EXPECT_EQ(0, c->first_ops.set_region(c->first_stage, x0, y0, x1, y1));
    uint8_t* line = nullptr;
    EXPECT_EQ(0, c->first_ops.first_line(c->first_stage, &line, ints));
    // The region is x1 - x0 + 1 pixels wide and two padding pixels follow it, hence + 3. Columns 0
    // to 39 give 42 pixels, or 126 bytes.
    return std::vector<uint8_t>(line, line + (x1 - x0 + 3) * 3);
  }
};

TEST_F(EcReader, BandLeftOfTheImageIsClipped) {
  auto s = Start(1);
  std::vector<uint8_t> px(20 * 3 * 5);
  const ECImageDesc band = Desc(20, 5, 1);
  // Columns -10 to 9 are asked for, and only 0 to 9 lie on the image. The record must therefore
  // start at x 0 with width 10 and skip 10 pixels, or 30 bytes, of each source row.
  ASSERT_EQ(0, ECApi_AddBand(s->reader(), -10, 0, &band, px.data()));
  ECBandRecord* b = First(s->reader());
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(0, b->x);
  EXPECT_EQ(10, b->width);
  EXPECT_EQ(5, b->height);
  EXPECT_EQ(px.data() + 10 * 3, b->pixels);
  EXPECT_EQ(1, s->reader()->bands);
}

TEST_F(EcReader, BandsOutsideTheImageAreIgnored) {
  auto s = Start(1);
  std::vector<uint8_t> px(10 * 3 * 10);
  const ECImageDesc band = Desc(10, 10, 1);
  // The first four cases touch an image edge without overlapping it: a band of 10 rows at y = -10
  // ends in row -1. Such a band is a success that adds no record, not an error.
  struct Case {
    int32_t x, y;
  } cases[] = {{0, kH}, {0, -10}, {kW, 0}, {-10, 0}, {0, kH + 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(0, ECApi_AddBand(s->reader(), c.x, c.y, &band, px.data())) << c.x << "," << c.y;
    EXPECT_EQ(0, s->reader()->bands) << c.x << "," << c.y;
  }
  // One row inside is enough.
  EXPECT_EQ(0, ECApi_AddBand(s->reader(), 0, -9, &band, px.data()));
  // At y = -9 the band's last row falls on image row 0.
  EXPECT_EQ(1, s->reader()->bands);
}

TEST_F(EcReader, BandsThatCannotHoldTheirSizeAreRefused) {
  auto s = Start(4);
  std::vector<uint8_t> px(10 * 4 * 10);
  // Ten pixels of 4 bytes need 40 bytes a row. 39 is one byte short, and 30 would do only for
  // 3-byte pixels.
  struct Case {
    int32_t w, h, bytes_per_line;
  } cases[] = {{0, 10, 40}, {-3, 10, 40}, {10, 0, 40}, {10, -1, 40}, {10, 10, 39}, {10, 10, 30}};
  for (const Case& c : cases) {
    ECImageDesc band = Desc(c.w, c.h, 4);
    band.bytes_per_line = c.bytes_per_line;
    EXPECT_EQ(EC_ERR_REFUSED, ECApi_AddBand(s->reader(), 0, 0, &band, px.data())) << c.w << " " << c.h;
  }
  // Refused bands must leave the count untouched, otherwise the final count of 1 would not hold.
  EXPECT_EQ(0, s->reader()->bands);
  const ECImageDesc ok = Desc(10, 10, 4);
  EXPECT_EQ(EC_ERR_NULL_POINTER, ECApi_AddBand(s->reader(), 0, 0, &ok, nullptr));
  EXPECT_EQ(EC_ERR_NULL_POINTER, ECApi_AddBand(nullptr, 0, 0, &ok, px.data()));
  EXPECT_EQ(0, ECApi_AddBand(s->reader(), 0, 0, &ok, px.data()));
  EXPECT_EQ(1, s->reader()->bands);
}

TEST_F(EcReader, The257thBandTakesASecondChunkAndReleasedRecordsComeBack) {
  auto s = Start(1);
  std::vector<uint8_t> px(3);
  const ECImageDesc band = Desc(1, 1, 1);
  // Fills the first chunk exactly. The positions walk along the rows, so i = 255 lands on column
  // 15, row 6. All the bands can share one 3-byte pixel because records only point at it.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(0, ECApi_AddBand(s->reader(), i % kW, (i / kW) % kH, &band, px.data()));
  EXPECT_EQ(1, s->reader()->chunks);
  ASSERT_EQ(0, ECApi_AddBand(s->reader(), 0, 0, &band, px.data()));
  EXPECT_EQ(2, s->reader()->chunks);
  EXPECT_EQ(257, s->reader()->bands);
  // The corner given is inclusive, so the last column and row cover the whole image and every band
  // goes.
  EXPECT_EQ(0, ECBand_ReleaseWithin(s->reader(), kW - 1, kH - 1));
  EXPECT_EQ(0, s->reader()->bands);
  // Releasing clears records in place: they stay linked, with the pixel pointer reset so that none
  // refers to a buffer the caller may free.
  for (ECBandRecord* b = s->reader()->head; b; b = b->next) {
    ASSERT_EQ(0, b->in_use);
    ASSERT_EQ(nullptr, b->pixels);
  }
  // Two chunks hold 512 records, so 300 new bands must fit into the released ones without a third
  // chunk.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(0, ECApi_AddBand(s->reader(), 0, 0, &band, px.data()));
  EXPECT_EQ(2, s->reader()->chunks);
  EXPECT_EQ(300, s->reader()->bands);
}

TEST_F(EcReader, ARowWithoutBandIsWhite) {
  auto s = Start(1);
  std::vector<uint8_t> px(kW * 3 * 5, 7);
  const ECImageDesc band = Desc(kW, 5, 1);
  ASSERT_EQ(0, ECApi_AddBand(s->reader(), 0, 0, &band, px.data()));
  ASSERT_EQ(0, ECApi_AddBand(s->reader(), 0, 20, &band, px.data()));
  // The bands cover rows 0 to 4 and 20 to 24, so row 10 has no source. The loop also runs over the
  // two padding pixels, which must be white too.
  for (uint8_t v : Line(*s, 0, 10, kW - 1, 12)) ASSERT_EQ(255, v);
  for (uint8_t v : Line(*s, 3, 4, 9, 4)) ASSERT_EQ(7, v);
  // A band covering half the row leaves the other half white.
  ASSERT_EQ(0, ECApi_AddBand(s->reader(), 15, 10, &band, px.data()));
  const auto mixed = Line(*s, 10, 10, 30, 10);
  // Pixel i is column 10 + i. Columns 10 to 14 lie left of the band and stay white, and 15 to 30
  // come from it.
  for (int i = 0; i < 21; ++i) ASSERT_EQ(i < 5 ? 255 : 7, mixed[i * 3]) << i;
}

TEST_F(EcReader, ReleasingKeepsBandsReachingBelowTheRow) {
  auto s = Start(1);
  std::vector<uint8_t> px(kW * 3 * 10, 9);
  const ECImageDesc band = Desc(kW, 10, 1);
  for (int32_t y : {0, 10, 20}) ASSERT_EQ(0, ECApi_AddBand(s->reader(), 0, y, &band, px.data()));
  // Not wholly inside: the bands are full width.
  EXPECT_EQ(0, ECBand_ReleaseWithin(s->reader(), kW - 2, kH - 1));
  EXPECT_EQ(3, s->reader()->bands);
  // The bands end in rows 9, 19 and 29. Only the first ends at or above row 15, so the one
  // covering rows 10 to 19 stays even though it has started.
  EXPECT_EQ(0, ECBand_ReleaseWithin(s->reader(), kW - 1, 15));
  EXPECT_EQ(2, s->reader()->bands);
  for (uint8_t v : Line(*s, 0, 0, kW - 1, 0)) ASSERT_EQ(255, v);
  for (uint8_t v : Line(*s, 0, 10, kW - 1, 10)) ASSERT_EQ(9, v);
  // Through the engine's call, with its checks.
  EXPECT_EQ(0, ECApi_SetRegion(s->handle, 0, 0, kW - 1, 19));
  EXPECT_EQ(1, s->reader()->bands);
  EXPECT_EQ(0, ECApi_SetRegion(s->handle, 0, 0, kW - 1, kH - 1));
  EXPECT_EQ(0, s->reader()->bands);
}

TEST_F(EcReader, RowsOfBottomUpAndCutBandsComeFromTheirStoredPlace) {
  for (uint32_t kind : {1u | EC_KIND_BOTTOM_UP, 8u | EC_KIND_BOTTOM_UP, 2u}) {
    auto s = Start(kind);
    const int32_t bytes = BytesOf(kind);
    // Ten rows from row 25 (five below the image) or from row -3.
    const int32_t y = (kind & EC_KIND_BOTTOM_UP) ? 25 : -3;
    const ECImageDesc band = Desc(kW, 10, kind);
    std::vector<uint8_t> px(static_cast<size_t>(band.bytes_per_line) * 10);
    // Each byte encodes its stored row and its offset in the pixel, at most 9 * 10 + 3 = 93, so a
    // wrong row or channel shows at once. The value does not depend on x, which lets the first
    // pixel stand for the whole row.
    for (int32_t stored = 0; stored < 10; ++stored)
      for (int32_t x = 0; x < kW; ++x)
        for (int b = 0; b < bytes; ++b) px[stored * band.bytes_per_line + x * bytes + b] = static_cast<uint8_t>(stored * 10 + b);
    ASSERT_EQ(0, ECApi_AddBand(s->reader(), 0, y, &band, px.data()));
    int32_t pos[3];
    Positions(kind, pos);
    // Only the rows on the image can be read: 25 to 29 for the bottom-up bands, 0 to 6 for the
    // top-down one.
    const int32_t first = std::max(y, 0), last = std::min(y + 9, kH - 1);
    for (int32_t row = first; row <= last; ++row) {
      const int32_t in_band = row - y;
      // A bottom-up band stores its top row last. Image row 27 is row 2 of the band at y = 25, so
      // it comes from stored row 7. Clipping must not shift this count, which runs over all 10
      // rows.
      const int32_t stored = (kind & EC_KIND_BOTTOM_UP) ? 9 - in_band : in_band;
      const auto line = Line(*s, 0, row, kW - 1, row);
      for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(stored * 10 + pos[ch], line[ch]) << kind << " row " << row;
    }
  }
}

TEST_F(EcReader, LinesCarryTwoPaddingPixelsAndIntegerForms) {
  auto s = Start(2);
  const ECImageDesc band = Desc(kW, kH, 2);
  std::vector<uint8_t> px(static_cast<size_t>(band.bytes_per_line) * kH);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 31 + 7);
  ASSERT_EQ(0, ECApi_AddBand(s->reader(), 0, 0, &band, px.data()));
  int32_t* ints = nullptr;
  // Columns 30 to 39 give n = 10 pixels, and the returned line holds 12 with the padding.
  const auto line = Line(*s, 30, 5, kW - 1, 5, &ints);
  ASSERT_NE(nullptr, ints);
  const int32_t n = kW - 30;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* src = px.data() + 5 * band.bytes_per_line + (30 + i) * 3;
    ASSERT_EQ(src[2], line[3 * i]);  // B, G, R in the source
    ASSERT_EQ(src[1], line[3 * i + 1]);
    ASSERT_EQ(src[0], line[3 * i + 2]);
  }
  // Both padding pixels repeat the last real pixel.
  for (int p = 0; p < 2; ++p)
    for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(line[3 * (n - 1) + ch], line[3 * (n + p) + ch]);
  for (int32_t i = 0; i < n + 2; ++i) {
    const int32_t r = line[3 * i], g = line[3 * i + 1], b = line[3 * i + 2];
    // The weights add up to 128, so the shift by 7 keeps y within 0 to 255. A grey pixel gives y
    // equal to its own value and two zero differences. The padding pixels need these integer forms
    // as well.
    const int32_t y = (38 * r + 76 * g + 14 * b) >> 7;
    ASSERT_EQ(y, ints[3 * i]);
    ASSERT_EQ(r - y, ints[3 * i + 1]);
    ASSERT_EQ(b - y, ints[3 * i + 2]);
  }
}

TEST_F(EcReader, NextLinePastTheRegionKeepsTheLastRow) {
  auto s = Start(1);
  const ECImageDesc band = Desc(kW, kH, 1);
  std::vector<uint8_t> px(static_cast<size_t>(band.bytes_per_line) * kH);
  // Each row is filled with its own number, so the first byte of a line tells which row was read.
  for (int32_t y = 0; y < kH; ++y) std::memset(px.data() + y * band.bytes_per_line, y, band.bytes_per_line);
  ASSERT_EQ(0, ECApi_AddBand(s->reader(), 0, 0, &band, px.data()));
  ECChain* c = s->handle->chain;
  ASSERT_EQ(0, c->first_ops.set_region(c->first_stage, 0, 27, 5, 28));
  uint8_t* line = nullptr;
  ASSERT_EQ(0, c->first_ops.first_line(c->first_stage, &line, nullptr));
  EXPECT_EQ(27, line[0]);
  // The first call moves from row 27 to 28. The other two have no row left, yet they succeed and
  // deliver row 28 again.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(0, c->first_ops.next_line(c->first_stage, &line, nullptr));
    EXPECT_EQ(28, line[0]);
  }
  // A region beyond the image is refused, not read.
  EXPECT_EQ(EC_ERR_REFUSED, c->first_ops.set_region(c->first_stage, 0, 0, kW, 3));
  // A region whose right column lies before its left one is refused as well.
  EXPECT_EQ(EC_ERR_REFUSED, c->first_ops.set_region(c->first_stage, 5, 0, 4, 3));
}

TEST_F(EcReader, WriterStoresRgbAtTheTargetPositions) {
  for (uint32_t kind : {1u, 2u, 4u | EC_KIND_BOTTOM_UP, 8u}) {
    auto s = Start(kind);
    const ECImageDesc source = Desc(kW, kH, kind);
    const zoomref::Image img = RandomRgb(kW, kH, kind);
    const auto px = Store(img, source);
    ASSERT_EQ(0, ECApi_AddBand(s->reader(), 0, 0, &source, px.data()));
    // A band reaching 5 columns left of the image and 3 rows below it.
    const ECImageDesc band = Desc(20, 13, kind, 2);
    std::vector<uint8_t> out(static_cast<size_t>(band.bytes_per_line) * 13, 0xC3);
    // The band covers columns -5 to 14 and rows 20 to 32, so it overhangs the image on two sides.
    // The 0xC3 fill shows which bytes the writer left alone.
    ASSERT_EQ(0, s->Output(band, out.data(), -5, kH - 10));
    int32_t pos[3];
    Positions(kind, pos);
    const int32_t bytes = BytesOf(kind);
    for (int32_t r = 0; r < 13; ++r) {
      const int32_t stored = (kind & EC_KIND_BOTTOM_UP) ? 12 - r : r;
      const uint8_t* row = out.data() + stored * band.bytes_per_line;
      for (int32_t c = 0; c < 20; ++c) {
        const int32_t x = c - 5, y = kH - 10 + r;
        for (int b = 0; b < bytes; ++b) {
          // Finds the channel stored at byte b. It stays -1 for a byte that holds none, such as
          // the fourth of a 4-byte pixel, and the writer must leave that byte as it was.
          int ch = -1;
          for (int k = 0; k < 3; ++k)
            if (pos[k] == b) ch = k;
          const bool on_image = x >= 0 && y < kH;
          const uint8_t want = on_image && ch >= 0 ? img.px[(y * kW + x) * 3 + ch] : 0xC3;
          ASSERT_EQ(want, row[c * bytes + b]) << kind << " r " << r << " c " << c << " b " << b;
        }
      }
    }
  }
}

TEST_F(EcReader, BandOutputOutsideTheImageProducesNothing) {
  auto s = Start(1);
  const ECImageDesc source = Desc(kW, kH, 1);
  std::vector<uint8_t> px(static_cast<size_t>(source.bytes_per_line) * kH, 1);
  ASSERT_EQ(0, ECApi_AddBand(s->reader(), 0, 0, &source, px.data()));
  const ECImageDesc band = Desc(8, 8, 1);
  std::vector<uint8_t> out(static_cast<size_t>(band.bytes_per_line) * 8, 0xC3);
  struct Case {
    int32_t x, y;
  } cases[] = {{kW, 0}, {0, kH}, {-8, 0}, {0, -8}, {kW + 1000, kH + 1000}};
  // Unlike adding a source band, asking for output wholly outside the image is an error.
  for (const Case& c : cases) EXPECT_EQ(EC_ERR_REFUSED, s->Output(band, out.data(), c.x, c.y)) << c.x << "," << c.y;
  ECImageDesc bad = band;
  bad.height = 0;
  EXPECT_EQ(EC_ERR_REFUSED, s->Output(bad, out.data(), 0, 0));
  bad = band;
  // Eight pixels of 3 bytes need 24 bytes a row, so 23 is refused.
  bad.bytes_per_line = 8 * 3 - 1;
  EXPECT_EQ(EC_ERR_REFUSED, s->Output(bad, out.data(), 0, 0));
  for (uint8_t v : out) ASSERT_EQ(0xC3, v);
  EXPECT_EQ(EC_ERR_NULL_POINTER, s->Output(band, nullptr, 0, 0));
}

}  // namespace

namespace {

using namespace chaintest;

// With colour-space conversion on and correction off, each copied run goes
// through the handle's converters; white fill does not.
TEST_F(EcReader, CopiedRunsAreConvertedWithoutCorrection) {
  ECEngineSteps steps = ECApi_DefaultEngineSteps();
  // Static, so that the lambda can count without a capture. With a capture it could not become a
  // plain function pointer.
  static int runs = 0;
  steps.convert_run = [](ECHandle*, uint8_t* rgb, int32_t pixels) {
    ++runs;
    // Inverting turns 40 into 215 and would turn white into 0, so a converted white fill could not
    // go unnoticed.
    for (int32_t i = 0; i < 3 * pixels; ++i) rgb[i] = static_cast<uint8_t>(255 - rgb[i]);
    return 0;
  };
  ECApi_SetEngineSteps(&steps);
  auto s = Start(1);
  const ECImageDesc band = Desc(10, kH, 1);
  std::vector<uint8_t> px(static_cast<size_t>(band.bytes_per_line) * kH, 40);
  ASSERT_EQ(0, ECApi_AddBand(s->reader(), 5, 0, &band, px.data()));
  for (int32_t correction : {0, 1}) {
    // The switches are set on the started handle, so they must take effect at the next line read.
    s->handle->convert_on = 1;
    s->handle->correction_on = correction;
    runs = 0;
    const auto line = Line(*s, 0, 3, 19, 3);
    for (int32_t x = 0; x < 20; ++x) {
      const bool in_band = x >= 5 && x < 15;
      const int want = in_band ? (correction ? 40 : 215) : 255;
      ASSERT_EQ(want, line[3 * x]) << correction << " " << x;
    }
    // The band gives one unbroken run, columns 5 to 14, so one line means one conversion. With
    // correction on, the reader leaves the pixels as they are.
    EXPECT_EQ(correction ? 0 : 1, runs);
  }
}

}  // namespace
