#pragma once
// What a pick-one feature's keyword handler lists after BuildOptions: the
// selection type, the feature's display name and its options in the order
// they were added. The keyword classes write capabilities from it.
#include <cstdint>
#include <string>
#include <vector>

struct NVInkOptionRecord {
  std::int32_t id = 0;
  std::int32_t constraint = 1;  // "None"
  std::u16string display_name;
};

struct NVInkPickOneOptions {
  std::int32_t selection_type = 0;
  std::u16string display_name;
  std::vector<NVInkOptionRecord> options;
};
