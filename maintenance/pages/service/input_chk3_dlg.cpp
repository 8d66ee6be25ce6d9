/*
 * Shows head and heater temperatures taken from two differently laid out sources: the printer's
 * notices and the reply to order 1150. Both arrive in OnMaintenanceReply, which picks the layout
 * by the notice tag, unpacks the readings and passes them to ShowTemperature. Execute sends the
 * order and leaves the lock and the progress bar to the base class. The last notice is remembered
 * so that a repeated one causes no repainting.
 */
#include "maintenance/pages/service/input_chk3_dlg.h"

#include <cstring>
#include <new>

#include "maintenance/core/data_interface.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/gdi/gdi_objects.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {
constexpr const char16_t* kHeadLabelKeys[6] = {u"LabelTemperatureHead1", u"LabelTemperatureHead2",
                                               u"LabelTemperatureHead3", u"LabelTemperatureHead4",
                                               u"LabelTemperatureHead5", u"LabelTemperatureHead6"};
constexpr const char16_t* kHeadValueKeys[6] = {u"StaticTemperatureHead1", u"StaticTemperatureHead2",
                                               u"StaticTemperatureHead3", u"StaticTemperatureHead4",
                                               u"StaticTemperatureHead5", u"StaticTemperatureHead6"};
constexpr int kHeadLabelIds[6] = {2222, 2223, 2224, 2225, 2226, 2276};
}  // namespace

// The sign is tested on the full 32 bits, the value is taken from the low 16. With divisor 100 a
// reading of 2534 gives 25.34 and shows "25", while 0x0001FFFF shows "-". The divisor must not be
// zero.
std::u16string TemperatureText(std::int32_t reading, int divisor) {
  if (reading < 0 || (reading & 0xFFFF) == 0xFFFF) return u"-";
  const double value = static_cast<double>(reading & 0xFFFF) / divisor;
  return zel::ToUtf16(std::to_string(static_cast<int>(value)));
}

CInputChk3Dlg::CInputChk3Dlg(const PageArguments& a) : CInputCheckPage(a, kInputChk3Template, kTemperatureNoticeSize) {
  m_pPageKey = u"DialogInputChk3";
  m_nNoticeTag = 7443;
  m_nExecuteId = kIdInputChk3Execute;
  m_nProgressId = kIdInputChk3Progress;
  m_nHelpId = kIdInputChk3Help;
  m_pHelpTopic = u"M0423.htm";
  m_Controls = {{kIdInputGroup, u"GrpInputCheck", ControlKind::Button},
                {kIdInputNote, u"StaticNote", ControlKind::Text},
                {kIdInputStatusLabel, u"LabelStatus", ControlKind::Text},
                {kIdInputLine, u"Line", ControlKind::Plain},
                {kIdInputStatus, u"StaticStatusText", ControlKind::Text},
                {kIdInputChk3Progress, u"Progress", ControlKind::Plain},
                {kIdInputChk3Help, u"BtnHelp", ControlKind::Button},
                {kIdInputChk3Execute, u"BtnExecute", ControlKind::Button},
                {kIdInputChk3HeadGroup, u"GrpHead", ControlKind::Button},
                {kIdInputChk3HeaterGroup, u"GrpHeater", ControlKind::Button},
                {2281, u"LabelTemperatureHeater", ControlKind::Text},
                {kIdInputChk3Heater, u"StaticTemperatureHeater", ControlKind::Text}};
  // Ids and keys are paired by index, so the three head arrays must keep the same order and
  // length.
  for (int i = 0; i < 6; ++i) {
    m_Controls.push_back({kHeadLabelIds[i], kHeadLabelKeys[i], ControlKind::Text});
    m_Controls.push_back({kHeadValueIds[i], kHeadValueKeys[i], ControlKind::Text});
  }
}

CMaintenancePage* MakeInputChk3Dlg(const PageArguments& a) { return new (std::nothrow) CInputChk3Dlg(a); }

