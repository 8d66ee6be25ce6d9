#include "maintenance/pages/service/paper_settings_dlg.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "maintenance/carepanel/length_units.h"
#include "maintenance/core/delayed_message.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

constexpr ui::UINT_PTR kPollTimer = 1;
constexpr ui::UINT kPollPeriod = 5000;
constexpr int kMaxMetres = 180;  // the longest roll the printer takes, about 590 ft
constexpr int kMaxFeet = 590;
constexpr int kTenthsPerMetre = 10000;
constexpr int kThousandthInchesPerFoot = 12000;

std::int32_t Get32(const std::uint8_t* r, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, r + at, 4);
  return v;
}
std::uint16_t Get16(const std::uint8_t* r, std::size_t at) {
  std::uint16_t v;
  std::memcpy(&v, r + at, 2);
  return v;
}

}  // namespace

std::u16string PaperWidthText(std::int32_t width, int unit) {
  char text[32];
  if (unit == 1)
    std::snprintf(text, sizeof text, "%.1f", MillimetresToInchHundredths(width) * 0.01 * 0.1);
  else
    std::snprintf(text, sizeof text, "%.0f", width * 0.1);
  return zel::ToUtf16(text);
}

std::int32_t RemainingInUnit(std::int32_t remaining, int unit) {
  // Tenths of a millimetre give thousandths of an inch.
  if (unit == 1)
    return static_cast<std::int32_t>(std::trunc(MillimetresToInchHundredths(remaining) / double{kThousandthInchesPerFoot}));
  return static_cast<std::int32_t>(std::trunc(remaining * 0.0001));
}

std::int32_t RemainingToSend(std::int32_t value, int unit) {
  // Feet to thousandths of an inch, those to tenths of a millimetre.
  if (unit == 1) return InchHundredthsToMillimetres(value * kThousandthInchesPerFoot);
  return value * kTenthsPerMetre;
}

int RemainingMaximum(int unit) { return unit == 1 ? kMaxFeet : kMaxMetres; }

CPaperSettingsDlg::CPaperSettingsDlg(const PageArguments& a, bool service_item)
    : CMaintenanceOrderPage(a, kPaperSettingsTemplate), m_bServiceItem(service_item) {
  m_pPageKey = u"DialogPaperSetting";
  const char16_t* keys[2][12] = {
      {u"GroupUpperRoll", u"StrURPaperType", u"EditURPaperType", u"StrURPaperClass", u"EditURPaperClass",
       u"StrURPaperWidth", u"EditURPaperWidth", u"StrURPaperWidthUnit", u"StrURPaperRemain", u"EditURPaperRemain",
       u"SpinURPaperRemain", u"StrURPaperRemainUnit"},
      {u"GroupLowerRoll", u"StrLRPaperType", u"EditLRPaperType", u"StrLRPaperClass", u"EditLRPaperClass",
       u"StrLRPaperWidth", u"EditLRPaperWidth", u"StrLRPaperWidthUnit", u"StrLRPaperRemain", u"EditLRPaperRemain",
       u"SpinLRPaperRemain", u"StrLRPaperRemainUnit"}};
  for (int roll = 0; roll < 2; ++roll) {
    const PaperRollIds& ids = kPaperRollIds[roll];
    const int numbers[12] = {ids.group, ids.type_label, ids.type, ids.class_label, ids.paper_class, ids.width_label,
                             ids.width, ids.width_unit, ids.remain_label, ids.remain, ids.spin, ids.remain_unit};
    for (int i = 0; i < 12; ++i) {
      const ControlKind kind = i == 0 ? ControlKind::Button : (i == 9 || i == 10) ? ControlKind::Plain : ControlKind::Text;
      m_Controls.push_back({numbers[i], keys[roll][i], kind});
    }
    m_OwnMembers.push_back({ids.remain, &m_RemainEdit[roll]});
    m_OwnMembers.push_back({ids.spin, &m_RemainSpin[roll]});
    m_Spins.push_back(&m_RemainSpin[roll]);
  }
  m_Controls.push_back({kIdPaperHelp, u"BtnHelp", ControlKind::Button});
  m_Controls.push_back({kIdPaperApply, u"BtnApplay", ControlKind::Button});
  ClearRecords();
}

CMaintenancePage* MakePaperSettingsDlg(const PageArguments& a) {
  return new (std::nothrow) CPaperSettingsDlg(a, a.flag == 1);
}

void CPaperSettingsDlg::ClearRecords() {
  std::memset(m_Records, 0, sizeof m_Records);
  m_Records[1][0] = 1;
  m_bRecordsRead = false;
}

bool CPaperSettingsDlg::ReadRecords(const char* method) {
  const std::uint8_t* records = m_pBridge ? m_pBridge->GetPaperSourceInfo(m_nPrinterID) : nullptr;
  if (!records) {
    ZEL_TRACE_MSG(method, "GetPaperSourceInfo Fail");
    ClearRecords();
    return false;
  }
  std::memcpy(m_Records, records, sizeof m_Records);
  m_bRecordsRead = true;
  return true;
}

