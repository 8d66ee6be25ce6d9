// Dialogs from templates: controls at the pixels their dialog units give in
// the test font, title replacement on template copies, the default dialog
// procedure, keyboard navigation and modal loops on two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/tests/window_log.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/ui_clock.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

using Lines = std::vector<std::string>;

// Gives a class as a number instead of a name. Sample uses it for the predefined dialog classes,
// 0x80 for buttons and 0x82 for statics.
NameOrOrdinal Ord(std::uint16_t v) {
  NameOrOrdinal n;
  n.is_ordinal = true;
  n.ordinal = v;
  return n;
}
NameOrOrdinal Text(std::u16string s) {
  NameOrOrdinal n;
  n.name = std::move(s);
  return n;
}

// Position and size are in dialog units, not pixels; the dialog's font decides the pixels when the
// window is made. WS_CHILD and WS_VISIBLE are added here, so callers pass just the styles that
// differ from one control to the next.
DialogItem Item(NameOrOrdinal cls, std::u16string text, DWORD id, DWORD style, std::int16_t x, std::int16_t y,
                std::int16_t cx, std::int16_t cy) {
  DialogItem i;
  i.cls = std::move(cls);
  i.title = Text(std::move(text));
  i.id = id;
  i.style = WS_CHILD | WS_VISIBLE | style;
  i.x = x;
  i.y = y;
  i.cx = cx;
  i.cy = cy;
  return i;
}

// OK (default), Cancel, a static and an edit, in an 8-point font.
DialogTemplate Sample(bool extended) {
  DialogTemplate t;
  t.extended = extended;
  t.style = WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME;
  t.cx = 160;
  t.cy = 60;
  t.title = u"Sample";
  t.has_font = true;
  t.point_size = 8;
  // The plain template form has no weight field, so a weight set there would be lost when the
  // template is written and read again.
  t.weight = extended ? 400 : 0;
  t.face = u"MS Shell Dlg";
  // The order of the items is the tab order, and WS_GROUP starts a group that runs to the next
  // item with WS_GROUP. OK and Cancel therefore share a group, which the static ends. The keyboard
  // test depends on both.
  t.items.push_back(Item(Ord(0x80), u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 7, 7, 50, 14));
  t.items.push_back(Item(Ord(0x80), u"Cancel", IDCANCEL, WS_TABSTOP, 60, 7, 50, 14));
  t.items.push_back(Item(Ord(0x82), u"Ink &level", 100, SS_LEFT | WS_GROUP, 7, 25, 100, 8));
  t.items.push_back(Item(Text(u"Edit"), u"12", 101, WS_TABSTOP | WS_BORDER, 7, 40, 60, 12));
  return t;
}

// Keeps the serialized template alive for as long as the object lives. The dialog calls take a
// bare pointer and size from b, so a Bytes must outlive the call it is passed to.
struct Bytes {
  std::vector<std::uint8_t> b;
  explicit Bytes(const DialogTemplate& t) : b(WriteDialogTemplate(t)) {}
};

class DialogTest : public ::testing::Test {
 protected:
  // The test font has to be in force before any dialog is made, because the pixel rectangles
  // expected below are worked out from its metrics.
  void SetUp() override {
    UseTestFont(true);
    test::Log().Take();
    test::Log().handler = nullptr;
  }
  // Runs for each test, also after a failed assertion has left the body early, so a manual clock
  // or log handler does not carry over into the next test.
  void TearDown() override {
    test::Log().handler = nullptr;
    SetUiClock(nullptr);
  }
  zel::test::TempRoot root_;
};

// Points at a vector local to the running test, so a test that sets it puts it back to null before
// that vector goes away. While it is null, events are dropped, which lets the template tests use
// PlainDlgProc without keeping a log.
std::vector<std::string>* g_events = nullptr;
std::mutex g_events_m;
// The lock is needed because the two-thread test records events from its worker as well as from
// the dialog procedures on the main thread.
void Event(std::string s) {
  std::lock_guard<std::mutex> lock(g_events_m);
  if (g_events != nullptr) g_events->push_back(std::move(s));
}

