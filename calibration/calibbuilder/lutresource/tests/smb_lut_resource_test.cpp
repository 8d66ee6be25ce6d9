// Dot LUT resources of versions 3, 4 and 5: built byte by byte, and the
// version-5 tables of ScreenTables, plain and from the staged bundle.
#include "calibration/calibbuilder/lutresource/smb_lut_resource_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calibration/calibbuilder/lutresource/resource_decompressor.h"
#include "platform/resource_bundle.h"
#include "printdata/dotscreen/tables/table_source.h"
#include "printdata/screentables/screen_tables.h"
#include "testsupport/temp_root.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds little-endian test images. The append calls return the writer so that fields can be
// chained in file order, while Set16 and Set32 overwrite places already written, for offsets that
// become known later. They do not grow the buffer.
class Writer {
 public:
  Writer& U8(std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  // U8 keeps the low byte alone, so the shifts are enough to split a value: U32(0x01020304)
  // appends 04 03 02 01.
  Writer& U16(std::uint32_t v) { return U8(v).U8(v >> 8); }
  Writer& U32(std::uint32_t v) { return U16(v).U16(v >> 16); }
  Writer& Zeros(std::size_t n) {
    b.resize(b.size() + n, 0);
    return *this;
  }
  void Set16(std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void Set32(std::size_t at, std::uint32_t v) {
    Set16(at, v);
    Set16(at + 2, v >> 16);
  }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(b.size()); }
  Bytes b;
};

// Writes the 12 bytes that the versions share: a zero word, which Version5 later replaces by the
// total length, four signature bytes at 4 and the version at 8.
Writer Head(std::uint32_t version) {
  Writer w;
  w.U32(0).U8(0xFB).U8(0x69).U8(0xF7).U8(0xDC).U32(version);
  return w;
}

struct Parsed {
  int code;
  std::unique_ptr<SmbLutResource> resource;
};

// The engine dies on return and the input is often a temporary, so the tests can read the resource
// afterwards only because it holds its own data.
Parsed Parse(const Bytes& b) {
  std::unique_ptr<SmbLutResourceParserEngine> engine;
  std::unique_ptr<SmbLutResource> result;
  const int code = ParseSmbLutResource(b.data(), static_cast<std::uint32_t>(b.size()), &engine, &result);
  if (code == 0) {
    EXPECT_NE(engine, nullptr);
  }
  return {code, std::move(result)};
}

// Gives null when the resource belongs to another version's class. The pointer is borrowed from p
// and must be fetched again after p is assigned.
template <typename T>
T* As(const Parsed& p) {
  return dynamic_cast<T*>(p.resource.get());
}

// The decimal digits name the place: ink 1, dot 2, level 3 is 1203, so a swapped index shows in
// the value as long as dots stay below 10 and levels below 100.
std::uint16_t Quantity(int ink, int dot, int level) { return static_cast<std::uint16_t>(1000 * ink + 100 * dot + level); }

TEST(DotLutResource, RecognisesTheSignatureAndVersion) {
  Bytes b = Head(3).b;
  int flag = -1;
  EXPECT_EQ(IsSmbLutResource(b.data(), 12, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(IsSmbLutResource(b.data(), 7, &flag), kRrMalformed);
  EXPECT_EQ(IsSmbLutResource(nullptr, 12, &flag), kRrBadArgument);
  EXPECT_EQ(IsSmbLutResource(b.data(), 12, nullptr), kRrBadArgument);
  // Byte 6 belongs to the signature. IsSmbLutResource answers a wrong one with flag 0 and return
  // code 0, whereas the parser treats it as malformed.
  b[6] ^= 1;
  EXPECT_EQ(IsSmbLutResource(b.data(), 12, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(Parse(b).code, kRrMalformed);
  // Versions 2 and 6 are the neighbours of the accepted range 3 to 5.
  EXPECT_EQ(Parse(Head(2).b).code, kRrMalformed);
  EXPECT_EQ(Parse(Head(6).b).code, kRrMalformed);
  Bytes cut = Head(3).b;
  // The version word spans bytes 8 to 11, so 11 bytes cut it short.
  cut.resize(11);
  EXPECT_EQ(Parse(cut).code, kRrMalformed);

  std::unique_ptr<SmbLutResourceParserEngine> engine;
  std::unique_ptr<SmbLutResource> result;
  const Bytes v = Head(5).b;
  EXPECT_EQ(ParseSmbLutResource(v.data(), 12, &engine, nullptr), kRrBadArgument);
  EXPECT_EQ(ParseSmbLutResource(v.data(), 12, nullptr, &result), kRrBadArgument);
  EXPECT_EQ(ParseSmbLutResource(nullptr, 12, &engine, &result), kRrBadArgument);
  result = std::make_unique<SmbLutResourceV3>();
  EXPECT_EQ(ParseSmbLutResource(v.data(), 12, &engine, &result), kRrBadArgument) << "the result must be empty";
}

// Version 3: D dots, G levels, quantities level by level.
Bytes Version3(std::uint32_t unit, std::uint32_t shift, std::uint32_t kind, int dots = 2, int grids = 3) {
  Writer w = Head(3);
  // This puts the dot count at 16, the levels at 18, the unit size in bits at 20, the shift at 22
  // and the scale kind at 24. The header ends at 32, where the quantities begin.
  w.Zeros(4).U16(dots).U16(grids).U16(unit).U16(shift).U16(kind).Zeros(6);
  for (int g = 0; g < grids; ++g) {
    // The level is the outer loop, so the file holds dot 0 and dot 1 of level 0, then both of
    // level 1. The parser has to turn this round into one curve per dot.
    for (int d = 0; d < dots; ++d) unit == 8 ? w.U8(10 * d + g) : w.U16(Quantity(0, d, g));
  }
  w.U16(0x1234).U16(0x5678);
  // The first address is the largest, 700 against 301, so maxDotAddress_ cannot come out right by
  // taking the last one.
  for (int d = 0; d < dots; ++d) w.U16(d == 0 ? 700 : 300 + d);
  return w.b;
}

TEST(DotLutResource, VersionThree) {
  Parsed p = Parse(Version3(16, 4, 1));
  ASSERT_EQ(p.code, 0);
  auto* r = As<SmbLutResourceV3>(p);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->version_, 3);
  EXPECT_EQ(r->numOfDots_, 2u);
  EXPECT_EQ(r->numOfGrids_, 3u);
  EXPECT_EQ(r->lutUnitSize_, 16u);
  // Scale kind 1 gives (256 << 4) - 1 = 4095. Kind 0, checked below with shift 2, gives 255 << 2 =
  // 1020.
  EXPECT_EQ(r->fullScale_, (256u << 4) - 1);
  EXPECT_EQ(r->shift_, 4);
  EXPECT_EQ(r->scaleKind_, 1);
  EXPECT_EQ(r->firstParameter_, 0x1234);
  EXPECT_EQ(r->secondParameter_, 0x5678);
  EXPECT_EQ(r->dotAddresses_, (std::vector<std::uint32_t>{700, 301}));
  EXPECT_EQ(r->maxDotAddress_, 700u);
  ASSERT_EQ(r->dotQuantities_.size(), 2u);
  for (int d = 0; d < 2; ++d) {
    for (int g = 0; g < 3; ++g) EXPECT_EQ(r->dotQuantities_[d][g], Quantity(0, d, g));
  }

  p = Parse(Version3(8, 2, 0));
  ASSERT_EQ(p.code, 0);
  // The assignment to p destroyed the earlier resource, so r has to be fetched again.
  r = As<SmbLutResourceV3>(p);
  EXPECT_EQ(r->fullScale_, 255u << 2);
  EXPECT_EQ(r->dotQuantities_[1], (QuantityCurve{10, 11, 12}));  // 8-bit values widened

  struct Case {
    const char* what;
    Bytes bytes;
  };
  Bytes short_one = Version3(16, 4, 0);
  short_one.pop_back();
  Bytes header_only = Version3(16, 4, 0);
  header_only.resize(31);
  Bytes huge_counts = Version3(16, 4, 0);
  // Both counts become 65535. That many two-byte quantities take 65535 * 65535 * 2 = 8589672450
  // bytes, more than 32 bits can hold, so a wrapped product must not be taken for the real size.
  huge_counts[16] = huge_counts[17] = huge_counts[18] = huge_counts[19] = 0xFF;
  const Case bad[] = {
      {"unit size 12", Version3(12, 4, 0)},
      {"scale kind 2", Version3(16, 4, 2)},
      {"shift beyond 32 bits", Version3(16, 40, 0)},
      {"one byte short of the dot addresses", short_one},
      {"shorter than the header", header_only},
      {"dot and level counts far past the end", huge_counts},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Parse(c.bytes).code, kRrMalformed);
  }
}

// Version 4: I inks of D dots, quantities of ink i at 96 + its address.
Bytes Version4(int inks, int dots, int grids, std::uint32_t unit = 16) {
  Writer w = Head(4);
  // The level count sits at 18, the unit size at 20, the shift at 22 and the scale kind at 24,
  // then a header value at 32 and the ink count at 34.
  w.Zeros(6).U16(grids).U16(unit).U16(8).U16(0).Zeros(6).U16(0xABCD).U16(inks);
  w.Zeros(48 - w.Size());
  const std::uint32_t run = unit / 8 * dots * grids;
  // Addresses count from 96, so ink 0 with 176 starts at 272, right behind the fixed part. Each
  // further ink follows run bytes later, which is 2 * 3 * 5 = 30 for 3 dots of 5 levels at 16
  // bits.
  for (int i = 0; i < inks; ++i) w.U8(0x40 + i).U32(176 + run * i).Zeros(3);
  // Ink entries take 8 bytes each from offset 48, so at most 17 fit before the dot fields at 184.
  // With more, this unsigned difference would wrap.
  w.Zeros(184 - w.Size());
  w.U16(dots).Zeros(2).U16(11).U16(22);
  for (int j = 0; j < 8; ++j) w.U8(j + 1);
  w.Zeros(8);
  for (int j = 0; j < 8; ++j) w.U16(j == 6 ? 900 : 100 + j).U8(j).U8(2 * j);
  w.Zeros(272 - w.Size());
  for (int i = 0; i < inks; ++i) {
    // Here the levels of one dot are stored together, unlike version 3, so each curve is a
    // continuous run.
    for (int d = 0; d < dots; ++d) {
      for (int g = 0; g < grids; ++g) unit == 8 ? w.U8(d * 16 + g) : w.U16(Quantity(i, d, g));
    }
  }
  return w.b;
}

TEST(DotLutResource, VersionFour) {
  Parsed p = Parse(Version4(2, 3, 5));
  ASSERT_EQ(p.code, 0);
  auto* r = As<SmbLutResourceV4>(p);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->numOfInks_, 2u);
  EXPECT_EQ(r->numOfDots_, 3u);
  EXPECT_EQ(r->numOfGrids_, 5u);
  EXPECT_EQ(r->fullScale_, 255u << 8);
  EXPECT_EQ(r->headerValue_, 0xABCD);
  EXPECT_EQ(r->firstParameter_, 11);
  EXPECT_EQ(r->secondParameter_, 22);
  EXPECT_EQ(r->inkIds_, (std::vector<std::uint8_t>{0x40, 0x41}));
  EXPECT_EQ(r->inkAddresses_, (std::vector<std::uint32_t>{176, 176 + 30}));
  // Eight dot records whatever D is; the largest value is in the seventh.
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(r->dotSizes_[j], j + 1);
    EXPECT_EQ(r->dotRecords_[j].value, j == 6 ? 900 : 100 + j);
    EXPECT_EQ(r->dotRecords_[j].first, j);
    EXPECT_EQ(r->dotRecords_[j].second, 2 * j);
  }
  EXPECT_EQ(r->maxDotSize_, 900u);
  ASSERT_EQ(r->dotQuantities_.size(), 6u);
  for (int i = 0; i < 2; ++i) {
    for (int d = 0; d < 3; ++d) {
      // The curves of all inks share one list, ink by ink: ink 1, dot 2 is entry 1 * 3 + 2 = 5.
      for (int g = 0; g < 5; ++g) EXPECT_EQ(r->dotQuantities_[i * 3 + d][g], Quantity(i, d, g));
    }
  }
  p = Parse(Version4(1, 2, 4, 8));
  ASSERT_EQ(p.code, 0);
  EXPECT_EQ(As<SmbLutResourceV4>(p)->dotQuantities_[1], (QuantityCurve{16, 17, 18, 19}));

  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
  };
  // Byte 49 + 8 + 3 is the top byte of the second ink's address. An ink count of 18 would carry
  // the entries to 48 + 18 * 8 = 192, past the dot fields at 184.
  const Case bad[] = {
      {"shorter than 272", [](Bytes& b) { b.resize(271); }},
      {"unit size 12", [](Bytes& b) { b[20] = 12; }},
      {"scale kind 3", [](Bytes& b) { b[24] = 3; }},
      {"last ink's quantities cut", [](Bytes& b) { b.pop_back(); }},
      {"ink address past the end", [](Bytes& b) { b[49 + 8 + 3] = 0x7F; }},
      {"ink entries into the dot fields", [](Bytes& b) { b[34] = 18; }},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.what);
    Bytes b = Version4(2, 3, 5);
    c.change(b);
    EXPECT_EQ(Parse(b).code, kRrMalformed);
  }
}

