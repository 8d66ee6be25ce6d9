// The paper-set file read into the media set model: small files of each
// shape, the language of the set names, the lookups and the additions.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"
#include "tools/mediaselector/media/media_set.h"

namespace {

namespace fs = std::filesystem;
using zel::uikit::CLocale;

class MediaSetFile : public ::testing::Test {
 protected:
  std::unique_ptr<CMediaSet> Read(const std::string& xml, const CLocale& locale = CLocale(u"en", u"US", u"")) {
    zel::test::WriteFile(folder_ / kMediaSetFile, xml);
    return std::make_unique<CMediaSet>(folder_, locale);
  }
  zel::test::StagedRoot root_;  // the installation's media property file and common strings
  fs::path folder_ = root_.path() / "tool";
};

std::string Set(int id, const std::string& groups, const std::string& name = "<set_name><_en>E</_en><_ja>J</_ja></set_name>") {
  return "<media_set id=\"" + std::to_string(id) + "\">" + name + groups + "</media_set>";
}

TEST_F(MediaSetFile, FilesThatLoadAndFilesThatDoNot) {
  const std::string name = "<set_name><_en>E</_en><_ja>J</_ja></set_name>";
  struct Case {
    const char* what;
    std::string xml;
    bool loaded;
  };
  const Case cases[] = {
      {"empty document element", "<table/>", true},
      {"any document element name", "<x><roll id=\"0\"><media_id>0</media_id></roll></x>", true},
      {"a set without id", "<t><media_set>" + name + "</media_set></t>", false},
      {"a set with an empty id", "<t><media_set id=\"\">" + name + "</media_set></t>", false},
      {"a set without name", "<t><media_set id=\"0\"/></t>", false},
      {"a name without the language", "<t><media_set id=\"0\"><set_name><_ja>J</_ja></set_name></media_set></t>",
       false},
      {"a group without id", "<t>" + Set(0, "<media_group><media_id>0</media_id></media_group>") + "</t>", false},
      {"a roll without id", "<t><roll><media_id>0</media_id></roll></t>", false},
      {"not well-formed", "<t><media_set id=\"0\">", false},
      {"no document element", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.xml)->IsLoaded(), c.loaded);
  }
  fs::remove(folder_ / kMediaSetFile);
  EXPECT_FALSE(CMediaSet(folder_, CLocale(u"en", u"", u"")).IsLoaded());
  EXPECT_FALSE(CMediaSet(fs::path(), CLocale(u"en", u"", u"")).IsLoaded());
}

TEST_F(MediaSetFile, AnEmptyDocumentHasNoSetsAndNoRolls) {
  auto m = Read("<table></table>");
  ASSERT_TRUE(m->IsLoaded());
  EXPECT_TRUE(m->Sets().empty());
  EXPECT_TRUE(m->Rolls().empty());
  EXPECT_THROW(m->IsMediaInRoll(0, 0), int);
}

