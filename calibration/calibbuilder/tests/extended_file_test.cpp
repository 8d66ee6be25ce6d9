// Conversion parameters and the extended correction file, through the
// plug-in's export and through the extended step on a file written first.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "calibration/calibbuilder/calib_converter.h"
#include "calibration/calibbuilder/calib_file.h"
#include "calibration/calibbuilder/extended_file.h"
#include "calibration/calibbuilder/tests/calib_request.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
// Index is the table position used by these tests, value is the id handed to GetTable. The two
// differ: position 3 holds id 0, position 4 holds id 4.
constexpr std::int32_t kIds[6] = {1, 2, 3, 0, 4, 5};

// The defaults describe a parameter block that is accepted and changes nothing: six tables for
// positions 0 to 5, with 256 factors of 1.0 each. The stored check value is separate from the
// entry count, so a test can spoil one and keep the other.
struct Params {
  int tables = 6;
  int entries = 256;
  int check = 256;
  int kind = 1;
  std::vector<int> positions = {0, 1, 2, 3, 4, 5};
  std::function<double(int k, int j)> factor = [](int, int) { return 1.0; };
};

// Low byte first: 256 is stored as 0, 1. Bits above the sixteenth are dropped.
void Put16(Bytes& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Builds the block from a 48-byte header and the factors as doubles, table after table. The size
// follows tables and entries, so a wrong count in the header still comes with a matching number of
// bytes. The defaults give 48 + 8 x 6 x 256 = 12336 bytes.
Bytes ConvertParams(const Params& p) {
  Bytes b(48 + 8 * static_cast<std::size_t>(p.tables) * p.entries, 0);
  Put16(b, 4, p.check);
  Put16(b, 8, p.tables);
  Put16(b, 10, p.entries);
  Put16(b, 12, p.kind);
  // Sixteen positions of two bytes fill the header from 16 to 47. A seventeenth would land at 48,
  // on the first factor, hence the stop at 16.
  for (int k = 0; k < p.tables && k < 16; ++k) Put16(b, 16 + 2 * k, p.positions[k]);
  for (int k = 0; k < p.tables; ++k)
    for (int j = 0; j < p.entries; ++j) {
      const double f = p.factor(k, j);
      // The factor goes in by memcpy because the buffer holds plain bytes. Factor j = 0 of table 1
      // lies at 48 + 8 x 256 = 2096.
      std::memcpy(b.data() + 48 + 8 * (static_cast<std::size_t>(k) * p.entries + j), &f, 8);
    }
  return b;
}

// Refused blocks must give -3 and also leave the converter without tables, so that a failed parse
// cannot be taken for a loaded one.
TEST(CalibConverter, ParseRefusals) {
  struct Case {
    const char* what;
    Params p;
    // Bytes taken off the end after building; the header still announces the full size.
    int cut;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, auto edit, int cut = 0) {
    Params p;
    edit(p);
    cases.push_back({what, p, cut});
  };
  add("entry count check 255", [](Params& p) { p.check = 255; });
  add("kind 2", [](Params& p) { p.kind = 2; });
  // positions must grow along with tables, since ConvertParams reads it by table number. The
  // factors for 17 tables are present, so the block is not short.
  add("17 tables", [](Params& p) {
    p.tables = 17;
    p.positions.resize(17);
  });
  add("one byte short of the factors", [](Params&) {}, 1);
  // Takes off the 12288 bytes of factors and leaves exactly the 48-byte header.
  add("header only", [](Params&) {}, 8 * 6 * 256);
  for (const Case& c : cases) {
    Bytes b = ConvertParams(c.p);
    b.resize(b.size() - c.cut);
    CCalibConverter conv;
    EXPECT_EQ(conv.Parse(b.data(), static_cast<std::int64_t>(b.size())), -3) << c.what;
    EXPECT_EQ(conv.TableCount(), 0) << c.what;
  }
  CCalibConverter conv;
  const Bytes good = ConvertParams({});
  EXPECT_EQ(conv.Parse(nullptr, 100), -3);
  EXPECT_EQ(conv.Parse(good.data(), 0), -3);
  // One byte less than the header. The same buffer at full length is accepted on the next line, so
  // the length alone decides.
  EXPECT_EQ(conv.Parse(good.data(), 47), -3);
  EXPECT_EQ(conv.Parse(good.data(), static_cast<std::int64_t>(good.size())), 0);
  EXPECT_EQ(conv.TableCount(), 6);
  // A file that cannot be read is told apart from bad content: -9 here, -3 above.
  EXPECT_EQ(conv.Load("/nonexistent/ConvertParam.bin"), -9);
}

// Apply multiplies the distance of an entry from 16 x j by its factor and adds it back to 16 x j.
// Entry 200 comes in as 3301, which is 101 above 3200; factor 2 makes it 3200 + 202 = 3402.
TEST(CalibConverter, ApplyScalesTheDeviationFromTheIdentity) {
  Params p;
  p.tables = 2;
  // The first table in the block serves position 4 and the second position 1. Apply takes a
  // position, not the table's place in the block, so position 0 finds nothing below and gives -3.
  p.positions = {4, 1};
  p.factor = [](int k, int j) { return k == 0 ? (j == 10 ? 0.0 : 2.0) : 0.5; };
  const Bytes b = ConvertParams(p);
  CCalibConverter conv;
  ASSERT_EQ(conv.Parse(b.data(), static_cast<std::int64_t>(b.size())), 0);
  std::uint16_t in[256], out[256];
  // The input lies 101 above the identity until the ceiling of 4080 cuts it, from entry 249 on.
  // Entry 250 is thus only 80 above 4000, and doubling that would give 4160 without the clamp.
  for (int j = 0; j < 256; ++j) in[j] = static_cast<std::uint16_t>(std::min(4080, 16 * j + 101));
  ASSERT_EQ(conv.Apply(4, in, out, 256), 0);
  EXPECT_EQ(out[10], 160);  // factor 0: the identity
  EXPECT_EQ(out[0], 202);
  EXPECT_EQ(out[200], 3402);
  EXPECT_EQ(out[250], 4080);  // clamped
  ASSERT_EQ(conv.Apply(1, in, out, 256), 0);
  EXPECT_EQ(out[0], 51);  // trunc(101 x 0.5 + 0.5)
  EXPECT_EQ(conv.Apply(0, in, out, 256), -3);
  EXPECT_EQ(conv.Apply(4, in, out, 255), -3);
}

// Shared setup for the tests that write files: a temporary folder, the plug-in, its inputs and the
// two output paths. Requests made here only point at the path strings and parameter bytes, so both
// have to live until the call is over.
class ExtendedFile : public ::testing::Test {
 protected:
  // A file that cannot be opened reads as an empty vector, not as an error.
  static Bytes Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Fills t in position order through kIds. A failed ASSERT leaves only this helper; the calling
  // test runs on.
  static void Tables(const fs::path& p, std::uint16_t (*t)[256]) {
    CCalibFile f;
    ASSERT_EQ(f.Load(p), 0);
    for (int i = 0; i < 6; ++i) ASSERT_EQ(f.GetTable(kIds[i], 256, t[i]), 0);
  }
  // Tells a file that was replaced from one left alone, even when the contents are equal. 0 stands
  // for a file that cannot be looked up.
  static ino_t Inode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // The output is named by path, while the parameters are passed as bytes in memory. Pass a named
  // vector for params: a temporary would be gone before the request is used.
  NCBCalibRequest Extended(const Bytes& params) {
    NCBCalibRequest r = in_.Create();
    r.ExtendedEnabled = 1;
    r.reserved = 1;
    r.ExtendedOutputRef = NCBDataRef{1, 0, static_cast<std::uint32_t>(ext16_.size() * 2), ext16_.c_str()};
    r.ConvertParamRef = NCBDataRef{0, 0, static_cast<std::uint32_t>(params.size()), params.data()};
    return r;
  }
  static void InkTop(NCBCalibRequest& r) {
    r.InkTopEnabled = 1;
    r.EncodeScaleLow = r.EncodeScaleHigh = 100;
    for (int i = 0; i < 6; ++i) r.InkTopStart[i] = 80, r.InkTopEnd[i] = 90, r.InkTopThreshold[i] = 100;
  }

  calibtest::Plugin plugin_;
  calibtest::Inputs in_;
  zel::test::TempRoot root_;
  // Declaration order matters from here on: the paths are built from root_, and the UTF-16 strings
  // from the paths.
  fs::path base_ = root_.path() / "CorrectionBase.clb";
  fs::path ext_ = root_.path() / "CorrectionBaseEx.clb";
  std::u16string base16_ = zel::ToUtf16(base_.string());
  std::u16string ext16_ = zel::ToUtf16(ext_.string());
};

// With factors of 1 the deviations stay as they are, so the two files must agree byte for byte,
// not only in their tables.
TEST_F(ExtendedFile, FactorsOfOneCopyTheBaseFile) {
  const Bytes params = ConvertParams({});
  NCBCalibRequest req = Extended(params);
  ASSERT_EQ(plugin_.create(&req, base16_.c_str()), 0);
  EXPECT_EQ(fs::file_size(base_), 4256u);
  EXPECT_EQ(Read(ext_), Read(base_));
  // The same from a parameter file named by path.
  fs::remove(ext_);
  const fs::path file = root_.path() / "ConvertParam.bin";
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // plug-in opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(params.data()),
                                              static_cast<std::streamsize>(params.size()));
  const std::u16string file16 = zel::ToUtf16(file.string());
  req.ConvertParamRef = NCBDataRef{2, 0, 0, file16.c_str()};
  ASSERT_EQ(plugin_.create(&req, base16_.c_str()), 0);
  EXPECT_EQ(Read(ext_), Read(base_));
}