// Version 5 by hand.
struct DotSet {
  // The parser derives the full scale, shift and scale kind from the largest of these over all the
  // sets.
  std::uint16_t maximum;
  std::vector<std::array<std::uint16_t, 3>> triples;  // P points
  std::vector<std::uint8_t> points;                   // K point indexes
  std::uint8_t extra = 0;                             // E
};
// Describes a version-5 image before its offsets are known. The defaults give a directory that
// parses; order, section_count and stride_cut let a test write one that contradicts itself.
struct V5Layout {
  int grids = 4;
  std::vector<std::array<std::uint8_t, 3>> inks;  // id, dot set, further byte
  std::vector<DotSet> sets;
  std::vector<int> order = {0, 1, 2, 3, 4};       // section kinds in order
  int section_count = -1;                         // written count; -1: order's size
  int stride_cut = 0;                             // taken off every stride
};

// At any one level the dots of a set differ by 100. Set 0 ends at 455 for 3 dots and 256 levels,
// below the 4000 where set 1 starts, so a curve from the wrong dot or set differs at each level.
std::uint16_t SetQuantity(int set, int dot, int level) { return static_cast<std::uint16_t>(4000 * set + 100 * dot + level); }

// Writes the records first and notes their offsets, then the directory that points to them. The
// directory offset at 12 and the total length at 0 are known only afterwards and are patched in.
Bytes Version5(const V5Layout& s) {
  Writer w = Head(5);
  w.U32(0).U16(s.grids).U8(3).Zeros(5);
  std::vector<std::uint32_t> ink_at, def_at, data_at;
  for (const auto& ink : s.inks) {
    ink_at.push_back(w.Size());
    w.U8(ink[1]).U8(ink[2]);
  }
  for (const DotSet& set : s.sets) {
    def_at.push_back(w.Size());
    // A definition is the byte 2, the maximum, the point count P at + 3 and P triples of 6 bytes,
    // so 22 bytes for three points.
    w.U8(2).U16(set.maximum).U8(static_cast<std::uint32_t>(set.triples.size()));
    for (const auto& t : set.triples) w.U16(t[0]).U16(t[1]).U16(t[2]);
  }
  const std::uint32_t params_at = w.Size();
  w.U8(1).U16(0x0102).U16(0x0304);
  for (std::size_t i = 0; i < s.sets.size(); ++i) {
    const DotSet& set = s.sets[i];
    data_at.push_back(w.Size());
    const auto k = static_cast<std::uint32_t>(set.points.size());
    // The six-byte head has the dot count K at + 3 and E at + 5. After it come K curves, K point
    // indexes and 2 * K * E bytes of extra values, all zero here.
    w.U8(0).U8(0).U8(0).U8(k).U8(0).U8(set.extra);
    for (std::uint32_t d = 0; d < k; ++d) {
      for (int g = 0; g < s.grids; ++g) w.U16(SetQuantity(static_cast<int>(i), static_cast<int>(d), g));
    }
    for (std::uint8_t p : set.points) w.U8(p);
    w.Zeros(2 * k * set.extra);
  }
  w.Set32(12, w.Size());
  // The directory opens with the section count, and each section has a 3-byte head of kind, item
  // count and stride. A written count may differ from the sections that follow.
  w.U8(s.section_count < 0 ? static_cast<std::uint32_t>(s.order.size()) : s.section_count);
  for (int kind : s.order) {
    const int stride = (kind == 0 ? 5 : 4) - s.stride_cut;
    switch (kind) {
      case 0:
        w.U8(0).U8(static_cast<std::uint32_t>(s.inks.size())).U8(stride);
        // With stride_cut 1 the padding is -1, which wraps as std::size_t and makes Zeros drop the
        // last byte written. The items then really are 4 bytes long instead of 5, matching the
        // stride.
        for (std::size_t i = 0; i < s.inks.size(); ++i) w.U8(s.inks[i][0]).U32(ink_at[i]).Zeros(stride - 5);
        break;
      case 1:
      case 3: {
        const auto& at = kind == 1 ? def_at : data_at;
        w.U8(kind).U8(static_cast<std::uint32_t>(at.size())).U8(stride);
        for (std::uint32_t a : at) w.U32(a).Zeros(stride - 4);
        break;
      }
      case 2:
        w.U8(2).U8(1).U8(stride).U32(params_at).Zeros(stride - 4);
        break;
      default:  // kinds 4 and 5 and unknown ones: one item pointing nowhere in particular
        w.U8(kind).U8(2).U8(3).Zeros(6);
        break;
    }
  }
  w.Set32(0, w.Size());
  return w.b;
}

