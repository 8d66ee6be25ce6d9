#include "mechdriver/request_variant.h"

#include <new>

#include "common/errors.h"
#include "common/trace.h"
#include "mechdriver/machine_ctrl_if.h"

using namespace zel;

namespace mcvariant {

std::size_t DataBytes(const CZELVariant* v) { return v ? VariantDataBytes(*v) : 0; }

std::u16string WideText(const CZELVariant* v) {
  const std::size_t chars = DataBytes(v) / sizeof(char16_t);
  std::u16string text;
  const auto* p = static_cast<const unsigned char*>(v ? v->GetData() : nullptr);
  for (std::size_t i = 0; i < chars; ++i) {
    char16_t c;
    std::memcpy(&c, p + i * sizeof c, sizeof c);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

bool HasTag(const CZELVariant* in, std::uint32_t tag, const char* condition) {
  if (in && in->GetTag() == tag) return true;
  ZEL_TRACE_WORD(condition, "bail");
  return false;
}

int TakeBytes(const CZELVariant* in, std::uint32_t tag, const char* tag_text, void* record, std::size_t size) {
  if (!HasTag(in, tag, tag_text)) return ZELERROR_PARAMETER;
  if (DataBytes(in) < size) {
    ZEL_TRACE_WORD("in_Request.GetData()", "bail");
    return ZELERROR_PARAMETER;
  }
  std::memcpy(record, in->GetData(), size);
  return ZELERROR_NO_ERROR;
}

int TakeInt(const CZELVariant* in, std::int32_t& value) {
  return TakeRecord(in, ZELTag_MCRequest_ZEL_INT, "ZELTag_MCRequest_ZEL_INT == in_Request.GetTag()", value);
}

int TakeSwitch(const CZELVariant* in, std::int32_t& value) {
  int rc = TakeInt(in, value);
  if (rc == ZELERROR_NO_ERROR && value != 0 && value != 1) {
    ZEL_TRACE_CHECK("(0 == nValue) || (1 == nValue)", value);
    rc = ZELERROR_PARAMETER;
  }
  return rc;
}

int SetOut(CZELVariant* out, std::uint32_t tag, int size, int count, const void* data) {
  if (!out) {
    ZEL_TRACE_WORD("NULL != out_Response", "bail");
    return ZELERROR_PARAMETER;
  }
  try {
    if (out->Set(tag, size, count, data) != ZELERROR_NO_ERROR) {
      ZEL_TRACE_WORD("out_Response.Set", "bail");
      return ZELERROR_MEMORY;
    }
  } catch (const std::bad_alloc&) {
    return ZELERROR_MEMORY;
  }
  return ZELERROR_NO_ERROR;
}

}  // namespace mcvariant
