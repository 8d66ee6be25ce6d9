/*
 * Lets the user set a custom paper size, store it under a name, pick it again or delete it.
 * Handlers change the shared state and the settings, then call Refresh, which brings the list,
 * edits, notes and buttons into line. List row 0 is the user-defined size and row k + 1 is user
 * paper k. Writing text into an edit sends EN_CHANGE at once and re-enters the handlers, so
 * request flags are cleared before the work they ask for. OnOK ends with -1 for the custom size,
 * otherwise with the row.
 */
#include "driver/ui/dialogs/user_paper_dialog.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/support/draw_helpers.h"
#include "driver/support/nv_res.h"
#include "driver/support/safe_text.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;
namespace ps = PageSettings;

namespace {

// 256 serves both as the paper id of the user-defined size and as the id of its label text. 100 is
// the item data of the fixed first list row; the other rows carry their user paper index.
constexpr int kUserDefined = 256, kUserDefinedData = 100;
constexpr int kNameChars = 32, kMessageCapacity = 520;
constexpr int kWidthEdit = 5547, kWidthSpin = 5548, kWidthRange = 5549, kLengthRange = 5553;
constexpr int kHiddenNote = 5543, kBorderlessNote = 5564, kBorderlessBox = 5562;
constexpr ui::COLORREF kUnavailable = 0xD2D2D2;  // RGB(210, 210, 210)

// Makes == compare the characters of two buffers instead of their addresses.
std::u16string_view View(const char16_t* text) { return std::u16string_view(text); }

std::u16string WindowText(ui::HWND dialog, int id) { return ui::GetWindowTextString(ui::GetDlgItem(dialog, id)); }

// Shows or hides a control only when that changes something, so that a
// paint does not start another.
void ShowIfChanged(ui::HWND dialog, int id, bool on) {
  ui::HWND control = ui::GetDlgItem(dialog, id);
  if (control && (ui::IsWindowVisible(control) != 0) != on) ui::ShowWindow(control, on ? ui::SW_SHOW : ui::SW_HIDE);
}

// Also true for empty text, because all_of holds on an empty range.
bool Blank(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == u'\t'; });
}

}  // namespace

// The list and size objects were built with a pointer to state, so state is deleted last.
CDlgUser::~CDlgUser() {
  delete list;
  delete size;
  delete state;
}

// 1 stands for tenths of a millimetre, 2 for hundredths of an inch. Any stored value other than 2,
// or a missing session, counts as 1.
int CDlgUser::Unit() { return session && session->settings && session->settings->GetDmUserPaperUnit() == 2 ? 2 : 1; }

// The limits are in the current unit, so a caller that switches the unit has to do so before
// asking for them. Without settings all four are 0.
void CDlgUser::Limits(int* min_w, int* max_w, int* min_l, int* max_l) {
  std::int32_t a = 0, b = 0, c = 0, e = 0;
  if (session && session->settings) session->settings->GetSourceLimits(&a, &b, &c, &e);
  *min_w = a, *max_w = b, *min_l = c, *max_l = e;
}

// Stores a size in the current unit after forcing it into the limits of the paper source. It
// touches the spins and state but not the edits, which Refresh rewrites from state.
void CDlgUser::SetValues(int w, int l) {
  int min_w, max_w, min_l, max_l;
  Limits(&min_w, &max_w, &min_l, &max_l);
  // std::clamp needs an upper bound that is not below the lower one; with a maximum under the
  // minimum the result is the minimum.
  w = std::clamp(w, min_w, std::max(min_w, max_w));
  l = std::clamp(l, min_l, std::max(min_l, max_l));
  // UDM_SETPOS carries a 16-bit position in the low word, hence the mask; state keeps the whole
  // value.
  ui::SendMessageW(ui::GetDlgItem(hwnd, kWidthSpin), ui::UDM_SETPOS, 0, ui::MAKELPARAM(w & 0xFFFF, 0));
  ui::SendMessageW(ui::GetDlgItem(hwnd, kLengthSpin), ui::UDM_SETPOS, 0, ui::MAKELPARAM(l & 0xFFFF, 0));
  state->width = w;
  state->length = l;
}

// A number of 0 or more is printed into the loaded text; a negative one means the text has no
// placeholder and is shown as it is, so a percent sign in it does no harm.
int CDlgUser::Message(int text_id, ui::UINT buttons, int number) {
  char16_t caption[260], format[kMessageCapacity], text[kMessageCapacity] = {};
  LoadText(state, 5600, caption);
  // Without resources the message box still appears, with an empty text.
  format[0] = 0;
  if (state->resources)
    state->resources->LoadLanguageString(static_cast<std::uint32_t>(text_id), format, kMessageCapacity);
  if (number >= 0) {
    zel::drv::SafePrintfW(text, kMessageCapacity, format, number);
  } else {
    std::memcpy(text, format, sizeof text);
  }
  return ui::MessageBoxW(hwnd, text, caption, buttons);
}

// Returns the index of the first user paper with exactly this name, case and trailing spaces
// included, or -1. The index is that of the user paper store; the list row is one higher.
int CDlgUser::FindUserPaper(const char16_t* name) {
  CData& d = *state->settings;
  std::uint32_t n = 0;
  // The class prefix matters: CUcf counts the user papers, CCfgDat the papers of the model.
  d.CUcf::GetPaperCount(&n);
  for (std::uint32_t k = 0; k < n; ++k) {
    char16_t own[65] = {};
    d.CUcf::GetPaperName(k, own, 65);
    if (View(own) == View(name)) return static_cast<int>(k);
  }
  return -1;
}

// ---- Roll widths ----

