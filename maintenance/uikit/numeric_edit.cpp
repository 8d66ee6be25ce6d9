/*
 * Implements edit fields for whole and decimal numbers that check typed text, hold it inside a
 * range, keep an optional spin control in step and tell the parent window about commits. The base
 * class decides when to commit: on a text change, after a delay, on Enter, on loss of focus or on
 * a spin step. The derived classes decide what the text means and how a value is shown. They share
 * last_value_, the value put back when the text cannot be used, and updating_, which hides the
 * control's own writes from the change handler.
 */
#include "maintenance/uikit/numeric_edit.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "common/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {
namespace {

constexpr char16_t kIntChars[] = u" 0123456789-+";

// Each UTF-16 unit becomes one char, so lengths and positions are kept; anything outside ASCII
// turns into '?'.
std::string Narrow(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

bool OnlyOf(const std::u16string& text, std::u16string_view allowed) {
  for (char16_t c : text)
    if (allowed.find(c) == std::u16string_view::npos) return false;
  return true;
}

std::u16string Trim(const std::u16string& text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  std::size_t a = 0, b = text.size();
  while (a < b && blank(text[a])) ++a;
  while (b > a && blank(text[b - 1])) --b;
  return text.substr(a, b - a);
}

// Leading blanks, one sign, digits up to the first other character;
// saturates at the 32-bit limits.
int LeadingInt(const std::u16string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long v = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + (text[i] - u'0');
    // Capped one above the largest int, so the multiplication cannot overflow on long input and
    // -2147483648 can still be reached; a positive 2147483648 is lowered to 2147483647 below.
    if (v > 0x80000000LL) v = 0x80000000LL;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int>::max()) v = std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

char16_t DecimalPoint() {
  const std::lconv* conv = std::localeconv();
  if (conv == nullptr || conv->decimal_point == nullptr || conv->decimal_point[0] == 0) return u'.';
  return static_cast<char16_t>(static_cast<unsigned char>(conv->decimal_point[0]));
}

// The integer part, held inside the 32-bit range.
int ToInt(double x) {
  // The negated comparison also catches NaN, which gives the minimum; converting NaN or an
  // out-of-range double to int would be undefined.
  if (!(x > -2147483648.0)) return std::numeric_limits<int>::min();
  if (!(x < 2147483647.0)) return std::numeric_limits<int>::max();
  return static_cast<int>(x);
}

// strtod reads the longest numeric start of the text, gives 0 when there is none, and expects the
// decimal point of the C locale, the same one DecimalPoint returns.
double ReadDouble(const std::u16string& text) {
  const std::string s = Narrow(text);
  return std::strtod(s.c_str(), nullptr);
}

}  // namespace

// Checks the format before snprintf sees it, so that exactly one conversion consumes the one
// double passed. "%5.2f mm" splits into the spec "%5.2f" and the suffix " mm". A second
// conversion, an unlisted letter such as 'd' or 's', or no conversion at all makes the whole
// format fall back to "%f".
std::u16string FormatNumber(const std::u16string& format, double value) {
  // Literal text, one conversion %[flags][width][.precision](f|F|e|E|g|G),
  // literal text; "%%" stands for itself.
  const std::string f = Narrow(format);
  std::string prefix, spec, suffix;
  bool seen = false, bad = false;
  for (std::size_t i = 0; i < f.size(); ++i) {
    std::string& out = seen ? suffix : prefix;
    if (f[i] != '%') {
      out.push_back(f[i]);
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == '%') {
      // Both percent signs are kept, since snprintf reads the joined text again and reduces the
      // pair to one.
      out += "%%";
      ++i;
      continue;
    }
    if (seen) {
      bad = true;
      break;
    }
    std::size_t j = i + 1;
    while (j < f.size() && std::string_view("-+ 0#").find(f[j]) != std::string_view::npos) ++j;
    // At most three width digits and two precision digits are taken; a further digit then stands
    // where the conversion letter must be and makes the format bad.
    std::size_t digits = 0;
    while (j < f.size() && f[j] >= '0' && f[j] <= '9' && digits < 3) ++j, ++digits;
    if (j < f.size() && f[j] == '.') {
      ++j;
      digits = 0;
      while (j < f.size() && f[j] >= '0' && f[j] <= '9' && digits < 2) ++j, ++digits;
    }
    if (j >= f.size() || std::string_view("fFeEgG").find(f[j]) == std::string_view::npos) {
      bad = true;
      break;
    }
    spec = f.substr(i, j - i + 1);
    seen = true;
    i = j;
  }
  std::string full = bad || !seen ? std::string("%f") : prefix + spec + suffix;
  char buffer[512];
  // Output longer than 511 characters is cut off, which a width such as 999 can cause.
  std::snprintf(buffer, sizeof buffer, full.c_str(), value);
  return Widen(buffer);
}

ZEL_IMPLEMENT_DYNAMIC(CNumericEdit, CCustomEdit)
ZEL_IMPLEMENT_DYNAMIC(CIntEdit, CNumericEdit)
ZEL_IMPLEMENT_DYNAMIC(CIntEditAdapt, CIntEdit)
ZEL_IMPLEMENT_DYNCREATE(CIntEditSpinAdapt, CIntEditAdapt)
ZEL_IMPLEMENT_DYNAMIC(CDoubleEdit, CNumericEdit)
ZEL_IMPLEMENT_DYNAMIC(CDoubleEditAdapt, CDoubleEdit)
ZEL_IMPLEMENT_DYNCREATE(CDoubleEditSpinAdapt, CDoubleEditAdapt)

// ---- shared steps ----

void CNumericEdit::KillCommitTimer() {
  if (m_hWnd != nullptr) KillTimer(TimerId());
  commit_pending_ = FALSE;
}

void CNumericEdit::WriteOwnText(const std::u16string& text, bool caret_to_end) {
  // SetWindowText raises EN_CHANGE; with updating_ set, OnTextChanged returns at once, so the
  // control's own text starts no timer and sends no notification.
  updating_ = TRUE;
  SetWindowText(text);
  UpdateWindow();
  if (caret_to_end) {
    const auto n = static_cast<ui::WPARAM>(text.size());
    // Equal start and end select nothing and place the caret behind the last character.
    SendMessage(ui::EM_SETSEL, n, static_cast<ui::LPARAM>(n));
    SendMessage(ui::EM_SCROLLCARET, 0, 0);
  }
  updating_ = FALSE;
}

void CNumericEdit::FollowValidity(bool valid) {
  if (spin_follows_validity && spin != nullptr && spin->m_hWnd != nullptr) spin->EnableWindow(valid ? TRUE : FALSE);
}

void CNumericEdit::SelectAllAndBeep() {
  SendMessage(ui::EM_SETSEL, 0, static_cast<ui::LPARAM>(-1));
  ui::MessageBeep(ui::MB_OK);
}

// Callers pass the result of IsInRange as the kind, so a value out of range sends nothing. The
// record lives on the stack, which works because SendMessage returns only after the parent has
// handled it; the parent may change result.
int CNumericEdit::NotifyOwner(int kind) {
  if (kind == 0) return 1;
  ui::CWnd* parent = GetParent();
  if (parent == nullptr) return 1;
  NumericEditNotify record;
  record.hdr.hwndFrom = m_hWnd;
  record.hdr.idFrom = static_cast<ui::UINT_PTR>(GetDlgCtrlID());
  record.hdr.code = kNumericEditCommitted;
  record.kind = kind;
  record.result = 1;
  parent->SendMessage(ui::WM_NOTIFY, record.hdr.idFrom, reinterpret_cast<ui::LPARAM>(&record));
  return record.result;
}

// Returns whether the value was in range before any repair. Otherwise Restore puts a usable value
// in the field first, so that PlainCommit has something to commit, and the focus returns with the
// text selected.
BOOL CNumericEdit::Commit() {
  const BOOL in_range = IsInRange();
  if (in_range) {
    PlainCommit();
  } else {
    Restore();
    PlainCommit();
    SetFocus();
    SelectAllAndBeep();
  }
  return in_range;
}

void CNumericEdit::OnTextChanged() {
  if (updating_) return;
  FollowValidity(IsValidText(GetWindowText()) != FALSE);
  // Each change restarts the timer, so the commit comes only after commit_delay milliseconds
  // without typing. With no delay the value is taken at once, but CommitChange leaves the text as
  // typed and does not disturb the caret.
  if (commit_delay != 0) {
    KillTimer(TimerId());
    SetTimer(TimerId(), commit_delay);
    commit_pending_ = TRUE;
  } else if (IsInRange()) {
    CommitChange();
    NotifyOwner(1);
  }
}

void CNumericEdit::OnTimer() {
  // Window timers repeat until killed; this one has to fire once.
  KillTimer(TimerId());
  commit_pending_ = FALSE;
  DelayedCommit();
  // The flag was cleared above, so it is set here only if a text change during DelayedCommit
  // started a new wait, for instance when the parent writes to the field while being notified.
  if (commit_pending_) Default();
}

// Valid text is committed and the focus may go. Text that is not valid, an empty field included,
// is replaced by the last value and the focus is taken back.
void CNumericEdit::OnLoseFocus(ui::HWND) {
  KillTimer(TimerId());
  if (IsValidText(GetWindowText())) {
    // With the modified flag cleared, Enter does not commit the same text a second time.
    SendMessage(ui::EM_SETMODIFY, 0, 0);
    commit_pending_ = FALSE;
    DelayedCommit();
    Default();
    return;
  }
  // The edit's own focus handling first, so that it takes the focus back
  // as a focused edit.
  Default();
  ShowLastValue();
  SetFocus();
  SendMessage(ui::EM_SETSEL, 0, static_cast<ui::LPARAM>(-1));
  if (IsWindowVisible()) ui::MessageBeep(ui::MB_OK);
}

BOOL CNumericEdit::PreTranslateMessage(ui::MSG* msg) {
  if (msg != nullptr && msg->hwnd == m_hWnd && msg->message == ui::WM_KEYDOWN && msg->wParam == ui::VK_RETURN) {
    // The key is swallowed here so that, for example, a default button does not act on a rejected
    // value. With a value in range the key goes on to the base class after the commit.
    if (!IsInRange()) {
      Restore();
      Commit();
      SelectAllAndBeep();
      return TRUE;
    }
    if (SendMessage(ui::EM_GETMODIFY, 0, 0) != 0) {
      SendMessage(ui::EM_SETMODIFY, 0, 0);
      Commit();
    }
  }
  return CCustomEdit::PreTranslateMessage(msg);
}

BOOL CNumericEdit::OnNotify(ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  const auto* hdr = reinterpret_cast<const ui::NMHDR*>(l);
  if (spin != nullptr && spin->m_hWnd != nullptr && hdr != nullptr && hdr->code == ui::UDN_DELTAPOS &&
      w == static_cast<ui::WPARAM>(spin->GetDlgCtrlID())) {
    // The step writes a value of its own; a commit still waiting for typed text must not run after
    // it. An empty field ignores the step.
    KillCommitTimer();
    if (!GetWindowText().empty()) SpinMoved(reinterpret_cast<const ui::NMUPDOWN*>(l)->iDelta);
  }
  return CCustomEdit::OnNotify(w, l, result);
}

BOOL CNumericEdit::OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  if (msg == ui::WM_COMMAND && ui::HIWORD(static_cast<ui::DWORD>(w)) == ui::EN_CHANGE) {
    OnTextChanged();
    return FALSE;
  }
  return CCustomEdit::OnChildNotify(msg, w, l, result);
}

