// A one-page colour-copy job printed through the job controller into the
// despool output, and the same page files rendered by the preview: over the
// area both cover, the page image file and the preview bitmap agree.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/module_path.h"
#include "platform/module_loader.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "spoolrenderer/despool/despool_output.h"
#include "spoolrenderer/jobcontrol/job_entry.h"
#include "spoolrenderer/jobcontrol/job_record.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/preview/preview.h"
#include "spoolrenderer/jobcontrol/preview/tests/preview_api.h"
#include "spoolrenderer/jobcontrol/records/page_builder.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"
#include "tools/spoolharness/despool_job.h"

namespace zel::jc::preview {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Copies the raw bytes of v, so the template argument must have the exact width of the field: a
// 16-bit Put into a 32-bit field leaves its upper half as it was. memcpy accepts an unaligned
// offset, but the caller must keep at + sizeof v within b.
template <typename T>
void Put(Bytes& b, std::size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

// A file that can't be opened gives an empty vector rather than an error, so the callers check
// what they got.
Bytes ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The page image files the port was told of (spool file records of kind 2).
std::vector<std::string> ImageFiles(const Bytes& b) {
  std::vector<std::string> out;
  std::size_t at = 0;
  // A record starts with a kind byte and a little-endian name length in bytes: 02 06 00 is kind 2
  // with six bytes of name. A record that runs past the buffer, or a name shorter than one UTF-16
  // unit, ends the scan, and the paths found so far are returned.
  while (at + 3 <= b.size()) {
    const int kind = b[at];
    const std::size_t name = b[at + 1] | b[at + 2] << 8;
    if (at + 3 + name > b.size() || name < 2) break;
    std::u16string p;
    // The length counts a closing two-byte unit, which the bound i + 2 < name leaves out: six
    // bytes give two characters.
    for (std::size_t i = 0; i + 2 < name; i += 2) p += static_cast<char16_t>(b[at + 3 + i] | b[at + 4 + i] << 8);
    // Kind 1 has 24 more bytes behind its name. They must be skipped, or the next kind and length
    // would be read from the wrong place.
    at += 3 + name + (kind == 1 ? 24 : 0);
    if (kind == 2) out.push_back(ToUtf8(p));
  }
  return out;
}

std::unique_ptr<OutputDevice> DespoolOutput(JobConContext& job, int index) {
  return despool::MakeDespoolOutput(job, index);
}

using Api = PreviewApi;

// Sets up the registry, a driver folder and a printer, spools one page file, prints it, then
// renders that file and compares pixel by pixel. ASSERT guards results that later steps depend on;
// EXPECT lets the test run on to the comparison.
TEST(PrintingRoad, PreviewPixelsEqualThePageImageFile) {
  constexpr int kW = 200, kH = 300;
  test::MemoryRoot root(test::kTestRootRoom);
  ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, kZELInstallerKey), RegResult::Ok);
  ASSERT_EQ(RegSetValue(RegHive::LocalMachine, kZELInstallerKey, u"InstallOption", RegValue::String(u"1")),
            RegResult::Ok);
  const fs::path driver = root.path() / "Driver";
  fs::create_directories(driver);
  const fs::path lib = test::LibDir();
  // The links put the built libraries into the driver folder under the names that the ini file
  // below lists.
  fs::create_symlink(lib / "libQmRaster64.so", driver / "QmRaster64.so");
  fs::create_symlink(lib / "libOrderFiles64.so", driver / "OrderFiles64.so");
  fs::create_symlink(lib / "libStudioDriverUi64.so", driver / "StudioDriverUi64.so");
  fs::create_symlink(lib / "libRegistryAccess64.so", driver / "NVAUDF64.so");
  test::WriteFile(driver / "QM8200.ini",
                  "[User Mode Printer Driver Information]\nIMMDModule64=QmRaster64.so\n"
                  "UIModuleI64=StudioDriverUi64.so\nZELProduct=OrderFiles64.so\nNVAUDF0164=NVAUDF64.so\n");
  {
    LoadedModule order(driver / "OrderFiles64.so");
    auto temp = order.Function<int (*)(char16_t*, bool)>("UtilGetTemporaryFolder");
    ASSERT_NE(temp, nullptr);
    char16_t folder[1024] = {};
    ASSERT_EQ(temp(folder, true), 0);
  }
  const fs::path port = root.path() / "port.out";
  spooler::PrinterInfo info;
  info.name = u"QM-8200 Preview";
  info.driver_name = u"QM-8200";
  info.port_name = ToUtf16(port.string());
  ASSERT_TRUE(spooler::AddPrinter(info));
  spooler::PrinterHandle printer = 0;
  ASSERT_TRUE(spooler::OpenPrinter(info.name, &printer));
  const std::uint32_t job_id = spooler::StartDocPrinter(printer, u"Proof", u"RAW");
  ASSERT_NE(job_id, 0u);

