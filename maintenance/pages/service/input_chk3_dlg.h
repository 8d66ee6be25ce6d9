#pragma once
// Page 0423: the temperatures of the six print heads and of the heater.
#include <cstdint>
#include <string>

#include "maintenance/pages/service/input_check_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kInputChk3Template = 141;
enum : int {
  kIdInputChk3Help = 2252,
  kIdInputChk3Execute = 2253,
  kIdInputChk3Progress = 2254,
  kIdInputChk3HeadGroup = 2279,
  kIdInputChk3HeaterGroup = 2280,
  kIdInputChk3Heater = 2282,
};
inline constexpr int kTemperatureNoticeSize = 64;
inline constexpr int kHeadInfoSize = 160;
inline constexpr int kHeadValueIds[6] = {2227, 2228, 2229, 2230, 2231, 2277};

// The shown text of a reading: "-" for a negative one or one whose low 16
// bits are all ones, else the low 16 bits divided by the divisor, truncated.
std::u16string TemperatureText(std::int32_t reading, int divisor);

class CInputChk3Dlg : public CInputCheckPage {
 public:
  explicit CInputChk3Dlg(const PageArguments& a);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT OnMaintenanceReply() override;
  void ResetDisplay() override;
  void ShowTemperature(std::int32_t reading, int id, int divisor);

 protected:
  void OnBnClickedExecute() override;
};

CMaintenancePage* MakeInputChk3Dlg(const PageArguments& a);

}  // namespace carepanel
