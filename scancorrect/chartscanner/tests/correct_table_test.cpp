// The correct data block: its header, the post-processing operations, the
// range check, and the block as the printer side's expansion reads it.
#include "scancorrect/chartscanner/correct_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "printhub/correction/quell_table.h"
#include "scancorrect/common/log.h"
#include "testsupport/temp_root.h"

using namespace scancorrect;

namespace {

// With sampling_count at 3 only the first three tones count; the header test expects 255, not
// these zeros, in the unused bytes.
constexpr std::uint32_t kSampling[6] = {32, 128, 224, 0, 0, 0};
constexpr std::uint32_t kColours[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

// Upper and Lower get 10 rasters so that the default resolution of 4 leaves a remainder, which
// shows which way each part rounds. The pointers go to arrays with static lifetime, so a copied
// setup stays usable.
CorrectTableSetup TableSetup(std::uint32_t res = 4) {
  CorrectTableSetup s{};
  s.stored[0] = s.stored[1] = s.stored[2] = 1;
  s.valid[0] = 1;
  s.valid[1] = 0;
  // Any non-zero flag should end up as 1 in the block; 7 checks that the value itself is not
  // copied to byte 54.
  s.valid[2] = 7;
  s.rasters[0] = 10;
  s.rasters[1] = 8;
  s.rasters[2] = 10;
  s.ink_count = 2;
  s.sampling_count = 3;
  s.in_out_resolution = res;
  s.sampling = kSampling;
  s.color_codes = kColours;
  return s;
}

// Copies the bytes rather than casting the pointer, so the offset needs no alignment. The value is
// read in the machine's own byte order.
std::uint32_t U32(const std::uint8_t* b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b + at, 4);
  return v;
}

// Every value of a part set from f(raster, ink, point).
template <typename F>
void Fill(CCorrectTable& t, int part, F f) {
  // The bounds come from the table itself because the result of Cell is used without a null test.
  // Results of f are cut to 8 bits.
  for (std::uint32_t r = 0; r < t.Rasters(part); ++r)
    for (std::uint32_t i = 0; i < t.InkCount(); ++i)
      for (std::uint32_t j = 0; j < t.SamplingCount(); ++j) *t.Cell(part, r, i, j) = std::uint8_t(f(r, i, j));
}

// Returns int so that a failed expectation prints a number and not a character. The raster must
// exist, since Cell gives null past the end of a part.
int V(const CCorrectTable& t, int part, std::uint32_t r, std::uint32_t i = 0, std::uint32_t j = 0) {
  return *t.Cell(part, r, i, j);
}

}  // namespace

TEST(CorrectTable, HeaderFieldsAndPartPlaces) {
  CCorrectTable t;
  ASSERT_EQ(t.CorrectDataNew(TableSetup()), 0);
  const std::uint8_t* b = t.Block();
  // Upper 10 / 4 = 2 and Normal 8 / 4 = 2 rounded down, Lower 10 / 4 up to 3.
  EXPECT_EQ(U32(b, 36), 2u);
  EXPECT_EQ(U32(b, 40), 2u);
  EXPECT_EQ(U32(b, 44), 3u);
  // The header takes 84 bytes, then come 2 + 2 + 3 = 7 table rasters of 2 inks by 3 points: 84 +
  // 42 = 126.
  EXPECT_EQ(U32(b, 0), 84u + 7 * 2 * 3);
  EXPECT_EQ(t.BlockSize(), 126u);
  // Parts follow each other without gaps: Upper and Normal take 2 * 6 = 12 bytes each, so they
  // start at 84 and 96, and Lower starts at 108.
  EXPECT_EQ(U32(b, 20), 84u);
  EXPECT_EQ(U32(b, 24), 96u);
  EXPECT_EQ(U32(b, 28), 108u);
  EXPECT_EQ(b[8], 2);
  EXPECT_EQ(b[9], 3);
  EXPECT_EQ(b[10], 4);
  EXPECT_EQ(b[52], 1);
  EXPECT_EQ(b[53], 0);
  EXPECT_EQ(b[54], 1);
  // Three sampling points: bytes 63 to 66 are 255.
  EXPECT_EQ(b[60], 32);
  EXPECT_EQ(b[61], 128);
  EXPECT_EQ(b[62], 224);
  for (int n = 63; n <= 66; ++n) EXPECT_EQ(b[n], 255) << n;
  EXPECT_EQ(b[68], 0x11);
  EXPECT_EQ(b[69], 0x22);
  // With two inks the third colour byte stays 0, although the setup's array has a third code.
  EXPECT_EQ(b[70], 0);
  // A new block starts with all values 0, not with the neutral 128, so values must be filled in
  // before the block means anything.
  for (std::size_t n = 84; n < t.BlockSize(); ++n) EXPECT_EQ(b[n], 0) << n;
  EXPECT_EQ(t.SamplingTone(2), 224);
  EXPECT_EQ(t.SamplingTone(3), -1);
  // Cell (raster 1, ink 1, point 2) of the Lower part.
  EXPECT_EQ(t.Cell(CCorrectTable::kLower, 1, 1, 2), t.PartData(2) + (1 * 2 + 1) * 3 + 2);
  EXPECT_EQ(t.Cell(CCorrectTable::kLower, 3, 0, 0), nullptr);

  CCorrectTable wide;
  ASSERT_EQ(wide.CorrectDataNew(TableSetup(256)), 0);
  EXPECT_EQ(wide.Block()[10], 0);  // 256 stored as its low 8 bits

  CorrectTableSetup bad = TableSetup(0);
  // A zero resolution cannot divide the raster counts. The refused call also drops the block that
  // the table held from the call before.
  EXPECT_EQ(wide.CorrectDataNew(bad), kTableInvalid);
  EXPECT_FALSE(wide.HasBlock());
}

