/*
 * Runs a dialog page that prints a nozzle check pattern, cleans print heads and searches for bad
 * nozzles, with a progress bar and status texts. Each operation stops the poll timer, locks the
 * window and disables the controls, and EndOperation or its equivalent undoes this. Bridge orders
 * report through UM_ORDER_COMPLETE with the result in m_OrderContext, while the search runs on a
 * worker thread that fills m_ThreadData and is finished by EndNozzleCheck. The head check boxes
 * are the one record of the selection; the cleaning buttons and the box for all heads are derived
 * from them. Between operations the poll timer keeps the paper sources and enabled states in step
 * with the printer.
 */
#include "maintenance/pages/nozzle_check_dlg.h"

#include <cstring>

#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {
constexpr ui::UINT_PTR kProgressTimer = 1;
constexpr ui::UINT_PTR kPollTimer = 2;
constexpr ui::UINT kPollPeriod = 5000;
constexpr ui::UINT kPatternPeriod = 1220;  // 91 steps: about 111 s
constexpr ui::UINT kSearchPeriod = 560;    // 91 steps: about 51 s
constexpr int kReleaseDelay = 1500;
constexpr std::int32_t kPatternPrint = 21;
constexpr std::int32_t kCleanNormal = 22;
constexpr std::int32_t kCleanStrong = 23;
constexpr std::int32_t kCleanTimer = 46;
constexpr std::int32_t kTimerCleaningNotice = 1345;

// Copies the four bytes because p + at need not be aligned for an int32_t. There is no length
// here, so the caller must keep at + 4 inside the block; the value is read in the machine's own
// byte order.
std::int32_t I32(const std::uint8_t* p, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, p + at, 4);
  return v;
}

// The index in AppendInkColorList's flags (black, cyan, light magenta,
// light cyan, magenta, yellow) of an ink code; -1 for none.
int InkFlagOfCode(std::int32_t code) {
  // Code 3 gives index 0, black, and code 5 gives index 3, light cyan. Code 4 has no ink and gives
  // -1, which must not be used as an index.
  switch (code) {
    case 3: return 0;
    case 0: return 1;
    case 6: return 2;
    case 5: return 3;
    case 1: return 4;
    case 2: return 5;
    default: return -1;
  }
}
}  // namespace

// Gives the milliseconds between two steps of the progress bar. The bar makes 91 steps on its own,
// so a normal cleaning of 3 heads, at 4000, fills it to 91 in about 364 s. The timer cleaning is
// tested first and ignores the head count. A result of 0, for a count outside 1 to 6 or another
// ID, makes StartProgress run no timer.
ui::UINT CleaningProgressPeriod(std::int32_t maintenance_id, int heads) {
  static constexpr ui::UINT kNormal[6] = {2000, 3000, 4000, 5000, 6000, 7000};
  static constexpr ui::UINT kStrong[6] = {2880, 4660, 6440, 8220, 10000, 11770};
  if (maintenance_id == kCleanTimer) return 23330;
  if (heads < 1 || heads > 6) return 0;
  if (maintenance_id == kCleanNormal) return kNormal[heads - 1];
  if (maintenance_id == kCleanStrong) return kStrong[heads - 1];
  return 0;
}

// Returns a mask in which bit 0 stands for head 1. Code 5 gives bits 0 and 5, the value 33, for
// heads 1 and 6. An unknown code gives 0, which callers can take as no head.
unsigned HeadsOfInk(std::int32_t code) {
  switch (code) {
    case 0:
    case 1: return (1u << 1) | (1u << 4);  // heads 2 and 5
    case 2:
    case 3: return (1u << 2) | (1u << 3);  // heads 3 and 4
    case 5:
    case 6: return (1u << 0) | (1u << 5);  // heads 1 and 6
    default: return 0;
  }
}