// Inks 1, 2, 3 and 0 use the first dot set, inks 4 and 5 the second. There the indexes 2, 0, 1
// give dot 0 the triple that starts with 120, dot 1 the one with 30 and dot 2 the one with 60.
V5Layout SixInks() {
  V5Layout s;
  s.inks = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 0, 0}, {4, 1, 0}, {5, 1, 0}};
  // Points stored out of order in the second set: point p takes triple n.
  s.sets = {{4080, {{40, 1, 2}, {90, 3, 4}, {180, 5, 6}}, {0, 1, 2}, 0},
            {4080, {{30, 7, 8}, {60, 9, 10}, {120, 11, 12}}, {2, 0, 1}, 2}};
  s.grids = 256;
  return s;
}

TEST(DotLutResource, VersionFiveSixInksTwoDotSets) {
  const V5Layout layout = SixInks();
  Parsed p = Parse(Version5(layout));
  ASSERT_EQ(p.code, 0);
  auto* r = As<SmbLutResourceV5>(p);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->numOfGrids_, 256u);
  EXPECT_EQ(r->lutUnitSize_, 16u);
  EXPECT_EQ(r->fullScale_, 4080u);
  EXPECT_EQ(r->shift_, 4);
  EXPECT_EQ(r->scaleKind_, 0);
  EXPECT_EQ(r->firstParameter_, 0x0102);
  EXPECT_EQ(r->secondParameter_, 0x0304);
  EXPECT_EQ(r->numOfDotSets_, 2u);
  ASSERT_EQ(r->numOfInks_, 6u);
  ASSERT_EQ(r->inks_.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const SmbLutResourceV5::Ink& ink = r->inks_[i];
    EXPECT_EQ(ink.id, layout.inks[i][0]);
    const int set = layout.inks[i][1];
    EXPECT_EQ(ink.dotSet, set);
    ASSERT_EQ(ink.curves.size(), 3u);
    for (int point = 0; point < 3; ++point) {
      // Only the triples go through the point index; the curves stay in the order in which the
      // dots are stored.
      const int n = layout.sets[set].points[point];
      EXPECT_EQ(ink.a[point], layout.sets[set].triples[n][0]);
      EXPECT_EQ(ink.b[point], layout.sets[set].triples[n][1]);
      EXPECT_EQ(ink.c[point], layout.sets[set].triples[n][2]);
      ASSERT_EQ(ink.curves[point].size(), 256u);
      for (int g = 0; g < 256; ++g) ASSERT_EQ(ink.curves[point][g], SetQuantity(set, point, g));
    }
  }
}

