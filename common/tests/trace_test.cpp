#include "common/trace.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/named_objects.h"
#include "testsupport/temp_root.h"

namespace {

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
  auto mutex = zel::NamedMutex::Create(kTraceMutexName);
  auto buffer_ready = zel::NamedEvent::Create(kTraceBufferReadyName, false, false);
  auto data_ready = zel::NamedEvent::Create(kTraceDataReadyName, false, false);
  auto buffer = zel::SharedMemory::Create(kTraceBufferName, kTraceBufferSize);
  ASSERT_TRUE(mutex && buffer_ready && data_ready && buffer);
  auto* record = static_cast<TraceRecord*>(buffer->Data());
  for (const char* line : {"first after the start", "second"}) {
    buffer_ready->Set();  // room for one line
    CTraceChannel::GetInstance().WriteA(line);
    ASSERT_EQ(data_ready->Wait(10000), zel::WaitResult::Signaled) << line;
    EXPECT_STREQ(record->text, line);
    EXPECT_EQ(record->process_id, static_cast<unsigned>(getpid()));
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
