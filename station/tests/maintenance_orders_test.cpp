// The maintenance and update orders of a printer session against a test
// peer in the event relay's place: the peer records every order and
// completes it as told, in a network namespace of the test's own (skipped
// where none can be made). The module's waits of ten seconds and more pass
// at once and are recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "common/file_utility.h"
#include "common/module_path.h"
#include "common/variant.h"
#include "platform/text.h"
#include "station/tests/session_peer_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace stationtest;

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

// A function that returns a value cannot use ASSERT, so a failed lookup is reported here and the
// test runs on.
fs::path DataPath(int id) {
  char16_t path[kZELPathChars] = {};
  EXPECT_EQ(ZELUtilGetAppDataPath(id, path), 0);
  return fs::path(zel::ToUtf8(path));
}

// Makes missing parent folders and replaces earlier content; binary mode keeps the bytes exactly
// as given.
void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// A file that cannot be opened reads as an empty string, so comparing two missing files would
// succeed.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A version file: whole-system, controller and firmware versions.
void WriteVersionFile(const fs::path& file, const char16_t* whole, const char16_t* controller,
                      const char16_t* firmware) {
  fs::create_directories(file.parent_path());
  // The file is opened with the create-new option below, and the update tests write the same path
  // repeatedly. The ASSERTs leave just this helper, which is why callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  fs::remove(file);
  CZELFileUtility f;
  ASSERT_EQ(f.ZEL_SetFilePath(U(file).c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW), 0);
  ASSERT_EQ(f.WriteString(u"Version_Info", u"Version", whole), 0);
  ASSERT_EQ(f.WriteString(u"Version_Info", u"CtVersion", controller), 0);
  ASSERT_EQ(f.WriteString(u"Version_Info", u"OpVersion", u"1.0.0"), 0);
  ASSERT_EQ(f.WriteString(u"Version_Info", u"FrVersion", firmware), 0);
}

// Reads the 32-bit word at a byte offset, not a word index. The size check covers all elements
// together: one element of 4 bytes allows offset 0, while offset 4 would need 8 bytes and gives
// the marker 0xDEADBEEF.
std::uint32_t Word(const CZELVariant& v, std::size_t at = 0) {
  if (!v.GetData() || static_cast<std::size_t>(v.GetDataSize()) * v.GetDataCount() < at + 4) return 0xDEADBEEF;
  return Get<std::uint32_t>(v.GetData(), at);
}

// A completion function that keeps every reply it gets.
struct Completions {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> replies;  // tag, first words

  // The returned function holds a pointer to this object, so the object must outlive the order. It
  // may be called on a worker thread, hence the mutex around replies.
  ZELClientNotifyFunction Function() {
    return [this](std::uint32_t, const void* v) {
      const auto* reply = static_cast<const CZELVariant*>(v);
      std::vector<std::uint32_t> words;
      const std::size_t bytes =
          reply && reply->GetData() ? static_cast<std::size_t>(reply->GetDataSize()) * reply->GetDataCount() : 0;
      // Keeps at most the first four words (offsets 0, 4, 8 and 12) and ignores a tail shorter
      // than a word. They are copied because the reply belongs to the caller.
      for (std::size_t at = 0; at + 4 <= bytes && at < 16; at += 4) words.push_back(Get<std::uint32_t>(reply->GetData(), at));
      std::lock_guard lk(mutex);
      replies.emplace_back(reply ? reply->GetTag() : 0, words);
      cv.notify_all();
      return 0;
    };
  }
  // Returns at once when n replies are already there and gives up after 60 seconds. More than n
  // also satisfies it, so a test for exactly one completion must check Count as well.
  bool WaitCount(std::size_t n) {
    std::unique_lock lk(mutex);
    return cv.wait_for(lk, std::chrono::seconds(60), [&] { return replies.size() >= n; });
  }
  std::size_t Count() {
    std::lock_guard lk(mutex);
    return replies.size();
  }
};

// Puts the facade's maintenance orders in front of the scripted peer. Tell prepares the peer's
// answers, Order issues an order through the facade, and Expect, Heard and CountHeard look at what
// reached the peer.
class MaintenanceOrders : public SessionPeer {
 protected:
  // Set in the constructor so that the clock is in place before SessionPeer::SetUp runs.
  MaintenanceOrders() { clock_ = &skip_clock_; }
  void SetUp() override {
    // Before any thread: the fixed ports are this test's own.
    if (!PrivateLoopback()) GTEST_SKIP() << "no network namespace here";
    ASSERT_NO_FATAL_FAILURE(SessionPeer::SetUp());
  }