TEST(DotLutResource, VersionFiveScaleFromTheLargestMaximum) {
  struct Case {
    std::uint16_t first, second;
    std::uint32_t full;
    int shift, kind;
  };
  // The maximum 4080 is 255 << 4, so shift 4 and kind 0; 1023 is (256 << 2) - 1, so shift 2 and
  // kind 1. 2048 has neither form and gets shift 4, the smallest for which 255 << shift reaches
  // it, since 255 << 3 is 2040. The larger maximum counts in whichever set it stands.
  const Case cases[] = {
      {4080, 100, 4080, 4, 0},  {65280, 4080, 65280, 8, 0}, {100, 65535, 65535, 8, 1},
      {1023, 7, 1023, 2, 1},    {2048, 2, 2048, 4, 0},      {200, 100, 200, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    V5Layout s = SixInks();
    s.grids = 2;
    s.sets[0].maximum = c.first;
    s.sets[1].maximum = c.second;
    Parsed p = Parse(Version5(s));
    ASSERT_EQ(p.code, 0);
    auto* r = As<SmbLutResourceV5>(p);
    EXPECT_EQ(r->fullScale_, c.full);
    EXPECT_EQ(r->shift_, c.shift);
    EXPECT_EQ(r->scaleKind_, c.kind);
  }
}

TEST(DotLutResource, VersionFiveSectionsThatDoNotFit) {
  struct Case {
    const char* what;
    std::function<void(V5Layout&)> change_layout;
    std::function<void(Bytes&)> bytes;
  };
  // A case edits either the layout, so that Version5 still computes matching offsets around the
  // error, or the finished bytes. These two stand in for the edit that a case does not need.
  const auto none = [](Bytes&) {};
  const auto as_built = [](V5Layout&) {};
  // A section count of 3 hides the dot data, the fourth section. Dot-set index 2 and point index 3
  // are each one past the last valid value, with two sets and three points.
  const Case bad[] = {
      {"section kind 7", [](V5Layout& s) { s.order.push_back(7); }, none},
      {"section count 3", [](V5Layout& s) { s.section_count = 3; }, none},
      {"section count 7", [](V5Layout& s) { s.order = {0, 1, 2, 3, 4, 5, 5}; }, none},
      {"dot data before dot definitions", [](V5Layout& s) { s.order = {0, 3, 2, 1}; }, none},
      {"dot-set index past the sets", [](V5Layout& s) { s.inks[5][1] = 2; }, none},
      {"point index not below P", [](V5Layout& s) { s.sets[1].points[1] = 3; }, none},
      {"fewer dots than points", [](V5Layout& s) { s.sets[0].points = {0, 1}; }, none},
      {"strides shorter than an item", [](V5Layout& s) { s.stride_cut = 1; }, none},
      {"directory past the end", as_built, [](Bytes& b) { b[12] = b[13] = 0xF0; }},
      {"shorter than the header", as_built, [](Bytes& b) { b.resize(17); }},
      {"items past the end", as_built, [](Bytes& b) { b.resize(b.size() - 3); }},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.what);
    V5Layout s = SixInks();
    s.grids = 4;
    c.change_layout(s);
    Bytes b = Version5(s);
    c.bytes(b);
    EXPECT_EQ(Parse(b).code, kRrMalformed);
  }
}

