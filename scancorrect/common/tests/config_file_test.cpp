/*
 * Reads configuration values through CConfigFile from a text profile and from a binary store, and
 * checks values, return codes and log lines. A fixture gives each test its own folder, log and
 * reader; keys carry ids for the store, names for the profile and the address the value is written
 * to. The later tests rewrite, replace and remove files between reads, since parsed files may be
 * kept and must not answer for changed bytes. The last one reads from several threads at once.
 */
#include "scancorrect/common/config_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "scancorrect/common/log.h"
#include "scancorrect/common/tests/store_builder.h"
#include "testsupport/settle_period.h"
#include "testsupport/temp_root.h"

using namespace scancorrect;
using scancorrect::test::StoreBuilder;
using zel::test::ReadFile;
using zel::test::TempRoot;
using zel::test::WriteFile;

namespace {

// The caller chooses both codes and passes them in with the file; the reader returns them and
// writes them to its log.
constexpr int kMissing = 301;
constexpr int kBad = 302;

// The order of the members matters: log is opened on folder, folder is built from root, and config
// is given log. Members are built from top to bottom and destroyed in reverse.
struct Fixture {
  TempRoot root;
  std::string folder = root.path().string() + "/";
  CLog log{folder.c_str()};
  CConfigFile config{log};
  Fixture() { EXPECT_EQ(log.OpenLog("session.log", true), 0); }
  ConfigFileRef Ref(const char* name) { return {folder.c_str(), name, kMissing, kBad}; }
  // Takes the text between the last two line ends. In "a\r\nbc\r\n" end is 5 and start is 1, so
  // two characters from position 3 come back: "bc". With a single line there is no earlier end and
  // the line begins at 0.
  std::string LastLine() {
    const std::string text = ReadFile(root.path() / "session.log");
    const std::size_t end = text.rfind("\r\n");
    if (end == std::string::npos) return "";
    const std::size_t start = text.rfind("\r\n", end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 2, end - (start == std::string::npos ? 0 : start + 2));
  }
};

}  // namespace

TEST(ConfigFile, ProfileValueEdgeCases) {
  Fixture f;
  WriteFile(f.root.path() / "p.ini",
            "[SCAN]\nABC=abc\nNEG=-1\nEMPTY=\nBIG=300\nSIGNED= +7x\nOK=10,20\nBLANK=10, 20\nHOLE=10,,30\n");
  // Numbers are read leniently: "abc" gives 0, " +7x" gives 7, and -1 becomes 0xFFFFFFFF, which
  // passes without a limit and fails against 255. Lists are strict: a blank after the comma, a
  // hole or too few members fail the key.
  struct Case {
    const char* key;
    std::uint32_t count;  // 0: a number, else a list of that many
    std::uint32_t max;
    int rc;
    std::vector<std::uint32_t> values;
  } cases[] = {
      {"ABC", 0, kNoLimit, 0, {0}},
      {"NEG", 0, kNoLimit, 0, {0xFFFFFFFFu}},
      {"NEG", 0, 255, kBad, {}},
      {"EMPTY", 0, kNoLimit, kBad, {}},
      {"NONE", 0, kNoLimit, kBad, {}},
      {"BIG", 0, 255, kBad, {}},
      {"SIGNED", 0, 255, 0, {7}},
      {"OK", 2, kNoLimit, 0, {10, 20}},
      {"BLANK", 2, kNoLimit, kBad, {}},
      {"OK", 3, kNoLimit, kBad, {}},
      {"HOLE", 3, kNoLimit, kBad, {}},
  };
  for (const auto& c : cases) {
    std::uint32_t dest[4] = {};
    int rc;
    std::string op;
    if (c.count == 0) {
      // The number before each name is the id used in a store, and the name is used in a profile;
      // one key serves both. The 0 and c.max are the accepted range, both ends included.
      const KeyInt key{1, "SCAN", 1, c.key, 0, c.max, dest};
      rc = f.config.GetDataInt(&key, 1, f.Ref("p.ini"));
      op = "GetDataInt";
    } else {
      const KeyIntList key{1, "SCAN", 1, c.key, 0, c.max, c.count, dest};
      rc = f.config.GetDataIntList(&key, 1, f.Ref("p.ini"));
      op = "GetDataIntList";
    }
    EXPECT_EQ(rc, c.rc) << c.key;
    // Failed cases list no values, so what is left in dest after a failure is not checked here.
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(dest[i], c.values[i]) << c.key;
    if (c.rc != 0) {
      const std::string line = f.LastLine();
      // The spelling and spacing of the log line are pinned as they stand; changing either in the
      // log breaks this check.
      EXPECT_NE(line.find("Founction : " + op), std::string::npos) << line;
      EXPECT_NE(line.find("ErrorCode :  302  Details : SCAN : " + std::string(c.key)), std::string::npos) << line;
    }
  }
}

