// The numeric edits on a dialog that forwards its spin controls'
// notifications to their buddies: delayed commit on the manual clock,
// leaving the edit, Enter, the spin, formats and ranges.
#include "maintenance/uikit/numeric_edit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/text.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include <memory>
#include <vector>

#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/tests/dialog_fixture.h"
#include "platform/ui/classlib/dialog_object.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"

namespace zel::uikit::test {
namespace {

// Two edits, each followed by its spin, and a plain button. The number 330 has to agree with the
// one NumbersDialog and Open are given, and 1020 to 1023 with DoDataExchange.
constexpr const char* kScript = R"(
330 DIALOGEX 0, 0, 200, 100
STYLE DS_SETFONT | WS_POPUP | WS_VISIBLE
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    EDITTEXT        1020,10,10,50,14,ES_AUTOHSCROLL
    CONTROL         "",1021,"msctls_updown32",0x50000020,62,10,10,14
    EDITTEXT        1022,10,30,50,14,ES_AUTOHSCROLL
    CONTROL         "",1023,"msctls_updown32",0x50000020,62,30,10,14
    PUSHBUTTON      "Other",1024,10,60,40,14
END
)";

constexpr const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root><DialogNumbers/></Root>
)";

// Joins each spin to its edit, passes spin notifications on and keeps a list of the commits it is
// told of. The controls are public because the tests drive them directly.
class NumbersDialog : public CNvfDialog {
 public:
  NumbersDialog() : CNvfDialog(0, 330, nullptr) {}
  CIntEditSpinAdapt whole;
  CDoubleEditSpinAdapt decimal;
  ui::CSpinButtonCtrl whole_spin, decimal_spin;
  // (control ID, kind) of each commit notification.
  std::vector<std::pair<int, int>> commits;

  // The base call comes first because the control members have to be bound before their m_hWnd is
  // read; a null handle would leave the spins without a buddy.
  BOOL OnInitDialog() override {
    CNvfDialog::OnInitDialog();
    whole_spin.SendMessage(ui::UDM_SETBUDDY, reinterpret_cast<ui::WPARAM>(whole.m_hWnd), 0);
    decimal_spin.SendMessage(ui::UDM_SETBUDDY, reinterpret_cast<ui::WPARAM>(decimal.m_hWnd), 0);
    return TRUE;
  }
  // Spin notifications go on to the spin's buddy first.
  BOOL OnNotify(ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) override {
    const auto* hdr = reinterpret_cast<const ui::NMHDR*>(l);
    for (ui::CSpinButtonCtrl* s : {&whole_spin, &decimal_spin}) {
      // A spin notifies its parent, the dialog, so the edit would not hear of a click without this
      // forwarding. The buddy is asked of the spin itself, and a spin without one is skipped.
      if (hdr->idFrom == static_cast<ui::UINT_PTR>(s->GetDlgCtrlID())) {
        auto buddy = reinterpret_cast<ui::HWND>(s->SendMessage(ui::UDM_GETBUDDY, 0, 0));
        if (buddy != nullptr) ui::SendMessageW(buddy, ui::WM_NOTIFY, w, l);
      }
    }
    // The data is read as the longer NumericEditNotify only after the code has shown that it is
    // one; with other codes those bytes need not exist.
    if (hdr->code == kNumericEditCommitted)
      commits.emplace_back(static_cast<int>(hdr->idFrom), reinterpret_cast<const NumericEditNotify*>(l)->kind);
    return CNvfDialog::OnNotify(w, l, result);
  }

 protected:
  void DoDataExchange(ui::CDataExchange* dx) override {
    ui::DDX_Control(dx, 1020, whole);
    ui::DDX_Control(dx, 1021, whole_spin);
    ui::DDX_Control(dx, 1022, decimal);
    ui::DDX_Control(dx, 1023, decimal_spin);
  }
};

