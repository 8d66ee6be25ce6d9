/*
 * Runs CScanner against a simulated flatbed whose page, limits and failures come from a
 * scanbed.ini that the fixture writes before a scanner is opened. Calls return codes translated
 * for the session or for a worker, and the tests compare these with the text left in the session
 * and operation logs. Scan results arrive through a callback instead, which Events collects under
 * a lock while the test waits for a finish, an error or a progress value. The last tests fork a
 * second process to check that one holder at a time owns the scanner.
 */
#include "scancorrect/chartscanner/scanner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/root.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/common/bmp_file.h"
#include "scancorrect/common/log.h"
#include "testsupport/scansim/scan_page.h"
#include "testsupport/temp_root.h"

using namespace scancorrect;
namespace fs = std::filesystem;

namespace {

// Names both the bed's folder and the DEVICE_NAME parameter. The two have to agree or the scanner
// does not find its bed.
constexpr char kDevice[] = "FlatScan 720";

// Events of the scanner as the session's callback sees them.
struct Events {
  // Guards seen, which the callback fills while the test waits or copies.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;

  // The context is the Events pointer given to Init, so that object must outlive the scanner. Just
  // the event number and its first value are kept.
  static void Callback(std::uint32_t event, std::uint32_t value, std::uint32_t, std::uint32_t, std::uint32_t,
                       std::uintptr_t context) {
    auto* e = reinterpret_cast<Events*>(context);
    {
      // The inner block releases the lock before the notify, so a woken waiter does not run
      // straight into it.
      std::lock_guard lock(e->mu);
      e->seen.emplace_back(event, value);
    }
    e->cv.notify_all();
  }
  // Waits for an event 2 or 4; false when none came.
  bool WaitEnd() {
    // The predicate is tested before sleeping, so an event that came before this call still
    // counts. For the same reason seen has to be cleared before waiting for a second scan, or the
    // first one's end satisfies the wait.
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] {
      for (auto [ev, v] : seen)
        if (ev == 2 || ev == 4) return true;
      return false;
    });
  }
  // Waits for a progress of at least percent.
  bool WaitProgress(std::uint32_t percent) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] {
      for (auto [ev, v] : seen)
        if (ev == 1 && v >= percent) return true;
      return false;
    });
  }
  // A copy lets the test walk the list without holding the lock while further events may arrive.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Copy() {
    std::lock_guard lock(mu);
    return seen;
  }
};

// Member order matters: params and logs are built from root, so root comes first and is destroyed
// last. A scanner created after the fixture in a test is destroyed before it, which keeps events
// and info valid for as long as the scanner uses them.
struct ScannerFixture {
  zel::test::TempRoot root;
  std::string params = (root.path() / "params").string() + "/";
  std::string logs = (root.path() / "logs").string() + "/";
  fs::path bed = zel::ProgramDataFolder() / "ScanBeds" / kDevice;
  std::unique_ptr<CInfo> info;
  Events events;

