#pragma once
// The print set-up of one print mode, read from the five type-4000
// resources: head description, colour table, command parameters, print-mode
// table and pass-pattern table. All numbers in the resources are
// little-endian and packed.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace zel::rstr {

inline constexpr std::uint32_t kHeadDescriptionId = 256;
inline constexpr std::uint32_t kNoPattern = 0xFFFFFFFFu;

// Resource loading of the caller: data and size of a resource, or null.
struct ResourceSource {
  const void* (*load)(void* context, std::uint32_t id, std::uint32_t* size) = nullptr;
  void* context = nullptr;
  void (*release)(void* context, const void* data) = nullptr;
};

struct HeadDescription {
  std::uint16_t base_resolution = 0;
  std::int32_t origin = 0;
  std::vector<std::uint16_t> nozzles;         // per group
  std::vector<std::uint16_t> group_distance;  // between consecutive groups
  std::vector<std::uint16_t> row_offsets;     // horizontal, per nozzle row
  std::uint16_t head_span = 0;
  std::uint16_t head_span2 = 0;
  std::uint16_t list_flags = 0;
  std::uint32_t print_mode_id = 0;
  std::uint32_t colour_table_id = 0;
  std::uint32_t command_params_id = 0;
  std::vector<std::uint32_t> list_a, list_b, list_c;
  std::vector<std::uint8_t> list_d, list_e, list_f, list_g, list_h;
  struct Matrix {
    std::uint8_t width = 0, height = 0;
    std::vector<std::uint8_t> values;
  };
  std::vector<Matrix> matrices;
};

struct ColourTable {
  std::vector<std::uint8_t> numbers;
  std::vector<std::uint8_t> codes;
};

struct CommandParams {
  std::int32_t line_budget = 0;
  std::uint8_t dot_size = 0;
  std::uint8_t print_method = 0;
  std::int8_t threshold = 0;
  std::uint16_t base_resolution = 0;
  std::uint16_t horizontal_resolution = 0;
  std::uint16_t vertical_resolution = 0;
  std::uint16_t pass_resolution = 0;
  std::uint16_t flags = 0;  // bit 0 remap table, bit 2 long raster form
  std::vector<std::uint8_t> init_block;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> remap;
};

struct PassKind {
  std::uint16_t flags = 0;
  std::vector<std::uint16_t> values;
  std::uint16_t phase = 0;
  std::uint8_t phase_bytes[2] = {0, 0};
  std::uint16_t extra[3] = {0, 0, 0};
};

// Bits of a print mode's feature word.
enum PrintFeature : std::uint16_t {
  kFeatureGapSkip = 0x0001,          // passes over blank lines are skipped
  kFeatureBottomReplan = 0x0002,     // the bottom phase is planned again at the page end
  kFeaturePageMarker = 0x0004,       // a page-start marker before the first pass
  kFeatureColourGroups = 0x0040,     // colours printed through a colour-group table
  kFeatureOrderPerLength = 0x0080,   // the colour order holds order length x colours entries
  kFeatureFeedCorrection = 0x0100,   // a feed correction per pass
  kFeatureSubChannels = 0x0200,      // a colour written as several sub-channels
  kFeatureHeadCycle = 0x0400,        // head phases over blank regions
  kFeatureFourColour = 0x0800,       // four colours among the first four codes
  kFeatureHeadAdjust = 0x1000,       // row offsets scaled by the job's head adjustment
  kFeatureColumnOffsets = 0x2000,    // a column offset per pass
  kFeaturePositionFlag = 0x4000,     // reported with the head position
  kFeatureRefused = 0x8000,          // no print mode of this library has it
};

struct PrintMode {
  std::uint16_t horizontal_resolution = 0;
  std::uint16_t vertical_resolution = 0;
  std::uint16_t bits_per_dot = 0;
  std::uint16_t pass_period = 0;
  std::uint16_t horizontal_passes = 0;
  std::uint32_t reserved = 0;
  std::vector<PassKind> kinds;
  std::uint16_t colour_count = 0;
  std::uint16_t sub_mode_mask = 0;
  std::uint16_t list_mask = 0;
  std::uint16_t order_length = 0;
  std::int32_t cycle_value = 0;
  std::int32_t phase_pair[2] = {0, 0};
  int sub_mode = 0;  // rank of the job kind among the mask's bits
  int sub_mode_count = 0;
  std::int32_t head_start = 0;
  std::int8_t adjustment = 0;
  std::int32_t top_margin = 0;
  std::int32_t bottom_margin = 0;
  std::uint16_t features = 0;
  std::vector<std::uint8_t> colour_codes;     // per group, colour_count each
  std::vector<std::uint16_t> colour_values;   // per colour: nozzle-row order
  std::vector<std::uint8_t> optional_blocks;  // kept as read
  std::vector<std::uint16_t> colour_order;
  std::array<std::uint32_t, 4> pattern_ids = {kNoPattern, kNoPattern, kNoPattern, kNoPattern};
};

struct PassRecord {
  std::uint16_t kind = 0;  // nozzle group * 20 + record kind
  std::int32_t first_line = 0;
  std::int32_t last_line = 0;
  std::vector<std::uint16_t> feeds;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> nozzle_ranges;  // [first, end)
  std::vector<std::uint16_t> mask_sequence;
  std::vector<std::uint16_t> second_sequence;
  std::vector<std::uint16_t> nozzle_table;
  int RecordKind() const { return kind % 20; }
  int Group() const { return kind / 20; }
};

struct PassPattern {
  std::uint32_t id = 0;
  std::uint16_t nozzle_pitch = 0;
  std::uint16_t value = 0;
  std::uint16_t values[2] = {0, 0};
  std::vector<PassRecord> records;
  std::vector<std::uint16_t> list_p;
  std::array<std::vector<std::uint16_t>, 4> list_q, list_s;
  std::array<std::vector<std::uint16_t>, 3> list_t;
};

struct PrintSetup {
  HeadDescription head;
  ColourTable colours;
  PrintMode mode;
  CommandParams params;  // normal jobs only
  std::vector<PassPattern> patterns;           // the distinct ones named
  std::array<int, 4> pattern_slot = {-1, -1, -1, -1};  // index into patterns
  const PassPattern* Pattern(int slot) const {
    int i = pattern_slot[static_cast<std::size_t>(slot)];
    return i < 0 ? nullptr : &patterns[static_cast<std::size_t>(i)];
  }
};

// Reads the print set-up for the mode number's low byte and job kind;
// command parameters only when with_params. 0 or the error code.
int LoadSetup(const ResourceSource& source, std::int32_t mode_number, int job_kind, bool with_params,
             PrintSetup* setup);

}  // namespace zel::rstr
