/*
 * Runs the modeless window for colour adjustment: automatic, ICM, none or manual, plus smoothing,
 * gloss and red-eye options. Commands go from DialogProc to OnCommand, which writes straight into
 * the session's live CData or passes the id to the automatic group or the manual panel. A reported
 * change makes RefreshAll derive the controls again from the settings, then marks the settings and
 * notifies the owner page by WM_USER. Other windows steer this one through WM_USER too, with the
 * action in wParam. OnInitDialog must measure the template widths before the width rule first
 * resizes the window.
 */
#include "driver/ui/dialogs/user_col_manage.h"

#include <cstdint>
#include <new>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/support/nv_res.h"
#include "driver/support/nv_wnd.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/sheet/dlg_control.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/monitors.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

constexpr int kAutoRadio = 5062, kManualRadio = 5063, kIcmRadio = 5064, kNoneRadio = 5065;
constexpr int kSceneLabel = 5070, kSceneCombo = 5071, kSharpness = 5072, kSharpStandard = 5073, kSharpStrong = 5074;
constexpr int kPurifier = 5075, kPurifierStandard = 5076, kPurifierSkin = 5077, kSample = 5078;
constexpr int kBadge = 5068, kWebSmooth = 5122, kWebIcon = 5121, kSmooth = 5124, kSmoothIcon = 5123;
constexpr int kGlossCombo = 5127, kGlossIcon = 5125, kGlossLabel = 5126, kRedEye = 5185, kRedEyeIcon = 5186;

// Colour-adjustment modes.
constexpr std::uint32_t kManual = 0, kIcm = 1, kAuto = 2, kNone = 4;

// One row of the scene list: string is the text resource, value is what settings item 9 holds and
// the combo keeps as item data, and bitmap is the sample picture.
struct Scene {
  int string, value;
  std::uint16_t bitmap;
};
// The rows are added to the combo in this order, which is not the order of the values. Selection
// goes by value, so rows can be moved without changing what stored settings mean.
constexpr Scene kScenes[] = {{1706, 6, 5281}, {1710, 10, 5282}, {1711, 11, 5283},
                             {1712, 12, 5284}, {1703, 3, 5285},  {1704, 7, 5286}};

// Gloss optimizer choices: value, string, settings bit, offering flag.
struct Gloss {
  int value, string;
  std::uint32_t bit, offered;
};
// The order here is the order in which the choices are offered. Value 3 has bit 0 because it
// stands for none of the three settings bits being set.
constexpr Gloss kGloss[] = {{3, 5201, 0, 8}, {0, 5200, 512, 1}, {1, 5202, 1024, 2}, {2, 5203, 2048, 4}};

// Scenes 8 and 9 have no row in kScenes, but the test also runs on the scene read back from the
// settings, which need not come from the list.
bool IsMonochromeScene(int scene) { return scene == 7 || scene == 8 || scene == 9; }

// Ties enabling to visibility, so a hidden control is also disabled and cannot take the focus or a
// keyboard shortcut. A control that must be visible but disabled needs an Enable call after this
// one, as the sample picture does.
void Show(ui::HWND dialog, int id, int on) {
  ShowDlgItem(dialog, id, on);
  if (ui::HWND control = ui::GetDlgItem(dialog, id)) ui::EnableWindow(control, on);
}

void Enable(ui::HWND dialog, int id, int on) {
  if (ui::HWND control = ui::GetDlgItem(dialog, id)) ui::EnableWindow(control, on);
}

// Takes any nonzero value as checked, so callers can pass flag words or comparisons directly.
void Check(ui::HWND dialog, int id, int on) {
  if (ui::GetDlgItem(dialog, id)) ui::CheckDlgButton(dialog, id, on ? ui::BST_CHECKED : ui::BST_UNCHECKED);
}

// An indeterminate box counts as 0, as does an unchecked one.
int Checked(ui::HWND dialog, int id) { return ui::IsDlgButtonChecked(dialog, id) == ui::BST_CHECKED ? 1 : 0; }

// Only marks the control as dirty and erasable. For an owner-drawn button the picture is drawn
// later, when Windows sends WM_DRAWITEM.
void Repaint(ui::HWND dialog, int id) {
  if (ui::HWND control = ui::GetDlgItem(dialog, id)) ui::InvalidateRect(control, nullptr, 1);
}

