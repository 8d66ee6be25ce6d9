// The information dialog and the licence agreement as a user and the main
// window see them: made from the program's own bundle, shown, hidden and
// closed only through their messages, the animation files written into the
// work folder and removed again, the agreement's text, keys and answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/root.h"
#include "platform/text.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/controls/animation.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/menu.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/script/script_file_if.h"
#include "setup/driverwizard/ui/info_dlg.h"
#include "setup/driverwizard/ui/la_dlg.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;

struct Posted {
  ui::UINT msg;
  ui::WPARAM w;
  ui::LPARAM l;
};
// Global because a window procedure has no access to the fixture. It outlives each test, so SetUp
// empties it once the main window stands.
std::vector<Posted> g_main_messages;

// The main window as the dialogs talk to it: it records what it gets.
ui::LRESULT MainProc(ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
  // Messages in this range are answered with 0, so a dialog that sends one as a question gets a
  // zero back. The rest goes to the default procedure, which keeps the window behaving normally.
  if (m >= 11024 && m <= 11068) {
    g_main_messages.push_back({m, w, l});
    return 0;
  }
  return ui::DefWindowProcW(h, m, w, l);
}

// Looks through the whole record and ignores l: it tells that a message came at some time since
// SetUp, not how often or in what order.
bool Received(ui::UINT msg, ui::WPARAM w) {
  for (const auto& p : g_main_messages)
    if (p.msg == msg && p.w == w) return true;
  return false;
}

// Gives each test its own folder, options, script and main window. The dialogs are locals of the
// test bodies, so they are gone before TearDown destroys the main window they refer to.
class SetupDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::UseTestFont(true);
    ui::RegisterPredefinedClasses();
    fs::create_directories(zel::SystemFolder());
    fs::copy_file(zel::test::LibDir() / "shell32.res", zel::SystemFolder() / "shell32.res",
                  fs::copy_options::overwrite_existing);
    work_ = root_.path() / "work";
    fs::create_directories(work_);
    options_.program_path = PathText(zel::test::BinDir() / "DriverWizard");
    options_.program_folder = PathText(zel::test::BinDir());
    options_.work_folder = PathText(work_);
    options_.caption = u"Norvo Setup";
    // Script and options point at each other. script_ is declared after options_ and is therefore
    // destroyed first, while the options it refers to still exist.
    script_ = std::make_unique<CScriptFileIF>(&options_, nullptr);
    // A fatal failure in SetUp makes the test framework skip the test body but still run TearDown.
    ASSERT_TRUE(script_->OpenDatFile(PathText(zel::test::BinDir() / "DriverWizard.dat")));
    options_.script = script_.get();
    ui::WNDCLASSEXW c;
    c.lpfnWndProc = MainProc;
    c.lpszClassName = u"RecordingMainWnd";
    ui::RegisterClassExW(&c);
    main_ = ui::CreateWindowExW(0, u"RecordingMainWnd", u"main", ui::WS_POPUP | ui::WS_VISIBLE, 0, 0, 200, 100,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(main_, nullptr);
    options_.main_window = main_;
    main_wnd_.Attach(main_);
    g_main_messages.clear();
  }
  void TearDown() override {
    // The wrapper lets go of the handle first, so that the window is destroyed once, by the
    // explicit call, and the wrapper is not left holding a dead handle. Resetting the clock keeps
    // one test's manual clock from reaching the next.
    main_wnd_.Detach();
    ui::DestroyWindow(main_);
    ui::SetUiClock(nullptr);
  }
  UiContext Ctx() { return UiContext{&options_, nullptr, script_.get(), &metrics_}; }
  // Gives a control's rectangle in the dialog's client coordinates, so it can be compared with
  // GetClientRect. The two corners are converted separately: with the client origin at screen x
  // 100, a control at 132 gets left 32.
  ui::RECT InDialog(ui::HWND dialog, int id) {
    ui::RECT r{};
    ui::GetWindowRect(ui::GetDlgItem(dialog, id), &r);
    ui::POINT a{r.left, r.top}, b{r.right, r.bottom};
    ui::ScreenToClient(dialog, &a);
    ui::ScreenToClient(dialog, &b);
    return ui::RECT{a.x, a.y, b.x, b.y};
  }

  zel::test::TempRoot root_;
  fs::path work_;
  CSetupOptions options_;
  std::unique_ptr<CScriptFileIF> script_;
  LayoutMetrics metrics_;
  ui::HWND main_ = nullptr;
  ui::CWnd main_wnd_;
};

