/*
 * Runs a dialog that connects to a chosen printer, offers sets of papers and writes the papers of
 * the selected set to the printer's LEDs. Opening the dialog and picking a printer both lead to
 * ConnectPrinter, which replaces the handle, checks the printer's state and rebuilds the set list
 * with the papers read from the rear LEDs on top. The selection then passes through Candidates and
 * Accepted, which feed both the previews and Apply. state_ decides which controls are enabled and
 * whether the busy message exists, while handle_ and current_set_ belong to one connection and are
 * dropped before the next.
 */
#include "tools/mediaselector/window/media_setup_dlg.h"

#include <algorithm>

#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "tools/servicetools/error/bu_error.h"
#include "tools/servicetools/message/bu_message.h"
#include "tools/servicetools/window/window_icons.h"

namespace ui = zel::ui;

namespace {

constexpr int kLedsPerSource = 4;
constexpr const char16_t* kNoMedia = u"-";
// Controls the busy and failed states disable.
constexpr int kStateControls[] = {kIdMsPrinterList, kIdMsSetList, kIdMsMedia4List, kIdMsApply, kIdMsClose};

// Asks for the length first, as CB_GETLBTEXT takes no buffer size. A negative length, the answer
// for an invalid index, gives an empty text. The extra character is for the terminator, which the
// resize cuts off again.
std::u16string ItemText(zel::uikit::CNvfComboBox& list, ui::LRESULT index) {
  const auto len = list.SendMessage(ui::CB_GETLBTEXTLEN, static_cast<ui::WPARAM>(index));
  if (len < 0) return {};
  std::u16string text(static_cast<std::size_t>(len) + 1, u'\0');
  list.SendMessage(ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(index), reinterpret_cast<ui::LPARAM>(text.data()));
  text.resize(zel::U16Len(text.c_str(), text.size()));
  return text;
}

}  // namespace

// The negotiator is not owned and must outlive the dialog, whose destructor still uses it. A null
// media is replaced by a default CMediaSet, so the other methods can use media_ without a check.
CMediaSetupDlg::CMediaSetupDlg(CMCNegotiator* negotiator, std::unique_ptr<CMediaSet> media, ui::CWnd* parent)
    : CNvfDialog(zel::uikit::ApplyAll, kMediaSetupTemplate, parent),
      negotiator_(negotiator),
      media_(media ? std::move(media) : std::make_unique<CMediaSet>()) {}

CMediaSetupDlg::~CMediaSetupDlg() {
  busy_.reset();
  ReleaseHandle();
}

// The strings are resource keys, not visible texts.
void CMediaSetupDlg::PreApplyResources() {
  SetWindowText(u"PnlMediaSetup");
  printer_label_.SetWindowText(u"StSelectPrinter");
  printers_.SetWindowText(u"CbSelectPrinter");
  set_label_.SetWindowText(u"StSelectSet");
  sets_.SetWindowText(u"CbSelectSet");
  panel_border_.SetWindowText(u"GroupPanelBorder");
  for (int i = 0; i < 4; ++i) {
    // Keys count from 1, arrays from 0: i = 0 gives StMedia1Title, StFrontMedia1 and StRearMedia1.
    const std::u16string n = zel::ToUtf16(std::to_string(i + 1));
    media_titles_[i].SetWindowText(u"StMedia" + n + u"Title");
    front_[i].SetWindowText(u"StFrontMedia" + n);
    rear_[i].SetWindowText(u"StRearMedia" + n);
    // Position 4 has no paper label, as its paper is chosen in the list media4_.
    if (i < 3) papers_[i].SetWindowText(u"StMedia" + n);
  }
  media4_.SetWindowText(u"CbMedia4");
  status_group_.SetWindowText(u"StStatusGroup");
  status_title_.SetWindowText(u"StStatusTitle");
  status_.SetWindowText(u"StStatus");
  set_area_.SetWindowText(u"StSetArea");
  panel_area_.SetWindowText(u"StPanelArea");
  front_area_.SetWindowText(u"StFrontArea");
  rear_area_.SetWindowText(u"StRearArea");
  apply_.SetWindowText(u"BtnApply");
  close_.SetWindowText(u"BtnClose");
}

