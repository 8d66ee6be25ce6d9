/*
 * Finds the record of a paper by its size ID and reads its flags and borderless kind. A
 * PaperRecord has to be passed on whole: its index counts either in the model papers or in the
 * user papers, and the same number names a different paper in each.
 */
#include <cstdint>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/ui/groups/paper_groups.h"

namespace ps = PageSettings;

namespace {
constexpr std::uint32_t kFourEdge = 0x400000, kLeftRight = 0x40000;
constexpr std::uint32_t kBorderlessKindApplies = 0x400;  // paper flag at +20
}  // namespace

PaperRecord FindPaperRecord(CData& d, std::int32_t paper_id) {
  PaperRecord r;
  // A model paper hides a user paper of the same ID.
  if (d.FindModelPaper(2, paper_id, &r.index)) {
    r.found = r.model = true;
  } else if (d.FindUserPaper(2, paper_id, &r.index)) {
    r.found = true;
  }
  return r;
}

PaperRecord FindCurrentPaperRecord(CData& d) { return FindPaperRecord(d, d.GetDmPaperSize()); }

std::uint32_t PaperFlags20(CData& d, const PaperRecord& r) {
  std::uint32_t v = 0;
  if (!r.found) return 0;
  if (r.model) {
    d.GetPaper56Dword20(r.index, &v);
  } else {
    d.CUcf::GetPaperValue20(r.index, &v);
  }
  return v;
}

std::uint32_t PaperBorderlessKind(CData& d, const PaperRecord& r) {
  std::uint32_t kind = 0;
  if (!r.found) return 0;
  std::uint16_t index = r.index;
  if (!r.model) {
    std::uint32_t papers = 0;
    // Without model papers, papers - 1 would wrap round; with 40 of them a user paper reads record
    // 39.
    if (!d.CCfgDat::GetPaperCount(&papers) || papers == 0) return 0;
    index = static_cast<std::uint16_t>(papers - 1);
  }
  d.GetPaper56Byte46(index, &kind);
  return kind;
}

std::uint32_t SelectPaperBorderlessState(CData& d) {
  const PaperRecord r = FindCurrentPaperRecord(d);
  const std::uint32_t k = PaperFlags20(d, r) & kBorderlessKindApplies ? PaperBorderlessKind(d, r) : 0;
  // Other kinds leave the borderless state as it was.
  if (k == 1) d.SelectBorderlessState(3);
  if (k == 2 || k == 3) d.SelectBorderlessState(2);
  return k;
}

int IsScalingOn(CData& d) { return d.TestBitsDmScalingFlags(0x2 | 0x8); }

int BorderlessNameId(CData& d, std::uint32_t source) {
  // Four-edge wins when a source carries both flags.
  if (ps::SourceFlags8(d, source, kFourEdge)) return 2977;
  if (ps::SourceFlags8(d, source, kLeftRight)) return 2978;
  return 0;
}