ui::BOOL CInputChk3Dlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  // The result is not needed, since no further opening step depends on a ready printer.
  OpenCommon();
  return ui::TRUE;
}

void CInputChk3Dlg::ResetDisplay() {
  for (int id : kHeadValueIds) SetValue(id, u"-", kNoValueColour);
  SetValue(kIdInputChk3Heater, u"-", kNoValueColour);
}

void CInputChk3Dlg::ShowTemperature(std::int32_t reading, int id, int divisor) {
  // The colour follows from the text, so "-" is the one sign for a missing value here and in
  // ResetDisplay.
  const std::u16string text = TemperatureText(reading, divisor);
  SetValue(id, text, text == u"-" ? kNoValueColour : ui::GetSysColor(ui::COLOR_BTNFACE));
}

void CInputChk3Dlg::OnBnClickedExecute() {
  if (!IsPrinterReady()) {
    ResetDisplay();
    m_strStatus = String(u"Msg0029");
    SetItemText(kIdInputStatus, m_strStatus);
    return;
  }
  // Progress goes back to zero before the order, because OnTimer counts on from the value it
  // finds.
  m_nProgress = 0;
  SetProgress(m_nProgressId, 0);
  const int rc = OrderWithoutData(1150);
  if (rc != 0) ResetDisplay();
  QueryStarted(rc, "InputCheck3 GetHeadInfo error : code = %d", 44);
}

ui::LRESULT CInputChk3Dlg::OnMaintenanceReply() {
  const std::int32_t result = m_OrderContext.nResult;
  if (result != 0) {
    ZEL_TRACE_MSG("CInputChk3Dlg::OnMaintenanceReply", "InputCheck3 Result error : code = %d", result);
    ResetDisplay();
    m_strStatus = String(u"Msg0029");
    ShowMessage(u"Msg0029");
    m_nProgress = 0;
    EndQuery();
    return 0;
  }
  const auto* data = static_cast<const std::uint8_t*>(m_OrderContext.pReplyData);
  std::vector<std::uint8_t> notice(kTemperatureNoticeSize, 0);
  std::int32_t heads[6] = {};
  std::int32_t heater = 0;
  bool has_heater = false;
  // TakeNotice writes the tag into nMessageParam; any other value is handled as the reply to the
  // order.
  if (m_OrderContext.nMessageParam == m_nNoticeTag) {
    if (m_OrderContext.nReplySize != kTemperatureNoticeSize || !data) return 0;
    notice.assign(data, data + kTemperatureNoticeSize);
    // A repeat leaves before EndQuery, so it changes neither the status nor the progress.
    if (notice == m_LastNotice) return 0;
    std::int32_t words[16];
    std::memcpy(words, data, sizeof words);
    // The 64 bytes are sixteen 32-bit words: heads in words 6 to 11, heater in word 2.
    for (int i = 0; i < 6; ++i) heads[i] = words[6 + i];
    heater = words[2];
    has_heater = true;
  } else {
    if (m_OrderContext.nReplySize != kHeadInfoSize || !data) return 0;
    // Each head has a 16-byte record that starts with its reading, so head index 5 is read at byte
    // 80. Copying the bytes avoids any demand on the buffer's alignment.
    for (int i = 0; i < 6; ++i) std::memcpy(&heads[i], data + 16 * i, 4);
  }
  for (int i = 0; i < 6; ++i) ShowTemperature(heads[i], kHeadValueIds[i], 100);
  // The head information carries no heater reading: the field keeps what
  // it showed until the next notice repaints it.
  if (has_heater) ShowTemperature(heater, kIdInputChk3Heater, 1);
  // After an order reply this stores zeros. A later notice is then compared with zeros and
  // repaints the heads even if it equals the notice shown before the query.
  m_LastNotice = notice;
  m_strStatus = String(u"Finish");
  m_nProgress = 100;
  EndQuery();
  return 0;
}

}  // namespace carepanel