void CDlgUser::FillRollWidths() {
  CData& d = *state->settings;
  // A negative current source is treated as source 0, since the index is unsigned from here on.
  const auto s = static_cast<std::uint32_t>(std::max(0, ps::CurrentSource(d)));
  // A source without borderless variants takes its own widths (the list
  // would otherwise stay empty and no width could be chosen).
  const std::uint32_t source = d.FindCompatibleSource(s) < ps::SourceCount(d) && !ps::IsBorderlessSource(d, s) &&
                                       ps::IsBorderlessSource(d, d.FindCompatibleSource(s))
                                   ? d.FindCompatibleSource(s)
                                   : s;
  const std::uint32_t mask = d.GetSourceMaskByIndex(source);
  ui::HWND combo = size->rollWidths.Window();
  if (!combo) return;
  // The selection is remembered by row before the reset empties the combo; no selection becomes
  // row 0.
  const auto selected = std::max<ui::LRESULT>(0, ui::SendMessageW(combo, ui::CB_GETCURSEL, 0, 0));
  ui::SendMessageW(combo, ui::CB_RESETCONTENT, 0, 0);
  std::uint32_t papers = 0;
  d.CCfgDat::GetPaperCount(&papers);
  int min_w, max_w, min_l, max_l;
  Limits(&min_w, &max_w, &min_l, &max_l);
  const int unit = Unit();
  char16_t listed[261] = {};
  // The setting is a comma-separated list of widths in 1/360 inch.
  d.ReadIniString(u"ZELPaperInfo", u"UserDefineWidth", listed, 261, u"", nullptr);
  std::vector<int> widths;
  std::u16string item;
  // Turns the collected characters into one width. Characters other than digits are skipped,
  // widths outside the source limits are dropped, and no more widths are taken than the model has
  // papers.
  auto take = [&] {
    if (item.empty() || widths.size() >= papers) return;
    long v = 0;
    for (char16_t c : item)
      if (c >= u'0' && c <= u'9') v = v * 10 + (c - u'0');
    // Converts 1/360 inch to the current unit, with half a unit added for rounding: 3600 gives
    // 2540 (254.0 mm) in unit 1 and 1000 (10.00 inches) in unit 2.
    const int w = static_cast<int>(unit == 1 ? (v * 254 + 180) / 360 : (v * 100 + 180) / 360);
    if (w >= min_w && w <= max_w) widths.push_back(w);
    item.clear();
  };
  for (const char16_t* p = listed; *p; ++p)
    if (*p == u',') {
      take();
    } else if (*p != u' ') {
      item.push_back(*p);
    }
  // The last width has no comma after it, so it is taken here.
  take();
  std::sort(widths.begin(), widths.end());
  // Adds a width unless its text is already listed. Comparing the formatted text means that two
  // source values that round to the same number give one row.
  auto append = [&](int w, ui::LPARAM data) {
    char16_t text[260];
    FormatScaled(w, text, unit == 1 ? -1 : -2);
    if (ui::SendMessageW(combo, ui::CB_FINDSTRINGEXACT, static_cast<ui::WPARAM>(-1),
                         reinterpret_cast<ui::LPARAM>(text)) >= 0)
      return;
    const auto at =
        ui::SendMessageW(combo, ui::CB_INSERTSTRING, static_cast<ui::WPARAM>(-1), reinterpret_cast<ui::LPARAM>(text));
    // The item data is the rank in the sorted list, or the model paper index when the rows come
    // from the papers. A failed insert returns a negative row and gets no data.
    if (at >= 0) size->rollWidths.SetItemData(static_cast<int>(at), data);
  };
  for (std::size_t i = 0; i < widths.size(); ++i) append(widths[i], static_cast<ui::LPARAM>(i));
  if (listed[0] == 0)
    // Without a list: the widths of the model's papers this source feeds.
    for (std::uint32_t i = 0; i < papers && i <= 0xFFFF; ++i) {
      std::int32_t id = 0, size360[2] = {0, 0};
      d.GetPaper56Word0(static_cast<std::uint16_t>(i), &id);
      // The user-defined entry has no fixed width to offer, and papers that the source mask does
      // not cover are left out.
      if (id == kUserDefined || !d.TestPaper56Dword16(static_cast<std::uint16_t>(i), mask)) continue;
      d.GetPaperSize360(id, size360);
      append(unit == 1 ? (size360[0] * 254 + 180) / 360 : (size360[0] * 100 + 180) / 360, static_cast<ui::LPARAM>(i));
    }
  ui::SendMessageW(combo, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(selected), 0);
}

// Selects the roll width that matches state->width without changing that width. If nothing
// matches, the first row is shown.
void CDlgUser::SelectRollWidthOfWidth() {
  ui::HWND combo = size->rollWidths.Window();
  if (!combo) return;
  const int scale = Unit() == 1 ? -1 : -2;
  auto find = [&](int w) {
    char16_t text[260];
    FormatScaled(w, text, scale);
    return ui::SendMessageW(combo, ui::CB_FINDSTRINGEXACT, static_cast<ui::WPARAM>(-1),
                            reinterpret_cast<ui::LPARAM>(text));
  };
  ui::LRESULT at = find(state->width);
  // A change of unit and back can shift a size by one: 2100 becomes 827 in inches and returns as
  // 2101. The row for 2100 is then found by trying one less.
  if (at < 0) at = find(state->width - 1);
  if (at < 0) at = find(state->width + 1);
  ui::SendMessageW(combo, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(at < 0 ? 0 : at), 0);
}

// ---- Set-up ----

