// How the status monitor reads the printer's replies into its status
// record: the inner status, ink cartridges and remaining ink, the
// firmware's page count, the two paper sources with their magazines (and a
// magazine exchange), the setting codes, the heater information, and the
// follow-up of the Tarn error after each poll.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/errors.h"
#include "common/paper_source.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "printhub/notification/event_handler.h"
#include "printhub/unit/magazine_info_manager.h"
#include "printhub/notification/notification_frequency_control.h"
#include "printhub/unit/print_quality_mode.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"
#include "printhub/unit/tarn_error_ctrl.h"

using zel::ZELERROR_NO_ERROR;

namespace {

// The request codes and the reply tags below belong together in pairs: AskRecord takes a reply as
// present when it carries the tag expected for its request.
constexpr std::uint32_t kReqStatus = 0x2000b;
constexpr std::uint32_t kReqInk = 0x2000c;
constexpr std::uint32_t kReqPaper = 0x2000d;
constexpr std::uint32_t kReqPaperChangeFlag = 0x20011;
constexpr std::uint32_t kTagStatus = 1000004;
constexpr std::uint32_t kTagInk = 1000005;
constexpr std::uint32_t kTagPaper = 1000006;
constexpr std::uint32_t kTagChar = 1000000;

// Values of path_m1 in the paper reply. The upper roll is record 0 of the paper sources and the
// lower roll record 1.
constexpr std::uint8_t kUpperRollPath = 3;
constexpr std::uint8_t kLowerRollPath = 4;
// Taken off a magazine's remaining paper when it is exchanged.
constexpr std::int32_t kExchangeMargin = 120;

// Unit status of a paper source.
constexpr std::uint8_t kSourceEmpty = 0;
// Also the result for a source whose magazine is not found, whatever the printer reported about
// it.
constexpr std::uint8_t kSourceNotUsable = 1;
constexpr std::uint8_t kSourceLoaded = 2;
constexpr std::uint8_t kSourceInUse = 3;

// Ink-remain state.
constexpr std::int32_t kInkNormal = 0;
constexpr std::int32_t kInkLow = 1;
constexpr std::int32_t kInkEmpty = 2;
constexpr std::int32_t kInkError = 3;

bool AllZero(const std::uint8_t* bytes, std::size_t n) { return std::all_of(bytes, bytes + n, [](std::uint8_t b) { return b == 0; }); }

// The record of one request's reply, when it has the tag and its size.
template <typename T>
int AskRecord(IMachineCtrlIF* mc, std::uint32_t code, std::uint32_t tag, T* out, bool* present) {
  // There are three outcomes: a failed request returns its code; a fitting reply is copied and
  // sets present; a reply with another tag or too few bytes returns success with present false and
  // the record unchanged. Callers therefore have to test both. The machine-control pointer must be
  // non-null.
  CZELVariant in, reply;
  *present = false;
  int nResult = mc->Request(code, &in, &reply);
  if (nResult != ZELERROR_NO_ERROR) return nResult;
  if (reply.GetTag() == tag && VariantDataAtLeast(&reply, sizeof(T))) {
    std::memcpy(out, reply.GetData(), sizeof(T));
    *present = true;
  }
  return ZELERROR_NO_ERROR;
}

bool HasWarning(const SZELMCStatusInfo* status, std::uint8_t code) {
  if (!status || status->warning_valid == 0) return false;
  // The count comes from the printer, so it is limited to the size of the array before the search.
  const std::size_t n = std::min<std::size_t>(status->warning_count, std::size(status->warnings));
  return std::find(status->warnings, status->warnings + n, code) != status->warnings + n;
}

}  // namespace

std::int32_t CStatusMonitor::WidthClass(std::int16_t width) { return ZELRollWidthClass(width); }

// Tells three cases apart: no value when the reply has no valid status, the code itself when it is
// known, and -1 for a code outside the list. So 14 and 240 come back as they are, and 15 gives -1.
std::optional<std::int32_t> CStatusMonitor::ReportedInnerStatus(const SZELMCStatusInfo& status) {
  if (status.status_valid == 0) return std::nullopt;
  const std::int32_t code = status.status;
  const bool known = code <= 14 || code == 224 || code == 225 || code == 240 || code == 241 || code == 242;
  return known ? code : -1;
}

