// The duplex kind and binding edge setters, the binding defaults and the
// duplex and collation reset.
#include "driver/settings/data.h"

void CData::SetDuplexKindCode(int code) {
  if (code == 0) {
    SetDuplex(1);
    return;
  }
  if (code < 1 || code > 3) return;
  SetDuplex(2);
  SetBitsDmDuplexFlags(0x265, 0);
  if (code == 2) SetBitsDmDuplexFlags(4, 1);
  if (code == 3) SetBitsDmDuplexFlags(0x20, 1);
  // The kind changes the page (margins, situation code): rebuild it.
  RecomputeGeometry();
}

void CData::SetBindingEdgeTo(std::uint16_t edge) {
#if ZEL_DRIVER_QUEUE
  // The binding alone decides the duplex value, whatever the orientation.
  SetDmBindingEdge(edge);
  StoreDuplex(edge == 2 ? 3 : 2);
  ApplyDuplexRules();
  RecomputeGeometry();
  return;
#endif
  SetDmBindingEdge(edge);
  ApplyDuplexDirectionRule();
  RecomputeGeometry();
}

void CData::BindingDefault() {
  SetBitsDmDuplexFlags(1, 1);
  SetBits456(0x100, 0);
  SetDmLayout(1);
  RecomputeGeometry();
  ApplyDuplexRules();
}

void CData::BindingReset() {
  if (IsBindingActive()) SetBitsDmDuplexFlags(0x201, 0);
  const std::uint32_t edge = GetDmBindingEdge();
  SetDmBindingEdge(edge <= 2 ? static_cast<std::uint16_t>(edge) : 0);
  ApplyDuplexRules();
}

void CData::ResetDuplexAndCollate() {
  if (IsDuplexKindBitSet()) SetBitsDmDuplexFlags(4, 0);
  if (IsDuplexOn()) {
    BindingReset();
    SetDuplex(1);
  }
  if (TestModelFlags('C', 0x80)) {
    SetDmCollate(0);
    SetRotate180(0);
    SetBits456(0x80, 0);
  }
}

int CData::SetRotate180Refresh(int on) {
  SetRotate180(on ? 1 : 0);
  return 1;
}
