// Spooled page data: memory pages, chains of page files, views.
#include <string>

#include <gtest/gtest.h>

#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/tests/page_builder.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::jc {
namespace {

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class PageDataTest : public ::testing::Test {
 protected:
  std::u16string Path(const std::string& name) { return U16((root_.path() / name).string()); }
  void Chain() {
    WritePageFile(root_.path() / "A.spl", test::PagePart(u"B.spl", 100, 0xA));
    WritePageFile(root_.path() / "B.spl", test::PagePart(u"C.spl", 50, 0xB));
    auto c = test::PagePart(u"", 20, 0xC);
    test::PutSummary(c, 0x2, 3, 4);
    WritePageFile(root_.path() / "C.spl", c);
  }
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  JobConContext job_;
};

TEST_F(PageDataTest, ChainOfThreeFiles) {
  Chain();
  for (const bool corrections : {false, true}) {
    job_.job_flags = corrections ? kJfCorrection : 0;
    auto page = PageData::FromFiles(job_, Path("A.spl"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PartCount(), 3u);
    EXPECT_EQ(page->StreamLength(), 170u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(page->PartMapped(i));
    const auto* a = page->Record(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(*a, 0xA);
    EXPECT_TRUE(page->PartMapped(0));
    std::uint8_t* b = page->Record(100 + 10);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(*b, 0xB);
    EXPECT_EQ(page->PartMapped(0), corrections);
    EXPECT_TRUE(page->PartMapped(1));
    EXPECT_EQ(page->Record(110), b);
    EXPECT_EQ(page->Record(149) - b, 39);
    EXPECT_EQ(page->Record(170), nullptr);
    const auto* summary = page->Summary();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary[0], 20);
    EXPECT_EQ(summary[2], 3);
    const auto* head = page->Head();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head[32], 'B');
    EXPECT_EQ(page->PartMapped(2), corrections);
  }
  EXPECT_EQ(job_.error_bits, 0u);
}

TEST_F(PageDataTest, EmptyAndSummaryOnlyPages) {
  WritePageFile(root_.path() / "E.spl", test::PagePart(u"", 0, 0));
  auto file = PageData::FromFiles(job_, Path("E.spl"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->StreamLength(), 0u);
  EXPECT_EQ(file->Record(0), nullptr);
  EXPECT_EQ(file->Summary(), nullptr);

  auto block = test::PagePart(u"", 4, 0);
  test::PutSummary(block, 0x10, 0, 0);
  auto memory = PageData::FromMemory(job_, block.data(), 940);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->StreamLength(), 4u);
  EXPECT_EQ(memory->Summary(), block.data() + 936);
  EXPECT_EQ(memory->Record(0), block.data() + 936);
  EXPECT_EQ(memory->Head(), block.data());
  EXPECT_EQ(PageData::FromMemory(job_, block.data(), 935), nullptr);
}

TEST_F(PageDataTest, RefusedChains) {
  const std::string name31(27, 'n');  // + ".spl" = 31 characters
  WritePageFile(root_.path() / (name31 + ".spl"), test::PagePart(u"", 4, 0));
  EXPECT_NE(PageData::FromFiles(job_, Path(name31 + ".spl")), nullptr);
  EXPECT_EQ(job_.error_bits, 0u);

  std::filesystem::create_directories(root_.path() / "sub");
  WritePageFile(root_.path() / "sub" / "X.spl", test::PagePart(u"", 4, 0));
  WritePageFile(root_.path() / (name31 + "x.spl"), test::PagePart(u"", 4, 0));
  WritePageFile(root_.path() / "short.spl", std::vector<std::uint8_t>(935, 0));
  // A name that would be a drive on the spooler's side, present here.
  WritePageFile(root_.path() / "C:X.spl", test::PagePart(u"", 4, 0));
  struct Case {
    const char* why;
    std::u16string next;  // "" = the first file itself is the case
    std::string first;
  };
  const Case cases[] = {
      {"first name of 32 characters", u"", name31 + "x.spl"},
      {"missing first file", u"", "absent.spl"},
      {"shorter than a head", u"", "short.spl"},
      {"next name with a folder", u"sub/X.spl", "F.spl"},
      {"next name with a backslash", u"sub\\X.spl", "F.spl"},
      {"next name ..", u"..", "F.spl"},
      {"next name .", u".", "F.spl"},
      {"next name with a drive colon", u"C:X.spl", "F.spl"},
      {"chain back to itself", u"F.spl", "F.spl"},
      {"missing next file", u"absent.spl", "F.spl"},
      {"next file shorter than a head", u"short.spl", "F.spl"},
  };
  for (const Case& c : cases) {
    if (!c.next.empty()) WritePageFile(root_.path() / "F.spl", test::PagePart(c.next, 4, 0));
    job_.error_bits = 0;
    EXPECT_EQ(PageData::FromFiles(job_, Path(c.first)), nullptr) << c.why;
    EXPECT_EQ(job_.error_bits, kErrFileOpen) << c.why;
  }
}

TEST_F(PageDataTest, PreviewViewsAreCopyOnWrite) {
  Chain();
  job_.job_flags = kJfPreview;
  {
    auto page = PageData::FromFiles(job_, Path("A.spl"));
    ASSERT_NE(page, nullptr);
    std::uint8_t* r = page->Record(0);
    ASSERT_NE(r, nullptr);
    *r = 0x55;
    EXPECT_EQ(*page->Record(0), 0x55);
  }
  EXPECT_EQ(static_cast<std::uint8_t>(zel::test::ReadFile(root_.path() / "A.spl")[936]), 0xA);
}

}  // namespace
}  // namespace zel::jc

namespace zel::jc {
namespace {

TEST_F(PageDataTest, PagesOpenTheirDataOnce) {
  Chain();
  SpoolPage from_file;
  from_file.path = Path("A.spl");
  ASSERT_EQ(OpenPageData(job_, from_file), 1);
  EXPECT_EQ(from_file.stream_length, 170u);
  const PageData* first = from_file.page_data.get();
  EXPECT_EQ(OpenPageData(job_, from_file), 1);
  EXPECT_EQ(from_file.page_data.get(), first);

  SpoolPage from_memory;
  from_memory.data = test::PagePart(u"", 4, 0);
  ASSERT_EQ(OpenPageData(job_, from_memory), 1);
  EXPECT_EQ(from_memory.stream_length, 4u);

  SpoolPage missing;
  missing.path = Path("absent.spl");
  EXPECT_EQ(OpenPageData(job_, missing), 0);
  EXPECT_EQ(job_.error_bits, kErrFileOpen);
  SpoolPage none;
  EXPECT_EQ(OpenPageData(job_, none), 0);
}

}  // namespace
}  // namespace zel::jc
