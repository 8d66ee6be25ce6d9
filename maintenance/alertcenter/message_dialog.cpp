/*
 * Shows a printer's events in topmost windows and sends the operator's button back as a reply. An
 * event enters through AddEvent on whichever thread delivers it. It is stored in m_Messages first,
 * and then OnWindowThread moves the drawing to the thread that owns the window. There the newest
 * record is picked and UpdateView fills the controls through virtual steps, which the two ink
 * windows override to suit their smaller sets of controls. m_nCurrentIndex and m_nCurrentCode name
 * the entry on screen, so they are set before a view is drawn, and OnAnswer uses the code to find
 * the event being answered.
 */
#include "maintenance/alertcenter/message_dialog.h"

#include <cstdio>
#include <cstring>

#include "common/errors.h"
#include "common/nation_info.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/classlib/gdi_wrappers.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"
#include "platform/user_locale.h"

namespace alertcenter {

namespace ui = zel::ui;
using namespace zel;

namespace {

// Work that a notification thread hands to the window's thread.
constexpr ui::UINT UM_RUN_ON_WINDOW = ui::WM_APP + 0x60;
enum : int { kShowNewest = 1, kRefreshAfterRemoval = 2 };

constexpr std::u16string_view kNotRead = u"ERR_GET";
constexpr int kVkF4 = 0x73;
// The position in this array is also the entry number in the table's "CARTRIDGE" section, so the
// order matters and is not the order of the bits.
constexpr std::uint32_t kCartridgeMasks[6] = {8, 1, 32, 16, 2, 4};

std::u16string Line(const char16_t* field) { return U16Field(field, 256); }

// The record's lines up to the message count, stopping before "ERR_GET".
std::vector<std::u16string> Lines(const ErrorRefInfo& record) {
  std::vector<std::u16string> lines;
  // At most three lines are read, whatever count the record gives. A line that could not be read
  // also ends the list, so later lines are dropped with it.
  for (int i = 0; i < record.nMessageCount && i < 3; ++i) {
    std::u16string line = Line(record.szMessage[i]);
    if (line == kNotRead) break;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::u16string Joined(const std::vector<std::u16string>& parts, std::u16string_view between) {
  std::u16string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) text += between;
    text += parts[i];
  }
  return text;
}

// Derived windows bind only some of the controls, so an unbound one is skipped here. Unchanged
// text is not written again.
void SetTextIfBound(ui::CWnd& control, const std::u16string& text) {
  if (control.m_hWnd && control.GetWindowText() != text) control.SetWindowText(text);
}

}  // namespace

int InkAlertLayoutOfArea(int area) {
  if (area == 4 || area == 5) return 2;
  if (area == 11) return 1;
  return 0;
}

// ---- CMessageDialog ----

CMessageDialog::CMessageDialog() : CMessageDialog(kMessageTemplate) {}

CMessageDialog::CMessageDialog(ui::UINT template_id)
    : CNvfDialog(kSkinFamily, template_id, nullptr), template_id_(template_id) {}

CMessageDialog::~CMessageDialog() {
  if (m_hWnd) DestroyWindow();
}

ui::BOOL CMessageDialog::CreateAlertWindow(ui::CWnd* parent) { return Create(template_id_, parent); }

void CMessageDialog::SetNames(const char16_t* name, const char16_t* identifier) {
  // Title reads both names under the same lock, so it cannot mix an old name with a new
  // identifier. The cuts at 63 and 15 characters leave room for the terminator.
  std::lock_guard lk(names_lock_);
  U16Copy(m_szPrinterName, 64, U16Field(name, 64).substr(0, 63));
  U16Copy(m_szPrinterID, 16, U16Field(identifier, 16).substr(0, 15));
}

std::u16string CMessageDialog::Title() const {
  auto* self = const_cast<CMessageDialog*>(this);
  std::lock_guard lk(self->names_lock_);
  return U16Field(m_szPrinterName, 64) + u" (" + U16Field(m_szPrinterID, 16) + u")";
}

void CMessageDialog::BindControls() {
  m_MessageBox.SubclassDlgItem(kIdMessageBox, this);
  for (int i = 0; i < 4; ++i) m_Answer[i].SubclassDlgItem(kIdAnswer1 + i, this);
  m_LeftArrow.SubclassDlgItem(kIdLeftArrow, this);
  m_RightArrow.SubclassDlgItem(kIdRightArrow, this);
  m_ImageBox.SubclassDlgItem(kIdImageBox, this);
  m_ErrorId.SubclassDlgItem(kIdErrorId, this);
  m_Counter.SubclassDlgItem(kIdCounter, this);
}

// These texts are keys, not wording for the operator. OnInitDialog later replaces the window's key
// with the title, and ShowButtons replaces those of the answers in use.
void CMessageDialog::PreApplyResources() {
  SetWindowText(u"MD_MessageLauncher");
  m_ImageBox.SetWindowText(u"MD_ImageBox");
  m_Counter.SetWindowText(u"MD_MessageCounter");
  m_ErrorId.SetWindowText(u"MD_ErrorID");
  m_MessageBox.SetWindowText(u"MD_MessageBox");
  for (int i = 0; i < 4; ++i) {
    char16_t key[32];
    U16Copy(key, 32, u"MD_ButtonAction" + ToUtf16(std::to_string(i + 1)));
    m_Answer[i].SetWindowText(key);
  }
  m_LeftArrow.SetWindowText(u"MD_ButtonLeftArrow");
  m_RightArrow.SetWindowText(u"MD_ButtonRightArrow");
}

ui::BOOL CMessageDialog::OnInitDialog() {
  // The controls must be bound before the base class runs its own initialisation. The title is set
  // only after it, so that it replaces the key text.
  BindControls();
  CNvfDialog::OnInitDialog();
  m_nCurrentIndex = 0;
  m_nCurrentCode = 0;
  m_pClient = AlertClient();
  SetWindowText(Title());
  // Only the size is kept here, so the window also moves to 0,0. The centring call below then
  // leaves the z-order alone, which keeps the window topmost.
  ui::SetWindowPos(m_hWnd, ui::HWND_TOPMOST(), 0, 0, 0, 0, ui::SWP_NOSIZE);
  // Centred on the screen (no alternate owner).
  ui::RECT r{};
  GetWindowRect(&r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // A 600 x 400 window on a 1920 x 1080 screen lands at 660, 340. A window larger than the screen
  // would give a negative position, which becomes 0 so that its top-left corner stays visible.
  const int x = (ui::GetSystemMetrics(ui::SM_CXSCREEN) - w) / 2, y = (ui::GetSystemMetrics(ui::SM_CYSCREEN) - h) / 2;
  SetWindowPos(nullptr, x > 0 ? x : 0, y > 0 ? y : 0, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
  ui::SetActiveWindow(m_hWnd);
  return ui::TRUE;
}

// The window is modeless, so it is destroyed directly rather than ended like a modal dialog.
void CMessageDialog::OnCancel() { DestroyWindow(); }

ui::BOOL CMessageDialog::PreTranslateMessage(ui::MSG* msg) {
  if (msg->message == ui::WM_KEYDOWN && msg->wParam == ui::VK_ESCAPE) return ui::TRUE;
  // Alt+F4 arrives as a system command while F4 is down. The command itself is not examined, so
  // any system command that passes here with F4 held is swallowed.
  if (msg->message == ui::WM_SYSCOMMAND && (ui::GetKeyState(kVkF4) & 0x8000)) return ui::TRUE;
  return CNvfDialog::PreTranslateMessage(msg);
}

ui::LRESULT CMessageDialog::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == UM_RUN_ON_WINDOW) {
    // This is the receiving end of the message sent by OnWindowThread. The second call finds the
    // threads equal and does the work.
    OnWindowThread(static_cast<int>(w));
    return 0;
  }
  return CNvfDialog::WindowProc(msg, w, l);
}

ui::BOOL CMessageDialog::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  // A high word of 0 is a button click. Identifiers 1001 to 1004 become positions 1 to 4, so 1003
  // is answer 3.
  if ((w >> 16) == 0) {
    const int id = static_cast<int>(w & 0xFFFF);
    if (id >= kIdAnswer1 && id <= kIdAnswer4) {
      OnAnswer(id - kIdAnswer1 + 1);
      return ui::TRUE;
    }
    if (id == kIdLeftArrow || id == kIdRightArrow) {
      OnPage(id);
      return ui::TRUE;
    }
  }
  return CNvfDialog::OnCommand(w, l);
}

