#pragma once
// CarePanel's printer information window in DevicePicker's place: loaded
// by module ID 16 in the test's process, created through its export from a
// window standing for the selection window, with the bridge over the
// staged StationApi32, StationAgent and a control PC on this computer (the
// print server with the printer emulator and the event relay); the test's
// own reads through StationApi64.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_utility.h"
#include "common/maintenance_info.h"
#include "common/module_path.h"
#include "common/registry_string.h"
#include "common/variant.h"
#include "emulator/emulator_control.h"
#include "maintenance/carepanel/info/info_popup.h"
#include "maintenance/carepanel/info/prn_info_dlg.h"
#include "maintenance/carepanel/maintenance_dlg.h"
#include "maintenance/carepanel/media_info.h"
#include "maintenance/carepanel/tests/bmp_reader.h"
#include "maintenance/carepanel/tests/box_answerer.h"
#include "maintenance/carepanel/tests/dialog_script.h"
#include "maintenance/carepanel/tests/scripted_client_fixture.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/core/tests/bridge_control_pc_fixture.h"
#include "maintenance/core/tests/bridge_windows.h"
#include "platform/module_loader.h"
#include "platform/resource_bundle.h"
#include "platform/text.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace carepaneltest {

namespace fs = std::filesystem;
namespace ui = zel::ui;
using carepanel::CPrnInfoDlg;
using stationtest::WaitFor;
using zel::ToUtf16;
using zel::ToUtf8;
using namespace std::chrono_literals;

using bridgetest::Path;

// StationApi64 loaded by the test itself, for its own reads.
struct Api64 {
  zel::LoadedModule module{ToUtf8(Path(4))};
  decltype(&::ZEL_ClientInit) init = module.Function<decltype(&::ZEL_ClientInit)>("ZEL_ClientInit");
  decltype(&::ZEL_ClientRelease) release = module.Function<decltype(&::ZEL_ClientRelease)>("ZEL_ClientRelease");
  decltype(&::ZEL_ClientGetStatus) status = module.Function<decltype(&::ZEL_ClientGetStatus)>("ZEL_ClientGetStatus");
  decltype(&::ZEL_ClientGetPrinterState) state =
      module.Function<decltype(&::ZEL_ClientGetPrinterState)>("ZEL_ClientGetPrinterState");
  decltype(&::ZEL_ClientGetSavedPrinters) saved =
      module.Function<decltype(&::ZEL_ClientGetSavedPrinters)>("ZEL_ClientGetSavedPrinters");

  std::vector<std::uint8_t> Record(std::uint32_t printer, std::uint32_t tag) {
    CZELVariant v;
    v.SetTag(tag);
    if (status(printer, &v) != 0 || !v.GetData()) return {};
    const auto* p = static_cast<const std::uint8_t*>(v.GetData());
    return std::vector<std::uint8_t>(p, p + static_cast<std::size_t>(v.GetDataSize()) * v.GetDataCount());
  }
  // The saved record of the printer.
  std::vector<std::uint8_t> Saved(std::uint32_t printer) {
    CZELVariant v;
    if (saved(0, &v) != 0 || !v.GetData() || v.GetDataSize() != 608) return {};
    const auto* p = static_cast<const std::uint8_t*>(v.GetData());
    for (int i = 0; i < v.GetDataCount(); ++i) {
      std::uint32_t id;
      std::memcpy(&id, p + 608 * i, 4);
      if (id == printer) return std::vector<std::uint8_t>(p + 608 * i, p + 608 * (i + 1));
    }
    return {};
  }
};

