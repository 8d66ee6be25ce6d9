// Band count, instance creation, page start (direction and transform) and
// the next-band tables, over the recording module.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "spoolrenderer/device/tests/device_fixture.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::dspl::test {
namespace {

using Lines = std::vector<std::string>;

TEST(BandCount, DividesByThePageWidth) {
  struct Case {
    std::int32_t width, height, bands;
  };
  // L is the line count the width allows, rounded down to a multiple of 64 but not below 64. The
  // count is height / L in whole numbers plus one: 7016 / 256 is 27, so 28 bands, and 640 / 64 is
  // exactly 10 yet gives 11. An empty page gives 0.
  const Case cases[] = {
      {4961, 7016, 28},  // L = 281 -> 256
      {20000, 640, 11},  // L = 69 -> 64
      {30000, 640, 11},  // L = 46 -> 64
      {1000, 800, 1},    // L = 1398 -> 1344
      {0, 800, 0},
      {1000, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(BandCount(c.width, c.height), c.bands) << c.width << " x " << c.height;
}

TEST(BandDevice, AnEmptyPageMakesNoDevice) {
  // Without the recording module a null device below could have that cause instead of the empty
  // page.
  ASSERT_TRUE(Recorder::Get().Loaded());
  for (auto [w, h] : {std::pair{0u, 800u}, std::pair{1000u, 0u}}) {
    JobShape s;
    s.width = w, s.height = h;
    auto job = MakeJob(s);
    EXPECT_EQ(CreateBandDevice(*job, Recorder::Get().Load(), nullptr), nullptr);
    // A refused creation must leave the job's output slot 1 empty.
    EXPECT_EQ(job->outputs[1], nullptr);
  }
}

TEST(BandDevice, BindingNeedsAllSixtyFiveOrdinals) {
  RasterTable t;
  EXPECT_TRUE(BindRasterModule(Recorder::Get().Handle(), t));
  EXPECT_NE(t.glyph, nullptr);
  // A module with an ordinal table that lacks the rasterising ordinals.
  LoadedModule other(zel::test::LibDir() / "libSpoolRenderer64.so");
  // The check is left out where this library cannot be loaded, so the test then covers the null
  // handle alone.
  if (other.Loaded()) {
    EXPECT_FALSE(BindRasterModule(other.Handle(), t));
    // The same table was filled by the good binding above: a failed one has to clear it, not leave
    // the old functions callable.
    EXPECT_EQ(t.create, nullptr);
  }
  EXPECT_FALSE(BindRasterModule(nullptr, t));
}

// Bindings of one module, between failed bindings of others, are the same
// table as the module's own look-ups.
TEST(BandDevice, AModuleBoundAgainBindsTheSameFunctions) {
  const ModuleHandle module = Recorder::Get().Handle();
  LoadedModule other(zel::test::LibDir() / "libSpoolRenderer64.so");
  for (int round = 0; round < 3; ++round) {
    // A fresh table in each round, so that a match cannot be left over from the round before.
    RasterTable t;
    ASSERT_TRUE(BindRasterModule(module, t)) << round;
    // Entry i of the table belongs to ordinal i of the list; the two orders must stay in step.
    for (std::size_t i = 0; i < kRasterOrdinals.size(); ++i)
      EXPECT_EQ(t.fn[i], GetModuleSymbolByOrdinal(module, kRasterOrdinals[i])) << kRasterOrdinals[i];
    // The loop checks by index alone. These two check that the named members lie at the places of
    // their ordinals, 1000 and 1702.
    EXPECT_EQ(reinterpret_cast<void*>(t.create), GetModuleSymbolByOrdinal(module, 1000));
    EXPECT_EQ(reinterpret_cast<void*>(t.palette), GetModuleSymbolByOrdinal(module, 1702));
    if (other.Loaded()) EXPECT_FALSE(BindRasterModule(other.Handle(), t));
    EXPECT_FALSE(BindRasterModule(nullptr, t));
    EXPECT_EQ(t.create, nullptr);
  }
}

TEST(BandDevice, TheRasterisingModuleComesFromTheDriversModuleTable) {
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  const std::filesystem::path dir = root.path() / "Driver";
  std::filesystem::create_directories(dir);
  // The recorder is linked under the name that the ini text gives, next to the ini file.
  std::filesystem::create_symlink(zel::test::LibDir() / "libQmRasterRecorder.so", dir / "QmRaster64.so");
  auto job = MakeJob(JobShape{});
  // Rewrites the ini file and puts its path into the job record, where the module look-up finds
  // it. Later calls replace the text, so one job serves all three cases.
  auto set_ini = [&](const std::string& text) {
    zel::test::WriteFile(dir / "QM8200.ini", "[User Mode Printer Driver Information]\n" + text);
    const std::string ini = (dir / "QM8200.ini").string();
    // Widens byte by byte, which is right for an ASCII path.
    const std::u16string wide(ini.begin(), ini.end());
    // The one extra character copied is the terminating zero.
    std::memcpy(job->record.data() + jc::jr::kDriverIniPath, wide.c_str(), 2 * (wide.size() + 1));
  };
  set_ini("IMMDModule64=QmRaster64.so\n");
  LoadedModule module = LoadRasterModule(*job);
  ASSERT_TRUE(module.Loaded());
  // The module moves into the device, so the local handle is not used again.
  EXPECT_NE(CreateBandDevice(*job, std::move(module), nullptr), nullptr);
  // A table without the IMMDModule64 key yields no module, and neither does a key that names a
  // missing file.
  set_ini("UIModuleI64=x.so\n");
  EXPECT_FALSE(LoadRasterModule(*job).Loaded());
  set_ini("IMMDModule64=missing.so\n");
  EXPECT_FALSE(LoadRasterModule(*job).Loaded());
}

TEST(BandDevice, DeviceValuesAndPageStart) {
  JobShape s;
  s.width = 4961, s.height = 7016;
  RecordedPage p = StartRecordedPage(s, true);
  ASSERT_NE(p.device, nullptr);
  EXPECT_EQ(p.bands, 28);
  EXPECT_EQ(p.unit, 64u);
  // The 250 lines are rounded up to whole units of 64, which gives 4 units.
  EXPECT_EQ(p.units, 4u);  // 7016 / 28 = 250 -> 256 lines
  EXPECT_EQ(p.device->lines_per_band, 256);
  const DsplDevice& d = *p.device;
  EXPECT_EQ(d.cache_entries, 500u);
  EXPECT_EQ(d.cache_bytes, 0x500000u);
  EXPECT_EQ(d.max_object_width, 248u);
  EXPECT_EQ(d.max_object_height, 248u);
  EXPECT_EQ(d.further_count, 500u);
  // The log of a first page: the instance with its page size, two further set-up calls, then the
  // page matrix, here the identity.
  EXPECT_EQ(Recorder::Get().Lines(),
            (Lines{"1000 opt=04203F bpp=4 res=720 page=4961x7016/64", "1100 3", "1104 0", "1400 1 0 0 1 0 0"}));
  // The next page reuses the instance.
  Recorder::Get().Clear();
  std::uint32_t unit = 0, units = 0;
  // The page is ended before the next one starts. The log below has no second 1000, which shows
  // that the instance was kept.
  ASSERT_EQ(p.job->outputs[1]->EndPage(*p.job, false), 1);
  ASSERT_EQ(p.job->outputs[1]->StartPage(*p.job, &unit, &units), 28);
  EXPECT_EQ(Recorder::Get().Lines(), (Lines{"1101", "1100 3", "1104 0", "1400 1 0 0 1 0 0"}));
}

TEST(BandDevice, OptionWordPageModeAndInstanceFailure) {
  JobShape s;
  s.job_switches = 0x4;
  s.job_flags = jc::kJfBanded;
  RecordedPage p = StartRecordedPage(s, true);
  ASSERT_NE(p.device, nullptr);
  const Lines lines = Recorder::Get().Lines();
  ASSERT_GE(lines.size(), 2u);
  // With the job switch and the banded flag set, the option word gains bit 0x400 (04203F becomes
  // 04243F) and call 1100 sends 2 where a plain job sends 3.
  EXPECT_EQ(lines[0], "1000 opt=04243F bpp=4 res=720 page=1000x800/64");
  EXPECT_EQ(lines[1], "1100 2");

  Recorder::Get().FailAt(1000);
  auto job = MakeJob(JobShape{});
  // Creating the device succeeds although ordinal 1000 fails, because the instance is made at the
  // page start; that is where the failure shows as 0.
  ASSERT_NE(CreateBandDevice(*job, Recorder::Get().Load(), nullptr), nullptr);
  std::uint32_t unit = 0, units = 0;
  EXPECT_EQ(job->outputs[1]->StartPage(*job, &unit, &units), 0);
  Recorder::Get().FailAt(1104);
  EXPECT_EQ(job->outputs[1]->StartPage(*job, &unit, &units), 0);
  // The recorder is shared, so the failure must be switched off or it would reach later tests.
  Recorder::Get().FailAt(0);
}

TEST(BandDevice, DirectionAndTransformOfEachCase) {
  // One job setting with the direction, device page size and matrix it must lead to. The page size
  // has its sides swapped in directions 3 and 4.
  struct Case {
    std::uint16_t rotation;
    std::int16_t orientation;
    std::uint16_t layout;
    std::uint32_t features;
    std::uint32_t options;
    int direction;
    const char* page;
    const char* transform;
  };
  // Rotation 1 and orientation 2 each turn the page, and together they cancel out. The last two
  // matrix numbers bring the result back onto the page: in direction 2 x becomes 999 - x and y
  // becomes 799 - y, in direction 3 the new x is 799 - y and the new y is x.
  const Case cases[] = {
      {0, 1, 0, 0, 0, 1, "1000x800", "1400 1 0 0 1 0 0"},
      {0, 1, 0x10, 0, 0, 2, "1000x800", "1400 -1 0 0 -1 999 799"},
      {1, 1, 0, 0, 0, 3, "800x1000", "1400 0 1 -1 0 799 0"},
      {1, 1, 0x10, 0, 0, 4, "800x1000", "1400 0 -1 1 0 0 999"},
      {0, 2, 0, 0, 0, 4, "800x1000", "1400 0 -1 1 0 0 999"},
      {0, 2, 0x10, 0, 0, 3, "800x1000", "1400 0 1 -1 0 799 0"},
      {1, 2, 0, 0, 0, 1, "1000x800", "1400 1 0 0 1 0 0"},
      {1, 2, 0x10, 0, 0, 2, "1000x800", "1400 -1 0 0 -1 999 799"},
      // The mirror flag turns over with feature bit 23 and job option 0x8000.
      {0, 1, 0, 0x800000, 0x8000, 2, "1000x800", "1400 -1 0 0 -1 999 799"},
      {0, 1, 0x10, 0x800000, 0x8000, 1, "1000x800", "1400 1 0 0 1 0 0"},
      {0, 1, 0, 0x800000, 0, 1, "1000x800", "1400 1 0 0 1 0 0"},
  };
  for (const Case& c : cases) {
    JobShape s;
    s.rotation = c.rotation, s.orientation = c.orientation, s.layout_flags = c.layout;
    s.feature_flags = c.features, s.job_options = c.options;
    RecordedPage p = StartRecordedPage(s, true);
    ASSERT_NE(p.device, nullptr);
    const Lines lines = Recorder::Get().Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(p.device->direction, c.direction) << c.transform;
    EXPECT_EQ(lines[0], std::string("1000 opt=04203F bpp=4 res=720 page=") + c.page + "/64");
    EXPECT_EQ(lines[3], c.transform);
  }
}

// What one NextBand call must give: the rectangle as left, top, right, bottom, the result, where 2
// marks the last band, and the unit count sent with call 1103. An empty count means that no module
// call may be made.
struct Band {
  std::int32_t rect[4];
  int result;
  const char* units;
};

// Asks for the bands in order on one page, since the device moves on by one band with each call.
void ExpectBands(const JobShape& s, const std::vector<Band>& bands) {
  RecordedPage p = StartRecordedPage(s);
  ASSERT_NE(p.device, nullptr);
  for (std::size_t i = 0; i < bands.size(); ++i) {
    Recorder::Get().Clear();
    // Starts from -1 so that a rectangle left unwritten is noticed.
    std::int32_t r[4] = {-1, -1, -1, -1};
    EXPECT_EQ(p.job->outputs[1]->NextBand(*p.job, r, p.units), bands[i].result) << "band " << i;
    EXPECT_EQ(std::vector<std::int32_t>(r, r + 4), std::vector<std::int32_t>(bands[i].rect, bands[i].rect + 4))
        << "band " << i;
    const Lines lines = Recorder::Get().Lines();
    if (bands[i].units[0] == 0) {
      EXPECT_TRUE(lines.empty()) << "band " << i;
    } else {
      EXPECT_EQ(lines, Lines{std::string("1103 ") + bands[i].units}) << "band " << i;
    }
  }
}

TEST(NextBand, TablesOfTheFourDirections) {
  JobShape wide;  // 10000 x 700: L = 128, 6 bands, 128 lines a band
  wide.width = 10000, wide.height = 700;
  // Five bands of 128 lines reach 640, so the last holds 60 lines and needs one unit of 64 instead
  // of two. Asking once more gives an empty rectangle and sends nothing.
  ExpectBands(wide, {{{0, 0, 10000, 128}, 1, "2"},
                     {{0, 128, 10000, 256}, 1, "2"},
                     {{0, 256, 10000, 384}, 1, "2"},
                     {{0, 384, 10000, 512}, 1, "2"},
                     {{0, 512, 10000, 640}, 1, "2"},
                     {{0, 640, 10000, 700}, 2, "1"},
                     {{0, 0, 0, 0}, 1, ""}});
  // Mirrored, the bands come from the bottom of the sheet: the first starts at 700 - 128 = 572 and
  // the short one ends up at the top.
  JobShape mirrored = wide;
  mirrored.layout_flags = 0x10;
  ExpectBands(mirrored, {{{0, 572, 10000, 700}, 1, "2"},
                         {{0, 444, 10000, 572}, 1, "2"},
                         {{0, 316, 10000, 444}, 1, "2"},
                         {{0, 188, 10000, 316}, 1, "2"},
                         {{0, 60, 10000, 188}, 1, "2"},
                         {{0, 0, 10000, 60}, 2, "1"}});
  // The lines of the device page run along the sheet's x axis, so the bands are columns of 128
  // here.
  JobShape turned;  // 700 x 10000, rotated: the device page is 10000 x 700
  turned.width = 700, turned.height = 10000, turned.rotation = 1;
  ExpectBands(turned, {{{0, 0, 128, 10000}, 1, "2"},
                       {{128, 0, 256, 10000}, 1, "2"},
                       {{256, 0, 384, 10000}, 1, "2"},
                       {{384, 0, 512, 10000}, 1, "2"},
                       {{512, 0, 640, 10000}, 1, "2"},
                       {{640, 0, 700, 10000}, 2, "1"}});
  JobShape turned_mirrored = turned;
  turned_mirrored.layout_flags = 0x10;
  ExpectBands(turned_mirrored, {{{572, 0, 700, 10000}, 1, "2"},
                                {{444, 0, 572, 10000}, 1, "2"},
                                {{316, 0, 444, 10000}, 1, "2"},
                                {{188, 0, 316, 10000}, 1, "2"},
                                {{60, 0, 188, 10000}, 1, "2"},
                                {{0, 0, 60, 10000}, 2, "1"}});
}

TEST(NextBand, ShortPagesAndPagesOfWholeBands) {
  JobShape low;  // lower than the first band: one band, bottom = page height
  low.width = 1000, low.height = 50;
  // The bottom is cut to 50 and one unit is enough to hold it.
  ExpectBands(low, {{{0, 0, 1000, 50}, 2, "1"}});
  // The sixth band ends exactly on the page's last line, so it must answer 2 itself and not leave
  // an empty seventh to do so.
  JobShape whole;  // 768 lines = six bands of 128: the sixth is the last
  whole.width = 10000, whole.height = 768;
  ExpectBands(whole, {{{0, 0, 10000, 128}, 1, "2"},
                      {{0, 128, 10000, 256}, 1, "2"},
                      {{0, 256, 10000, 384}, 1, "2"},
                      {{0, 384, 10000, 512}, 1, "2"},
                      {{0, 512, 10000, 640}, 1, "2"},
                      {{0, 640, 10000, 768}, 2, "2"}});
}

TEST(NextBand, AskedSizesSavedStatesAndFailures) {
  JobShape wide;
  wide.width = 10000, wide.height = 700;
  RecordedPage p = StartRecordedPage(wide);
  ASSERT_NE(p.device, nullptr);
  std::int32_t r[4];
  // Size 0 takes the lines per band; a double band from the second on.
  ASSERT_EQ(p.job->outputs[1]->NextBand(*p.job, r, 0), 1);
  EXPECT_EQ(r[3], 128);
  // A clip path leaves a saved state, popped before the next band.
  Draw draw = DrawOn(*p.job);
  ASSERT_EQ(draw.Begin(), 1);
  ASSERT_EQ(draw.Object(Shape(6, 0, {0, 0, 10, 10})), 1);
  // Ending a path with neither a fill nor a stroke flag makes it the clip.
  ASSERT_EQ(draw.End(0), 1);
  Recorder::Get().Clear();
  // Four units are 256 lines, so this band runs from 128 to 384 whatever the size of the one
  // before.
  ASSERT_EQ(p.job->outputs[1]->NextBand(*p.job, r, 4), 1);
  EXPECT_EQ(std::vector<std::int32_t>(r, r + 4), (std::vector<std::int32_t>{0, 128, 10000, 384}));
  EXPECT_EQ(Recorder::Get().Lines(), (Lines{"1503", "1103 4"}));
  // A failing module call fails the band.
  Recorder::Get().FailAt(1103);
  EXPECT_EQ(p.job->outputs[1]->NextBand(*p.job, r, 2), 0);
  Recorder::Get().FailAt(0);
  // No device in slot 1: every entry fails.
  jc::JobConContext empty;
  // The last argument is null in these calls: the entries find the device through slot 1 of the
  // context, as the final call shows by answering 1.
  EXPECT_EQ(p.device->entries.next_band(&empty, r, 2, nullptr), 0);
  EXPECT_EQ(p.device->entries.next_band(nullptr, r, 2, nullptr), 0);
  EXPECT_EQ(p.device->entries.no_op(nullptr, 1, nullptr), 0);
  EXPECT_EQ(p.device->entries.no_op(p.job.get(), 1, nullptr), 1);
}

}  // namespace
}  // namespace zel::dspl::test