class NumericEditTest : public ClockedDialogFixture<NumbersDialog> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Open(kScript, kXml, u"Numbers", 330));
    // As the dialogs set them up.
    dlg_.whole.commit_delay = 5000;
    dlg_.whole.spin = &dlg_.whole_spin;
    dlg_.whole.spin_follows_validity = FALSE;
    dlg_.whole.SetRange(1, 100);
    dlg_.whole.SetValue(4);
    dlg_.decimal.commit_delay = 5000;
    // The format comes before the range: one decimal gives a scale of 10, which turns 4.4 to 5.6
    // into 44 to 56 and the spin's range into 0 to 12.
    dlg_.decimal.SetFormat(u"%.1f");
    dlg_.decimal.spin = &dlg_.decimal_spin;
    dlg_.decimal.AttachSpin();
    dlg_.decimal.SetRange(4.4, 5.6);
    dlg_.decimal.SetText(u"5.0");
    // The tests compare commits and beeps as exact lists, so whatever the setup caused is thrown
    // away.
    dlg_.commits.clear();
    ui::TakeMessageBeeps();
  }
  // Focus, select all and type the text as characters.
  static void Type(ui::CWnd& edit, const std::u16string& text) {
    edit.SetFocus();
    // With all text selected, the first character replaces it: 7 typed over 4 gives 7 and not a
    // longer number.
    edit.SendMessage(ui::EM_SETSEL, 0, -1);
    for (char16_t c : text) edit.SendMessage(ui::WM_CHAR, c, 1);
    ui::PumpUntilIdle();
  }
  static void Press(ui::UINT vk) {
    // Tab and Enter are fed as input and run through the message loop, because it is the dialog's
    // key handling that moves the focus; a message sent straight to the edit would bypass it.
    ui::FeedKey(vk, true);
    ui::FeedKey(vk, false);
    PumpLoop();
  }
  // Positions count steps from the minimum, not values: 7 in a range from 1 is position 6.
  static int SpinPos(ui::CWnd& spin) { return static_cast<int>(spin.SendMessage(ui::UDM_GETPOS32, 0, 0)); }
  static std::pair<int, int> SpinRange(ui::CWnd& spin) {
    int low = 0, high = 0;
    spin.SendMessage(ui::UDM_GETRANGE32, reinterpret_cast<ui::WPARAM>(&low), reinterpret_cast<ui::LPARAM>(&high));
    return {low, high};
  }
  // A click on the spin's upper (up) or lower arrow.
  static void ClickSpin(ui::CWnd& spin, bool up) {
    ui::RECT c{};
    spin.GetClientRect(&c);
    const ui::LPARAM at = ui::MAKELPARAM(static_cast<ui::WORD>(c.right / 2),
                                         static_cast<ui::WORD>(up ? 1 : c.bottom - 2));
    spin.SendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, at);
    // Released at once, so that the repeat of a held arrow cannot add steps.
    spin.SendMessage(ui::WM_LBUTTONUP, 0, at);
    ui::PumpUntilIdle();
  }
  using Commits = std::vector<std::pair<int, int>>;

};

TEST_F(NumericEditTest, TypedValueCommitsAfterTheQuietTime) {
  EXPECT_EQ(dlg_.whole.GetWindowText(), u"4");
  EXPECT_EQ(SpinRange(dlg_.whole_spin), std::make_pair(0, 99));
  Type(dlg_.whole, u"7");
  // One unit short of commit_delay nothing may have happened; the next Advance completes it.
  Advance(4999);
  EXPECT_TRUE(dlg_.commits.empty());
  Advance(1);
  EXPECT_EQ(dlg_.whole.GetWindowText(), u"7");
  EXPECT_EQ(dlg_.whole.LastValue(), 7);
  EXPECT_EQ(SpinPos(dlg_.whole_spin), 6);
  EXPECT_EQ(dlg_.commits, (Commits{{1020, 1}}));
  Advance(10000);
  EXPECT_EQ(dlg_.commits.size(), 1u);
}

