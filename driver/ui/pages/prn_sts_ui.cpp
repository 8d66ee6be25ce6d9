/*
 * Fills a dialog's status panel from replies read over a ClientLink and keeps the last reading in
 * gauges_, rolls_, waste_ and printerState_. Init must come first: it fixes the ink of each gauge,
 * spaces the bars, opens the link and takes a first reading. QueryStatus only stores numbers;
 * UpdateTexts turns them into control texts and calls UpdateGauges, which sets up the meter and
 * invalidates the bars. The bars are painted later, when the dialog hands its owner-draw request
 * to DrawItem. statusValid_ decides whether values or dashes appear, and bound_ stays 0 when the
 * link is not bound, which leaves the gauges untouched.
 */
#include "driver/ui/pages/prn_sts_ui.h"

#include <cstdio>
#include <cstring>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/support/ink_tables.h"
#include "driver/support/nv_res.h"
#include "driver/support/safe_text.h"
#include "driver/ui/pages/prop_pages.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

// Must not be less than kGaugeCount, because BuildGaugeTable indexes the fallback slots with the
// gauge number.
constexpr int kInkEntries = 6;
// Ink slots of a model whose ink list names none (slots 1 to 16): cyan,
// magenta, yellow, black, light cyan and light magenta, the six inks of the
// QM-8200's heads.
constexpr std::uint8_t kSixInkSlots[kInkEntries] = {2, 3, 4, 1, 5, 6};

}  // namespace

// Keeps both pointers without owning them; the dialog and the session have to outlive the panel.
CPrnStsUI::CPrnStsUI(ui::HWND dialog, CSheetSession* session) : dialog_(dialog), session_(session) {}

CPrnStsUI::~CPrnStsUI() { link_.Close(); }

// Gives each gauge its control ids, ink type and label string. The ink types set here are also
// what QueryStatus passes on to match the replies to gauges, so the table must exist before the
// first query.
void CPrnStsUI::BuildGaugeTable() {
  std::uint8_t list[16] = {};
  bool named = session_ && session_->settings && PageSettings::GetInkList(*session_->settings, list);
  // The model's list is used whole or not at all: one entry outside 1 to 16 among the first six,
  // such as a 0 for an unused slot, sends every gauge to the fallback slots.
  for (int i = 0; named && i < kGaugeCount; ++i) named = list[i] >= 1 && list[i] <= 16;
  for (int i = 0; i < kGaugeCount; ++i) {
    Gauge& g = gauges_[i];
    g.controlId = kFirstGauge + i;
    g.labelId = kFirstLabel + i;
    g.inkType = static_cast<int>(zel::drv::ConvertInkSlotNumber(named ? list[i] : kSixInkSlots[i]));
    g.labelStringId = static_cast<int>(zel::drv::GetInkLabelStringId(g.inkType));
  }
}

// Spreads the bars and their labels evenly across the frame, with equal gaps between them and at
// both ends. Only the horizontal position and the width change.
void CPrnStsUI::LayoutGauges() {
  ui::HWND frame = ui::GetDlgItem(dialog_, kFrame);
  ui::HWND first = ui::GetDlgItem(dialog_, kFirstGauge);
  if (!frame || !first) return;
  ui::RECT f{}, g{};
  ui::GetWindowRect(frame, &f);
  ui::GetWindowRect(first, &g);
  ui::POINT origin{f.left, f.top};
  ui::ScreenToClient(dialog_, &origin);
  const int room = f.right - f.left;
  int w = g.right - g.left;
  if (room - kGaugeCount * w > 0) {
    // Bars grow by a fifth if a gap of at least one pixel remains. With a frame of 400 and bars of
    // 40, wider is 48 and (400 - 288) / 7 = 16, so w becomes 48 and gap 16; bar 0 then starts at
    // 16, bar 1 at 80, and bar 5 ends at 384.
    const int wider = w * 120 / 100;
    if ((room - kGaugeCount * wider) / (kGaugeCount + 1) > 0) w = wider;
  }
  const int gap = (room - kGaugeCount * w) / (kGaugeCount + 1);
  for (int i = 0; i < kGaugeCount; ++i)
    for (const int id : {gauges_[i].controlId, gauges_[i].labelId}) {
      ui::HWND c = ui::GetDlgItem(dialog_, id);
      if (!c) continue;
      ui::RECT r{};
      ui::GetWindowRect(c, &r);
      ui::POINT top{r.left, r.top};
      // Window rectangles are in screen coordinates while MoveWindow places a child in its
      // parent's client area, so the old top is converted before it is reused.
      ui::ScreenToClient(dialog_, &top);
      ui::MoveWindow(c, origin.x + i * w + (i + 1) * gap, top.y, w, r.bottom - r.top, 1);
    }
  // Bars 2137, 2138 and their labels are not used.
  for (const int id : {2137, 2138, 2145, 2146}) ui::ShowWindow(ui::GetDlgItem(dialog_, id), ui::SW_HIDE);
}