void CMessageDialog::OnWindowThread(int what) {
  if (!m_hWnd) return;
  // The send blocks until the window's thread has finished the work, so that thread must be
  // handling messages. The caller must hold no lock that the drawing needs, such as the one in
  // m_Messages, or both threads would wait for each other.
  if (ui::GetWindowThreadProcessId(m_hWnd, nullptr) != ui::GetCurrentThreadId()) {
    SendMessage(UM_RUN_ON_WINDOW, static_cast<ui::WPARAM>(what), 0);
    return;
  }
  if (what == kShowNewest)
    ShowNewest();
  else
    RefreshAfterRemoval();
}

void CMessageDialog::UpdateView(const ErrorRefInfo& record) {
  ShowErrorId(record);
  ShowMessages(record);
  ShowButtons(record);
  ShowCounter(record, m_nCurrentIndex);
  UpdateArrows(record);
}

void CMessageDialog::ShowErrorId(const ErrorRefInfo& record) {
  SetTextIfBound(m_ErrorId, U16Field(record.szErrorID, 16));
}

void CMessageDialog::ShowMessages(const ErrorRefInfo& record) {
  std::u16string text;
  // Each line is followed by an empty one, the last line included.
  for (const auto& line : Lines(record)) text += line + u"\r\n\r\n";
  SetTextIfBound(m_MessageBox, text);
}

