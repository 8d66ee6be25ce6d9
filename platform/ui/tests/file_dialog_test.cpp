// The open and save dialogs driven through their controls from a timer of
// their own modal loop: folders and filters, entering a folder, the
// must-exist and overwrite prompts, the default extension and a buffer too
// small; ShellExecuteW and the help topics through a replaced runner, and
// context-help topics in a pop-up of their window type.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/file_dialog.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/dialogs/shell_open.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

// Steps run one by one from a 1 ms timer of whatever loop runs; a step
// answering false is tried again at the next tick.
std::vector<std::function<bool()>> g_steps;
std::size_t g_next = 0;
void Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_next < g_steps.size() && g_steps[g_next]()) ++g_next;
}

HWND Shown(const char16_t* title) {
  HWND h = FindWindowW(nullptr, title);
  return h != nullptr && IsWindowVisible(h) ? h : nullptr;
}

std::vector<std::u16string> ListOf(HWND dlg) {
  std::vector<std::u16string> out;
  HWND list = GetDlgItem(dlg, kFileListId);
  const auto n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    std::u16string t(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t.data()));
    t.pop_back();
    out.push_back(t);
  }
  return out;
}

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestFont(true);
    RegisterPredefinedClasses();
    dir_ = root_.path() / "media";
    dir16_ = ToUtf16(dir_.string());
    std::filesystem::create_directories(dir_ / "sub");
    for (const char* f : {"a.txt", "b.CSV", "c.bin", "sub/d.txt"}) ASSERT_TRUE(WriteFileAtomic(dir_ / f, "x"));
    g_steps.clear();
    g_next = 0;
    timer_ = SetTimer(nullptr, 0, 1, Tick);
  }
  void TearDown() override { KillTimer(nullptr, timer_); }
  OPENFILENAMEW Ofn(char16_t* buf, DWORD size) {
    OPENFILENAMEW ofn;
    ofn.lpstrFilter = u"Tables\0*.txt;*.csv\0All files\0*.*\0\0";
    ofn.lpstrFile = buf;
    ofn.nMaxFile = size;
    ofn.lpstrInitialDir = dir16_.c_str();
    ofn.lpstrTitle = u"Pick";
    return ofn;
  }
  zel::test::TempRoot root_;
  std::filesystem::path dir_;
  std::u16string dir16_;
  UINT_PTR timer_ = 0;
};