// A reply without a valid status leaves the recorded state as it was, while an unknown code
// replaces it with -1.
void CStatusMonitor::SetInnerStatus(const SZELMCStatusInfo* status) {
  if (!status) return;
  const std::optional<std::int32_t> code = ReportedInnerStatus(*status);
  if (!code) return;
  std::lock_guard lk(m_StatusLock);
  m_stStatusInfo.nInnerState = *code;
}

// Asks the printer now and also brings the monitor's record up to date. A failed request or an
// unfitting reply gives -1 without changing the record. The unit's shut-down relies on this to
// watch the printer go down.
int CStatusMonitor::GetInnerStatus() {
  static constexpr const char* kMethod = "CStatusMonitor::GetInnerStatus";
  IMachineCtrlIF* mc = m_pUnit ? m_pUnit->GetMachineCtrl() : nullptr;
  if (!mc) return -1;
  SZELMCStatusInfo status{};
  bool present = false;
  int nResult = zel::ZelGuard([&] { return AskRecord(mc, kReqStatus, kTagStatus, &status, &present); });
  if (nResult != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG(kMethod, "Error=%d ", nResult);
    return -1;
  }
  if (!present) return -1;
  SetInnerStatus(&status);
  // Read back from the record, so a fitting reply without a valid status gives the state known
  // before.
  return InnerStatus();
}

// Works on a record inside the status data, so the caller holds the status lock, as SetInkInfo
// does. The colour code is the printer's own, which indexes both flag arrays, and not the colour
// index.
void CStatusMonitor::SetCartridgeReplaceFlag(const SZELMCStatusInfo* status, const SZELMCInkInfo* ink,
                                             std::int32_t colour_code, PSCounterEntry* record) {
  if (!ink || !record || colour_code < 0 || colour_code > 7) return;
  const std::uint8_t state = status ? status->status : 0;
  // The mark changes just when the printer is in state 0, this colour's replace flag is off and
  // the second flags are valid. Otherwise the former mark stays. A missing status counts as state
  // 0.
  if (state != 0 || ink->replace_valid == 0 || ink->replace_flags[colour_code] != 0 || ink->ink_info2_valid == 0) return;
  record->byValues[2] = ink->ink_info2_low[colour_code] != 0 ? 1 : 0;
}

// Works in an order that matters: the cartridge entries set the colour and a first state, then the
// ink-low warnings look records up by that colour and change the state. Parts of the reply not
// marked valid leave their fields as they were.
void CStatusMonitor::SetInkInfo(const SZELMCInkInfo* ink, const SZELMCStatusInfo* status) {
  if (!ink) return;
  // Colour code of the printer (1 to 7) -> colour index.
  static const std::int32_t kColourIndex[8] = {-1, 0, 1, 3, 4, 2, 5, 6};
  std::lock_guard lk(m_StatusLock);
  PSCounterBlock& block = m_stStatusInfo.counters;
  if (ink->job_valid != 0) m_stStatusInfo.progress.nPrintedPage = static_cast<std::int16_t>(ink->job_information);
  if (ink->cartridges_valid != 0) {
    for (std::size_t i = 0; i < std::size(block.six); ++i) {
      const SZELMCCartridgeInfo& entry = ink->cartridges[i];
      PSCounterEntry& record = block.six[i];
      if (entry.valid == 0) continue;
      const std::uint8_t code = entry.color;
      if (code >= 1 && code <= 7) {
        // The table changes the printer's order of colours: code 3 becomes index 3, code 4 index 4
        // and code 5 index 2.
        record.nValue1 = kColourIndex[code];
        record.byValues[0] = static_cast<std::uint8_t>(kColourIndex[code]);
        // Code 4 is left out, so its replacement mark is not changed here.
        if (code != 4) SetCartridgeReplaceFlag(status, ink, code, &record);
      }
      // A cartridge in error gets no new amount; the last one read stays in byValues[1].
      if (entry.remain_state != 0) {
        record.nValue2 = kInkError;
      } else {
        record.byValues[1] = entry.remain;
        record.nValue2 = entry.remain == 0 ? kInkEmpty : kInkNormal;
      }
    }
  }
  if (status && status->warning_valid != 0 && status->warning_count > 0) {
    // Ink-low warning codes -> colour index.
    static const std::pair<std::uint8_t, std::int32_t> kLow[] = {{1, 0}, {2, 1}, {3, 3}, {4, 4}, {5, 2}, {50, 6}, {51, 5}};
    const std::size_t n = std::min<std::size_t>(status->warning_count, std::size(status->warnings));
    for (std::size_t w = 0; w < n; ++w) {
      for (const auto& low : kLow) {
        if (status->warnings[w] != low.first) continue;
        const std::int32_t colour = low.second;
        // Finds the cartridge by the index stored above. Warning 5 stands for index 2, the index
        // that colour code 5 was given. A warning for a colour that no record holds changes
        // nothing.
        auto it = std::find_if(std::begin(block.six), std::end(block.six),
                               [&](const PSCounterEntry& r) { return r.nValue1 == colour; });
        if (it != std::end(block.six)) it->nValue2 = kInkLow;
      }
    }
  }
  if (ink->remain_valid != 0) {
    if (ink->remain_state != 0) {
      block.nValues[4] = kInkError;
    } else {
      block.byValues[1] = ink->remain;
      // Empty goes before the warning: an amount of 0 is empty even with warning 6, and any other
      // amount is low with that warning and normal without it.
      block.nValues[4] = ink->remain == 0 ? kInkEmpty : HasWarning(status, 6) ? kInkLow : kInkNormal;
    }
  }
}

