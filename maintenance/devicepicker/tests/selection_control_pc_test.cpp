// The selection window of DevicePicker, loaded by its module ID in the
// test's process with the bridge over StationAgent and a control PC with
// the emulated printer, driven from another thread as a second launcher
// and a user would: requests by WM_COPYDATA, the access code by its keys,
// and Close.
#include <map>
#include <optional>

#include "maintenance/carepanel/tests/info_control_pc_fixture.h"
#include "common/working_record_file.h"
#include "maintenance/core/maintenance_utility.h"
#include "maintenance/core/ref_table.h"
#include "maintenance/devicepicker/child_dialogs.h"
#include "maintenance/devicepicker/select_printer_dlg.h"
#include "platform/process.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/file_dialog.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/ui_clock.h"

namespace carepaneltest {
namespace {

using DispSelectFn = void (*)(std::int32_t*, CDataInterface*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t, std::int32_t);

class SelectionControlPc : public InfoWindowControlPc {
 protected:
  // The checkup's orders end on the print server's look at the printer:
  // every half second instead of every 2 s, still longer than the
  // emulator's start-up and mechanical operations.
  SelectionControlPc() { end_monitor_poll_ms_ = 500; }
  // The printer polled and checked up; or, not polled, only the agent on
  // the printer list (listed false: on none).
  void Prepare(bool polled = true, bool listed = true) {
    if (polled) {
      ASSERT_NO_FATAL_FAILURE(PolledPrinter());
    } else {
      if (listed) WritePrinterList();
      ASSERT_NO_FATAL_FAILURE(StartAgent());
    }
    settings_ = Path(7, true);
    fs::create_directories(fs::path(ToUtf8(settings_)).parent_path());
    WriteXmlValue(settings_.c_str(), u"Word", u"0x10000");
    bridge_ = std::make_unique<CDataInterface>(settings_.c_str(), Path(13).c_str(), Path(3).c_str());
    ASSERT_EQ(bridge_->m_iClientInitState, 0);
    picker_ = std::make_unique<zel::LoadedModule>(ToUtf8(Path(15)));
    ASSERT_TRUE(picker_->Loaded()) << zel::LastModuleError();
    disp_ = picker_->Function<DispSelectFn>("DispSelectPrinterDlg");
    ASSERT_NE(disp_, nullptr);
  }
  void ReleaseModule() override {
    InfoWindowControlPc::ReleaseModule();
    picker_.reset();
  }
  static std::string Title(ui::HWND w) { return ToUtf8(ui::GetWindowTextString(w)); }
  static ui::LRESULT Request(ui::HWND w, std::vector<std::int32_t> v, ui::DWORD size) {
    ui::COPYDATASTRUCT cds;
    cds.cbData = size;
    cds.lpData = v.data();
    return ui::SendMessageW(w, ui::WM_COPYDATA, 0, reinterpret_cast<ui::LPARAM>(&cds));
  }
  static void Type(const char* keys) {
    for (const char* k = keys; *k; ++k) {
      ui::FeedKey(static_cast<ui::UINT>(*k), true, static_cast<char16_t>(*k));
      ui::FeedKey(static_cast<ui::UINT>(*k), false);
    }
  }
  static ui::HWND FindTitled(const std::string& part) {
    for (ui::HWND w = ui::GetWindow(ui::GetDesktopWindow(), ui::GW_CHILD); w; w = ui::GetWindow(w, ui::GW_HWNDNEXT))
      if (Title(w).find(part) != std::string::npos && ui::IsWindowVisible(w)) return w;
    return nullptr;
  }
  // Runs the window at the level while a user acts on it from another
  // thread; what went wrong for the user. The user ends the window.
  std::vector<std::string> RunWindow(std::int32_t* level,
                                     const std::function<void(ui::HWND, std::vector<std::string>&)>& act) {
    std::vector<std::string> failures;
    WriteXmlValue(settings_.c_str(), u"HWND", u"0x0");
    std::thread user([&] {
      ui::HWND hwnd = nullptr;
      if (!WaitFor([&] { return (hwnd = reinterpret_cast<ui::HWND>(ReadXmlHwnd(settings_.c_str()))) != nullptr; }, 60s)) {
        failures.push_back("no window");
        return;
      }
      WaitFor([&] { return ui::IsWindowVisible(hwnd) != 0; }, 30s);
      act(hwnd, failures);
      if (ui::IsWindow(hwnd)) ui::PostMessageW(hwnd, ui::WM_COMMAND, devicepicker::kIdClose, 0);
    });
    disp_(level, bridge_.get(), 0, 0, *level, 0, 2, 2);
    user.join();
    return failures;
  }
  static void Press(ui::HWND dlg, int id) {
    ui::PostMessageW(dlg, ui::WM_COMMAND, static_cast<ui::WPARAM>(id), reinterpret_cast<ui::LPARAM>(ui::GetDlgItem(dlg, id)));
  }
  static void SelectRow(ui::HWND list, int row) {
    ui::LVITEMW item;
    item.stateMask = ui::LVIS_SELECTED | ui::LVIS_FOCUSED;
    item.state = item.stateMask;
    ui::SendMessageW(list, ui::LVM_SETITEMSTATE, static_cast<ui::WPARAM>(row), reinterpret_cast<ui::LPARAM>(&item));
  }
  static int Rows(ui::HWND list) { return static_cast<int>(ui::SendMessageW(list, ui::LVM_GETITEMCOUNT, 0, 0)); }