  // The job record: portrait, colour copy, no colour management, files.
  Bytes record(kJobCopyArea, 0);
  const std::u16string ini = ToUtf16((driver / "QM8200.ini").string());
  // size() + 1 copies the terminating zero as well, and the factor 2 turns UTF-16 units into
  // bytes.
  std::memcpy(record.data() + jr::kDriverIniPath, ini.c_str(), 2 * (ini.size() + 1));
  const std::u16string key = u"QM-8200";
  std::memcpy(record.data() + jr::kDriverKeyName, key.c_str(), 2 * (key.size() + 1));
  Put<std::uint32_t>(record, jr::kPageWidth, kW);
  Put<std::uint32_t>(record, jr::kPageHeight, kH);
  Put<std::uint32_t>(record, jr::kSheetWidth, kW);
  Put<std::uint32_t>(record, jr::kSheetHeight, kH);
  Put<std::int16_t>(record, jr::kOrientation, 1);
  Put<std::uint16_t>(record, jr::kMode1Switch, 2);
  Put<std::uint16_t>(record, jr::kResolutionX, 360);
  Put<std::uint16_t>(record, jr::kResolutionY, 360);
  Put<std::uint16_t>(record, jr::kExtensionSize, static_cast<std::uint16_t>(kJobExtensionMax));
  Put<std::uint16_t>(record, jr::kOutputOptions, 0x4000);
  Put<std::uint8_t>(record, jr::kOutputFlags, 0x2);
  Put<std::int16_t>(record, 1364, 1);
  // The record carries the handle opened above, so the printer is closed only after EndJob.
  Put<std::uint64_t>(record, jr::kPrinterHandle, printer);
  Put<std::uint32_t>(record, despool::jf::kPrintCount, 1);
  Put<std::int16_t>(record, despool::jf::kPaperWidth, kW);
  Put<std::int16_t>(record, despool::jf::kPaperHeight, kH);
  Bytes settings(220, 0);
  settings[0] = 'S';

  // The page file as the render module spools it.
  PageBuilder b;
  // The rectangles don't overlap and each fills a different colour byte, so rows shifted or
  // channels swapped on one side show up as differences.
  b.FillRect(false, Rect32{10, 20, 110, 80}, 0x0000FF);
  b.FillRect(false, Rect32{40, 120, 180, 200}, 0x00A000);
  b.FillRect(false, Rect32{20, 220, 90, 290}, 0xFF0000);
  PageBuilder page;
  page.Head<std::uint32_t>(744, 1);    // page number
  page.Head<std::uint32_t>(748, 0xF);  // print mask
  // The settings record is built from the job record, so the Put calls above must come first. It
  // precedes the drawing records in the page file.
  page.Raw(spoolharness::SettingsRecord(17, record, settings)).Raw(b.Records());
  const fs::path spool = root.path() / "spool";
  fs::create_directories(spool);
  const fs::path file = spool / "page1.spl";
  ASSERT_TRUE(WritePageFile(file, page.Page()));
  const std::u16string path = ToUtf16(file.string());

