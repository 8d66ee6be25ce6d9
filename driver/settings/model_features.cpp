// The model feature words by number: the words of the model data's header
// that the driver entry points test.
#include "driver/settings/data.h"

namespace {

// Word 4 is the ink word: the same values lie on its bit 0x1000 and on bit
// 0x1000 of "F36". Words 5 and 6 are E and F.
constexpr struct {
  int word;
  char letter;  // 0: the ink word
} kFeatureWords[] = {{1, 'A'}, {2, 'B'}, {3, 'D'}, {4, 0}, {5, 'E'}, {6, 'F'}, {7, 'C'}};

}  // namespace

int CData::TestModelFeature(int word, std::uint32_t mask) {
  for (const auto& row : kFeatureWords) {
    if (row.word != word) continue;
    if (row.letter == 0) return TestInkWord(mask) != 0 ? 1 : 0;
    return TestModelFlags(row.letter, mask);
  }
  return 0;
}