// Offsets inside the items, changed after building.
TEST(DotLutResource, VersionFiveRecordsThatDoNotFit) {
  V5Layout s = SixInks();
  s.grids = 4;
  const Bytes good = Version5(s);
  // Makes sure the untouched image parses, since otherwise the cases below would be refused for a
  // reason other than their own change.
  ASSERT_EQ(Parse(good).code, 0);
  const std::uint32_t dir = good[12] | good[13] << 8 | good[14] << 16;
  // Section 0 items start at dir + 4; section 1 at dir + 4 + 30 + 3, ...
  const std::size_t ink0 = dir + 4, def0 = ink0 + 30 + 3, params = def0 + 8 + 3, data0 = params + 4 + 3;
  auto set32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  auto get32 = [](const Bytes& b, std::size_t at) {
    // The top byte is widened before the shift because a byte of 128 or more, shifted by 24 as an
    // int, would leave the range of int.
    return std::uint32_t{b[at]} | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
  };
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
  };
  // Adding the 22 bytes of a definition to 0xFFFFFFF0 in 32 bits would wrap to 6 and look valid.
  // Byte params - 2 is the item count in the section head. An E of 255 asks for 2 * 3 * 255 = 1530
  // bytes from an image of 235.
  const Case bad[] = {
      {"ink record past the end", [&](Bytes& b) { set32(b, ink0 + 1, static_cast<std::uint32_t>(b.size()) - 1); }},
      {"dot definition past the end", [&](Bytes& b) { set32(b, def0, 0xFFFFFFF0u); }},
      {"dot kind not 2", [&](Bytes& b) { b[get32(b, def0)] = 3; }},
      {"triples past the end", [&](Bytes& b) { b[get32(b, def0) + 3] = 250; }},
      {"parameter check byte not 1", [&](Bytes& b) { b[get32(b, params)] = 0; }},
      {"two parameter items", [&](Bytes& b) { b[params - 2] = 2; }},
      {"dot data past the end", [&](Bytes& b) { set32(b, data0 + 4, static_cast<std::uint32_t>(b.size()) - 4); }},
      {"dot count past the end", [&](Bytes& b) { b[get32(b, data0 + 4) + 3] = 255; }},
      {"extra values past the end", [&](Bytes& b) { b[get32(b, data0 + 4) + 5] = 255; }},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    c.change(b);
    EXPECT_EQ(Parse(b).code, kRrMalformed);
  }
}