  // Takes lock 3 with key -1, the same key that Order passes. With another key the orders would be
  // refused with -5001.
  void LockMaintenance() {
    ASSERT_EQ(manager_->LockPrinter(kPrinter, 3, -1), 0);
    ASSERT_TRUE(Expect("lock 3 2130706433"));
  }
  // Without a completion function the call waits, and the reply replaces the content of request.
  // With one, it returns once the order is accepted and the result goes to the function.
  static int Order(std::uint32_t id, CZELVariant* request, const ZELClientNotifyFunction& completion = {}) {
    return CZELClientCoreFacade::GetInstance().OrderMaintenance(-1, kPrinter, id, request, completion);
  }
  // The lines of the peer that begin with the prefix, in order.
  std::vector<std::string> Heard(const std::string& prefix) {
    // Called to bring lines_ up to date; its result is not used. The lines pile up over the whole
    // test, so a later call returns the earlier matches too. This overload hides the base one,
    // which is why tests spell out SessionPeer::Heard().
    SessionPeer::Heard();
    std::vector<std::string> out;
    for (const auto& l : lines_)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  SkipClock skip_clock_;
};

TEST_F(MaintenanceOrders, OrdersNeedTheMaintenanceOrCheckupLockOfTheCallersKey) {
  CZELVariant request;
  // The same order with the same key as later tests use, refused just because no lock is held yet.
  EXPECT_EQ(Order(60, &request), -5001);
  ASSERT_NO_FATAL_FAILURE(LockMaintenance());
  // Another client's key does not hold it.
  EXPECT_EQ(CZELClientCoreFacade::GetInstance().OrderMaintenance(5, kPrinter, 60, &request, {}), -5001);
  // Orders that reach the peer show up as lines starting with "maintenance", so zero means both
  // refusals were made on this side.
  EXPECT_EQ(CountHeard("maintenance"), 0u);
}

TEST_F(MaintenanceOrders, ASynchronousOrderAnswersTheReplyOrThePrintServersCode) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance());
  // Order id, result code, then the reply's tag and first word. The request goes out with the word
  // 1 and must come back holding 5, so a request left unchanged would be noticed.
  ASSERT_NO_FATAL_FAILURE(Tell("answer 60 0 7106 5"));
  CZELVariant request;
  const std::uint32_t one = 1;
  ASSERT_EQ(request.Set(7106, 4, 1, &one), 0);
  EXPECT_EQ(Order(60, &request), 0) << SessionPeer::Heard();
  EXPECT_TRUE(Expect("order 60 7106 1"));
  EXPECT_EQ(request.GetTag(), 7106u);
  EXPECT_EQ(Word(request), 5u);

  // A failed order: the print server's code, and its reply in the request.
  ASSERT_NO_FATAL_FAILURE(Tell("answer 61 -8004"));
  // The container still holds the reply of order 60. The failure replaces it with tag 7000 and the
  // code as its one checked word, so the caller finds the code in both places.
  EXPECT_EQ(Order(61, &request), -8004);
  EXPECT_EQ(request.GetTag(), 7000u);
  EXPECT_EQ(static_cast<std::int32_t>(Word(request)), -8004);
}

TEST_F(MaintenanceOrders, AnOrderWithACompletionCompletesOnceAndRefusesOthersMeanwhile) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance());
  Completions done;
  CZELVariant request;
  // No answer was prepared for order 62, so it stays open until the "complete" line below, which
  // gives the refusals their window.
  ASSERT_EQ(Order(62, &request, done.Function()), 0);
  ASSERT_TRUE(Expect("maintenance 62 0"));
  // Meanwhile every other order, and the unlock, are refused.
  CZELVariant other;
  // The order in progress blocks a plain order, a sequence such as 1162 and the release of the
  // lock with the same code, -5002.
  EXPECT_EQ(Order(63, &other), -5002);
  EXPECT_EQ(Order(1162, &other), -5002);
  EXPECT_EQ(manager_->Unlock(kPrinter, 3, -1), -5002);
  // A completion of another order leaves it waiting.
  ASSERT_NO_FATAL_FAILURE(Tell("complete 63 0"));
  ASSERT_NO_FATAL_FAILURE(Tell("complete 62 0"));
  ASSERT_TRUE(done.WaitCount(1));
  // A repeated completion finds no waiting order and must not call the function a second time.
  ASSERT_NO_FATAL_FAILURE(Tell("complete 62 0"));
  EXPECT_EQ(done.Count(), 1u);
  EXPECT_EQ(CountHeard("maintenance 63"), 0u);
  // The next order is taken.
  ASSERT_NO_FATAL_FAILURE(Tell("answer 64 0"));
  // Runs without a completion, so it has ended when the call returns and the unlock below is no
  // longer refused.
  EXPECT_EQ(Order(64, &other), 0);
  EXPECT_EQ(manager_->Unlock(kPrinter, 3, -1), 0);
}

