// The shell's browse dialog driven through its controls from a timer of its
// own modal loop: a folder preselected by the callback (one not made yet
// gives way to the nearest that is), going up and into folders, the
// selection changes the callback sees, Cancel; printers of this root's
// network neighbourhood, OK only on a printer, the status text, a printer
// preselected by its item.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/browse_folder.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

namespace fs = std::filesystem;

// SHBrowseForFolderW does not return until the dialog is answered, so a test queues its actions
// here beforehand and the timer runs them from inside the dialog's loop.
std::vector<std::function<bool()>> g_steps;
std::size_t g_next = 0;
// Runs at most one step per tick. A step that answers false is tried again on the next tick, which
// is how the first step of each test waits for the dialog to appear.
void Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_next < g_steps.size() && g_steps[g_next]()) ++g_next;
}

// A window that exists but is still hidden counts as not there, so no step touches the controls
// too early.
HWND Shown(const char16_t* title) {
  HWND h = FindWindowW(nullptr, title);
  return h != nullptr && IsWindowVisible(h) ? h : nullptr;
}

std::vector<std::u16string> ListOf(HWND dlg) {
  std::vector<std::u16string> out;
  HWND list = GetDlgItem(dlg, kBrowseListId);
  const auto n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    // One unit more than the text length, for the terminator LB_GETTEXT writes: "[apps]" needs 7.
    // The pop_back below takes it off again.
    std::u16string t(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t.data()));
    t.pop_back();
    out.push_back(t);
  }
  return out;
}

