// The checkup of a printer: with the checkup lock held, the control PC's
// clock is set, the print server's checkup is asked for and awaited, the
// static information refreshed, the calibration files of the loaded media
// fetched when the print server asks for it, and the print server's nozzle
// check ordered. Without the lock the caller only waits for another
// requester's checkup to end.
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/media_property.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "common/version_file.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "station/client_maintenance_manager.h"
#include "station/client_printer_info.h"
#include "station/printer_session.h"
#include "station/printer_sessions.h"
#include "station/printer_universal.h"
#include "station/station_clock.h"
#include "station/status_core.h"

using namespace zel;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kStateWaitingStartWork = 0x1;
constexpr std::uint32_t kStateStartingWork = 0x2;
constexpr std::uint32_t kStateClosing = 0x4;
// 121 sleeps of 5 seconds let another requester's checkup run for about ten minutes before the
// wait gives up.
constexpr int kOtherCheckupWaits = 121;
constexpr auto kOtherCheckupSleep = std::chrono::seconds(5);
constexpr auto kRegistrationStep = std::chrono::milliseconds(200);

constexpr std::uint32_t kMaintenanceCheckup = 1;
constexpr std::uint32_t kMaintenanceFlashRomData = 40;
constexpr std::uint32_t kMaintenanceNozzleCheck = 100;
constexpr std::uint32_t kTagCheckupKind = 7121;
constexpr std::uint32_t kTagFlashRomDataType = 7123;
constexpr std::uint32_t kTagCheckupResult = 7124;
constexpr std::uint32_t kTagFilePath = 7116;
constexpr std::int32_t kQualityNormal = 1;
constexpr std::int32_t kQualityHigh = 2;
// The capability bits of a media property; each one that is set leads to a calibration file for
// the quality of the same name above.
constexpr std::uint64_t kCapabilityNormal = 0x1;
constexpr std::uint64_t kCapabilityHigh = 0x2;
constexpr std::size_t kSerialAt = 4;
constexpr std::size_t kSerialChars = 16;

// Data shorter than four bytes reads as 0, so a caller cannot tell a missing word from a zero one.
std::uint32_t FirstWord(const CZELVariant& v) {
  std::uint32_t w = 0;
  if (VariantDataBytes(v) >= 4) std::memcpy(&w, v.GetData(), 4);
  return w;
}

// A folder name given by the print server: one path component.
bool IsOneComponent(const std::u16string& name) {
  // The name becomes part of a file path; a separator or a dot name would make that path point to
  // another folder.
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find(u'/') == std::u16string::npos && name.find(u'\\') == std::u16string::npos;
}

}  // namespace

int CZELClientPrinterMaintenance::Checkup(std::uint32_t kind, std::int32_t key) {
  ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Checkup", "Order to %d", static_cast<int>(printer_));
  return ZelGuard([&] { return DoCheckup(kind, key); });
}

