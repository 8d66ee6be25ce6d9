// Files dropped on a window: the window that takes them (itself or its
// nearest parent with WS_EX_ACCEPTFILES) gets WM_DROPFILES and reads the
// files and the point from the handle; a window that leaves the message to
// the default procedure has its handle freed; no window there, no drop.
// The local files of a dragged URI list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/drop_files.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

struct Got {
  HWND to = nullptr;
  std::vector<std::u16string> files;
  POINT point{};
  BOOL inside = FALSE;
  std::u16string cut;  // the first file read into a 6-character buffer
  HDROP drop = nullptr;
};
Got g_got;
bool g_finish_here = false;

LRESULT TakerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DROPFILES) {
    const auto drop = reinterpret_cast<HDROP>(w);
    g_got.to = h;
    g_got.drop = drop;
    const UINT n = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
      std::u16string f(DragQueryFileW(drop, i, nullptr, 0) + 1, u'\0');
      f.resize(DragQueryFileW(drop, i, f.data(), static_cast<UINT>(f.size())));
      g_got.files.push_back(f);
    }
    char16_t small[6] = {};
    DragQueryFileW(drop, 0, small, 6);
    g_got.cut = small;
    g_got.inside = DragQueryPoint(drop, &g_got.point);
    if (g_finish_here) {
      DragFinish(drop);
      return 0;
    }
  }
  return DefWindowProcW(h, m, w, l);
}

class DropFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPredefinedClasses();
    WNDCLASSEXW c;
    c.lpfnWndProc = TakerProc;
    c.lpszClassName = u"DropTaker";
    RegisterClassExW(&c);
    top_ = CreateWindowExW(0, u"DropTaker", u"top", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
    // A panel that takes files, a label on it that does not, and a box
    // beside it that takes none.
    panel_ = CreateWindowExW(WS_EX_ACCEPTFILES, u"DropTaker", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 100, top_,
                             nullptr, nullptr, nullptr);
    label_ = CreateWindowExW(0, u"DropTaker", u"", WS_CHILD | WS_VISIBLE, 20, 20, 50, 20, panel_, nullptr, nullptr,
                             nullptr);
    box_ = CreateWindowExW(0, u"DropTaker", u"", WS_CHILD | WS_VISIBLE, 220, 10, 60, 60, top_, nullptr, nullptr, nullptr);
    g_got = Got{};
    g_finish_here = false;
  }
  void TearDown() override { DestroyWindow(top_); }
  HWND top_ = nullptr, panel_ = nullptr, label_ = nullptr, box_ = nullptr;
};

TEST_F(DropFilesTest, TheWindowThatTakesFilesGetsThemWithThePoint) {
  struct Case {
    const char* name;
    POINT screen;
    HWND want;  // set below
    POINT point;
  } cases[] = {
      {"on the panel", {100 + 150, 100 + 90}, nullptr, {140, 80}},
      {"on its label", {100 + 35, 100 + 35}, nullptr, {25, 25}},
      {"on the box", {100 + 240, 100 + 30}, nullptr, {}},
      {"on the top", {100 + 290, 100 + 190}, nullptr, {}},
  };
  cases[0].want = cases[1].want = panel_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_got = Got{};
    EXPECT_EQ(DropTargetAt(c.screen), c.want);
    const bool dropped = DropFilesAt(c.screen, {u"/media/photos/Album 2026", u"/media/photos/notes.txt"});
    EXPECT_EQ(dropped, c.want != nullptr);
    PumpUntilIdle();
    EXPECT_EQ(g_got.to, c.want);
    if (c.want == nullptr) continue;
    EXPECT_EQ(g_got.files, (std::vector<std::u16string>{u"/media/photos/Album 2026", u"/media/photos/notes.txt"}));
    EXPECT_EQ(g_got.cut, u"/medi");
    EXPECT_EQ(g_got.point.x, c.point.x);
    EXPECT_EQ(g_got.point.y, c.point.y);
    EXPECT_TRUE(g_got.inside);
    // The default procedure freed the handle: it answers nothing now.
    EXPECT_EQ(DragQueryFileW(g_got.drop, 0xFFFFFFFFu, nullptr, 0), 0u);
  }
  // No files, no drop.
  EXPECT_FALSE(DropFilesAt(POINT{250, 190}, {}));
}

TEST_F(DropFilesTest, DragAcceptFilesTurnsItOnAndOffAndAFinishedHandleStaysFreed) {
  const POINT on_box{100 + 240, 100 + 30};
  DragAcceptFiles(box_, TRUE);
  EXPECT_EQ(DropTargetAt(on_box), box_);
  // The window frees the handle itself, then leaves the message to the
  // default procedure too: the second free is ignored.
  g_finish_here = true;
  ASSERT_TRUE(DropFilesAt(on_box, {u"/tmp/a"}));
  PumpUntilIdle();
  EXPECT_EQ(g_got.to, box_);
  DefWindowProcW(box_, WM_DROPFILES, reinterpret_cast<WPARAM>(g_got.drop), 0);
  DragFinish(g_got.drop);
  EXPECT_EQ(DragQueryFileW(g_got.drop, 0, nullptr, 0), 0u);
  DragAcceptFiles(box_, FALSE);
  EXPECT_EQ(DropTargetAt(on_box), nullptr);
  EXPECT_FALSE(DropFilesAt(on_box, {u"/tmp/a"}));
  // A pop-up's owner does not take what is dropped on the pop-up.
  HWND popup = CreateWindowExW(0, u"DropTaker", u"", WS_POPUP | WS_VISIBLE, 600, 600, 50, 50, panel_, nullptr, nullptr,
                               nullptr);
  EXPECT_EQ(DropTargetAt(POINT{620, 620}), nullptr);
  DestroyWindow(popup);
}

TEST(UriList, TheLocalFilesOfAList) {
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::u16string> files;
  } cases[] = {
      {"three forms", "file:///a/b\r\nfile://localhost/c%20d\r\nfile:/e\r\n", {u"/a/b", u"/c d", u"/e"}},
      {"our host", "file://PhotoLab/srv/x\nfile://other/srv/y\n", {u"/srv/x"}},
      {"comments and others", "# from the file manager\r\nhttp://example.invalid/x\r\n\r\nFILE:///Up/Case\r\n",
       {u"/Up/Case"}},
      {"UTF-8 escapes", "file:///photos/%C3%A9t%C3%A9", {u"/photos/été"}},
      {"bad escapes", "file:///a%2\r\nfile:///b%zz\r\nfile:///c%00d\r\nfile:///ok", {u"/ok"}},
      {"no path", "file://\r\nfile://host\r\nfile:relative\r\nfile:", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FilesOfUriList(c.list, "photolab"), c.files);
  }
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "file:///f" + std::to_string(i) + "\n";
  EXPECT_EQ(FilesOfUriList(many, "h").size(), 4096u);
}

}  // namespace
}  // namespace zel::ui
