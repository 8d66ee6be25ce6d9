// The bounded text functions, the heap blocks, the wide text buffer, the code-page
// conversions and the failure hook.
#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "driver/support/debug_break.h"
#include "driver/support/heap_block.h"
#include "driver/support/safe_text.h"
#include "driver/support/text_convert.h"
#include "driver/support/wide_buffer.h"
#include "platform/global_memory.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

using namespace zel::drv;

TEST(SafeText, CapacityZeroAndBeyondTheLimitAreRefused) {
  char16_t w[4] = {u'x', u'x', u'x', u'x'};
  char a[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(SafeCopyW(w, 0, u"abc"), kEInvalidArg);
  EXPECT_EQ(w[0], u'x') << "capacity 0 writes nothing";
  EXPECT_EQ(SafeCopyA(a, 0, "abc"), kEInvalidArg);
  EXPECT_EQ(a[0], 'x');
  EXPECT_EQ(SafeCopyW(w, 0x80000000u, u"abc"), kEInvalidArg);
  EXPECT_EQ(SafeCopyNA(a, 0x80000000u, "abc", 1), kEInvalidArg);
  std::size_t length = 99;
  EXPECT_EQ(SafeLengthW(u"abc", 0, &length), kEInvalidArg);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(SafeLengthA("abc", 0x80000000u, &length), kEInvalidArg);
  EXPECT_EQ(SafePrintfW(w, 0, u"%d", 1), kEInvalidArg);
}

TEST(SafeText, CopiesAlwaysTerminateAndReportCuts) {
  struct Case {
    const char* src;
    std::size_t cap;
    std::size_t count;
    HResult expected;
    const char* result;
  };
  for (const Case& c : {Case{"abc", 4, SIZE_MAX, kSOk, "abc"}, Case{"abcd", 4, SIZE_MAX, kEInsufficientBuffer, "abc"},
                        Case{"abc", 1, SIZE_MAX, kEInsufficientBuffer, ""}, Case{"abcdef", 10, 2, kSOk, "ab"},
                        Case{"abcdef", 3, 4, kEInsufficientBuffer, "ab"}, Case{"", 1, SIZE_MAX, kSOk, ""}}) {
    char a[16];
    std::memset(a, 'z', sizeof a);
    const HResult ha = c.count == SIZE_MAX ? SafeCopyA(a, c.cap, c.src) : SafeCopyNA(a, c.cap, c.src, c.count);
    EXPECT_EQ(ha, c.expected) << c.src << " " << c.cap;
    EXPECT_STREQ(a, c.result);
    char16_t w[16];
    const std::u16string src(c.src, c.src + std::strlen(c.src));
    const HResult hw =
        c.count == SIZE_MAX ? SafeCopyW(w, c.cap, src.c_str()) : SafeCopyNW(w, c.cap, src.c_str(), c.count);
    EXPECT_EQ(hw, c.expected);
    EXPECT_EQ(std::u16string(w), std::u16string(c.result, c.result + std::strlen(c.result)));
  }
}

TEST(SafeText, CatAppendsWithin520Bytes) {
  char buf[kSafeCatCapacity];
  ASSERT_EQ(SafeCopyA(buf, sizeof buf, "C:/folder"), kSOk);
  EXPECT_EQ(SafeCatA(buf, "/file"), kSOk);
  EXPECT_STREQ(buf, "C:/folder/file");
  const std::string big(600, 'q');
  EXPECT_EQ(SafeCatA(buf, big.c_str()), kEInsufficientBuffer);
  EXPECT_EQ(std::strlen(buf), kSafeCatCapacity - 1);
}

TEST(SafeText, WideCatAppendsWithinItsCapacity) {
  const struct {
    const char16_t* start;
    std::size_t cap;
    const char16_t* src;
    HResult expected;
    const char16_t* result;
  } cases[] = {
      {u"C:", 16, u"\\folder", kSOk, u"C:\\folder"},
      {u"", 4, u"abc", kSOk, u"abc"},
      {u"ab", 4, u"cd", kEInsufficientBuffer, u"abc"},
      {u"abc", 4, u"", kSOk, u"abc"},
      {u"abc", 4, u"d", kEInsufficientBuffer, u"abc"},
      {u"ab", 4, nullptr, kEInvalidArg, u"ab"},
      {u"ab", 0, u"c", kEInvalidArg, u"ab"},
  };
  for (const auto& c : cases) {
    char16_t buf[16];
    std::u16string(c.start).copy(buf, 16);
    buf[std::u16string(c.start).size()] = 0;
    EXPECT_EQ(SafeCatW(buf, c.cap, c.src), c.expected) << zel::ToUtf8(c.start) << " " << c.cap;
    EXPECT_EQ(std::u16string(buf), std::u16string(c.result));
  }
  // No NUL within the capacity: nothing is written.
  char16_t full[4] = {u'w', u'x', u'y', u'z'};
  EXPECT_EQ(SafeCatW(full, 4, u"a"), kEInvalidArg);
  EXPECT_EQ(std::u16string(full, 4), u"wxyz");
  EXPECT_EQ(SafeCatW(nullptr, 4, u"a"), kEInvalidArg);
}

TEST(HeapBlock, EverySizeIsABlockOfItsOwn) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096}}) {
    auto* block = static_cast<unsigned char*>(AllocOrThrow(size));
    ASSERT_NE(block, nullptr);
    block[0] = 0x5A;
    if (size > 1) block[size - 1] = 0xA5;
    FreeIfSet(block);
  }
  void* a = AllocOrThrow(0);
  void* b = AllocOrThrow(0);
  EXPECT_NE(a, b) << "a size of 0 is a block of its own";
  FreeIfSet(a);
  FreeIfSet(b);
  FreeIfSet(nullptr);
}

