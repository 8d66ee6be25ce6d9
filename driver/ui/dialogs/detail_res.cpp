/*
 * Lets the user pick a print quality level on a trackbar and switch bidirectional printing on or
 * off. A scroll message goes to CQualityLevelGroup, which looks for a level the paper type and
 * colour mode offer and applies it, changing the paper source too when the new mode conflicts with
 * the present one. The dialog then refreshes both groups from the settings and notifies the main
 * page. The settings object is the shared state: the controls are redrawn from it after a change.
 * Trackbar positions count from 0 but levels from 1, so position 2 is level 3.
 */
#include "driver/ui/dialogs/detail_res.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/support/nv_res.h"
#include "driver/support/safe_text.h"
#include "driver/ui/draw/setting_painter.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;
namespace ps = PageSettings;

namespace {
constexpr int kFirstLabel = 5015, kLabels = 5;
constexpr std::uint32_t kFourEdge = 0x400000, kLeftRight = 0x40000;
constexpr std::uint32_t kAskBeforeSourceChange = 8192;
constexpr int kMessageCapacity = 520;
}  // namespace

// ---- Level group ----

CQualityLevelGroup::CQualityLevelGroup(ui::HWND window, CSheetSession* s) : CComGroup(window, s) {
  // Without settings the count stays 0, which makes BuildTable refuse and OnScroll do nothing.
  levelCount = settings ? static_cast<std::uint16_t>(ps::QualityLevelCount(*settings)) : 0;
  ui::HWND bar = ui::GetDlgItem(hwnd, trackbarId);
  if (bar) {
    // Five levels give the range 0 to 4; a count of 0 still gives the valid range 0 to 0.
    const int top = levelCount > 0 ? levelCount - 1 : 0;
    ui::SendMessageW(bar, ui::TBM_SETRANGE, 1, ui::MAKELPARAM(0, top));
    ui::SendMessageW(bar, ui::TBM_SETPAGESIZE, 0, 1);
  }
  if (BuildTable()) {
    for (int i = 0; i < levelCount; ++i)
      if (!levels[i].available && levels[i].labelId) ui::EnableWindow(ui::GetDlgItem(hwnd, levels[i].labelId), 0);
    ShowCurrent();
  }
}

// Returns 0 only when there is no table. A table whose levels are all unavailable still returns 1,
// so the labels get greyed and the present level is shown.
int CQualityLevelGroup::BuildTable() {
  if (levelCount == 0 || !settings) return 0;
  levels.reset(new (std::nothrow) Level[levelCount]);
  if (!levels) return 0;
  // Only the first five levels have a label, 5015 to 5019; id 0 marks the rest as having none.
  for (int i = 0; i < levelCount; ++i) levels[i].labelId = i < kLabels ? kFirstLabel + i : 0;
  CData& d = *settings;
  const auto media = static_cast<std::int32_t>(d.Get336());
  // Called twice: with a null buffer it gives the count, then it fills a buffer of that size.
  const std::uint32_t n = d.ListDistinctModeValues(media, d.Get340(), nullptr);
  if (n == 0) return 1;
  std::vector<std::int32_t> offered(n);
  d.ListDistinctModeValues(media, d.Get340(), offered.data());
  for (const std::int32_t level : offered)
    if (level >= 1 && level <= levelCount) levels[level - 1].available = 1;
  return 1;
}

void CQualityLevelGroup::ShowCurrent() {
  if (!settings) return;
  const std::int32_t level = ps::CurrentLevel(*settings);
  if (ui::HWND bar = ui::GetDlgItem(hwnd, trackbarId)) ui::SendMessageW(bar, ui::TBM_SETPOS, 1, std::max(0, level - 1));
  char16_t name[260] = {};
  const int id = CSettingPainter::GetQualityNameId(settings, ps::CurrentQualityMode(*settings, false));
  LoadText(this, id, name);
  ui::SetDlgItemTextW(hwnd, nameTextId, name);
}