// OnTimer and OnLoseFocus call Default themselves where it is needed, so both cases return without
// the base class. An exception from either is traced and ends here instead of leaving the window
// procedure; other messages are handled outside the try block.
ui::LRESULT CNumericEdit::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  try {
    switch (msg) {
      case ui::WM_TIMER:
        OnTimer();
        return 0;
      case ui::WM_KILLFOCUS:
        OnLoseFocus(reinterpret_cast<ui::HWND>(w));
        return 0;
      default:
        break;
    }
  } catch (const std::exception& e) {
    TraceFormatA(1024, "[ZEL] uikit: numeric edit message 0x%X failed: %s\n", msg, e.what());
    return 0;
  }
  return CCustomEdit::WindowProc(msg, w, l);
}

// ---- whole numbers ----

int CIntEdit::Clamp(int v) const { return v < minimum_ ? minimum_ : v > maximum_ ? maximum_ : v; }

// Blanks may surround the number but not split it: " 12 " is valid, "1 2" is not. The place of a
// sign is not tested.
BOOL CIntEdit::IsValidText(const std::u16string& text) {
  if (text.empty() || !OnlyOf(text, kIntChars)) return FALSE;
  const std::u16string t = Trim(text);
  return !t.empty() && t.find(u' ') == std::u16string::npos ? TRUE : FALSE;
}

