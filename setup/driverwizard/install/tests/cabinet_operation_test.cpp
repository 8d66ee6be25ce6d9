// The expansion and the copy queue of the setup on real media: cabinets
// made by gcab, LZ files made by mscompress, plain files, and the copy
// rules at their edges.
#include "setup/driverwizard/install/cabinet_operation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/byte_view.h"
#include "platform/cabinet/compression.h"
#include "platform/text.h"
#include "platform/ui/resources/resource_sources.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;
using zel::test::ReadFile;
using zel::test::WriteFile;

// Checks expansion and copying by what ends up on disk. The fixture makes a media folder in a
// temporary root and fills it through shell tools, since the compressed input should come from
// programs other than the code under test. Some tests hand ExpandFile a request and read the
// results back from the same structure; others queue copies on a CCabinetOperation, commit them
// and then read the list of copied files, which lasts until the queue is closed. Versions and file
// times are set by helpers, because the newer-file rules depend on both.
std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }
// ASSERT_EQ returns from this function alone: after a failed command the test is marked failed,
// but its caller goes on.
void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

void GiveVersion(const fs::path& file, std::uint16_t build) {
  zel::ui::VersionInfo info;
  info.file_version[0] = 1, info.file_version[2] = build;
  zel::ui::ResourceSources sources;
  sources.AddVersion(info);
  const auto bytes = sources.Bytes();
  fs::path res = file;
  res.replace_extension(".res");
  WriteFile(res, std::string(bytes.begin(), bytes.end()));
}

// Sets access and modification time alike. Call it after the last write to the file, since a write
// brings the time back to now.
void SetAge(const fs::path& file, int seconds_ago) {
  const time_t now = ::time(nullptr);
  const timeval times[2] = {{now - seconds_ago, 0}, {now - seconds_ago, 0}};
  ::utimes(file.c_str(), times);
}

class CabinetOperationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    media_ = root_.path() / "media";
    dest_ = root_.path() / "dest";
    // The destination is not created here: the probe test depends on its absence, and the others
    // make it when they need it.
    fs::create_directories(media_);
  }
  fs::path MakeCabinet() {
    WriteFile(media_ / "first.txt", "first entry\n");
    WriteFile(media_ / "second.txt", std::string(20000, 's'));
    // The plain files are removed once packed, so whatever reaches the destination must have come
    // out of the cabinet.
    Shell("cd '" + media_.string() + "' && gcab -c -z pair.cab first.txt second.txt && rm first.txt second.txt");
    return media_ / "pair.cab";
  }
  fs::path MakeLz(const std::string& content) {
    WriteFile(media_ / "setup.ini", content);
    // The plain setup.ini is removed, so a request for that name can succeed only by finding
    // setup.in_.
    Shell("cd '" + media_.string() + "' && mscompress setup.ini && mv setup.ini_ setup.in_ && rm setup.ini");
    std::string bytes = ReadFile(media_ / "setup.in_");
    // Byte 9 of an LZ file's header holds the character that the underscore replaced. With 'i'
    // there, setup.in_ expands to setup.ini.
    bytes[9] = 'i';
    WriteFile(media_ / "setup.in_", bytes);
    return media_ / "setup.in_";
  }
  zel::test::TempRoot root_;
  fs::path media_, dest_;
};

TEST_F(CabinetOperationTest, AProbeLearnsTheFirstEntryAndLeavesTheDestinationUntouched) {
  const fs::path cab = MakeCabinet();
  ExpandRequest r;
  r.source = U(cab);
  r.destination = U(dest_);
  r.flags = 0x7;
  ASSERT_NE(ExpandFile(&r), 0);
  EXPECT_EQ(r.current_name, u"first.txt");
  EXPECT_EQ(r.file_count, 2u);
  // The sum of the expanded sizes: 12 bytes of "first entry\n" and 20000 of the second file, not
  // the size of the cabinet.
  EXPECT_EQ(r.total_bytes, 12u + 20000u);
  EXPECT_FALSE(fs::exists(dest_));
}