CNozzleCheckDlg::CNozzleCheckDlg(const PageArguments& a) : CMaintenanceOrderPage(a, kNozzleCheckTemplate) {
  // Any flag other than 1 counts as mode 0; the mode selects the help page.
  m_nMode = a.flag == 1 ? 1 : 0;
  m_bEscapeFilter = true;
  m_bBoxesOnPage = true;
  m_pPageKey = u"DialogNozzleCheck";
  m_Controls = {{kIdNozzleGroup, u"GroupNozzleCheck", ControlKind::Button},
                {kIdNozzleSelectGroup, u"GroupNozzleSelect", ControlKind::Button},
                {kIdNozzleSearch, u"BtnNozzle1", ControlKind::Button},
                {kIdNozzleLine, u"Line1", ControlKind::Plain},
                {kIdNozzlePaperSource, u"ComboNozzle1", ControlKind::Combo},
                {kIdNozzlePattern, u"BtnNozzle2", ControlKind::Button},
                {kIdNozzleCleanGroup, u"GroupHeadClean", ControlKind::Button},
                {kIdNozzleHeadGroup, u"GroupHeadSelect", ControlKind::Button},
                {kIdNozzleHeadLabel, u"StrHead", ControlKind::Text},
                {kIdNozzleNormal, u"BtnHeadCleaningNormal", ControlKind::Button},
                {kIdNozzleStrong, u"BtnHeadCleaningStrong", ControlKind::Button},
                {kIdNozzleTimerGroup, u"GroupTimerCleaning", ControlKind::Button},
                {kIdNozzleTimer, u"BtnTimerCleaning", ControlKind::Button},
                {kIdNozzleTimerText, u"StrTimerCleaning", ControlKind::Text},
                {kIdNozzleStatusGroup, u"GroupStatus", ControlKind::Button},
                {kIdNozzleStatus1, u"StrStatus1", ControlKind::Text},
                {kIdNozzleProgress, u"StatusProgress", ControlKind::Plain},
                {kIdNozzleStatus2, u"StrStatus2", ControlKind::Text},
                {kIdNozzleHelp, u"BtnHelp", ControlKind::Button}};
  static constexpr const char16_t* kBoxKeys[7] = {u"ChkHead0", u"ChkHead1", u"ChkHead2", u"ChkHead3",
                                                  u"ChkHead4", u"ChkHead5", u"ChkHead6"};
  static constexpr const char16_t* kMarkKeys[7] = {u"FocusBox0", u"FocusBox1", u"FocusBox2", u"FocusBox3",
                                                   u"FocusBox4", u"FocusBox5", u"FocusBox6"};
  // Boxes, marks and numbers have seven entries, with index 0 for all heads together. The pictures
  // have no such entry, so head n is box n but picture n - 1. This shift appears as i + 1 or h + 1
  // wherever both are used.
  for (int i = 0; i < 7; ++i) {
    m_Controls.push_back({kNozzleHeadBoxes[i], kBoxKeys[i], ControlKind::Button});
    m_Controls.push_back({kNozzleFocusMarks[i], kMarkKeys[i], ControlKind::Plain});
    m_Controls.push_back({kNozzleHeadNumbers[i], kHeadNumberKeys[i], ControlKind::Text});
  }
  for (int i = 0; i < kHeadCount; ++i)
    m_Controls.push_back({kNozzleHeadPictures[i], kHeadPictureKeys[i], ControlKind::Picture});
}

// The worker holds a pointer to m_ThreadData, so it must have ended before the members go;
// destroying a std::thread that is still joinable would also terminate the program. The timers
// belong to the window and are only killed while it exists.
CNozzleCheckDlg::~CNozzleCheckDlg() {
  JoinSearch();
  if (ui::IsWindow(m_hWnd)) {
    KillTimer(kProgressTimer);
    KillTimer(kPollTimer);
  }
}

// Returns null when the memory for the page cannot be had, so the caller must test the result.
CMaintenancePage* MakeNozzleCheckDlg(const PageArguments& a) { return new (std::nothrow) CNozzleCheckDlg(a); }

// Blocks the calling thread until the worker has ended. It does nothing when no search was started
// or it was already joined, so it can be called repeatedly.
void CNozzleCheckDlg::JoinSearch() {
  if (m_SearchThread.joinable()) m_SearchThread.join();
}

bool CNozzleCheckDlg::ShowAllHeads(HeadImage image, const char* method) {
  // The namespace must be written out, since the plain name would find this member and hide the
  // free function.
  return carepanel::ShowAllHeads(*this, kNozzleHeadPictures, m_strImagePaths, image, method);
}

ui::BOOL CNozzleCheckDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  // The frames carry their keys for the skin only; a mark shows while its
  // box has the focus.
  for (int id : kNozzleFocusMarks) {
    SetItemText(id, u"");
    ShowItem(id, false);
  }
  SetItemText(kIdNozzleLine, u"");
  MakeResultFonts(kIdNozzleStatus2);
  // Without the image paths the page stops here, before ClearStatus would load pictures and start
  // the poll timer.
  if (!BuildHeadImagePaths(m_strImagePaths)) {
    ZEL_TRACE_MSG("CNozzleCheckDlg::OnInitDialog", "ZELModuleID_MaintenanceAppImage get Fail");
    return ui::FALSE;
  }
  // The range goes to 100 although the timer stops at 91; the rest is filled by StopProgress(100)
  // when an operation succeeds.
  if (ui::CWnd* bar = GetDlgItem(kIdNozzleProgress)) bar->SendMessage(ui::PBM_SETRANGE, 0, ui::MAKELPARAM(0, 100));
  if (!RefreshPaperSource()) {
    EnableItem(kIdNozzlePaperSource, false);
    EnableItem(kIdNozzlePattern, false);
  }
  EnableControls(IsPrinterReady());
  ClearStatus();
  return ui::TRUE;
}