TEST(SafeText, LengthsNeedANulWithinTheMaximum) {
  std::size_t n = 0;
  EXPECT_EQ(SafeLengthW(u"abcd", 5, &n), kSOk);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(SafeLengthW(u"abcd", 4, &n), kEInvalidArg);
  EXPECT_EQ(SafeLengthA("ab", 3, &n), kSOk);
  EXPECT_EQ(n, 2u);
}

TEST(SafeText, PrintfFormatsWideTextNumbersAndCuts) {
  char16_t buf[64];
  EXPECT_EQ(SafePrintfW(buf, 64, u"%s\\%s\\%s", u"A", u"B", u"C.DAT"), kSOk);
  EXPECT_EQ(std::u16string(buf), u"A\\B\\C.DAT");
  EXPECT_EQ(SafePrintfW(buf, 64, u"%d|%5d|%-4u|%04X|%S|%c|%%|%ld", -12, 42, 7u, 0xABu, "nar", u'W', 123456789L), kSOk);
  EXPECT_EQ(std::u16string(buf), u"-12|   42|7   |00AB|nar|W|%|123456789");
  EXPECT_EQ(SafePrintfW(buf, 64, u"%.2s|%6s", u"abcdef", u"ab"), kSOk);
  EXPECT_EQ(std::u16string(buf), u"ab|    ab");
  EXPECT_EQ(SafePrintfW(buf, 6, u"%s", u"abcdefgh"), kEInsufficientBuffer);
  EXPECT_EQ(std::u16string(buf), u"abcde");
}

TEST(SafeText, WideBufferSetsAndFormatsWithinItsCapacity) {
  CWBuf buf(8);
  ASSERT_NE(buf.Get(), nullptr);
  EXPECT_EQ(buf.SizeBytes(), 16u);
  EXPECT_EQ(buf.Set(u"short"), 1);
  EXPECT_EQ(std::u16string(buf.Get()), u"short");
  EXPECT_EQ(buf.Set(u"far too long"), 0);
  EXPECT_EQ(std::u16string(buf.Get()), u"far too");
  // Format works within capacity - 1.
  EXPECT_EQ(buf.Format(u"%s%d", u"ab", 1234), 1);
  EXPECT_EQ(std::u16string(buf.Get()), u"ab1234");
  EXPECT_EQ(buf.Format(u"%s%d", u"ab", 12345), 0);
  EXPECT_EQ(std::u16string(buf.Get()), u"ab1234");
  buf.Free();
  EXPECT_EQ(buf.Get(), nullptr);
  EXPECT_EQ(buf.Set(u"x"), 0);
  CWBuf standard;
  EXPECT_EQ(standard.Capacity(), 260u);
}

