// Watermarks composed with the page: fitted, anchored, tinted, from a file or
// the stamp resource module, and refused when the bitmap is not sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/registry_api.h"
#include "platform/resource_bundle.h"
#include "platform/spooler.h"
#include "spoolrenderer/jobcontrol/records/page_work_steps.h"
#include "spoolrenderer/jobcontrol/records/tests/decoration_device.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::jc {
namespace {

namespace fs = std::filesystem;
using test::DecoratedJob;
using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// Writes v in the machine's byte order and grows the buffer with zeros when the field reaches past
// its end, so fields can be put in any order.
template <typename T>
void Put(Bytes& b, std::size_t at, T v) {
  if (b.size() < at + sizeof v) b.resize(at + sizeof v, 0);
  std::memcpy(b.data() + at, &v, sizeof v);
}

// A BMP file of 24 bits (bottom-up unless top_down); pixel (x, y) from the top
// gets colour(x, y) as 0xRRGGBB.
Bytes Bmp24(int w, int h, bool top_down, std::uint32_t (*colour)(int, int)) {
  // BMP rows are padded to a multiple of four bytes: 6 pixels take 18 bytes and a stride of 20, 4
  // pixels take exactly 12.
  const std::uint32_t stride = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
  // The pixels start at 54, after the 14-byte file header and the 40-byte info header; the same 54
  // and 40 are written into the fields at 10 and 14 below.
  Bytes b(54 + stride * static_cast<std::uint32_t>(h), 0);
  b[0] = 'B', b[1] = 'M';
  Put<std::uint32_t>(b, 2, static_cast<std::uint32_t>(b.size()));
  Put<std::uint32_t>(b, 10, 54);
  Put<std::uint32_t>(b, 14, 40);
  Put<std::int32_t>(b, 18, w);
  // A negative height is how a BMP says that its first stored row is the top one.
  Put<std::int32_t>(b, 22, top_down ? -h : h);
  Put<std::uint16_t>(b, 26, 1);
  Put<std::uint16_t>(b, 28, 24);
  Put<std::uint32_t>(b, 34, stride * static_cast<std::uint32_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Bottom-up files store the last row first: with h = 3, the top row y = 0 lands in stored
      // row 2.
      const int row = top_down ? y : h - 1 - y;
      const std::uint32_t c = colour(x, y);
      std::uint8_t* p = b.data() + 54 + static_cast<std::size_t>(row) * stride + 3 * static_cast<std::size_t>(x);
      // Stored as B, G, R: 0xC04020 becomes 0x20, 0x40, 0xC0.
      p[0] = static_cast<std::uint8_t>(c), p[1] = static_cast<std::uint8_t>(c >> 8), p[2] = static_cast<std::uint8_t>(c >> 16);
    }
  return b;
}
std::uint32_t Grey(int, int) { return 0x808080; }
// Row 0 black, other rows red-ish.
std::uint32_t TopRowBlack(int, int y) { return y == 0 ? 0x000000 : 0xC04020; }

// The watermark fields PageWith writes into the page head. The defaults describe an untinted
// bitmap from a file at full density, centred, at half of the largest size that fits the page;
// each test changes just what it is about.
struct Settings {
  std::int16_t kind = 0;
  std::uint16_t flags = 0;
  std::uint32_t colour = 0x0000FF;
  std::int16_t density = 100;
  std::uint16_t anchor = 0;
  std::int16_t size = 50;
  std::int16_t dx = 0, dy = 0;
};

class Watermarks : public ::testing::Test {
 protected:
  // Writes the bytes unchanged, whether they are a bitmap or not, and replaces an earlier file of
  // the same name. Tests that loop over bitmaps therefore have to compose the page before writing
  // the next one.
  fs::path WriteBmp(const Bytes& b, const std::string& name = "mark.bmp") {
    const fs::path p = root_.path() / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return p;
  }
  // Builds a page with one filled rectangle of its own, against which the drawing order can be
  // checked, and the watermark settings in its head. Flag 0x8 decides what offset 112 holds: a
  // 16-bit resource id when set, otherwise the file path.
  static PageBuilder PageWith(const Settings& s, const fs::path& file, std::uint16_t resource = 0) {
    PageBuilder b;
    b.FillRect(false, {10, 10, 20, 20}, 0x123456);
    b.Head<std::uint32_t>(100, 1).Head<std::int16_t>(106, s.kind).Head<std::uint16_t>(108, s.flags);
    if (s.flags & 0x8) {
      b.Head<std::uint16_t>(112, resource);
    } else {
      const std::string n = file.string();
      // Each byte of the path is widened to one 16-bit unit, which suits plain ASCII paths. The
      // limit of 259 units ends the path at byte 629, before the colour at 636.
      for (std::size_t i = 0; i < n.size() && i < 259; ++i) b.Head<char16_t>(112 + 2 * i, static_cast<char16_t>(n[i]));
    }
    b.Head<std::uint32_t>(636, s.colour).Head<std::int16_t>(640, s.density).Head<std::uint16_t>(644, s.anchor);
    b.Head<std::int16_t>(646, s.size).Head<std::int16_t>(648, s.dx).Head<std::int16_t>(650, s.dy);
    return b;
  }
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
};

TEST_F(Watermarks, FittedAndAnchoredOnThePage) {
  const fs::path file = WriteBmp(Bmp24(600, 400, false, Grey));
  struct Case {
    std::uint16_t anchor;
    std::int16_t size, dx, dy;
    std::uint16_t layout_kind;
    const char* image;
  };
  // The page width limits the fit: 600 x 400 grows to 4800 x 3200 at size 100 and 2400 x 1600 at
  // 50. Anchor 0 centres it, (4800 - 2400) / 2 = 1200 and (7000 - 1600) / 2 = 2700; 1 and 9 give
  // the top left, 4 the bottom right, 8 the bottom centre. Offsets are percent of the page, so 10
  // and -10 move it by 480 and -700, and parts off the page are not clipped here. With layout kind
  // 3 they count in hundredths of a percent: 1000 is again 480.
  const Case cases[] = {
      {0, 50, 0, 0, 0, "Image32 [1200,2700,3600,4300] src=[0,0,600,400] rop=008888"},
      {1, 50, 0, 0, 0, "Image32 [0,0,2400,1600] src=[0,0,600,400] rop=008888"},
      {9, 50, 0, 0, 0, "Image32 [0,0,2400,1600] src=[0,0,600,400] rop=008888"},
      {4, 50, 0, 0, 0, "Image32 [2400,5400,4800,7000] src=[0,0,600,400] rop=008888"},
      {8, 50, 0, 0, 0, "Image32 [1200,5400,3600,7000] src=[0,0,600,400] rop=008888"},
      {0, 100, 0, 0, 0, "Image32 [0,1900,4800,5100] src=[0,0,600,400] rop=008888"},
      {1, 50, 10, -10, 0, "Image32 [480,-700,2880,900] src=[0,0,600,400] rop=008888"},
      {1, 50, 1000, 0, 3, "Image32 [480,0,2880,1600] src=[0,0,600,400] rop=008888"},
  };
  for (const Case& c : cases) {
    // A fresh job for each case keeps the log down to that case's single image.
    DecoratedJob t(4800, 7000);
    t.job.Set<std::uint16_t>(jr::kLayoutKind, c.layout_kind);
    Settings s;
    s.anchor = c.anchor, s.size = c.size, s.dx = c.dx, s.dy = c.dy;
    auto& page = t.Page(PageWith(s, file));
    ASSERT_EQ(ComposePage(t.job, page), 1);
    EXPECT_EQ(t.points->With("Image32"), Lines{c.image}) << "anchor " << c.anchor << " size " << c.size;
  }
}

TEST_F(Watermarks, BehindOrInFrontOfThePage) {
  const fs::path file = WriteBmp(Bmp24(60, 40, false, Grey));
  for (bool behind : {true, false}) {
    DecoratedJob t(4800, 7000);
    // The flag has to be set before ComposePage, which settles the order: behind means the image
    // is drawn first and the page's rectangle after it.
    if (behind) t.job.job_flags |= kJfWatermarkBehind;
    auto& page = t.Page(PageWith(Settings{}, file));
    ASSERT_EQ(ComposePage(t.job, page), 1);
    // Five letters are enough to tell the two calls apart, "Image" and "FillR"; everything else in
    // the log is skipped.
    Lines order;
    for (const auto& l : t.points->log)
      if (l.rfind("Image32", 0) == 0 || l.rfind("FillRect16", 0) == 0) order.push_back(l.substr(0, 5));
    EXPECT_EQ(order, behind ? (Lines{"Image", "FillR"}) : (Lines{"FillR", "Image"}));
  }
}

TEST_F(Watermarks, BottomUpBitmapsArriveTopRowFirstAndTint) {
  struct Case {
    bool top_down;
    std::uint16_t flags;
    std::int16_t density;
    std::uint8_t top[3], other[3];  // first pixel of row 0 and row 1, as B, G, R
  };
  // Both storage orders must deliver the same rows. Either tint flag turns black into the blue of
  // s.colour and leaves the reddish rows as they are. Density 50 lightens towards white with the
  // division rounding down: 0 gives 255 - 127 = 128, and 0x20 gives 255 - 111 = 144.
  const Case cases[] = {
      {false, 0, 100, {0, 0, 0}, {0x20, 0x40, 0xC0}},
      {true, 0, 100, {0, 0, 0}, {0x20, 0x40, 0xC0}},
      {false, 0x4, 100, {0xFF, 0, 0}, {0x20, 0x40, 0xC0}},   // mode 1: black takes the tint colour
      {false, 0x2, 100, {0xFF, 0, 0}, {0x20, 0x40, 0xC0}},   // mode 2 as well
      {false, 0, 50, {128, 128, 128}, {144, 160, 224}},      // 255 - (255 - x) * 50 / 100
  };
  for (const Case& c : cases) {
    const fs::path file = WriteBmp(Bmp24(4, 3, c.top_down, TopRowBlack));
    DecoratedJob t(400, 300);
    Settings s;
    s.flags = c.flags, s.density = c.density, s.colour = 0x0000FF;  // 0x00RRGGBB: blue
    auto& page = t.Page(PageWith(s, file));
    ASSERT_EQ(ComposePage(t.job, page), 1);
    const Bytes& p = t.points->picture;
    // Guards the reads below: 28 bytes ahead of the pixel offset's base, and two rows of 4 pixels
    // at 12 bytes each.
    ASSERT_GE(p.size(), 28u + 2 * 12u);
    const std::uint32_t stride = test::Rd<std::uint32_t>(p.data() + 12);
    // The offset stored at 16 counts from the end of those 28 bytes, not from the start of the
    // picture.
    const std::uint8_t* px = p.data() + 28 + test::Rd<std::uint32_t>(p.data() + 16);
    EXPECT_EQ(Bytes(px, px + 3), Bytes(c.top, c.top + 3)) << c.top_down << " " << c.flags << " " << c.density;
    EXPECT_EQ(Bytes(px + stride, px + stride + 3), Bytes(c.other, c.other + 3));
    EXPECT_EQ(test::Rd<std::int32_t>(p.data() + 8), -3) << "rows held top first are marked top-down";
  }
}

TEST_F(Watermarks, SizeZeroKindOneAndTheFirstPageRule) {
  const fs::path file = WriteBmp(Bmp24(60, 40, false, Grey));
  {
    // Size 0 counts as success, yet nothing is drawn.
    DecoratedJob t(4800, 7000);
    Settings s;
    s.size = 0;
    auto& page = t.Page(PageWith(s, file));
    t.job.job_flags |= kJfWatermark;
    EXPECT_EQ(DrawWatermarkBitmap(t.job, page), 1);
    EXPECT_TRUE(t.points->With("Image32").empty());
  }
  {
    // Kind 1 together with layout flag 0x200 also succeeds without an image, and it clears
    // kJfWatermark in the job as well.
    DecoratedJob t(4800, 7000);
    t.job.Set<std::uint16_t>(jr::kLayoutFlags, 0x200);
    Settings s;
    s.kind = 1;
    auto& page = t.Page(PageWith(s, file));
    t.job.job_flags |= kJfWatermark;
    EXPECT_EQ(DrawWatermarkBitmap(t.job, page), 1);
    EXPECT_TRUE(t.points->With("Image32").empty());
    EXPECT_FALSE(t.job.job_flags & kJfWatermark);
  }
  // With 0x200 set the watermark belongs to the first page alone, so its two bands give 2 images;
  // without it the band of the second page adds a third.
  for (std::uint16_t layout : {0x200, 0x0}) {
    DecoratedJob t(4800, 7000);
    t.job.Set<std::uint16_t>(jr::kLayoutFlags, layout);
    auto& page = t.Page(PageWith(Settings{}, file));
    page.serial = 1;
    // The first page banded: every band carries the watermark.
    t.Band(page, 0, 3500);
    ASSERT_EQ(ComposePage(t.job, page), 1);
    t.Band(page, 3500, 7000, true);
    ASSERT_EQ(ComposePage(t.job, page), 1);
    auto& second = t.Page(PageWith(Settings{}, file));
    // The serial is what tells the second page from the first; both pages are otherwise built
    // alike within the same job.
    second.serial = 2;
    t.Band(second, 0, 3500);
    ASSERT_EQ(ComposePage(t.job, second), 1);
    EXPECT_EQ(t.points->With("Image32").size(), layout ? 2u : 3u) << layout;
  }
}

// Each damaged file must make DrawWatermarkBitmap answer 0, set kErrFileOpen and draw nothing.
TEST_F(Watermarks, UnsoundBitmapsDrawNothing) {
  // The sound base of all but the empty case: 4 rows of 20 bytes after the 54 header bytes, 134
  // bytes in all.
  const Bytes good = Bmp24(6, 4, false, Grey);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Copies the sound bitmap and overwrites one field of 2 or 4 bytes, so each case fails for a
  // single reason. The offsets used lie inside the 134 bytes, and the copy keeps its length.
  auto with = [&](std::size_t at, std::uint32_t v, std::size_t width) {
    Bytes b = good;
    if (width == 2) Put<std::uint16_t>(b, at, static_cast<std::uint16_t>(v));
    else Put<std::uint32_t>(b, at, v);
    return b;
  };
  Bytes cut = good;
  // Keeps the headers whole but leaves just 6 of the 80 pixel bytes they promise.
  cut.resize(60);
  const Case cases[] = {
      {"no BM", with(0, 0x4141, 2)},
      {"width 0", with(18, 0, 4)},
      {"height 0", with(22, 0, 4)},
      {"bit count 7", with(28, 7, 2)},
      {"header past the end", with(14, 4000, 4)},
      {"pixels past the end", with(10, 5000, 4)},
      {"rows past the end", cut},
      {"palette past the end", [&] {
         // An 8-bit bitmap takes a palette of 4 bytes a colour; 200 colours in the field at 46
         // need 800 bytes, far more than the file holds.
         Bytes b = with(28, 8, 2);
         Put<std::uint32_t>(b, 46, 200);
         return b;
       }()},
      {"empty", Bytes{}},
  };
  for (const Case& c : cases) {
    const fs::path file = WriteBmp(c.bytes, "bad.bmp");
    // A new job each time, so that an error bit left by one case cannot satisfy the next.
    DecoratedJob t(480, 700);
    auto& page = t.Page(PageWith(Settings{}, file));
    t.job.job_flags |= kJfWatermark;
    EXPECT_EQ(DrawWatermarkBitmap(t.job, page), 0) << c.name;
    EXPECT_TRUE(t.job.error_bits & kErrFileOpen) << c.name;
    EXPECT_TRUE(t.points->With("Image32").empty()) << c.name;
  }
  // A folder and a missing file.
  for (const fs::path& p : {root_.path(), root_.path() / "missing.bmp"}) {
    // Opening fails here before there are any bytes to check, and it is reported in the same way
    // as a damaged bitmap.
    DecoratedJob t(480, 700);
    auto& page = t.Page(PageWith(Settings{}, p));
    EXPECT_EQ(DrawWatermarkBitmap(t.job, page), 0) << p;
    EXPECT_TRUE(t.job.error_bits & kErrFileOpen) << p;
  }
}

TEST_F(Watermarks, FromTheStampResourceModule) {
  ResourceBundleWriter w;
  const Bytes bmp = Bmp24(600, 400, false, Grey);
  // The bitmap goes in whole, file header included, under type 16000 and id 7.
  ASSERT_TRUE(w.Add(std::uint16_t{16000}, std::uint16_t{7}, bmp));
  const Bytes bundle = w.Bytes();
  // WriteBmp serves as a plain binary writer here. The name has to match StampResourceModule64 in
  // the ini, and the file has to lie in the ini's folder.
  WriteBmp(bundle, "Stamp64.res");
  zel::test::WriteFile(root_.path() / "QM8200.ini",
                       "[User Mode Printer Driver Information]\nStampResourceModule64=Stamp64.res\n");
  const std::string ini = (root_.path() / "QM8200.ini").string();
  // Id 7 is in the bundle and is drawn just like the same bitmap from a file; id 8 is absent, so
  // the call answers 0 and draws nothing.
  for (std::uint16_t id : {std::uint16_t{7}, std::uint16_t{8}}) {
    DecoratedJob t(4800, 7000);
    for (std::size_t i = 0; i < ini.size(); ++i) t.job.Set<char16_t>(jr::kDriverIniPath + 2 * i, static_cast<char16_t>(ini[i]));
    Settings s;
    s.flags = 0x8;
    // The path stays empty because flag 0x8 makes PageWith write the id in its place.
    auto& page = t.Page(PageWith(s, {}, id));
    t.job.job_flags |= kJfWatermark;
    EXPECT_EQ(DrawWatermarkBitmap(t.job, page), id == 7 ? 1 : 0);
    EXPECT_EQ(t.points->With("Image32"),
              id == 7 ? Lines{"Image32 [1200,2700,3600,4300] src=[0,0,600,400] rop=008888"} : Lines{});
    EXPECT_EQ(t.job.error_bits & kErrFileOpen, 0u);  // resource failures set no error bit
  }
}

// The stamp module's copy in the selected language folder is used when the
// driver's selected and default languages differ.
TEST_F(Watermarks, FromTheLocalizedStampModule) {
  auto U16 = [](const std::string& t) { return std::u16string(t.begin(), t.end()); };
  // A failed ASSERT inside this lambda leaves the lambda, not the test: the failure is recorded
  // and the test runs on.
  auto set_string = [](const char16_t* path, const char16_t* name, const std::u16string& value) {
    reg::HKey key = 0;
    ASSERT_EQ(reg::RegCreateKeyEx(reg::kLocalMachine, path, 0, nullptr, 0, reg::kKeyAllAccess, nullptr, &key, nullptr),
              reg::kOk);
    // The registry takes the size in bytes with the closing zero included: "ab" is 2 * (2 + 1) =
    // 6.
    reg::RegSetValueEx(key, name, 0, reg::kRegSz, reinterpret_cast<const std::uint8_t*>(value.c_str()),
                       static_cast<std::uint32_t>(2 * (value.size() + 1)));
    reg::RegCloseKey(key);
  };
  // Writes the driver's selected and default language. It is called again for each pass below and
  // overwrites the values of the pass before.
  auto set_languages = [](std::uint32_t selected, std::uint32_t fallback) {
    reg::HKey key = 0;
    ASSERT_EQ(reg::RegCreateKeyEx(reg::kLocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200\\Lang", 0, nullptr, 0,
                                  reg::kKeyAllAccess, nullptr, &key, nullptr),
              reg::kOk);
    reg::RegSetValueEx(key, u"SelectLang", 0, reg::kRegDword, reinterpret_cast<const std::uint8_t*>(&selected), 4);
    reg::RegSetValueEx(key, u"DefaultLang", 0, reg::kRegDword, reinterpret_cast<const std::uint8_t*>(&fallback), 4);
    reg::RegCloseKey(key);
    // Just the key is created; no value is put into it.
    ASSERT_EQ(reg::RegCreateKeyEx(reg::kLocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200\\Lang\\LangID", 0, nullptr,
                                  0, reg::kKeyAllAccess, nullptr, &key, nullptr),
              reg::kOk);
    reg::RegCloseKey(key);
  };
  const fs::path program_files = root_.path() / "Program Files";
  set_string(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", u"ProgramFilesDir", U16(program_files.string()));
  // The name QM-8200 ties the set-up together: it is the driver's name, part of the Lang registry
  // path, and the folder under Program Files that holds the language copies.
  spooler::DriverInfo driver;
  driver.name = u"QM-8200";
  driver.driver_path = U16((root_.path() / "QM8200.so").string());
  driver.data_file = U16((root_.path() / "QM8200.ini").string());
  driver.config_file = U16((root_.path() / "Ui64.so").string());
  ASSERT_TRUE(spooler::AddPrinterDriver(driver));
  spooler::PrinterInfo printer;
  // The job record below carries this same queue name, which leads through the printer to its
  // driver.
  printer.name = u"Queue";
  printer.driver_name = u"QM-8200";
  printer.port_name = u"FILE:";
  ASSERT_TRUE(spooler::AddPrinter(printer));
  // The module beside the ini holds a 600 x 400 bitmap, its French copy 400 x 400.
  for (auto [folder, w] : {std::pair{root_.path(), 600}, {program_files / "NORVO" / "QM-8200" / "Lang" / "040c", 400}}) {
    fs::create_directories(folder);
    ResourceBundleWriter bundle;
    // Both modules hold the same type and id, so the width of the drawn bitmap is what shows which
    // one was opened.
    ASSERT_TRUE(bundle.Add(std::uint16_t{16000}, std::uint16_t{7}, Bmp24(w, 400, false, Grey)));
    const Bytes bytes = bundle.Bytes();
    std::ofstream(folder / "Stamp64.res", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  zel::test::WriteFile(root_.path() / "QM8200.ini",
                       "[User Mode Printer Driver Information]\nStampResourceModule64=Stamp64.res\n");
  const std::string ini = (root_.path() / "QM8200.ini").string();
  for (bool differ : {true, false}) {
    // The French copy exists in both passes. With 0x40c selected and 0x409 as default it is used;
    // with 0x40c for both, the module beside the ini is used instead.
    set_languages(0x40c, differ ? 0x409 : 0x40c);
    DecoratedJob t(4800, 7000);
    // The module has to be loaded first, because the three functions are then looked up in it by
    // number. Each number must go with its own function type, since the lookup is told the type
    // and cannot check it.
    t.job.registry.module = LoadedModule(zel::test::LibDir() / "libRegistryAccess64.so");
    ASSERT_TRUE(t.job.registry.module.Loaded());
    t.job.registry.open_key = t.job.registry.module.Function<DriverRegistryOps::OpenKeyFn>(4u);
    t.job.registry.close_key = t.job.registry.module.Function<DriverRegistryOps::CloseKeyFn>(7u);
    t.job.registry.query_value = t.job.registry.module.Function<DriverRegistryOps::QueryValueFn>(11u);
    for (std::size_t i = 0; i < ini.size(); ++i) t.job.Set<char16_t>(jr::kDriverIniPath + 2 * i, static_cast<char16_t>(ini[i]));
    const std::u16string queue = u"Queue";
    // Written unit by unit, two bytes apart, like the ini path above.
    for (std::size_t i = 0; i < queue.size(); ++i) t.job.Set<char16_t>(jr::kPrinterName + 2 * i, queue[i]);
    Settings s;
    s.flags = 0x8;
    auto& page = t.Page(PageWith(s, {}, 7));
    t.job.job_flags |= kJfWatermark;
    EXPECT_EQ(DrawWatermarkBitmap(t.job, page), 1);
    // The square copy fits to 4800 x 4800 and is halved to 2400 x 2400, which puts its top at
    // (7000 - 2400) / 2 = 2300; the wider bitmap is 1600 high and starts at 2700.
    EXPECT_EQ(t.points->With("Image32"), Lines{differ ? "Image32 [1200,2300,3600,4700] src=[0,0,400,400] rop=008888"
                                                      : "Image32 [1200,2700,3600,4300] src=[0,0,600,400] rop=008888"})
        << differ;
  }
}

}  // namespace
}  // namespace zel::jc
