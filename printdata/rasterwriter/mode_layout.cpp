/*
 * Loads a mode's print set-up from a tables library and derives from it where the nozzles put
 * their dots. SourceOf adapts an open bundle to the loader's callbacks, LoadModeSetup and
 * LayoutOfSetup do the two halves of the work, and LoadModeLayout joins them. ModeLayoutsOfStream
 * goes the other way and tries the mode numbers in turn for those whose command parameters match a
 * stream.
 */
#include "printdata/rasterwriter/mode_layout.h"

#include <algorithm>
#include <span>

#include "platform/resource_bundle.h"

namespace zel::rstr {

namespace {

constexpr std::uint16_t kSetupType = 4000;
constexpr std::uint16_t kModeTableId = 16384;  // resource id 0 asks for it

// The source borrows the bundle, which must stay open while the source is in use; release has
// nothing to do.
ResourceSource SourceOf(ResourceBundle* bundle) {
  ResourceSource source;
  source.context = bundle;
  source.load = [](void* context, std::uint32_t id, std::uint32_t* size) -> const void* {
    // Resource ids have 16 bits here; a larger one counts as missing instead of being cut down to
    // some other resource's id.
    if (id > 0xFFFF) return nullptr;
    std::span<const std::uint8_t> bytes;
    if (!static_cast<ResourceBundle*>(context)->Find(kSetupType, static_cast<std::uint16_t>(id == 0 ? kModeTableId : id),
                                                     &bytes))
      return nullptr;
    if (size) *size = static_cast<std::uint32_t>(bytes.size());
    return bytes.data();
  };
  source.release = [](void*, const void*) {};
  return source;
}

}  // namespace

int LoadModeSetup(const std::filesystem::path& tables, std::int32_t mode, PrintSetup* setup) {
  if (!setup) return -1;
  auto bundle = ResourceBundle::Open(tables);
  if (!bundle) return -1;
  if (LoadSetup(SourceOf(bundle.get()), mode, 3, true, setup) != 0 || !setup->Pattern(0)) return -1;
  return 0;
}

int LayoutOfSetup(const PrintSetup& setup, ModeLayout* out) {
  if (!out || !setup.Pattern(0) || setup.params.pass_resolution == 0 || setup.mode.colour_values.empty()) return -1;
  ModeLayout m;
  m.layout.nozzle_pitch = setup.Pattern(0)->nozzle_pitch;
  m.layout.dot_step = setup.mode.horizontal_resolution / setup.params.pass_resolution;
  m.layout.origin = setup.mode.head_start;
  const auto& values = setup.mode.colour_values;
  const std::int32_t lowest = *std::min_element(values.begin(), values.end());
  // Offsets are zero or negative: values 10 and 26 give 0 and -16. There may be codes for several
  // head groups but one value per colour, so the loop ends after the first group.
  for (std::size_t n = 0; n < values.size() && n < setup.mode.colour_codes.size(); ++n)
    m.layout.colour_offsets[setup.mode.colour_codes[n]] = lowest - static_cast<std::int32_t>(values[n]);
  m.horizontal_resolution = setup.mode.horizontal_resolution;
  m.pass_resolution = setup.params.pass_resolution;
  m.top_margin = setup.mode.top_margin;
  *out = std::move(m);
  return 0;
}

int LoadModeLayout(const std::filesystem::path& tables, std::int32_t mode, ModeLayout* out) {
  PrintSetup setup;
  if (LoadModeSetup(tables, mode, &setup) != 0 || LayoutOfSetup(setup, out) != 0) return -1;
  // The number is kept as given although the lookup uses its low byte: 259 loads entry 3 and
  // reports 259.
  out->mode = mode;
  return 0;
}

}  // namespace zel::rstr

namespace zel::rstr {

int ModeLayoutsOfStream(const std::filesystem::path& tables, const StreamModeUnits& units,
                        std::vector<ModeLayout>* out) {
  if (!out) return -1;
  out->clear();
  auto bundle = ResourceBundle::Open(tables);
  if (!bundle) return -1;
  const ResourceSource source = SourceOf(bundle.get());
  // Mode numbers are the low byte of the print server's mode number.
  for (std::int32_t mode = 0; mode < 256; ++mode) {
    // Each mode needs a fresh set-up, because the loader appends to its lists.
    PrintSetup setup;
    if (LoadSetup(source, mode, 3, true, &setup) != 0 || !setup.Pattern(0)) continue;
    const CommandParams& p = setup.params;
    // A stream is matched by units, not resolutions: base 1440 and resolution 720 make a unit of
    // 2. A zero resolution counts as unit 0.
    const std::uint32_t v = p.vertical_resolution ? p.base_resolution / p.vertical_resolution : 0;
    const std::uint32_t h = p.horizontal_resolution ? p.base_resolution / p.horizontal_resolution : 0;
    if (p.base_resolution != units.base_resolution || v != units.vertical_unit || h != units.horizontal_unit) continue;
    // A negative print method or dot size in units leaves that test out.
    if (units.print_method >= 0 && p.print_method != units.print_method) continue;
    if (units.dot_size >= 0 && p.dot_size != units.dot_size) continue;
    if (units.init_seen && p.init_block != units.init_block) continue;
    ModeLayout m;
    if (LayoutOfSetup(setup, &m) != 0) continue;
    m.mode = mode;
    out->push_back(std::move(m));
  }
  return 0;
}

}  // namespace zel::rstr