TEST_F(CabinetOperationTest, ReplaceRulesOverAnExistingDestination) {
  MakeCabinet();
  struct Case {
    const char* name;
    std::uint32_t rule;
    int source_build, target_build;  // versions of the bundles; 0: none
    bool replaced;
  };
  // A build of 0 means no bundle and selects the cabinet as source. In the last two rows 1.x.1
  // over 1.x.2 must leave "old", and 1.x.3 over 1.x.2 must replace it.
  const Case cases[] = {
      {"replace", kExpandReplace, 0, 0, true},
      {"keep", kExpandKeep, 0, 0, false},
      {"not older: newer target kept", kExpandReplaceNotOlder, 0, 0, true},
      {"not older: plain newer target", kExpandReplaceNotOlder, 1, 2, false},
      {"not older: plain older target", kExpandReplaceNotOlder, 3, 2, true},
  };
  for (const Case& c : cases) {
    // Also clears the target's bundle from the row before; the one on the media side is removed
    // separately below.
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    WriteFile(dest_ / "first.txt", "old");
    // A plain source carries its bundle beside it; a cabinet's entries get
    // the replace rule by the bundle beside their temporary name, which has
    // none, so only plain sources can lose to a newer target.
    WriteFile(media_ / "first.txt", "first entry\n");
    fs::remove(media_ / "first.res");
    if (c.source_build) GiveVersion(media_ / "first.txt", static_cast<std::uint16_t>(c.source_build));
    if (c.target_build) GiveVersion(dest_ / "first.txt", static_cast<std::uint16_t>(c.target_build));
    ExpandRequest r;
    r.source = U(c.source_build ? media_ / "first.txt" : media_ / "pair.cab");
    r.destination = U(dest_);
    r.flags = 0x13 | c.rule;
    // pair.cab is made once before the loop, so it must outlive each row that reads it. The plain
    // first.txt is written anew every time and may go.
    if (c.source_build == 0) r.flags &= ~kExpandDeleteSource;
    // The result is shown in a failure's message but not checked; the content of the target
    // decides.
    const int ok = ExpandFile(&r);
    EXPECT_EQ(ReadFile(dest_ / "first.txt"), c.replaced ? "first entry\n" : "old") << c.name << " " << ok;
    // No temporary file is left behind.
    for (const auto& e : fs::directory_iterator(dest_))
      EXPECT_EQ(e.path().extension().string().find(".0"), std::string::npos) << c.name << e.path();
  }
}

TEST_F(CabinetOperationTest, ExpandingOntoItselfGoesThroughATemporaryNameAndKeepsTheSource) {
  // An LZ file whose stored name is its expanded name (no character kept).
  WriteFile(media_ / "notes.txt", "notes of the QM-8200\n");
  // The compressed file takes back the plain name, so source and expanded target are the same
  // path.
  Shell("cd '" + media_.string() + "' && mscompress notes.txt && mv notes.txt_ notes.txt");
  ExpandRequest r;
  r.source = U(media_ / "notes.txt");
  r.destination = U(media_);
  r.flags = 0x13 | kExpandReplace;
  ASSERT_NE(ExpandFile(&r), 0);
  EXPECT_EQ(r.temporary_name, u"notes.000");
  // As both are one path, deleting the source after the temporary file took its place would lose
  // the expanded text.
  EXPECT_EQ(ReadFile(media_ / "notes.txt"), "notes of the QM-8200\n");
  EXPECT_FALSE(fs::exists(media_ / "notes.000"));

  // With every temporary name taken the expansion fails and the file stays.
  WriteFile(media_ / "notes.txt", "again\n");
  Shell("cd '" + media_.string() + "' && mscompress notes.txt && mv notes.txt_ notes.txt");
  const std::string stored = ReadFile(media_ / "notes.txt");
  // Fills notes.000 to notes.999, the whole range of three-digit names, so no free one is left.
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "notes.%03d", i);
    WriteFile(media_ / name, "");
  }
  ExpandRequest full;
  full.source = U(media_ / "notes.txt");
  full.destination = U(media_);
  full.flags = 0x13 | kExpandReplace;
  EXPECT_EQ(ExpandFile(&full), 0);
  // The comparison is with the compressed bytes: a failed expansion must not have touched the
  // source.
  EXPECT_EQ(ReadFile(media_ / "notes.txt"), stored);
}