TEST_F(MediaSetFile, SetNamesInTheLanguageOfTheLocale) {
  const std::string xml = "<t>" + Set(0, "", "<set_name><_en>Photo</_en><_ja>写真</_ja></set_name>") + "</t>";
  struct Case {
    CLocale locale;
    std::int32_t language;
    std::u16string name;
  };
  const Case cases[] = {
      {CLocale(u"ja", u"JP", u""), kLanguageJapanese, u"写真"},
      {CLocale(u"JA", u"", u""), kLanguageJapanese, u"写真"},
      {CLocale(u"en", u"US", u""), kLanguageEnglish, u"Photo"},
      {CLocale(u"de", u"DE", u""), kLanguageEnglish, u"Photo"},
      {CLocale(u"", u"", u""), kLanguageEnglish, u"Photo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zel::ToUtf8(c.locale.GetLanguage()));
    auto m = Read(xml, c.locale);
    ASSERT_TRUE(m->IsLoaded());
    EXPECT_EQ(m->Language(), c.language);
    EXPECT_EQ(m->GetSetName(0), c.name);
  }
}

TEST_F(MediaSetFile, EntriesPastTheEndOfAGroupAreMinusOneAndNoName) {
  auto m = Read("<t>" +
                Set(0, "<media_group id=\"0\"><media_id>0</media_id></media_group>"
                       "<media_group id=\"3\"><media_id>0</media_id><media_id>16</media_id><media_id>32</media_id>"
                       "</media_group>") +
                "</t>");
  ASSERT_TRUE(m->IsLoaded());
  struct Case {
    std::size_t index;
    std::int32_t id;
    std::u16string name;  // the installation's common strings
  };
  const Case cases[] = {{0, 0, u"Glossy"}, {1, 16, u"Luster"}, {2, 32, u"Matte"}, {3, -1, u""}, {5, -1, u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(m->GetMediaID(0, 3, c.index), c.id);
    EXPECT_EQ(m->GetMediaName(0, 3, c.index), c.name);
  }
}

TEST_F(MediaSetFile, UnknownSetsGroupsAndRollsRaiseTheLookupError) {
  auto m = Read("<t>" + Set(0, "<media_group id=\"0\"><media_id>0</media_id></media_group>") +
                "<roll id=\"1\"><media_id>16</media_id></roll></t>");
  ASSERT_TRUE(m->IsLoaded());
  auto code = [](auto&& f) {
    try {
      f();
    } catch (int e) {
      return e;
    }
    return 0;
  };
  EXPECT_EQ(code([&] { m->GetSetName(1); }), -1004);
  EXPECT_EQ(code([&] { m->GetMediaID(0, 1, 0); }), -1004);
  EXPECT_EQ(code([&] { m->GetMediaName(2, 0, 0); }), -1004);
  EXPECT_EQ(code([&] { m->AddGroup(7); }), -1004);
  EXPECT_EQ(code([&] { m->IsMediaInRoll(0, 16); }), -1004);
  EXPECT_TRUE(m->IsMediaInRoll(1, 16));
  EXPECT_FALSE(m->IsMediaInRoll(1, 0));
}

TEST_F(MediaSetFile, AddedSetsFollowTheLargestIDAndTheirGroupsCountUp) {
  std::string xml = "<t>";
  for (int id : {0, 1, 2, 3, 4}) xml += Set(id, "");
  auto m = Read(xml + "</t>");
  ASSERT_TRUE(m->IsLoaded());
  const std::int32_t added = m->AddSet(u"Current");
  EXPECT_EQ(added, 5);
  for (std::int32_t g : {0, 1, 2, 3}) EXPECT_EQ(m->AddGroup(added), g);
  EXPECT_EQ(m->GetSetName(5), u"Current");
  EXPECT_EQ(m->GetMediaID(5, 3, 0), -1);

  auto none = Read("<t/>");
  EXPECT_EQ(none->AddSet(u"First"), 0);
  auto gap = Read("<t>" + Set(7, "") + Set(2, "") + "</t>");
  EXPECT_EQ(gap->AddSet(u"After"), 8);
  // Above the largest ID there is none: the smallest free one.
  auto top = Read("<t>" + Set(0, "") + Set(2147483647, "") + "</t>");
  EXPECT_EQ(top->AddSet(u"Current"), 1);
  EXPECT_EQ(top->GetSetName(1), u"Current");
}

TEST_F(MediaSetFile, NumbersAreReadAsTheirLeadingDecimalDigits) {
  auto m = Read("<t>" +
                Set(0, "<media_group id=\" 2x\"><media_id>abc</media_id><media_id> 48</media_id>"
                       "<media_id>-7zz</media_id><media_id>16.5</media_id></media_group>") +
                "<roll id=\"+1\"><media_id>32 </media_id></roll></t>");
  ASSERT_TRUE(m->IsLoaded());
  EXPECT_EQ(m->GetMediaID(0, 2, 0), 0);
  EXPECT_EQ(m->GetMediaID(0, 2, 1), 48);
  EXPECT_EQ(m->GetMediaID(0, 2, 2), -7);
  EXPECT_EQ(m->GetMediaID(0, 2, 3), 16);
  EXPECT_TRUE(m->IsMediaInRoll(1, 32));
}

TEST_F(MediaSetFile, NestedGroupsAndMediaBelongToTheirSetAndRepeatedRollsKeepTheFirstList) {
  auto m = Read(
      "<t><media_set id=\"0\"><set_name><_en>A</_en></set_name><wrap><media_group id=\"0\"><deeper><media_id>16"
      "</media_id></deeper></media_group></wrap></media_set>"
      "<media_set id=\"1\"><set_name><_en>B</_en></set_name><media_group id=\"0\"><media_id>32</media_id>"
      "</media_group></media_set>"
      "<more><roll id=\"0\"><x><media_id>0</media_id></x></roll></more><roll id=\"0\"><media_id>16</media_id></roll>"
      "</t>");
  ASSERT_TRUE(m->IsLoaded());
  ASSERT_EQ(m->Sets().size(), 2u);
  ASSERT_EQ(m->Sets()[0].groups.size(), 1u);
  EXPECT_EQ(m->Sets()[0].groups[0].media, std::vector<std::int32_t>{16});
  EXPECT_EQ(m->Sets()[1].groups[0].media, std::vector<std::int32_t>{32});
  EXPECT_TRUE(m->IsMediaInRoll(0, 0));
  EXPECT_FALSE(m->IsMediaInRoll(0, 16));
}

TEST_F(MediaSetFile, TheStagedPaperSetFileHoldsWhatTheDialogReliesOn) {
  CMediaSet m(root_.InstallFolder() / "Controller", CLocale(u"en", u"US", u""));
  ASSERT_TRUE(m.IsLoaded());
  ASSERT_FALSE(m.Sets().empty());
  for (std::size_t i = 0; i < m.Sets().size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m.Sets()[i].id, static_cast<std::int32_t>(i));
    EXPECT_FALSE(m.Sets()[i].name.empty());
    for (std::int32_t g : {0, 1, 2, 3}) {
      ASSERT_GE(m.GetMediaID(m.Sets()[i].id, g, 0), 0);
      EXPECT_FALSE(m.GetMediaName(m.Sets()[i].id, g, 0).empty());
    }
  }
  EXPECT_EQ(m.Rolls().count(0), 1u);
  EXPECT_EQ(m.Rolls().count(1), 1u);
}

}  // namespace
