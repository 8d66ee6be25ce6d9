#include "maintenance/alertcenter/client_if.h"

#include <atomic>

#include "common/errors.h"
#include "common/module_path.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "platform/trace.h"

namespace alertcenter {

namespace {
constexpr std::uint32_t kModuleClientIF = 3;
constexpr int kPathChars = 1024;

template <typename F>
bool Bind(zel::ModuleHandle module, const char* name, F* slot) {
  *slot = zel::GetModuleFunction<F>(module, name);
  return *slot != nullptr;
}
std::atomic<CClientIF*> g_client{nullptr};
}  // namespace

void SetAlertClient(CClientIF* client) { g_client = client; }
CClientIF* AlertClient() { return g_client; }

CClientIF::CClientIF(std::u16string library) : library_(std::move(library)) {}

CClientIF::~CClientIF() {
  if (module_) FreeDLL();
}

void CClientIF::Unbind() {
  ZEL_ClientInit = nullptr;
  ZEL_ClientRelease = nullptr;
  ZEL_ClientGetStatus = nullptr;
  ZEL_ClientGetPrinters = nullptr;
  ZEL_ClientGetRegisteredPrinters = nullptr;
  ZEL_ClientAddObserver = nullptr;
  ZEL_ClientRemoveAllObservers = nullptr;
  ZEL_ClientReplyEvent = nullptr;
  ZEL_ClientVariantCreate = nullptr;
  ZEL_ClientVariantDelete = nullptr;
  ZEL_ClientVariantGetDataCount = nullptr;
  ZEL_ClientVariantGetData = nullptr;
  ZEL_ClientVariantSetTag = nullptr;
  ZEL_ClientVariantSet = nullptr;
  ZEL_ClientVariantGetDataSize = nullptr;
}

int CClientIF::FreeDLL() {
  if (!module_) return zel::ZELERROR_NO_ERROR;
  if (!zel::FreeModule(module_)) {
    ZEL_TRACE_MSG("CClientIF::FreeDLL", "Don't free library.(qk)");
    return zel::ZELERROR_UNKNOWN;
  }
  module_ = nullptr;
  Unbind();
  return zel::ZELERROR_NO_ERROR;
}

int CClientIF::LoadDLL() {
  constexpr const char* kMethod = "CClientIF::LoadDLL";
  if (FreeDLL() != zel::ZELERROR_NO_ERROR) return zel::ZELERROR_UNKNOWN;
  std::u16string path = library_;
  if (path.empty()) {
    char16_t buffer[kPathChars] = {};
    if (ZELUtilGetModulePath(ZELSide_Operator, kModuleClientIF, 1, buffer) != zel::ZELERROR_NO_ERROR || !buffer[0]) {
      ZEL_TRACE_MSG(kMethod, "Don't get ZELModuleID_ClientIF.(qk)");
      return zel::ZELERROR_UNKNOWN;
    }
    path = zel::U16Field(buffer, kPathChars);
  }
  module_ = zel::LoadModule(zel::PathFromU16(path));
  if (!module_) {
    ZEL_TRACE_MSG(kMethod, "Don't load ZELClient.dll.(qk)");
    return zel::ZELERROR_READ_FILE;
  }
  const bool bound = Bind(module_, "ZEL_ClientInit", &ZEL_ClientInit) &&
                     Bind(module_, "ZEL_ClientRelease", &ZEL_ClientRelease) &&
                     Bind(module_, "ZEL_ClientGetStatus", &ZEL_ClientGetStatus) &&
                     Bind(module_, "ZEL_ClientGetPrinters", &ZEL_ClientGetPrinters) &&
                     Bind(module_, "ZEL_ClientGetRegisteredPrinters", &ZEL_ClientGetRegisteredPrinters) &&
                     Bind(module_, "ZEL_ClientAddObserver", &ZEL_ClientAddObserver) &&
                     Bind(module_, "ZEL_ClientRemoveAllObservers", &ZEL_ClientRemoveAllObservers) &&
                     Bind(module_, "ZEL_ClientReplyEvent", &ZEL_ClientReplyEvent) &&
                     Bind(module_, "ZEL_ClientVariantCreate", &ZEL_ClientVariantCreate) &&
                     Bind(module_, "ZEL_ClientVariantDelete", &ZEL_ClientVariantDelete) &&
                     Bind(module_, "ZEL_ClientVariantGetDataCount", &ZEL_ClientVariantGetDataCount) &&
                     Bind(module_, "ZEL_ClientVariantGetData", &ZEL_ClientVariantGetData) &&
                     Bind(module_, "ZEL_ClientVariantSetTag", &ZEL_ClientVariantSetTag) &&
                     Bind(module_, "ZEL_ClientVariantSet", &ZEL_ClientVariantSet) &&
                     Bind(module_, "ZEL_ClientVariantGetDataSize", &ZEL_ClientVariantGetDataSize);
  if (!bound) {
    ZEL_TRACE_MSG(kMethod, "Don't get API in ZELClient.dll.(qk)");
    FreeDLL();
    return zel::ZELERROR_READ_FILE;
  }
  return zel::ZELERROR_NO_ERROR;
}

}  // namespace alertcenter
