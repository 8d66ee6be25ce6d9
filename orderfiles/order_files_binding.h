#pragma once
// OrderFiles64 as its callers bind it at run time: its 16 functions by name,
// all or none.
#include "orderfiles/order_files.h"
#include "platform/module_loader.h"

struct OrderFilesFunctions {
  PFN_InitProduct InitProduct = nullptr;
  PFN_ParseProduct ParseProduct = nullptr;
  PFN_SerializeProduct SerializeProduct = nullptr;
  PFN_GetProductInfo GetProductInfo = nullptr;
  PFN_SetProductInfo SetProductInfo = nullptr;
  PFN_DestroyProduct DestroyProduct = nullptr;
  PFN_InitPage InitPage = nullptr;
  PFN_ParsePage ParsePage = nullptr;
  PFN_SerializePage SerializePage = nullptr;
  PFN_GetPageInfo GetPageInfo = nullptr;
  PFN_SetPageInfo SetPageInfo = nullptr;
  PFN_DestroyPage DestroyPage = nullptr;
  PFN_GeneratePageInfoFileName GeneratePageInfoFileName = nullptr;
  PFN_ParseProductIDFromPageFileName ParseProductIDFromPageFileName = nullptr;
  PFN_UtilGetIPAddress UtilGetIPAddress = nullptr;
  PFN_UtilGetTemporaryFolder UtilGetTemporaryFolder = nullptr;
};

// Every function of module into *f; false with all of them null when one is
// missing, its name then in *missing.
inline bool BindOrderFilesFunctions(const zel::LoadedModule& module, OrderFilesFunctions* f,
                                    const char** missing = nullptr) {
  *f = OrderFilesFunctions{};
#define ZEL_ORDER_FILES_BIND(name)              \
  f->name = module.Function<PFN_##name>(#name); \
  if (!f->name) {                               \
    if (missing) *missing = #name;              \
    *f = OrderFilesFunctions{};                 \
    return false;                               \
  }
  ZEL_ORDER_FILES_BIND(InitProduct)
  ZEL_ORDER_FILES_BIND(ParseProduct)
  ZEL_ORDER_FILES_BIND(SerializeProduct)
  ZEL_ORDER_FILES_BIND(GetProductInfo)
  ZEL_ORDER_FILES_BIND(SetProductInfo)
  ZEL_ORDER_FILES_BIND(DestroyProduct)
  ZEL_ORDER_FILES_BIND(InitPage)
  ZEL_ORDER_FILES_BIND(ParsePage)
  ZEL_ORDER_FILES_BIND(SerializePage)
  ZEL_ORDER_FILES_BIND(GetPageInfo)
  ZEL_ORDER_FILES_BIND(SetPageInfo)
  ZEL_ORDER_FILES_BIND(DestroyPage)
  ZEL_ORDER_FILES_BIND(GeneratePageInfoFileName)
  ZEL_ORDER_FILES_BIND(ParseProductIDFromPageFileName)
  ZEL_ORDER_FILES_BIND(UtilGetIPAddress)
  ZEL_ORDER_FILES_BIND(UtilGetTemporaryFolder)
#undef ZEL_ORDER_FILES_BIND
  return true;
}
