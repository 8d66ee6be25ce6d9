#pragma once
// The printer status panel of the main page: the printer state, both
// rolls' width, kind and remaining length, the waste box and the ink
// gauges, read through the client interface library.
#include <cstdint>
#include <memory>

#include "driver/support/client_link.h"
#include "driver/support/ink_meter.h"
#include "driver/support/panel_status.h"
#include "platform/ui/window/window_types.h"

class CSheetSession;

class CPrnStsUI {
 public:
  static constexpr int kGaugeCount = 6;
  static constexpr int kFrame = 2130, kFirstGauge = 2131, kFirstLabel = 2139, kState = 7019, kWaste = 7010;
  static constexpr int kWarning = 7104;

  CPrnStsUI(zel::ui::HWND dialog, CSheetSession* session);
  ~CPrnStsUI();
  // Builds the gauges, binds the status set, reads once and starts timer 4
  // (read) or 3 (not yet).
  void Init();
  // 1 when both status replies were read.
  int QueryStatus();
  void UpdateTexts();
  void UpdateGauges();
  // Draws an ink bar of the panel; false for any other control.
  bool DrawItem(const zel::ui::DRAWITEMSTRUCT* item);
  bool IsBound() const { return bound_ != 0; }
  int StatusValid() const { return statusValid_; }
  const CInkMeter* Meter() const { return meter_.get(); }

  struct Gauge {
    int controlId = 0, labelId = 0, inkType = 0, labelStringId = 0;
    std::int32_t state = 0;
    std::uint8_t percent = 0, cartridge = 0;
  };
  using Roll = zel::drv::PanelRoll;
  const Gauge& GaugeAt(int i) const { return gauges_[i]; }
  const Roll& RollAt(int i) const { return rolls_[i]; }

 private:
  void BuildGaugeTable();
  void LayoutGauges();
  void RollTexts(int roll);

  zel::ui::HWND dialog_ = nullptr;
  CSheetSession* session_ = nullptr;
  std::unique_ptr<CInkMeter> meter_;
  ClientLink link_;
  Gauge gauges_[kGaugeCount];
  Roll rolls_[2];
  std::int32_t printerState_ = 0;
  std::int32_t waste_ = 0;
  int warning_ = 0;
  int bound_ = 0;
  int statusValid_ = 0;
};
