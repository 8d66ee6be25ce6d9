/*
 * Pins down how CXMLAccess loads, searches, changes and saves a document. Most tests pass a
 * literal to the fixture's Load, which writes it to a temporary file and loads that into the
 * shared xml_, then look up nodes and compare their text. The error behaviour depends on state:
 * before any load, operations throw CXMLAccessError, while after a failed load they return empty
 * results. Null nodes are refused with a thrown int, except when an attribute is read.
 */
#include "common/xml_access.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

class XmlAccess : public ::testing::Test {
 protected:
  void Load(const std::string& text) {
    path_ = root_.path() / "doc.xml";
    zel::test::WriteFile(path_, text);
    ASSERT_TRUE(xml_.LoadDocument(U(path_)));
  }
  zel::test::TempRoot root_;
  fs::path path_;
  CXMLAccess xml_;
};

TEST_F(XmlAccess, MissingOrBrokenFileLoadsNothing) {
  EXPECT_FALSE(xml_.LoadDocument(U(root_.path() / "none.xml")));
  // After a failed load the object counts as used but empty: lookups give no list and creation
  // gives a null node, without throwing.
  EXPECT_FALSE(xml_.GetElementsByTagName(u"a").has_value());
  EXPECT_FALSE(xml_.CreateElement(u"a"));

  zel::test::WriteFile(root_.path() / "bad.xml", "<root><a></root>");
  // The a element is never closed, so the text is not well formed and no part of it may become
  // visible.
  CXMLAccess other;
  EXPECT_FALSE(other.LoadDocument(U(root_.path() / "bad.xml")));
  EXPECT_FALSE(other.GetElementsByTagName(u"a").has_value());
}

TEST_F(XmlAccess, OperationsBeforeLoadAreDocumentErrors) {
  // Nothing has been loaded or tried yet, which is treated as a misuse and throws, unlike the
  // state after a failed load.
  EXPECT_THROW(xml_.GetElementsByTagName(u"a"), CXMLAccessError);
  EXPECT_THROW(xml_.CreateElement(u"a"), CXMLAccessError);
}

TEST_F(XmlAccess, ElementsByTagNameAtAnyDepthButNotTheRoot) {
  // The root is itself named a and must not be counted, so three matches remain. The ids follow
  // document order, with the nested 2 before the later sibling 3.
  Load("<a><a id='1'><b><a id='2'/></b></a><c/><a id='3'/></a>");
  auto list = xml_.GetElementsByTagName(u"a");
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ(xml_.GetAttributeText((*list)[0], u"id"), u"1");
  EXPECT_EQ(xml_.GetAttributeText((*list)[1], u"id"), u"2");
  EXPECT_EQ(xml_.GetAttributeText((*list)[2], u"id"), u"3");
  auto none = xml_.GetElementsByTagName(u"zz");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

TEST_F(XmlAccess, FindChildSkipsCommentsTakesFirstAndOnlyDirectChildren) {
  Load("<r><p><!-- x --><!-- y --><k v='1'/><k v='2'/><q><deep/></q></p><p/></r>");
  XmlNode p = xml_.GetElementsByTagName(u"p")->front();
  XmlNode k = xml_.FindChildElement(p, u"k");
  EXPECT_EQ(xml_.GetAttributeText(k, u"v"), u"1");
  // The deep element lies two levels below p, and this search looks at direct children only.
  EXPECT_FALSE(xml_.FindChildElement(p, u"deep"));
  EXPECT_FALSE(xml_.FindChildElement(p, u"K"));  // exact case
  XmlNode empty = xml_.GetElementsByTagName(u"p")->at(1);
  EXPECT_FALSE(xml_.FindChildElement(empty, u"k"));
  // A null parent throws a plain int, not CXMLAccessError, so callers need a separate handler for
  // it.
  EXPECT_THROW(xml_.FindChildElement(XmlNode(), u"k"), int);
}

TEST_F(XmlAccess, AttributesAbsentOrEmptyGiveEmptyText) {
  Load("<r><e a='' b='x&amp;y'/></r>");
  XmlNode e = xml_.GetElementsByTagName(u"e")->front();
  EXPECT_EQ(xml_.GetAttributeText(e, u"a"), u"");
  EXPECT_EQ(xml_.GetAttributeText(e, u"zz"), u"");
  EXPECT_EQ(xml_.GetAttributeText(e, u"b"), u"x&y");
  // Unlike the child and text lookups, reading an attribute of a null node does not throw, so the
  // result of a failed search can be passed straight in.
  EXPECT_EQ(xml_.GetAttributeText(XmlNode(), u"b"), u"");
}

TEST_F(XmlAccess, NodeTextRunsAllDescendantTextTogether) {
  Load("<r><t>ab<i>cd<j>ef</j></i><!-- no -->gh<![CDATA[ij]]></t><n> 42 </n></r>");
  // The pieces ab, cd, ef, gh and ij join in document order. The CDATA section counts as text, the
  // comment does not.
  EXPECT_EQ(xml_.GetNodeValueText(xml_.GetElementsByTagName(u"t")->front()), u"abcdefghij");
  EXPECT_EQ(xml_.GetNodeValueText(xml_.GetElementsByTagName(u"n")->front()), u" 42 ");
  EXPECT_THROW(xml_.GetNodeValueText(XmlNode()), int);
}

TEST_F(XmlAccess, CreateAndSetChangeTheDocumentInMemory) {
  Load("<r><old>x<b>y</b></old></r>");
  XmlNode e = xml_.CreateElement(u"neu");
  ASSERT_TRUE(e);
  EXPECT_TRUE(xml_.SetNodeValueText(e, u"Grüße"));
  // No separate insert step is needed: CreateElement has already placed the element in the
  // document, so a search finds it.
  EXPECT_EQ(xml_.GetNodeValueText(xml_.GetElementsByTagName(u"neu")->front()), u"Grüße");
  XmlNode old = xml_.GetElementsByTagName(u"old")->front();
  EXPECT_TRUE(xml_.SetNodeValueText(old, u"z"));
  EXPECT_EQ(xml_.GetNodeValueText(old), u"z");
  // Setting the text replaces the whole content of old, so its child b is gone from the document
  // too.
  EXPECT_TRUE(xml_.GetElementsByTagName(u"b")->empty());
  EXPECT_THROW(xml_.SetNodeValueText(XmlNode(), u"z"), int);
}

TEST_F(XmlAccess, Utf16FileAndNonAsciiText) {
  path_ = root_.path() / "wide.xml";
  std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><n>Matt-Fotopapier ÄÖÜ</n></r>";
  // The mark announces little-endian UTF-16, so each unit follows with its low byte first: Ä,
  // U+00C4, becomes C4 00.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  zel::test::WriteFile(path_, bytes);
  ASSERT_TRUE(xml_.LoadDocument(U(path_)));
  EXPECT_EQ(xml_.GetNodeValueText(xml_.GetElementsByTagName(u"n")->front()), u"Matt-Fotopapier ÄÖÜ");
}

}  // namespace

