// The scanner-manager library on its own: no simulated beds are linked, so
// a bed serves its page files as they are, resampled to the resolution set.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/module_loader.h"
#include "platform/root.h"
#include "scancorrect/chartscanner/qscn.h"
#include "scancorrect/common/bmp_file.h"
#include "scancorrect/scanbroker/bed_picture.h"
#include "scancorrect/scanbroker/scan_bed.h"
#include "scancorrect/scanbroker/scan_broker.h"
#include "scancorrect/scanbroker/tests/scan_ends.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

using namespace scanbroker;
using scanbroker::test::Ends;
namespace fs = std::filesystem;

namespace {

std::uint8_t PagePixel(std::uint32_t x, std::uint32_t y) { return std::uint8_t((x * 7 + y * 13) % 251); }

// A 24-bit page of the test's pixels, grey in every channel.
void WriteColourPage(const fs::path& file, std::uint32_t width, std::uint32_t height) {
  scancorrect::CBmpFile bmp;
  ASSERT_EQ(bmp.Create(width, height, 1), scancorrect::kBmpOk);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) std::memset(bmp.GetPixelAddress(x, y), PagePixel(x, y), 3);
  ASSERT_EQ(bmp.Save(file.c_str(), 1), scancorrect::kBmpOk);
}

// A page of width x height in the folder, written with the test's pixels.
void WritePage(const fs::path& file, std::uint32_t width, std::uint32_t height, bool colour = false) {
  if (colour) return WriteColourPage(file, width, height);
  std::vector<std::uint8_t> pixels(std::size_t(width) * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) pixels[std::size_t(y) * width + x] = PagePixel(x, y);
  ASSERT_TRUE(WriteGreyPicture(file.string(), width, height, pixels));
}

// The page scaled by whole factors (fx, fy pixels per page pixel) with
// corner-aligned bilinear sampling, as read at scan pixel (x, y): pixels
// on the page's own grid are the page's; between two of them in a row the
// truncated mean; beyond the scaled page white.
int Expected(std::int64_t x, std::int64_t y, std::uint32_t fx, std::uint32_t fy, std::uint32_t w, std::uint32_t h) {
  if (x < 0 || y < 0 || x >= std::int64_t(w) * fx || y >= std::int64_t(h) * fy) return 255;
  const auto px = std::uint32_t(x / fx), py = std::uint32_t(y / fy);
  if (x % fx == 0 && y % fy == 0) return PagePixel(px, py);
  if (fx == 2 && x % 2 == 1 && y % fy == 0 && px + 1 < w) return (PagePixel(px, py) + PagePixel(px + 1, py)) / 2;
  return -1;  // not checked
}

// Reads a grey BMP the way the scanner libraries do.
bool ReadScan(const std::string& path, std::uint32_t* w, std::uint32_t* h, std::vector<std::uint8_t>* pixels) {
  scancorrect::CBmpFile bmp;
  if (bmp.Open("", path.c_str()) != scancorrect::kBmpOk || bmp.GetBytesPerPixel() != 1) return false;
  *w = bmp.GetWidth();
  *h = std::uint32_t(bmp.GetHeight());
  pixels->resize(std::size_t(*w) * *h);
  for (std::uint32_t y = 0; y < *h; ++y) std::memcpy(&(*pixels)[std::size_t(y) * *w], bmp.GetPixelAddress(0, y), *w);
  return true;
}

}  // namespace