// Works in three stages: refuse a printer whose state does not allow a checkup, wait if another
// requester holds the checkup lock, otherwise run the orders one after another. Each order is sent
// and its completion awaited before the next, since awaited_id_ names a single order at a time.
int CZELClientPrinterMaintenance::DoCheckup(std::uint32_t kind, std::int32_t key) {
  int rc;
  if (!StatusCore_IsMonitoring(printer_)) {
    rc = StatusCore_SetPolling(printer_, true);
    if (rc != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
      return rc;
    }
  }
  // Every failure but the end of the wait for another requester switches
  // polling off again.
  auto fail = [&](int code) {
    StatusCore_SetPolling(printer_, false);
    return code;
  };

  std::uint32_t flags = 0;
  rc = StatusCore_GetStatusFlags(&flags, printer_);
  if (rc != ZELERROR_NO_ERROR) return fail(rc);
  ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Checkup", "Checkup. GetStatus eState[%x]", flags);
  // No flag at all means offline; whether the control PC can be reached decides which of the two
  // codes the caller sees.
  if (flags == 0) {
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Checkup", "Printer is offline.");
    return fail(StatusCore_IsReachable(printer_) ? ZELERROR_PRINTER_OFFLINE : ZELERROR_PRINTER_LOST);
  }
  // Tested before the waiting state, so a printer with both flags set is reported as lost.
  if (flags & kStateClosing) {
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Checkup", "Printer is closing.");
    return fail(ZELERROR_PRINTER_LOST);
  }
  if (flags & kStateWaitingStartWork) {
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Checkup", "Printer is waiting start work.");
    return fail(ZELERROR_STATE);
  }

  bool own;
  {
    std::lock_guard lk(lock_state_mutex_);
    // Key 0 stands for no lock and so never matches, even when the caller passes 0 itself. The
    // mutex is held only for this comparison, not during the waits below.
    own = keys_[ZELLockType_Checkup] != 0 && keys_[ZELLockType_Checkup] == key;
  }
  if (!own) {
    // Starts from the flags read above: if the other checkup has already ended, there is no sleep
    // at all.
    for (int waits = 0; flags & kStateStartingWork; ++waits) {
      if (waits >= kOtherCheckupWaits) {
        ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Checkup", "Unknown error occured.");
        return ZELERROR_ORDER_BUSY;
      }
      ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Checkup", "Waiting starting work...");
      StationClock().Sleep(kOtherCheckupSleep);
      rc = StatusCore_GetStatusFlags(&flags, printer_);
      if (rc != ZELERROR_NO_ERROR) return fail(rc);
    }
    // The other requester ran the checkup, so this PC still has to bring its own copy of the
    // static information up to date.
    UniversalOrders().Get(printer_)->RefreshPrinterStaticInfo(nullptr);
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Checkup", "Printer was started by other client.");
    return ZELERROR_NO_ERROR;
  }
  // Holding the lock is not enough: the printer's state must also show that work is being started.
  if (!(flags & kStateStartingWork)) {
    ZEL_TRACE_CHECK("ZELC_IsStateON(eState, ZELPrinterState_StartingWork)", ZELERROR_STATE);
    return fail(ZELERROR_STATE);
  }

  // Does not wait: a held completeLock means another order is in progress, and the caller is told
  // busy. The same lock object is handed to every WaitCompletion below.
  std::unique_lock complete(completeLock, std::try_to_lock);
  // Ownership is tested first, so m_completeFunc is read only with the lock held. A callback still
  // set there belongs to an order that has not finished.
  if (!complete.owns_lock() || m_completeFunc) {
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Checkup", "Printer was locked by other process.");
    return fail(ZELERROR_ORDER_BUSY);
  }
  bool already = false;
  rc = SendCheckup(kind, &already);
  if (rc != ZELERROR_NO_ERROR) return fail(rc);
  // The print server was already running a checkup, so neither calibration files nor a nozzle
  // check are ordered from here.
  if (already) return ZELERROR_NO_ERROR;
  ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Checkup", "Waiting complete checkup.");
  CZELVariant reply;
  rc = WaitCompletion(complete, &reply);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
    return fail(rc);
  }
  StatusCore_UpdateStatus(printer_);
  // Comes before the calibration files, because AcquireCalibrationFiles takes the loaded media
  // from this information.
  UniversalOrders().Get(printer_)->RefreshPrinterStaticInfo(nullptr);
  // Only a reply with this tag carries the word that can ask for calibration files; after another
  // reply the step is skipped.
  if (reply.GetTag() == kTagCheckupResult) {
    rc = AcquireCalibrationFiles(complete, FirstWord(reply));
    if (rc != ZELERROR_NO_ERROR) return fail(rc);
  }
  rc = SendMaintenanceOrder(kMaintenanceNozzleCheck, nullptr);
  if (rc != ZELERROR_NO_ERROR) return fail(rc);
  rc = WaitCompletion(complete, nullptr);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
    return fail(rc);
  }
  // A failure here makes the whole checkup fail, whereas SendCheckup ignores the result of the
  // same call.
  rc = LogSystemVersions();
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
    return fail(rc);
  }
  return ZELERROR_NO_ERROR;
}