void CMessageDialog::ShowButtons(const ErrorRefInfo& record) {
  for (int i = 0; i < 4; ++i) {
    ui::CWnd& button = m_Answer[i];
    if (!button.m_hWnd) continue;
    if (i < record.nButtonCount) {
      SetTextIfBound(button, Line(record.szButtonString[i]));
      button.ShowWindow(ui::SW_SHOW);
      // With TRUE as the last argument, WM_NEXTDLGCTL takes a window handle and gives that control
      // the focus. The button is shown first, since a hidden one is no use as the focus.
      if (record.nDefaultButton == record.byButtonCode[i])
        SendMessage(ui::WM_NEXTDLGCTL, reinterpret_cast<ui::WPARAM>(button.m_hWnd), ui::TRUE);
    } else {
      button.ShowWindow(ui::SW_HIDE);
    }
  }
}

void CMessageDialog::ShowCounter(const ErrorRefInfo&, int index) {
  char text[32];
  // The index counts from 0 and the display from 1: index 2 of 5 events reads "3 / 5".
  std::snprintf(text, sizeof text, "%d / %d", index + 1, EventCount());
  SetTextIfBound(m_Counter, ToUtf16(text));
}

void CMessageDialog::UpdateArrows(const ErrorRefInfo&) {
  // With an empty list the index is 0 and the limit is -1, so both arrows are disabled.
  const int count = EventCount();
  if (m_LeftArrow.m_hWnd) m_LeftArrow.EnableWindow(m_nCurrentIndex > 0);
  if (m_RightArrow.m_hWnd) m_RightArrow.EnableWindow(m_nCurrentIndex < count - 1);
}

int CMessageDialog::AddEvent(const SZELEventInfo* event) {
  // The table is read on the calling thread and only the drawing is handed over. An event whose
  // code is already listed also returns 0 from Add, so it brings the window up again on the newest
  // entry without adding one.
  const int rc = m_Messages.Add(event);
  if (rc != ZELERROR_NO_ERROR) return rc;
  OnWindowThread(kShowNewest);
  return ZELERROR_NO_ERROR;
}

int CMessageDialog::ShowNewest() {
  ErrorRefInfo record{};
  int index = 0;
  const int rc = m_Messages.Last(&record, &index);
  if (rc != ZELERROR_NO_ERROR) return rc;
  m_nCurrentIndex = index;
  m_nCurrentCode = static_cast<std::uint32_t>(record.nErrorCode);
  UpdateView(record);
  SetWindowText(Title());
  ShowWindow(ui::SW_SHOW);
  BringToFront();
  return ZELERROR_NO_ERROR;
}

int CMessageDialog::RemoveEvent(const SZELEventInfo* event) {
  const int rc = m_Messages.Remove(event);
  if (rc != ZELERROR_NO_ERROR) return rc;
  // OnWindowThread does nothing without a window, so the refresh is called directly to keep the
  // current index and code in step with the list.
  if (m_hWnd)
    OnWindowThread(kRefreshAfterRemoval);
  else
    RefreshAfterRemoval();
  return ZELERROR_NO_ERROR;
}

void CMessageDialog::RefreshAfterRemoval() {
  ErrorRefInfo record{};
  int index = 0;
  bool empty = false;
  // If the entry on screen is still listed, it stays on screen with its new position. Otherwise a
  // neighbour is picked and becomes the current one. For an empty list only the code is cleared;
  // hiding the window is left to OnAnswer.
  if (m_Messages.PickAfterRemoval(m_nCurrentCode, &record, &index, &empty) != ZELERROR_NO_ERROR) return;
  if (empty) {
    m_nCurrentCode = 0;
    return;
  }
  m_nCurrentIndex = index;
  m_nCurrentCode = static_cast<std::uint32_t>(record.nErrorCode);
  if (m_hWnd) UpdateView(record);
}