// Each parse puts its own engine into the slot, replacing the one there. Resources already handed
// out do not depend on it: first is still read after its engine has gone.
TEST(DotLutResource, EngineSlotTakesTheNewEngine) {
  std::unique_ptr<SmbLutResourceParserEngine> engine;
  const Bytes v3 = Version3(16, 4, 0), v5 = Version5(SixInks());
  std::unique_ptr<SmbLutResource> first, second;
  ASSERT_EQ(ParseSmbLutResource(v3.data(), static_cast<std::uint32_t>(v3.size()), &engine, &first), 0);
  EXPECT_NE(dynamic_cast<SmbLutResourceParserEngineV3*>(engine.get()), nullptr);
  ASSERT_EQ(ParseSmbLutResource(v5.data(), static_cast<std::uint32_t>(v5.size()), &engine, &second), 0);
  EXPECT_NE(dynamic_cast<SmbLutResourceParserEngineV5*>(engine.get()), nullptr);
  EXPECT_EQ(first->version_, 3);
  EXPECT_EQ(second->version_, 5);
  // A failed parse leaves the engine, with its partly built resource, in the slot.
  Bytes bad = v5;
  // The directory offset is 3187 here, so its two low bytes are enough to find the section count.
  // Setting that to 3 ends the directory before the dot data.
  bad[bad[12] | bad[13] << 8] = 3;
  std::unique_ptr<SmbLutResource> third;
  EXPECT_EQ(ParseSmbLutResource(bad.data(), static_cast<std::uint32_t>(bad.size()), &engine, &third), kRrMalformed);
  EXPECT_EQ(third, nullptr);
  EXPECT_NE(engine, nullptr);
  // Run by hand: the resource is made once more and handed out.
  SmbLutResourceParserEngineV3 e(v3.data(), static_cast<std::uint32_t>(v3.size()));
  // ParseHeader needs a resource to fill and fails until CreateResource has run. After that the
  // order is header, then body, then GetResource.
  EXPECT_EQ(e.ParseHeader(), kRrBadArgument);
  ASSERT_EQ(e.CreateResource(), 0);
  ASSERT_EQ(e.CreateResource(), 0);
  ASSERT_EQ(e.ParseHeader(), 0);
  ASSERT_EQ(e.ParseBody(), 0);
  // GetResource gives up ownership, so the engine has nothing left for the second call, which
  // returns null.
  std::unique_ptr<SmbLutResource> mine(e.GetResource());
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(e.GetResource(), nullptr);
}