ui::BOOL CMediaSetupDlg::OnInitDialog() {
  printer_label_.SubclassDlgItem(kIdMsPrinterLabel, this);
  printers_.SubclassDlgItem(kIdMsPrinterList, this);
  set_label_.SubclassDlgItem(kIdMsSetLabel, this);
  sets_.SubclassDlgItem(kIdMsSetList, this);
  panel_border_.SubclassDlgItem(kIdMsPanelBorder, this);
  // The control IDs of a row must be consecutive, since they are computed from the first one.
  for (int i = 0; i < 4; ++i) {
    media_titles_[i].SubclassDlgItem(kIdMsMedia1Title + i, this);
    front_[i].SubclassDlgItem(kIdMsFrontMedia1 + i, this);
    rear_[i].SubclassDlgItem(kIdMsRearMedia1 + i, this);
    if (i < 3) papers_[i].SubclassDlgItem(kIdMsMedia1 + i, this);
  }
  media4_.SubclassDlgItem(kIdMsMedia4List, this);
  status_group_.SubclassDlgItem(kIdMsStatusGroup, this);
  status_title_.SubclassDlgItem(kIdMsStatusTitle, this);
  status_.SubclassDlgItem(kIdMsStatus, this);
  set_area_.SubclassDlgItem(kIdMsSetArea, this);
  panel_area_.SubclassDlgItem(kIdMsPanelArea, this);
  front_area_.SubclassDlgItem(kIdMsFrontArea, this);
  rear_area_.SubclassDlgItem(kIdMsRearArea, this);
  apply_.SubclassDlgItem(kIdMsApply, this);
  close_.SubclassDlgItem(kIdMsClose, this);
  // Called once the wrappers are attached, so the base class meets controls that are already
  // subclassed.
  CNvfDialog::OnInitDialog();
  SetToolWindowIcons(GetSafeHwnd());
  // Both texts must be there before the first change to the busy state, which passes them to the
  // busy message.
  busy_title_ = MessageText(u"MessageDialogTitle");
  busy_text_ = MessageText(u"WaitForAMoment");
  // Without paper sets the dialog ends before it enters the busy state or contacts a printer.
  if (!media_->IsLoaded()) {
    EndDialog(ui::IDCANCEL);
    return ui::TRUE;
  }
  status_.SetWindowText(u"");
  SetDialogState(kMediaStateBusy);
  FillPrinterList();
  bool connected = false;
  // With no local printer in the list there is nothing to connect to, and the dialog goes straight
  // to the not connected state.
  if (printers_.SendMessage(ui::CB_GETCOUNT) > 0) {
    printers_.SendMessage(ui::CB_SETCURSEL, 0);
    connected = ConnectPrinter();
  }
  SetDialogState(connected ? kMediaStateConnected : kMediaStateNotConnected);
  return ui::TRUE;
}

ui::BOOL CMediaSetupDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  const int id = static_cast<int>(w & 0xFFFF);
  const int code = static_cast<int>((w >> 16) & 0xFFFF);
  if (id == kIdMsPrinterList || id == kIdMsSetList || id == kIdMsMedia4List) {
    if (code == ui::CBN_SELCHANGE) {
      if (id == kIdMsPrinterList) OnCbnSelchangeCbSelectPrinter();
      if (id == kIdMsSetList) OnCbnSelchangeCbSelectSet();
      if (id == kIdMsMedia4List) UpdatePanelPreview();
    }
    // Other notifications of the three lists end here too and do not reach the base class.
    return ui::TRUE;
  }
  if (code == ui::BN_CLICKED) {
    if (id == kIdMsApply) {
      OnBnClickedBtnApply();
      return ui::TRUE;
    }
    if (id == kIdMsClose) {
      OnBnClickedBtnClose();
      return ui::TRUE;
    }
  }
  // Enter and Escape arrive as IDOK and IDCANCEL and are left to the base class; this handler ends
  // the dialog through Close alone.
  return CNvfDialog::OnCommand(w, l);
}

void CMediaSetupDlg::SetStatusText(const std::u16string& key) {
  const std::u16string text = key.empty() ? std::u16string() : MessageText(key);
  status_.SetWindowText(text);
  ZEL_TRACE_MSG("CMediaSetupDlg::SetStatusText", "%s", zel::ToUtf8(text).c_str());
}

