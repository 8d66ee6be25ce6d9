// Under Xvfb: the shell's browse dialog as a user works it through the X
// server. The folder browse starts at the caller's folder; Down, a click on
// Open, a click on a row and Enter choose a folder two levels below. The
// printer browse starts at the network; Down, Open, Down and Enter choose
// a shared queue, its path shown as the status line. Screenshots go to
// ZEL_UI_DUMP_DIR (else the test's root).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/browse_folder.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "platform/ui/xvfb/x_user.h"

namespace zel::ui {
namespace {

namespace fs = std::filesystem;

// Where the dialog's controls lie in its window, taken on its own thread
// when it starts; and what the caller's callback saw.
struct Seen {
  // Sent as the selection once the dialog starts; empty leaves the dialog at its own starting
  // place.
  std::u16string preselect;
  bool status = false;
  // Guards row1, open and changes, which the dialog's thread writes and the user's thread reads.
  // preselect and status need no lock: they are set before the browse begins and stay as they are.
  std::mutex m;
  RECT row1{}, open{};
  std::atomic<bool> ready{false};
  std::vector<std::u16string> changes;
};

// The X window shows the dialog's client area.
RECT InWindow(HWND dlg, HWND control) {
  // Both points are in screen coordinates, so taking off the client origin leaves a place a fake
  // click can use. A control at screen x 150 in a dialog whose client area starts at 130 lies at
  // 20.
  RECT c{};
  GetWindowRect(control, &c);
  POINT o{0, 0};
  ClientToScreen(dlg, &o);
  return RECT{c.left - o.x, c.top - o.y, c.right - o.x, c.bottom - o.y};
}

// Runs on the thread that called SHBrowseForFolderW; data is the lParam of the BROWSEINFOW, here
// the test's Seen, which must outlive the browse.
int Callback(HWND dlg, UINT msg, LPARAM l, LPARAM data) {
  auto* seen = reinterpret_cast<Seen*>(data);
  if (msg == BFFM_INITIALIZED) {
    // The selection goes first, so the row is measured in the list as the user will find it. The
    // mutex is not yet held: it is not recursive, and a selection that called back from within
    // this send would lock it again.
    if (!seen->preselect.empty())
      SendMessageW(dlg, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(seen->preselect.c_str()));
    HWND list = GetDlgItem(dlg, kBrowseListId);
    RECT row{};
    SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    const RECT at = InWindow(dlg, list);
    std::lock_guard<std::mutex> lock(seen->m);
    const int h = row.bottom - row.top;
    // Counts down from the list's top by whole row heights, so it holds while row 0 is the top
    // one. With the list at 40 and rows 16 high, row 1 runs from 40 + 2 + 16 = 58 to 74.
    seen->row1 = RECT{at.left + 2 + row.left, at.top + 2 + h, at.left + 2 + row.right, at.top + 2 + 2 * h};
    seen->open = InWindow(dlg, GetDlgItem(dlg, kBrowseOpenId));
    // Set last: the user's thread waits for this before its steps, so they find both rectangles
    // filled.
    seen->ready = true;
  } else if (msg == BFFM_SELCHANGED) {
    char16_t name[300] = {};
    SHGetParsingNameW(reinterpret_cast<PCIDLIST_ABSOLUTE>(l), name, 300);
    {
      // This scope ends before the status text is sent, so no message goes out with the mutex
      // held.
      std::lock_guard<std::mutex> lock(seen->m);
      seen->changes.push_back(name);
    }
    if (seen->status) SendMessageW(dlg, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(name));
  }
  return 0;
}

// A user's steps on the dialog of the title; 0, or where they failed.
using Steps = std::function<int(Display*, Window, Seen&)>;

// The browse blocks its thread until the dialog closes, so the user acts from a second one.
// Through failed come 1 for no display, 2 for no dialog of that title made ready, 3 for one that
// never settled, or the steps' own codes, which start at 10 to stay apart. The caller frees the
// returned list with ILFree.
LPITEMIDLIST BrowseAsUser(BROWSEINFOW* bi, const char* title, Seen& seen, const Steps& steps, int* failed) {
  std::atomic<int> fail{0};
  std::thread user([&] {
    Display* d = OpenDisplayWithin();
    if (d == nullptr) {
      fail = 1;
      return;
    }
    Window x = 0;
    // x is assigned before ready is looked at, so a dialog that appeared but never became ready
    // can still be sent Escape below.
    if (!WaitFor([&] { return (x = FindViewableTitled(d, title)) != 0 && seen.ready; })) {
      fail = 2;
    } else if (!WaitForSettled(d, x)) {
      fail = 3;
    } else {
      fail = steps(d, x, seen);
    }
    // Whatever happened, the dialog goes.
    if (fail != 0 && x != 0) FakeKey(d, x, XK_Escape);
    XCloseDisplay(d);
  });
  LPITEMIDLIST chosen = SHBrowseForFolderW(bi);
  // Joined before fail is read and before the locals the thread holds by reference go away.
  user.join();
  *failed = fail;
  return chosen;
}

fs::path DumpDir(const zel::test::TempRoot& root) {
  // A variable that is set but empty still counts: the pictures then go to the working directory.
  const char* dir = std::getenv("ZEL_UI_DUMP_DIR");
  return dir ? fs::path(dir) : root.path();
}

// Dark pixels: text drawn on the dialog's light face.
std::size_t Dark(Display* d, Window x) {
  int w = 0, h = 0;
  std::size_t dark = 0;
  // Adds the three channels, so a grey of 49 (147) counts as dark and one of 50 (150) does not.
  for (std::uint32_t p : XWindowPixels(d, x, &w, &h))
    if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 150) ++dark;
  return dark;
}

class BrowseFolderXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in here skips the test's body, though TearDown still runs.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
    ASSERT_TRUE(DisplayUp());
    // Xlib's default handler ends the process on an error, and a dialog's window may vanish
    // between finding it and asking about it.
    IgnoreXErrors();
    // The system's font, as a user reads the dialog.
    UseTestFont(false);
    RegisterPredefinedClasses();
    ASSERT_TRUE(StartPresenter(nullptr));
    owner_ = CreateWindowExW(0, u"Static", u"Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, 200, 80, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(owner_);
    StopPresenter();
  }
  zel::test::TempRoot root_;
  HWND owner_ = nullptr;
};

