/*
 * Lets the user read a chart page in any permitted order while a worker thread does the measuring.
 * The worker waits in LineLoop or SpotLoop for a trigger, sets busy_, stores the reading, has
 * ShowResults judge it, then moves the selection on through OnUi. Buttons, arrow keys and grid
 * clicks move the same selection from the dialog's side and are turned away while busy_ is set, so
 * a reading lands where it was started. After a reading the button and OK rules are worked out
 * again from the cell statuses. OK and Cancel reach the worker as State() commands, and its result
 * closes the dialog.
 */
#include "calibration/meterbridge/dialogs/i1_dlg.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "calibration/meterbridge/color_converter.h"
#include "calibration/meterbridge/devices/nvi1.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace zel::meter {
namespace {

constexpr int kPoll = 10;  // ms
// The order matches enabled_ and the on[] array in ApplyButtonRules; PreTranslateMessage also
// picks buttons by these positions, 0 to 3, so all of them must change together.
constexpr int kButtons[4] = {kIdUp, kIdDown, kIdLeft, kIdRight};

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

CNDPI_CBi1Dlg::CNDPI_CBi1Dlg(const MeasureDialogParams& params, ui::CWnd* parent) : CNDPI_CBMPDlg(params, parent) {}

void CNDPI_CBi1Dlg::LayOut() {
  CNDPI_CBMPDlg::LayOut();
  // The window grows once more by its frame: the client is larger than the
  // computed size by that allowance.
  ui::RECT win{}, client{};
  GetWindowRect(&win);
  GetClientRect(&client);
  const int fw = (win.right - win.left) - client.right, fh = (win.bottom - win.top) - client.bottom;
  SetWindowPos(nullptr, 0, 0, win.right - win.left + fw, win.bottom - win.top + fh, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
  // The base class centred the window at its smaller size, so it has to be centred again after
  // growing.
  CentreOnParent();
}

void CNDPI_CBi1Dlg::OnGridReady() {
  if (ui::CWnd* p = GetDlgItem(kIdPicture)) p->ShowWindow(ui::SW_SHOW);
  CheckDlgButton(kIdRadioLine, ui::BST_CHECKED);
  CheckDlgButton(kIdRadioSpot, ui::BST_UNCHECKED);
  // Reading starts at the bottom of the right-most column, which is stored first: with 10 rows and
  // 8 columns, SpotIndex(9, 7) is (8 - 7) * 10 - 9 - 1 = 0, and the last patch, SpotIndex(0, 0),
  // is 79. The base calls this before it starts the worker, so the loops find the position set.
  row_ = rows_ - 1;
  column_ = columns_ - 1;
  grid_.ShowSelection(true);
  Select();
  ApplyButtonRules();
  AppendNumberToCaption();
}

// A cell with an error counts as measured too; callers that care about failures ask LowestError as
// well. A cell the grid does not have counts as not measured.
bool CNDPI_CBi1Dlg::Measured(int row, int column) const {
  const DrawCell* c = const_cast<CDrawCellCtrl&>(grid_).Cell(row, column);
  return c != nullptr && c->status != kCellNotMeasured;
}

int CNDPI_CBi1Dlg::LowestError(int column) const {
  for (int r = rows_ - 1; r >= 0; --r) {
    const DrawCell* c = const_cast<CDrawCellCtrl&>(grid_).Cell(r, column);
    if (c != nullptr && c->status == kCellError) return r;
  }
  return -1;
}

void CNDPI_CBi1Dlg::Select() {
  if (mode_ == kModeLine)
    grid_.SetSelection(0, rows_ - 1, column_);
  else
    grid_.SetSelection(row_, row_, column_);
  grid_.DrawSelectionFrame();
}

void CNDPI_CBi1Dlg::RedrawColumn(int column) {
  for (int r = 0; r < rows_; ++r) grid_.DrawCellAt(r, column);
}

void CNDPI_CBi1Dlg::EnableButton(int id, bool on) {
  if (ui::CWnd* b = GetDlgItem(id)) b->EnableWindow(on ? ui::TRUE : ui::FALSE);
}

// Works out all four buttons from the statuses of the cells round the selection, so it has to run
// after each change of position, mode or status. The results are kept in enabled_ for the arrow
// keys, which do not pass through the buttons.
void CNDPI_CBi1Dlg::ApplyButtonRules() {
  const int c = column_, r = row_;
  const bool spot = mode_ == kModeSpot;
  const int lowest = LowestError(c);
  bool up, down, left, right;
  if (spot) {
    up = Measured(r, c) && r != 0;
    down = r != rows_ - 1;
    // Going left needs a neighbour already read, or a finished column (its top patch is read last)
    // and a place where reading may go on: the bottom row, or a row whose lower neighbour in the
    // left column is read.
    left = c != 0 && (Measured(r, c - 1) || (Measured(0, c) && (r == rows_ - 1 || Measured(r + 1, c - 1))));
  } else {
    up = down = false;
    left = Measured(0, c) && c != 0;
  }
  // On a page of one column this stays true at column 0; Move clamps the column, so the selection
  // does not leave the grid.
  right = c == 0 || c != columns_ - 1;
  if (lowest >= 0) {
    // A failed patch in the column is read again first.
    if (spot && r == lowest) up = down = false;
    if (!spot) up = down = false;
    // A column with an error cannot be left sideways. In spot mode Up and Down stay usable away
    // from the lowest failed patch, so that it can still be reached.
    left = right = false;
  }
  const bool on[4] = {up, down, left, right};
  for (int i = 0; i < 4; ++i) {
    enabled_[i] = on[i];
    EnableButton(kButtons[i], on[i]);
  }
  // Disabling a button may have taken the focus from the keyboard user, so a usable control is
  // looked for at once.
  MoveFocusIfDisabled();
}

// Leaves an enabled focus alone. Otherwise the first enabled arrow button gets it, then OK, then
// Cancel as the last resort.
void CNDPI_CBi1Dlg::MoveFocusIfDisabled() {
  const ui::HWND focus = ui::GetFocus();
  if (focus != nullptr && ui::IsWindowEnabled(focus)) return;
  for (int id : kButtons) {
    const ui::HWND b = ui::GetDlgItem(m_hWnd, id);
    if (b != nullptr && ui::IsWindowEnabled(b)) {
      ui::SetFocus(b);
      return;
    }
  }
  const ui::HWND ok = ui::GetDlgItem(m_hWnd, kIdOk);
  ui::SetFocus(ok != nullptr && ui::IsWindowEnabled(ok) ? ok : ui::GetDlgItem(m_hWnd, ui::IDCANCEL));
}

void CNDPI_CBi1Dlg::ApplyOkRule() {
  // Cell (0, 0) is the last in reading order, so until it has been read there is no complete page
  // to offer.
  if (!Measured(0, 0)) return;
  bool error = false;
  for (int c = 0; c <= column_ && !error; ++c) error = LowestError(c) >= 0;
  const ui::HWND ok = ui::GetDlgItem(m_hWnd, kIdOk);
  if (error) {
    EnableButton(kIdOk, false);
    ok_focused_ = false;
    MoveFocusIfDisabled();
  } else {
    EnableButton(kIdOk, true);
    // The focus jumps to OK only when OK becomes available, not after every repeated reading;
    // ok_focused_ remembers that and is cleared when an error withdraws OK.
    if (!ok_focused_ && ok != nullptr) ui::SetFocus(ok);
    ok_focused_ = true;
  }
}

// Blocks the worker until there is something to do, looking every kPoll milliseconds. It returns
// kTakeReading for a trigger, 0 for finish, 1 when the user has changed the mode, and an NCQ code
// when the instrument fails or the user cancels. A command is reset to kCommandNone as it is
// taken, so it acts once.
int CNDPI_CBi1Dlg::WaitForTrigger(std::uint16_t loop_mode) {
  for (;;) {
    if (Live()) {
      switch (NVi1_KeyPressed()) {
        case kNVi1KeyLost: return NCQ_COMMUNICATION;
        case kNVi1KeyError: return NCQ_INTERNAL;
        case kNVi1KeyPressed: return kTakeReading;
        default: break;
      }
    } else if (demo_trigger_.exchange(false)) {
      return kTakeReading;
    }
    const std::uint16_t command = State();
    if (command == kCommandFinish) {
      SetState(kCommandNone);
      return 0;
    }
    if (command == kCommandCancel) {
      SetState(kCommandNone);
      return NCQ_CANCELLED;
    }
    if (mode_ != loop_mode) return 1;
    Sleep(kPoll);
  }
}

// Must run before ShowResults, which takes its colours from context_->colours. An index outside
// either table is dropped without a word. Spectral readings have 36 values, others 3, and no more
// are copied than the stored entry holds.
void CNDPI_CBi1Dlg::StoreSample(int index, const float* sample) {
  const auto idx = static_cast<std::size_t>(index);
  if (index < 0 || idx >= context_->stored.size() || idx >= context_->colours.size()) return;
  auto& stored = context_->stored[idx];
  const std::size_t n = Spectral() ? 36 : 3;
  std::copy(sample, sample + std::min(n, stored.size()), stored.begin());
  float lab[3] = {sample[0], sample[1], sample[2]};
  // A spectrum that cannot be converted is stored as Lab 0, 0, 0, so no colour of an earlier
  // reading stays in its place.
  if (Spectral() && SpectralToLabD50(sample, 36, lab) != 0) lab[0] = lab[1] = lab[2] = 0;
  for (int k = 0; k < 3; ++k) context_->colours[idx][k] = lab[k];
}

// Reads whole columns until WaitForTrigger gives anything but a trigger, and hands that code to
// WorkerBody. The sample buffers are made once, and arrays points into them, so samples must not
// be resized while the loop runs.
int CNDPI_CBi1Dlg::LineLoop() {
  if (Live()) NVi1_SetScanMethod(0);
  std::vector<std::vector<float>> samples(static_cast<std::size_t>(rows_), std::vector<float>(36, 0.0f));
  std::vector<float*> arrays;
  for (auto& s : samples) arrays.push_back(s.data());
  for (;;) {
    const int wait = WaitForTrigger(kModeLine);
    if (wait != kTakeReading) return wait;
    busy_ = true;
    OnUi([&] {
      CheckDlgButton(kIdRadioSpot, ui::BST_UNCHECKED);
      EnableButton(kIdRadioSpot, false);
      return 0;
    });
    for (auto& s : samples) std::fill(s.begin(), s.end(), 0.0f);
    bool failed = false;
    int received = 0;
    if (Live()) failed = NVi1_GetLineMeasurement(arrays.data(), rows_, &received, Spectral());
    // A cancel that came during the measurement is honoured before anything is stored or shown.
    if (State() == kCommandCancel) {
      SetState(kCommandNone);
      busy_ = false;
      return NCQ_CANCELLED;
    }
    ui::Beep(failed ? 170 : 400, failed ? 300 : 90);
    std::int16_t status = failed ? kCellError : kCellGood;
    const int column = column_;
    // Strips are stored one after the other from the right: with 10 rows and 8 columns, column 7
    // fills indices 0 to 9 and column 6 fills 10 to 19.
    if (Live() && !failed)
      for (int i = 0; i < rows_; ++i) StoreSample(StripIndex(column, i), arrays[static_cast<std::size_t>(i)]);
    const int rc = ShowResults(StripIndex(column, 0), rows_, &status, true);
    OnUi([&] {
      // The selection moves left only when the strip was shown without an error; otherwise it
      // stays for another reading. At column 0 it stops.
      if (status != kCellError && rc == 0) column_ = std::max(column_ - 1, 0);
      // Left standing, this state would make the next ShowResults return NCQ_OTHER_CHART before
      // drawing anything.
      if (State() == kCommandWrongChart) SetState(kCommandNone);
      Select();
      EnableButton(kIdRadioSpot, true);
      ApplyButtonRules();
      ApplyOkRule();
      // Idle on the dialog's thread with what it shows: a click on the OK
      // just offered is taken.
      busy_ = false;
      return 0;
    });
  }
}

// The counterpart of LineLoop for one patch at a time. Setting the scan method at the start is why
// a mode change has to leave one loop and enter the other.
int CNDPI_CBi1Dlg::SpotLoop() {
  if (Live()) NVi1_SetScanMethod(1);
  std::vector<float> sample(36, 0.0f);
  for (;;) {
    const int wait = WaitForTrigger(kModeSpot);
    if (wait != kTakeReading) return wait;
    busy_ = true;
    std::fill(sample.begin(), sample.end(), 0.0f);
    bool failed = false;
    if (Live()) failed = NVi1_GetSpotMeasurement(sample.data(), Spectral());
    if (State() == kCommandCancel) {
      SetState(kCommandNone);
      busy_ = false;
      return NCQ_CANCELLED;
    }
    std::int16_t status = failed ? kCellError : kCellGood;
    const int row = row_, column = column_;
    const int index = SpotIndex(row, column);
    if (Live()) {
      ui::Beep(failed ? 170 : 400, failed ? 300 : 90);
      StoreSample(index, sample.data());
    }
    const int rc = ShowResults(index, 1, &status, true);
    OnUi([&] {
      if (status != kCellError && rc == 0) {
        // Reading climbs a column and goes on at the bottom of the next one to the left: with 10
        // rows, (0, 5) is followed by (9, 4). After (0, 0) the position stays.
        if (row_ > 0) {
          row_ = row_ - 1;
        } else if (column_ > 0) {
          column_ = column_ - 1;
          row_ = rows_ - 1;
        }
      }
      if (State() == kCommandWrongChart) SetState(kCommandNone);
      Select();
      ApplyButtonRules();
      ApplyOkRule();
      busy_ = false;
      return 0;
    });
  }
}

int CNDPI_CBi1Dlg::WorkerBody() {
  std::uint16_t loop = mode_;
  for (;;) {
    const int r = loop == kModeLine ? LineLoop() : SpotLoop();
    // 1 is the mode change reported by WaitForTrigger; any other value ends the worker and becomes
    // its result.
    if (r != 1) return r;
    loop = mode_;
  }
}

// The old selection is redrawn before the position changes, which wipes its frame; afterwards its
// place would no longer be known.
void CNDPI_CBi1Dlg::Move(int id) {
  if (busy_) return;
  if (id == kIdLeft || id == kIdRight) {
    if (mode_ == kModeLine)
      RedrawColumn(column_);
    else
      grid_.DrawCellAt(row_, column_);
    column_ = std::clamp(column_ + (id == kIdLeft ? -1 : 1), 0, columns_ - 1);
  } else {
    if (mode_ != kModeSpot) return;
    grid_.DrawCellAt(row_, column_);
    if (id == kIdUp && row_ > 0) row_ = row_ - 1;
    if (id == kIdDown && row_ < rows_ - 1) row_ = row_ + 1;
  }
  Select();
  ApplyButtonRules();
}

void CNDPI_CBi1Dlg::SwitchMode(std::uint16_t mode) {
  if (busy_ || mode_ == mode) {
    // Only the checks are put back.
    CheckDlgButton(kIdRadioLine, mode_ == kModeLine ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    CheckDlgButton(kIdRadioSpot, mode_ == kModeSpot ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    MoveFocusIfDisabled();
    return;
  }
  RedrawColumn(column_);
  // The worker sees the new mode at its next poll and changes loops. Changing it only while idle
  // keeps a running reading in the mode it began with.
  mode_ = mode;
  CheckDlgButton(kIdRadioLine, mode == kModeLine ? ui::BST_CHECKED : ui::BST_UNCHECKED);
  CheckDlgButton(kIdRadioSpot, mode == kModeSpot ? ui::BST_CHECKED : ui::BST_UNCHECKED);
  if (mode == kModeLine) {
    // Line mode parks the row at the bottom, so a later change to spot mode begins there, unless
    // the column has a failed patch, which is then selected instead.
    row_ = rows_ - 1;
  } else if (const int lowest = LowestError(column_); lowest >= 0) {
    row_ = lowest;
  }
  Select();
  ApplyButtonRules();
  MoveFocusIfDisabled();
}

void CNDPI_CBi1Dlg::OnGridClick(int r, int c) {
  if (busy_ || r < 0 || c < 0 || r >= rows_ || c >= columns_ || LowestError(column_) >= 0) return;
  // A click on the right-most column is taken like any other.
  const bool next_measured = c + 1 < columns_ && Measured(0, c + 1);
  bool accept;
  if (mode_ == kModeSpot) {
    if (r == rows_ - 1)
      accept = c == column_ - 1 || next_measured || c == columns_ - 1;
    else
      accept = Measured(r + 1, c);
  } else {
    accept = c == column_ - 1 || next_measured || c == columns_ - 1;
  }
  if (!accept) return;
  if (mode_ == kModeLine)
    RedrawColumn(column_);
  else
    grid_.DrawCellAt(row_, column_);
  if (mode_ == kModeSpot) row_ = r;
  column_ = c;
  Select();
  ApplyButtonRules();
}

// A click during a reading is ignored, not queued. When idle, the base class sets a command that
// WaitForTrigger picks up.
void CNDPI_CBi1Dlg::OnOK() {
  if (busy_) return;
  CNDPI_CBMPDlg::OnOK();
}

void CNDPI_CBi1Dlg::OnCancel() {
  if (busy_) return;
  CNDPI_CBMPDlg::OnCancel();
}

// Unlike the base class, this closes the dialog for every result, since here 0 comes only from the
// user's finish command. The worker is joined before the dialog ends.
ui::LRESULT CNDPI_CBi1Dlg::OnWorkerFinished(int r) {
  EnableButton(kIdOk, r == 0);
  JoinWorker();
  EndDialog(r == 0 ? ui::IDOK : r);
  return 0;
}

ui::BOOL CNDPI_CBi1Dlg::PreTranslateMessage(ui::MSG* msg) {
  const bool key = msg->message == ui::WM_KEYDOWN || msg->message == ui::WM_CHAR ||
                   msg->message == ui::WM_SYSKEYDOWN || msg->message == ui::WM_KEYUP;
  // Keys and clicks are swallowed during a reading, so none of them can move the selection under
  // the worker.
  if (busy_ && (key || msg->message == ui::WM_LBUTTONDOWN)) return ui::TRUE;
  if (msg->message == ui::WM_KEYDOWN) {
    switch (msg->wParam) {
      case ui::VK_TAB: {
        const ui::HWND ok = ui::GetDlgItem(m_hWnd, kIdOk);
        if (ok != nullptr && ui::IsWindowEnabled(ok) && ui::GetFocus() != ok)
          ui::SetFocus(ok);
        else
          ui::SetFocus(ui::GetDlgItem(m_hWnd, ui::IDCANCEL));
        return ui::TRUE;
      }
      case ui::VK_LEFT:
      case ui::VK_RIGHT: {
        const int i = msg->wParam == ui::VK_LEFT ? 2 : 3;
        if (enabled_[i]) Move(kButtons[i]);
        MoveFocusIfDisabled();
        return ui::TRUE;
      }
      case ui::VK_UP:
      case ui::VK_DOWN: {
        const int i = msg->wParam == ui::VK_UP ? 0 : 1;
        if (enabled_[i])
          Move(kButtons[i]);
        else
          MoveFocusIfDisabled();
        return ui::TRUE;
      }
      case 'M':
        if (DemoKeys() && !Live()) {
          demo_trigger_ = true;
          return ui::TRUE;
        }
        break;
      default: break;
    }
  }
  // The key press arrives as a key code without case, but the character that follows it has one,
  // so both forms are kept from the controls.
  if (msg->message == ui::WM_CHAR && DemoKeys() && (msg->wParam == 'M' || msg->wParam == 'm')) return ui::TRUE;
  return CNDPI_CBMPDlg::PreTranslateMessage(msg);
}

ui::LRESULT CNDPI_CBi1Dlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == ui::WM_COMMAND && ui::HIWORD(w) == ui::BN_CLICKED) {
    switch (ui::LOWORD(w)) {
      case kIdUp:
      case kIdLeft:
      case kIdDown:
      case kIdRight: Move(ui::LOWORD(w)); return 0;
      case kIdRadioLine:
      case kIdRadioLineTitle: SwitchMode(kModeLine); return 0;
      case kIdRadioSpot:
      case kIdRadioSpotTitle: SwitchMode(kModeSpot); return 0;
      case kIdOk: OnOK(); return 0;
      default: break;
    }
  }
  // Otherwise the base class would turn the click into OnGridClick.
  if (msg == ui::WM_LBUTTONDOWN && busy_) return 0;
  return CNDPI_CBMPDlg::WindowProc(msg, w, l);
}

}  // namespace zel::meter
