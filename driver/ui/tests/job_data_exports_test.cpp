// The job-data exports of the loaded StudioDriverUi64, bound by name as the
// despooler binds them, over a test printer with builder-made model data.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/support/job_data.h"
#include "platform/color/color_profile.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

using JobDataFn = int (*)(void*, DrvUiJobData*, const char16_t*);
using UiDataFn = int (*)(void*, DrvUiData*, const char16_t*, const char16_t*);
using InkSetFn = int (*)(void*, DrvUiInkSet*, const char16_t*);
using PrePrintFn = std::uint32_t (*)(void*, zel::spooler::PrinterHandle);
using IccNameFn = int (*)(void*, zel::spooler::PrinterHandle, char16_t*, std::uint32_t, const char16_t*);

// What the model data of one case may change.
struct ModelParts {
  std::uint32_t paper_kind = 0;        // kind of paper 9
  std::int32_t a_bottom = 40;          // bottom of margin set A
  std::int32_t standard_width = 2000;  // width of paper 300
  std::uint32_t roll_flags = 0x80000;  // flags of source 2 (index 1)
  std::string extra;                   // further statements
};

// Paper 9: margin sets A (36, 20, 30, a_bottom) and B (50, 60, 70, 80),
// extra amounts E (20, 1, 22, 10). Source 1 takes any width, source 2 is a
// roll 3000 wide.
std::string Model(const ModelParts& p = {}) {
  // Order matters here. The first source line has index 0 and the second index 1, and the paper
  // words at 28, 30 and 32 hold 0, 1 and 2, the places of table1 lines A, B and E.
  return "count_e = 4\n"
         "source: 0:s16=1 2:s16=1 48:u32=100000\n"
         "source: 0:s16=2 2:s16=2 8:u32=" + std::to_string(p.roll_flags) + " 48:u32=3000\n"
         "paper: 0:s16=9 6:u16=" + std::to_string(p.paper_kind) +
         " 8:s32=2976 12:s32=4209 16:u32=0xF 28:s16=0 30:s16=1 32:s16=2\n"
         "paper: 0:s16=300 8:s32=" + std::to_string(p.standard_width) +
         " 12:s32=2160 16:u32=0xF 28:s16=0 30:s16=1 32:s16=2\n"
         "paper: 0:s16=256 16:u32=0xF 28:s16=0 30:s16=1 32:s16=2\n"
         "table1: 0:s32=36 4:s32=20 8:s32=30 12:s32=" + std::to_string(p.a_bottom) + "\n"
         "table1: 0:s32=50 4:s32=60 8:s32=70 12:s32=80\n"
         "table1: 0:s32=20 4:s32=1 8:s32=22 12:s32=10\n"
         "kind: 0:u32=1 4:u32=0xF 16:s16=1\n"
         "kind: 0:u32=2 4:u32=0xF 16:s16=3\n" + p.extra;
}

