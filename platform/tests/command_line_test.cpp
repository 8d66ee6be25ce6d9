/*
 * Splits command lines from one table and compares each result with the exact argument list it
 * must give.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, SplitsByTheUsualQuotingRules) {
  // Backslashes halve only before a quote: a\\b keeps both, while a\\"b c" keeps one and opens a
  // quoted part.
  const std::vector<std::pair<std::string, Args>> cases = {
      {"", {}},
      {"   ", {}},
      {"prog", {"prog"}},
      {"  prog  a   b ", {"prog", "a", "b"}},
      {"\"C:\\Program Files\\x.exe\" /s", {"C:\\Program Files\\x.exe", "/s"}},
      {"7z x \"my archive.7z\" -o/tmp/out", {"7z", "x", "my archive.7z", "-o/tmp/out"}},
      {"p a\\\\b c\\d", {"p", "a\\\\b", "c\\d"}},
      {"p \"a\\\"b\"", {"p", "a\"b"}},
      {"p a\\\\\"b c\"", {"p", "a\\b c"}},
      {"p \"\"", {"p", ""}},
      {"p \"x\"\"y\"", {"p", "x\"y"}},
      {"p \"unterminated arg", {"p", "unterminated arg"}},
      {"p\ta\tb", {"p", "a", "b"}},
  };
  for (const auto& [line, expect] : cases) EXPECT_EQ(zel::SplitCommandLine(line), expect) << line;
}

}  // namespace