  std::u16string settings_;
  std::unique_ptr<zel::LoadedModule> picker_;
  DispSelectFn disp_ = nullptr;
};

TEST_F(SelectionControlPc, RequestsRaiseTheLevelTheAccessCodeGivesServiceAndCloseWaitsForThePrinterWindows) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  BoxAnswerer boxes(Caption(), BoxAnswerer::kEveryBox);
  std::vector<std::string> failures;
  std::string caption_before, caption_admin, caption_service, info_title;
  bool ignored_short = false, service_button = false, stayed_open = false;
  std::thread user([&] {
    ui::HWND hwnd = nullptr;
    // A failure ends the window whatever it shows.
    auto fail = [&](const std::string& why) {
      failures.push_back(why);
      if (hwnd) ui::EndDialog(hwnd, ui::IDCANCEL);
    };
    if (!WaitFor([&] { return (hwnd = reinterpret_cast<ui::HWND>(ReadXmlHwnd(settings_.c_str()))) != nullptr; }, 60s))
      return fail("no window");
    WaitFor([&] { return ui::IsWindowVisible(hwnd) != 0; }, 30s);
    caption_before = Title(hwnd);
    // A record of another size is not taken.
    ignored_short = Request(hwnd, {0, P(), 92, 0, 2, 2}, 12) == 0;
    // A level-92 request raises level 1.
    Request(hwnd, {0, P(), 92, 0, 2, 2}, 24);
    caption_admin = Title(hwnd);
    // Ctrl+Alt+S, the service code and Enter.
    ui::SetForegroundWindow(hwnd);
    ui::SetFocus(ui::GetDlgItem(hwnd, devicepicker::kIdPrinterList));
    // The keys are held until the dialog shows, as a user holds them.
    ui::FeedKey(ui::VK_CONTROL, true);
    ui::FeedKey(ui::VK_MENU, true);
    ui::FeedKey('S', true);
    ui::HWND code = nullptr;
    const bool shown = WaitFor([&] { return (code = FindTitled("[P0014]")) != nullptr; }, 30s);
    ui::FeedKey('S', false);
    ui::FeedKey(ui::VK_MENU, false);
    ui::FeedKey(ui::VK_CONTROL, false);
    if (!shown) return fail("no access-code dialog");
    ui::SetFocus(ui::GetDlgItem(code, 1029));
    Type("8436");
    ui::FeedKey(ui::VK_RETURN, true);
    ui::FeedKey(ui::VK_RETURN, false);
    if (!WaitFor([&] { return !ui::IsWindow(code); }, 30s)) return fail("the dialog stays");
    WaitFor([&] { return Title(hwnd).find("[SS]") != std::string::npos; }, 10s);
    caption_service = Title(hwnd);
    service_button = ui::IsWindowVisible(ui::GetDlgItem(hwnd, devicepicker::kIdServiceStartEnd)) != 0;
    // The printer's information window, then Close while it is open.
    Request(hwnd, {3, P(), 1, 0, 0, 2}, 24);
    ui::HWND info = nullptr;
    if (!WaitFor([&] { return (info = FindTitled("[P0010]")) != nullptr; }, 60s)) return fail("no information window");
    info_title = Title(info);
    ui::SendMessageW(hwnd, ui::WM_COMMAND, devicepicker::kIdClose, 0);
    stayed_open = ui::IsWindow(hwnd) != 0;
    ui::PostMessageW(info, ui::WM_COMMAND, carepanel::kIdClose, 0);
    if (!WaitFor([&] { return !ui::IsWindow(info); }, 30s)) return fail("the information window stays");
    std::this_thread::sleep_for(300ms);
    ui::PostMessageW(hwnd, ui::WM_COMMAND, devicepicker::kIdClose, 0);
  });
  std::int32_t level = 1;
  disp_(&level, bridge_.get(), 0, 0, 1, 0, 2, 2);
  user.join();
  for (const auto& f : failures) ADD_FAILURE() << f << "\n" << boxes.SoFar();
  const std::string app = ToUtf8(Caption());
  EXPECT_NE(caption_before.find("  [P0001]"), std::string::npos) << caption_before;
  EXPECT_EQ(caption_before.find("[AD]"), std::string::npos) << caption_before;
  EXPECT_TRUE(ignored_short);
  EXPECT_NE(caption_admin.find("  [P0001]  [AD]"), std::string::npos) << caption_admin;
  EXPECT_NE(caption_service.find("  [P0001]  [SS]"), std::string::npos) << caption_service;
  EXPECT_TRUE(service_button);
  EXPECT_NE(info_title.find("  [P0010]"), std::string::npos) << info_title;
  EXPECT_TRUE(stayed_open);
  EXPECT_TRUE(boxes.Saw(String(u"Msg0059"))) << boxes.SoFar();
  EXPECT_EQ(level, 93);
  EXPECT_EQ(ReadXmlIntValue(settings_.c_str(), u"UserLevel"), 93);
}

// An information request while the printer's start-up dialog is open is
// sent again by the window itself four times, each after 500 ms of the
// window layer's clock; the fifth try shows "Msg0035" and clears
// "FixedFunction".
TEST_F(SelectionControlPc, AnInformationRequestDuringAStartUpIsSentAgainFourTimesThenRefused) {
  ASSERT_NO_FATAL_FAILURE(Prepare(false));
  ASSERT_TRUE(PumpUntil([&] { return bridge_->m_pfnZEL_ClientGetPrinterState(P()) == 0; }, 120s));
  WriteXmlIntValue(settings_.c_str(), u"FixedFunction", 1);
  BoxAnswerer boxes(Caption(), BoxAnswerer::kEveryBox);
  const auto clock = std::make_shared<ui::ManualClock>();
  // Stands in the bridge for the window the re-sends go to: notes the
  // layer's time of each and hands it on.
  struct Relay : ui::CWnd {
    ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override {
      if (msg != ui::WM_COPYDATA) return ui::CWnd::WindowProc(msg, w, l);
      const auto* cds = reinterpret_cast<const ui::COPYDATASTRUCT*>(l);
      const ui::LRESULT r = ui::SendMessageW(to, msg, w, l);
      std::lock_guard lk(lock);
      at.push_back(ui::UiNowMs());
      sizes.push_back(cds ? cds->cbData : 0);
      return r;
    }
    std::size_t Count() {
      std::lock_guard lk(lock);
      return at.size();
    }
    ui::HWND to = nullptr;
    std::mutex lock;
    std::vector<std::uint64_t> at;
    std::vector<ui::DWORD> sizes;
  } relay;
  ui::RegisterPredefinedClasses();
  ASSERT_TRUE(relay.CreateEx(0, u"Static", u"relay", ui::WS_POPUP, ui::RECT{0, 0, 10, 10}, nullptr, 0));
  bool early_box = false;
  std::int32_t level = 1;
  const auto failures = RunWindow(&level, [&](ui::HWND hwnd, std::vector<std::string>& failed) {
    Request(hwnd, {1, P(), 1, 0, 2, 2}, 24);
    ui::HWND start = nullptr;
    if (!WaitFor([&] { return (start = FindTitled("[P0004]")) != nullptr; }, 60s)) return failed.push_back("no start-up");
    relay.to = hwnd;
    bridge_->m_hSelectWindow = relay.m_hWnd;
    ui::SetUiClock(clock);
    Request(hwnd, {3, P(), 1, 0, 0, 2}, 24);
    // The clock in steps of 100 ms until the fourth re-send has come. The
    // first step after a request gives its re-send thread time to start its
    // wait, the steps from 500 ms on time for the re-send; between them
    // none is due and a shorter look does.
    for (int step = 0; step < 40 && relay.Count() < 4; ++step) {
      early_box = early_box || boxes.Saw(String(u"Msg0035"));
      const std::size_t had = relay.Count();
      std::uint64_t last = 0;
      {
        std::lock_guard lk(relay.lock);
        if (!relay.at.empty()) last = relay.at.back();
      }
      clock->Advance(100);
      const std::uint64_t since = ui::UiNowMs() - last;
      WaitFor([&] { return relay.Count() > had; }, since >= 200 && since < 500 ? 100ms : 500ms);
    }
    if (!WaitFor([&] { return boxes.Saw(String(u"Msg0035")); }, 30s)) failed.push_back("no Msg0035");
    ui::SetUiClock(nullptr);
    ui::PostMessageW(start, ui::WM_COMMAND, 1068, 0);  // the start-up cancelled
    if (!WaitFor([&] { return !ui::IsWindow(start); }, 30s)) failed.push_back("the start-up stays");
  });
  ui::SetUiClock(nullptr);
  for (const auto& f : failures) ADD_FAILURE() << f << "\n" << boxes.SoFar() << Lines("SelectPrinterDlg");
  relay.DestroyWindow();
  // Four re-sends of the whole record, each 500 ms of the layer's clock
  // after the request before it (one step of the clock late at most).
  ASSERT_EQ(relay.at.size(), 4u) << Lines("PrnUtility");
  EXPECT_EQ(relay.sizes, (std::vector<ui::DWORD>(4, 24)));
  std::uint64_t last = 0;
  for (const std::uint64_t t : relay.at) {
    EXPECT_GE(t - last, 500u) << ::testing::PrintToString(relay.at);
    EXPECT_LE(t - last, 600u) << ::testing::PrintToString(relay.at);
    last = t;
  }
  EXPECT_FALSE(early_box);
  EXPECT_EQ(Count(Lines("Starting retry thread"), "Starting retry thread"), 4u);
  EXPECT_EQ(Count(Lines("retry count expired"), "retry count expired"), 1u);
  EXPECT_EQ(ReadXmlIntValue(settings_.c_str(), u"FixedFunction"), 0);
}

// Level 93 saves the printer's debug log where the user chooses: a zip
// that 7-Zip tests sound, "Msg0068"; with the event relay stopped the
// fetch fails as a network error, "Msg0096".
TEST_F(SelectionControlPc, TheSavedLogIsASoundZipAndAStoppedRelayIsANetworkError) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  BoxAnswerer boxes(Caption(), BoxAnswerer::kEveryBox);
  const fs::path folder = fs::path(ToUtf8(Path(25, true))).parent_path() / "chosen";
  fs::create_directories(folder);
  std::vector<std::string> names;
  std::int32_t level = 93;
  const auto failures = RunWindow(&level, [&](ui::HWND hwnd, std::vector<std::string>& failed) {
    for (const char* key : {"Msg0068", "Msg0096"}) {
      if (std::string(key) == "Msg0096") StopRelay();
      const std::size_t shown = boxes.Boxes().size();
      Press(hwnd, devicepicker::kIdSaveLog);
      ui::HWND save = nullptr;
      if (!WaitFor([&] { return (save = ui::FindWindowW(nullptr, u"Save As")) != nullptr && ui::IsWindowVisible(save); },
                   30s))
        return failed.push_back("no save dialog");
      WaitFor([&] { return ui::GetDlgItem(save, ui::kFileNameId) != nullptr; }, 10s);
      names.push_back(ToUtf8(ui::GetWindowTextString(ui::GetDlgItem(save, ui::kFileNameId))));
      const std::string chosen = (folder / (std::string(key) + "-log")).string();
      ui::SetDlgItemTextW(save, ui::kFileNameId, ToUtf16(chosen).c_str());
      ui::PostMessageW(ui::GetDlgItem(save, ui::IDOK), ui::BM_CLICK, 0, 0);
      if (!WaitFor([&] { return boxes.Boxes().size() > shown; }, 300s)) return failed.push_back("no answer");
      if (boxes.Boxes().back().find(ToUtf8(String(ToUtf16(key).c_str()))) == std::string::npos)
        failed.push_back(std::string("not ") + key + ": " + boxes.Boxes().back());
      WaitFor([&] { return ui::IsWindowEnabled(ui::GetDlgItem(hwnd, devicepicker::kIdSaveLog)) != 0; }, 30s);
    }
  });
  for (const auto& f : failures) ADD_FAILURE() << f << "\n" << boxes.SoFar() << Lines("SaveLog");
  // The offered name: the desktop, "QM8200_", the printer's ID text, "_LOG".
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[0].find("QM8200_"), std::string::npos) << names[0];
  EXPECT_EQ(names[0].substr(names[0].size() - 4), "_LOG") << names[0];
  const fs::path zip = folder / "Msg0068-log.zip";
  ASSERT_TRUE(fs::exists(zip)) << Lines("SelectPrinterDlg");
  std::string out;
  EXPECT_EQ(zel::RunProcess({"7z", "t", zip.string()}, &out, std::chrono::seconds(120)), 0) << out;
  EXPECT_FALSE(fs::exists(folder / "Msg0096-log.zip"));
}