TEST_F(FileDialogTest, OpenFiltersEntersFoldersAndRefusesMissingFiles) {
  std::vector<std::u16string> first, all, inside;
  g_steps = {
      [&] {
        HWND d = Shown(u"Pick");
        if (d == nullptr) return false;
        first = ListOf(d);
        // The other filter, then back.
        SendDlgItemMessageW(d, kFileFilterId, CB_SETCURSEL, 1, 0);
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(kFileFilterId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, kFileFilterId)));
        all = ListOf(d);
        // A missing file: a message box, the dialog stays.
        SetDlgItemTextW(d, kFileNameId, u"nothing.txt");
        PostMessageW(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
        return true;
      },
      [&] {
        HWND box = Shown(u"Pick");
        if (box == nullptr || GetDlgItem(box, kFileListId) != nullptr) return false;  // the message box, not the dialog
        SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        return true;
      },
      [&] {
        HWND d = Shown(u"Pick");
        if (d == nullptr || GetDlgItem(d, kFileListId) == nullptr) return false;
        SetDlgItemTextW(d, kFileNameId, u"sub");
        SendMessageW(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
        inside = ListOf(d);
        // A double click on the file takes it.
        SendDlgItemMessageW(d, kFileListId, LB_SETCURSEL, 0, 0);
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(kFileListId, LBN_DBLCLK), reinterpret_cast<LPARAM>(GetDlgItem(d, kFileListId)));
        return true;
      },
  };
  char16_t buf[260] = {};
  OPENFILENAMEW ofn = Ofn(buf, 260);
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(first, (std::vector<std::u16string>{u"[sub]", u"a.txt", u"b.CSV"}));
  EXPECT_EQ(all, (std::vector<std::u16string>{u"[sub]", u"a.txt", u"b.CSV", u"c.bin"}));
  EXPECT_EQ(inside, (std::vector<std::u16string>{u"d.txt"}));
  const std::u16string want = ToUtf16((dir_ / "sub" / "d.txt").string());
  EXPECT_EQ(std::u16string(buf), want);
  EXPECT_EQ(ofn.nFileOffset, want.size() - 5);
  EXPECT_EQ(ofn.nFileExtension, want.size() - 3);
  EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacingAndNeverCutsThePath) {
  auto type_and_ok = [](const char16_t* name) {
    return [name] {
      HWND d = Shown(u"Pick");
      if (d == nullptr || GetDlgItem(d, kFileListId) == nullptr) return false;
      SetDlgItemTextW(d, kFileNameId, name);
      PostMessageW(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
      return true;
    };
  };
  auto answer = [](int button) {
    return [button] {
      HWND box = Shown(u"Pick");
      if (box == nullptr || GetDlgItem(box, kFileListId) != nullptr) return false;
      SendMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
      return true;
    };
  };
  // "a" with the default extension exists: No keeps the dialog, Yes takes it.
  g_steps = {type_and_ok(u"a"), answer(IDNO), type_and_ok(u"a"), answer(IDYES)};
  char16_t buf[260] = {};
  OPENFILENAMEW ofn = Ofn(buf, 260);
  ofn.Flags = OFN_OVERWRITEPROMPT;
  ofn.lpstrDefExt = u"txt";
  ASSERT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(std::u16string(buf), ToUtf16((dir_ / "a.txt").string()));
  EXPECT_EQ(g_next, 4u);
  // A new name needs no question; a buffer one too small fails whole.
  const std::u16string path = ToUtf16((dir_ / "new.txt").string());
  g_steps = {type_and_ok(u"new.txt")};
  g_next = 0;
  std::vector<char16_t> small(path.size(), u'#');
  OPENFILENAMEW tight = Ofn(small.data(), static_cast<DWORD>(small.size()));
  EXPECT_FALSE(GetSaveFileNameW(&tight));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  EXPECT_EQ(small[0], static_cast<char16_t>(path.size() + 1));
  EXPECT_EQ(small[1], u'#');
  // Cancel: FALSE and no error.
  g_steps = {[] {
    HWND d = Shown(u"Pick");
    if (d == nullptr) return false;
    PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
    return true;
  }};
  g_next = 0;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialogTest, ShellAndHelpGoThroughTheRunner) {
  std::vector<std::vector<std::string>> runs;
  SetOpenRunner([&](const std::vector<std::string>& argv) {
    runs.push_back(argv);
    return 0;
  });
  const std::string file = (dir_ / "a.txt").string();
  EXPECT_GT(reinterpret_cast<std::uintptr_t>(ShellExecuteW(nullptr, nullptr, ToUtf16(file).c_str(), nullptr, nullptr, 5)), 32u);
  EXPECT_GT(reinterpret_cast<std::uintptr_t>(ShellExecuteW(nullptr, u"open", u"a.txt", nullptr, ToUtf16(dir_.string()).c_str(), 5)), 32u);
  EXPECT_GT(reinterpret_cast<std::uintptr_t>(ShellExecuteW(nullptr, u"open", u"https://example.com/x y", nullptr, nullptr, 5)), 32u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ShellExecuteW(nullptr, u"open", u"/no/such/file", nullptr, nullptr, 5)), 2u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ShellExecuteW(nullptr, u"print", ToUtf16(file).c_str(), nullptr, nullptr, 5)), 31u);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{"xdg-open", file}));
  EXPECT_EQ(runs[1], (std::vector<std::string>{"xdg-open", file}));
  EXPECT_EQ(runs[2], (std::vector<std::string>{"xdg-open", "https://example.com/x y"}));
  // Help topics are files beside the help file.
  EXPECT_EQ(HelpTopicFile(u"/opt/zel/help/Driver.chm::/html/0X0384.htm>NVHelpType2"), "/opt/zel/help/Driver/html/0X0384.htm");
  EXPECT_EQ(HelpTopicFile(u"x.chm::html\\t.htm"), "x/html/t.htm");
  EXPECT_NE(HtmlHelpW(nullptr, u"/opt/zel/help/Driver.chm::/html/t.htm", HH_DISPLAY_TOPIC, 0), nullptr);
  EXPECT_EQ(runs.back(), (std::vector<std::string>{"xdg-open", "/opt/zel/help/Driver/html/t.htm"}));
  // An anchor of the topic reaches the viewer as the fragment of its file URL.
  EXPECT_NE(HtmlHelpW(nullptr, u"/opt/zel/help/Service Help.chm::html/M0030.htm#S-00400-00500-00300", HH_DISPLAY_TOPIC, 0),
            nullptr);
  EXPECT_EQ(runs.back(),
            (std::vector<std::string>{"xdg-open", "file:///opt/zel/help/Service%20Help/html/M0030.htm#S-00400-00500-00300"}));
  EXPECT_EQ(HtmlHelpW(nullptr, u"x.chm>main", HH_GET_WIN_TYPE, 0), reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)));
  // A runner that cannot start: nothing opened.
  SetOpenRunner([](const std::vector<std::string>&) { return -1; });
  EXPECT_EQ(HtmlHelpW(nullptr, u"x.chm::/t.htm", HH_DISPLAY_TOPIC, 0), nullptr);
  EXPECT_LE(reinterpret_cast<std::uintptr_t>(ShellExecuteW(nullptr, nullptr, ToUtf16(file).c_str(), nullptr, nullptr, 5)), 32u);
  SetOpenRunner(nullptr);
}

