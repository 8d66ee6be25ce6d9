#include "link/common/com_module_base.h"

#include <new>

#include "common/errors.h"
#include "common/trace.h"
#include "link/common/receive_target.h"
#include "link/common/zel_com_errors.h"
#include "platform/private_profile.h"

int CZELComModuleBase::ZELComIFGetSuportProtocol(std::int32_t* protocol) {
  if (!protocol) return zel::ZELERROR_PARAMETER;
  *protocol = protocol_;
  return zel::ZELERROR_NO_ERROR;
}

int CZELComModuleBase::ZELComIFInitialize(std::int32_t) { return zel::ZELERROR_NO_ERROR; }

int CZELComModuleBase::ZELComIFSetReceiveFolder(const char16_t* folder) {
  return zel::ZelGuard([&]() -> int {
    if (!folder) return zel::ZELERROR_PARAMETER;
    int rc = CreateOutPutFolder(zel::PathFromU16(folder));
    if (rc == ZELERROR_COM_EXISTS) rc = zel::ZELERROR_NO_ERROR;
    if (rc != zel::ZELERROR_NO_ERROR) return rc;
    std::lock_guard lk(folder_lock_);
    folder_ = folder;
    return zel::ZELERROR_NO_ERROR;
  });
}

std::u16string CZELComModuleBase::ReceiveFolder() {
  std::lock_guard lk(folder_lock_);
  return folder_;
}

std::uint8_t* CZELComModuleBase::ZELComIFAllocate(std::uint32_t size) {
  return new (std::nothrow) std::uint8_t[size];
}

void CZELComModuleBase::ZELComIFFree(std::uint8_t* block) { delete[] block; }
