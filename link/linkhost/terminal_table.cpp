#include "link/linkhost/terminal_table.h"

#include <arpa/inet.h>

#include <atomic>
#include <string>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/named_objects.h"

namespace {

constexpr const char* kSectionName = "ZELComTerminal_SharedMemE01";
constexpr std::size_t kSectionSize = 1024;
constexpr int kUseCountSlot = 255;

std::string Dotted(std::uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  const std::uint32_t net = htonl(address);
  inet_ntop(AF_INET, &net, text, sizeof text);
  return text;
}

// Slots are aligned 32-bit values read and written by other processes.
std::atomic_ref<std::uint32_t> Slot(void* data, int index) {
  return std::atomic_ref<std::uint32_t>(static_cast<std::uint32_t*>(data)[index]);
}

}  // namespace

CZELComTerminalMgr::CZELComTerminalMgr() {
  section_ = zel::SharedMemory::Create(kSectionName, kSectionSize);
  if (!section_ || section_->Size() < kSectionSize) {
    ZEL_TRACE_CHECK("INVALID_HANDLE_VALUE != hHandle", zel::ZELERROR_MEMORY);
    section_.reset();
    return;
  }
  Slot(section_->Data(), kUseCountSlot).fetch_add(1);
}

CZELComTerminalMgr::~CZELComTerminalMgr() { Finalize(); }

int CZELComTerminalMgr::RegistIPaddr(std::uint32_t address) {
  ZEL_TRACE_MSG("CZELComTerminalMgr::RegistIPaddr", "IP address (%s)", Dotted(address).c_str());
  std::lock_guard lk(lock_);
  if (!section_) {
    ZEL_TRACE_CHECK("INVALID_HANDLE_VALUE != hHandle", zel::ZELERROR_MEMORY);
    return zel::ZELERROR_MEMORY;
  }
  void* data = section_->Data();
  if (address == 0) return zel::ZELERROR_NO_ERROR;  // 0 is what a free slot holds
  for (int i = 0; i < kZELComTerminalSlots; ++i) {
    if (Slot(data, i).load() == address) {
      ZEL_TRACE_MSG("CZELComTerminalMgr::RegistIPaddr", "Exist Regist (%s)", Dotted(address).c_str());
      return zel::ZELERROR_NO_ERROR;
    }
  }
  // Another process may take a slot at the same moment: claim it atomically.
  for (int i = 0; i < kZELComTerminalSlots; ++i) {
    std::uint32_t expected = 0;
    if (Slot(data, i).compare_exchange_strong(expected, address)) return zel::ZELERROR_NO_ERROR;
  }
  ZEL_TRACE_MSG("CZELComTerminalMgr::RegistIPaddr", "No more Regist Address(%s)", Dotted(address).c_str());
  return zel::ZELERROR_PARAMETER;
}

int CZELComTerminalMgr::UnregistIPaddr(std::uint32_t address) {
  ZEL_TRACE_MSG("CZELComTerminalMgr::UnregistIPaddr", "IP address (%s)", Dotted(address).c_str());
  std::lock_guard lk(lock_);
  if (!section_) {
    ZEL_TRACE_CHECK("INVALID_HANDLE_VALUE != hHandle", zel::ZELERROR_MEMORY);
    return zel::ZELERROR_MEMORY;
  }
  for (int i = 0; i < kZELComTerminalSlots; ++i) {
    std::uint32_t expected = address;
    if (address != 0 && Slot(section_->Data(), i).compare_exchange_strong(expected, 0)) break;
  }
  return zel::ZELERROR_NO_ERROR;
}

bool CZELComTerminalMgr::IsRegistered(std::uint32_t address) {
  std::lock_guard lk(lock_);
  if (!section_) return false;
  for (int i = 0; i < kZELComTerminalSlots; ++i)
    if (Slot(section_->Data(), i).load() == address) return true;
  return false;
}

std::vector<std::uint32_t> CZELComTerminalMgr::List() {
  std::lock_guard lk(lock_);
  std::vector<std::uint32_t> out;
  if (!section_) return out;
  out.reserve(kZELComTerminalSlots);
  for (int i = 0; i < kZELComTerminalSlots; ++i) out.push_back(Slot(section_->Data(), i).load());
  return out;
}

void CZELComTerminalMgr::Finalize() {
  std::lock_guard lk(lock_);
  if (!section_) return;
  if (Slot(section_->Data(), kUseCountSlot).fetch_sub(1) <= 1)
    ZEL_TRACE_MSG("CZELComTerminalMgr::Finalize", "Delete SharedMem");
  section_.reset();
}