void CPaperSettingsDlg::SetRanges() {
  for (auto& edit : m_RemainEdit) edit.SetRange(0, RemainingMaximum(m_nUnit));
}

ui::BOOL CPaperSettingsDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  m_nUnit = m_pBridge ? m_pBridge->m_iUnit : 0;
  for (const PaperRollIds& ids : kPaperRollIds) {
    SetItemText(ids.width_unit, String(m_nUnit == 1 ? u"UnitInch" : u"UnitMilli"));
    SetItemText(ids.remain_unit, String(m_nUnit == 1 ? u"UnitFeet" : u"UnitMetre"));
  }
  ReadRecords("CPaperSettingsDlg::OnInitDialog");
  for (int roll = 0; roll < 2; ++roll) {
    SetUpIntEdit(m_RemainEdit[roll], m_RemainSpin[roll], 0, RemainingMaximum(m_nUnit), 0);
    const PaperRollIds& ids = kPaperRollIds[roll];
    for (int id : {ids.type, ids.paper_class, ids.width}) SetItemText(id, u"-");
    m_RemainEdit[roll].SetText(u"-");
  }
  ShowPaperSource(true);
  SetSettingsChanged(false);
  SetTimer(kPollTimer, kPollPeriod);
  m_bTimer = true;
  return ui::TRUE;
}

void CPaperSettingsDlg::ShowPaperSource(bool initial) {
  // Records that could not be read hold no information, not zeros.
  const bool reachable = IsPrinterReady() && m_bRecordsRead;
  std::uint16_t counters[2] = {};
  for (const auto& r : m_Records) {
    const int roll = static_cast<std::int8_t>(r[0]);
    if (roll != 0 && roll != 1) continue;
    const PaperRollIds& ids = kPaperRollIds[roll];
    counters[roll] = Get16(r, 8);
    if (!reachable || r[1] == 1) {
      for (int id : {ids.type, ids.paper_class, ids.width}) SetItemText(id, u"-");
      m_nCurrentRemain[roll] = 0;
      m_nReadRemain[roll] = 0;
      EnableItem(ids.remain, false);
      EnableItem(ids.spin, false);
    } else {
      const auto media = static_cast<std::int8_t>(r[11]);
      const char16_t* type = m_pBridge->GetMediaNameById(media);
      SetItemText(ids.type, type ? type : u"");
      const char16_t* surface = m_pBridge->GetCommonStringById(media);
      SetItemText(ids.paper_class, surface ? surface : u"");
      SetItemText(ids.width, PaperWidthText(Get32(r, 16), m_nUnit));
      m_nReadRemain[roll] = Get32(r, 20);
      m_nCurrentRemain[roll] = RemainingInUnit(m_nReadRemain[roll], m_nUnit);
      EnableItem(ids.remain, true);
      EnableItem(ids.spin, true);
    }
  }
  m_bInfoValid = reachable ? 1 : 0;
  if (!reachable) {
    for (int roll = 0; roll < 2; ++roll) {
      m_nSeenCounter[roll] = -1;
      m_RemainEdit[roll].SetValue(m_nCurrentRemain[roll]);
    }
  } else if (initial) {
    for (int roll = 0; roll < 2; ++roll) {
      m_nSeenCounter[roll] = counters[roll];
      m_RemainEdit[roll].SetValue(m_nCurrentRemain[roll]);
    }
  } else {
    bool changed = false;
    for (int roll = 0; roll < 2; ++roll) {
      if (m_nSeenCounter[roll] == counters[roll]) continue;
      if (m_RemainEdit[roll].GetValue() != m_nCurrentRemain[roll] || m_nSeenCounter[roll] == -1) {
        m_RemainEdit[roll].SetValue(m_nCurrentRemain[roll]);
        changed = true;
      }
      m_nSeenCounter[roll] = counters[roll];
    }
    if (changed) UpdateChangedMark();
  }
  for (const PaperRollIds& ids : kPaperRollIds)
    for (int id : {ids.type, ids.paper_class, ids.width}) EnableItem(id, m_bInfoValid == 1);
  EnableItem(kIdPaperApply, m_bInfoValid == 1);
}

void CPaperSettingsDlg::UpdateChangedMark() {
  SetSettingsChanged(m_RemainEdit[0].GetValue() != m_nCurrentRemain[0] ||
                     m_RemainEdit[1].GetValue() != m_nCurrentRemain[1]);
}

void CPaperSettingsDlg::OnTimer() {
  if (IsPrinterReady()) {
    const std::uint8_t* records = m_pBridge->GetPaperSourceInfo(m_nPrinterID);
    if (!records) {
      ZEL_TRACE_MSG("CPaperSettingsDlg::OnTimer", "GetPaperSourceInfo Fail");
      ClearRecords();
    } else if (m_bRecordsRead && std::memcmp(records, m_Records, sizeof m_Records) == 0) {
      return;
    } else {
      std::memcpy(m_Records, records, sizeof m_Records);
      m_bRecordsRead = true;
    }
  } else {
    ClearRecords();
  }
  SetRanges();
  ShowPaperSource(false);
}

