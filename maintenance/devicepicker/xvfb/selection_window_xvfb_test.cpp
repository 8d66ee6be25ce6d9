// Under Xvfb, over StationAgent and a control PC with the emulated
// printer: the selection window of DevicePicker, loaded by its module ID,
// shows as an X window with its caption and lists the printer on line; a
// forwarded information request opens CarePanel's information window, and
// after that closes, a click on Close ends the window (a PNG of it is
// written into DEVICEPICKER_DUMP_DIR when set).
#include "maintenance/carepanel/tests/info_control_pc_fixture.h"
#include "maintenance/devicepicker/select_printer_dlg.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/painting.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/ui/xvfb/x_user.h"

namespace carepaneltest {
namespace {

using DispSelectFn = void (*)(std::int32_t*, CDataInterface*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t, std::int32_t);

// What the window's own thread sees at each tick.
struct Seen {
  // Held while the window's thread writes the rows, the button centre and the information window's
  // title and handle. The settings path, the on-line text and the dump path are filled in before
  // the timer starts and only read afterwards, so they go without it.
  std::mutex lock;
  std::u16string settings;
  std::u16string online;
  std::vector<std::vector<std::string>> rows;
  std::string info_title;
  ui::HWND info = nullptr;
  ui::POINT close{};  // button 1027's centre in the client area
  std::atomic<bool> online_shown{false};
  std::atomic<bool> info_shown{false};
  std::string dump;
};
// A timer callback gets no context pointer, so Tick reaches the test's state through this global.
// It has to be set before the timer can fire.
Seen* g_seen = nullptr;

// Two one-time stages, each closed by its own flag: first the row that reads on line, then the
// information window. Until the settings file names a live window, a tick does nothing and the
// next one looks again.
void Tick(ui::HWND, ui::UINT, ui::UINT_PTR, ui::DWORD) {
  Seen& s = *g_seen;
  const auto hwnd = reinterpret_cast<ui::HWND>(ReadXmlHwnd(s.settings.c_str()));
  if (!hwnd || !ui::IsWindow(hwnd)) return;
  const ui::HWND list = ui::GetDlgItem(hwnd, devicepicker::kIdPrinterList);
  const auto rows = ListRows(list);
  // The empty and four-column checks come first because the list may still be unfilled when a tick
  // arrives.
  if (!s.online_shown && !rows.empty() && rows[0].size() == 4 && rows[0][3] == ToUtf8(s.online)) {
    {
      std::lock_guard lk(s.lock);
      s.rows = rows;
      ui::RECT button{};
      ui::GetWindowRect(ui::GetDlgItem(hwnd, devicepicker::kIdClose), &button);
      ui::POINT origin{0, 0};
      ui::ClientToScreen(hwnd, &origin);
      // The button's rectangle is in screen coordinates, so the client origin is taken off: edges
      // 500 and 580 with the origin at 100 give (500 + 580) / 2 - 100 = 440.
      s.close = ui::POINT{(button.left + button.right) / 2 - origin.x, (button.top + button.bottom) / 2 - origin.y};
    }
    if (!s.dump.empty()) EXPECT_EQ(ui::DumpWindowPng(hwnd, s.dump), 0);
    // Set last: the user thread waits for this flag before it goes on to close the window, so the
    // centre is stored and the picture written by then.
    s.online_shown = true;
  }
  if (!s.info_shown) {
    // The information window is the top-level window with the screen number.
    for (ui::HWND w = ui::GetWindow(ui::GetDesktopWindow(), ui::GW_CHILD); w; w = ui::GetWindow(w, ui::GW_HWNDNEXT)) {
      const std::string title = ToUtf8(ui::GetWindowTextString(w));
      if (title.find("[P0010]") != std::string::npos && ui::IsWindowVisible(w)) {
        std::lock_guard lk(s.lock);
        s.info_title = title;
        s.info = w;
        // Set after the title and handle, since the user thread reads the handle without the lock
        // once it sees this flag.
        s.info_shown = true;
        break;
      }
    }
  }
}

class SelectionWindowXvfb : public InfoWindowControlPc {};

TEST_F(SelectionWindowXvfb, ListsThePrinterOnLineOpensItsInformationAndClosesOnClose) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  ASSERT_NO_FATAL_FAILURE(PolledPrinterWithApi64());
  ui::UseTestFont(false);
  Seen seen;
  g_seen = &seen;
  seen.settings = Path(7, true);
  fs::create_directories(fs::path(ToUtf8(seen.settings)).parent_path());
  WriteXmlValue(seen.settings.c_str(), u"Word", u"0x10000");
  bridge_ = std::make_unique<CDataInterface>(seen.settings.c_str(), Path(13).c_str(), Path(3).c_str());
  ASSERT_EQ(bridge_->m_iClientInitState, 0);
  seen.online = zel::U16Field(bridge_->m_szOnlineText, kBridgeTextChars);
  if (const char* dir = std::getenv("DEVICEPICKER_DUMP_DIR"))
    seen.dump = (fs::path(dir) / "printer-selection.png").string();
  zel::LoadedModule picker(ToUtf8(Path(15)));
  ASSERT_TRUE(picker.Loaded()) << zel::LastModuleError();
  const auto disp = picker.Function<DispSelectFn>("DispSelectPrinterDlg");
  ASSERT_NE(disp, nullptr);
  ASSERT_TRUE(ui::StartPresenter(nullptr));
  BoxAnswerer boxes(Caption(), BoxAnswerer::kEveryBox);