TEST_F(ExtendedFile, FactorZeroFallsBackToTheIdentity) {
  Params p;
  // Only the even entries of table 2 get factor 0. Table number and position are the same here
  // because the default positions count from 0 to 5.
  p.factor = [](int k, int j) { return k == 2 && j % 2 == 0 ? 0.0 : 1.0; };
  const Bytes params = ConvertParams(p);
  NCBCalibRequest req = Extended(params);
  ASSERT_EQ(plugin_.create(&req, base16_.c_str()), 0);
  std::uint16_t base[6][256], ext[6][256];
  Tables(base_, base);
  Tables(ext_, ext);
  int differ = 0;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 256; ++j) {
      if (i == 2 && j % 2 == 0) {
        EXPECT_EQ(ext[i][j], 16 * j) << j;
        // Counts the even entries where the base file is off the identity. If there were none, a
        // plain copy of the base file would pass as well.
        differ += base[i][j] != 16 * j;
      } else {
        EXPECT_EQ(ext[i][j], base[i][j]) << i << " " << j;
      }
    }
  EXPECT_GT(differ, 0);  // the base table is no identity
}

// The base file is written before the parameters are judged. A refusal therefore returns -3 with
// the base file in place and no extended file beside it.
TEST_F(ExtendedFile, RefusalsWriteNoExtendedFile) {
  struct Case {
    const char* what;
    Params p;
  };
  std::vector<Case> cases;
  {
    Params p;
    // There are still six tables, but position 6 has taken the place of 5, leaving one output
    // table without factors.
    p.positions = {0, 1, 2, 3, 4, 6};
    cases.push_back({"no factors for position 5", p});
  }
  {
    Params p;
    p.check = 255;
    cases.push_back({"entry count check 255", p});
  }
  {
    Params p;
    // The block is also sized for 255 entries, so it is the count that is refused and not missing
    // bytes.
    p.entries = 255;
    cases.push_back({"255 entries per table", p});
  }
  for (const Case& c : cases) {
    const Bytes params = ConvertParams(c.p);
    NCBCalibRequest req = Extended(params);
    EXPECT_EQ(plugin_.create(&req, base16_.c_str()), -3) << c.what;
    EXPECT_FALSE(fs::exists(ext_)) << c.what;
    EXPECT_EQ(fs::file_size(base_), 4256u) << c.what;
  }
  // The parameters are good from here on, so the codes come from the references alone: -3 for the
  // output name, -9 for a parameter file that does not exist.
  const Bytes params = ConvertParams({});
  NCBCalibRequest req = Extended(params);
  const std::u16string empty;
  req.ExtendedOutputRef = NCBDataRef{1, 0, 0, empty.c_str()};
  EXPECT_EQ(plugin_.create(&req, base16_.c_str()), -3);
  req.ExtendedOutputRef = NCBDataRef{1, 0, 0, nullptr};
  EXPECT_EQ(plugin_.create(&req, base16_.c_str()), -3);
  req = Extended(params);
  const std::u16string missing = zel::ToUtf16((root_.path() / "none.bin").string());
  req.ConvertParamRef = NCBDataRef{1, 0, 0, missing.c_str()};
  EXPECT_EQ(plugin_.create(&req, base16_.c_str()), -9);
  EXPECT_FALSE(fs::exists(ext_));
}