// A user's pick of a list row: the selection and the list's notice.
void Pick(HWND dlg, int row) {
  HWND list = GetDlgItem(dlg, kBrowseListId);
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  // LB_SETCURSEL changes the selection without notifying the parent, so the notice a real click
  // would cause is sent by hand.
  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(kBrowseListId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// The click is sent, not posted, so the dialog has handled it by the time this returns and the
// next line can read the new state.
void Press(HWND dlg, int id) { SendMessageW(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }

// What the caller's callback saw, and what it asks at the start.
struct Seen {
  std::u16string preselect;  // a path sent with BFFM_SETSELECTIONW at the start
  // Borrowed: the test that parsed the item frees it after the dialog has closed.
  PCIDLIST_ABSOLUTE preselect_item = nullptr;
  bool status = false;  // each selection's parsing name as status text
  int initialized = 0;
  // Parsing names in the order the dialog reported them; the last one is the final selection.
  std::vector<std::u16string> changes;
  // Starts at -1, which is neither TRUE nor FALSE, so a request that was never made cannot pass
  // for an answer.
  LRESULT select_result = -1;
};

// data is the lParam of the BROWSEINFOW, so the Seen it points to must outlive the dialog.
int Callback(HWND dlg, UINT msg, LPARAM l, LPARAM data) {
  auto* seen = reinterpret_cast<Seen*>(data);
  if (msg == BFFM_INITIALIZED) {
    ++seen->initialized;
    if (!seen->preselect.empty()) {
      // TRUE says that the last argument is a path string; the item form below passes FALSE.
      SendMessageW(dlg, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(seen->preselect.c_str()));
      // A dialog leaves its answer to a message in DWLP_MSGRESULT, so it is read there right after
      // the send.
      seen->select_result = GetWindowLongPtrW(dlg, DWLP_MSGRESULT);
    }
    if (seen->preselect_item != nullptr) {
      SendMessageW(dlg, BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(seen->preselect_item));
      seen->select_result = GetWindowLongPtrW(dlg, DWLP_MSGRESULT);
    }
  } else if (msg == BFFM_SELCHANGED) {
    char16_t name[300] = {};
    SHGetParsingNameW(reinterpret_cast<PCIDLIST_ABSOLUTE>(l), name, 300);
    seen->changes.push_back(name);
    if (seen->status) SendMessageW(dlg, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(name));
  }
  return 0;
}

class BrowseFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestFont(true);
    RegisterPredefinedClasses();
    top_ = root_.path() / "media";
    // The folder ".hidden" and the file readme.txt are there to be left out: the expected lists
    // name neither.
    for (const char* d : {"apps/Photo Studio", "apps/Viewer", "data", ".hidden"}) fs::create_directories(top_ / d);
    zel::test::WriteFile(top_ / "apps" / "readme.txt", "x");
    g_steps.clear();
    g_next = 0;
    // A timer without a window calls Tick from whichever message loop is running on this thread,
    // the modal one included.
    timer_ = SetTimer(nullptr, 0, 1, Tick);
  }
  // Steps capture locals of their test by reference, so the timer must not outlive the test.
  void TearDown() override { KillTimer(nullptr, timer_); }
  std::u16string P(const fs::path& p) { return ToUtf16(p.string()); }
  zel::test::TempRoot root_;
  fs::path top_;
  UINT_PTR timer_ = 0;
};

TEST_F(BrowseFolderTest, TheCallbackPreselectsTheNearestFolderAndOkGivesIt) {
  Seen seen;
  // The install folder typed on the page does not exist yet.
  seen.preselect = P(top_ / "apps" / "Photo Studio" / "New Folder");
  HWND dlg = nullptr;
  std::vector<std::u16string> listed, status_after;
  bool ok_enabled = false;
  g_steps = {
      [&] { return (dlg = Shown(u"Browse for Folder")) != nullptr; },
      [&] {
        // List and button state are saved inside the step, because the dialog's controls are gone
        // once SHBrowseForFolderW returns.
        listed = ListOf(dlg);
        ok_enabled = IsWindowEnabled(GetDlgItem(dlg, IDOK));
        // Enter on the list chooses the selection.
        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
      },
  };
  char16_t name[260] = {};
  BROWSEINFOW bi;
  bi.pszDisplayName = name;
  bi.lpszTitle = u"Please specify a folder you want to install this utility.";
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_NEWDIALOGSTYLE | BIF_NOTRANSLATETARGETS;
  bi.lpfn = Callback;
  bi.lParam = reinterpret_cast<LPARAM>(&seen);
  // Both steps run during this call; the checks below see what they stored.
  LPITEMIDLIST item = SHBrowseForFolderW(&bi);
  ASSERT_NE(item, nullptr);
  char16_t path[260] = {};
  EXPECT_TRUE(SHGetPathFromIDListW(item, path));
  // The missing "New Folder" gave way to its parent, which is both selected and returned.
  EXPECT_EQ(std::u16string(path), P(top_ / "apps" / "Photo Studio"));
  EXPECT_EQ(std::u16string(name), u"Photo Studio");
  ILFree(item);
  EXPECT_EQ(seen.initialized, 1);
  // Settling for the nearest existing folder still counts as a successful selection.
  EXPECT_EQ(seen.select_result, TRUE);
  // The holder of the folder is listed: up, its folders (no files, no
  // hidden ones), the folder selected.
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"[..]", u"[Photo Studio]", u"[Viewer]"}));
  EXPECT_TRUE(ok_enabled);
  ASSERT_FALSE(seen.changes.empty());
  // The final change is compared and not the whole list, so the test does not depend on how many
  // changes came before.
  EXPECT_EQ(seen.changes.back(), P(top_ / "apps" / "Photo Studio"));
}