// ScreenTables' dot LUTs: the inks, dot sets and curves its authoring tool wrote.
void ExpectAuthored(const SmbLutResource* resource, const zel::screentables::DotSizeSet& set, std::size_t inks) {
  // A null or differently typed resource fails here. An ASSERT leaves only this helper, and the
  // calling test carries on with its next statement.
  const auto* r = dynamic_cast<const SmbLutResourceV5*>(resource);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->numOfGrids_, 256u);
  EXPECT_EQ(r->lutUnitSize_, 16u);
  EXPECT_EQ(r->fullScale_, zel::screentables::kFullDot);
  EXPECT_EQ(r->shift_, 4);
  EXPECT_EQ(r->scaleKind_, 0);
  EXPECT_EQ(r->numOfDotSets_, set.tables.size());
  ASSERT_EQ(r->inks_.size(), inks);
  for (const SmbLutResourceV5::Ink& ink : r->inks_) {
    SCOPED_TRACE(static_cast<int>(ink.id));
    // Cyan, magenta, yellow and black take the first dot set, the others the second.
    EXPECT_EQ(ink.dotSet, ink.id <= 3 ? 0 : 1);
    const zel::screentables::DotRows& rows = set.tables.at(ink.dotSet);
    ASSERT_EQ(ink.curves.size(), 3u);
    for (int size = 0; size < 3; ++size) {
      EXPECT_EQ(ink.a[size], zel::screentables::kDropWeights[size]);
      EXPECT_EQ(ink.b[size], 0);
      EXPECT_EQ(ink.c[size], 0);
      ASSERT_EQ(ink.curves[size].size(), 256u);
      // The authored rows are indexed by level and then size, the parsed curves by size and then
      // level.
      for (int level = 0; level < 256; ++level) ASSERT_EQ(ink.curves[size][level], rows[level][size]);
    }
  }
}

