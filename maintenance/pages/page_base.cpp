/*
 * Carries the shared mechanics of the maintenance pages. A derived constructor fills the control
 * tables, and OnInitDialog, PreApplyResources and OnNotify then work from them. Orders reach the
 * printer through the bridge's function pointers, with the page's single m_OrderContext prepared
 * first and handed over by address. LockWindow and ReleaseWindow are the pair that closes and
 * reopens the maintenance window around such work. Helpers that set, show or enable a control look
 * it up by ID at each call and pass over an absent one.
 */
#include "maintenance/pages/page_base.h"

#include <chrono>
#include <new>
#include <thread>

#include "common/module_path.h"
#include "maintenance/uikit/ex_message_box.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/dialogs/shell_open.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace carepanel {

namespace ui = zel::ui;

CMaintenanceOrderPage::CMaintenanceOrderPage(const PageArguments& a, ui::UINT template_id)
    : CMaintenancePage(template_id, reinterpret_cast<ui::CWnd*>(a.window)),
      m_pUserLevel(a.user_level),
      m_pBridge(a.bridge),
      m_nPrinterID(a.printer),
      m_pWindow(a.window),
      m_pMediaInfo(a.media) {
  m_nModeFlag = a.flag;
}

CMaintenanceOrderPage::~CMaintenanceOrderPage() {
  // Both handles stay null unless MakeResultFonts ran. They are copies made for the page, so the
  // control's original font is not touched here.
  if (m_hNormalFont) ui::DeleteObject(m_hNormalFont);
  if (m_hBoldFont) ui::DeleteObject(m_hBoldFont);
}

ui::BOOL CMaintenanceOrderPage::OnInitDialog() {
  // Members are subclassed first so that FromHandlePermanent finds them in the loop below, which
  // then skips a control listed in both tables instead of wrapping it twice.
  for (const auto& [id, member] : m_OwnMembers)
    if (ui::CWnd* item = GetDlgItem(id); item && !ui::CWnd::FromHandlePermanent(item->m_hWnd))
      member->SubclassWindow(item->m_hWnd);
  // The toolkit dresses only its own controls: made before the base runs.
  for (const PageControl& c : m_Controls) {
    ui::CWnd* item = GetDlgItem(c.id);
    if (!item || ui::CWnd::FromHandlePermanent(item->m_hWnd)) continue;
    std::unique_ptr<ui::CWnd> control;
    switch (c.kind) {
      case ControlKind::Button: control.reset(new (std::nothrow) zel::uikit::CNvfButton); break;
      case ControlKind::Text: control.reset(new (std::nothrow) zel::uikit::CExNvfText); break;
      case ControlKind::Picture: control.reset(new (std::nothrow) zel::uikit::CNvfPicture); break;
      case ControlKind::Combo: control.reset(new (std::nothrow) zel::uikit::CNvfComboBox); break;
      case ControlKind::Plain: break;
    }
    // A Plain entry or a failed allocation ends here, and the template's control keeps working
    // without a wrapper.
    if (!control) continue;
    control->SubclassWindow(item->m_hWnd);
    // Moving the unique_ptr leaves the wrapper at the same address, so the window handle still
    // maps to it. The page owns it until the page itself is destroyed.
    m_OwnedControls.push_back(std::move(control));
  }
  return CNvfDialog::OnInitDialog();
}

void CMaintenanceOrderPage::PreApplyResources() {
  // The key itself becomes the window text, not the string found under it. A control with a null
  // key keeps its template text.
  SetWindowText(m_pPageKey);
  for (const PageControl& c : m_Controls) {
    if (!c.key) continue;
    if (ui::CWnd* item = GetDlgItem(c.id)) item->SetWindowText(c.key);
  }
}

ui::BOOL CMaintenanceOrderPage::PreTranslateMessage(ui::MSG* msg) {
  // The test looks at the key state, not at the key in the message, so with the filter on another
  // key pressed during Escape is swallowed too, and so is Escape's own key-down, which then cannot
  // cancel the dialog.
  if (m_bEscapeFilter && msg && msg->message == ui::WM_KEYDOWN && (ui::GetKeyState(ui::VK_ESCAPE) & 0x8000))
    return ui::TRUE;
  return CNvfDialog::PreTranslateMessage(msg);
}

