#include "platform/shared_file.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <cerrno>
#include <string>

#include "testsupport/temp_root.h"

namespace {

using zel::FileShare;
using zel::FileView;
using zel::SharedFile;

TEST(SharedFile, ShareRulesBetweenHandles) {
  zel::test::TempRoot root;
  const auto path = root.path() / "page.img";
  zel::test::WriteFile(path, "abcdef");
  struct Case {
    FileShare first, second;
    bool second_opens;
  } cases[] = {{FileShare::kNone, FileShare::kNone, false},
               {FileShare::kNone, FileShare::kRead, false},
               {FileShare::kRead, FileShare::kNone, false},
               {FileShare::kRead, FileShare::kRead, true}};
  for (const Case& c : cases) {
    auto a = SharedFile::Open(path, false, c.first);
    ASSERT_TRUE(a);
    int error = 0;
    auto b = SharedFile::Open(path, false, c.second, &error);
    EXPECT_EQ(static_cast<bool>(b), c.second_opens);
    if (!b) {
      EXPECT_EQ(error, EWOULDBLOCK);
    }
  }
  // Released with the handle.
  { auto a = SharedFile::Open(path, false, FileShare::kNone); }
  EXPECT_TRUE(SharedFile::Open(path, true, FileShare::kNone));
  int error = 0;
  EXPECT_FALSE(SharedFile::Open(root.path() / "missing.img", false, FileShare::kRead, &error));
  EXPECT_EQ(error, ENOENT);
}

TEST(SharedFile, ViewOfTheWholeFile) {
  zel::test::TempRoot root;
  const auto path = root.path() / "page.img";
  zel::test::WriteFile(path, "0123456789");
  auto file = SharedFile::Open(path, false, FileShare::kNone);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 10);
  auto view = FileView::Map(*file);
  ASSERT_TRUE(view);
  file.reset();  // the view outlives the handle
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view->data()), view->size()), "0123456789");
  // An empty file has no view.
  zel::test::WriteFile(root.path() / "empty.img", "");
  auto empty = SharedFile::Open(root.path() / "empty.img", false, FileShare::kRead);
  ASSERT_TRUE(empty);
  EXPECT_FALSE(FileView::Map(*empty));
}

}  // namespace