void CNozzleCheckDlg::Refresh(int mode_flag) {
  m_nMode = mode_flag == 1 ? 1 : 0;
  ClearStatus();
}

void CNozzleCheckDlg::ClearStatus() {
  for (int id : kNozzleHeadBoxes) SetChecked(id, false);
  ShowAllHeads(kHeadWhite, "CNozzleCheckDlg::ClearStatus");
  m_nProgressCount = 0;
  SetProgress(kIdNozzleProgress, 0);
  // All boxes have just been cleared, so this disables both cleaning buttons in spite of the true.
  UpdateHeadSelection(true);
  ShowItem(kIdNozzleStatus1, false);
  ShowItem(kIdNozzleStatus2, false);
  StartPoll();
}

// Setting a timer with an ID already in use on the same window replaces it, so a repeated call
// only starts the 5 s period afresh.
void CNozzleCheckDlg::StartPoll() {
  SetTimer(kPollTimer, kPollPeriod);
  m_bPollTimer = true;
}

void CNozzleCheckDlg::StopPoll() {
  KillTimer(kPollTimer);
  m_bPollTimer = false;
}

// True means that the list was rebuilt and that the combo and pattern button now follow whether it
// has entries. On false neither enabled state was touched, so the caller has to decide about them.
bool CNozzleCheckDlg::RefreshPaperSource() {
  ui::CWnd* list = GetDlgItem(kIdNozzlePaperSource);
  if (!m_pWindow || !list) return false;
  const bool rebuilt = m_pWindow->UpdatePaperSourceCombo(list, m_PaperSourceCache, true);
  if (!rebuilt) return false;
  const bool entries = list->SendMessage(ui::CB_GETCOUNT, 0, 0) > 0;
  // An empty list is about to be disabled, and a disabled window gets no keyboard input, so the
  // focus moves to Help first.
  if (!entries && ui::CWnd::GetFocus() == list) {
    if (ui::CWnd* help = GetDlgItem(kIdNozzleHelp)) help->SetFocus();
  }
  EnableItem(kIdNozzlePaperSource, entries);
  EnableItem(kIdNozzlePattern, entries);
  return true;
}

void CNozzleCheckDlg::EnableControls(bool enable) {
  for (int id : kNozzleHeadBoxes) EnableItem(id, enable);
  EnableItem(kIdNozzleSearch, enable);
  EnableItem(kIdNozzleTimer, enable);
  RefreshPaperSource();
  // The combo and pattern button can only be turned off here, not on: a combo disabled for lack of
  // entries stays disabled even when enable is true. A caller that wants it back after
  // EnableControls(false) must enable it first, as EndOperation does.
  if (IsItemEnabled(kIdNozzlePaperSource)) {
    EnableItem(kIdNozzlePaperSource, enable);
    EnableItem(kIdNozzlePattern, enable);
  }
  UpdateHeadSelection(enable);
}

int CNozzleCheckDlg::TickedHeads() const {
  int n = 0;
  // Starts at 1 because box 0 stands for all heads and is not a head itself.
  for (int i = 1; i <= kHeadCount; ++i) n += IsChecked(kNozzleHeadBoxes[i]) ? 1 : 0;
  return n;
}

void CNozzleCheckDlg::UpdateHeadSelection(bool enable) {
  const int ticked = TickedHeads();
  if (enable && ticked > 0) {
    EnableItem(kIdNozzleNormal, true);
    EnableItem(kIdNozzleStrong, true);
  } else {
    SetChecked(kNozzleHeadBoxes[0], false);
    EnableItem(kIdNozzleNormal, false);
    EnableItem(kIdNozzleStrong, false);
  }
  // This last write decides the state of box 0 in both branches: it is ticked exactly when every
  // head box is. Ticking the last free head therefore ticks it, and unticking one head clears it.
  SetChecked(kNozzleHeadBoxes[0], ticked == kHeadCount);
}

