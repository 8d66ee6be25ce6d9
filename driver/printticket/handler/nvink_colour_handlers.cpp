/*
 * Translates between print-ticket option ids and the settings object for rendering intent,
 * destination profile, red-eye, copies and collation. BuildOptions fetches display texts by
 * resource id and sets the built mark as its last step, so a build that fails does not set it. The
 * setters, and the getters that report a stored value, work on the CData object borrowed from the
 * attached handler and return E_FAIL when it cannot be had.
 */
#include "driver/printticket/handler/nvink_colour_handlers.h"

#include "driver/printticket/utility/file_url.h"
#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/settings/record_bytes.h"

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSOk;

namespace {
constexpr std::uint32_t kIcmIntentField = 0x1000000;  // DM_ICMINTENT
constexpr std::uint32_t kApplicationProfile = 512;
constexpr std::uint32_t kMaxPath = 260;
}  // namespace

HResult CNVInkPageICMRenderingIntent::BuildOptions() {
  CNVRes* res = nullptr;
  if (StartOptions(&res, 18022) != kSOk) return kEFail;
  AddOption(res, 4, 18023);
  AddOption(res, 3, 18024);
  AddOption(res, 2, 18025);
  AddOption(res, 1, 18026);
  SetOptionsBuilt();
  return kSOk;
}

HResult CNVInkPageICMRenderingIntent::SetSelection(std::int32_t id) {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  // An intent is stored only if dmFields already has the intent bit; without it the request is
  // dropped and still counts as success, so the result does not tell a caller which happened.
  if (data->GetDmFields() & kIcmIntentField) data->SetDmICMIntent(static_cast<std::uint32_t>(id));
  return kSOk;
}

HResult CNVInkPageICMRenderingIntent::GetSelection(std::int32_t* id) {
  if (!id) return kEInvalidArg;
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  *id = static_cast<std::int32_t>(data->GetDmICMIntent());
  return kSOk;
}

HResult CNVInkPageDestinationColorProfile::BuildOptions() {
  CData* data = nullptr;
  CNVInkQueryPrintTicket* query = nullptr;
  if (GetSettings(&data) != kSOk || !data || GetQueryPrintTicket(&query) != kSOk || !query) return kEFail;
  CNVRes* res = nullptr;
  if (StartOptions(&res, 18132) != kSOk) return kEFail;
  AddOption(res, 0, 18134);
  AddOption(res, 1, 18133);
  SetOptionsBuilt();
  return kSOk;
}

HResult CNVInkPageDestinationColorProfile::SetSelection(std::int32_t id, const char16_t* uri) {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  if (id != 1) {
    data->SetColorOption(kApplicationProfile, 0);
    return kSOk;
  }
  data->SetColorOption(kApplicationProfile, 1);
  if (!uri) return kSOk;
  char16_t path[kMaxPath] = {};
  std::uint32_t size = kMaxPath;
  std::u16string file;
  // size goes in as the buffer's capacity in characters. Text that does not convert as a URL is
  // taken as a path itself, cut to 259 characters so that it keeps within the same limit as a
  // converted one.
  if (PathCreateFromUrlW(uri, path, &size) == kSOk)
    file = path;
  else
    file = std::u16string(uri).substr(0, kMaxPath - 1);
  // Only a plain file name: it later joins the colour folder.
  const std::u16string name = AbsolutePathFileName(file);
  // A name that is empty, a dot entry or 260 characters or longer is not stored; the call still
  // succeeds, and the earlier profile name stays.
  if (name.empty() || name == u"." || name == u".." || name.size() >= kMaxPath) return kSOk;
  data->SetDestinationProfile(name.c_str());
  return kSOk;
}

HResult CNVInkPageDestinationColorProfile::GetSelection(std::int32_t* id) {
  if (!id) return kEInvalidArg;
  *id = 0;
  return kSOk;
}

HResult CNVInkPageFixRedEye::BuildOptions() {
  CNVRes* res = nullptr;
  if (StartOptions(&res, 18199) != kSOk) return kEFail;
  AddOption(res, 0, 18200);
  AddOption(res, 1, 18201);
  SetOptionsBuilt();
  return kSOk;
}

HResult CNVInkPageFixRedEye::SetSelection(std::int32_t id) {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data || !data->CDevMode::GetRecord()) return kEFail;
  if (id != 0 && id != 1) return kEFail;
  zel::drv::WriteField<std::int16_t>(data->CDevMode::GetRecord(), kRedEyeWord, static_cast<std::int16_t>(id));
  return kSOk;
}

HResult CNVInkPageFixRedEye::GetSelection(std::int32_t* id) {
  if (!id) return kEInvalidArg;
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data || !data->CDevMode::GetRecord()) return kEFail;
  *id = zel::drv::ReadField<std::int16_t>(data->CDevMode::GetRecord(), kRedEyeWord) == 1 ? 1 : 0;
  return kSOk;
}

HResult CNVInkJobCopiesAllDocuments::BuildOptions() {
  CData* data = nullptr;
  CNVRes* res = nullptr;
  if (GetSettings(&data) != kSOk || !data || GetResources(&res) != kSOk || !res) return kEFail;
  display_name = PrintTicketText(res, 18030);
  maximum = 9999;
  minimum = 1;
  default_count = 1;
  SetOptionsBuilt();
  return kSOk;
}

HResult CNVInkJobCopiesAllDocuments::SetSelection(std::int32_t count) {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  data->SetDmCopies(count);
  return kSOk;
}

HResult CNVInkJobCopiesAllDocuments::GetSelection(std::int32_t* count) {
  if (!count) return kEInvalidArg;
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  *count = data->GetDmCopies();
  return kSOk;
}

std::uint32_t SourceCollateKind(CData& data) {
  const auto source = static_cast<std::uint32_t>(PageSettings::CurrentSource(data));
  std::uint32_t kind = 0;
  // Each flag is asked for on its own and put back at its own place: a source with flags 1 and 2
  // gives 3, one with only 4 gives 4.
  for (const std::uint32_t bit : {1u, 2u, 4u, 8u})
    if (PageSettings::SourceFlags8(data, source, bit)) kind |= bit;
  return kind;
}

HResult CNVInkJobCollateAllDocuments::BuildOptions() {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  CNVRes* res = nullptr;
  if (StartOptions(&res, 18000) != kSOk) return kEFail;
  const std::uint32_t kind = SourceCollateKind(*data);
  // Kind 4 offers only id 0. Otherwise id 1 is offered, and id 0 joins it unless kind is 3 or
  // duplex is on: kind 0 with duplex off lists 1 and 0, with duplex on just 1.
  if (kind == 4) {
    AddOption(res, 0, 18002);
  } else {
    AddOption(res, 1, 18001);
    if (kind != 3 && !data->IsDuplexOn()) AddOption(res, 0, 18002);
  }
  SetOptionsBuilt();
  return kSOk;
}

HResult CNVInkJobCollateAllDocuments::SetSelection(std::int32_t id) {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  data->SetDmCollate(id);
  // Duplex overrides the value just stored, so id 0 with duplex on ends as 1. The item defaults
  // are applied last, when collation has its final value.
  if (data->IsDuplexOn()) data->SetDmCollate(1);
  data->ApplyItemDefaults(0);
  return kSOk;
}

HResult CNVInkJobCollateAllDocuments::GetSelection(std::int32_t* id) {
  if (!id) return kEInvalidArg;
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  *id = data->GetDmCollate();
  return kSOk;
}
