// The session object itself, without the library around it: what a worker
// leaves in the status block when the session is closed under it.
#include "scancorrect/chartscanner/resource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <thread>

#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/tests/library_fixture.h"

using namespace scancorrect;

namespace {

// The param folder gets a slash appended, while the log, work and temp strings are copied as the
// fixture holds them. Work and temp are the same folder here.
SessionFolders FoldersOf(const test::LibraryFixture& f) {
  SessionFolders folders{};
  std::snprintf(folders.param, sizeof folders.param, "%s/", f.lib_folder.c_str());
  std::snprintf(folders.log, sizeof folders.log, "%s", f.logs.c_str());
  std::snprintf(folders.work, sizeof folders.work, "%s", f.work.c_str());
  std::snprintf(folders.temp, sizeof folders.temp, "%s", f.work.c_str());
  return folders;
}

}  // namespace

TEST(ChartScannerResource, AWorkerStoppedByCloseWritesNoFinalStatus) {
  // Closed right after the start and while the scan runs (it never ends).
  for (const bool wait_for_scan : {false, true}) {
    const char* bed = wait_for_scan ? "scanning" : "starting";
    test::LibraryFixture f;
    // A scan that cannot finish leaves the worker no success of its own to report, so a final
    // status seen later could only come from the close.
    f.WriteBed("[Fail]\r\nNeverFinish=1\r\n");
    ASSERT_TRUE(f.WriteParams());
    CResource rs(FoldersOf(f));
    const QSCN_CONFIG_PARAM config{1, 1};
    ASSERT_EQ(rs.Open(&config), 0);
    QSCN_SCANIMAGE_PARAM p{};
    p.scan_index = 1;
    std::snprintf(p.file_name, sizeof p.file_name, "IMAGE.BMP");
    ASSERT_EQ(rs.ScanImage(&p), 0);
    // In the second pass the loop below polls until progress reaches 18, or until ScanSts fails,
    // so that Close meets a worker already inside its scan. The first pass skips the loop.
    QSCN_STATUS running{};
    while (wait_for_scan && rs.ScanSts(&running) == 0 && running.progress < 18) std::this_thread::yield();
    rs.Close();
    // The status block stays readable after Close, and the checks below depend on that.
    QSCN_STATUS st{};
    ASSERT_EQ(rs.ScanSts(&st), 0);
    // Whatever the worker got to, it wrote neither success nor failure.
    EXPECT_NE(st.state, 255u) << bed;
    EXPECT_NE(st.progress, 100u) << bed;
    EXPECT_EQ(st.error, 0u) << bed;
  }
}