inline std::int32_t I32(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// A little-endian 32-bit value of the emulated printer's NVRAM; -1 when
// it cannot be read.
inline std::int64_t EmulatorNvram32(std::uint32_t at) {
  std::ifstream in(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder() / "nvram.bin", std::ios::binary);
  in.seekg(at);
  std::uint8_t b[4] = {};
  if (!in.read(reinterpret_cast<char*>(b), 4)) return -1;
  return static_cast<std::int64_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

inline std::string Text(ui::HWND dlg, int id) { return ToUtf8(ui::GetWindowTextString(ui::GetDlgItem(dlg, id))); }

// The selection window's stand-in: keeps the notices it is posted and, as
// the selection window does, relays key-downs of other windows to the
// information window.
class Selection : public ui::CWnd {
 public:
  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override {
    if (msg >= 0x8000 && msg < 0x9000) {
      got.emplace_back(msg, w);
      return 0;
    }
    return ui::CWnd::WindowProc(msg, w, l);
  }
  ui::BOOL PreTranslateMessage(ui::MSG* msg) override {
    if (info && *info && msg->message == ui::WM_KEYDOWN && !ui::IsChild(m_hWnd, msg->hwnd))
      return (*info)->RelayPreTranslateMessage(msg);
    return ui::FALSE;
  }
  bool Got(ui::UINT msg) const {
    return std::any_of(got.begin(), got.end(), [&](const auto& m) { return m.first == msg; });
  }
  std::vector<std::pair<ui::UINT, ui::WPARAM>> got;
  CPrnInfoDlg** info = nullptr;
};

// Answers every box of the caption while the test runs; the texts so far.
inline std::unique_ptr<BoxAnswerer> AnswerAll(const std::u16string& caption) {
  return std::make_unique<BoxAnswerer>(caption, BoxAnswerer::kEveryBox);
}
inline bool Saw(BoxAnswerer& boxes, const std::u16string& text) { return boxes.Saw(text); }

// A page for item 0421 that counts what the maintenance window hands it.
struct RecordingPage : carepanel::CMaintenancePage {
  explicit RecordingPage(ui::CWnd* parent) : CMaintenancePage(139, parent) {}
  void ReceiveRealTimeData(std::int32_t tag) override {
    if (tag == 7442) ++data;
  }
  void ReceivePrinterEvent(std::int32_t code, std::int32_t) override { events.push_back(code); }
  static inline int data = 0;
  static inline std::vector<std::int32_t> events;
};


inline std::string LocalTime(std::int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return text;
}

// A page for item 0421 that closes the printer's popup when it goes, as
// the pages that open it do.
struct PopupPage : carepanel::CMaintenancePage {
  PopupPage(ui::CWnd* parent, std::int32_t printer) : CMaintenancePage(139, parent), printer_(printer) {}
  ~PopupPage() override { closed = carepanel::CloseInfoPopup(printer_); }
  std::int32_t printer_;
  static inline int closed = -1;
  static inline std::int32_t printer = 0;
};

using CreateFn = void (*)(CPrnInfoDlg**, ui::CWnd*, int*, CDataInterface*, int, std::int32_t, int, int, int, int);

class InfoWindowControlPc : public bridgetest::BridgeControlPcFixture {
 protected:
  void ReleaseModule() override {
    if (info_ && ui::IsWindow(info_->m_hWnd)) info_->DestroyWindow();
    info_ = nullptr;
    if (selection_.m_hWnd) selection_.DestroyWindow();
    ui::SetResourceInstance(nullptr);
    if (api64_) api64_->release();
    api64_.reset();
    BridgeControlPcFixture::ReleaseModule();
    carepanel_.reset();
    bundle_.reset();
  }

  // The printer polled by another client, and StationApi64 for the test's
  // own reads.
  void PolledPrinterWithApi64() {
    ASSERT_NO_FATAL_FAILURE(PolledPrinter());
    api64_ = std::make_unique<Api64>();
    ASSERT_TRUE(api64_->module.Loaded());
    ASSERT_EQ(api64_->init(2), 0);
  }
  // The printer's ink-low warning of one cartridge, raised once the checkup
  // is over (a printer event seen while the checkup runs abandons it), and
  // waited for in the operator PC's ink record, where a cartridge's status
  // 1 tells it.
  void RaiseInkLow() {
    ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([](qm_emu::ControlSettings& s) {
      s.warnings = qm_emu::Bytes{2};  // ink low of one cartridge
    }));
    std::vector<std::uint8_t> operation;
    ASSERT_TRUE(WaitFor([&] {
      operation = api64_->Record(printer_, 1013);
      if (operation.size() != 164) return false;
      for (std::size_t i = 0; i < 6; ++i)
        if (I32(operation, 4 + 12 * i + 4) == 1) return true;
      return false;
    }, std::chrono::seconds(90))) << "no cartridge reports the ink-low warning" << Lines("Event");
  }
  // The settings file, the bridge over the staged library and CarePanel
  // loaded by its module ID with its dialogs.
  void LoadCarePanel(int unit) {
    const std::u16string settings = Path(7, true);
    fs::create_directories(fs::path(ToUtf8(settings)).parent_path());
    WriteXmlValue(settings.c_str(), u"Word", u"0x10000");
    WriteXmlIntValue(settings.c_str(), u"Unit", unit);
    ASSERT_NO_FATAL_FAILURE(MakeBridge());
    ASSERT_NE(bridge_->GetSavedPrinters(), nullptr);
    const fs::path library = ToUtf8(Path(16));
    carepanel_ = std::make_unique<zel::LoadedModule>(library);
    ASSERT_TRUE(carepanel_->Loaded()) << library;
    create_ = carepanel_->Function<CreateFn>("CreatePrinterInfoDlg");
    ASSERT_NE(create_, nullptr);
    // CarePanel's dialogs (the test's page of item 0421 takes its template).
    const std::string script = CarePanelDialogScript();
    ui::ResourceSources sources;
    std::string error;
    ASSERT_TRUE(sources.AddDialogScript(script, &error)) << error;
    bundle_ = zel::ResourceBundle::FromBytes(sources.Bytes());
    ASSERT_NE(bundle_, nullptr);
    ui::SetResourceInstance(bundle_.get());
    ui::RegisterPredefinedClasses();
    ASSERT_TRUE(selection_.CreateEx(0, u"Static", u"selection", ui::WS_POPUP, ui::RECT{0, 0, 10, 10}, nullptr, 0));
    selection_.info = &info_;
  }
  // How often the information window shows the printer's values again
  // (its settings file's InfoRefreshTime); read when the window opens.
  void RefreshEvery(std::chrono::milliseconds period) {
    WriteXmlIntValue(bridge_->m_szSettingsFile, u"InfoRefreshTime", static_cast<int>(period.count()));
  }
  // The window of the request, shown and enabled as the selection window does.
  void Open(int kind, int select_visible, int info_visible, int maintenance_visible) {
    create_(&info_, &selection_, &level_, bridge_.get(), kind, P(), level_, select_visible, info_visible,
            maintenance_visible);
    ASSERT_NE(info_, nullptr);
    if (info_visible != 2) {
      info_->ShowWindow(ui::SW_SHOW);
      info_->EnableWindow(ui::TRUE);
    }
  }
  void Click(ui::HWND dlg, int id) {
    ui::SendMessageW(dlg, ui::WM_COMMAND, static_cast<ui::WPARAM>(id), reinterpret_cast<ui::LPARAM>(ui::GetDlgItem(dlg, id)));
  }
  void Pump(std::chrono::milliseconds time) {
    bridgetest::PumpUntil([] { return false; }, time);
  }
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    return bridgetest::PumpUntil(pred, limit);
  }
  std::u16string String(const char16_t* key) { return bridge_->GetCommonString(key); }
  std::u16string Caption() { return String(u"AppTitle"); }

  // The roll values the window shows against the paper source record.
  void ExpectRolls(const std::vector<std::uint8_t>& rolls, int unit) {
    ASSERT_EQ(rolls.size(), 104u);
    constexpr int kValues[2][4] = {
        {carepanel::kIdUpperType, carepanel::kIdUpperClass, carepanel::kIdUpperWidth, carepanel::kIdUpperAmount},
        {carepanel::kIdLowerType, carepanel::kIdLowerClass, carepanel::kIdLowerWidth, carepanel::kIdLowerAmount}};
    for (int entry = 0; entry < 2; ++entry) {
      SCOPED_TRACE(entry);
      const std::uint8_t* e = rolls.data() + 52 * entry;
      ASSERT_LT(e[0], 2);
      ASSERT_NE(e[1], 1) << "the roll carries paper";
      const int* ids = kValues[e[0]];
      const auto media = static_cast<std::int8_t>(e[11]);
      EXPECT_EQ(Text(info_->m_hWnd, ids[0]), ToUtf8(bridge_->GetMediaNameById(media)));
      EXPECT_EQ(Text(info_->m_hWnd, ids[1]), ToUtf8(bridge_->GetCommonStringById(media)));
      EXPECT_FALSE(Text(info_->m_hWnd, ids[0]).empty()) << "media " << int(e[11]);
      const std::int32_t width = I32(rolls, 52 * entry + 16), remaining = I32(rolls, 52 * entry + 20);
      char w[32], r[32];
      if (unit == 0) {
        std::snprintf(w, sizeof w, "%.0f", width / 10.0);
        std::snprintf(r, sizeof r, "%d", remaining / 10000);
      } else {
        std::snprintf(w, sizeof w, "%.1f", std::round(width / 25.4 * 100.0) / 1000.0);
        std::snprintf(r, sizeof r, "%d", static_cast<int>(std::llround(remaining * 3.280839895013123) / 10000));
      }
      EXPECT_EQ(Text(info_->m_hWnd, ids[2]), w);
      EXPECT_EQ(Text(info_->m_hWnd, ids[3]), r);
    }
    const std::string width_word = ToUtf8(String(unit == 1 ? u"UnitInch" : u"UnitMilli"));
    const std::string length_word = ToUtf8(String(unit == 1 ? u"UnitFeet" : u"UnitMetre"));
    EXPECT_EQ(Text(info_->m_hWnd, carepanel::kIdUpperWidthUnit), width_word);
    EXPECT_EQ(Text(info_->m_hWnd, carepanel::kIdLowerWidthUnit), width_word);
    EXPECT_EQ(Text(info_->m_hWnd, carepanel::kIdUpperAmountUnit), length_word);
    EXPECT_EQ(Text(info_->m_hWnd, carepanel::kIdLowerAmountUnit), length_word);
  }

  std::unique_ptr<Api64> api64_;
  std::unique_ptr<zel::LoadedModule> carepanel_;
  std::unique_ptr<zel::ResourceBundle> bundle_;
  CreateFn create_ = nullptr;
  Selection selection_;
  CPrnInfoDlg* info_ = nullptr;
  int level_ = 93;
};

// The control file of the tests: six inks and both rolls (the ink-low
// warning follows the checkup: InfoWindowControlPc::RaiseInkLow).
inline void PrinterWithInksAndRolls(const std::optional<std::string>& serial = std::nullopt) {
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.Update([&](qm_emu::ControlSettings& s) {
    s.ink_levels = qm_emu::Bytes{100, 50, 1, 0, 75, 20};
    s.upper_width = 2880, s.lower_width = 2880, s.upper_media = 17, s.lower_media = 17;
    if (serial) s.serial = *serial;
  }));
}

// The cut-waste count the print server starts from: 1300 of 2600 cuts.
inline void SeedCutCount(std::uint32_t printer) {
  const fs::path file = fs::path(ToUtf8(Path(2, true))) / ("OperationInfo_" + std::to_string(printer) + ".dat");
  fs::create_directories(file.parent_path());
  CZELFileUtility ini(ToUtf16(file.string()).c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
  ASSERT_EQ(ini.WriteInt(u"PrinterOperationInfo", u"Version", 1), 0);
  ASSERT_EQ(ini.WriteInt(u"PrinterOperationInfo", u"CutCount", 1300), 0);
}

}  // namespace carepaneltest