// Box 0 passes its new state to all head boxes; for a single head only the derived states change.
// Either way UpdateHeadSelection must follow to set the cleaning buttons and box 0.
void CNozzleCheckDlg::OnBnClickedHeadCheck(int box) {
  ZEL_TRACE_IN("CNozzleCheckDlg::OnBnClickedNozzlechkHeadCheck");
  if (box == 0) {
    const bool all = IsChecked(kNozzleHeadBoxes[0]);
    for (int i = 1; i <= kHeadCount; ++i) SetChecked(kNozzleHeadBoxes[i], all);
  }
  UpdateHeadSelection(true);
}

void CNozzleCheckDlg::StartProgress(ui::UINT period) {
  KillTimer(kProgressTimer);
  m_nProgressTimer = 0;
  m_nProgressCount = 0;
  SetProgress(kIdNozzleProgress, 0);
  // With a period of 0 the bar stays at 0 and m_nProgressTimer stays 0, which OnTimerTick reads as
  // not running.
  if (period) m_nProgressTimer = SetTimer(kProgressTimer, period);
}

// KillTimer does not remove a WM_TIMER message that is already queued. Clearing m_nProgressTimer
// makes OnTimerTick ignore such a late tick, which would otherwise move the bar off its final
// position.
void CNozzleCheckDlg::StopProgress(int position) {
  KillTimer(kProgressTimer);
  m_nProgressTimer = 0;
  m_nProgressCount = position;
  SetProgress(kIdNozzleProgress, position);
}

// The poll has to stop first, since its tick calls EnableControls with the printer's readiness and
// could enable the buttons in the middle of an operation.
void CNozzleCheckDlg::StartOperation() {
  StopPoll();
  LockWindow(true);
  EnableControls(false);
}

// Closes what StartOperation opened; a success fills the bar and a failure empties it. The poll
// starts last, once the controls are enabled again.
void CNozzleCheckDlg::EndOperation(bool success) {
  StopProgress(success ? 100 : 0);
  ReleaseWindow(kReleaseDelay);
  // StartOperation left the combo disabled and EnableControls does not turn on a disabled one.
  // When no rebuild has set its state, it is enabled here so that the next call brings back the
  // pattern button too.
  if (!RefreshPaperSource()) EnableItem(kIdNozzlePaperSource, true);
  EnableControls(true);
  StartPoll();
}

void CNozzleCheckDlg::OnTimerTick(ui::UINT_PTR id) {
  if (id == kProgressTimer) {
    // The last step allowed is from 90 to 91, where the bar waits for the real result, however
    // long the operation takes.
    if (m_nProgressTimer && m_nProgressCount <= 90) SetProgress(kIdNozzleProgress, ++m_nProgressCount);
  } else if (id == kPollTimer) {
    RefreshPaperSource();
    EnableControls(IsPrinterReady());
  }
}

// Deals with the answer to the order, not with the end of the cleaning. On 0 the window stays
// locked and the bar keeps running until OnCallBackEvent; any other code resets the pictures and
// ends the operation here. Both status texts are shown either way.
void CNozzleCheckDlg::CleaningResult(int rc) {
  if (rc != 0) {
    StopProgress(0);
    SetItemText(kIdNozzleStatus1, String(u"Msg0026"));
    SetResultText(kIdNozzleStatus2, u"", false, ui::RGB(0, 0, 0));
    ShowAllHeads(kHeadWhite, "CNozzleCheckDlg::HeadCleaning");
    ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0057");
    EndOperation(false);
  } else {
    SetItemText(kIdNozzleStatus1, String(u"Msg0006"));
    SetResultText(kIdNozzleStatus2, String(u"Msg0008"), false, ui::RGB(0, 0, 0));
  }
  ShowItem(kIdNozzleStatus1, true);
  ShowItem(kIdNozzleStatus2, true);
}

// Shared by normal and strong cleaning; any ID other than kCleanNormal is sent as a strong one.
// The head count for the progress period comes from the boxes, which are disabled by now but keep
// their ticks.
void CNozzleCheckDlg::Cleaning(std::int32_t id, const char* method) {
  StartOperation();
  StartProgress(CleaningProgressPeriod(id, TickedHeads()));
  std::uint8_t heads[kHeadCount] = {};
  // Still valid after StartOperation, because UpdateHeadSelection sets box 0 again from the head
  // boxes even when it disables the buttons.
  const bool all = IsChecked(kNozzleHeadBoxes[0]);
  bool pictures = true;
  for (int i = 0; i < kHeadCount; ++i) {
    if (!all && !IsChecked(kNozzleHeadBoxes[i + 1])) continue;
    heads[i] = 1;
    // After the first picture that fails to load no more are tried, but the remaining heads are
    // still entered for cleaning.
    if (pictures) pictures = LoadPicture(kNozzleHeadPictures[i], m_strImagePaths[kHeadGray], method);
  }
  // Stands when the printer is not ready and no order goes out; CleaningResult then gets it in
  // place of a code from the bridge.
  int rc = kNoResult;
  if (IsPrinterReady()) {
    // Must come before the order, which takes m_OrderContext by address. OnCallBackEvent reads the
    // result from that same member, so it may not be a local.
    PrepareOrder(id);
    rc = id == kCleanNormal ? m_pBridge->HeadCleaningNormal(m_nPrinterID, heads, &m_OrderContext)
                            : m_pBridge->HeadCleaningStrong(m_nPrinterID, heads, &m_OrderContext);
  }
  if (rc != 0)
    ZEL_TRACE_MSG(method, id == kCleanNormal ? "HeadCleaningNormal error : code = %d"
                                             : "HeadCleaningStrong error : code = %d", rc);
  CleaningResult(rc);
}