// The busy message is created on entering the busy state, not on a repeated call, so its delay is
// not started anew. A change to another state removes it.
void CMediaSetupDlg::SetDialogState(int state) {
  if (state == kMediaStateBusy && state_ != kMediaStateBusy)
    busy_ = std::make_unique<CDelayedMessage>(busy_title_.c_str(), busy_text_.c_str(), kMediaSelectorBusy);
  else if (state != kMediaStateBusy)
    busy_.reset();
  state_ = state;
  const bool connected = state == kMediaStateConnected;
  // Matched by position with kStateControls, so both must keep the same order. After a failed
  // Apply the row is false, false, false, false, true: only Close is left.
  const bool enabled[] = {state == kMediaStateConnected || state == kMediaStateNotConnected, connected, connected,
                          connected, state != kMediaStateBusy};
  for (std::size_t i = 0; i < std::size(kStateControls); ++i)
    ui::EnableWindow(ui::GetDlgItem(m_hWnd, kStateControls[i]), enabled[i] ? ui::TRUE : ui::FALSE);
}

void CMediaSetupDlg::ReleaseHandle() {
  if (handle_ && negotiator_) negotiator_->DeleteHandle(handle_);
  // Cleared so that a second call, such as the one in the destructor, does not delete the handle
  // twice.
  handle_ = nullptr;
}

void CMediaSetupDlg::FillPrinterList() {
  printers_.SendMessage(ui::CB_RESETCONTENT);
  for (const zel::spooler::PrinterInfo& p : zel::spooler::EnumPrinters()) {
    if ((p.attributes & zel::spooler::kAttributeNetwork) != 0) continue;  // connections are not local printers
    printers_.SendMessage(ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(p.name.c_str()));
  }
}

void CMediaSetupDlg::OnCbnSelchangeCbSelectPrinter() {
  ZEL_TRACE_IN("CMediaSetupDlg::OnCbnSelchangeCbSelectPrinter");
  SetDialogState(kMediaStateBusy);
  SetDialogState(ConnectPrinter() ? kMediaStateConnected : kMediaStateNotConnected);
  // The busy state disabled the list and so took its focus. Both possible results enable it again,
  // so the focus can go back.
  ui::SetFocus(printers_.m_hWnd);
}

// Goes from step to step and notes a failure by changing key, which is both the status text and
// the result. Returns false without touching the old connection if no printer is selected.
bool CMediaSetupDlg::ConnectPrinter() {
  const auto index = printers_.SendMessage(ui::CB_GETCURSEL);
  if (index < 0) return false;
  const std::u16string name = ItemText(printers_, index);
  // The old handle goes before a new one is made, so the dialog holds at most one.
  ReleaseHandle();
  SetStatusText(u"StatusGetPrinterStatus");
  std::u16string key = u"StatusConnectSucceed";
  handle_ = negotiator_->CreateHandle(name.c_str());
  SZELMCStatusInfo status{};
  if (!handle_) {
    ZEL_TRACE_MSG("CMediaSetupDlg::ConnectPrinter", "Failed to create MC handle.");
    key = u"StatusConnectFailed";
  } else if (!negotiator_->GetPrinterStatus(handle_, &status)) {
    ZEL_TRACE_MSG("CMediaSetupDlg::ConnectPrinter", "Failed to get printer status.");
    key = u"StatusConnectFailed";
  } else {
    // The state is the second byte of the status. Of the printer's states just two are accepted;
    // 240 passes, for example, and 242 does not.
    const std::uint8_t code = reinterpret_cast<const std::uint8_t*>(&status)[1];
    if (code != kPrinterStatusTiny && code != kPrinterStatusRecovery) {
      ZEL_TRACE_MSG("CMediaSetupDlg::ConnectPrinter", "Printer status is not good for media setup (%d).", code);
      CBUError::Instance().SetError(kBUErrorPrinterState);
      key = u"StatusConnectFailed";
    } else {
      // Has to be known before UpdateCurrentMediaSet, which redraws the previews and leaves the
      // front blank if it is fixed.
      front_fixed_ = negotiator_->GetPrinterInfoFixed(handle_);
      if (!UpdateCurrentMediaSet(true)) {
        ZEL_TRACE_MSG("CMediaSetupDlg::ConnectPrinter", "Failed to get LED info from the printer.");
        key = u"StatusConnectFailed";
      }
    }
  }
  const bool connected = key == u"StatusConnectSucceed";
  if (!connected) {
    ReleaseHandle();
    // Removes the set of the earlier connection, or nothing if there is none, and lists the sets
    // of the file alone.
    UpdateCurrentMediaSet(false);
  }
  SetStatusText(key);
  return connected;
}