void CStatusMonitor::SetPaperInfo(const SZELMCPaperInfo* paper) {
  if (!paper) return;
  // Stays 255 for a heater value other than 1, 2 or 3. Values 2 and 3 change places in a way: 2
  // gives 2 and 3 gives 1.
  std::uint8_t kind = 255;
  if (paper->heater_m1 == 1) kind = 0;
  if (paper->heater_m1 == 2) kind = 2;
  if (paper->heater_m1 == 3) kind = 1;
  std::lock_guard lk(m_StatusLock);
  m_stStatusInfo.counters.byValues[2] = kind;
}

// Translates the printer's values into setting codes by table. Settings that the reply does not
// mark valid keep their codes.
void CStatusMonitor::SetPrinterSettingInfo(const SZELMCPrtInfo* settings) {
  if (!settings) return;
  static const std::pair<std::uint8_t, std::uint16_t> kSleep[] = {{0, 1}, {1, 2}, {2, 3}, {5, 4},
                                                                  {11, 5}, {23, 6}, {47, 7}, {95, 8}};
  static const std::pair<std::uint8_t, std::uint16_t> kAlert[] = {{1, 1}, {2, 2}, {4, 3}, {6, 4},
                                                                  {12, 5}, {24, 6}, {36, 7}};
  // A value that is not in the table gives 0, which no table entry uses: a sleep interval of 5
  // gives 4, one of 6 gives 0.
  auto map = [](const auto& table, std::uint8_t value) -> std::int16_t {
    for (const auto& [from, to] : table)
      if (from == value) return static_cast<std::int16_t>(to);
    return 0;
  };
  std::lock_guard lk(m_StatusLock);
  if (settings->sleep_interval_valid != 0) m_stStatusInfo.quality.nValues[0] = map(kSleep, settings->sleep_interval);
  if (settings->overloaded_alert_valid != 0)
    m_stStatusInfo.quality.nValues[2] = map(kAlert, settings->overloaded_alert);
  if (settings->option_valid != 0) {
    const std::uint8_t flags = settings->option_absent;
    m_stStatusInfo.option.byFurther[1] = flags & 0x01;
    // Both bits must be set: flags of 0x06 turn the mode on, 0x02 or 0x04 alone do not.
    m_stStatusInfo.option.byLongPrintMode = (flags & 0x06) == 0x06 ? 1 : 0;
  }
}

