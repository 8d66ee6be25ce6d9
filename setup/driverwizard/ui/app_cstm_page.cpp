/*
 * Shows one application entry's install choice and folder, and carries the user's answers back
 * into that entry. OnInitDialog fills and lays out the controls, OnSetActive refreshes them and
 * turns the page away when the selected printer does not list the application, OnKillActive checks
 * and stores the folder, and OnOK settles the install flag. Two sets of flags work together:
 * page_flags_ holds the box's state while the sheet is open, and the entry's own flags receive it
 * only in OnOK. The entry is looked up by index on each use, and it can be missing.
 */
#include "setup/driverwizard/ui/app_cstm_page.h"

#include <algorithm>

#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/browse_folder.h"
#include "platform/ui/dialogs/drives.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/common/ptr_array_ex.h"
#include "setup/driverwizard/common/window_functions.h"
#include "setup/driverwizard/install/application.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/ui/prp_sheet_ex.h"

namespace ui = zel::ui;

namespace driverwizard {
namespace {

constexpr char kClass[] = "CAppCstmPage";

// A missing list holds nothing, and an answer of 0 from FindString counts as not found.
bool ListHolds(const std::unique_ptr<CPtrArrayEx>& list, std::u16string_view name) {
  return list != nullptr && list->FindString(name, true) != 0;
}

// Drops every ampersand, a doubled one included: "&Folder:" becomes "Folder:".
std::u16string WithoutMnemonics(std::u16string text) {
  text.erase(std::remove(text.begin(), text.end(), u'&'), text.end());
  return text;
}

// GetWindowRect answers in screen coordinates, while controls are placed in the parent's client
// coordinates, so both corners are converted.
ui::RECT RectIn(ui::HWND parent, ui::HWND control) {
  ui::RECT r{};
  ui::GetWindowRect(control, &r);
  ui::POINT a{r.left, r.top}, b{r.right, r.bottom};
  ui::ScreenToClient(parent, &a);
  ui::ScreenToClient(parent, &b);
  return ui::RECT{a.x, a.y, b.x, b.y};
}

// Preselects the folder typed on the page (data: its text, or 0).
int BrowseCallback(ui::HWND dialog, ui::UINT msg, ui::LPARAM, ui::LPARAM data) {
  // The selection can be set only once the dialog reports itself ready; TRUE says that data is a
  // path string and not an item list.
  if (msg == ui::BFFM_INITIALIZED && data != 0) ui::SendMessageW(dialog, ui::BFFM_SETSELECTIONW, ui::TRUE, data);
  return 0;
}

}  // namespace

CAppCstmPage::CAppCstmPage(const UiContext& ctx, ui::HINSTANCE instance, int app_index)
    : CPropertyPage(kAppCstmPageTemplate, instance), ctx_(ctx), app_index_(app_index) {
  m_psp.dwFlags &= ~ui::PSP_HASHELP;
  // The box starts from the entry's install flag; OnInitDialog reads this copy.
  if (const CApplication* e = Entry(); e != nullptr && (e->flags & kAppInstall)) page_flags_ |= kAppPageInstall;
}

// Gives null without options or with an index outside the list, so callers have to test the
// answer. The options keep ownership.
CApplication* CAppCstmPage::Entry() const {
  if (ctx_.options == nullptr || app_index_ < 0 ||
      static_cast<std::size_t>(app_index_) >= ctx_.options->applications.size())
    return nullptr;
  return ctx_.options->applications[static_cast<std::size_t>(app_index_)].get();
}

// Asks the control itself, so it is of use only while the page's window exists.
bool CAppCstmPage::Checked() const {
  return ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdAppInstall), ui::BM_GETCHECK, 0, 0) == ui::BST_CHECKED;
}

CPrinter* CAppCstmPage::GetSpecificModel() const {
  if (ctx_.options == nullptr) return nullptr;
  for (const auto& p : ctx_.options->printers)
    if (p->flags & kPrnSelected) return p.get();
  return nullptr;
}

// Needs ctx_.options. The callers get here only after Entry() found an entry, which implies that
// the options are there. The sheet is the owner where there is one, so the box belongs to the
// whole sheet and not just to this page.
int CAppCstmPage::Message(std::uint16_t number, unsigned type, const char16_t* text1) {
  ui::CWnd* sheet = GetParent();
  return ctx_.options->MessageById(number, type, sheet ? sheet->m_hWnd : m_hWnd, text1, nullptr);
}

