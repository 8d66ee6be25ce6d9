#include "mechdriver/request_command.h"

#include <iterator>

#include "common/errors.h"
#include "common/trace.h"
#include "mechdriver/machine_request.h"
#include "mechdriver/mc_errors.h"
#include "mechdriver/reply_result.h"

using namespace zel;

namespace mccommand {

int Result(const char* method, int rc) {
  if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(method, "Error (%d)", rc);
  return rc;
}

std::unique_ptr<IPrtCtrlCmdIF> MakeCommand(std::int32_t id, int* rc) {
  std::unique_ptr<IPrtCtrlCmdIF> command = CMachineRequest::CreateCommand(id);
  if (rc) *rc = command ? ZELERROR_NO_ERROR : ZELERROR_IMPLEMENTATION;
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

int Exchange(CMachineRequest& request, IPrtCtrlCmdIF* command, std::uint32_t timeout_ms, int wait,
             std::unique_ptr<IPrtCtrlCmdIF>& parsed, std::int32_t& reply_id, CZELByte* raw) {
  CZELByte local;
  CZELByte& reply = raw ? *raw : local;
  const int rc = request.BuildAndSend(command, reply, timeout_ms, wait);
  if (rc != ZELERROR_NO_ERROR) return rc;
  reply_id = 0;
  parsed = CMachineRequest::ParseReply(reply, &reply_id);
  if (!parsed) {
    ZEL_TRACE_CHECK("NULL != pIPrtReply", ZELERROR_MC_NO_REPLY);
    return ZELERROR_MC_NO_REPLY;
  }
  return ZELERROR_NO_ERROR;
}

CmdNode* FieldOf(IPrtCtrlCmdIF* reply, std::u16string_view name) {
  try {
    return reply ? reply->GetField(nullptr, name) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

CZELByte FieldBytes(IPrtCtrlCmdIF* reply, std::u16string_view key) {
  CZELByte bytes;
  if (reply && !GetBytesParam(reply, key, bytes, nullptr)) bytes.Clear();
  return bytes;
}

bool FieldBytes(IPrtCtrlCmdIF* reply, std::u16string_view field, std::u16string_view key, CZELByte& out) {
  CmdNode* node = FieldOf(reply, field);
  return node && GetBytesParam(reply, key, out, node) && out.HasData();
}

std::uint32_t FixedFieldBytes(const CZELByte& reply, std::uint32_t lead) {
  std::uint32_t n = reply.GetLength();
  if (n >= 2 && reply.GetData()[n - 2] == 0x3B && reply.GetData()[n - 1] == 0x0C) n -= 2;
  return n > lead ? n - lead : 0;
}

int ReplyResultCode(IPrtCtrlCmdIF* reply) {
  std::string text;
  const int rc = GetReplyResult(reply, text);
  if (rc != ZELERROR_NO_ERROR) return rc;
  return ResultText2Code(text);
}

}  // namespace mccommand
