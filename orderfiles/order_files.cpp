#include "orderfiles/order_files.h"

#include <cstdint>
#include <new>
#include <string>

#include "common/adapter_info.h"
#include "common/errors.h"
#include "common/module_path.h"
#include "common/page_info.h"
#include "common/product.h"
#include "common/trace.h"
#include "platform/module_loader.h"
#include "platform/text.h"

namespace {

using zel::ZELERROR_NO_ERROR;
using zel::ZELERROR_PARAMETER;
using zel::ZelGuard;

// Runs f on the handle's object when it is of the kind Item and the
// argument is given. Handles are item pointers; a handle of the other kind
// is refused rather than given an operation whose record has another size.
template <typename Item, typename F>
int WithItem(ZELOrderHandle handle, const void* arg, F&& f) {
  return ZelGuard([&]() -> int {
    Item* item = handle ? dynamic_cast<Item*>(static_cast<CZELPrintBaseItem*>(handle)) : nullptr;
    ZEL_CHECK(item != nullptr, ZELERROR_PARAMETER);
    ZEL_CHECK(arg != nullptr, ZELERROR_PARAMETER);
    return f(*item);
  });
}

constexpr std::uint32_t kLoopback = 0x7F000001;

std::u16string PathText(const char16_t* path) {
  return path ? std::u16string(path, zel::U16Len(path)) : std::u16string();
}

int Destroy(ZELOrderHandle handle) {
  delete static_cast<CZELPrintBaseItem*>(handle);
  return ZELERROR_NO_ERROR;
}

}  // namespace

extern "C" {

ZEL_EXPORT ZELOrderHandle InitProduct(int new_id) {
  CZELPrintBaseItem* item = new (std::nothrow) CZELProduct(new_id != 0);
  return item;
}

ZEL_EXPORT int ParseProduct(ZELOrderHandle handle, const char16_t* path) {
  return WithItem<CZELProduct>(handle, path,
                               [&](CZELProduct& p) { return p.LoadProductInfo(PathText(path)); });
}

ZEL_EXPORT int SerializeProduct(ZELOrderHandle handle, const char16_t* path) {
  return WithItem<CZELProduct>(handle, path,
                               [&](CZELProduct& p) { return p.SaveProductInfo(PathText(path)); });
}

ZEL_EXPORT int GetProductInfo(ZELOrderHandle handle, SZELProductInfo* out) {
  return WithItem<CZELProduct>(handle, out, [&](CZELProduct& p) { return p.GetProductInfo(*out); });
}

ZEL_EXPORT int SetProductInfo(ZELOrderHandle handle, const SZELProductInfo* info, bool keep_id) {
  return WithItem<CZELProduct>(handle, info,
                               [&](CZELProduct& p) { return p.SetProductInfo(*info, keep_id); });
}

ZEL_EXPORT int DestroyProduct(ZELOrderHandle handle) { return Destroy(handle); }

ZEL_EXPORT ZELOrderHandle InitPage() {
  CZELPrintBaseItem* item = new (std::nothrow) CZELPageInfo();
  return item;
}

ZEL_EXPORT int ParsePage(ZELOrderHandle handle, const char16_t* path) {
  return WithItem<CZELPageInfo>(handle, path,
                                [&](CZELPageInfo& p) { return p.LoadPageInfo(PathText(path)); });
}

ZEL_EXPORT int SerializePage(ZELOrderHandle handle, const char16_t* path) {
  return WithItem<CZELPageInfo>(handle, path,
                                [&](CZELPageInfo& p) { return p.SavePageInfo(PathText(path)); });
}

ZEL_EXPORT int GetPageInfo(ZELOrderHandle handle, SZELPageInfo* out) {
  return WithItem<CZELPageInfo>(handle, out,
                                [&](CZELPageInfo& p) { return p.GetPageRecord(*out); });
}

ZEL_EXPORT int SetPageInfo(ZELOrderHandle handle, const SZELPageInfo* info) {
  return WithItem<CZELPageInfo>(handle, info,
                                [&](CZELPageInfo& p) { return p.SetPageRecord(*info); });
}

ZEL_EXPORT int DestroyPage(ZELOrderHandle handle) { return Destroy(handle); }

ZEL_EXPORT int GeneratePageInfoFileName(const char16_t* base, int kind, int page_no, bool last_page,
                                        char16_t* output) {
  return zel::GeneratePageInfoFileName(base, kind, page_no, last_page, output);
}

ZEL_EXPORT int ParseProductIDFromPageFileName(ZELOrderHandle handle, const char16_t* name,
                                              char16_t* id_out, int* page_no, bool* last_page) {
  return zel::ParseProductIDFromPageFileName(handle, name, id_out, page_no, last_page);
}

ZEL_EXPORT unsigned int UtilGetIPAddress() {
  const std::uint32_t address = ZELUtilGetLocalIPAddress();
  bool control_pc = false;
  if (ZELUtilHasControlPC(control_pc) != ZELERROR_NO_ERROR) return address;
  // A control PC never reports the loopback address.
  if (control_pc && address == kLoopback) return 0;
  return address;
}

ZEL_EXPORT int UtilGetTemporaryFolder(char16_t* output, bool create) {
  return ZELUtilGetTemporaryFolder(output, create);
}

}  // extern "C"
