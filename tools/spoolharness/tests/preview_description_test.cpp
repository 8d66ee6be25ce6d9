// The preview verb's description: its documents, their page files written
// as the job descriptions ask, and the descriptions it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/temp_root.h"
#include "tools/spoolharness/preview_producer.h"

namespace zel::spoolharness {
namespace {

namespace fs = std::filesystem;

// Descriptions and job files are written to a temporary folder and read back through
// ReadPreviewDescription, which either fills the documents and their page files or fails with a
// reason. A good description is checked field by field, then a table of bad ones is checked by the
// reason given.
TEST(PreviewDescription, DocumentsTakeTheirPageFilesGroupingAndFlags) {
  test::TempRoot root;
  const fs::path folder = root.path() / "jobs";
  fs::create_directories(folder);
  // No .spl file exists yet: the jobs only name them, and reading the description has to create
  // them.
  test::WriteFile(folder / "twoup.job", "page = chain a1.spl 1 0 0 0 number 1\npage = chain a2.spl 1 0 0 0 number 1\n");
  test::WriteFile(folder / "poster.job", "poster_division = -1\npage = chain b1.spl 1 0 0 0\n");
  // The number after the job is the grouping and an optional second one the flags: "twoup.job 2"
  // gives grouping 2 and flags 0, "poster.job -4 1" gives -4 and 1.
  test::WriteFile(folder / "job.preview",
                  "# two up, then a poster\ndocument = twoup.job 2\ndocument = poster.job -4 1\nlimit = 30\n");
  PreviewDescription d;
  std::string error;
  ASSERT_TRUE(ReadPreviewDescription(folder / "job.preview", &d, &error)) << error;
  ASSERT_EQ(d.documents.size(), 2u);
  EXPECT_EQ(d.documents[0].grouping, 2);
  EXPECT_EQ(d.documents[0].flags, 0u);
  ASSERT_EQ(d.documents[0].pages.size(), 2u);
  // The job names a bare a2.spl, which must come out as a path in the job's folder.
  EXPECT_EQ(d.documents[0].pages[1], folder / "a2.spl");
  EXPECT_EQ(d.documents[1].grouping, -4);
  EXPECT_EQ(d.documents[1].flags, 1u);
  EXPECT_EQ(d.limit_seconds, 30u);
  for (const char* f : {"a1.spl", "a2.spl", "b1.spl"}) EXPECT_TRUE(fs::exists(folder / f)) << f;
}

TEST(PreviewDescription, RefusesWhatNoPreviewCanShow) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // Zero and 17 in either direction are refused as groupings, while the test above accepts 2 and
  // -4.
  const Case cases[] = {
      {"document = one.job 0\n", "bad grouping"},
      {"document = one.job 17\n", "bad grouping"},
      {"document = one.job -17\n", "bad grouping"},
      {"document = one.job two\n", "bad grouping"},
      {"document = one.job\n", "document is"},
      {"document = one.job 1 -1\n", "bad flags"},
      {"document = missing.job 1\n", "cannot read"},
      {"document = memory.job 1\n", "page files"},
      {"document = empty.job 1\n", "no pages"},
      {"limit = 0\ndocument = one.job 1\n", "bad limit"},
      {"colour = red\n", "unknown key"},
      {"document one.job 1\n", "no \"=\""},
      {"# nothing\n", "no documents"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    test::TempRoot root;
    // This job is valid, so cases naming it can fail only through the description's own text.
    test::WriteFile(root.path() / "one.job", "page = chain p1.spl 1 0 0 0\n");
    // Its page names no .spl file, unlike the chain page above.
    test::WriteFile(root.path() / "memory.job", "page = summary 0 0 0\n");
    test::WriteFile(root.path() / "empty.job", "name = empty\n");
    test::WriteFile(root.path() / "job.preview", c.text);
    PreviewDescription d;
    std::string error;
    EXPECT_FALSE(ReadPreviewDescription(root.path() / "job.preview", &d, &error));
    // Matches a fragment only, so the wording around it may change.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace zel::spoolharness