void CNozzleCheckDlg::OnBnClickedHeadCleaningNormal() {
  ZEL_TRACE_IN("CNozzleCheckDlg::OnBnClickedHeadCleaningNormal");
  Cleaning(kCleanNormal, "CNozzleCheckDlg::OnBnClickedHeadCleaningNormal");
}

// Reads the ink data before it starts, and shows a message with the inks concerned instead of
// cleaning when the tank flag is set or an ink of a selected head is counted.
void CNozzleCheckDlg::OnBnClickedHeadCleaningStrong() {
  ZEL_TRACE_IN("CNozzleCheckDlg::OnBnClickedHeadCleaningStrong");
  const std::uint8_t* info = m_pBridge ? m_pBridge->GetClientInfo(m_nPrinterID, 1013) : nullptr;
  if (!info) {
    ZEL_TRACE_MSG("CNozzleCheckDlg::OnBnClickedHeadCleaningStrong", "SZELPrinterOperationInfo get fail");
    ShowMessage(u"Msg0029");
    return;
  }
  // The byte is read as signed, so 0xFF is -1 and falls under the limit as well.
  const bool tank = static_cast<std::int8_t>(info[145]) <= 9;
  const bool all = IsChecked(kNozzleHeadBoxes[0]);
  std::uint8_t flags[6] = {};
  bool counted = false;
  // Six entries of 12 bytes follow the first 4 bytes, each with the ink code first and a value 4
  // bytes later. For k = 2 the code is at 28 and the value at 32; a value of 0 skips the entry.
  for (int k = 0; k < 6; ++k) {
    const std::int32_t code = I32(info, 4 + 12 * k);
    if (I32(info, 8 + 12 * k) == 0) continue;
    const unsigned heads = HeadsOfInk(code);
    if (heads == 0) continue;
    bool chosen = all;
    // One ticked head that uses the ink is enough. Code 0 belongs to heads 2 and 5, so with only
    // head 5 ticked the loop finds it at h = 4.
    for (int h = 0; h < kHeadCount && !chosen; ++h)
      chosen = (heads & (1u << h)) && IsChecked(kNozzleHeadBoxes[h + 1]);
    if (!chosen) continue;
    // HeadsOfInk gave a nonzero mask, which it does only for codes that InkFlagOfCode also knows,
    // so the index cannot be -1.
    flags[InkFlagOfCode(code)] = 1;
    counted = true;
  }
  if (tank || counted) {
    std::u16string text = String(u"Msg0130");
    AppendInkColorList(text, m_pBridge, flags, tank);
    ShowText(text);
    return;
  }
  Cleaning(kCleanStrong, "CNozzleCheckDlg::OnBnClickedHeadCleaningStrong");
}