TEST(ConfigFile, FirstFailureStopsAndNamesTheMember) {
  Fixture f;
  WriteFile(f.root.path() / "p.ini", "[P]\nCNT_1=4\nCNT_2=x9\nCNT_3=5\n");
  std::uint32_t dest[3] = {99, 99, 99};
  // Members are counted from 1, so the pattern yields CNT_1, CNT_2 and CNT_3, each with the range
  // 1 to 10.
  const KeyFmtInt key{1, "P", 1, "CNT_%d", 1, 10, 3, dest};
  EXPECT_EQ(f.config.GetDataFmtInt(&key, 1, f.Ref("p.ini")), kBad);
  EXPECT_EQ(dest[0], 4u);   // read before the failure, kept
  // The value is checked before it is stored, so the destination keeps its 99.
  EXPECT_EQ(dest[1], 99u);  // "x9" reads 0, below the minimum
  EXPECT_EQ(dest[2], 99u);
  EXPECT_NE(f.LastLine().find("Founction : GetDataFmtInt               ErrorCode :  302  Details : P : CNT_2"),
            std::string::npos)
      << f.LastLine();
  // A family of no members reads nothing and succeeds.
  const KeyFmtInt none{1, "P", 1, "MISSING_%d", 0, 10, 0, dest};
  EXPECT_EQ(f.config.GetDataFmtInt(&none, 1, f.Ref("p.ini")), 0);
}

TEST(ConfigFile, MissingFiles) {
  Fixture f;
  std::uint32_t v = 0;
  const KeyInt key{1, "S", 1, "K", 0, kNoLimit, &v};
  EXPECT_EQ(f.config.GetDataInt(&key, 1, f.Ref("none.ini")), kMissing);
  EXPECT_NE(f.LastLine().find("ErrorCode :  301  Details : " + f.folder + "none.ini"), std::string::npos);
  // A path longer than a path may be counts as missing, even when a file
  // of the cut name exists.
  const std::string long_name(300 - f.folder.size(), 'n');
  // The full path has 300 characters and this file sits at its first 259. A reader that silently
  // cut the path would open it and return 1.
  WriteFile(f.root.path() / long_name.substr(0, 259 - f.folder.size()), "[S]\nK=1\n");
  EXPECT_EQ(f.config.GetDataInt(&key, 1, f.Ref(long_name.c_str())), kMissing);
  // With the log closed the code still comes back.
  f.log.CloseLog();
  EXPECT_EQ(f.config.GetDataInt(&key, 1, f.Ref("none.ini")), kMissing);
}

namespace {

// Every descriptor form over one file; the destinations as one text.
struct AllForms {
  // Zeroed at the start, so that a destination the reader does not write shows up as a fixed 0 in
  // Text.
  std::uint32_t num = 0, fam[2] = {}, list[3] = {};
  char text[16] = {}, texts[2][8] = {};
  std::uint32_t rows[2][3] = {}, cells[2][2][2] = {};
  int rc[7] = {};

