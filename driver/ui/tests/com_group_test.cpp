// The control groups' shared utilities: scaled numbers and the cleaning of
// numeric edits, the growing integer list, the form-object registry, the
// drop-down width of a combo box and the width of a window.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "driver/support/nv_wnd.h"
#include "driver/ui/sheet/com_group.h"
#include "driver/ui/sheet/win_obj.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace ui = zel::ui;

// Checks the helpers behind the settings controls, first those that need no window and then those
// that measure or resize one. Number formatting, text cleaning, the integer list and the form
// registry are called directly and judged by their results. The window tests share a fixture that
// switches to the test font, creates a popup host and puts the previous font setting back, with
// combo boxes and a static control made as children of that host.
std::u16string Scaled(int value, int scale) {
  char16_t out[260] = {};
  FormatScaled(value, out, scale);
  return out;
}

TEST(ScaledNumbers, TheDecimalPointMovesByTheScale) {
  // The expected texts use a full stop, so the numeric locale is pinned before any conversion.
  std::setlocale(LC_NUMERIC, "C");
  struct Case {
    int value, scale;
    const char16_t* text;
  };
  for (const Case c : {Case{1234, -2, u"12.34"}, Case{5, -1, u"0.5"}, Case{-5, -1, u"-0.5"}, Case{1200, -2, u"12.00"},
                       Case{7, 0, u"7"}, Case{7, 2, u"700"}})
    EXPECT_EQ(Scaled(c.value, c.scale), c.text) << c.value << " " << c.scale;
  // Parsing takes the scale with the opposite sign to formatting: 1234 is written with -2 as 12.34
  // and read back with 2. The text 0.05 at scale 1 is half a unit and must round up to 1.
  struct Parse {
    const char16_t* text;
    int scale, value;
  };
  for (const Parse p : {Parse{u"12.34", 2, 1234}, Parse{u"0.05", 1, 1}, Parse{u"3", 1, 30}, Parse{u"250", -1, 25}}) {
    int value = -1;
    ParseScaled(p.text, &value, p.scale);
    EXPECT_EQ(value, p.value);
  }
}

TEST(ScaledNumbers, NumericEditsKeepDigitsAndTheFirstDecimalPoint) {
  std::setlocale(LC_NUMERIC, "C");
  char16_t pasted[260] = u"1a.b2.3";
  // Cleaning works in place and returns 1 when it changed the text. The letters go, the first
  // point stays and the second is dropped, while the digits after it are kept.
  EXPECT_EQ(CleanDecimalText(pasted), 1);
  EXPECT_EQ(std::u16string(pasted), u"1.23");
  char16_t clean[260] = u"12.5";
  EXPECT_EQ(CleanDecimalText(clean), 0);
  EXPECT_EQ(std::u16string(clean), u"12.5");
  char16_t empty[260] = u"";
  EXPECT_EQ(CleanDecimalText(empty), 0);
  // Empty text is not a number here, although cleaning reports nothing to change in it.
  EXPECT_EQ(IsDecimalText(u""), 0);
  EXPECT_EQ(IsDecimalText(u"12.34"), 1);
  EXPECT_EQ(IsDecimalText(u"1.2.3"), 0);
  EXPECT_EQ(IsDecimalText(u"-1"), 0);
  // 260 digits plus the terminator exceed the 260-character buffers used above, so the check may
  // not depend on that length.
  std::u16string long_text(260, u'9');
  EXPECT_EQ(IsDecimalText(long_text.c_str()), 1);
}

TEST(IntLists, InsertionsKeepTheOrder) {
  IntList list;
  // The value comes first and the position second. Position 1 in an empty list is refused with 0
  // and position 0 is accepted. The list then grows from 5, 9 to 5, 7, 9 and to 1, 5, 7, 9; the
  // order comes from the positions given, not from sorting.
  EXPECT_EQ(list.InsertAt(5, 1), 0);  // past the end
  EXPECT_EQ(list.InsertAt(5, 0), 1);  // an empty list appends
  EXPECT_EQ(list.Append(9), 1);
  EXPECT_EQ(list.InsertAt(7, 1), 1);
  EXPECT_EQ(list.InsertAt(1, 0), 1);
  ASSERT_EQ(list.count, 4);
  EXPECT_EQ(std::vector<int>(list.items, list.items + list.count), (std::vector<int>{1, 5, 7, 9}));
}

class Form : public IFormObj {
 public:
  int GetId() const override { return id_; }
  void SetId(int id) override { id_ = id; }

 private:
  int id_ = 0;
};