void CDlgUser::OnInitDialog(ui::HWND window, CSheetSession* s) {
  CComDlg::OnInitDialog(window, s);
  if (!s || !s->settings) return;
  // An early return from here on leaves a pointer null; Refresh and OnCommand test for that before
  // they use the state.
  state = new (std::nothrow) CUserPaperState(window, s);
  if (!state) return;
  LoadText(state, kUserDefined, state->name);
  // The label may be longer than a name is allowed to be, so it is cut to 32 characters.
  state->name[kNameChars] = 0;
  list = new (std::nothrow) CUserPaperList(window, s, state);
  size = new (std::nothrow) CUserPaperSize(window, s, state);
  if (!list || !size) return;
  CData& d = *s->settings;
  // The unit is settled before the limits are read, because the stored size is compared with them
  // in that unit. A user-defined paper already in use keeps its own unit.
  if (d.GetDmPaperSize() != kUserDefined) d.SetUserSizeUnit(d.GetMeasureSystem() ? 1 : 2);
  int min_w, max_w, min_l, max_l;
  Limits(&min_w, &max_w, &min_l, &max_l);
  if (d.GetDmUserPaperWidth() < min_w || d.GetDmUserPaperWidth() > max_w || d.GetDmUserPaperHeight() < min_l ||
      d.GetDmUserPaperHeight() > max_l)
    d.ApplyLocaleDefaultUserSize();
  for (const auto& [spin, edit] : {std::pair{kWidthSpin, kWidthEdit}, std::pair{kLengthSpin, kLength}}) {
    ui::HWND up_down = ui::GetDlgItem(window, spin);
    ui::SendMessageW(up_down, ui::UDM_SETBUDDY, reinterpret_cast<ui::WPARAM>(ui::GetDlgItem(window, edit)), 0);
    // The low word is the maximum and the high word the minimum, each 16 bits wide.
    ui::SendMessageW(up_down, ui::UDM_SETRANGE, 0,
                     spin == kWidthSpin ? ui::MAKELPARAM(max_w & 0xFFFF, min_w & 0xFFFF)
                                        : ui::MAKELPARAM(max_l & 0xFFFF, min_l & 0xFFFF));
  }
  // The ranges have to be set first: an up-down control forces a position into its current range,
  // and its default range is only 0 to 100.
  SetValues(d.GetDmUserPaperWidth(), d.GetDmUserPaperHeight());
  // The box starts out showing whether the current source is a borderless one. Refresh, Available
  // and DrawingMask read the box, so it is set before the first Refresh.
  ui::CheckDlgButton(window, kBorderlessBox,
                     ps::IsBorderlessSource(d, static_cast<std::uint32_t>(std::max(0, ps::CurrentSource(d))))
                         ? ui::BST_CHECKED
                         : ui::BST_UNCHECKED);
  FillRollWidths();
  state->deleteEnabled = 0;
  state->noteShown = 0;
  borderlessSeen = 0;
  Refresh();
}

// ---- Refresh ----

void CDlgUser::RebuildList() {
  CData& d = *state->settings;
  ui::HWND box = ui::GetDlgItem(hwnd, kList);
  ui::SendMessageW(box, ui::LB_RESETCONTENT, 0, 0);
  char16_t user_defined[260];
  LoadText(state, kUserDefined, user_defined);
  auto add = [&](const char16_t* text, int data) {
    const auto at = ui::SendMessageW(box, ui::LB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(text));
    if (at >= 0) ui::SendMessageW(box, ui::LB_SETITEMDATA, static_cast<ui::WPARAM>(at), data);
  };
  // This row has to be added first: the other methods turn row r into user paper r - 1.
  add(user_defined, kUserDefinedData);
  int widest = 0;
  ui::HDC dc = ui::GetDC(box);
  std::uint32_t n = 0;
  d.CUcf::GetPaperCount(&n);
  for (std::uint32_t k = 0; k < n; ++k) {
    char16_t name[65] = {};
    d.CUcf::GetPaperName(k, name, 65);
    name[kNameChars] = 0;
    add(name, static_cast<int>(k));
    // The widest name sets the horizontal scroll range below; without a device context that range
    // is 0.
    if (dc) widest = std::max(widest, GetTextWidth(dc, name, kNameChars));
  }
  if (dc) ui::ReleaseDC(box, dc);
  ui::SendMessageW(box, ui::LB_SETHORIZONTALEXTENT, static_cast<ui::WPARAM>(widest), 0);
}

// Brings the name edit, the button flags and the list selection into line with row i. A row that
// does not exist changes nothing.
void CDlgUser::ShowEntry(int i) {
  ui::HWND box = ui::GetDlgItem(hwnd, kList);
  const auto data = ui::SendMessageW(box, ui::LB_GETITEMDATA, static_cast<ui::WPARAM>(i), 0);
  if (data == ui::LB_ERR) return;
  if (data == kUserDefinedData) {
    char16_t text[260];
    LoadText(state, kUserDefined, text);
    ui::SetDlgItemTextW(hwnd, kName, text);
    // Set after the text, because writing the name sends EN_CHANGE, and CheckName then changes
    // these flags and clears the list selection.
    state->okEnabled = 1, state->saveEnabled = 0, state->deleteEnabled = 0;
    ui::SendMessageW(box, ui::LB_SETCURSEL, 0, 0);
  } else {
    char16_t name[65] = {};
    state->settings->CUcf::GetPaperName(static_cast<std::uint32_t>(data), name, 65);
    name[kNameChars] = 0;
    state->deleteEnabled = 1;
    ui::SetDlgItemTextW(hwnd, kName, name);
    // The nested CheckName has just switched OK off and Save on for this name. An unchanged stored
    // paper can be chosen but needs no saving, so both are turned round here.
    state->okEnabled = 1, state->saveEnabled = 0;
    ui::SendMessageW(box, ui::LB_SETCURSEL, static_cast<ui::WPARAM>(data + 1), 0);
  }
  ui::InvalidateRect(box, nullptr, 1);
}

// The label of the user-defined size is reserved and switches all three buttons off. A blank name
// switches off Save and Delete and leaves OK as it was.
void CDlgUser::CheckNameLabel() {
  char16_t user_defined[260];
  LoadText(state, kUserDefined, user_defined);
  if (View(state->name) == View(user_defined)) {
    state->okEnabled = state->saveEnabled = state->deleteEnabled = 0;
  } else if (Blank(View(state->name))) {
    state->saveEnabled = state->deleteEnabled = 0;
  }
}