  explicit ScannerFixture(const std::string& control = "") {
    fs::create_directories(params);
    fs::create_directories(logs);
    fs::create_directories(bed);
    std::vector<std::uint8_t> page(120 * 90);
    // Neighbours differ by 13 across and by 54 down, modulo 251: pixel (1,0) is 13 and pixel (0,1)
    // is 1560 % 251 = 54. A picture shifted by a row or a column therefore cannot match the page.
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = std::uint8_t((i * 13) % 251);
    EXPECT_TRUE(scansim::SaveGrey((bed / "page0.bmp").string(), 120, 90, page));
    WriteControl(control);
    info = std::make_unique<CInfo>(params.c_str(), logs.c_str());
    ParamFile* p = info->GetParamFilePnt();
    std::snprintf(p->Inf.DEVICE_NAME, sizeof p->Inf.DEVICE_NAME, "%s", kDevice);
    p->Inf.PixelType = kPixelTypeScan;
    p->Inf.Media = kMediaPhoto;
    EXPECT_EQ(info->GetLog()->OpenLog("session.log", true), 0);
    EXPECT_EQ(info->GetLog()->OpenOpeLog("operation.log", true), 0);
  }
  void WriteControl(const std::string& extra) {
    // The extra text lands between the [Bed] keys and [Scan0]. A bare key such as ReadBackResY=600
    // thus joins [Bed], while text starting with [Fail] opens a section of its own.
    zel::test::WriteFile(bed / "scanbed.ini",
                         "[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=150\r\nResYMax=2880\r\nSources=0x5\r\n" +
                             extra + "[Scan0]\r\nPage=page0.bmp\r\n");
  }
  // The scanner is returned even when Init is expected to fail. A caller that drops the result
  // closes the scanner at once.
  std::unique_ptr<CScanner> Open(int expect = 0) {
    auto s = std::make_unique<CScanner>(info.get());
    EXPECT_EQ(s->Init(&events, &Events::Callback), expect);
    return s;
  }
  std::string SessionLog() const { return zel::test::ReadFile(logs + "session.log"); }
  std::string OperationLog() const { return zel::test::ReadFile(logs + "operation.log"); }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(ScannerCodes, BothTranslationTables) {
  struct Row {
    std::uint32_t library;
    int session, worker;
  };
  // The two sides split the codes differently: 0x5002, 0x5003 and 0x5008 are all 10002 for the
  // session but 3, 4 and 2 for a worker. Codes without an entry of their own, such as 0x1234,
  // become 10002 and 203.
  for (Row r : {Row{0, 0, 0}, {0x2001, 10004, 203}, {0x2003, 103, 203}, {0x2004, 104, 203}, {0x2007, 10003, 200},
                {0x2009, 104, 203}, {0x200A, 21, 1}, {0x200B, 10001, 203}, {0x200E, 10005, 201},
                {0x5002, 10002, 3}, {0x5003, 10002, 4}, {0x5004, 10002, 4}, {0x5005, 10002, 4},
                {0x5006, 10002, 4}, {0x5007, 22, 202}, {0x5008, 10002, 2}, {0x5009, 10002, 5},
                {0x1234, 10002, 203}, {0xFFFFFFFF, 10002, 203}}) {
    EXPECT_EQ(SessionSideCode(r.library), r.session) << std::hex << r.library;
    EXPECT_EQ(WorkerSideCode(r.library), r.worker) << std::hex << r.library;
  }
}

TEST(Scanner, OpensSetsPropertiesAndResolutionLimits) {
  ScannerFixture f;
  auto s = f.Open();
  EXPECT_EQ(s->SetProperty(), 0);
  // The limits themselves are accepted.
  EXPECT_EQ(s->ApiSetResolution(100, 150), 0);
  // The limits are those of the fixture's [Bed] section, 100 to 1440 across and 150 to 2880 down.
  // The axes are checked separately, so 2880 passes for Y though it is beyond the X range.
  EXPECT_EQ(s->ApiSetResolution(1440, 2880), 0);
  EXPECT_EQ(s->ThreadSetResolution(720, 720), 0);
  // Outside: 104 from an export, 203 in a worker, the library's code from
  // the call itself.
  EXPECT_EQ(s->ApiSetResolution(99, 720), 104);
  EXPECT_TRUE(Contains(f.SessionLog(), "SetResolution"));
  EXPECT_TRUE(Contains(f.SessionLog(), "ResX or ResY is out of range."));
  // The log shows the library's code in decimal: 0x2009 is 8201.
  EXPECT_TRUE(Contains(f.SessionLog(), "ScanService Errcode : 8201"));
  EXPECT_TRUE(Contains(f.SessionLog(), "Failed at SetResolution"));
  EXPECT_EQ(s->ThreadSetResolution(720, 2881), 203);
  EXPECT_TRUE(Contains(f.OperationLog(), "ResX or ResY is out of range."));
  EXPECT_TRUE(Contains(f.OperationLog(), "ThreadSetResolution"));
  EXPECT_EQ(s->SetResolution(1441, 720, false), 0x2009u);
}

TEST(Scanner, StoredResolutionOtherThanSet) {
  // The bed accepts the setting but reports 600 back for Y, so the failure comes from comparing
  // the value read back with the 720 asked for, not from the set call.
  ScannerFixture f("ReadBackResY=600\r\n");
  auto s = f.Open();
  EXPECT_EQ(s->ApiSetResolution(720, 720), 104);
  EXPECT_TRUE(Contains(f.SessionLog(), "ResX or ResY is not equal to set."));
  EXPECT_EQ(s->ThreadSetResolution(720, 720), 203);
  EXPECT_TRUE(Contains(f.OperationLog(), "ResX or ResY is not equal to set."));
}

TEST(Scanner, ScanSources) {
  {
    ScannerFixture f;  // sources 0x1 and 0x4: indexes 0 and 1
    auto s = f.Open();
    // Sources=0x5 has bits 0 and 2 set. The index counts the sources present rather than the bits,
    // so 0 and 1 exist and 2 is already one too many. Index 4 fails with a different code, 301.
    std::uint32_t index = 4;
    EXPECT_EQ(s->ChkScanProperty(&index), 301);
    index = 2;
    EXPECT_EQ(s->ChkScanProperty(&index), 24);
    index = 1;
    EXPECT_EQ(s->ChkScanProperty(&index), 0);
    // An accepted index is remembered by the scanner, and the later feed and clear calls depend on
    // it.
    EXPECT_EQ(s->ScanSourceIndex(), 1u);
    index = 0;
    EXPECT_EQ(s->ChkScanProperty(&index), 0);
    EXPECT_EQ(s->ScanSourceIndex(), 0u);
  }
  // The same index 0 that passed above is now refused with 25, because of the state the source
  // reports.
  ScannerFixture f("SourceState=2\r\n");
  auto s = f.Open();
  std::uint32_t index = 0;
  EXPECT_EQ(s->ChkScanProperty(&index), 25);
  EXPECT_TRUE(Contains(f.SessionLog(), "  Details : Scan source cannot be used : 0"));
}

TEST(Scanner, FeedAndClearDoNothingForSourceZero) {
  // Every feed and clear of the library fails; with source 0 none is asked.
  ScannerFixture f("[Fail]\r\nFeedPaper=0x200A\r\nClearPaper=0x200A\r\n");
  auto s = f.Open();
  EXPECT_EQ(s->FeedPaper(), 0);
  EXPECT_EQ(s->ClearPaper(), 0);
  std::uint32_t index = 1;
  // Choosing source 1 is what lets the feed and clear calls reach the library. Its 0x200A then
  // comes back as the worker code 1 and is logged in the operation log.
  ASSERT_EQ(s->ChkScanProperty(&index), 0);
  EXPECT_EQ(s->FeedPaper(), 1);
  EXPECT_EQ(s->ClearPaper(), 1);
  EXPECT_TRUE(Contains(f.OperationLog(), "m_ScanCtl->ClearPaper"));
}

TEST(Scanner, InjectedFailuresAreTranslatedAndLoggedTwice) {
  struct Case {
    const char* control;
    int init;  // code of Init
    // Name of the failing call as the session log shows it, which tells the stages of Init apart:
    // CreateControl, InitDevice, ClaimDevice.
    const char* text;
  };
  for (const Case& c : {Case{"[Fail]\r\nCreateControl=0x2003\r\n", 103, "m_pScannerManager->CreateControl"},
                        Case{"[Fail]\r\nInitDevice=0x2001\r\n", 10004, "m_pScanCtl->InitDevice"},
                        Case{"[Fail]\r\nClaimDevice=0x5007\r\n", 22, "m_pScanCtl->ClaimDevice"},
                        Case{"[Fail]\r\nBusyCalls=1\r\n", 22, "m_pScanCtl->InitDevice"},
                        Case{"[Fail]\r\nClaimDevice=0x1234\r\n", 10002, "m_pScanCtl->ClaimDevice"}}) {
    ScannerFixture f(c.control);
    auto s = f.Open(c.init);
    const std::string log = f.SessionLog();
    EXPECT_TRUE(Contains(log, std::string("  Details : ") + c.text)) << c.control << log;
    EXPECT_TRUE(Contains(log, "  Details : ScanService Errcode : ")) << c.control;
  }
  {
    // Init does not touch the properties, so it succeeds and the failure surfaces later.
    // ApiSetResolution meets the same failure because it sets properties too.
    ScannerFixture f("[Fail]\r\nSetProperty=0x2004\r\n");
    auto s = f.Open();
    EXPECT_EQ(s->SetProperty(), 104);
    EXPECT_TRUE(Contains(f.SessionLog(), "m_pScanCtl->SetProperty : PixelType "));
    EXPECT_EQ(s->ApiSetResolution(720, 720), 104);
  }
  {
    ScannerFixture f("[Fail]\r\nGetProperty=0x200B\r\n");
    auto s = f.Open();
    EXPECT_EQ(s->ApiSetResolution(720, 720), 10001);
    EXPECT_TRUE(Contains(f.SessionLog(), "m_pScanCtl->GetProperty(MIN/MAX)"));
  }
  {
    ScannerFixture f("[Fail]\r\nScan=0x5003\r\n");
    auto s = f.Open();
    const ScanAreaRecord area{0, 0, 0, 10, 10};
    // Scan reports like a worker even when called directly: 0x5003 becomes 4 and goes to the
    // operation log as 20483, its decimal form.
    EXPECT_EQ(s->Scan(f.logs.c_str(), "a.bmp", &area), 4);
    EXPECT_TRUE(Contains(f.OperationLog(), "ScanService Errcode : 20483"));
  }
  {
    ScannerFixture f("[Fail]\r\nScan=0x1234\r\n");
    auto s = f.Open();
    const ScanAreaRecord area{0, 0, 0, 10, 10};
    EXPECT_EQ(s->Scan(f.logs.c_str(), "a.bmp", &area), 203);
  }
  // No such scan bed.
  ScannerFixture f;
  // Seen from the ScanBeds folder this name leads back to that folder itself. It exists but holds
  // no scanbed.ini, and Init answers 103.
  std::snprintf(f.info->GetParamFilePnt()->Inf.DEVICE_NAME, 16, "%s", "../ScanBeds");
  auto s = f.Open(103);
}

TEST(Scanner, ScanSendsRisingProgressThenFinishedWithTheWholePicture) {
  ScannerFixture f;
  auto s = f.Open();
  ASSERT_EQ(s->ApiSetResolution(720, 720), 0);
  // The fields are scan number, left, top, right and bottom, with right and bottom exclusive: 110
  // - 10 = 100 columns and 85 - 5 = 80 rows, as checked below.
  const ScanAreaRecord area{0, 10, 5, 110, 85};
  ASSERT_EQ(s->Scan(f.logs.c_str(), "scan.bmp", &area), 0);
  ASSERT_TRUE(f.events.WaitEnd());
  const auto seen = f.events.Copy();
  ASSERT_GE(seen.size(), 2u);
  std::uint32_t last = 0;
  // Everything before the last event must be progress that strictly rises from above 0, so a
  // repeated percentage or an event for 0 % fails.
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first, 1u);
    EXPECT_GT(seen[i].second, last);
    last = seen[i].second;
  }
  EXPECT_EQ(last, 100u);
  EXPECT_EQ(seen.back().first, 2u);
  CBmpFile bmp;
  ASSERT_EQ(bmp.Open(f.logs.c_str(), "scan.bmp"), 0);
  EXPECT_EQ(bmp.GetWidth(), 100u);
  EXPECT_EQ(bmp.GetHeight(), 80);
  EXPECT_EQ(bmp.GetBytesPerPixel(), 1u);
  // The identity scan of a page at the scan resolution is the page.
  scansim::GreyPage page;
  ASSERT_TRUE(scansim::LoadPage((f.bed / "page0.bmp").string(), 720, &page));
  for (std::uint32_t y = 0; y < 80; ++y)
    for (std::uint32_t x = 0; x < 100; ++x) ASSERT_EQ(*bmp.GetPixelAddress(x, y), page.At(x + 10, y + 5));
  // Neither the finished scan nor its folder may keep a partial file under the .part name.
  EXPECT_FALSE(fs::exists(f.logs + "scan.bmp.part"));
  EXPECT_TRUE(fs::exists(f.bed / "truth_0.txt"));
  // The next scan may start as soon as the finish event is out.
  {
    // Without clearing, WaitEnd would return at once on the first scan's finish event.
    std::lock_guard lock(f.events.mu);
    f.events.seen.clear();
  }
  ASSERT_EQ(s->Scan(f.logs.c_str(), "next.bmp", &area), 0);
  ASSERT_TRUE(f.events.WaitEnd());
  EXPECT_EQ(f.events.Copy().back().first, 2u);
  // An area of more pixels than a picture may hold.
  const ScanAreaRecord huge{0, -2000000000, -2000000000, 2000000000, 2000000000};
  EXPECT_EQ(s->Scan(f.logs.c_str(), "huge.bmp", &huge), 201);
  // A path longer than 259 bytes is refused, not cut.
  const std::string long_name(260 - f.logs.size(), 'n');
  EXPECT_EQ(s->Scan(f.logs.c_str(), long_name.c_str(), &area), 203);
  EXPECT_FALSE(fs::exists(f.logs + long_name.substr(0, long_name.size() - 1)));
  // A scan number without a page.
  const ScanAreaRecord other{3, 0, 0, 10, 10};
  EXPECT_EQ(s->Scan(f.logs.c_str(), "b.bmp", &other), 3);
}

