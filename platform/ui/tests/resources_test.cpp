// A bundle built from sources of every kind, read back through the resource
// functions; dialog scripts compiled to template bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/golden.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/tests/dib_builder.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

using test::Bytes;
using test::DibSpec;

Bytes IconDib() {
  Bytes b = test::DibHeader(DibSpec().Width(2).Height(4).Bits(8).ClrUsed(2).Colors({0x0000FF, 0x00FF00}));
  for (std::uint8_t v : {1, 0, 0, 0, 0, 1, 0, 0}) b.push_back(v);
  for (std::uint8_t v : {0x00, 0, 0, 0, 0x80, 0, 0, 0}) b.push_back(v);
  return b;
}

constexpr const char* kScript = R"(
// The sample page.
151 DIALOGEX 0, 0, 160, 60
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION
EXSTYLE WS_EX_TOPMOST
CAPTION "Busy"
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT           "Please ""wait""",2044,7,7,146,8
    DEFPUSHBUTTON   "OK",IDOK,7,20,50,14
    PUSHBUTTON      "Cancel",IDCANCEL,60,20,50,14,NOT WS_TABSTOP
    EDITTEXT        1001,7,40,60,12,ES_AUTOHSCROLL
    CONTROL         "Auto",1002,"Button",BS_AUTOCHECKBOX | WS_TABSTOP,80,40,50,10
END

PAGE DIALOG 10, 20, 100, 40
STYLE WS_CHILD
FONT 8, "MS Shell Dlg"
BEGIN
    CTEXT "Centre", -1, 0, 0, 100, 8
END
)";

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { UseTestFont(true); }
  zel::test::TempRoot root_;
};

TEST_F(ResourcesTest, BundleFromEveryKindOfSource) {
  ResourceSources src;
  src.AddStrings({{1, u"first"}, {17, u"seventeen"}, {2300, u"CY"}});
  Bytes dib = test::DibHeader(DibSpec().Width(2).Height(1).Bits(24));
  for (std::uint8_t v : {1, 2, 3, 4, 5, 6, 0, 0}) dib.push_back(v);
  const Bytes bmp = test::BmpFile(Bytes(dib.begin(), dib.begin() + 40), Bytes(dib.begin() + 40, dib.end()));
  ASSERT_TRUE(src.AddBitmapFile(ResourceKey(std::uint16_t{3100}), bmp));
  EXPECT_FALSE(src.AddBitmapFile(ResourceKey(std::uint16_t{3101}), Bytes{'X', 'Y'}));
  src.AddData(ResourceKey(std::uint16_t{16000}), ResourceKey(std::uint16_t{7}), bmp);  // whole BMP files
  const Bytes named = {9, 8, 7};
  src.AddData(ResourceKey(u"XMLRES"), ResourceKey(u"layout"), named);
  const Bytes ico = test::IcoFile({{2, 2, 8, IconDib()}});
  ASSERT_TRUE(src.AddIconFile(ResourceKey(std::uint16_t{113}), ico));
  Bytes cur = ico;
  cur[2] = 2;
  ASSERT_TRUE(src.AddCursorFile(ResourceKey(std::uint16_t{200}), cur));
  EXPECT_FALSE(src.AddCursorFile(ResourceKey(std::uint16_t{201}), ico));
  VersionInfo v;
  v.file_version[0] = 2;
  v.file_version[1] = 1;
  v.language = 0x0411;
  v.code_page = 0x04B0;
  v.strings = {{u"FileVersion", u"2.1.0.0"}, {u"ProductName", u"Care"}};
  src.AddVersion(v);
  std::string error;
  ASSERT_TRUE(src.AddDialogScript(kScript, &error)) << error;

  const auto lib = root_.path() / "DriverUiText64.so";
  const auto res = root_.path() / "DriverUiText64.res";
  const Bytes bytes = src.Bytes();
  zel::test::WriteFile(res, std::string(bytes.begin(), bytes.end()));
  HINSTANCE m = ResourcesOfModule(lib);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(ResourcesOfModule(lib), m);  // opened once

  char16_t buf[8];
  EXPECT_EQ(LoadStringW(m, 17, buf, 8), 7);  // n - 1 characters
  EXPECT_EQ(std::u16string(buf), u"sevente");
  EXPECT_EQ(LoadStringW(m, 1, buf, 8), 5);
  EXPECT_EQ(LoadStringW(m, 2, buf, 8), 0);  // in a block, but empty
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(LoadStringW(m, 40, buf, 8), 0);  // no such block
  const char16_t* direct = nullptr;
  EXPECT_EQ(LoadStringW(m, 2300, reinterpret_cast<char16_t*>(&direct), 0), 2);
  EXPECT_EQ(std::u16string(direct, 2), u"CY");

  HBITMAP bm = LoadBitmapW(m, MAKEINTRESOURCEW(3100));
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(bm->surface.At(0, 0), 0x030201u);
  EXPECT_EQ(ResourceBitmapBitCount(m, MAKEINTRESOURCEW(3100)), 24);
  EXPECT_EQ(ResourceBitmapBitCount(m, MAKEINTRESOURCEW(3101)), 0);
  DeleteObject(bm);

  std::span<const std::uint8_t> data;
  ASSERT_TRUE(FindResourceBytes(m, MAKEINTRESOURCEW(7), MAKEINTRESOURCEW(16000), &data));
  EXPECT_EQ(Bytes(data.begin(), data.end()), bmp);
  ASSERT_TRUE(FindResourceBytes(m, u"LAYOUT", u"xmlres", &data));  // names ignore case
  EXPECT_EQ(Bytes(data.begin(), data.end()), named);

  HICON icon = LoadIconW(m, MAKEINTRESOURCEW(113));
  ASSERT_NE(icon, nullptr);
  HCURSOR cursor = LoadCursorW(m, MAKEINTRESOURCEW(200));
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(LoadIconW(m, MAKEINTRESOURCEW(114)), nullptr);

  std::uint16_t lang = 0, cp = 0;
  ASSERT_TRUE(GetVersionTranslation(m, &lang, &cp));
  EXPECT_EQ(lang, 0x0411);
  EXPECT_EQ(cp, 0x04B0);
  ASSERT_TRUE(FindResourceBytes(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(RT_VERSION), &data));
  const void* value = nullptr;
  UINT n = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), data.size(), u"\\StringFileInfo\\041104b0\\ProductName", &value, &n));
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value)), u"Care");
  // A block cut short is read within its size only.
  EXPECT_FALSE(VerQueryValueW(data.data(), data.size() / 2, u"\\VarFileInfo\\Translation", &value, &n));

  // The library's templates come from the bundle beside it.
  HWND dlg = CreateDialogParamW(m, MAKEINTRESOURCEW(151), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetWindowTextString(dlg), u"Busy");
  EXPECT_EQ(GetWindowTextString(GetDlgItem(dlg, 2044)), u"Please \"wait\"");
  EXPECT_EQ(GetWindowLongPtrW(dlg, GWL_EXSTYLE) & WS_EX_TOPMOST, static_cast<LONG_PTR>(WS_EX_TOPMOST));
  DestroyWindow(dlg);
}