  // Printed through the job controller.
  alignas(4) std::uint8_t job_info[2048] = {};
  // The job info block begins with the id that StartDocPrinter returned.
  std::memcpy(job_info, &job_id, 4);
  const std::u16string doc = u"Proof";
  std::memcpy(job_info + despool::jf::kJobInfoDocument, doc.c_str(), 2 * (doc.size() + 1));
  SetOutputFactory(&DespoolOutput);
  JobControlBlock control{};
  JobConContext* job = StartJob(record.data(), nullptr, nullptr, &control, 0);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(SendPage(job, nullptr, 0, path.c_str(), 1, 0xF, job_info), 1);
  EXPECT_EQ(EndJob(job, false), 1);
  // Cleared once the job has ended, so that a later job doesn't pick up this test's factory.
  SetOutputFactory(nullptr);
  EXPECT_TRUE(spooler::EndDocPrinter(printer));
  // The port file is read after the queue has drained; read earlier, it could still be incomplete.
  EXPECT_TRUE(spooler::WaitQueueEmpty(printer, 10000));
  spooler::ClosePrinter(printer);
  const std::vector<std::string> images = ImageFiles(ReadBytes(port));
  ASSERT_EQ(images.size(), 1u);
  const Bytes printed = ReadBytes(images[0]);
  ASSERT_FALSE(printed.empty());
  // Rows have three bytes a pixel and no padding, so 200 pixels take 600 bytes. A remainder would
  // make the row count and the indexing below meaningless.
  ASSERT_EQ(printed.size() % (3 * kW), 0u);
  const int rows = static_cast<int>(printed.size() / (3 * kW));
  EXPECT_GE(rows, 290);  // down to the last drawn row at least

  // The preview of the same page file at scale 1.0, origin (0, 0).
  Api api;
  Bytes init(kInitPathOffset + 2 * kPathChars, 0);
  const std::u16string ui = ToUtf16((test::LibDir() / "libjcp_ui_module_double.so").string());
  std::memcpy(init.data() + kInitPathOffset, ui.c_str(), 2 * (ui.size() + 1));
  void* h = api.init(init.data());
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(api.analyze(h, path.c_str()), 1u);
  PreviewBitmap bitmap(kW, kH);
  // A reference, not a copy, so it shows the pixels that render writes afterwards.
  const Bytes& bits = bitmap.bits;
  ASSERT_EQ(api.render(h, 1, bitmap.target.data(), nullptr, 0, 0, 1.0f), 1);
  api.free(h);

  long differing = 0, first_x = -1, first_y = -1;
  for (int y = 0; y < rows && y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Pixel (30, 30) has index 30 * 200 + 30 = 6030: byte 18090 of the page image and byte 52 +
      // 24120 = 24172 of the preview. The preview's fourth byte per pixel isn't compared.
      const std::uint8_t* a = printed.data() + 3 * (std::size_t(y) * kW + x);
      const std::uint8_t* v = bits.data() + 52 + 4 * (std::size_t(y) * kW + x);
      if (a[0] != v[0] || a[1] != v[1] || a[2] != v[2]) {
        // Keeps the position of the first mismatch for the message, while the count goes on.
        if (differing++ == 0) first_x = x, first_y = y;
      }
    }
  EXPECT_EQ(differing, 0) << "first at " << first_x << ", " << first_y << " of " << rows << " rows";
  // The page's drawing is there at all.
  EXPECT_EQ(printed[3 * (30 * kW + 30)], 255);
  // (30, 30) lies inside the first rectangle, whose colour 0x0000FF gives 255 in the first byte
  // and 0 in the second. Two equally blank images would pass the comparison but fail here.
  EXPECT_EQ(printed[3 * (30 * kW + 30) + 1], 0);
}

}  // namespace
}  // namespace zel::jc::preview