int WidthOf(ui::HWND window) {
  ui::RECT r{};
  if (!window || !ui::GetWindowRect(window, &r)) return 0;
  return r.right - r.left;
}

// False for a pure focus change (ODA_FOCUS alone), so moving the focus does not redraw the bitmap.
bool DrawsWhole(const ui::DRAWITEMSTRUCT* item) {
  return item && item->CtlType == ui::ODT_BUTTON && (item->itemAction & (ui::ODA_DRAWENTIRE | ui::ODA_SELECT)) != 0;
}

// The red-eye word at byte 422 of the working record.
std::int16_t RedEyeWord(CData& d) { return d.Fields()->f422; }
void SetRedEyeWord(CData& d, std::int16_t v) { d.Fields()->f422 = v; }

// The scene's sample, the standard one for a scene not listed.
std::uint16_t SceneBitmap(int scene) {
  for (const Scene& s : kScenes)
    if (s.value == scene) return s.bitmap;
  return 5281;
}

// The badge needs all of these at once: automatic mode, colour mode 1, scene 6, 10, 11 or 12, the
// model flag, and bit 256 for the current mode index. Scenes 3 and 7 are in the list but do not
// get it. Both RefreshOptions and OnDrawItem ask here, so visibility and drawing agree.
bool BadgeOn(CData& d) {
  const int scene = d.GetAutoCorrectScene();
  if (d.GetColorAdjustMode() != kAuto || d.GetColorMode() != 1) return false;
  if (scene != 6 && scene != 10 && scene != 11 && scene != 12) return false;
  if (!d.CCfgDat::TestModelFlags('B', 0x2000000)) return false;
  return d.CCfgDat::TestMode320Dword24(d.GetCurrentModeIndex(), 256) != 0;
}

}  // namespace

// ---- Automatic photo correction ----

CAutoCorrectGroup::CAutoCorrectGroup(ui::HWND window, CSheetSession* s) : CComGroup(window, s) {
  // The combo wrapper has to exist before Refresh, which selects the stored scene through it. If
  // the allocation fails the pointer is null, and both users of it check for that.
  sceneCombo = new (std::nothrow) CNVComboBox(window, kSceneCombo);
  Refresh();
}

CAutoCorrectGroup::~CAutoCorrectGroup() { delete sceneCombo; }

// Brings the controls in line with the settings and writes nothing back. Outside automatic mode it
// hides the group's controls, except the radio button, and stops there.
void CAutoCorrectGroup::Refresh() {
  if (!settings) return;
  CData& d = *settings;
  const int on = d.GetColorAdjustMode() == kAuto ? 1 : 0;
  Check(hwnd, kAutoRadio, on);
  // The radio button stays visible in the other modes so that the user can come back, but it can
  // be chosen only in colour mode 1.
  Enable(hwnd, kAutoRadio, d.GetColorMode() == 1 ? 1 : 0);
  for (const int id : {kSceneLabel, kSceneCombo, kSharpness, kSharpStandard, kSharpStrong, kPurifier,
                       kPurifierStandard, kPurifierSkin, kSample})
    Show(hwnd, id, on);
  // The sample picture is a disabled owner-drawn button: shown, not enabled.
  Enable(hwnd, kSample, 0);
  if (!on) return;
  if (ui::HWND combo = ui::GetDlgItem(hwnd, kSceneCombo)) {
    ui::SendMessageW(combo, ui::CB_RESETCONTENT, 0, 0);
    for (const Scene& s : kScenes) {
      char16_t text[260];
      LoadText(this, s.string, text);
      // The value is attached at the index that CB_ADDSTRING returns, not at a running count, so
      // it stays with its text even if the combo sorts. A negative index means that the row was
      // not added.
      const auto index = static_cast<int>(ui::SendMessageW(combo, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(text)));
      if (index >= 0) ui::SendMessageW(combo, ui::CB_SETITEMDATA, index, s.value);
    }
    if (sceneCombo) sceneCombo->SelectByData(d.GetAutoCorrectScene());
  }
  // The getter reports "off", so it is inverted here. Level 3 is shown as strong and every other
  // level as standard, which leaves exactly one of the two checked while sharpening is on.
  const int sharp = d.GetSharpnessOff() == 0 ? 1 : 0;
  Check(hwnd, kSharpness, sharp);
  Enable(hwnd, kSharpStandard, sharp);
  Enable(hwnd, kSharpStrong, sharp);
  Check(hwnd, kSharpStrong, sharp && d.GetSharpnessLevel() == 3);
  Check(hwnd, kSharpStandard, sharp && d.GetSharpnessLevel() != 3);
  const int purifier = d.GetImagePurifier();
  // The purifier does not apply to monochrome scenes, so its three controls are cleared and
  // disabled whatever value is stored.
  if (IsMonochromeScene(d.GetAutoCorrectScene())) {
    for (const int id : {kPurifier, kPurifierStandard, kPurifierSkin}) {
      Enable(hwnd, id, 0);
      Check(hwnd, id, 0);
    }
  } else {
    Check(hwnd, kPurifier, purifier != 0);
    Enable(hwnd, kPurifierStandard, purifier != 0);
    Enable(hwnd, kPurifierSkin, purifier != 0);
    Check(hwnd, kPurifierSkin, purifier == 2);
    // A nonzero value other than 2 shows as standard, so the pair is never left without a choice
    // while the purifier is on.
    Check(hwnd, kPurifierStandard, purifier != 0 && purifier != 2);
  }
  Repaint(hwnd, kSample);
}

