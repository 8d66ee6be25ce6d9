// The adaptive code's rebuild on counts whose tree is deeper than any code
// may be: every depth is counted, and the lengths limited to 12 bits still
// make a complete prefix code.
#include "common/packedstream/adaptive_code.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zel::packed {
namespace {

// Measures the tree that BuildCode leaves in the work area. Limiting the lengths changes only the
// tally per depth, not the nodes, so this is the depth before the limit.
int TreeDepth(const AdaptiveCode& code) {
  int deepest = 0;
  std::vector<std::pair<std::uint32_t, int>> stack = {{kSymbolCount - 2, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    for (std::uint32_t child : code.nodes[node].child) {
      if (child < static_cast<std::uint32_t>(kSymbolCount)) {
        deepest = std::max(deepest, depth + 1);
      } else {
        stack.push_back({child - kSymbolCount, depth + 1});
      }
    }
  }
  return deepest;
}

// A code of length n owns 2^(12 - n) lookup entries. Each of those must name its symbol, so no two
// codes overlap, and a total of 4096 shows that no entry is left over.
void ExpectCompleteCode(const AdaptiveCode& code, const std::uint32_t* codes) {
  std::uint32_t kraft = 0;
  for (int s = 0; s < kSymbolCount; ++s) {
    const std::uint32_t length = code.lengths[s];
    ASSERT_GE(length, 1u) << s;
    ASSERT_LE(length, static_cast<std::uint32_t>(kCodeBits)) << s;
    kraft += 1u << (kCodeBits - length);
    const std::uint32_t first = codes[s] << (kCodeBits - length);
    for (std::uint32_t e = 0; e < (1u << (kCodeBits - length)); ++e) ASSERT_EQ(code.lookup[first + e], s);
  }
  EXPECT_EQ(kraft, 1u << kCodeBits);
}

TEST(AdaptiveCode, DeepTreesAreCountedAndLimitedToTwelveBits) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> counts;  // of the first symbols; the rest count `rest`
    std::uint32_t rest;
  };
  // Each merge of Fibonacci counts takes in just one more leaf, which makes the tree as deep as it
  // can get for its total; the 21 counts sum to 28656.
  std::vector<std::uint32_t> fibonacci = {1, 1};
  while (fibonacci.size() < 21) fibonacci.push_back(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
  std::vector<std::uint32_t> halving;
  // Fifteen counts from 16384 down to 1, each larger than all the smaller ones together, so each
  // adds a level of its own.
  for (std::uint32_t v = 16384; v > 0; v /= 2) halving.push_back(v);
  // Counts stay below 32767 in all, as they do while decoding.
  const Case cases[] = {
      {"fibonacci counts, the rest 0", fibonacci, 0},
      {"halving counts, the rest 0", halving, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto code = std::make_unique<AdaptiveCode>();
    StartCode(*code);
    for (int s = 0; s < kSymbolCount; ++s) code->counts[s] = c.rest;
    for (std::size_t s = 0; s < c.counts.size(); ++s) code->counts[s] = c.counts[s];
    std::uint32_t codes[kSymbolCount] = {};
    BuildCode(*code, codes);
    // Shows that the tree really went beyond 12 bits; otherwise the checks below could pass
    // without any leaf having been moved.
    EXPECT_GT(TreeDepth(*code), 16);
    ExpectCompleteCode(*code, codes);
    for (std::uint32_t count : code->counts) EXPECT_EQ(count, 1u);
    EXPECT_EQ(code->counter, static_cast<std::uint32_t>(kSymbolCount));
  }
}

TEST(AdaptiveCode, StartingCode) {
  auto code = std::make_unique<AdaptiveCode>();
  std::uint32_t codes[kSymbolCount] = {};
  StartCode(*code, codes);
  for (int s = 0; s < kSymbolCount; ++s) {
    // With equal counts, 120 codes of 8 bits and 272 of 9 bits fill the table: 120 * 16 + 272 * 8
    // = 4096. The first 9-bit code is 120 * 2 = 240, hence s + 120.
    EXPECT_EQ(code->lengths[s], s < 120 ? 8u : 9u) << s;
    EXPECT_EQ(codes[s], s < 120 ? static_cast<std::uint32_t>(s) : static_cast<std::uint32_t>(s + 120)) << s;
  }
  EXPECT_EQ(code->counter, kFirstCounter);
  ExpectCompleteCode(*code, codes);
}

}  // namespace
}  // namespace zel::packed
