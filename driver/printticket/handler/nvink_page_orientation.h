#pragma once
// PageOrientation: Portrait (1) and Landscape (2), kept in dmOrientation.
#include "driver/printticket/handler/pick_one_handler.h"

class CNVInkPageOrientation
    : public CNVInkPickOneHandler<&CNVInkQueryMatching::GetOrientationName, &CNVInkQueryMatching::GetOrientationId> {
 public:
  zel::drv::HResult BuildOptions() override;
  // 1 and 2 are applied; any other value gives E_FAIL.
  zel::drv::HResult SetSelection(std::int32_t id) override;
  zel::drv::HResult GetSelection(std::int32_t* id) override;
};