// Cleans all heads whatever boxes are ticked, and only while the printer's status lists the timer
// cleaning notice. The ink data is checked after that, and the order is sent only if neither the
// tank flag nor an ink entry stands against it.
void CNozzleCheckDlg::OnBnClickedHeadCleaningTcl() {
  ZEL_TRACE_IN("CNozzleCheckDlg::OnBnClickedHeadCleaningTcl");
  const std::uint8_t* status = m_pBridge ? m_pBridge->GetClientInfo(m_nPrinterID, 1000) : nullptr;
  if (!status) {
    ShowMessage(u"Msg0029");
    return;
  }
  constexpr int kStatusSize = 2992, kEntries = 32, kEntrySize = 48;
  const std::int32_t notices = I32(status, 24);
  bool notice = false;
  // The count comes from the block itself, so the size test bounds it: entries start at 32 and
  // take 48 bytes, and 61 of them end at 2960, while a 62nd would end at 3008, past 2992. The loop
  // also ends at the first match.
  for (int i = 0; i < notices && kEntries + (i + 1) * kEntrySize <= kStatusSize && !notice; ++i)
    notice = I32(status, static_cast<std::size_t>(kEntries + i * kEntrySize)) == kTimerCleaningNotice;
  if (!notice) {
    ShowMessage(u"Msg0131");
    return;
  }
  const std::uint8_t* info = m_pBridge->GetClientInfo(m_nPrinterID, 1013);
  if (!info) {
    ZEL_TRACE_MSG("CNozzleCheckDlg::OnBnClickedHeadCleaningTcl", "SZELPrinterOperationInfo get fail");
    ShowMessage(u"Msg0029");
    return;
  }
  const bool tank = static_cast<std::int8_t>(info[145]) <= 15;
  std::uint8_t flags[6] = {};
  bool counted = false;
  for (int k = 0; k < 6; ++k) {
    if (I32(info, 8 + 12 * k) == 0) continue;
    // Counted before the code is looked up, so an entry with an unknown ink code still stops the
    // cleaning, though it adds no colour to the list.
    counted = true;
    if (const int flag = InkFlagOfCode(I32(info, 4 + 12 * k)); flag >= 0) flags[flag] = 1;
  }
  if (tank || counted) {
    std::u16string text = String(u"Msg0132");
    AppendInkColorList(text, m_pBridge, flags, tank);
    ShowText(text);
    return;
  }
  StartOperation();
  StartProgress(CleaningProgressPeriod(kCleanTimer, kHeadCount));
  const std::uint8_t heads[kHeadCount] = {1, 1, 1, 1, 1, 1};
  int rc = kNoResult;
  if (IsPrinterReady()) {
    PrepareOrder(kCleanTimer);
    rc = m_pBridge->HeadCleaningStrongEX(m_nPrinterID, heads, &m_OrderContext);
  }
  if (rc != 0) ZEL_TRACE_MSG("CNozzleCheckDlg::OnBnClickedHeadCleaningTcl", "HeadCleaningStrongEX error : code = %d", rc);
  CleaningResult(rc);
}

// Prints the pattern from the selected paper source. A printer that is not ready ends the call
// before the permission is switched off or the window locked. Once the order is accepted, the page
// stays locked until OnCallBackEvent.
void CNozzleCheckDlg::OnBnClickedNozzlechkButton2() {
  ZEL_TRACE_IN("CNozzleCheckDlg::OnBnClickedNozzlechkButton2");
  SetItemText(kIdNozzleStatus1, String(u"Msg0004"));
  SetResultText(kIdNozzleStatus2, u"", false, ui::RGB(0, 0, 0));
  ShowItem(kIdNozzleStatus1, true);
  ShowItem(kIdNozzleStatus2, true);
  if (!IsPrinterReady()) {
    SetItemText(kIdNozzleStatus1, String(u"Msg0029"));
    SetItemText(kIdNozzleStatus2, u"");
    return;
  }
  // A failure is only traced and the print goes on. The permission is given back through
  // UM_PAGE_FOLLOW_UP, which both the refused order below and OnCallBackEvent post.
  if (const int rc = m_pBridge->SetAIDPermission(m_nPrinterID, 0); rc != 0)
    ZEL_TRACE_MSG("CNozzleCheckDlg::OnBnClickedNozzlechkButton2", "NozzleCheck SetAIDPermission Off error : code = %d",
                  rc);
  StartOperation();
  StartProgress(kPatternPeriod);
  std::int32_t source = 0;
  if (ui::CWnd* list = GetDlgItem(kIdNozzlePaperSource)) {
    const auto selected = list->SendMessage(ui::CB_GETCURSEL, 0, 0);
    // The source is the data stored with the list item, not its position. CB_GETCURSEL gives a
    // negative value when nothing is selected, and the source then stays 0.
    if (selected >= 0) source = static_cast<std::int32_t>(list->SendMessage(ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(selected), 0));
  }
  m_pBridge->SetDateFormat(m_nPrinterID, m_pBridge->m_iDateDisplaySetting);
  PrepareOrder(kPatternPrint);
  const int rc = m_pBridge->PrintNozzleCheckPattern(m_nPrinterID, source, &m_OrderContext);
  if (rc == 0) return;
  ZEL_TRACE_MSG("CNozzleCheckDlg::OnBnClickedNozzlechkButton2", "PrintNozzleCheckPattern error : code = %d", rc);
  StopProgress(0);
  SetItemText(kIdNozzleStatus1, String(u"Msg0094"));
  SetItemText(kIdNozzleStatus2, u"");
  ShowMessage(rc == kLockedByOther ? u"Msg0084" : rc == -8014 ? u"Msg0075" : u"Msg0057");
  // Posted so that OnPermissionOn runs from a later message, not inside this handler.
  PostMessage(UM_PAGE_FOLLOW_UP, 0, 0);
  EndOperation(false);
}

