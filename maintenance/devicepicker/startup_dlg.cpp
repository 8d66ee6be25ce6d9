#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "common/module_path.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/devicepicker/child_dialogs.h"
#include "maintenance/devicepicker/picker_common.h"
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

constexpr const char* kSource = "StartUpDlg";
constexpr ui::UINT_PTR kProgressTimer = 1;
enum : int {
  kIdPrinterText = 1051,
  kIdSecondText = 1052,
  kIdGroup = 1053,
  kIdProgress = 1050,
  kIdStatus = 1058,
  kIdLine = 1060,
  kIdPicture = 1062,
  kIdOk = 1063,
  kIdCancel = 1068,
};
constexpr SkinKey kTexts[] = {{kIdPrinterText, u"StartUpText1"}, {kIdSecondText, u"StartUpText2"},
                              {kIdGroup, u"StartUpText3"},       {kIdStatus, u"StartUpStatusText"},
                              {kIdLine, u"StartUpLine1"},        {kIdProgress, u"StartUpProgress"}};

constexpr const char16_t* kStatusKeys[] = {nullptr,   u"Msg0014", u"Msg0015", u"Msg0016", u"Msg0017",
                                           u"Msg0027", u"Msg0033", u"Msg0038", u"Msg0037", u"Msg0044",
                                           u"Msg0043", u"Msg0082", u"Msg0083"};

void Post(const StartUpContext* c, ui::UINT msg, ui::WPARAM w, ui::LPARAM l = 0) {
  if (c->dialog) ui::PostMessageW(c->dialog, msg, w, l);
}

// Waits steps of 10 ms; false when the stop flag ended it.
bool WaitSteps(const StartUpContext* c, int steps) {
  for (int i = 0; i < steps; ++i) {
    if (c->stop.load() == 1) return false;
    ui::UiSleep(10);
  }
  return c->stop.load() != 1;
}

std::uint32_t PackCode(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void WatchFatalError(StartUpContext* c) {
  for (;;) {
    if (!WaitSteps(c, 500)) return;
    std::uint8_t code[4] = {};
    if (c->bridge->GetFatalErrorCode(c->printer, code) == 0) {
      ZEL_TRACE_MSG(kSource, "GetFatalErrorCode : code = %02x%02x%02x%02x", code[0], code[1], code[2], code[3]);
      c->fatal_code.store(PackCode(code));
      c->fatal.store(1);
      Post(c, UM_STARTUP_STATUS, static_cast<ui::WPARAM>(c->status_index ? c->status_index->load() : 0));
    } else if (c->fatal.load()) {
      c->fatal.store(0);
      Post(c, UM_STARTUP_STATUS, static_cast<ui::WPARAM>(c->status_index ? c->status_index->load() : 0));
    }
  }
}

void WatchReady(StartUpContext* c) {
  for (int attempt = 0; attempt < 120; ++attempt) {
    if (c->bridge->m_pfnZEL_ClientGetPrinterState(c->printer) == 7) {
      Post(c, UM_STARTUP_STATUS, 4);
      Post(c, UM_STARTUP_PHASE, 3);
      return;
    }
    if (!WaitSteps(c, 100)) return;
  }
}

int EndStartUp(StartUpContext* c, int code) {
  if (code != 0) {
    Post(c, UM_STARTUP_STATUS, static_cast<ui::WPARAM>(StartUpStatusOfError(code, c->kind)));
    ZEL_TRACE_MSG(kSource, "OutputStartupErrorMessage error code = %d", code);
  }
  c->result.store(code);
  Post(c, UM_END_STARTUP, static_cast<ui::WPARAM>(c->printer), code);
  return code;
}

}  // namespace

int StartUpStatusOfError(int code, int kind) {
  if (code == -5008) return 11;
  if (code == -5007) return 6;
  if (kind == 93) return 8;
  if (IsNetworkCode(code)) return 10;
  if ((code >= -9012 && code <= -9009) || code == -9006 || code == -9005) return 9;
  if (code == -9008 || code == -9007 || code == -5009) return 12;
  return 5;
}

const char16_t* StartUpStatusKey(int index) {
  return index > 0 && index < static_cast<int>(std::size(kStatusKeys)) ? kStatusKeys[index] : nullptr;
}