// Without settings nothing is built, and meter_ stays null, which UpdateGauges and DrawItem test
// for.
void CPrnStsUI::Init() {
  if (!session_ || !session_->settings) return;
  CNVRes* res = session_->resources;
  ui::HINSTANCE module = res && res->LanguageResource() ? res->LanguageResource()->Module() : nullptr;
  meter_ = std::make_unique<CInkMeter>(module, kGaugeCount);
  BuildGaugeTable();
  for (int i = 0; i < kGaugeCount; ++i) {
    // A missing bar control leaves this rectangle empty, and the gauge is still initialised so
    // that the meter's indexes keep matching gauges_.
    ui::RECT client{};
    if (ui::HWND c = ui::GetDlgItem(dialog_, gauges_[i].controlId)) ui::GetClientRect(c, &client);
    meter_->InitGauge(client, gauges_[i].inkType, static_cast<std::uint32_t>(i));
    char16_t label[260] = {};
    if (res && gauges_[i].labelStringId) res->LoadLanguageString(gauges_[i].labelStringId, label, 260);
    ui::SetDlgItemTextW(dialog_, gauges_[i].labelId, label);
  }
  LayoutGauges();
  link_.Open(session_->settings->GetPrinterName());
  // Without a bound link no timer is started and bound_ stays 0; the labels and the layout above
  // are already in place.
  if (!link_.Bound()) return;
  ui::ShowWindow(ui::GetDlgItem(dialog_, kWarning), warning_ ? ui::SW_SHOW : ui::SW_HIDE);
  bound_ = 1;
  statusValid_ = QueryStatus();
  if (statusValid_)
    ui::SetTimer(dialog_, CPropMain::kInkTimerPeriodic, CPropMain::kPeriodicPollMs, nullptr);
  else
    ui::SetTimer(dialog_, CPropMain::kInkTimerFirst, CPropMain::kFirstPollMs, nullptr);
}

// Stores a new reading but does not touch statusValid_; the caller has to assign the result.
int CPrnStsUI::QueryStatus() {
  if (!session_ || !session_->settings || !link_.Loaded()) return 0;
  // The printer is searched for only while the link has no id for it, so later queries go straight
  // to the status.
  if (!link_.PrinterId() && !link_.Search(session_->settings->GetPrinterName())) return 0;
  ClientLink::StatusReply reply;
  if (!link_.ReadStatus(&reply)) return 0;
  printerState_ = reply.state;
  int types[kGaugeCount];
  zel::drv::PanelInk inks[kGaugeCount];
  for (int i = 0; i < kGaugeCount; ++i) {
    types[i] = gauges_[i].inkType;
    // The entries start from the present values, so whatever ReadPanelReplies leaves alone keeps
    // its last value when the entries are copied back.
    inks[i] = {gauges_[i].state, gauges_[i].percent, gauges_[i].cartridge};
  }
  const int read = zel::drv::ReadPanelReplies(reply, types, kGaugeCount, rolls_, inks, &waste_);
  for (int i = 0; i < kGaugeCount; ++i) {
    gauges_[i].state = inks[i].state;
    gauges_[i].percent = inks[i].percent;
    gauges_[i].cartridge = inks[i].cartridge;
  }
  const bool both = (read & zel::drv::kPanelRollsRead) && (read & zel::drv::kPanelInksRead);
  // A printer state of 0 counts as not read, even when the roll and ink replies both arrived.
  return both && printerState_ != 0 ? 1 : 0;
}