// With a valid paper reply both sources are worked out anew. Without one, a printing printer still
// gets its active source marked in use from the values remembered last time. In other cases
// nothing is stored. The caller passes two records holding the present values, because fields not
// set here are stored back as they came.
void CStatusMonitor::SetPaperSourceInfo(CPrinterUnitCtrl* unit, const SZELMCStatusInfo* status,
                                        const SZELMCPaperInfo* paper, PSPaperSourceEntry* records) {
  static constexpr const char* kMethod = "CStatusMonitor::SetPaperSourceInfo";
  if (!records) return;
  CMagazineInfoManager* magazines = unit ? unit->GetMagazineInfoManager() : nullptr;
  // A width of 0 skips the search. When nothing is found the zeroed entry is still copied out, so
  // the magazine of an earlier poll does not linger in the record.
  auto find = [&](std::int32_t source, std::int32_t kind, std::int32_t width, PSMagazineEntry* out) {
    SZELMagazineInfo found{};
    if (magazines && width != 0)
      magazines->FindMagazine(source, static_cast<std::uint8_t>(kind), width, &found);
    std::memcpy(out, &found, sizeof found);
    return found.eID != 0;
  };
  const std::uint8_t printer_state = status ? status->status : 0;
  if (paper && paper->path_valid != 0 && paper->width_valid != 0 && unit) {
    const bool upper_active = paper->path_m1 == kUpperRollPath;
    // Remembered, with the kind and width further down, for a later poll that has a status but no
    // usable paper reply.
    m_nActivePaperSource = upper_active ? kUpperRollPath : kLowerRollPath;
    const std::int32_t in_use = upper_active ? 0 : 1;
    PrintQualityMode* media = unit->GetPrintQualityMode();
    for (std::int32_t i = 0; i < 2; ++i) {
      PSPaperSourceEntry& r = records[i];
      r.bySource = static_cast<std::uint8_t>(i);
      // Later steps overrule earlier ones: loaded, in use while printing, then the errors, and
      // last a missing magazine. With state 1, the upper path and error 21, source 0 goes from 2
      // to 3 to 0, and ends as 1 if its magazine is not found.
      r.byAvailability = kSourceLoaded;
      if (printer_state == 1 && i == in_use) r.byAvailability = kSourceInUse;
      if (status && status->error_valid != 0) {
        const std::size_t n = std::min<std::size_t>(status->error_count, std::size(status->errors));
        for (std::size_t e = 0; e < n; ++e) {
          switch (status->errors[e]) {
            // Error 20 does not name a roll, so it is put down to the source in use. Errors 21 and
            // 26 belong to the upper roll, 22 and 27 to the lower.
            case 20: if (i == in_use) r.byAvailability = kSourceNotUsable; break;
            case 21: if (i == 0) r.byAvailability = kSourceEmpty; break;
            case 22: if (i == 1) r.byAvailability = kSourceEmpty; break;
            case 26: if (i == 0) r.byAvailability = kSourceNotUsable; break;
            case 27: if (i == 1) r.byAvailability = kSourceNotUsable; break;
            default: break;
          }
        }
      }
      const bool active_roll = (paper->path_m1 == kUpperRollPath && i == 0) ||
                               (paper->path_m1 == kLowerRollPath && i == 1);
      std::int32_t kind = 0;
      if (paper->kind_valid != 0) {
        const std::uint8_t code = i == 0 ? paper->kind_m1 : paper->kind_m2;
        // The kind stays -2 when there is no quality mode to convert the printer's code.
        std::uint64_t media_id = static_cast<std::uint64_t>(std::int64_t{-2});
        if (media) media->ConvertMediaID(code, media_id, true);
        kind = static_cast<std::int32_t>(static_cast<std::int64_t>(media_id));
        if (active_roll) m_nLastPaperKind = kind;
      }
      const std::int32_t width = WidthClass(static_cast<std::int16_t>(i == 0 ? paper->width_m1 : paper->width_m2));
      if (!find(i, kind, width, &r.magazine)) r.byAvailability = kSourceNotUsable;
      if (active_roll) m_nLastWidthClass = width;
    }
    // An exchange is dealt with just in inner state 0, and needs the magazine manager to store the
    // new amounts.
    if (InnerStatus() == 0 && paper->form_exchange_valid != 0 && magazines) {
      const std::uint8_t exchanged[2] = {paper->form_exchange_bit0, paper->form_exchange_bit1};
      for (std::int32_t i = 0; i < 2; ++i) {
        if (exchanged[i] != 1) continue;
        SZELMagazineInfo m{};
        std::memcpy(&m, &records[i].magazine, sizeof m);
        // A magazine recorded as used up is taken as refilled to its maximum. One with paper left
        // keeps its amount.
        if (m.PaperRemain == 0) {
          m.PaperRemain = m.MaxPaperRemain;
          magazines->SetPaperRemain(i, m.eID, m.MaxPaperRemain);
        }
        magazines->ClearPaperEndFlag(i, m.eID);
        ZEL_TRACE_MSG(kMethod, "ExchangedMagazine=%d, %d ", i, static_cast<int>(m.eID));
        magazines->SubtractPaperRemain(i, m.eID, kExchangeMargin);
        // Repeats on the local copy what the manager was just told, so the record stored below
        // shows the reduced amount. A refilled maximum of 1000 becomes 880, and a remainder of 100
        // stops at 0.
        m.PaperRemain = std::max(0, m.PaperRemain - kExchangeMargin);
        std::memcpy(&records[i].magazine, &m, sizeof m);
        if (IMachineCtrlIF* mc = unit->GetMachineCtrl()) {
          CZELVariant in, out;
          const std::uint8_t source = static_cast<std::uint8_t>(i);
          in.Set(kTagChar, 1, 1, &source);
          // Sends the number of the source whose exchange was handled. The result is not looked
          // at, so a failure here does not stop the update.
          mc->Request(kReqPaperChangeFlag, &in, &out);
        }
      }
    }
  } else if (status && printer_state == 1) {
    // Just the active source is touched; the other record goes back as the caller passed it.
    const std::int32_t source = m_nActivePaperSource == kUpperRollPath ? 0 : 1;
    records[source].byAvailability = kSourceInUse;
    find(source, m_nLastPaperKind, m_nLastWidthClass, &records[source].magazine);
  } else {
    return;
  }
  // The lock is taken for the copy alone, after the calls to the manager and the printer are done.
  std::lock_guard lk(m_StatusLock);
  std::copy(records, records + 2, m_stStatusInfo.paperSources);
}