  void Read(CConfigFile& config, const ConfigFileRef& ref) {
    const KeyInt k_num{1, "MAIN", 1, "NUM", 0, kNoLimit, &num};
    const KeyString k_text{1, "MAIN", 2, "NAME", sizeof text, text};
    const KeyFmtInt k_fam{1, "MAIN", 3, "FAM_%d", 0, 100, 2, fam};
    const KeyFmtString k_texts{1, "MAIN", 4, "LABEL_%d", 2, &texts[0][0], sizeof texts[0]};
    const KeyIntList k_list{2, "LISTS", 1, "LIST", 0, kNoLimit, 3, list};
    // The rows have different lengths, 3 and 2. The third cell of the second row is not read and
    // is the lone 0 in the expected text.
    KeyFmtIntList k_rows{2, "LISTS", 2, "ROW_%d", 0, kNoLimit, 2, {3, 2}, {rows[0], rows[1]}};
    // Counts and destinations are two-dimensional and start empty; the loops below must fill them
    // before the key is used.
    KeyFmt2IntList k_cells{2, "LISTS", 3, "CELL_%d_%d", 0, kNoLimit, 2, 2, {}, {}};
    for (int n = 0; n < 2; ++n) {
      for (int m = 0; m < 2; ++m) {
        k_cells.counts[n][m] = 2;
        k_cells.dests[n][m] = cells[n][m];
      }
    }
    rc[0] = config.GetDataInt(&k_num, 1, ref);
    rc[1] = config.GetDataString(&k_text, 1, ref);
    rc[2] = config.GetDataFmtInt(&k_fam, 1, ref);
    rc[3] = config.GetDataFmtString(&k_texts, 1, ref);
    rc[4] = config.GetDataIntList(&k_list, 1, ref);
    rc[5] = config.GetDataFmtIntList(&k_rows, 1, ref);
    rc[6] = config.GetDataFmt2IntList(&k_cells, 1, ref);
  }
  // Values and return codes go into one string, so a single comparison covers all seven forms and
  // a failure shows the whole picture.
  std::string Text() const {
    std::string s = std::to_string(num) + "|" + text + "|" + texts[0] + "|" + texts[1];
    for (auto v : fam) s += "|" + std::to_string(v);
    for (auto v : list) s += "|" + std::to_string(v);
    for (auto& r : rows)
      for (auto v : r) s += "|" + std::to_string(v);
    for (auto& a : cells)
      for (auto& b : a)
        for (auto v : b) s += "|" + std::to_string(v);
    for (int r : rc) s += "|rc" + std::to_string(r);
    return s;
  }
};

}  // namespace

TEST(ConfigFile, StoreAndProfileGiveTheSameValues) {
  Fixture f;
  WriteFile(f.root.path() / "p.ini",
            "[MAIN]\nNUM=-1\nNAME=Chart A\nFAM_1=5\nFAM_2=6\nLABEL_1=cyan\nLABEL_2=magenta\n"
            "[LISTS]\nLIST=1,2,3\nROW_1=10,11,12\nROW_2=20,21\n"
            "CELL_1_1=1,2\nCELL_1_2=3,4\nCELL_2_1=5,6\nCELL_2_2=7,8\n");
  // The first argument of Add and the first number of each entry are the ids that the keys in
  // AllForms carry: LIST is group 2, entry 1. The profile's NUM=-1 is stored here as 0xFFFFFFFF.
  StoreBuilder b;
  b.Add(1, {1, 1, 0, StoreBuilder::Words({0xFFFFFFFFu})});
  b.Add(1, {2, 0, 0, StoreBuilder::Text(u"Chart A")});
  b.Add(1, {3, 2, 1, StoreBuilder::List({5, 6})});
  b.Add(1, {4, 0, 2, StoreBuilder::Texts({u"cyan", u"magenta"})});
  b.Add(2, {1, 2, 2, StoreBuilder::List({1, 2, 3})});
  b.Add(2, {2, 1, 3, StoreBuilder::Table({{10, 11, 12}, {20, 21}})});
  b.Add(2, {3, 1, 5, StoreBuilder::Cube({{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}})});
  WriteFile(f.root.path() / "p.dat", b.Build());

  AllForms from_profile, from_store;
  from_profile.Read(f.config, f.Ref("p.ini"));
  from_store.Read(f.config, f.Ref("p.dat"));
  EXPECT_EQ(from_profile.Text(),
            "4294967295|Chart A|cyan|magenta|5|6|1|2|3|10|11|12|20|21|0|1|2|3|4|5|6|7|8"
            "|rc0|rc0|rc0|rc0|rc0|rc0|rc0");
  // The profile is checked against fixed text first, so equality here cannot come from both reads
  // failing alike.
  EXPECT_EQ(from_store.Text(), from_profile.Text());
}

