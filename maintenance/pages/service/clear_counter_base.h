#pragma once
// What the two counter pages share: the printer's 112-byte service count
// record read with one order, rows of counters shown from it, clear buttons
// that zero a row locally, and an Apply that sends the whole record back
// only after the clear access code was accepted.
#include <cstdint>
#include <vector>

#include "maintenance/core/delayed_message.h"
#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr int kCountRecordSize = 112;

// Roll usage (mm) in whole metres (unit 0) or whole feet (any other unit).
std::int32_t RollUsageInUnit(std::int32_t millimetres, int unit);

class CClearCounterPage : public CMaintenanceOrderPage {
 public:
  struct Row {
    int label;
    int value;
    int button;
    int offset;          // of the counter in the record
    bool clear_at_93;    // the clear button is offered at level 93
    bool roll;           // millimetres, shown in the unit
  };

  CClearCounterPage(const PageArguments& a, zel::ui::UINT template_id);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  // The window's "apply before leaving".
  void Apply() override { ApplyCounters(); }

  void ShowCounters();
  void EnableCounterButtons();
  void ClearRow(std::size_t row);
  void ApplyCounters();
  std::int32_t Counter(std::size_t row) const;

  std::uint8_t m_Record[kCountRecordSize] = {};
  std::uint8_t m_LastRead[kCountRecordSize] = {};
  bool m_bValid = false;
  bool m_bDirty = false;
  int m_nUnit = 0;
  bool m_bUpperRollFitted = true;

 protected:
  // Page 0453 checks the upper roll and takes the unit; the other does not.
  virtual void BeforeFirstRead() {}
  std::vector<Row> m_Rows;
  int m_nApplyId = 0;
  int m_nHelpId = 0;
  const char16_t* m_pHelpTopic = u"";
  const char* m_pApplyMethod = "";
  int m_nUpperRollRow = -1;  // the row that needs the upper roll

 private:
  void ReadCounters();
};

}  // namespace carepanel
