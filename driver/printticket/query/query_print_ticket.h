#pragma once
// The keyword-list query object: the print-schema features the provider
// converts, in the order the conversion drives them, its contract versions
// and the namespaces it declares.
#include <cstdint>

#include "driver/printticket/query/keyword_key.h"
#include "driver/support/hresult.h"

class IOemQueryPrintTicket {
 public:
  virtual ~IOemQueryPrintTicket() = default;
  // 1-based position of the feature in the list; -1 when absent or for a
  // null argument.
  virtual std::int32_t FindKeyword(const char16_t* name, const char16_t* uri) = 0;
  // Entry 1 to 16; E_FAIL for other indexes or a null key.
  virtual zel::drv::HResult GetKeyword(std::int32_t index, NVInkKey* key) = 0;
  virtual zel::drv::HResult GetKeywords(NVInkKeyList* list) = 0;
  virtual std::int32_t GetVersionCount() = 0;
  // 0-based; -1 outside the list.
  virtual std::int32_t GetVersion(std::int32_t index) = 0;
  virtual std::int32_t GetHighestVersion() = 0;
  virtual std::int32_t GetNamespaceCount() = 0;
  // 0-based; null outside the list.
  virtual const char16_t* GetNamespace(std::int32_t index) = 0;
  virtual const char16_t* GetDeviceNamespace() = 0;
};

class CNVInkQueryPrintTicket : public IOemQueryPrintTicket {
 public:
#if ZEL_DRIVER_QUEUE
  // The queue's list has the two-sided feature after the snapshot.
  static constexpr std::int32_t kKeywordCount = 17;
#else
  static constexpr std::int32_t kKeywordCount = 16;
#endif

  std::int32_t FindKeyword(const char16_t* name, const char16_t* uri) override;
  zel::drv::HResult GetKeyword(std::int32_t index, NVInkKey* key) override;
  zel::drv::HResult GetKeywords(NVInkKeyList* list) override;
  std::int32_t GetVersionCount() override;
  std::int32_t GetVersion(std::int32_t index) override;
  std::int32_t GetHighestVersion() override;
  std::int32_t GetNamespaceCount() override;
  const char16_t* GetNamespace(std::int32_t index) override;
  const char16_t* GetDeviceNamespace() override;
};
