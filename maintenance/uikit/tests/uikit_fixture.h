/*
 * Writes an XML resource file into a temporary folder, loads it through the shared Resources()
 * object and builds a small window tree whose texts are the keys of its sections. SetUp has to
 * write the file before Load reads it, and registers the window class before the first window is
 * made. The windows run through PlainProc, which adds font storage to the default window
 * procedure. Load also directs the log into the same folder, where LogLines reads it back.
 * TearDown destroys the windows and resets the folders held by Resources(), as that object
 * outlives the single test.
 */
#pragma once
// A resource file written for the tests and a tree of windows whose texts
// are keys: dialog "DialogCleaning" (pop-up), its page "PageOne", and the
// controls "BtnHelp" (on the dialog) and "LblInfo" (on the page).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "maintenance/uikit/xml_resource.h"
#include "platform/text.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::uikit::test {

// BtnHelp and BtnOk vary the choice of a value: by os, by language elements such as _en or _ja_JP,
// and by a region attribute. The small sections after them hold odd values, such as a Size with
// one number or with "4x0", a DrawMethod of 8, -2 or x, and a Caption without os. BtnOk and these
// sections exist only in the file; SetUp makes no windows for them. In this raw string \r\n stays
// as backslash sequences.
inline constexpr char kFixtureXml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <DialogCleaning>
    <Caption os="Com"><default>Cleaning</default><_ja>Kurininggu</_ja></Caption>
    <Size os="Com"><default>400,300</default></Size>
    <FontSize os="Com"><default>14</default></FontSize>
    <FontFace os="Win"><default>Arial</default></FontFace>
    <BtnHelp>
      <Caption os="Win"><default>Help Win</default><_en>Help</_en><_ja_JP>Herupu</_ja_JP></Caption>
      <Caption os="Com"><default>Help Com</default></Caption>
      <Tooltip os="Com"><default>Line1\r\nLine2</default></Tooltip>
      <Size os="Com"><default>Line1\r\nLine2</default></Size>
      <Position os="Com"><default>BottomRight,-80,-30/BottomRight,-10,-8</default></Position>
      <Image os="Com"><default>n.bmp,h.bmp</default></Image>
      <Color os="Com"><default>80C0FF</default></Color>
      <Enable os="Com"><default>FALSE</default></Enable>
      <Visible os="Com"><default>no</default></Visible>
      <DrawMethod os="Com"><default>1,2,3</default></DrawMethod>
      <FontStyle os="Com"><default>bolditalic,underline</default></FontStyle>
    </BtnHelp>
    <BtnOk>
      <Caption os="Com"><_en_US>OK US</_en_US><default>OK</default><_en_US region="EU">OK EU US</_en_US><_en region="EU">OK EU en</_en><default region="EU">OK EU default</default></Caption>
      <Tooltip os="Com"><default></default></Tooltip>
      <Item000 os="Com"><default>First <b>bold</b> end</default></Item000>
      <Item001 os="Com"><default>Second</default></Item001>
      <Position os="Com"><default>TopLeft,10,10/TopLeft,60,30</default></Position>
      <Image os="Com"><default>a.bmp</default></Image>
      <TooltipStyle os="Com"><default>manual</default></TooltipStyle>
    </BtnOk>
    <SizeOne><Size os="Com"><default>640</default></Size></SizeOne>
    <SizeBad><Size os="Com"><default>640,4x0</default></Size></SizeBad>
    <DrawEight><DrawMethod os="Com"><default>8</default></DrawMethod></DrawEight>
    <DrawNegative><DrawMethod os="Com"><default>1,-2</default></DrawMethod></DrawNegative>
    <DrawWord><DrawMethod os="Com"><default>1,x</default></DrawMethod></DrawWord>
    <StyleItalic><FontStyle os="Com"><default>Italic</default></FontStyle></StyleItalic>
    <StyleUnderline><FontStyle os="Com"><default>Underline</default></FontStyle></StyleUnderline>
    <StyleBold><FontStyle os="Com"><default>BOLD,x</default><_en>bold , underline</_en></FontStyle><FontSize os="Com"><default>big</default></FontSize></StyleBold>
    <Orphan>
      <Caption><default>no os</default></Caption>
    </Orphan>
    <PageOne>
      <LblInfo>
        <Caption os="Com"><default>Info</default></Caption>
        <Position os="Com"><default>TopLeft,10,20/BottomRight,-10,-20</default></Position>
      </LblInfo>
    </PageOne>
  </DialogCleaning>
