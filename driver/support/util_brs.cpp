/*
 * Joins one settings facade to a response link and a conversion link, both of which borrow it. The
 * three objects exist together or not at all, so testing one pointer is enough in each operation.
 */
#include "driver/support/util_brs.h"

#include <new>

namespace UtilCommon {

CUtilBRS::CUtilBRS(CData* settings) {
  data_ = new (std::nothrow) CUtilData(settings);
  response_ = new (std::nothrow) BrsResponseLink;
  convert_ = new (std::nothrow) BrsConvertLink;
  if (!data_ || !response_ || !convert_) {
    // Deleting null does nothing, so this frees whichever allocations succeeded.
    delete data_;
    delete response_;
    delete convert_;
    data_ = nullptr;
    response_ = nullptr;
    convert_ = nullptr;
    return;
  }
  response_->data = data_;
  convert_->data = data_;
}

CUtilBRS::~CUtilBRS() {
  // The links point at data_, so they are released and deleted before it.
  if (response_) zel::drv::ReleaseResponseLink(*response_);
  if (convert_) zel::drv::ReleaseConvertLink(*convert_);
  delete response_;
  delete convert_;
  delete data_;
}

short CUtilBRS::GetResponse(const char16_t* path, int spooler_support) {
  if (!response_) return 0;
  if (!path) return 1;
  response_->spooler_support = spooler_support;
  if (!zel::drv::FillResponseLink(*response_, *data_)) return 1;
  return static_cast<short>(zel::drv::CallResponse(*response_, path));
}

short CUtilBRS::Convert(const void* input, void* output, std::int32_t* size) {
  if (!convert_) return 0;
  if (!input) return 1;
  return zel::drv::CallConvert(*convert_, input, output, size);
}

}  // namespace UtilCommon