TEST(FormRegistry, AFullRegistryStillUsesUpIds) {
  CWinObj registry(20);
  // One form more than the registry holds. Ids start at 1, so forms[2] has id 3, and the form left
  // out still uses up 21, which makes the next id 22.
  std::vector<Form> forms(21);
  for (Form& f : forms) registry.Add(&f);
  EXPECT_EQ(registry.GetElements()->GetCount(), 20);
  EXPECT_EQ(registry.NextId(), 22);
  EXPECT_EQ(registry.Find(3), &forms[2]);
  EXPECT_EQ(registry.Find(21), nullptr);
  registry.Remove(&forms[2]);
  EXPECT_EQ(registry.GetElements()->GetCount(), 19);
  EXPECT_EQ(registry.Find(3), nullptr);
  // Removal closes the gap: the form after the removed one moves to index 2, and index 19 is now
  // past the end.
  EXPECT_EQ(registry.GetElements()->GetAt(2), &forms[3]);
  EXPECT_EQ(registry.GetElements()->GetAt(19), nullptr);
}

class WindowUtilities : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the switch, so that TearDown can restore whatever setting was active.
    test_font_before_ = ui::UsingTestFont();
    ui::UseTestFont(true);
    ui::RegisterPredefinedClasses();
    ui::WNDCLASSEXW c;
    c.lpfnWndProc = ui::DefWindowProcW;
    c.lpszClassName = u"UtilitiesHost";
    ui::RegisterClassExW(&c);
    host_ = ui::CreateWindowExW(0, u"UtilitiesHost", u"host", ui::WS_POPUP, 50, 40, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
  }
  // The font switch is the process's: the sheets run after these draw in
  // their own fonts.
  void TearDown() override {
    // Destroying the host also destroys its child windows, so the tests do not clean up their own
    // controls.
    ui::DestroyWindow(host_);
    ui::UseTestFont(test_font_before_);
  }

  ui::HWND Combo(int id, std::initializer_list<const char16_t*> items) {
    // For a child window the menu argument carries the control id, by which the CNVComboBox
    // objects are later addressed through the host.
    ui::HWND combo = ui::CreateWindowExW(0, u"ComboBox", u"", ui::WS_CHILD | ui::WS_VISIBLE | ui::CBS_DROPDOWNLIST,
                                         10, 10, 80, 100, host_,
                                         reinterpret_cast<ui::HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
    for (const char16_t* text : items) ui::SendMessageW(combo, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(text));
    return combo;
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  ui::HWND host_ = nullptr;
  bool test_font_before_ = false;
};

TEST_F(WindowUtilities, ADropDownListWidensToItsWidestItemOnly) {
  CComGroup group(host_, nullptr);
  ui::HWND wide = Combo(50, {u"A4", u"Super B 13 x 19 in (329 x 483 mm) borderless"});
  ui::HWND narrow = Combo(51, {u"A4", u"L"});
  ui::RECT client{};
  ui::GetClientRect(wide, &client);
  const CNVComboBox wide_box(host_, 50), narrow_box(host_, 51);
  SetComboDroppedWidth(&group, &wide_box);
  SetComboDroppedWidth(&group, &narrow_box);
  // A client rectangle starts at 0, so its right edge is the width. Both boxes are created 80
  // wide, which lets the wide box's rectangle serve as the measure for the narrow one too.
  EXPECT_GT(ui::SendMessageW(wide, ui::CB_GETDROPPEDWIDTH, 0, 0), client.right);
  EXPECT_EQ(ui::SendMessageW(narrow, ui::CB_GETDROPPEDWIDTH, 0, 0), client.right);
}

TEST_F(WindowUtilities, AWindowTakesANewWidthInItsPlace) {
  ui::HWND child = ui::CreateWindowExW(0, u"Static", u"", ui::WS_CHILD | ui::WS_VISIBLE, 20, 30, 100, 40, host_,
                                       nullptr, nullptr, nullptr);
  SetWindowWidth(child, 0, 150);
  ui::RECT r{};
  ui::GetWindowRect(child, &r);
  EXPECT_EQ(r.right - r.left, 150);
  EXPECT_EQ(r.bottom - r.top, 40);
  // Window rectangles are in screen coordinates, so the corner is converted to the host's before
  // it is compared with the 20, 30 used at creation. A resize that mixed the two up would shift
  // the child.
  ui::POINT corner{r.left, r.top};
  ui::ScreenToClient(host_, &corner);
  EXPECT_EQ(corner.x, 20);
  EXPECT_EQ(corner.y, 30);
  SetWindowWidth(host_, 1, 320);
  ui::GetWindowRect(host_, &r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.right - r.left, 320);
  SetWindowWidth(host_, 1, -1);  // keeps it
  ui::GetWindowRect(host_, &r);
  EXPECT_EQ(r.right - r.left, 320);
}

}  // namespace