// The return value tells the dialog manager whether the message was handled: FALSE hands it to the
// default dialog procedure. TRUE for WM_INITDIALOG lets the manager put the focus on the first tab
// stop.
INT_PTR PlainDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_INITDIALOG: Event("init " + std::to_string(l)); return TRUE;
    case WM_COMMAND:
      // Only the low word, the control's id, is logged. The notification code in the high word is
      // left out, so a focus notice from the edit reads "command 101", just as a click on a button
      // with that id would.
      Event("command " + std::to_string(LOWORD(w)));
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) EndDialog(h, LOWORD(w));
      return TRUE;
    case WM_USER:
      // A dialog procedure's own return value means just "handled", so the answer for the sender
      // goes into this slot; SendMessageW then returns 77.
      SetWindowLongPtrW(h, DWLP_MSGRESULT, 77);
      return TRUE;
    default: return FALSE;
  }
}

TEST_F(DialogTest, ExtendedTemplateMakesItsControlsInDialogUnits) {
  Bytes t(Sample(true));
  DialogTemplate back;
  ASSERT_EQ(ParseDialogTemplate(t.b, &back), kTemplateOk);
  EXPECT_EQ(WriteDialogTemplate(back), t.b);  // read and written again, byte for byte
  // Set before the dialog is made, since WM_INITDIALOG arrives during creation; its lParam is the
  // 5 passed as the last argument.
  std::vector<std::string> events;
  g_events = &events;
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.b.data(), t.b.size(), nullptr, PlainDlgProc, 5);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(events, (Lines{"init 5"}));
  // 8 points: a test-font height of 11, cells 6 wide; base units 6 x 11.
  RECT r;
  HWND ok = GetDlgItem(dlg, IDOK);
  ASSERT_NE(ok, nullptr);
  GetWindowRect(ok, &r);
  // GetWindowRect answers in screen coordinates, while template positions count from the client
  // area, which lies below the caption. The client origin on the screen is therefore added to each
  // expected rectangle.
  POINT o{0, 0};
  ClientToScreen(dlg, &o);
  // Horizontal units are a quarter of the base width, vertical ones an eighth of the base height.
  // 7 * 6 / 4 = 10.5 gives 11 and 7 * 11 / 8 = 9.625 gives 10; the size 50 x 14 gives 75 and
  // 19.25, rounded to 19.
  EXPECT_EQ(r, (RECT{o.x + 11, o.y + 10, o.x + 11 + 75, o.y + 10 + 19}));
  HWND edit = GetDlgItem(dlg, 101);
  GetWindowRect(edit, &r);
  // x 7 -> 11, y 40 -> 55, 60 x 12 -> 90 x 17 (16.5 rounded).
  EXPECT_EQ(r, (RECT{o.x + 11, o.y + 55, o.x + 101, o.y + 72}));
  GetClientRect(dlg, &r);
  EXPECT_EQ(r, (RECT{0, 0, 240, 83}));  // 160 x 60 units: 240 x 82.5 rounded
  EXPECT_EQ(GetWindowTextString(GetDlgItem(dlg, 100)), u"Ink &level");
  EXPECT_EQ(GetWindowLongPtrW(ok, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG_PTR>(BS_DEFPUSHBUTTON));
  char16_t cls[16];
  GetClassNameW(edit, cls, 16);
  EXPECT_EQ(std::u16string(cls), u"Edit");
  // The first tab stop has the focus; the dialog font went to every control.
  EXPECT_EQ(GetFocus(), ok);
  EXPECT_EQ(SendMessageW(edit, WM_GETFONT, 0, 0), SendMessageW(dlg, WM_GETFONT, 0, 0));
  EXPECT_NE(SendMessageW(dlg, WM_GETFONT, 0, 0), 0);
  // A handled message answers DWLP_MSGRESULT.
  EXPECT_EQ(SendMessageW(dlg, WM_USER, 0, 0), 77);
  DestroyWindow(dlg);
  g_events = nullptr;
}

