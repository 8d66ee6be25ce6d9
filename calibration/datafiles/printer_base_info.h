#pragma once
// Facts about the printer model and the measuring instruments that the
// calibration needs: ink names and order, installed file names, the chart
// code and the colours of the solid inks. CPrinterBaseInfo answers without
// data; CHeronPBInfo holds the values of the QM-8200.
#include <cstdint>

#include "calibration/include/ncb_requests.h"

class CPrinterBaseInfo {
 public:
  static constexpr int kInkNameChars = 1024;
  static constexpr int kFileNameChars = 256;

  CPrinterBaseInfo() = default;
  virtual ~CPrinterBaseInfo() = default;

  // The ink names joined by tabs; -3 null output, size 0 or model not 0.
  virtual int GetInkNames(char16_t* out, std::uint32_t size, std::uint16_t model) const;
  // 16 entries: the channel identifier of each ink in ink-name order.
  virtual int GetInkOrder(std::int32_t* out, std::uint16_t model) const;
  virtual std::int16_t GetInkCount(std::uint16_t model) const;
  virtual std::int16_t GetOutputChannelCount(std::uint16_t model) const;
  // 16 bytes: the channel number of each ink.
  virtual int GetChannelMap(std::uint8_t* out, std::uint16_t model) const;
  // Chart image, chart settings, gradation, profile and extension settings
  // file names of an instrument, five texts of 256 characters.
  virtual int GetDeviceFileNames(std::uint16_t model, const char16_t* device, char16_t (*out)[kFileNameChars]) const;
  virtual int MakeNumericCode(const NCBChartInfo* info, char16_t* out, std::uint32_t size) const;
  virtual int ParseCode(NCBChartInfo* info, const char16_t* code) const;
  virtual int ParseNumericCode(NCBChartInfo* info, const char16_t* code) const;
  // The seven-character chart code.
  virtual int MakeCode(const NCBChartInfo* info, char16_t* out, std::uint32_t size) const;
  // L*, a*, b* of the solid inks; n entries are cleared, the first six filled.
  virtual int GetInkLabTargets(double (*out)[3], int n) const;

 protected:
  std::int32_t ink_order_[16] = {};
  std::uint16_t ink_count_ = 0;
  std::uint16_t output_channel_count_ = 0;
  char16_t ink_names_[kInkNameChars] = {};
};

class CHeronPBInfo : public CPrinterBaseInfo {
 public:
  CHeronPBInfo();

  int GetChannelMap(std::uint8_t* out, std::uint16_t model) const override;
  int GetDeviceFileNames(std::uint16_t model, const char16_t* device, char16_t (*out)[kFileNameChars]) const override;
  int MakeNumericCode(const NCBChartInfo* info, char16_t* out, std::uint32_t size) const override;
  int ParseCode(NCBChartInfo* info, const char16_t* code) const override;
  int ParseNumericCode(NCBChartInfo* info, const char16_t* code) const override;
  int MakeCode(const NCBChartInfo* info, char16_t* out, std::uint32_t size) const override;
  int GetInkLabTargets(double (*out)[3], int n) const override;
};