TEST(SafeText, WideBufferJoinsPartsAsFormatWritesThem) {
  // Each case joined and formatted with "%s" per part, at capacities that
  // hold it, just hold it and cut it: the same buffer and result.
  struct Case {
    std::size_t capacity;
    const char16_t* a;
    const char16_t* b;
    const char16_t* c;
  } const cases[] = {
      {260, u"/data/NORVO", u"QM-8200", u"PSOLVER.DAT"}, {10, u"abc", u"de", u"f"}, {9, u"abc", u"de", u"f"},
      {8, u"abc", u"de", u"f"},  {6, u"abc", u"de", u"f"}, {4, u"abc", u"de", u"f"}, {2, u"abc", u"de", u"f"},
      {1, u"abc", u"de", u"f"},  {8, u"", u"", u""},      {5, u"", u"abcdef", u""},
  };
  for (const auto& c : cases) {
    CWBuf joined(c.capacity), formatted(c.capacity);
    ASSERT_NE(joined.Get(), nullptr);
    joined.Set(u"leftover text");
    formatted.Set(u"leftover text");
    EXPECT_EQ(joined.Join({c.a, u"/", c.b, u".", c.c}), formatted.Format(u"%s/%s.%s", c.a, c.b, c.c)) << c.capacity;
    EXPECT_EQ(std::memcmp(joined.Get(), formatted.Get(), joined.SizeBytes()), 0) << c.capacity;
    EXPECT_EQ(std::u16string(joined.Get()), std::u16string(formatted.Get())) << c.capacity;
  }
  CWBuf freed(8);
  freed.Free();
  EXPECT_EQ(freed.Join({u"x"}), 0);
}

class TextConvert : public ::testing::Test {
 protected:
  void SetCodePage(const char16_t* acp) {
    const char16_t* key = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
    ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, key), zel::RegResult::Ok);
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, key, u"ACP", zel::RegValue::String(acp)),
              zel::RegResult::Ok);
  }
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
};

TEST_F(TextConvert, CodePage932ConvertsBothWays) {
  SetCodePage(u"932");
  const char sjis[] = "\x93\xFA\x96\x7B A";  // "日本 A"
  char16_t* wide = AnsiToWideAlloc(sjis);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(wide), u"\u65E5\u672C A");
  char* back = WideToAnsiAlloc(wide);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back, sjis);
  EXPECT_EQ(zel::GlobalBlockSize(back), sizeof sjis);
  EXPECT_TRUE(zel::GlobalFreeBlock(wide));
  EXPECT_TRUE(zel::GlobalFreeBlock(back));
  EXPECT_EQ(AnsiToWideAlloc(nullptr), nullptr);
  EXPECT_EQ(WideToAnsiAlloc(nullptr), nullptr);
}

TEST_F(TextConvert, WithoutACodePageTheAnsiTextIsUtf8) {
  char* narrow = WideToAnsiAlloc(u"\u00E9t\u00E9");
  ASSERT_NE(narrow, nullptr);
  EXPECT_STREQ(narrow, "\xC3\xA9t\xC3\xA9");
  zel::GlobalFreeBlock(narrow);
}

class DebugHook : public ::testing::Test {
 protected:
  void SetDebugValue(std::uint32_t value) {
    ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, u"SOFTWARE\\NORVO\\PRINTER"), zel::RegResult::Ok);
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::CurrentUser, u"SOFTWARE\\NORVO\\PRINTER", u"NVDRV_DEBUG",
                               zel::RegValue::DWord(value)),
              zel::RegResult::Ok);
  }
  void TearDown() override { debug_break_detail::Reset(); }
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
};

TEST_F(DebugHook, TheValueIsReadOnceAndAMissingValueMeansOff) {
  debug_break_detail::Reset();
  EXPECT_FALSE(debug_break_detail::Enabled());
  SetDebugValue(1);
  EXPECT_FALSE(debug_break_detail::Enabled()) << "read on the first call only";
  debug_break_detail::Reset();
  EXPECT_TRUE(debug_break_detail::Enabled());
  debug_break_detail::Reset();
  SetDebugValue(2);
  EXPECT_FALSE(debug_break_detail::Enabled()) << "bit 0 decides";
}

TEST_F(DebugHook, WithoutADebuggerTheHookReturns) {
  SetDebugValue(1);
  debug_break_detail::Reset();
  ASSERT_FALSE(DebuggerAttached());
  DebugBreakIfEnabled();
  char16_t cut[4];
  EXPECT_EQ(SafeCopyW(cut, 4, u"longer"), kEInsufficientBuffer);
  EXPECT_EQ(std::u16string(cut), u"lon");
}

TEST_F(DebugHook, AnAttachedDebuggerIsStopped) {
  SetDebugValue(1);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(77);
    debug_break_detail::Reset();
    if (!DebuggerAttached()) _exit(3);
    DebugBreakIfEnabled();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "ptrace is not allowed here";
  ASSERT_TRUE(WIFSTOPPED(status)) << "exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WSTOPSIG(status), SIGTRAP);
  kill(child, SIGKILL);
  ptrace(PTRACE_CONT, child, nullptr, nullptr);
  waitpid(child, &status, 0);
}

}  // namespace
