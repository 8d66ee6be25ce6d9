#include "driver/ui/draw/setting_painter.h"

#include "driver/settings/data.h"

namespace {
constexpr int kQualityNames = 1400;
}

int CSettingPainter::GetQualityNameId(CData* d, std::uint16_t mode) {
  if (!d) return 0;
  const std::int32_t colour = d->Get340();
  std::int32_t kind = 0, record = -1;
  if (colour == 1) {
    d->GetMode320Word64(mode, &kind);
  } else if (colour == 2) {
    d->GetMode320Word240(mode, &kind);
  } else {
    d->GetMode320Word152(mode, &kind);
  }
  if (!d->GetMode320Word4(mode, &record) || record < 0) return 0;
  const bool option = d->TestBits428(4) != 0;
  const bool first = ((kind == 0 || kind == 1) && !option) || ((kind == 2 || kind == 3) && option);
  std::int32_t name = 0;
  const auto r = static_cast<std::uint16_t>(record);
  if (!(first ? d->GetLevel8Word0(r, &name) : d->GetLevel8Word2(r, &name))) return 0;
  return kQualityNames + name;
}