// Loads the module anew for each test and binds its five exports. The tests build settings objects
// as locals, so these are gone before TearDown unloads the module.
class JobDataExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Queue", std::string(zel::test::kModelDataLines) + zel::test::kUiBundleLines, &package_));
    // The two resource bundles hold the names that kind 2 records ask for; one test removes a
    // bundle again to see the names stay away.
    zel::test::CopyIntoPackage(package_, {"DriverUiText64.res", "DriverUiArt64.res"});
    module_ = zel::LoadModule(zel::test::LibDir() / "libStudioDriverUi64.so");
    ASSERT_NE(module_, nullptr) << zel::LastModuleError();
    job_data_ = zel::GetModuleFunction<JobDataFn>(module_, "DRVUIGetJobDataEx2");
    ui_data_ = zel::GetModuleFunction<UiDataFn>(module_, "DRVUIGetUIData2");
    ink_set_ = zel::GetModuleFunction<InkSetFn>(module_, "DRVUIGetInkSet");
    pre_print_ = zel::GetModuleFunction<PrePrintFn>(module_, "DRVUIGetPrePrintStatus");
    icc_name_ = zel::GetModuleFunction<IccNameFn>(module_, "DRVUIGetICCName");
    // A single missing export stops the test here, before a null function pointer could be called.
    ASSERT_TRUE(job_data_ && ui_data_ && ink_set_ && pre_print_ && icc_name_);
  }
  void TearDown() override {
    if (module_) zel::FreeModule(module_);
  }

  // A settings record of the model: portrait paper 9 from source 1 at 360
  // dpi, a 1440 x 2000 pixel page without margins.
  std::unique_ptr<CData> Settings(const std::string& model) {
    // Null when the object cannot be built; callers assert on it. The fields below are written
    // over the model's defaults so that a test changes just what it is about.
    auto data = zel::test::BuiltSettingsObject(package_, model, &records_);
    if (!data) return data;
    // 220 bytes of public part and 988 of driver part make 1208, the record size that the byte
    // comparisons further down use.
    data->SetDmSize(220);
    data->SetDmDriverExtra(988);
    data->SetDmOrientation(1);
    data->SetDmPaperSize(9);
    data->SetDmOutputPaper(9);
    data->SetDmDefaultSource(1);
    data->SetDmSourceIndex(0);
    data->SetDmLayout(0);
    data->SetDmResolution(360, 360);
    // 1440 by 2000 pixels at 360 dpi, that is 4 inches wide. The geometry test scales both numbers
    // when it changes the resolution.
    data->Set808(1440);
    data->Set812(2000);
    const std::int32_t none[4] = {};
    data->SetGeometry816(none);
    data->SetGeometry832(none);
    return data;
  }

  // Starts from a zeroed record, so a field the export leaves alone reads 0, the same as one
  // written as 0. Tests that must tell the two apart fill the record with 0x5A themselves.
  DrvUiJobData JobData(CData& data, std::uint32_t kind) {
    DrvUiJobData record{};
    record.kind = kind;
    EXPECT_EQ(job_data_(data.CDevMode::GetRecord(), &record, u"Queue"), 1);
    return record;
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
  zel::ModuleHandle module_ = nullptr;
  JobDataFn job_data_ = nullptr;
  UiDataFn ui_data_ = nullptr;
  InkSetFn ink_set_ = nullptr;
  PrePrintFn pre_print_ = nullptr;
  IccNameFn icc_name_ = nullptr;
};

// Margins and extras stand as left, top, right, bottom. A turned page moves them round by one
// place: (36, 20, 30, 40) becomes (20, 30, 40, 36), so the left takes the old top and the bottom
// the old left.
struct Expected {
  std::int32_t margin[4];
  std::int32_t extent;
  std::int32_t extra[4];
  std::uint32_t edge_mode;
  std::uint32_t special_feed;
};

// Filled by position in the table, so the order of these fields must not change. feed goes to the
// duplex flags, edge to 456, edge2 to 460, layout to 468, margin_choice to 884 and mirror to 428.
struct GeometryCase {
  const char* name;
  ModelParts model;
  std::int32_t orientation, rotated_feed;
  std::uint32_t feed, edge, edge2, layout, margin_choice, mirror;
  std::int32_t doc_paper, out_paper, source_id, resolution;
  std::int32_t custom_width;  // hundredths of an inch
  Expected want;
};