TEST(ConfigFile, StoreEntryOfTheWrongKindFailsThatKey) {
  Fixture f;
  StoreBuilder b;
  b.Add(1, {1, 1, 2, StoreBuilder::List({4, 5})});  // a list where a number is asked
  b.Add(1, {2, 0, 0, StoreBuilder::Text(u"abc")});  // a text where a number is asked
  // The right kind, as a control: the two failures come from the entries and not from the way the
  // store is built.
  b.Add(1, {3, 1, 0, StoreBuilder::Words({9})});
  b.Add(1, {4, 0, 0, StoreBuilder::Text(u"much too long for it")});
  WriteFile(f.root.path() / "p.dat", b.Build());
  struct Case {
    std::uint32_t id;
    const char* name;
    int rc;
  } cases[] = {{1, "LISTED", kBad}, {2, "TEXT", kBad}, {3, "NUM", 0}};
  for (const auto& c : cases) {
    std::uint32_t v = 0;
    const KeyInt key{1, "MAIN", c.id, c.name, 0, kNoLimit, &v};
    EXPECT_EQ(f.config.GetDataInt(&key, 1, f.Ref("p.dat")), c.rc) << c.name;
    if (c.rc != 0) {
      EXPECT_NE(f.LastLine().find("Details : MAIN : " + std::string(c.name)), std::string::npos);
    }
  }
  // The text has 20 characters. It must fail instead of arriving cut to fit.
  char small[8];
  const KeyString text{1, "MAIN", 4, "LONG", sizeof small, small};
  EXPECT_EQ(f.config.GetDataString(&text, 1, f.Ref("p.dat")), kBad);
}

// Files parsed once are reused only while their bytes stay the same: every
// read sees the file as it is at that call.
TEST(ConfigFile, EveryCallSeesTheFileAsItIsNow) {
  Fixture f;
  CConfigFile other{f.log};
  StoreBuilder b;
  b.Add(1, {1, 1, 0, StoreBuilder::Words({42})});
  // Written to p.ini in a later step: the reader must recognise a store by its content, not by the
  // file name.
  const std::string store = b.Build();
  const auto p = f.root.path() / "p.ini";
  struct Step {
    const char* what;
    std::string bytes;  // written to p.ini first; "-" removes it
    // Two readers take turns, so a value kept by one, or shared by both, would show when the file
    // has changed in between.
    CConfigFile* reader;
    int rc;
    std::uint32_t value;
  } steps[] = {
      {"first read", "[S]\nK=7\n", &f.config, 0, 7},
      {"same bytes again", "[S]\nK=7\n", &f.config, 0, 7},
      {"same size, other value", "[S]\nK=8\n", &f.config, 0, 8},
      {"another reader", "[S]\nK=8\n", &other, 0, 8},
      {"the earlier bytes back", "[S]\nK=7\n", &other, 0, 7},
      {"key gone", "[S]\nJ=7\n", &f.config, kBad, 0},
      {"now a store", store, &f.config, 0, 42},
      {"removed", "-", &f.config, kMissing, 0},
      {"back as text", "[S]\nK=9\n", &f.config, 0, 9},
  };
  // The steps depend on their order, as each one changes the file that the previous step left.
  for (const auto& s : steps) {
    if (s.bytes == "-") {
      std::filesystem::remove(p);
    } else {
      WriteFile(p, s.bytes);
    }
    std::uint32_t v = 0;
    const KeyInt key{1, "S", 1, "K", 0, kNoLimit, &v};
    EXPECT_EQ(s.reader->GetDataInt(&key, 1, f.Ref("p.ini")), s.rc) << s.what;
    // v is set to 0 before the call, so the 0 expected in failing steps shows that nothing was
    // written.
    EXPECT_EQ(v, s.value) << s.what;
  }
  // The same bytes under another name read the same; a file that cannot be
  // read (a folder) has no keys.
  WriteFile(f.root.path() / "q.ini", "[S]\nK=9\n");
  std::filesystem::create_directory(f.root.path() / "d.ini");
  std::uint32_t v = 0;
  const KeyInt key{1, "S", 1, "K", 0, kNoLimit, &v};
  EXPECT_EQ(other.GetDataInt(&key, 1, f.Ref("q.ini")), 0);
  EXPECT_EQ(v, 9u);
  // The path exists, so the answer is the code for a bad key, not the one for a missing file.
  EXPECT_EQ(other.GetDataInt(&key, 1, f.Ref("d.ini")), kBad);
}

