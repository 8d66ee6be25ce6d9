// The chart image through the TIFF shim: base charts written with libtiff,
// rendered, and the output read back with libtiff.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "calibration/chartmaker/make_tiff.h"
#include "calibration/chartmaker/tests/base_chart.h"
#include "calibration/chartmaker/tiff_binding.h"
#include "platform/text.h"
#include "testsupport/build_folder.h"
#include "testsupport/temp_root.h"

namespace zel::chart {
namespace {

using namespace zel::chart::test_charts;

// Gives each test a bound TIFF library and a temporary folder of its own. The binding is one table
// for the whole process, so SetUp takes the binding lock before it binds and the fixture holds it
// until it is destroyed, which is after TearDown has released the library. Tests write a base
// chart to in_, render to out_ and read that file back with libtiff itself, independently of the
// shim.
class ChartImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lock_ = std::unique_lock<std::mutex>(TiffBindingLock());
    ASSERT_TRUE(BindTiffLibrary(ToUtf16((zel::test::BuildDir() / CHART_TIFF_SHIM).string()).c_str()));
  }
  void TearDown() override { ReleaseTiffLibrary(); }

  void SetPaths(ChartImageJob& job) {
    U16Copy(job.input_path, 1024, ToUtf16(in_.string()));
    U16Copy(job.output_path, 1024, ToUtf16(out_.string()));
  }

  // Must stay ahead of in_ and out_: members are initialised in declaration order, and both paths
  // are built from root_.
  test::TempRoot root_;
  std::filesystem::path in_ = root_.path() / "base.tif";
  std::filesystem::path out_ = root_.path() / "chart.tif";
  std::unique_lock<std::mutex> lock_;
};

TEST_F(ChartImageTest, BindingNeedsEveryFunction) {
  EXPECT_TRUE(TiffBound());
  // Binding again releases the first library and binds anew.
  EXPECT_TRUE(BindTiffLibrary(ToUtf16((zel::test::BuildDir() / CHART_TIFF_SHIM).string()).c_str()));
  EXPECT_NE(Tiff().open_w, nullptr);
  // A library that lacks one function leaves nothing bound: the earlier good binding is gone too,
  // and the table entries are null rather than partly filled.
  EXPECT_FALSE(BindTiffLibrary(ToUtf16((zel::test::BuildDir() / CHART_TIFF_NO_OPEN).string()).c_str()));
  EXPECT_FALSE(TiffBound());
  EXPECT_EQ(Tiff().open_w, nullptr);
  EXPECT_FALSE(BindTiffLibrary(u"/nonexistent/libChartTiff.so"));
  EXPECT_FALSE(BindTiffLibrary(nullptr));
  // Nothing is bound at this point, so the release has to cope with an empty binding; TearDown
  // then releases once more.
  ReleaseTiffLibrary();
  EXPECT_EQ(Tiff().free, nullptr);
}

// One base chart with the values of its patch and the samples expected in the file. Colour samples
// are written as given, cut to the sample width: 70000 in 16 bits becomes 70000 - 65536 = 4464.
// Extra samples of an 8-bit chart are written as 255 minus the value, with 0 for a missing value:
// 90 gives 165, 100 gives 155 and none gives 255. The 16-bit chart expects 65270 for a value of
// 10, so that 8-bit formula does not carry over.
struct PatchCase {
  const char* name;
  BaseChart chart;
  std::vector<int32_t> values;
  std::vector<uint32_t> expect;  // samples written to each patch pixel
  uint16_t extra_read;           // extra samples as libtiff reports the base
};

// libtiff's own count of extra samples in the file.
uint16_t ReportedExtra(const std::filesystem::path& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  uint16_t n = 0;
  uint16_t* types = nullptr;
  // 0xFFFF matches no expected count, so a file that cannot be opened fails the comparison instead
  // of passing as one without extra samples.
  if (t == nullptr) return 0xFFFF;
  if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &n, &types) != 1) n = 0;
  TIFFClose(t);
  return n;
}