TEST_F(SetupDialogsTest, InformationDialogStartsHiddenAndMeasuresTheMarks) {
  CInfoDlg dlg(Ctx());
  ASSERT_TRUE(dlg.CreateDlg(&main_wnd_));
  EXPECT_TRUE(options_.state_flags & kStWindowMade);
  EXPECT_FALSE(dlg.IsWindowVisible());
  // Ctx() passes the address of metrics_, so what the dialog measures while it is created can be
  // read here.
  EXPECT_GT(metrics_.check_width, 0);
  EXPECT_GT(metrics_.check_height, 0);
  EXPECT_GT(metrics_.radio_width, 0);
  ui::RECT w{};
  dlg.GetWindowRect(&w);
  // 480 x 240, grown by the border on both sides.
  const int bx = ui::GetSystemMetrics(ui::SM_CXBORDER), by = ui::GetSystemMetrics(ui::SM_CYBORDER);
  // With a border of 1 this makes 482 by 242.
  EXPECT_EQ(w.right - w.left, 480 + 2 * bx);
  EXPECT_EQ(w.bottom - w.top, 240 + 2 * by);
  ui::RECT client{};
  dlg.GetClientRect(&client);
  const ui::RECT text = InDialog(dlg.m_hWnd, kIdInfoText);
  // The text keeps 32 pixels from the left, right and bottom edges. Its top is left open here; the
  // next two tests use it to place the picture above it.
  EXPECT_EQ(text.left, 32);
  EXPECT_EQ(text.right, client.right - 32);
  EXPECT_EQ(text.bottom, client.bottom - 32);
  EXPECT_FALSE(ui::SystemCloseEnabled(dlg.m_hWnd));
  EXPECT_EQ(dlg.GetWindowText(), u"Norvo Setup");
}

