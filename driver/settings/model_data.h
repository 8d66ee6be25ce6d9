#pragma once
// CModelData: the model's data as one printer sees it: the user custom
// settings and the watermark list over one shared model-data part.
#include "driver/settings/ucf.h"
#include "driver/settings/wat.h"

class CModelData : public CUcf, public CWat {
 public:
  CModelData() = default;
  // The watermark part goes first, then the user custom part; the shared
  // model-data part goes with the object that holds it.
  ~CModelData() override = default;
};