TEST_F(BrowseFolderXvfb, KeysAndClicksChooseAFolderBelowTheCallersOne) {
  const fs::path apps = root_.path() / "media" / "apps";
  for (const char* d : {"Photo Studio", "Viewer/2025", "Viewer/2026"}) fs::create_directories(apps / d);
  Seen seen;
  // Album is never created, so the start is a path whose last part is missing. The steps count on
  // [Photo Studio] being selected all the same, for one Down to reach [Viewer].
  seen.preselect = ToUtf16((apps / "Photo Studio" / "Album").string());
  const fs::path dump = DumpDir(root_);
  char16_t name[260] = {};
  BROWSEINFOW bi;
  bi.hwndOwner = owner_;
  bi.pszDisplayName = name;
  bi.lpszTitle = u"Please specify a folder you want to install this utility.";
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  bi.lpfn = Callback;
  bi.lParam = reinterpret_cast<LPARAM>(&seen);
  int failed = -1;
  LPITEMIDLIST chosen = BrowseAsUser(&bi, "Browse for Folder", seen, [&](Display* d, Window x, Seen& s) {
    if (Dark(d, x) < 300) return 10;
    if (DumpXWindowPng(d, x, (dump / "browse-folder.png").string()) != 0) return 11;
    RECT open{}, row1{};
    {
      // Copied out so the lock is not held through the steps: the callback needs it for each
      // change they cause.
      std::lock_guard<std::mutex> lock(s.m);
      open = s.open;
      row1 = s.row1;
    }
    int w = 0, h = 0;
    const auto before = XWindowPixels(d, x, &w, &h);
    FakeKey(d, x, XK_Down);  // [Viewer]
    FakeClick(d, x, (open.left + open.right) / 2, (open.top + open.bottom) / 2);
    // Inside Viewer: [..], [2025], [2026].
    if (!WaitFor([&] { return XWindowPixels(d, x, &w, &h) != before; }, std::chrono::seconds(20))) return 12;
    // One row height below the middle of row 1 is the middle of row 2, [2026]: for a row 1 from 58
    // to 74, 66 + 16 = 82.
    FakeClick(d, x, (row1.left + row1.right) / 2, (row1.top + row1.bottom) / 2 + (row1.bottom - row1.top));
    if (!WaitForSettled(d, x)) return 13;
    if (DumpXWindowPng(d, x, (dump / "browse-folder-inside.png").string()) != 0) return 14;
    FakeKey(d, x, XK_Return);
    return 0;
  }, &failed);
  EXPECT_EQ(failed, 0);
  ASSERT_NE(chosen, nullptr);
  char16_t path[260] = {};
  EXPECT_TRUE(SHGetPathFromIDListW(chosen, path));
  EXPECT_EQ(ToUtf8(path), (apps / "Viewer" / "2026").string());
  EXPECT_EQ(std::u16string(name), u"2026");
  ILFree(chosen);
  std::lock_guard<std::mutex> lock(seen.m);
  // Fatal, since back() on an empty vector is undefined.
  ASSERT_GE(seen.changes.size(), 3u);
  EXPECT_EQ(ToUtf8(seen.changes.back()), (apps / "Viewer" / "2026").string());
}