int RunStartUp(StartUpContext* c) {
  if (!c || !c->bridge) return -1004;
  CDataInterface* b = c->bridge;
  c->fatal.store(0);
  c->fatal_code.store(0);
  if (c->kind != 93 && c->power_control != 0) {
    Post(c, UM_STARTUP_STATUS, 1);
    ZELClientTargetInfo target{};
    if (c->target) {
      target.nIP = c->target->address;
      std::memcpy(target.byMac, c->target->mac, 6);
    }
    const int woken = b->m_pfnZEL_ClientStartCtrlPC(&target);
    if (woken != 0) return EndStartUp(c, woken);
  }
  Post(c, UM_STARTUP_PHASE, 1);
  const int lock = b->m_pfnZEL_ClientLock(c->printer, 0);
  if (lock != 0) {
    ZEL_TRACE_MSG(kSource, "ClientLock Fail : code = %d", lock);
    if (lock == -8004 || lock == -7000 || lock == -7001 || lock == -7002 || lock == -7004 || lock == -7011) {
      const int checkup = b->m_pfnZEL_ClientCheckup(c->printer, 1);
      if (checkup == 0) {
        // Already running: counts as started.
        c->result.store(0);
        Post(c, UM_END_STARTUP, static_cast<ui::WPARAM>(c->printer), 0);
        return 0;
      }
      return EndStartUp(c, checkup);
    }
    return EndStartUp(c, lock);
  }
  std::int32_t type = 0;
  int code = b->GetSoftwareUpdateType(c->printer, &type);
  if (code == 0 && type != 0) {
    Post(c, UM_STARTUP_STATUS, 2);
    code = b->DoPrintServerUpdate(c->printer, type);
  }
  if (code == 0) {
    Post(c, UM_STARTUP_STATUS, 3);
    Post(c, UM_STARTUP_PHASE, 2);
    c->stop.store(0);
    std::thread fatal(WatchFatalError, c);
    std::thread ready(WatchReady, c);
    code = b->m_pfnZEL_ClientCheckup(c->printer, c->kind == 93 ? 1 : 0);
    if (code != 0) {
      ZEL_TRACE_MSG(kSource, "ZEL_ClientCheckup error : code = %d", code);
      std::uint8_t bytes[4] = {};
      if (!IsNetworkCode(code) && b->GetFatalErrorCode(c->printer, bytes) == 0) {
        c->fatal_code.store(PackCode(bytes));
        c->fatal.store(1);
      }
    }
    c->stop.store(1);
    fatal.join();
    ready.join();
  }
  const int unlock = b->m_pfnZEL_ClientUnlock(c->printer, 0);
  if (unlock != 0) ZEL_TRACE_MSG(kSource, "ClientUnlock Fail : code = %d", unlock);
  return EndStartUp(c, code);
}

// ---- the dialog ----

CStartUpDlg::CStartUpDlg(ui::CWnd* parent, CStartUpDlg** slot, const CtrlPcTarget& target, int kind,
                         CDataInterface* bridge, std::int32_t printer)
    : CNvfDialog(kSkinFamily, 105, parent),
      m_pParent(parent),
      m_ppSlot(slot),
      m_nKind(kind),
      m_pBridge(bridge),
      m_nPrinterID(printer),
      m_Target(target) {}

CStartUpDlg::~CStartUpDlg() {
  m_Context.stop.store(1);
  if (m_Worker.joinable()) m_Worker.join();
}

void CStartUpDlg::PreApplyResources() {
  SetWindowText(u"DialogStartUp");
  SetSkinKeys(this, kTexts);
  if (ui::CWnd* c = GetDlgItem(kIdPicture)) c->SetWindowText(u"BmpManualInspection");
  if (ui::CWnd* c = GetDlgItem(kIdOk)) c->SetWindowText(u"BtnOk");
  if (ui::CWnd* c = GetDlgItem(kIdCancel)) c->SetWindowText(u"BtnCancel");
}

ui::BOOL CStartUpDlg::OnInitDialog() {
  ZEL_TRACE_IN("CStartUpDlg::OnInitDialog");
  SubclassTexts(this, kTexts, &m_Texts, kIdProgress);
  m_Picture.SubclassDlgItem(kIdPicture, this);
  m_Ok.SubclassDlgItem(kIdOk, this);
  m_Cancel.SubclassDlgItem(kIdCancel, this);
  CNvfDialog::OnInitDialog();
  if (!GuidanceImageFolder(kSource, &m_strImageFolder)) return ui::FALSE;
  SetWindowText(GetWindowText() + u"  [P0004]" + (m_nKind == 93 ? u"  [SS]" : u""));
  if (ui::CWnd* c = GetDlgItem(kIdPrinterText))
    c->SetWindowText(c->GetWindowText() + RecordName(SavedRecordOf(m_pBridge, m_nPrinterID)));
  m_Context.power_control = 0;
  if (m_pBridge && m_pBridge->m_iSavedPrinterCount > 0)
    if (const std::uint8_t* info = m_pBridge->GetClientInfo(m_nPrinterID, 1008)) m_Context.power_control = info[10];
  m_Context.bridge = m_pBridge;
  m_Context.target = &m_Target;
  m_Context.dialog = m_hWnd;
  m_Context.printer = m_nPrinterID;
  m_Context.kind = m_nKind;
  m_Context.status_index = &m_nStatusIndex;
  if (m_nKind == 93) {
    OnBnClickedOk();
    return ui::TRUE;
  }
  if (ui::CWnd* c = GetDlgItem(kIdSecondText)) c->ShowWindow(ui::SW_HIDE);
  m_Picture.SetImage(zel::ToUtf16((std::filesystem::path(zel::ToUtf8(m_strImageFolder)) / "ManualInspection.bmp").string()));
  m_Picture.ShowWindow(ui::SW_SHOW);
  ShowStatus(7);
  return ui::TRUE;
}

