#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <new>

#include "common/module_path.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/devicepicker/child_dialogs.h"
#include "maintenance/devicepicker/picker_common.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"

namespace devicepicker {

namespace ui = zel::ui;

namespace {

constexpr const char* kSource = "ShutDownDlg";
// After a system shut-down with power control the end is told once the
// control PC has had time to go down: 30 s, or the settings file's
// "PowerOffWaitTime" in milliseconds (not in the shipped file: tests that
// shut the emulator down ask for less).
constexpr int kPowerOffWaitMs = 30000;

int PowerOffWaitMs(CDataInterface* b) {
  return b ? ReadXmlTimeValue(b->m_szSettingsFile, u"PowerOffWaitTime", kPowerOffWaitMs) : kPowerOffWaitMs;
}
// A finished shut-down shows its full bar 1.5 s before the dialog closes,
// or the settings file's "ShutDownEndShowTime" in milliseconds (not in the
// shipped file either).
constexpr int kEndShowMs = 1500;

int EndShowMs(CDataInterface* b) {
  return b ? ReadXmlTimeValue(b->m_szSettingsFile, u"ShutDownEndShowTime", kEndShowMs) : kEndShowMs;
}
constexpr ui::UINT_PTR kProgressTimer = 1;
enum : int {
  kIdPrinterText = 1055,
  kIdSecondText = 1056,
  kIdGroup = 1057,
  kIdProgress = 1054,
  kIdStatus = 1059,
  kIdLine = 1061,
  kIdPicture = 1064,
  kIdOk = 1065,
};
constexpr SkinKey kTexts[] = {{kIdPrinterText, u"ShutDownText1"}, {kIdSecondText, u"ShutDownText2"},
                              {kIdGroup, u"ShutDownText3"},       {kIdStatus, u"ShutDownStatusText"},
                              {kIdLine, u"ShutDownLine1"},        {kIdProgress, u"ShutDownProgress"}};
constexpr const char16_t* kStatusKeys[] = {nullptr, u"Msg0024", u"Msg0025", u"Msg0037", u"Msg0045", u"Msg0081"};

void Post(const ShutDownContext& c, ui::UINT msg, ui::WPARAM w, ui::LPARAM l = 0) {
  if (c.dialog) ui::PostMessageW(c.dialog, msg, w, l);
}

void Unlock(const ShutDownContext& c) {
  const int r = c.bridge->m_pfnZEL_ClientUnlock(c.printer, 3);
  if (r != 0) ZEL_TRACE_MSG(kSource, "ClientUnlock Fail : code = %d", r);
}

bool Network(int code) { return IsNetworkCode(code, true); }

int ShutDownSteps(const ShutDownContext& c) {
  CDataInterface* b = c.bridge;
  const bool service = c.kind == 3 || c.kind == 93;
  const int lock = b->m_pfnZEL_ClientLock(c.printer, 3);
  if (lock != 0) {
    ZEL_TRACE_MSG(kSource, "ClientLock Fail : code = %d", lock);
    Post(c, UM_SHUTDOWN_STATUS, service ? 3 : 4);
    return lock;
  }
  const int r = b->MechanismShutDown(c.printer);
  if (r != 0) {
    ZEL_TRACE_MSG(kSource, "MechanismShutDown error : code = %d", r);
    if (Network(r)) {
      Unlock(c);
      Post(c, UM_SHUTDOWN_STATUS, 5);
      return r;
    }
  }
  if (service) {
    const int s = b->SystemShutDownSS(c.printer);
    if (s == 0) {
      Unlock(c);
      return 0;
    }
    ZEL_TRACE_MSG(kSource, "SystemShutDownSS error : code = %d", s);
    if (Network(s)) {
      Unlock(c);
      Post(c, UM_SHUTDOWN_STATUS, 5);
      return s;
    }
    Post(c, UM_SHUTDOWN_STATUS, 3);
    Unlock(c);
    return s;
  }
  Post(c, UM_SHUTDOWN_STATUS, 2);
  const int backup = b->DataBackup(c.printer);
  if (backup != 0) {
    ZEL_TRACE_MSG(kSource, "DataBackup error : code = %d", backup);
    if (Network(backup)) {
      Unlock(c);
      Post(c, UM_SHUTDOWN_STATUS, 5);
      return backup;
    }
  }
  bool offline_told = false;
  if (r == -8009) {
    Post(c, UM_SHUTDOWN_STATUS, 5);
    offline_told = true;
  }
  const int s = b->SystemShutDown(c.printer);
  if (s == 0) {
    Unlock(c);
    if (c.power_control == 1) ui::UiSleep(PowerOffWaitMs(b));
    return 0;
  }
  ZEL_TRACE_MSG(kSource, "SystemShutDown error : code = %d", s);
  if (Network(s)) {
    Unlock(c);
    Post(c, UM_SHUTDOWN_STATUS, 5);
    return s;
  }
  if (!offline_told) Post(c, UM_SHUTDOWN_STATUS, s == -8009 ? 5 : 4);
  Unlock(c);
  return s;
}

}  // namespace

const char16_t* ShutDownStatusKey(int index) {
  return index > 0 && index < static_cast<int>(std::size(kStatusKeys)) ? kStatusKeys[index] : nullptr;
}

int RunShutDown(const ShutDownContext& c) {
  if (!c.bridge) return -1004;
  const int code = ShutDownSteps(c);
  Post(c, UM_END_SHUTDOWN, static_cast<ui::WPARAM>(c.printer), code);
  return code;
}

std::int64_t DayNumber(std::int64_t now, std::int64_t time) { return now >= time ? (now - time) / 86400 + 1 : 1; }

bool ReminderDue(std::int64_t m, std::int64_t stored, int block) {
  const std::int64_t b = stored / block * block;
  return m >= b + block || m < b;
}

// ---- the dialog ----

CShutDownDlg::CShutDownDlg(ui::CWnd* parent, CShutDownDlg** slot, int kind, CDataInterface* bridge,
                           std::int32_t printer)
    : CNvfDialog(kSkinFamily, 106, parent),
      m_pParent(parent),
      m_ppSlot(slot),
      m_nKind(kind),
      m_pBridge(bridge),
      m_nPrinterID(printer) {}

CShutDownDlg::~CShutDownDlg() {
  if (m_Worker.joinable()) m_Worker.join();
}

ui::INT_PTR CShutDownDlg::DoModal() {
  m_bModal = true;
  PickerResourceScope scope;
  scope_ = &scope;
  const ui::INT_PTR result = CNvfDialog::DoModal();
  scope_ = nullptr;
  return result;
}

void CShutDownDlg::PreApplyResources() {
  SetWindowText(u"DialogShutDown");
  SetSkinKeys(this, kTexts);
  if (ui::CWnd* c = GetDlgItem(kIdPicture)) c->SetWindowText(u"BmpManualClean");
  if (ui::CWnd* c = GetDlgItem(kIdOk)) c->SetWindowText(u"BtnOk");
}

void CShutDownDlg::SetStatus(const char16_t* key) {
  if (ui::CWnd* c = GetDlgItem(kIdStatus)) c->SetWindowText(PickerText(m_pBridge, key));
}

void CShutDownDlg::SetPicture(const char16_t* name) {
  if (!name) {
    m_Picture.ShowWindow(ui::SW_HIDE);
    return;
  }
  m_Picture.SetImage(zel::ToUtf16((std::filesystem::path(zel::ToUtf8(m_strImageFolder)) / zel::ToUtf8(name)).string()));
  m_Picture.ShowWindow(ui::SW_SHOW);
}

ui::BOOL CShutDownDlg::OnInitDialog() {
  ZEL_TRACE_IN("CShutDownDlg::OnInitDialog");
  if (scope_) scope_->Restore();
  SubclassTexts(this, kTexts, &m_Texts, kIdProgress);
  m_Picture.SubclassDlgItem(kIdPicture, this);
  m_Ok.SubclassDlgItem(kIdOk, this);
  CNvfDialog::OnInitDialog();
  if (!GuidanceImageFolder(kSource, &m_strImageFolder)) return ui::FALSE;
  SetWindowText(GetWindowText() + u"  [P0006]" + (m_nKind == 93 ? u"  [SS]" : u""));
  const std::uint8_t* record = SavedRecordOf(m_pBridge, m_nPrinterID);
  if (ui::CWnd* c = GetDlgItem(kIdPrinterText)) c->SetWindowText(c->GetWindowText() + RecordName(record));
  // A printer missing from the table counts from day 1.
  const std::int64_t m = record ? DayNumber(static_cast<std::int64_t>(std::time(nullptr)), RecordTime(record)) : 1;
  if (m_nKind != 93 && m_pBridge) {
    struct Reminder {
      const char* name;
      int block;
      std::uint8_t* due;
    };
    const Reminder reminders[] = {{"DateShown30DaysMaintenace", 30, &m_bDue30},
                                  {"DateShown180DaysMaintenace", 180, &m_bDue180}};
    for (const Reminder& r : reminders) {
      char key[64];
      std::snprintf(key, sizeof key, "%s-%d", r.name, m_nPrinterID);
      const std::u16string k = zel::ToUtf16(key);
      const std::int64_t stored = ReadXmlIntValue(m_pBridge->m_szSettingsFile, k.c_str());
      *r.due = ReminderDue(m, stored, r.block) ? 1 : 0;
      if (*r.due) WriteXmlIntValue(m_pBridge->m_szSettingsFile, k.c_str(), static_cast<int>(m));
    }
  }
  if (m_pBridge)
    if (const std::uint8_t* info = m_pBridge->GetClientInfo(m_nPrinterID, 1008)) m_nPowerControl = info[10];
  m_Context = ShutDownContext{m_pBridge, m_hWnd, m_nPrinterID, m_nKind, m_nPowerControl};
  if (m_nKind == 93) {
    m_Ok.EnableWindow(ui::FALSE);
    ResetProgress(this, kIdProgress);
    SetTimer(kProgressTimer, 1000);
    m_nStep = 5;
    m_Worker = std::thread([ctx = m_Context] { RunShutDown(ctx); });
    return ui::TRUE;
  }
  SetPicture(u"InkAbsorber.bmp");
  SetStatus(u"Msg0030");
  m_Ok.EnableWindow(ui::TRUE);
  m_nStep = 0;
  return ui::TRUE;
}

void CShutDownDlg::OnBnClickedShutdownOk() {
  switch (m_nStep) {
    case 0:
      SetStatus(u"Msg0060");
      SetPicture(u"ManualClean.bmp");
      m_nStep = m_bDue30 ? 1 : 4;
      break;
    case 1:
      SetStatus(u"Msg0086");
      SetPicture(u"ManualRearPaper.bmp");
      m_nStep = 2;
      break;
    case 2: {
      const std::uint8_t* r1010 = m_pBridge ? m_pBridge->GetClientInfo(m_nPrinterID, 1010) : nullptr;
      SetStatus(u"Msg0087");
      SetPicture(r1010 && r1010[5] != 1 ? u"ManualRollUnit_S.bmp" : u"ManualRollUnit.bmp");
      m_nStep = m_bDue180 ? 3 : 4;
      break;
    }
    case 3:
      SetStatus(u"Msg0088");
      SetPicture(nullptr);
      m_nStep = 4;
      break;
    case 4:
      SetStatus(u"Msg0089");
      SetPicture(nullptr);
      m_nStep = 5;
      break;
    case 5:
      SetStatus(u"Msg0024");
      SetPicture(nullptr);
      m_Ok.EnableWindow(ui::FALSE);
      ResetProgress(this, kIdProgress);
      m_nPosition = 0;
      SetTimer(kProgressTimer, m_nPowerControl == 1 ? 3056 : 2222);
      m_Worker = std::thread([ctx = m_Context] { RunShutDown(ctx); });
      break;
    case 6:
      m_nStep = 7;
      KillTimer(kProgressTimer);
      if (m_pParent) m_pParent->PostMessage(UM_END_SHUTDOWN, static_cast<ui::WPARAM>(m_nPrinterID), 0);
      End(ui::IDOK);
      break;
    default:
      break;
  }
}

void CShutDownDlg::End(ui::INT_PTR result) {
  if (m_ppSlot) *m_ppSlot = nullptr;
  m_ppSlot = nullptr;
  if (m_bModal)
    EndDialog(static_cast<int>(result));
  else
    DestroyWindow();
}

void CShutDownDlg::PostNcDestroy() {
  if (!m_bModal) delete this;
}

ui::BOOL CShutDownDlg::PreTranslateMessage(ui::MSG* msg) {
  if (msg && msg->message == ui::WM_KEYDOWN && msg->wParam == ui::VK_ESCAPE) return ui::TRUE;
  return CNvfDialog::PreTranslateMessage(msg);
}

ui::BOOL CShutDownDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  if ((w >> 16) == 0 && static_cast<int>(w & 0xFFFF) == kIdOk) {
    OnBnClickedShutdownOk();
    return ui::TRUE;
  }
  return CNvfDialog::OnCommand(w, l);
}