// Returns 1 when it wrote a setting and 0 otherwise. The window refreshes every group on 1, so
// this method does not update its own controls.
int CAutoCorrectGroup::OnCommand(int id, int notification) {
  if (!settings) return 0;
  CData& d = *settings;
  switch (id) {
    case kAutoRadio:
      if (d.GetColorAdjustMode() == kAuto) return 0;
      d.SetItem(7, static_cast<std::uint16_t>(kAuto));
      return 1;
    case kSceneCombo: {
      if (notification != ui::CBN_SELCHANGE || !sceneCombo) return 0;
      const auto scene = static_cast<int>(sceneCombo->GetSelectedData());
      // A negative value means there is no usable selection. Picking the current scene again is
      // not a change and causes no refresh.
      if (scene < 0 || scene == d.GetAutoCorrectScene()) return 0;
      d.SetItem(9, static_cast<std::uint16_t>(scene));
      // Clears the stored purifier as well, since Refresh shows it as off and disabled for these
      // scenes. Going back to a colour scene therefore starts with the purifier off.
      if (IsMonochromeScene(scene)) d.SetItem(11, 0);
      return 1;
    }
    case kSharpness:
      if (Checked(hwnd, kSharpness)) {
        d.SetItem(10, 0);
      } else {
        // Item 10 takes 0 for on and 65535, which is -1 as a 16-bit word, for off. Switching off
        // also sets the level to 2, so a former strong choice is not remembered.
        d.SetItem(10, static_cast<std::uint16_t>(-1));
        d.SetSharpnessLevel(2);
      }
      return 1;
    case kSharpStandard:
    case kSharpStrong:
      d.SetSharpnessLevel(id == kSharpStandard ? 2 : 3);
      return 1;
    case kPurifier:
      // Ticking the box stores 1, which is the standard strength; skin, value 2, has to be picked
      // afterwards.
      d.SetItem(11, static_cast<std::uint16_t>(Checked(hwnd, kPurifier)));
      return 1;
    case kPurifierStandard:
    case kPurifierSkin:
      d.SetItem(11, static_cast<std::uint16_t>(id == kPurifierStandard ? 1 : 2));
      return 1;
    default: return 0;
  }
}

void CAutoCorrectGroup::DrawSample(const ui::DRAWITEMSTRUCT* item) {
  if (!settings || !DrawsWhole(item)) return;
  DrawItemBitmap(this, item, kSample, SceneBitmap(settings->GetAutoCorrectScene()));
}

// ---- The window ----

CDlgUserColManage::~CDlgUserColManage() {
  delete autoGroup;
  delete manualPanel;
  delete icmGroup;
  delete noneGroup;
  delete webSmoothGroup;
  delete smoothGroup;
  delete glossCombo;
  delete glossGroup;
  delete badgeGroup;
  delete redEyeGroup;
}