namespace {

// Names of any length and script find their elements and attributes; a
// name that only begins like one finds nothing.
TEST_F(XmlAccess, NamesOfAnyLengthAndScript) {
  const std::string long_name(80, 'n');
  Load("<r><Größe Maß=\"1\"/><" + long_name + " " + long_name + "=\"2\"/><n a=\"3\"/></r>");
  const std::u16string wide_long = zel::ToUtf16(long_name);
  for (const std::u16string& name : {std::u16string(u"Größe"), wide_long, std::u16string(u"n")}) {
    SCOPED_TRACE(zel::ToUtf8(name));
    auto found = xml_.GetElementsByTagName(name);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(xml_.FindChildElement(xml_.SelectNode(u"/r"), name), found->front());
  }
  const XmlNode top = xml_.SelectNode(u"/r");
  EXPECT_EQ(xml_.GetAttributeText(xml_.FindChildElement(top, u"Größe"), u"Maß"), u"1");
  EXPECT_EQ(xml_.GetAttributeText(xml_.FindChildElement(top, wide_long), wide_long), u"2");
  EXPECT_EQ(xml_.GetAttributeText(xml_.FindChildElement(top, u"n"), u"a"), u"3");
  // A 63-character beginning of the 80-character name must not match, which shows that names are
  // compared in full length.
  EXPECT_TRUE(xml_.GetElementsByTagName(wide_long.substr(0, 63))->empty());
  // The name has an embedded null and a length of 3. It must not be cut to n at the null, or it
  // would find the n element.
  EXPECT_FALSE(xml_.FindChildElement(top, std::u16string(u"n\0x", 3)));
  EXPECT_EQ(xml_.GetAttributeText(xml_.FindChildElement(top, u"n"), std::u16string(u"a\0", 2)), u"3");
}

TEST(XmlAccessText, LoadsFromTextAsFromAFile) {
  CXMLAccess xml;
  // The text is UTF-16 in memory although its declaration says UTF-8, so the declared encoding
  // must not be applied to it.
  ASSERT_TRUE(xml.LoadDocumentText(u"<?xml version='1.0' encoding='UTF-8'?><r><!-- c --><a>Größe</a></r>"));
  EXPECT_EQ(xml.GetNodeValueText(xml.GetElementsByTagName(u"a")->front()), u"Größe");
  EXPECT_FALSE(xml.LoadDocumentText(u"<r><a></r>"));
  // The failed load also dropped the earlier document, whose a element would otherwise still be
  // found.
  EXPECT_FALSE(xml.GetElementsByTagName(u"a").has_value());
  EXPECT_FALSE(xml.LoadDocumentText(u""));
}

}  // namespace

TEST_F(XmlAccess, SavedDocumentKeepsDeclarationAndNewElements) {
  Load("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<Root><Word>0x10000</Word></Root>\n");
  ASSERT_TRUE(xml_.SetNodeValueText(xml_.CreateElement(u"UserLevel"), u"92"));
  const fs::path out = root_.path() / "saved.xml";
  ASSERT_TRUE(xml_.SaveDocument(U(out)));
  CXMLAccess again;
  ASSERT_TRUE(again.LoadDocument(U(out)));
  auto level = again.GetElementsByTagName(u"UserLevel");
  ASSERT_TRUE(level && level->size() == 1);
  EXPECT_EQ(again.GetNodeValueText(level->front()), u"92");
  EXPECT_NE(zel::test::ReadFile(out).find("standalone=\"yes\""), std::string::npos);
  // A folder that does not exist makes saving return false, while saving an object that never
  // loaded anything throws.
  EXPECT_FALSE(xml_.SaveDocument(U(root_.path() / "no" / "such" / "folder.xml")));
  CXMLAccess empty;
  EXPECT_THROW(empty.SaveDocument(U(out)), CXMLAccessError);
}