bool CMediaSetupDlg::UpdateCurrentMediaSet(bool connected) {
  ZEL_TRACE_IN("CMediaSetupDlg::UpdateCurrentMediaSet");
  auto& sets = media_->Sets();
  // The set of the last connection goes first, so there is at most one current setting, even if
  // the LED query then fails.
  if (current_set_ != -1) {
    sets.erase(std::remove_if(sets.begin(), sets.end(), [&](const CMediaSet::Set& s) { return s.id == current_set_; }),
               sets.end());
    current_set_ = -1;
  }
  bool ok = true;
  if (connected) {
    // Source 1 is the rear; its LEDs alone make up the current setting.
    std::vector<std::int32_t> leds = negotiator_->GetLEDInfo(handle_, 1);
    if (leds.empty()) {
      ok = false;
    } else {
      // Fewer than four entries: the missing positions show no paper.
      leds.resize(kLedsPerSource, -1);
      const std::int32_t id = media_->AddSet(MessageText(u"CurrentMediaSetting"));
      // One group per LED with a single paper: {32, 16} read from the printer becomes the groups
      // 32, 16, -1 and -1.
      for (int g = 0; g < kLedsPerSource; ++g) media_->FindGroup(id, media_->AddGroup(id)).media.push_back(leds[g]);
      current_set_ = id;
    }
  }
  sets_.SendMessage(ui::CB_RESETCONTENT);
  int position = 0;
  for (const CMediaSet::Set& s : sets) {
    if (s.id == current_set_) continue;
    const auto at = sets_.SendMessage(ui::CB_INSERTSTRING, static_cast<ui::WPARAM>(position++),
                                      reinterpret_cast<ui::LPARAM>(s.name.c_str()));
    // The list index says nothing about the set, as the current setting shifts the others by one.
    // The ID therefore travels as item data, where SelectedSet finds it.
    sets_.SendMessage(ui::CB_SETITEMDATA, static_cast<ui::WPARAM>(at), s.id);
  }
  if (current_set_ != -1) {
    const std::u16string name = media_->GetSetName(current_set_);
    sets_.SendMessage(ui::CB_INSERTSTRING, 0, reinterpret_cast<ui::LPARAM>(name.c_str()));
    sets_.SendMessage(ui::CB_SETITEMDATA, 0, current_set_);
  }
  sets_.SendMessage(ui::CB_SETCURSEL, 0);
  // CB_SETCURSEL sends no selection change, so the display is updated directly.
  ShowMediaSet(SelectedSet());
  return ok;
}

// Returns -1 if nothing is selected. Callers need no check of their own, because looking up an
// unknown set throws an int, which they catch.
std::int32_t CMediaSetupDlg::SelectedSet() {
  const auto index = sets_.SendMessage(ui::CB_GETCURSEL);
  if (index < 0) return -1;
  return static_cast<std::int32_t>(sets_.SendMessage(ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(index)));
}

void CMediaSetupDlg::ShowMediaSet(std::int32_t set_id) {
  for (int g = 0; g < 3; ++g) {
    // Stays "-" if the lookup throws.
    std::u16string name = kNoMedia;
    try {
      name = media_->GetMediaName(set_id, g, 0);
    } catch (int) {
      // a set without that position
    }
    papers_[g].SetWindowText(name);
  }
  media4_.SendMessage(ui::CB_RESETCONTENT);
  try {
    const CMediaSet::Group& last = media_->FindGroup(set_id, 3);
    for (std::size_t i = 0; i < last.media.size(); ++i) {
      const std::u16string name = media_->GetMediaName(set_id, 3, i);
      media4_.SendMessage(ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(name.c_str()));
    }
    media4_.SendMessage(ui::CB_SETCURSEL, 0);
  } catch (int) {
    // no fourth position: the list stays empty
  }
  UpdatePanelPreview();
}

