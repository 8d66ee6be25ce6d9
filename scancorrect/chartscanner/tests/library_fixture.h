#pragma once
// libChartScanner.so as the maintenance program loads it: a private copy
// beside the authored parameter set (one loaded instance per test), its 20
// exports bound by name, log and work folders, and the stand-in scanner's
// bed for the configured device with a page for every scan area.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/module_loader.h"
#include "platform/root.h"
#include "scancorrect/chartscanner/qscn.h"
#include "scancorrect/common/pass_phrase.h"
#include "scancorrect/paramsets/param_set.h"
#include "testsupport/scansim/scan_page.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace scancorrect::test {

namespace fs = std::filesystem;

inline constexpr std::uint32_t kScanDpi = 720;
inline constexpr std::uint32_t kPageWidth = 800;
inline constexpr std::uint32_t kPageHeight = 700;

// Pixel value of the test page at (x, y).
inline std::uint8_t PagePixel(std::uint32_t x, std::uint32_t y) { return std::uint8_t((x * 7 + y * 13) % 251); }

// Small scan areas keep the scans quick: every scan after the first at
// (5, 5) mm, 20 x 15 mm, gives 568 x 426 pixels from (142, 142) at 720 dpi;
// the patterns trimmed from them shrink with them.
inline void SmallScanAreas(scanparams::ParamSet& set) {
  for (int n = 1; n <= scanparams::kConfigCount; ++n) {
    scanparams::ParamSetFile* def = set.Find(scanparams::DefFileName(n));
    if (def == nullptr) continue;
    const std::size_t first_patterns = 2;
    if (auto* item = def->Find("SCAN", "SCAN_%d_WIDTH_HEIGHT"))
      for (std::size_t i = 1; i < item->rows.size(); ++i) item->rows[i] = {20, 15};
    if (auto* item = def->Find("TRIMMING", "TRIMMING_%d_LEFT_TOP"))
      for (std::size_t i = first_patterns; i < item->rows.size(); ++i) item->rows[i] = {0, 0};
    if (auto* item = def->Find("TRIMMING", "TRIMMING_%d_WIDTH_HEIGHT"))
      for (std::size_t i = first_patterns; i < item->rows.size(); ++i) item->rows[i] = {150, 100};
  }
}

// A scan bed: the test page for each scan number, extra lines added to the
// control file (e.g. "[Fail]\r\nNeverFinish=1\r\n").
inline void WriteScanBed(const fs::path& bed, const std::string& extra) {
  fs::create_directories(bed);
  std::vector<std::uint8_t> page(std::size_t(kPageWidth) * kPageHeight);
  for (std::uint32_t y = 0; y < kPageHeight; ++y)
    for (std::uint32_t x = 0; x < kPageWidth; ++x) page[std::size_t(y) * kPageWidth + x] = PagePixel(x, y);
  scansim::SaveGrey((bed / "page.bmp").string(), kPageWidth, kPageHeight, page);
  std::string text = "[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=100\r\nResYMax=1440\r\nSources=0x5\r\n" + extra;
  for (int n = 0; n < 8; ++n) text += "[Scan" + std::to_string(n) + "]\r\nPage=page.bmp\r\n";
  zel::test::WriteFile(bed / "scanbed.ini", text);
}

// The exports bound are its own fields.
struct LibraryFixture : QscnExports {
  // In memory where there is room: the runs write and read whole sheet
  // pictures.
  zel::test::MemoryRoot root{zel::test::kTestRootRoom};
  fs::path lib_folder = root.path() / "Maintenance";
  std::string logs = (root.path() / "logs").string() + "/";
  std::string work = (root.path() / "work").string() + "/";
  fs::path bed = zel::ProgramDataFolder() / "ScanBeds" / "FlatScan 720";
  scanparams::ParamSet set = scanparams::AuthoredParamSet();
  zel::ModuleHandle module = nullptr;