ui::BOOL CAppCstmPage::OnInitDialog() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnInitDialog");
  CPropertyPage::OnInitDialog();
  CApplication* e = Entry();
  const std::u16string title = e != nullptr ? e->display_name : std::u16string();
  // The title travels as a bare pointer; SendMessage returns only after the sheet has handled it,
  // so the local string lives long enough.
  if (ui::CWnd* sheet = GetParent())
    sheet->SendMessage(kMsgChangePageTitle, reinterpret_cast<ui::WPARAM>(this),
                       title.empty() ? 0 : reinterpret_cast<ui::LPARAM>(title.c_str()));
  ui::HWND box = ui::GetDlgItem(m_hWnd, kIdAppInstall), label = ui::GetDlgItem(m_hWnd, kIdAppFolderLabel);
  ui::HWND edit = ui::GetDlgItem(m_hWnd, kIdAppFolder), browse = ui::GetDlgItem(m_hWnd, kIdAppBrowse);
  ui::HWND group = ui::GetDlgItem(m_hWnd, kIdAppGroup), text = ui::GetDlgItem(m_hWnd, kIdAppExplanation);
  ui::SetWindowTextW(box, UiMessage(ctx_, 540).c_str());
  // Kept with its mnemonic, because EnableDirTextBox takes the mnemonic off the control and later
  // has to put it back.
  label_ = UiMessage(ctx_, 541);
  ui::SetWindowTextW(label, label_.c_str());
  ui::SetWindowTextW(browse, UiMessage(ctx_, 502).c_str());
  ui::SetWindowTextW(group, UiMessage(ctx_, 503).c_str());
  folder_.SubclassDlgItem(kIdAppFolder, this);
  // 259 characters and the terminator fill a path buffer of 260, the size the folder browser below
  // uses too.
  ui::SendMessageW(edit, ui::EM_LIMITTEXT, 259, 0);
  const LayoutMetrics none;
  // Without metrics in the context the defaults of the local object serve; it lives as long as
  // this reference.
  const LayoutMetrics& metrics = ctx_.metrics != nullptr ? *ctx_.metrics : none;
  const int ex = ui::GetSystemMetrics(ui::SM_CXEDGE), ey = ui::GetSystemMetrics(ui::SM_CYEDGE);
  const int mx = ex + 8, my = ey + 8;
  ui::RECT c{};
  GetClientRect(&c);
  ui::SIZE s{};
  GetControlSize(box, &s, metrics);
  MoveWindowToRect(ui::RECT{mx, my, mx + s.cx, my + s.cy}, box, ui::SWP_NOZORDER, false);
  ui::SendMessageW(box, ui::BM_SETCHECK, (page_flags_ & kAppPageInstall) ? ui::BST_CHECKED : ui::BST_UNCHECKED, 0);
  // Each row is placed from the rectangle the previous control really got, read back after the
  // move. With the box ending at 30, the label starts at 46.
  const ui::RECT br = RectIn(m_hWnd, box);
  GetControlSize(label, &s, metrics);
  const ui::RECT lr{mx, br.bottom + 16, mx + s.cx, br.bottom + 16 + s.cy};
  MoveWindowToRect(lr, label, ui::SWP_NOZORDER, false);
  // The edit takes what is left of the row, from 8 beyond the label to the right margin, and is
  // one line high.
  MoveWindowToRect(ui::RECT{lr.right + 8, lr.top, c.right - mx, lr.top + GetLinesHeight(edit, 1)}, edit,
                   ui::SWP_NOZORDER, true);
  ui::SetWindowTextW(edit, e != nullptr ? e->install_folder.c_str() : u"");
  const ui::RECT er = RectIn(m_hWnd, edit);
  GetControlSize(browse, &s, metrics);
  // Aligned to the right: in a client area 400 wide, a button of 75 runs from 293 to 368.
  const ui::RECT bt{c.right - 32 - s.cx, er.bottom + 16, c.right - 32, er.bottom + 16 + s.cy};
  MoveWindowToRect(bt, browse, ui::SWP_NOZORDER, false);
  // Three lines of text and 32 more: the text starts 16 below the frame's top, which leaves 16
  // under it.
  const ui::RECT gr{mx, bt.bottom + 16, c.right - mx, bt.bottom + 16 + GetLinesHeight(text, 3) + 32};
  MoveWindowToRect(gr, group, ui::SWP_NOZORDER, false);
  MoveWindowToRect(ui::RECT{ex + 20, gr.top + 16, c.right - (ex + 20), gr.top + 16 + GetLinesHeight(text, 3)}, text,
                   ui::SWP_NOZORDER, false);
  ui::SetWindowTextW(text, e != nullptr ? e->explanation.c_str() : u"");
  // Has to come after the box is set and label_ is loaded, since it reads both.
  EnableDirTextBox();
  return ui::TRUE;
}