// The caller must have checked the session, its settings and its resources. Roll 0 and roll 1 use
// separate controls and strings, and the unit picks between two format strings.
void CPrnStsUI::RollTexts(int roll) {
  CNVRes* res = session_->resources;
  CData& d = *session_->settings;
  const bool mm = d.IsMillimetreUnit() != 0;
  const Roll& r = rolls_[roll];
  const bool shown = statusValid_ && !r.absent;
  char16_t format[260] = {}, text[260] = {};
  // Width.
  res->LoadLanguageString(roll ? (mm ? 7013 : 7102) : (mm ? 7011 : 7100), format, 260);
  char16_t value[64] = u"-";
  if (shown) {
    if (mm) {
      // Widths are in tenths of a millimetre and are rounded to whole millimetres: 6096 gives 6101
      // / 10 = 610.
      zel::drv::SafePrintfW(value, 64, u"%d", static_cast<int>((r.width + 5) / 10));
    } else {
      // Thousandths of an inch, rounded, then inches with one decimal.
      const long long thousandths = (static_cast<long long>(r.width) * 1000 + 127) / 254;
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(thousandths) / 1000.0);
      zel::drv::SafePrintfW(value, 64, u"%S", buffer);
    }
  }
  // When the format string cannot be loaded, the bare value is shown.
  zel::drv::SafePrintfW(text, 260, format[0] ? format : u"%s", value);
  ui::SetDlgItemTextW(dialog_, roll ? 7006 : 7002, text);
  // Kind.
  int kind_id = 0;
  // An unlisted kind keeps kind_id at 0 and is shown as a dash, like an absent roll.
  if (shown)
    for (const auto [k, id] : {std::pair{0, 7025}, std::pair{16, 7026}, std::pair{32, 7027}, std::pair{48, 7028},
                               std::pair{64, 7029}, std::pair{80, 7030}})
      if (r.kind == k) kind_id = id;
  text[0] = 0;
  if (kind_id) res->LoadLanguageString(kind_id, text, 260);
  if (!kind_id) zel::drv::SafeCopyW(text, 260, u"-");
  ui::SetDlgItemTextW(dialog_, roll ? 7007 : 7003, text);
  // Remaining length, metres or feet.
  res->LoadLanguageString(roll ? (mm ? 7014 : 7103) : (mm ? 7012 : 7101), format, 260);
  zel::drv::SafeCopyW(value, 64, u"-");
  if (shown) {
    // Lengths are in tenths of a millimetre, 10000 to the metre, and the division drops the
    // fraction, so the text never promises more than is left. 300000 gives 30 metres; in feet it
    // becomes 984252 and then 98.
    const long long length =
        mm ? r.remaining / 10000 : static_cast<long long>(r.remaining * 3.280839895013123 + 0.5) / 10000;
    zel::drv::SafePrintfW(value, 64, u"%lld", length);
  }
  zel::drv::SafePrintfW(text, 260, format[0] ? format : u"%s", value);
  ui::SetDlgItemTextW(dialog_, roll ? 7008 : 7004, text);
}

