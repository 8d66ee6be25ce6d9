#include "driver/printticket/handler/nvink_page_orientation.h"

#include "driver/printticket/query/query_matching.h"
#include "driver/settings/data.h"
#include "driver/support/nv_res.h"

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSOk;

namespace {

std::u16string PrintTicketText(CNVRes* res, std::uint32_t id) {
  char16_t buffer[260] = {};
  if (res->PrintTicketResource()) res->PrintTicketResource()->LoadString(id, buffer, 260);
  return buffer;
}

}  // namespace

HResult CNVInkPageOrientation::BuildOptions() {
  CNVRes* res = nullptr;
  if (GetResources(&res) != kSOk || !res) return kEFail;
  selection_type = 1;
  display_name = PrintTicketText(res, 18014);
  options.clear();
  options.push_back({1, 1, PrintTicketText(res, 18015)});
  options.push_back({2, 1, PrintTicketText(res, 18016)});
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

HResult CNVInkPageOrientation::GetOptionName(std::int32_t id, NVInkKey* key) {
  CNVInkQueryMatching* matching = nullptr;
  if (GetQueryMatching(&matching) != kSOk || !matching) return kEFail;
  return matching->GetOrientationName(id, key);
}

HResult CNVInkPageOrientation::GetOptionId(const NVInkKey* key, std::int32_t* id) {
  CNVInkQueryMatching* matching = nullptr;
  if (GetQueryMatching(&matching) != kSOk || !matching) return kEFail;
  return matching->GetOrientationId(key, id);
}