// Judges the name in state and sets the buttons to suit. A name that belongs to a user paper also
// selects that paper and loads its size and unit.
void CDlgUser::CheckName() {
  CData& d = *state->settings;
  ui::HWND box = ui::GetDlgItem(hwnd, kList);
  ui::SendMessageW(box, ui::LB_SETCURSEL, static_cast<ui::WPARAM>(-1), 0);
  // Stays 0 on the early returns below, and Refresh then keeps Save off whatever else asked for
  // it.
  state->nameValid = 0;
  std::u16string name(state->name);
  if (name.size() >= kNameChars) {
    // A 32nd character is cut, the caret behind the 31st.
    name.resize(kNameChars - 1);
    zel::drv::SafeCopyW(state->name, kNameChars + 1, name.c_str());
    ui::HWND edit = ui::GetDlgItem(hwnd, kName);
    // This sends EN_CHANGE, so the shortened name is checked in a nested call. The outer check
    // stops after placing the caret and leaves that result alone.
    ui::SetWindowTextW(edit, state->name);
    ui::SendMessageW(edit, ui::EM_SETSEL, kNameChars - 1, kNameChars - 1);
    return;
  }
  if (name.empty()) {
    state->saveEnabled = state->deleteEnabled = state->okEnabled = 0;
    return;
  }
  if (Blank(name)) {
    state->saveEnabled = state->deleteEnabled = 0;
    return;
  }
  state->saveEnabled = 1;
  // A typed name has to be saved, or picked from the list, before OK can use it.
  state->okEnabled = 0;
  // Trailing spaces are ignored against the model's papers, so a model name followed by a space is
  // refused too. The search among the user papers uses the name as typed.
  std::u16string trimmed = name;
  while (!trimmed.empty() && trimmed.back() == u' ') trimmed.pop_back();
  std::uint32_t papers = 0;
  d.CCfgDat::GetPaperCount(&papers);
  for (std::uint32_t i = 0; i < papers && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    d.GetPaper56Word0(static_cast<std::uint16_t>(i), &id);
    char16_t model[260];
    LoadText(state, id, model);
    // A name the model already uses for a paper can be neither saved, chosen nor deleted here.
    if (View(model) == trimmed) {
      state->saveEnabled = state->okEnabled = state->deleteEnabled = 0;
      return;
    }
  }
  const int k = FindUserPaper(state->name);
  if (k >= 0) {
    state->deleteEnabled = 1;
    ui::SendMessageW(box, ui::LB_SETCURSEL, static_cast<ui::WPARAM>(k + 1), 0);
    // Row 0 is the user-defined size, so user paper k is row k + 1.
    state->index = static_cast<std::int16_t>(k + 1);
    state->itemData = k;
    std::int32_t wl[2] = {0, 0};
    d.CUcf::GetPaperSize(static_cast<std::uint32_t>(k), wl, 8);
    // The unit goes first, because SetValues clamps against limits in the current unit.
    d.SetUserSizeUnit(d.CUcf::TestPaperUnit(static_cast<std::uint32_t>(k), 2) ? 2 : 1);
    SetValues(wl[0], wl[1]);
  } else {
    state->deleteEnabled = 0;
  }
  state->nameValid = 1;
  state->saveEnabled = 1;
}