TEST(PageBed, ServesTheAreaOfThePageAtTheResolutionSet) {
  struct Case {
    const char* name;
    const char* page_dpi;  // as written in the control file
    std::uint32_t res_x, res_y;
    std::int32_t left, top, right, bottom;
    std::uint32_t fx, fy;     // scan pixels per page pixel (0: half)
    bool colour = false;      // a 24-bit page
  };
  const Case cases[] = {
      {"own resolution", "600", 600, 600, 10, 20, 90, 70, 1, 1},
      {"resolution of the page left to the set one", "0", 600, 600, 3, 4, 60, 50, 1, 1},
      {"past the page's edges", "600", 600, 600, 60, 40, 100, 75, 1, 1},
      {"twice across", "300", 600, 300, 0, 0, 150, 50, 2, 1},
      {"twice both ways", "300", 600, 600, 20, 30, 130, 110, 2, 2},
      {"half", "1200", 600, 600, 2, 2, 38, 30, 0, 0},
      {"24-bit page", "300", 600, 600, 5, 5, 120, 100, 2, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zel::test::TempRoot root;
    const fs::path folder = zel::ProgramDataFolder() / "ScanBeds" / "Bed A";
    fs::create_directories(folder);
    WritePage(folder / "page.bmp", 80, 60, c.colour);
    // Keys of simulated beds mean nothing here: the page is served as it is.
    zel::test::WriteFile(folder / "scanbed.ini",
                         std::string("[Bed]\r\nResXMin=100\r\n[Fail]\r\nScan=0x2001\r\nNeverFinish=1\r\n[Scan3]\r\n"
                                     "Page=page.bmp\r\nSkew=1.5\r\nNoise=3\r\nDust=20\r\nPageDpi=") +
                             c.page_dpi + "\r\n");
    CScannerManager manager;
    IScannerControl* control = nullptr;
    ASSERT_EQ(manager.CreateControl("Bed A", &control), kOk);
    Ends ends;
    ASSERT_EQ(control->InitDevice(&Ends::Callback, reinterpret_cast<std::uintptr_t>(&ends)), kOk);
    ASSERT_EQ(control->ClaimDevice(), kOk);
    ASSERT_EQ(control->SetProperty(kPropResX, c.res_x, 0), kOk);
    ASSERT_EQ(control->SetProperty(kPropResY, c.res_y, 0), kOk);
    std::uint32_t v = 0;
    ASSERT_EQ(control->GetProperty(kPropResX, &v), kOk);
    EXPECT_EQ(v, c.res_x);
    const std::string out = (root.path() / "scan.bmp").string();
    ASSERT_EQ(control->Scan(3, out.c_str(), c.left, c.top, c.right, c.bottom), kOk);
    ASSERT_TRUE(ends.Wait());
    EXPECT_EQ(ends.last, kEventFinished);
    EXPECT_FALSE(fs::exists(folder / "truth_3.txt"));
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint8_t> scan;
    ASSERT_TRUE(ReadScan(out, &w, &h, &scan));
    ASSERT_EQ(w, std::uint32_t(c.right - c.left));
    ASSERT_EQ(h, std::uint32_t(c.bottom - c.top));
    std::size_t wrong = 0, checked = 0;
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::int64_t sx = std::int64_t(x) + c.left, sy = std::int64_t(y) + c.top;
        int want;
        if (c.fx == 0)  // every other page pixel
          want = sx < 40 && sy < 30 ? PagePixel(std::uint32_t(2 * sx), std::uint32_t(2 * sy)) : 255;
        else
          want = Expected(sx, sy, c.fx, c.fy, 80, 60);
        if (want < 0) continue;
        ++checked;
        wrong += scan[std::size_t(y) * w + x] != want;
      }
    }
    EXPECT_GT(checked, std::size_t(w) * h / 3);
    EXPECT_EQ(wrong, 0u);
    control->Release();
    manager.DestroyControl(control);
  }
}

