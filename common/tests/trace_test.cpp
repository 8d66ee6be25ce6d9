#include "common/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/named_objects.h"
#include "platform/root.h"
#include "testsupport/temp_root.h"

namespace {

// The collector's side of the channel: its mutex, events and buffer.
struct Channel {
  std::unique_ptr<zel::NamedMutex> mutex;
  std::unique_ptr<zel::NamedEvent> buffer_ready, data_ready;
  std::unique_ptr<zel::SharedMemory> buffer;
  bool Made() const { return mutex && buffer_ready && data_ready && buffer; }
  TraceRecord* Record() const { return static_cast<TraceRecord*>(buffer->Data()); }
};

Channel MakeChannel() {
  return Channel{zel::NamedMutex::Create(kTraceMutexName), zel::NamedEvent::Create(kTraceBufferReadyName, false, false),
                 zel::NamedEvent::Create(kTraceDataReadyName, false, false),
                 zel::SharedMemory::Create(kTraceBufferName, kTraceBufferSize)};
}

TEST(Trace, FrontEndsWithoutCollectorReturnPromptly) {
  zel::test::TempRoot root;
  EXPECT_EQ(TraceFormatA(512, "%s %d", "abc", 5), 5);
  EXPECT_EQ(TraceFormatW(512, L"%ls", L"wide"), 4);
  CTraceChannel::GetInstance().WriteA("dropped");
}

// Without a channel every writer finds nothing to open or close: threads that
// trace at once share no state (the thread sanitizer shows a race otherwise).
TEST(Trace, WritersOfManyThreadsWithoutCollectorShareNothing) {
  zel::test::TempRoot root;
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t)
    writers.emplace_back([] {
      for (int i = 0; i < 200; ++i) CTraceChannel::GetInstance().WriteA("dropped");
    });
  for (auto& w : writers) w.join();
}

// Lines written while no collector runs are dropped without looking for the
// channel every time; a collector that starts later gets the next line.
TEST(Trace, CollectorStartedLaterGetsTheNextLine) {
  zel::test::TempRoot root;
  for (int i = 0; i < 50; ++i) CTraceChannel::GetInstance().WriteA("dropped");
  auto c = MakeChannel();
  ASSERT_TRUE(c.Made());
  auto* record = c.Record();
  for (const char* line : {"first after the start", "second"}) {
    c.buffer_ready->Set();  // room for one line
    CTraceChannel::GetInstance().WriteA(line);
    ASSERT_EQ(c.data_ready->Wait(10000), zel::WaitResult::Signaled) << line;
    EXPECT_STREQ(record->text, line);
    EXPECT_EQ(record->process_id, static_cast<unsigned>(getpid()));
  }
}

// A collector that ran before left the channel's lock files behind. While
// none runs, lines do not look at the mutex's lock file again, however busy
// the machine's named objects are; a collector started later gets the next
// line.
TEST(Trace, LinesWithoutCollectorLookForTheMutexOnlyWhenItIsMade) {
  using namespace std::chrono;
  zel::test::TempRoot root;
  { auto gone = MakeChannel(); }
  const auto settle_until = steady_clock::now() + seconds(10);
  while (zel::NamedObjectStamp(kTraceMutexName) == -1 && steady_clock::now() < settle_until)
    std::this_thread::sleep_for(milliseconds(20));
  CTraceChannel::GetInstance().WriteA("dropped");  // looks once: no live mutex
  const auto primed = steady_clock::now();

  // A writer that looked at the mutex's lock file would wait for this lock.
  const std::string lock_file = (zel::RunFolder() / "obj" / "Global_ZELE01_DBWIN_MUTEX").string();
  int fd = ::open(lock_file.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0) << lock_file;
  struct flock guard {};
  guard.l_type = F_WRLCK;
  guard.l_whence = SEEK_SET;
  guard.l_len = 1;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &guard), 0);
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread releaser([&] {
    std::unique_lock<std::mutex> l(m);
    cv.wait_for(l, seconds(5), [&] { return done; });
    struct flock unlock = guard;
    unlock.l_type = F_UNLCK;
    fcntl(fd, F_OFD_SETLK, &unlock);
  });
  // Within the second after a look that found nothing, while other objects
  // come and go.
  steady_clock::duration longest{};
  for (int i = 0; i < 20 && steady_clock::now() - primed < milliseconds(300); ++i) {
    EXPECT_NE(zel::NamedEvent::Create("Global\\Busy", false, false), nullptr);
    const auto start = steady_clock::now();
    CTraceChannel::GetInstance().WriteA("dropped");
    longest = std::max(longest, steady_clock::now() - start);
  }
  {
    std::lock_guard<std::mutex> l(m);
    done = true;
  }
  cv.notify_one();
  releaser.join();
  ::close(fd);
  EXPECT_LT(duration_cast<milliseconds>(longest).count(), 2000);

  auto c = MakeChannel();
  ASSERT_TRUE(c.Made());
  auto* record = c.Record();
  for (const char* line : {"first after the start", "second"}) {
    c.buffer_ready->Set();
    CTraceChannel::GetInstance().WriteA(line);
    ASSERT_EQ(c.data_ready->Wait(10000), zel::WaitResult::Signaled) << line;
    EXPECT_STREQ(record->text, line);
  }
}