// Brings the controls into line with state and the pending flags. It can be entered again from its
// own text changes, so texts and button states are written where they differ, and each flag is
// cleared before it is acted on.
void CDlgUser::Refresh() {
  if (!state || !list || !size || !state->settings) return;
  CData& d = *state->settings;
  ui::HWND box = ui::GetDlgItem(hwnd, kList);
  // The list.
  const auto sel = static_cast<int>(ui::SendMessageW(box, ui::LB_GETCURSEL, 0, 0));
  // A selected row that differs from state->index means list and state have drifted apart, and the
  // list is rebuilt.
  if (list->firstFill || (sel != -1 && sel != state->index)) {
    list->firstFill = 0;
    RebuildList();
    if (list->reselectPending) {
      // Cleared before ShowEntry, whose text change runs a nested Refresh; a flag still set would
      // call ShowEntry again without end.
      list->reselectPending = 0;
      ShowEntry(state->index);
    }
  } else if (list->reselectPending) {
    list->reselectPending = 0;
    ShowEntry(state->index);
  }
  // Written only on a difference, since each write sends EN_CHANGE and would start another name
  // check.
  if (WindowText(hwnd, kName) != View(state->name)) ui::SetDlgItemTextW(hwnd, kName, state->name);
  if (list->nameEdited) {
    // Cleared first, because CheckName may rewrite the edit and so raise the flag anew.
    list->nameEdited = 0;
    CheckName();
  }
  // The sizes.
  if (size->skipRefresh & 1) {
    // Skips the size part once, so that a number still being typed is not reformatted under the
    // caret.
    size->skipRefresh = 0;
  } else {
    const int unit = Unit(), scale = unit == 1 ? -1 : -2;
    int min_w, max_w, min_l, max_l;
    Limits(&min_w, &max_w, &min_l, &max_l);
    // Shows the limits as a bracketed pair, each padded on the left to five characters; a
    // four-character number gets one space.
    auto range = [&](int low, int high, int id, int edit) {
      char16_t a[260], b[260], text[260];
      FormatScaled(low, a, scale);
      FormatScaled(high, b, scale);
      const std::u16string pa(a), pb(b);
      const std::u16string shown = u"(" + std::u16string(pa.size() < 5 ? 5 - pa.size() : 0, u' ') + pa + u" - " +
                                   std::u16string(pb.size() < 5 ? 5 - pb.size() : 0, u' ') + pb + u")";
      zel::drv::SafeCopyW(text, 260, shown.c_str());
      ui::SetDlgItemTextW(hwnd, id, text);
      // Typing is limited to the length of the upper limit's text, as no valid number needs more
      // characters.
      ui::SendMessageW(ui::GetDlgItem(hwnd, edit), ui::EM_LIMITTEXT, pb.size(), 0);
    };
    range(min_w, max_w, kWidthRange, kWidthEdit);
    range(min_l, max_l, kLengthRange, kLength);
    for (const auto& [edit, value] : {std::pair{kWidthEdit, state->width}, std::pair{kLength, state->length}}) {
      char16_t text[260];
      FormatScaled(value, text, scale);
      if (WindowText(hwnd, edit) != View(text)) ui::SetDlgItemTextW(hwnd, edit, text);
    }
    const int radio = unit == 1 ? kMillimetres : kInches;
    // A radio button that does not match the unit means the unit was changed elsewhere, for
    // example by loading a stored paper, so the roll widths are listed anew. Otherwise selecting
    // the matching row is enough.
    if (ui::IsDlgButtonChecked(hwnd, radio) != ui::BST_CHECKED) {
      ui::CheckRadioButton(hwnd, kMillimetres, kInches, radio);
      FillRollWidths();
    } else {
      SelectRollWidthOfWidth();
    }
    CheckNameLabel();
    // The width edit is hidden but still in use: a chosen roll width is copied into it, and
    // ReadEdits reads it from there.
    for (const int id : {size->widthLabel, kWidthEdit, kWidthSpin, kWidthRange, kBorderlessBox})
      ShowDlgItem(hwnd, id, 0);
    for (const int id : {kRollWidths, size->rollWidthLabel}) ShowDlgItem(hwnd, id, 1);
    // Becomes true when at least one user paper lacks flag bit 0, the bit Available asks for while
    // the borderless box is checked.
    bool plain_paper = false;
    std::uint32_t n = 0;
    d.CUcf::GetPaperCount(&n);
    for (std::uint32_t k = 0; k < n && !plain_paper; ++k) {
      std::uint32_t flags = 0;
      d.CUcf::GetPaperFlags(k, &flags);
      plain_paper = !(flags & 1);
    }
    ShowIfChanged(hwnd, kBorderlessNote,
                  ui::IsDlgButtonChecked(hwnd, kBorderlessBox) == ui::BST_CHECKED && plain_paper);
    ui::InvalidateRect(box, nullptr, 1);
  }
  // The last word on Save: spin, unit and focus handlers switch it on without looking at the name.
  if (!state->nameValid) state->saveEnabled = 0;
  for (const auto& [id, on] : {std::pair{kSave, state->saveEnabled}, std::pair{kDelete, state->deleteEnabled},
                               std::pair{kOk, state->okEnabled}})
    if ((ui::IsWindowEnabled(ui::GetDlgItem(hwnd, id)) != 0) != (on != 0))
      ui::EnableWindow(ui::GetDlgItem(hwnd, id), on);
  ShowIfChanged(hwnd, kHiddenNote, state->noteShown != 0);
  const bool checked = ui::IsDlgButtonChecked(hwnd, kBorderlessBox) == ui::BST_CHECKED;
  if (checked && !borderlessSeen) {
    // Set before the name is cleared, because that runs a nested Refresh. The name is therefore
    // cleared once after the box becomes checked, not on each refresh.
    borderlessSeen = 1;
    const auto at = static_cast<int>(ui::SendMessageW(box, ui::LB_GETCURSEL, 0, 0));
    std::uint32_t flags = 0;
    // Row 0 is exempt; a selected user paper without flag bit 0 does not go with the checked box,
    // so its name is taken out of the edit.
    if (at >= 1 && d.CUcf::GetPaperFlags(static_cast<std::uint32_t>(at - 1), &flags) && !(flags & 1) && state->name[0])
      ui::SetDlgItemTextW(hwnd, kName, u"");
  } else if (!checked) {
    borderlessSeen = 0;
  }
}

// ---- Commands ----

void CDlgUser::ReadEdits() {
  // Parsing takes the number of decimals as a positive value, where FormatScaled gets it negative.
  const int scale = Unit();
  int w = state->width, l = state->length;
  for (const auto& [edit, value] : {std::pair{kWidthEdit, &w}, std::pair{kLength, &l}}) {
    const std::u16string text = WindowText(hwnd, edit);
    // Text that is not a decimal number leaves the stored value as it was; SetValues then clamps
    // whatever was read.
    if (IsDecimalText(text.c_str())) ParseScaled(text.c_str(), value, scale);
  }
  SetValues(w, l);
}

void CDlgUser::OnNameChange() {
  std::u16string text = WindowText(hwnd, kName);
  // Cut to 32 and not 31 characters, so that CheckName can still see that the name is too long. A
  // pasted name of 40 characters arrives there as 32 and ends as 31.
  if (text.size() > kNameChars) text.resize(kNameChars);
  zel::drv::SafeCopyW(state->name, kNameChars + 1, text.c_str());
  list->nameEdited = 1;
  Refresh();
}

// Tells whether the list draws user paper k as usable: its sources must meet the drawing mask, and
// with the borderless box checked it also needs flag bit 0.
bool CDlgUser::Available(int k) {
  CData& d = *state->settings;
  std::uint32_t flags = 0;
  if (!d.CUcf::TestPaperSources(static_cast<std::uint32_t>(k), DrawingMask())) return false;
  if (ui::IsDlgButtonChecked(hwnd, kBorderlessBox) != ui::BST_CHECKED) return true;
  return d.CUcf::GetPaperFlags(static_cast<std::uint32_t>(k), &flags) && (flags & 1);
}

// Gives the mask of the source that fits the state of the box, even if the current source is of
// the other kind: checked takes the borderless variant, unchecked the plain companion. The source
// in the settings is not changed.
std::uint32_t CDlgUser::DrawingMask() {
  CData& d = *state->settings;
  const auto s = static_cast<std::uint32_t>(std::max(0, ps::CurrentSource(d)));
  const bool borderless = ps::IsBorderlessSource(d, s) != 0;
  if (ui::IsDlgButtonChecked(hwnd, kBorderlessBox) == ui::BST_CHECKED)
    return d.GetSourceMaskByIndex(borderless ? s : d.FindCompatibleSource(s));
  if (borderless) return d.GetSourceMaskByIndex(CUserPaperState::FindPlainCompanion(&d, s));
  return CUserPaperState::GetSelectionMask(&d);
}