TEST_F(DialogTest, TitleReplacedOnCopiesOfBothForms) {
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended);
    DialogTemplate t = Sample(extended);
    // This test replaces the title by parsing, changing the field and writing anew; the next one
    // edits the bytes directly with CopyDialogTemplateWithTitle.
    const Bytes original(t);
    DialogTemplate copy;
    ASSERT_EQ(ParseDialogTemplate(original.b, &copy), kTemplateOk);
    copy.title = u"PageHeadCleaning";
    const auto bytes = WriteDialogTemplate(copy);
    HWND dlg = CreateDialogIndirectParamW(nullptr, bytes.data(), bytes.size(), nullptr, PlainDlgProc, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(GetWindowTextString(dlg), u"PageHeadCleaning");
    // The new title is longer than "Sample", so the items sit further on in the bytes. Cancel
    // keeping its text shows that they are still found.
    EXPECT_EQ(GetWindowTextString(GetDlgItem(dlg, IDCANCEL)), u"Cancel");
    DestroyWindow(dlg);
  }
}

// Compiled templates of both forms, with and without a font, as a page
// (a child) or a pop-up.
constexpr const char* kTitleScripts = R"(
10 DIALOGEX 0, 0, 120, 50
STYLE DS_SETFONT | WS_CHILD
CAPTION "PageInk"
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT "Level", 100, 4, 4, 40, 8
    AUTOCHECKBOX "Auto", 101, 4, 16, 40, 10
    EDITTEXT 102, 4, 30, 40, 12
END

11 DIALOG 0, 0, 120, 50
STYLE DS_SETFONT | WS_CHILD
CAPTION "Pg"
FONT 8, "MS Shell Dlg"
BEGIN
    CTEXT "Centre", 100, 0, 0, 100, 8
    PUSHBUTTON "Go", 101, 4, 16, 40, 14
END

12 DIALOG 0, 0, 120, 50
STYLE WS_POPUP | WS_CAPTION
CAPTION "Plain"
BEGIN
    RTEXT "Right", 100, 0, 0, 100, 8
END

13 DIALOGEX 0, 0, 60, 20
STYLE DS_SETFONT | WS_POPUP
CAPTION "Empty"
FONT 8, "MS Shell Dlg"
BEGIN
END
)";