TEST_F(NumericEditTest, LeavingTheEditClampsOrRestores) {
  // 250 is a valid number above the maximum, so leaving clamps it to 100, commits and lets the
  // focus go without a beep.
  Type(dlg_.whole, u"250");
  Press(ui::VK_TAB);
  EXPECT_EQ(dlg_.whole.GetWindowText(), u"100");
  EXPECT_EQ(dlg_.whole.LastValue(), 100);
  EXPECT_NE(ui::GetFocus(), dlg_.whole.m_hWnd);
  EXPECT_EQ(dlg_.commits, (Commits{{1020, 1}}));
  EXPECT_TRUE(ui::TakeMessageBeeps().empty());
  // Leaving has used up the pending delay, so running past it brings no second commit.
  Advance(6000);
  EXPECT_EQ(dlg_.commits.size(), 1u);

  dlg_.commits.clear();
  // Letters are invalid and not clamped: the last value comes back, the focus returns with all
  // three characters selected and one beep sounds, but nothing is committed.
  Type(dlg_.whole, u"ab");
  Press(ui::VK_TAB);
  EXPECT_EQ(dlg_.whole.GetWindowText(), u"100");
  EXPECT_EQ(ui::GetFocus(), dlg_.whole.m_hWnd);
  ui::DWORD start = 0, end = 0;
  dlg_.whole.SendMessage(ui::EM_GETSEL, reinterpret_cast<ui::WPARAM>(&start), reinterpret_cast<ui::LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);
  EXPECT_EQ(ui::TakeMessageBeeps(), (std::vector<ui::UINT>{ui::MB_OK}));
  Advance(6000);
  EXPECT_TRUE(dlg_.commits.empty());
}

TEST_F(NumericEditTest, TextValidity) {
  // The check allows more than complete numbers: "-" and "12-3" pass. Blanks may stand around the
  // text but not inside it, and empty or blank text fails. The decimal edit takes as many decimals
  // as its format shows, so under %.1f 4.5 passes and 4.55 does not.
  struct Case {
    const char16_t* text;
    bool whole, decimal;
  } cases[] = {
      {u"12", true, true},       {u" 12 ", true, true},   {u"1 2", false, false}, {u"", false, false},
      {u"12-3", true, true},     {u"-", true, true},      {u"1a", false, false},  {u"4.5", false, true},
      {u"4.55", false, false},   {u"4,5", false, false},  {u"   ", false, false}, {u"+.5", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dlg_.whole.IsValidText(c.text) != FALSE, c.whole) << ToUtf8(c.text);
    EXPECT_EQ(dlg_.decimal.IsValidText(c.text) != FALSE, c.decimal) << ToUtf8(c.text);
  }
  // Reading stops at the second sign, which leaves 12.
  dlg_.whole.SetText(u"12-3");
  EXPECT_EQ(dlg_.whole.GetValue(), 12);
}

TEST_F(NumericEditTest, FormatAndRangeGiveScaleAndSpinRange) {
  EXPECT_EQ(dlg_.decimal.Scale(), 10);
  EXPECT_EQ(SpinRange(dlg_.decimal_spin), std::make_pair(0, 12));
  EXPECT_EQ(SpinPos(dlg_.decimal_spin), 6);
  dlg_.decimal.SetFormat(u"%.2f");
  dlg_.decimal.SetRange(0.17, 0.22);
  EXPECT_EQ(dlg_.decimal.Scale(), 100);
  EXPECT_NEAR(dlg_.decimal.Minimum(), 0.17, 1e-9);
  EXPECT_NEAR(dlg_.decimal.Maximum(), 0.22, 1e-9);
  EXPECT_EQ(SpinRange(dlg_.decimal_spin), std::make_pair(0, 5));
  // The old 5.0 lies above the new maximum and is brought down to it.
  EXPECT_EQ(dlg_.decimal.GetWindowText(), u"0.22");
  dlg_.decimal.SetText(u"0.20");
  // In hundredths, 20 less the minimum of 17.
  EXPECT_EQ(SpinPos(dlg_.decimal_spin), 3);
  // A range wider than the spin's positions: held at the 32-bit limits.
  dlg_.decimal.SetRange(-1e12, 1e12);
  // At scale 100 the range spans 2e14 steps, far more than 32 bits can hold.
  EXPECT_EQ(SpinRange(dlg_.decimal_spin).second, 2147483647);
  EXPECT_EQ(dlg_.decimal.GetWindowText(), u"0.20");
}