int CIntEdit::GetValue() {
  const std::u16string text = GetWindowText();
  // Text above the maximum counts as the maximum, and text that is not a number counts as
  // last_value_. Committing "999" with a maximum of 100 therefore writes "100".
  return IsValidText(text) ? Clamp(LeadingInt(text)) : last_value_;
}

BOOL CIntEdit::IsInRange() {
  const int v = GetValue();
  return minimum_ <= v && v <= maximum_ ? TRUE : FALSE;
}

// Returns false when both value and text already match, which lets callers skip the spin and the
// notification. It compares with last_value_, so callers must assign that only afterwards. "007"
// is rewritten as "7" and returns true although the value is the same.
bool CIntEdit::ShowValue(int v) {
  std::u16string s = Widen(std::to_string(v));
  if (v == last_value_ && s == GetWindowText()) return false;
  FollowValidity(IsValidText(s) != FALSE);
  WriteOwnText(s, true);
  return true;
}

void CIntEdit::UpdateSpin(int v) {
  if (spin == nullptr || spin->m_hWnd == nullptr) return;
  // Spin positions count from the minimum: with a range of -10 to 10, value 3 is position 13. The
  // subtraction is done in 64 bits because two ints can lie further apart than an int holds.
  const int p = static_cast<int>(static_cast<long long>(v) - spin_base_);
  if (static_cast<int>(spin->SendMessage(ui::UDM_GETPOS32, 0, 0)) != p)
    spin->SendMessage(ui::UDM_SETPOS32, 0, static_cast<ui::LPARAM>(p));
}