// Takes the widths from the untouched template, then creates the groups, then fills the controls.
// RefreshOptions loads its texts through glossGroup, so the two refresh calls must stay last.
void CDlgUserColManage::OnInitDialog(ui::HWND window, CSheetSession* s) {
  CComDlg::OnInitDialog(window, s);
  if (!s) return;
  ui::RECT win{}, frame{}, options{};
  ui::GetWindowRect(window, &win);
  ui::GetWindowRect(ui::GetDlgItem(window, kFrame), &frame);
  ui::GetWindowRect(ui::GetDlgItem(window, kOptionsFrame), &options);
  fullDialogWidth = win.right - win.left;
  fullFrameWidth = frame.right - frame.left;
  narrowFrameWidth = options.right - options.left;
  // The narrow window keeps the margins on both sides of the frame. With a window from 0 to 500, a
  // frame from 10 to 490 and an options frame 300 wide, it becomes 300 + 10 + 10 = 320.
  narrowDialogWidth = narrowFrameWidth + (frame.left - win.left) + (win.right - frame.right);
  ApplyWidthRule();
  autoGroup = new (std::nothrow) CAutoCorrectGroup(window, s);
  manualPanel = new (std::nothrow) CManualColorPanel(window, s);
  if (manualPanel) manualPanel->Setup();
  icmGroup = new (std::nothrow) CDlgControlGroup(window, s, kIcmRadio);
  noneGroup = new (std::nothrow) CDlgControlGroup(window, s, kNoneRadio);
  webSmoothGroup = new (std::nothrow) CDlgControlGroup(window, s, kWebSmooth);
  smoothGroup = new (std::nothrow) CDlgControlGroup(window, s, kSmooth, kSmoothIcon);
  glossGroup = new (std::nothrow) CDlgControlGroup(window, s, kGlossCombo, kGlossIcon);
  glossCombo = new (std::nothrow) CNVComboBox(window, kGlossCombo);
  badgeGroup = new (std::nothrow) CDlgControlGroup(window, s, kBadge);
  redEyeGroup = new (std::nothrow) CDlgControlGroup(window, s, kRedEye, kRedEyeIcon);
  RefreshModes();
  RefreshOptions();
}

// The window is narrow in colour mode 1 with any adjustment except manual, and full otherwise. The
// window and its frame must change together, or the right margin measured in OnInitDialog is lost.
void CDlgUserColManage::ApplyWidthRule() {
  if (!session || !session->settings || !hwnd) return;
  CData& d = *session->settings;
  const bool narrow = d.GetColorMode() == 1 && d.GetColorAdjustMode() != kManual;
  SetWindowWidth(hwnd, 1, narrow ? narrowDialogWidth : fullDialogWidth);
  SetWindowWidth(ui::GetDlgItem(hwnd, kFrame), 0, narrow ? narrowFrameWidth : fullFrameWidth);
}

// Covers the ICM and none buttons; the automatic one is set by CAutoCorrectGroup::Refresh.
void CDlgUserColManage::RefreshModes() {
  if (!session || !session->settings) return;
  CData& d = *session->settings;
  const int colour = d.GetColorMode() == 1 ? 1 : 0;
  // The ICM profile controls have no use here.
  for (int id = 5130; id <= 5157; ++id) Show(hwnd, id, 0);
  Check(hwnd, kIcmRadio, d.GetColorAdjustMode() == kIcm);
  Enable(hwnd, kIcmRadio, colour);
  Check(hwnd, kNoneRadio, d.GetColorAdjustMode() == kNone);
  Enable(hwnd, kNoneRadio, colour);
}