TEST(Scanner, ErrorEventAfterSomeProgress) {
  ScannerFixture f("[Fail]\r\nErrorAtPercent=40\r\nErrorCode=0x5008\r\n");
  auto s = f.Open();
  const ScanAreaRecord area{0, 0, 0, 120, 90};
  ASSERT_EQ(s->Scan(f.logs.c_str(), "scan.bmp", &area), 0);
  ASSERT_TRUE(f.events.WaitEnd());
  const auto seen = f.events.Copy();
  // The callback receives the library's own code 0x5008. It is not translated as the return values
  // are.
  EXPECT_EQ(seen.back(), std::make_pair(4u, 0x5008u));
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_LT(seen[i].second, 40u);
  EXPECT_FALSE(fs::exists(f.logs + "scan.bmp"));
}

TEST(Scanner, AStoppedScanSendsNoFinish) {
  ScannerFixture f("[Fail]\r\nNeverFinish=1\r\n");
  auto s = f.Open();
  const ScanAreaRecord area{0, 0, 0, 120, 90};
  ASSERT_EQ(s->Scan(f.logs.c_str(), "scan.bmp", &area), 0);
  // At 100 % just the finish event is outstanding, the point where a stop is most likely to let
  // one slip through.
  ASSERT_TRUE(f.events.WaitProgress(100));
  // A second scan while one runs is refused as busy.
  EXPECT_EQ(s->Scan(f.logs.c_str(), "other.bmp", &area), 202);
  // The events are read right after StopScan returns, so no finish or error may be sent by then.
  // The second check, after the scanner is destroyed, covers both scans because seen was not
  // cleared.
  s->StopScan();
  for (auto [ev, v] : f.events.Copy()) EXPECT_EQ(ev, 1u);
  EXPECT_FALSE(fs::exists(f.logs + "scan.bmp"));
  // The scanner takes a scan again after the stop; closing it stops that.
  EXPECT_EQ(s->Scan(f.logs.c_str(), "scan.bmp", &area), 0);
  s.reset();
  for (auto [ev, v] : f.events.Copy()) EXPECT_EQ(ev, 1u);
}