void CPrnStsUI::UpdateTexts() {
  if (!session_ || !session_->settings) return;
  // Queries only while no reading has succeeded; afterwards this method just shows the stored
  // values, and newer ones need a separate call of QueryStatus.
  if (!statusValid_) statusValid_ = QueryStatus();
  CNVRes* res = session_->resources;
  if (res) {
    RollTexts(0);
    RollTexts(1);
  }
  if (bound_ && res) {
    char16_t format[260] = {}, text[260] = {};
    res->LoadLanguageString(7015, format, 260);
    if (statusValid_) {
      zel::drv::SafePrintfW(text, 260, format[0] ? format : u"%d", static_cast<int>(waste_));
    } else {
      zel::drv::SafeCopyW(text, 260, u"-");
    }
    ui::SetDlgItemTextW(dialog_, kWaste, text);
  }
  UpdateGauges();
  if (res) {
    // States 0 to 6 map to strings 4000 to 4006 and state 8 to 4007; everything else, 7 included,
    // gets 4100. State 3 therefore shows string 4003.
    const int id = printerState_ >= 0 && printerState_ <= 6 ? 4000 + printerState_ : printerState_ == 8 ? 4007 : 4100;
    char16_t text[260] = {};
    if (statusValid_) {
      res->LoadLanguageString(static_cast<std::uint32_t>(id), text, 260);
    } else {
      zel::drv::SafeCopyW(text, 260, u"-");
    }
    ui::SetDlgItemTextW(dialog_, kState, text);
  }
}

void CPrnStsUI::UpdateGauges() {
  // bound_ is set only after Init has found a session with settings, so this test also covers the
  // use of session_ below.
  if (!bound_ || !meter_) return;
  warning_ = 0;
  bool all_clear = true;
  // True when no gauge is in state 3; a single gauge in that state changes the warning rule for
  // all six.
  for (const Gauge& g : gauges_) all_clear = all_clear && g.state != 3;
  std::uint8_t levels[kGaugeCount];
  for (int i = 0; i < kGaugeCount; ++i) levels[i] = gauges_[i].percent;
  const std::uint16_t language = session_->settings->GetDmUiLanguage();
  for (int i = 0; i < kGaugeCount; ++i) {
    const Gauge& g = gauges_[i];
    const auto index = static_cast<std::uint32_t>(i);
    // Raises the warning for a gauge with a nonzero cartridge value that is in state 2, or in any
    // state while no gauge is in state 3. Outside language 1041 such a gauge is also drawn as
    // unknown and the level code is skipped; with 1041 its level is still drawn.
    if ((g.state == 2 || all_clear) && g.cartridge) {
      warning_ = 1;
      if (language != 1041) {
        meter_->ShowUnknown(kGaugeCount, index);
        ui::InvalidateRect(ui::GetDlgItem(dialog_, g.controlId), nullptr, 0);
        continue;
      }
    }
    if (statusValid_ && g.state == 0) {
      meter_->ShowLevels(levels, kGaugeCount, index);
    } else if (statusValid_ && g.state == 2) {
      zel::drv::SetGaugeState(meter_->Gauge(index), 16, zel::drv::InkGaugeData{});
    } else if (statusValid_ && g.state == 1) {
      meter_->ShowLevelsLow(levels, kGaugeCount, index);
    } else {
      // Reached with no valid reading, or with a state other than 0, 1 and 2.
      meter_->ShowUnknown(kGaugeCount, index);
    }
    ui::InvalidateRect(ui::GetDlgItem(dialog_, g.controlId), nullptr, 0);
  }
  ui::ShowWindow(ui::GetDlgItem(dialog_, kWarning), warning_ ? ui::SW_SHOW : ui::SW_HIDE);
}

// Before Init there is no meter and the control ids are still zero, so every request is declined.
bool CPrnStsUI::DrawItem(const ui::DRAWITEMSTRUCT* item) {
  if (!item || !meter_) return false;
  for (int i = 0; i < kGaugeCount; ++i)
    if (static_cast<int>(item->CtlID) == gauges_[i].controlId) {
      meter_->DrawInkItem(item->hwndItem, item->hDC, static_cast<std::uint32_t>(i));
      return true;
    }
  return false;
}