void CMessageDialog::BringToFront() {
  // The layer keeps one input state for all threads, so no attaching.
  ui::BringWindowToTop(m_hWnd);
}

void CMessageDialog::OnPage(int command) {
  ErrorRefInfo record{};
  int index = 0;
  const int rc = command == kIdLeftArrow ? m_Messages.Previous(&record, &index) : m_Messages.Next(&record, &index);
  // Paging past either end fails in the manager, and the view stays as it was.
  if (rc != ZELERROR_NO_ERROR) return;
  m_nCurrentIndex = index;
  m_nCurrentCode = static_cast<std::uint32_t>(record.nErrorCode);
  UpdateView(record);
  ui::CWnd& arrow = command == kIdLeftArrow ? m_LeftArrow : m_RightArrow;
  // Reaching the first or last event disables the arrow just pressed. The focus is moved to the
  // next control so that it does not stay on a disabled button.
  if (arrow.m_hWnd && !arrow.IsWindowEnabled()) SendMessage(ui::WM_NEXTDLGCTL, 0, ui::FALSE);
}

int CMessageDialog::OnAnswer(int position) {
  if (position < 1 || position > 4) return ZELERROR_PARAMETER;
  SZELErrorMessageInfo entry{};
  // The entry is copied before anything is removed, because RemoveEvent changes m_nCurrentCode and
  // the reply needs the code and both time halves of the answered event. If the code is not
  // listed, the entry is all zeros, and so are the reply's button code and times.
  m_Messages.FindByCode(m_nCurrentCode, &entry);
  const SZELEventReply reply{m_nCurrentCode, entry.info.byButtonCode[position - 1], entry.event.dwTimeLow,
                             entry.event.dwTimeHigh};
  CClientIF* client = m_pClient ? m_pClient : AlertClient();
  if (client && client->Loaded()) {
    // The variant is created and deleted here, around a single reply. The results of these calls
    // are not examined, and the event leaves the list even when no reply could be sent.
    ZELVariant h = client->ZEL_ClientVariantCreate();
    if (h) {
      client->ZEL_ClientVariantSetTag(h, kTagEventReply);
      client->ZEL_ClientVariantSet(h, kTagEventReply, sizeof reply, 1, &reply);
      client->ZEL_ClientReplyEvent(m_nPrinter, h);
      client->ZEL_ClientVariantDelete(h);
    }
  }
  // The help button leaves the event listed and the window open, so the operator can still give
  // another answer.
  if (reply.dwButtonCode != kButtonCodeHelp) {
    RemoveEvent(&entry.event);
    if (EventCount() < 1) ShowWindow(ui::SW_HIDE);
  }
  return ZELERROR_NO_ERROR;
}

// ---- CInkAlertDialog ----

CInkAlertDialog::CInkAlertDialog() : CMessageDialog(kInkAlertTemplate) {
  // The layout is chosen once, at construction, and later decides the window's key, the
  // arrangement of the texts and the icon.
  m_nLayout = InkAlertLayoutOfArea(GetAreaOfGeoId(zel::UserGeoId()));
}

void CInkAlertDialog::BindControls() {
  // Only two answers and the text blocks are bound. The other answer members keep a null handle,
  // which ShowButtons tests before using them.
  m_Answer[0].SubclassDlgItem(kIdAnswer1, this);
  m_Answer[1].SubclassDlgItem(kIdAnswer2, this);
  for (int i = 0; i < 5; ++i) m_TextBlock[i].SubclassDlgItem(kIdTextBlock1 + i, this);
}

void CInkAlertDialog::PreApplyResources() {
  SetWindowText(m_nLayout == 1 ? u"MD_InkAlert2" : u"MD_InkAlert1");
  if (ui::HWND box = ui::GetDlgItem(m_hWnd, kIdImageBox)) ui::SetWindowTextW(box, u"MD_ImageBox");
  m_Answer[0].SetWindowText(u"MD_ButtonAction1");
  m_Answer[1].SetWindowText(u"MD_ButtonAction2");
  for (int i = 0; i < 5; ++i) m_TextBlock[i].SetWindowText(u"MD_TextBlock" + ToUtf16(std::to_string(i + 1)));
}