void CDlgUser::OnSelection() {
  CData& d = *state->settings;
  ui::HWND box = ui::GetDlgItem(hwnd, kList);
  auto sel = static_cast<int>(ui::SendMessageW(box, ui::LB_GETCURSEL, 0, 0));
  if (sel < 0) return;
  if (sel >= 1) {
    const std::uint32_t k = static_cast<std::uint32_t>(sel - 1);
    std::uint32_t flags = 0;
    const bool selectable = d.CUcf::TestPaperSources(k, CUserPaperState::GetSelectionMask(&d)) != 0;
    const bool borderless_refused = selectable && ui::IsDlgButtonChecked(hwnd, kBorderlessBox) == ui::BST_CHECKED &&
                                    d.CUcf::GetPaperFlags(k, &flags) && !(flags & 1);
    if (!selectable || borderless_refused) {
      // A refused row gives way to the last accepted one, and the rest of the method then runs for
      // that row.
      ui::SendMessageW(box, ui::LB_SETCURSEL, static_cast<ui::WPARAM>(state->lastIndex), 0);
      sel = state->lastIndex;
    }
  }
  state->index = state->lastIndex = static_cast<std::int16_t>(sel);
  state->itemData = static_cast<int>(ui::SendMessageW(box, ui::LB_GETITEMDATA, static_cast<ui::WPARAM>(sel), 0));
  if (state->itemData == kUserDefinedData) {
    // The user-defined row takes its size from the settings, which hold it apart from the user
    // papers.
    SetValues(d.GetDmUserPaperWidth(), d.GetDmUserPaperHeight());
  } else {
    const auto k = static_cast<std::uint32_t>(state->itemData);
    char16_t name[65] = {};
    d.CUcf::GetPaperName(k, name, 65);
    name[kNameChars] = 0;
    zel::drv::SafeCopyW(state->name, kNameChars + 1, name);
    std::int32_t wl[2] = {0, 0};
    d.CUcf::GetPaperSize(k, wl, 8);
    d.SetUserSizeUnit(d.CUcf::TestPaperUnit(k, 2) ? 2 : 1);
    SetValues(wl[0], wl[1]);
  }
  // Makes Refresh call ShowEntry, which puts the name into the edit and sets the buttons for this
  // row.
  list->reselectPending = 1;
  Refresh();
}

void CDlgUser::OnUnit(int unit) {
  CData& d = *state->settings;
  if (unit != Unit()) {
    // One inch is 100 in unit 2 and 254 in unit 1. Half the divisor is added for rounding: 850
    // becomes 2159, and 2159 becomes 850 again.
    const auto convert = [unit](int v) { return unit == 1 ? (v * 254 + 50) / 100 : (v * 100 + 127) / 254; };
    const int w = convert(state->width), l = convert(state->length);
    // Both sizes are converted before this call and stored after it, so that SetValues clamps them
    // against the limits of the new unit.
    d.SetUserSizeUnit(static_cast<std::uint16_t>(unit));
    SetValues(w, l);
    state->saveEnabled = 1;
    FillRollWidths();
    Refresh();
    return;
  }
  // Refresh lists the roll widths anew only when it has to switch the radio button itself, so both
  // paths here do it directly.
  FillRollWidths();
}

// Stores the size in state under the name in state, replacing a user paper of the same name after
// a question. A refused name, a cancelled question or a full store ends it without storing.
void CDlgUser::Save() {
  CData& d = *state->settings;
  char16_t user_defined[260];
  LoadText(state, kUserDefined, user_defined);
  if (View(state->name) == View(user_defined)) {
    Message(5601, ui::MB_OK);
    return;
  }
  state->overwriteIndex = -1;
  const int existing = FindUserPaper(state->name);
  if (existing >= 0) {
    if (Message(5603, ui::MB_OKCANCEL) != ui::IDOK) return;
    state->overwriteIndex = existing;
    state->itemData = existing;
  } else {
    std::uint32_t count = 0, most = 0;
    d.CUcf::GetPaperCount(&count);
    d.GetCountE(&most);
    if (count >= most) {
      Message(5602, ui::MB_OK, static_cast<int>(most));
      return;
    }
    // A new paper goes behind the existing ones, so its index is the old count.
    state->itemData = static_cast<int>(count);
  }
  int saved = 0;
  if (d.CUcf::EnsureLoaded()) {
    // The record has fixed places: the 16-bit unit at byte 4, width at 8, length at 12 and the
    // name at 64. The other bytes stay 0.
    std::uint8_t record[192] = {};
    const std::int16_t unit = static_cast<std::int16_t>(Unit());
    std::memcpy(record + 4, &unit, 2);
    std::memcpy(record + 8, &state->width, 4);
    std::memcpy(record + 12, &state->length, 4);
    std::memcpy(record + 64, state->name, sizeof state->name);
    const auto s = static_cast<std::uint32_t>(std::max(0, ps::CurrentSource(d)));
    const std::uint32_t t = ps::IsBorderlessSource(d, s) ? s : d.FindCompatibleSource(s);
    const bool companion =
        t < ps::SourceCount(d) && t != s ? ps::IsBorderlessSource(d, t) : ps::IsBorderlessSource(d, s);
    // The mask has two bits per source, and the lower one is set: source 3 gives 1 << 6, or 64.
    // The test against 16 keeps the shift inside 32 bits.
    const std::uint32_t bit = companion && t < 16 ? 1u << (2 * t) : 0;
    saved = d.SaveUserPaper(record, 1, 1, bit) == 1;
  }
  if (!saved) {
    // Nothing was stored: no entry, and OK would name a paper that is not
    // there.
    state->saveEnabled = 1;
    state->okEnabled = 0;
    Refresh();
    return;
  }
  ui::HWND box = ui::GetDlgItem(hwnd, kList);
  if (state->overwriteIndex != -1) {
    std::int32_t id = 0;
    d.CUcf::GetPaperId(static_cast<std::uint32_t>(state->itemData), &id);
    // Records that refer to this paper are brought up to date with its new size; a new paper has
    // none yet.
    d.UpdateRecordsForUserPaper(id);
  } else {
    const auto at = ui::SendMessageW(box, ui::LB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(state->name));
    if (at >= 0) ui::SendMessageW(box, ui::LB_SETITEMDATA, static_cast<ui::WPARAM>(at), state->itemData);
  }
  // Index and selection change together, so that Refresh finds them equal and does not rebuild the
  // list.
  state->index = state->lastIndex = static_cast<std::int16_t>(state->itemData + 1);
  ui::SendMessageW(box, ui::LB_SETCURSEL, static_cast<ui::WPARAM>(state->index), 0);
  state->saveEnabled = 0, state->deleteEnabled = 1, state->okEnabled = 1;
  ui::SetFocus(box);
  Refresh();
}

