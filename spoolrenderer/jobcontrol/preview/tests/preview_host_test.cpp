// The preview functions from a program in the preview host's role: it loads
// SpoolRenderer64, binds the functions by name and works on the page files
// of a spooled job.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/module_loader.h"
#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/surface.h"
#include "spoolrenderer/jobcontrol/job_record.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/preview/preview.h"
#include "spoolrenderer/jobcontrol/preview/tests/preview_api.h"
#include "spoolrenderer/jobcontrol/preview/preview_internal.h"
#include "spoolrenderer/jobcontrol/records/page_builder.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"
#include "tools/spoolharness/despool_job.h"

namespace zel::jc::preview {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using Api = PreviewApi;

// The module is bound on the first call and the same bindings serve the later ones, so tests in
// one process share the loaded library. What belongs to a single test is the handle it gets from
// init and has to free.
Api& TheApi() {
  static Api api;
  return api;
}

// T sets how many bytes are written, so callers name it explicitly to match the field's width.
// Copying bytes allows offsets that are not aligned for T; the caller must keep at + sizeof(T)
// within the buffer.
template <typename T>
void Put(Bytes& b, std::size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}
template <typename T>
T Get(const Bytes& b, std::size_t at) {
  T v{};
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

// A file that cannot be opened yields an empty vector and no error, which is why callers compare
// sizes or contents afterwards.
Bytes ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Widens byte by byte without decoding, so it gives the right path only for plain ASCII names. The
// test folders and file names have to keep to that.
std::u16string Wide(const fs::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}

// A spooled job: the job record, the settings record and its page files,
// written as the render module spools them.
struct Job {
  // Spool copies this record and the settings into the page file at the moment it is called. A
  // test must therefore change a field before it spools; later changes do not reach files already
  // written.
  Bytes record = Bytes(kJobCopyArea, 0);
  Bytes settings = Bytes(220, 0);
  fs::path folder;
  std::vector<fs::path> files;
  std::int32_t binding_offset = 0;  // page settings block, device pixels

  explicit Job(const fs::path& root) : folder(root / "spool") {
    fs::create_directories(folder);
    const fs::path driver = root / "Driver";
    fs::create_directories(driver);
    // Several jobs may share one root, as in the disc and grey tests. create_symlink throws when
    // the link is already there, so the second job has to skip it.
    if (!fs::exists(driver / "QmRaster64.so"))
      fs::create_symlink(test::LibDir() / "libQmRaster64.so", driver / "QmRaster64.so");
    test::WriteFile(driver / "QM8200.ini", "[User Mode Printer Driver Information]\nIMMDModule64=QmRaster64.so\n");
    const std::u16string ini = Wide(driver / "QM8200.ini");
    // The extra character copies the terminating zero along with the path.
    std::memcpy(record.data() + jr::kDriverIniPath, ini.c_str(), 2 * (ini.size() + 1));
    // Page and sheet have the same size, so a single page fills its sheet and page coordinates can
    // be used directly as bitmap coordinates in the pixel tests.
    Put<std::uint32_t>(record, jr::kPageWidth, 200);
    Put<std::uint32_t>(record, jr::kPageHeight, 300);
    Put<std::uint32_t>(record, jr::kSheetWidth, 200);
    Put<std::uint32_t>(record, jr::kSheetHeight, 300);
    Put<std::int16_t>(record, jr::kOrientation, 1);
    Put<std::uint16_t>(record, jr::kMode1Switch, 2);
    Put<std::uint16_t>(record, jr::kResolutionX, 360);
    Put<std::uint16_t>(record, jr::kResolutionY, 360);
    Put<std::uint16_t>(record, jr::kExtensionSize, static_cast<std::uint16_t>(kJobExtensionMax));
    // The first settings byte is the one the disc test varies between 'D' and 'S'; 'S' is the case
    // without disc geometry.
    settings[0] = 'S';
  }
  // Page file `name` with page number n, print mask and records.
  fs::path Spool(const std::string& name, std::uint32_t n, const Bytes& records = {}, std::uint32_t mask = 0xF) {
    PageBuilder page;
    page.Head<std::uint32_t>(kHeadPageNumber, n).Head<std::uint32_t>(kHeadPrintMask, mask);
    // The printed-page counter starts equal to the page number, as if each earlier page were
    // printed. The counter test builds on this: its pages 1, 2 and 3 start with counters 1, 2 and
    // 3.
    page.Head<std::int32_t>(kHeadPrintedCount, static_cast<std::int32_t>(n));
    page.Head<std::int32_t>(kHeadBindingOffset, binding_offset);
    page.Raw(spoolharness::SettingsRecord(17, record, settings));
    if (!records.empty()) page.Raw(records);
    const fs::path file = folder / name;
    WritePageFile(file, page.Page());
    files.push_back(file);
    return file;
  }
};

// Builds what init reads: a zeroed record with the zero-terminated path of the module double at
// its fixed offset. The path has to stay below 260 characters, because init answers null for
// longer ones.
Bytes InitRecord() {
  Bytes init(kInitPathOffset + 2 * kPathChars, 0);
  const std::u16string ui = Wide(test::LibDir() / "libjcp_ui_module_double.so");
  std::memcpy(init.data() + kInitPathOffset, ui.c_str(), 2 * (ui.size() + 1));
  return init;
}

// Index files are recognised by name alone: rfind with position 0 matches only at the start. Page
// files spooled by these tests must not begin with the same three letters, or the counts expected
// of this function would be off.
std::vector<fs::path> IndexFiles(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().rfind("JCP", 0) == 0) found.push_back(e.path());
  return found;
}

using Bitmap = PreviewBitmap;

// The first rectangle is the one whose pixels are checked; it covers x 10 to 60 and y 20 to 50.
// The others only add drawing work: they start at (100, 100), are 1 to 50 wide and 1 to 60 high,
// and so reach no further than (150, 160), clear of the checked pixels. A count below 1 still
// gives the first rectangle.
Bytes Rects(int count, std::uint32_t colour) {
  PageBuilder b;
  b.FillRect(false, Rect32{10, 20, 60, 50}, colour);
  for (int i = 1; i < count; ++i) b.FillRect(false, Rect32{100, 100, 101 + i % 50, 101 + i % 60}, colour);
  return b.Records();
}

TEST(PreviewHost, ExportsAreBoundByName) {
  Api& api = TheApi();
  ASSERT_TRUE(api.module.Loaded());
  for (void* f : {reinterpret_cast<void*>(api.init), reinterpret_cast<void*>(api.duplicate),
                  reinterpret_cast<void*>(api.free), reinterpret_cast<void*>(api.analyze),
                  reinterpret_cast<void*>(api.page_data), reinterpret_cast<void*>(api.page_data2),
                  reinterpret_cast<void*>(api.object_list), reinterpret_cast<void*>(api.get_watermark),
                  reinterpret_cast<void*>(api.set_watermark), reinterpret_cast<void*>(api.get_print),
                  reinterpret_cast<void*>(api.set_print), reinterpret_cast<void*>(api.render),
                  reinterpret_cast<void*>(api.render_ex), reinterpret_cast<void*>(api.cancel),
                  reinterpret_cast<void*>(api.progress), reinterpret_cast<void*>(api.service)})
    EXPECT_NE(f, nullptr);
  // These three are called without arguments and are expected to do nothing but answer 1, so a
  // host that binds them finds them present.
  for (const char* stub : {"JCPGetObject", "JCPGetObjectCount", "JCPSetObject"})
    EXPECT_EQ(api.module.Function<int (*)()>(stub)(), 1) << stub;
  EXPECT_EQ(api.service(), 1);
  // The object list is answered even for a null handle, and the count is written as 1.
  std::uint32_t count = 0;
  EXPECT_EQ(api.object_list(nullptr, 1, &count), 1);
  EXPECT_EQ(count, 1u);
  // A module path of 260 characters or more is refused.
  Bytes init(kInitPathOffset + 2 * 300, 0);
  // 270 characters fit the 300-character room of this record, whose remaining zeros end the
  // string, so the refusal comes from the length of the path and not from a missing terminator.
  for (std::size_t i = 0; i < 270; ++i) Put<char16_t>(init, kInitPathOffset + 2 * i, u'a');
  EXPECT_EQ(api.init(init.data()), nullptr);
  EXPECT_EQ(api.analyze(nullptr, u"x"), 0u);
}

TEST(PreviewHost, TwoUpSheetCompletesWithItsSecondPage) {
  test::MemoryRoot root(test::kTestRootRoom);
  Api& api = TheApi();
  Job job(root.path());
  // Set before the pages are spooled, since the layout is read from the job record inside the page
  // file.
  Put<std::int16_t>(job.record, jr::kNupKind, 1);
  const fs::path a = job.Spool("page-a.spl", 7), b = job.Spool("page-b.spl", 8);
  const Bytes init = InitRecord();
  void* h = api.init(init.data());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(api.analyze(h, nullptr), 0u);  // count only, nothing analysed yet
  // A two-up sheet needs two pages, so the first one answers 0 although it is accepted and listed.
  // The second completes the sheet and its own page number, 8, comes back. An answer of 0 alone
  // thus does not tell an incomplete sheet from a refused file.
  EXPECT_EQ(api.analyze(h, Wide(a).c_str()), 0u);
  EXPECT_EQ(api.analyze(h, Wide(b).c_str()), 8u);
  // The index file: beside the page files, header and one entry each.
  const auto index = IndexFiles(job.folder);
  ASSERT_EQ(index.size(), 1u);
  const Bytes bytes = ReadBytes(index[0]);
  // The 32-byte header is followed by entries of 72 bytes, so two pages make 32 + 144 = 176 bytes.
  // In an entry the page number is at offset 0 and the file name at offset 8, which puts the first
  // name at 32 + 8 = 40 and the second entry at 104.
  ASSERT_EQ(bytes.size(), 32u + 2 * 72);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), 16), u"NorvoPrintDriver");
  EXPECT_EQ(Get<std::uint32_t>(bytes, 32), 7u);
  EXPECT_EQ(Get<std::uint32_t>(bytes, 32 + 72), 8u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bytes.data() + 40)), u"page-a.spl");
  // A page that does not exist gives 0, and so does a page file of another
  // folder (the index names files of the first file's folder).
  EXPECT_EQ(api.analyze(h, Wide(job.folder / "missing.spl").c_str()), 0u);
  fs::create_directories(job.folder / "other");
  // The copy keeps the file name, so a lookup by name alone would find it in the index. Only the
  // folder differs, and that has to be enough for a refusal.
  fs::copy_file(a, job.folder / "other" / "page-a.spl");
  EXPECT_EQ(api.analyze(h, Wide(job.folder / "other" / "page-a.spl").c_str()), 0u);
  // The refused calls must leave no entry behind; the index keeps its two.
  EXPECT_EQ(ReadBytes(index[0]).size(), 32u + 2 * 72);
  api.free(h);
  // Freeing the handle that made the index also removes the file from the spool folder.
  EXPECT_TRUE(IndexFiles(job.folder).empty());
}

