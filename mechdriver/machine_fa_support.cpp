#include "mechdriver/machine_fa_support.h"

#include <initializer_list>
#include <new>

#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_request.h"
#include "mechdriver/mc_errors.h"
#include "mechdriver/reply_result.h"

using namespace zel;

namespace fa {

std::size_t DataBytes(const CZELVariant* v) {
  if (!v || !v->GetData() || v->GetDataSize() <= 0 || v->GetDataCount() <= 0) return 0;
  return static_cast<std::size_t>(v->GetDataSize()) * static_cast<std::size_t>(v->GetDataCount());
}

int TakeBytes(const CZELVariant* in, std::uint32_t tag, const char* tag_text, void* record, std::size_t size) {
  if (!in || in->GetTag() != tag) {
    ZEL_TRACE_WORD(tag_text, "bail");
    return ZELERROR_PARAMETER;
  }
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

std::unique_ptr<IPrtCtrlCmdIF> CreateCommand(std::int32_t id) {
  std::unique_ptr<IPrtCtrlCmdIF> command = CMachineRequest::CreateCommand(id);
  if (!command) ZEL_TRACE_CHECK("NULL != pIPrtCtrlCmd", ZELERROR_IMPLEMENTATION);
  return command;
}

bool SetValue(IPrtCtrlCmdIF* command, std::u16string_view key, std::uint32_t value) {
  IPrtCtrlCmdDataIF* param = command ? command->GetParam(nullptr, key) : nullptr;
  if (!param) return false;
  const CZELByteCommand* current = param->GetData();
  std::uint32_t width = current ? current->GetLength() : 0;
  if (width == 0 || width > 4) width = width == 0 ? 1 : 4;
  unsigned char bytes[4];
  for (std::uint32_t i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  param->SetData(CZELByte(bytes, width));
  return true;
}

bool SetBytes(IPrtCtrlCmdIF* command, std::u16string_view key, const void* data, std::uint32_t size) {
  IPrtCtrlCmdDataIF* param = command ? command->GetParam(nullptr, key) : nullptr;
  if (!param) return false;
  param->SetData(CZELByte(data, size));
  return true;
}

bool SetValues(IPrtCtrlCmdIF* command, std::initializer_list<std::uint32_t> values) {
  static const std::u16string_view kNames[] = {u"m1", u"m2", u"m3", u"m4", u"m5", u"m6"};
  std::size_t i = 0;
  for (std::uint32_t value : values) {
    if (i >= std::size(kNames) || !SetValue(command, kNames[i++], value)) return false;
  }
  return true;
}

CZELByte FieldBytes(IPrtCtrlCmdIF* reply, std::u16string_view key) {
  CZELByte bytes;
  if (reply && !GetBytesParam(reply, key, bytes, nullptr)) bytes.Clear();
  return bytes;
}

std::uint32_t FixedFieldBytes(const CZELByte& reply, std::uint32_t lead) {
  std::uint32_t n = reply.GetLength();
  if (n >= 2 && reply.GetData()[n - 2] == 0x3B && reply.GetData()[n - 1] == 0x0C) n -= 2;
  return n > lead ? n - lead : 0;
}

int ReplyResultCode(IPrtCtrlCmdIF* reply) {
  std::string text;
  const int rc = CMachineRequest::GetReplyResult(reply, text);
  if (rc != ZELERROR_NO_ERROR) return rc;
  return CMachineRequest::ResultText2Code(text);
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

bool HexByte(char high, char low, std::uint8_t& value) {
  const int h = HexDigit(high);
  const int l = HexDigit(low);
  if (h < 0 || l < 0) return false;
  value = static_cast<std::uint8_t>(h * 16 + l);
  return true;
}

bool AllHex(std::string_view text) {
  for (char c : text)
    if (HexDigit(c) < 0) return false;
  return true;
}

int Failed(const char* method, int rc) {
  if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(method, "Error (%d)", rc);
  return rc;
}

}  // namespace fa