TEST_F(DialogTest, TitleReplacedInByteCopiesOfCompiledTemplates) {
  ResourceSources src;
  std::string error;
  ASSERT_TRUE(src.AddDialogScript(kTitleScripts, &error)) << error;
  auto bundle = ResourceBundle::FromBytes(src.Bytes());
  ASSERT_NE(bundle, nullptr);
  // Both temporaries live until the end of the full expression, so the pointer stays valid through
  // the call, and the size taken from the second fits the first because both write the same
  // template. The window serves as parent for the WS_CHILD templates 10 and 11.
  HWND host = CreateDialogIndirectParamW(nullptr, Bytes(Sample(false)).b.data(), Bytes(Sample(false)).b.size(),
                                         nullptr, PlainDlgProc, 0);
  ASSERT_NE(host, nullptr);
  // Titles of every length modulo 4, so that the items move both ways.
  const char16_t* titles[] = {u"", u"A", u"Ab", u"Abc", u"DialogHeadCleaning", nullptr};
  for (std::uint16_t id : {10, 11, 12, 13}) {
    std::span<const std::uint8_t> data;
    ASSERT_TRUE(bundle->Find(ResourceKey(RT_DIALOG), ResourceKey(id), &data));
    DialogTemplate original;
    ASSERT_EQ(ParseDialogTemplate(data, &original), kTemplateOk);
    // Fixed part before the menu field. Plain: style 4, extended style 4, item count 2, position
    // and size 8, in all 18 bytes. Extended: version and signature 4 and help id 4 come on top,
    // giving 26.
    const std::size_t header = original.extended ? 26 : 18;
    for (const char16_t* title : titles) {
      // A null title has to give the same result as an empty one.
      const std::u16string want = title != nullptr ? title : u"";
      SCOPED_TRACE(std::to_string(id) + " " + std::to_string(want.size()));
      std::vector<std::uint8_t> copy;
      ASSERT_EQ(CopyDialogTemplateWithTitle(data, title, &copy), kTemplateOk);
      // The header, menu and class bytes unchanged, then the new title.
      const std::size_t title_at = header + 4;  // menu and class: one word each
      ASSERT_GE(copy.size(), title_at + 2 * want.size() + 2);
      EXPECT_TRUE(std::equal(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(title_at), data.begin()));
      for (std::size_t i = 0; i < want.size(); ++i) {
        // Template text is UTF-16 with the low byte first, so each character is put together from
        // two bytes.
        EXPECT_EQ(copy[title_at + 2 * i] | copy[title_at + 2 * i + 1] << 8, want[i]);
      }
      // The font fields unchanged after it; the items, unchanged, from the
      // next 4-byte boundary.
      auto align4 = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
      // A word for the point size, in the extended form 4 more bytes for weight, italic and
      // charset, then the face name with its terminator. For "MS Shell Dlg" in the extended form
      // this is 2 + 4 + 26 = 32. Template 12 has no font, so nothing follows its title.
      const std::size_t font =
          original.has_font ? 2 + (original.extended ? 4 : 0) + 2 * (original.face.size() + 1) : 0;
      const std::size_t old_font_at = title_at + 2 * (original.title.size() + 1);
      const std::size_t font_at = title_at + 2 * (want.size() + 1);
      ASSERT_GE(copy.size(), font_at + font);
      EXPECT_TRUE(std::equal(copy.begin() + static_cast<std::ptrdiff_t>(font_at),
                             copy.begin() + static_cast<std::ptrdiff_t>(font_at + font),
                             data.begin() + static_cast<std::ptrdiff_t>(old_font_at)));
      if (!original.items.empty()) {
        // Offsets count from the start of the template. In template 10 the title starts at 30 and
        // "PageInk" takes 16 bytes, so the font is at 46, ends at 78 and the items start at 80.
        // With "Ab" the font is at 36 and ends at 68, already a boundary, so the items move back
        // by 12 bytes.
        const std::size_t old_items = align4(old_font_at + font);
        const std::size_t items = align4(font_at + font);
        ASSERT_EQ(copy.size(), items + (data.size() - old_items));
        EXPECT_TRUE(std::equal(copy.begin() + static_cast<std::ptrdiff_t>(items), copy.end(),
                               data.begin() + static_cast<std::ptrdiff_t>(old_items)));
      } else {
        // Template 13 has no items, so the copy ends right after the font, without padding to a
        // boundary.
        EXPECT_EQ(copy.size(), font_at + font);
      }
      DialogTemplate back;
      ASSERT_EQ(ParseDialogTemplate(copy, &back), kTemplateOk);
      EXPECT_EQ(back.title, want);
      EXPECT_EQ(back.face, original.face);
      EXPECT_EQ(back.point_size, original.point_size);
      EXPECT_EQ(back.charset, original.charset);
      ASSERT_EQ(back.items.size(), original.items.size());
      for (std::size_t i = 0; i < back.items.size(); ++i) {
        EXPECT_EQ(back.items[i].id, original.items[i].id);
        EXPECT_EQ(back.items[i].style, original.items[i].style);
        EXPECT_EQ(back.items[i].title.name, original.items[i].title.name);
        EXPECT_EQ(back.items[i].cx, original.items[i].cx);
      }
      // Made as the Part's pages are: the copy, the parent, no parameter.
      HWND parent = (original.style & WS_CHILD) ? host : nullptr;
      HWND dlg = CreateDialogIndirectParamW(nullptr, copy.data(), copy.size(), parent, nullptr, 0);
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(GetWindowTextString(dlg), want);
      for (const auto& item : original.items) {
        HWND c = GetDlgItem(dlg, static_cast<int>(item.id));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(GetWindowTextString(c), item.title.name);
      }
      DestroyWindow(dlg);
    }
  }
  DestroyWindow(host);
  // A template that runs past its end is refused and nothing is written.
  std::span<const std::uint8_t> data;
  ASSERT_TRUE(bundle->Find(ResourceKey(RT_DIALOG), ResourceKey(std::uint16_t{10}), &data));
  std::vector<std::uint8_t> untouched{1, 2, 3};
  // For template 10 these cuts leave nothing, end inside the 26-byte header, end inside the title
  // that spans bytes 30 to 45, and drop just the last byte. The output vector starts with known
  // values so that a partial write would show.
  for (std::size_t cut : {std::size_t{0}, std::size_t{20}, std::size_t{40}, data.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_NE(CopyDialogTemplateWithTitle(data.first(cut), u"T", &untouched), kTemplateOk);
    EXPECT_EQ(untouched, (std::vector<std::uint8_t>{1, 2, 3}));
  }
}

TEST_F(DialogTest, BrokenTemplatesAreRefused) {
  const Bytes t(Sample(true));
  // A cut at 25 is one byte short of the extended header; the later two fall in the data behind
  // it.
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{25}, t.b.size() / 2, t.b.size() - 3}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(CreateDialogIndirectParamW(nullptr, t.b.data(), cut, nullptr, PlainDlgProc, 0), nullptr);
  }
  // A size beyond any screen is cut to the largest window a user can make.
  DialogTemplate huge = Sample(true);
  // 32000 units would be 48000 x 44000 pixels with the 6 x 11 base units of the test font.
  huge.cx = 32000;
  huge.cy = 32000;
  const Bytes h(huge);
  HWND dlg = CreateDialogIndirectParamW(nullptr, h.b.data(), h.b.size(), nullptr, PlainDlgProc, 0);
  ASSERT_NE(dlg, nullptr);
  RECT r;
  GetWindowRect(dlg, &r);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMAXTRACK));
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMAXTRACK));
  DestroyWindow(dlg);
  // A control of a class nobody registered.
  DialogTemplate bad = Sample(false);
  // The unknown class comes after four good controls, so one control that cannot be made has to
  // fail the whole dialog.
  bad.items.push_back(Item(Text(u"NoSuchClass"), u"", 5, 0, 0, 0, 1, 1));
  const Bytes b(bad);
  EXPECT_EQ(CreateDialogIndirectParamW(nullptr, b.b.data(), b.b.size(), nullptr, PlainDlgProc, 0), nullptr);
}

