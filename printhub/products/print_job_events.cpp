// The print job's pre-print check and the printer events around a product:
// the events of the pre-print codes, the client's reply and the automatic
// recovery.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/text.h"
#include "printhub/imaging/image_data.h"
#include "printhub/notification/event_handler.h"
#include "printhub/notification/notification_frequency_control.h"
#include "printhub/products/image_owner.h"
#include "printhub/products/image_processing_ctrl.h"
#include "printhub/products/paper_source.h"
#include "printhub/products/previous_product_source.h"
#include "printhub/products/print_job.h"
#include "printhub/products/print_job_step.h"
#include "printhub/products/product.h"
#include "printhub/products/product_owner.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/unit/print_quality_mode.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"
#include "printhub/unit/tarn_error_ctrl.h"

using zel::ZELERROR_NO_ERROR;
using namespace std::chrono_literals;
using namespace printhub_job;

namespace {

constexpr std::uint32_t kTagUInt = 1000001;
constexpr int kHeaterReady = 2;
constexpr std::uint32_t kFlagForRequester = 0x20;

std::int32_t MagazineWidth(std::int32_t magazine) {
  switch (magazine & 0xF00) {
    case 0x200: return 1020;
    case 0x300: return 1270;
    case 0x400: return 1520;
    case 0x500: return 2030;
    case 0x600: return 2540;
    case 0x800: return 3050;
    case 0x900: return 2100;
    default: return 0;
  }
}

std::uint8_t HeaterState(const PSPrinterStatus& status) { return status.counters.byValues[2]; }

}  // namespace