TEST_F(NumericEditTest, EmptyTextKeepsTheLastValueAndTheSpinDoesNothing) {
  dlg_.whole.SetText(u"");
  EXPECT_EQ(dlg_.whole.GetWindowText(), u"");
  EXPECT_EQ(dlg_.whole.LastValue(), 4);
  EXPECT_EQ(dlg_.whole.GetValue(), 4);
  // The spin does not fall back on the remembered 4 while the edit shows no number.
  ClickSpin(dlg_.whole_spin, true);
  EXPECT_EQ(dlg_.whole.GetWindowText(), u"");
  EXPECT_TRUE(dlg_.commits.empty());
}

TEST_F(NumericEditTest, SpinMovesAndCommitsButNotPastTheMaximum) {
  ClickSpin(dlg_.whole_spin, true);
  EXPECT_EQ(dlg_.whole.GetWindowText(), u"5");
  EXPECT_EQ(dlg_.commits, (Commits{{1020, 1}}));
  dlg_.whole.SetValue(100);
  dlg_.commits.clear();
  ClickSpin(dlg_.whole_spin, true);
  EXPECT_EQ(dlg_.whole.GetWindowText(), u"100");
  EXPECT_TRUE(dlg_.commits.empty());

  ClickSpin(dlg_.decimal_spin, false);
  EXPECT_EQ(dlg_.decimal.GetWindowText(), u"4.9");
  // 0.05 is half a step, close enough to tell 4.9 from 4.8 and 5.0.
  EXPECT_NEAR(dlg_.decimal.LastValue(), 4.9, 0.05);
  EXPECT_EQ(dlg_.commits, (Commits{{1022, 1}}));
}

// Every click moves the value one step and leaves the spin's position at
// the value's, up to the maximum and down to the minimum.
TEST_F(NumericEditTest, TheSpinPositionFollowsTheValueClickByClick) {
  // The eighth click finds the whole value at its minimum of 1 and leaves it there, while the
  // decimal goes on to 4.6. The last click then gives 2 at once, so a click at the limit is not
  // stored up.
  const struct {
    bool up;
    int whole;        // value after the click (range 1..100, from 4)
    const char16_t* decimal;  // text after the click (range 4.4..5.6, from 5.0)
  } clicks[] = {{true, 5, u"5.1"},  {true, 6, u"5.2"},  {false, 5, u"5.1"}, {false, 4, u"5.0"},
                {false, 3, u"4.9"}, {false, 2, u"4.8"}, {false, 1, u"4.7"}, {false, 1, u"4.6"},
                {true, 2, u"4.7"}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(std::string(c.up ? "up to " : "down to ") + std::to_string(c.whole));
    ClickSpin(dlg_.whole_spin, c.up);
    ClickSpin(dlg_.decimal_spin, c.up);
    EXPECT_EQ(dlg_.whole.GetWindowText(), ToUtf16(std::to_string(c.whole)));
    EXPECT_EQ(SpinPos(dlg_.whole_spin), c.whole - 1);
    EXPECT_EQ(dlg_.decimal.GetWindowText(), c.decimal);
    // For 5.1 this is 51 - 44 = 7. The product is rounded because it can fall just short of a
    // whole number, and the cast alone would then lose a step.
    EXPECT_EQ(SpinPos(dlg_.decimal_spin), static_cast<int>(std::lround(dlg_.decimal.LastValue() * 10)) - 44);
  }
}

