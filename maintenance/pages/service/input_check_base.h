#pragma once
// What the three input check pages share: live value fields repainted from
// the printer's notices that the maintenance window hands over, a one-shot
// query behind a hidden Execute button, the progress of that query, and
// the reset on the printer's events 5001 and 5002.
#include <cstdint>
#include <string>
#include <vector>

#include "maintenance/pages/page_base.h"

namespace carepanel {

// Shared controls of templates 139 to 141.
enum : int {
  kIdInputGroup = 1200,
  kIdInputNote = 1723,
  kIdInputStatusLabel = 1726,
  kIdInputLine = 1952,
  kIdInputStatus = 1727,
};

// Display colours: no value, the two sensor states.
inline constexpr zel::ui::COLORREF kNoValueColour = 0x00C0C0C0;  // RGB(192, 192, 192)
inline constexpr zel::ui::COLORREF kRedColour = 0x008080FF;      // RGB(255, 128, 128)
inline constexpr zel::ui::COLORREF kBlueColour = 0x00FF8080;     // RGB(128, 128, 255)

class CInputCheckPage : public CMaintenanceOrderPage {
 public:
  CInputCheckPage(const PageArguments& a, zel::ui::UINT template_id, int notice_size);
  ~CInputCheckPage() override;

  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void ReceiveRealTimeData(std::int32_t tag) override;
  void ReceivePrinterEvent(std::int32_t code, std::int32_t argument) override;

  // Copies the bridge's notice context into the page's reply context.
  void TakeNotice();
  virtual zel::ui::LRESULT OnMaintenanceReply() = 0;
  virtual void ResetDisplay() = 0;
  void OnTimer();

  std::vector<std::uint8_t> m_LastNotice;
  std::u16string m_strStatus;
  int m_nProgress = 0;

 protected:
  // Steps 1 to 3 of the opening; false when the printer is not reachable.
  bool OpenCommon();
  void SetValue(int id, const std::u16string& text, zel::ui::COLORREF colour);
  // The end of a display or error step: status, Execute, lock, timer, bar.
  void EndQuery();
  // The start of a query once ordered with the code; true when accepted.
  bool QueryStarted(int rc, const char* error_text, zel::ui::UINT period_ms);
  int m_nExecuteId = 0;
  int m_nProgressId = 0;
  int m_nHelpId = 0;
  const char16_t* m_pHelpTopic = u"";
  std::int32_t m_nNoticeTag = 0;
  bool m_bTimer = false;
  virtual void OnBnClickedExecute() = 0;
};

}  // namespace carepanel
