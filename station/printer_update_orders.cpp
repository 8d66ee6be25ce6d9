// The software and firmware update orders of a printer session: which
// parts of the operator's update package are newer than the control PC's
// and the printer's, and the update itself: the package sent, the print
// server's software update awaited until the restarted server answers, the
// printer's firmware update and the new version recorded.
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/errors.h"
#include "common/firmware_version.h"
#include "common/maintenance_parser.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "common/version_file.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "station/order_replies.h"
#include "station/printer_session.h"
#include "station/status_core.h"

using namespace zel;

namespace {

constexpr std::uint32_t kOrderReceiveArchive = 34;
constexpr std::uint32_t kOrderReceiveSoftVersion = 35;
constexpr std::uint32_t kOrderSoftwareUpdate = 36;
constexpr std::uint32_t kOrderFirmwareUpdate = 37;
constexpr std::uint32_t kOrderGetVersionFile = 38;
constexpr std::uint32_t kOrderRecordVersion = 43;

constexpr int kDataArchivedUpdate = 22;
constexpr int kDataSoftVersion = 24;

constexpr std::uint32_t kUpdateController = 0x1;
constexpr std::uint32_t kUpdateFirmware = 0x2;
constexpr std::uint32_t kUpdateOlder = 0x100;

constexpr int kFileRequestSize = 2048;
constexpr std::size_t kResultPathChars = 512;
constexpr int kProbes = 30;
constexpr auto kRestartWait = std::chrono::seconds(30);
constexpr auto kProbeInterval = std::chrono::seconds(10);
constexpr int ZELERROR_FIRMWARE_UPDATE = -5007;

int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

using session::IsNetworkError;
using session::ReceivedFile;

// A restarted print server that does not answer yet.
bool NotBackYet(int code) { return code == -9008 || code == -9007 || code == -8004 || IsNetworkError(code); }

int DataPath(int id, std::u16string* out) {
  char16_t path[kZELPathChars] = {};
  const int rc = ZELUtilGetAppDataPath(id, path);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  *out = std::u16string(path, U16Len(path));
  return ZELERROR_NO_ERROR;
}

int FileRequest(CZELVariant& v, const std::u16string& path) {
  if (path.size() >= kResultPathChars) return Fail("wcslen(szPath) < MAX_PATH", ZELERROR_PARAMETER);
  std::uint8_t field[kFileRequestSize] = {};
  std::memcpy(field, path.data(), path.size() * sizeof(char16_t));
  v.Clear();
  return v.Set(ZELTag_Maintenance_ResultFile, sizeof field, 1, field);
}

int FlagsRequest(CZELVariant& v, std::uint32_t flags) {
  v.Clear();
  return v.Set(ZELTag_Maintenance_SoftwareUpdateType, sizeof flags, 1, &flags);
}

// The firmware record's three compared numbers.
int CompareFirmware(const ZELFirmwareVersion& a, const ZELFirmwareVersion& b) {
  const std::int32_t x[3] = {a.year, a.month, a.day};
  const std::int32_t y[3] = {b.year, b.month, b.day};
  for (int i = 0; i < 3; ++i)
    if (x[i] != y[i]) return x[i] > y[i] ? 1 : -1;
  return 0;
}

std::string FirmwareName(const ZELFirmwareVersion& f) {
  return std::string(f.text, strnlen(f.text, sizeof f.text));
}

struct Versions {
  SZELSystemVersionInfo whole{};
  SZELSystemVersionInfo controller{};
  ZELFirmwareVersion firmware{};
};

int ReadVersions(const std::u16string& path, Versions* out, bool firmware) {
  CZELVersionFile file;
  int rc = file.Open(path.c_str());
  if (rc == ZELERROR_NO_ERROR) rc = file.GetWholeSystemVersion(out->whole);
  if (rc == ZELERROR_NO_ERROR) rc = file.GetControllerSystemVersion(out->controller);
  if (rc == ZELERROR_NO_ERROR && firmware) rc = file.GetFirmwareVersion(out->firmware);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  return ZELERROR_NO_ERROR;
}

}  // namespace