</Root>
)";

// Keeps the font it is given, as controls do.
inline ui::LRESULT PlainProc(ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
  // DefWindowProc does not keep a font, so WM_SETFONT is recorded here per window. The map is
  // static and therefore shared by all windows of the class.
  static std::map<ui::HWND, ui::WPARAM> fonts;
  if (m == ui::WM_SETFONT) {
    fonts[h] = w;
    return 0;
  }
  // A window that was never given a font answers 0, as a control using the system font does.
  if (m == ui::WM_GETFONT) return static_cast<ui::LRESULT>(fonts.count(h) ? fonts[h] : 0);
  return ui::DefWindowProcW(h, m, w, l);
}

inline void RegisterPlainClass() {
  // The static initialiser runs once per process, however many tests call this; registering the
  // same class name a second time would fail.
  static const bool done = [] {
    ui::WNDCLASSEXW cls;
    cls.lpfnWndProc = &PlainProc;
    cls.lpszClassName = u"UikitTestWindow";
    ui::RegisterClassExW(&cls);
    return true;
  }();
  (void)done;
}

// Loads the fixture into accessor 0 with a locale and builds the windows.
class ResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = root_.path() / "app";
    std::filesystem::create_directories(folder_);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before Load opens it.
    std::ofstream(folder_ / "Maint.xml") << kFixtureXml;
    Load(CLocale(u"en", u"US", u""));
    RegisterPlainClass();
    // Parents come first, because each child needs its parent's handle. LblInfo sits on the page,
    // so its section in the file lies inside PageOne and not directly under the dialog.
    dialog_ = Make(u"DialogCleaning", ui::WS_POPUP, nullptr, 0, 0, 400, 300);
    page_ = Make(u"PageOne", ui::WS_CHILD, dialog_, 0, 0, 300, 200);
    help_ = Make(u"BtnHelp", ui::WS_CHILD, dialog_, 5, 5, 80, 22);
    info_ = Make(u"LblInfo", ui::WS_CHILD, page_, 5, 5, 80, 22);
  }
  void TearDown() override {
    // Destroying the dialog destroys its child windows too, so the page and the two controls need
    // no calls of their own.
    ui::DestroyWindow(dialog_);
    // The folders named here are temporary, so the shared object must not keep pointing at them
    // for the next test.
    Resources().SetLogFolder(u"");
    Resources().SetImageFolder(u"");
  }

  bool Load(const CLocale& locale) {
    // The log folder is set first, so that anything reported during loading already lands in
    // Maint.log. Tests can call this again with another locale.
    Resources().SetLogFolder(ToUtf16(folder_.string()));
    return Resources().Load(ToUtf16(folder_.string()), u"Maint", locale);
  }
  // The text becomes the window's resource key. No id, menu or instance is passed.
  ui::HWND Make(const char16_t* text, ui::DWORD style, ui::HWND parent, int x, int y, int w, int h) {
    return ui::CreateWindowExW(0, u"UikitTestWindow", text, style, x, y, w, h, parent, nullptr, nullptr, nullptr);
  }
  // The log's lines.
  std::vector<std::string> LogLines() {
    // If no log was written the stream fails to open and the result is an empty list.
    std::ifstream in(folder_ / "Maint.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Names the temporary root under which SetUp creates the "app" folder.
  zel::test::TempRoot root_;
  std::filesystem::path folder_;
  ui::HWND dialog_ = nullptr, page_ = nullptr, help_ = nullptr, info_ = nullptr;
};
}  // namespace zel::uikit::test
