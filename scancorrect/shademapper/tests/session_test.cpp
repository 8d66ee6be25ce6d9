// libShadeMapper.so as the maintenance program loads it: the session's
// refusals, queries and table fetch.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "scancorrect/common/log.h"
#include "scancorrect/shademapper/generator.h"
#include "scancorrect/shademapper/info.h"
#include "scancorrect/shademapper/tests/shm_fixture.h"

using namespace scancorrect;
using namespace scancorrect::shademapper;
using namespace scancorrect::shademapper::test;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Polls until the state is not 1; the last status.
SHM_STATUS WaitOver(ShmLibrary& f) {
  // On timeout the status returned still says scanning, so a caller has to check the state itself;
  // a hung scan then fails the test instead of blocking it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  SHM_STATUS st = f.Status();
  while (st.state == kStateScanning && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    st = f.Status();
  }
  return st;
}

}  // namespace

TEST(ShmSession, EveryExportButOpenAndTheSettersNeedsASession) {
  ShmLibrary f;
  ASSERT_TRUE(f.WriteParams());
  ASSERT_TRUE(f.Load());
  SHM_STATUS st{};
  // The empty record has a null buffer, which an open session answers with 402; the 12 below shows
  // that the session is checked before the arguments.
  SHM_TABLE_PARAM table{};
  const SHM_SCAN_PARAM scan{0};
  char id[SHM_ID_BUFFER_SIZE];
  EXPECT_EQ(f.Scan(&scan), 12u);
  EXPECT_EQ(f.ScanID(&scan), 12u);
  EXPECT_EQ(f.GetStatus(&st), 12u);
  EXPECT_EQ(f.GetTable(&table), 12u);
  EXPECT_EQ(f.GetID(id), 12u);
  EXPECT_EQ(f.Close(), 12u);
}

TEST(ShmSession, OpenTwiceTheSettersAndTheirFolders) {
  ShmLibrary f;
  ASSERT_TRUE(f.WriteParams());
  ASSERT_TRUE(f.Load());
  const std::string missing = f.logs + "none";
  // A folder that does not exist, a null pointer and a length of 0x80000000 are all refused with
  // 67, and a valid folder is still accepted afterwards.
  EXPECT_EQ(ShmLibrary::SetFolderW(f.SetLogFolderW, missing), 67u);
  EXPECT_EQ(f.SetTempFolderA(missing.c_str(), std::uint32_t(missing.size())), 67u);
  EXPECT_EQ(f.SetLogFolderA(nullptr, 4), 67u);
  EXPECT_EQ(f.SetLogFolderA(f.logs.c_str(), 0x80000000u), 67u);
  ASSERT_EQ(ShmLibrary::SetFolderW(f.SetLogFolderW, f.logs), 0u);
  ASSERT_EQ(f.SetTempFolderA(f.work.c_str(), 260), 0u);
  const SHM_OPEN_PARAM p{1, 1};
  ASSERT_EQ(f.Open(&p), 0u) << f.SessionLog();
  EXPECT_EQ(f.Open(&p), 11u);
  // These folders exist, so the 11 comes from the open session alone; it is the same code a second
  // open gets.
  EXPECT_EQ(ShmLibrary::SetFolderW(f.SetLogFolderW, f.work), 11u);
  EXPECT_EQ(f.SetLogFolderA(f.work.c_str(), 260), 11u);
  EXPECT_EQ(ShmLibrary::SetFolderW(f.SetTempFolderW, f.logs), 11u);
  EXPECT_EQ(f.SetTempFolderA(f.logs.c_str(), 260), 11u);
  // The session log went to the log folder that was set first.
  EXPECT_TRUE(Has(f.SessionLog(), "Scanner Configuration ID : 1"));
  EXPECT_EQ(f.Close(), 0u);
  // The first close ended the session, so this one is answered as if none had been opened. The
  // fixture's destructor closes once more in the same way.
  EXPECT_EQ(f.Close(), 12u);
}