TEST_F(FileDialogTest, ContextHelpTopicsShowInAPopUpOfTheirWindowType) {
  std::vector<std::vector<std::string>> runs;
  SetOpenRunner([&](const std::vector<std::string>& argv) {
    runs.push_back(argv);
    return 0;
  });
  std::filesystem::create_directories(dir_ / "Driver" / "html");
  auto page = [&](const char* name, const std::string& html) {
    std::ofstream(dir_ / "Driver" / "html" / name, std::ios::binary) << html;
  };
  page("0X2815.htm", "<html><head><title>Paper</title></head><body><p>Choose the paper &amp; size.</p></body></html>");
  page("0X2820.htm", "<title>Copies</title><p>How many.</p>");
  const std::u16string chm = ToUtf16((dir_ / "Driver.chm").string());
  auto path = [&](const char16_t* topic, const char16_t* type) { return chm + u"::/html/" + topic + u">" + type; };
  const std::u16string query = chm + u">NVHelpType2";
  // Unknown until defined; then known, without a window yet.
  EXPECT_EQ(HtmlHelpW(nullptr, query.c_str(), HH_GET_WIN_TYPE, 0), reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)));
  HH_WINTYPE t;
  t.cbStruct = 280;
  t.fUniCodeStrings = 1;
  t.pszType = u"NVHelpType2";
  t.fsValidMembers = 0xD58;
  t.dwExStyles = WS_EX_TOOLWINDOW;
  t.rcWindowPos = RECT{100, 120, 580, 390};
  HtmlHelpW(nullptr, nullptr, HH_SET_WIN_TYPE, reinterpret_cast<std::uintptr_t>(&t));
  const HH_WINTYPE* kept = nullptr;
  EXPECT_EQ(HtmlHelpW(nullptr, query.c_str(), HH_GET_WIN_TYPE, reinterpret_cast<std::uintptr_t>(&kept)), nullptr);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->rcWindowPos, t.rcWindowPos);
  // The topic in a pop-up at the type's place, titled by the page; the
  // desktop's viewer is not run.
  HWND popup = HtmlHelpW(nullptr, path(u"0X2815.htm", u"NVHelpType2").c_str(), HH_DISPLAY_TOPIC, 0);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(IsWindowVisible(popup));
  RECT r;
  GetWindowRect(popup, &r);
  EXPECT_EQ(r, t.rcWindowPos);
  EXPECT_EQ(GetWindowTextString(popup), u"Paper");
  EXPECT_NE(GetWindowLongPtrW(popup, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
  EXPECT_EQ(HtmlHelpW(nullptr, query.c_str(), HH_GET_WIN_TYPE, 0), popup);
  // Moved by its caller, as context help moves it to the cursor; the next
  // topic shows in the same window where it is.
  SetWindowPos(popup, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(HtmlHelpW(nullptr, path(u"0X2820.htm", u"NVHelpType2").c_str(), HH_DISPLAY_TOPIC, 0), popup);
  EXPECT_EQ(GetWindowTextString(popup), u"Copies");
  GetWindowRect(popup, &r);
  EXPECT_EQ(r.left, 10);
  // Its picture shows the page's text (dark pixels on the tip colour).
  PumpUntilIdle();
  Surface pic;
  ASSERT_TRUE(ComposeWindow(popup, &pic));
  int dark = 0;
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < pic.width(); ++x) dark += (pic.At(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
  EXPECT_GT(dark, 0);
  // Escape closes it; the type has no window then.
  SendMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(HtmlHelpW(nullptr, query.c_str(), HH_GET_WIN_TYPE, 0), nullptr);
  // A missing page opens nothing; HH_CLOSE_ALL closes what is open.
  EXPECT_EQ(HtmlHelpW(nullptr, path(u"0X9999.htm", u"NVHelpType2").c_str(), HH_DISPLAY_TOPIC, 0), nullptr);
  popup = HtmlHelpW(nullptr, path(u"0X2815.htm", u"NVHelpType2").c_str(), HH_DISPLAY_TOPIC, 0);
  ASSERT_NE(popup, nullptr);
  HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
  EXPECT_FALSE(IsWindow(popup));
  // A type without the tool-window style: the desktop's viewer.
  HH_WINTYPE main_type;
  main_type.fUniCodeStrings = 1;
  main_type.pszType = u"NVHelpType1";
  main_type.fsValidMembers = 0xF52;
  main_type.rcWindowPos = RECT{1000, 10, 1500, 500};
  HtmlHelpW(nullptr, nullptr, HH_SET_WIN_TYPE, reinterpret_cast<std::uintptr_t>(&main_type));
  EXPECT_NE(HtmlHelpW(nullptr, path(u"0X2815.htm", u"NVHelpType1").c_str(), HH_DISPLAY_TOPIC, 0), nullptr);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{"xdg-open", (dir_ / "Driver" / "html" / "0X2815.htm").string()}));
  SetOpenRunner(nullptr);
}

}  // namespace
}  // namespace zel::ui