TEST(CorrectTable, ANormalPartNotStored) {
  CorrectTableSetup s = TableSetup();
  s.stored[1] = 0;
  CCorrectTable t;
  ASSERT_EQ(t.CorrectDataNew(s), 0);
  const std::uint8_t* b = t.Block();
  // Offset 0 marks a part that is not stored; a real part cannot start there because the header
  // does.
  EXPECT_EQ(U32(b, 24), 0u);
  EXPECT_EQ(U32(b, 40), 2u);  // its raster count is still written
  // Lower moves up to directly behind Upper, at 96. The block then holds 2 + 3 = 5 rasters of 6
  // bytes.
  EXPECT_EQ(U32(b, 28), 84u + 12);
  EXPECT_EQ(t.BlockSize(), 84u + 5 * 6);
  Fill(t, 0, [](auto, auto, auto) { return 100; });
  t.SetCheckSum();
  EXPECT_EQ(b[57], 0);
  // These operations take their values from the Normal part, so they report an error without it,
  // whichever side is asked for.
  EXPECT_EQ(t.CreateMwSwCorrectData(2), kTableInvalid);
  EXPECT_EQ(t.ComposeNormal(1, 1, 0, 0), kTableInvalid);
  EXPECT_EQ(t.ComposeNormal(0, 0, 1, 1), kTableInvalid);
  // Shifting needs the Normal level: nothing moves.
  EXPECT_EQ(t.ShiftUpperLower(1, 0, 255), 1);
  EXPECT_EQ(V(t, 0, 0), 100);
}

