#pragma once
// PageOrientation: Portrait (1) and Landscape (2), kept in dmOrientation.
#include "driver/printticket/handler/keyword_handler.h"
#include "driver/printticket/handler/pick_one_options.h"

class CNVInkPageOrientation : public CNVInkKeywordHandler, public IOemKeywordHandler, public NVInkPickOneOptions {
 public:
  zel::drv::HResult BuildOptions() override;
  // 1 and 2 are applied; any other value gives E_FAIL.
  zel::drv::HResult SetSelection(std::int32_t id) override;
  zel::drv::HResult GetSelection(std::int32_t* id) override;
  zel::drv::HResult GetOptionName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetOptionId(const NVInkKey* key, std::int32_t* id) override;
};