int CZELClientPrinterMaintenance::ExecuteSoftwareUpdateNecessity(const ZELClientNotifyFunction& completion,
                                                                 CZELVariant* result) {
  ZEL_TRACE_IN("CZELClientPrinterMaintenance::ExecuteSoftwareUpdateNecessity");
  return RunLocal(completion, result, [&](std::unique_lock<std::mutex>& held) -> int {
    if (!result) return Fail("io_maintenanceInfo != NULL", ZELERROR_PARAMETER);
    result->Clear();
    std::uint32_t flags = 0;
    std::u16string archive;
    int rc = DataPath(kDataArchivedUpdate, &archive);
    if (rc != ZELERROR_NO_ERROR) return rc;
    std::error_code ec;
    if (std::filesystem::exists(PathFromU16(archive), ec)) {
      CZELVariant status;
      rc = status.SetTag(ZELTag_FirmwareVersion);
      if (rc == ZELERROR_NO_ERROR) rc = StatusCore_GetStatusByTag(printer_, &status);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
      if (VariantDataBytes(status) < sizeof(ZELFirmwareVersion)) return Fail("pstFirmwareVersion != NULL", ZELERROR_BAD_FRAME);
      ZELFirmwareVersion printer{};
      std::memcpy(&printer, status.GetData(), sizeof printer);

      CZELVariant reply;
      rc = Exchange(held, kOrderGetVersionFile, nullptr, &reply);
      if (rc != ZELERROR_NO_ERROR) return rc;
      std::u16string received;
      rc = ReceivedFile(reply, &received);
      if (rc != ZELERROR_NO_ERROR) return Fail("pReply->GetTag() == ZELTag_Maintenance_ResultFile", rc);
      Versions server;
      rc = ReadVersions(received, &server, false);
      std::filesystem::remove(PathFromU16(received), ec);
      if (rc != ZELERROR_NO_ERROR) return rc;

      std::u16string soft;
      rc = DataPath(kDataSoftVersion, &soft);
      if (rc != ZELERROR_NO_ERROR) return rc;
      Versions package;
      rc = ReadVersions(soft, &package, true);
      if (rc != ZELERROR_NO_ERROR) return rc;

      const char* where = "CZELClientPrinterMaintenance::ExecuteSoftwareUpdateNecessity";
      const int whole = CompareSystemVersion(package.whole, server.whole);
      if (whole != 0) {
        ZEL_TRACE_MSG(where, "Update system software %d.%d.%d to %d.%d.%d ", server.whole.nMajor, server.whole.nMinor,
                      server.whole.nRevision, package.whole.nMajor, package.whole.nMinor, package.whole.nRevision);
        if (whole < 0) flags |= kUpdateOlder;
        if (CompareSystemVersion(package.controller, server.controller) != 0) {
          flags |= kUpdateController;
          ZEL_TRACE_MSG(where, "Update controller PC software %d.%d.%d to %d.%d.%d ", server.controller.nMajor,
                        server.controller.nMinor, server.controller.nRevision, package.controller.nMajor,
                        package.controller.nMinor, package.controller.nRevision);
        }
        if (CompareFirmware(package.firmware, printer) != 0) {
          flags |= kUpdateFirmware;
          ZEL_TRACE_MSG(where, "Update firmware %s to %s", FirmwareName(printer).c_str(),
                        FirmwareName(package.firmware).c_str());
        }
      } else {
        const int firmware = CompareFirmware(package.firmware, printer);
        if (firmware != 0) {
          flags |= kUpdateFirmware;
          ZEL_TRACE_MSG(where, "Update firmware %s to %s", FirmwareName(printer).c_str(),
                        FirmwareName(package.firmware).c_str());
          if (firmware < 0) flags |= kUpdateOlder;
        }
      }
    }
    rc = result->Set(ZELTag_Maintenance_SoftwareUpdateType, sizeof flags, 1, &flags);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    return ZELERROR_NO_ERROR;
  });
}

