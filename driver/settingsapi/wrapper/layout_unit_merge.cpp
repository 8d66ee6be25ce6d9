// The layout unit's two-sided modes through the driver's merge.
#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"

namespace {

// The source flag of automatic sheet turning.
constexpr std::uint32_t kSourceTurnsSheets = 0x100000;
// Two-sided flags: binding, kind 2, kind 3, the turn of kind 3, and 0x200.
constexpr std::uint32_t kLayoutUnitFlags = 0x1 | 0x4 | 0x20 | 0x40 | 0x200;

bool CurrentSourceTurnsSheets(CData* d) {
  std::uint32_t n = 0;
  d->GetSourceCount(&n);
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    std::uint32_t flags = 0;
    if (d->GetTable72Word0(static_cast<std::uint16_t>(i), &id) && id == d->GetDmDefaultSource())
      return d->GetTable72Dword8(static_cast<std::uint16_t>(i), &flags) && (flags & kSourceTurnsSheets);
  }
  return false;
}

}  // namespace

// On a printer with the two-sided layout unit, the unit's modes 2 and 3 do
// not need a source that turns sheets (a source change keeps them), but the
// merge ends them on such a source, and takes the private flags without
// dmDuplex where the model's field mask lacks duplex. The mode, turn and
// binding of a compatible incoming record are taken back there; every other
// case keeps what the merge resolved.
void CDataWrapperForPic::KeepLayoutUnitMode(void* incoming) {
  CData* d = settings_;
  if (d == nullptr || incoming == nullptr || !d->HasModelCapability(3)) return;
  CDevMode in(incoming);
  if (!d->IsCompatibleRecord(in)) return;
  const std::int32_t duplex = in.GetDmDuplex();
  if (duplex != 2 && duplex != 3) return;
  const int kind = in.TestBitsDmDuplexFlags(0x20) ? 3 : in.TestBitsDmDuplexFlags(4) ? 2 : 0;
  if (kind == 0 || d->GetDuplexKindCode() == kind || CurrentSourceTurnsSheets(d)) return;
  d->SetTwoSidedKind(kind);
  const std::uint32_t given = in.GetDmDuplexFlags() & kLayoutUnitFlags;
  d->SetDmDuplexFlags((d->GetDmDuplexFlags() & ~kLayoutUnitFlags) | given);
  d->CheckPrivatePart();
}