// With the ink top release set the extended step applies it to both files;
// the base file was written first without it (a refused conversion leaves
// it so) and ends as the generator itself would release it.
TEST_F(ExtendedFile, InkTopReleaseRewritesTheBaseFile) {
  NCBCalibRequest plain = in_.Create();
  ASSERT_EQ(plugin_.create(&plain, base16_.c_str()), 0);
  const Bytes unreleased = Read(base_);
  InkTop(plain);
  ASSERT_EQ(plugin_.create(&plain, base16_.c_str()), 0);
  const Bytes released = Read(base_);
  // If the release changed nothing, the comparisons below could not tell the two states apart.
  ASSERT_NE(released, unreleased);

  Params bad;
  bad.check = 255;
  const Bytes bad_params = ConvertParams(bad);
  NCBCalibRequest req = Extended(bad_params);
  InkTop(req);
  // The base file holds the released tables before this call. Finding the unreleased ones
  // afterwards shows that it was written anew and that the release had not yet been applied when
  // the parameters were refused.
  EXPECT_EQ(plugin_.create(&req, base16_.c_str()), -3);
  EXPECT_EQ(Read(base_), unreleased);

  const Bytes params = ConvertParams({});
  req = Extended(params);
  InkTop(req);
  ASSERT_EQ(plugin_.create(&req, base16_.c_str()), 0);
  EXPECT_EQ(Read(base_), released);
  EXPECT_EQ(Read(ext_), released);
}