TEST_F(ResourcesTest, DialogScriptsCompileToExactTemplates) {
  ResourceSources src;
  std::string error;
  ASSERT_TRUE(src.AddDialogScript(kScript, &error)) << error;
  const Bytes bytes = src.Bytes();
  auto bundle = ResourceBundle::FromBytes(bytes);
  ASSERT_NE(bundle, nullptr);
  std::span<const std::uint8_t> data;
  ASSERT_TRUE(bundle->Find(ResourceKey(RT_DIALOG), ResourceKey(std::uint16_t{151}), &data));
  DialogTemplate t;
  ASSERT_EQ(ParseDialogTemplate(data, &t), kTemplateOk);
  EXPECT_TRUE(t.extended);
  EXPECT_EQ(t.style, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION);
  EXPECT_EQ(t.point_size, 8);
  EXPECT_EQ(t.weight, 400);
  EXPECT_EQ(t.charset, 1);
  EXPECT_EQ(t.face, u"MS Shell Dlg");
  ASSERT_EQ(t.items.size(), 5u);
  const struct {
    DWORD id;
    std::uint16_t cls;  // 0: a class name
    DWORD style;
  } want[] = {
      {2044, 0x82, WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP},
      {IDOK, 0x80, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP},
      {IDCANCEL, 0x80, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON},
      {1001, 0x81, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | 0x80},
      {1002, 0, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.items[i].id, want[i].id);
    EXPECT_EQ(t.items[i].style, want[i].style);
    if (want[i].cls != 0) {
      EXPECT_TRUE(t.items[i].cls.is_ordinal);
      EXPECT_EQ(t.items[i].cls.ordinal, want[i].cls);
    } else {
      EXPECT_EQ(t.items[i].cls.name, u"Button");
    }
  }
  EXPECT_EQ(t.items[3].x, 7);
  EXPECT_EQ(t.items[3].cy, 12);
  // The classic one under a name: the header, then its single item.
  ASSERT_TRUE(bundle->Find(ResourceKey(RT_DIALOG), ResourceKey(u"PAGE"), &data));
  ASSERT_EQ(ParseDialogTemplate(data, &t), kTemplateOk);
  EXPECT_FALSE(t.extended);
  EXPECT_EQ(t.style, WS_CHILD | DS_SETFONT);
  EXPECT_EQ(t.x, 10);
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_EQ(t.items[0].id, 0xFFFFu);
  // Bytes: the classic header is 18 bytes, then menu, class and title words.
  EXPECT_EQ(data[8], 1);  // item count at byte 8
  EXPECT_EQ(data[18], 0);
  EXPECT_EQ(data[20], 0);

  const struct {
    const char* text;
    const char* error;
  } broken[] = {
      {"1 DIALOG 0, 0, 10\nBEGIN\nEND", "line 2: comma expected"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"open, 1, 0, 0, 1, 1\nEND", "line 3: string not closed"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  SLIDER 1, 0, 0, 1, 1\nEND", "line 3: unknown control SLIDER"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  PUSHBUTTON \"a\", 1, 0, 0, 1, 1\n", "line 4: END expected"},
  };
  for (const auto& b : broken) {
    ResourceSources s;
    EXPECT_FALSE(s.AddDialogScript(b.text, &error)) << b.text;
    EXPECT_EQ(error, b.error) << b.text;
  }
  // A NUL inside a string would end it early in the template.
  const std::string nul("1 DIALOG 0, 0, 10, 10\nCAPTION \"a\0b\"\nBEGIN\nEND", 45);
  ResourceSources with_nul;
  EXPECT_FALSE(with_nul.AddDialogScript(nul, &error));
  EXPECT_EQ(error, "line 2: string holds a NUL character");
}

}  // namespace
}  // namespace zel::ui

