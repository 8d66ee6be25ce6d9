#pragma once
// Steps that the request families share: the failure line a handler ends
// with, commands made by id, and the tag check of an in variant.
#include <cstdint>
#include <memory>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_request.h"

namespace mcfamily {

// A handler's result; a failure is traced "Error (%d)" first.
inline int Result(const char* method, int rc) {
  if (rc != zel::ZELERROR_NO_ERROR) ZEL_TRACE_MSG(method, "Error (%d)", rc);
  return rc;
}

// A command of the table; null with -1006 in rc when it is not defined.
inline std::unique_ptr<IPrtCtrlCmdIF> MakeCommand(std::int32_t id, int* rc) {
  std::unique_ptr<IPrtCtrlCmdIF> command = CMachineRequest::CreateCommand(id);
  *rc = zel::ZELERROR_NO_ERROR;
  if (!command) {
    ZEL_TRACE_CHECK("pIPrtCtrlCmd", zel::ZELERROR_IMPLEMENTATION);
    *rc = zel::ZELERROR_IMPLEMENTATION;
  }
  return command;
}

// True when the variant carries the tag; else the condition is traced.
inline bool HasTag(const CZELVariant* in, std::uint32_t tag, const char* condition) {
  if (in && in->GetTag() == tag) return true;
  ZEL_TRACE_WORD(condition, "bail");
  return false;
}

}  // namespace mcfamily