// A file is taken from what was kept only while nothing about it changed:
// rewritten at once after a read (inside the settle time) or after the file
// had settled, with the same size and even its modification time put back,
// the next call reads the new bytes.
TEST(ConfigFile, FileChangedBehindTheKeptReadIsReadAnew) {
  Fixture f;
  const auto p = f.root.path() / "k.ini";
  std::uint32_t v = 0;
  const KeyInt key{1, "S", 1, "K", 0, kNoLimit, &v};
  // v is cleared first, so a value from the previous read cannot pass for a new one.
  auto read = [&] {
    v = 0;
    EXPECT_EQ(f.config.GetDataInt(&key, 1, f.Ref("k.ini")), 0);
    return v;
  };
  WriteFile(p, "[S]\nK=1\n");
  EXPECT_EQ(read(), 1u);
  WriteFile(p, "[S]\nK=2\n");
  EXPECT_EQ(read(), 2u) << "rewritten inside the settle time";

  // Settled: the read is kept, and answers while the file stays as it is.
  const zel::test::ShortSettle settle;
  // The wait makes the file older than the settle time. Without it the reads below would not be
  // answered from a kept copy, and the rewrite would test nothing new.
  std::this_thread::sleep_for(settle.Past());
  EXPECT_EQ(read(), 2u);
  EXPECT_EQ(read(), 2u);
  struct stat before{};
  // The times must be taken before the rewrite, which changes them.
  ASSERT_EQ(::stat(p.c_str(), &before), 0);
  WriteFile(p, "[S]\nK=3\n");
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  // Size and modification time now match the earlier file. The status change time cannot be set
  // this way and moves on with this very call, so it still tells the two apart.
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  EXPECT_EQ(read(), 3u) << "same size and modification time, changed since";
  std::filesystem::remove(p);
  WriteFile(p, "[S]\nK=4\n");
  EXPECT_EQ(read(), 4u) << "replaced by a new file";
  std::filesystem::remove(p);
  EXPECT_EQ(f.config.GetDataInt(&key, 1, f.Ref("k.ini")), kMissing) << "removed";
}

// Readers on several threads, each with its own file and all with a shared
// one, read their own values.
TEST(ConfigFile, ReadersOnSeveralThreads) {
  Fixture f;
  constexpr int kThreads = 4;
  WriteFile(f.root.path() / "shared.ini", "[S]\nK=100\n");
  for (int t = 0; t < kThreads; ++t) {
    WriteFile(f.root.path() / ("own" + std::to_string(t) + ".ini"), "[S]\nK=" + std::to_string(t) + "\n");
  }
  std::vector<std::thread> threads;
  // One counter per thread, so no two threads write to the same element. They are read after the
  // joins.
  std::vector<int> wrong(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it while the threads run; everything else is taken by
    // reference and outlives them.
    threads.emplace_back([&, t] {
      CConfigFile config{f.log};
      const std::string own = "own" + std::to_string(t) + ".ini";
      for (int i = 0; i < 200; ++i) {
        std::uint32_t v = 0;
        const KeyInt key{1, "S", 1, "K", 0, kNoLimit, &v};
        // Thread 0 expects 0, which v holds already, so for that thread the return code carries
        // the check.
        if (config.GetDataInt(&key, 1, f.Ref(own.c_str())) != 0 || v != static_cast<std::uint32_t>(t)) ++wrong[t];
        if (config.GetDataInt(&key, 1, f.Ref("shared.ini")) != 0 || v != 100) ++wrong[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << t;
}