// A double-click through the X server on a folder's row goes into it.
TEST_F(BrowseFolderXvfb, ADoubleClickGoesIntoAFolder) {
  const fs::path apps = root_.path() / "media" / "apps";
  for (const char* d : {"Photo Studio", "Viewer/2025", "Viewer/2026"}) fs::create_directories(apps / d);
  Seen seen;
  seen.preselect = ToUtf16((apps / "Photo Studio").string());
  BROWSEINFOW bi;
  bi.hwndOwner = owner_;
  bi.lpszTitle = u"Please specify a folder you want to install this utility.";
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  bi.lpfn = Callback;
  bi.lParam = reinterpret_cast<LPARAM>(&seen);
  int failed = -1;
  LPITEMIDLIST chosen = BrowseAsUser(&bi, "Browse for Folder", seen, [&](Display* d, Window x, Seen& s) {
    RECT row1{};
    {
      std::lock_guard<std::mutex> lock(s.m);
      row1 = s.row1;
    }
    int w = 0, h = 0;
    const auto before = XWindowPixels(d, x, &w, &h);
    // [Viewer], the row below [Photo Studio].
    const int cx = (row1.left + row1.right) / 2, cy = (row1.top + row1.bottom) / 2 + (row1.bottom - row1.top);
    // Nothing waits between the two clicks, and both hit the same point, so they can count as one
    // double-click.
    FakeClick(d, x, cx, cy);
    FakeClick(d, x, cx, cy);
    if (!WaitFor([&] {
          // Locked afresh at each try, leaving the callback free to add changes in between. The
          // first click alone can make Viewer the last change, so the count is asked for as well.
          std::lock_guard<std::mutex> lock(s.m);
          return !s.changes.empty() && fs::path(ToUtf8(s.changes.back())) == apps / "Viewer" &&
                 s.changes.size() >= 3;
        }, std::chrono::seconds(20)))
      return 10;
    if (!WaitFor([&] { return XWindowPixels(d, x, &w, &h) != before; }, std::chrono::seconds(20))) return 11;
    if (!WaitForSettled(d, x)) return 12;
    if (DumpXWindowPng(d, x, (DumpDir(root_) / "browse-folder-double-click.png").string()) != 0) return 13;
    FakeKey(d, x, XK_Return);
    return 0;
  }, &failed);
  EXPECT_EQ(failed, 0);
  ASSERT_NE(chosen, nullptr);
  char16_t path[260] = {};
  EXPECT_TRUE(SHGetPathFromIDListW(chosen, path));
  // Inside Viewer with nothing selected: Viewer itself.
  EXPECT_EQ(ToUtf8(path), (apps / "Viewer").string());
  ILFree(chosen);
}