  LibraryFixture() {
    fs::create_directories(lib_folder);
    fs::create_directories(logs);
    fs::create_directories(work);
    fs::copy_file(zel::test::LibDir() / "libChartScanner.so", lib_folder / "libChartScanner.so");
    fs::copy_file(zel::test::LibDir() / kPassPhraseFile, lib_folder / kPassPhraseFile);
    SmallScanAreas(set);
    WriteBed("");
  }

  ~LibraryFixture() {
    if (Close != nullptr) Close();
  }

  // The parameter set in store form beside the library; false on failure.
  bool WriteParams() {
    std::string error;
    return scanparams::WriteParamSet(set, lib_folder.string() + "/", scanparams::ParamForm::kStore, "", &error);
  }

  // A number item of a file of the set.
  void SetNumber(const std::string& file, const std::string& section, const std::string& key, std::uint32_t v) {
    scanparams::ParamSetFile* f = set.Find(file);
    if (f == nullptr) return;
    if (auto* item = f->Find(section, key)) item->values = {v};
  }
  void SetText(const std::string& file, const std::string& section, const std::string& key, const std::string& v) {
    scanparams::ParamSetFile* f = set.Find(file);
    if (f == nullptr) return;
    if (auto* item = f->Find(section, key)) item->texts = {v};
  }

  // The bed of "FlatScan 720".
  void WriteBed(const std::string& extra) { WriteScanBed(bed, extra); }

  // Loads the copy and binds the exports; false when any is missing.
  bool Load() {
    module = zel::LoadModule(lib_folder / "libChartScanner.so");
    if (module == nullptr) return false;
    bool ok = true;
    const auto bind = [&](const char* name, auto* out) {
      *out = zel::GetModuleFunction<std::remove_pointer_t<decltype(out)>>(module, name);
      ok = ok && *out != nullptr;
    };
    BindQscnExports(this, bind);
    return ok;
  }

  // Parameters written, library loaded, folders set as the caller sets
  // them, session open on configuration 1 and its parameter set loaded.
  bool OpenSession(std::uint32_t config = 1) {
    if (!WriteParams() || !Load()) return false;
    if (SetFolderW(SetLogFolderW, logs) != 0 || SetFolderW(SetTempFolderW, work) != 0) return false;
    const QSCN_CONFIG_PARAM p{config, config};
    const bool ok = Open(&p) == 0 && ParamSet(&p) == 0;
    if (!ok) std::fprintf(stderr, "session log:\n%s\n", SessionLog().c_str());
    return ok;
  }

  static std::uint32_t SetFolderW(QSCN_SetFolderWFn f, const std::string& folder) {
    char16_t buffer[260] = {};
    for (std::size_t i = 0; i < folder.size() && i < 259; ++i) buffer[i] = char16_t(folder[i]);
    return f(buffer, 260);
  }

  QSCN_STATUS Status() {
    QSCN_STATUS st{};
    ScanSts(&st);
    return st;
  }

  // Polls until the state leaves the running state; the last status.
  QSCN_STATUS WaitWhile(std::uint32_t running, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    QSCN_STATUS st = Status();
    while (st.state == running && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      st = Status();
    }
    return st;
  }

  // Polls until pred holds for the status; false at the limit.
  template <typename P>
  bool WaitFor(P pred, std::chrono::seconds limit = std::chrono::seconds(30)) {
    return zel::test::WaitFor([&] { return pred(Status()); }, limit, std::chrono::milliseconds(5));
  }

  std::uint32_t StartImage(std::uint32_t index = 1, const char* name = "IMAGE.BMP") {
    QSCN_SCANIMAGE_PARAM p{};
    p.source_index = 0;
    p.scan_index = index;
    std::snprintf(p.file_name, sizeof p.file_name, "%s", name);
    return ScanImage(&p);
  }

  // The session log of today.
  std::string SessionLog() const {
    for (const auto& e : fs::directory_iterator(logs)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("QSCN_", 0) == 0 && name.size() == 17 && name.ends_with(".log"))
        return zel::test::ReadFile(e.path());
    }
    return "";
  }
};

}  // namespace scancorrect::test