// A component's message line: the head, the method, the text and the line
// end, cut at 511 characters however long the text or the method.
TEST(Trace, MessageLinesAreCutAtTheLineSize) {
  zel::test::TempRoot root;
  auto channel = MakeChannel();
  ASSERT_TRUE(channel.Made());
  auto* record = channel.Record();
  const std::string head = "[ZEL] unit.cpp(7): Unit::Run in:  ";
  const std::string bare = "[ZEL] unit.cpp(7):   ";
  const std::string method(600, 'm');
  struct Case {
    const char* method;
    std::size_t text;  // characters of text
    std::string line;  // as the collector gets it
  };
  const std::size_t fits = 511 - head.size() - 1;  // text that leaves room for the line end
  const Case cases[] = {
      {"Unit::Run", 3, head + "ttt\n"},
      {"Unit::Run", fits, head + std::string(fits, 't') + "\n"},
      {"Unit::Run", fits + 1, head + std::string(fits + 1, 't')},
      {"Unit::Run", fits + 2, head + std::string(fits + 1, 't')},
      {"Unit::Run", 600, head + std::string(fits + 1, 't')},
      {"", 3, bare + "ttt\n"},
      {nullptr, 600, bare + std::string(511 - bare.size(), 't')},
      {method.c_str(), 3, ("[ZEL] unit.cpp(7): " + method).substr(0, 511)},
  };
  for (const Case& c : cases) {
    const std::string text(c.text, 't');
    channel.buffer_ready->Set();
    zel::trace_detail::Message("src/unit.cpp", 7, c.method, "%s", text.c_str());
    ASSERT_EQ(channel.data_ready->Wait(10000), zel::WaitResult::Signaled) << c.text;
    EXPECT_EQ(std::string(record->text), c.line) << (c.method ? std::strlen(c.method) : 0) << " " << c.text;
  }
}

TEST(Trace, LongTextIsCutAndReported) {
  zel::test::TempRoot root;
  std::string big(600, 'x');
  EXPECT_EQ(TraceFormatA(512, "%s", big.c_str()), -1);
  char* a = AllocFormatA("%s", big.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::strlen(a), 511u);
  std::free(a);
  std::wstring wbig(600, L'y');
  wchar_t* w = AllocFormatW(L"%ls", wbig.c_str());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::wcslen(w), 511u);
  std::free(w);
}

TEST(Trace, NullFormatOrZeroSizeWritesNothing) {
  EXPECT_EQ(TraceFormatA(512, nullptr), 0);
  EXPECT_EQ(TraceFormatA(0, "%d", 1), 0);
  EXPECT_EQ(TraceFormatW(512, nullptr), 0);
  EXPECT_EQ(AllocFormatA(nullptr), nullptr);
  EXPECT_EQ(AllocFormatW(nullptr), nullptr);
}

TEST(Trace, ChecksThrowTheirCodeAndGuardReturnsIt) {
  zel::test::TempRoot root;
  EXPECT_EQ(zel::ZelGuard([] {
              int n = 0;
              ZEL_CHECK(n == 1, -1004);
              return 0;
            }),
            -1004);
  EXPECT_EQ(zel::ZelGuard([]() -> int { throw std::runtime_error("x"); }), -1999);
  EXPECT_EQ(zel::ZelGuard([]() -> int { throw std::bad_alloc(); }), -1003);
  EXPECT_EQ(zel::ZelGuard([] { return 7; }), 7);
}

}  // namespace