TEST_F(MaintenanceOrders, RefusedOrdersAndTheDateFormatSendNothing) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance());
  CZELVariant request;
  // Orders 27 and 28 are refused with -1006 with or without a request.
  EXPECT_EQ(Order(27, nullptr), -1006);
  EXPECT_EQ(Order(28, &request), -1006);
  const std::uint32_t format = 2;
  ASSERT_EQ(request.Set(7106, 4, 1, &format), 0);
  // Order 44 needs a request of tag 7200. With tag 7106 or no request it answers -1004, and the
  // session's date format stays 0.
  EXPECT_EQ(Order(44, &request), -1004);
  EXPECT_EQ(Order(44, nullptr), -1004);
  EXPECT_EQ(CountHeard("maintenance"), 0u);
  EXPECT_EQ(Session()->DateFormat(), 0u);

  ASSERT_NO_FATAL_FAILURE(Tell("answer 44 0"));
  ASSERT_EQ(request.Clear(), 0);
  ASSERT_EQ(request.Set(7200, 4, 1, &format), 0);
  EXPECT_EQ(Order(44, &request), 0);
  EXPECT_TRUE(Expect("order 44 7200 2"));
  // The session takes over the format once the peer has accepted the order: the word 2 that was
  // sent is now the session's value.
  EXPECT_EQ(Session()->DateFormat(), 2u);
}

// Order 42 is answered from what the session knows of the printer's events; no maintenance order
// goes to the peer for it.
TEST_F(MaintenanceOrders, TheErrorCodeOrderAnswersThePrintersFirstFatalEvent) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance());
  CZELVariant result;
  ASSERT_NO_FATAL_FAILURE(Tell("fatal 1234 7"));
  ASSERT_EQ(Order(42, &result), 0);
  ASSERT_EQ(result.GetTag(), 7001u);
  ASSERT_EQ(result.GetDataSize(), 1);
  ASSERT_EQ(result.GetDataCount(), 4);
  const auto* bytes = static_cast<const std::uint8_t*>(result.GetData());
  // The leading 7 is the second number of the "fatal" line above.
  EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::vector<int>{7, 0x11, 0x22, 0x33}));
  // No fatal event: empty, and 0.
  ASSERT_NO_FATAL_FAILURE(Tell("fatal 0 0"));
  // Reuses the container that still holds four bytes, so an empty result has to clear it rather
  // than leave the old event.
  ASSERT_EQ(Order(42, &result), 0);
  EXPECT_EQ(result.GetDataCount(), 0);
  EXPECT_EQ(Order(42, nullptr), -1004);
  EXPECT_EQ(CountHeard("maintenance"), 0u);
}

// Order 31 is carried out as three orders 25, with the words 0, 1 and 2 choosing the record. The
// peer hands out its prepared files in the order they were told, so content found under the wrong
// name would show a wrong sequence.
TEST_F(MaintenanceOrders, TheWorkingRecordsArriveInTheirFolderNvramFirst) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance());
  const fs::path sent = root_.path() / "control-pc";
  const char* names[] = {"nvram", "working", "counts"};
  for (const char* n : names) {
    WriteText(sent / n, std::string(n) + " record\n");
    ASSERT_NO_FATAL_FAILURE(Tell("answer-file 25 " + (sent / n).string()));
  }
  const fs::path folder = DataPath(5);
  const std::string kept = "kept before\n";
  // A record from an earlier fetch lies under the target name; the content check at the end proves
  // that it is replaced.
  WriteText(folder / "ZEL_NVRAM_31.dat", kept);
  CZELVariant result;
  EXPECT_EQ(Order(31, nullptr), -1004);
  ASSERT_EQ(Order(31, &result), 0) << SessionPeer::Heard();
  EXPECT_EQ(Heard("order 25"), (std::vector<std::string>{"order 25 7120 0", "order 25 7120 1", "order 25 7120 2"}));
  // The result is a table of three paths in slots of 1024 bytes, each holding up to 512 UTF-16
  // units with the terminator.
  ASSERT_EQ(result.GetTag(), 7116u);
  ASSERT_EQ(result.GetDataSize(), 1024);
  ASSERT_EQ(result.GetDataCount(), 3);
  const char* files[] = {"ZEL_NVRAM_31.dat", "WorkingRecord_31.ini", "SoftCountRecord_31.ini"};
  for (int i = 0; i < 3; ++i) {
    // Slot i begins at i * 1024, so the paths are at 0, 1024 and 2048; each is read up to its
    // zero.
    const auto* text = reinterpret_cast<const char16_t*>(static_cast<const std::uint8_t*>(result.GetData()) + i * 1024);
    const fs::path path(zel::ToUtf8(std::u16string(text)));
    EXPECT_EQ(path, folder / files[i]);
    EXPECT_EQ(ReadText(path), std::string(names[i]) + " record\n");
  }
}

