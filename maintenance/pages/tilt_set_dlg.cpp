/*
 * Runs a page that prints two tilt patterns and turns the readings typed in from them into signed
 * notch counts. The constructor fills the tables of controls and thirteen reading slots, and
 * OnInitDialog attaches the slots to the dialog's edits and spins and picks the unit and limits. A
 * print click goes through PrintPattern, which locks the page until OnCallBackEvent reads the
 * outcome from m_OrderContext and unlocks it. The calculate buttons only read the edits and write
 * a result text, so they need no printer.
 */
#include "maintenance/pages/tilt_set_dlg.h"

#include <new>

#include "common/module_path.h"
#include "maintenance/carepanel/length_units.h"
#include "platform/registry_api.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {
constexpr ui::UINT_PTR kTiltRollTimer = 0;
constexpr int kReleaseDelay = 1500;
// The pattern number goes out with the order and comes back as the notify value of
// OnCallBackEvent, which uses it to name the pattern in the trace.
constexpr std::int32_t kPfTiltPattern = 1004;
constexpr std::int32_t kHeadTiltPattern = 1005;
// The readings' ranges: 300 µm (11811 µin) across the paper-feed pattern,
// 220 µm (8661 µin) on the head pattern, one notch per 36 µm summed over
// the six rows and per 10 µm of the head reading.
constexpr std::int32_t kFeedMetric = 300, kHeadMetric = 220, kFeedInch = 11811, kHeadInch = 8661;
}  // namespace

// Sums a minus b over the six rows, so tilts in opposite directions cancel out. The division drops
// the remainder towards zero: a sum of 35 gives 0, and -71 gives -1. At the metric limit the sum
// lies within 6 x 300 = 1800 either way, which is 50 notches.
std::int32_t PaperFeedTiltNotches(const std::array<std::int32_t, 6>& a, const std::array<std::int32_t, 6>& b) {
  std::int32_t sum = 0;
  for (int i = 0; i < 6; ++i) sum += a[static_cast<std::size_t>(i)] - b[static_cast<std::size_t>(i)];
  return sum / 36;
}

// Whole tens only: a reading of 9 gives 0 and 57 gives 5, or -5 when downward. The reading itself
// is not negative on this page, so the sign comes from the flag alone.
std::int32_t HeadTiltNotches(std::int32_t reading, bool downward) {
  const std::int32_t notches = reading / 10;
  return downward ? -notches : notches;
}

// The length helper fits because the factor is the same: a hundredth of an inch is 0.254 mm, and a
// micro-inch is 0.254 tenths of a micrometre. For 11811 that is 2999.994, rounded to 3000, then
// 300; the inch limit thus lands on the metric one. The last division truncates, so 100 gives 25
// and then 2.
std::int32_t MicroInchesToMicrometres(std::int32_t value) {
  // Tenths of a micrometre, rounded, then whole micrometres.
  return InchHundredthsToMillimetres(value) / 10;
}

std::u16string NotchText(std::int32_t notches) {
  return zel::ToUtf16((notches > 0 ? "+" : "") + std::to_string(notches));
}