ui::BOOL CMaintenanceOrderPage::OnNotify(ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  if (const auto* hdr = reinterpret_cast<const ui::NMHDR*>(l)) {
    for (ui::CSpinButtonCtrl* s : m_Spins) {
      if (!s->m_hWnd || hdr->hwndFrom != s->m_hWnd) continue;
      // A spin control notifies its parent, which is the page, so the edit beside it would not
      // learn of the step without this forwarding. The page's own handling still follows.
      const auto buddy = reinterpret_cast<ui::HWND>(s->SendMessage(ui::UDM_GETBUDDY, 0, 0));
      if (buddy) ui::SendMessageW(buddy, ui::WM_NOTIFY, w, l);
    }
  }
  return CNvfDialog::OnNotify(w, l, result);
}

void CMaintenanceOrderPage::SetUpSecondsEdit(zel::uikit::CIntEditSpinAdapt& edit, ui::CSpinButtonCtrl& spin,
                                             int minimum, int maximum) {
  SetUpIntEdit(edit, spin, minimum, maximum, 10);
}

void CMaintenanceOrderPage::SetUpIntEdit(zel::uikit::CIntEditSpinAdapt& edit, ui::CSpinButtonCtrl& spin, int minimum,
                                         int maximum, int value) {
  zel::uikit::CenterEditTextVertically(edit.m_hWnd);
  // A spin member not yet bound to a window has a null handle and gets no buddy, though the edit
  // still keeps a pointer to it. The spin object must therefore live as long as the edit uses it.
  if (spin.m_hWnd) spin.SendMessage(ui::UDM_SETBUDDY, reinterpret_cast<ui::WPARAM>(edit.m_hWnd), 0);
  edit.spin = &spin;
  edit.commit_delay = 5000;
  edit.SetRange(minimum, maximum);
  edit.SetValue(value);
  edit.SetText(zel::ToUtf16(std::to_string(value)));
}

bool CMaintenanceOrderPage::IsConnected() const {
  // A missing bridge or entry point counts as not connected, and so does an answer other than
  // exactly 1.
  return m_pBridge && m_pBridge->m_pfnZEL_ClientIsConnected &&
         m_pBridge->m_pfnZEL_ClientIsConnected(static_cast<std::uint32_t>(m_nPrinterID)) == 1;
}

std::int32_t CMaintenanceOrderPage::PrinterState() const {
  // With no way to ask, the answer is 0, the same value that IsPrinterReady takes as not ready.
  if (!m_pBridge || !m_pBridge->m_pfnZEL_ClientGetPrinterState) return 0;
  return m_pBridge->m_pfnZEL_ClientGetPrinterState(static_cast<std::uint32_t>(m_nPrinterID));
}

bool CMaintenanceOrderPage::IsPrinterReady() const { return IsConnected() && PrinterState() != 0; }

bool CMaintenanceOrderPage::ServiceLevel() const {
  // The level is read through the pointer at each call, so a change of user level takes effect
  // without rebuilding the page. A null pointer counts as level 0, which is not a service level.
  const int level = m_pUserLevel ? *m_pUserLevel : 0;
  return level == 3 || level == 93;
}

void CMaintenanceOrderPage::LockWindow(bool back_first) {
  if (!m_pWindow) return;
  const auto back = [this] {
    // While the window holds its own lock, the page leaves the Back button alone. Otherwise it
    // also clears the pending mark that an earlier ReleaseWindow may have set.
    if (m_pWindow->m_bOwnLock) return;
    m_pWindow->m_BackButton.EnableWindow(ui::FALSE);
    m_pWindow->m_bBackReenablePending = 0;
  };
  if (back_first) back();
  m_pWindow->ScheduleRefresh(0, false);
  if (!back_first) back();
}

void CMaintenanceOrderPage::ReleaseWindow(int delay_ms) {
  if (!m_pWindow) return;
  // The Back button is not enabled here: the timer and the pending mark leave that to the window.
  // delay_ms applies to the refresh alone, so a release with 3000 does not hold the timer back by
  // three seconds.
  if (!m_pWindow->m_bOwnLock) {
    m_pWindow->SetTimer(2, 1);
    m_pWindow->m_bBackReenablePending = 1;
  }
  m_pWindow->ScheduleRefresh(delay_ms, true);
}

// The page has one context, so preparing an order overwrites the result and reply fields of the
// one before. Read those before preparing the next order.
void CMaintenanceOrderPage::PrepareOrder(std::int32_t maintenance_id) {
  m_OrderContext.hReplyWindow = m_hWnd;
  m_OrderContext.nMessageParam = maintenance_id;
  m_OrderContext.nResult = kNoResult;
  m_OrderContext.pOwner = m_pBridge;
  m_OrderContext.nReplySize = 0;
  m_OrderContext.pReplyData = nullptr;
}