TEST(PreviewHost, PosterTilesAndTheirPrintFlags) {
  test::MemoryRoot root(test::kTestRootRoom);
  Api& api = TheApi();
  Job job(root.path());
  // With this division one page file stands for four sheets, so two files give the eight index
  // entries checked below. The file with head number 1 covers pages 1 to 4.
  Put<std::int32_t>(job.record, jr::kPosterDivision, -1);
  // 0xB is 1011 in binary: tiles 1, 2 and 4 are on and tile 3, bit 2, is off. This mask sits in
  // the job record and is separate from the mask 0xF in the page head.
  Put<std::uint32_t>(job.record, jr::kPosterTileMask, 0xB);
  const fs::path a = job.Spool("poster.spl", 1, {}, 0xF), other = job.Spool("other.spl", 5, {}, 0xF);
  const Bytes init = InitRecord();
  void* h = api.init(init.data());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(api.analyze(h, Wide(a).c_str()), 1u);
  EXPECT_EQ(api.analyze(h, Wide(other).c_str()), 5u);
  const Bytes index = ReadBytes(IndexFiles(job.folder).at(0));
  ASSERT_EQ(index.size(), 32u + 8 * 72);
  for (std::uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(Get<std::uint32_t>(index, 32 + 72 * k), 1 + k);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(index.data() + 40 + 72 * k)), u"poster.spl");
  }
  std::int32_t flag = -1;
  ASSERT_EQ(api.get_print(h, 3, &flag), 1);
  EXPECT_EQ(flag, 1);
  const Bytes other_before = ReadBytes(other);
  // Page 3 is the third tile, so switching it off clears bit 2 of the head's mask: 0xF becomes
  // 0xB. Only the file that holds the tile may be rewritten, hence the byte comparison of the
  // other file.
  ASSERT_EQ(api.set_print(h, 3, 0), 1);
  EXPECT_EQ(Get<std::uint32_t>(ReadBytes(a), kHeadPrintMask), 0xBu);
  EXPECT_EQ(ReadBytes(other), other_before);
  ASSERT_EQ(api.get_print(h, 3, &flag), 1);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(api.get_print(h, 4, &flag), 1);
  EXPECT_EQ(flag, 1);
  // A page number outside the index is answered with 0.
  EXPECT_EQ(api.get_print(h, 99, &flag), 0);
  // The sheet record's print flag is the job's tile mask bit of the tile.
  SheetRecord sheet{};
  ASSERT_EQ(api.page_data(h, 3, &sheet), 1);
  EXPECT_EQ(sheet.print_flag, 0);
  ASSERT_EQ(api.page_data(h, 4, &sheet), 1);
  EXPECT_EQ(sheet.print_flag, 1);
  api.free(h);
}