// Needs no window yet: it records only ids, text keys and empty reading slots. The windows are
// attached in OnInitDialog.
CTiltSetDlg::CTiltSetDlg(const PageArguments& a) : CAdjustPage(a, kTiltSetTemplate, kIdTiltHelp, kTiltRollTimer) {
  m_pPageKey = u"DialogTiltSet";
  m_pHelpMethod = "CTiltSetDlg::OnBnClickedHelpButton";
  m_pHelpTopic = u"M0322.htm";
  m_Rolls.push_back({kIdTiltPfPaperSource, kIdTiltPfPaperWidth, kIdTiltPfPrint, kAdjustTilt});
  m_Rolls.push_back({kIdTiltHeadPaperSource, kIdTiltHeadPaperWidth, kIdTiltHeadPrint, kAdjustTilt});
  m_Controls = {{kIdTiltPfGroup, u"GrpPFTilt", ControlKind::Button},
                {kIdTiltPfPaperSource, u"CbPFTiltPaperSource", ControlKind::Combo},
                {kIdTiltPfPaperWidth, u"StaticPFTiltPaperWidth", ControlKind::Text},
                {kIdTiltPfPrint, u"BtnPFTiltPrintPattern", ControlKind::Button},
                {kIdTiltPfLine, u"StaticLine1", ControlKind::Plain},
                {kIdTiltPfRange, u"StaticPFTiltRange", ControlKind::Text},
                {kIdTiltPfUnit, u"StrTiltUnit1", ControlKind::Text},
                {kIdTiltPfCalculate, u"BtnPFTiltCalculate", ControlKind::Button},
                {kIdTiltPfArrow, u"LabelRightArrow1", ControlKind::Text},
                {kIdTiltPfResult, u"StaticPFTiltResult", ControlKind::Text},
                {kIdTiltPfNotch, u"LabelNotch1", ControlKind::Text},
                {kIdTiltPfMessage, u"StrPFTiltMessage", ControlKind::Text},
                {kIdTiltHeadGroup, u"GrpHeadTilt", ControlKind::Button},
                {kIdTiltHeadPaperSource, u"CbHeadTiltPaperSource", ControlKind::Combo},
                {kIdTiltHeadPaperWidth, u"StaticHeadTiltPaperWidth", ControlKind::Text},
                {kIdTiltHeadPrint, u"BtnHeadTiltPrintPattern", ControlKind::Button},
                {kIdTiltHeadLine, u"StaticLine2", ControlKind::Plain},
                {kIdTiltUpper, u"RadioUpper", ControlKind::Button},
                {kIdTiltLower, u"RadioLower", ControlKind::Button},
                {kIdTiltHeadRange, u"StaticHeadTiltRange", ControlKind::Text},
                {kIdTiltHeadUnit, u"StrTiltUnit2", ControlKind::Text},
                {kIdTiltHeadCalculate, u"BtnHeadTiltCalculate", ControlKind::Button},
                {kIdTiltHeadArrow, u"LabelRightArrow2", ControlKind::Text},
                {kIdTiltHeadResult, u"StaticHeadTiltResult", ControlKind::Text},
                {kIdTiltHeadNotch, u"LabelNotch2", ControlKind::Text},
                {kIdTiltHeadMessage, u"StrHeadTiltMessage", ControlKind::Text},
                {kIdTiltHelp, u"BtnHelp", ControlKind::Button},
                {kIdTiltTopA, u"LabelTop_a", ControlKind::Text},
                {kIdTiltTopB, u"LabelTop_b", ControlKind::Text},
                {kIdTiltHeadEdit, u"EditHeadTiltResult", ControlKind::Plain},
                {kIdTiltHeadSpin, u"SpinHeadTiltResult", ControlKind::Plain}};
  // Rows run in the order of kTiltRows, and columns in the order edit a, spin a, edit b, spin b,
  // label. The loop below pairs the two tables by index alone, so a row moved in one must move in
  // the other.
  static constexpr const char16_t* kRowKeys[6][5] = {
      {u"Edit_Aa", u"Spin_Aa", u"Edit_Ab", u"Spin_Ab", u"Label_A"},
      {u"Edit_Ca", u"Spin_Ca", u"Edit_Cb", u"Spin_Cb", u"Label_C"},
      {u"Edit_Ea", u"Spin_Ea", u"Edit_Eb", u"Spin_Eb", u"Label_E"},
      {u"Edit_Ga", u"Spin_Ga", u"Edit_Gb", u"Spin_Gb", u"Label_G"},
      {u"Edit_Ia", u"Spin_Ia", u"Edit_Ib", u"Spin_Ib", u"Label_I"},
      {u"Edit_Xa", u"Spin_Xa", u"Edit_Xb", u"Spin_Xb", u"Label_X"}};
  for (int r = 0; r < 6; ++r) {
    const TiltRow& row = kTiltRows[r];
    m_Controls.push_back({row.edit_a, kRowKeys[r][0], ControlKind::Plain});
    m_Controls.push_back({row.spin_a, kRowKeys[r][1], ControlKind::Plain});
    m_Controls.push_back({row.edit_b, kRowKeys[r][2], ControlKind::Plain});
    m_Controls.push_back({row.spin_b, kRowKeys[r][3], ControlKind::Plain});
    m_Controls.push_back({row.label, kRowKeys[r][4], ControlKind::Text});
  }
  // Row r keeps its a reading in slot 2r and its b reading in slot 2r + 1, so row C (r = 1) has
  // slots 2 and 3. Slot 12 is the head reading. Both calculate handlers rely on these positions.
  for (int r = 0; r < 6; ++r) {
    m_Readings[static_cast<std::size_t>(2 * r)] = std::make_unique<Reading_>();
    m_Readings[static_cast<std::size_t>(2 * r)]->edit_id = kTiltRows[r].edit_a;
    m_Readings[static_cast<std::size_t>(2 * r)]->spin_id = kTiltRows[r].spin_a;
    m_Readings[static_cast<std::size_t>(2 * r + 1)] = std::make_unique<Reading_>();
    m_Readings[static_cast<std::size_t>(2 * r + 1)]->edit_id = kTiltRows[r].edit_b;
    m_Readings[static_cast<std::size_t>(2 * r + 1)]->spin_id = kTiltRows[r].spin_b;
  }
  m_Readings[12] = std::make_unique<Reading_>();
  m_Readings[12]->edit_id = kIdTiltHeadEdit;
  m_Readings[12]->spin_id = kIdTiltHeadSpin;
  for (auto& r : m_Readings) m_SpinBuddies.emplace_back(r->spin_id, r->edit_id);
}

