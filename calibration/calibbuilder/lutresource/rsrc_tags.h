// The tag types of a LUT resource and their creation from a signature.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "calibration/calibbuilder/lutresource/output_type_info.h"
#include "calibration/calibbuilder/lutresource/tag_data.h"

// The default place of the output-type information file: beside the running
// program. Empty when the program's path cannot be read.
std::string DefaultOutputTypeInfoPath();

// A tag that reads the output-type information file at construction.
class RsrcTagWithInfo : public RsrcTagBase {
 public:
  int IsInfoLoaded() const { return loaded_; }
  const COutputTypeInfo& Info() const { return info_; }

 protected:
  explicit RsrcTagWithInfo(const std::string& info_path);
  int loaded_ = 0;
  COutputTypeInfo info_;
};

class RsrcTagTypeColorLookupTable : public RsrcTagWithInfo {
 public:
  explicit RsrcTagTypeColorLookupTable(const std::string& info_path = {});
};
class RsrcTagTypeColorLookupTable16 : public RsrcTagWithInfo {
 public:
  explicit RsrcTagTypeColorLookupTable16(const std::string& info_path = {});
};
class RsrcTagTypeMonochromeTable : public RsrcTagWithInfo {
 public:
  explicit RsrcTagTypeMonochromeTable(const std::string& info_path = {});
};
class RsrcTagTypeMonochromeTable16 : public RsrcTagWithInfo {
 public:
  explicit RsrcTagTypeMonochromeTable16(const std::string& info_path = {});
};
class RsrcTagTypeEnhancedGrayTable : public RsrcTagWithInfo {
 public:
  explicit RsrcTagTypeEnhancedGrayTable(const std::string& info_path = {});
};
class RsrcTagTypeAdvanceBlackWhitePhoto : public RsrcTagWithInfo {
 public:
  explicit RsrcTagTypeAdvanceBlackWhitePhoto(const std::string& info_path = {});
};
class RsrcTagTypeColorToneControl : public RsrcTagWithInfo {
 public:
  explicit RsrcTagTypeColorToneControl(const std::string& info_path = {});
};
class RsrcTagTypeInkDuty : public RsrcTagWithInfo {
 public:
  // version: the header's four resource version characters, or null.
  RsrcTagTypeInkDuty(const std::string& info_path, const char* version);
  int Version() const { return version_; }
  int SetDutyOutputType(int code);
  int SetDutyChannelCount(int n);

 private:
  int version_ = 0;
};

#define ZEL_FIXED_TAG(Name) \
  class Name : public RsrcTagBase { \
   public: \
    Name(); \
  };
ZEL_FIXED_TAG(RsrcTagTypeGammaConversionTable)
ZEL_FIXED_TAG(RsrcTagTypeGammaConversionTable16)
ZEL_FIXED_TAG(RsrcTagTypeDoubleGamma)
ZEL_FIXED_TAG(RsrcTagTypeTargetGamma)
ZEL_FIXED_TAG(RsrcTagTypeColorSpace)
ZEL_FIXED_TAG(RsrcTagTypeResolution)
ZEL_FIXED_TAG(RsrcTagTypeModelCode)
ZEL_FIXED_TAG(RsrcTagTypeMediaId)
ZEL_FIXED_TAG(RsrcTagTypeResourceType)
ZEL_FIXED_TAG(RsrcTagTypeHueControl)
ZEL_FIXED_TAG(RsrcTagTypeChromaControl)
ZEL_FIXED_TAG(RsrcTagTypeDensityControl)
ZEL_FIXED_TAG(RsrcTagTypeEncodeDecode)
#undef ZEL_FIXED_TAG

// The tag object for a signature (a plain RsrcTagBase outside the
// catalogue), with the signature in field 0; null when memory runs out.
std::unique_ptr<RsrcTagBase> CreateTag(std::uint32_t signature, const std::string& info_path,
                                       const char* version);
