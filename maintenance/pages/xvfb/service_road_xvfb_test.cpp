// Under Xvfb, the road a service engineer takes: ServiceConsole started
// with /f:setting /u:passservice for a printer of the control PC, the
// access code typed into its dialog through the X server, the maintenance
// window's items clicked in its tree by the pointer, each page looked at,
// the carriage counter cleared behind the typed clear code, the control PC
// pinged and the heads cleaned; a unit chosen that shows after a restart.
// ServiceConsole is a program of its own; where its controls are is worked
// out on a window of the same kind in the test (never shown), and what it
// shows is read back from the X server (PNGs into CAREPANEL_DUMP_DIR when
// set).
#include <X11/keysym.h>
#include <linux/capability.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "maintenance/carepanel/tests/info_control_pc_fixture.h"
#include "maintenance/carepanel/xvfb/template_place.h"
#include "maintenance/devicepicker/pass_word_dlg.h"
#include "maintenance/devicepicker/picker_common.h"
#include "maintenance/pages/cleaning_dlg.h"
#include "maintenance/pages/ink_emission_dlg.h"
#include "maintenance/pages/page_base.h"
#include "maintenance/pages/quality_correction_dlg.h"
#include "maintenance/pages/service/clear_counter2_dlg.h"
#include "maintenance/pages/service/connect_confirm_dlg.h"
#include "maintenance/pages/service/display_setting_dlg.h"
#include "maintenance/pages/service/paper_settings_dlg.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/window/painting.h"
#include "emulator/emulator_files.h"
#include "emulator/printer_state.h"
#include "testsupport/child.h"

// Last: Xlib's macros would break the headers above.
#include "maintenance/carepanel/xvfb/x_titles.h"