TEST_F(MaintenanceOrders, TheWorkingRecordsWithACompletionRunOnAWorkerAndAFailureStopsThem) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance());
  const fs::path sent = root_.path() / "control-pc" / "nvram";
  WriteText(sent, "nvram\n");
  ASSERT_NO_FATAL_FAILURE(Tell("answer-file 25 " + sent.string()));
  // The second order 25 gets this failure after the first has received its file.
  ASSERT_NO_FATAL_FAILURE(Tell("answer 25 -1234"));
  Completions done;
  {
    // The caller's container may go before the order ends.
    CZELVariant request;
    // The request is destroyed right after this call returns, so the worker must not keep a
    // pointer to it. The reply reaches the test through done, which lives on.
    ASSERT_EQ(Order(31, &request, done.Function()), 0);
  }
  ASSERT_TRUE(done.WaitCount(1));
  EXPECT_EQ(done.replies[0].first, 7000u);
  EXPECT_EQ(static_cast<std::int32_t>(done.replies[0].second.at(0)), -1234);
  // Two and not three: the record after the failed one is not asked for.
  EXPECT_EQ(Heard("order 25").size(), 2u);
}

TEST_F(MaintenanceOrders, HeadMaintenanceSequencesSendTheirStepsAndReportTheNozzleFlag) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance());
  // Order 1167 is told twice because the sequence sends it at both ends, with 1 first and 0 last.
  for (const char* id : {"1167", "1166", "1167"}) ASSERT_NO_FATAL_FAILURE(Tell(std::string("answer ") + id + " 0"));
  Completions done;
  // Sequences take no input, so a null request is fine as long as a completion receives the
  // result.
  ASSERT_EQ(Order(1162, nullptr, done.Function()), 0);
  ASSERT_TRUE(done.WaitCount(1));
  EXPECT_EQ(done.replies[0].first, 7161u);
  // Four words: the id of the sequence, two zeros, and the nozzle flag at byte 12.
  EXPECT_EQ(done.replies[0].second, (std::vector<std::uint32_t>{1162, 0, 0, 0}));
  EXPECT_EQ(Heard("order "),
            (std::vector<std::string>{"order 1167 7321 1", "order 1166 7322 0", "order 1167 7321 0"}));

  // The closing sequence, inline: one nozzle result that is not 0.
  for (const char* id : {"1167", "1166", "1168", "46", "23", "22"})
    ASSERT_NO_FATAL_FAILURE(Tell(std::string("answer ") + id + " 0"));
  // Twelve result words, with the tenth being 3. The flag says whether one of them is not 0, so
  // the expected value is 1 and not 3.
  ASSERT_NO_FATAL_FAILURE(Tell("answer 20 0 7112 0 0 0 0 0 0 0 0 0 3 0 0"));
  CZELVariant result;
  ASSERT_EQ(Order(1164, &result), 0) << SessionPeer::Heard();
  ASSERT_EQ(result.GetTag(), 7161u);
  EXPECT_EQ(Word(result, 0), 1164u);
  // Offset 12 is the fourth word, the flag.
  EXPECT_EQ(Word(result, 12), 1u);
  const auto orders = Heard("order ");
  // Three orders of sequence 1162 and seven of 1164. The comparison below skips the first three
  // because Heard returns everything since the start of the test. The word 16843009 is 0x01010101,
  // four bytes of 1.
  ASSERT_EQ(orders.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(orders.begin() + 3, orders.end()),
            (std::vector<std::string>{"order 1167 7321 1", "order 1166 7322 2", "order 1168 7323 1",
                                      "order 46 7114 16843009", "order 23 7114 16843009", "order 22 7114 16843009",
                                      "order 20 0 0"}));
  // All results 0: flag 0.
  for (const char* id : {"1167", "1166", "1168", "46", "23", "22"})
    ASSERT_NO_FATAL_FAILURE(Tell(std::string("answer ") + id + " 0"));
  ASSERT_NO_FATAL_FAILURE(Tell("answer 20 0 7112 0 0 0 0 0 0 0 0 0 0 0 0"));
  // The same container held flag 1 before, so a flag that was not written anew would show here.
  ASSERT_EQ(Order(1164, &result), 0);
  EXPECT_EQ(Word(result, 12), 0u);
}

