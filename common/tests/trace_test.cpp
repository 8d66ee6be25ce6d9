#include "common/trace.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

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