TEST_F(CabinetOperationTest, CabinetEntriesThatLeaveTheDestinationAreSkipped) {
  // Laid by hand: gcab refuses such names. One uncompressed folder.
  auto cabinet = [](const std::vector<std::string>& names, const std::string& data) {
    // One 16-byte entry per file followed by its name and a zero. Every file is 4 bytes long, so
    // the offsets into the folder's data run 0, 4, 8, 12, 16.
    std::string files;
    std::uint32_t offset = 0;
    for (const std::string& n : names) {
      std::uint8_t f[16] = {};
      zel::StoreLe32(f, 4);
      zel::StoreLe32(f + 4, offset);
      // A packed DOS date: the years since 1980 start at bit 9, the month at bit 5, and the day
      // fills the low bits.
      zel::StoreLe16(f + 10, (45 << 9) | (6 << 5) | 1);
      files.append(reinterpret_cast<char*>(f), 16);
      files += n + '\0';
      offset += 4;
    }
    // The entries follow the 36-byte header and one 8-byte folder record, at 44. The five names
    // below take 62 bytes with their zeros and the entries 80, so the data block starts at 44 +
    // 142 = 186.
    const std::uint32_t files_at = 36 + 8, data_at = files_at + static_cast<std::uint32_t>(files.size());
    std::uint8_t h[36] = {'M', 'S', 'C', 'F'};
    // The size of the whole cabinet: 186, plus 8 for the block's header, plus 20 bytes of data
    // gives 214.
    zel::StoreLe32(h + 8, data_at + 8 + static_cast<std::uint32_t>(data.size()));
    zel::StoreLe32(h + 16, files_at);
    h[24] = 3, h[25] = 1;
    zel::StoreLe16(h + 26, 1);
    zel::StoreLe16(h + 28, static_cast<std::uint16_t>(names.size()));
    std::uint8_t folder[8] = {};
    zel::StoreLe32(folder, data_at);
    // One data block. The compression type after it stays zero, which means stored.
    zel::StoreLe16(folder + 4, 1);
    std::uint8_t block[8] = {};
    // Stored and expanded size are equal as nothing is compressed. The checksum in front of them
    // stays zero, which the format takes as not supplied.
    zel::StoreLe16(block + 4, static_cast<std::uint16_t>(data.size()));
    zel::StoreLe16(block + 6, static_cast<std::uint16_t>(data.size()));
    return std::string(reinterpret_cast<char*>(h), 36) + std::string(reinterpret_cast<char*>(folder), 8) + files +
           std::string(reinterpret_cast<char*>(block), 8) + data;
  };
  WriteFile(media_ / "odd.cab", cabinet({"..\\up.txt", "\\root.txt", "C:\\drive.txt", "sub\\..\\..\\x.txt",
                                         "sub\\kept.txt"},
                                        "AAAABBBBCCCCDDDDEEEE"));
  ExpandRequest r;
  r.source = U(media_ / "odd.cab");
  r.destination = U(dest_ / "inner");
  r.flags = 0x3 | kExpandReplace;
  ASSERT_NE(ExpandFile(&r), 0);
  EXPECT_EQ(r.file_count, 1u);
  // The last entry's data starts at 16. Reading "EEEE" shows that the four skipped entries were
  // still stepped over in the data.
  EXPECT_EQ(ReadFile(dest_ / "inner" / "sub" / "kept.txt"), "EEEE");
  EXPECT_FALSE(fs::exists(dest_ / "up.txt"));
  EXPECT_FALSE(fs::exists(dest_ / "x.txt"));
  EXPECT_FALSE(fs::exists("/root.txt"));
}