TEST(PageBed, AMissingOrUnreadablePageFailsTheScan) {
  zel::test::TempRoot root;
  const fs::path folder = zel::ProgramDataFolder() / "ScanBeds" / "Bed A";
  fs::create_directories(folder);
  zel::test::WriteFile(folder / "bad.bmp", "BM not a picture");
  zel::test::WriteFile(folder / "scanbed.ini", "[Scan0]\r\nPage=none.bmp\r\n[Scan1]\r\nPage=bad.bmp\r\n");
  CScannerManager manager;
  IScannerControl* control = nullptr;
  ASSERT_EQ(manager.CreateControl("Bed A", &control), kOk);
  Ends ends;
  ASSERT_EQ(control->InitDevice(&Ends::Callback, reinterpret_cast<std::uintptr_t>(&ends)), kOk);
  ASSERT_EQ(control->ClaimDevice(), kOk);
  const std::string out = (root.path() / "scan.bmp").string();
  EXPECT_EQ(control->Scan(0, out.c_str(), 0, 0, 10, 10), kErrFile);
  EXPECT_EQ(control->Scan(2, out.c_str(), 0, 0, 10, 10), kErrFile);
  ASSERT_EQ(control->Scan(1, out.c_str(), 0, 0, 10, 10), kOk);
  ASSERT_TRUE(ends.Wait());
  EXPECT_EQ(ends.last, kEventError);
  EXPECT_FALSE(fs::exists(out));
  control->Release();
  manager.DestroyControl(control);
}

// stage-root's bed for the scanner of configuration 1, a page added to it:
// the staged libChartScanner.so opens the scanner and its image scan is the
// page at the scan's resolution.
TEST(PageBed, AStagedInstallationScansItsBedsPage) {
  zel::test::StagedRoot root;
  const fs::path bed = zel::ProgramDataFolder() / "ScanBeds" / "FlatScan 720";
  ASSERT_TRUE(fs::is_regular_file(bed / "scanbed.ini"));
  const fs::path logs = root.path() / "logs", work = root.path() / "work";
  fs::create_directories(logs);
  fs::create_directories(work);
  WritePage(bed / "page.bmp", 600, 500);
  {
    std::string ini = zel::test::ReadFile(bed / "scanbed.ini");
    ini += "[Scan1]\r\nPage=page.bmp\r\nPageDpi=360\r\n";
    zel::test::WriteFile(bed / "scanbed.ini", ini);
  }
  zel::ModuleHandle module = zel::LoadModule(root.InstallFolder() / "Maintenance" / "libChartScanner.so");
  ASSERT_NE(module, nullptr) << zel::LastModuleError();
  const auto open = zel::GetModuleFunction<QSCN_OpenFn>(module, "QSCN_Open");
  const auto param_set = zel::GetModuleFunction<QSCN_ParamSetFn>(module, "QSCN_ParamSet");
  const auto scan_image = zel::GetModuleFunction<QSCN_ScanImageFn>(module, "QSCN_ScanImage");
  const auto status = zel::GetModuleFunction<QSCN_ScanStsFn>(module, "QSCN_ScanSts");
  const auto close = zel::GetModuleFunction<QSCN_CloseFn>(module, "QSCN_Close");
  const auto set_log = zel::GetModuleFunction<QSCN_SetFolderAFn>(module, "QSCN_SetLogFolderA");
  const auto set_temp = zel::GetModuleFunction<QSCN_SetFolderAFn>(module, "QSCN_SetTempFolderA");
  ASSERT_TRUE(open && param_set && scan_image && status && close && set_log && set_temp);
  char log_folder[260] = {}, work_folder[260] = {};
  std::snprintf(log_folder, sizeof log_folder, "%s/", logs.c_str());
  std::snprintf(work_folder, sizeof work_folder, "%s/", work.c_str());
  ASSERT_EQ(set_log(log_folder, 260), 0u);
  ASSERT_EQ(set_temp(work_folder, 260), 0u);
  const QSCN_CONFIG_PARAM config{1, 1};
  ASSERT_EQ(open(&config), 0u);
  ASSERT_EQ(param_set(&config), 0u);
  QSCN_SCANIMAGE_PARAM p{};
  p.scan_index = 1;
  std::snprintf(p.file_name, sizeof p.file_name, "%s", "IMAGE1.BMP");
  ASSERT_EQ(scan_image(&p), 0u);
  QSCN_STATUS st{};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    status(&st);
  } while (!(st.state != 1 && st.progress == 100) && std::chrono::steady_clock::now() < end);
  EXPECT_EQ(st.state, 0u);
  EXPECT_EQ(st.error, 0u);
  // The area the scan asked for, from the operation log.
  std::string ope;
  for (const auto& e : fs::directory_iterator(logs))
    if (e.path().filename().string().rfind("QSCNCOR_", 0) == 0) ope = zel::test::ReadFile(e.path());
  const auto value = [&](const std::string& label) -> std::int64_t {
    const std::size_t at = ope.find(label + " : ");
    return at == std::string::npos ? -1 : std::atoll(ope.c_str() + at + label.size() + 3);
  };
  const std::int64_t left = value("Scan Left:"), top = value("Scan Top:");
  ASSERT_GE(left, 0) << ope;
  ASSERT_GE(top, 0) << ope;
  std::uint32_t w = 0, h = 0;
  std::vector<std::uint8_t> scan;
  ASSERT_TRUE(ReadScan((work / "IMAGE1.BMP").string(), &w, &h, &scan));
  std::size_t wrong = 0, checked = 0;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const int want = Expected(left + x, top + y, 2, 2, 600, 500);
      if (want < 0) continue;
      ++checked;
      wrong += scan[std::size_t(y) * w + x] != want;
    }
  }
  EXPECT_GT(checked, std::size_t(w) * h / 2);
  EXPECT_EQ(wrong, 0u);
  close();
}