// Removes the user paper named in state after a question, and keeps the settings' paper index
// pointing at the same paper.
void CDlgUser::Delete() {
  CData& d = *state->settings;
  state->itemData = -1;
  const int k = FindUserPaper(state->name);
  if (k < 0 || Message(5604, ui::MB_OKCANCEL) != ui::IDOK) return;
  state->itemData = k;
  std::int32_t id = 0;
  // The id is read before the deletion, because index k may belong to the next paper afterwards.
  d.CUcf::GetPaperId(static_cast<std::uint32_t>(k), &id);
  std::uint32_t papers = 0;
  d.CCfgDat::GetPaperCount(&papers);
  // User papers are numbered after the model's papers. With 40 model papers and k = 2 the deleted
  // index is 42: a current 42 falls back to the user-defined size, 44 becomes 43, and 41 stays.
  const std::int32_t current = d.GetDmPaperIndex(), deleted = static_cast<std::int32_t>(papers) + k;
  d.DeleteUserPaper(id);
  // Only a user paper after the deleted one moves down; the deleted one
  // in use gives way to the user-defined size.
  if (current == deleted) {
    d.SetPaperSize(kUserDefined);
  } else if (current > deleted) {
    d.SetPaperIndex(static_cast<std::int16_t>(current - 1));
  }
  // While the deleted row is still selected it differs from index 0, and that makes Refresh
  // rebuild the list without it.
  state->index = 0;
  state->itemData = kUserDefinedData;
  LoadText(state, kUserDefined, state->name);
  state->name[kNameChars] = 0;
  state->saveEnabled = state->deleteEnabled = state->okEnabled = 0;
  ui::SetFocus(ui::GetDlgItem(hwnd, kList));
  Refresh();
}

// Copies the user-defined size from the settings into the first model paper with id 256, so that
// both agree. Without such a paper nothing is written.
void CDlgUser::StoreIntoModelPaper() {
  if (!session || !session->settings) return;
  CData& d = *session->settings;
  const bool inch = d.GetDmUserPaperUnit() == 2;
  // Converts to 1/360 inch with rounding: 850 hundredths of an inch give 3060, and 2100 tenths of
  // a millimetre give 2976.
  auto to360 = [inch](std::int32_t v) { return inch ? (v * 360 + 50) / 100 : (v * 360 + 127) / 254; };
  const std::int32_t size360[2] = {to360(d.GetDmUserPaperWidth()), to360(d.GetDmUserPaperHeight())};
  std::uint32_t papers = 0;
  d.CCfgDat::GetPaperCount(&papers);
  for (std::uint32_t i = 0; i < papers && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    if (d.GetPaper56Word0(static_cast<std::uint16_t>(i), &id) && id == kUserDefined) {
      d.SetPaper56Block8(static_cast<std::uint16_t>(i), size360, 8);
      return;
    }
  }
}

void CDlgUser::OnOK() {
  if (!state || !state->settings) {
    EndWithResult(-1);
    return;
  }
  if (state->index == 0) {
    // The edits may hold a number that has not been taken over yet.
    ReadEdits();
    const std::int32_t custom[2] = {state->width, state->length};
    state->settings->SetCustomSize(custom);
    // Reads the size back from the settings, so it comes after SetCustomSize.
    StoreIntoModelPaper();
    EndWithResult(-1);
  } else {
    // The result is the list row, one more than the user paper index.
    EndWithResult(state->index);
  }
}

// Typed sizes are not read here. The user-defined size already in the settings goes into the model
// paper and becomes the selected paper.
void CDlgUser::OnCancel() {
  StoreIntoModelPaper();
  CancelWithResult(-1);
  if (session && session->settings) session->settings->SetPaperSize(kUserDefined);
}

void CDlgUser::OnSpin(ui::WPARAM w, ui::LPARAM l) {
  if (ui::LOWORD(w) == ui::SB_THUMBPOSITION) {
    // The message carries the handle of the spin that moved, which tells width from length.
    const bool width = reinterpret_cast<ui::HWND>(l) == ui::GetDlgItem(hwnd, kWidthSpin);
    const int edit = width ? kWidthEdit : kLength;
    int value = width ? state->width : state->length;
    const std::u16string text = WindowText(hwnd, edit);
    if (IsDecimalText(text.c_str())) ParseScaled(text.c_str(), &value, Unit());
    const auto pos = static_cast<ui::DWORD>(ui::SendMessageW(reinterpret_cast<ui::HWND>(l), ui::UDM_GETPOS, 0, 0));
    if (ui::HIWORD(pos) != 0) {
      const int stored = width ? state->width : state->length;
      // Adds the spin's step to the typed number, not to the stored one. With 2100 stored, 2150
      // typed and the spin at 2101, the result is 2151.
      const int moved = value + (static_cast<int>(ui::LOWORD(pos)) - stored);
      if (width) {
        SetValues(moved, state->length);
      } else {
        SetValues(state->width, moved);
      }
      state->saveEnabled = 1;
    }
  }
  Refresh();
}