TEST(ShmSession, OpeningRefusalsLeaveNoSession) {
  ShmLibrary f;
  ASSERT_TRUE(f.WriteParams());
  ASSERT_TRUE(f.Load());
  ASSERT_EQ(ShmLibrary::SetFolderW(f.SetLogFolderW, f.logs), 0u);
  SHM_STATUS st{};
  // Configurations 0 and 3 lie just outside the accepted 1 and 2. The status query after each
  // shows that nothing stayed open; a leftover session would turn the next open's 62 into 11.
  for (std::uint32_t id : {0u, 3u}) {
    const SHM_OPEN_PARAM p{id, id};
    EXPECT_EQ(f.Open(&p), 62u) << id;
    EXPECT_EQ(f.GetStatus(&st), 12u);
  }
  EXPECT_TRUE(Has(f.SessionLog(), "Config ID is too small ..."));
  EXPECT_EQ(f.Open(nullptr), 1u);
  EXPECT_EQ(f.GetStatus(&st), 12u);
  // A session-log name that cannot be formed.
  f.SetText("SHMINITLRS", "DEBUG", "API_LOG_FILE_PREFIX", std::string(250, 'L'));
  // Set changes only alter the copy in memory; the files must be written again before the next
  // open can see them. The library stays loaded throughout.
  ASSERT_TRUE(f.WriteParams());
  const SHM_OPEN_PARAM p{1, 1};
  EXPECT_EQ(f.Open(&p), 62u);
  EXPECT_EQ(f.GetStatus(&st), 12u);
  // The scanner's device is missing: its code, no session; a later open
  // gets the scanner.
  f.SetText("SHMINITLRS", "DEBUG", "API_LOG_FILE_PREFIX", "SHM_");
  f.SetText(scanparams::ShmInfFileName(1), "SETUP", "DEVICE_NAME", "NoSuchScanner");
  ASSERT_TRUE(f.WriteParams());
  // The code reaches the caller directly from the open, and the query after it shows that the
  // half-made session was dropped.
  EXPECT_EQ(f.Open(&p), 40u);
  EXPECT_EQ(f.GetStatus(&st), 12u);
  // The fixture's constructor made a bed folder of this name, so the same open now finds its
  // device.
  f.SetText(scanparams::ShmInfFileName(1), "SETUP", "DEVICE_NAME", "FlatScan 720");
  ASSERT_TRUE(f.WriteParams());
  EXPECT_EQ(f.Open(&p), 0u);
}

TEST(ShmSession, QueriesAndTableRefusals) {
  ShmLibrary f;
  ASSERT_TRUE(f.OpenSession());
  char id[SHM_ID_BUFFER_SIZE];
  // Filled with a non-zero character first, so both the zeros and the terminator compared below
  // must have been written by the call.
  std::memset(id, 'x', sizeof id);
  EXPECT_EQ(f.GetID(id), 0u);
  EXPECT_STREQ(id, "000000000000000000");
  EXPECT_EQ(f.GetID(nullptr), 1u);
  EXPECT_EQ(f.GetStatus(nullptr), 1u);
  const SHM_STATUS st = f.Status();
  EXPECT_EQ(st.state, 0u);
  EXPECT_EQ(st.table_size, 0u);
  std::vector<std::uint8_t> buffer(64);
  // No table exists during these calls, so 402 for the null buffer and 403 for the zero size show
  // that the arguments are checked first. Only a well-formed request gets as far as 401, no table
  // ready.
  SHM_TABLE_PARAM table{nullptr, 64};
  EXPECT_EQ(f.GetTable(nullptr), 1u);
  EXPECT_EQ(f.GetTable(&table), 402u);
  table = {buffer.data(), 0};
  EXPECT_EQ(f.GetTable(&table), 403u);
  table = {buffer.data(), 64};
  EXPECT_EQ(f.GetTable(&table), 401u);
  EXPECT_TRUE(Has(f.SessionLog(), "ResourceGet"));
  // Scan source index out of range: the scanner's 201; no record: 1.
  const SHM_SCAN_PARAM bad{4};
  EXPECT_EQ(f.Scan(&bad), 201u);
  EXPECT_EQ(f.Scan(nullptr), 1u);
  EXPECT_EQ(f.ScanID(nullptr), 1u);
}

TEST(ShmSession, AStartedScanHoldsTheTableBuffer) {
  ShmLibrary f;
  ASSERT_TRUE(f.OpenSession());
  const SHM_SCAN_PARAM scan{0};
  ASSERT_EQ(f.Scan(&scan), 0u);
  // The bed holds no page: the scan fails with the scanner's file error,
  // and the table set up for it stays held.
  const SHM_STATUS st = WaitOver(f);
  EXPECT_EQ(st.state, kStateFailed);
  // A worker-side number: 0x5002 from the scanner library becomes 3 here, where the session's own
  // calls would return 201.
  EXPECT_EQ(st.error, 3u);
  // The failed run has not released its table, and an ID scan is refused with 13 while one is
  // held. Fetching a ready table releases it, as the generator test below shows.
  EXPECT_EQ(f.ScanID(&scan), 13u);
  std::vector<std::uint8_t> buffer(64);
  SHM_TABLE_PARAM table{buffer.data(), 64};
  EXPECT_EQ(f.GetTable(&table), 401u);  // created, not ready
  EXPECT_EQ(f.Close(), 0u);
}

TEST(ShmSession, ResolutionOutsideTheScannerIsRefusedAtTheStart) {
  ShmLibrary f;
  // Must come before OpenSession, which writes the parameter files. 2000 is above the bed's
  // ResXMax of 1440.
  f.SetNumber(scanparams::ShmDefFileName(1), "SCAN", "RES_X", 2000);
  ASSERT_TRUE(f.OpenSession());
  const SHM_SCAN_PARAM scan{0};
  // The refusal is the return value of Scan itself, not a later status error, and the state stays
  // 0 because no run began.
  EXPECT_EQ(f.Scan(&scan), 31u);
  EXPECT_TRUE(Has(f.SessionLog(), "Failed at ApiSetResolution"));
  EXPECT_EQ(f.Status().state, 0u);
}

