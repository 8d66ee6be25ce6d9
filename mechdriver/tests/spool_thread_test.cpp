// The spool thread's handling of what the spooler answers, on a spooler
// that writes only part of each block it is given.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "mechdriver/printer_queue.h"
#include "mechdriver/spooler_object.h"
#include "testsupport/temp_root.h"

namespace {

using namespace std::chrono_literals;

// An in-memory spooler that takes only half of each larger block, which forces the spool thread to
// offer the rest again. Its calls arrive on that thread while the test owns the object, so the
// recorded data is kept under the mutex.
class PartialSpooler : public ISpoolerIF {
 public:
  int OpenPrinterW(const char16_t*, Handle* handle, const SplPrinterDefaults* defaults) override {
    access = defaults ? defaults->desired_access : 0;
    *handle = 7;
    return 1;
  }
  int ClosePrinter(Handle) override {
    std::lock_guard lock(mutex);
    calls.push_back("close");
    return 1;
  }
  std::uint32_t StartDocPrinterW(Handle, std::uint32_t, const SplDocInfo1* doc) override {
    std::lock_guard lock(mutex);
    calls.push_back("doc " + std::string(doc->datatype[0] == u'R' ? "RAW" : "?"));
    return 0;  // refused: traced, the thread goes on
  }
  int WritePrinter(Handle, const void* data, std::uint32_t size, std::uint32_t* written) override {
    std::lock_guard lock(mutex);
    // A block of 8 shrinks as 8, 4, 2, 1 left to write. The last byte is taken whole, because half
    // of 1 is 0 and the block would not come to an end.
    const std::uint32_t n = size > 1 ? size / 2 : size;
    written_bytes.append(static_cast<const char*>(data), n);
    // The time is kept along with the size, so that the test can measure the pause between two
    // attempts.
    writes.push_back({std::chrono::steady_clock::now(), n});
    *written = n;
    return 1;
  }
  int EndDocPrinter(Handle) override { return 1; }
  int GetPrinterW(Handle, std::uint32_t, void*, std::uint32_t, std::uint32_t*) override { return 0; }
  int SetPrinterW(Handle, std::uint32_t, const void*, std::uint32_t) override { return 0; }
  int Reserved8(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) override {
    return 0;
  }
  int SetJobW(Handle, std::uint32_t, std::uint32_t, const void*, std::uint32_t) override { return 0; }
  int EnumJobsW(Handle, std::uint32_t, std::uint32_t, std::uint32_t, void*, std::uint32_t, std::uint32_t*,
                std::uint32_t*) override {
    return 0;
  }
  int StartPagePrinter(Handle) override { return 1; }
  int EndPagePrinter(Handle) override { return 1; }
  int EnumJobsWAgain(Handle, std::uint32_t, std::uint32_t, std::uint32_t, void*, std::uint32_t, std::uint32_t*,
                     std::uint32_t*) override {
    return 0;
  }
  std::uint32_t GetLastError() override { return 5; }

  struct Write {
    std::chrono::steady_clock::time_point at;
    std::uint32_t size;
  };
  // Guards calls, written_bytes and writes.
  std::mutex mutex;
  std::uint32_t access = 0;
  std::vector<std::string> calls;
  std::string written_bytes;
  std::vector<Write> writes;
};

TEST(SpoolThread, PartlyWrittenBlocksAreFinishedAfterAPause) {
  zel::test::TempRoot root;  // no print-server configuration: the defaults
  PartialSpooler spooler;
  // Shared with the spool object as the count of live ones. It outlives the object and so can
  // still be read after the thread has deleted it.
  auto live = std::make_shared<std::atomic<int>>(0);
  // Created with new and not deleted here, because the spool thread frees it after the close item.
  // A delete in the test would free it twice.
  auto* spool = new CSpoolerObject(&spooler, live);
  EXPECT_EQ(spool->Settings().check_count, 100u);
  EXPECT_EQ(spool->Settings().full_threshold, 100000000u);
  EXPECT_EQ(spool->Settings().over_wait_ms, 50u);
  ASSERT_EQ(spool->Open(u"printer"), 0);
  EXPECT_EQ(spooler.access, 0xF000Cu);
  EXPECT_EQ(*live, 1);
  const std::u16string doc = u"D";
  // The size is in bytes and includes the terminator: "D" and its NUL are two 16-bit units, hence
  // 4.
  ASSERT_EQ(spool->AddItem(kSpoolItemStartDoc, doc.c_str(), 4), 0);
  ASSERT_EQ(spool->AddItem(kSpoolItemData, "abcdefgh", 8), 0);
  // From here on the pointer may dangle at any moment, so the test watches the counter and no
  // longer touches the object.
  ASSERT_EQ(spool->AddItem(kSpoolItemClose, nullptr, 0), 0);
  // The thread deletes the object when it has run the close.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (*live > 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(*live, 0);

  std::lock_guard lock(spooler.mutex);
  EXPECT_EQ(spooler.written_bytes, "abcdefgh");
  ASSERT_EQ(spooler.writes.size(), 4u);  // 4, 2, 1, 1
  EXPECT_EQ(spooler.writes[0].size, 4u);
  EXPECT_EQ(spooler.writes[1].size, 2u);
  // The remainder is not offered again at once: at least 100 ms lie between the first and the
  // second attempt.
  EXPECT_GE(spooler.writes[1].at - spooler.writes[0].at, 100ms);
  // The refused document start stopped neither the data nor the close, and the handle was closed
  // exactly once.
  EXPECT_EQ(spooler.calls, (std::vector<std::string>{"doc RAW", "close"}));
}

// The spool thread deletes the object once it ran the close: the caller
// that queued the close must be done with the object by then (shown by the
// thread sanitizer; the round count makes the race likely).
TEST(SpoolThread, ClosingRacesNoFreedObject) {
  zel::test::TempRoot root;
  PartialSpooler spooler;
  auto live = std::make_shared<std::atomic<int>>(0);
  for (int round = 0; round < 300; ++round) {
    auto* spool = new CSpoolerObject(&spooler, live);
    ASSERT_EQ(spool->Open(u"printer"), 0);
    // The last use of the pointer in each round. AddItem itself runs on the caller's thread, so it
    // must not touch the object once the thread can see the close item.
    ASSERT_EQ(spool->AddItem(kSpoolItemClose, nullptr, 0), 0);
  }
  // Up to 300 threads may still be finishing, so the limit is longer than for a single object.
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (*live > 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(*live, 0);
}

TEST(SpoolThread, QueueWithoutItsLibraryRefusesSpoolObjects) {
  CPrinterQueue queue;
  CSpoolerObject* spool = nullptr;
  EXPECT_EQ(queue.CreateSpoolObject(u"printer", &spool), -1005);
  EXPECT_EQ(spool, nullptr);
  // The null out pointer is reported as -1004 although the library is missing too, so the argument
  // is checked first.
  EXPECT_EQ(queue.CreateSpoolObject(u"printer", nullptr), -1004);
}

}  // namespace