// Settles on a position, applies its level if it is offered and not already in force, and returns
// 1 so that the dialog refreshes. The refresh moves the thumb to the level in force, even when
// nothing was applied.
int CQualityLevelGroup::OnScroll(ui::WPARAM w) {
  // Tries again here if the constructor could not build the table.
  if (!levels && !BuildTable()) return 0;
  ui::HWND bar = ui::GetDlgItem(hwnd, trackbarId);
  const int code = ui::LOWORD(w);
  int p = 0;
  auto search = [&](int from, int step) {
    for (int i = from; i >= 0 && i < levelCount; i += step)
      if (Available(i)) return i;
    return -1;
  };
  if (code == ui::TB_THUMBTRACK) {
    // While the thumb is dragged, the message itself carries the position in its high word.
    p = static_cast<int>(static_cast<std::int16_t>(ui::HIWORD(w)));
  } else {
    p = bar ? static_cast<int>(ui::SendMessageW(bar, ui::TBM_GETPOS, 0, 0)) : 0;
    int found = -1;
    // The bar has already moved, perhaps onto a level not offered, so the search goes on in the
    // same direction. With positions 0, 1 and 3 offered, a line down from 1 lands on 2 and is
    // taken on to 3.
    if (!Available(p)) {
      if (code == ui::TB_LINEUP || code == ui::TB_PAGEUP || code == ui::TB_TOP) found = search(p - 1, -1);
      if (code == ui::TB_LINEDOWN || code == ui::TB_PAGEDOWN || code == ui::TB_BOTTOM) found = search(p + 1, 1);
    }
    if (found >= 0 && bar) {
      ui::SendMessageW(bar, ui::TBM_SETPOS, 1, found);
      p = static_cast<int>(ui::SendMessageW(bar, ui::TBM_GETPOS, 0, 0));
    }
    if (!Available(p)) {
      // At an end of the bar nothing lies further on, so the search turns back: if position 0 is
      // not offered, TB_TOP takes the lowest one that is.
      const int other = code == ui::TB_TOP ? search(p + 1, 1) : code == ui::TB_BOTTOM ? search(p - 1, -1) : -1;
      if (other >= 0) p = other;
    }
  }
  // A position outside the table applies nothing.
  if (Available(p) && settings && p + 1 != ps::CurrentLevel(*settings)) ApplyLevel(p + 1);
  return 1;
}

// Needs settings to be set; OnScroll checks this before calling.
void CQualityLevelGroup::ApplyLevel(std::int32_t level) {
  CData& d = *settings;
  const std::int32_t old = ps::CurrentLevel(d);
  const auto media = static_cast<std::int32_t>(d.Get336());
  const std::int32_t colour = d.Get340();
  const std::int32_t kind = d.GetDmSelectionMethod();
  std::uint16_t q = 0;
  // This call hands back the mode index in q, which the conflict check needs. The calls with
  // nullptr follow once the paper source is settled.
  ps::SelectPrintMode(d, media, 0, level, colour, kind, &q);
  ps::ConflictRequest r;
  r.flags = ps::kGivenMode;
  r.modeIndex = q;
  if (!(ps::CheckConflicts(d, r) & 0x20)) {
    ps::SelectPrintMode(d, media, 0, level, colour, kind, nullptr);
    return;
  }
  // The source is noted before it changes, both for taking the change back and for choosing the
  // message text below. A negative index becomes 0.
  const auto s = static_cast<std::uint32_t>(std::max(0, ps::CurrentSource(d)));
  bool borderless = false;
  const std::uint32_t target = SourceForMode(&d, q, &borderless);
  ps::SelectSourceIndex(d, static_cast<std::int32_t>(target));
  ps::SelectPrintMode(d, media, 0, level, colour, kind, nullptr);
  char16_t caption[260] = {}, text[kMessageCapacity] = {};
  ModelCaption(this, caption);
  if (d.TestMode320Dword24(q, kAskBeforeSourceChange)) {
    char16_t second[260];
    LoadText(this, 2289, text);
    LoadText(this, 2290, second);
    zel::drv::SafeCatW(text, kMessageCapacity, second);
    // An answer of 2 takes the change back: first the old source, then the old level.
    if (ShowMessageDialog(text, kMessageCapacity, caption, 260, 7) == 2) {
      ps::SelectSourceIndex(d, static_cast<std::int32_t>(s));
      ps::SelectPrintMode(d, media, 0, old, colour, kind, nullptr);
    }
    return;
  }
  char16_t format[260], quality[260], name[260];
  LoadText(this, CSettingPainter::GetQualityNameId(&d, q), quality);
  if (borderless) {
    // The wording follows the flags of the old source, the four-edge flag winning over left-right.
    // With neither set, the text names the new source instead.
    const int id = ps::SourceFlags8(d, s, kFourEdge) ? 2977 : ps::SourceFlags8(d, s, kLeftRight) ? 2978 : 0;
    if (id) {
      LoadText(this, id, name);
    } else {
      LoadText(this, 1530 + ps::SourceNameNumber(d, target), name);
    }
    LoadText(this, 2273, format);
    zel::drv::SafePrintfW(text, kMessageCapacity, format, quality, name, name);
  } else {
    LoadText(this, 1530 + ps::SourceNameNumber(d, target), name);
    LoadText(this, 2270, format);
    zel::drv::SafePrintfW(text, kMessageCapacity, format, quality, name);
  }
  // The source and mode are already changed here, so this message only informs and its answer is
  // not used.
  ShowMessageDialog(text, kMessageCapacity, caption, 260, 3);
}

