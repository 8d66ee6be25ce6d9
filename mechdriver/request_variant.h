#pragma once
// The one way the request families read a request's in variant and write
// their answer into its out variant: bounded reads of the data block, the
// tag check, and one-element or array answers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/variant.h"

namespace mcvariant {

// Bytes the variant holds (element size × count), 0 without data.
std::size_t DataBytes(const CZELVariant* v);

inline bool HasData(const CZELVariant* v) { return DataBytes(v) > 0; }

// The first bytes of the data as a T; false when fewer bytes are held.
template <typename T>
bool First(const CZELVariant* v, T* out) {
  if (DataBytes(v) < sizeof(T)) return false;
  std::memcpy(out, v->GetData(), sizeof(T));
  return true;
}

// Wide text of the data up to its NUL or the end of the data.
std::u16string WideText(const CZELVariant* v);

// True when the variant carries the tag; else the condition is traced.
bool HasTag(const CZELVariant* in, std::uint32_t tag, const char* condition);

// The in variant's record: its tag must be tag and its data hold at least
// size bytes; else the trace names the expected tag and -1004.
int TakeBytes(const CZELVariant* in, std::uint32_t tag, const char* tag_text, void* record, std::size_t size);

template <typename T>
int TakeRecord(const CZELVariant* in, std::uint32_t tag, const char* tag_text, T& record) {
  record = T{};
  return TakeBytes(in, tag, tag_text, &record, sizeof record);
}

// The int of a 1000001 variant.
int TakeInt(const CZELVariant* in, std::int32_t& value);
// The same, a switch: 0 or 1, else -1004.
int TakeSwitch(const CZELVariant* in, std::int32_t& value);

// Fills out: element size, count and data, the tag last. Null out or an
// allocation failure: -1004, -1003.
int SetOut(CZELVariant* out, std::uint32_t tag, int size, int count, const void* data);
inline int SetOutInt(CZELVariant* out, std::uint32_t tag, std::int32_t value) {
  return SetOut(out, tag, sizeof value, 1, &value);
}

// An answer the caller may go without: a null out is left alone (0);
// otherwise one element of size bytes as SetOut writes it.
inline int Answer(CZELVariant* out, std::uint32_t tag, const void* data, std::uint32_t size) {
  return out ? SetOut(out, tag, static_cast<int>(size), 1, data) : 0;
}

inline int AnswerInt(CZELVariant* out, std::uint32_t tag, std::int32_t value) {
  return Answer(out, tag, &value, sizeof value);
}

// A narrow text with its NUL.
inline int AnswerText(CZELVariant* out, std::uint32_t tag, const std::string& text) {
  return Answer(out, tag, text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
}

}  // namespace mcvariant