// Gives null when there is no memory for the page object, instead of throwing.
CMaintenancePage* MakeTiltSetDlg(const PageArguments& a) { return new (std::nothrow) CTiltSetDlg(a); }

// True only when the value can be read and its first byte is not zero. The buffer starts zeroed,
// so a value of no length counts as absent, and so does a missing key. The key is closed whether
// or not the read succeeded.
bool CTiltSetDlg::MakerBrand() {
  zel::reg::HKey key = 0;
  if (zel::reg::RegOpenKeyEx(zel::reg::kLocalMachine, kZELInstallerKey, 0, zel::reg::kKeyRead, &key) != zel::reg::kOk)
    return false;
  std::uint8_t data[2048] = {};
  std::uint32_t size = sizeof data, type = 0;
  const bool read = zel::reg::RegQueryValueEx(key, u"NORVO", nullptr, &type, data, &size) == zel::reg::kOk;
  zel::reg::RegCloseKey(key);
  return read && data[0] != 0;
}

// Finds a reading's edit by control id, or null for an id that is not one of the thirteen. The
// pointer leads into m_Readings, so it lasts no longer than the page.
zel::uikit::CIntEditSpinAdapt* CTiltSetDlg::Edit(int id) {
  for (auto& r : m_Readings)
    if (r->edit_id == id) return &r->edit;
  return nullptr;
}