TEST(CorrectTable, ChecksumsAndTheResult) {
  CCorrectTable t;
  // The missing result is reported before the missing buffer, as both apply here.
  EXPECT_EQ(t.GetCorrectData(nullptr, 0), kTableNoResult);
  ASSERT_EQ(t.CorrectDataNew(TableSetup()), 0);
  Fill(t, 0, [](auto r, auto i, auto j) { return 100 + r + i + j; });
  Fill(t, 1, [](auto, auto, auto) { return 200; });
  Fill(t, 2, [](auto r, auto, auto) { return 3 + r; });
  t.SetCheckSum();
  const std::uint8_t* b = t.Block();
  // Recomputes the sums independently of the table: plain byte addition, of which the low 8 bits
  // are kept.
  auto sum = [&](std::size_t from, std::size_t n) {
    unsigned s = 0;
    for (std::size_t k = from; k < from + n; ++k) s += b[k];
    return std::uint8_t(s);
  };
  // Upper adds up to 1224, stored as 1224 - 4 * 256 = 200; Normal adds up to 2400, stored as 96;
  // Lower's 72 fits as it is.
  EXPECT_EQ(b[56], sum(84, 12));
  EXPECT_EQ(b[57], sum(96, 12));
  EXPECT_EQ(b[58], sum(108, 18));
  // The header's sum covers bytes 0 to 82, which include the part sums at 56 to 58, so those have
  // to be in place before it is taken.
  EXPECT_EQ(b[83], sum(0, 83));
  // Not finished yet: no result.
  std::vector<std::uint8_t> out(t.BlockSize());
  EXPECT_EQ(t.GetCorrectData(out.data(), std::uint32_t(out.size())), kTableNoResult);
  // Correct checksums alone do not release the result; GetCorrectData answers only once the size
  // has been fixed.
  t.FixResultSize();
  EXPECT_EQ(t.GetCorrectData(nullptr, 500), kTableNoBuffer);
  EXPECT_EQ(t.GetCorrectData(out.data(), t.BlockSize() - 1), kTableBufferSmall);
  ASSERT_EQ(t.GetCorrectData(out.data(), std::uint32_t(out.size())), 0);
  EXPECT_EQ(0, std::memcmp(out.data(), b, out.size()));
  // A changed part byte leaves both its checksum and the header's stale.
  *t.Cell(1, 0, 0, 0) = 201;
  // Writing through Cell updates no checksum, so SetCheckSum has to follow the last change of a
  // value.
  EXPECT_NE(b[57], sum(96, 12));

  zel::test::TempRoot root;
  const std::string path = (root.path() / "BRS.dat").string();
  // Here 1 means written and 0 means not written, unlike the table's other calls, where 0 is
  // success. The last argument allows an existing file to be replaced.
  EXPECT_EQ(t.SaveCorrectData(path.c_str(), 0), 1);
  EXPECT_EQ(t.SaveCorrectData(path.c_str(), 0), 0);  // exists, not replaced
  EXPECT_EQ(t.SaveCorrectData(path.c_str(), 1), 1);
  EXPECT_EQ(zel::test::ReadFile(path), std::string(reinterpret_cast<const char*>(b), t.BlockSize()));
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
  EXPECT_EQ(t.SaveCorrectData((root.path() / "no" / "x.dat").string().c_str(), 1), 0);
  t.CorrectDataDelete();
  EXPECT_EQ(t.SaveCorrectData(path.c_str(), 1), 0);
  EXPECT_EQ(t.GetCorrectData(out.data(), 500), kTableNoResult);
}