// The same walk runs twice, ending once in OK and once in Cancel, to show that the answer depends
// on the button and not on the selection.
TEST_F(BrowseFolderTest, UpAndOpenWalkTheFoldersBelowTheRootAndCancelGivesNothing) {
  LPITEMIDLIST top = nullptr;
  ASSERT_EQ(SHParseDisplayName(P(top_).c_str(), nullptr, &top, 0, nullptr), S_OK);
  Seen seen;
  HWND dlg = nullptr;
  std::vector<std::vector<std::u16string>> lists;
  std::u16string place;
  LRESULT selected_after_up = -1;
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel" : "ok");
    // Both the index and the saved lists start afresh, or the second round would skip its steps
    // and see the first round's lists.
    g_next = 0;
    lists.clear();
    seen.changes.clear();
    g_steps = {
        [&] { return (dlg = Shown(u"Browse for Folder")) != nullptr; },
        [&] {
          lists.push_back(ListOf(dlg));  // the root: no way up
          Pick(dlg, 0);                  // [apps]
          Press(dlg, kBrowseOpenId);
          lists.push_back(ListOf(dlg));
          Pick(dlg, 0);  // [..]
          Press(dlg, kBrowseOpenId);
          lists.push_back(ListOf(dlg));
          // Row 0 of the root is [apps], the folder just left.
          selected_after_up = SendDlgItemMessageW(dlg, kBrowseListId, LB_GETCURSEL, 0, 0);
          Pick(dlg, 0);
          Press(dlg, kBrowseOpenId);
          // Row 0 is the way up and row 1 is [Photo Studio], so [Viewer] is row 2.
          Pick(dlg, 2);  // [Viewer]
          place = GetWindowTextString(GetDlgItem(dlg, kBrowsePlaceId));
          Press(dlg, cancel ? IDCANCEL : IDOK);
          return true;
        },
    };
    BROWSEINFOW bi;
    bi.pidlRoot = top;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.lpfn = Callback;
    bi.lParam = reinterpret_cast<LPARAM>(&seen);
    LPITEMIDLIST item = SHBrowseForFolderW(&bi);
    const std::vector<std::u16string> root_list{u"[apps]", u"[data]"};
    // An assertion, since the lines below index three lists and would read past the end if the
    // steps had not run.
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0], root_list);
    EXPECT_EQ(lists[1], (std::vector<std::u16string>{u"[..]", u"[Photo Studio]", u"[Viewer]"}));
    // Up from apps shows the root again with apps selected.
    EXPECT_EQ(lists[2], root_list);
    EXPECT_EQ(selected_after_up, 0);
    // The place shown is the folder being listed, not the one selected in it.
    EXPECT_EQ(place, P(top_ / "apps"));
    ASSERT_FALSE(seen.changes.empty());
    EXPECT_EQ(seen.changes.back(), P(top_ / "apps" / "Viewer"));
    if (cancel) {
      // Cancel gives no item even though the selection changes were reported as usual.
      EXPECT_EQ(item, nullptr);
    } else {
      ASSERT_NE(item, nullptr);
      char16_t path[260] = {};
      EXPECT_TRUE(SHGetPathFromIDListW(item, path));
      EXPECT_EQ(std::u16string(path), P(top_ / "apps" / "Viewer"));
      ILFree(item);
    }
  }
  // A folder outside the root, or a text that is no path, is not selected.
  for (const std::u16string& text : {P(root_.path()), std::u16string(u"relative/path")}) {
    SCOPED_TRACE(ToUtf8(text));
    // Puts select_result back to -1, so the FALSE checked below must come from this dialog.
    seen = Seen{};
    seen.preselect = text;
    g_next = 0;
    g_steps = {[&] { return (dlg = Shown(u"Browse for Folder")) != nullptr; },
               [&] {
                 Press(dlg, IDCANCEL);
                 return true;
               }};
    BROWSEINFOW bi;
    bi.pidlRoot = top;
    bi.lpfn = Callback;
    bi.lParam = reinterpret_cast<LPARAM>(&seen);
    EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
    EXPECT_EQ(seen.select_result, FALSE);
  }
  // Freed last because each dialog above uses it as its root.
  ILFree(top);
}