// The order matters: the unit decides the maxima, and the maxima go into both the range texts and
// the edits' ranges. The roll timer starts last, when the controls have their first state.
ui::BOOL CTiltSetDlg::OnInitDialog() {
  for (auto& r : m_Readings) {
    if (ui::CWnd* e = GetDlgItem(r->edit_id)) r->edit.SubclassWindow(e->m_hWnd);
    if (ui::CWnd* s = GetDlgItem(r->spin_id)) r->spin.SubclassWindow(s->m_hWnd);
    // Sent after both windows are attached, because the message goes to the spin's window and
    // carries the edit's handle.
    r->spin.SendMessage(ui::UDM_SETBUDDY, reinterpret_cast<ui::WPARAM>(r->edit.m_hWnd), 0);
  }
  CAdjustPage::OnInitDialog();
  InitAdjust();
  const bool metric = MakerBrand();
  if (metric) {
    m_nUnit = 0;
    m_strUnitName = String(u"UnitMicroMetreInMicro");
  } else {
    // Any unit other than 1 becomes 0, so later code need only compare with 1.
    m_nUnit = m_nUnit == 1 ? 1 : 0;
    m_strUnitName = String(m_nUnit == 1 ? u"UnitMicroInch" : u"UnitMicroMetre");
  }
  m_nFeedMaximum = m_nUnit == 1 ? kFeedInch : kFeedMetric;
  m_nHeadMaximum = m_nUnit == 1 ? kHeadInch : kHeadMetric;
  SetItemText(kIdTiltPfUnit, m_strUnitName);
  SetItemText(kIdTiltHeadUnit, m_strUnitName);
  SetItemText(kIdTiltPfRange, RangeText(u"0", zel::ToUtf16(std::to_string(m_nFeedMaximum))));
  SetItemText(kIdTiltHeadRange, RangeText(u"0", zel::ToUtf16(std::to_string(m_nHeadMaximum))));
  // Upper is the starting choice, so a first head calculation gives a positive count unless Lower
  // is picked.
  SetChecked(kIdTiltUpper, true);
  SetChecked(kIdTiltLower, false);
  ShowPaperWidth();
  EnableRolls();
  for (auto& r : m_Readings) {
    r->edit.commit_delay = 5000;
    // The edit keeps a pointer to the spin in the same slot. Each slot is a separate heap object,
    // so that address stays put.
    r->edit.spin = &r->spin;
    r->edit.spin_follows_validity = ui::FALSE;
    r->edit.SetRange(0, r->edit_id == kIdTiltHeadEdit ? m_nHeadMaximum : m_nFeedMaximum);
    r->edit.SetValue(0);
    r->edit.SetText(u"0");
  }
  StartRollTimer();
  return ui::TRUE;
}

// The width texts and enabled states are redone only when RefreshRollChoices returns true.
void CTiltSetDlg::OnRollTimer() {
  RememberFocus();
  if (!RefreshRollChoices()) return;
  ShowPaperWidth();
  EnableRolls();
}

// Covers the readings, the two radio buttons and both calculate buttons. The print buttons and
// paper combos are left to the callers, which walk m_Rolls for them.
void CTiltSetDlg::EnableReadings(bool enable) {
  for (auto& r : m_Readings) {
    EnableItem(r->edit_id, enable);
    EnableItem(r->spin_id, enable);
  }
  for (int id : {kIdTiltUpper, kIdTiltLower, kIdTiltPfCalculate, kIdTiltHeadCalculate}) EnableItem(id, enable);
}

// Each early return comes before any control is disabled, so a refused order leaves the page
// usable. Once the order is accepted the page stays locked until OnCallBackEvent. The word and
// method arguments serve tracing and messages; the id selects the pattern.
void CTiltSetDlg::PrintPattern(std::int32_t id, const char* word, const char* method) {
  ZEL_TRACE_IN(method);
  if (!IsPrinterReady()) {
    ShowMessage(u"Msg0029");
    return;
  }
  if (!BeginPattern(method, "TiltSet")) return;
  PrepareOrder(id);
  // The context is a member because it must outlive this call: OnCallBackEvent reads nResult from
  // it later.
  const int rc = m_pBridge->PrintAdjustPattern(id, m_nPrinterID, &m_OrderContext);
  if (rc != 0) {
    ZEL_TRACE_MSG(method, "TiltSet %s PrintAdjustPattern error : code = %d", word, rc);
    ShowMessage(PatternRefused(method, rc, id == kHeadTiltPattern));
    return;
  }
  // The focus is noted before the controls are disabled, since a disabled window cannot keep the
  // keyboard focus.
  RememberFocus();
  for (const AdjustRollChoice& roll : m_Rolls) {
    EnableItem(roll.pattern, false);
    EnableItem(roll.combo, false);
  }
  EnableReadings(false);
  // A running timer could reach EnableRolls through OnRollTimer and change the roll controls while
  // the pattern is still printing.
  StopRollTimer();
  LockWindow();
}

void CTiltSetDlg::OnBnClickedTiltsetPfButton() {
  PrintPattern(kPfTiltPattern, "PFTilt", "CTiltSetDlg::OnBnClickedTiltsetPfButton");
}