// Sequence 1163 returns the failing step's code unchanged and sends nothing after it, not even the
// closing order 1167 with 0 that ends a successful 1162.
TEST_F(MaintenanceOrders, AFailedSequenceStepStopsTheChain) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance());
  ASSERT_NO_FATAL_FAILURE(Tell("answer 1167 0"));
  ASSERT_NO_FATAL_FAILURE(Tell("answer 1166 -1234"));
  CZELVariant result;
  EXPECT_EQ(Order(1163, &result), -1234);
  EXPECT_EQ(Heard("order "), (std::vector<std::string>{"order 1167 7321 1", "order 1166 7322 1"}));
}

// The calibration chart information: quality 1, paper source 2, media 3,
// paper kind 1, the paper width, an image of 600 x 400 pixels and its file.
CZELVariant ChartRequest(std::uint32_t tag, std::int32_t width, const fs::path& image) {
  // All zero at first, so unused fields are 0 and the path copied to 1088 is terminated. The path
  // field has 2112 - 1088 = 1024 bytes, room for 511 UTF-16 units and the zero.
  std::vector<std::uint8_t> info(2112, 0);
  const std::int32_t quality = 1, source = 2, size[2] = {600, 400};
  const std::int16_t media = 3;
  std::memcpy(info.data(), &quality, 4);
  std::memcpy(info.data() + 4, &source, 4);
  std::memcpy(info.data() + 12, &media, 2);
  info[15] = 1;
  std::memcpy(info.data() + 20, &width, 4);
  // Width and height lie side by side at 1080 and 1084, directly before the path.
  std::memcpy(info.data() + 1080, size, 8);
  const std::u16string path = U(image);
  std::memcpy(info.data() + 1088, path.data(), path.size() * 2);
  CZELVariant v;
  v.Set(tag, static_cast<int>(info.size()), 1, info.data());
  return v;
}

// Once the service order has succeeded, the chart image is sent as a print job: print data lock,
// page, product, paper, request, unlock. That lock is taken beside the maintenance lock, which the
// caller still holds.
TEST_F(MaintenanceOrders, TheCalibrationChartFollowsItsOrderUnderThePrintDataLockOfKeyMinusTwo) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance());
  const fs::path image = root_.path() / "chart.img";
  WriteText(image, std::string(4096, 'c'));
  ASSERT_NO_FATAL_FAILURE(Tell("answer 1025 0"));
  CZELVariant request = ChartRequest(7148, 1270, image);
  EXPECT_EQ(Order(1025, &request), 0) << SessionPeer::Heard();
  EXPECT_TRUE(Expect("order 1025 7148 1"));
  EXPECT_TRUE(Expect("lock 1 2130706433"));
  EXPECT_TRUE(Expect("page"));
  EXPECT_TRUE(Expect("product"));
  // The width of 1270 tenths of a millimetre is 5 inches, or 1800 dots at 360 to the inch. The
  // height is the image's 400 rows, passed on unscaled.
  EXPECT_TRUE(Expect("paper 1800 400"));
  EXPECT_TRUE(Expect("request 0"));
  EXPECT_TRUE(Expect("unlock 1 2130706433")) << SessionPeer::Heard();
  // The session must give the print data lock back as well, not just the peer.
  EXPECT_FALSE(Session()->IsLockHeld(1));
  EXPECT_EQ(CountHeard("abort"), 0u);
}

TEST_F(MaintenanceOrders, TheGrayChartFollowsItsOrderWithItsSizeIn300DpiPixels) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance());
  const fs::path image = root_.path() / "gray.img";
  WriteText(image, std::string(4096, 'g'));
  // The gray chart information: the image path at 56, the pattern name at
  // 1088, 1216 bytes in all.
  CZELVariant chart = ChartRequest(7300, 1270, root_.path() / "unused.img");
  // Reuses the common head of the chart layout, with the paper width at 20 and the image size at
  // 1080, and cuts the 2112 bytes down to 1216.
  std::vector<std::uint8_t> info(static_cast<const std::uint8_t*>(chart.GetData()),
                                 static_cast<const std::uint8_t*>(chart.GetData()) + 1216);
  // In the copied layout the unused image path starts at 1088, where the gray layout has its
  // pattern name. Clearing the remaining 128 bytes removes that path and also terminates the name.
  std::fill(info.begin() + 1088, info.end(), 0);
  const std::u16string path = U(image), pattern = u"GRAY-A";
  std::memcpy(info.data() + 56, path.data(), path.size() * 2);
  std::memcpy(info.data() + 1088, pattern.data(), pattern.size() * 2);
  CZELVariant request;
  ASSERT_EQ(request.Set(7300, 1216, 1, info.data()), 0);
  ASSERT_NO_FATAL_FAILURE(Tell("answer 1057 0"));
  // The 400 rows are taken as 300 dpi: 400 * 254 / 300 is 338.67, rounded to 339 tenths of a
  // millimetre, and 339 * 360 / 254 gives 480 dots. The calibration chart above keeps its 400.
  EXPECT_EQ(Order(1057, &request), 0) << SessionPeer::Heard();
  EXPECT_TRUE(Expect("lock 1 2130706433"));
  EXPECT_TRUE(Expect("page"));
  // 400 pixels at 300 dpi: 339 tenths of a millimetre, 480 dots.
  EXPECT_TRUE(Expect("paper 1800 480")) << SessionPeer::Heard();
  EXPECT_TRUE(Expect("request 0"));
  EXPECT_TRUE(Expect("unlock 1 2130706433"));
  EXPECT_EQ(CountHeard("abort"), 0u);
}