#ifndef ZEL_UI_GOLDEN_DIR
#define ZEL_UI_GOLDEN_DIR "."
#endif

namespace zel::ui {
namespace {

TEST_F(ResourcesTest, OwnerDrawnComboStylesCompileToTheirBits) {
  ResourceSources src;
  std::string error;
  ASSERT_TRUE(src.AddDialogScript(R"(
301 DIALOGEX 0, 0, 80, 40
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION
FONT 8, "MS Shell Dlg"
BEGIN
    COMBOBOX 10, 2, 2, 70, 60, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL
    COMBOBOX 11, 2, 16, 70, 60, CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_NOINTEGRALHEIGHT
END
)",
                                  &error))
      << error;
  auto bundle = ResourceBundle::FromBytes(src.Bytes());
  ASSERT_NE(bundle, nullptr);
  HWND dlg = CreateDialogParamW(bundle.get(), MAKEINTRESOURCEW(301), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_NE(GetWindowLongPtrW(dlg, GWL_STYLE) & WS_CAPTION, 0);
  const auto style = [&](int id) { return static_cast<DWORD>(GetWindowLongPtrW(GetDlgItem(dlg, id), GWL_STYLE)); };
  EXPECT_EQ(style(10) & 0xFFFu, 0x213u);
  EXPECT_EQ(style(11) & 0xFFFu, 0x423u);
  DestroyWindow(dlg);
}

TEST_F(ResourcesTest, CompiledDialogDrawsAsItsGoldenImage) {
  ResourceSources src;
  std::string error;
  ASSERT_TRUE(src.AddDialogScript(R"(
300 DIALOGEX 0, 0, 60, 30
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION
CAPTION "Ab"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Hi", 100, 2, 2, 20, 8
    DEFPUSHBUTTON "OK", IDOK, 30, 16, 26, 12
END
)",
                                  &error))
      << error;
  auto bundle = ResourceBundle::FromBytes(src.Bytes());
  ASSERT_NE(bundle, nullptr);
  HWND dlg = CreateDialogParamW(bundle.get(), MAKEINTRESOURCEW(300), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  PumpUntilIdle();
  Surface s;
  ASSERT_TRUE(ComposeWindow(dlg, &s));
  // Base units 6 x 11: client 90 x 41, dialog frame 3 and caption 19.
  ASSERT_EQ(s.width(), 96);
  ASSERT_EQ(s.height(), 66);
  auto sys = [](int i) { return PixelFromColor(GetSysColor(i)); };
  EXPECT_EQ(s.At(0, 0), sys(COLOR_WINDOWFRAME));
  EXPECT_EQ(s.At(1, 1), sys(COLOR_BTNFACE));
  EXPECT_EQ(s.At(4, 10), sys(COLOR_ACTIVECAPTION));
  EXPECT_EQ(s.At(30, 40), sys(COLOR_BTNFACE));  // client background
  // "Hi" at (3, 3) of the client (window 6, 25): the H's box from (7, 26).
  EXPECT_EQ(s.At(6, 25), sys(COLOR_BTNFACE));
  EXPECT_EQ(s.At(7, 26), sys(COLOR_BTNTEXT));
  // The button's frame at client (45, 22), window (48, 44); 39 x 17.
  EXPECT_EQ(s.At(48, 44), sys(COLOR_WINDOWFRAME));
  EXPECT_EQ(s.At(48 + 38, 44 + 16), sys(COLOR_WINDOWFRAME));
  // The default button's second frame inside the first.
  EXPECT_EQ(s.At(49, 45), sys(COLOR_WINDOWFRAME));
  EXPECT_EQ(s.At(50, 46), sys(COLOR_BTNFACE));
  const std::string golden = (zel::test::SourceDir() / ZEL_UI_GOLDEN_DIR).string() + "/dialog_sample.png";
  if (const char* u = std::getenv("ZEL_UPDATE_GOLDEN"); u != nullptr && std::string(u) == "1") DumpPng(s, golden);
  const auto diff = (root_.path() / "dialog_sample.diff.png").string();
  EXPECT_TRUE(CompareWithGolden(s, golden, diff).Matches()) << diff;
  DestroyWindow(dlg);
}

}  // namespace
}  // namespace zel::ui
