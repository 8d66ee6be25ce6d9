/*
 * Keeps a prefix code in step with the symbols counted so far. A rebuild sorts the symbols by
 * count, merges them into a tree, uses the tree only to learn how many codes each length gets,
 * limits those lengths and then hands out canonical codes in sorted order. StartCode must run
 * before the first CountSymbol, which triggers the later rebuilds itself.
 */
#include "common/packedstream/adaptive_code.h"

#include <cstring>
#include <utility>

namespace zel::packed {
namespace {

// Stands in as the weight of an empty queue, so a weight waiting in either queue must stay below
// it. The counts sum to at most 4096 when CountSymbol starts a rebuild.
constexpr std::uint32_t kExhausted = 32767;
constexpr int kMaxDepth = kSymbolCount;  // a tree of 392 leaves is never deeper

// Symbols by count, highest first: a shell sort with halving gaps that
// moves an element down only past strictly smaller counts.
void SortByCount(AdaptiveCode& code) {
  std::uint32_t sorted[kSymbolCount];
  for (int i = 0; i < kSymbolCount; ++i) {
    code.order[i] = static_cast<std::uint32_t>(i);
    sorted[i] = code.counts[i];
  }
  // The order of equal counts follows from this gap sequence and decides which symbol gets which
  // code, so another sort would give a different code.
  for (int gap = kSymbolCount / 2; gap > 0; gap /= 2) {
    for (int i = gap; i < kSymbolCount; ++i) {
      for (int j = i; j >= gap && sorted[j - gap] < sorted[j]; j -= gap) {
        std::swap(sorted[j - gap], sorted[j]);
        std::swap(code.order[j - gap], code.order[j]);
      }
    }
  }
}

// Bottom-up tree from the sorted list and a queue of made nodes.
void BuildTree(AdaptiveCode& code) {
  int next_leaf = kSymbolCount - 1;
  int next_node = 0;
  for (int made = 0; made < kSymbolCount - 1; ++made) {
    CodeNode& node = code.nodes[made];
    node.weight = 0;
    for (int c = 0; c < 2; ++c) {
      const std::uint32_t leaf_weight = next_leaf >= 0 ? code.counts[code.order[next_leaf]] : kExhausted;
      // Only nodes finished before this one are offered, so a node never becomes its own child.
      const std::uint32_t node_weight = next_node < made ? code.nodes[next_node].weight : kExhausted;
      // A tie takes the leaf; taking the node instead could change the depths and with them the
      // code.
      if (leaf_weight <= node_weight) {
        node.child[c] = code.order[next_leaf--];
        node.weight += leaf_weight;
      } else {
        node.child[c] = kSymbolCount + static_cast<std::uint32_t>(next_node++);
        node.weight += node_weight;
      }
    }
  }
}

// Leaves per depth, walking from the root (the last node made).
void CountDepths(const AdaptiveCode& code, std::uint32_t* bits) {
  struct Item {
    std::uint32_t node;
    int depth;
  };
  Item stack[kSymbolCount];
  int top = 0;
  stack[top++] = Item{kSymbolCount - 2, 0};
  while (top > 0) {
    const Item item = stack[--top];
    for (std::uint32_t child : code.nodes[item.node].child) {
      if (child < kSymbolCount) {
        ++bits[item.depth + 1];
      } else {
        stack[top++] = Item{child - kSymbolCount, item.depth + 1};
      }
    }
  }
}

// Moves leaves up until none lies deeper than 12 bits.
void LimitLengths(std::uint32_t* bits) {
  for (int d = kMaxDepth; d > kCodeBits;) {
    if (bits[d] == 0) {
      --d;
      continue;
    }
    // Two leaves at depth d lose their parent: one takes its place at d - 1, the other joins a
    // leaf from depth j as a pair at j + 1. With d = 13 and j = 11, depth 13 loses two, 12 gains
    // three and 11 loses one, so the number of leaves and the code space used stay the same.
    int j = d - 2;
    while (j > 0 && bits[j] == 0) --j;
    bits[d] -= 2;
    bits[d - 1] += 1;
    bits[j + 1] += 2;
    bits[j] -= 1;
  }
}

}  // namespace

void BuildCode(AdaptiveCode& code, std::uint32_t* codes) {
  SortByCount(code);
  BuildTree(code);
  std::uint32_t bits[kMaxDepth + 1] = {};
  CountDepths(code, bits);
  LimitLengths(bits);
  std::uint32_t next = 0;
  int index = 0;
  for (int length = 1; length <= kCodeBits; ++length) {
    for (std::uint32_t k = 0; k < bits[length]; ++k) {
      // The order runs from the highest count down, so frequent symbols get the short codes.
      const std::uint32_t symbol = code.order[index++];
      code.lengths[symbol] = static_cast<std::uint32_t>(length);
      if (codes) codes[symbol] = next;
      // Every 12-bit value that starts with the code leads to its symbol: code 5 of length 8 fills
      // entries 80 to 95.
      const std::uint32_t first = next << (kCodeBits - length);
      const std::uint32_t span = 1u << (kCodeBits - length);
      for (std::uint32_t e = 0; e < span; ++e) code.lookup[first + e] = symbol;
      ++next;
    }
    // The next length goes on below the codes already used: after 120 codes of 8 bits, the first
    // 9-bit code is 240.
    next <<= 1;
  }
  // From here on the counter equals the sum of the counts again.
  for (std::uint32_t& count : code.counts) count = 1;
  code.counter = kSymbolCount;
}

namespace {

// The starting code depends on nothing but the symbol count: built once.
struct StartingCode {
  AdaptiveCode code;
  std::uint32_t codes[kSymbolCount];
};

const StartingCode& Starting() {
  static const StartingCode start = [] {
    StartingCode s;
    std::memset(&s, 0, sizeof s);
    for (std::uint32_t& count : s.code.counts) count = 1;
    BuildCode(s.code, s.codes);
    // Must follow BuildCode, which leaves the counter at 392.
    s.code.counter = kFirstCounter;
    return s;
  }();
  return start;
}

}  // namespace

void StartCode(AdaptiveCode& code, std::uint32_t* codes) {
  const StartingCode& start = Starting();
  std::memcpy(&code, &start.code, sizeof code);
  if (codes) std::memcpy(codes, start.codes, sizeof start.codes);
}

void CountSymbol(AdaptiveCode& code, unsigned symbol, std::uint32_t* codes) {
  code.counts[symbol] += 1;
  code.counter += 1;
  // The symbol just counted was still coded with the old code, so its length must be looked up
  // before this call. A caller that keeps `codes` has to pass it each time, or a rebuild leaves
  // that array outdated.
  if (code.counter >= kRebuildCount) BuildCode(code, codes);
}

}  // namespace zel::packed
