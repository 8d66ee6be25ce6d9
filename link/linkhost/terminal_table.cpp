#include "link/linkhost/terminal_table.h"

#include <arpa/inet.h>

#include <string>

#include "common/errors.h"
#include "common/trace.h"

namespace {

std::string Dotted(std::uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  const std::uint32_t net = htonl(address);
  inet_ntop(AF_INET, &net, text, sizeof text);
  return text;
}

}  // namespace

CZELComTerminalMgr::CZELComTerminalMgr() : slots_("ZELComTerminal_SharedMemE01") {
  if (!slots_.Usable()) ZEL_TRACE_CHECK("INVALID_HANDLE_VALUE != hHandle", zel::ZELERROR_MEMORY);
}

CZELComTerminalMgr::~CZELComTerminalMgr() { Finalize(); }

int CZELComTerminalMgr::RegistIPaddr(std::uint32_t address) {
  ZEL_TRACE_MSG("CZELComTerminalMgr::RegistIPaddr", "IP address (%s)", Dotted(address).c_str());
  if (!slots_.Usable()) {
    ZEL_TRACE_CHECK("INVALID_HANDLE_VALUE != hHandle", zel::ZELERROR_MEMORY);
    return zel::ZELERROR_MEMORY;
  }
  if (address == 0) return zel::ZELERROR_NO_ERROR;  // what a free slot holds
  if (slots_.Contains(address)) {
    ZEL_TRACE_MSG("CZELComTerminalMgr::RegistIPaddr", "Exist Regist (%s)", Dotted(address).c_str());
    return zel::ZELERROR_NO_ERROR;
  }
  const int nResult = slots_.Add(address);
  if (nResult == zel::ZELERROR_PARAMETER)
    ZEL_TRACE_MSG("CZELComTerminalMgr::RegistIPaddr", "No more Regist Address(%s)", Dotted(address).c_str());
  return nResult;
}

int CZELComTerminalMgr::UnregistIPaddr(std::uint32_t address) {
  ZEL_TRACE_MSG("CZELComTerminalMgr::UnregistIPaddr", "IP address (%s)", Dotted(address).c_str());
  const int nResult = slots_.Remove(address);
  if (nResult != zel::ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("INVALID_HANDLE_VALUE != hHandle", nResult);
  return nResult;
}

bool CZELComTerminalMgr::IsRegistered(std::uint32_t address) { return slots_.Contains(address); }

std::vector<std::uint32_t> CZELComTerminalMgr::List() { return slots_.List(); }

void CZELComTerminalMgr::Finalize() {
  if (slots_.Close()) ZEL_TRACE_MSG("CZELComTerminalMgr::Finalize", "Delete SharedMem");
}