namespace carepaneltest {
namespace {

// DevicePicker's shut-down dialog and its OK button.
constexpr ui::UINT kShutDownTemplate = 106;
constexpr int kShutDownOk = 1065;

// A point in the client area of the maintenance window, where the X
// window's points are.
ui::POINT InClient(ui::HWND top, ui::HWND control, ui::POINT at) {
  ui::ClientToScreen(control, &at);
  ui::POINT origin{0, 0};
  ui::ClientToScreen(top, &origin);
  return ui::POINT{at.x - origin.x, at.y - origin.y};
}
ui::POINT CentreInClient(ui::HWND top, ui::HWND control) {
  ui::RECT r{};
  ui::GetClientRect(control, &r);
  return InClient(top, control, ui::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// A control's client rectangle in the maintenance window's client area.
ui::RECT RectInClient(ui::HWND top, ui::HWND control) {
  ui::RECT r{};
  ui::GetClientRect(control, &r);
  const ui::POINT a = InClient(top, control, {r.left, r.top}), b = InClient(top, control, {r.right, r.bottom});
  return ui::RECT{a.x, a.y, b.x, b.y};
}

// The maintenance window as ServiceConsole lays it out for level 93, over
// a bridge without a printer: the tree's places and the page's controls.
class Replica {
 public:
  // opened: the item the settings make the window open on.
  Replica(const std::u16string& settings, const std::u16string& resource, const std::u16string& no_client,
          const std::string& opened = "0311")
      : selected_(opened),
        bridge_(settings.c_str(), resource.c_str(), no_client.c_str()),
        dlg_(&level_, &bridge_, nullptr, 0, 1, 0, 0, 0, 0) {
    created_ = dlg_.Create(carepanel::kMaintenanceTemplate, nullptr);
  }
  ~Replica() {
    if (created_) dlg_.DestroyWindow();
  }
  bool Created() const { return created_; }
  // Without a printer the window has no connection check; the console's,
  // for a printer served by a control PC, has its group after the
  // software group.
  void AddConnectionCheck() {
    const ui::HWND tree = dlg_.m_Tree.m_hWnd;
    std::u16string group = u"06." + dlg_.GetItemName("06"), item = u"061." + dlg_.GetItemName("061");
    ui::TVINSERTSTRUCTW ins{};
    ins.hParent = ui::TVI_ROOT();
    ins.hInsertAfter = Item("05");
    ins.item.mask = ui::TVIF_TEXT;
    ins.item.pszText = group.data();
    ins.hParent = reinterpret_cast<ui::HTREEITEM>(
        ui::SendMessageW(tree, ui::TVM_INSERTITEMW, 0, reinterpret_cast<ui::LPARAM>(&ins)));
    ins.hInsertAfter = ui::TVI_LAST();
    ins.item.pszText = item.data();
    ui::SendMessageW(tree, ui::TVM_INSERTITEMW, 0, reinterpret_cast<ui::LPARAM>(&ins));
  }
  carepanel::CMaintenanceDlg& Window() { return dlg_; }
  CDataInterface& Bridge() { return bridge_; }

  ui::HTREEITEM Item(const std::string& code) {
    ui::HTREEITEM item = nullptr;
    carepanel::FindTreeItemByText(dlg_.m_Tree.m_hWnd, ToUtf16(code) + u"." + dlg_.GetItemName(code), nullptr, &item);
    return item;
  }
  bool Expanded(ui::HTREEITEM item) {
    ui::TVITEMW it{};
    it.mask = ui::TVIF_STATE | ui::TVIF_HANDLE;
    it.hItem = item;
    it.stateMask = ui::TVIS_EXPANDED;
    ui::SendMessageW(dlg_.m_Tree.m_hWnd, ui::TVM_GETITEMW, 0, reinterpret_cast<ui::LPARAM>(&it));
    return (it.state & ui::TVIS_EXPANDED) != 0;
  }
  // The centre of an item's text, or (button) of its expand button, in the
  // window's client area; {-1, -1} when it is not in view.
  ui::POINT Place(ui::HTREEITEM item, bool button) {
    ui::RECT r{};
    *reinterpret_cast<ui::HTREEITEM*>(&r) = item;
    if (!ui::SendMessageW(dlg_.m_Tree.m_hWnd, ui::TVM_GETITEMRECT, ui::TRUE, reinterpret_cast<ui::LPARAM>(&r)))
      return {-1, -1};
    ui::RECT client{};
    ui::GetClientRect(dlg_.m_Tree.m_hWnd, &client);
    if (r.top < 0 || r.bottom > client.bottom) return {-1, -1};
    const ui::POINT at{button ? r.left - 7 : (r.left + r.right) / 2, (r.top + r.bottom) / 2};
    return InClient(dlg_.m_hWnd, dlg_.m_Tree.m_hWnd, at);
  }
  // The clicks that reach an item from the one selected before: the
  // buttons of open groups neither holds (from the bottom up, so the
  // places above stay), then those of its closed groups, then the item;
  // the replica's tree follows them. The tree stays short enough to show
  // every item it clicks.
  std::vector<ui::POINT> ClicksTo(const std::string& code) {
    std::vector<ui::POINT> clicks;
    std::vector<std::pair<std::string, ui::HTREEITEM>> open;
    OpenGroups(ui::HTREEITEM{}, &open);
    const auto holds = [](const std::string& item, const std::string& group) { return item.rfind(group, 0) == 0; };
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
      if (holds(code, it->first) || holds(selected_, it->first)) continue;
      clicks.push_back(Place(it->second, true));
      ui::SendMessageW(dlg_.m_Tree.m_hWnd, ui::TVM_EXPAND, ui::TVE_COLLAPSE, reinterpret_cast<ui::LPARAM>(it->second));
    }
    for (std::size_t n = 2; n < code.size(); ++n) {
      const ui::HTREEITEM group = Item(code.substr(0, n));
      if (!group || Expanded(group)) continue;
      clicks.push_back(Place(group, true));
      ui::SendMessageW(dlg_.m_Tree.m_hWnd, ui::TVM_EXPAND, ui::TVE_EXPAND, reinterpret_cast<ui::LPARAM>(group));
    }
    clicks.push_back(Place(Item(code), false));
    selected_ = code;
    return clicks;
  }

 private:
  // The open groups below parent (the root when null), in the tree's order.
  void OpenGroups(ui::HTREEITEM parent, std::vector<std::pair<std::string, ui::HTREEITEM>>* open) {
    const ui::HWND tree = dlg_.m_Tree.m_hWnd;
    auto item = reinterpret_cast<ui::HTREEITEM>(
        ui::SendMessageW(tree, ui::TVM_GETNEXTITEM, parent ? ui::TVGN_CHILD : ui::TVGN_ROOT,
                         reinterpret_cast<ui::LPARAM>(parent)));
    for (; item; item = reinterpret_cast<ui::HTREEITEM>(
                     ui::SendMessageW(tree, ui::TVM_GETNEXTITEM, ui::TVGN_NEXT, reinterpret_cast<ui::LPARAM>(item)))) {
      if (!Expanded(item)) continue;
      char16_t text[128] = {};
      ui::TVITEMW it{};
      it.mask = ui::TVIF_TEXT | ui::TVIF_HANDLE;
      it.hItem = item;
      it.pszText = text;
      it.cchTextMax = 128;
      ui::SendMessageW(tree, ui::TVM_GETITEMW, 0, reinterpret_cast<ui::LPARAM>(&it));
      const std::string name = ToUtf8(text);
      open->emplace_back(name.substr(0, name.find('.')), item);
      OpenGroups(item, open);
    }
  }

  std::string selected_;
  int level_ = 93;
  CDataInterface bridge_;
  carepanel::CMaintenanceDlg dlg_;
  bool created_ = false;
};

// The pixels of a rectangle of a window's client area as the window layer
// composes them, row by row.
std::vector<std::uint32_t> Pixels(ui::HWND top, const ui::RECT& r) {
  ui::Surface picture;
  if (!ui::ComposeWindow(top, &picture)) return {};
  ui::RECT w{};
  ui::GetWindowRect(top, &w);
  ui::POINT origin{0, 0};
  ui::ClientToScreen(top, &origin);
  std::vector<std::uint32_t> out;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out.push_back(picture.At(x + origin.x - w.left, y + origin.y - w.top));
  return out;
}

// The connection check page as the replica lays it out: the Ping button,
// the Back button, and the pixels of the address and of the results of a
// series of four echoes all answered, as the page shows them, and of the
// empty fields before.
struct EchoSeries {
  ui::POINT ping{};
  ui::RECT address{}, answered{}, with_ttl{}, failed{}, longest{}, back{};
  std::vector<std::uint32_t> address_pixels, four, four_with_ttl, zero, empty, empty_longest;

  void Look(Replica& replica) {
    carepanel::CMaintenanceDlg& window = replica.Window();
    const ui::HWND top = window.m_hWnd;
    ui::SendMessageW(window.m_Tree.m_hWnd, ui::TVM_SELECTITEM, ui::TVGN_CARET,
                     reinterpret_cast<ui::LPARAM>(replica.Item("061")));
    carepanel::CMaintenancePage* page = window.Page(carepanel::FindPageRow("061")->slot);
    ASSERT_NE(page, nullptr);
    const auto field = [&](int id) { return ui::GetDlgItem(page->m_hWnd, id); };
    ping = CentreInClient(top, field(carepanel::kIdConnectPing));
    address = RectInClient(top, field(carepanel::kIdConnectAddress));
    answered = RectInClient(top, field(carepanel::kIdConnectSend));
    with_ttl = RectInClient(top, field(carepanel::kIdConnectRecv));
    failed = RectInClient(top, field(carepanel::kIdConnectFail));
    longest = RectInClient(top, field(carepanel::kIdConnectLongest));
    back = RectInClient(top, ui::GetDlgItem(top, carepanel::kBackButtonId));
    ui::UpdateWindow(top);
    empty = Pixels(top, answered);
    empty_longest = Pixels(top, longest);
    ui::SetDlgItemTextW(page->m_hWnd, carepanel::kIdConnectAddress, u"127.0.0.1");
    ui::SetDlgItemTextW(page->m_hWnd, carepanel::kIdConnectSend, u"4");
    ui::SetDlgItemTextW(page->m_hWnd, carepanel::kIdConnectRecv, u"4");
    ui::SetDlgItemTextW(page->m_hWnd, carepanel::kIdConnectFail, u"0");
    ui::UpdateWindow(top);
    address_pixels = Pixels(top, address);
    four = Pixels(top, answered);
    four_with_ttl = Pixels(top, with_ttl);
    zero = Pixels(top, failed);
    ASSERT_FALSE(four.empty());
    ASSERT_NE(four, empty);
    ASSERT_NE(zero, four);
  }
};

class ServiceRoadXvfb : public InfoWindowControlPc {
 protected:
  // The print server's orders look at the printer every eighth of a
  // second, a sixteenth of its 2 seconds, as its status poll does (the
  // pages' host looks so); an operation lasts six looks, so that one a
  // loaded machine lets slip still leaves it seen at work. StationCore
  // polls as often, idle or printing: the engineer's windows wait on
  // states, none on the poll. The emulator's start-up lasts a fifth of a
  // look: the checkup ends at the first look after it.
  static constexpr int kEndMonitorPollMs = 125;
  static constexpr std::uint32_t kOperationMs = 6 * kEndMonitorPollMs;
  ServiceRoadXvfb() {
    end_monitor_poll_ms_ = kEndMonitorPollMs;
    status_poll_ms_ = kEndMonitorPollMs;
    station_poll_ms_ = station_printing_poll_ms_ = kEndMonitorPollMs;
    checkup_ms_ = kEndMonitorPollMs / 5;
  }
  void ReleaseModule() override {
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    InfoWindowControlPc::ReleaseModule();
  }
  void DumpX(Window x, const std::string& name) {
    if (const char* dir = std::getenv("CAREPANEL_DUMP_DIR")) {
      EXPECT_EQ(ui::DumpXWindowPng(display_, x, (fs::path(dir) / name).string()), 0) << name;
    }
  }
  // Every viewable top-level window, for a look after a failure.
  std::string DumpAll(const std::string& prefix) {
    Window root = DefaultRootWindow(display_), parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display_, root, &root, &parent, &kids, &n)) return {};
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(display_, kids[i], &a) && a.map_state == IsViewable)
        DumpX(kids[i], prefix + "-" + std::to_string(i) + ".png");
    }
    if (kids) XFree(kids);
    return AllTitles(display_);
  }
  // The pixels of a rectangle of an X window, row by row.
  std::vector<std::uint32_t> XPixels(Window x, const ui::RECT& r) {
    int w = 0, h = 0;
    const std::vector<std::uint32_t> pixels = ui::XWindowPixels(display_, x, &w, &h);
    std::vector<std::uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int px = r.left; px < r.right; ++px)
        out.push_back(px < w && y < h ? pixels[static_cast<std::size_t>(y) * w + px] : 0xFF000000u);
    return out;
  }
  std::uint32_t XPixel(Window x, ui::POINT p) {
    int w = 0, h = 0;
    const std::vector<std::uint32_t> pixels = ui::XWindowPixels(display_, x, &w, &h);
    if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) return 0xFF000000u;
    return pixels[static_cast<std::size_t>(p.y) * w + p.x];
  }
  // The display, the real fonts, the printer as set (served by a control
  // PC when control_pc) and polled, the settings of the service engineer
  // with the item the window opens on, and the maintenance module's
  // resources for the replica.
  void Prepare(const std::function<void(qm_emu::ControlSettings&)>& set, const char16_t* item,
               bool control_pc = false) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run-free";
    ASSERT_TRUE(ui::DisplayUp());
    ui::UseTestFont(false);  // the real fonts, as ServiceConsole draws them
    ui::RegisterPredefinedClasses();
    ASSERT_NO_FATAL_FAILURE(PrinterWithInksAndRolls());
    if (control_pc) {
      char16_t data[kZELPathChars] = {};
      ASSERT_EQ(ZELUtilGetAppDataPath(2, data), 0);
      const std::u16string info = (fs::path(ToUtf8(data)) / "ZELPrinterInfo.ini").u16string();
      CZELFileUtility file(info.c_str(), ZEL_FILE_READWRITEMODE, ZEL_FILE_OPTION_NONE);
      ASSERT_EQ(file.WriteString(u"Printer", u"HasControlPC", u"1"), 0);
    }
    // The operations' length from the printer's start-up on: its shut-down
    // is one, which the print server waits for in half-second steps.
    std::uint32_t operation_ms = 0;
    ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([&](qm_emu::ControlSettings& s) {
      const std::uint32_t quick = s.operation_ms;
      set(s);
      operation_ms = s.operation_ms;
      s.operation_ms = quick;
    }));
    ASSERT_NO_FATAL_FAILURE(PolledPrinter());
    ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update(
        [&](qm_emu::ControlSettings& s) { s.operation_ms = operation_ms; }));
    settings_ = Path(7, true);
    fs::create_directories(fs::path(ToUtf8(settings_)).parent_path());
    WriteXmlValue(settings_.c_str(), u"Word", u"0x10000");
    // ServiceConsole's hidden selection window looks every quarter second
    // (not 2 s) whether the maintenance window is still open.
    ASSERT_EQ(WriteXmlValue(settings_.c_str(), u"HiddenRefreshTime", u"250"), 0);
    WriteXmlValue(settings_.c_str(), u"TreeItemName_SS", item);
    fs::remove(ToUtf8(Path(21)));
    maintenance_ = fs::path(ToUtf8(Path(16))).parent_path();
    ui::SetResourceInstance(ui::ResourcesOfModule(maintenance_ / "libCarePanel.so"));
    ASSERT_TRUE(zel::uikit::Resources().Load(ToUtf16(maintenance_.string()), u"MaintenanceResource",
                                             zel::uikit::CLocale(u"en", u"", u"")));
  }
  std::u16string NoClient() const { return ToUtf16((maintenance_ / "none.so").string()); }
  // ServiceConsole started for the service engineer, the access code typed
  // into its dialog through the X server; the maintenance window on item.
  void OpenConsole(std::optional<zel::test::Child>* console, const std::string& item, Window* window) {
    const ui::POINT edit = TemplatePlace(devicepicker::PickerBundle(), devicepicker::kPassWordTemplate,
                                         devicepicker::kIdPassWordEdit);
    ASSERT_GT(edit.x, 0);
    ui::IgnoreXErrors();
    display_ = ui::OpenDisplayWithin();
    ASSERT_NE(display_, nullptr);
    console->emplace(std::vector<std::string>{ToUtf8(Path(12)), "/f:setting", "/u:passservice", "/p:" + Id()});
    Window code = 0;
    ASSERT_TRUE(WaitFor([&] { return (code = Titled("[P0014]")) != 0; }, 120s))
        << AllTitles(display_) << Lines("ServiceConsole");
    EXPECT_TRUE(ui::WaitForSettled(display_, code));
    ui::FakeClick(display_, code, edit.x, edit.y);
    for (KeySym key : {XK_8, XK_4, XK_3, XK_6}) ui::FakeKey(display_, code, key);
    EXPECT_TRUE(ui::WaitForSettled(display_, code));
    DumpX(code, "service-road-access-code.png");
    ui::FakeKey(display_, code, XK_Return);
    ASSERT_TRUE(WaitFor([&] { return (*window = Titled("[" + item + "]  [SS]")) != 0; }, 120s))
        << AllTitles(display_) << Lines("ServiceConsole") << Lines("SelectPrinterDlg") << Lines("prn_info_dlg")
        << Lines("maintenance_dlg");
    EXPECT_NE(title_.find("QM-8200"), std::string::npos) << title_;
    EXPECT_TRUE(ui::WaitForSettled(display_, *window));
  }
  // A viewable top-level window whose title holds part; its whole title
  // in title_.
  Window Titled(const std::string& part) { return ui::FindViewableTitled(display_, part, &title_); }
  // The selection window closed, then ServiceConsole ends. Started on a
  // printer, it may end with its maintenance window and never show the
  // selection window: its end is looked for beside the window.
  void EndConsole(zel::test::Child& console) {
    Window selection = 0;
    std::optional<int> ended;
    WaitFor([&] {
      if ((selection = Titled("[P0001]")) != 0) return true;
      ended = console.Wait(0ms);
      return ended.has_value();
    }, 10s);
    if (selection != 0) ui::SendDeleteWindow(display_, selection);
    if (!ended) ended = console.Wait(60s);
    EXPECT_TRUE(ended.has_value()) << AllTitles(display_);
  }
  std::u16string settings_;
  fs::path maintenance_;
  std::string title_;
  // On the counter page: the carriage counter cleared, Apply, the service
  // code typed into the access-code dialog and the box of the result
  // closed; the printer's NVRAM then holds 0 for the carriage.
  void ClearCarriageCounter(Window window, ui::POINT clear, ui::POINT apply) {
    const auto carriage_count = [] { return EmulatorNvram32(0x1104); };
    ASSERT_TRUE(WaitFor([&] { return carriage_count() == 1234; }, 10s)) << carriage_count();
    // The click shows at once in the window (the value goes to 0); one the
    // layer took for the second of a double click is made again.
    EXPECT_TRUE(ui::WaitForSettled(display_, window));
    int w = 0, h = 0;
    const std::vector<std::uint32_t> before = ui::XWindowPixels(display_, window, &w, &h);
    ASSERT_TRUE(WaitFor([&] {
      ui::FakeClick(display_, window, clear.x, clear.y);
      return WaitFor([&] { return ui::XWindowPixels(display_, window, &w, &h) != before; }, 3s);
    }, 30s)) << "no change on a click at " << clear.x << "," << clear.y << DumpAll("service-road-0453-clear");
    EXPECT_TRUE(ui::WaitForSettled(display_, window));
    DumpX(window, "service-road-0453-cleared.png");
    Window code = 0;
    // A click the layer took for the second of a double click is made again.
    ASSERT_TRUE(WaitFor([&] {
      ui::FakeClick(display_, window, apply.x, apply.y);
      return WaitFor([&] { return (code = ui::FindViewableTitled(display_, "[P0014]")) != 0; }, 3s);
    }, 30s)) << "no dialog on a click at " << apply.x << "," << apply.y << DumpAll("service-road-0453-apply");
    EXPECT_TRUE(ui::WaitForSettled(display_, code));
    for (KeySym key : {XK_2, XK_8, XK_3, XK_9, XK_1, XK_4}) ui::FakeKey(display_, code, key);
    EXPECT_TRUE(ui::WaitForSettled(display_, code));
    DumpX(code, "service-road-0453-code.png");
    ui::FakeKey(display_, code, XK_Return);
    EXPECT_TRUE(WaitFor([&] { return carriage_count() == 0; }, 60s)) << carriage_count();
    // The result's box: the one top-level window besides the maintenance
    // window and the launcher's selection, once the code's dialog went. The
    // busy message may come before it and goes by itself; each window is
    // looked for anew, and a key the layer lost is pressed again.
    bool answered = false;
    EXPECT_TRUE(WaitFor([&] {
      const Window box = OtherViewable(window);
      if (!box) return answered;
      if (!SettledWhileShown(box)) return false;
      if (!answered) DumpX(box, "service-road-0453-result.png");
      ui::FakeKey(display_, box, XK_Return);
      answered = WaitFor([&] { return OtherViewable(window) != box; }, 5s) || answered;
      return false;
    }, 180s)) << AllTitles(display_);
    EXPECT_EQ(ui::FindViewableTitled(display_, "[P0014]"), 0u) << "the code's dialog went with the right code";
  }
  // On the connection check page: the control PC's address shown, Ping
  // clicked, and four echoes answered from it, none failed, times shown;
  // Back usable again after the series.
  void PingTheControlPc(Window window, const EchoSeries& echo) {
    EXPECT_TRUE(WaitFor([&] { return XPixels(window, echo.address) == echo.address_pixels; }, 10s))
        << "the address does not read 127.0.0.1" << DumpAll("service-road-061-address");
    const std::vector<std::uint32_t> back = XPixels(window, echo.back);
    EXPECT_EQ(XPixels(window, echo.answered), echo.empty);
    // A click the layer took for the second of a double click is made again.
    ASSERT_TRUE(WaitFor([&] {
      ui::FakeClick(display_, window, echo.ping.x, echo.ping.y);
      return WaitFor([&] { return XPixels(window, echo.answered) != echo.empty; }, 10s);
    }, 60s)) << "no results after a click at " << echo.ping.x << "," << echo.ping.y << DumpAll("service-road-061-ping");
    EXPECT_TRUE(ui::WaitForSettled(display_, window));
    DumpX(window, "service-road-061-answered.png");
    EXPECT_EQ(XPixels(window, echo.answered), echo.four) << "not 4 answered";
    EXPECT_EQ(XPixels(window, echo.with_ttl), echo.four_with_ttl) << "not 4 with a time to live";
    EXPECT_EQ(XPixels(window, echo.failed), echo.zero) << "not 0 failed";
    EXPECT_NE(XPixels(window, echo.longest), echo.empty_longest) << "no longest time";
    EXPECT_TRUE(WaitFor([&] { return XPixels(window, echo.back) == back; }, 10s)) << "Back stays disabled";
  }
  // True once the window's painting has settled (the same picture twice
  // 200 ms apart, not of one colour); false as soon as it is no longer
  // shown, as the busy message goes by itself, so that the caller looks
  // for the box anew instead of waiting out the settling's bound.
  bool SettledWhileShown(Window box) {
    std::vector<std::uint32_t> last;
    bool settled = false;
    WaitFor([&] {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(display_, box, &a) || a.map_state != IsViewable) return true;
      int w = 0, h = 0;
      std::vector<std::uint32_t> now = ui::XWindowPixels(display_, box, &w, &h);
      settled = !now.empty() && now == last &&
                std::any_of(now.begin(), now.end(), [&](std::uint32_t p) { return p != now.front(); });
      last = std::move(now);
      if (!settled) std::this_thread::sleep_for(200ms);
      return settled;
    });
    return settled;
  }
  Window OtherViewable(Window besides) {
    Window root = DefaultRootWindow(display_), parent = 0, *kids = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(display_, root, &root, &parent, &kids, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      XWindowAttributes a{};
      char* name = nullptr;
      if (kids[i] == besides || !XGetWindowAttributes(display_, kids[i], &a) || a.map_state != IsViewable) continue;
      if (XFetchName(display_, kids[i], &name) && name) {
        const std::string title = name;
        if (title.find("[P0001]") == std::string::npos && title.find("[P0014]") == std::string::npos)
          found = kids[i];
        XFree(name);
      }
    }
    if (kids) XFree(kids);
    return found;
  }
  Display* display_ = nullptr;
};

