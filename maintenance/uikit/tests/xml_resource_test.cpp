// The resource accessor over a fixture file and a tree of windows.
#include "maintenance/uikit/xml_resource.h"

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "maintenance/uikit/resource_values.h"
#include "maintenance/uikit/tests/uikit_fixture.h"
#include "platform/ui/classlib/wnd.h"

namespace zel::uikit::test {
namespace {

using Accessor = ResourceTest;

TEST_F(Accessor, KeysAndLookupsAnswerAsTheFileSays) {
  EXPECT_EQ(GetResourceKey(help_), u"DialogCleaning.BtnHelp");
  EXPECT_EQ(GetResourceKey(info_), u"DialogCleaning.PageOne.LblInfo");
  EXPECT_EQ(GetResourceKey(dialog_), u"DialogCleaning");
  XmlResAccessor& res = Resources();
  const struct {
    CLocale locale;
    const char16_t* key;
    int kind;
    int index;
    const char16_t* want;
  } cases[] = {
      // "Win" before "Com"; a Com-only key is found.
      {CLocale(u"en", u"US", u""), u"DialogCleaning.BtnHelp", kAttrCaption, 0, u"Help"},
      {CLocale(u"de", u"DE", u""), u"DialogCleaning.BtnHelp", kAttrCaption, 0, u"Help Win"},
      {CLocale(u"ja", u"JP", u""), u"DialogCleaning.BtnHelp", kAttrCaption, 0, u"Herupu"},
      {CLocale(u"ja", u"JP", u""), u"DialogCleaning", kAttrCaption, 0, u"Kurininggu"},
      {CLocale(u"en", u"US", u""), u"DialogCleaning.PageOne.LblInfo", kAttrCaption, 0, u"Info"},
      // The six variants with a region.
      {CLocale(u"en", u"US", u"EU"), u"DialogCleaning.BtnOk", kAttrCaption, 0, u"OK EU US"},
      {CLocale(u"en", u"GB", u"EU"), u"DialogCleaning.BtnOk", kAttrCaption, 0, u"OK EU en"},
      {CLocale(u"fr", u"FR", u"EU"), u"DialogCleaning.BtnOk", kAttrCaption, 0, u"OK EU default"},
      {CLocale(u"en", u"US", u"AS"), u"DialogCleaning.BtnOk", kAttrCaption, 0, u"OK US"},
      {CLocale(u"en", u"US", u""), u"DialogCleaning.BtnOk", kAttrCaption, 0, u"OK US"},
      {CLocale(u"fr", u"FR", u""), u"DialogCleaning.BtnOk", kAttrCaption, 0, u"OK"},
      // Empty text against the missing marker; no os attribute is never found.
      {CLocale(u"en", u"US", u""), u"DialogCleaning.BtnOk", kAttrTooltip, 0, u""},
      {CLocale(u"en", u"US", u""), u"DialogCleaning.BtnOk", kAttrColor, 0, u"RESOURCE_NOT_FOUND"},
      {CLocale(u"en", u"US", u""), u"DialogCleaning.Orphan", kAttrCaption, 0, u"RESOURCE_NOT_FOUND"},
      {CLocale(u"en", u"US", u""), u"Dialog-Missing.Bad Name", kAttrCaption, 0, u"RESOURCE_NOT_FOUND"},
      {CLocale(u"en", u"US", u""), u"Dialog'].x[", kAttrCaption, 0, u"RESOURCE_NOT_FOUND"},
      // Escapes only in display texts; the text of all elements below.
      {CLocale(u"en", u"US", u""), u"DialogCleaning.BtnHelp", kAttrTooltip, 0, u"Line1\r\nLine2"},
      {CLocale(u"en", u"US", u""), u"DialogCleaning.BtnHelp", kAttrSize, 0, u"Line1\\r\\nLine2"},
      {CLocale(u"en", u"US", u""), u"DialogCleaning.BtnOk", kAttrItem, 0, u"First bold end"},
      {CLocale(u"en", u"US", u""), u"DialogCleaning.BtnOk", kAttrItem, 1, u"Second"},
      // Font kinds from the parent key, a caption not.
      {CLocale(u"en", u"US", u""), u"DialogCleaning.PageOne.LblInfo", kAttrFontSize, 0, u"14"},
      {CLocale(u"en", u"US", u""), u"DialogCleaning.PageOne.LblInfo", kAttrFontFace, 0, u"Arial"},
      {CLocale(u"en", u"US", u""), u"DialogCleaning.PageOne", kAttrCaption, 0, u"RESOURCE_NOT_FOUND"},
      {CLocale(u"en", u"US", u""), u"DialogCleaning.PageOne.LblInfo", kAttrFontColor, 0, u"RESOURCE_NOT_FOUND"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Load(c.locale));
    SCOPED_TRACE(ToUtf8(c.key) + " kind " + std::to_string(c.kind) + " " + ToUtf8(c.locale.GetLanguage()) +
                 ToUtf8(c.locale.GetRegion()));
    EXPECT_EQ(res.GetAttribute(c.key, c.kind, c.index), c.want);
  }
}

TEST_F(Accessor, NamedValuesAndPathsFollowTheFolders) {
  XmlResAccessor& res = Resources();
  EXPECT_EQ(res.GetNamedValue(u"DialogCleaning.BtnHelp", u"Caption", 1, 0), u"Help");
  EXPECT_EQ(res.GetXmlPath(), ToUtf16((folder_ / "Maint.xml").string()));
  EXPECT_EQ(res.GetImageFolder(), ToUtf16(folder_.string()) + u"/");
  res.SetImageFolder(u"/opt/img");
  EXPECT_EQ(res.GetImageFolder(), u"/opt/img/");
}

TEST_F(Accessor, AMissingOrBrokenFileLoadsNothing) {
  XmlResAccessor& res = Resources();
  EXPECT_FALSE(res.Load(ToUtf16(folder_.string()), u"Absent", CLocale(u"en", u"", u"")));
  EXPECT_EQ(res.GetAttribute(u"DialogCleaning", kAttrCaption, 0), kResourceNotFound);
  std::ofstream(folder_ / "Broken.xml") << "<Root><DialogCleaning>";
  EXPECT_FALSE(res.Load(ToUtf16(folder_.string()), u"Broken", CLocale(u"en", u"", u"")));
  EXPECT_EQ(res.GetAttribute(u"DialogCleaning", kAttrCaption, 0), kResourceNotFound);
}

TEST_F(Accessor, InitialTextsStayUntilForgottenOrDestroyed) {
  XmlResAccessor& res = Resources();
  EXPECT_EQ(res.GetInitialText(help_), u"BtnHelp");
  ui::SetWindowTextW(help_, u"Help");
  EXPECT_EQ(res.GetInitialText(help_), u"BtnHelp");
  EXPECT_EQ(GetResourceKey(help_), u"DialogCleaning.BtnHelp");
  EXPECT_TRUE(res.ForgetWindow(help_));
  EXPECT_FALSE(res.ForgetWindow(help_));
  EXPECT_EQ(res.GetInitialText(help_), u"Help");

  ui::HWND gone = Make(u"Temporary", ui::WS_CHILD, dialog_, 0, 0, 10, 10);
  EXPECT_EQ(res.GetInitialText(gone), u"Temporary");
  ui::DestroyWindow(gone);
  EXPECT_EQ(res.GetInitialText(info_), u"LblInfo");
  EXPECT_FALSE(res.ForgetWindow(gone));
}

TEST_F(Accessor, ImagePathsRepeatCyclically) {
  std::u16string paths[kImagePathCount];
  Resources().SetImageFolder(u"/img");
  ASSERT_TRUE(GetImagePaths(help_, paths));
  for (int i = 0; i < kImagePathCount; ++i) EXPECT_EQ(paths[i], i % 2 == 0 ? u"/img/n.bmp" : u"/img/h.bmp");
  EXPECT_FALSE(GetImagePaths(page_, paths));
  std::u16string three[3];
  EXPECT_TRUE(GetImagePathsFrom(u"a.png,b.png,c.png,d.png", three, 3));
  EXPECT_EQ(three[2], u"/img/c.png");
  EXPECT_FALSE(GetImagePathsFrom(u"a.png,b.png", three, 3));
}

TEST_F(Accessor, FormatErrorsAndMissingPathsGoToTheLog) {
  XmlResAccessor& res = Resources();
  EXPECT_EQ(res.ReportFormatError(u"DialogCleaning.BtnHelp", kAttrCaptionProp, u"Format error : x"), 0);
  EXPECT_EQ(res.GetText(u"DialogCleaning.Nothing/Caption[attribute::os=\"Com\"]", 1, 1), kResourceNotFound);
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "DialogCleaning.BtnHelp : CaptionProp : Format error : x");
  EXPECT_EQ(lines[1], "DialogCleaning.Nothing/Caption[attribute::os=\"Com\"]");
  res.SetLogFolder(ToUtf16((folder_ / "no" / "such").string()));
  EXPECT_EQ(res.WriteLog(u"x"), XmlLocalizeManager::kLogFailed);
}

std::u16string Hook(const std::u16string& path, const std::u16string& text) { return path + u"=" + text; }

TEST_F(Accessor, TheTextHookSeesThePathWithoutItsCondition) {
  XmlResAccessor& res = Resources();
  res.SetTextHook(&Hook);
  EXPECT_EQ(res.GetAttribute(u"DialogCleaning.BtnHelp", kAttrCaption, 0), u"DialogCleaning/BtnHelp/Caption=Help");
  EXPECT_EQ(res.GetAttribute(u"DialogCleaning.BtnHelp", kAttrColor, 0), u"80C0FF");
  res.SetTextHook(nullptr);
}

TEST_F(Accessor, TooltipsAndTheirStyle) {
  EXPECT_EQ(GetTooltipText(help_), u"Line1\r\nLine2");
  ui::HWND ok = Make(u"BtnOk", ui::WS_CHILD, dialog_, 0, 0, 9, 9);
  EXPECT_EQ(GetTooltipText(ok), u"");
  ASSERT_EQ(ui::CWnd::GetThreadToolTip(), nullptr);
  ApplyTooltipStyle(ok, true);  // "manual"
  EXPECT_EQ(ui::CWnd::GetThreadToolTip(), nullptr);
  ApplyTooltipStyle(help_, false);
  EXPECT_EQ(ui::CWnd::GetThreadToolTip(), nullptr);
  ApplyTooltipStyle(help_, true);
  EXPECT_NE(ui::CWnd::GetThreadToolTip(), nullptr);
}

TEST_F(Accessor, DeeplyNestedTextIsReadWhole) {
  std::string deep = "<Root><D><Caption os=\"Com\"><default>";
  for (int i = 0; i < 5000; ++i) deep += "<x>";
  deep += "in";
  for (int i = 0; i < 5000; ++i) deep += "</x>";
  deep += "</default></Caption></D></Root>";
  std::ofstream(folder_ / "Deep.xml") << deep;
  ASSERT_TRUE(Resources().Load(ToUtf16(folder_.string()), u"Deep", CLocale(u"", u"", u"")));
  EXPECT_EQ(Resources().GetAttribute(u"D", kAttrCaption, 0), u"in");
}

// Paths of any form answer as their six variant expressions do: a path that
// finds nothing answers not found (and logs), one that is no node set or
// does not compile alone is still tried with each variant.
TEST_F(Accessor, PathsOfAnyFormAnswerAsTheirVariants) {
  std::ofstream(folder_ / "Forms.xml")
      << "<Root><A><B n=\"1\"><_en><![CDATA[AB en]]></_en><default>AB</default></B>"
         "<B n=\"2\"><default>AB2</default></B></A>"
         "<C><default>C</default></C><E/></Root>";
  XmlResAccessor& res = Resources();
  ASSERT_TRUE(res.Load(ToUtf16(folder_.string()), u"Forms", CLocale(u"en", u"", u"")));
  const struct {
    const char16_t* path;
    const char16_t* want;
  } cases[] = {
      {u"A.B", u"AB en"},
      {u"A/B[@n='2']", u"AB2"},
      {u"A/B[2]", u"AB2"},
      {u"C", u"C"},
      {u"X | /Root/C", u"C"},
      {u"C|X", u"C"},  // the variant step goes with X; the union holds C itself
      {u"", u"AB en"},  // "/Root//_en" once the variant is joined
      {u"A/", u"AB en"},
      {u"X|C", u"RESOURCE_NOT_FOUND"},
      {u"E", u"RESOURCE_NOT_FOUND"},
      {u"A.X", u"RESOURCE_NOT_FOUND"},
      {u"A/B/@n", u"RESOURCE_NOT_FOUND"},
      {u"A/B[@n='3']", u"RESOURCE_NOT_FOUND"},
      {u"A[", u"RESOURCE_NOT_FOUND"},
      {u"A[B", u"RESOURCE_NOT_FOUND"},
      {u"A or C", u"RESOURCE_NOT_FOUND"},
  };
  for (const auto& c : cases) EXPECT_EQ(res.GetText(c.path, 0, 1), c.want) << ToUtf8(c.path);
  // Every path not found is logged once.
  std::ifstream log(folder_ / "Forms.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "X|C");
  EXPECT_EQ(lines[7], "A or C");
}

TEST_F(Accessor, UnloadAllReleasesEveryDocument) {
  ASSERT_TRUE(XmlResAccessor::GetInstance(3)->Load(ToUtf16(folder_.string()), u"Maint", CLocale(u"en", u"US", u"")));
  ASSERT_TRUE(Resources().Loaded());
  EXPECT_EQ(Resources().GetAttribute(u"DialogCleaning.BtnHelp", kAttrCaption, 0), u"Help");
  XmlResAccessor::UnloadAll();
  EXPECT_FALSE(Resources().Loaded());
  EXPECT_FALSE(XmlResAccessor::GetInstance(3)->Loaded());
  EXPECT_NE(Resources().GetAttribute(u"DialogCleaning.BtnHelp", kAttrCaption, 0), u"Help");
  // A later load works as the first did.
  ASSERT_TRUE(Load(CLocale(u"en", u"US", u"")));
  EXPECT_EQ(Resources().GetAttribute(u"DialogCleaning.BtnHelp", kAttrCaption, 0), u"Help");
}

// A key asked again answers from the document of the moment: of its own
// accessor beside another's, after a load of another file, and on another
// thread.
TEST_F(Accessor, KeysAskedAgainAnswerFromTheirAccessorsDocument) {
  std::ofstream(folder_ / "Other.xml")
      << "<Root><Other><Caption os=\"Com\"><default>O</default></Caption></Other></Root>";
  const std::u16string folder = ToUtf16(folder_.string());
  XmlResAccessor& res = Resources();
  XmlResAccessor& other = *XmlResAccessor::GetInstance(3);
  ASSERT_TRUE(other.Load(folder, u"Other", CLocale(u"en", u"US", u"")));
  const auto ask = [&](XmlResAccessor& from, const char16_t* key) { return from.GetAttribute(key, kAttrCaption, 0); };
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(ask(res, u"DialogCleaning.BtnHelp"), u"Help");
    EXPECT_EQ(ask(other, u"DialogCleaning.BtnHelp"), kResourceNotFound);
    EXPECT_EQ(ask(res, u"Other"), kResourceNotFound);
    EXPECT_EQ(ask(other, u"Other"), u"O");
  }
  ASSERT_TRUE(res.Load(folder, u"Other", CLocale(u"en", u"US", u"")));
  EXPECT_EQ(ask(res, u"Other"), u"O");
  EXPECT_EQ(ask(res, u"DialogCleaning.BtnHelp"), kResourceNotFound);
  ASSERT_TRUE(Load(CLocale(u"en", u"US", u"")));
  EXPECT_EQ(ask(res, u"DialogCleaning.BtnHelp"), u"Help");
  EXPECT_EQ(ask(res, u"Other"), kResourceNotFound);
  other.Load(folder, u"Absent", CLocale(u"en", u"US", u""));
  EXPECT_EQ(ask(other, u"Other"), kResourceNotFound);
  std::thread([&] {
    EXPECT_EQ(ask(res, u"DialogCleaning.BtnHelp"), u"Help");
    EXPECT_EQ(ask(res, u"Other"), kResourceNotFound);
  }).join();
  XmlResAccessor::UnloadAll();
  EXPECT_EQ(ask(res, u"DialogCleaning.BtnHelp"), kResourceNotFound);
}

TEST(AccessorTable, OnlyTenInstances) {
  EXPECT_NE(XmlResAccessor::GetInstance(0), nullptr);
  EXPECT_NE(XmlResAccessor::GetInstance(9), XmlResAccessor::GetInstance(0));
  EXPECT_EQ(XmlResAccessor::GetInstance(10), nullptr);
  EXPECT_EQ(XmlResAccessor::GetInstance(-1), nullptr);
}

TEST(ResourceValues, NumbersColoursAndSplits) {
  for (const char16_t* yes : {u"-12", u"3.5", u"+", u"-", u"0"}) EXPECT_TRUE(IsNumber(yes)) << ToUtf8(yes);
  for (const char16_t* no : {u"", u"1.2.3", u".5", u"1e3", u"1 "}) EXPECT_FALSE(IsNumber(no)) << ToUtf8(no);
  const struct {
    const char16_t* text;
    ui::COLORREF want;
  } colours[] = {
      {u"80C0FF", ui::RGB(128, 192, 255)}, {u"red", 0},           {u"  0x0000ff", ui::RGB(0, 0, 255)},
      {u"-1", ui::RGB(255, 255, 255)},     {u"FF00zz", ui::RGB(0, 0xFF, 0)}, {u"1FFFFFFFF", ui::RGB(255, 255, 255)},
      {u"-1FFFFFFFF", 0},                  {u"", 0},              {u"0x", 0},
  };
  for (const auto& c : colours) EXPECT_EQ(ParseColor(c.text), c.want) << ToUtf8(c.text);

  std::vector<std::u16string> parts;
  EXPECT_EQ(SplitText(u"a,,b,", u',', parts), 4);
  EXPECT_EQ(parts, (std::vector<std::u16string>{u"a", u"", u"b", u""}));
  EXPECT_EQ(SplitText(u"", u'/', parts), 1);
  std::u16string fixed[3];
  EXPECT_TRUE(SplitFixed(u"a,b,c,d", fixed, 3));
  EXPECT_EQ(fixed[2], u"c");
  std::u16string two[3] = {u"x", u"x", u"x"};
  EXPECT_FALSE(SplitFixed(u"p,q", two, 3));
  EXPECT_EQ(two[1], u"q");
  EXPECT_EQ(two[2], u"x");
}

TEST(ResourceValues, PathsAreMadeAbsoluteAndFolded) {
  EXPECT_EQ(NormalizePath(u"/a/b/../c/./d"), u"/a/c/d");
  const std::u16string rel = NormalizePath(u"x/../y");
  EXPECT_EQ(rel, ToUtf16((std::filesystem::current_path() / "y").string()));
  const std::u16string longer(520, u'a');
  EXPECT_EQ(NormalizePath(longer), longer);
}

}  // namespace
}  // namespace zel::uikit::test
