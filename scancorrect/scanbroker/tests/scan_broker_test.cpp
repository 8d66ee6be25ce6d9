/*
 * Checks the scanner manager against beds written to a temporary machine root, each a page picture
 * plus a control file. A bed has to be on disk before CreateControl, which reads it and refuses
 * the device when it can't. A scan then follows a fixed order: InitDevice with the Ends callback,
 * ClaimDevice, the resolutions, Scan, and a wait for the end event before the output is read. The
 * picture expected from a scan is computed here with the same scansim print and scan models, so
 * the comparison is exact.
 */
#include "scancorrect/scanbroker/scan_broker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "platform/root.h"
#include "scancorrect/scanbroker/tests/scan_ends.h"
#include "testsupport/scansim/print_model.h"
#include "testsupport/scansim/scan_page.h"
#include "testsupport/temp_root.h"

using namespace scanbroker;
using scanbroker::test::Ends;
namespace fs = std::filesystem;

namespace {

struct Bed {
  // Declared before folder because members are initialised in this order and ProgramDataFolder()
  // has to resolve inside the temporary root.
  zel::test::TempRoot root;
  fs::path folder = zel::ProgramDataFolder() / "ScanBeds" / "Bed A";
  scansim::GreyPage page;

  explicit Bed(const std::string& control) {
    fs::create_directories(folder);
    page.width = 80;
    page.height = 60;
    page.dpi = 360;
    page.pixels.resize(80 * 60);
    // Grey values run from 100 to 249, so they fit a byte: i = 21 gives 100 + 147 = 247 and i = 22
    // wraps to 100 + 4 = 104.
    for (std::size_t i = 0; i < page.pixels.size(); ++i) page.pixels[i] = std::uint8_t(100 + (i * 7) % 150);
    EXPECT_TRUE(scansim::SaveGrey((folder / "page.bmp").string(), 80, 60, page.pixels));
    zel::test::WriteFile(folder / "scanbed.ini", control);
  }
};

}  // namespace

TEST(ScanBroker, OperationsSitAtTheirPositions) {
  Bed bed("[Bed]\r\nResXMin=50\r\n");
  CScannerManager manager;
  IScannerControl* control = nullptr;
  ASSERT_EQ(manager.CreateControl("Bed A", &control), kOk);
  // Called through the table by position, as a caller bound to the
  // interface's layout does.
  void** table = *reinterpret_cast<void***>(control);
  using GetFn = std::uint32_t (*)(IScannerControl*, std::uint32_t, std::uint32_t*);
  using SetFn = std::uint32_t (*)(IScannerControl*, std::uint32_t, std::uint32_t, std::uint32_t);
  using NoArgFn = std::uint32_t (*)(IScannerControl*);
  std::uint32_t v = 0;
  EXPECT_EQ(reinterpret_cast<GetFn>(table[11])(control, kPropResXMin, &v), kOk);
  EXPECT_EQ(v, 50u);
  EXPECT_EQ(reinterpret_cast<SetFn>(table[12])(control, kPropResX, 600, 0), kOk);
  EXPECT_EQ(reinterpret_cast<GetFn>(table[11])(control, kPropResX, &v), kOk);
  EXPECT_EQ(v, 600u);
  EXPECT_EQ(reinterpret_cast<GetFn>(table[14])(control, kPropSource, &v), kOk);
  EXPECT_EQ(v, 0x1u);
  // The reserved positions still hold callable entries; they keep the later operations at their
  // numbers.
  for (int unused : {0, 1, 7, 10, 13}) EXPECT_EQ(reinterpret_cast<NoArgFn>(table[unused])(control), kErrNotSupported);
  // Not claimed yet: no paper step.
  EXPECT_EQ(reinterpret_cast<NoArgFn>(table[5])(control), kErrNotClaimed);
  control->Release();
  EXPECT_EQ(manager.DestroyControl(control), kOk);
}

