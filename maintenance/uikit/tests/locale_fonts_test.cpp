// Locales, the OS code and resource fonts over the fixture file.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "maintenance/uikit/fonts.h"
#include "maintenance/uikit/locale.h"
#include "maintenance/uikit/tests/uikit_fixture.h"
#include "platform/os_version.h"
#include "platform/registry.h"
#include "platform/ui/classlib/dialog_object.h"
#include "platform/ui/window/messages.h"

namespace zel::uikit::test {
namespace {

// Blanks at both ends go, including the tab and the ideographic space U+3000. The language is then
// put in lower case and the country in upper case, while the region keeps its case.
TEST(Locale, ValuesAreTrimmedAndCased) {
  const CLocale a(u" JA ", u"jp", u"\tEU \u3000");
  EXPECT_EQ(a.GetLanguage(), u"ja");
  EXPECT_EQ(a.GetCountry(), u"JP");
  EXPECT_EQ(a.GetRegion(), u"EU");
  const CLocale b(u"", u"", u"");
  EXPECT_EQ(b.GetLanguage(), u"");
  EXPECT_EQ(b.GetCountry(), u"");
  const CLocale c(u"Ä", u"é", u"eu");  // only ASCII letters change case
  EXPECT_EQ(c.GetLanguage(), u"Ä");
  EXPECT_EQ(c.GetCountry(), u"é");
  EXPECT_EQ(c.GetRegion(), u"eu");
}

TEST(Locale, TheDefaultComesFromTheUsersLocale) {
  zel::test::TempRoot root;
  // Built before the test writes a Locale value, so en and US are the fallback.
  const CLocale plain;
  EXPECT_EQ(plain.GetLanguage(), u"en");
  EXPECT_EQ(plain.GetCountry(), u"US");
  const std::u16string_view intl = u"Control Panel\\International";
  const struct {
    const char16_t* lcid;
    const char16_t* language;
    const char16_t* country;
  } cases[] = {{u"00000407", u"de", u"DE"}, {u"00000411", u"ja", u"JP"}, {u"00000804", u"zh", u"CN"},
               {u"0000041f", u"tr", u"TR"}, {u"00000419", u"en", u"US"}};
  ASSERT_EQ(RegCreateKey(RegHive::CurrentUser, intl), RegResult::Ok);
  // A new CLocale is built after each write, which shows that the constructor reads the value
  // anew. The last LCID gives the same en and US as no value at all.
  for (const auto& c : cases) {
    ASSERT_EQ(RegSetValue(RegHive::CurrentUser, intl, u"Locale", RegValue::String(c.lcid)), RegResult::Ok);
    const CLocale l;
    EXPECT_EQ(l.GetLanguage(), c.language) << ToUtf8(c.lcid);
    EXPECT_EQ(l.GetCountry(), c.country) << ToUtf8(c.lcid);
    EXPECT_EQ(l.GetRegion(), u"");
  }
}

TEST(Locale, OsCodesFollowTheVersion) {
  // On platform 1 just the low word of the build counts: 0x10000 + 2221 is above 2222 as a whole
  // number, but its low word 2221 is below it, so the code is 0 and not 1.
  const struct {
    OsVersion v;
    int code;
  } cases[] = {
      {{6, 1, 7601, 2}, 5}, {{5, 1, 2600, 2}, 5}, {{5, 0, 2195, 2}, 4}, {{4, 0, 1381, 2}, 3},
      {{4, 10, 2222, 1}, 1}, {{4, 10, 0x10000 + 2221, 1}, 0}, {{4, 90, 3000, 1}, 2}, {{4, 0, 950, 1}, 0},
      {{4, 3, 0, 1}, 0},    {{3, 1, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SetOsVersion(c.v);
    EXPECT_EQ(GetOsCode(), c.code) << c.v.major << "." << c.v.minor << " " << c.v.build << " " << c.v.platform;
  }
  // The version set above outlives the loop, so it is reset for later tests; the default gives
  // code 5.
  ResetOsVersion();
  EXPECT_EQ(GetOsCode(), 5);
}

using Fonts = ResourceTest;

// Returns the handle the window uses without passing on ownership; null means that no font was
// set.
ui::HFONT FontOf(ui::HWND w) { return reinterpret_cast<ui::HFONT>(ui::SendMessageW(w, ui::WM_GETFONT, 0, 0)); }

TEST_F(Fonts, StylesSizesAndFacesComeFromTheKeys) {
  const struct {
    const char16_t* text;
    int height, weight, italic, underline;
  } cases[] = {
      {u"BtnHelp", -14, 700, 1, 1},        {u"StyleItalic", -14, 400, 1, 0},
      {u"StyleUnderline", -14, 400, 0, 0}, {u"StyleBold", 0, 400, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    // The string view makes this a comparison of contents, not of pointers. BtnHelp is already in
    // the fixture; the other windows are made here.
    ui::HWND w = c.text == std::u16string_view(u"BtnHelp") ? help_ : Make(c.text, ui::WS_CHILD, dialog_, 0, 0, 9, 9);
    // The call both returns the description and sets the font on the window, so the handle read
    // back below must carry the same height.
    const ui::LOGFONTW f = ApplyResourceFont(w);
    EXPECT_EQ(f.lfHeight, c.height);
    EXPECT_EQ(f.lfWeight, c.weight);
    EXPECT_EQ(f.lfItalic, c.italic);
    EXPECT_EQ(f.lfUnderline, c.underline);
    EXPECT_EQ(std::u16string(f.lfFaceName), u"Arial");
    EXPECT_EQ(f.lfCharSet, ui::DEFAULT_CHARSET);
    EXPECT_EQ(f.lfOutPrecision, ui::OUT_TT_ONLY_PRECIS);
    ASSERT_NE(FontOf(w), nullptr);
    ui::LOGFONTW set{};
    ui::GetObjectW(FontOf(w), sizeof set, &set);
    EXPECT_EQ(set.lfHeight, c.height);
  }
  // In English the value is "bold , underline", whose words do not match as
  // they stand; elsewhere "BOLD,x".
  ASSERT_TRUE(Load(CLocale(u"fr", u"", u"")));
  // BOLD matches in upper case too and the unknown x is passed over, which gives 700 and no
  // underline.
  const ui::LOGFONTW bold = ApplyResourceFont(Make(u"StyleBold", ui::WS_CHILD, dialog_, 0, 0, 9, 9));
  EXPECT_EQ(bold.lfWeight, 700);
  EXPECT_EQ(bold.lfUnderline, 0);
}

TEST_F(Fonts, ControlsWithOneFontShareOneHandle) {
  ui::HWND other = Make(u"LblOther", ui::WS_CHILD, page_, 0, 0, 9, 9);
  const ui::LOGFONTW a = ApplyResourceFont(info_);
  ApplyResourceFont(other);
  EXPECT_EQ(a.lfHeight, -14);  // from the dialog's key
  // Equal descriptions get one handle, so neither window owns its font: deleting it for one would
  // take it from the other. help_ is bold, italic and underlined, hence its different handle.
  EXPECT_EQ(FontOf(info_), FontOf(other));
  ApplyResourceFont(help_);
  EXPECT_NE(FontOf(info_), FontOf(help_));
}

TEST_F(Fonts, ADialogStartsFromItsOwnFontAControlFromItsParents) {
  ui::LOGFONTW own{};
  own.lfHeight = -20;
  own.lfWeight = 700;
  own.lfItalic = 1;
  U16Copy(own.lfFaceName, ui::LF_FACESIZE, u"Dialog Face");
  ui::HFONT dialog_font = ui::CreateFontIndirectW(&own);
  ui::SendMessageW(dialog_, ui::WM_SETFONT, reinterpret_cast<ui::WPARAM>(dialog_font), 0);

  // Not a dialog object: no parent, so the system font is the base.
  const ui::LOGFONTW plain = ApplyResourceFont(dialog_);
  EXPECT_EQ(plain.lfItalic, 0);
  // The call above replaced the dialog's font, so it is set again to give both runs the same
  // start.
  ui::SendMessageW(dialog_, ui::WM_SETFONT, reinterpret_cast<ui::WPARAM>(dialog_font), 0);
  ui::CDialog object;
  // With a CDialog attached, the window starts from its own font: the key overrides height and
  // face with -14 and Arial, while weight 700 and italic remain.
  ASSERT_TRUE(object.Attach(dialog_));
  const ui::LOGFONTW as_dialog = ApplyResourceFont(dialog_);
  // dialog_ is used again below, so the object lets go of the handle before its own end.
  object.Detach();
  EXPECT_EQ(as_dialog.lfHeight, -14);
  EXPECT_EQ(as_dialog.lfWeight, 700);
  EXPECT_EQ(as_dialog.lfItalic, 1);
  EXPECT_EQ(std::u16string(as_dialog.lfFaceName), u"Arial");

  // A control with no face or size anywhere keeps its parent's.
  ASSERT_FALSE(Resources().Load(ToUtf16(folder_.string()), u"Absent", CLocale(u"en", u"", u"")));
  ui::SendMessageW(dialog_, ui::WM_SETFONT, reinterpret_cast<ui::WPARAM>(dialog_font), 0);
  const ui::LOGFONTW kept = ApplyResourceFont(help_);
  EXPECT_EQ(kept.lfHeight, -20);
  EXPECT_EQ(std::u16string(kept.lfFaceName), u"Dialog Face");
  ui::DeleteObject(dialog_font);
}

TEST(FontStocker, AFailedCreationIsAnsweredFromTheCache) {
  int calls = 0;
  CFontStocker failing([&calls](const ui::LOGFONTW&) {
    ++calls;
    return static_cast<ui::HFONT>(nullptr);
  });
  ui::LOGFONTW f{};
  f.lfHeight = -12;
  // A null result is stored like a handle, so the same description is not tried again by this
  // stock. Another face name makes another description, hence the second call.
  EXPECT_EQ(failing.GetFont(f), nullptr);
  EXPECT_EQ(failing.GetFont(f), nullptr);
  EXPECT_EQ(calls, 1);
  f.lfFaceName[0] = u'A';
  failing.GetFont(f);
  EXPECT_EQ(calls, 2);

  CFontStocker real;
  ui::LOGFONTW g{};
  g.lfHeight = -12;
  const ui::HFONT h = real.GetFont(g);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(real.GetFont(g), h);
  g.lfItalic = 1;
  EXPECT_NE(real.GetFont(g), h);
}

// Dialogs of several threads take their fonts from one stock: every thread
// gets the one handle of a description, made once.
TEST(FontStocker, ThreadsShareOneHandleADescription) {
  std::atomic<int> calls{0};
  CFontStocker stock([&calls](const ui::LOGFONTW& f) {
    ++calls;
    return ui::CreateFontIndirectW(&f);
  });
  constexpr int kThreads = 8, kSizes = 64;
  std::vector<std::vector<ui::HFONT>> got(kThreads, std::vector<ui::HFONT>(kSizes));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kSizes; ++i) {
        // 7 and 64 share no factor, so each thread meets all 64 sizes once, from a start of its
        // own: thread 0 asks for 0, 7, 14 and thread 1 for 1, 8, 15. A thread writes just its own
        // row of got, which needs no lock.
        const int size = (i * 7 + t) % kSizes;
        ui::LOGFONTW f{};
        // Heights run from -1 to -64; the extra 1 avoids 0, which would ask for a default height.
        f.lfHeight = -size - 1;
        got[t][size] = stock.GetFont(f);
      }
    });
  for (std::thread& t : threads) t.join();
  // 8 threads with 64 requests each make 512 calls to GetFont but 64 creations, even where two
  // threads ask for a new size together.
  EXPECT_EQ(calls.load(), kSizes);
  std::set<ui::HFONT> handles;
  for (int size = 0; size < kSizes; ++size) {
    ASSERT_NE(got[0][size], nullptr) << size;
    handles.insert(got[0][size]);
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(got[t][size], got[0][size]) << t << " " << size;
  }
  EXPECT_EQ(handles.size(), std::size_t(kSizes));
}

}  // namespace
}  // namespace zel::uikit::test