// Enter on "[..]" in the list goes up instead of choosing it; Enter on a
// folder chooses that folder.
TEST_F(BrowseFolderTest, EnterOnTheWayUpGoesUp) {
  Seen seen;
  // Preselecting Viewer opens the list of apps, the folder that holds it, so row 0 is the way up.
  seen.preselect = P(top_ / "apps" / "Viewer");
  HWND dlg = nullptr;
  std::u16string place_after_up;
  g_steps = {
      [&] { return (dlg = Shown(u"Browse for Folder")) != nullptr; },
      [&] {
        SetFocus(GetDlgItem(dlg, kBrowseListId));
        Pick(dlg, 0);  // [..] of apps
        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Reading the place shows that the first IDOK left the dialog open and moved it up one
        // level.
        place_after_up = GetWindowTextString(GetDlgItem(dlg, kBrowsePlaceId));
        // Up from apps: the media folder, apps selected; Enter takes it.
        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
      },
  };
  BROWSEINFOW bi;
  bi.lpfn = Callback;
  bi.lParam = reinterpret_cast<LPARAM>(&seen);
  LPITEMIDLIST item = SHBrowseForFolderW(&bi);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(place_after_up, P(top_));
  char16_t path[260] = {};
  EXPECT_TRUE(SHGetPathFromIDListW(item, path));
  // The second IDOK took apps, which going up had selected without another pick.
  EXPECT_EQ(std::u16string(path), P(top_ / "apps"));
  ILFree(item);
}

std::u16string Host() {
  char name[256] = {};
  // The last byte stays zero, so the name is terminated even when it fills the buffer.
  gethostname(name, sizeof name - 1);
  return u"\\\\" + zel::ToUtf16(name);
}

TEST_F(BrowseFolderTest, PrintersOfTheNeighbourhoodOkOnlyOnAPrinterWithTheStatusText) {
  // The queue with the empty share name is the counterexample: it is added without the shared
  // attribute and must not be listed.
  for (const auto& [queue, share] : {std::pair{u"QM-8200 Lab", u"LabPhotos"}, std::pair{u"QM-8200 Desk", u""},
                                     std::pair{u"QM-8200 Shop", u"ShopPhotos"}}) {
    spooler::PrinterInfo info;
    info.name = queue;
    info.driver_name = u"NORVO QM-8200";
    info.port_name = u"/dev/null";
    info.attributes = *share ? spooler::kAttributeShared : 0;
    info.share_name = share;
    ASSERT_TRUE(spooler::AddPrinter(info));
  }
  LPITEMIDLIST network = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_NETWORK, &network), S_OK);
  const std::u16string host = Host();
  struct Case {
    const char* name;
    bool preselect;
  } cases[] = {{"walked", false}, {"preselected", true}};
  // One round walks to the printer through the host, the other starts on it by its item; both must
  // end with the same list, status and result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seen seen;
    seen.status = true;
    LPITEMIDLIST shop = nullptr;
    if (c.preselect) {
      ASSERT_EQ(SHParseDisplayName((host + u"\\ShopPhotos").c_str(), nullptr, &shop, 0, nullptr), S_OK);
      seen.preselect_item = shop;
    }
    HWND dlg = nullptr;
    std::vector<std::u16string> top_list, host_list;
    // Each flag starts at the opposite of what is expected, so a step that never ran fails the
    // checks.
    bool ok_on_host = true, ok_on_printer = false;
    std::u16string status;
    g_next = 0;
    g_steps = {
        [&] { return (dlg = Shown(u"Browse for Printer")) != nullptr; },
        [&] {
          if (!c.preselect) {
            top_list = ListOf(dlg);
            Pick(dlg, 0);
            // Read before opening the host, while the host itself is the selection: a computer is
            // no printer, so OK must be disabled.
            ok_on_host = IsWindowEnabled(GetDlgItem(dlg, IDOK));
            Press(dlg, kBrowseOpenId);
            Pick(dlg, 2);  // ShopPhotos
          }
          // From here both rounds are alike: the host's printers are listed and ShopPhotos is
          // selected.
          host_list = ListOf(dlg);
          ok_on_printer = IsWindowEnabled(GetDlgItem(dlg, IDOK));
          status = GetWindowTextString(GetDlgItem(dlg, kBrowseStatusId));
          Press(dlg, IDOK);
          return true;
        },
    };
    char16_t name[260] = {};
    BROWSEINFOW bi;
    bi.pidlRoot = network;
    bi.pszDisplayName = name;
    bi.lpszTitle = u"Please select a network printer you want to connect.";
    bi.ulFlags = BIF_BROWSEFORPRINTER | BIF_STATUSTEXT;
    bi.lpfn = Callback;
    bi.lParam = reinterpret_cast<LPARAM>(&seen);
    LPITEMIDLIST item = SHBrowseForFolderW(&bi);
    ASSERT_NE(item, nullptr);
    char16_t parsed[300] = {};
    EXPECT_TRUE(SHGetParsingNameW(item, parsed, 300));
    EXPECT_EQ(std::u16string(parsed), host + u"\\ShopPhotos");
    char16_t path[260] = {};
    EXPECT_FALSE(SHGetPathFromIDListW(item, path));  // no folder of the file system
    EXPECT_EQ(std::u16string(name), u"ShopPhotos");
    ILFree(item);
    if (!c.preselect) {
      EXPECT_EQ(top_list, std::vector<std::u16string>{u"[" + host + u"]"});
      EXPECT_FALSE(ok_on_host);
    } else {
      EXPECT_EQ(seen.select_result, TRUE);
    }
    // The shared queues only, below the way up.
    EXPECT_EQ(host_list, (std::vector<std::u16string>{u"[..]", u"LabPhotos", u"ShopPhotos"}));
    EXPECT_TRUE(ok_on_printer);
    // The text was set by the callback through BFFM_SETSTATUSTEXTW, so this covers the message as
    // well as the control.
    EXPECT_EQ(status, host + u"\\ShopPhotos");
    // Null in the walked round, which ILFree accepts.
    ILFree(shop);
  }
  ILFree(network);
}