TEST(PreviewHost, WatermarkOfEveryListedPage) {
  test::MemoryRoot root(test::kTestRootRoom);
  Api& api = TheApi();
  Job job(root.path());
  const fs::path a = job.Spool("a.spl", 1), b = job.Spool("b.spl", 2);
  const Bytes init = InitRecord();
  void* h = api.init(init.data());
  ASSERT_EQ(api.analyze(h, Wide(a).c_str()), 1u);
  ASSERT_EQ(api.analyze(h, Wide(b).c_str()), 2u);
  Bytes record(kWatermarkRecordSize, 0);
  ASSERT_EQ(api.get_watermark(h, record.data()), 1);
  // A first field of -1 stands for no watermark, which is what freshly spooled pages report.
  EXPECT_EQ(Get<std::int16_t>(record, 0), -1);
  Bytes mark(kWatermarkRecordSize, 0);
  Put<std::int16_t>(mark, 0, 3);
  Put<std::uint32_t>(mark, 530, 0x00336699);
  Put<std::int16_t>(mark, 540, 50);
  ASSERT_EQ(api.set_watermark(h, mark.data()), 1);
  // One call must reach the file of each listed page. The record is stored unchanged at offset 104
  // of the page head, and a separate flag in the head tells that it is in use.
  for (const fs::path& f : {a, b}) {
    const Bytes page = ReadBytes(f);
    EXPECT_EQ(Bytes(page.begin() + 104, page.begin() + 104 + kWatermarkRecordSize), mark) << f;
    EXPECT_EQ(Get<std::int32_t>(page, kHeadWatermarkFlag), 1) << f;
  }
  ASSERT_EQ(api.get_watermark(h, record.data()), 1);
  EXPECT_EQ(record, mark);
  // Setting a record of kind -1 is how a watermark is taken away: the flag in the head goes back
  // to 0.
  Put<std::int16_t>(mark, 0, -1);
  ASSERT_EQ(api.set_watermark(h, mark.data()), 1);
  EXPECT_EQ(Get<std::int32_t>(ReadBytes(b), kHeadWatermarkFlag), 0);
  api.free(h);
}

// One row of the layout table: nup, poster and layout go into the job record before spooling, and
// page is the sheet asked for afterwards. The answer is compared byte for byte, so each member of
// expected counts, the zeros of unused cells included.
struct GeometryCase {
  const char* name;
  std::int16_t nup;
  std::int32_t poster;
  std::uint16_t layout;
  std::uint32_t page;
  SheetRecord expected;
  std::int32_t binding[4];
};

