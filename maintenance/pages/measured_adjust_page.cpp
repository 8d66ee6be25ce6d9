/*
 * Runs a page where a pattern is printed on the lower roll and lengths read from it are typed into
 * decimal edits and written to the printer. OnInitDialog attaches the edits and spins, fills them
 * and starts the roll timer, whose ticks keep the roll choices and enabled states current.
 * OnPrintPattern places an order and locks the page, and OnCallBackEvent unlocks it when the
 * result comes in. Derived pages implement OnApply and can pass their write function to
 * ApplyMeasurements. m_bPrinting keeps Enabling from touching the rolls during a print, and
 * m_bInitialised separates the operator's typing from the page's own writes.
 */
#include "maintenance/pages/measured_adjust_page.h"

#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {
constexpr int kReleaseDelay = 1500;
}

CMeasuredAdjustPage::CMeasuredAdjustPage(const PageArguments& a, ui::UINT template_id, int help_id, const Setup& setup,
                                         const std::vector<MeasurementIds>& measurements)
    : CAdjustPage(a, template_id, help_id, 1), m_Setup(setup) {
  for (const MeasurementIds& ids : measurements) {
    auto m = std::make_unique<Measurement>();
    m->ids = ids;
    // Each Measurement sits behind a unique_ptr so that its address stays fixed while the vector
    // grows. ResetMeasurements stores &m->spin in the edit, and that pointer would dangle if the
    // elements moved.
    m_Edits.push_back(std::move(m));
    m_SpinBuddies.emplace_back(ids.spin, ids.edit);
  }
  m_bSpinMarksChanges = true;
}

ui::BOOL CMeasuredAdjustPage::OnInitDialog() {
  for (auto& m : m_Edits) {
    if (ui::CWnd* e = GetDlgItem(m->ids.edit)) m->edit.SubclassWindow(e->m_hWnd);
    if (ui::CWnd* s = GetDlgItem(m->ids.spin)) m->spin.SubclassWindow(s->m_hWnd);
    // The buddy message needs both window handles, so it can only follow the two SubclassWindow
    // calls.
    m->spin.SendMessage(ui::UDM_SETBUDDY, reinterpret_cast<ui::WPARAM>(m->edit.m_hWnd), 0);
  }
  CAdjustPage::OnInitDialog();
  InitAdjust();
  ResetMeasurements();
  ShowPaperWidth();
  Enabling();
  EnableMeasurements(true);
  StartRollTimer();
  // Set last, so that the EN_CHANGE notifications raised while the page fills its edits do not
  // mark the settings as changed.
  m_bInitialised = true;
  return ui::TRUE;
}

void CMeasuredAdjustPage::ResetMeasurements() {
  const MeasurementUnit& u = Unit();
  const std::u16string unit_text = String(u.unit_key);
  // The old value is put back at the end instead of a plain true: called from OnInitDialog the
  // flag must stay false, called after a failed apply it must become true again.
  const bool initialised = m_bInitialised;
  m_bInitialised = false;  // the edits' own writes are no change of the operator's
  for (auto& m : m_Edits) {
    SetItemText(m->ids.unit_label, unit_text);
    m->edit.commit_delay = kMeasurementSettleMs;
    m->edit.SetFormat(u.format);
    m->edit.spin = &m->spin;
    m->edit.AttachSpin();
    m->edit.SetRange(u.minimum, u.maximum);
    m->edit.SetText(u.initial);
  }
  SetItemText(m_Setup.range_id, RangeText(zel::uikit::FormatNumber(u.format, u.minimum),
                                          zel::uikit::FormatNumber(u.format, u.maximum)));
  m_bInitialised = initialised;
}

// Passing true still disables the items while the printer is not ready, so callers can pass true
// freely and let the next roll timer tick pick up a change of readiness.
void CMeasuredAdjustPage::EnableMeasurements(bool enable) {
  const bool on = enable && IsPrinterReady();
  for (auto& m : m_Edits) {
    EnableItem(m->ids.edit, on);
    EnableItem(m->ids.spin, on);
  }
  EnableItem(m_Setup.apply_id, on);
}

// While a pattern prints, the roll controls disabled by OnPrintPattern must stay so; the early
// return keeps EnableRolls from running.
void CMeasuredAdjustPage::Enabling() {
  if (m_bPrinting) return;
  EnableRolls();
}

// The values come in the order of the measurements given to the constructor, so the write function
// can rely on the index. A length of 2.5 mm is 25 in this unit.
std::vector<std::int32_t> CMeasuredAdjustPage::MeasurementsInTenthMillimetres() {
  std::vector<std::int32_t> out;
  for (auto& m : m_Edits) out.push_back(MeasurementToTenthMillimetres(m->edit.GetValue(), m_nUnit));
  return out;
}

void CMeasuredAdjustPage::OnRollTimer() {
  RememberFocus();
  if (!RefreshRollChoices()) return;
  ShowPaperWidth();
  Enabling();
  EnableMeasurements(true);
}