void CDlgUser::OnCommand(int id, int code) {
  if (state) HideTip();
  // If set-up failed, Cancel still closes the window, through the base class and without touching
  // any settings.
  if (!state || !state->settings) {
    if (id == kCancel || id == ui::IDCANCEL) CComDlg::OnCancel();
    return;
  }
  switch (id) {
    case kName:
      if (code == ui::EN_CHANGE) OnNameChange();
      return;
    case kList:
      if (code == ui::LBN_SELCHANGE) OnSelection();
      return;
    case kLength:
    case kWidthEdit:
      if (code == ui::EN_CHANGE) {
        char16_t text[260];
        zel::drv::SafeCopyW(text, 260, WindowText(hwnd, id).c_str());
        // When characters had to be removed, the text is written back and the caret put at its
        // end, since setting the text moves it to the start.
        if (CleanDecimalText(text)) {
          ui::HWND edit = ui::GetDlgItem(hwnd, id);
          ui::SetWindowTextW(edit, text);
          const auto end = static_cast<ui::WPARAM>(std::char_traits<char16_t>::length(text));
          ui::SendMessageW(edit, ui::EM_SETSEL, end, static_cast<ui::LPARAM>(end));
        }
        // The size of a stored paper is being edited, so it must be saved before OK can use it.
        // For the user-defined size OK reads the edits itself.
        if (state->index != -1 && state->index != 0) {
          state->saveEnabled = 1;
          state->okEnabled = 0;
          size->skipRefresh = 1;
          Refresh();
        }
      } else if (code == ui::EN_KILLFOCUS) {
        // Leaving the field takes the number over, and Refresh writes it back clamped and
        // formatted.
        ReadEdits();
        state->saveEnabled = 1;
        Refresh();
      }
      return;
    case kMillimetres:
      OnUnit(1);
      return;
    case kInches:
      OnUnit(2);
      return;
    case kRollWidths:
      if (code == ui::CBN_SELCHANGE) {
        char16_t text[260] = {};
        size->rollWidths.GetSelectedText(text);
        // The chosen text goes through the hidden width edit, so it is parsed and clamped like a
        // typed width.
        ui::SetDlgItemTextW(hwnd, kWidthEdit, text);
        ReadEdits();
        Refresh();
      }
      return;
    case kSave:
      Save();
      return;
    case kDelete:
      Delete();
      return;
    default:
      RouteDialogButtons(this, id, kOk, kCancel, kHelp);
      return;
  }
}

void CDlgUser::OnDrawItem(const ui::DRAWITEMSTRUCT* item) {
  // An item id of -1 means that the list is empty and there is no row to draw.
  if (!item || !state || !state->settings || static_cast<int>(item->itemID) == -1 || item->CtlID != kList) return;
  ui::HWND box = ui::GetDlgItem(hwnd, kList);
  char16_t text[65] = {};
  // The buffer holds 64 characters and the terminator; a longer text is not fetched and the row is
  // drawn empty.
  if (ui::SendMessageW(box, ui::LB_GETTEXTLEN, item->itemID, 0) < 65)
    ui::SendMessageW(box, ui::LB_GETTEXT, item->itemID, reinterpret_cast<ui::LPARAM>(text));
  const int entry = static_cast<int>(item->itemID);
  const bool available = entry == 0 || Available(entry - 1);
  // An unavailable row is not highlighted even while it is selected, so it keeps its grey text on
  // the window colour.
  const bool selected = (item->itemState & ui::ODS_SELECTED) && available;
  ui::HDC dc = item->hDC;
  const ui::COLORREF old_text = ui::SetTextColor(
      dc, !available ? kUnavailable : ui::GetSysColor(selected ? ui::COLOR_HIGHLIGHTTEXT : ui::COLOR_WINDOWTEXT));
  const ui::COLORREF old_back = ui::SetBkColor(dc, ui::GetSysColor(selected ? ui::COLOR_HIGHLIGHT : ui::COLOR_WINDOW));
  ui::TEXTMETRICW metrics{};
  ui::GetTextMetricsW(dc, &metrics);
  const ui::RECT& r = item->rcItem;
  // Indents by about half an average character: a base unit of 8 gives 4 pixels.
  const int x = r.left + (static_cast<int>(ui::LOWORD(static_cast<ui::DWORD>(ui::GetDialogBaseUnits()))) / 4) * 2;
  // The opaque flag also fills the whole row with the background colour, which wipes out an
  // earlier highlight.
  ui::ExtTextOutW(dc, x, (r.top + r.bottom - metrics.tmHeight) / 2, ui::ETO_CLIPPED | ui::ETO_OPAQUE, &r, text,
                  static_cast<ui::UINT>(std::char_traits<char16_t>::length(text)), nullptr);
  ui::SetTextColor(dc, old_text);
  ui::SetBkColor(dc, old_back);
  char16_t user_defined[260];
  LoadText(state, kUserDefined, user_defined);
  // The line under the user-defined entry sets it apart from the stored papers.
  if (View(text) == View(user_defined)) DrawDottedBottomLine(item, 1);
  ShowIfChanged(hwnd, kHiddenNote, state->noteShown != 0);
}

ui::INT_PTR CDlgUser::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  CDlgUser* dialog = DialogObjectFor<CDlgUser>(hwnd, message, kTemplate);
  if (!dialog) return 0;
  // Creation and destruction are dealt with first, so the cases below see messages for a living
  // dialog object.
  if (HandleDialogLifetime(dialog, hwnd, message, l)) return 1;
  switch (message) {
    case ui::WM_COMMAND:
      dialog->OnCommand(ui::LOWORD(w), ui::HIWORD(w));
      return 1;
    case ui::WM_DRAWITEM:
      dialog->OnDrawItem(reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l));
      return 1;
    case ui::WM_MEASUREITEM: {
      auto* item = reinterpret_cast<ui::MEASUREITEMSTRUCT*>(l);
      if (item && static_cast<int>(item->CtlID) == kList) MeasureControlFontHeight(hwnd, item);
      return 1;
    }
    case ui::WM_VSCROLL:
      // OnSpin uses state without a test of its own, so the message is dropped when set-up did not
      // create it.
      if (dialog->state) dialog->OnSpin(w, l);
      return 1;
    default:
      return dialog->OnMessage(message, w, l);
  }
}