TEST(CorrectTable, PostProcessing) {
  // Rasters: Upper 4, Normal 3, Lower 4 at one raster per table raster.
  CorrectTableSetup s = TableSetup(1);
  s.rasters[0] = 4;
  s.rasters[1] = 3;
  s.rasters[2] = 4;
  s.ink_count = 1;
  s.sampling_count = 1;
  CCorrectTable t;
  ASSERT_EQ(t.CorrectDataNew(s), 0);
  // The operations change the values in place, so each step starts again from these. The three
  // parts have different levels and slopes, so a value shows which raster it came from.
  auto reset = [&] {
    Fill(t, 0, [](auto r, auto, auto) { return 100 + r; });  // 100 101 102 103
    Fill(t, 1, [](auto r, auto, auto) { return 140 + 2 * r; });  // 140 142 144
    Fill(t, 2, [](auto r, auto, auto) { return 160 - r; });  // 160 159 158 157
  };
  reset();
  // The arguments are a switch, a raster count and a percentage for Upper, then the same for
  // Lower. 99 rasters are more than the 4 present, and the whole part is treated. 100 percent
  // keeps the distance from 128, 0 percent removes it.
  EXPECT_EQ(t.DecreaseUpperLower(1, 99, 100, 1, 99, 0), 0);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(V(t, 0, r), 100 + r);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(V(t, 2, r), 128);
  reset();
  // Half way: the first two Upper rasters, the last Lower one.
  EXPECT_EQ(t.DecreaseUpperLower(1, 2, 50, 1, 1, 50), 0);
  EXPECT_EQ(V(t, 0, 0), 114);  // (100 - 128) / 2 + 128
  EXPECT_EQ(V(t, 0, 1), 114);  // -13.5 + 128 truncated
  EXPECT_EQ(V(t, 0, 2), 102);
  EXPECT_EQ(V(t, 2, 3), 142);  // 14.5 + 128 truncated
  EXPECT_EQ(V(t, 2, 2), 158);

  reset();
  EXPECT_EQ(t.ComposeNormal(1, 1, 1, 1), 0);
  EXPECT_EQ(V(t, 0, 3), 144);  // Normal's last raster
  EXPECT_EQ(V(t, 0, 2), 102);
  EXPECT_EQ(V(t, 2, 0), 140);  // Normal's first raster
  EXPECT_EQ(V(t, 2, 1), 159);
  reset();
  // Normal's weight falls with the distance from the joint: 1 at Upper's last raster, 0.5 at the
  // one before. The rasters are paired from the end, so Upper 3 meets Normal 2 and Upper 2 meets
  // Normal 1.
  EXPECT_EQ(t.ComposeNormal(1, 2, 0, 0), 0);
  EXPECT_EQ(V(t, 0, 3), 144);
  EXPECT_EQ(V(t, 0, 2), 122);  // 0.5 * (142 - 128) + 0.5 * (102 - 128) + 128
  // A length beyond the parts is an error here; it is not cut down as in DecreaseUpperLower.
  EXPECT_EQ(t.ComposeNormal(1, 5, 0, 0), kTableInvalid);

  reset();
  EXPECT_EQ(t.CreateMwSwCorrectData(0), 0);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(V(t, 2, r), 128);
  reset();
  // Lower is rebuilt from Normal alone, raster by raster, with weights 2/2, 1/2 and then 0. Raster
  // 2 is therefore 128 although Normal holds 144 there.
  EXPECT_EQ(t.CreateMwSwCorrectData(2), 0);
  EXPECT_EQ(V(t, 2, 0), 140);  // (140 - 128) * 2 / 2 + 128
  EXPECT_EQ(V(t, 2, 1), 135);  // 14 * 1 / 2 + 128
  EXPECT_EQ(V(t, 2, 2), 128);

  reset();
  // Averages over one raster: Normal first 140, Upper last 103: +37.
  EXPECT_EQ(t.ShiftUpperLower(1, 0, 138), 1);
  EXPECT_EQ(V(t, 0, 0), 137);
  EXPECT_EQ(V(t, 0, 3), 138);  // 140 clamped to the maximum
  // Normal last 144, Lower first 160: -16.
  EXPECT_EQ(V(t, 2, 0), 138);  // 144 clamped
  EXPECT_EQ(V(t, 2, 3), 138);  // 141 clamped
  reset();
  // Two rasters: Upper (102 + 103) -> (2 + 410) / 4 = 103; Normal (140 + 142) -> 141.
  EXPECT_EQ(t.ShiftUpperLower(2, 0, 255), 1);
  // The shift is 141 - 103 = 38, added to 100. Upper's average of 102.5 is rounded up; cutting it
  // to 102 would give 139.
  EXPECT_EQ(V(t, 0, 0), 138);
  reset();
  // More rasters than the Normal part holds: neither part is shifted.
  EXPECT_EQ(t.ShiftUpperLower(4, 0, 255), 1);
  EXPECT_EQ(V(t, 0, 0), 100);
  EXPECT_EQ(V(t, 2, 0), 160);

  reset();
  // The band is counted from the outer ends: Upper's first two rasters and Lower's last two become
  // neutral.
  EXPECT_EQ(t.BorderCorrectOff(2, 0), 1);
  EXPECT_EQ(V(t, 0, 0), 128);
  EXPECT_EQ(V(t, 0, 1), 128);
  EXPECT_EQ(V(t, 0, 2), 102);
  EXPECT_EQ(V(t, 2, 3), 128);
  EXPECT_EQ(V(t, 2, 2), 128);
  EXPECT_EQ(V(t, 2, 1), 159);
  reset();
  // Longer than the Upper and Lower parts with one Normal period: the band
  // runs on into the Normal part from both ends.
  EXPECT_EQ(t.BorderCorrectOff(5, 1), 1);
  EXPECT_EQ(V(t, 1, 0), 128);
  EXPECT_EQ(V(t, 1, 1), 142);
  EXPECT_EQ(V(t, 1, 2), 128);

  reset();
  t.ClearInkCorrectData(1, 0);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(V(t, p, 0), 128);
}