// The error history of 120 errors kept on the control PC: 100 rows for an
// operator, all 120 for a service user, newest first, "-" for a code of
// zeros; the copy kept as "WorkingRecord_" + the ID in 10 places + ".ini".
TEST_F(SelectionControlPc, TheCumulativeErrorsListTheNewestFirstUpToTheLevelsLimit) {
  const std::int64_t base = 1767000000;  // 2025-12-29, a minute apart
  const std::int32_t codes[] = {1004, 1005, 1006, 1007, 99999};
  const char16_t* fatal[] = {u"00000000", u"", u"0A0B0C0D", u"0", u"00000001"};
  {
    // The print server keeps it in its data folder and reads it when it starts.
    char16_t data[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(2, data), 0);
    fs::create_directories(fs::path(ToUtf8(data)) / "WorkingRecord");
    // The file names the printer by its ID, known once the fixture set up.
    const std::u16string file =
        ToUtf16((fs::path(ToUtf8(data)) / "WorkingRecord" / ("WorkingRecord_" + Id() + ".ini")).string());
    fs::remove(ToUtf8(file));
    CWorkingRecordFile record;
    ASSERT_EQ(record.Initialize(file.c_str()), 0);
    for (int i = 0; i < 120; ++i) {
      WorkingErrorRecord e{};
      e.nErrorNo = codes[i % 5];
      zel::U16Copy(e.szFatalErrorCode, kFatalErrorCodeChars, fatal[i % 5]);
      e.tTime = base + 60 * i;
      ASSERT_EQ(record.AddErrorRecord(e), 0);
    }
  }
  ASSERT_NO_FATAL_FAILURE(RestartPrintHub());
  ASSERT_NO_FATAL_FAILURE(Prepare());
  // The language's error reference table, as the launcher puts it.
  fs::copy_file(ToUtf8(Path(21 | 0x10000)), ToUtf8(Path(21)), fs::copy_options::overwrite_existing);
  BoxAnswerer boxes(Caption(), BoxAnswerer::kEveryBox);
  CRefTable table;
  ASSERT_EQ(table.CheckFile(), 0);
  // Each code's reference entry, read once: a read parses the whole table.
  std::map<std::int32_t, std::optional<ErrorRefInfo>> reference;
  for (const std::int32_t code : codes) {
    ErrorRefInfo info{};
    reference[code] = table.GetErrorInfo(&info, code) == 0 ? std::optional<ErrorRefInfo>(info) : std::nullopt;
  }
  for (const std::int32_t start_level : {1, 93}) {
    SCOPED_TRACE(start_level);
    std::vector<std::vector<std::string>> rows;
    std::string title;
    std::int32_t level = start_level;
    const auto failures = RunWindow(&level, [&](ui::HWND hwnd, std::vector<std::string>& failed) {
      Press(hwnd, devicepicker::kIdCumulativeError);
      ui::HWND dlg = nullptr;
      if (!WaitFor([&] { return (dlg = FindTitled("[P0011]")) != nullptr; }, 120s)) return failed.push_back("no list");
      const ui::HWND list = ui::GetDlgItem(dlg, 1071);
      WaitFor([&] { return Rows(list) > 0; }, 60s);
      title = Title(dlg);
      rows = ListRows(list);
      ui::PostMessageW(dlg, ui::WM_COMMAND, 1072, 0);
      if (!WaitFor([&] { return !ui::IsWindow(dlg); }, 30s)) failed.push_back("the list stays");
    });
    for (const auto& f : failures) ADD_FAILURE() << f << "\n" << boxes.SoFar() << Lines("CumulativeErrorDlg");
    EXPECT_NE(title.find(start_level == 93 ? "  [P0011]  [SS]" : "  [P0011]  "), std::string::npos) << title;
    const std::size_t want = start_level == 93 ? 120 : 100;
    ASSERT_EQ(rows.size(), want);
    for (std::size_t r = 0; r < want; ++r) {
      SCOPED_TRACE(r);
      const int i = 119 - static_cast<int>(r);  // the newest first
      ASSERT_EQ(rows[r].size(), 5u);
      EXPECT_EQ(rows[r][0], std::to_string(r + 1));
      EXPECT_EQ(rows[r][2], ToUtf8(devicepicker::FatalCodeText(fatal[i % 5])));
      char16_t date[kDateTextChars] = {};
      FormatDateTime(date, base + 60 * i, bridge_->m_iDateDisplaySetting);
      EXPECT_EQ(rows[r][3], ToUtf8(zel::U16Field(date, kDateTextChars)));
      if (const auto& info = reference.at(codes[i % 5])) {
        EXPECT_EQ(rows[r][1], ToUtf8(zel::U16Field(info->szErrorID, 16)));
        EXPECT_EQ(rows[r][4], ToUtf8(zel::U16Field(info->szMessage[0], 256)));
        EXPECT_FALSE(rows[r][4].empty());
      } else {
        EXPECT_EQ(codes[i % 5], 99999);
        EXPECT_EQ(rows[r][1], "");
      }
    }
    EXPECT_EQ(rows[0][2], "00000001");  // entry 119
    EXPECT_EQ(rows[1][2], "-");         // entry 118: only zeros
    EXPECT_EQ(rows[2][2], "0A0B0C0D");  // entry 117
  }
  // The kept copy, an independent read of it.
  char16_t kept_folder[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetAppDataPath(5, kept_folder), 0);
  char name[48];
  std::snprintf(name, sizeof name, "WorkingRecord_%10d.ini", P());
  const fs::path kept = fs::path(ToUtf8(zel::U16Field(kept_folder, kZELPathChars))) / name;
  ASSERT_TRUE(fs::exists(kept)) << kept;
  CZELWorkingRecordFile copy;
  ASSERT_EQ(copy.Load(ToUtf16(kept.string()).c_str()), 0);
  EXPECT_EQ(copy.GetErrorCount(), 120);
}

