#pragma once
// The sensor tables of input checks 1 and 2: each row shows one sensor's
// state from a bit of the printer's sensor notice (words A and B) or from
// the state byte of its entry in the one-shot query's reply.
#include <cstdint>
#include <vector>

#include "maintenance/pages/service/input_check_base.h"

namespace carepanel {

inline constexpr int kSensorNoticeSize = 24;
inline constexpr int kSensorRecordSize = 624;  // 39 entries of 16 bytes
inline constexpr int kSensorEntries = 39;

struct SensorRow {
  int entry;
  const char16_t* label_key;
  const char16_t* value_key;
  int label, value;
  int word;             // 0 word A, 1 word B of the notice
  std::uint32_t mask;
  const char16_t* set_text;
  bool set_red;
  const char16_t* clear_text;
  bool clear_red;
  bool front_roll;      // belongs to the front-roll unit
};

class CSensorCheckPage : public CInputCheckPage {
 public:
  CSensorCheckPage(const PageArguments& a, zel::ui::UINT template_id, const std::vector<SensorRow>& rows);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT OnMaintenanceReply() override;
  void ResetDisplay() override;

  const std::vector<SensorRow>& Rows() const { return m_Rows; }

 protected:
  void OnBnClickedExecute() override;
  // The group, the hidden query controls and HELP, before the rows; the
  // page's IDs set first.
  void AddSharedControls();
  // Page 0421 skips the front-roll rows when the unit is not fitted.
  virtual bool FrontRollFitted() { return true; }
  const char* m_pResultError = "";
  const char* m_pExecuteMethod = "";

 private:
  std::vector<SensorRow> m_Rows;
};

}  // namespace carepanel