TEST_F(DialogTest, TheTemplateFontGoesWithTheDialogWhateverItsClass) {
  // The dialog class, and a control class as the dialog's own, whose
  // procedure never reaches the default dialog procedure.
  for (const char16_t* cls : {u"", u"Static", u"Button"}) {
    SCOPED_TRACE(std::string(cls, cls + std::char_traits<char16_t>::length(cls)));
    DialogTemplate t = Sample(false);
    t.cls = Text(cls);
    const Bytes b(t);
    HWND dlg = CreateDialogIndirectParamW(nullptr, b.b.data(), b.b.size(), nullptr, PlainDlgProc, 0);
    ASSERT_NE(dlg, nullptr);
    // The font is asked of the OK button, since the dialog's own window may here be of a control
    // class.
    const auto font = reinterpret_cast<HGDIOBJ>(SendDlgItemMessageW(dlg, IDOK, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW lf{};
    // GetObjectW returns the number of bytes it wrote for a live object and 0 for a handle that is
    // gone. The same call after DestroyWindow therefore tells whether the dialog took its font
    // with it.
    EXPECT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"MS Shell Dlg");
    EXPECT_TRUE(DestroyWindow(dlg));
    EXPECT_EQ(GetObjectW(font, sizeof lf, &lf), 0) << "deleted with the dialog";
  }
}

TEST_F(DialogTest, KeysOfTheDialogManager) {
  const Bytes t(Sample(true));
  std::vector<std::string> events;
  g_events = &events;
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.b.data(), t.b.size(), nullptr, PlainDlgProc, 0);
  ShowWindow(dlg, SW_SHOW);
  // Drops the events of creation and showing, so that the list below holds what the keys cause.
  events.clear();
  // Feeds a press and a release, then empties the queue of key messages. The filter from
  // WM_KEYDOWN to WM_CHAR also takes WM_KEYUP, which lies between them; other messages stay
  // queued. The dialog manager sees each message first, and what it does not use is dispatched as
  // usual.
  auto key = [&](UINT vk) {
    FeedKey(vk, true);
    FeedKey(vk, false);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_CHAR, PM_REMOVE))
      if (!IsDialogMessageW(dlg, &msg)) DispatchMessageW(&msg);
  };
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDOK));
  key(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
  key(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 101));
  // Shift is fed directly rather than through the helper, which would release it again before Tab
  // is pressed.
  FeedKey(VK_SHIFT, true);
  key(VK_TAB);
  FeedKey(VK_SHIFT, false);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
  key(VK_LEFT);  // OK and Cancel form a group
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDOK));
  // Return presses the default button, giving "command 1". Escape and WM_CLOSE both become the
  // Cancel command, hence "command 2" twice. The dialog is modeless, so EndDialog does not destroy
  // it and the later commands still arrive.
  key(VK_RETURN);
  key(VK_ESCAPE);
  SendMessageW(dlg, WM_CLOSE, 0, 0);
  // The edit told its focus coming and going (EN_SETFOCUS, EN_KILLFOCUS).
  EXPECT_EQ(events, (Lines{"command 101", "command 101", "command 1", "command 2", "command 2"}));
  DestroyWindow(dlg);
  g_events = nullptr;
}