void CDlgUserColManage::RefreshOptions() {
  if (!session || !session->settings) return;
  CData& d = *session->settings;
  const std::uint32_t mode = d.GetColorAdjustMode();
  // Web smoothing.
  if (mode == kAuto) {
    // Only the box is cleared, not the flag in the settings, so the earlier choice shows again
    // once automatic mode is left.
    Check(hwnd, kWebSmooth, 0);
    Enable(hwnd, kWebSmooth, 0);
  } else {
    Check(hwnd, kWebSmooth, d.TestFlags370(1));
    Enable(hwnd, kWebSmooth, 1);
  }
  const int colour = d.GetColorMode();
  // Index for the per-mode table lookups below, which choose their word by colour mode: 1, 2 or
  // any other.
  const std::uint16_t quality = PageSettings::CurrentQualityMode(d, false);
  // Smoothing of text and outlines.
  if (d.CCfgDat::TestModelFlags('A', 8)) {
    ShowDlgItem(hwnd, kSmooth, 0);
    ShowDlgItem(hwnd, kSmoothIcon, 0);
  } else {
    cfgdat::Wide<std::int16_t> state = 0, own = 0;
    if (colour == 1)
      d.CCfgDat::GetMode320Word82(quality, &state);
    else if (colour == 2)
      d.CCfgDat::GetMode320Word258(quality, &state);
    else
      d.CCfgDat::GetMode320Word170(quality, &state);
    // The table word decides who controls smoothing: 1 forces it on, any other nonzero value
    // forces it off, and 0 leaves it to the user. Only in the last case is the user's own word
    // read and the box enabled.
    if (state == 1) {
      Check(hwnd, kSmooth, 1);
      Enable(hwnd, kSmooth, 0);
    } else if (state != 0) {
      Check(hwnd, kSmooth, 0);
      Enable(hwnd, kSmooth, 0);
    } else {
      d.CCfgDat::GetMode320Word6(quality, &own);
      Check(hwnd, kSmooth, own != 0);
      Enable(hwnd, kSmooth, 1);
    }
  }
  // Gloss optimizer.
  ui::HWND combo = ui::GetDlgItem(hwnd, kGlossCombo);
  if (!d.CCfgDat::TestModelFlags('B', 1024)) {
    Show(hwnd, kGlossCombo, 0);
    ShowDlgItem(hwnd, kGlossIcon, 0);
    ShowDlgItem(hwnd, kGlossLabel, 0);
  } else if (combo) {
    cfgdat::Wide<std::uint16_t> word = 0;
    if (colour == 1)
      d.CCfgDat::GetMode320Word104(quality, &word);
    else if (colour == 2)
      d.CCfgDat::GetMode320Word280(quality, &word);
    else
      d.CCfgDat::GetMode320Word192(quality, &word);
    // Collects the values whose flag is in the word, in kGloss order. A word of 11 (8 + 2 + 1)
    // gives 3, 0, 1 and a count of 3.
    int offered[4] = {}, count = 0;
    for (const Gloss& g : kGloss)
      if (word & g.offered) offered[count++] = g.value;
    // A list already shown keeps its items.
    bool same = static_cast<int>(ui::SendMessageW(combo, ui::CB_GETCOUNT, 0, 0)) == count;
    for (int i = 0; same && i < count; ++i)
      same = static_cast<int>(ui::SendMessageW(combo, ui::CB_GETITEMDATA, i, 0)) == offered[i];
    if (!same) {
      ui::SendMessageW(combo, ui::CB_RESETCONTENT, 0, 0);
      for (int i = 0; i < count; ++i)
        for (const Gloss& g : kGloss) {
          if (g.value != offered[i]) continue;
          char16_t text[260];
          LoadText(glossGroup, g.string, text);
          const auto at = static_cast<int>(ui::SendMessageW(combo, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(text)));
          if (at >= 0) ui::SendMessageW(combo, ui::CB_SETITEMDATA, at, g.value);
        }
    }
    ShowDlgItem(hwnd, kGlossCombo, 1);
    ShowDlgItem(hwnd, kGlossIcon, 1);
    ShowDlgItem(hwnd, kGlossLabel, 1);
    // A single choice stays visible but cannot be opened.
    Enable(hwnd, kGlossCombo, count != 1 ? 1 : 0);
    // This is a position in offered and is used below as a list index, so the combo must keep the
    // order of insertion. If no choice matches the settings, the first row is selected.
    int selected = 0;
    for (int i = 0; i < count; ++i) {
      const int v = offered[i];
      // Value 3 counts as set when the test for 0xE00, which is 512 + 1024 + 2048, fails. The
      // others test their own bit, and the first match wins.
      const bool set = v == 3 ? !d.TestFlags428(0xE00) : d.TestFlags428(v == 0 ? 512 : v == 1 ? 1024 : 2048);
      if (set) {
        selected = i;
        break;
      }
    }
    ui::SendMessageW(combo, ui::CB_SETCURSEL, selected, 0);
  }
  // The automatic correction badge.
  const bool badge = BadgeOn(d);
  ShowDlgItem(hwnd, kBadge, badge ? 1 : 0);
  if (badge) Repaint(hwnd, kBadge);
  // Red-eye correction.
  Check(hwnd, kRedEye, RedEyeWord(d) != 0);
  // Mode none disables the box but leaves the stored word and the check mark as they are.
  Enable(hwnd, kRedEye, mode != kNone ? 1 : 0);
}