ui::LRESULT CShutDownDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (IsSystemClose(msg, w)) return 0;
  switch (msg) {
    case UM_SHUTDOWN_STATUS:
      SetStatus(ShutDownStatusKey(static_cast<int>(w)));
      if (w == 3 || w == 4 || w == 5) m_nStep = 6;
      return 0;
    case ui::WM_TIMER:
      if (w == kProgressTimer && m_nPosition + 25 <= 900) {
        m_nPosition += 25;
        if (ui::CWnd* p = GetDlgItem(kIdProgress)) p->SendMessage(ui::PBM_SETPOS, static_cast<ui::WPARAM>(m_nPosition), 0);
      }
      return 0;
    case UM_END_SHUTDOWN:
      KillTimer(kProgressTimer);
      if (m_Worker.joinable()) m_Worker.join();
      if (l != 0) {
        m_Ok.EnableWindow(ui::TRUE);
        return 0;
      }
      if (m_nStep != 7) {
        if (ui::CWnd* p = GetDlgItem(kIdProgress)) p->SendMessage(ui::PBM_SETPOS, 1000, 0);
        ui::UiSleep(EndShowMs(m_pBridge));
      }
      if (m_pParent) m_pParent->PostMessage(UM_END_SHUTDOWN, static_cast<ui::WPARAM>(m_nPrinterID), 0);
      End(ui::IDOK);
      return 0;
    default:
      break;
  }
  return CNvfDialog::WindowProc(msg, w, l);
}

bool OpenShutDownDialog(ui::CWnd* parent, CShutDownDlg** slot, int end_kind, CDataInterface* bridge,
                        std::int32_t printer) {
  return ShowModeless(new (std::nothrow) CShutDownDlg(parent, slot, end_kind, bridge, printer), slot, 106, parent);
}

}  // namespace devicepicker

extern "C" ZEL_EXPORT void DispShutDownDlg(std::int32_t kind, CDataInterface* bridge, std::int32_t printer) {
  try {
    devicepicker::CShutDownDlg dlg(nullptr, nullptr, kind, bridge, printer);
    if (dlg.DoModal() == -1) devicepicker::ShowPickerMessage(nullptr, bridge, u"Msg0054");
  } catch (...) {
    devicepicker::ShowPickerMessage(nullptr, bridge, u"Msg0054");
  }
}