TEST_F(ChartImageTest, FilledPatchRoundTrip) {
  BaseChart sep6;
  BaseChart sep7 = sep6;
  sep7.samples = 7;
  sep7.extra = 1;
  sep7.compression = COMPRESSION_LZW;
  sep7.rows_per_strip = 4;
  BaseChart rgb16;
  rgb16.bits = 16;
  rgb16.samples = 3;
  rgb16.photometric = PHOTOMETRIC_RGB;
  rgb16.compression = COMPRESSION_ADOBE_DEFLATE;
  rgb16.rows_per_strip = 7;
  rgb16.resolution = 300;
  BaseChart rgba;
  rgba.samples = 4;
  rgba.extra = 1;
  rgba.photometric = PHOTOMETRIC_RGB;
  rgba.compression = COMPRESSION_LZW;
  rgba.rows_per_strip = 5;
  BaseChart rgba16 = rgba;
  rgba16.bits = 16;
  // libtiff reads a separated image with extra samples as four colour
  // channels: of seven samples the last three are extra.
  const PatchCase cases[] = {
      {"separated 6", sep6, {12, 34, 56, 78, 90, 100}, {12, 34, 56, 78, 90, 100}, 0},
      {"separated 7, one extra", sep7, {12, 34, 56, 78, 90, 100}, {12, 34, 56, 78, 165, 155, 255}, 3},
      {"rgb with one extra", rgba, {12, 34, 56}, {12, 34, 56, 255}, 1},
      {"rgb 16-bit with one extra", rgba16, {12, 34, 56, 10}, {12, 34, 56, 65270}, 1},
      {"rgb 16-bit", rgb16, {255, 1000, 70000}, {255, 1000, 70000 & 0xFFFF}, 0},
  };
  for (const PatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBase(in_, c.chart);
    ASSERT_EQ(ReportedExtra(in_), c.extra_read);
    ChartImageJob job;
    SetPaths(job);
    job.items.push_back(Rect(5, 5, 10, 10, c.values));
    CNCBMakeTiff maker;
    ASSERT_EQ(maker.Render(job), 0);
    // Render must not keep the image in memory once it has returned.
    EXPECT_EQ(maker.file().image(), nullptr);

    Output o = ReadBack(out_);
    EXPECT_EQ(o.width, c.chart.width);
    EXPECT_EQ(o.length, c.chart.length);
    EXPECT_EQ(o.bits, c.chart.bits);
    EXPECT_EQ(o.samples, c.chart.samples);
    EXPECT_EQ(o.photometric, c.chart.photometric);
    EXPECT_EQ(o.planar, PLANARCONFIG_CONTIG);
    // The output's layout does not follow the base chart: whatever compression and strip height
    // went in, LZW with one row per strip comes out.
    EXPECT_EQ(o.compression, COMPRESSION_LZW);
    EXPECT_EQ(o.rows_per_strip, 1u);
    EXPECT_EQ(o.extra.size(), c.extra_read);
    EXPECT_EQ(o.unit, RESUNIT_INCH);
    EXPECT_FLOAT_EQ(o.xres, c.chart.resolution);
    EXPECT_FLOAT_EQ(o.yres, c.chart.resolution);

    // The expectation is the base image with the 100 patch pixels replaced, and all bytes are
    // compared, so a stray write elsewhere fails as well.
    std::vector<uint8_t> expect = BaseImage(c.chart);
    uint32_t bps = c.chart.bits / 8;
    for (uint32_t y = 5; y < 15; ++y)
      for (uint32_t x = 5; x < 15; ++x)
        for (uint32_t s = 0; s < c.chart.samples; ++s) {
          size_t at = ((size_t{y} * c.chart.width + x) * c.chart.samples + s) * bps;
          if (bps == 2) {
            uint16_t v = static_cast<uint16_t>(c.expect[s]);
            std::memcpy(&expect[at], &v, 2);
          } else {
            expect[at] = static_cast<uint8_t>(c.expect[s]);
          }
        }
    EXPECT_TRUE(o.image == expect);
  }
}