// The expected numbers follow from the margins. One page: 200 + 11 + 33 = 244 wide and 300 + 22 +
// 44 = 366 high. Two-up cells lie half of the 300 apart, so the second starts at 11 + 150 = 161.
// Four-up cells go down before they go right: (11, 172), then (111, 22). The second poster tile
// moves its image to 11 - 200 = -189. The bound page has a right margin of 33 + 40 = 73 but keeps
// its sheet width of 244.
TEST(PreviewHost, SheetRecordsOfEachLayout) {
  // Sheet 200 x 300 (300 x 200 for two pages a sheet), driver margins
  // 11, 22, 33, 44 (margin plus its extra amount), binding offset 40 in
  // the page files. Two-up: the sheet turned landscape by the N-up layout,
  // so orientation bits 0 and 1 are set and turned back. Poster tile 1 of
  // 4: the image moved left by the job's sheet width. Bound even page:
  // side 0 puts the binding margin on the right, the binding record's x
  // is the difference.
  const GeometryCase cases[] = {
      {"one page",
       0,
       0,
       0,
       1,
       SheetRecord{244,
                   366,
                   {11, 22, 33, 44},
                   {{11, 22, 211, 322}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                   {{11, 22, 211, 322}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                   1,
                   {0, 0},
                   {0, 0},
                   0},
       {0, 0, 0, 0}},
      {"two-up",
       1,
       0,
       0x8,
       1,
       SheetRecord{344,
                   266,
                   {11, 22, 33, 44},
                   {{11, 22, 211, 322}, {161, 22, 361, 322}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                   {{11, 22, 211, 322}, {161, 22, 361, 322}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                   1,
                   {0, 0},
                   {0, 0},
                   0},
       {0, 0, 0, 0}},
      {"four-up",
       3,
       0,
       0x8,
       1,
       SheetRecord{244,
                   366,
                   {11, 22, 33, 44},
                   {{11, 22, 211, 322}, {11, 172, 211, 472}, {111, 22, 311, 322}, {111, 172, 311, 472}},
                   {{11, 22, 211, 322}, {11, 172, 211, 472}, {111, 22, 311, 322}, {111, 172, 311, 472}},
                   1,
                   {0, 0},
                   {0, 0},
                   0},
       {0, 0, 0, 0}},
      {"poster tile 2",
       0,
       -1,
       0,
       2,
       SheetRecord{244,
                   366,
                   {11, 22, 33, 44},
                   {{11, 22, 211, 322}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                   {{-189, 22, 11, 322}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                   0,
                   {0, 0},
                   {0, 0},
                   0},
       {0, 0, 0, 0}},
      {"bound even page",
       0,
       0,
       0x4,
       2,
       SheetRecord{244,
                   366,
                   {11, 22, 73, 44},
                   {{11, 22, 211, 322}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                   {{11, 22, 211, 322}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                   1,
                   {0, 0},
                   {0, 0},
                   0},
       {-40, 0, 0, 0}},
  };
  for (const GeometryCase& c : cases) {
    test::MemoryRoot root(test::kTestRootRoom);
    Api& api = TheApi();
    Job job(root.path());
    Put<std::int16_t>(job.record, jr::kNupKind, c.nup);
    Put<std::int32_t>(job.record, jr::kPosterDivision, c.poster);
    Put<std::uint16_t>(job.record, jr::kLayoutFlags, c.layout);
    job.binding_offset = 40;
    const Bytes init = InitRecord();
    void* h = api.init(init.data());
    // analyze answers with a page number only once the sheet is full, so each layout gets exactly
    // as many files as it has cells: four, two or one.
    const int files = c.nup == 3 ? 4 : c.nup == 1 ? 2 : 1;
    // A poster file carries the number of its first tile, so tile 2 is reached through a file
    // numbered 1. Otherwise the file has the requested number itself, which for the bound case
    // must be 2 to make the page even.
    const std::uint32_t first = c.poster ? 1 : c.page;
    std::uint32_t answer = 0;
    for (int i = 0; i < files; ++i)
      answer = api.analyze(h, Wide(job.Spool("p" + std::to_string(i) + ".spl", first)).c_str());
    ASSERT_EQ(answer, first) << c.name;
    SheetRecord sheet{};
    // Filled with 9 so that a call which leaves the binding record untouched fails the comparison,
    // even where zeros are expected.
    std::int32_t binding[4] = {9, 9, 9, 9};
    ASSERT_EQ(api.page_data2(h, c.page, &sheet, binding), 1) << c.name;
    EXPECT_EQ(std::memcmp(&sheet, &c.expected, sizeof sheet), 0) << c.name;
    EXPECT_EQ(std::memcmp(binding, c.binding, sizeof binding), 0) << c.name;
    api.free(h);
  }
}

TEST(PreviewHost, DiscGeometryReachesTheRegistrationData) {
  test::MemoryRoot root(test::kTestRootRoom);
  // Both rounds use the same spool folder, so the file names differ by the source letter and each
  // handle is freed before the next one is made.
  for (const char source : {'D', 'S'}) {
    Job job(root.path());
    job.settings[0] = static_cast<std::uint8_t>(source);
    const fs::path a = job.Spool(std::string("disc-") + source + ".spl", 1);
    const Bytes init = InitRecord();
    // This test calls the functions directly and not through the bound module, because it has to
    // look at the job behind the handle, which the exported interface treats as opaque.
    JCPHandle* h = Init(init.data());
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(AnalyzePage(h, Wide(a).c_str()), 1u);
    std::uint32_t geometry[5];
    // The geometry takes the first five 32-bit values, 20 bytes, of the registration data. With
    // source 'D' they hold the disc's values; with 'S' they stay zero.
    std::memcpy(geometry, h->job->registration.data(), sizeof geometry);
    const std::uint32_t disc[5] = {2000, 300, 2100, 2150, 1}, none[5] = {};
    EXPECT_EQ(std::memcmp(geometry, source == 'D' ? disc : none, sizeof geometry), 0) << source;
    Free(h);
  }
}

TEST(PreviewHost, RenderingLeavesThePageFilesUnchanged) {
  test::MemoryRoot root(test::kTestRootRoom);
  Api& api = TheApi();
  Job job(root.path());
  const fs::path a = job.Spool("a.spl", 1, Rects(1, 0x0000FF));
  const Bytes before = ReadBytes(a);
  const Bytes init = InitRecord();
  void* h = api.init(init.data());
  ASSERT_EQ(api.analyze(h, Wide(a).c_str()), 1u);
  Bitmap full(200, 300);
  ASSERT_EQ(api.render(h, 1, full.target.data(), nullptr, 0, 0, 1.0f), 1);
  // The buffer starts out as zeros, so white here shows that the render paints the paper as well
  // as the objects. The fourth byte of a pixel stays 0.
  EXPECT_EQ(full.At(150, 250), (Bytes{255, 255, 255, 0}));
  // The rectangle is both input and output: it goes in as 100 x 150 and comes back holding the
  // cell's offset and the page size of 200 x 300, whatever the size of the bitmap.
  std::int32_t rect[4] = {0, 0, 100, 150};
  Bitmap half(100, 150);
  ASSERT_EQ(api.render_ex(h, 1, half.target.data(), nullptr, rect, 1.0f, 1), 1);
  // The cell's offset on the sheet (none: the page fills it) and the page size.
  EXPECT_EQ(rect[0], 0);
  EXPECT_EQ(rect[1], 0);
  EXPECT_EQ(rect[2] - rect[0], 200);
  EXPECT_EQ(rect[3] - rect[1], 300);
  EXPECT_EQ(api.render(h, 2, full.target.data(), nullptr, 0, 0, 1.0f), 0);  // no such page
  // Sixteen zero bytes are a target record with a null bitmap address and size 0; the render
  // answers 0 and draws nothing.
  Bytes short_target(16, 0);
  EXPECT_EQ(api.render(h, 1, short_target.data(), nullptr, 0, 0, 1.0f), 0);  // no bitmap
  EXPECT_EQ(ReadBytes(a), before);
  api.free(h);
}

TEST(PreviewHost, RenderedPixels) {
  test::MemoryRoot root(test::kTestRootRoom);
  Api& api = TheApi();
  Job job(root.path());
  const fs::path a = job.Spool("a.spl", 1, Rects(1, 0x0000FF));
  const Bytes init = InitRecord();
  void* h = api.init(init.data());
  ASSERT_EQ(api.analyze(h, Wide(a).c_str()), 1u);
  Bitmap full(200, 300);
  ASSERT_EQ(api.render(h, 1, full.target.data(), nullptr, 0, 0, 1.0f), 1);
  // The fill colour 0x0000FF has red in its lowest byte, and the bitmap holds red first, hence
  // 255, 0, 0. The point lies inside the rectangle from (10, 20) to (60, 50); the two white points
  // lie outside it.
  EXPECT_EQ(full.At(30, 30), (Bytes{255, 0, 0, 0}));
  EXPECT_EQ(full.At(5, 5), (Bytes{255, 255, 255, 0}));
  EXPECT_EQ(full.At(150, 250), (Bytes{255, 255, 255, 0}));
  // A quarter scale, and moved by the origin.
  Bitmap small(50, 75);
  // At a quarter the rectangle spans x 2.5 to 15 and y 5 to 12.5, so (8, 8) is well inside and (1,
  // 1) outside. Points near its edges would make the test depend on rounding.
  ASSERT_EQ(api.render(h, 1, small.target.data(), nullptr, 0, 0, 0.25f), 1);
  EXPECT_EQ(small.At(8, 8), (Bytes{255, 0, 0, 0}));
  EXPECT_EQ(small.At(1, 1), (Bytes{255, 255, 255, 0}));
  Bitmap moved(100, 100);
  // The origin names the page point that lands in the bitmap's top left corner. Bitmap (0, 0) is
  // page (10, 20), the rectangle's own corner, and bitmap (60, 40) is page (70, 60), beyond its
  // right and lower edges.
  ASSERT_EQ(api.render(h, 1, moved.target.data(), nullptr, 10, 20, 1.0f), 1);
  EXPECT_EQ(moved.At(0, 0), (Bytes{255, 0, 0, 0}));
  EXPECT_EQ(moved.At(60, 40), (Bytes{255, 255, 255, 0}));
  // Without the colour-copy mode switch the preview is grey (30/59/11).
  {
    Job grey_job(root.path());
    Put<std::uint16_t>(grey_job.record, jr::kMode1Switch, 0);
    const fs::path g = grey_job.Spool("grey.spl", 1, Rects(1, 0x0000FF));
    void* gh = api.init(init.data());
    ASSERT_EQ(api.analyze(gh, Wide(g).c_str()), 1u);
    Bitmap grey(200, 300);
    ASSERT_EQ(api.render(gh, 1, grey.target.data(), nullptr, 0, 0, 1.0f), 1);
    // Pure red weighs 30 of 100: 255 * 30 / 100 = 76.5, cut down to 76 in each of the three
    // channels. White stays white.
    EXPECT_EQ(grey.At(30, 30), (Bytes{76, 76, 76, 0}));
    EXPECT_EQ(grey.At(5, 5), (Bytes{255, 255, 255, 0}));
    api.free(gh);
  }
  // A duplicate draws the same.
  void* d = nullptr;
  ASSERT_EQ(api.duplicate(h, &d), 1);
  Bitmap again(200, 300);
  ASSERT_EQ(api.render(d, 1, again.target.data(), nullptr, 0, 0, 1.0f), 1);
  EXPECT_EQ(again.bits, full.bits);
  api.free(d);
  api.free(h);
}

// The bitmap as a surface (0x00RRGGBB) for PNG dumps and comparisons.
ui::Surface ToSurface(const Bitmap& b) {
  ui::Surface s;
  s.Create(b.width, b.height);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const Bytes p = b.At(x, y);
      // At returns red, green and blue in that order, so the first byte goes to the top: 255, 0, 0
      // becomes 0xFF0000. The spare fourth byte is dropped.
      s.Set(x, y, (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
    }
  return s;
}

// A page of the fixture jobs: three coloured rectangles placed by its number.
Bytes FixturePage(int n) {
  // The number shifts the left edge of the second rectangle and the top of the third by ten
  // pixels, so swapped cells of a sheet show up in the comparison. For n = 3 the two overlap from
  // (70, 190) to (90, 200), and the third, drawn later, covers the second there. Changing a
  // coordinate or the order calls for new golden images.
  PageBuilder b;
  b.FillRect(false, Rect32{10, 20, 110, 80}, 0x0000FF);
  b.FillRect(false, Rect32{40 + 10 * n, 120, 180, 200}, 0x00A000);
  b.FillRect(false, Rect32{20, 220 - 10 * n, 90, 290}, 0xFF0000);
  return b.Records();
}

// Whole sheets of the fixture jobs (one page, two-up, four-up), in colour
// and grey, at scales 1.0 and 0.25, equal their golden images.
// ZEL_UPDATE_GOLDEN=1 writes the golden files anew.
TEST(PreviewHost, SheetsMatchTheirGoldenImages) {
  struct Fixture {
    const char* name;
    std::int16_t nup;
    std::uint16_t layout;
    int files;
  };
  const Fixture fixtures[] = {{"one_page", 0, 0, 1}, {"two_up", 1, 0x8, 2}, {"four_up", 3, 0x8, 4}};
  const char* update = std::getenv("ZEL_UPDATE_GOLDEN");
  const bool write = update != nullptr && std::string(update) == "1";
  // The folder lies outside the test's own root, which is made anew for each fixture, so a
  // difference image does not depend on that root.
  const fs::path diffs = fs::temp_directory_path() / "zel_preview_golden_diffs";
  fs::create_directories(diffs);
  Api& api = TheApi();
  const Bytes init = InitRecord();
  for (const Fixture& f : fixtures)
    for (const bool colour : {true, false}) {
      test::MemoryRoot root(test::kTestRootRoom);
      Job job(root.path());
      Put<std::int16_t>(job.record, jr::kNupKind, f.nup);
      Put<std::uint16_t>(job.record, jr::kLayoutFlags, f.layout);
      Put<std::uint16_t>(job.record, jr::kMode1Switch, colour ? 2 : 0);
      void* h = api.init(init.data());
      // The files of a sheet all carry page number 1, so the sheet is asked for as page 1 whatever
      // its layout; FixturePage alone tells the cells apart.
      for (int i = 0; i < f.files; ++i)
        api.analyze(h, Wide(job.Spool("p" + std::to_string(i) + ".spl", 1, FixturePage(i))).c_str());
      SheetRecord sheet{};
      ASSERT_EQ(api.page_data(h, 1, &sheet), 1) << f.name;
      for (const float scale : {1.0f, 0.25f}) {
        // The size comes from the sheet record, so margins and the turned two-up sheet are
        // included. Fractions are cut off: 244 x 366 at a quarter gives a bitmap of 61 x 91, and
        // the golden images have these sizes.
        const int w = static_cast<int>(sheet.width * scale), hgt = static_cast<int>(sheet.height * scale);
        Bitmap bitmap(w, hgt);
        ASSERT_EQ(api.render(h, 1, bitmap.target.data(), nullptr, 0, 0, scale), 1) << f.name;
        const std::string stem =
            std::string(f.name) + (colour ? "_colour" : "_grey") + (scale == 1.0f ? "_1" : "_025");
        const ui::Surface s = ToSurface(bitmap);
        const fs::path golden = zel::test::SourceDir() / ZEL_PREVIEW_GOLDEN_DIR / (stem + ".png");
        // After writing, the comparison below still runs, which checks that the new file can be
        // read back and holds the same pixels.
        if (write) {
          ASSERT_EQ(ui::DumpPng(s, golden.string()), 0);
        }
        const std::string diff = (diffs / (stem + ".diff.png")).string();
        const ui::GoldenResult g = ui::CompareWithGolden(s, golden.string(), diff);
        EXPECT_TRUE(g.Matches()) << golden << ": readable " << g.readable << ", same size " << g.same_size << ", "
                                 << g.differing << " pixels differ; difference image " << diff;
      }
      api.free(h);
    }
}

// A job the spooler harness spooled into page files and kept: the preview
// reads the page numbers and print masks the harness wrote into the heads.
TEST(PreviewHost, HarnessSpooledJob) {
  test::MemoryRoot root(test::kTestRootRoom);
  Api& api = TheApi();
  // Nothing is spooled through this object. It is built for what its constructor leaves on disk,
  // which the relative driver_ini path in the job text refers to.
  Job driver(root.path());  // the Driver folder with its ini and rasterising module
  test::WriteFile(root.path() / "kept.job",
                  "name = kept\ndriver_ini = Driver/QM8200.ini\npage_width = 200\npage_height = 300\n"
                  "sheet_width = 200\nsheet_height = 300\nmode1_switch = 2\nresolution_x = 360\n"
                  "resolution_y = 360\npage = chain p1 1 0 0 0 settings 17 chart\n"
                  "page = chain p2 2 0 0 0 settings 17 chart mask 5 last\n");
  // Reading the description also fills in the page file of each page line, and these paths are
  // what the preview is given below.
  spoolharness::JobDescription kept;
  std::string error;
  ASSERT_TRUE(spoolharness::ReadJobDescription(root.path() / "kept.job", &kept, &error)) << error;
  ASSERT_EQ(kept.pages.size(), 2u);
  const Bytes init = InitRecord();
  void* h = api.init(init.data());
  EXPECT_EQ(api.analyze(h, Wide(kept.pages[0].file).c_str()), 1u);
  EXPECT_EQ(api.analyze(h, Wide(kept.pages[1].file).c_str()), 2u);
  std::int32_t print = -1;
  ASSERT_EQ(api.get_print(h, 2, &print), 1);
  EXPECT_EQ(print, 1);  // tile 0 of mask 5
  Bitmap bitmap(200, 300);
  ASSERT_EQ(api.render(h, 2, bitmap.target.data(), nullptr, 0, 0, 1.0f), 1);
  // Only the presence of some pixel that is not white is asked for, so the test does not depend on
  // how the chart looks.
  long drawn = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 200; ++x) drawn += bitmap.At(x, y) != (Bytes{255, 255, 255, 0});
  EXPECT_GT(drawn, 0);  // the chart
  api.free(h);
}

TEST(PreviewHost, CancelProgressAndDuplicateHandles) {
  test::MemoryRoot root(test::kTestRootRoom);
  Api& api = TheApi();
  Job job(root.path());
  // The 20000 rectangles keep the render busy long enough for the second thread to see it under
  // way and cancel it. With a short page it could finish first and answer 1.
  const fs::path a = job.Spool("a.spl", 1, Rects(20000, 0x00FF00));
  const Bytes init = InitRecord();
  void* h = api.init(init.data());
  ASSERT_EQ(api.analyze(h, Wide(a).c_str()), 1u);
  void* d = nullptr;
  ASSERT_EQ(api.duplicate(h, &d), 1);
  ASSERT_NE(d, nullptr);

  // Progress never goes backwards while the render runs; a cancel ends it with 0.
  Bitmap target(200, 300);
  // -1 means still running, as render itself answers 0 or 1. The value is atomic because the
  // thread writes it while this one polls it.
  std::atomic<int> result{-1};
  std::thread renderer([&] { result = api.render(h, 1, target.target.data(), nullptr, 0, 0, 1.0f); });
  std::uint32_t last[2] = {0, 0};
  bool backwards = false;
  std::uint32_t p[2] = {0, 0};
  while (result.load() == -1) {
    if (api.progress(h, p) == 1) {
      if (std::uint64_t{p[0]} * last[1] < std::uint64_t{last[0]} * p[1]) backwards = true;
      last[0] = p[0], last[1] = p[1];
      // Leaving at the first progress above zero makes sure the cancel meets a render that has
      // begun. If the render ends by itself, the changed result ends the loop.
      if (p[0] > 0) break;
    }
    std::this_thread::yield();
  }
  // The cancel has to come before the join; the other way round, the join would wait for the whole
  // render.
  api.cancel(h);
  renderer.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_FALSE(backwards);

  // The duplicate renders in a second thread while the primary renders.
  Bitmap first(200, 300), second(200, 300);
  std::atomic<int> dup_result{-1};
  std::thread other([&] { dup_result = api.render(d, 1, second.target.data(), nullptr, 0, 0, 1.0f); });
  // This must stay an EXPECT while the other thread runs: an ASSERT would return from the test
  // with the thread not yet joined, and its destructor would then end the program. The success
  // also shows that the earlier cancel does not carry over to the handle's next render.
  EXPECT_EQ(api.render(h, 1, first.target.data(), nullptr, 0, 0, 1.0f), 1);
  other.join();
  EXPECT_EQ(dup_result.load(), 1);
  EXPECT_EQ(first.bits, second.bits);
  api.free(d);
  // Freeing the duplicate must leave the index file in place, since the primary still works with
  // it; the render that follows confirms this. The file goes only when the primary is freed.
  ASSERT_EQ(IndexFiles(job.folder).size(), 1u);
  Bitmap again(200, 300);
  EXPECT_EQ(api.render(h, 1, again.target.data(), nullptr, 0, 0, 1.0f), 1);
  EXPECT_EQ(again.bits, first.bits);
  api.free(h);
  EXPECT_TRUE(IndexFiles(job.folder).empty());
}

}  // namespace
}  // namespace zel::jc::preview

namespace zel::jc::preview {
namespace {

TEST(PreviewCorrection, JobFieldsAndTheEnginesAnswer) {
  // The first five members are written to the job's fields and the last four are the settings
  // expected from them; control is handed on unchanged as the engine's mode.
  struct Case {
    std::int16_t mode, type, level;
    std::uint16_t option, control;
    std::int32_t scene, sharp, strength, nr;
  };
  // The rows show how the fields turn into settings. Levels 1, 2 and 3 give strengths 0, 5 and 10,
  // and level 0 gives 5 as well. Bit 0 of option switches noise reduction on and 0x40 chooses the
  // method: 0x1 gives 1, 0x41 gives 2, while 0x40 alone gives 0. Modes 2 and 3 become scenes 3 and
  // 2, and mode 13 and type 4 become -1.
  for (const Case& c : {Case{2, 0, 1, 0x0, 0x12, 3, 0, 0, 0}, Case{3, 3, 3, 0x1, 0x8000, 2, 3, 10, 1},
                        Case{13, 4, 2, 0x41, 0, -1, -1, 5, 2}, Case{-1, -1, 0, 0x40, 0, -1, -1, 5, 0}}) {
    JobConContext job;
    job.Set<std::int16_t>(1366, c.mode);
    job.Set<std::uint16_t>(1368, c.option);
    job.Set<std::uint16_t>(1372, c.control);
    job.Set<std::int16_t>(1376, c.type);
    job.Set<std::int16_t>(1380, c.level);
    const ECSettings p = PreviewCorrectionParams(job);
    EXPECT_EQ(p.size, 56);
    EXPECT_EQ(p.mode, c.control);
    EXPECT_EQ(p.scene, c.scene) << c.mode;
    EXPECT_EQ(p.sharp_switch, c.sharp) << c.type;
    EXPECT_EQ(p.sharp_strength, c.strength) << c.level;
    EXPECT_EQ(p.nr_method, c.nr) << c.option;
  }
  JobConContext job;
  // A job without flags is corrected. Feature flag 0x200 rules correction out, and so does layout
  // flag 0x400, but job switch 0x40 lifts the latter. The feature flag is cleared in between so
  // that each condition is seen by itself.
  EXPECT_TRUE(PreviewCorrectionApplies(job));
  job.Set<std::uint32_t>(jr::kFeatureFlags, 0x200);
  EXPECT_FALSE(PreviewCorrectionApplies(job));
  job.Set<std::uint32_t>(jr::kFeatureFlags, 0);
  job.Set<std::uint16_t>(jr::kLayoutFlags, 0x400);
  EXPECT_FALSE(PreviewCorrectionApplies(job));
  job.Set<std::uint32_t>(jr::kJobSwitches, 0x40);
  EXPECT_TRUE(PreviewCorrectionApplies(job));
}

TEST(PreviewHost, BlankPagesAndPrintedPageCounters) {
  test::MemoryRoot root(test::kTestRootRoom);
  Api& api = TheApi();
  Job job(root.path());
  Put<std::uint16_t>(job.record, jr::kLayoutFlags, 0x4);
  Put<std::uint32_t>(job.record, jr::kFeatureFlags, 1u << 23);
  // Set before the pages are spooled, so each head starts with offset 40 and a later change of
  // sign can be seen.
  job.binding_offset = 40;
  const fs::path a = job.Spool("a.spl", 1), b = job.Spool("b.spl", 2), c = job.Spool("c.spl", 3);
  // A page file of the head alone stands for a blank page.
  const fs::path blank = job.folder / "blank.spl";
  std::filesystem::copy_file(a, blank);
  // Cutting the copy down to the head keeps its page number, which is why the blank page answers 1
  // like the file it came from.
  std::filesystem::resize_file(blank, kPageHeadSize);
  const Bytes init = InitRecord();
  void* h = api.init(init.data());
  ASSERT_EQ(api.analyze(h, Wide(a).c_str()), 1u);
  ASSERT_EQ(api.analyze(h, Wide(b).c_str()), 2u);
  ASSERT_EQ(api.analyze(h, Wide(c).c_str()), 3u);
  ASSERT_EQ(api.analyze(h, Wide(blank).c_str()), 1u);  // its head says page 1
  ASSERT_EQ(api.analyze(h, u""), 1u);                  // a blank entry of the last page number
  const Bytes index = ReadBytes(IndexFiles(job.folder).at(0));
  ASSERT_EQ(index.size(), 32u + 5 * 72);
  // The field at offset 4 of an entry marks a blank page, so entry 3 has it at 32 + 3 * 72 + 4 =
  // 252. The two blank entries carry 1 and the ordinary page 2 carries 0.
  EXPECT_EQ(Get<std::uint32_t>(index, 36 + 3 * 72), 1u);
  EXPECT_EQ(Get<std::uint32_t>(index, 36 + 4 * 72), 1u);
  EXPECT_EQ(Get<std::uint32_t>(index, 36 + 1 * 72), 0u);
  // Switching page 2 off lowers the counters of pages 2 and 3 and sets
  // their binding offsets again; page 1 keeps its own.
  ASSERT_EQ(api.set_print(h, 2, 0), 1);
  EXPECT_EQ(Get<std::int32_t>(ReadBytes(a), kHeadPrintedCount), 1);
  EXPECT_EQ(Get<std::int32_t>(ReadBytes(b), kHeadPrintedCount), 1);
  EXPECT_EQ(Get<std::int32_t>(ReadBytes(c), kHeadPrintedCount), 2);
  EXPECT_EQ(Get<std::int32_t>(ReadBytes(b), kHeadBindingOffset), 40);  // odd counter, side 0
  EXPECT_EQ(Get<std::int32_t>(ReadBytes(c), kHeadBindingOffset), -40);
  // No change, no counting.
  ASSERT_EQ(api.set_print(h, 2, 0), 1);
  EXPECT_EQ(Get<std::int32_t>(ReadBytes(c), kHeadPrintedCount), 2);
  api.free(h);
}

}  // namespace
}  // namespace zel::jc::preview