TEST_F(ServiceRoadXvfb, TheServiceEngineerTypesTheCodeClicksThePagesAndCleansTheHeads) {
  ASSERT_NO_FATAL_FAILURE(Prepare(
      [](qm_emu::ControlSettings& s) {
        s.aid_results = std::vector<std::uint32_t>{0, 0, 0, 1, 5, 16, 20, 0, 0, 0, 21, 0};
        s.operation_ms = kOperationMs;
      },
      u"0311", true));
  // The printer's carriage counter above 0, set by the test's own client.
  ASSERT_NO_FATAL_FAILURE(MakeBridge());
  ASSERT_EQ(bridge_->m_pfnZEL_ClientLock(P(), 3), 0);
  std::uint8_t counts[carepanel::kCountRecordSize] = {};
  ASSERT_EQ(bridge_->GetCountInfo(P(), counts), 0);
  const std::int32_t carriage_count = 1234;
  std::memcpy(counts, &carriage_count, 4);
  ASSERT_EQ(bridge_->SetCountInfo(P(), counts), 0);
  ASSERT_EQ(bridge_->m_pfnZEL_ClientUnlock(P(), 3), 0);
  bridge_.reset();
  // The settings pages, then the service pages, then back to the cleaning.
  const char* codes[] = {"0312", "0313", "021",  "0331", "0321", "0324", "0325", "036",  "0431", "0432",
                         "0471", "0482", "0483", "041",  "0421", "0422", "0423", "044",  "0451", "0452",
                         "0481", "0453", "051",  "061",  "011",  "013",  "022",  "0433", "012",  "0311"};
  std::vector<std::vector<ui::POINT>> clicks;
  ui::POINT button{}, result{}, close{}, media{}, carriage{}, apply{};
  ui::POINT heads[carepanel::kHeadCount] = {};
  std::vector<std::uint32_t> msg0009;  // the result text's pixels, row by row
  ui::RECT result_rect{};
  EchoSeries echo;
  {
    Replica replica(settings_, Path(13), NoClient());
    ASSERT_TRUE(replica.Created());
    replica.AddConnectionCheck();
    for (const char* code : codes) {
      clicks.push_back(replica.ClicksTo(code));
      for (const ui::POINT& p : clicks.back()) ASSERT_GT(p.x, 0) << code;
    }
    // The cleaning page the window opened on: its button, head pictures
    // and the result as it reads after a cleaning with missing dots.
    const ui::HWND top = replica.Window().m_hWnd;
    auto* page = dynamic_cast<carepanel::CCleaningDlg*>(
        replica.Window().Page(carepanel::FindPageRow("0311")->slot));
    ASSERT_NE(page, nullptr);
    button = CentreInClient(top, ui::GetDlgItem(page->m_hWnd, carepanel::kIdCleanButton));
    for (int h = 0; h < carepanel::kHeadCount; ++h)
      heads[h] = CentreInClient(top, ui::GetDlgItem(page->m_hWnd, carepanel::kCleanHeadPictures[h]));
    const ui::HWND text = ui::GetDlgItem(page->m_hWnd, carepanel::kIdCleanResult);
    page->SetResultText(carepanel::kIdCleanResult, replica.Bridge().GetCommonString(u"Msg0009"), false,
                        ui::RGB(0, 0, 0));
    page->ShowItem(carepanel::kIdCleanResult, true);
    replica.Window().ShowWindow(ui::SW_SHOW);
    ui::UpdateWindow(top);
    close = CentreInClient(top, ui::GetDlgItem(top, carepanel::kBackButtonId));
    // Every page lies where the cleaning page lies: the counter page's
    // carriage clear and Apply at their template places from there.
    const ui::POINT page_origin = InClient(top, page->m_hWnd, {0, 0});
    const auto on_page = [&](int id) {
      const ui::POINT at = TemplatePlace(ui::ResourcesOfModule(maintenance_ / "libCarePanel.so"),
                                         carepanel::kClearCounter2Template, id, top);
      return ui::POINT{page_origin.x + at.x, page_origin.y + at.y};
    };
    carriage = on_page(1074);  // the carriage row's clear button
    apply = on_page(carepanel::kIdCounter2Apply);
    ASSERT_GT(carriage.x, page_origin.x);
    ASSERT_GT(apply.y, page_origin.y);
    result_rect = RectInClient(top, text);
    const ui::POINT a{result_rect.left, result_rect.top}, b{result_rect.right, result_rect.bottom};
    result = ui::POINT{(a.x + b.x) / 2, (a.y + b.y) / 2};
    ui::Surface picture;
    ASSERT_TRUE(ui::ComposeWindow(top, &picture));
    ui::RECT w{};
    ui::GetWindowRect(top, &w);
    ui::POINT origin{0, 0};
    ui::ClientToScreen(top, &origin);
    for (int y = a.y; y < b.y; ++y)
      for (int x = a.x; x < b.x; ++x) msg0009.push_back(picture.At(x + origin.x - w.left, y + origin.y - w.top));
    // The quality correction page's supported media button.
    ui::SendMessageW(replica.Window().m_Tree.m_hWnd, ui::TVM_SELECTITEM, ui::TVGN_CARET,
                     reinterpret_cast<ui::LPARAM>(replica.Item("0324")));
    auto* quality = replica.Window().Page(carepanel::FindPageRow("0324")->slot);
    ASSERT_NE(quality, nullptr);
    media = CentreInClient(top, ui::GetDlgItem(quality->m_hWnd, carepanel::kIdQualitySupportMedia));
    ASSERT_NO_FATAL_FAILURE(echo.Look(replica));
  }
  ui::SetResourceInstance(nullptr);
  WriteXmlValue(settings_.c_str(), u"TreeItemName_SS", u"0311");
  std::optional<zel::test::Child> console;
  Window window = 0;
  ASSERT_NO_FATAL_FAILURE(OpenConsole(&console, "0311", &window));

  // Each item clicked in the tree: its code in the title, its page drawn.
  for (std::size_t i = 0; i < std::size(codes); ++i) {
    SCOPED_TRACE(codes[i]);
    for (const ui::POINT& p : clicks[i]) {
      ui::FakeClick(display_, window, p.x, p.y);
      XSync(display_, False);
    }
    const std::string shown = std::string("[") + codes[i] + "]  [SS]";
    ASSERT_TRUE(WaitFor([&] { return Titled(shown) == window; }, 60s)) << DumpAll("service-road-failed");
    EXPECT_TRUE(ui::WaitForSettled(display_, window));
    DumpX(window, std::string("service-road-") + codes[i] + ".png");
    if (std::string(codes[i]) == "0453") ClearCarriageCounter(window, carriage, apply);
    if (std::string(codes[i]) == "061") {
      ASSERT_NO_FATAL_FAILURE(PingTheControlPc(window, echo));
    }
    if (i > 0 && std::string(codes[i - 1]) == "0324") {
      EXPECT_TRUE(WaitFor([&] { return Titled("[P0016]") == 0; }, 30s)) << "the popup closes with its page";
    }
    if (std::string(codes[i]) != "0324") continue;
    // The supported media, clicked: the popup of the printer's papers,
    // centred on the screen; moved aside from the tree, as an engineer
    // drags it, and left open.
    ui::FakeClick(display_, window, media.x, media.y);
    Window popup = 0;
    ASSERT_TRUE(WaitFor([&] { return (popup = Titled("[P0016]")) != 0; }, 60s)) << DumpAll("service-road-popup");
    EXPECT_TRUE(ui::WaitForSettled(display_, popup));
    DumpX(popup, "service-road-0324-popup.png");
    XWindowAttributes screen{};
    XGetWindowAttributes(display_, DefaultRootWindow(display_), &screen);
    XWindowAttributes shown_popup{};
    XGetWindowAttributes(display_, popup, &shown_popup);
    XMoveWindow(display_, popup, screen.width - shown_popup.width, screen.height - shown_popup.height);
    XSync(display_, False);
    EXPECT_TRUE(ui::WaitForSettled(display_, popup));
  }

  // The cleaning: white heads, then each head by the printer's check and
  // the result text.
  const std::uint32_t white = XPixel(window, heads[0]);
  ui::FakeClick(display_, window, button.x, button.y);
  const std::uint32_t green = 0x00B050, yellow = 0xFFCC00, red = 0xDC0000;
  const std::uint32_t expected[6] = {green, yellow, red, yellow, green, red};
  std::uint32_t seen[6] = {};
  const auto heads_shown = [&] {
    for (int h = 0; h < 6; ++h) seen[h] = XPixel(window, heads[h]);
    return std::equal(std::begin(seen), std::end(seen), std::begin(expected));
  };
  EXPECT_TRUE(WaitFor(heads_shown, 180s)) << std::hex << white << " " << seen[0] << " " << seen[1] << " " << seen[2]
                                          << " " << seen[3] << " " << seen[4] << " " << seen[5];
  ASSERT_TRUE(ui::WaitForSettled(display_, window));
  DumpX(window, "service-road-0311-after-cleaning.png");
  EXPECT_EQ(XPixels(window, result_rect), msg0009) << "the result does not read \"Msg0009\" at " << result.x << "," << result.y;

  // The window closed by the engineer; ServiceConsole then ends.
  ui::FakeClick(display_, window, close.x, close.y);
  ASSERT_TRUE(WaitFor([&] { return Titled("[SS]") == 0; }, 60s)) << DumpAll("service-road-close");
  EndConsole(*console);
}