int CMaintenanceOrderPage::OrderWithoutData(std::int32_t maintenance_id) {
  // The context is prepared even when the order cannot be sent, so nResult then holds -1999 just
  // like the return value. On a sent order the callback receives the context's address, so the
  // page must outlive the completion.
  PrepareOrder(maintenance_id);
  if (!m_pBridge || !m_pBridge->m_pfnZEL_ClientOrderMaintenance) return kNoResult;
  return m_pBridge->m_pfnZEL_ClientOrderMaintenance(static_cast<std::uint32_t>(m_nPrinterID),
                                                    static_cast<std::uint32_t>(maintenance_id), nullptr,
                                                    &CDataInterface::CallbackMaintenanceData,
                                                    &m_OrderContext);
}

std::u16string CMaintenanceOrderPage::String(const char16_t* key) const {
  // Without a bridge the key itself is returned, so a message box still shows something that can
  // be traced.
  return m_pBridge ? m_pBridge->GetCommonString(key) : std::u16string(key);
}

int CMaintenanceOrderPage::ShowText(const std::u16string& text, ui::UINT type) {
  const std::u16string caption = String(u"AppTitle");
  // With no maintenance window the page owns the box, whatever m_bBoxesOnPage says.
  ui::CWnd* owner = m_bBoxesOnPage || !m_pWindow ? static_cast<ui::CWnd*>(this) : m_pWindow;
  zel::uikit::CExMessageBox box(owner);
  return box.Show(text, type, caption.c_str());
}

int CMaintenanceOrderPage::ShowMessage(const char16_t* key, ui::UINT type) { return ShowText(String(key), type); }

void CMaintenanceOrderPage::ShowHelp(const char16_t* topic) {
  const std::u16string file = GetHelpFilePath(m_pBridge, ServiceLevel());
  if (file.empty()) return;
  // Names a topic inside the compiled help file: "M0482.htm" becomes the file's path followed by
  // "::html/M0482.htm". The desktop is the owner, so the help window is not tied to the page.
  const std::u16string path = file + u"::html/" + topic;
  ui::HtmlHelpW(ui::GetDesktopWindow(), path.c_str(), ui::HH_DISPLAY_TOPIC, 0);
}

