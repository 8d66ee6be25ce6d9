/*
 * Reads a colour table tag by element number: 1 and 2 are the input and output dimensions, 4 the
 * grid counts, 5 the channel codes, 6 the node values and 7 the table. The first entry look-up
 * copies the whole table into values_ together with its dimensions; later ones use that copy until
 * Clear, which also ends the life of the pointers handed out.
 */
#include "calibration/calibbuilder/lutresource/clut_access.h"

#include <new>

// dynamic_cast of a null tag gives null, so kind_ stays 0 and the public readers return before
// they touch tag_.
ClutAccess::ClutAccess(const RsrcTagBase* tag) : tag_(tag) {
  if (dynamic_cast<const RsrcTagTypeColorLookupTable*>(tag) != nullptr)
    kind_ = 1;
  else if (dynamic_cast<const RsrcTagTypeColorLookupTable16*>(tag) != nullptr)
    kind_ = 2;
}

int ClutAccess::GetGridPointCount(int axis) const {
  if (kind_ == 0 || axis < 0 || axis >= InDim() || axis >= tag_->GetElementCount(4)) return -1;
  return static_cast<int>(tag_->GetValue(4, axis));
}

const std::uint8_t* ClutAccess::GetChannelCodes() const {
  if (kind_ == 0) return nullptr;
  return const_cast<RsrcTagBase*>(tag_)->GetPointer(tag_->GetFieldOffset(5));
}

int ClutAccess::GetNodeValue(int index, int axis) const {
  const int g = GetGridPointCount(axis);
  if (g < 0 || index < 0 || index >= g) return -1;
  // The axes' node lists lie one after another: with counts 17, 9 and 5, node 3 of axis 2 is
  // element 17 + 9 + 3 = 29.
  int element = index;
  for (int k = 0; k < axis; ++k) element += GetGridPointCount(k);
  if (element >= tag_->GetElementCount(6)) return -1;
  return static_cast<int>(tag_->GetValue(6, element));
}

std::int64_t ClutAccess::GridProduct() const {
  std::int64_t product = 1;
  for (int k = 0; k < InDim(); ++k) product *= GetGridPointCount(k);
  return product;
}

const std::int32_t* ClutAccess::GetTableValues() {
  if (!values_.empty()) return values_.data();
  if (kind_ == 0 || (InDim() != 3 && InDim() != 4)) return nullptr;
  const std::int64_t n = GridProduct() * OutDim();
  // The stored element count must equal grid product times outputs exactly, or no entry is given
  // out.
  if (n <= 0 || n != tag_->GetElementCount(7)) return nullptr;
  try {
    values_.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    Clear();
    return nullptr;
  }
  for (std::int64_t e = 0; e < n; ++e) values_[static_cast<std::size_t>(e)] = static_cast<std::int32_t>(tag_->GetValue(7, static_cast<int>(e)));
  in_dim_ = InDim();
  out_dim_ = OutDim();
  entries_ = GridProduct();
  for (int a = 0; a < 3; ++a) grid_[a] = GetGridPointCount(a);
  return values_.data();
}

const std::int32_t* ClutAccess::GetEntry(int index) {
  const std::int32_t* values = GetTableValues();
  // entries_ is set by GetTableValues, so that call has to come before the range test.
  if (values == nullptr || index < 0 || index >= entries_) return nullptr;
  return values + static_cast<std::int64_t>(index) * out_dim_;
}

const std::int32_t* ClutAccess::GetEntryAt(int i, int j, int k) {
  if (kind_ == 0 || (values_.empty() ? InDim() : in_dim_) != 3 || GetTableValues() == nullptr) return nullptr;
  if (i < 0 || j < 0 || k < 0 || i >= grid_[0] || j >= grid_[1] || k >= grid_[2]) return nullptr;
  // The last axis runs fastest: in a 17x17x17 grid, (1, 2, 3) is entry (17 + 2) * 17 + 3 = 326.
  return GetEntry((i * grid_[1] + j) * grid_[2] + k);
}