  // 0 is success, -1 no window handle within 60 s, -2 no on-line row or no information window;
  // another value is what OpenAndWaitForShown returned.
  std::atomic<int> failed{0};
  std::string title;
  std::thread user([&] {
    ui::HWND hwnd = nullptr;
    if (!WaitFor([&] { return (hwnd = reinterpret_cast<ui::HWND>(ReadXmlHwnd(seen.settings.c_str()))) != nullptr; },
                 60s)) {
      failed = -1;
      return;
    }
    Display* d = nullptr;
    Window x = 0;
    if (const int f = ui::OpenAndWaitForShown(hwnd, &d, &x); f != 0) {
      failed = f;
      // Ends the window so that the call on the main thread returns and the join is reached.
      ui::PostMessageW(hwnd, ui::WM_COMMAND, devicepicker::kIdClose, 0);
      return;
    }
    char* name = nullptr;
    if (XFetchName(d, x, &name) && name != nullptr) {
      title = name;
      XFree(name);
    }
    const bool online = WaitFor([&] { return seen.online_shown.load(); }, 60s);
    // A second launcher's request for the printer's information window.
    std::int32_t request[6] = {3, P(), 1, 2, 0, 2};
    ui::COPYDATASTRUCT cds;
    cds.cbData = sizeof request;
    cds.lpData = request;
    // The send returns only after the window has handled the message, so the record can live on
    // this thread's stack. Its six 32-bit values make 24 bytes.
    if (online) ui::SendMessageW(hwnd, ui::WM_COPYDATA, 0, reinterpret_cast<ui::LPARAM>(&cds));
    if (!online || !WaitFor([&] { return seen.info_shown.load(); }, 60s)) {
      failed = -2;
    } else {
      // Closed first, because the selection window stays open on Close while a printer's window is
      // showing.
      ui::PostMessageW(seen.info, ui::WM_COMMAND, carepanel::kIdClose, 0);
      WaitFor([&] { return !ui::IsWindow(seen.info); }, 30s);
      std::this_thread::sleep_for(500ms);
    }
    ui::POINT close;
    {
      std::lock_guard lk(seen.lock);
      close = seen.close;
    }
    ui::SendClick(d, x, close.x, close.y);
    XCloseDisplay(d);
  });
  // Set on the thread that is about to run the window, whose message loop then delivers the ticks.
  ui::SetTimer(nullptr, 0, 100, Tick);
  std::int32_t level = 1;
  disp(&level, bridge_.get(), 0, 0, 1, 0, 2, 2);
  // After the join the title and the collected rows can be read here without the lock.
  user.join();
  g_seen = nullptr;
  EXPECT_EQ(failed, 0) << boxes.SoFar();
  EXPECT_NE(title.find("  [P0001]"), std::string::npos) << title;
  ASSERT_FALSE(seen.rows.empty());
  const std::vector<std::uint8_t> saved = api64_->Saved(printer_);
  // The size is checked before the fields are read in place: 16 UTF-16 units from byte 4 end at 4
  // + 32 = 36, where the 64-unit field starts.
  ASSERT_EQ(saved.size(), 608u);
  EXPECT_EQ(seen.rows[0][0], ToUtf8(zel::U16Field(reinterpret_cast<const char16_t*>(saved.data() + 36), 64)));
  EXPECT_EQ(seen.rows[0][2], ToUtf8(zel::U16Field(reinterpret_cast<const char16_t*>(saved.data() + 4), 16)));
  EXPECT_EQ(seen.rows[0][3], ToUtf8(seen.online));
  EXPECT_NE(seen.info_title.find("  [P0010]"), std::string::npos) << seen.info_title;
  // The request carried level 1 as its third value, so nothing was raised.
  EXPECT_EQ(level, 1);
  EXPECT_EQ(ReadXmlIntValue(seen.settings.c_str(), u"UserLevel"), 1);
  ui::StopPresenter();
}

}  // namespace
}  // namespace carepaneltest