TEST_F(ChartImageTest, OutlineChangesOnlyItsBorder) {
  BaseChart c;
  WriteBase(in_, c);
  ChartImageJob job;
  SetPaths(job);
  job.items.push_back(Rect(0, 0, 20, 10, {1, 2, 3, 4, 5, 6}, false, 2));
  CNCBMakeTiff maker;
  ASSERT_EQ(maker.Render(job), 0);
  Output o = ReadBack(out_);
  std::vector<uint8_t> base = BaseImage(c);
  for (uint32_t y = 0; y < c.length; ++y)
    for (uint32_t x = 0; x < c.width; ++x) {
      // With thickness 2 the border covers columns 0, 1, 18, 19 and rows 0, 1, 8, 9; the 16 x 6
      // pixels within keep the base chart's samples.
      bool border = x < 20 && y < 10 && (y < 2 || y >= 8 || x < 2 || x >= 18);
      size_t at = (size_t{y} * c.width + x) * 6;
      for (uint32_t s = 0; s < 6; ++s)
        ASSERT_EQ(o.image[at + s], border ? s + 1 : base[at + s]) << x << "," << y << " sample " << s;
    }
}

// Outlines and fills of every shape: borders that meet or are thicker than
// the rectangle, a rectangle one pixel wide or running past the last row,
// 8 and 16 bits a sample. Every pixel inside the border has the rectangle's
// samples, every other one the base chart's.
TEST_F(ChartImageTest, EveryPixelOfARectangleAndNoOtherChanges) {
  struct Case {
    const char* name;
    int bits;
    uint32_t x, y, w, h;
    bool filled;
    uint32_t thick;
  };
  // The default base chart is 40 x 30 pixels. An outline of 7 x 5 with thickness 3 leaves no free
  // row, since the top covers rows 0 to 2 and the bottom rows 2 to 4, so it ends up solid. The
  // outline from row 24 with height 20 has its bottom border at rows 42 and 43, outside the image,
  // and shows only its top and sides.
  const Case cases[] = {
      {"thin outline", 8, 3, 4, 12, 9, false, 1},
      {"borders that meet", 8, 1, 2, 7, 5, false, 3},
      {"border thicker than the rectangle", 8, 6, 6, 5, 4, false, 9},
      {"one pixel wide", 8, 0, 0, 1, 12, false, 1},
      {"past the last row", 8, 10, 24, 9, 20, false, 2},
      {"filled past the last row", 8, 30, 27, 9, 10, true, 0},
      {"16-bit outline", 16, 2, 3, 15, 11, false, 2},
      {"16-bit fill", 16, 20, 1, 7, 3, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaseChart chart;
    chart.bits = c.bits;
    WriteBase(in_, chart);
    ChartImageJob job;
    SetPaths(job);
    const std::vector<int32_t> values = {11, 22, 33, 44, 55, 66};
    job.items.push_back(Rect(c.x, c.y, c.w, c.h, values, c.filled, c.thick));
    CNCBMakeTiff maker;
    ASSERT_EQ(maker.Render(job), 0);
    Output o = ReadBack(out_);
    const std::vector<uint8_t> base = BaseImage(chart);
    const uint32_t bps = chart.bits / 8;
    ASSERT_EQ(o.image.size(), base.size());
    for (uint32_t y = 0; y < chart.length; ++y)
      for (uint32_t x = 0; x < chart.width; ++x) {
        const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
        // Left of or above the rectangle these unsigned differences wrap to huge numbers; drawn
        // tests inside first, so they are not used there.
        const uint32_t i = x - c.x, j = y - c.y;
        // The far edges are tested as i + thick >= w because w - thick would wrap when the border
        // is thicker than the rectangle, as with 5 and 9.
        const bool drawn = inside && (c.filled || i < c.thick || i + c.thick >= c.w || j < c.thick ||
                                      j + c.thick >= c.h);
        for (uint32_t s = 0; s < chart.samples; ++s) {
          const size_t at = ((size_t{y} * chart.width + x) * chart.samples + s) * bps;
          uint32_t got = o.image[at], want = base[at];
          if (bps == 2) {
            uint16_t g, b;
            std::memcpy(&g, &o.image[at], 2);
            std::memcpy(&b, &base[at], 2);
            got = g;
            want = b;
          }
          if (drawn) want = static_cast<uint32_t>(values[s]);
          ASSERT_EQ(got, want) << x << "," << y << " sample " << s;
        }
      }
  }
}

TEST_F(ChartImageTest, MillimetresBecomePixelsAtTheImageResolution) {
  BaseChart c;
  c.width = 600;
  c.length = 300;
  WriteBase(in_, c);
  CNCBMakeTiff maker;
  // Only the read is needed here: it supplies the resolution that PrepareRect and PrepareText
  // convert with.
  ASSERT_EQ(maker.file().Read(ToUtf16(in_.string()).c_str()), 0);
  auto r = Rect(10, 10, 10, 1, {1});
  r->unit = kUnitMillimetre;
  maker.PrepareRect(*r);
  EXPECT_EQ(r->unit, kUnitPixel);
  // 10 mm are 10 / 25.4 * 720 = 283.46 pixels; the fraction is dropped.
  EXPECT_EQ(r->x, 283);
  EXPECT_EQ(r->height, 28);  // 1 mm = 28.85 -> 28
  auto in = Rect(1, 0.5, 0.25, 0.1, {1});
  in->unit = kUnitInch;
  maker.PrepareRect(*in);
  EXPECT_EQ(in->x, 720);
  EXPECT_EQ(in->y, 360);
  EXPECT_EQ(in->width, 180);
  EXPECT_EQ(in->height, 72);
  CInfoText t;
  t.unit = kUnitMillimetre;
  t.x = 10;
  t.width = -1;
  maker.PrepareText(t);
  EXPECT_EQ(t.x, 283);
  // A width of -1 is a marker, not a length, and must come through unconverted.
  EXPECT_EQ(t.width, -1);
}

TEST_F(ChartImageTest, RectanglesThatBreakTheRulesAreRefused) {
  BaseChart c;
  WriteBase(in_, c);
  struct Case {
    const char* name;
    std::unique_ptr<CInfoRect> rect;
    int code;
  };
  auto complementary_filled = Rect(1, 1, 2, 2, {0, 0, 0, 0});
  // A supplied count of 0 asks for the complementary colour, which is accepted for outlines only.
  complementary_filled->supplied_count = 0;
  // Code 11 means the rectangle does not lie in the image, 27 that its own fields are unusable.
  // The right edge has to stay below the image width: 30 + 10 = 40 is already refused on a chart
  // 40 pixels wide. The bottom edge has no such limit; only the first row must lie in the image.
  Case cases[] = {
      {"x + width = image width", Rect(30, 0, 10, 1, {1}), 11},
      {"y at the image length", Rect(0, 30, 1, 1, {1}), 11},
      {"negative x", Rect(-1, 0, 1, 1, {1}), 27},
      {"zero width", Rect(0, 0, 0, 1, {1}), 27},
      {"no values", Rect(0, 0, 1, 1, {}), 27},
      {"more values than samples", Rect(0, 0, 1, 1, {1, 2, 3, 4, 5, 6, 7}), 27},
      {"outline without thickness", Rect(0, 0, 4, 4, {1}, false, 0), 27},
      {"complementary fill", std::move(complementary_filled), 27},
  };
  for (Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The file is removed before each case, so its absence afterwards shows that this refusal came
    // before any output was created.
    std::filesystem::remove(out_);
    ChartImageJob job;
    SetPaths(job);
    job.items.push_back(std::move(k.rect));
    CNCBMakeTiff maker;
    EXPECT_EQ(maker.Render(job), k.code);
    EXPECT_FALSE(std::filesystem::exists(out_));
  }
  // A rectangle running past the bottom is cut there.
  ChartImageJob job;
  SetPaths(job);
  job.items.push_back(Rect(0, 25, 4, 100, {9, 9, 9, 9, 9, 9}));
  CNCBMakeTiff maker;
  ASSERT_EQ(maker.Render(job), 0);
  Output o = ReadBack(out_);
  EXPECT_EQ(o.image[(size_t{29} * c.width + 3) * 6], 9);
}

TEST_F(ChartImageTest, JobRules) {
  ChartImageJob job;
  CNCBMakeTiff maker;
  EXPECT_EQ(maker.Render(job), 2);
  SetPaths(job);
  // The base chart does not exist yet, so getting 27 and not 16 shows that the enlargement is
  // checked before the file is opened.
  job.enlarge_x = 0;
  EXPECT_EQ(maker.Render(job), 27);
  job.enlarge_x = 1;
  EXPECT_EQ(maker.Render(job), 16);  // no base chart
}

TEST_F(ChartImageTest, TextsAndOtherItemsLetTheRenderingGoOn) {
  BaseChart c;
  WriteBase(in_, c);
  ChartImageJob job;
  SetPaths(job);
  auto text = std::make_unique<CInfoText>();
  text->text = u"Chart";
  text->unit = kUnitInch;
  text->x = 0.01;
  text->width = text->height = -1;
  text->value_count = 1;
  job.items.push_back(std::move(text));
  // An item of a kind that is not drawn is passed over; the rectangle behind it must still reach
  // the output.
  job.items.push_back(std::make_unique<CInfo>(7));
  job.items.push_back(Rect(1, 1, 1, 1, {5}));
  CNCBMakeTiff maker;
  EXPECT_EQ(maker.Render(job), 0);
  // 0.01 inch at 720 pixels an inch is 7.2, cut to 7. The conversion is done in the job's own
  // item, so the caller sees the changed coordinates and unit.
  EXPECT_EQ(static_cast<CInfoText&>(*job.items[0]).x, 7);
  EXPECT_EQ(static_cast<CInfoText&>(*job.items[0]).unit, kUnitPixel);
  Output o = ReadBack(out_);
  EXPECT_EQ(o.image[(size_t{1} * c.width + 1) * 6], 5);
}

TEST_F(ChartImageTest, UnsupportedBaseChartsAreRefused) {
  struct Case {
    const char* name;
    BaseChart chart;
    int code;
  };
  // This chart is gray as well as 1-bit, yet expects 4 and not 9: the sample width is judged
  // before the colour model.
  BaseChart one_bit;
  one_bit.bits = 1;
  one_bit.samples = 1;
  one_bit.photometric = PHOTOMETRIC_MINISBLACK;
  BaseChart four_bit = one_bit;
  four_bit.bits = 4;
  BaseChart gray;
  gray.samples = 1;
  gray.photometric = PHOTOMETRIC_MINISBLACK;
  BaseChart palette = gray;
  palette.photometric = PHOTOMETRIC_PALETTE;
  BaseChart planes;
  planes.samples = 4;
  planes.planar = PLANARCONFIG_SEPARATE;
  BaseChart jpeg;
  jpeg.samples = 3;
  jpeg.photometric = PHOTOMETRIC_RGB;
  jpeg.compression = COMPRESSION_JPEG;
  // libtiff's JPEG codec needs strips that are a multiple of its 8-row blocks.
  jpeg.rows_per_strip = 16;
  const Case cases[] = {
      {"1-bit", one_bit, 4}, {"4-bit", four_bit, 4},   {"gray", gray, 9},
      {"palette", palette, 9}, {"separate planes", planes, 8}, {"jpeg", jpeg, 13},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    WriteBase(in_, k.chart);
    CMakeTiffFile file;
    EXPECT_EQ(file.Read(ToUtf16(in_.string()).c_str()), k.code);
    EXPECT_EQ(file.image(), nullptr);
  }
  CMakeTiffFile file;
  EXPECT_EQ(file.Read(ToUtf16((root_.path() / "missing.tif").string()).c_str()), 16);
  EXPECT_EQ(file.Read(nullptr), 27);
}

// Opens without O_CREAT, as the targets are existing /proc files. The text goes out in a single
// write because the kernel accepts an id map only once and whole.
bool WriteText(const char* path, const std::string& text) {
  int fd = open(path, O_WRONLY);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

TEST_F(ChartImageTest, FullFileSystemGivesDiskFull) {
  BaseChart c;
  c.width = 600;
  c.length = 600;
  WriteBase(in_, c);
  std::filesystem::path mnt = root_.path() / "small";
  std::filesystem::create_directory(mnt);
  // A child in its own user and mount namespaces writes onto a 64 KiB tmpfs.
  uid_t uid = getuid();
  // Both ids are read before the fork: after unshare the child sees the overflow ids until its
  // maps are written.
  gid_t gid = getgid();
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A user namespace can only be entered by a single-threaded process, which a freshly forked
    // child is. It also gives the child the right to mount, and the tmpfs disappears with the
    // child's mount namespace, so the parent has nothing to unmount.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(100);
    // An unprivileged process may write gid_map only after setgroups has been denied.
    WriteText("/proc/self/setgroups", "deny");
    if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      _exit(101);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) _exit(102);
    ChartImageJob job;
    U16Copy(job.input_path, 1024, ToUtf16(in_.string()));
    U16Copy(job.output_path, 1024, ToUtf16((mnt / "chart.tif").string()));
    job.items.push_back(Rect(5, 5, 10, 10, {1, 2, 3, 4, 5, 6}));
    CNCBMakeTiff maker;
    // _exit skips destructors, so the child does not delete the temporary folder the parent still
    // uses. The renderer's code becomes the exit status; setup failures use 100 and up to stay
    // apart from it.
    _exit(maker.Render(job));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) >= 100) GTEST_SKIP() << "no private tmpfs here (" << WEXITSTATUS(status) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 21);
}