TEST(ScanBroker, DevicesWithoutAReadableBedAreRefused) {
  for (const char* control : {"[Bed]\r\nResXMin=abc\r\n", "[Bed]\r\nResXMin=-5\r\n", "[Bed]\r\nResXMin=99999999999\r\n",
                              "[Scan0]\r\nPage=../page.bmp\r\n", "[Scan0]\r\nPageDpi=720\r\n",
                              "[Scan0]\r\nPage=page.bmp\r\nScaleX=0\r\n", "[Scan1]\r\nPage=page.bmp\r\nSkew=1e300\r\n",
                              "[Scan0]\r\nPage=page.bmp\r\nHeadGain=0.1,,0.2\r\n"}) {
    Bed bed(std::string(control) + "[Bed]\r\nNote=" + std::string(10, 'x') + "\r\n");
    CScannerManager manager;
    // A non-null start value, so that the null check below proves CreateControl cleared the
    // pointer on failure.
    IScannerControl* c = reinterpret_cast<IScannerControl*>(1);
    EXPECT_EQ(manager.CreateControl("Bed A", &c), kErrNoDevice) << control;
    EXPECT_EQ(c, nullptr);
  }
  // A value of 300 digits is longer than the reader accepts, which makes the whole control file
  // unreadable.
  Bed bed("[Bed]\r\nResXMin=" + std::string(300, '1') + "\r\n");
  CScannerManager manager;
  IScannerControl* c = nullptr;
  EXPECT_EQ(manager.CreateControl("Bed A", &c), kErrNoDevice);
  // Names that are empty, dots or contain a slash must not select a folder; "Bed B" is well formed
  // but has no bed.
  for (const char* name : {"", ".", "..", "a/b", "Bed B"}) EXPECT_EQ(manager.CreateControl(name, &c), kErrNoDevice);
  EXPECT_EQ(manager.CreateControl(nullptr, &c), kErrNoDevice);
}

TEST(ScanBroker, ScansThePrintedPageThroughTheModelsAndWritesTheTruth) {
  Bed bed("[Scan2]\r\nPage=page.bmp\r\nPageDpi=360\r\nSkew=0.5\r\nOffsetX=0.4\r\nNoise=1.5\r\nSeed=4\r\n"
          "HeadGain=0,0.1\r\nFeed=0.25\r\n");
  CScannerManager manager;
  IScannerControl* control = nullptr;
  ASSERT_EQ(manager.CreateControl("Bed A", &control), kOk);
  Ends ends;
  ASSERT_EQ(control->InitDevice(&Ends::Callback, reinterpret_cast<std::uintptr_t>(&ends)), kOk);
  ASSERT_EQ(control->ClaimDevice(), kOk);
  ASSERT_EQ(control->SetProperty(kPropResX, 720, 0), kOk);
  ASSERT_EQ(control->SetProperty(kPropResY, 720, 0), kOk);
  const std::string out = (bed.root.path() / "scan.bmp").string();
  ASSERT_EQ(control->Scan(2, out.c_str(), 4, 6, 140, 110), kOk);
  ASSERT_TRUE(ends.Wait());
  EXPECT_EQ(ends.last, kEventFinished);

  // The models repeat the numbers of the control file above; the seed matters too, since the noise
  // must come out identical pixel for pixel.
  scansim::ScanModel m;
  m.skew_deg = 0.5;
  m.offset_x_mm = 0.4;
  m.noise_sigma = 1.5;
  m.seed = 4;
  scansim::PrintModel p;
  p.head_gain = {0, 0.1};
  p.feed_constant = 0.25;
  // Printing comes first, then the scan of the print. The page has 360 dpi and the scan 720, so 80
  // x 60 page pixels cover 160 x 120 scan pixels and the area of 136 x 104 lies inside them.
  const auto expect = scansim::ScanPage(scansim::ApplyPrintModel(bed.page, p), m, 720, {4, 6, 140, 110});
  scansim::GreyPage scan;
  ASSERT_TRUE(scansim::LoadPage(out, 720, &scan));
  EXPECT_EQ(scan.width, 136u);
  EXPECT_EQ(scan.height, 104u);
  EXPECT_EQ(scan.pixels, expect);
  const std::string truth = zel::test::ReadFile(bed.folder / "truth_2.txt");
  EXPECT_NE(truth.find("skew_deg=0.5\n"), std::string::npos) << truth;
  EXPECT_NE(truth.find("area=4,6,140,110\n"), std::string::npos) << truth;
  // Doubles are written with 17 significant digits, so 0.1 shows its nearest binary value.
  EXPECT_NE(truth.find("head_gain=0,0.10000000000000001\n"), std::string::npos) << truth;
  control->Release();
  manager.DestroyControl(control);
}