TEST_F(MaintenanceOrders, AChartRequestOfAnotherTagAbortsTheServiceOrder) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance());
  ASSERT_NO_FATAL_FAILURE(Tell("answer 1025 0"));
  // A static-information order of the module's own ends rather than keeps
  // the printer's universal orders busy.
  ASSERT_NO_FATAL_FAILURE(Tell("answer-universal 1"));
  CZELVariant request = ChartRequest(7106, 1270, root_.path() / "none.img");
  // The peer accepted order 1025, so the refusal comes from the chart part that follows. The
  // caller gets that code, and the printer's service order has to be ended by an abort.
  EXPECT_EQ(Order(1025, &request), -1004);
  EXPECT_TRUE(Expect("universal 20000003")) << SessionPeer::Heard();
  EXPECT_TRUE(Expect("abort 1025"));
  // The tag is refused before the print data lock is asked for, so there is no lock to give back.
  EXPECT_EQ(CountHeard("lock 1"), 0u);
  EXPECT_EQ(CountHeard("page"), 0u);
}

// Adds the files of an update package to the maintenance fixture. Each test starts with the
// maintenance lock held and without a package, and writes the files its case needs.
class UpdateOrders : public MaintenanceOrders {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MaintenanceOrders::SetUp());
    // A skip in the base SetUp returns from that function alone and is not a fatal failure, so
    // without this check the lock would be tried on a session that was not set up.
    if (IsSkipped()) return;
    archive_ = DataPath(22);
    soft_ = DataPath(24);
    fs::remove(archive_);
    fs::remove(soft_);
    ASSERT_NO_FATAL_FAILURE(LockMaintenance());
  }
  // The control PC's version file, sent for order 38.
  void ServerVersions(const char16_t* whole, const char16_t* controller) {
    // The same file is rewritten at each call, then queued as the answer to one order 38; every
    // Necessity call that downloads it needs a call of this first.
    const fs::path file = root_.path() / "control-pc" / "Version.ini";
    ASSERT_NO_FATAL_FAILURE(WriteVersionFile(file, whole, controller, u"0000000000000000"));
    ASSERT_NO_FATAL_FAILURE(Tell("answer-file 38 " + file.string()));
  }
  // Order 33 returns the update flags as one word. A missing word appears as 0xDEADBEEF, which
  // matches no expected flag value.
  std::uint32_t Necessity() {
    CZELVariant result;
    EXPECT_EQ(Order(33, &result), 0) << SessionPeer::Heard();
    EXPECT_EQ(result.GetTag(), 7122u);
    return Word(result);
  }

  // The package's archive and, beside it, the version file that describes it.
  fs::path archive_, soft_;
};

// The printer's firmware is of 2005-03-12 (the peer's); a firmware text
// holds the day at 2 and 3, the year's last hex digit at 4, the month at 5.
constexpr const char16_t* kSameFirmware = u"0012530000000000";
// The fifth digit is 4 instead of 5: 2004 ends in hex digit 4 (0x7D4) and 2005 in 5 (0x7D5). Day
// and month are the same, so the year alone makes it older.
constexpr const char16_t* kOlderFirmware = u"0012430000000000";

// The missing archive settles the answer before the control PC is asked, so its version file is
// not fetched with order 38.
TEST_F(UpdateOrders, WithoutAnArchiveNothingNeedsAnUpdate) {
  EXPECT_EQ(Necessity(), 0u);
  EXPECT_EQ(CountHeard("maintenance"), 0u);
}