// Only places the order; the outcome arrives later in OnCallBackEvent. The controls are disabled
// and the window locked only after rc is 0, so the returns above have no lock to undo.
void CMeasuredAdjustPage::OnPrintPattern() {
  ZEL_TRACE_IN(m_Setup.print_method);
  if (!IsPrinterReady()) {
    ShowMessage(u"Msg0029");
    return;
  }
  if (!BeginPattern(m_Setup.print_method, m_Setup.word)) return;
  PrepareOrder(m_Setup.pattern_id);
  const int rc = m_pBridge->PrintAdjustPattern(m_Setup.pattern_id, m_nPrinterID, &m_OrderContext);
  if (rc != 0) {
    ZEL_TRACE_MSG(m_Setup.print_method, "%s PrintAdjustPattern error : code = %d", m_Setup.word, rc);
    ShowMessage(PatternRefused(m_Setup.print_method, rc, true));
    return;
  }
  RememberFocus();
  m_bPrinting = true;
  for (const AdjustRollChoice& roll : m_Rolls) {
    EnableItem(roll.pattern, false);
    EnableItem(roll.combo, false);
  }
  EnableItem(m_Setup.apply_id, false);
  // A tick during the print would call EnableMeasurements(true), which does not look at
  // m_bPrinting, and open the edits again.
  StopRollTimer();
  EnableMeasurements(false);
  LockWindow();
}

// Undoes the lock of OnPrintPattern whether the print succeeded or failed. The result is copied
// out first and the reply pointer and size are cleared, so nothing later reads an old reply.
ui::LRESULT CMeasuredAdjustPage::OnCallBackEvent(ui::WPARAM) {
  const std::int32_t result = m_OrderContext.nResult;
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  if (result != 0) {
    ZEL_TRACE_MSG(m_Setup.result_method, "%s PrintAdjustPattern Result error : code = %d", m_Setup.word, result);
    ShowMessage(PatternResultKey(result));
  }
  RememberFocus();
  // Must be cleared before Enabling below, which does nothing while it is set.
  m_bPrinting = false;
  EnableItem(m_Setup.apply_id, true);
  ShowPaperWidth();
  Enabling();
  EnableMeasurements(true);
  StartRollTimer();
  ReleaseWindow(kReleaseDelay);
  RestoreFocus();
  // Posted rather than called, so the permission is given back from a later message, after this
  // handler has returned.
  PostMessage(UM_PAGE_FOLLOW_UP, 0, 0);
  return 0;
}

void CMeasuredAdjustPage::OnPermissionOn() {
  const std::string text = std::string(m_Setup.word) + " SetAIDPermission On error";
  GiveAIDPermissionBack(m_Setup.permission_method, text.c_str(), m_Setup.permission_messages);
}

// All three outcomes run to the one exit at the end, so the refresh stopped at the top is always
// allowed again. The write is called only when the printer is ready, and any nonzero code counts
// as a failure.
bool CMeasuredAdjustPage::ApplyMeasurements(const char* method, const char* error_text,
                                            const std::function<int(const std::vector<std::int32_t>&)>& write) {
  ZEL_TRACE_IN(method);
  SetRefreshAllowed(false);
  bool written = false;
  if (!IsPrinterReady()) {
    ResetMeasurements();
    ShowMessage(u"Msg0029");
  } else if (const int rc = write(MeasurementsInTenthMillimetres()); rc != 0) {
    ZEL_TRACE_MSG(method, "%s : code = %d", error_text, rc);
    ResetMeasurements();
    ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0080");
  } else {
    ShowMessage(u"Msg0061");
    written = true;
  }
  // Cleared after a failure too, because the edits then hold their initial values and no typed
  // input is left to apply.
  SetSettingsChanged(false);
  SetRefreshAllowed(true);
  return written;
}

ui::LRESULT CMeasuredAdjustPage::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_PAGE_FOLLOW_UP:
      OnPermissionOn();
      return 0;
    case ui::WM_COMMAND: {
      const int id = ui::LOWORD(w);
      const int code = ui::HIWORD(w);
      if (code == ui::EN_CHANGE) {
        // Notifications that come while m_bInitialised is false stem from the page's own writes
        // and are not counted as changes.
        for (auto& m : m_Edits)
          if (id == m->ids.edit && m_bInitialised) SetSettingsChanged(true);
        break;
      }
      if (code != ui::BN_CLICKED) break;
      // Only the pattern button of the first roll is handled here, and the empty test must come
      // before the index.
      if (!m_Rolls.empty() && id == m_Rolls[0].pattern) {
        OnPrintPattern();
        return 0;
      }
      if (id == m_Setup.apply_id) {
        OnApply();
        return 0;
      }
      if (id == m_nHelpId) {
        OnClickedHelpButton();
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return CAdjustPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
