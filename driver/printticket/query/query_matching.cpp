/*
 * Each public method picks one option table and hands it to one of two shared helpers: NameOf goes
 * from a record id to a print-schema name and URI, IdOf goes back. The two methods of an option
 * have to pass the same table, or an id turned into a name would not come back as the same id.
 * Nothing is kept between calls, so they may come in any order.
 */
#include "driver/printticket/query/query_matching.h"

#include <span>

#include "driver/printticket/query/option_tables.h"

namespace {

using zel::drv::HResult;

// A null key or an id without a row fails before key is written, so the caller's old values stay
// in it.
HResult NameOf(std::span<const OptionRow> table, std::int32_t id, NVInkKey* key) {
  if (!key) return zel::drv::kEFail;
  const OptionRow* row = ptopt::FindById(table, id);
  if (!row) return zel::drv::kEFail;
  // Filling the two strings can allocate and throw; the catch turns that into E_FAIL so that
  // callers only ever deal with a result code.
  try {
    key->name = row->name;
    key->uri = row->uri;
  } catch (...) {
    return zel::drv::kEFail;
  }
  return zel::drv::kSOk;
}

// The reverse search. *id is written only once a row is found, so a caller's default survives a
// failed lookup.
HResult IdOf(std::span<const OptionRow> table, const NVInkKey* key, std::int32_t* id) {
  if (!key || !id) return zel::drv::kEFail;
  // Name and URI must both match: BinOEM1 under the driver's own namespace is input bin 700, while
  // the same name under the keywords namespace finds nothing.
  const OptionRow* row = ptopt::FindByName(table, key->name.c_str(), key->uri.c_str());
  if (!row) return zel::drv::kEFail;
  *id = row->id;
  return zel::drv::kSOk;
}

}  // namespace

// Goes one way only; there is no matching lookup from a selection type name to an id.
HResult CNVInkQueryMatching::GetSelectionTypeName(std::int32_t id, NVInkKey* key) {
  return NameOf(ptopt::SelectionTypes(), id, key);
}

HResult CNVInkQueryMatching::GetConstrainedName(std::int32_t id, NVInkKey* key) {
  return NameOf(ptopt::Constraints(), id, key);
}

HResult CNVInkQueryMatching::GetOrientationName(std::int32_t id, NVInkKey* key) {
  return NameOf(ptopt::Orientations(), id, key);
}

HResult CNVInkQueryMatching::GetOrientationId(const NVInkKey* key, std::int32_t* id) {
  return IdOf(ptopt::Orientations(), key, id);
}

HResult CNVInkQueryMatching::GetInputBinName(std::int32_t id, NVInkKey* key) {
  return NameOf(ptopt::InputBins(), id, key);
}

HResult CNVInkQueryMatching::GetInputBinId(const NVInkKey* key, std::int32_t* id) {
  return IdOf(ptopt::InputBins(), key, id);
}

HResult CNVInkQueryMatching::GetMediaTypeName(std::int32_t id, NVInkKey* key) {
  return NameOf(ptopt::MediaTypes(), id, key);
}

HResult CNVInkQueryMatching::GetMediaTypeId(const NVInkKey* key, std::int32_t* id) {
  return IdOf(ptopt::MediaTypes(), key, id);
}

HResult CNVInkQueryMatching::GetMediaSizeName(std::int32_t id, NVInkKey* key) {
  return NameOf(ptopt::MediaSizes(), id, key);
}

HResult CNVInkQueryMatching::GetMediaSizeId(const NVInkKey* key, std::int32_t* id) {
  return IdOf(ptopt::MediaSizes(), key, id);
}

HResult CNVInkQueryMatching::GetCollateName(std::int32_t id, NVInkKey* key) {
  return NameOf(ptopt::Collations(), id, key);
}

HResult CNVInkQueryMatching::GetCollateId(const NVInkKey* key, std::int32_t* id) {
  return IdOf(ptopt::Collations(), key, id);
}

// The table mixes namespaces: id 3 gives AdvancedBlackAndWhite under the driver's own URI, so a
// caller has to use key->uri as well as key->name.
HResult CNVInkQueryMatching::GetOutputColorName(std::int32_t id, NVInkKey* key) {
  return NameOf(ptopt::OutputColors(), id, key);
}

HResult CNVInkQueryMatching::GetOutputColorId(const NVInkKey* key, std::int32_t* id) {
  return IdOf(ptopt::OutputColors(), key, id);
}

HResult CNVInkQueryMatching::GetColorManagementName(std::int32_t id, NVInkKey* key) {
  return NameOf(ptopt::ColorManagements(), id, key);
}

HResult CNVInkQueryMatching::GetColorManagementId(const NVInkKey* key, std::int32_t* id) {
  return IdOf(ptopt::ColorManagements(), key, id);
}

HResult CNVInkQueryMatching::GetRenderingIntentName(std::int32_t id, NVInkKey* key) {
  return NameOf(ptopt::RenderingIntents(), id, key);
}

HResult CNVInkQueryMatching::GetRenderingIntentId(const NVInkKey* key, std::int32_t* id) {
  return IdOf(ptopt::RenderingIntents(), key, id);
}

// The ids start at 1 here: 1 is Borderless, 2 is None, and 0 fails.
HResult CNVInkQueryMatching::GetBorderlessName(std::int32_t id, NVInkKey* key) {
  return NameOf(ptopt::Borderless(), id, key);
}

HResult CNVInkQueryMatching::GetBorderlessId(const NVInkKey* key, std::int32_t* id) {
  return IdOf(ptopt::Borderless(), key, id);
}

// The ids have gaps: 0 gives Level0 and 999 gives AdvancedSetting, but 10 has no row and fails.
HResult CNVInkQueryMatching::GetOutputQualityName(std::int32_t id, NVInkKey* key) {
  return NameOf(ptopt::OutputQualities(), id, key);
}

HResult CNVInkQueryMatching::GetOutputQualityId(const NVInkKey* key, std::int32_t* id) {
  return IdOf(ptopt::OutputQualities(), key, id);
}

HResult CNVInkQueryMatching::GetDuplexName(std::int32_t id, NVInkKey* key) {
  return NameOf(ptopt::Duplexes(), id, key);
}

HResult CNVInkQueryMatching::GetDuplexId(const NVInkKey* key, std::int32_t* id) {
  return IdOf(ptopt::Duplexes(), key, id);
}

HResult CNVInkQueryMatching::GetDestinationProfileName(std::int32_t id, NVInkKey* key) {
  return NameOf(ptopt::DestinationProfiles(), id, key);
}

HResult CNVInkQueryMatching::GetDestinationProfileId(const NVInkKey* key, std::int32_t* id) {
  return IdOf(ptopt::DestinationProfiles(), key, id);
}

HResult CNVInkQueryMatching::GetFixRedEyeName(std::int32_t id, NVInkKey* key) {
  return NameOf(ptopt::FixRedEye(), id, key);
}

HResult CNVInkQueryMatching::GetFixRedEyeId(const NVInkKey* key, std::int32_t* id) {
  return IdOf(ptopt::FixRedEye(), key, id);
}