TEST_F(CabinetOperationTest, QueuedFilesLandExpandedAndTheListIsDoubleZeroEnded) {
  MakeCabinet();
  MakeLz("[Setup]\nModel=QM-8200\n");
  fs::create_directories(media_ / "tree" / "a" / "b");
  WriteFile(media_ / "tree" / "top.txt", "top");
  WriteFile(media_ / "tree" / "a" / "mid.txt", "mid");
  WriteFile(media_ / "tree" / "a" / "b" / "low.txt", "low");

  CCabinetOperation op;
  // No target name: the LZ file's expanded name, the cabinet's first entry.
  EXPECT_EQ(op.QueueCopy(U(media_ / "setup.ini"), u"Disk 1", nullptr, 2, U(dest_), nullptr, 0), 1);
  EXPECT_EQ(op.QueueCopy(U(media_ / "pair.cab"), u"Disk 1", nullptr, 2, U(dest_), nullptr, 0), 1);
  // Naming second.txt as the target picks that entry of the cabinet; without a name the same
  // source gave first.txt.
  EXPECT_EQ(op.QueueCopy(U(media_ / "pair.cab"), u"Disk 1", nullptr, 2, U(dest_), u"second.txt", 0), 1);
  // The fourth argument decides the layout: with 3 the tree's files all land directly in flat,
  // while with 1, for kept below, they stay under a and a/b.
  EXPECT_EQ(op.QueueCopy(U(media_ / "tree"), u"", nullptr, 3, U(dest_ / "flat"), nullptr, 0), 3);
  // The pattern matches in the top folder alone, so mid.txt and low.txt are not queued.
  EXPECT_EQ(op.QueueCopy(U(media_ / "tree" / "*.*"), u"", nullptr, 1, U(dest_ / "pattern"), nullptr, 0), 1);
  EXPECT_EQ(op.QueueCopy(U(media_ / "tree"), u"", nullptr, 1, U(dest_ / "kept"), nullptr, 0), 3);
  // A missing source queues nothing and returns 0, so it does not make the later commit fail.
  EXPECT_EQ(op.QueueCopy(U(media_ / "none.txt"), u"", nullptr, 2, U(dest_), nullptr, 0), 0);
  // Queueing worked before any of these folders existed; they are in place by the time the commit
  // writes into them.
  fs::create_directories(dest_ / "flat");
  fs::create_directories(dest_ / "pattern");
  fs::create_directories(dest_ / "kept" / "a" / "b");
  ASSERT_EQ(op.CommitQueue(nullptr, reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)), 0, 1), 0u);
  EXPECT_EQ(ReadFile(dest_ / "setup.ini"), "[Setup]\nModel=QM-8200\n");
  EXPECT_EQ(ReadFile(dest_ / "first.txt"), "first entry\n");
  EXPECT_EQ(ReadFile(dest_ / "second.txt"), std::string(20000, 's'));
  EXPECT_EQ(ReadFile(dest_ / "flat" / "low.txt"), "low");
  EXPECT_EQ(ReadFile(dest_ / "flat" / "mid.txt"), "mid");
  EXPECT_EQ(ReadFile(dest_ / "pattern" / "top.txt"), "top");
  EXPECT_EQ(ReadFile(dest_ / "kept" / "a" / "b" / "low.txt"), "low");

  const auto files = op.CopiedFiles();
  // The sum of what the calls above queued: 1 + 1 + 1 + 3 + 1 + 3.
  ASSERT_EQ(files.size(), 10u);
  EXPECT_EQ(op.CopiedFilesCount(), 10u);
  // Walk the block itself: ten texts, each with its zero, then one more.
  const char16_t* p = op.CopiedFilesBlock();
  for (const auto& f : files) {
    EXPECT_EQ(std::u16string(p), f);
    p += f.size() + 1;
  }
  EXPECT_EQ(*p, u'\0');
  op.CloseQueue();
  EXPECT_EQ(op.CopiedFilesBlock(), nullptr);
  // A closed queue refuses the commit with a nonzero result, where a successful one gives 0.
  EXPECT_EQ(op.CommitQueue(nullptr, nullptr, 0, 1), 6u);
}

TEST_F(CabinetOperationTest, ForceNewerSkipsACompressedSourceOfEqualVersionButOlderTime) {
  MakeLz("new settings\n");
  GiveVersion(media_ / "setup.in_", 7);
  fs::create_directories(dest_);
  WriteFile(dest_ / "setup.ini", "installed settings\n");
  GiveVersion(dest_ / "setup.ini", 7);
  // The ages come after all writes. The versions are equal, so the 990 seconds by which the source
  // is older must decide.
  SetAge(media_ / "setup.in_", 1000);
  SetAge(dest_ / "setup.ini", 10);
  for (const std::uint32_t style : {0x4u, 0x2000u}) {
    // A new queue for each style, so the count of copied files starts from zero.
    CCabinetOperation op;
    ASSERT_EQ(op.QueueCopy(U(media_ / "setup.ini"), u"", nullptr, 2, U(dest_), nullptr, style), 1);
    // Skipping a file is not an error: the commit still returns 0, and the skipped target stays
    // out of the copied files.
    ASSERT_EQ(op.CommitQueue(nullptr, nullptr, 0, 1), 0u);
    EXPECT_EQ(ReadFile(dest_ / "setup.ini"), "installed settings\n") << style;
    EXPECT_EQ(op.CopiedFilesCount(), 0u);
  }
  // Newer by time: copied.
  SetAge(media_ / "setup.in_", 1);
  SetAge(dest_ / "setup.ini", 1000);
  CCabinetOperation op;
  op.QueueCopy(U(media_ / "setup.ini"), u"", nullptr, 2, U(dest_), nullptr, 0x2000);
  ASSERT_EQ(op.CommitQueue(nullptr, nullptr, 0, 1), 0u);
  // As msexpand reads the stored file (the compressor's output for so short
  // a text is not the text itself).
  Shell("msexpand < '" + (media_ / "setup.in_").string() + "' > '" + (root_.path() / "reference").string() + "'");
  EXPECT_EQ(ReadFile(dest_ / "setup.ini"), ReadFile(root_.path() / "reference"));
}

