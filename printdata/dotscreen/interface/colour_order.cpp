/*
 * Maps an ink set code to the colour codes of its planes, in plane order. Two constant tables hold
 * the rows: a base row for each code and a few output rows that replace it for queries. The row
 * functions return pointers into these tables, so callers must not free them. MakeColourOrder
 * works from the base row alone and puts the job's black code where the row holds 0.
 */
#include "printdata/dotscreen/interface/colour_order.h"

namespace zel::dotscreen {
namespace {

// Indexed directly by ink set code, so a row's position is its meaning and rows can't be
// reordered. Row 16 already fills all ten places that kMaxPlanes allows.
constexpr ColourOrderRow kBaseRows[kMaxInkSet + 1] = {
    {1, {0}},                                    // 0
    {4, {1, 2, 3, 0}},                           // 1
    {3, {1, 2, 3}},                              // 2
    {6, {1, 2, 3, 0, 4, 5}},                     // 3
    {7, {1, 2, 3, 0, 4, 5, 6}},                  // 4
    {4, {1, 2, 3, 0}},                           // 5
    {7, {1, 2, 3, 0, 4, 5, 7}},                  // 6
    {7, {1, 2, 3, 0, 8, 9, 10}},                 // 7
    {6, {1, 2, 3, 0, 8, 9}},                     // 8
    {8, {1, 2, 3, 0, 4, 5, 7, 11}},              // 9
    {8, {1, 2, 3, 12, 8, 9, 10, 13}},            // 10
    {4, {1, 2, 3, 0}},                           // 11
    {7, {1, 2, 3, 0, 8, 14, 10}},                // 12
    {6, {1, 2, 3, 0, 8, 14}},                    // 13
    {8, {1, 2, 3, 12, 8, 14, 10, 13}},           // 14
    {8, {1, 2, 3, 0, 4, 5, 14, 15}},             // 15
    {10, {1, 2, 3, 0, 4, 5, 7, 11, 14, 15}},     // 16
    {7, {1, 2, 3, 0, 15, 14, 10}},               // 17
    {5, {1, 2, 3, 12, 13}},                      // 18
    {8, {1, 2, 3, 12, 15, 14, 10, 13}},          // 19
    {9, {1, 2, 3, 0, 4, 5, 14, 15, 16}},         // 20
    {9, {129, 130, 131, 128, 132, 133, 142, 143, 144}},  // 21
    {5, {132, 133, 131, 128, 144}},              // 22
    {1, {16}},                                   // 23
    {5, {1, 2, 3, 0, 17}},                       // 24
    {5, {1, 2, 3, 0, 17}},                       // 25
    {4, {1, 2, 3, 0}},                           // 26
    {8, {1, 2, 3, 0, 8, 14, 9, 10}},             // 27
    {5, {1, 2, 3, 12, 13}},                      // 28
};

struct OutputRow {
  std::int32_t ink_set;
  ColourOrderRow row;
};
// Searched from the top until ink_set is -1, so that row must stay last. Ink set 11, for example,
// has four codes in its base row but six here.
constexpr OutputRow kOutputRows[] = {
    {11, {6, {1, 2, 3, 0, 4, 5}}},
    {25, {7, {1, 2, 3, 0, 4, 5, 17}}},
    {26, {5, {1, 2, 3, 0, 18}}},
    {28, {7, {1, 2, 3, 12, 4, 5, 13}}},
    {-1, {0, {}}},
};

}  // namespace

const ColourOrderRow* BaseColourOrderRow(std::int32_t ink_set) {
  if (ink_set < 0 || ink_set > kMaxInkSet) return nullptr;
  return &kBaseRows[ink_set];
}

const ColourOrderRow* OutputColourOrderRow(std::int32_t ink_set) {
  if (ink_set < 0 || ink_set > kMaxInkSet) return nullptr;
  for (const OutputRow* r = kOutputRows; r->ink_set != -1; ++r)
    if (r->ink_set == ink_set) return &r->row;
  return &kBaseRows[ink_set];
}

// With ink set 1 and black code 12 the result is codes 1, 2, 3, 12 and black slot 3. Ink set 10
// names code 12 outright, so black_code is ignored and the slot stays -1.
int MakeColourOrder(std::int32_t ink_set, std::uint32_t black_code, ColourOrder* order) {
  const ColourOrderRow* row = BaseColourOrderRow(ink_set);
  if (!row) return kNvhtBadParams;
  if (!order) return kNvhtMissing;
  *order = ColourOrder{};
  order->count = row->count;
  // Slot 0 is a real position (ink set 0 has its black there), so "none" needs a value of its own
  // after the zeroing.
  order->blackSlot = -1;
  for (int i = 0; i < row->count; ++i) {
    if (row->codes[i] == 0) {
      order->codes[i] = black_code;
      order->blackSlot = i;
    } else {
      order->codes[i] = row->codes[i];
    }
  }
  return 0;
}

}  // namespace zel::dotscreen