void CTiltSetDlg::OnBnClickedTiltsetTiltButton() {
  PrintPattern(kHeadTiltPattern, "HeadTilt", "CTiltSetDlg::OnBnClickedTiltsetTiltButton");
}

// Undoes the lock of PrintPattern whatever the result; a result other than 0 only adds a trace and
// a message. The reply fields are cleared so that the context carries no old reply pointer into
// the next order.
ui::LRESULT CTiltSetDlg::OnCallBackEvent(ui::WPARAM notify) {
  const std::int32_t result = m_OrderContext.nResult;
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  if (result != 0) {
    ZEL_TRACE_MSG("CTiltSetDlg::OnCallBackEvent", "TiltSet %s PrintAdjustPattern Result error : code = %d",
                  static_cast<std::int32_t>(notify) == kHeadTiltPattern ? "HeadTilt" : "PFTilt", result);
    ShowMessage(PatternResultKey(result));
  }
  for (const AdjustRollChoice& roll : m_Rolls) {
    EnableItem(roll.pattern, true);
    EnableItem(roll.combo, true);
  }
  RememberFocus();
  EnableReadings(true);
  ShowPaperWidth();
  // Runs after the blanket enabling above, so its own decision about the roll controls is the one
  // that stays.
  EnableRolls();
  StartRollTimer();
  ReleaseWindow(kReleaseDelay);
  RestoreFocus();
  // Posted rather than sent, so the permission is given back by WindowProc after this handler has
  // returned.
  PostMessage(UM_PAGE_FOLLOW_UP, 0, 0);
  return 0;
}

std::int32_t CTiltSetDlg::Reading(zel::uikit::CIntEditSpinAdapt& edit) {
  const std::int32_t v = edit.GetValue();
  return m_nUnit == 1 ? MicroInchesToMicrometres(v) : v;
}

// Each reading is converted before the sum, so in inches the truncation happens twelve times, not
// once. With every a at 12 and every b at 0 in micrometres, the sum is 72 and the text is "+2".
void CTiltSetDlg::OnBnClickedTiltsetPfCalcurateButton() {
  ZEL_TRACE_IN("CTiltSetDlg::OnBnClickedTiltsetPfCalcurateButton");
  std::array<std::int32_t, 6> a{}, b{};
  for (std::size_t r = 0; r < 6; ++r) {
    a[r] = Reading(m_Readings[2 * r]->edit);
    b[r] = Reading(m_Readings[2 * r + 1]->edit);
  }
  SetItemText(kIdTiltPfResult, NotchText(PaperFeedTiltNotches(a, b)));
}

void CTiltSetDlg::OnBnClickedTiltsetTiltCalcurateButton() {
  ZEL_TRACE_IN("CTiltSetDlg::OnBnClickedTiltsetTiltCalcurateButton");
  SetItemText(kIdTiltHeadResult, NotchText(HeadTiltNotches(Reading(m_Readings[12]->edit), IsChecked(kIdTiltLower))));
}

// Handles the page's own clicks and the posted follow-up, and returns 0 for them. Everything else,
// including notifications of other kinds from the same controls, goes on to the base page.
ui::LRESULT CTiltSetDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_PAGE_FOLLOW_UP:
      GiveAIDPermissionBack("CTiltSetDlg::OnPermissionOn", "TiltSet SetAIDPermission On error");
      return 0;
    case ui::WM_COMMAND:
      if (ui::HIWORD(w) != ui::BN_CLICKED) break;
      switch (ui::LOWORD(w)) {
        case kIdTiltPfPrint: OnBnClickedTiltsetPfButton(); return 0;
        case kIdTiltHeadPrint: OnBnClickedTiltsetTiltButton(); return 0;
        case kIdTiltPfCalculate: OnBnClickedTiltsetPfCalcurateButton(); return 0;
        case kIdTiltHeadCalculate: OnBnClickedTiltsetTiltCalcurateButton(); return 0;
        case kIdTiltHelp: OnClickedHelpButton(); return 0;
        default: break;
      }
      break;
    default:
      break;
  }
  return CAdjustPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