// ---- Bidirectional printing ----

void CBidirGroup::Refresh() {
  if (!settings) return;
  ui::HWND box = ui::GetDlgItem(hwnd, checkBoxId);
  if (!box) return;
  const std::int32_t kind = ps::CurrentBidirKind(*settings);
  // Kinds 0 and 3 leave the box to the user, 1 and 2 grey it; another value leaves the control as
  // it was.
  if (kind == 0 || kind == 3 || kind == 1 || kind == 2) {
    ui::EnableWindow(box, kind == 0 || kind == 3 ? 1 : 0);
    ui::CheckDlgButton(hwnd, checkBoxId, ps::IsBidirOn(*settings) ? ui::BST_CHECKED : ui::BST_UNCHECKED);
  }
}

// ---- Dialog ----

CDlgDetailRes::~CDlgDetailRes() {
  delete levelGroup;
  delete bidirGroup;
}

void CDlgDetailRes::OnInitDialog(ui::HWND window, CSheetSession* s) {
  CComDlg::OnInitDialog(window, s);
  if (!s) return;
  levelGroup = new (std::nothrow) CQualityLevelGroup(window, s);
  bidirGroup = new (std::nothrow) CBidirGroup(window, s);
  if (bidirGroup) bidirGroup->Refresh();
}

void CDlgDetailRes::Refresh() {
  if (levelGroup) levelGroup->ShowCurrent();
  if (bidirGroup) bidirGroup->Refresh();
  if (session && session->mainPageWindow) ui::SendMessageW(session->mainPageWindow, ui::WM_USER, 0, 0);
}

void CDlgDetailRes::OnOK() {
  // The quality class of the main page's item "detailed".
  if (session && session->settings) {
    const std::int16_t detailed = 0;
    // Copies exactly two bytes into the private record, ahead of the base class's OK handling.
    std::memcpy(session->settings->GetPrivateRecord() + 330, &detailed, 2);
  }
  CComDlg::OnOK();
}

void CDlgDetailRes::OnCommand(int id) {
  if (!session) return;
  HideTip();
  switch (id) {
    case CBidirGroup::kCheckBox:
      if (bidirGroup && bidirGroup->settings) {
        CData& d = *bidirGroup->settings;
        // The item is stored before Refresh, because Refresh sets the box again from the settings.
        d.SetItem(15, ui::IsDlgButtonChecked(hwnd, id) == ui::BST_CHECKED ? 1 : 0);
        d.MarkPresetModified();
        Refresh();
      }
      break;
    default: RouteDialogButtons(this, id, kOk, kCancel, kHelp); break;
  }
}

ui::INT_PTR CDlgDetailRes::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  CDlgDetailRes* dialog = DialogObjectFor<CDlgDetailRes>(hwnd, message, kTemplate);
  if (!dialog) return 0;
  if (HandleDialogLifetime(dialog, hwnd, message, l)) return 1;
  switch (message) {
    case ui::WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l);
      if (item && item->CtlID == kIcon && dialog->bidirGroup && dialog->bidirGroup->resources)
        DrawItemBitmap(dialog->bidirGroup, item, kIcon, kIconBitmap);
      return 1;
    }
    case ui::WM_COMMAND: dialog->OnCommand(ui::LOWORD(w)); return 1;
    case ui::WM_HSCROLL:
      // For a trackbar, lParam is the control's handle; scroll messages from elsewhere are
      // swallowed without effect.
      if (dialog->levelGroup && reinterpret_cast<ui::HWND>(l) == ui::GetDlgItem(hwnd, dialog->levelGroup->trackbarId) &&
          dialog->levelGroup->OnScroll(w))
        dialog->Refresh();
      return 1;
    default: return dialog->OnMessage(message, w, l);
  }
}