TEST_F(UpdateOrders, TheNecessityComparesThePackageWithTheControlPcAndThePrinter) {
  WriteText(archive_, "archive\n");
  struct Case {
    const char16_t* package_whole;
    const char16_t* package_controller;
    const char16_t* package_firmware;
    const char16_t* server_whole;
    const char16_t* server_controller;
    std::uint32_t flags;
  };
  // In these rows 0x1 marks a different controller version, but only where the whole-system
  // versions differ too; 0x2 marks different firmware. 0x100 marks an older package: 1.2.0 against
  // 1.3.0, or equal versions with older firmware. Row three has older firmware yet no 0x100, since
  // its 1.4.0 is newer. In row five the controller difference alone gives 0.
  const Case cases[] = {
      {u"1.2.0", u"2.0.0", kSameFirmware, u"1.3.0", u"2.0.0", 0x100},
      {u"1.2.0", u"2.0.1", kSameFirmware, u"1.3.0", u"2.0.0", 0x101},
      {u"1.4.0", u"2.0.1", kOlderFirmware, u"1.3.0", u"2.0.0", 0x3},
      {u"1.3.0", u"2.0.1", kOlderFirmware, u"1.3.0", u"2.0.0", 0x102},
      {u"1.3.0", u"2.0.1", kSameFirmware, u"1.3.0", u"2.0.0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zel::ToUtf8(std::u16string(c.package_whole) + u" " + c.package_controller + u" " +
                             c.package_firmware));
    ASSERT_NO_FATAL_FAILURE(WriteVersionFile(soft_, c.package_whole, c.package_controller, c.package_firmware));
    ASSERT_NO_FATAL_FAILURE(ServerVersions(c.server_whole, c.server_controller));
    EXPECT_EQ(Necessity(), c.flags);
  }
  // One download for each row: the control PC's versions are asked for again each time, not
  // remembered.
  EXPECT_EQ(Heard("order 38").size(), std::size(cases));
  // The downloaded version files are gone from the receive folder.
  std::size_t left = 0;
  for (const auto& e : fs::directory_iterator(fs::path(zel::ToUtf8(manager_->ReceiveFolder())))) {
    // Compares content because the received file's name is not known here. All rows use the same
    // control PC versions, so the last Version.ini stands for every download.
    if (e.is_regular_file() && ReadText(e.path()) == ReadText(root_.path() / "control-pc" / "Version.ini")) ++left;
  }
  EXPECT_EQ(left, 0u);
}

TEST_F(UpdateOrders, TheUpdateSendsThePackageWaitsForTheRestartedServerAndUpdatesTheFirmware) {
  WriteText(archive_, "archive bytes\n");
  ASSERT_NO_FATAL_FAILURE(WriteVersionFile(soft_, u"1.4.0", u"2.0.1", kSameFirmware));
  for (const char* id : {"34", "35", "36", "37", "43"}) ASSERT_NO_FATAL_FAILURE(Tell(std::string("answer ") + id + " 0"));
  // Forgets waits recorded during SetUp, so the list checked below holds those of the update
  // alone.
  skip_clock_.Reset();
  CZELVariant request;
  const std::uint32_t flags = 0x3;
  ASSERT_EQ(request.Set(7122, 4, 1, &flags), 0);
  ASSERT_EQ(Order(32, &request), 0) << SessionPeer::Heard();
  // Success leaves the request empty; the flags it carried in are gone.
  EXPECT_EQ(request.GetDataCount(), 0);
  const auto orders = Heard("order ");
  ASSERT_EQ(orders.size(), 5u) << SessionPeer::Heard();
  // Compares just the beginning, id and tag, because what follows for a path request depends on
  // the test's folder.
  EXPECT_EQ(orders[0].rfind("order 34 7116", 0), 0u);
  EXPECT_EQ(orders[1].rfind("order 35 7116", 0), 0u);
  EXPECT_EQ(orders[2], "order 36 7122 3");
  EXPECT_EQ(orders[3], "order 37 7122 3");
  EXPECT_EQ(orders[4], "order 43 0 0");
  // The two files travelled with their orders.
  EXPECT_TRUE(Expect("file 34 archive bytes"));
  // The version file's content is not compared, just that one file came along with order 35.
  EXPECT_EQ(Heard("file 35 ").size(), 1u) << SessionPeer::Heard();
  // The restarted server was probed with a checkup lock after 30 s and 10 s.
  EXPECT_TRUE(Expect("lock 0 2130706433"));
  // Two waits and one probe: 30 seconds for the restart, then 10 before the probe, which succeeds
  // at once. The probe's lock is released again, as the next line checks.
  EXPECT_EQ(skip_clock_.Skipped(), (std::vector<long>{30, 10}));
  EXPECT_FALSE(Session()->IsLockHeld(0));
}