// The table made ready as the chart-scan worker makes it, fetched as the
// caller fetches it.
TEST(ShmGenerator, AReadyTableIsCopiedOnceAtItsSize) {
  ShmFolders f;
  ASSERT_TRUE(f.WriteParams());
  SessionFolders folders{};
  // With the class used directly there are no exported setters to call, so the folders are passed
  // in as the session is built.
  std::snprintf(folders.param, 260, "%s", f.params.c_str());
  std::snprintf(folders.log, 260, "%s", f.logs.c_str());
  std::snprintf(folders.work, 260, "%s", f.work.c_str());
  std::snprintf(folders.temp, 260, "%s", f.work.c_str());
  CSHMGenerator session(folders);
  const SHM_OPEN_PARAM p{1, 1};
  ASSERT_EQ(session.Open(&p), 0) << f.SessionLog();
  CInfo* info = session.Info();
  ASSERT_EQ(info->AllocateTableBuffer(), 0);
  CSHMTable& t = info->Table();
  // Value 0 is the DC correction and the AC values start at 4. Values 1 to 3 are not set here, yet
  // the fetched header below holds them as 8, 8 and 2.
  t.SetValue(0, -12);
  for (std::uint32_t i = 0; i < 8; ++i) t.SetValue(4 + i, std::int16_t(i % 2 == 0 ? 3 : -3));
  // Readiness, state, size and progress are changed under one lock, so that they belong together
  // as a single step.
  info->LockStatus();
  t.SetReady();
  const std::uint32_t ready = kStateTableReady, size = t.Size(), full = 100;
  info->SetStatus(kStatusState, &ready);
  info->SetStatus(kStatusTableSize, &size);
  info->SetStatus(kStatusProgress, &full);
  info->UnlockStatus();

  SHM_STATUS st{};
  ASSERT_EQ(session.GetStatus(&st), 0);
  EXPECT_EQ(st.state, 3u);
  ASSERT_EQ(st.table_size, 24u);  // 2 x 8 divisions + 8
  // Eight spare bytes filled with 0xEE show whether the copy runs past the table's end.
  std::vector<std::uint8_t> buffer(st.table_size + 8, 0xEE);
  // One byte short is refused with 403, and the table survives the refusal: the next call, with
  // the exact size, succeeds.
  SHM_TABLE_PARAM table{buffer.data(), st.table_size - 1};
  EXPECT_EQ(session.GetTable(&table), 403);
  table.size = st.table_size;
  ASSERT_EQ(session.GetTable(&table), 0);
  // Values are 16 bits wide, low byte first: -12 is 0xFFF4 and so appears as F4 FF.
  const std::uint8_t head[8] = {0xF4, 0xFF, 8, 0, 8, 0, 2, 0};
  EXPECT_EQ(std::memcmp(buffer.data(), head, 8), 0);
  // Byte 8 is value 4, the first AC value, 3. Bytes 10 and 11 are value 5, where -3 is 0xFFFD and
  // appears as FD FF.
  EXPECT_EQ(buffer[8], 3);
  EXPECT_EQ(buffer[10], 0xFD);
  EXPECT_EQ(buffer[11], 0xFF);
  EXPECT_EQ(buffer[24], 0xEE);  // exactly the table's size
  // A successful fetch uses the table up: state, size and progress return to 0, and a second fetch
  // gets 401.
  ASSERT_EQ(session.GetStatus(&st), 0);
  EXPECT_EQ(st.state, 0u);
  EXPECT_EQ(st.table_size, 0u);
  EXPECT_EQ(st.progress, 0u);
  EXPECT_EQ(session.GetTable(&table), 401);
  // No table held now: the ID scan may start.
  const SHM_SCAN_PARAM scan{0};
  EXPECT_EQ(session.ScanID(&scan), 0);
  // Nothing waits for the ID scan just started, so this close may come while it is still running.
  session.Close();
}

TEST(ShmSession, AnEncryptedSessionLogIsNoPlainText) {
  ShmLibrary f;
  // The switch is itself a parameter, so it has to be in the set before the files are written.
  f.SetNumber("SHMINITLRS", "DEBUG", "API_LOG_ENCRYPT_SWITCH", 1);
  ASSERT_TRUE(f.WriteParams(scanparams::ParamForm::kStore, true));
  ASSERT_TRUE(f.Load());
  ASSERT_EQ(ShmLibrary::SetFolderW(f.SetLogFolderW, f.logs), 0u);
  const SHM_OPEN_PARAM p{1, 1};
  ASSERT_EQ(f.Open(&p), 0u);
  ASSERT_EQ(f.Close(), 0u);
  const std::string log = f.SessionLog();
  // Without this check an absent or empty log would pass the two searches below. The first text
  // sought is one that a plain session log does contain, as the setter test shows.
  EXPECT_FALSE(log.empty());
  EXPECT_FALSE(Has(log, "Scanner Configuration ID"));
  EXPECT_FALSE(Has(log, "LoadDefFile"));
}