// Checks each authored table on two routes, parsed directly and parsed after a trip through the
// bundle and ExpandResourceData, against the same authored values.
TEST(DotLutResource, ScreenTablesDotLutsAsAuthored) {
  const auto bundle = zel::ResourceBundle::Open(zel::test::LibDir() / "libScreenTables.so");
  ASSERT_TRUE(bundle);
  for (const zel::screentables::DotSizeSet& set : zel::screentables::DotSizeSets()) {
    SCOPED_TRACE(set.id);
    const Bytes plain = zel::screentables::DotSizeSetTable(set);
    Parsed p = Parse(plain);
    ASSERT_EQ(p.code, 0);
    ExpectAuthored(p.resource.get(), set, 6);

    // The same table from the staged bundle, expanded first.
    std::span<const std::uint8_t> stored;
    ASSERT_TRUE(bundle->Find(zel::dotscreen::kTableResourceType, zel::dotscreen::TableResourceId(set.id), &stored));
    RrBinaryResourceData data;
    ASSERT_EQ(data.Allocate(static_cast<std::uint32_t>(stored.size())), 0);
    std::copy(stored.begin(), stored.end(), data.ptr());
    // The bundle stores the table packed, so it has to be expanded in data before the parser is
    // given the bytes.
    ASSERT_EQ(ExpandResourceData(data), 0);
    EXPECT_EQ(Bytes(data.ptr(), data.ptr() + data.size()), plain);
    std::unique_ptr<SmbLutResourceParserEngine> engine;
    std::unique_ptr<SmbLutResource> result;
    ASSERT_EQ(ParseSmbLutResource(data.ptr(), data.size(), &engine, &result), 0);
    ExpectAuthored(result.get(), set, 6);
  }
}

}  // namespace
