#pragma once
// Packs a halftone table into the container the unpacker reads: the same
// adaptive code, rebuilt at the same symbol counts, with LZ matches found
// by hash chains. Build tool only; the library never packs.
#include <cstdint>
#include <span>
#include <vector>

namespace zel::dotscreen {

// Packs `table` as a plain table.
std::vector<std::uint8_t> PackTable(std::span<const std::uint8_t> table);
// Packs an interleaved colour table as a channel-planar one: its colour
// block is stored channel after channel and the unpacker interleaves it
// again. Empty when the table's colour block cannot be found.
std::vector<std::uint8_t> PackPlanarTable(std::span<const std::uint8_t> table);

}  // namespace zel::dotscreen