// The extended step on its own: with both options off the base file is left
// as it is; with the ink top release it is written again.
TEST_F(ExtendedFile, BaseFileRewrittenOnlyWithAnOption) {
  NCBCalibRequest plain = in_.Create();
  ASSERT_EQ(plugin_.create(&plain, base16_.c_str()), 0);
  const Bytes params = ConvertParams({});
  NCBCalibRequest req = Extended(params);
  // The step is called directly here, so the record is filled by hand with just the fields this
  // test needs.
  CBWorkRecord work;
  work.output_channel_count = 6;
  const ino_t before = Inode(base_);
  ASSERT_EQ(calib::WriteExtendedFile(&req, base_, &work), 0);
  EXPECT_EQ(Inode(base_), before);
  EXPECT_TRUE(fs::exists(ext_));

  work.ink_top_enabled = 1;
  // On the 255 scale 204 is 80 percent and 230 is 90 percent rounded up; 4080 is full scale. These
  // are the proportions InkTop puts into a request as 80, 90 and 100.
  for (int i = 0; i < 6; ++i) work.release_start[i] = 204, work.release_end[i] = 230, work.threshold[i] = 4080;
  ASSERT_EQ(calib::WriteExtendedFile(&req, base_, &work), 0);
  EXPECT_NE(Inode(base_), before);
  std::uint16_t t[6][256];
  Tables(base_, t);
  // The upper end must be back on the identity: 228 gives 3648 and 255 gives 4080.
  for (int i = 0; i < 6; ++i)
    for (int j = 228; j < 256; ++j) EXPECT_EQ(t[i][j], 16 * j) << i << " " << j;
  // A null request or record is an argument error, -3. A base file that cannot be loaded is a file
  // error, -9.
  EXPECT_EQ(calib::WriteExtendedFile(nullptr, base_, &work), -3);
  EXPECT_EQ(calib::WriteExtendedFile(&req, base_, nullptr), -3);
  EXPECT_EQ(calib::WriteExtendedFile(&req, root_.path() / "none.clb", &work), -9);
}

}  // namespace