void CDlgUserColManage::RefreshAll() {
  ApplyWidthRule();
  if (autoGroup) autoGroup->Refresh();
  if (manualPanel) manualPanel->Refresh();
  RefreshModes();
  RefreshOptions();
}

// Works out the place to the right of the sheet, keeping the window's current size and moving
// nothing. If the sheet's right edge is 900, its client area starts at y = 130 and the window is
// 400 x 500, the result is 900, 130, 1300, 630.
ui::RECT CDlgUserColManage::DefaultPlace() const {
  ui::RECT own{};
  ui::GetWindowRect(hwnd, &own);
  const int width = own.right - own.left, height = own.bottom - own.top;
  // The window is owned by the current-settings window, which the sheet
  // owns; owned directly by the sheet when there is no such window.
  ui::HWND owner = ui::GetWindow(hwnd, ui::GW_OWNER);
  ui::HWND sheet = owner ? ui::GetWindow(owner, ui::GW_OWNER) : nullptr;
  if (!sheet) sheet = owner;
  ui::RECT r{own.left, own.top, own.right, own.bottom};
  // Without an owner there is nothing to align to, so the present position is returned.
  if (!sheet) return r;
  ui::RECT frame{};
  ui::GetWindowRect(sheet, &frame);
  ui::POINT origin{0, 0};
  ui::ClientToScreen(sheet, &origin);
  return ui::RECT{frame.right, origin.y, frame.right + width, origin.y + height};
}

// Moves the window to its stored or default corner and then pushes it back inside the chosen
// screen area.
void CDlgUserColManage::Place() {
  if (!session || !session->settings) return;
  ui::RECT r = DefaultPlace();
  const int width = r.right - r.left, height = r.bottom - r.top;
  std::int32_t stored[4] = {};
  // A result of 0 means that a rectangle was read. Only its corner is used; the size stays that of
  // the window, which depends on the width rule.
  if (session->settings->ReadWindowRect184(stored) == 0) {
    r.left = stored[0];
    r.top = stored[1];
  }
  ui::RECT bounds{};
  // The desktop window covers the primary monitor. If the foreground window is on another monitor,
  // that monitor's work area replaces these bounds.
  ui::GetWindowRect(ui::GetDesktopWindow(), &bounds);
  bool left_of_zero = false;
  if (ui::HWND foreground = ui::GetForegroundWindow()) {
    ui::MONITORINFO info{};
    info.cbSize = sizeof info;
    if (ui::HMONITOR monitor = ui::MonitorFromWindow(foreground, ui::MONITOR_DEFAULTTONEAREST);
        monitor && ui::GetMonitorInfoW(monitor, &info) && !(info.dwFlags & ui::MONITORINFOF_PRIMARY)) {
      bounds = info.rcWork;
      left_of_zero = info.rcWork.left < 0;
    }
  }
  int left = r.left, top = r.top;
  // On a monitor with a negative left edge the right limit tested is 0. For one from -1920 to 0, a
  // window 400 wide at -200 would end at 200, so it moves to -400.
  if (left_of_zero ? left + width > 0 : left + width > bounds.right) left = bounds.right - width;
  // The left and top limits are applied last, so a window larger than the area keeps its upper
  // left corner in view and overflows to the right or bottom.
  if (left < bounds.left) left = bounds.left;
  if (top + height > bounds.bottom) top = bounds.bottom - height;
  if (top < bounds.top) top = bounds.top;
  ui::MoveWindow(hwnd, left, top, width, height, 1);
}

