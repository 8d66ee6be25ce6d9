#pragma once
// The COM contract as far as the print-ticket provider uses it: 16-byte
// class and interface ids, the factory and provider interfaces in their
// slot order, and the task-memory blocks and BSTRs (a length-prefixed
// char16_t string, over malloc/free) that the print system frees.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/xml_access.h"
#include "driver/support/hresult.h"
#include "platform/spooler.h"

struct GUID {
  std::uint32_t data1;
  std::uint16_t data2, data3;
  std::uint8_t data4[8];
};
using REFIID = const GUID&;
// Compared whole, all 16 bytes.
inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

inline constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IPrintTicketProvider = {
    0xBB5116DB, 0x0A23, 0x4C3A, {0xA6, 0xB6, 0x89, 0xE5, 0x55, 0x8D, 0xFB, 0x5D}};
// The driver's print-ticket provider, the only class the module serves.
inline constexpr GUID CLSID_PTProvider = {0x46AC151B, 0x8490, 0x4531, {0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11}};

inline constexpr zel::drv::HResult kENoInterface = static_cast<zel::drv::HResult>(0x80004002u);
inline constexpr zel::drv::HResult kClassENoAggregation = static_cast<zel::drv::HResult>(0x80040110u);
inline constexpr zel::drv::HResult kClassEClassNotAvailable = static_cast<zel::drv::HResult>(0x80040111u);
// A ticket whose conflicts were resolved.
inline constexpr zel::drv::HResult kSPrintTicketConflictsResolved = static_cast<zel::drv::HResult>(0x00040002u);

using BSTR = char16_t*;

class IUnknown {
 public:
  virtual zel::drv::HResult QueryInterface(REFIID iid, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  virtual zel::drv::HResult CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;
  virtual zel::drv::HResult LockServer(int lock) = 0;

 protected:
  ~IClassFactory() = default;
};

class IPrintTicketProvider : public IUnknown {
 public:
  virtual zel::drv::HResult GetSupportedVersions(zel::spooler::PrinterHandle printer, std::int32_t** versions,
                                                 std::int32_t* count) = 0;
  virtual zel::drv::HResult BindPrinter(zel::spooler::PrinterHandle printer, std::int32_t version,
                                        std::uint32_t* shim_options, std::uint32_t* devmode_flags,
                                        std::int32_t* namespace_count, BSTR** namespaces) = 0;
  virtual zel::drv::HResult QueryDeviceNamespace(BSTR* uri) = 0;
  virtual zel::drv::HResult ConvertPrintTicketToDevMode(CXMLDocument* ticket, std::uint32_t size, const void* devmode,
                                                        std::uint32_t* out_size, void** out_devmode) = 0;
  virtual zel::drv::HResult ConvertDevModeToPrintTicket(std::uint32_t size, const void* devmode,
                                                        CXMLDocument* ticket) = 0;
  virtual zel::drv::HResult GetPrintCapabilities(CXMLDocument* ticket, CXMLDocument** capabilities) = 0;
  virtual zel::drv::HResult ValidatePrintTicket(CXMLDocument* ticket) = 0;

 protected:
  ~IPrintTicketProvider() = default;
};

inline void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
inline void CoTaskMemFree(void* block) { std::free(block); }

// The byte length stands in the four bytes before the text, which ends
// with a NUL; null for a null text or no memory.
inline BSTR SysAllocString(const char16_t* text) {
  if (!text) return nullptr;
  std::size_t n = 0;
  while (text[n]) ++n;
  if (n > 0x3FFFFFFF) return nullptr;
  auto* block = static_cast<std::uint8_t*>(std::malloc(4 + 2 * n + 2));
  if (!block) return nullptr;
  const auto bytes = static_cast<std::uint32_t>(2 * n);
  std::memcpy(block, &bytes, 4);
  std::memcpy(block + 4, text, 2 * n + 2);
  return reinterpret_cast<BSTR>(block + 4);
}

inline void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<std::uint8_t*>(text) - 4);
}

inline std::uint32_t SysStringLen(BSTR text) {
  if (!text) return 0;
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<std::uint8_t*>(text) - 4, 4);
  return bytes / 2;
}