// Sends the time and the checkup request (completeLock held). A checkup
// the print server already runs counts as done, without a wait.
int CZELClientPrinterMaintenance::SendCheckup(std::uint32_t kind, bool* already) {
  const ZELComClientRecord sender{StatusCore_GetLocalIP(printer_)};
  ZELComTargetInfo target{};
  int rc = GetTargetInfo(&target, printer_);
  if (rc != ZELERROR_NO_ERROR) return rc;
  ZELSessionLink link = GetSessionComClient();
  if (!link.client) {
    ZEL_TRACE_CHECK("pComClient != NULL", ZELERROR_NO_OBJECT);
    return ZELERROR_NO_OBJECT;
  }
  // The result is not used: a clock that could not be set does not stop the checkup.
  SendControlPCTime(target, link.client);
  // Set before the request goes out, so that it already names this order when the completion
  // arrives.
  awaited_id_ = kMaintenanceCheckup;
  CZELVariant request;
  rc = request.Set(kTagCheckupKind, sizeof kind, 1, &kind);
  if (rc != ZELERROR_NO_ERROR) return rc;
  rc = link.client->ZELCom_CICheckup(&target, &sender, printer_, &request);
  // Does the refreshing that DoCheckup would otherwise do after the wait, since DoCheckup returns
  // at once when already is set.
  if (rc == ZELERROR_PS_ALREADY_REQUESTED) {
    *already = true;
    StatusCore_UpdateStatus(printer_);
    UniversalOrders().Get(printer_)->RefreshPrinterStaticInfo(nullptr);
    LogSystemVersions();
    return ZELERROR_NO_ERROR;
  }
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("(errCode == ZELERROR_NO_ERROR) || (errCode == ZELERROR_PS_ALREADY_REQUESTED)", rc);
    return rc;
  }
  return ZELERROR_NO_ERROR;
}

// The control PC takes a clock setting only from a registered terminal,
// and this PC registers there with the first polling round: wait for it at
// most one polling interval, then send the time anyway.
int CZELClientPrinterMaintenance::SendControlPCTime(const ZELComTargetInfo& target, IZELComClient* client) {
  int interval = StatusCore_GetPollingInterval(printer_);
  // An interval of zero or less would allow no wait at all, so 5 seconds are assumed.
  if (interval <= 0) interval = 5;
  // With an interval of 5 seconds this is 25 steps of 200 ms.
  const auto steps = std::chrono::seconds(interval) / kRegistrationStep;
  bool registered = StatusCore_IsRegisteredAtControlPC(printer_) != 0;
  for (long long i = 0; !registered && i < steps; ++i) {
    StationClock().Sleep(kRegistrationStep);
    // Asked again after every sleep, so the time goes out within one step of the registration.
    registered = StatusCore_IsRegisteredAtControlPC(printer_) != 0;
  }
  if (!registered)
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Checkup",
                  "Not registered at the control PC; the time is sent anyway.");
  std::uint64_t now = static_cast<std::uint64_t>(std::time(nullptr));
  const int rc = client->ZELCom_CICtrlPCTime(&target, 0, &now);
  if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Checkup", "CtrlPCTime %d", rc);
  return rc;
}