TEST(CorrectTable, RangeCheckRunsAndSingleValues) {
  zel::test::TempRoot root;
  const std::string folder = root.path().string() + "/";
  CLog log(folder.c_str());
  ASSERT_EQ(log.OpenOpeLog("ope.log", true), 0);
  CorrectTableSetup s = TableSetup(1);
  s.rasters[0] = 8;
  s.rasters[1] = 8;
  s.rasters[2] = 8;
  s.ink_count = 1;
  s.sampling_count = 1;
  s.log = &log;
  // A single value may not go beyond 10 or 250. Values beyond 100 or 150 are tolerated for at most
  // 3 rasters in a row.
  CorrectRangeBounds b{1, {10, 10, 10}, {250, 250, 250}, {100, 100, 100}, {150, 150, 150}, 3};
  struct Case {
    const char* name;
    std::vector<int> upper;  // Normal and Lower stay 128
    int expected;
    const char* text;
  };
  // In the second case 99, 90, 95 and 98 make four rasters below 100. In the third no normal
  // raster follows to close the run. In the fourth all eight values are out of range, but no more
  // than two in a row are on the same side. In the fifth 251 fails alone.
  const Case cases[] = {
      {"run as long as the limit", {128, 99, 90, 95, 128, 128, 128, 128}, 0, nullptr},
      {"one raster longer", {128, 99, 90, 95, 98, 128, 128, 128}, 22, "lower of range (Limit1)"},
      {"upper run open at the end", {128, 128, 128, 128, 151, 160, 155, 152}, 22, "Max value "},
      {"direction change splits runs", {99, 99, 151, 151, 99, 99, 151, 151}, 0, nullptr},
      {"single value beyond an error bound", {128, 128, 251, 128, 128, 128, 128, 128}, 22, "(Limit2)"},
  };
  for (const Case& c : cases) {
    CCorrectTable t;
    ASSERT_EQ(t.CorrectDataNew(s), 0);
    Fill(t, 0, [&](auto r, auto, auto) { return c.upper[r]; });
    Fill(t, 1, [](auto, auto, auto) { return 128; });
    Fill(t, 2, [](auto, auto, auto) { return 128; });
    // The log grows over all cases, so only the text added after this point belongs to the current
    // one.
    const std::size_t before = zel::test::ReadFile(folder + "ope.log").size();
    EXPECT_EQ(t.CheckCorrectDataRange(b), c.expected) << c.name;
    const std::string added = zel::test::ReadFile(folder + "ope.log").substr(before);
    if (c.text) {
      EXPECT_NE(added.find(c.text), std::string::npos) << c.name << "\n" << added;
      EXPECT_NE(added.find("ScanCorrectThread"), std::string::npos) << c.name;
    } else {
      EXPECT_TRUE(added.empty()) << c.name << "\n" << added;
    }
  }
  CCorrectTable none;
  EXPECT_EQ(none.CheckCorrectDataRange(b), kTableInvalid);
}

TEST(CorrectTable, TheBlockIsWhatThePrinterSideExpands) {
  CorrectTableSetup s = TableSetup(2);
  CCorrectTable t;
  ASSERT_EQ(t.CorrectDataNew(s), 0);
  // Gives both inks neutral values first, so that the 160 set below is the only correction in the
  // block.
  t.ClearInkCorrectData(3, 0);
  t.ClearInkCorrectData(3, 1);
  *t.Cell(1, 1, 1, 2) = 160;
  t.SetCheckSum();
  t.FixResultSize();
  std::vector<std::uint8_t> block(t.ResultSize());
  ASSERT_EQ(t.GetCorrectData(block.data(), std::uint32_t(block.size())), 0);
  QuellEpxInfo info{block.data(), nullptr, 0};
  // Returns 0 when the block is accepted and sets nSize, although the second pointer is null.
  ASSERT_EQ(QuellTblExpansionSized(&info, block.size()), 0u);
  EXPECT_GT(info.nSize, 100);
  // A stale checksum is refused.
  block[84 + 12 + 1] ^= 1;
  // At resolution 2 Upper has 5 rasters and fills bytes 84 to 113, so byte 97 belongs to it.
  // Flipping the lowest bit changes the sum by exactly one, which the stored checksum cannot
  // match.
  QuellEpxInfo stale{block.data(), nullptr, 0};
  EXPECT_NE(QuellTblExpansionSized(&stale, block.size()), 0u);
}