TEST_F(CabinetOperationTest, AVersionlessSourceOverAReadOnlyVersionedTargetNeverLosesIt) {
  fs::create_directories(dest_);
  WriteFile(media_ / "mod.dll", "versionless");
  WriteFile(dest_ / "mod.dll", "versioned");
  GiveVersion(dest_ / "mod.dll", 3);
  ::chmod((dest_ / "mod.dll").c_str(), 0444);
  // The source is newer by time, so the missing version is what sets it apart from the target.
  SetAge(media_ / "mod.dll", 1);
  SetAge(dest_ / "mod.dll", 1000);
  zel::setupapi::FILEPATHS_W paths;
  // FILEPATHS_W holds bare pointers, so these strings have to live until CheckNewerCopy returns.
  const std::u16string s = U(media_ / "mod.dll"), t = U(dest_ / "mod.dll");
  paths.Source = s.c_str();
  paths.Target = t.c_str();
  paths.Flags = 0x2000;
  EXPECT_EQ(CheckNewerCopy(&paths), zel::setupapi::FILEOP_DOIT);
  // Made writable, still there until the copy replaces it.
  EXPECT_EQ(ReadFile(dest_ / "mod.dll"), "versioned");
  // The check itself lifts the read-only mode, as a side effect the following copy relies on to
  // overwrite the target.
  EXPECT_FALSE(zel::cabinet::IsReadOnly(dest_ / "mod.dll"));

  // A copy that fails (the source unreadable) keeps the target.
  ::chmod((media_ / "mod.dll").c_str(), 0);
  // Run as root, a file of mode 0 can still be read and the copy would succeed, so this part is
  // skipped there.
  if (::access((media_ / "mod.dll").c_str(), R_OK) != 0) {
    CCabinetOperation op;
    op.QueueCopy(U(media_ / "mod.dll"), u"", nullptr, 2, U(dest_), nullptr, 0x2000);
    EXPECT_NE(op.CommitQueue(nullptr, nullptr, 0, 1), 0u);
    EXPECT_EQ(ReadFile(dest_ / "mod.dll"), "versioned");
  }
  ::chmod((media_ / "mod.dll").c_str(), 0644);
}

TEST(CabinetPathTest, PathFunctions) {
  struct AppendCase {
    std::u16string base, relative, expected;
  };
  // The relative part never leaves the base's drive: "D:B" loses its drive and "\B" its leading
  // separator, and both end as C:\A\B. "..\C" first takes B off C:\A\B, and an empty base adds no
  // separator.
  for (const AppendCase& c : std::vector<AppendCase>{
           {u"C:\\A", u"B", u"C:\\A\\B"},
           {u"C:\\A\\", u"B", u"C:\\A\\B"},
           {u"C:\\A\\B", u"..\\C", u"C:\\A\\C"},
           {u"C:\\A", u".\\B", u"C:\\A\\B"},
           {u"C:\\A", u"D:B", u"C:\\A\\B"},
           {u"C:\\A", u".", u"C:\\A"},
           {u"C:\\A", u"\\B", u"C:\\A\\B"},
           {u"", u"B", u"B"},
       }) {
    std::u16string b = c.base;
    AppendPath(&b, c.relative);
    EXPECT_EQ(b, c.expected) << zel::ToUtf8(c.base) << " + " << zel::ToUtf8(c.relative);
  }
  EXPECT_EQ(LastComponent(u"C:\\A\\b.txt"), u"b.txt");
  // A drive's colon ends a component just as a backslash does.
  EXPECT_EQ(LastComponent(u"C:b.txt"), u"b.txt");
  std::u16string p = u"C:\\A\\b.txt";
  RemoveLastComponent(&p);
  EXPECT_EQ(p, u"C:\\A");
  p = u"C:\\A";
  RemoveLastComponent(&p);
  // At the drive's root the backslash is kept, since "C:" alone would mean the drive's current
  // folder.
  EXPECT_EQ(p, u"C:\\");
  EXPECT_TRUE(HasExtension(u"x\\Photo.ICM", u"icm"));
  // The name is "icm" with no dot, so it has no extension although its last letters match. The
  // line above shows that case does not count.
  EXPECT_FALSE(HasExtension(u"x\\icm", u"icm"));
}

}  // namespace
}  // namespace driverwizard
