/*
 * Keeps the array of gauge records and turns calls about ink types and levels into state commands
 * for single gauges. InitGauge sets a gauge up with state 13, the level calls send 14 or 15 and
 * the unknown display 18; DrawInkItem then paints whatever the last command left. Gauge does the
 * range check the others rely on.
 */
#include "driver/support/ink_meter.h"

#include <algorithm>
#include <new>

CInkMeter::CInkMeter(zel::ui::HINSTANCE module, std::uint32_t gauge_count) : module_(module) {
  // The records start zeroed, so their palettes are null. If the allocation fails count_ stays 0
  // and every index is out of range.
  gauges_.reset(new (std::nothrow) zel::drv::InkGaugeRecord[gauge_count]());
  if (gauges_) count_ = gauge_count;
}

// The records have no destructor of their own, so their palettes are freed here before the array
// goes.
CInkMeter::~CInkMeter() {
  for (std::uint32_t i = 0; i < count_; ++i) {
    if (gauges_[i].palette != nullptr) zel::ui::DeleteObject(gauges_[i].palette);
    gauges_[i].palette = nullptr;
  }
}

const zel::drv::InkGaugeRecord* CInkMeter::Gauge(std::uint32_t index) const {
  return index < count_ ? &gauges_[index] : nullptr;
}

zel::drv::InkGaugeRecord* CInkMeter::Gauge(std::uint32_t index) { return index < count_ ? &gauges_[index] : nullptr; }

std::int32_t CInkMeter::GaugeKindOfInk(int ink_type) {
  switch (ink_type) {
    case 2:
    case 9:
    // Inks 2, 9 and 10 share kind 1, so later kinds are not a fixed offset from the ink.
    case 10: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    case 7: return 6;
    case 8: return 7;
    case 11: return 8;
    case 12: return 9;
    case 13: return 10;
    case 14: return 11;
    case 15: return 12;
    case 16: return 13;
    case 17: return 14;
    default: return 0;
  }
}

int CInkMeter::InitGauge(const zel::ui::RECT& client, int ink_type, std::uint32_t gauge_index) {
  zel::drv::InkGaugeRecord* gauge = Gauge(gauge_index);
  if (gauge == nullptr) return 0;
  // Must come before the record is cleared, or the handle would be lost.
  if (gauge->palette != nullptr) zel::ui::DeleteObject(gauge->palette);
  zel::drv::InitGauge(client, gauge);
  zel::drv::InkGaugeData data{};
  data.word[0] = GaugeKindOfInk(ink_type);
  zel::drv::SetGaugeDataModule(&data, 64, module_);
  // Item slots count from 1: gauge 0 gets slot 1.
  data.word[66] = static_cast<std::int32_t>(gauge_index + 1);
  data.word[67] = 100;
  data.word[68] = 0;
  data.word[69] = -1;
  zel::drv::SetGaugeState(gauge, 13, data);
  return 1;
}

int CInkMeter::Levels(const std::uint8_t* levels, std::uint32_t count, std::uint32_t gauge_index, int state) {
  zel::drv::InkGaugeRecord* gauge = Gauge(gauge_index);
  if (gauge == nullptr) return 0;
  zel::drv::InkGaugeData data{};
  const std::uint32_t n = std::min<std::uint32_t>(count, zel::drv::kGaugeSlots);
  // Null levels leave all words 0, so the gauge is told 0 percent.
  for (std::uint32_t i = 0; levels != nullptr && i < n; ++i) data.word[1 + i] = levels[i];
  zel::drv::SetGaugeState(gauge, state, data);
  return 1;
}

int CInkMeter::ShowLevels(const std::uint8_t* levels, std::uint32_t count, std::uint32_t gauge_index) {
  return Levels(levels, count, gauge_index, 14);
}

int CInkMeter::ShowLevelsLow(const std::uint8_t* levels, std::uint32_t count, std::uint32_t gauge_index) {
  // Word 68 (label shown) stays 0: the label is off.
  return Levels(levels, count, gauge_index, 15);
}

int CInkMeter::ShowUnknown(std::uint32_t /*count*/, std::uint32_t gauge_index) {
  zel::drv::InkGaugeRecord* gauge = Gauge(gauge_index);
  if (gauge == nullptr) return 0;
  zel::drv::InkGaugeData data{};
  data.word[68] = 1;  // icon shown, first icon family
  data.word[69] = 0;
  zel::drv::SetGaugeState(gauge, 18, data);
  // Word 68 serves both label and icon, so the label is switched off after the command.
  gauge->label_shown = 0;
  return 1;
}

int CInkMeter::DrawInkItem(zel::ui::HWND, zel::ui::HDC dc, std::uint32_t gauge_index) {
  zel::drv::InkGaugeRecord* gauge = Gauge(gauge_index);
  if (gauge == nullptr || dc == nullptr) return 0;
  zel::drv::PaintGauge(dc, gauge);
  return 1;
}