// Fills out with four entries, whatever the set looks like: the first paper of positions 1 to 3
// and the selected one of position 4. A missing position gives -1 and the result false, so a set
// without position 3 could yield 0, 16, -1, 32.
bool CMediaSetupDlg::Candidates(std::vector<std::int32_t>* out) {
  const std::int32_t set_id = SelectedSet();
  out->clear();
  bool complete = true;
  for (int g = 0; g < 4; ++g) {
    std::size_t index = 0;
    if (g == 3) {
      const auto selected = media4_.SendMessage(ui::CB_GETCURSEL);
      index = selected < 0 ? 0 : static_cast<std::size_t>(selected);
    }
    try {
      out->push_back(media_->GetMediaID(set_id, g, index));
    } catch (int) {
      out->push_back(-1);
      complete = false;
    }
  }
  return complete;
}

// Keeps the order and duplicates but leaves no gaps: of 0, 16, 32, 16 a roll with 0 and 16 accepts
// 0, 16, 16. The result can be shorter than four, so callers fill it up.
std::vector<std::int32_t> CMediaSetupDlg::Accepted(std::int32_t source, const std::vector<std::int32_t>& candidates) {
  std::vector<std::int32_t> accepted;
  for (const std::int32_t id : candidates) {
    try {
      if (media_->IsMediaInRoll(source, id)) accepted.push_back(id);
    } catch (int) {
      // a source without a roll takes nothing
    }
  }
  return accepted;
}

void CMediaSetupDlg::UpdatePanelPreview() {
  std::vector<std::int32_t> candidates;
  // The result is ignored on purpose of display: an incomplete set is still previewed with the
  // papers it has, while ApplyMediaSet refuses it.
  Candidates(&candidates);
  for (std::int32_t source = 0; source < 2; ++source) {
    zel::uikit::CNvfText* labels = source == 0 ? front_ : rear_;
    std::vector<std::int32_t> shown;
    if (!(source == 0 && front_fixed_)) shown = Accepted(source, candidates);
    for (int i = 0; i < kLedsPerSource; ++i)
      labels[i].SetWindowText(i < static_cast<int>(shown.size()) ? media_->MediaName(shown[i]) : kNoMedia);
  }
}

void CMediaSetupDlg::OnCbnSelchangeCbSelectSet() {
  ZEL_TRACE_IN("CMediaSetupDlg::OnCbnSelchangeCbSelectSet");
  ShowMediaSet(SelectedSet());
}

void CMediaSetupDlg::OnBnClickedBtnApply() {
  ZEL_TRACE_IN("CMediaSetupDlg::OnBnClickedBtnApply");
  // A click message can arrive although the button is disabled, and only the connected state has a
  // handle to write to.
  if (state_ != kMediaStateConnected) return;
  // Read before the busy state disables the control that has the focus.
  const ui::HWND focus = ui::GetFocus();
  SetDialogState(kMediaStateBusy);
  SetDialogState(ApplyMediaSet() ? kMediaStateConnected : kMediaStateApplyFailed);
  // The busy state took the focus's control away: give it back, or to Close
  // once Apply stays disabled.
  ui::SetFocus(focus && ui::IsWindowEnabled(focus) ? focus : close_.m_hWnd);
}

bool CMediaSetupDlg::ApplyMediaSet() {
  SetStatusText(u"StatusSettingMediaSet");
  std::vector<std::int32_t> candidates;
  // A set that lacks a position writes nothing.
  bool ok = Candidates(&candidates);
  // The front is written before the rear, and a failure ends the loop. Nothing is rolled back, so
  // LEDs written up to then keep their new papers.
  for (std::int32_t source = 0; ok && source < 2; ++source) {
    std::vector<std::int32_t> leds = Accepted(source, candidates);
    // Four values are sent per source, with -1 for the LEDs without a paper: 0, 16 becomes 0, 16,
    // -1, -1. The old papers of those LEDs are thus cleared.
    leds.resize(kLedsPerSource, -1);
    ok = negotiator_->SetLEDInfo(handle_, source, leds) == 1;
  }
  if (ok) {
    SetStatusText(u"StatusSettingMediaSetSuccess");
  } else {
    SetStatusText(u"StatusSettingMediaSetFailed");
    apply_.EnableWindow(ui::FALSE);
  }
  return ok;
}

void CMediaSetupDlg::OnBnClickedBtnClose() {
  ZEL_TRACE_IN("CMediaSetupDlg::OnBnClickedBtnClose");
  EndDialog(ui::IDOK);
}
