// Milliseconds per drawing of the current-settings window's list
// (CSettingPainter::DrawSettingList: every row, the sheet illustration and
// the paper-feed picture, drawn off screen and copied in), which runs after
// every change on a page, beside a BitBlt of the list's size in the same
// run. The staged QM-8200 model, its text and bitmap bundles.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/support/nv_res.h"
#include "driver/tools/model_data_builder.h"
#include "driver/ui/draw/setting_painter.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;

// The list control of template 2960 at 96 pixels per inch: 125 x 310
// dialog units of "MS Shell Dlg" 9.
constexpr int kListWidth = 188, kListHeight = 465;

// Stages everything the list drawing needs, each step using what earlier ones made. A failed
// package install, model build or settings creation returns from the constructor early with ready
// still false and the later pointers null, so callers must test ready before touching painter or
// list.
struct Session {
  zel::test::TempRoot root;
  zel::test::DriverPackage package;
  std::vector<std::uint8_t> record = std::vector<std::uint8_t>(1208, 0);
  std::unique_ptr<CSheetSession> session;
  std::unique_ptr<CSettingPainter> painter;
  ui::HWND window = nullptr, list = nullptr;
  bool ready = false;

  Session() {
    if (!zel::test::InstallDriverPackage(
            u"Queue", std::string("CfgFileI=QM8200.dat\nModelNameI=QM8200\n") + zel::test::kUiBundleLines, &package))
      return;
    zel::drv::ModelDataFile file;
    std::string error;
    if (!zel::drv::BuildModelData(zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model"), &file,
                                  &error))
      return;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before CData::Create runs.
    std::ofstream(package.folder / "QM8200.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    zel::test::CopyIntoPackage(package, {"DriverUiText64.res", "DriverUiArt64.res"});
    session = std::make_unique<CSheetSession>();
    session->settings = CData::Create(record.data(), package.printer, u"Queue", u"QM-8200");
    if (!session->settings) return;
    // The 260 passed with each buffer counts char16_t units, not bytes.
    char16_t printer[260] = {}, driver[260] = {};
    session->settings->QueryPrinterNames(printer, 260, driver, 260);
    session->resources = new CNVRes(printer, driver, package.printer, session->settings->GetDmUiLanguage());
    ui::RegisterPredefinedClasses();
    window = ui::CreateWindowExW(0, u"Static", u"", ui::WS_POPUP, 0, 0, kListWidth + 20, kListHeight + 20, nullptr,
                                 nullptr, nullptr, nullptr);
    // For a child window the menu argument carries the control id; 2961 is the id that
    // DrawSettingList is later given.
    list = ui::CreateWindowExW(0, u"Static", u"", ui::WS_CHILD | ui::WS_VISIBLE | ui::SS_BLACKFRAME, 1, 1, kListWidth,
                               kListHeight, window, reinterpret_cast<ui::HMENU>(2961), nullptr, nullptr);
    // The painter gets a bare pointer to the session, which keeps ownership, so the session has to
    // outlive it.
    painter = std::make_unique<CSettingPainter>(window, session.get());
    ready = window && list && session->resources->HasLanguageAndCommon();
  }
};

Session& Shared() {
  // Built on the first call and kept until the process ends, so one staging serves both benchmarks
  // and stays outside their timed loops.
  static Session* s = new Session;
  return *s;
}

void BM_DrawSettingList(benchmark::State& state) {
  Session& s = Shared();
  if (!s.ready) {
    state.SkipWithError("the staged printer or its bundles are missing");
    return;
  }
  for (auto _ : state) s.painter->DrawSettingList(2961);
}
BENCHMARK(BM_DrawSettingList)->Unit(benchmark::kMillisecond);

void BM_BitBltOfTheListsSize(benchmark::State& state) {
  Session& s = Shared();
  if (!s.ready) {
    state.SkipWithError("the staged printer or its bundles are missing");
    // SkipWithError only marks the run as failed; without this return the code would go on to use
    // a null list.
    return;
  }
  ui::HDC target = ui::GetDC(s.list);
  ui::HDC memory = ui::CreateCompatibleDC(target);
  // Made compatible with the window's DC, because a fresh memory DC holds a monochrome bitmap and
  // would yield another one.
  ui::HBITMAP bitmap = ui::CreateCompatibleBitmap(target, kListWidth, kListHeight);
  ui::HGDIOBJ old = ui::SelectObject(memory, bitmap);
  // The copy leaves out the one-pixel frame on each side: 188 x 465 becomes 186 x 463.
  for (auto _ : state)
    ui::BitBlt(target, 1, 1, kListWidth - 2, kListHeight - 2, memory, 0, 0, ui::SRCCOPY);
  // The old bitmap goes back first, since GDI does not delete a bitmap still selected into a DC.
  ui::SelectObject(memory, old);
  ui::DeleteObject(bitmap);
  ui::DeleteDC(memory);
  ui::ReleaseDC(s.list, target);
}
BENCHMARK(BM_BitBltOfTheListsSize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
