// Element lookups below a given element: every descendant of a name in
// document order, and the first one.
#include <gtest/gtest.h>

#include "common/xml_access.h"

namespace {

class Below : public ::testing::Test {
 protected:
  void SetUp() override {
    // The x elements stand at three places that a lookup could confuse: directly in the first s,
    // nested deeper in it, and beside both under the root. The second s holds only a comment and
    // an empty y.
    ASSERT_TRUE(xml_.LoadDocumentText(
        u"<r><s id='0'><g id='a'><x>1</x><n><x>2</x></n></g><x>3</x></s>"
        u"<s id='1'><!-- none --><y/></s><x>4</x></r>"));
    sets_ = *xml_.GetElementsByTagName(u"s");
    ASSERT_EQ(sets_.size(), 2u);
  }
  CXMLAccess xml_;
  XmlNodeList sets_;
};

TEST_F(Below, AllDescendantsOfANameInDocumentOrderAndNoneOfOtherElements) {
  struct Case {
    int set;
    const char16_t* name;
    std::vector<std::u16string> texts;
  };
  const Case cases[] = {
      {0, u"x", {u"1", u"2", u"3"}},  // nested ones too, not the root's own
      {1, u"x", {}},
      {1, u"y", {u""}},
      {0, u"s", {}},  // the element itself is not below itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.set));
    const auto list = xml_.GetElementsByTagName(sets_[c.set], c.name);
    // A name without matches still gives a list, just an empty one; having no list at all is kept
    // for a null element.
    ASSERT_TRUE(list.has_value());
    std::vector<std::u16string> texts;
    for (const XmlNode& n : *list) texts.push_back(xml_.GetNodeValueText(n));
    EXPECT_EQ(texts, c.texts);
  }
  // The node is copied out of the temporary list, which is gone after this statement.
  const XmlNode group = *xml_.GetElementsByTagName(sets_[0], u"g")->begin();
  // Starting from g, only texts 1 and 2 are below it; 3 is its sibling.
  EXPECT_EQ(xml_.GetElementsByTagName(group, u"x")->size(), 2u);
}

TEST_F(Below, TheFirstDescendantOrNone) {
  EXPECT_EQ(xml_.GetNodeValueText(xml_.GetFirstElementByTagName(sets_[0], u"x")), u"1");
  EXPECT_EQ(xml_.GetAttributeText(xml_.GetFirstElementByTagName(sets_[0], u"g"), u"id"), u"a");
  EXPECT_FALSE(xml_.GetFirstElementByTagName(sets_[1], u"x"));
}

TEST_F(Below, ANullElementHasNoList) {
  EXPECT_FALSE(xml_.GetElementsByTagName(XmlNode(), u"x").has_value());
  EXPECT_FALSE(xml_.GetFirstElementByTagName(XmlNode(), u"x"));
}

}  // namespace