void CAppCstmPage::EnableDirTextBox() {
  const CApplication* e = Entry();
  // The folder can be edited only when there is an entry, its folder is not fixed and the box is
  // checked.
  const bool editable = e != nullptr && !(e->flags & kAppFolderFixed) && Checked();
  ui::EnableWindow(ui::GetDlgItem(m_hWnd, kIdAppFolder), editable);
  ui::EnableWindow(ui::GetDlgItem(m_hWnd, kIdAppBrowse), editable);
  // A disabled folder leaves its label without a mnemonic.
  ui::SetWindowTextW(ui::GetDlgItem(m_hWnd, kIdAppFolderLabel),
                     (editable ? label_ : WithoutMnemonics(label_)).c_str());
}

ui::BOOL CAppCstmPage::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  // The low word names the control and the high word its notification; what is not handled here
  // goes on to the base class.
  const ui::WORD id = ui::LOWORD(static_cast<std::uintptr_t>(w));
  const ui::WORD code = ui::HIWORD(static_cast<std::uintptr_t>(w));
  if (id == kIdAppInstall && code == ui::BN_CLICKED) {
    OnBnClickedChkInstall();
    return ui::TRUE;
  }
  if (id == kIdAppBrowse && code == ui::BN_CLICKED) {
    OnBnClickedCmdBrowse();
    return ui::TRUE;
  }
  return CPropertyPage::OnCommand(w, l);
}

void CAppCstmPage::OnBnClickedChkInstall() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnBnClickedChkInstall");
  // From the first click on the box counts as the user's decision, even if a second click restores
  // the old state. OnSetActive and OnOK both depend on this flag.
  if (CApplication* e = Entry()) e->flags |= kAppUserChoice;
  EnableDirTextBox();
}

void CAppCstmPage::OnBnClickedCmdBrowse() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnBnClickedCmdBrowse");
  ui::HWND edit = ui::GetDlgItem(m_hWnd, kIdAppFolder);
  // The dialog gets only a pointer to this text, so the string has to outlive the call below.
  const std::u16string typed = ui::GetWindowTextString(edit);
  const std::u16string title = UiMessage(ctx_, 542);
  char16_t name[260] = {};
  ui::BROWSEINFOW bi;
  bi.hwndOwner = m_hWnd;
  bi.pszDisplayName = name;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = ui::BIF_RETURNONLYFSDIRS | ui::BIF_RETURNFSANCESTORS | ui::BIF_NEWDIALOGSTYLE | ui::BIF_NOTRANSLATETARGETS;
  bi.lpfn = BrowseCallback;
  bi.lParam = typed.empty() ? 0 : reinterpret_cast<ui::LPARAM>(typed.c_str());
  ui::LPITEMIDLIST chosen = ui::SHBrowseForFolderW(&bi);
  // A cancelled dialog leaves the typed folder alone.
  if (chosen == nullptr) return;
  char16_t path[260] = {};
  // An item without a file system path changes nothing, but its list still has to be freed below.
  if (ui::SHGetPathFromIDListW(chosen, path)) {
    ui::SetWindowTextW(edit, path);
    ui::SetFocus(edit);
  }
  ui::ILFree(chosen);
}

ui::BOOL CAppCstmPage::OnSetActive() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnSetActive");
  // Once OK or Cancel has run, activating the page must not refresh it or bring up messages again.
  if (page_flags_ & kAppPageClosed) return ui::TRUE;
  CApplication* e = Entry();
  if (e == nullptr) return ui::TRUE;
  const CPrinter* model = GetSpecificModel();
  if (model != nullptr && ListHolds(model->driver_apps, e->key_name)) {
    // A user's decision is read from page_flags_, as the entry's flag does not change before OnOK.
    // If the entry says install and the user clears the box and leaves, the entry still says
    // install, yet the box comes back cleared.
    const bool on = (e->flags & kAppUserChoice) ? (page_flags_ & kAppPageInstall) != 0 : (e->flags & kAppInstall) != 0;
    ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdAppInstall), ui::BM_SETCHECK, on ? ui::BST_CHECKED : ui::BST_UNCHECKED,
                     0);
    EnableDirTextBox();
    ui::SetWindowTextW(ui::GetDlgItem(m_hWnd, kIdAppFolder), e->install_folder.c_str());
    page_flags_ &= static_cast<std::uint16_t>(~kAppPageHidden);
    return ui::TRUE;
  }
  // Lets OnKillActive pass without checking or storing anything for a page that does not apply.
  page_flags_ |= kAppPageHidden;
  std::u16string models;
  int count = 0;
  for (const auto& p : ctx_.options->printers) {
    // Gathers the script's printers that do list the application, joined as "A,B"; their count
    // picks the message for one or for several, and with none no message appears.
    if (!(p->flags & kPrnScript) || !ListHolds(p->driver_apps, e->key_name)) continue;
    if (count++ > 0) models += u",";
    models += p->driver_name;
  }
  if (count > 0) Message(count == 1 ? 557 : 558, ui::MB_ICONEXCLAMATION | ui::MB_OK, models.c_str());
  // Posted and not sent, so this activation is over before the sheet acts on it.
  if (ui::CWnd* sheet = GetParent()) sheet->PostMessage(kMsgShowIconPage, 0, 0);
  return ui::TRUE;
}