// A control file is read whole at the first value: its values are those of
// one state of the file, whatever happens to it while they are read.
TEST(PageBed, ControlFileValuesComeFromOneReading) {
  zel::test::TempRoot root;
  const fs::path file = root.path() / "scanbed.ini";
  const auto write = [&](const std::string& text) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  };
  write("[Bed]\r\nResXMin=0x64\r\nResXMax=1200\r\n[Scan2]\r\nPage=a.bmp\r\nPageDpi=300\r\n"
        "[Scan1]\r\nPage=b.bmp\r\n");
  const auto config = LoadBedConfig(root.path());
  ASSERT_TRUE(config);
  EXPECT_EQ(config->res_x_min, 100u);
  EXPECT_EQ(config->res_x_max, 1200u);
  EXPECT_EQ(config->res_y_min, 75u);  // missing: the default stays
  ASSERT_EQ(config->scans.size(), 2u);
  EXPECT_EQ(config->scans.at(2).page, "a.bmp");
  EXPECT_EQ(config->scans.at(2).page_dpi, 300.0);
  EXPECT_EQ(config->scans.at(1).page, "b.bmp");

  BedReader r(file);
  std::uint32_t low = 0, high = 0;
  r.U32("Bed", "ResXMin", &low);
  write("[Bed]\r\nResXMin=1\r\nResXMax=2\r\n");
  r.U32("Bed", "ResXMax", &high);
  EXPECT_EQ(low, 100u);
  EXPECT_EQ(high, 1200u);
  EXPECT_TRUE(r.ok());
  // A later reader sees the new state; a value that is no number, and one
  // longer than a value may be, make the file unreadable.
  BedReader again(file);
  again.U32("Bed", "ResXMax", &high);
  EXPECT_EQ(high, 2u);
  for (const std::string& bad : {std::string("12x"), std::string(256, '7')}) {
    write("[Bed]\r\nResXMin=" + bad + "\r\n");
    BedReader b(file);
    std::uint32_t v = 5;
    b.U32("Bed", "ResXMin", &v);
    EXPECT_FALSE(b.ok()) << bad.size();
    EXPECT_EQ(v, 5u);
    EXPECT_FALSE(LoadBedConfig(root.path()));
  }
  // A missing file has no values.
  BedReader none(root.path() / "none.ini");
  std::uint32_t v = 5;
  none.U32("Bed", "ResXMin", &v);
  EXPECT_EQ(v, 5u);
  EXPECT_TRUE(none.ok());
}