// Walks the size protocol of both limit queries: code 1 with the needed size for a size query, 0
// with the data once the buffer is large enough. Results are planted through CInfo, so no scan
// runs and the state can be set at will.
TEST(ChartScannerResource, LimitQueriesAnswerSizesAndRebaseTheDustLimitBlock) {
  test::LibraryFixture f;
  ASSERT_TRUE(f.WriteParams());
  CResource rs(FoldersOf(f));
  const QSCN_CONFIG_PARAM config{2, 2};
  ASSERT_EQ(rs.Open(&config), 0);
  CInfo* info = rs.Info();
  // The dust-limit run's result, as its worker leaves it: state 8.
  ASSERT_EQ(info->AllocDustLimit(), 0);
  // The arguments are ink 1, entry 0, word 2 and the value 77. The read-back further down goes to
  // the same place: second ink record, first entry, third 32-bit word.
  ASSERT_EQ(info->SetDustLimit(1, 0, 2, 77), 1);
  const std::uint32_t ready = kStateDustReady;
  info->SetStatus(kStatusState, &ready);
  const ParamFile* p = info->GetParamFilePnt();
  std::size_t entries = 0;
  for (std::uint32_t i = 0; i < p->Def.InkCnt; ++i) entries += p->Def.aPatternConcentCnt[i];
  // The block is a 16-byte head, 16 bytes per ink and 36 per concentration entry. Two inks with
  // three entries each would need 16 + 32 + 216 = 264 bytes.
  const std::size_t needed = 16 + 16 * p->Def.InkCnt + 36 * entries;
  QSCN_UINT32 size = 0;
  EXPECT_EQ(rs.GetDustLimit(nullptr, &size), 1);
  EXPECT_EQ(size, needed);
  // The 8 spare bytes leave room for the copy made at offset 4 below.
  std::vector<unsigned char> buffer(needed + 8);
  // One byte short gives 23 instead of 1, and size is again overwritten with the full need.
  size = QSCN_UINT32(needed - 1);
  EXPECT_EQ(rs.GetDustLimit(buffer.data(), &size), 23);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(rs.GetDustLimit(buffer.data(), nullptr), 1);
  // Copied at an odd offset: every address points into the copy.
  unsigned char* copy = buffer.data() + 4;
  size = QSCN_UINT32(needed);
  ASSERT_EQ(rs.GetDustLimit(copy, &size), 0);
  // The records are read with memcpy because offset 4 need not suit the alignment of structures
  // that hold pointers.
  QSCN_DUSTLIMIT_DATA head;
  std::memcpy(&head, copy, sizeof head);
  EXPECT_EQ(head.ink_count, p->Def.InkCnt);
  // The ink list must start right behind the head of the caller's copy. An address left pointing
  // into the session's own block would fail here.
  EXPECT_EQ(reinterpret_cast<unsigned char*>(head.inks), copy + sizeof head);
  QSCN_DUSTLIMIT_INK ink1;
  std::memcpy(&ink1, copy + sizeof head + sizeof ink1, sizeof ink1);
  const auto* entry = reinterpret_cast<unsigned char*>(ink1.entries);
  ASSERT_GE(entry, copy);
  ASSERT_LT(entry, copy + needed);
  std::uint32_t value = 0;
  std::memcpy(&value, entry + 2 * sizeof(std::uint32_t), sizeof value);
  EXPECT_EQ(value, 77u);
  // While the run runs: 1301.
  const std::uint32_t running = kStateDustLimit;
  info->SetStatus(kStatusState, &running);
  EXPECT_EQ(rs.GetDustLimit(copy, &size), 1301);

  // Line limits: state 10 with data, sizes below 16 answer 16.
  ASSERT_EQ(info->AllocLineLimit(), 0);
  info->SetLineLimit(0, 5);
  const std::uint32_t line_ready = kStateLineReady;
  info->SetStatus(kStatusState, &line_ready);
  unsigned char line[16] = {};
  size = 15;
  EXPECT_EQ(rs.GetLineLimit(line, &size), 1);
  EXPECT_EQ(size, 16u);
  size = 0;
  EXPECT_EQ(rs.GetLineLimit(nullptr, &size), 1);
  EXPECT_EQ(size, 16u);
  // The size query before has left 16 in size, just enough for this call.
  EXPECT_EQ(rs.GetLineLimit(line, &size), 0);
  EXPECT_EQ(line[0], 5);
  // The state still says ready, but the data is gone, which gives 1502. Below, the running state
  // gives 1501 although the data is still missing, so the state decides before the data does.
  info->FreeLineLimit();
  EXPECT_EQ(rs.GetLineLimit(line, &size), 1502);
  const std::uint32_t line_running = kStateLineLimit;
  info->SetStatus(kStatusState, &line_running);
  EXPECT_EQ(rs.GetLineLimit(line, &size), 1501);
}

TEST(ChartScannerResource, TheOpeningMakesTheAnalysisEngineWithTheTemporaryFolder) {
  test::LibraryFixture f;
  ASSERT_TRUE(f.WriteParams());
  const SessionFolders folders = FoldersOf(f);
  CResource rs(folders);
  // The engine does not exist until Open succeeds, so Correction() has to be checked for null
  // before that.
  EXPECT_EQ(rs.Correction(), nullptr);
  const QSCN_CONFIG_PARAM config{1, 1};
  ASSERT_EQ(rs.Open(&config), 0);
  ASSERT_NE(rs.Correction(), nullptr);
  EXPECT_STREQ(rs.Correction()->TempFolder(), folders.temp);
}

