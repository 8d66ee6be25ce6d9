// What the model allows, in the list and mask forms the settings API's
// items read: source, media and paper ids, paper attributes, source option
// and kind masks, the poster tiles of a page layout, the roll cutter and
// the colour modes of the current source.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "driver/settings/data.h"

namespace {

// Source index i owns bits 2i (first manner) and 2i + 1 (second manner).
constexpr std::uint32_t kFirstManners = 0x5555;
constexpr std::uint32_t kSecondManners = 0xAAAA;

// Source first flag word bits.
constexpr std::uint32_t kSourceOptions = 0x4000;
constexpr std::uint32_t kSourceSecondOption = 0x80000;
constexpr std::uint32_t kSourceCutter = 0x400000;
constexpr std::uint32_t kSourceBorderlessFeed = 0x40000;

std::uint32_t Fill(const std::vector<std::uint32_t>& found, std::uint32_t* ids) {
  if (ids) std::copy(found.begin(), found.end(), ids);
  return static_cast<std::uint32_t>(found.size());
}

}  // namespace

std::uint32_t CData::EnumSources(std::uint16_t* ids) {
  std::uint32_t n = 0;
  if (!GetSourceCount(&n)) return 0;
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    if (!GetTable72Word0(static_cast<std::uint16_t>(i), &id)) continue;
    if (ids) ids[count] = static_cast<std::uint16_t>(id);
    ++count;
  }
  return count;
}

std::uint32_t CData::EnumMedia(std::uint32_t* ids) {
  std::uint32_t n = 0;
  if (!GetPaperKindCount(&n)) return 0;
  std::vector<std::uint32_t> found;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t id = 0;
    if (GetPaperKindDword0(static_cast<std::uint16_t>(i), &id)) found.push_back(id);
  }
  return Fill(found, ids);
}

std::uint32_t CData::EnumPapers(std::uint32_t* ids) {
  std::uint32_t papers = 0, sources = 0;
  if (!CCfgDat::GetPaperCount(&papers) || !GetSourceCount(&sources)) return 0;
  std::uint32_t firsts = 0;
  for (std::uint32_t i = 0; i < sources && i < 16; ++i) firsts |= 1u << (2 * i);
  std::vector<std::uint32_t> found;
  for (std::uint32_t p = 0; p < papers && p <= 0xFFFF; ++p) {
    std::uint32_t mask = 0;
    std::int32_t id = 0;
    if (!GetPaper56Dword16(static_cast<std::uint16_t>(p), &mask) || !(mask & firsts)) continue;
    if (!GetPaper56Word0(static_cast<std::uint16_t>(p), &id)) continue;
    const auto value = static_cast<std::uint32_t>(id);
    if (std::find(found.begin(), found.end(), value) == found.end()) found.push_back(value);
  }
  return Fill(found, ids);
}

std::uint32_t CData::GetPaperAttributeFlags(std::int32_t paper_id) {
  std::uint32_t flags = 0, mask = 0, n = 0;
  if (CCfgDat::GetPaperCount(&n)) {
    for (std::uint32_t p = 0; p < n && p <= 0xFFFF; ++p) {
      std::int32_t id = 0;
      if (!GetPaper56Word0(static_cast<std::uint16_t>(p), &id) || id != paper_id) continue;
      flags = paper_id == 256 ? 20 : 16;
      GetPaper56Dword16(static_cast<std::uint16_t>(p), &mask);
      break;
    }
  }
  if (CUcf::GetPaperCount(&n)) {
    for (std::uint32_t u = 0; u < n; ++u) {
      std::int32_t id = 0;
      if (!CUcf::GetPaperId(u, &id) || id != paper_id) continue;
      flags += 8;
      CUcf::GetPaperSources(u, &mask);
      break;
    }
  }
  if (mask & kFirstManners) flags |= 1;
  if (mask & kSecondManners) flags |= 2;
  return flags;
}

std::uint32_t CData::GetSourceOptionMask(std::uint32_t source_index) {
  if (source_index > 0xFFFF) return 0;
  std::uint32_t first = 0;
  if (!GetTable72Dword8(static_cast<std::uint16_t>(source_index), &first) || !(first & kSourceOptions)) return 0;
  if (!TestModelFeature(3, 0x200)) return 3;
  return first & kSourceSecondOption ? 2 : 1;
}

std::uint32_t CData::GetSourceKindMaskAll() {
  std::uint32_t n = 0, mask = 0;
  if (!GetSourceCount(&n)) return 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t first = 0;
    if (!GetTable72Dword8(static_cast<std::uint16_t>(i), &first)) continue;
    mask |= first & (kSourceBorderlessFeed | kSourceCutter) ? 2 : 1;
  }
  return mask;
}

std::uint32_t CData::GetPosterTileMask() {
  switch (GetDmLayout()) {
    case -4:
      return 3;
    case -3:
      return 0xFFFF;
    case -2:
      return 511;
    case -1:
      return 15;
    default:
      return 0;
  }
}

std::uint32_t CData::GetSourceBit() {
  const std::int32_t index = GetDmSourceIndex();
  return index >= 0 && index < 16 ? 1u << (2 * index) : 0;
}

int CData::HasRollCut() {
  const std::int32_t index = GetDmSourceIndex();
  std::uint32_t first = 0;
  if (index < 0 || !GetTable72Dword8(static_cast<std::uint16_t>(index), &first)) return 0;
  if (first & kSourceCutter) return 1;
  return TestModelFeature(3, 0x200) && (first & kSourceBorderlessFeed) ? 1 : 0;
}

std::uint32_t CData::GetColourModeMask() {
  std::uint32_t n = 0;
  if (!GetModeCount(&n)) return 0;
  const std::uint32_t bit = GetSourceBit();
  std::uint32_t flags = 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t sources = 0, word = 0;
    if (!GetMode320Dword16(static_cast<std::uint16_t>(i), &sources) || !(sources & bit)) continue;
    if (GetMode320Word48(static_cast<std::uint16_t>(i), &word)) flags |= word;
  }
  flags &= 0x1 | 0x2 | 0x8;
  if (TestModelFeature(2, 0x800)) flags &= ~0x1u;
  return flags;
}
