#pragma once
// CInkMeter: the gauge records of the ink levels a page shows, one per
// gauge, set up for an ink type and fed with levels by state commands.
#include <cstdint>
#include <memory>

#include "driver/support/ink_gauge.h"

class CInkMeter {
 public:
  CInkMeter(zel::ui::HINSTANCE module, std::uint32_t gauge_count);
  virtual ~CInkMeter();
  CInkMeter(const CInkMeter&) = delete;
  CInkMeter& operator=(const CInkMeter&) = delete;

  // The gauge kind of an ink type (0 for an unknown type).
  static std::int32_t GaugeKindOfInk(int ink_type);

  // Each answers 0 for a gauge index out of range. The levels are bytes
  // (percent); count is at most 14.
  int InitGauge(const zel::ui::RECT& client, int ink_type, std::uint32_t gauge_index);
  int ShowLevels(const std::uint8_t* levels, std::uint32_t count, std::uint32_t gauge_index);
  int ShowLevelsLow(const std::uint8_t* levels, std::uint32_t count, std::uint32_t gauge_index);
  int ShowUnknown(std::uint32_t count, std::uint32_t gauge_index);
  // Paints gauge gauge_index into the control's device context.
  int DrawInkItem(zel::ui::HWND control, zel::ui::HDC dc, std::uint32_t gauge_index);

  std::uint32_t GaugeCount() const { return count_; }
  const zel::drv::InkGaugeRecord* Gauge(std::uint32_t index) const;
  zel::drv::InkGaugeRecord* Gauge(std::uint32_t index);

 private:
  int Levels(const std::uint8_t* levels, std::uint32_t count, std::uint32_t gauge_index, int state);

  zel::ui::HINSTANCE module_ = nullptr;
  std::uint32_t count_ = 0;
  std::unique_ptr<zel::drv::InkGaugeRecord[]> gauges_;
};