TEST_F(JobDataExportsTest, PageGeometryOfKindOne) {
  const ModelParts plain;
  ModelParts kind3_30, kind3_50, near, far, roll_feed;
  // Kind 3 raises the bottom to at least 42 and gives both sides the larger side margin. A bottom
  // above 42 adds its excess to the top: 50 gives 20 + 8 = 28, and set B with 80 gives 60 + 38 =
  // 98.
  kind3_30.paper_kind = kind3_50.paper_kind = 3;
  kind3_30.a_bottom = 30;
  kind3_50.a_bottom = 50;
  // The two widths lie on either side of a limit. 1482 - 1440 is 42 and still counts as the
  // standard paper, giving a right extra of -21; 1483 is 43 away and gives 42.
  near.standard_width = 1482;  // 42/360 inch from the custom width less the extras
  far.standard_width = 1483;
  // Same roll with one more flag bit. Against the plain roll case only special_feed changes, from
  // 0 to 1.
  roll_feed.roll_flags = 0x80000 | 0x10000;
  // On the 3000 wide roll the extra is what the page leaves free: 3000 - 1440 = 1560 or 3000 -
  // 2000 = 1000. Orientation, the half turn and option 0x200 decide which of the two applies and
  // on which side it lands.
  const GeometryCase cases[] = {
      {"portrait, rotated feed 0: unturned", plain, 1, 0, 0, 0, 0, 0, 0, 0, 9, 9, 1, 360, 0,
       {{36, 20, 30, 40}, 0, {}, 0, 0}},
      {"portrait, rotated feed 2: turned", plain, 1, 2, 0, 0, 0, 0, 0, 0, 9, 9, 1, 360, 0,
       {{20, 30, 40, 36}, 0, {}, 0, 0}},
      {"portrait, feed bit: turned", plain, 1, 0, 0x1, 0, 0, 0, 0, 0, 9, 9, 1, 360, 0,
       {{20, 30, 40, 36}, 0, {}, 0, 0}},
      {"landscape, rotated feed 2: unturned", plain, 2, 2, 0, 0, 0, 0, 0, 0, 9, 9, 1, 360, 0,
       {{36, 20, 30, 40}, 0, {}, 0, 0}},
      {"landscape, rotated feed 0: turned", plain, 2, 0, 0, 0, 0, 0, 0, 0, 9, 9, 1, 360, 0,
       {{20, 30, 40, 36}, 0, {}, 0, 0}},
      {"180 degrees by one bit", plain, 1, 0, 0, 0x100, 0, 0, 0, 0, 9, 9, 1, 360, 0,
       {{30, 40, 36, 20}, 0, {}, 0, 0}},
      {"both 180-degree bits: not turned", plain, 1, 0, 0, 0x900, 0, 0, 0, 0, 9, 9, 1, 360, 0,
       {{36, 20, 30, 40}, 0, {}, 0, 0}},
      {"mirror exchanges left and right", plain, 1, 0, 0, 0, 0, 0, 0, 0x8, 9, 9, 1, 360, 0,
       {{30, 20, 36, 40}, 0, {}, 0, 0}},
      {"36/360 inch at 720 dpi is 72 pixels", plain, 1, 0, 0, 0, 0, 0, 0, 0, 9, 9, 1, 720, 0,
       {{72, 40, 60, 80}, 0, {}, 0, 0}},
      {"second margin set", plain, 1, 0, 0, 0, 0, 0, 0x2, 0, 9, 9, 1, 360, 0,
       {{50, 60, 70, 80}, 0, {}, 0, 0}},
      // Edgeless on four sides: no margins; E = (20, 1, 22, 10), hx = -21.
      {"four-side edgeless", plain, 1, 0, 0, 0x4, 0, 0, 0, 0, 9, 9, 1, 360, 0,
       {{0, 0, 0, 0}, 1440 - 42, {-21, -1, -21, -10}, 0, 1}},
      {"E.top of 1/360 inch at 180 dpi truncates to 0", plain, 1, 0, 0, 0x4, 0, 0, 0, 0, 9, 9, 1, 180, 0,
       {{0, 0, 0, 0}, 720 - 21, {-10, 0, -10, -5}, 0, 1}},
      {"four-side edgeless, landscape", plain, 2, 0, 0, 0x4, 0, 0, 0, 0, 9, 9, 1, 360, 0,
       {{0, 0, 0, 0}, 2000 - 11, {-1, -21, -10, -21}, 0, 1}},
      // Custom paper 400/100 inch, side edgeless: 1440 + 42 - 42 against
      // paper 300.
      {"custom width 42/360 inch from a standard width", near, 1, 0, 0, 0, 0, 0x8, 0, 0, 256, 256, 1, 360, 400,
       {{0, 20, 0, 40}, 1440 - 42, {-21, -1, -21, -10}, 0, 1}},
      {"custom width 43/360 inch from it", far, 1, 0, 0, 0, 0, 0x8, 0, 0, 256, 256, 1, 360, 400,
       {{0, 20, 0, 40}, 1440 - 42, {-21, -1, 42, -10}, 0, 1}},
      {"kind 3, bottom 30 becomes 42", kind3_30, 1, 0, 0, 0, 0, 0, 0x1, 0, 9, 9, 1, 360, 0,
       {{36, 20, 36, 42}, 0, {}, 0, 0}},
      {"kind 3, bottom 50 grows the top by 8", kind3_50, 1, 0, 0, 0, 0, 0, 0x1, 0, 9, 9, 1, 360, 0,
       {{36, 28, 36, 50}, 0, {}, 0, 0}},
      {"kind 3, second set by its own bottom", kind3_50, 1, 0, 0, 0, 0, 0, 0x3, 0, 9, 9, 1, 360, 0,
       {{70, 98, 70, 80}, 0, {}, 0, 0}},
      // Roll source 2, 3000 wide: margins of set B; X 1440, Y 2000.
      {"roll without option 0x200", plain, 1, 0, 0, 0, 0, 0, 0, 0, 9, 9, 2, 360, 0,
       {{50, 60, 70, 80}, 3000, {0, 0, 1560, 0}, 2, 0}},
      {"roll with option 0x200", plain, 1, 0, 0, 0, 0x200, 0, 0, 0, 9, 9, 2, 360, 0,
       {{50, 60, 70, 80}, 1440, {0, 1000, 0, 0}, 2, 0}},
      {"roll, landscape without option 0x200", plain, 2, 2, 0, 0, 0, 0, 0, 0, 9, 9, 2, 360, 0,
       {{50, 60, 70, 80}, 2000, {0, 1560, 0, 0}, 2, 0}},
      {"roll, landscape turned by 180 degrees with 0x200", plain, 2, 2, 0, 0x100, 0x200, 0, 0, 0, 9, 9, 2, 360, 0,
       {{70, 80, 50, 60}, 3000, {0, 0, 1000, 0}, 2, 0}},
      {"roll source with the special feed flag", roll_feed, 1, 0, 0, 0, 0, 0, 0, 0, 9, 9, 2, 360, 0,
       {{50, 60, 70, 80}, 3000, {0, 0, 1560, 0}, 2, 1}},
      {"no top and bottom margins: edge mode 2", plain, 1, 0, 0, 0, 0, 0x1, 0, 0, 9, 9, 1, 360, 0,
       {{36, 0, 30, 0}, 1440, {}, 2, 1}},
      {"no top and bottom margins, extra mode: edge mode 3", plain, 1, 0, 0, 0, 0, 0x101, 0, 0, 9, 9, 1, 360, 0,
       {{36, 0, 30, 0}, 1440, {}, 3, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object per case, since a value such as the custom paper size is only set by the cases
    // that need it and would otherwise stay.
    auto data = Settings(Model(c.model));
    ASSERT_NE(data, nullptr);
    data->SetDmOrientation(c.orientation);
    data->SetDmLayout(static_cast<std::int16_t>(c.rotated_feed));
    data->SetDmDuplexFlags(c.feed);
    data->Set456(c.edge);
    data->Set460(c.edge2);
    data->Set468(c.layout);
    data->Set884(c.margin_choice);
    data->Set428(c.mirror);
    data->SetDmPaperSize(static_cast<std::int16_t>(c.doc_paper));
    data->SetDmOutputPaper(static_cast<std::uint16_t>(c.out_paper));
    data->SetDmDefaultSource(static_cast<std::int16_t>(c.source_id));
    // Source ids start at 1 in the model and their indexes at 0, so id 2, the roll, is index 1.
    data->SetDmSourceIndex(static_cast<std::int16_t>(c.source_id - 1));
    data->SetDmResolution(static_cast<std::uint32_t>(c.resolution), static_cast<std::uint32_t>(c.resolution));
    // Keeps the page the same physical size at other resolutions: 1440 becomes 2880 at 720 dpi and
    // 720 at 180 dpi.
    data->Set808(static_cast<std::uint32_t>(1440 * c.resolution / 360));
    data->Set812(static_cast<std::uint32_t>(2000 * c.resolution / 360));
    // Only the custom paper, id 256, needs a size in the record. With unit 0x2, 400 means 4
    // inches, or 1440 in 1/360 inch.
    if (c.custom_width) {
      data->SetDmUserPaperUnit(0x2);
      data->SetDmUserPaperWidth(c.custom_width);
      data->SetDmUserPaperHeight(600);
    }
    const DrvUiJobData r = JobData(*data, 1);
    // Copied into vectors so that a mismatch prints all four numbers and not just the first that
    // differs.
    const std::vector<std::int32_t> margins(r.margin, r.margin + 4), extras(r.extra, r.extra + 4);
    EXPECT_EQ(margins, std::vector<std::int32_t>(c.want.margin, c.want.margin + 4));
    EXPECT_EQ(r.page_extent, c.want.extent);
    EXPECT_EQ(extras, std::vector<std::int32_t>(c.want.extra, c.want.extra + 4));
    EXPECT_EQ(r.edge_mode, c.want.edge_mode);
    EXPECT_EQ(r.special_feed, c.want.special_feed);
    EXPECT_EQ(r.paper_id, c.out_paper);
    EXPECT_EQ(r.source_name[0], 0) << "kind 1 writes no names";
  }
}

// Feature word 1 with bit 0x80 asks for special feed by itself. Bits 0x4 and 0x8 of feature word 3
// do so only for a two-sided job with feed bit 0x20, so leaving out either condition gives 0.
TEST_F(JobDataExportsTest, SpecialFeedFromTheModelFeatureWords) {
  const struct {
    const char* name;
    const char* model;
    std::int32_t duplex;
    std::uint32_t feed;
    std::uint32_t want;
  } cases[] = {
      {"plain page", "", 1, 0x20, 0},
      {"feature word 1 bit 0x80", "dat 20 u32 = 0x80\n", 1, 0, 1},
      {"feature word 3, two-sided, feed bit 0x20", "dat 32 u32 = 0x4\n", 2, 0x20, 1},
      {"feature word 3, two-sided, no feed bit", "dat 32 u32 = 0x8\n", 3, 0x0, 0},
      {"feature word 3, one-sided", "dat 32 u32 = 0x8\n", 1, 0x20, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModelParts parts;
    parts.extra = c.model;
    auto data = Settings(Model(parts));
    ASSERT_NE(data, nullptr);
    data->SetDmDuplex(c.duplex);
    data->SetDmDuplexFlags(c.feed);
    EXPECT_EQ(JobData(*data, 1).special_feed, c.want);
  }
}

TEST_F(JobDataExportsTest, RecordsOfOtherKindsAndPrintersThatDoNotOpen) {
  auto data = Settings(Model());
  ASSERT_NE(data, nullptr);
  // The 0x5A filling makes an untouched byte recognisable, which a zeroed record could not do for
  // fields that may be written as 0.
  const DrvUiJobData untouched = [] {
    DrvUiJobData r;
    std::memset(&r, 0x5A, sizeof r);
    return r;
  }();
  for (const std::uint32_t kind : {0u, 3u}) {
    DrvUiJobData r = untouched;
    r.kind = kind;
    EXPECT_EQ(job_data_(data->CDevMode::GetRecord(), &r, u"Queue"), 1);
    // The first four bytes are the kind, which the test itself changed, so the comparison starts
    // after them.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&r) + 4, reinterpret_cast<const char*>(&untouched) + 4,
                          sizeof r - 4),
              0)
        << "kind " << kind;
  }
  DrvUiJobData r = untouched;
  r.kind = 1;
  EXPECT_EQ(job_data_(data->CDevMode::GetRecord(), &r, u"No Such Printer"), 1);
  // Relies on margin starting at byte 4, directly after the kind; the length then covers the rest
  // of the record.
  EXPECT_EQ(std::memcmp(&r.margin, &untouched.margin, sizeof r - 4), 0) << "nothing written";
  DrvUiData ui;
  std::memset(&ui, 0x5A, sizeof ui);
  // These exports answer 1 even when the printer does not open, so a caller learns of the failure
  // only from the untouched buffer.
  EXPECT_EQ(ui_data_(data->CDevMode::GetRecord(), &ui, u"ini", u"No Such Printer"), 1);
  EXPECT_EQ(ui.left, 0x5A5A5A5A);
  DrvUiInkSet ink;
  std::memset(&ink, 0x5A, sizeof ink);
  EXPECT_EQ(ink_set_(data->CDevMode::GetRecord(), &ink, u"No Such Printer"), 1);
  EXPECT_EQ(ink.bytes[0], 0x5A);
  EXPECT_EQ(ink_set_(data->CDevMode::GetRecord(), &ink, u"Queue"), 1);
  // For a printer that opens, the 64 bytes are written as zeros, over the 0x5A that the failed
  // call left in place.
  EXPECT_EQ(std::vector<std::uint8_t>(ink.bytes, ink.bytes + 64), std::vector<std::uint8_t>(64, 0));

  // A record whose resolution is 0 gives no geometry rather than a fault.
  std::memset(static_cast<std::uint8_t*>(data->CDevMode::GetRecord()) + 784, 0, 8);
  r = untouched;
  r.kind = 1;
  EXPECT_EQ(job_data_(data->CDevMode::GetRecord(), &r, u"Queue"), 1);
  // The return value is 1 here as well; the margin that keeps its filling is the only sign that no
  // geometry was computed.
  EXPECT_EQ(r.margin[0], 0x5A5A5A5A);
}

TEST_F(JobDataExportsTest, NamesOfKindTwoComeFromTheBundles) {
  auto data = Settings(Model());
  ASSERT_NE(data, nullptr);
  data->SetDmDefaultSource(2);
  data->SetDmSourceIndex(1);
  // Selects the model's second kind line, whose name index is 3, so the media name is string 1103.
  // The source name is 1530 + 2 = 1532.
  data->Set336(2);
  DrvUiJobData r = JobData(*data, 2);
  EXPECT_EQ(std::u16string(r.source_name), u"Lower Roll") << "1530 + name index 2";
  EXPECT_EQ(std::u16string(r.media_name), u"Matte") << "1100 + name index 3";
  EXPECT_EQ(std::u16string(r.paper_name), u"A4") << "the paper id as the string id";
  EXPECT_EQ(r.margin[0], 0) << "kind 2 writes no geometry";

  // A user paper record of 192 bytes: unit at 4, width and height at 8, name at 64. The name's 20
  // bytes are its ten characters; the zero filling supplies the terminator.
  std::vector<std::uint8_t> paper(192, 0);
  std::int16_t unit = 1;
  std::int32_t size[2] = {1000, 1500};
  std::memcpy(paper.data() + 4, &unit, 2);
  std::memcpy(paper.data() + 8, size, 8);
  std::memcpy(paper.data() + 64, u"Card 10x15", 20);
  ASSERT_EQ(data->SaveUserPaper(paper.data(), 0, 0, 0), 1);
  std::int32_t id = 0;
  ASSERT_EQ(data->CUcf::GetPaperId(0, &id), 1);
  // The first user paper gets id 768. Selecting that id as output paper below makes the name come
  // from the saved record instead of the string resources.
  ASSERT_EQ(id, 768);
  data->SetDmOutputPaper(768);
  r = JobData(*data, 2);
  EXPECT_EQ(std::u16string(r.paper_name), u"Card 10x15") << "a user paper's own name";
}

TEST_F(JobDataExportsTest, NamesStayWithoutTheResourceModules) {
  // Only one of the two bundles is taken away, before the export is called. That is enough for all
  // names to be left out.
  fs::remove(package_.folder / "DriverUiArt64.res");
  auto data = Settings(Model());
  ASSERT_NE(data, nullptr);
  DrvUiJobData r{};
  r.kind = 2;
  // 14 bytes are the six characters and their terminator. The text must survive the call, so a
  // name emptied by the export would be noticed too.
  std::memcpy(r.paper_name, u"before", 14);
  EXPECT_EQ(job_data_(data->CDevMode::GetRecord(), &r, u"Queue"), 1);
  EXPECT_EQ(std::u16string(r.paper_name), u"before") << "no common module: no names";
}

// The amounts are the top 1 and bottom 10 of set E. They appear only when layout bits 0x1 and 0x8
// are both set; layout bit 0x100 or bit 0x2 at 472 turns them off.
TEST_F(JobDataExportsTest, UserInterfaceDataGivesTheExtraTopAndBottom) {
  const struct {
    std::uint32_t layout, edge3;
    std::int32_t top, bottom;
  } cases[] = {
      {0x9, 0x0, 1, 10}, {0x9, 0x1, 1, 10}, {0x9, 0x2, 0, 0}, {0x109, 0x0, 0, 0}, {0x1, 0x0, 0, 0}, {0x8, 0x0, 0, 0},
  };
  for (const auto& c : cases) {
    auto data = Settings(Model());
    ASSERT_NE(data, nullptr);
    data->Set468(c.layout);
    data->Set472(c.edge3);
    DrvUiData ui;
    // With this filling the zeros expected for left, right and the second part prove that the
    // export wrote them.
    std::memset(&ui, 0x5A, sizeof ui);
    EXPECT_EQ(ui_data_(data->CDevMode::GetRecord(), &ui, u"ignored", u"Queue"), 1);
    EXPECT_EQ(ui.left, 0);
    EXPECT_EQ(ui.top, c.top) << c.layout << " " << c.edge3;
    EXPECT_EQ(ui.right, 0);
    EXPECT_EQ(ui.bottom, c.bottom);
    EXPECT_EQ(ui.second_valid, 0);
    EXPECT_EQ(ui.second_x, 0);
    EXPECT_EQ(ui.reserved2, 0);
  }
}

// The two exports that take a printer handle: the frame of their work run
// here, then the exports with this process's handle of the printer.
TEST_F(JobDataExportsTest, PrePrintStatusLeavesTheRecordsStatusWord) {
  auto data = Settings(Model());
  ASSERT_NE(data, nullptr);
  data->Set464(0x1234);
  int ran = 0;
  const std::uint32_t status = zel::drv::PrePrintStatus(*data, package_.printer, [&ran](CData& d, auto) {
    ++ran;
    d.Set464(d.Get464() | 0x20);
  });
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(status, 0x1234u | 0x20u) << "the word the checks leave";
  EXPECT_EQ(data->Get464(), 0x1234u) << "the settings keep their word";
  // Without a check to run, the answer is the status word just as the record holds it.
  EXPECT_EQ(zel::drv::PrePrintStatus(*data, package_.printer, nullptr), 0x1234u);

  // A full copy of the 1208-byte record, compared after each call through the module to show that
  // the caller's memory is only read.
  const std::vector<std::uint8_t> before(static_cast<const std::uint8_t*>(data->CDevMode::GetRecord()),
                                         static_cast<const std::uint8_t*>(data->CDevMode::GetRecord()) + 1208);
  EXPECT_EQ(pre_print_(data->CDevMode::GetRecord(), 0), 0u) << "no settings object without a printer";
  EXPECT_EQ(std::memcmp(before.data(), data->CDevMode::GetRecord(), 1208), 0) << "the record stays as it was";

  // Through the module: the model has none of the status features, so the
  // checks clear their bits (0x100, 0x200, 0x1000, 0x2000, 0x8000) and add
  // the printer's stored status bits.
  const std::uint32_t stored_bits = 0x10000;
  // The expected word follows from 0x1234: clearing 0x1000 and 0x200 leaves 0x34, and the stored
  // 0x10000 is added, which gives 0x10034.
  ASSERT_EQ(data->WriteStoredValue(263, &stored_bits, sizeof stored_bits, 4), 0u);
  EXPECT_EQ(pre_print_(data->CDevMode::GetRecord(), package_.printer), 0x10034u);
  EXPECT_EQ(std::memcmp(before.data(), data->CDevMode::GetRecord(), 1208), 0) << "the caller's record is not written";
}

TEST_F(JobDataExportsTest, ProfileNamesResolveThroughTheUserCustomData) {
  auto data = Settings(Model());
  ASSERT_NE(data, nullptr);
  // The custom data is loaded before names are added to it, and saved afterwards so that a second
  // settings object can find them.
  ASSERT_EQ(data->CUcf::EnsureLoaded(), 1);
  char16_t good[16] = {}, bad[16] = {};
  // Turns a file name into a short key of at most 15 characters and a terminator. A name with a
  // path gets a key as well; the refusal comes only when the key is resolved.
  ASSERT_EQ(data->GetProfileNameKey(u"Lab Glossy.icc", good, 16), 1);
  ASSERT_EQ(data->GetProfileNameKey(u"../../secret.icc", bad, 16), 1);
  ASSERT_EQ(data->CUcf::Save(1), 1);
  // A second object has to read the keys from the saved data, so the test does not pass on what
  // the first one still holds in memory.
  auto fresh = Settings(Model());
  ASSERT_NE(fresh, nullptr);

  const std::u16string colour = zel::ToUtf16(zel::color::ColorDirectory().string());
  char16_t out[260];
  std::fill(std::begin(out), std::end(out), u'?');
  EXPECT_EQ(zel::drv::ResolveIccName(*fresh, good, out, 260), 1);
  EXPECT_EQ(std::u16string(out), colour + u"/Lab Glossy.icc");

  EXPECT_EQ(zel::drv::ResolveIccName(*fresh, good, out, 10), 1);
  // A buffer of 10 receives nine characters and the terminator, and the call still answers 1.
  EXPECT_EQ(std::u16string(out), (colour + u"/Lab Glossy.icc").substr(0, 9)) << "cut with a terminator";

  // A name that is no key is taken as a plain file name in the colour directory.
  EXPECT_EQ(zel::drv::ResolveIccName(*fresh, u"sRGB Color Space Profile.icm", out, 260), 1);
  EXPECT_EQ(std::u16string(out), colour + u"/sRGB Color Space Profile.icm");

  // The stored name behind the key and the names given directly are held to the same rule. The
  // cast gives the array the const pointer type of the literals, which the braced list needs.
  for (const char16_t* refused : {static_cast<const char16_t*>(bad), u"../x.icc", u"sub\\x.icc", u"..", u""}) {
    std::fill(std::begin(out), std::end(out), u'?');
    EXPECT_EQ(zel::drv::ResolveIccName(*fresh, refused, out, 260), 0) << zel::ToUtf8(refused);
    EXPECT_EQ(out[0], u'?') << "the out buffer is not touched";
  }
  // A zero printer handle makes the export answer 0 before it writes to the buffer.
  EXPECT_EQ(icc_name_(fresh->CDevMode::GetRecord(), 0, out, 260, good), 0) << "no settings object";
  EXPECT_EQ(out[0], u'?');

  // Through the module with the printer's handle.
  EXPECT_EQ(icc_name_(fresh->CDevMode::GetRecord(), package_.printer, out, 260, good), 1);
  EXPECT_EQ(std::u16string(out), colour + u"/Lab Glossy.icc");
  EXPECT_EQ(icc_name_(fresh->CDevMode::GetRecord(), package_.printer, out, 10, good), 1);
  EXPECT_EQ(std::u16string(out), (colour + u"/Lab Glossy.icc").substr(0, 9));
  // Filled again because the successful calls above left a path there, which would hide whether
  // the refused key touched the buffer.
  std::fill(std::begin(out), std::end(out), u'?');
  EXPECT_EQ(icc_name_(fresh->CDevMode::GetRecord(), package_.printer, out, 260, bad), 0);
  EXPECT_EQ(out[0], u'?') << "the out buffer is not touched";
}

}  // namespace