int CZELClientPrinterMaintenance::ExecutePrintServerUpdate(const ZELClientNotifyFunction& completion,
                                                           CZELVariant* request) {
  ZEL_TRACE_IN("CZELClientPrinterMaintenance::ExecutePrintServerUpdate");
  return RunLocal(completion, request, [&](std::unique_lock<std::mutex>& held) -> int {
    if (!request || request->GetTag() != ZELTag_Maintenance_SoftwareUpdateType || VariantDataBytes(*request) < 4)
      return Fail("pMainteInfo->GetTag() == ZELTag_Maintenance_SoftwareUpdateType", ZELERROR_BAD_FRAME);
    std::uint32_t flags = 0;
    std::memcpy(&flags, request->GetData(), sizeof flags);
    request->Clear();
    if (flags == 0) return ZELERROR_NO_ERROR;
    CZELVariant internal;
    int rc = SendUpdateFiles(held, &internal);
    if (rc != ZELERROR_NO_ERROR) return rc;
    internal.Clear();
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::ExecutePrintServerUpdate", "Start soft update %x ", flags);
    if (flags & kUpdateController) {
      rc = PrintServerSoftwareUpdate(held, &internal, flags);
      if (rc != ZELERROR_NO_ERROR) return rc;
      internal.Clear();
    }
    if (flags & kUpdateFirmware) {
      rc = PrinterFirmwareUpdate(held, flags, &internal);
      if (rc != ZELERROR_NO_ERROR) return rc;
      internal.Clear();
    }
    if (stopping_) return Fail("!m_bStopping", ZELERROR_STATE);
    rc = SendMaintenanceOrder(kOrderRecordVersion, nullptr);
    if (rc != ZELERROR_NO_ERROR) {
      ZEL_TRACE_MSG("CZELClientPrinterMaintenance::ExecutePrintServerUpdate", "UpdateRegistryVersion error %d", rc);
    } else {
      rc = WaitCompletion(held, &internal);
      if (rc != ZELERROR_NO_ERROR)
        ZEL_TRACE_MSG("CZELClientPrinterMaintenance::ExecutePrintServerUpdate", "UpdateRegistryVersionReply error %d",
                      rc);
    }
    return ZELERROR_NO_ERROR;
  });
}

int CZELClientPrinterMaintenance::SendUpdateFiles(std::unique_lock<std::mutex>& held, CZELVariant* result) {
  for (const auto& [order, data] : {std::pair{kOrderReceiveArchive, kDataArchivedUpdate},
                                    std::pair{kOrderReceiveSoftVersion, kDataSoftVersion}}) {
    std::u16string path;
    int rc = DataPath(data, &path);
    if (rc != ZELERROR_NO_ERROR) return rc;
    CZELVariant request;
    rc = FileRequest(request, path);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    rc = Exchange(held, order, &request, result);
    if (rc != ZELERROR_NO_ERROR) return rc;
    result->Clear();
  }
  return ZELERROR_NO_ERROR;
}

int CZELClientPrinterMaintenance::PrintServerSoftwareUpdate(std::unique_lock<std::mutex>& held, CZELVariant* result,
                                                            std::uint32_t flags) {
  const char* where = "CZELClientPrinterMaintenance::PrintServerSoftwareUpdate";
  CZELVariant request;
  int rc = FlagsRequest(request, flags);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  rc = Exchange(held, kOrderSoftwareUpdate, &request, result);
  if (rc != ZELERROR_NO_ERROR) return rc;
  const ZELComClientRecord sender{StatusCore_GetLocalIP(printer_)};
  ZELComTargetInfo target{};
  rc = GetTargetInfo(&target, printer_);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  ZELSessionLink link = GetSessionComClient();
  if (!link.client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
  if (!Pause(kRestartWait)) return Fail("!m_bStopping", ZELERROR_STATE);
  ZEL_TRACE_MSG(where, "Waiting server soft update ");
  for (int probe = 0; probe < kProbes; ++probe) {
    if (!Pause(kProbeInterval)) return Fail("!m_bStopping", ZELERROR_STATE);
    // The restarted print server's answer; the lock is not kept here.
    rc = link.client->ZELCom_CILock(&target, &sender, printer_, ZELLockType_Checkup);
    if (rc == ZELERROR_NO_ERROR) return ZELERROR_NO_ERROR;
    if (!NotBackYet(rc)) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  }
  ZEL_TRACE_MSG(where, "Server soft update timeout %d ", rc);
  return rc;
}

int CZELClientPrinterMaintenance::PrinterFirmwareUpdate(std::unique_lock<std::mutex>& held, std::uint32_t flags,
                                                        CZELVariant* result) {
  const bool polled = StatusCore_IsMonitoring(printer_) == 1;
  int rc = ZELERROR_NO_ERROR;
  if (!polled) rc = StatusCore_SetPolling(printer_, true);
  CZELVariant request;
  if (rc == ZELERROR_NO_ERROR) rc = FlagsRequest(request, flags);
  if (rc == ZELERROR_NO_ERROR) rc = Exchange(held, kOrderFirmwareUpdate, &request, result);
  if (!polled) StatusCore_SetPolling(printer_, false);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", ZELERROR_FIRMWARE_UPDATE);
  return ZELERROR_NO_ERROR;
}
