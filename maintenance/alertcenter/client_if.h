#pragma once
// AlertCenter's binding of the client interface library: the library of
// module ID 3 and the entry points the alert program calls.
#include <cstdint>
#include <string>

#include "platform/module_loader.h"

namespace alertcenter {

// The library's variant handle and the event observer it calls back.
using ZELVariant = void*;
using EventCallback = int (*)(std::int32_t printer, std::int32_t on, ZELVariant event, void* reserved, void* context);

class CClientIF {
 public:
  // An empty library path stands for the library of module ID 3.
  explicit CClientIF(std::u16string library = {});
  virtual ~CClientIF();
  CClientIF(const CClientIF&) = delete;
  CClientIF& operator=(const CClientIF&) = delete;

  // 0; -1999 when the module path cannot be had or a loaded library does
  // not free; -1002 when the library does not load or lacks an entry point.
  int LoadDLL();
  // 0 when no library is loaded or it was freed; else -1999.
  int FreeDLL();
  bool Loaded() const { return module_ != nullptr; }

  int (*ZEL_ClientInit)(std::int32_t mode) = nullptr;
  int (*ZEL_ClientRelease)() = nullptr;
  int (*ZEL_ClientGetStatus)(std::int32_t printer, ZELVariant v) = nullptr;
  int (*ZEL_ClientGetPrinters)(std::int32_t selector, ZELVariant v) = nullptr;
  int (*ZEL_ClientGetRegisteredPrinters)(std::int32_t selector, ZELVariant v) = nullptr;
  int (*ZEL_ClientAddObserver)(std::int32_t type, void* callback, void* context) = nullptr;
  int (*ZEL_ClientRemoveAllObservers)() = nullptr;
  int (*ZEL_ClientReplyEvent)(std::int32_t printer, ZELVariant v) = nullptr;
  ZELVariant (*ZEL_ClientVariantCreate)() = nullptr;
  int (*ZEL_ClientVariantDelete)(ZELVariant v) = nullptr;
  int (*ZEL_ClientVariantGetDataCount)(ZELVariant v) = nullptr;
  void* (*ZEL_ClientVariantGetData)(ZELVariant v) = nullptr;
  int (*ZEL_ClientVariantSetTag)(ZELVariant v, std::int32_t tag) = nullptr;
  int (*ZEL_ClientVariantSet)(ZELVariant v, std::int32_t tag, std::int32_t size, std::int32_t count,
                              const void* data) = nullptr;
  // The element size, for the checks of what the library hands in.
  int (*ZEL_ClientVariantGetDataSize)(ZELVariant v) = nullptr;

  zel::ModuleHandle Module() const { return module_; }

 private:
  void Unbind();

  std::u16string library_;
  zel::ModuleHandle module_ = nullptr;
};

// The process's one binding (the application's), which the event path and
// the alert windows reach; null before the application sets it.
void SetAlertClient(CClientIF* client);
CClientIF* AlertClient();

}  // namespace alertcenter
