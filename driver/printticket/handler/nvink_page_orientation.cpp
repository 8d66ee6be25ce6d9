#include "driver/printticket/handler/nvink_page_orientation.h"

#include "driver/settings/data.h"

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSOk;

HResult CNVInkPageOrientation::BuildOptions() {
  CNVRes* res = nullptr;
  if (StartOptions(&res, 18014) != kSOk) return kEFail;
  AddOption(res, 1, 18015);
  AddOption(res, 2, 18016);
  SetOptionsBuilt();
  return kSOk;
}

HResult CNVInkPageOrientation::SetSelection(std::int32_t id) {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  if (id != 1 && id != 2) return kEFail;
  data->SetOrientation(id);
  return kSOk;
}

HResult CNVInkPageOrientation::GetSelection(std::int32_t* id) {
  if (!id) return kEInvalidArg;
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  *id = data->GetDmOrientation() == 1 ? 1 : 2;
  return kSOk;
}