bool CMaintenanceOrderPage::GiveAIDPermissionBack(const char* method, const char* error_text, bool show_messages) {
  int rc = kNoResult;
  // The client finishes the order before (the pattern print) in its own
  // time: wait for it, but not for ever.
  for (int attempt = 0; attempt < 50; ++attempt) {
    // Only the busy code is retried; success, another error or a missing bridge ends the loop at
    // once. If the client stays busy, 50 waits of 100 ms hold the calling thread for about 5 s,
    // plus the time of the calls.
    rc = m_pBridge ? m_pBridge->SetAIDPermission(m_nPrinterID, 1) : kNoResult;
    if (rc != kClientBusy) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (rc == 0) return true;
  ZEL_TRACE_MSG(method, "%s : code = %d", error_text, rc);
  if (!show_messages) return false;
  // Other codes, among them -1999 for a missing bridge, are only traced and show no box.
  if (rc == kLockedByOther)
    ShowMessage(u"Msg0084");
  else if (rc == kClientBusy)
    ShowMessage(u"Msg0029");
  return false;
}

void CMaintenanceOrderPage::SetSettingsChanged(bool changed) {
  if (m_pWindow) m_pWindow->m_bSettingsChanged = changed ? 1 : 0;
}

void CMaintenanceOrderPage::SetRefreshAllowed(bool allowed) {
  if (m_pWindow) m_pWindow->m_bRefreshAllowed = allowed ? 1 : 0;
}

void CMaintenanceOrderPage::SetItemText(int id, const std::u16string& text) {
  if (ui::CWnd* c = GetDlgItem(id)) zel::uikit::SetTextIfChanged(c->m_hWnd, text.c_str());
}

void CMaintenanceOrderPage::ShowItem(int id, bool show) {
  if (ui::CWnd* c = GetDlgItem(id)) c->ShowWindow(show ? ui::SW_SHOW : ui::SW_HIDE);
}

void CMaintenanceOrderPage::EnableItem(int id, bool enable) {
  if (ui::CWnd* c = GetDlgItem(id)) c->EnableWindow(enable ? ui::TRUE : ui::FALSE);
}

bool CMaintenanceOrderPage::IsItemEnabled(int id) const {
  ui::CWnd* c = GetDlgItem(id);
  return c && c->IsWindowEnabled();
}

bool CMaintenanceOrderPage::IsChecked(int id) const { return IsDlgButtonChecked(id) == ui::BST_CHECKED; }

void CMaintenanceOrderPage::SetChecked(int id, bool checked) {
  CheckDlgButton(id, checked ? ui::BST_CHECKED : ui::BST_UNCHECKED);
}

void CMaintenanceOrderPage::SetProgress(int id, int position) {
  if (ui::CWnd* c = GetDlgItem(id)) c->SendMessage(ui::PBM_SETPOS, static_cast<ui::WPARAM>(position), 0);
}

std::u16string CMaintenanceOrderPage::ImageFolder() {
  char16_t folder[kZELPathChars] = {};
  // A failure gives an empty string, so test for it before appending a file name, which would
  // otherwise become a path without its folder.
  if (ZELUtilGetModulePath(ZELSide_Operator, 14, 1, folder) != 0) return {};
  return zel::U16Field(folder, kZELPathChars);
}

zel::uikit::CNvfPicture* CMaintenanceOrderPage::Picture(int id) {
  ui::CWnd* c = GetDlgItem(id);
  // The skinned object is found through the permanent handle map, so this works only once
  // OnInitDialog has wrapped the control. A control of another kind fails the cast and gives null.
  // Text works the same way.
  return c ? dynamic_cast<zel::uikit::CNvfPicture*>(ui::CWnd::FromHandlePermanent(c->m_hWnd)) : nullptr;
}

zel::uikit::CExNvfText* CMaintenanceOrderPage::Text(int id) {
  ui::CWnd* c = GetDlgItem(id);
  return c ? dynamic_cast<zel::uikit::CExNvfText*>(ui::CWnd::FromHandlePermanent(c->m_hWnd)) : nullptr;
}

void CMaintenanceOrderPage::MakeResultFonts(int id) {
  ui::CWnd* c = GetDlgItem(id);
  auto font = c ? reinterpret_cast<ui::HFONT>(c->SendMessage(ui::WM_GETFONT, 0, 0)) : nullptr;
  ui::LOGFONTW log{};
  // WM_GETFONT returns null for a control that uses the system font, so the default GUI font then
  // supplies the face and size.
  if (!font || ui::GetObjectW(font, sizeof log, &log) == 0)
    ui::GetObjectW(ui::GetStockObject(ui::DEFAULT_GUI_FONT), sizeof log, &log);
  log.lfWeight = 400;
  // Both handles are overwritten here but freed only in the destructor, so one call per page is
  // the rule.
  m_hNormalFont = ui::CreateFontIndirectW(&log);
  log.lfWeight = 700;
  m_hBoldFont = ui::CreateFontIndirectW(&log);
}

void CMaintenanceOrderPage::SetResultText(int id, const std::u16string& text, bool bold, ui::COLORREF color) {
  ui::CWnd* c = GetDlgItem(id);
  if (!c) return;
  // Before MakeResultFonts has run the handle is null and the control keeps its present font.
  if (ui::HFONT font = bold ? m_hBoldFont : m_hNormalFont)
    c->SendMessage(ui::WM_SETFONT, reinterpret_cast<ui::WPARAM>(font), ui::TRUE);
  if (zel::uikit::CExNvfText* t = Text(id)) t->text_color.Set(color);
  zel::uikit::SetTextIfChanged(c->m_hWnd, text.c_str());
  // A new colour with an unchanged text still needs a repaint, which the text update alone may not
  // cause.
  c->Invalidate(ui::TRUE);
}

bool CMaintenanceOrderPage::LoadPicture(int id, const std::u16string& path, const char* method) {
  try {
    zel::uikit::CNvfPicture* picture = Picture(id);
    // A missing picture control takes the same path as a SetImage that throws: one trace and
    // false, with no exception reaching the caller.
    if (!picture) throw 0;
    picture->SetImage(path);
    picture->Invalidate(ui::TRUE);
    return true;
  } catch (...) {
    ZEL_TRACE_MSG(method, "Image Bmp not found");
    return false;
  }
}

}  // namespace carepanel