// The file with its RowsPerStrip entry renamed to an unknown private tag.
void DropRowsPerStrip(const std::filesystem::path& path) {
  // Walks the first directory of a classic TIFF: its offset is in bytes 4 to 7, then come a 2-byte
  // entry count and entries of 12 bytes that start with the tag. The numbers are copied in host
  // byte order, which is the order libtiff writes by default.
  std::string bytes = test::ReadFile(path);
  ASSERT_GE(bytes.size(), 8u);
  uint32_t ifd = 0;
  std::memcpy(&ifd, &bytes[4], 4);
  uint16_t n = 0;
  std::memcpy(&n, &bytes[ifd], 2);
  bool found = false;
  for (uint16_t i = 0; i < n; ++i) {
    size_t at = ifd + 2 + size_t{i} * 12;
    uint16_t tag = 0;
    std::memcpy(&tag, &bytes[at], 2);
    if (tag == TIFFTAG_ROWSPERSTRIP) {
      // Overwriting the tag number keeps the file's length, so all offsets in it remain valid.
      uint16_t other = 65000;
      std::memcpy(&bytes[at], &other, 2);
      found = true;
    }
  }
  ASSERT_TRUE(found);
  test::WriteFile(path, bytes);
}

TEST_F(ChartImageTest, MissingRowsPerStripFollowsWhatLibtiffReports) {
  BaseChart c;
  c.rows_per_strip = c.length;  // one strip, as a file without the tag has
  WriteBase(in_, c);
  DropRowsPerStrip(in_);
  TIFF* t = TIFFOpen(in_.c_str(), "r");
  ASSERT_NE(t, nullptr);
  uint32_t rows = 0;
  // Whether a missing tag is reported with a default value is left to libtiff. The reader has to
  // agree either way: accept the file with the same row count, or refuse it with 3.
  bool reported = TIFFGetField(t, TIFFTAG_ROWSPERSTRIP, &rows) == 1;
  TIFFClose(t);
  CMakeTiffFile file;
  EXPECT_EQ(file.Read(ToUtf16(in_.string()).c_str()), reported ? 0 : 3) << "libtiff reports " << rows;
  if (reported) {
    EXPECT_EQ(file.info().rows_per_strip, rows);
  }
  RecordProperty("libtiff_rows_per_strip", reported ? std::to_string(rows) : "absent");
}