// Asks for the paper record outside the regular reading and passes it on to SetPaperSourceInfo. If
// the request fails or the reply does not fit, the stored sources stay as they are.
void CStatusMonitor::RefreshPaperSourceInfo(CPrinterUnitCtrl* unit, const SZELMCStatusInfo* status) {
  if (!unit || !status) return;
  IMachineCtrlIF* mc = unit->GetMachineCtrl();
  if (!mc) return;
  SZELMCPaperInfo paper{};
  bool present = false;
  if (zel::ZelGuard([&] { return AskRecord(mc, kReqPaper, kTagPaper, &paper, &present); }) != ZELERROR_NO_ERROR ||
      !present)
    return;
  PSPaperSourceEntry records[2];
  {
    // Starts from the stored records, because SetPaperSourceInfo may change one of them and then
    // stores both.
    std::lock_guard lk(m_StatusLock);
    std::copy(std::begin(m_stStatusInfo.paperSources), std::end(m_stStatusInfo.paperSources), records);
  }
  SetPaperSourceInfo(unit, status, &paper, records);
}

// True when a valid reply shows at least one replace flag on. Without a connection or a usable
// reply the answer is no, so nothing is sent on a guess.
bool CStatusMonitor::IsSendableInkChangeFlagCmd() {
  static constexpr const char* kMethod = "CStatusMonitor::IsSendableInkChangeFlagCmd";
  IMachineCtrlIF* mc = m_pUnit ? m_pUnit->GetMachineCtrl() : nullptr;
  if (!mc) {
    ZEL_TRACE_MSG(kMethod, "pMcIF == NULL");
    return false;
  }
  SZELMCInkInfo ink{};
  bool present = false;
  int nResult = zel::ZelGuard([&] { return AskRecord(mc, kReqInk, kTagInk, &ink, &present); });
  if (nResult != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG(kMethod, "nResult=%d", nResult);
    return false;
  }
  return present && ink.replace_valid != 0 && !AllZero(ink.replace_flags, sizeof ink.replace_flags);
}

// Leans the other way from the check above: without a connection or a usable reply the flags count
// as off. A valid reply with a flag on is needed for false.
bool CStatusMonitor::IsAllOffInkInfo2Flag() {
  IMachineCtrlIF* mc = m_pUnit ? m_pUnit->GetMachineCtrl() : nullptr;
  if (!mc) return true;
  SZELMCInkInfo ink{};
  bool present = false;
  if (zel::ZelGuard([&] { return AskRecord(mc, kReqInk, kTagInk, &ink, &present); }) != ZELERROR_NO_ERROR) return true;
  return !(present && ink.ink_info2_valid != 0 && !AllZero(ink.ink_info2_low, sizeof ink.ink_info2_low));
}