TEST(Scanner, OneScannerPerSystem) {
  ScannerFixture f;
  auto first = f.Open();
  // In this process too.
  {
    CScanner second(f.info.get());
    EXPECT_EQ(second.Init(&f.events, &Events::Callback), 105);
  }
  EXPECT_TRUE(Contains(f.SessionLog(), "CreateMutex"));
  // A second process gets 105, and the first keeps working.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CScanner other(f.info.get());
    // The child leaves through _exit, so its inherited copy of first is not destroyed and the test
    // framework's cleanup does not run twice. The null context does no harm as no scan starts and
    // the callback is not reached.
    _exit(other.Init(nullptr, &Events::Callback) == 105 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The child's failed attempt and its exit must not have released the parent's claim.
  EXPECT_EQ(first->ApiSetResolution(720, 720), 0);
  const ScanAreaRecord area{0, 0, 0, 20, 20};
  ASSERT_EQ(first->Scan(f.logs.c_str(), "scan.bmp", &area), 0);
  EXPECT_TRUE(f.events.WaitEnd());
  // Closing gives the scanner back.
  first.reset();
  auto again = f.Open();
}

TEST(Scanner, AKilledHolderFreesTheScanner) {
  ScannerFixture f;
  // The child writes one byte once its Init has returned, so the parent does not try the scanner
  // before the child holds it.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CScanner holder(f.info.get());
    const char c = holder.Init(nullptr, &Events::Callback) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    // Keeps the claim until the process is killed. The child must not return into the test
    // framework.
    for (;;) pause();
  }
  // With the parent's write end closed, a child that dies early makes the read return 0 instead of
  // blocking forever.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  EXPECT_EQ(c, 'y');
  f.Open(105);
  // SIGKILL runs no destructors, so the claim has to be released by the system when the process
  // ends.
  kill(child, SIGKILL);
  int status = 0;
  // Waiting for the child makes sure it has really ended before the scanner is opened again.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  f.Open(0);
}
