/*
 * Asks in a modeless dialog whether one printer's end check should go on, and reports the answer
 * to the parent as a posted message. OpenEndCheckDialog makes the object on the heap and hands it
 * to ShowModeless with the caller's slot. A button press goes through OnCommand to Answer, which
 * clears the slot, posts UM_END_ENDCHECK and destroys the window; PostNcDestroy then frees the
 * object.
 */
#include <new>

#include "maintenance/devicepicker/child_dialogs.h"
#include "maintenance/devicepicker/picker_common.h"
#include "platform/trace.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace devicepicker {

namespace ui = zel::ui;

namespace {
enum : int { kIdShutDown = 1047, kIdCancel = 1048, kIdText = 1049 };
}

CEndCheckDlg::CEndCheckDlg(ui::CWnd* parent, CEndCheckDlg** slot, int kind, CDataInterface* bridge,
                           std::int32_t printer)
    : CNvfDialog(kSkinFamily, 107, parent),
      m_pParent(parent),
      m_ppSlot(slot),
      m_nKind(kind),
      m_pBridge(bridge),
      m_nPrinterID(printer) {}

void CEndCheckDlg::PreApplyResources() {
  SetWindowText(u"DialogEndCheck");
  m_ShutDown.SetWindowText(u"BtnShutDown");
  m_Cancel.SetWindowText(u"BtnCancel");
  m_Text.SetWindowText(u"EndCheckText1");
}

ui::BOOL CEndCheckDlg::OnInitDialog() {
  ZEL_TRACE_IN("CEndCheckDlg::OnInitDialog");
  m_ShutDown.SubclassDlgItem(kIdShutDown, this);
  m_Cancel.SubclassDlgItem(kIdCancel, this);
  m_Text.SubclassDlgItem(kIdText, this);
  CNvfDialog::OnInitDialog();
  SetWindowText(GetWindowText() + u"  [P0005]" + (m_nKind == 93 ? u"  [SS]" : u""));
  m_Text.SetWindowText(m_Text.GetWindowText() + RecordName(SavedRecordOf(m_pBridge, m_nPrinterID)));
  return ui::TRUE;
}

void CEndCheckDlg::Answer(int answer) {
  // Emptied before the window goes, because the parent takes a filled slot as an open dialog and
  // would use the pointer.
  if (m_ppSlot) *m_ppSlot = nullptr;
  m_ppSlot = nullptr;
  // Posted rather than sent, so the parent acts on the answer from its message loop, after this
  // dialog has been destroyed.
  if (m_pParent) m_pParent->PostMessage(UM_END_ENDCHECK, static_cast<ui::WPARAM>(m_nPrinterID), answer);
  DestroyWindow();
}

ui::BOOL CEndCheckDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  if ((w >> 16) == 0) {
    switch (static_cast<int>(w & 0xFFFF)) {
      case kIdShutDown: Answer(1); return ui::TRUE;
      case kIdCancel: Answer(2); return ui::TRUE;
      default: break;
    }
  }
  return CNvfDialog::OnCommand(w, l);
}

// The object came from new and no one else frees it, so nothing may touch its members once
// DestroyWindow has returned.
void CEndCheckDlg::PostNcDestroy() { delete this; }

bool OpenEndCheckDialog(ui::CWnd* parent, CEndCheckDlg** slot, int end_kind, CDataInterface* bridge,
                        std::int32_t printer) {
  return ShowModeless(new (std::nothrow) CEndCheckDlg(parent, slot, end_kind, bridge, printer), slot, 107, parent);
}

}  // namespace devicepicker
