#pragma once
// The adaptive prefix code of packed tables: 392 symbols (256 literals, the
// stop symbol 256 and 135 match symbols), counted as they pass and rebuilt
// every so often into a canonical code of at most 12 bits. The stream
// decoder and the packing tool share it, so both sides always hold the same
// code.
#include <cstdint>

namespace zel::packed {

inline constexpr int kSymbolCount = 392;
inline constexpr unsigned kStopSymbol = 256;
inline constexpr unsigned kFirstMatchSymbol = 257;
inline constexpr int kCodeBits = 12;
inline constexpr std::uint32_t kRebuildCount = 4096;
inline constexpr std::uint32_t kFirstCounter = 3000;  // first rebuild after 1096 symbols

struct CodeNode {
  std::uint32_t child[2];  // below kSymbolCount a symbol, else kSymbolCount + node index
  std::uint32_t weight;
};

struct AdaptiveCode {
  std::uint32_t lookup[1u << kCodeBits];  // symbol for every 12-bit prefix
  std::uint32_t lengths[kSymbolCount];
  std::uint32_t counts[kSymbolCount];
  std::uint32_t counter;
  std::uint32_t order[kSymbolCount];  // work area: symbols by count
  CodeNode nodes[kSymbolCount - 1];   // work area: the code tree
};

// Clears the model, builds the starting code and sets the counter so the
// first rebuild follows after 1096 symbols. `codes` (optional) receives the
// code of every symbol, right-aligned in its length.
void StartCode(AdaptiveCode& code, std::uint32_t* codes = nullptr);
// Rebuilds the code from the counts, then sets every count to 1.
void BuildCode(AdaptiveCode& code, std::uint32_t* codes = nullptr);
// Counts one symbol and rebuilds when the counter reaches 4096.
void CountSymbol(AdaptiveCode& code, unsigned symbol, std::uint32_t* codes = nullptr);

}  // namespace zel::packed