int CPrintJob::PrePrintCheck(CPrinterUnitCtrl* unit, CProduct* product) {
  static constexpr const char* kMethod = "CPrintJob::PrePrintCheck";
  if (!unit || !product) return zel::ZELERROR_PARAMETER;
  std::int32_t magazine = product->GetMagazineID();
  std::int32_t source = product->GetPaperSource();
  std::int32_t kind = product->GetPaperKind();
  std::int32_t rotation = 0;
  auto finish = [&](int code) {
    product->SetFixedPaperValues(magazine, source, rotation, kind);
    return code;
  };
  const std::u16string id = product->GetProductID();
  if (!product->IsJoin()) {
    const int tarn = m_nTarnCheckState;
    if (tarn == 0) {
      CNotificationFrequencyControl* frequency = unit->GetNotificationFrequencyControl();
      if (frequency && frequency->IsNotificationDue()) return finish(-8152);
    } else if (tarn == 1 || tarn == 2) {
      std::int32_t state = 0;
      CTarnErrorCtrl* control = unit->GetTarnErrorCtrl();
      if (control && control->GetErrorDetail(&state) != 0) return finish(-8152);
    }
    if (tarn >= 0 && tarn <= 2) m_nTarnCheckState = 2;
    if (unit->IsNeedTclWarningNotice()) {
      PSRequester none{0};
      PSReplyRecord reply{1345, 0, 0};
      unit->ReplyEvent(&none, &reply, true);
    }
  }
  ZEL_TRACE_MSG(kMethod, "ProductID=%s", zel::ToUtf8(id).c_str());
  CImageData* poImageData = CImageOwner::get().FindImage(id, 1);
  if (!poImageData) {
    ZEL_TRACE_CHECK("poImageData != NULL", zel::ZELERROR_BAD_FRAME);
    return finish(zel::ZELERROR_BAD_FRAME);
  }
  PSPrinterStatus status{};
  unit->GetPrinterStatus(&status);
  if (IsPowerSaving(status.nInnerState)) {
    CZELVariant in, out;
    int rc = unit->McRequest(ZEL_MC_REQ_OP_WAKEUP, &in, &out);
    if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "Error :ZEL_MC_REQ_OP_WAKEUP = %d", rc);
  }
  if (product->IsJoin()) {
    const std::int32_t front = status.paperSources[0].magazine.nPaperWidth;
    const std::int32_t rear = status.paperSources[1].magazine.nPaperWidth;
    ZEL_TRACE_MSG(kMethod, "JoinProduct: Front paper width=%d", front);
    ZEL_TRACE_MSG(kMethod, "JoinProduct: Rear paper width=%d", rear);
    status = m_stSavedStatus;
    status.paperSources[0].magazine.nPaperWidth = front;
    status.paperSources[1].magazine.nPaperWidth = rear;
  }
  // The stated size is read in tenths of a millimetre, the unit of the roll widths.
  const SZELSize pixels = product->GetPaperSize();
  const SZELSize stated = product->GetPaperSizeMilli();
  const SZELSize converted{ToTenthMm(pixels.nWidth, product->GetResolution()),
                           ToTenthMm(pixels.nHeight, product->GetResolution())};
  rotation = product->IsResume() ? poImageData->GetRotation() : poImageData->GetRotateAngle();
  const std::int32_t type = product->GetPaperType();
  if (product->HasFixedPaperValues()) product->GetFixedPaperValues(magazine, source, rotation, kind);
  const std::int32_t page_rotation = rotation;
  bool rotate = false;
  std::int32_t selected = kPaperSourceAny;
  int result = ZELERROR_NO_ERROR;
  if (product->IsForcedSourceFlag() && product->GetForcedSource() != 0) {
    selected = product->GetForcedSource() == 31 ? 0 : 1;
    const std::int32_t width = status.paperSources[selected].magazine.nPaperWidth;
    if (width == 0) {
      ZEL_TRACE_MSG(kMethod, "Force printe paperend error :ePaperSourceNo = %d\n", selected);
      source = selected;
      return finish(selected == 0 ? -8102 : -8103);
    }
    const bool use_stated = stated.nWidth != 0 && stated.nHeight != 0;
    const SZELSize size = use_stated ? stated : converted;
    const std::int32_t tolerance = use_stated ? 0 : 2;
    if (rotation == -1 && !RollFits(width, size.nWidth, tolerance) && RollFits(width, size.nHeight, tolerance))
      rotate = true;
  } else {
    result = ZELSelectPaperSource(status.paperSources, stated, 2, static_cast<std::int16_t>(magazine), source,
                                  rotation, converted, kind, type, &rotate, &selected);
    char trace[1024];
    std::snprintf(trace, sizeof trace,
                  "\n[Call ZELSelectPaperSource]\nstStatusInfo.stPaperSource[0].stSetMagazine.eID = "
                  "%d\nstStatusInfo.stPaperSource[1].stSetMagazine.eID = %d\nMagazineId = %d\nPaperSource = "
                  "%d\nRotateAngle = %d\nPaperSize.nWidth = %d\nPaperSize.nHeight = %d\nstPaperSizeMilli.nWidth = "
                  "%d\nstPaperSizeMilli.nHeight = %d\nPaperKind = %d\nPrintQuality=%d\nPaperType = %d\nbIsRotate = "
                  "%d\neOrgPaperSourceNo = %d\nSelectSourceNo = %d",
                  status.paperSources[0].magazine.nMagazineID, status.paperSources[1].magazine.nMagazineID, magazine,
                  source, rotation, converted.nWidth, converted.nHeight, stated.nWidth, stated.nHeight, kind,
                  product->GetPrintQuality(), type, rotate ? 1 : 0, source, selected);
    ZEL_TRACE_MSG(kMethod, "%s", trace);
    if (result != ZELERROR_NO_ERROR && result != kForceOperation &&
        FollowPreviousProductSource(unit, product, status, stated, converted, rotation, &selected, &rotate))
      result = ZELERROR_NO_ERROR;
    if (result != ZELERROR_NO_ERROR && result != kForceOperation) {
      ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode || ZELERROR_PS_FORCE_OPERATION == nErrCode", result);
      return finish(result);
    }
  }
  source = selected;
  product->SetPaperSource(source);
  const PSPaperSourceEntry& entry = status.paperSources[source];
  const std::int32_t paper_width = entry.magazine.nPaperWidth;
  if (!product->IsJoin()) {
    const std::int32_t quality =
        product->GetPrintQuality() != 0 ? product->GetPrintQuality() : status.quality.byDefaultQuality;
    const std::int32_t heater_kind = kind != -1 ? kind : entry.magazine.nPaperKind;
    std::uint32_t heater_mode = 4;
    PrintQualityMode* media = unit->GetPrintQualityMode();
    if (media && media->GetHeaterMode(heater_kind, paper_width, quality, heater_mode) == ZELERROR_NO_ERROR) {
      CZELVariant none_in, none_out;
      unit->McRequest(ZEL_MC_REQ_OP_RESETPOWERSAVETIMER, &none_in, &none_out);
      CZELVariant in, out;
      in.Set(kTagUInt, sizeof heater_mode, 1, &heater_mode);
      int rc = unit->McRequest(ZEL_MC_REQ_ST_SET_HEATERMODE, &in, &out);
      if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "Error :ZEL_MC_REQ_ST_SET_HEATERMODE = %d", rc);
      if (CStatusMonitor* monitor = unit->GetStatusMonitor()) monitor->PollPrinterStatus(7);
      unit->GetPrinterStatus(&status);
    } else {
      ZEL_TRACE_MSG(kMethod, "Failed to Select HeaterMode");
    }
    if (!m_bHeaterWarningRaised && HeaterState(status) != kHeaterReady) {
      m_bHeaterWarningRaised = true;
      return finish(-8150);
    }
  }
  if (page_rotation == -1)
    rotation = rotate ? 90 : 0;
  poImageData->SetRotation(rotation);
  if (magazine == 0) magazine = entry.magazine.nMagazineID;
  if (kind == -1) kind = entry.magazine.nPaperKind;
  product->SetMagazineID(magazine);
  product->SetPaperKind(kind);
  if (product->GetPrintQuality() == 0) product->SetPrintQuality(status.quality.byDefaultQuality);
  ZEL_TRACE_MSG(kMethod, "Set PrintQuality = %d", product->GetPrintQuality());
  std::int32_t output = 0;
  if (status.option.byLongPrintMode == 1) {
    const bool turned = rotation == 90 || rotation == 270;
    const std::int32_t length = turned ? pixels.nWidth : pixels.nHeight;
    const std::int32_t width = turned ? pixels.nHeight : pixels.nWidth;
    output = length > status.option.nSorterLengthLimit ? 2 : width <= status.option.nSorterWidthLimit ? 1 : 3;
  }
  product->SetPaperOutput(output);
  ZEL_TRACE_MSG(kMethod, "Set PaperOutput = %d", output);
  // The next product compares its own wishes with this one's, as its file
  // states them, and the chosen roll's entry.
  CZELProduct stated_product(false);
  CZELProduct* kept = product;
  if (stated_product.LoadProductInfo(CPrintServerConfig::get().GetProductFilePath(id.c_str())) == ZELERROR_NO_ERROR)
    kept = &stated_product;
  unit->SaveProductPrintInfo(kept, poImageData, reinterpret_cast<const std::uint8_t*>(&entry),
                             product->IsForcedSourceFlag() ? 1 : 0);
  ZEL_TRACE_MSG(kMethod, "Set PaperSourceNo = %d", product->GetPaperSource());
  return finish(result);
}