// Overwrites the stored rectangle with the default one but does not move the window; the next
// Place call picks it up.
void CDlgUserColManage::StoreDefaultPlace() {
  if (!session || !session->settings) return;
  const ui::RECT r = DefaultPlace();
  const std::int32_t rect[4] = {r.left, r.top, r.right, r.bottom};
  session->settings->StoreWindowRect184(rect);
}

// Closes by hiding through the session's control, so this object is not deleted here. Nothing is
// saved because changes are already in the settings. The owner page is told to update before it
// gets the focus.
void CDlgUserColManage::OnOK() {
  if (manualPanel) manualPanel->RestoreCursor();
  if (session && session->userColorCtl) session->userColorCtl->Hide();
  if (ownerPage) {
    ui::SendMessageW(ownerPage, ui::WM_USER, 0, 0);
    ui::SetFocus(ownerPage);
  }
}

void CDlgUserColManage::OnCommand(int id, int notification) {
  // Notifications that arrive while the window is hidden, such as during creation, must not change
  // the settings.
  if (!session || !session->settings || !ui::IsWindowVisible(hwnd)) return;
  HideTip();
  CData& d = *session->settings;
  int changed = 0;
  switch (id) {
    case kAutoRadio:
    case kSceneCombo:
    case kSharpness:
    case kSharpStandard:
    case kSharpStrong:
    case kPurifier:
    case kPurifierStandard:
    case kPurifierSkin:
      if (autoGroup) changed = autoGroup->OnCommand(id, notification);
      break;
    case kIcmRadio:
    case kNoneRadio: {
      const std::uint32_t want = id == kIcmRadio ? kIcm : kNone;
      // Clicking the mode that is already active is ignored, which avoids a needless refresh and
      // change mark.
      if (d.GetColorAdjustMode() != want) {
        d.SetItem(7, static_cast<std::uint16_t>(want));
        changed = 1;
      }
      break;
    }
    case kWebSmooth:
      d.SetFlags370(1, Checked(hwnd, kWebSmooth));
      changed = 1;
      break;
    case kSmooth:
      PageSettings::SelectPrintMode(d, -1, -1, -1, -1, -1, nullptr, Checked(hwnd, kSmooth));
      changed = 1;
      break;
    case kGlossCombo:
      if (notification == ui::CBN_SELCHANGE && glossCombo) {
        const auto value = glossCombo->GetSelectedData();
        if (value >= 0) d.SetItem(20, static_cast<std::uint16_t>(value));
        changed = 1;
      }
      break;
    case kRedEye: {
      const int on = Checked(hwnd, kRedEye);
      // The stored word may be any nonzero value, so it is reduced to 0 or 1 before the
      // comparison.
      if (on != (RedEyeWord(d) != 0 ? 1 : 0)) {
        SetRedEyeWord(d, static_cast<std::int16_t>(on));
        changed = 1;
      }
      break;
    }
    case kClose:
    // Escape and the title bar's close button arrive as IDCANCEL and do the same as the close
    // button: changes are kept, not undone.
    case ui::IDCANCEL:
      OnOK();
      break;
    case kHelp:
      OnHelp();
      break;
    default:
      // Ids without a case, kManualRadio among them, are handled only if the manual panel claims
      // them.
      if (manualPanel && manualPanel->OwnsCommand(id)) changed = manualPanel->OnCommand(id, notification);
      break;
  }
  if (changed) {
    // SendMessageW returns only after the page has handled the message, so the controls are
    // refreshed and the settings marked before the page reads them.
    RefreshAll();
    d.MarkChange5();
    if (ownerPage) ui::SendMessageW(ownerPage, ui::WM_USER, 0, 0);
  }
  // Outside the test for a change, so a visible current-settings window is updated after every
  // command that gets this far, closing and help included.
  if (session->currentSettingsCtl && session->currentSettingsCtl->IsVisible())
    session->currentSettingsCtl->Send(ui::WM_USER, 0, 0);
}