void CPaperSettingsDlg::UnlockWindow() {
  if (!m_pWindow) return;
  m_pWindow->ScheduleRefresh(0, true);
  if (!m_pWindow->m_bOwnLock) {
    m_pWindow->SetTimer(2, 1);
    m_pWindow->m_bBackReenablePending = 1;
  }
}

void CPaperSettingsDlg::OnClickedApplayButton() {
  ZEL_TRACE_IN("CPaperSettingsDlg::OnClickedApplayButton");
  constexpr const char* kMethod = "CPaperSettingsDlg::OnClickedApplayButton";
  if (!IsPrinterReady() || m_bInfoValid != 1) {
    ShowMessage(u"Msg0029");
    ShowPaperSource(true);
  } else {
    LockWindow();
    for (auto& edit : m_RemainEdit) edit.EnableWindow(ui::FALSE);
    if (m_pWindow) {
      m_pWindow->Invalidate(ui::TRUE);
      m_pWindow->UpdateWindow();
    }
    std::optional<CWaitMessage> busy;
    busy.emplace(m_nPrinterID, m_pBridge, 100);
    busy->m_bBound = 1;
    const char16_t* report = nullptr;
    for (int roll = 0; roll < 2 && !report; ++roll) {
      const std::int32_t value = m_RemainEdit[roll].GetValue();
      // An untouched roll keeps the length the printer gave, to the tenth.
      const std::int32_t tenths = value == m_nCurrentRemain[roll] ? m_nReadRemain[roll] : RemainingToSend(value, m_nUnit);
      const std::int64_t element =
          static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(tenths)) << 32 |
                                    static_cast<std::uint32_t>(roll));
      const int rc = m_pBridge->SetPaperRemain(m_nPrinterID, element);
      if (rc != 0) {
        ZEL_TRACE_MSG(kMethod, "SetPaperRemain error : code = %d", rc);
        report = rc == kLockedByOther ? u"Msg0084" : u"Msg0018";
      }
    }
    if (!report && m_pBridge->m_pfnZEL_ClientUpdateStatus) {
      const int rc = m_pBridge->m_pfnZEL_ClientUpdateStatus(static_cast<std::uint32_t>(m_nPrinterID));
      if (rc != 0) {
        ZEL_TRACE_MSG(kMethod, "ClientUpdateStatus error : code = %d", rc);
        report = u"Msg0029";
      }
    }
    if (!report) {
      busy->m_bBound = 0;
      busy.reset();
      ShowMessage(u"Msg0061");
      ReadRecords(kMethod);
    } else {
      busy.reset();  // raised: the window comes to the front
      ShowMessage(report);
    }
    ShowPaperSource(false);
    UnlockWindow();
  }
  SetSettingsChanged(false);
  if (m_pWindow) m_pWindow->Invalidate(ui::TRUE);
}

void CPaperSettingsDlg::OnClickedHelpButton() {
  ZEL_TRACE_IN("CPaperSettingsDlg::OnClickedHelpButton");
  ShowHelp(m_bServiceItem ? u"M0740.htm" : u"M0220.htm");
}

ui::BOOL CPaperSettingsDlg::OnNotify(ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  const ui::BOOL handled = CMaintenanceOrderPage::OnNotify(w, l, result);
  if (const auto* hdr = reinterpret_cast<const ui::NMHDR*>(l)) {
    const int id = static_cast<int>(hdr->idFrom);
    for (int roll = 0; roll < 2; ++roll) {
      const PaperRollIds& ids = kPaperRollIds[roll];
      if (id == ids.remain && hdr->code == 1) {
        ZEL_TRACE_IN(roll == 0 ? "CPaperSettingsDlg::OnEnChangePapsetUrPapremainEdit"
                               : "CPaperSettingsDlg::OnEnChangePapsetLrPapremainEdit");
        UpdateChangedMark();
      } else if (id == ids.spin && hdr->code == ui::UDN_DELTAPOS) {
        ZEL_TRACE_IN(roll == 0 ? "CPaperSettingsDlg::OnDeltaposPapsetUrPapremainSpin"
                               : "CPaperSettingsDlg::OnDeltaposPapsetLrPapremainSpin");
        UpdateChangedMark();
      }
    }
  }
  return handled;
}

ui::LRESULT CPaperSettingsDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case ui::WM_TIMER:
      if (w != kPollTimer) break;
      OnTimer();
      return 0;
    case ui::WM_DESTROY:
      if (m_bTimer) KillTimer(kPollTimer);
      m_bTimer = false;
      break;
    case ui::WM_COMMAND:
      if (ui::HIWORD(w) != ui::BN_CLICKED) break;
      if (ui::LOWORD(w) == kIdPaperApply) {
        OnClickedApplayButton();
        return 0;
      }
      if (ui::LOWORD(w) == kIdPaperHelp) {
        OnClickedHelpButton();
        return 0;
      }
      break;
    default: break;
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
