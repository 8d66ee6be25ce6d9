/*
 * Turns a block of bytes into a checked LUT resource and gives access to its one colour table.
 * Load runs the tag checks and then ReadKind, whose result decides which tag the dimension getters
 * and Table look up. Until a load succeeds the kind is 0, so those getters answer -1 and Table
 * answers null.
 */
#include "calibration/calibbuilder/clut_resource.h"

#include <new>


CLUTResource::CLUTResource() { Clear(); }

// The accessor goes first, as it was built on a tag that belongs to the resource reset below.
void CLUTResource::Clear() {
  table_.reset();
  type_ = 0;
  kind_ = 0;
  resource_.Reset();
}

int CLUTResource::Load(int length, const std::uint8_t* bytes) {
  if (length <= 0 || bytes == nullptr) return 0;
  Clear();
  try {
    if (resource_.LoadFromMemory(length, bytes, 0) == 1 && CheckConsistency() == 1 && ReadKind() == 1) return 1;
  } catch (...) {
  }
  Clear();
  return 0;
}

int CLUTResource::CheckConsistency() {
  const bool clut = resource_.FindTag(Sig("clut")) != nullptr;
  const bool wlut = resource_.FindTag(Sig("wlut")) != nullptr;
  // Equal flags mean that both colour tables are present or that neither is; both cases are
  // refused.
  if (clut == wlut) return 0;
  const struct {
    const char (&narrow)[5];
    const char (&wide)[5];
  } pairs[] = {{"mlut", "wmlt"}, {"cgry", "wgry"}, {"gmcn", "wgcn"}};
  for (const auto& p : pairs) {
    const bool n = resource_.FindTag(Sig(p.narrow)) != nullptr;
    const bool w = resource_.FindTag(Sig(p.wide)) != nullptr;
    if (n && w) return 0;
    // A "wmlt" beside "clut" fails here, for example, while a pair with neither tag passes.
    if ((n && !clut) || (w && !wlut)) return 0;
  }
  return 1;
}

int CLUTResource::ReadKind() {
  const RsrcTagBase* rstp = resource_.FindTag(Sig("rstp"));
  // The entry may name a tag of another layout: its value must be there.
  if (rstp == nullptr || rstp->GetFieldCount() < 2 || rstp->GetElementCount(1) < 1) return 0;
  type_ = static_cast<std::uint8_t>(rstp->GetValue(1));
  const bool clut = resource_.FindTag(Sig("clut")) != nullptr;
  const bool wlut = resource_.FindTag(Sig("wlut")) != nullptr;
  if (clut && !wlut) kind_ = 1;
  else if (wlut && !clut) kind_ = 2;
  else return 0;
  return 1;
}

RsrcTagBase* CLUTResource::ColourTag() {
  RsrcTagBase* tag = nullptr;
  if (kind_ == 1) tag = resource_.FindTag(Sig("clut"));
  if (kind_ == 2) tag = resource_.FindTag(Sig("wlut"));
  // Only a tag of the colour table layout has its fields.
  if (tag == nullptr || ClutAccess(tag).Kind() == 0) return nullptr;
  return tag;
}

int CLUTResource::InDim() {
  const RsrcTagBase* tag = ColourTag();
  return tag ? static_cast<int>(tag->GetValue(1) & 0xFF) : -1;
}

int CLUTResource::OutDim() {
  const RsrcTagBase* tag = ColourTag();
  return tag ? static_cast<int>(tag->GetValue(2) & 0xFF) : -1;
}

// The accessor is kept for later calls, so a returned pointer is valid only until the next Clear
// or the Clear inside Load.
ClutAccess* CLUTResource::Table() {
  if (!table_) {
    const RsrcTagBase* tag = ColourTag();
    if (tag == nullptr) return nullptr;
    table_ = std::make_unique<ClutAccess>(tag);
  }
  return table_.get();
}