void CStartUpDlg::ShowStatus(int index) {
  m_nStatusIndex.store(index);
  std::u16string text = PickerText(m_pBridge, StartUpStatusKey(index));
  if (m_Context.fatal.load()) {
    const std::uint32_t code = m_Context.fatal_code.load();
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "\n(CODE:%02x%02x%02x%02x)", code & 0xFF, (code >> 8) & 0xFF,
                  (code >> 16) & 0xFF, (code >> 24) & 0xFF);
    text += zel::ToUtf16(suffix);
  }
  if (ui::CWnd* c = GetDlgItem(kIdStatus)) c->SetWindowText(text);
}

void CStartUpDlg::OnBnClickedOk() {
  if (m_bErrorAcknowledge) {
    if (m_pParent) m_pParent->PostMessage(UM_END_STARTUP, static_cast<ui::WPARAM>(m_nPrinterID), 0);
    Finish(true);
    return;
  }
  m_Picture.ShowWindow(ui::SW_HIDE);
  if (ui::CWnd* c = GetDlgItem(kIdSecondText)) c->ShowWindow(ui::SW_SHOW);
  m_Ok.EnableWindow(ui::FALSE);
  m_Cancel.EnableWindow(ui::FALSE);
  ResetProgress(this, kIdProgress);
  m_nPosition = 0;
  m_nLimit = 120;
  SetTimer(kProgressTimer, 40000);
  m_Worker = std::thread([this] { RunStartUp(&m_Context); });
}

void CStartUpDlg::OnBnClickedCancel() {
  if (m_ppSlot) *m_ppSlot = nullptr;
  if (m_pParent) m_pParent->PostMessage(UM_END_STARTUP, static_cast<ui::WPARAM>(m_nPrinterID), 0);
  DestroyWindow();
}

void CStartUpDlg::Finish(bool) {
  if (m_ppSlot) *m_ppSlot = nullptr;
  m_ppSlot = nullptr;
  DestroyWindow();
}

void CStartUpDlg::PostNcDestroy() { delete this; }

ui::BOOL CStartUpDlg::PreTranslateMessage(ui::MSG* msg) {
  if (msg && msg->message == ui::WM_KEYDOWN && msg->wParam == ui::VK_ESCAPE) return ui::TRUE;
  return CNvfDialog::PreTranslateMessage(msg);
}

ui::BOOL CStartUpDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  if ((w >> 16) == 0) {
    switch (static_cast<int>(w & 0xFFFF)) {
      case kIdOk: OnBnClickedOk(); return ui::TRUE;
      case kIdCancel: OnBnClickedCancel(); return ui::TRUE;
      default: break;
    }
  }
  return CNvfDialog::OnCommand(w, l);
}

ui::LRESULT CStartUpDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (IsSystemClose(msg, w)) return 0;
  switch (msg) {
    case UM_STARTUP_STATUS:
      ShowStatus(static_cast<int>(w));
      return 0;
    case UM_STARTUP_PHASE: {
      static constexpr int kPhases[4][3] = {{0, 0, 0}, {120, 75000, 280}, {280, 23077, 800}, {800, 600000, 960}};
      if (w < 1 || w > 3) return 0;
      m_nPosition = kPhases[w][0];
      m_nLimit = kPhases[w][2];
      if (ui::CWnd* p = GetDlgItem(kIdProgress)) p->SendMessage(ui::PBM_SETPOS, static_cast<ui::WPARAM>(m_nPosition), 0);
      SetTimer(kProgressTimer, static_cast<ui::UINT>(kPhases[w][1]));
      return 0;
    }
    case ui::WM_TIMER:
      if (w == kProgressTimer && m_nPosition + 40 < m_nLimit) {
        m_nPosition += 40;
        if (ui::CWnd* p = GetDlgItem(kIdProgress)) p->SendMessage(ui::PBM_SETPOS, static_cast<ui::WPARAM>(m_nPosition), 0);
      }
      return 0;
    case UM_END_STARTUP: {
      KillTimer(kProgressTimer);
      if (m_Worker.joinable()) m_Worker.join();
      const int code = static_cast<int>(l);
      if (code != 0) {
        m_bErrorAcknowledge = 1;
        m_Ok.EnableWindow(ui::TRUE);
        return 0;
      }
      if (m_pParent) m_pParent->PostMessage(UM_END_STARTUP, static_cast<ui::WPARAM>(m_nPrinterID), 0);
      if (m_Context.result.load() == 0) {
        if (ui::CWnd* p = GetDlgItem(kIdProgress)) p->SendMessage(ui::PBM_SETPOS, 1000, 0);
        ui::UiSleep(1500);
      }
      Finish(true);
      return 0;
    }
    default:
      break;
  }
  return CNvfDialog::WindowProc(msg, w, l);
}

bool OpenStartUpDialog(ui::CWnd* parent, CStartUpDlg** slot, const CtrlPcTarget& target, int start_kind,
                       CDataInterface* bridge, std::int32_t printer) {
  return ShowModeless(new (std::nothrow) CStartUpDlg(parent, slot, target, start_kind, bridge, printer), slot, 105,
                      parent);
}

}  // namespace devicepicker