// Follows one table through its life: built, marked ready, fetched, gone. Get answers 501 both
// before the ready state and after the table was handed out.
TEST(ChartScannerResource, GetHandsOutTheFinishedCorrectTableOnce) {
  test::LibraryFixture f;
  ASSERT_TRUE(f.WriteParams());
  CResource rs(FoldersOf(f));
  const QSCN_CONFIG_PARAM config{1, 1};
  ASSERT_EQ(rs.Open(&config), 0);
  CInfo* info = rs.Info();
  std::vector<unsigned char> buffer(1 << 16);
  QSCN_RESULT result{buffer.data(), QSCN_UINT32(buffer.size())};
  EXPECT_EQ(rs.Get(&result), 501);
  // A correction scan's table while it is built: still no result.
  ASSERT_EQ(info->BuildCorrectTable(), 0);
  ASSERT_TRUE(info->HasCorrectTable());
  QSCN_STATUS st{};
  ASSERT_EQ(rs.ScanSts(&st), 0);
  EXPECT_EQ(st.result_size, 0u);
  EXPECT_EQ(rs.Get(&result), 501);
  // The checksum is set before the state turns to ready, since from then on the table can be
  // fetched.
  info->CorrectTable().SetCheckSum();
  const std::uint32_t ready = kStateResultReady;
  info->SetStatus(kStatusState, &ready);
  ASSERT_EQ(rs.ScanSts(&st), 0);
  const std::uint32_t size = info->CorrectTable().BlockSize();
  EXPECT_EQ(st.state, kStateResultReady);
  EXPECT_EQ(st.result_size, size);
  // Neither refusal uses the table up: after 503 for a buffer one byte short and 502 for a null
  // one, the same table is still delivered.
  QSCN_RESULT small{buffer.data(), size - 1};
  EXPECT_EQ(rs.Get(&small), 503);
  QSCN_RESULT none{nullptr, size};
  EXPECT_EQ(rs.Get(&none), 502);
  ASSERT_EQ(rs.Get(&result), 0);
  EXPECT_EQ(result.size, size);
  ASSERT_EQ(rs.ScanSts(&st), 0);
  EXPECT_EQ(st.state, 0u);
  EXPECT_EQ(st.result_size, 0u);
  EXPECT_FALSE(info->HasCorrectTable());
  // The first four bytes of the delivered block hold its own size.
  std::uint32_t stored = 0;
  std::memcpy(&stored, buffer.data(), 4);
  EXPECT_EQ(stored, size);
  EXPECT_EQ(rs.Get(&result), 501);
}

TEST(ChartScannerResource, ACorrectionScanStartSetsUpAnEmptyTable) {
  test::LibraryFixture f;
  ASSERT_TRUE(f.WriteParams());
  CResource rs(FoldersOf(f));
  const QSCN_CONFIG_PARAM config{1, 1};
  ASSERT_EQ(rs.Open(&config), 0);
  CInfo* info = rs.Info();
  // More sampling points than the record's list holds are refused.
  info->GetParamFilePnt()->Def.SAMPLING_CNT = 7;
  EXPECT_EQ(info->BuildCorrectTable(), 203);
  EXPECT_FALSE(info->HasCorrectTable());
  // An earlier result of other parameters is replaced.
  info->GetParamFilePnt()->Def.SAMPLING_CNT = 1;
  ASSERT_EQ(info->BuildCorrectTable(), 0);
  const std::uint32_t old_size = info->CorrectTable().BlockSize();
  // The size comparison below needs ParamSet to replace the hand-set parameters. If they stayed,
  // the new table would be as large as the old one.
  ASSERT_EQ(rs.ParamSet(&config), 0);
  const QSCN_SCAN_PARAM scan{0};
  ASSERT_EQ(rs.Scan(&scan), 0);
  // Close ends the worker before the table is examined, and the table itself survives it.
  rs.Close();
  ASSERT_TRUE(info->HasCorrectTable());
  const DefData& d = info->GetParamFilePnt()->Def;
  EXPECT_NE(info->CorrectTable().BlockSize(), old_size);
  EXPECT_EQ(info->CorrectTable().SamplingCount(), d.SAMPLING_CNT);
  EXPECT_EQ(info->CorrectTable().InkCount(), d.InkCnt);
  // Not finished: no result waits.
  QSCN_STATUS st{};
  ASSERT_EQ(rs.ScanSts(&st), 0);
  EXPECT_EQ(st.result_size, 0u);
}