// Hands each item to the part that draws it. icmGroup serves as the resource source for all the
// icons here, not just for its own button, so without it none of them is drawn.
void CDlgUserColManage::OnDrawItem(const ui::DRAWITEMSTRUCT* item) {
  if (!item || !session) return;
  const int id = static_cast<int>(item->CtlID);
  if (id == kSample && autoGroup) autoGroup->DrawSample(item);
  if (manualPanel) manualPanel->DrawItem(item);
  if (DrawsWhole(item) && icmGroup) {
    if (id == kWebIcon) DrawItemBitmap(icmGroup, item, id, 5290);
    if (id == kSmoothIcon) DrawItemBitmap(icmGroup, item, id, 5291);
    if (id == kGlossIcon) DrawItemBitmap(icmGroup, item, id, 5292);
    if (id == kRedEyeIcon) DrawItemBitmap(icmGroup, item, id, 5299);
    if (id == kBadge && session->settings && BadgeOn(*session->settings)) DrawItemBitmap(icmGroup, item, id, 2355);
  }
}

// Finds the dialog object for the window and lets the lifetime helper act first; a message without
// an object is left to the default handling.
ui::INT_PTR CDlgUserColManage::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  CDlgUserColManage* dialog = DialogObjectFor<CDlgUserColManage>(hwnd, message, kTemplate);
  if (!dialog) return 0;
  if (HandleDialogLifetime(dialog, hwnd, message, l)) return 1;
  switch (message) {
    case ui::WM_ACTIVATE: dialog->OnActivate(w); return 1;
    case ui::WM_DRAWITEM:
      dialog->OnDrawItem(reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l));
      if (dialog->manualPanel) dialog->manualPanel->AfterDrawing();
      return 1;
    case ui::WM_COMMAND: dialog->OnCommand(ui::LOWORD(w), ui::HIWORD(w)); return 1;
    case ui::WM_HSCROLL:
      // While a slider moves, the settings are marked and the page is notified, but RefreshAll is
      // not run. The mouse messages below follow the same pattern.
      if (dialog->manualPanel && dialog->manualPanel->OnSlider(reinterpret_cast<ui::HWND>(l)) && dialog->session &&
          dialog->session->settings) {
        dialog->session->settings->MarkChange5();
        if (dialog->ownerPage) ui::SendMessageW(dialog->ownerPage, ui::WM_USER, 0, 0);
      }
      return 1;
    case ui::WM_VSCROLL:
      if (dialog->manualPanel) dialog->manualPanel->OnUpDown(reinterpret_cast<ui::HWND>(l));
      return 1;
    case ui::WM_MOUSEMOVE:
    case ui::WM_LBUTTONDOWN:
    case ui::WM_LBUTTONDBLCLK:
    case ui::WM_LBUTTONUP:
      if (dialog->manualPanel && dialog->manualPanel->OnMouse(message, w) && dialog->session &&
          dialog->session->settings) {
        dialog->session->settings->MarkChange5();
        if (dialog->ownerPage) ui::SendMessageW(dialog->ownerPage, ui::WM_USER, 0, 0);
      }
      return 1;
    // Private protocol, with the action in wParam: 0 refreshes, 1 places the window, 2 sets the
    // page to notify from lParam, and 3 stores the default place. Until action 2 arrives,
    // ownerPage must be null, since each use of it tests for that.
    case ui::WM_USER:
      switch (w) {
        case 0: dialog->RefreshAll(); break;
        case 1: dialog->Place(); break;
        case 2: dialog->ownerPage = reinterpret_cast<ui::HWND>(l); break;
        case 3: dialog->StoreDefaultPlace(); break;
        default: break;
      }
      return 1;
    default: return dialog->OnMessage(message, w, l);
  }
}

// The template comes from the language module, so without one no window is made and the result is
// null. The session travels as the creation parameter and reaches the dialog with WM_INITDIALOG,
// so it must outlive the window. The owner matters for DefaultPlace, which follows the owner chain
// to the sheet.
ui::HWND CreateUserColorWindow(CSheetSession* session, ui::HWND owner) {
  if (!session || !session->resources) return nullptr;
  CNVDependLangRes* language = session->resources->LanguageResource();
  if (!language || !language->Module()) return nullptr;
  return ui::CreateDialogParamW(language->Module(), ui::MAKEINTRESOURCEW(CDlgUserColManage::kTemplate), owner,
                                &CDlgUserColManage::DialogProc, reinterpret_cast<ui::LPARAM>(session));
}
