#pragma once
// The link to the maker's utility and conversion modules over one settings
// object: a settings-response request and a settings-file conversion.
// CUtility lives for one call of the job-structure builder.
#include <cstdint>

#include "driver/support/brs_links.h"
#include "driver/support/util_data.h"

class IUtilBRS {
 public:
  virtual ~IUtilBRS() = default;
  virtual short GetResponse(const char16_t* path, int spooler_support) = 0;
  virtual short Convert(const void* input, void* output, std::int32_t* size) = 0;
};

namespace UtilCommon {

class CUtilBRS : public IUtilBRS {
 public:
  // When memory runs out every operation reports failure.
  explicit CUtilBRS(CData* settings);
  ~CUtilBRS() override;
  CUtilBRS(const CUtilBRS&) = delete;
  CUtilBRS& operator=(const CUtilBRS&) = delete;

  // 0 without the response link; 1 without a path or when the link cannot
  // fill its module path and model name; else the response call's result.
  short GetResponse(const char16_t* path, int spooler_support) override;
  // 0 without the conversion link; 1 without input; else the link's result.
  short Convert(const void* input, void* output, std::int32_t* size) override;

 private:
  CUtilData* data_ = nullptr;
  BrsResponseLink* response_ = nullptr;
  BrsConvertLink* convert_ = nullptr;
};

}  // namespace UtilCommon

class CUtility : public UtilCommon::CUtilBRS {
 public:
  explicit CUtility(CData* settings) : CUtilBRS(settings) {}
  ~CUtility() override = default;
};