// Network names have one or two parts, host and share. A third part, an empty host or an empty
// share is refused, and so is a relative or empty path. An absolute path is tidied:
// "/opt/./photo//" becomes "/opt/photo".
TEST(BrowseFolderNames, ParsingNamesAndSpecialFolders) {
  struct Case {
    const char16_t* text;
    HRESULT result;
    const char16_t* parsed;
  } cases[] = {
      {u"\\\\host", S_OK, u"\\\\host"},
      {u"\\\\host\\share", S_OK, u"\\\\host\\share"},
      {u"\\\\host\\share\\deeper", E_INVALIDARG, u""},
      {u"\\\\\\share", E_INVALIDARG, u""},
      {u"\\\\host\\", E_INVALIDARG, u""},
      {u"/opt/./photo//", S_OK, u"/opt/photo"},
      {u"relative/path", E_INVALIDARG, u""},
      {u"", E_INVALIDARG, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    LPITEMIDLIST item = nullptr;
    EXPECT_EQ(SHParseDisplayName(c.text, nullptr, &item, 0, nullptr), c.result);
    char16_t name[64] = {};
    // After a refused name item is still null, and asking for its parsing name must fail and leave
    // the buffer empty.
    EXPECT_EQ(SHGetParsingNameW(item, name, 64) != FALSE, c.result == S_OK);
    EXPECT_EQ(std::u16string(name), c.parsed);
    ILFree(item);
  }
  LPITEMIDLIST desktop = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop), S_OK);
  char16_t path[260] = {};
  EXPECT_TRUE(SHGetPathFromIDListW(desktop, path));
  EXPECT_EQ(std::u16string(path), u"/");
  ILFree(desktop);
  LPITEMIDLIST none = nullptr;
  // A folder id the layer does not know fails, and the caller's pointer stays null.
  EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, 0x7777, &none), E_FAIL);
  EXPECT_EQ(none, nullptr);
  // A parsing name longer than the caller's buffer is not cut.
  LPITEMIDLIST item = nullptr;
  ASSERT_EQ(SHParseDisplayName(u"/a/rather/long/path", nullptr, &item, 0, nullptr), S_OK);
  // The path has 19 characters and needs 20 units with its terminator, so 8 are too few; the call
  // fails and leaves an empty string.
  char16_t small[8] = {};
  EXPECT_FALSE(SHGetParsingNameW(item, small, 8));
  EXPECT_EQ(small[0], 0);
  ILFree(item);
}

}  // namespace
}  // namespace zel::ui