void CIntEdit::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  spin_base_ = minimum;
  if (!GetWindowText().empty()) {
    const int w = Clamp(GetValue());
    if (ShowValue(w)) {
      last_value_ = w;
      UpdateSpin(w);
    }
  }
  if (spin != nullptr && spin->m_hWnd != nullptr) {
    spin->SendMessage(ui::UDM_SETRANGE32, 0,
                      static_cast<ui::LPARAM>(static_cast<long long>(maximum) - spin_base_));
    spin->Invalidate(TRUE);
    spin->UpdateWindow();
  }
}

void CIntEdit::SetValue(int v) {
  KillCommitTimer();
  const int w = Clamp(v);
  const bool changed = ShowValue(w);
  last_value_ = w;
  if (spin != nullptr && spin->m_hWnd != nullptr) {
    if (spin_follows_validity) spin->EnableWindow(TRUE);
    if (changed) UpdateSpin(w);
  }
}

void CIntEdit::SetText(const std::u16string& text) {
  const bool valid = IsValidText(text) != FALSE;
  FollowValidity(valid);
  // Valid text is clamped through SetValue; other text, empty included, is shown as given and
  // leaves last_value_ unchanged.
  if (!text.empty() && valid) {
    SetValue(LeadingInt(text));
  } else if (text != GetWindowText()) {
    WriteOwnText(text, false);
  }
}