// An element of the settings file as python's own XML reader finds it;
// "" when it cannot be read.
std::string ReadByPython(const std::u16string& settings, const char* element) {
  const std::string command = std::string("python3 -c \"import sys, xml.etree.ElementTree as E; "
                                          "print(E.parse(sys.argv[1]).getroot().findtext('") +
                              element + "'))\" '" + ToUtf8(settings) + "'";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    if (pclose(p) != 0) return "";
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The engineer chooses feet on the display settings page and applies it,
// ends ServiceConsole and starts it again: the paper settings page shows
// the rolls' lengths in feet and their widths in inches.
TEST_F(ServiceRoadXvfb, FeetAppliedOnTheDisplayPageShowOnThePaperPageAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(Prepare([](qm_emu::ControlSettings&) {}, u"051"));
  WriteXmlValue(settings_.c_str(), u"Unit", u"0");
  ASSERT_EQ(ReadByPython(settings_, "Unit"), "0") << "metres to begin with";
  ui::POINT unit{}, apply{}, close{};
  std::vector<ui::POINT> to_paper;
  struct Field {
    ui::RECT rect;
    std::vector<std::uint32_t> feet, metres;  // as each unit shows it
  };
  std::vector<Field> fields;  // per roll: the remaining length's unit, the width's unit, the width
  {
    Replica replica(settings_, Path(13), NoClient(), "051");
    ASSERT_TRUE(replica.Created());
    carepanel::CMaintenanceDlg& window = replica.Window();
    const ui::HWND top = window.m_hWnd;
    carepanel::CMaintenancePage* display = window.Page(carepanel::FindPageRow("051")->slot);
    ASSERT_NE(display, nullptr);
    unit = CentreInClient(top, ui::GetDlgItem(display->m_hWnd, carepanel::kIdDisplayUnitCombo));
    apply = CentreInClient(top, ui::GetDlgItem(display->m_hWnd, carepanel::kIdDisplayApply));
    close = CentreInClient(top, ui::GetDlgItem(top, carepanel::kBackButtonId));
    to_paper = replica.ClicksTo("022");
    for (const ui::POINT& p : to_paper) ASSERT_GT(p.x, 0);
    // The paper page as the bridge of a settings file with feet makes it;
    // the same controls with the metric texts. The emulator's rolls are
    // 8 inches (2032 tenths of a millimetre) wide.
    replica.Bridge().m_iUnit = 1;
    ui::SendMessageW(window.m_Tree.m_hWnd, ui::TVM_SELECTITEM, ui::TVGN_CARET,
                     reinterpret_cast<ui::LPARAM>(replica.Item("022")));
    carepanel::CMaintenancePage* paper = window.Page(carepanel::FindPageRow("022")->slot);
    ASSERT_NE(paper, nullptr);
    ASSERT_EQ(dynamic_cast<carepanel::CPaperSettingsDlg*>(paper)->m_nUnit, 1);
    window.ShowWindow(ui::SW_SHOW);
    ui::UpdateWindow(top);
    const struct {
      int carepanel::PaperRollIds::*id;
      std::u16string feet, metres;
    } texts[] = {{&carepanel::PaperRollIds::remain_unit, replica.Bridge().GetCommonString(u"UnitFeet"),
                  replica.Bridge().GetCommonString(u"UnitMetre")},
                 {&carepanel::PaperRollIds::width_unit, replica.Bridge().GetCommonString(u"UnitInch"),
                  replica.Bridge().GetCommonString(u"UnitMilli")},
                 {&carepanel::PaperRollIds::width, carepanel::PaperWidthText(2032, 1),
                  carepanel::PaperWidthText(2032, 0)}};
    ASSERT_EQ(carepanel::PaperWidthText(2032, 1), u"8.0");
    for (const carepanel::PaperRollIds& ids : carepanel::kPaperRollIds)
      for (const auto& t : texts) {
        const ui::HWND control = ui::GetDlgItem(paper->m_hWnd, ids.*t.id);
        ASSERT_NE(control, nullptr);
        Field f{RectInClient(top, control), {}, {}};
        ui::EnableWindow(control, ui::TRUE);  // as with the printer's records read
        ui::SetWindowTextW(control, t.feet.c_str());
        ui::UpdateWindow(top);
        f.feet = Pixels(top, f.rect);
        ui::SetWindowTextW(control, t.metres.c_str());
        ui::UpdateWindow(top);
        f.metres = Pixels(top, f.rect);
        ASSERT_NE(f.feet, f.metres);
        fields.push_back(std::move(f));
      }
    if (const char* dir = std::getenv("CAREPANEL_DUMP_DIR"))
      ui::DumpWindowPng(top, (fs::path(dir) / "service-road-feet-replica.png").string());
  }
  ui::SetResourceInstance(nullptr);
  // The replica's choice of the paper page went into the settings.
  WriteXmlValue(settings_.c_str(), u"TreeItemName_SS", u"051");
  ASSERT_EQ(ReadByPython(settings_, "Unit"), "0");
  std::optional<zel::test::Child> console;
  Window window = 0;
  ASSERT_NO_FATAL_FAILURE(OpenConsole(&console, "051", &window));
  DumpX(window, "service-road-feet-051.png");

  // Feet chosen in the unit's list with the keyboard, then Apply: the
  // settings file holds unit 1 and the page says it was saved.
  ui::FakeClick(display_, window, unit.x, unit.y);
  XSync(display_, False);
  EXPECT_TRUE(ui::WaitForSettled(display_, window));
  ui::FakeKey(display_, window, XK_Down);
  ui::FakeKey(display_, window, XK_Return);
  EXPECT_TRUE(ui::WaitForSettled(display_, window));
  DumpX(window, "service-road-feet-chosen.png");
  Window box = 0;
  // A click the layer took for the second of a double click is made again.
  ASSERT_TRUE(WaitFor([&] {
    ui::FakeClick(display_, window, apply.x, apply.y);
    return WaitFor([&] { return (box = OtherViewable(window)) != 0; }, 5s);
  }, 60s)) << "no box after Apply" << DumpAll("service-road-feet-apply");
  EXPECT_TRUE(SettledWhileShown(box));
  DumpX(box, "service-road-feet-saved.png");
  EXPECT_EQ(ReadByPython(settings_, "Unit"), "1");
  EXPECT_TRUE(WaitFor([&] {
    if (OtherViewable(window) == 0) return true;
    ui::FakeKey(display_, OtherViewable(window), XK_Return);
    return WaitFor([&] { return OtherViewable(window) == 0; }, 5s);
  }, 60s)) << AllTitles(display_);

  // ServiceConsole ended with the window closed, and started again.
  ui::FakeClick(display_, window, close.x, close.y);
  ASSERT_TRUE(WaitFor([&] { return Titled("[SS]") == 0; }, 60s)) << DumpAll("service-road-feet-close");
  EndConsole(*console);
  console.reset();
  XCloseDisplay(display_);
  display_ = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenConsole(&console, "051", &window));
  for (const ui::POINT& p : to_paper) {
    ui::FakeClick(display_, window, p.x, p.y);
    XSync(display_, False);
  }
  ASSERT_TRUE(WaitFor([&] { return Titled("[022]  [SS]") == window; }, 60s)) << DumpAll("service-road-feet-022");
  EXPECT_TRUE(ui::WaitForSettled(display_, window));
  // The printer's records come with the page's first reading.
  EXPECT_TRUE(WaitFor([&] {
    for (const Field& f : fields)
      if (XPixels(window, f.rect) != f.feet) return false;
    return true;
  }, 30s)) << DumpAll("service-road-feet-paper");
  DumpX(window, "service-road-feet-022.png");
  for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_NE(XPixels(window, fields[i].rect), fields[i].metres) << i;
  ui::FakeClick(display_, window, close.x, close.y);
  ASSERT_TRUE(WaitFor([&] { return Titled("[SS]") == 0; }, 60s)) << DumpAll("service-road-feet-end");
  EndConsole(*console);
}