int CInkAlertDialog::AddEvent(const SZELEventInfo* event) {
  if (event) {
    // The event is stored before the base call because drawing reads its cartridge mask through
    // LastInkEvent. The lock must end with this block: the base call may wait for the window's
    // thread, which takes the same lock. The event is kept even if its code is already listed, so
    // the names follow the latest notice.
    std::lock_guard lk(ink_lock_);
    m_LastInkEvent = *event;
  }
  return CMessageDialog::AddEvent(event);
}

SZELEventInfo CInkAlertDialog::LastInkEvent() {
  std::lock_guard lk(ink_lock_);
  return m_LastInkEvent;
}

void CInkAlertDialog::UpdateView(const ErrorRefInfo& record) {
  ShowMessages(record);
  ShowButtons(record);
  ShowIcon();
}

std::vector<std::u16string> CInkAlertDialog::CartridgeNames() {
  std::vector<std::u16string> names;
  CRefTable table;
  if (table.CheckFile() != ZELERROR_NO_ERROR) return names;
  const std::uint32_t mask = LastInkEvent().dwNumber;
  for (int j = 0; j < 6; ++j) {
    // A mask of 9 is 8 + 1 and selects entries 0 and 1. A name that cannot be read is left out
    // without stopping the rest.
    if (!(mask & kCartridgeMasks[j])) continue;
    char16_t text[256] = {};
    if (table.GetSectionString(u"CARTRIDGE", j, text) == ZELERROR_NO_ERROR) names.push_back(Line(text));
  }
  return names;
}

void CInkAlertDialog::ShowMessages(const ErrorRefInfo& record) {
  std::u16string lines[3];
  for (int i = 0; i < record.nMessageCount && i < 3; ++i) {
    std::u16string line = Line(record.szMessage[i]);
    if (line == kNotRead) break;
    // The table holds a backslash and the letter n as two characters. They become a real line
    // break, also two characters long, so the search resumes 2 further on.
    for (std::size_t at = line.find(u"\\n"); at != std::u16string::npos; at = line.find(u"\\n", at + 2))
      line.replace(at, 2, u"\r\n");
    lines[i] = std::move(line);
  }
  const std::vector<std::u16string> names = CartridgeNames();
  if (m_nLayout == 1) {
    std::vector<std::u16string> a, b;
    // Names alternate between two columns by their place among those found, not by table entry:
    // five names give three in the fourth block and two in the fifth.
    for (std::size_t i = 0; i < names.size(); ++i) (i % 2 == 0 ? a : b).push_back(names[i]);
    for (int i = 0; i < 3; ++i) SetTextIfBound(m_TextBlock[i], lines[i]);
    SetTextIfBound(m_TextBlock[3], Joined(a, u"\r\n"));
    SetTextIfBound(m_TextBlock[4], Joined(b, u"\r\n"));
  } else {
    // The names stand between the first two lines, and a third line is not shown in this layout.
    // Lines missing from the record are empty strings, which clear the text of an earlier event.
    SetTextIfBound(m_TextBlock[0], lines[0]);
    SetTextIfBound(m_TextBlock[1], Joined(names, u"\r\n"));
    SetTextIfBound(m_TextBlock[2], lines[1]);
  }
}

void CInkAlertDialog::ShowIcon() {
  m_hIcon = ui::LoadSystemIcon(m_nLayout == 2 ? ui::IDI_INFORMATION : ui::IDI_WARNING);
  // The image box shows the icon from its top-left corner.
  if (m_hWnd)
    if (ui::HWND box = ui::GetDlgItem(m_hWnd, kIdImageBox))
      ui::SendMessageW(box, ui::STM_SETICON, reinterpret_cast<ui::WPARAM>(m_hIcon), 0);
}

// ---- CInkChangeDialog ----

CInkChangeDialog::CInkChangeDialog() : CMessageDialog(kInkChangeTemplate) {}

void CInkChangeDialog::BindControls() {
  m_Answer[0].SubclassDlgItem(kIdAnswer1, this);
  m_TextBlock.SubclassDlgItem(kIdTextBlock1, this);
}

void CInkChangeDialog::PreApplyResources() {
  SetWindowText(u"MD_InkChange");
  m_Answer[0].SetWindowText(u"MD_ButtonAction1");
  m_TextBlock.SetWindowText(u"MD_TextBlock1");
}

void CInkChangeDialog::ShowMessages(const ErrorRefInfo& record) {
  // The lines are joined with nothing between them, so any space or break must be part of the
  // texts themselves.
  SetTextIfBound(m_TextBlock, Joined(Lines(record), u""));
}

}  // namespace alertcenter
