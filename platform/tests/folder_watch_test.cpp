/*
 * Runs a folder watch on a real temporary folder and checks the records it returns. The fixture
 * opens the watch before a test changes anything, so changes queue up until the test reads them.
 * Collect keeps reading until a read brings no changes, and Walk turns each filled buffer into
 * pairs of action and name that are compared in order. Tests of timeout, overflow and failure call
 * Read themselves, because Collect drops the final result.
 */
#include "platform/folder_watch.h"

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace zel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Change = std::pair<std::uint32_t, std::string>;

// Walks a buffer of records the way a caller does.
std::vector<Change> Walk(const std::uint8_t* buffer, std::size_t bytes) {
  std::vector<Change> out;
  // An empty buffer has no first record, so its header must not be looked at.
  if (bytes == 0) return out;
  std::size_t at = 0;
  for (;;) {
    const auto* rec = reinterpret_cast<const FolderChangeRecord*>(buffer + at);
    // name_bytes counts bytes of UTF-16, two per unit here: "a.imf" gives 10 bytes and a string of
    // 5.
    std::u16string name(rec->name_bytes / 2, u'\0');
    std::memcpy(name.data(), buffer + at + offsetof(FolderChangeRecord, name), rec->name_bytes);
    out.emplace_back(rec->action, ToUtf8(name));
    EXPECT_LE(at + offsetof(FolderChangeRecord, name) + rec->name_bytes, bytes);
    // next_offset is relative to the current record, not to the buffer, and zero marks the last
    // one.
    if (rec->next_offset == 0) break;
    EXPECT_EQ(rec->next_offset % 4, 0u);
    at += rec->next_offset;
  }
  return out;
}

// The temporary stream closes at the end of the statement. Tests expect one added record for the
// new file and none for the write.
void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

class FolderWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = root_.path() / "watched";
    fs::create_directories(dir_);
    // Open needs an existing folder, and it must come before a test's own changes or they would go
    // unseen.
    ASSERT_TRUE(watch_.Open(dir_));
  }
  // Everything that arrives until a quiet 300 ms.
  std::vector<Change> Collect(std::size_t buffer_size = 4096) {
    std::vector<Change> all;
    std::vector<std::uint8_t> buf(buffer_size);
    for (;;) {
      std::size_t n = 0;
      auto r = watch_.Read(buf.data(), buf.size(), &n, 300ms);
      if (r != FolderWatch::Result::Changes) break;
      auto part = Walk(buf.data(), n);
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }

  // Members are destroyed in reverse order, so watch_ goes before the root that holds its folder.
  zel::test::TempRoot root_;
  fs::path dir_;
  FolderWatch watch_;
};

TEST_F(FolderWatchTest, NamesChangesOfTheFolderInWindowsTerms) {
  fs::path outside = root_.path() / "outside";
  fs::create_directories(outside);
  Touch(outside / "moved_in.imf");
  Touch(dir_ / "a.imf");
  fs::rename(dir_ / "a.imf", dir_ / "b.imf");
  fs::rename(outside / "moved_in.imf", dir_ / "moved_in.imf");
  fs::rename(dir_ / "moved_in.imf", outside / "moved_out.imf");
  fs::remove(dir_ / "b.imf");
  fs::create_directories(dir_ / "sub");
  Touch(dir_ / "sub" / "deep.imf");  // inside a subfolder: not this folder's name
  // Only a rename within the folder gives an old and new pair. A file moved in counts as added,
  // one moved out as removed under its old name, and the new subfolder itself gives no record.
  std::vector<Change> want = {
      {kFolderActionAdded, "a.imf"},        {kFolderActionRenamedOld, "a.imf"},
      {kFolderActionRenamedNew, "b.imf"},   {kFolderActionAdded, "moved_in.imf"},
      {kFolderActionRemoved, "moved_in.imf"}, {kFolderActionRemoved, "b.imf"},
  };
  EXPECT_EQ(Collect(), want);
}

TEST_F(FolderWatchTest, QuietFolderTimesOut) {
  alignas(4) std::uint8_t buf[256];
  // Starts nonzero so that the check for 0 proves Read wrote the count.
  std::size_t n = 99;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(watch_.Read(buf, sizeof buf, &n, 200ms), FolderWatch::Result::Timeout);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 190ms);
  EXPECT_EQ(n, 0u);
}

TEST_F(FolderWatchTest, RecordsThatDoNotFitWaitForTheNextRead) {
  for (const char* name : {"p_1.imf", "p_2.imf", "p_3.imf"}) Touch(dir_ / name);
  // Room for one record of a 7-character name: 12 + 14 bytes, rounded to 28.
  auto got = Collect(40);
  // A second record would start at 28 and end at 54, past the 40 bytes, so each read can carry
  // just one.
  std::vector<Change> want = {{1, "p_1.imf"}, {1, "p_2.imf"}, {1, "p_3.imf"}};
  EXPECT_EQ(got, want);
}

TEST_F(FolderWatchTest, LostChangesAreReportedAsOverflow) {
  std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
  long max_events = 0;
  limit >> max_events;
  if (max_events <= 0 || max_events > 200000) GTEST_SKIP() << "queue limit " << max_events;
  // One file more than the queue holds, with no read in between, so the system must drop events.
  for (long i = 0; i <= max_events; ++i) std::ofstream(dir_ / ("f" + std::to_string(i)));
  std::vector<std::uint8_t> buf(53600);
  std::size_t n = 0;
  EXPECT_EQ(watch_.Read(buf.data(), buf.size(), &n, 1000ms), FolderWatch::Result::Overflow);
  EXPECT_EQ(n, 0u);
  // Watching goes on afterwards.
  Touch(dir_ / "after.imf");
  auto got = Collect(53600);
  ASSERT_FALSE(got.empty());
  // Only the last entry is compared, as records of earlier files may still come before it.
  EXPECT_EQ(got.back(), (Change{1, "after.imf"}));
}

TEST_F(FolderWatchTest, RemovedFolderEndsTheWatch) {
  Touch(dir_ / "x.imf");
  fs::remove_all(dir_);
  alignas(4) std::uint8_t buf[512];
  std::size_t n = 0;
  ASSERT_EQ(watch_.Read(buf, sizeof buf, &n, 1000ms), FolderWatch::Result::Changes);
  auto got = Walk(buf, n);
  EXPECT_EQ(got.front(), (Change{1, "x.imf"}));
  FolderWatch::Result r = FolderWatch::Result::Changes;
  // Records of the removal itself may fill further reads before the failure shows; the bound of
  // five keeps the test from looping on.
  for (int i = 0; i < 5 && r == FolderWatch::Result::Changes; ++i) r = watch_.Read(buf, sizeof buf, &n, 1000ms);
  EXPECT_EQ(r, FolderWatch::Result::Failed);
}

TEST(FolderWatch, MissingFolderOrFileCannotBeWatched) {
  zel::test::TempRoot root;
  FolderWatch w;
  EXPECT_FALSE(w.Open(root.path() / "missing"));
  Touch(root.path() / "file");
  EXPECT_FALSE(w.Open(root.path() / "file"));
  alignas(4) std::uint8_t buf[64];
  std::size_t n = 0;
  EXPECT_EQ(w.Read(buf, sizeof buf, &n, 10ms), FolderWatch::Result::Failed);
}

}  // namespace
}  // namespace zel