TEST_F(NumericEditTest, DecimalMaximumCommitsAndNegativeZeroShowsWithoutSign) {
  Type(dlg_.decimal, u"5.6");
  Advance(5000);
  EXPECT_EQ(dlg_.decimal.GetWindowText(), u"5.6");
  EXPECT_TRUE(dlg_.decimal.IsInRange());
  EXPECT_EQ(dlg_.commits, (Commits{{1022, 1}}));

  dlg_.decimal.SetRange(-1.0, 1.0);
  dlg_.decimal.SetText(u"-0.04");  // two decimals: invalid, shown as given
  dlg_.decimal.SetText(u"-0.0");
  EXPECT_EQ(dlg_.decimal.GetWindowText(), u"0.0");
}

TEST_F(NumericEditTest, EnterOnAnInvalidDecimalRestoresSelectsAndBeeps) {
  Type(dlg_.decimal, u"1.23");
  Press(ui::VK_RETURN);
  EXPECT_EQ(dlg_.decimal.GetWindowText(), u"5.0");
  // 9 is neither of the expected answers, so the 0 and 3 below must have been written by the edit.
  ui::DWORD start = 9, end = 9;
  dlg_.decimal.SendMessage(ui::EM_GETSEL, reinterpret_cast<ui::WPARAM>(&start), reinterpret_cast<ui::LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);
  EXPECT_FALSE(ui::TakeMessageBeeps().empty());
  // A changed value in range commits on Enter.
  dlg_.commits.clear();
  Type(dlg_.decimal, u"4.6");
  Press(ui::VK_RETURN);
  EXPECT_EQ(dlg_.decimal.GetWindowText(), u"4.6");
  EXPECT_EQ(dlg_.commits, (Commits{{1022, 1}}));
}

// A German numeric locale: the system's, or, where it is not installed,
// made from the system's locale sources into a folder of the test's own
// (LOCPATH, left set until the test ends).
bool GermanNumericLocale(std::string* made_in) {
  // A null result leaves the locale unchanged, so the function can go on to build one.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) return true;
  // mkdtemp writes the real name over the Xs, so this has to be a writable array.
  char folder[] = "/tmp/zel-locale-XXXXXX";
  if (!::mkdtemp(folder)) return false;
  *made_in = folder;
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + *made_in + "/de_DE.UTF-8' >/dev/null 2>&1";
  // made_in is already set here, so the caller can remove the folder even when localedef fails.
  if (std::system(command.c_str()) != 0) return false;
  ::setenv("LOCPATH", made_in->c_str(), 1);
  return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

// The decimal point is the numeric locale's, read at each check.
TEST_F(NumericEditTest, DecimalPointFollowsTheNumericLocale) {
  // Copied, because a later setlocale call may overwrite the string it returns.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  std::string made_in;
  // The destructor also runs when the test is skipped. It works through a pointer because made_in
  // is still empty here and gets its path later.
  struct Cleanup {
    std::string* folder;
    ~Cleanup() {
      ::unsetenv("LOCPATH");
      if (!folder->empty()) std::filesystem::remove_all(*folder);
    }
  } cleanup{&made_in};
  if (!GermanNumericLocale(&made_in)) GTEST_SKIP() << "no de_DE.UTF-8 locale, and none could be made (localedef, locales)";
  // Results are gathered under the German locale and checked after the old one is back, which the
  // last two checks need.
  const bool comma = dlg_.decimal.IsValidText(u"4,5") != FALSE;
  const bool point = dlg_.decimal.IsValidText(u"4.5") != FALSE;
  dlg_.decimal.SetFormat(u"%.2f");
  const int scale = dlg_.decimal.Scale();
  // 4,75 lies within 4.4 to 5.6 and has the two decimals of the new format, so clamping does not
  // touch it.
  dlg_.decimal.SetText(u"4,75");
  const std::u16string shown = dlg_.decimal.GetWindowText();
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_TRUE(comma);
  EXPECT_FALSE(point);
  EXPECT_EQ(scale, 100);
  EXPECT_EQ(shown, u"4,75");
  EXPECT_TRUE(dlg_.decimal.IsValidText(u"4.5"));
  EXPECT_FALSE(dlg_.decimal.IsValidText(u"4,5"));
}

}  // namespace
}  // namespace zel::uikit::test