bool CAppCstmPage::CheckFolder(const std::u16string& folder) {
  constexpr unsigned kStop = ui::MB_ICONEXCLAMATION | ui::MB_OK;
  constexpr unsigned kAsk = ui::MB_ICONEXCLAMATION | ui::MB_YESNO;
  if (folder.empty()) {
    Message(550, kStop);
    return false;
  }
  // The drive a folder lies on; here a drive is the mount point, which
  // also answers for a folder not made yet.
  const bool unc = IsUncPath(folder) != 0;
  std::u16string used = folder;
  ui::UINT type = unc ? ui::DRIVE_NO_ROOT_DIR : ui::GetDriveTypeW(folder.c_str());
  if (type == ui::DRIVE_NO_ROOT_DIR && !unc) {
    std::u16string drive;
    if (GetLocalDrive(folder, &drive)) {
      used = drive;
      type = ui::GetDriveTypeW(drive.c_str());
    }
  }
  // A failed query counts as no free space, so a volume that cannot be read is refused like a full
  // one.
  auto free_of = [](const std::u16string& path) {
    char16_t volume[1024] = {};
    const std::u16string where = ui::GetVolumePathNameW(path.c_str(), volume, 1024) ? std::u16string(volume) : path;
    std::uint64_t free = 0;
    return ui::GetDiskFreeSpaceExW(where.c_str(), &free, nullptr, nullptr) ? free : 0;
  };
  // With space left the user decides, and only Yes takes the folder; without space there is just a
  // message and a refusal.
  auto removable_or_remote = [&](std::uint16_t ask, std::uint16_t none) {
    if (free_of(used) > 0) return Message(ask, kAsk) == ui::IDYES;
    Message(none, kStop);
    return false;
  };
  if (!unc) {
    switch (type) {
      // Accepted at once, without a look at the free space.
      case ui::DRIVE_FIXED: return true;
      case ui::DRIVE_REMOVABLE: return removable_or_remote(555, 552);
      case ui::DRIVE_REMOTE: return removable_or_remote(556, 553);
      case ui::DRIVE_CDROM: Message(554, kStop); return false;
      // Any other type, such as an unknown drive or one not found, falls through to message 551 at
      // the end.
      default: break;
    }
  }
  if (unc) {
    std::uint64_t free = 0;
    if (ui::GetDiskFreeSpaceExW(folder.c_str(), &free, nullptr, nullptr) && free > 0)
      return Message(556, kAsk) == ui::IDYES;
    Message(553, kStop);
    return false;
  }
  Message(551, kStop);
  return false;
}

ui::BOOL CAppCstmPage::OnKillActive() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnKillActive");
  CApplication* e = Entry();
  if ((page_flags_ & kAppPageHidden) || e == nullptr) return ui::TRUE;
  char16_t buffer[261] = {};
  ui::GetWindowTextW(ui::GetDlgItem(m_hWnd, kIdAppFolder), buffer, 261);
  const std::u16string folder(buffer);
  const bool on = Checked();
  // The folder is checked only if it will be used and the user could change it. Returning FALSE
  // keeps the page active, with the focus in the folder to be corrected.
  if (!(e->flags & kAppFolderFixed) && on && !CheckFolder(folder)) {
    ui::SetFocus(ui::GetDlgItem(m_hWnd, kIdAppFolder));
    return ui::FALSE;
  }
  // Stored even when the box is not checked, so OnSetActive can show the same text again.
  e->install_folder = folder;
  // Only the page's copy changes here; the entry's install flag waits for OnOK.
  if (on) page_flags_ |= kAppPageInstall;
  else page_flags_ &= static_cast<std::uint16_t>(~kAppPageInstall);
  return ui::TRUE;
}

void CAppCstmPage::OnOK() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnOK");
  page_flags_ |= kAppPageClosed;
  CApplication* e = Entry();
  // Without a click on the box the entry keeps the install flag it came with.
  if (e != nullptr && (e->flags & kAppUserChoice)) {
    if (Checked()) e->flags |= kAppInstall;
    else e->flags &= static_cast<std::uint16_t>(~kAppInstall);
  }
}

void CAppCstmPage::OnCancel() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnCancel");
  // Only closes the page; a changed box is not carried into the entry's install flag.
  page_flags_ |= kAppPageClosed;
}

}  // namespace driverwizard