// The engineer runs the ink discharge: its two steps clicked through the
// X server, then the maintenance window closes and DevicePicker's
// selection window shuts the printer down with its guided dialog.
class ServiceRoadShutDownXvfb : public ServiceRoadXvfb {
 protected:
  void SetUp() override {
    // Nothing powers off: the print server gets no right to.
    if (prctl(PR_CAPBSET_READ, CAP_SYS_BOOT, 0, 0, 0) == 1) {
      ASSERT_EQ(prctl(PR_CAPBSET_DROP, CAP_SYS_BOOT, 0, 0, 0), 0);
    }
    ServiceRoadXvfb::SetUp();
  }
};

TEST_F(ServiceRoadShutDownXvfb, AnInkDischargeEndsWithThePrinterShutDownAndTheWindowClosed) {
  // Room in the tank for a discharge; each step lasts three of the print
  // server's looks, so that it sees the printer at work.
  ASSERT_NO_FATAL_FAILURE(Prepare(
      [](qm_emu::ControlSettings& s) {
        s.tank_remain = 80;
        s.operation_ms = kOperationMs;
      },
      u"0325"));
  // The step buttons on the test's own window of the same kind.
  ui::POINT start{}, drain{};
  ui::RECT drain_rect{};
  {
    Replica replica(settings_, Path(13), NoClient());
    ASSERT_TRUE(replica.Created());
    const ui::HWND top = replica.Window().m_hWnd;
    auto* page = replica.Window().Page(carepanel::FindPageRow("0325")->slot);
    ASSERT_NE(page, nullptr);
    start = CentreInClient(top, ui::GetDlgItem(page->m_hWnd, carepanel::kEmissionButtons[6]));
    drain = CentreInClient(top, ui::GetDlgItem(page->m_hWnd, carepanel::kEmissionButtons[7]));
    drain_rect = RectInClient(top, ui::GetDlgItem(page->m_hWnd, carepanel::kEmissionButtons[7]));
  }
  ui::SetResourceInstance(nullptr);
  const ui::POINT ok = TemplatePlace(devicepicker::PickerBundle(), kShutDownTemplate, kShutDownOk);
  ASSERT_GT(ok.x, 0);
  std::optional<zel::test::Child> console;
  Window window = 0;
  ASSERT_NO_FATAL_FAILURE(OpenConsole(&console, "0325", &window));
  DumpX(window, "service-road-discharge-0.png");

  // Start: once the printer has taken it, the drain button turns usable.
  const std::vector<std::uint32_t> drain_off = XPixels(window, drain_rect);
  ui::FakeClick(display_, window, start.x, start.y);
  ASSERT_TRUE(WaitFor([&] { return XPixels(window, drain_rect) != drain_off; }, 120s))
      << DumpAll("service-road-discharge-start") << Lines("InkEmission");
  ASSERT_TRUE(ui::WaitForSettled(display_, window));
  DumpX(window, "service-road-discharge-1.png");
  EXPECT_NE(Lines("mainteID 1019"), "");

  // The drain: at its end the maintenance window closes and the
  // selection window opens its shut-down dialog.
  ui::FakeClick(display_, window, drain.x, drain.y);
  Window shut = 0;
  ASSERT_TRUE(WaitFor([&] { return (shut = Titled("[P0006]")) != 0; }, 180s))
      << DumpAll("service-road-discharge-drain") << Lines("InkEmission");
  // The dialog opens before the window's close is taken: once the program
  // is done with both, the screen shows the dialog alone.
  EXPECT_TRUE(ui::WaitForSettled(display_, shut));
  EXPECT_EQ(Titled("[SS]"), 0u) << title_;
  EXPECT_NE(Lines("mainteID 1020"), "");

  // The guidance, OK by OK, until the printer has shut down.
  const fs::path state_file = qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder() / qm_emu::kStateFile;
  const auto shut_down = [&] {
    qm_emu::PrinterState state = qm_emu::DefaultState(u"QM-8200");
    qm_emu::ParseState(zel::test::ReadFile(state_file), &state);
    return state.mode == qm_emu::kStatusUpdate;
  };
  for (int i = 0; i < 12 && !shut_down() && (shut = Titled("[P0006]")) != 0; ++i) {
    ui::WaitForSettled(display_, shut);
    if (i == 0) DumpX(shut, "service-road-discharge-shutdown.png");
    int w = 0, h = 0;
    const std::vector<std::uint32_t> step = ui::XWindowPixels(display_, shut, &w, &h);
    ui::FakeClick(display_, shut, ok.x, ok.y);
    XSync(display_, False);
    // Pacing only: each OK shows the guidance's next text and picture.
    WaitFor([&] {
      return shut_down() || Titled("[P0006]") == 0 || ui::XWindowPixels(display_, shut, &w, &h) != step;
    }, 2s);
  }
  EXPECT_TRUE(WaitFor(shut_down, 180s)) << DumpAll("service-road-discharge-shutdown") << Lines("ShutDownDlg");
  EXPECT_TRUE(WaitFor([&] { return Titled("[P0006]") == 0; }, 60s)) << DumpAll("service-road-discharge-end");

  EndConsole(*console);
}

}  // namespace
}  // namespace carepaneltest