// Moves the Tarn error on after a poll, depending on the event pending, the client's answer and
// the two sets of ink flags. A finished error is set to 0, a half-finished one keeps kConditionOn
// for a later poll, and an unsolved one is raised again.
void CStatusMonitor::AfterTarnErrorHandling(CPrinterUnitCtrl* unit, const SZELMCInkInfo* ink) {
  static constexpr const char* kMethod = "CStatusMonitor::AfterTarnErrorHandling";
  if (!unit || !ink) return;
  CTarnErrorCtrl* tarn = unit->GetTarnErrorCtrl();
  if (!tarn) return;
  CNotificationFrequencyControl* frequency = unit->GetNotificationFrequencyControl();
  std::int32_t state = 0;
  const std::int32_t event = tarn->GetErrorDetail(&state);
  const std::int32_t inner = InnerStatus();
  // Flags that are not valid count as not off, so a reply without them cannot end the error.
  const bool second_off = ink->ink_info2_valid != 0 && AllZero(ink->ink_info2_low, sizeof ink->ink_info2_low);
  if (event == 0) {
    // Finishes what an earlier poll left with kConditionOn: once the second flags are off in state
    // 0, the notification time is reset and the error cleared.
    if (inner == 0 && (state & CTarnErrorCtrl::kConditionOn) && second_off) {
      if (frequency) frequency->ResetNotificationTime();
      tarn->SetErrorDetail(0, 0, 0);
      ZEL_TRACE_MSG(kMethod, "All replaced regular ink cartridge");
    }
    return;
  }
  // A declined error is answered with the confirm event, whatever the printer's state. The event
  // is recorded first, then sent to the client that the error control names, and the status update
  // comes last.
  if (event == ZELEvent_TarnError && (state & CTarnErrorCtrl::kDeclined)) {
    PSEventRecord list[kPSMaxEvents + 1] = {};
    MakeEventRecord(ZELEvent_TarnErrorConfirm, &list[0]);
    unit->SetEventOccurred(list);
    unit->NotifyEventToClient(tarn->GetClientIP(), false);
    unit->UpdatePrinterStatus(0, PSRequest_ReplyEvent);
    return;
  }
  const bool at_rest = inner == 0 || inner == 224 || inner == 225;
  const bool answered = (state & (CTarnErrorCtrl::kConfirmed | CTarnErrorCtrl::kDeclined)) != 0;
  // Nothing moves until the printer is at rest in state 0, 224 or 225 and the client has confirmed
  // or declined.
  if (!at_rest || !answered || (event != ZELEvent_TarnError && event != ZELEvent_TarnErrorConfirm)) return;
  const bool replace_off = ink->replace_valid != 0 && AllZero(ink->replace_flags, sizeof ink->replace_flags);
  if (replace_off && second_off) {
    if (frequency) frequency->ResetNotificationTime();
    tarn->SetErrorDetail(0, 0, 0);
  } else if (event == ZELEvent_TarnError) {
    // Both sets off was dealt with above, so a difference means exactly one is off. The event is
    // dropped but the condition kept, for the branch without an event to finish. With neither off
    // the error is raised again.
    if (replace_off != second_off) {
      tarn->SetErrorDetail(0, CTarnErrorCtrl::kConditionOn, 0);
    } else {
      tarn->SetErrorDetail(ZELEvent_TarnError, CTarnErrorCtrl::kFlagsOn, 0);
    }
  } else if (second_off) {
    tarn->SetErrorDetail(0, 0, 0);
  } else {
    tarn->SetErrorDetail(ZELEvent_TarnError, CTarnErrorCtrl::kFlagsOn, 0);
  }
  ZEL_TRACE_MSG(kMethod, "eEventID=%d, eErrorState=%d, bAllOffReplaceCartridgeFlag=%d, bAllOffInkInfo2Flag=%d", event,
                state, replace_off ? 1 : 0, second_off ? 1 : 0);
  unit->UpdatePrinterStatus(0, PSRequest_ReplyEvent);
}