// The dialog's own procedure for the two-thread test: a send of WM_USER
// opens a nested modal dialog that the manual clock's timer ends.
const std::vector<std::uint8_t>* g_inner = nullptr;

// Ends its own dialog with 42 after one timer tick. Under a manual clock the 1 ms timer fires just
// when a test advances that clock, so some other thread has to keep it moving while the modal loop
// runs.
INT_PTR InnerProc(HWND h, UINT m, WPARAM, LPARAM) {
  if (m == WM_INITDIALOG) {
    Event("inner init");
    SetTimer(h, 1, 1, nullptr);
    return TRUE;
  }
  if (m == WM_TIMER) {
    Event("inner timer");
    // Stopped before the dialog ends, so that a further advance of the clock does not log a second
    // tick.
    KillTimer(h, 1);
    EndDialog(h, 42);
    return TRUE;
  }
  return FALSE;
}

INT_PTR OuterProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) {
    Event("outer send");
    // Runs a whole modal loop inside the handling of a sent message. The thread that sent WM_USER
    // stays blocked in SendMessageW until this returns, and then gets the inner result through
    // DWLP_MSGRESULT.
    const INT_PTR r = DialogBoxIndirectParamW(nullptr, g_inner->data(), g_inner->size(), h, InnerProc, 0);
    Event("inner ended " + std::to_string(r));
    SetWindowLongPtrW(h, DWLP_MSGRESULT, r);
    return TRUE;
  }
  return PlainDlgProc(h, m, w, l);
}