ui::LRESULT CNozzleCheckDlg::OnPermissionOn() {
  GiveAIDPermissionBack("CNozzleCheckDlg::OnPermissionOn", "NozzleCheck SetAIDPermission On error");
  return 0;
}

// Starts the nozzle search on a worker thread so that the window keeps handling messages and the
// bar can move. The controls are locked before the readiness test, so the branch for a printer
// that is not ready has to release them itself.
void CNozzleCheckDlg::OnBnClickedNozzlechkButton1() {
  ZEL_TRACE_IN("CNozzleCheckDlg::OnBnClickedNozzlechkButton1");
  StopPoll();
  EnableItem(kIdNozzleSearch, false);
  LockWindow(true);
  EnableControls(false);
  ShowAllHeads(kHeadWhite, "CNozzleCheckDlg::OnBnClickedNozzlechkButton1");
  SetItemText(kIdNozzleStatus1, String(u"Msg0002"));
  SetResultText(kIdNozzleStatus2, String(u"Msg0008"), false, ui::RGB(0, 0, 0));
  ShowItem(kIdNozzleStatus1, true);
  ShowItem(kIdNozzleStatus2, true);
  SetProgress(kIdNozzleProgress, 0);
  if (!IsPrinterReady()) {
    SetItemText(kIdNozzleStatus1, String(u"Msg0029"));
    SetResultText(kIdNozzleStatus2, u"", false, ui::RGB(0, 0, 0));
    ReleaseWindow(kReleaseDelay);
    // The combo was disabled by EnableControls(false) and must be on before EnableControls(true),
    // which leaves a disabled one as it is.
    if (!RefreshPaperSource()) EnableItem(kIdNozzlePaperSource, true);
    EnableControls(true);
    EnableItem(kIdNozzleSearch, true);
    StartPoll();
    return;
  }
  StartProgress(kSearchPeriod);
  // An earlier worker must be finished before its data is reset, and assigning to a std::thread
  // that is still joinable would terminate the program.
  JoinSearch();
  m_ThreadData = NozzleCheckThreadData{};
  m_ThreadData.pBridge = m_pBridge;
  m_ThreadData.hWindow = m_hWnd;
  m_ThreadData.nPrinterID = m_nPrinterID;
  // The worker gets the address of a member, so the page may not touch m_ThreadData again until
  // JoinSearch has returned.
  m_SearchThread = std::thread(NozzleCheckWorker, &m_ThreadData);
}

ui::LRESULT CNozzleCheckDlg::EndNozzleCheck() {
  // Joined before the data is read, so that the worker can no longer be writing the result or the
  // record.
  JoinSearch();
  const std::int32_t result = m_ThreadData.nResult;
  if (result != 0) {
    StopProgress(0);
    ShowAllHeads(kHeadWhite, "CNozzleCheckDlg::EndNozzleCheck");
    SetItemText(kIdNozzleStatus1, String(u"Msg0093"));
    SetResultText(kIdNozzleStatus2, u"", false, ui::RGB(0, 0, 0));
    ShowMessage(result == kLockedByOther ? u"Msg0084" : result == -8016 ? u"Msg0073" : u"Msg0057");
  } else {
    bool red = false, yellow = false;
    for (int head = 0; head < kHeadCount; ++head) {
      const HeadImage image = ImageOfHeadValue(HeadValue(m_ThreadData.record, head));
      // The flags gather over the heads, and red is tested before yellow below: one red head among
      // yellow ones gives the text for red.
      red = red || image == kHeadRed;
      yellow = yellow || image == kHeadYellow;
      if (!LoadPicture(kNozzleHeadPictures[head], m_strImagePaths[image], "CNozzleCheckDlg::EndNozzleCheck")) break;
    }
    SetItemText(kIdNozzleStatus1, String(u"Msg0003"));
    SetResultText(kIdNozzleStatus2, u"", false, ui::RGB(0, 0, 0));
    if (red)
      SetResultText(kIdNozzleStatus2, String(u"Msg0028"), false, ui::RGB(0, 0, 0));
    else if (yellow)
      SetResultText(kIdNozzleStatus2, String(u"Msg0048"), false, ui::RGB(0, 0, 0));
    else
      SetResultText(kIdNozzleStatus2, String(u"Msg0010"), true, ui::RGB(0, 0, 255));
    StopProgress(100);
  }
  EndOperation(result == 0);
  return 0;
}