// The calibration files of the loaded media (completeLock held).
int CZELClientPrinterMaintenance::AcquireCalibrationFiles(std::unique_lock<std::mutex>& held, std::uint32_t value) {
  CZELClientPrinterInfo info(static_cast<std::int32_t>(printer_));
  int rc;
  if (value == 1) {
    rc = info.SetCBFileAcquisition(true);
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  bool acquire = false;
  rc = info.GetCBFileAcquisition(&acquire);
  if (rc != ZELERROR_NO_ERROR) return rc;
  if (!acquire) return ZELERROR_NO_ERROR;

  CZELVariant cached;
  rc = UniversalOrders().Get(printer_)->LoadPrinterStaticInfo(&cached);
  // ZELERROR_BAD_FRAME does not end the method here; the size test on the next line decides
  // whether the record can be used.
  if (rc != ZELERROR_NO_ERROR && rc != ZELERROR_BAD_FRAME) return rc;
  if (VariantDataBytes(cached) < static_cast<std::size_t>(kZELStaticInfoSize)) return ZELERROR_BAD_FRAME;
  std::int32_t media[8];
  std::memcpy(media, static_cast<const std::uint8_t*>(cached.GetData()) + kZELStaticInfoMediaAt, sizeof media);

  ZELSessionLink link = GetSessionComClient();
  if (!link.manager) return ZELERROR_NO_OBJECT;
  struct Entry {
    std::int32_t quality;
    std::int32_t media;
  };
  // All media properties are read before the first file is ordered, so a failing property query
  // leaves no partly fetched set.
  std::vector<Entry> entries;
  for (std::int32_t id : media) {
    // Slots holding -2 are passed over without a property query.
    if (id == -2) continue;
    MediaPropertyInfo property{};
    rc = link.manager->GetMediaProperty(id, &property);
    if (rc != ZELERROR_NO_ERROR) return rc;
    // A medium can add no entry, one or two: a capability of 0x3 orders a file for normal and
    // another for high quality.
    if (property.capability & kCapabilityNormal) entries.push_back({kQualityNormal, id});
    if (property.capability & kCapabilityHigh) entries.push_back({kQualityHigh, id});
  }
  // Without entries no serial number is needed, and only the mark is cleared.
  if (!entries.empty()) {
    CZELVariant record;
    rc = record.SetTag(ZELTag_PrinterStatus_PrinterInfo);
    if (rc == ZELERROR_NO_ERROR) rc = StatusCore_GetStatusByTag(printer_, &record);
    if (rc != ZELERROR_NO_ERROR) return rc;
    // 4 + 16 * 2 = 36 bytes are needed for the copy below.
    if (VariantDataBytes(record) < kSerialAt + kSerialChars * 2) return ZELERROR_BAD_FRAME;
    char16_t serial[kSerialChars];
    std::memcpy(serial, static_cast<const std::uint8_t*>(record.GetData()) + kSerialAt, sizeof serial);
    const std::u16string folder = U16Field(serial, kSerialChars);
    // The folder comes from the print server: one path component only.
    if (!IsOneComponent(folder)) {
      ZEL_TRACE_CHECK("IsOneComponent(strSerialNo)", ZELERROR_PARAMETER);
      return ZELERROR_PARAMETER;
    }
    for (const Entry& e : entries) {
      // The first failure ends the loop; files fetched before it stay where they are.
      rc = FetchCalibrationFile(held, e.quality, e.media, folder);
      if (rc != ZELERROR_NO_ERROR) return rc;
    }
  }
  return info.SetCBFileAcquisition(false);
}

// Orders one file from the print server, waits for the reply that names the received file, and
// moves that file to its place under the printer's folder. The caller must hold completeLock
// through held, which WaitCompletion needs.
int CZELClientPrinterMaintenance::FetchCalibrationFile(std::unique_lock<std::mutex>& held, std::int32_t quality,
                                                       std::int32_t media_id, const std::u16string& folder) {
  const std::uint32_t fields[4] = {static_cast<std::uint32_t>(quality), static_cast<std::uint32_t>(media_id), 0, 0};
  CZELVariant request;
  int rc = request.Set(kTagFlashRomDataType, sizeof fields, 1, fields);
  if (rc != ZELERROR_NO_ERROR) return rc;
  rc = SendMaintenanceOrder(kMaintenanceFlashRomData, &request);
  if (rc != ZELERROR_NO_ERROR) return rc;
  CZELVariant reply;
  rc = WaitCompletion(held, &reply);
  if (rc != ZELERROR_NO_ERROR) return rc;
  // The path needs at least one two-byte character. A reply with another tag gives its first word
  // as the error code, and a zero there becomes ZELERROR_BAD_FRAME so that the failure is not
  // taken for success.
  if (reply.GetTag() != kTagFilePath || VariantDataBytes(reply) < 2) {
    const int code = static_cast<int>(FirstWord(reply));
    ZEL_TRACE_CHECK("eTag == ZELTag_Maintenance_FilePath", code);
    return code != 0 ? code : ZELERROR_BAD_FRAME;
  }
  const std::u16string received =
      U16Field(static_cast<const char16_t*>(reply.GetData()), VariantDataBytes(reply) / sizeof(char16_t));
  char16_t target[kZELPathChars] = {};
  rc = ZELUtilGetInitialCBFilePath(folder.c_str(), media_id, quality, target);
  if (rc != ZELERROR_NO_ERROR) return rc;
  const fs::path to = PathFromU16(U16Field(target, kZELPathChars));
  std::error_code ec;
  fs::path parent;
  // Builds the folder path one part at a time, because create_directory makes a single level only:
  // for /a/b/file it looks at /, then /a, then /a/b.
  for (const auto& part : to.parent_path()) {
    parent /= part;
    if (!fs::exists(parent, ec)) fs::create_directory(parent, ec);
    if (ec) {
      ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Checkup", "error %s ", ec.message().c_str());
      return ZELERROR_SYSTEM;
    }
  }
  // Removing a file that does not exist is no error. Another failure of this call is not tested by
  // itself, as rename sets ec anew.
  fs::remove(to, ec);
  // A rename does not copy data, so the received file must lie on the same file system as the
  // target; otherwise this ends in ZELERROR_SYSTEM.
  fs::rename(PathFromU16(received), to, ec);
  if (ec) {
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Checkup", "error %s ", ec.message().c_str());
    return ZELERROR_SYSTEM;
  }
  return ZELERROR_NO_ERROR;
}
