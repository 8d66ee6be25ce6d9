/*
 * Keeps a record as one byte buffer plus a table of fields, laid out so that each field starts
 * where the one before it ends. Counts with a rule are computed from values already in the buffer,
 * so loading goes front to back and lays out the later fields again after each such count. size_
 * is the record's length and the vector its capacity, which Resize never gives back;
 * UpdateFieldCount depends on that. The header and tag table records build on this.
 */
#include "calibration/calibbuilder/lutresource/tag_data.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

int TagData::Compare(const TagData& other) const {
  if (static_cast<unsigned>(size_) != static_cast<unsigned>(other.size_))
    return static_cast<unsigned>(size_) < static_cast<unsigned>(other.size_) ? -1 : 1;
  if (size_ == 0) return 0;
  const int c = std::memcmp(data_.data(), other.data_.data(), static_cast<std::size_t>(size_));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Returns n, so 0 can mean a negative n, failed memory or an empty record. Only new capacity is
// zeroed; growing within it brings back the bytes that lie there.
int TagData::Resize(int n) {
  if (n < 0) return 0;
  if (static_cast<std::size_t>(n) > data_.size()) {
    try {
      std::vector<std::uint8_t> grown(static_cast<std::size_t>(n), 0);
      std::copy_n(data_.begin(), size_, grown.begin());
      data_.swap(grown);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  size_ = n;
  return n;
}

void TagData::ShrinkToFit() {
  if (static_cast<std::size_t>(size_) >= data_.size()) return;
  try {
    std::vector<std::uint8_t> fit(data_.begin(), data_.begin() + size_);
    data_.swap(fit);
  } catch (const std::bad_alloc&) {
  }
}

void TagData::Clear() { std::fill(data_.begin(), data_.end(), 0); }

// A negative i counts from the last field, so -1 gives the length of the whole layout.
int TagData::GetFieldEnd(int i) const {
  const auto& f = Field(i);
  return f.offset + f.element_size * f.element_count;
}

void TagData::DefineField(int i, int element_size, int count, CountRule rule) {
  auto& f = Field(i);
  f.element_size = element_size;
  f.element_count = count;
  f.rule = rule;
}

void TagData::SetFieldTableSize(int n) {
  if (n < 0) return;
  try {
    fields_.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
  }
}

// Offsets before from must already be right. The result 0 also stands for an empty layout, which
// is why callers test GetFieldEnd(-1) as well.
int TagData::LayoutFields(int from) {
  if (fields_.empty()) return 0;
  for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < fields_.size(); ++i)
    fields_[i].offset = i == 0 ? 0 : GetFieldEnd(static_cast<int>(i) - 1);
  return Resize(GetFieldEnd(-1));
}

void TagData::ResetDerivedCounts(int from) {
  for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < fields_.size(); ++i)
    if (fields_[i].rule != nullptr) fields_[i].element_count = 0;
  LayoutFields(0);
}

namespace {
// A rule's count that keeps the record within 2 GiB, or -1.
int CheckedCount(std::int64_t count, int offset, int element_size) {
  if (count < 0) return -1;
  // Computed in 64 bits and capped at INT_MAX / 2, 1073741823 bytes, so the field's end fits an
  // int.
  const std::int64_t end = offset + count * element_size;
  if (count > INT_MAX || end > INT_MAX / 2) return -1;
  return static_cast<int>(count);
}
}  // namespace

// Expects the raw bytes in the buffer already. A count that CheckedCount rejects becomes 0 here,
// whereas the self-reading Load refuses the record.
void TagData::FinishLoad(int from) {
  for (int i = std::max(from, 0); i < GetFieldCount(); ++i) {
    auto& f = fields_[static_cast<std::size_t>(i)];
    if (f.rule != nullptr) {
      const int count = CheckedCount(f.rule(*this, i), f.offset, f.element_size);
      f.element_count = count < 0 ? 0 : count;
      if (LayoutFields(i) == 0 && GetFieldEnd(-1) != 0) return;
    }
    SwapField(data_.data(), i);
  }
}

int TagData::Load(const std::uint8_t* source, int length, std::size_t limit) {
  if (length > 0) {
    if (Resize(length) == 0) return 0;
    std::memcpy(data_.data(), source, static_cast<std::size_t>(length));
    FinishLoad(0);
    // LayoutFields may have set another size; the given length wins, so bytes behind the last
    // field stay in the record.
    return Resize(length) == length ? 1 : 0;
  }
  ResetDerivedCounts(0);
  for (int j = 0; j < GetFieldCount(); ++j) {
    auto& f = fields_[static_cast<std::size_t>(j)];
    // The rule can rely on fields copied in earlier turns, and the buffer must be laid out for the
    // new count before the copy below. A refusal leaves those earlier fields loaded.
    if (f.rule != nullptr) {
      const int count = CheckedCount(f.rule(*this, 0), f.offset, f.element_size);
      if (count < 0 || static_cast<std::size_t>(f.offset) + static_cast<std::size_t>(count) * f.element_size > limit)
        return 0;
      f.element_count = count;
      if (LayoutFields(j) == 0 && GetFieldEnd(-1) != 0) return 0;
    }
    const std::size_t bytes = static_cast<std::size_t>(f.element_count) * static_cast<std::size_t>(f.element_size);
    if (static_cast<std::size_t>(f.offset) + bytes > limit) return 0;
    if (bytes > 0) std::memcpy(data_.data() + f.offset, source + f.offset, bytes);
    SwapField(data_.data(), j);
  }
  return 1;
}

void TagData::Store(std::uint8_t* destination) const {
  if (size_ > 0) std::memcpy(destination, data_.data(), static_cast<std::size_t>(size_));
  PrepareStore(destination, 0);
}

void TagData::PrepareStore(std::uint8_t* destination, int from) const {
  if (byte_order_ == 0) return;
  for (int i = std::max(from, 0); i < GetFieldCount(); ++i) SwapField(destination, i);
}

void TagData::SwapField(std::uint8_t* base, int i) const {
  if (byte_order_ == 0) return;
  const auto& f = fields_[static_cast<std::size_t>(i)];
  if (f.element_size != 2 && f.element_size != 4 && f.element_size != 8) return;
  for (int e = 0; e < f.element_count; ++e) {
    std::uint8_t* p = base + f.offset + e * f.element_size;
    std::reverse(p, p + f.element_size);
  }
}

// Call it after changing a value the rule reads. A refused count or failed memory leaves the old
// count and layout in place.
void TagData::UpdateFieldCount(int i, int value) {
  auto& f = Field(i);
  if (f.rule == nullptr) return;
  const int index = i < 0 ? GetFieldCount() + i : i;
  const int old_end = GetFieldEnd(index);
  const int old_total = GetFieldEnd(-1);
  const int count = CheckedCount(f.rule(*this, value), f.offset, f.element_size);
  if (count < 0) return;
  const int old_count = f.element_count;
  f.element_count = count;
  const int new_end = GetFieldEnd(index);
  if (new_end == old_end) return;
  for (std::size_t k = static_cast<std::size_t>(index); k < fields_.size(); ++k)
    fields_[k].offset = k == 0 ? 0 : GetFieldEnd(static_cast<int>(k) - 1);
  if (Resize(GetFieldEnd(-1)) == 0 && GetFieldEnd(-1) != 0) {
    f.element_count = old_count;
    LayoutFields(index);
    return;
  }
  // The bytes of the later fields move with their fields.
  const int tail = std::max(0, old_total - old_end);
  // A shrinking Resize keeps the bytes beyond size_, so the tail can still be read at old_end. If
  // a field's end grows from 10 to 14 in a 25-byte record, 15 bytes move up by 4; the ranges
  // overlap, hence memmove.
  if (tail > 0) std::memmove(data_.data() + new_end, data_.data() + old_end, static_cast<std::size_t>(tail));
}

// At most the low four bytes are read, so an 8-byte element gives its lower half. Neither index is
// checked.
std::uint32_t TagData::GetValue(int i, int e) const {
  const auto& f = Field(i);
  const std::uint8_t* p = data_.data() + f.offset + e * f.element_size;
  std::uint32_t v = 0;
  const int n = std::min(f.element_size, 4);
  for (int k = 0; k < n; ++k) v |= static_cast<std::uint32_t>(p[k]) << (8 * k);
  return v;
}

void TagData::SetValue(int i, int e, std::uint32_t v) {
  const auto& f = Field(i);
  std::uint8_t* p = data_.data() + f.offset + e * f.element_size;
  const int n = std::min(f.element_size, 4);
  // Higher bits are dropped: 300 put into a one-byte element becomes 44.
  for (int k = 0; k < n; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

void TagData::DeclareFields(std::initializer_list<FieldDescriptor> fields) {
  SetFieldTableSize(static_cast<int>(fields.size()));
  int i = 0;
  for (const auto& f : fields) DefineField(i++, f.element_size, f.element_count, f.rule);
  LayoutFields(0);
}

RsrcHeader::RsrcHeader() {
  DeclareFields({{0, 1, 2, nullptr}, {0, 1, 12, nullptr}, {0, 1, 1, nullptr}, {0, 1, 1, nullptr}, {0, 1, 4, nullptr}});
  std::memcpy(GetPointer(0), "NV", 2);
  *GetPointer(GetFieldOffset(2)) = '3';
  *GetPointer(GetFieldOffset(3)) = '5';
  std::memcpy(GetPointer(GetFieldOffset(4)), "5100", 4);
}

namespace {
std::int64_t TwiceCount(const TagData& r, int) { return 2LL * r.GetValue(0); }
}  // namespace

RsrcTagTable::RsrcTagTable() { DeclareFields({{0, 4, 1, nullptr}, {0, 4, 0, TwiceCount}}); }

void RsrcTagTable::SetCount(int n) {
  // The count goes in first because TwiceCount reads it from field 0.
  SetValue(0, 0, static_cast<std::uint32_t>(n));
  UpdateFieldCount(1, 0);
}

int RsrcTagTable::FindEntry(std::uint32_t signature) const {
  // Searched from the back, so the later of two equal signatures is found.
  for (int i = GetCount() - 1; i >= 0; --i)
    if (GetEntrySignature(i) == signature) return i;
  return -1;
}

int RsrcTagTable::AddEntry(std::uint32_t signature) {
  const int found = FindEntry(signature);
  if (found >= 0) {
    SetEntryOffset(found, 0);
    return found;
  }
  const int index = GetCount();
  SetCount(index + 1);
  // UpdateFieldCount reports nothing, so a growth that failed shows only in the element count;
  // field 0 then gets its old value back.
  if (GetElementCount(1) != 2 * (index + 1)) {
    SetValue(0, 0, static_cast<std::uint32_t>(index));
    return -1;
  }
  SetValue(1, 2 * index, signature);
  SetValue(1, 2 * index + 1, 0);
  return index;
}

void RsrcTagTable::RemoveEntry(int index) {
  const int count = GetCount();
  if (index < 0 || index >= count) return;
  std::uint8_t* entries = GetPointer(GetFieldOffset(1));
  // An entry is 8 bytes. Removing entry 0 of 3 moves 16 bytes forward; for the last entry nothing
  // moves.
  std::memmove(entries + 8 * index, entries + 8 * (index + 1), static_cast<std::size_t>(8 * (count - index - 1)));
  SetCount(count - 1);
}

RsrcTagBase::RsrcTagBase(std::string info_path) : info_path_(std::move(info_path)) {
  DeclareFields({{0, 4, 1, nullptr}});
}