TEST_F(SetupDialogsTest, OnlyAHideOfTheShownIdHidesIt) {
  // With a manual clock, time moves only by Advance, and PumpUntilIdle then delivers the timers
  // that fell due. This makes the hide delays exact. The inner block ends the dialog before the
  // final file checks.
  auto clock = std::make_shared<ui::ManualClock>();
  ui::SetUiClock(clock);
  {
    CInfoDlg dlg(Ctx());
    ASSERT_TRUE(dlg.CreateDlg(&main_wnd_));
    dlg.SetParentWnd(main_);
    dlg.SetMessage(u"Searching for network printers.");
    dlg.ShowInfoDlg(1, kInfoAnimation, 3);
    EXPECT_TRUE(dlg.IsWindowVisible());
    // The main window must not take input while the dialog is up; the matching hide further down
    // enables it again.
    EXPECT_FALSE(ui::IsWindowEnabled(main_));
    // The search animation, written into the work folder and playing.
    EXPECT_TRUE(fs::exists(work_ / "FindEath.avi"));
    ui::HWND anim = ui::GetDlgItem(dlg.m_hWnd, kIdInfoAnimation);
    EXPECT_TRUE(ui::IsWindowVisible(anim));
    EXPECT_TRUE(ui::SendMessageW(anim, ui::ACM_ISPLAYING, 0, 0));
    const ui::RECT a = InDialog(dlg.m_hWnd, kIdInfoAnimation), t = InDialog(dlg.m_hWnd, kIdInfoText);
    int fw = 0, fh = 0;
    // The expected size is read from the written file itself, so the layout check follows the
    // animation instead of fixed numbers.
    ASSERT_TRUE(CInfoDlg::AviGetSize(PathText(work_ / "FindEath.avi"), &fw, &fh));
    EXPECT_EQ(a.left, 32);
    EXPECT_EQ(a.right - a.left, fw);
    EXPECT_EQ(a.bottom - a.top, fh);
    EXPECT_EQ(a.bottom, t.top - 32);
    // The frames draw over the dialog's face, and move on with the clock.
    auto drawn = [&] {
      // Pending painting is done first, otherwise the composed picture could still show the
      // previous frame. The pixels are copied out because the surface ends with the lambda.
      ui::UpdateWindow(dlg.m_hWnd);
      zel::ui::Surface shot;
      EXPECT_TRUE(ui::ComposeWindow(anim, &shot));
      return std::vector<std::uint32_t>(shot.data(), shot.data() + shot.width() * shot.height());
    };
    const std::vector<std::uint32_t> first = drawn();
    // The first pixel serves as the background colour. More than 200 pixels that differ from it
    // show that a picture was drawn and not just an empty control.
    const std::uint32_t face = first.front();
    EXPECT_GT(std::count_if(first.begin(), first.end(), [&](std::uint32_t p) { return p != face; }), 200);
    clock->Advance(100);
    ui::PumpUntilIdle();
    EXPECT_NE(drawn(), first);
    // Writes a picture for viewing only when the environment variable names a folder; no
    // expectation depends on it.
    if (const char* dir = std::getenv("DRIVERWIZARD_DUMP_DIR"))
      ui::DumpWindowPng(dlg.m_hWnd, (fs::path(dir) / "driverwizard-info-search.png").string());

    // The dialog was shown under id 1, so a hide for 7 has no effect even after time has passed.
    // The hide for 1 does, once the clock has moved and the queue was pumped, which is needed even
    // with a delay of 0.
    dlg.HideInfoDlg(7, 0);
    clock->Advance(10);
    ui::PumpUntilIdle();
    EXPECT_TRUE(dlg.IsWindowVisible());
    dlg.HideInfoDlg(1, 0);
    clock->Advance(1);
    ui::PumpUntilIdle();
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_TRUE(ui::IsWindowEnabled(main_));
    EXPECT_FALSE(ui::SendMessageW(anim, ui::ACM_ISPLAYING, 0, 0));
    // A hide with a delay waits for it: below, at it.
    dlg.ShowInfoDlg(9, kInfoAnimation, 0);
    EXPECT_TRUE(fs::exists(work_ / "FileCopy.avi"));
    dlg.HideInfoDlg(9, 1000);
    clock->Advance(999);
    ui::PumpUntilIdle();
    EXPECT_TRUE(dlg.IsWindowVisible());
    clock->Advance(1);
    ui::PumpUntilIdle();
    EXPECT_FALSE(dlg.IsWindowVisible());
    // One file from each show: the list keeps the first animation after its hide, so that both can
    // be removed at the end.
    EXPECT_EQ(dlg.AnimationFiles().size(), 2u);
  }
  // The dialog object's end removes what it wrote.
  EXPECT_FALSE(fs::exists(work_ / "FindEath.avi"));
  EXPECT_FALSE(fs::exists(work_ / "FileCopy.avi"));
}