// The registration dialog: the search finds the printer this PC has not
// registered; register and delete move it between the lists and
// StationCore's saved printers; each further search waits 5 s longer.
TEST_F(SelectionControlPc, RegistrationMovesTheFoundPrinterBetweenTheListsAndTheSavedPrinters) {
  ASSERT_NO_FATAL_FAILURE(Prepare(false, false));
  api64_ = std::make_unique<Api64>();
  ASSERT_TRUE(api64_->module.Loaded());
  ASSERT_EQ(api64_->init(2), 0);
  ASSERT_TRUE(api64_->Saved(printer_).empty());
  BoxAnswerer boxes(Caption(), BoxAnswerer::kEveryBox);
  std::vector<int> waits;
  std::vector<int> registered_rows, candidate_rows, selection_rows;
  std::vector<bool> saved;
  std::string title, candidate_name;
  std::int32_t level = 1;
  auto dialog_of = [](ui::HWND w) { return static_cast<devicepicker::CRegistPrinterDlg*>(ui::CWnd::FromHandlePermanent(w)); };
  const auto failures = RunWindow(&level, [&](ui::HWND hwnd, std::vector<std::string>& failed) {
    const ui::HWND selection_list = ui::GetDlgItem(hwnd, devicepicker::kIdPrinterList);
    selection_rows.push_back(Rows(selection_list));
    for (int round = 0; round < 2; ++round) {
      Press(hwnd, devicepicker::kIdRegisterPrinter);
      ui::HWND dlg = nullptr;
      if (!WaitFor([&] { return (dlg = FindTitled("[P0003]")) != nullptr || (dlg = FindTitled("[P0002]")) != nullptr; }, 60s))
        return failed.push_back("no registration dialog");
      title = Title(dlg);
      const ui::HWND registered = ui::GetDlgItem(dlg, 1032), candidates = ui::GetDlgItem(dlg, 1036);
      if (round == 0) {
        // Three searches: 5, 10 and 15 s; the printer found each time.
        for (int search = 0; search < 3; ++search) {
          Press(dlg, 1033);
          // The search's end: the controls enabled again by the timer.
          WaitFor([&] {
            return dialog_of(dlg)->m_nSearchWait > 5 * search && ui::IsWindowEnabled(ui::GetDlgItem(dlg, 1033)) &&
                   Rows(candidates) > 0;
          }, 120s);
          waits.push_back(dialog_of(dlg)->m_nSearchWait);
        }
        candidate_rows.push_back(Rows(candidates));
        candidate_name = ListRows(candidates).empty() ? "" : ListRows(candidates)[0][0];
        Press(dlg, 1034);  // register the selected candidate
        WaitFor([&] { return Rows(registered) == 1; }, 30s);
      } else {
        SelectRow(registered, 0);
        Press(dlg, 1037);  // delete it again
        WaitFor([&] { return Rows(registered) == 0; }, 30s);
      }
      registered_rows.push_back(Rows(registered));
      candidate_rows.push_back(Rows(candidates));
      WaitFor([&] { return api64_->Saved(printer_).empty() == (round == 1); }, 30s);
      saved.push_back(!api64_->Saved(printer_).empty());
      Press(dlg, 1035);
      if (!WaitFor([&] { return !ui::IsWindow(dlg); }, 30s)) return failed.push_back("the dialog stays");
      WaitFor([&] { return Rows(selection_list) == (round == 0 ? 1 : 0); }, 30s);
      selection_rows.push_back(Rows(selection_list));
    }
  });
  for (const auto& f : failures) ADD_FAILURE() << f << "\n" << boxes.SoFar() << Lines("RegistPrinter");
  EXPECT_NE(title.find("  [P0003]"), std::string::npos) << title;  // not a separate control PC
  EXPECT_EQ(waits, (std::vector<int>{5, 10, 15}));
  // Found, registered, then after the delete a candidate without a search.
  EXPECT_EQ(candidate_rows, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(registered_rows, (std::vector<int>{1, 0}));
  EXPECT_EQ(saved, (std::vector<bool>{true, false}));
  EXPECT_EQ(selection_rows, (std::vector<int>{0, 1, 0}));
  EXPECT_FALSE(candidate_name.empty());
}

}  // namespace
}  // namespace carepaneltest