// The message parameter carries the maintenance ID of the finished order, which selects the texts.
// The result is taken from the context and the reply fields are cleared before anything else. An
// ID that matches neither group still ends the operation, so the page is unlocked in every case.
ui::LRESULT CNozzleCheckDlg::OnCallBackEvent(ui::WPARAM notify) {
  const std::int32_t result = m_OrderContext.nResult;
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  const auto id = static_cast<std::int32_t>(notify);
  if (id == kCleanNormal || id == kCleanStrong || id == kCleanTimer) {
    ShowItem(kIdNozzleStatus1, true);
    SetResultText(kIdNozzleStatus2, u"", false, ui::RGB(0, 0, 0));
    ShowItem(kIdNozzleStatus2, true);
    SetItemText(kIdNozzleStatus1, String(result == 0 ? u"Msg0007" : u"Msg0026"));
    if (result != 0) {
      ZEL_TRACE_MSG("CNozzleCheckDlg::OnCallBackEvent", "HeadCleaning Result error : code = %d", result);
      ShowMessage(u"Msg0057");
    }
  } else if (id == kPatternPrint) {
    ShowItem(kIdNozzleStatus1, true);
    SetResultText(kIdNozzleStatus2, u"", false, ui::RGB(0, 0, 0));
    ShowItem(kIdNozzleStatus2, true);
    if (result == 0) {
      SetItemText(kIdNozzleStatus1, String(u"Msg0005"));
    } else {
      ZEL_TRACE_MSG("CNozzleCheckDlg::OnCallBackEvent", "PrintNozzleCheckPattern Result error : code = %d", result);
      SetItemText(kIdNozzleStatus1, String(u"Msg0094"));
      ShowMessage(result == -8014 ? u"Msg0075" : u"Msg0079");
    }
    // Sent after a success and a failure alike, since the permission was switched off for the
    // print; the cleanings did not touch it.
    PostMessage(UM_PAGE_FOLLOW_UP, 0, 0);
  }
  EndOperation(result == 0);
  return 0;
}

void CNozzleCheckDlg::OnClickedHelpButton() {
  ZEL_TRACE_IN("CNozzleCheckDlg::OnClickedHelpButton");
  ShowHelp(m_nMode == 1 ? u"M0710.htm" : u"M0312.htm");
}

// Timer and destroy messages are handled here and then still passed to the base class, while
// completed orders and button clicks end here.
ui::LRESULT CNozzleCheckDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_ORDER_COMPLETE:
      return OnCallBackEvent(w);
    case UM_NOZZLE_SEARCH_END:
      return EndNozzleCheck();
    case UM_PAGE_FOLLOW_UP:
      return OnPermissionOn();
    case ui::WM_TIMER:
      OnTimerTick(w);
      break;
    case ui::WM_DESTROY:
      // The worker was given this window's handle, so the window waits for it to end before it
      // goes away.
      JoinSearch();
      break;
    case ui::WM_COMMAND: {
      const int id = ui::LOWORD(w);
      const int code = ui::HIWORD(w);
      // Runs before the test for BN_CLICKED because the boxes also report gaining and losing the
      // focus, which shows or hides their marks.
      for (int box = 0; box < 7; ++box) {
        if (id != kNozzleHeadBoxes[box]) continue;
        if (code == ui::BN_SETFOCUS || code == ui::BN_KILLFOCUS) {
          ShowItem(kNozzleFocusMarks[box], code == ui::BN_SETFOCUS);
          return 0;
        }
        if (code == ui::BN_CLICKED) {
          // The base class handles the click before the head selection is updated from the boxes,
          // and its result is kept to be returned afterwards.
          const ui::LRESULT r = CMaintenanceOrderPage::WindowProc(msg, w, l);
          OnBnClickedHeadCheck(box);
          return r;
        }
      }
      if (code != ui::BN_CLICKED) break;
      switch (id) {
        case kIdNozzleSearch: OnBnClickedNozzlechkButton1(); return 0;
        case kIdNozzlePattern: OnBnClickedNozzlechkButton2(); return 0;
        case kIdNozzleNormal: OnBnClickedHeadCleaningNormal(); return 0;
        case kIdNozzleStrong: OnBnClickedHeadCleaningStrong(); return 0;
        case kIdNozzleTimer: OnBnClickedHeadCleaningTcl(); return 0;
        case kIdNozzleHelp: OnClickedHelpButton(); return 0;
        default: break;
      }
      break;
    }
    default:
      break;
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