void CIntEdit::WriteValue(int v) {
  if (minimum_ <= v && v <= maximum_) {
    SetWindowText(Widen(std::to_string(v)));
    last_value_ = v;
  } else {
    last_value_ = GetValue();
  }
}

void CIntEdit::Restore() {
  const std::u16string text = GetWindowText();
  WriteValue(IsValidText(text) ? Clamp(LeadingInt(text)) : last_value_);
}

void CIntEdit::PlainCommit() {
  WriteValue(GetValue());
  const BOOL r = IsInRange();
  if (!r) ui::MessageBeep(ui::MB_OK);
  NotifyOwner(r);
}

void CIntEdit::CommitChange() {
  last_value_ = GetValue();
  if (!GetWindowText().empty()) UpdateSpin(last_value_);
}

void CIntEdit::DelayedCommit() {
  int v = last_value_;
  const std::u16string text = GetWindowText();
  if (IsValidText(text)) v = Clamp(LeadingInt(text));
  if (ShowValue(v)) {
    // The parent hears only of a new value; a mere tidying of the text, such as "+5" to "5", stays
    // silent.
    const bool moved = v != last_value_;
    last_value_ = v;
    UpdateSpin(v);
    if (moved) NotifyOwner(IsInRange());
  }
}

void CIntEdit::SpinMoved(int delta) {
  const int before = GetValue();
  // Added in 64 bits and cut to the int range, so a step near the limits cannot wrap before
  // SetValue clamps it. A step against the end of the range changes nothing and is not notified.
  SetValue(static_cast<int>(std::clamp<long long>(static_cast<long long>(before) + delta,
                                                  std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
  if (GetValue() != before) NotifyOwner(1);
}

void CIntEdit::ShowLastValue() {
  if (ShowValue(last_value_)) UpdateSpin(last_value_);
}

// ---- decimal numbers ----

double CDoubleEdit::TruncateToStep(double x) const {
  const double scale = scale_;
  const double eps = 1e-11 / scale;
  if (x >= 0) return eps + std::floor(scale * (x + eps)) / scale;
  return -(eps + std::floor(scale * (eps - x)) / scale);
}

double CDoubleEdit::ParseBiased(const std::u16string& text) const {
  const double x = ReadDouble(text);
  const double eps = 1e-11 / scale_;
  return x < 0 ? x - eps : x + eps;
}

double CDoubleEdit::Clamp(double v, double low, double high) const { return v < low ? low : v > high ? high : v; }

std::u16string CDoubleEdit::Format(double v) const { return FormatNumber(format_, v); }

BOOL CDoubleEdit::IsValidText(const std::u16string& text) {
  const char16_t point = DecimalPoint();
  std::u16string allowed = kIntChars;
  allowed.push_back(point);
  if (text.empty() || !OnlyOf(text, allowed)) return FALSE;
  std::string plain;
  for (char16_t c : format_)
    if (c != u'%') plain.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  const std::size_t dot = plain.find('.');
  if (dot == std::string::npos) return FALSE;
  // atoi stops at the first non-digit, so "%5.2f" gives width 5 and precision 2. A format without
  // '.' accepts no text.
  const int width = std::atoi(plain.substr(0, dot).c_str());
  const int precision = std::atoi(plain.substr(dot + 1).c_str());
  const std::u16string t = Trim(text);
  if (t.empty() || t.find(u' ') != std::u16string::npos) return FALSE;
  const std::size_t at = t.find(point);
  if (at != std::u16string::npos) {
    // The limits apply only to text with a decimal point: under "%5.2f", "1.234" has too many
    // decimals and "123456.7" too many characters before the point. A sign counts as one of those
    // characters, and a width below 1 sets no limit.
    if (static_cast<int>(t.size() - at - 1) > precision) return FALSE;
    if (width >= 1 && static_cast<int>(at) > width) return FALSE;
  }
  return TRUE;
}

double CDoubleEdit::GetValue() {
  const std::u16string text = GetWindowText();
  // Text that is not valid gives a value above the requested maximum, where the whole-number field
  // would return its last value.
  if (!IsValidText(text)) return requested_maximum_ + 1.0;
  return Clamp(ParseBiased(text), requested_minimum_, requested_maximum_) + 0.1 / scale_;
}

BOOL CDoubleEdit::IsInRange() {
  // GetValue carries a tenth of a step: compared with half a step's
  // tolerance, so that the maximum itself is in range.
  const double v = GetValue();
  // At scale 100 and maximum 5, the text "5.00" gives 5.001, which is below the limit of 5.005.
  const double half = 0.5 / scale_;
  return minimum_ - half <= v && v <= maximum_ + half ? TRUE : FALSE;
}

// Moves the requested limits onto displayable steps: at scale 10, 0.25 to 0.98 becomes 0.3 to 0.9.
// If no step lies between them, as with 0.41 to 0.48, both limits become 0.5.
void CDoubleEdit::ComputeRange() {
  minimum_ = std::ceil(requested_minimum_ * scale_) / scale_;
  maximum_ = TruncateToStep(requested_maximum_);
  if (minimum_ > maximum_) maximum_ = minimum_;
}

// One spin unit is one step of 1/scale_, counted from the minimum: -1.00 to 5.00 at scale 100
// gives base -100 and positions 0 to 600. spin is used unchecked, so callers test it first.
void CDoubleEdit::SetSpinRange() {
  const double low = TruncateToStep(minimum_) * scale_;
  spin_base_ = ToInt(low);
  const int lower = ToInt(low - spin_base_);
  const int upper = ToInt(TruncateToStep(maximum_) * scale_ - spin_base_);
  spin->SendMessage(ui::UDM_SETRANGE32, static_cast<ui::WPARAM>(lower), static_cast<ui::LPARAM>(upper));
  spin->Invalidate(TRUE);
  spin->UpdateWindow();
}

void CDoubleEdit::UpdateSpin(double v) {
  if (spin == nullptr || spin->m_hWnd == nullptr) return;
  const int p = ToInt(TruncateToStep(v) * scale_ - spin_base_);
  if (static_cast<int>(spin->SendMessage(ui::UDM_GETPOS32, 0, 0)) != p)
    spin->SendMessage(ui::UDM_SETPOS32, 0, static_cast<ui::LPARAM>(p));
}

bool CDoubleEdit::ShowValue(double v) {
  const double t = TruncateToStep(v);
  std::u16string s = Format(t);
  // Differences up to a tenth of a step do not count as a new value, because last_value_ may carry
  // the small offsets added when text is read.
  const bool changed = std::fabs(last_value_ - t) > 0.1 / scale_ || s != GetWindowText();
  if (!changed) return false;
  FollowValidity(IsValidText(s) != FALSE);
  // A tiny negative value would be shown as "-0.00"; formatting plain zero drops the sign.
  if (!s.empty() && ReadDouble(s) == 0.0) s = Format(0.0);
  WriteOwnText(s, true);
  return true;
}

void CDoubleEdit::SetFormat(const std::u16string& format) {
  // The formatted 1.0 carries the locale's decimal point.
  std::u16string one = FormatNumber(format, 1.0);
  std::size_t dot = one.find(u'.');
  if (dot == std::u16string::npos) dot = one.find(DecimalPoint());
  if (dot != std::u16string::npos) one.erase(dot, 1);
  // The digits of the formatted 1.0 give the steps per unit: "%5.2f" yields " 1.00", without the
  // point " 100", so the scale is 100. A result below 1, as when other text comes before the
  // number, becomes 1.
  const int scale = LeadingInt(one);
  scale_ = scale >= 1 ? scale : 1;
  ComputeRange();
  if (!GetWindowText().empty()) {
    const double v = GetValue();
    const double w = Clamp(v, minimum_, maximum_);
    if (w != v) WriteValue(w);
  }
  format_ = format;
  if (spin != nullptr && spin->m_hWnd != nullptr && !GetWindowText().empty()) UpdateSpin(GetValue());
}

void CDoubleEdit::SetRange(double a, double b) {
  requested_minimum_ = a;
  requested_maximum_ = b;
  ComputeRange();
  const bool has_spin = spin != nullptr && spin->m_hWnd != nullptr;
  // Has to come before UpdateSpin, which subtracts the spin_base_ set here.
  if (has_spin) SetSpinRange();
  if (!GetWindowText().empty()) {
    const double v = GetValue();
    const double w = Clamp(v, minimum_, maximum_);
    if (w != v) WriteValue(w);
    if (has_spin) UpdateSpin(w);
  }
}

void CDoubleEdit::AttachSpin() {
  if (spin != nullptr && spin->m_hWnd != nullptr) {
    SetSpinRange();
    if (!GetWindowText().empty()) UpdateSpin(GetValue());
  }
  // From here on FollowValidity leaves the spin as it is, whatever the text.
  spin_follows_validity = FALSE;
}

double CDoubleEdit::WriteValue(double v) {
  KillCommitTimer();
  const double w = Clamp(v, minimum_, maximum_);
  const bool changed = ShowValue(w);
  // Keeps and returns the clamped value, not the shown one: 1.239 at scale 100 is displayed as
  // 1.23.
  last_value_ = w;
  if (spin != nullptr && spin->m_hWnd != nullptr) {
    if (spin_follows_validity) spin->EnableWindow(TRUE);
    if (changed) UpdateSpin(w);
  }
  return w;
}

void CDoubleEdit::SetText(const std::u16string& text) {
  const bool valid = IsValidText(text) != FALSE;
  FollowValidity(valid);
  if (!text.empty() && valid) {
    // The bias keeps the last typed digit from being lost when ShowValue cuts the value to a step.
    WriteValue(ParseBiased(text));
  } else if (text != GetWindowText()) {
    WriteOwnText(text, false);
  }
}

void CDoubleEdit::Restore() {
  const std::u16string text = GetWindowText();
  WriteValue(IsValidText(text) ? Clamp(ReadDouble(text), minimum_, maximum_) : last_value_);
}

void CDoubleEdit::PlainCommit() {
  WriteValue(GetValue());
  const BOOL r = IsInRange();
  if (!r) ui::MessageBeep(ui::MB_OK);
  NotifyOwner(r);
}

void CDoubleEdit::CommitChange() {
  last_value_ = GetValue();
  if (!GetWindowText().empty()) UpdateSpin(last_value_);
}

void CDoubleEdit::DelayedCommit() {
  double v = last_value_;
  const std::u16string text = GetWindowText();
  if (IsValidText(text)) v = Clamp(ParseBiased(text), minimum_, maximum_);
  if (ShowValue(v)) {
    const bool moved = v != last_value_;
    // Assigned after ShowValue and the test for moved, since both need the previous value.
    last_value_ = v;
    UpdateSpin(v);
    if (moved) NotifyOwner(IsInRange());
  }
}

void CDoubleEdit::SpinMoved(int delta) {
  const double before = GetValue();
  // At scale 100 the text "1.23" reads as 1.231; one step up gives 1.241, shown as "1.24". Reading
  // the field again shows whether the limit absorbed the step, in which case the parent is not
  // notified.
  WriteValue(before + static_cast<double>(delta) / scale_);
  if (GetValue() != before) NotifyOwner(1);
}

void CDoubleEdit::ShowLastValue() {
  if (ShowValue(last_value_)) UpdateSpin(last_value_);
}

}  // namespace zel::uikit