TEST(ComplementaryColourTest, Rules) {
  struct Case {
    std::vector<int> b;
    uint16_t count;
    std::vector<int32_t> c;
  };
  // Each row holds the seven samples of a pixel, the sample count and the resulting colour. The
  // count matters: a fourth sample of 200 gives 255 and 55 in the third and fourth place with
  // count 4, but only 255 in the third with count 7.
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0}, 4, {0, 0, 0, 0, 0, 0, 0}},
      {{0, 0, 0, 100, 0, 0, 0}, 4, {0, 0, 0, 255, 0, 0, 0}},
      {{0, 0, 0, 200, 0, 0, 0}, 4, {0, 0, 255, 55, 0, 0, 0}},
      {{1, 0, 0, 0, 0, 0, 0}, 4, {0, 0, 0, 255, 0, 0, 0}},
      {{0, 0, 0, 100, 0, 0, 0}, 7, {0, 0, 0, 255, 0, 0, 0}},
      {{0, 0, 0, 200, 0, 0, 0}, 7, {0, 0, 255, 0, 0, 0, 0}},
      {{0, 0, 0, 0, 0, 0, 0}, 7, {0, 0, 255, 0, 0, 0, 0}},
      {{0, 0, 0, 0, 0, 0, 200}, 7, {0, 0, 0, 0, 0, 0, 255}},
      {{0, 0, 0, 0, 255, 255, 255}, 7, {0, 0, 0, 0, 0, 0, 0}},
      {{0, 0, 1, 0, 255, 255, 255}, 7, {0, 0, 0, 255, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    // Left uninitialised on purpose of the comparison: all seven results have to be written,
    // whatever the count.
    int32_t c[7];
    ComplementaryColour(k.b.data(), k.count, c);
    EXPECT_EQ(std::vector<int32_t>(c, c + 7), k.c);
  }
}

TEST_F(ChartImageTest, ComplementaryOutlineReadsThePixelsOwnSamples) {
  // Three 16-bit samples: samples 3 to 6 read as 0, wide samples as at most 255.
  BaseChart c;
  c.bits = 16;
  c.samples = 3;
  c.photometric = PHOTOMETRIC_RGB;
  WriteBase(in_, c);
  ChartImageJob job;
  SetPaths(job);
  auto r = Rect(0, 0, 4, 4, {0, 0, 0}, false, 1);
  r->supplied_count = 0;
  job.items.push_back(std::move(r));
  CNCBMakeTiff maker;
  ASSERT_EQ(maker.Render(job), 0);
  // b = {0, 0, 0, 0, 0, 0, 0} (pixel (0,0) is all 0): b[6] != 255 -> c[6]
  // = 255 >= 160 -> c[2] = 255; the first three values are 0, 0, 255.
  Output o = ReadBack(out_);
  uint16_t s[3];
  std::memcpy(s, &o.image[0], 6);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[1], 0);
  EXPECT_EQ(s[2], 255);
}

}  // namespace
}  // namespace zel::chart