bool CPrintJob::NotifyPrePrintEvent(CPrinterUnitCtrl* unit, CProduct* product, int code) {
  PSEventRecord events[2]{};
  PSEventRecord& record = events[0];
  if (code == -8152) {
    MakeEventRecord(2350, &record);
    record.nFlags |= kFlagForRequester;
    record.nRequester = static_cast<std::uint32_t>(product->GetSenderIP());
  } else if (code == -8151) {
    MakeEventRecord(2190, &record);
  } else if (code == -8150) {
    MakeEventRecord(2401, &record);
  } else if (code <= -8101 && code >= -8114) {
    MakeEventRecord(2114 + (-8101 - code), &record);
    std::int32_t magazine = 0, source = 0, rotation = 0, kind = 0;
    product->GetFixedPaperValues(magazine, source, rotation, kind);
    std::int32_t width;
    if (magazine != 0 && magazine != -1) {
      width = MagazineWidth(magazine);
    } else {
      const SZELSize size = product->GetPaperSize();
      width = ToTenthMm(size.nWidth, product->GetResolution());
      if (rotation == 90 || rotation == 270 || (rotation == -1 && width < 1020))
        width = ToTenthMm(size.nHeight, product->GetResolution());
    }
    record.nDetailValue = (width + 5) / 10;  // millimetres
    record.nFurther[0] = kind;
  } else {
    return false;
  }
  unit->SetEventOccurred(events);
  unit->NotifyEventToClient(static_cast<std::uint32_t>(product->GetSenderIP()), false);
  return true;
}