TEST_F(UpdateOrders, AnUpdateWithoutFlagsSendsNothingAndAWrongRequestIsRefused) {
  CZELVariant request;
  const std::uint32_t flags = 0;
  ASSERT_EQ(request.Set(7122, 4, 1, &flags), 0);
  EXPECT_EQ(Order(32, &request), 0);
  ASSERT_EQ(request.Set(7106, 4, 1, &flags), 0);
  // The tag is checked ahead of the flags: the word is 0 here too, yet the call is refused instead
  // of ending early with 0.
  EXPECT_EQ(Order(32, &request), -1008);
  EXPECT_EQ(Order(32, nullptr), -1004);
  EXPECT_EQ(CountHeard("maintenance"), 0u);
}

TEST_F(UpdateOrders, AFailedFirmwareUpdateAnswersFirmwareUpdateFailed) {
  WriteText(archive_, "archive\n");
  ASSERT_NO_FATAL_FAILURE(WriteVersionFile(soft_, u"1.4.0", u"2.0.1", kSameFirmware));
  for (const char* id : {"34", "35"}) ASSERT_NO_FATAL_FAILURE(Tell(std::string("answer ") + id + " 0"));
  ASSERT_NO_FATAL_FAILURE(Tell("answer 37 -1999"));
  Completions done;
  CZELVariant request;
  // Firmware alone. Order 36 belongs to flag 0x1 and is left out, but both package files are still
  // sent with 34 and 35 before order 37.
  const std::uint32_t flags = 0x2;
  ASSERT_EQ(request.Set(7122, 4, 1, &flags), 0);
  ASSERT_EQ(Order(32, &request, done.Function()), 0);
  ASSERT_TRUE(done.WaitCount(1));
  EXPECT_EQ(done.replies[0].first, 7000u);
  // The update reports its own code -5007 in place of the peer's -1999, unlike the head
  // maintenance sequences, which hand the step's code on.
  EXPECT_EQ(static_cast<std::int32_t>(done.replies[0].second.at(0)), -5007);
  EXPECT_EQ(CountHeard("order 43"), 0u);
  EXPECT_EQ(CountHeard("order 36"), 0u);
}

TEST_F(UpdateOrders, AServerThatNeverComesBackEndsTheUpdateWithTheLastProbeCode) {
  WriteText(archive_, "archive\n");
  ASSERT_NO_FATAL_FAILURE(WriteVersionFile(soft_, u"1.4.0", u"2.0.1", kSameFirmware));
  for (const char* id : {"34", "35", "36"}) ASSERT_NO_FATAL_FAILURE(Tell(std::string("answer ") + id + " 0"));
  // Told after SetUp has taken the maintenance lock, so it meets the probes and not that lock.
  ASSERT_NO_FATAL_FAILURE(Tell("lock-result -8004"));
  skip_clock_.Reset();
  CZELVariant request;
  const std::uint32_t flags = 0x1;
  ASSERT_EQ(request.Set(7122, 4, 1, &flags), 0);
  EXPECT_EQ(Order(32, &request), -8004);
  EXPECT_EQ(CountHeard("lock 0"), 30u);
  const auto waits = skip_clock_.Skipped();
  // One wait of 30 seconds and then one before each of the 30 probes. A change to the number of
  // probes has to change both counts.
  ASSERT_EQ(waits.size(), 31u);
  EXPECT_EQ(waits.front(), 30);
  EXPECT_EQ(waits.back(), 10);
  EXPECT_EQ(CountHeard("order 43"), 0u);
}

TEST_F(MaintenanceOrders, TheReleaseEndsAnAwaitedOrderAndWaitsForTheWorker) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance());
  Completions done;
  // No answer is prepared for order 1167, so the worker stays in the first step of the sequence
  // until the release wakes it.
  ASSERT_EQ(Order(1162, nullptr, done.Function()), 0);
  // Makes sure the worker is already waiting for the peer; a release before that would not test
  // the awaited order.
  ASSERT_TRUE(Expect("order 1167 7321 1"));
  // The completion points at done on this stack, so the worker has to be finished when the release
  // returns. Count is therefore read right afterwards, without WaitCount, which would hide a late
  // report.
  manager_.reset();
  CZELClientCoreFacade::GetInstance().QuitClientModule();
  // The worker reported before the release ended.
  ASSERT_EQ(done.Count(), 1u);
  EXPECT_EQ(done.replies[0].first, 7000u);
  // An order cut off by the release ends with -1000, delivered through the completion like any
  // other failure.
  EXPECT_EQ(static_cast<std::int32_t>(done.replies[0].second.at(0)), -1000);
}

}  // namespace