TEST_F(BrowseFolderXvfb, KeysAndAClickChooseASharedPrinterWithItsPathShown) {
  spooler::PrinterInfo info;
  info.name = u"QM-8200 Shop";
  info.driver_name = u"NORVO QM-8200";
  info.port_name = u"/dev/null";
  info.attributes = spooler::kAttributeShared;
  info.share_name = u"ShopPhotos";
  ASSERT_TRUE(spooler::AddPrinter(info));
  char host[256] = {};
  // The last byte stays zero, so the name is terminated even if it was cut short.
  gethostname(host, sizeof host - 1);
  // The path carries the share name, not the printer's: on a host named alpha it is
  // \\alpha\ShopPhotos.
  const std::u16string shop = u"\\\\" + ToUtf16(host) + u"\\ShopPhotos";
  Seen seen;
  seen.status = true;
  const fs::path dump = DumpDir(root_);
  LPITEMIDLIST network = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(owner_, CSIDL_NETWORK, &network), S_OK);
  BROWSEINFOW bi;
  bi.hwndOwner = owner_;
  bi.pidlRoot = network;
  bi.lpszTitle = u"Please select a network printer you want to connect.";
  bi.ulFlags = BIF_BROWSEFORPRINTER | BIF_STATUSTEXT;
  bi.lpfn = Callback;
  bi.lParam = reinterpret_cast<LPARAM>(&seen);
  int failed = -1;
  LPITEMIDLIST chosen = BrowseAsUser(&bi, "Browse for Printer", seen, [&](Display* d, Window x, Seen& s) {
    RECT open{};
    {
      std::lock_guard<std::mutex> lock(s.m);
      open = s.open;
    }
    int w = 0, h = 0;
    FakeKey(d, x, XK_Down);  // the host
    if (!WaitForSettled(d, x)) return 10;
    // Taken once the Down has settled, so a later difference comes from Open and not from the
    // moved selection.
    const auto on_host = XWindowPixels(d, x, &w, &h);
    FakeClick(d, x, (open.left + open.right) / 2, (open.top + open.bottom) / 2);
    if (!WaitFor([&] { return XWindowPixels(d, x, &w, &h) != on_host; }, std::chrono::seconds(20))) return 11;
    FakeKey(d, x, XK_Down);  // [..] then the queue
    FakeKey(d, x, XK_Down);
    // Enter takes whatever is selected, so the callback must first have reported the queue itself.
    if (!WaitFor([&] {
          std::lock_guard<std::mutex> lock(s.m);
          return !s.changes.empty() && s.changes.back() == shop;
        }, std::chrono::seconds(20)))
      return 12;
    if (!WaitForSettled(d, x)) return 13;
    if (Dark(d, x) < 300) return 14;
    if (DumpXWindowPng(d, x, (dump / "browse-printer.png").string()) != 0) return 15;
    FakeKey(d, x, XK_Return);
    return 0;
  }, &failed);
  // Kept until the browse is over, as bi.pidlRoot points to it, and freed ahead of the fatal
  // check, which would return past it.
  ILFree(network);
  EXPECT_EQ(failed, 0);
  ASSERT_NE(chosen, nullptr);
  char16_t parsed[300] = {};
  // The parsing name is compared because a print queue has no file system path for
  // SHGetPathFromIDListW to give.
  EXPECT_TRUE(SHGetParsingNameW(chosen, parsed, 300));
  EXPECT_EQ(std::u16string(parsed), shop);
  ILFree(chosen);
}

}  // namespace
}  // namespace zel::ui
