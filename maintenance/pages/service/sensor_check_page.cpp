#include "maintenance/pages/service/sensor_check_page.h"

#include <cstring>

#include "maintenance/core/data_interface.h"
#include "platform/trace.h"

namespace carepanel {

namespace ui = zel::ui;

CSensorCheckPage::CSensorCheckPage(const PageArguments& a, ui::UINT template_id, const std::vector<SensorRow>& rows)
    : CInputCheckPage(a, template_id, kSensorNoticeSize), m_Rows(rows) {
  m_nNoticeTag = 7442;
  for (const SensorRow& r : m_Rows) {
    m_Controls.push_back({r.label, r.label_key, ControlKind::Text});
    m_Controls.push_back({r.value, r.value_key, ControlKind::Text});
  }
}

void CSensorCheckPage::AddSharedControls() {
  m_Controls.insert(m_Controls.begin(), {{kIdInputGroup, u"GrpInputCheck", ControlKind::Button},
                                         {kIdInputNote, u"StaticNote", ControlKind::Text},
                                         {kIdInputStatusLabel, u"LabelStatus", ControlKind::Text},
                                         {kIdInputLine, u"Line", ControlKind::Plain},
                                         {kIdInputStatus, u"StaticStatusText", ControlKind::Text},
                                         {m_nProgressId, u"Progress", ControlKind::Plain},
                                         {m_nHelpId, u"BtnHelp", ControlKind::Button},
                                         {m_nExecuteId, u"BtnExecute", ControlKind::Button}});
}

ui::BOOL CSensorCheckPage::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  OpenCommon();
  return ui::TRUE;
}

void CSensorCheckPage::ResetDisplay() {
  std::fill(m_LastNotice.begin(), m_LastNotice.end(), 0);
  for (const SensorRow& r : m_Rows) SetValue(r.value, u"-", kNoValueColour);
}

void CSensorCheckPage::OnBnClickedExecute() {
  ZEL_TRACE_IN(m_pExecuteMethod);
  if (!IsPrinterReady()) {
    m_strStatus = String(u"Msg0029");
    SetItemText(kIdInputStatus, m_strStatus);
    return;
  }
  m_nProgress = 0;
  SetProgress(m_nProgressId, 0);
  PrepareOrder(1031);
  std::uint8_t record[kSensorRecordSize] = {};
  for (const SensorRow& r : m_Rows) record[16 * r.entry] = 1;
  const int rc = m_pBridge->InputCheck(m_nPrinterID, record, &m_OrderContext);
  QueryStarted(rc, "InputCheck error : code = %d", 250);
}

ui::LRESULT CSensorCheckPage::OnMaintenanceReply() {
  const std::int32_t result = m_OrderContext.nResult;
  if (result != 0) {
    ZEL_TRACE_MSG("CSensorCheckPage::OnMaintenanceReply", m_pResultError, result);
    m_strStatus = String(u"Msg0029");
    ShowMessage(u"Msg0029");
    m_nProgress = 0;
    EndQuery();
    return 0;
  }
  const auto* data = static_cast<const std::uint8_t*>(m_OrderContext.pReplyData);
  std::vector<std::uint8_t> notice(kSensorNoticeSize, 0);
  std::vector<bool> set(m_Rows.size(), false);
  if (m_OrderContext.nMessageParam == m_nNoticeTag) {
    if (m_OrderContext.nReplySize != kSensorNoticeSize || !data) return 0;
    notice.assign(data, data + kSensorNoticeSize);
    if (notice == m_LastNotice) return 0;
    std::uint32_t words[2];
    std::memcpy(words, data + 8, sizeof words);
    for (std::size_t i = 0; i < m_Rows.size(); ++i) set[i] = (words[m_Rows[i].word] & m_Rows[i].mask) != 0;
  } else {
    if (m_OrderContext.nReplySize != kSensorRecordSize || !data) return 0;
    for (std::size_t i = 0; i < m_Rows.size(); ++i) set[i] = data[16 * m_Rows[i].entry + 8] != 0;
  }
  const bool front_roll = FrontRollFitted();
  for (std::size_t i = 0; i < m_Rows.size(); ++i) {
    const SensorRow& r = m_Rows[i];
    if (r.front_roll && !front_roll) continue;
    const bool red = set[i] ? r.set_red : r.clear_red;
    SetValue(r.value, String(set[i] ? r.set_text : r.clear_text), red ? kRedColour : kBlueColour);
  }
  m_LastNotice = notice;
  m_strStatus = String(u"Finish");
  m_nProgress = 100;
  EndQuery();
  return 0;
}

}  // namespace carepanel
