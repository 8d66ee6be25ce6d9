/*
 * Loads the communication client library on the first successful Load and binds its two factory
 * functions by name. The object holds either the library with both functions or nothing, because a
 * failure at any step runs Free.
 */
#include "station/link_peer_module.h"

#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "platform/private_profile.h"
#include "platform/text.h"

using namespace zel;

namespace {
constexpr std::uint32_t kModuleComClient = 6;
}  // namespace

int CZELLinkPeerModule::Load() {
  if (module_) return ZELERROR_NO_ERROR;
  char16_t path[kZELPathChars] = {};
  int rc = ZELUtilGetModulePath(ZELSide_Operator, kModuleComClient, 1, path);
  if (rc == ZELERROR_NO_ERROR) {
    module_ = LoadModule(PathFromU16(std::u16string_view(path, U16Len(path))));
    if (!module_) {
      ZEL_TRACE_CHECK("out_stCIInterface.hModule != NULL", ZELERROR_COM_INITIALIZE);
      rc = ZELERROR_COM_INITIALIZE;
    } else if (!(create_ = GetModuleFunction<IZELComClient* (*)()>(module_, "ZEL_COM_CICreateInstance"))) {
      ZEL_TRACE_CHECK("m_stComInterface.fnCIGCreateInstance != NULL", ZELERROR_COM_INITIALIZE);
      rc = ZELERROR_COM_INITIALIZE;
    } else if (!(delete_ = GetModuleFunction<void (*)(IZELComClient*)>(module_, "ZEL_COM_CIDeleteInstance"))) {
      ZEL_TRACE_CHECK("out_stCIInterface.fnCIDeleteInstance != NULL", ZELERROR_COM_INITIALIZE);
      rc = ZELERROR_COM_INITIALIZE;
    }
  }
  if (rc != ZELERROR_NO_ERROR) {
    // Also reached when the library was opened but a function was not found; clearing all three
    // members lets a later Load start again from the path.
    Free();
    TraceFormatW(512, L"LoadComClientLibrary error #%d", rc);
  }
  return rc;
}

void CZELLinkPeerModule::Free() {
  // Both function pointers lead into the library, so clients must be deleted before this;
  // afterwards Create answers null and Delete does nothing.
  if (module_) FreeModule(module_);
  module_ = nullptr;
  create_ = nullptr;
  delete_ = nullptr;
}
