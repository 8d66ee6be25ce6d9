// Shell link descriptors written and read back, field by field.
#include "platform/shell_link.h"

#include <gtest/gtest.h>

#include "testsupport/temp_root.h"

namespace zel {
namespace {

TEST(ShellLink, WrittenFieldsReadBack) {
  test::TempRoot root;
  const auto file = root.path() / "Lab Tools.lnk";
  ShellLink link;
  link.target = "/opt/Norvo/QM-8200/CarePanel";
  link.arguments = "/p:1 \"a b\"";
  link.description = "写真プリンタの保守";
  link.icon = "/opt/Norvo/QM-8200/CarePanel.res";
  link.icon_index = 2;
  ASSERT_TRUE(WriteShellLink(file, link));
  EXPECT_EQ(test::ReadFile(file),
            "Target=/opt/Norvo/QM-8200/CarePanel\nArguments=/p:1 \"a b\"\nDescription=写真プリンタの保守\n"
            "Icon=/opt/Norvo/QM-8200/CarePanel.res\nIconIndex=2\n");
  ShellLink back;
  ASSERT_TRUE(ReadShellLink(file, &back));
  EXPECT_EQ(back.target, link.target);
  EXPECT_EQ(back.arguments, link.arguments);
  EXPECT_EQ(back.description, link.description);
  EXPECT_EQ(back.icon, link.icon);
  EXPECT_EQ(back.icon_index, link.icon_index);
  EXPECT_FALSE(back.url);
}

TEST(ShellLink, RefusedAndOddInput) {
  test::TempRoot root;
  ShellLink bad;
  bad.target = "a\nURL=http://elsewhere";
  EXPECT_FALSE(WriteShellLink(root.path() / "bad.lnk", bad));
  EXPECT_FALSE(std::filesystem::exists(root.path() / "bad.lnk"));
  struct Case {
    std::string bytes;
    bool ok;
    std::optional<std::string> target;
    std::optional<int> index;
  } cases[] = {
      {"Target=a\r\nTarget=b\r\n", true, "b", std::nullopt},
      {"noise\nIconIndex=x\nTarget=\n", true, "", std::nullopt},
      {"IconIndex=-3", true, std::nullopt, -3},
      {std::string("Target=a\0b", 10), false, std::nullopt, std::nullopt},
      {"", true, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    ShellLink l;
    EXPECT_EQ(ParseShellLink(c.bytes, &l), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(l.target, c.target);
    EXPECT_EQ(l.icon_index, c.index);
  }
  EXPECT_FALSE(ReadShellLink(root.path() / "missing.lnk", nullptr));
}

}  // namespace
}  // namespace zel