TEST_F(SetupDialogsTest, ShowingTwiceCentresOnceAndIconsReplaceTheAnimation) {
  CInfoDlg dlg(Ctx());
  ASSERT_TRUE(dlg.CreateDlg(&main_wnd_));
  dlg.ShowInfoDlg(2, kInfoTextOnly, 0);
  ui::RECT w{};
  dlg.GetWindowRect(&w);
  EXPECT_EQ(w.left, (ui::GetSystemMetrics(ui::SM_CXSCREEN) - (w.right - w.left)) / 2);
  EXPECT_EQ(w.top, (ui::GetSystemMetrics(ui::SM_CYSCREEN) - (w.bottom - w.top)) / 2);
  // Moves the dialog off centre, so that finding it still at 5, 6 after the second show proves
  // that it was not centred again.
  dlg.SetWindowPos(nullptr, 5, 6, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
  dlg.ShowInfoDlg(3, kInfoIcon, 1);
  dlg.GetWindowRect(&w);
  EXPECT_EQ(w.left, 5);
  EXPECT_EQ(w.top, 6);
  EXPECT_EQ(dlg.ShownId(), 3u);
  EXPECT_TRUE(ui::IsWindowVisible(ui::GetDlgItem(dlg.m_hWnd, kIdInfoIcon)));
  EXPECT_FALSE(ui::IsWindowVisible(ui::GetDlgItem(dlg.m_hWnd, kIdInfoAnimation)));
  const ui::RECT i = InDialog(dlg.m_hWnd, kIdInfoIcon), t = InDialog(dlg.m_hWnd, kIdInfoText);
  // The icon takes the place the animation had: left margin 32 and its lower edge 32 above the
  // text.
  EXPECT_EQ(i.left, 32);
  EXPECT_EQ(i.bottom, t.top - 32);
  // The program's own animation, and a type that does not exist.
  std::u16string path;
  EXPECT_TRUE(dlg.OutputResAvi(4, &path));
  EXPECT_EQ(FsPath(path), work_ / "Install.avi");
  EXPECT_TRUE(dlg.OutputResAvi(5, &path));
  EXPECT_FALSE(dlg.OutputResAvi(6, &path));
  // Icons have a numbering of their own: 5 is a valid animation type above but gives no icon.
  EXPECT_NE(dlg.GetIconHandle(3), nullptr);
  EXPECT_EQ(dlg.GetIconHandle(5), nullptr);
  // Once the final message was shown nothing more is shown.
  options_.state_flags |= kStFinalShown;
  dlg.ShowInfoDlg(4, kInfoTextOnly, 0);
  // The dialog is visible either way, so the id tells the difference: it stays 3 because the show
  // with 4 was ignored.
  EXPECT_EQ(dlg.ShownId(), 3u);
}

TEST_F(SetupDialogsTest, EscapeAndAltF4DoNotCloseTheInformationDialog) {
  CInfoDlg dlg(Ctx());
  ASSERT_TRUE(dlg.CreateDlg(&main_wnd_));
  dlg.ShowInfoDlg(1, kInfoTextOnly, 0);
  // Fed keys go to the foreground window, so the dialog must be in front for Escape and Alt+F4 to
  // reach it.
  ui::SetForegroundWindow(dlg.m_hWnd);
  ui::FeedKey(ui::VK_ESCAPE, true);
  ui::FeedKey(ui::VK_ESCAPE, false);
  ui::PumpUntilIdle();
  EXPECT_TRUE(ui::IsWindow(dlg.m_hWnd));
  ui::FeedKey(ui::VK_MENU, true);
  ui::FeedKey(ui::VK_F4, true);
  ui::FeedKey(ui::VK_F4, false);
  ui::FeedKey(ui::VK_MENU, false);
  ui::PumpUntilIdle();
  EXPECT_TRUE(ui::IsWindow(dlg.m_hWnd));
  // The same refusals, tested without the keyboard by sending the messages directly.
  dlg.SendMessage(ui::WM_CLOSE);
  dlg.SendMessage(ui::WM_COMMAND, ui::IDCANCEL);
  EXPECT_TRUE(ui::IsWindow(dlg.m_hWnd));
  // Its own pump drains what waits for it.
  dlg.PostMessage(ui::WM_TIMER, 5, 0);
  // The posted timer message is still queued at this point. The send returns after the dialog has
  // run its own loop, and the peek, which removes nothing, must then find the queue empty for this
  // window.
  dlg.SendMessage(kMsgInfoPump);
  ui::MSG m;
  EXPECT_FALSE(ui::PeekMessageW(&m, dlg.m_hWnd, 0, 0, ui::PM_NOREMOVE));
  // Unlike Escape, Alt+F4, WM_CLOSE and IDCANCEL above, this message does end the dialog, and the
  // wrapper's handle becomes null.
  dlg.SendMessage(kMsgInfoExitWnd);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// Answers the next message box of the caption by its button.
int g_answer = 0;
// Counts the boxes answered, so a test can tell that a command really asked its question.
int g_boxes = 0;
// A message box runs its own loop inside the call that opens it, so the test cannot click
// afterwards. A timer set beforehand ticks in that loop until a visible window of the caption with
// the wanted button is found. It stops itself before the click, so one timer answers one box and
// the next box needs a new one.
void AnswerBox(ui::HWND, ui::UINT, ui::UINT_PTR id, ui::DWORD) {
  ui::HWND box = ui::FindWindowW(nullptr, u"Norvo Setup");
  if (box == nullptr || !ui::IsWindowVisible(box) || ui::GetDlgItem(box, g_answer) == nullptr) return;
  ui::KillTimer(nullptr, id);
  ++g_boxes;
  ui::SendMessageW(ui::GetDlgItem(box, g_answer), ui::BM_CLICK, 0, 0);
}

TEST_F(SetupDialogsTest, DeclineAsksAndYesCancelsTheRun) {
  CLADlg dlg(Ctx());
  ASSERT_TRUE(dlg.CreateDlg(&main_wnd_));
  EXPECT_TRUE(dlg.IsWindowVisible());
  g_boxes = 0;
  g_answer = ui::IDNO;
  ui::SetTimer(nullptr, 0, 1, AnswerBox);
  // Returns only after the box was answered. No leaves the agreement open and the exit code at 0.
  dlg.SendMessage(ui::WM_COMMAND, kIdLADecline);
  EXPECT_EQ(g_boxes, 1);
  EXPECT_TRUE(ui::IsWindow(dlg.m_hWnd));
  EXPECT_EQ(options_.exit_code, 0);
  // Esc, Enter, the close command and the close message do nothing.
  dlg.SendMessage(ui::WM_SYSCOMMAND, ui::SC_CLOSE);
  dlg.SendMessage(ui::WM_COMMAND, ui::IDCANCEL);
  dlg.SendMessage(ui::WM_COMMAND, ui::IDOK);
  dlg.SendMessage(ui::WM_CLOSE);
  EXPECT_TRUE(ui::IsWindow(dlg.m_hWnd));
  g_answer = ui::IDYES;
  ui::SetTimer(nullptr, 0, 1, AnswerBox);
  dlg.SendMessage(ui::WM_COMMAND, kIdLADecline);
  EXPECT_EQ(g_boxes, 2);
  EXPECT_EQ(options_.final_message, 1004);
  EXPECT_EQ(options_.exit_code, kExitCancelled);
  // Lets posted messages reach MainProc before the record is read. 11062 is the number the
  // property sheet uses as kMsgExitWnd; 11047 with 1 is what Accept produces in the next test.
  ui::PumpUntilIdle();
  EXPECT_TRUE(Received(11062, 0));
  EXPECT_FALSE(Received(11047, 1));
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(SetupDialogsTest, AcceptGoesOnAndCloses) {
  CLADlg dlg(Ctx());
  ASSERT_TRUE(dlg.CreateDlg(&main_wnd_));
  // No answering timer is set, because Accept goes on without a question.
  dlg.SendMessage(ui::WM_COMMAND, kIdLAAccept);
  ui::PumpUntilIdle();
  EXPECT_TRUE(Received(11047, 1));
  EXPECT_FALSE(Received(11062, 0));
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_EQ(options_.exit_code, 0);
}

TEST_F(SetupDialogsTest, AgreementLayoutAndItsTexts) {
  CLADlg dlg(Ctx());
  ASSERT_TRUE(dlg.CreateDlg(&main_wnd_));
  std::u16string title;
  script_->GetScriptMsg(560, &title);
  // Makes sure the comparison below is not one of two empty strings.
  EXPECT_FALSE(title.empty());
  EXPECT_EQ(ui::CWnd::FromHandle(ui::GetDlgItem(dlg.m_hWnd, kIdLATitle))->GetWindowText(), title);
  // With an edge of 2 the margin is 10, so the title starts at 10 and the view at 26.
  const int mx = ui::GetSystemMetrics(ui::SM_CXEDGE) + 8, my = ui::GetSystemMetrics(ui::SM_CYEDGE) + 8;
  ui::RECT client{};
  dlg.GetClientRect(&client);
  const ui::RECT t = InDialog(dlg.m_hWnd, kIdLATitle), s = InDialog(dlg.m_hWnd, kIdLASubtitle);
  const ui::RECT v = InDialog(dlg.m_hWnd, kIdLAView), h = InDialog(dlg.m_hWnd, kIdLAHelp);
  const ui::RECT a = InDialog(dlg.m_hWnd, kIdLAAccept), d = InDialog(dlg.m_hWnd, kIdLADecline);
  EXPECT_EQ(t.left, mx);
  EXPECT_EQ(t.top, my);
  EXPECT_EQ(t.right, client.right - mx);
  EXPECT_EQ(s.top, t.bottom + 8);
  EXPECT_EQ(v.left, mx + 16);
  EXPECT_EQ(v.top, s.bottom + 8);
  // For a client width of 500, a scroll bar of 17, a border of 1 and mx 10 this gives 500 - 17 -
  // 16 - 26 + 2 = 443.
  EXPECT_EQ(v.right - v.left,
            client.right - ui::GetSystemMetrics(ui::SM_CXVSCROLL) - 16 - (mx + 16) + 2 * ui::GetSystemMetrics(ui::SM_CXBORDER));
  EXPECT_EQ(h.top, s.bottom + 224);
  EXPECT_EQ(a.top, h.bottom + 24);
  EXPECT_EQ(d.top, a.top);
  // Decline starts 24 to the right of the middle, at 274 in a client 500 wide, and Accept must end
  // before it.
  EXPECT_EQ(d.left, client.right / 2 + 24);
  EXPECT_LT(a.right, d.left);
  EXPECT_EQ(InDialog(dlg.m_hWnd, kIdLADummy).right - InDialog(dlg.m_hWnd, kIdLADummy).left, 0);
  ui::RECT w{};
  dlg.GetWindowRect(&w);
  EXPECT_EQ(w.bottom - w.top, a.top + (a.bottom - a.top) + ui::GetSystemMetrics(ui::SM_CYCAPTION) + 32);
}

TEST_F(SetupDialogsTest, TheViewShowsTheAgreementAndTakesPageDown) {
  CLADlg dlg(Ctx());
  ASSERT_TRUE(dlg.CreateDlg(&main_wnd_));
  CHtmlCtrl* view = dlg.View();
  ASSERT_NE(view, nullptr);
  std::string html = "<html><head><title>Licence</title></head><body><h1>Licence Agreement</h1>";
  // Sixty paragraphs make the text longer than the view, so that Page Down has something to
  // scroll. The entity checks that the text is decoded.
  for (int i = 0; i < 60; ++i) html += "<p>Clause " + std::to_string(i) + " &amp; its terms.</p>";
  html += "<a href=\"app:close\">Close</a></body></html>";
  zel::test::WriteFile(root_.path() / "License.htm", html);
  // Neither an app: address, here in other letter case than in the page's link, nor a missing file
  // counts as loaded, and the view still takes the real file afterwards.
  EXPECT_FALSE(view->Navigate2(u"APP:close"));
  EXPECT_FALSE(view->Navigate2(PathText(root_.path() / "missing.htm")));
  ASSERT_TRUE(view->Navigate2(PathText(root_.path() / "License.htm")));
  ui::PumpUntilIdle();
  // The loaded text has the keys: Page Down scrolls it at once.
  EXPECT_EQ(ui::GetFocus(), view->Text());
  const std::u16string shown = ui::CWnd::FromHandle(view->Text())->GetWindowText();
  // The heading has 17 characters, the line break 2 and the first clause 21, which makes the 40
  // compared. The document's title element does not appear in the shown text, and &amp; has become
  // &.
  EXPECT_EQ(shown.substr(0, 40), u"Licence Agreement\r\nClause 0 & its terms.");
  EXPECT_EQ(shown.find(u"<"), std::u16string::npos);
  EXPECT_EQ(ui::SendMessageW(view->Text(), ui::EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  ui::FeedKey(ui::VK_NEXT, true);
  ui::FeedKey(ui::VK_NEXT, false);
  ui::PumpUntilIdle();
  // More than one line shows a page step and not a single line; the exact number depends on the
  // view's height and font.
  EXPECT_GT(ui::SendMessageW(view->Text(), ui::EM_GETFIRSTVISIBLELINE, 0, 0), 1);
  // A plain text file shows as it stands.
  zel::test::WriteFile(root_.path() / "License.txt", "First <b>line</b>\nSecond");
  ASSERT_TRUE(view->Navigate2(PathText(root_.path() / "License.txt")));
  // The tags stay because a text file is not parsed, while the lone line feed becomes the CR LF
  // pair that an edit control needs for a line break.
  EXPECT_EQ(ui::CWnd::FromHandle(view->Text())->GetWindowText(), u"First <b>line</b>\r\nSecond");
}

}  // namespace
}  // namespace driverwizard