int CPrintJob::CheckEventReply(CPrinterUnitCtrl* unit, CProduct* product, bool* done) {
  try {
    *done = false;
    PSReplyRecord reply{};
    int rc = unit->GetLastReply(&reply);
    if (rc != ZELERROR_NO_ERROR) return rc;
    auto force = [&](bool keep_otherwise) {
      if (reply.nButton == 31 || reply.nButton == 32) {
        product->SetForcedSourceFlag(true);
        product->SetForcedSource(reply.nButton);
        unit->UpdatePrinterStatus(static_cast<std::uint32_t>(product->GetSenderIP()), PSRequest_ForcePrinting);
      } else if (!keep_otherwise) {
        product->SetForcedSourceFlag(false);
        product->SetForcedSource(0);
      }
    };
    const int event = reply.nEventID;
    const bool paper_end = event == 2111 || event == 2112;
    if (paper_end && reply.nButton != 39 && unit->IsLastReplySelf()) {
      // The roll was reloaded before the client answered: the printer goes
      // on by itself, and the wait ends as for any cause that clears.
      *done = true;
    } else if (paper_end && reply.nButton == 39) {
      PSPrinterOptionBlock option{};
      unit->GetSettingSection(&option);
      product->SetPaperEndAsked(true);
      PSEventRecord events[2]{};
      MakeEventRecord(option.byFurther[4] == 1 ? 2130 : 2129, &events[0]);
      unit->SetEventOccurred(events);
      unit->NotifyEventToClient(static_cast<std::uint32_t>(product->GetSenderIP()), false);
    } else if (event >= 2114 && event <= 2127) {
      force(true);
      *done = true;
    } else if (event == 2129 || event == 2130) {
      force(false);
      *done = true;
    } else if (event == 2190 || event == 2401) {
      *done = true;
    } else if (event == 2350) {
      if (reply.nButton == 1) {
        m_nTarnCheckState = 2;
        *done = true;
      }
    } else if (event == 2351) {
      m_nTarnCheckState = 1;
      *done = true;
    }
    return ZELERROR_NO_ERROR;
  } catch (...) {
    return zel::ZELERROR_UNKNOWN;
  }
}

int CPrintJob::WaitingReplyAndAutoRecovery(CPrinterUnitCtrl* unit, std::uint32_t requester, int code) {
  ZEL_TRACE_IN("CPrintJob::WaitingReplyAndAutoRecovery");
  m_bWakeFlag = false;
  return WaitReplyOrRecovery(unit, requester, code);
}

void CPrintJob::NoteReply(CPrinterUnitCtrl* unit, ReplySeen* seen) { unit->GetLastReply(&seen->record, &seen->count); }

bool CPrintJob::AwaitReply(CPrinterUnitCtrl* unit, std::uint32_t requester, int code, ReplySeen* seen) {
  // Cleared before the reply is looked at: a reply from here on sets it
  // and ends the wait below.
  m_bWakeFlag = false;
  ReplySeen now;
  NoteReply(unit, &now);
  if (now.count == seen->count) {
    ZEL_TRACE_IN("CPrintJob::WaitingReplyAndAutoRecovery");
    WaitReplyOrRecovery(unit, requester, code);
    NoteReply(unit, &now);
    if (now.count == seen->count) return false;
  }
  *seen = now;
  return true;
}

int CPrintJob::WaitReplyOrRecovery(CPrinterUnitCtrl* unit, std::uint32_t requester, int code) {
  int result = ZELERROR_NO_ERROR;
  auto self_reply = [&]() {
    PSEventRecord event{};
    unit->GetEventOccurred(&event);
    PSRequester who{requester};
    PSReplyRecord reply{event.nEventID, 0, 0};
    result = unit->ReplyEvent(&who, &reply, true);
    m_bWakeFlag = true;
  };
  while (!m_bWakeFlag) {
    // Until the reply, or the printer's next reading.
    m_Waiter.Wait(PollPeriod(unit));
    if (m_bWakeFlag) break;
    if (code == 0) {
      if (Inner(unit) == kInnerIdle) self_reply();
    } else if (code == -8150) {
      PSPrinterStatus status{};
      if (CStatusMonitor* monitor = unit->GetStatusMonitor()) monitor->PollPrinterStatus(7);
      unit->GetPrinterStatus(&status);
      if (HeaterState(status) == kHeaterReady) {
        m_bHeaterWarningRaised = false;
        self_reply();
      }
    } else if (code == 2111 || code == 2112) {
      PSReplyRecord reply{};
      unit->GetLastReply(&reply);
      if (reply.nButton == 39 && Inner(unit) == kInnerJobOpen && unit->IsJobStarted()) {
        ZEL_TRACE_MSG("CPrintJob::WaitingReplyAndAutoRecovery", "Send JE @Wait message reply");
        EndOpenJob(unit);
      }
    }
  }
  return result;
}
