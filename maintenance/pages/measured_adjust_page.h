#pragma once
// The cutter and side position pages: a pattern printed on the lower roll,
// lengths measured on it typed into decimal edits with spins in the display
// unit, and a synchronous write of the values (Apply, also when the
// operator leaves with changes and answers Yes).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "maintenance/pages/adjust_page.h"
#include "maintenance/uikit/numeric_edit.h"
#include "platform/ui/classlib/value_control_classes.h"

namespace carepanel {

inline constexpr zel::ui::UINT kMeasurementSettleMs = 5000;

// The format, range and initial text of the measurements of one unit.
struct MeasurementUnit {
  const char16_t* format;
  double minimum;
  double maximum;
  const char16_t* initial;
  const char16_t* unit_key;
};

struct MeasurementIds {
  int edit;
  int spin;
  int unit_label;
};

class CMeasuredAdjustPage : public CAdjustPage {
 public:
  // Pattern words and IDs: the trace word ("CutterAdj"), the pattern's
  // maintenance ID, the pattern button, the apply button.
  struct Setup {
    const char* word;
    const char* print_method;
    const char* result_method;
    const char* permission_method;
    std::int32_t pattern_id;
    int apply_id;
    int range_id;
    MeasurementUnit millimetres;
    MeasurementUnit inches;
    bool permission_messages;  // a failure to give the permission back is shown
  };
  CMeasuredAdjustPage(const PageArguments& arguments, zel::ui::UINT template_id, int help_id, const Setup& setup,
                      const std::vector<MeasurementIds>& measurements);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void Apply() override { OnApply(); }

  virtual void OnApply() = 0;
  void OnPrintPattern();
  zel::ui::LRESULT OnCallBackEvent(zel::ui::WPARAM notify) override;
  void OnPermissionOn();
  void OnRollTimer() override;

  // The unit's texts, ranges and initial values on every edit.
  void ResetMeasurements();
  // Edits, spins and Apply take the flag while the printer is ready.
  void EnableMeasurements(bool enable);
  void Enabling();
  // The measurements in 0.1 mm.
  std::vector<std::int32_t> MeasurementsInTenthMillimetres();
  // The frame of an apply: the printer's readiness, the write of the
  // measurements in 0.1 mm (its code), the messages; a failed or
  // impossible write puts the measurements back on their initial values.
  // True when written.
  bool ApplyMeasurements(const char* method, const char* error_text,
                         const std::function<int(const std::vector<std::int32_t>&)>& write);
  const MeasurementUnit& Unit() const { return m_nUnit == 0 ? m_Setup.millimetres : m_Setup.inches; }
  zel::uikit::CDoubleEditSpinAdapt* Edit(std::size_t i) { return &m_Edits[i]->edit; }

  bool m_bPrinting = false;
  bool m_bInitialised = false;

 private:
  struct Measurement {
    MeasurementIds ids;
    zel::uikit::CDoubleEditSpinAdapt edit;
    zel::ui::CSpinButtonCtrl spin;
  };
  Setup m_Setup;
  std::vector<std::unique_ptr<Measurement>> m_Edits;
};

}  // namespace carepanel