TEST_F(DialogTest, WorkerSendWaitsForANestedModalDialogEndedByATimer) {
  auto clock = std::make_shared<ManualClock>();
  SetUiClock(clock);
  const Bytes outer(Sample(true));
  const Bytes inner(Sample(false));
  g_inner = &inner.b;
  // Made before g_events is set, so its "init 0" is not among the expected events.
  HWND owner = CreateDialogIndirectParamW(nullptr, outer.b.data(), outer.b.size(), nullptr, PlainDlgProc, 0);
  ShowWindow(owner, SW_SHOW);
  std::vector<std::string> events;
  g_events = &events;
  std::atomic<HWND> dialog{nullptr};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    while (dialog.load() == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The handle belongs to the main thread, so OuterProc runs there, inside the outer dialog's
    // loop, while this worker waits for 42.
    const LRESULT r = SendMessageW(dialog, WM_USER, 0, 0);
    Event("send returned " + std::to_string(r));
    // Posted after the line above is recorded, which fixes the order of the last two events. The
    // command makes PlainDlgProc end the outer dialog with IDOK, and that lets the main thread out
    // of DialogBoxIndirectParamW.
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  // Moves the manual clock until the test is over.
  std::thread mover([&] {
    // The main thread is inside modal loops for the whole run and cannot move the clock itself.
    // Without this thread the inner timer would not fire and the test would hang.
    while (!done) {
      clock->Advance(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  // Without captures, so that it converts to a plain procedure pointer; the address of the atomic
  // handle comes in through lParam instead. Storing the handle releases the waiting worker.
  // WM_INITDIALOG does not reach PlainDlgProc here, so no "init" line is logged.
  auto init_proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      *reinterpret_cast<std::atomic<HWND>*>(l) = h;
      return TRUE;
    }
    return OuterProc(h, m, w, l);
  };
  EXPECT_TRUE(IsWindowEnabled(owner));
  const INT_PTR result = DialogBoxIndirectParamW(nullptr, outer.b.data(), outer.b.size(), owner, init_proc,
                                                 reinterpret_cast<LPARAM>(&dialog));
  // The worker is joined first, while the clock still moves; the mover leaves its loop only once
  // done is set.
  worker.join();
  done = true;
  mover.join();
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(events, (Lines{"outer send", "inner init", "inner timer", "inner ended 42", "send returned 42",
                           "command 1"}));
  // The owner was disabled during the loop and is enabled and active after.
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  DestroyWindow(owner);
  g_events = nullptr;
}

TEST_F(DialogTest, OwnerDisabledWhileItsModalDialogRuns) {
  const Bytes t(Sample(true));
  HWND owner = CreateDialogIndirectParamW(nullptr, t.b.data(), t.b.size(), nullptr, PlainDlgProc, 0);
  ShowWindow(owner, SW_SHOW);
  // Statics, because the procedure below must have no captures and its lParam is not used to pass
  // them.
  static HWND s_owner;
  static bool s_disabled_during;
  s_owner = owner;
  auto proc = [](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      // Posted rather than checked at once, so that the owner's state is read from within the
      // running modal loop.
      PostMessageW(h, WM_USER, 0, 0);
      return TRUE;
    }
    if (m == WM_USER) {
      s_disabled_during = !IsWindowEnabled(s_owner);
      EndDialog(h, 9);
      return TRUE;
    }
    return FALSE;
  };
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.b.data(), t.b.size(), owner, proc, 0), 9);
  EXPECT_TRUE(s_disabled_during);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  DestroyWindow(owner);
}

TEST_F(DialogTest, DesktopOwnedDialogOfAWorkerAnswersItsTimerWhileTheUiThreadIsBlocked) {
  auto clock = std::make_shared<ManualClock>();
  SetUiClock(clock);
  const Bytes t(Sample(false));
  g_inner = &t.b;
  HWND ui = CreateDialogIndirectParamW(nullptr, t.b.data(), t.b.size(), nullptr, PlainDlgProc, 0);
  std::vector<std::string> events;
  g_events = &events;
  std::promise<INT_PTR> result;
  std::thread worker([&] {
    // The box is made on the worker, so its messages and its timer belong to that thread's loop.
    // The desktop as owner keeps the blocked thread's window out of the run. The promise carries
    // the result back.
    result.set_value(DialogBoxIndirectParamW(nullptr, t.b.data(), t.b.size(), GetDesktopWindow(), InnerProc, 0));
  });
  // This thread is blocked (it handles no messages) while the worker's box
  // runs on its own loop; only the clock moves.
  auto f = result.get_future();
  while (f.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) clock->Advance(1);
  // The clock was advanced again after each wait of 5 ms, because this thread cannot tell when the
  // worker sets its timer; a single early advance could come before it.
  EXPECT_EQ(f.get(), 42);
  worker.join();
  EXPECT_EQ(events, (Lines{"inner init", "inner timer"}));
  // The window of the blocked thread is not the owner of the box, so it must not have been left
  // disabled.
  EXPECT_TRUE(IsWindowEnabled(ui));
  DestroyWindow(ui);
  g_events = nullptr;
}

}  // namespace
}  // namespace zel::ui
