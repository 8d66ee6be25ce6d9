// Control PCs on the network and the printers behind them, the wake-up of
// a sleeping control PC and its clock: operations of the maintenance
// manager on its communication client, found list and search mutex.
#include <arpa/inet.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/adapter_info.h"
#include "common/errors.h"
#include "common/file_utility.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "station/client_maintenance_manager.h"
#include "station/order_replies.h"
#include "station/station_clock.h"
#include "station/status_bytes.h"
#include "station/status_core.h"

using namespace zel;

namespace {

using statusbytes::WordAt;

// IP addresses are held in host byte order, the first octet in the highest byte.
constexpr std::uint32_t kDiscoveryGroup = 0xEF802000u;  // 239.128.32.0
constexpr std::uint32_t kBroadcast = 0xFFFFFFFFu;
constexpr int kDataPrinterInfo = 2;
constexpr int kStatusRecordSize = 2992;
// A creation record is the 2992 bytes of a printer status followed by 8 more, the first four of
// which take the local address. The printer info lies inside the status part, from 2072 up to
// 2680.
constexpr int kCreationRecordSize = 3000;
constexpr int kPrinterInfoSize = 608;
constexpr std::size_t kPrinterInfoAt = 2072;
constexpr std::size_t kLocalAddressAt = 2992;
constexpr std::uint32_t kStatusVersion = 0x40000;
// The eight IDs of 4 bytes fill a control PC record from 140 to its end at 172. The port name
// before them runs from 12 for 64 characters of 2 bytes, exactly up to 140, so neither can grow
// without moving the other.
constexpr std::size_t kPrinterIdsAt = 140;
constexpr int kPrinterIds = 8;
constexpr std::size_t kPortNameAt = 12;
constexpr int kPortNameChars = 64;
constexpr int kWakeRounds = 13;
constexpr auto kWakeInterval = std::chrono::seconds(20);
constexpr int kPrinterNameSize = 128;

// Traces the condition that did not hold and hands the code back, so a check and its return fit on
// one line.
int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

using session::IsNetworkError;

}  // namespace

// Claims the single search and drops the results of the previous one. It does not wait: it also
// answers false when another thread merely holds the mutex at that moment. The flag, not the
// mutex, keeps the claim after the return.
bool CZELClientMaintenanceManager::MarkSearch() {
  std::unique_lock lk(search_mutex_, std::try_to_lock);
  if (!lk.owns_lock() || search_busy_) return false;
  search_busy_ = true;
  found_.clear();
  return true;
}

void CZELClientMaintenanceManager::UnmarkSearch() {
  std::lock_guard lk(search_mutex_);
  search_busy_ = false;
}

// True when the whole duration went by, false when the release of the manager cut it short.
// Callers give up on false.
bool CZELClientMaintenanceManager::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lk(stop_mutex_);
  return !StationClock().WaitFor(stop_cv_, lk, duration, [&] { return releasing_; });
}

// Runs in stages: find the control PCs, fetch a creation record for each of their printers, let
// the status core create these, then return the printer info of those that the status core lists.
// Finding no printer is a success with an empty out.
int CZELClientMaintenanceManager::SearchNewPrinter(std::int32_t seconds, CZELVariant* out) {
  ZEL_TRACE_IN("CZELClientMaintenanceManager::SearchNewPrinter");
  return ZelGuard([&]() -> int {
    bool separate = false;
    // If the question itself fails, the station is treated as having no separate control PC and
    // the local file is read instead.
    if (ZELUtilHasControlPC(separate) != ZELERROR_NO_ERROR) separate = false;
    auto control_pcs = std::make_unique<CZELVariant>();
    int rc = separate ? SearchCtrlPC(control_pcs.get(), seconds) : ReadLocalCtrlPCInfo(control_pcs.get());
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    auto searched = std::make_unique<CZELVariant>();
    rc = GetNewPrinterInfo(control_pcs.get(), searched.get());
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    rc = StatusCore_CreatePrinters(searched.get());
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    auto unsaved = std::make_unique<CZELVariant>();
    rc = StatusCore_GetPrinters(3, 0, unsaved.get());
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    if (!out) return Fail("out_pVariant != NULL", ZELERROR_PARAMETER);
    out->Clear();
    const auto* listed = static_cast<const std::uint8_t*>(unsaved->GetData());
    const auto* created = static_cast<const std::uint8_t*>(searched->GetData());
    const std::size_t listed_count = listed ? static_cast<std::size_t>(unsaved->GetDataCount()) : 0;
    const std::size_t listed_size = static_cast<std::size_t>(unsaved->GetDataSize());
    const std::size_t created_count = VariantDataBytes(*searched) / kCreationRecordSize;
    // Joins the two lists by printer ID, the first word of a listed element and of the printer
    // info at 2072. An element shorter than 4 bytes could not hold an ID, so the loop is then
    // skipped.
    for (std::size_t i = 0; i < listed_count && listed_size >= 4; ++i) {
      const std::uint32_t id = WordAt(listed, i * listed_size);
      for (std::size_t j = 0; j < created_count; ++j) {
        const std::uint8_t* record = created + j * kCreationRecordSize;
        if (WordAt(record, kPrinterInfoAt) != id) continue;
        rc = out->Add(ZELTag_PrinterStatus_PrinterInfo, kPrinterInfoSize, 1, record + kPrinterInfoAt);
        if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
        // The first matching record wins, so a printer reported by two control PCs is added once
        // for its listed element.
        break;
      }
    }
    return ZELERROR_NO_ERROR;
  });
}

// Sends one discovery request to the group address and blocks the calling thread for the given
// seconds while replies gather in found_. The wait is not shortened when a reply arrives.
int CZELClientMaintenanceManager::SearchCtrlPC(CZELVariant* out, std::int32_t seconds) {
  ZEL_TRACE_IN("CZELClientMaintenanceManager::SearchCtrlPC");
  return ZelGuard([&]() -> int {
    if (seconds < 1) return Fail("0 < in_nWaitSec", ZELERROR_PARAMETER);
    // The search stays marked for its whole wait, while the found list is
    // open to the replies.
    if (!MarkSearch()) return Fail("searchLock.owns_lock()", ZELERROR_SEARCH_BUSY);
    // Ends the search on every way out, exceptions included. It is created only after MarkSearch
    // succeeded, so a refused call cannot end the search of another. UnmarkSearch takes
    // search_mutex_, so the lock further down must be declared later and thus be released first;
    // the other order would block this thread on itself.
    struct Unmark {
      CZELClientMaintenanceManager* self;
      ~Unmark() { self->UnmarkSearch(); }
    } unmark{this};
    IZELComClient* client = GetComClient();
    if (!client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
    const ZELComTargetInfo target{kDiscoveryGroup, {}, {}};
    const ZELComClientRecord sender{ZELUtilGetLocalIPAddress()};
    ZEL_TRACE_MSG("CZELClientMaintenanceManager::SearchCtrlPC", "search CtrlPC start");
    int rc = client->ZELCom_CIDiscoveryServer(&target, &sender);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    const bool whole = Pause(std::chrono::seconds(seconds));
    ZEL_TRACE_MSG("CZELClientMaintenanceManager::SearchCtrlPC", "search CtrlPC end");
    if (!whole) return Fail("!m_bReleasing", ZELERROR_STATE);
    if (!out) return Fail("out_pVariant != NULL", ZELERROR_PARAMETER);
    std::lock_guard lk(search_mutex_);
    out->Clear();
    // No answer within the time is a success with an empty container.
    if (found_.empty()) return ZELERROR_NO_ERROR;
    // Room for all records at once, in bytes: 3 control PCs need 3 * 172 = 516.
    rc = out->Reserve(static_cast<int>(found_.size()) * kZELControlPcInfoSize, 0);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    for (const auto& info : found_) {
      rc = out->Add(ZELTag_PrinterStatus_ControlPC, kZELControlPcInfoSize, 1, info.data());
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    }
    return ZELERROR_NO_ERROR;
  });
}

// Builds from the local INI file the same 172-byte record that a network search yields, so
// GetNewPrinterInfo handles both alike. It describes one control PC with at most one printer.
int CZELClientMaintenanceManager::ReadLocalCtrlPCInfo(CZELVariant* out) {
  return ZelGuard([&]() -> int {
    char16_t folder[kZELPathChars] = {};
    int rc = ZELUtilGetAppDataPath(kDataPrinterInfo, folder);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    const std::u16string path = std::u16string(folder, U16Len(folder)) + u"/ZELPrinterInfo.ini";
    std::error_code ec;
    // The error_code form does not throw: a path that cannot be examined counts as missing too,
    // and a missing file is a success with no record.
    if (!std::filesystem::exists(PathFromU16(path), ec)) {
      if (!out) return Fail("out_pVariant != NULL", ZELERROR_PARAMETER);
      out->Clear();
      return ZELERROR_NO_ERROR;
    }
    // The zeros matter: only the first ID slot is filled below, and the zero in the second one
    // ends the ID list for the reader.
    std::uint8_t record[kZELControlPcInfoSize] = {};
    CZELFileUtility file(path.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    int id = 0;
    rc = file.GetInt(u"Printer", u"PrinterID", 0, id);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    std::memcpy(record + kPrinterIdsAt, &id, 4);
    char16_t port[kPortNameChars + 1] = {};
    rc = file.GetString(u"Printer", u"USBPort", u"", port, kPortNameChars);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    // At most 63 characters are copied, 126 bytes from 12 to 138, so the last character of the
    // field stays zero and ends the name.
    std::memcpy(record + kPortNameAt, port, U16Len(port, kPortNameChars - 1) * sizeof(char16_t));
    bool has_control_pc = false;
    rc = file.GetBool(u"Printer", u"HasControlPC", false, has_control_pc);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    record[10] = has_control_pc ? 1 : 0;
    char16_t address[17] = {};
    rc = file.GetString(u"Printer", u"IPAddress", u"", address, 16);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    const std::string text = ToUtf8(std::u16string_view(address, U16Len(address, 16)));
    in_addr parsed{};
    // An absent or malformed address becomes 0 and does not fail the read. ntohl brings the parsed
    // address into the byte order of the other records.
    const std::uint32_t ip = inet_pton(AF_INET, text.c_str(), &parsed) == 1 ? ntohl(parsed.s_addr) : 0;
    std::memcpy(record, &ip, 4);
    for (int i = 0; i < 6; ++i) {
      const std::u16string key = u"MACAddress" + ToUtf16(std::to_string(i));
      // The byte already in the record, still 0, serves as the default for a missing key. The keys
      // MACAddress0 to MACAddress5 fill bytes 4 to 9, just before the flag at 10.
      int value = record[4 + i];
      rc = file.GetInt(u"Printer", key.c_str(), value, value);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
      record[4 + i] = static_cast<std::uint8_t>(value);
    }
    if (!out) return Fail("out_pVariant != NULL", ZELERROR_PARAMETER);
    out->Clear();
    return out->Set(ZELTag_PrinterStatus_ControlPC, kZELControlPcInfoSize, 1, record);
  });
}

// Asks each control PC for the status of each printer it names. A control PC or printer that fails
// is traced and passed over, so success may come with fewer records than printers, or none. The
// two containers must differ, because out is cleared before the records are read.
int CZELClientMaintenanceManager::GetNewPrinterInfo(CZELVariant* control_pcs, CZELVariant* out) {
  ZEL_TRACE_IN("CZELClientMaintenanceManager::GetNewPrinterInfo");
  return ZelGuard([&]() -> int {
    if (out) out->Clear();
    if (!control_pcs || VariantDataBytes(*control_pcs) < static_cast<std::size_t>(kZELControlPcInfoSize))
      return ZELERROR_NO_ERROR;
    const auto* records = static_cast<const std::uint8_t*>(control_pcs->GetData());
    const std::size_t count = VariantDataBytes(*control_pcs) / kZELControlPcInfoSize;
    int printers = 0;
    for (std::size_t i = 0; i < count; ++i)
      for (int p = 0; p < kPrinterIds; ++p) {
        // A zero ends the ID list, here and in the request loop below: IDs 5, 7, 0, 9 count as two
        // printers.
        if (WordAt(records + i * kZELControlPcInfoSize, kPrinterIdsAt + 4 * p) == 0) break;
        ++printers;
      }
    if (printers == 0) return ZELERROR_NO_ERROR;
    if (!out) return Fail("out_pVariant != NULL", ZELERROR_PARAMETER);
    // An upper limit of 3000 bytes for each printer named; printers passed over later leave part
    // of it unused.
    int rc = out->Reserve(printers * kCreationRecordSize, 0);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    IZELComClient* client = GetComClient();
    if (!client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* record = records + i * kZELControlPcInfoSize;
      ZELComTargetInfo target{};
      target.nIP = WordAt(record, 0);
      std::memcpy(target.byMac, record + 4, 6);
      std::uint32_t local = 0;
      rc = GetReachableIP(target.nIP, &local);
      // local receives this station's address towards the control PC. Without one there is nothing
      // to put into the creation records, so all printers of this control PC are left out.
      if (rc != ZELERROR_NO_ERROR || local == 0) {
        TraceFormatW(512, L"GetReachableLocalIP error IP %x error %d", target.nIP, rc);
        continue;
      }
      const ZELComClientRecord requester{0};
      for (int p = 0; p < kPrinterIds; ++p) {
        const std::uint32_t printer = WordAt(record, kPrinterIdsAt + 4 * p);
        if (printer == 0) break;
        // Zeroed anew for each printer, so nothing of the previous one remains in the record.
        std::uint8_t creation[kCreationRecordSize] = {};
        rc = client->ZELCom_CIGetPrinterStatus(&target, &requester, printer, creation, 0);
        if (rc != ZELERROR_NO_ERROR) {
          TraceFormatW(512, L"GetNewPrinterInfo IP %x ID %d error %d", target.nIP, static_cast<int>(printer), rc);
          continue;
        }
        // A status whose first word is another version is left out silently, as the fixed offsets
        // used on these records belong to this version.
        if (WordAt(creation, 0) != kStatusVersion) continue;
        // Written behind the 2992 status bytes, so it overwrites nothing of the status.
        std::memcpy(creation + kLocalAddressAt, &local, 4);
        rc = out->Add(ZELTag_StatusModule_PrinterCreationInfo, kCreationRecordSize, 1, creation);
        if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
      }
    }
    static_assert(kStatusRecordSize + 8 == kCreationRecordSize);
    return ZELERROR_NO_ERROR;
  });
}

// Repeats the start request until the control PC itself answers an information request, for at
// most 13 rounds. It blocks the calling thread meanwhile.
int CZELClientMaintenanceManager::StartCtrlPC(const ZELComTargetInfo* target) {
  // The trace comes before the null check, hence its own test of target.
  TraceFormatW(512, L"Order to %x", target ? target->nIP : 0u);
  return ZelGuard([&]() -> int {
    if (!target) return Fail("in_pstTargetInfo != NULL", ZELERROR_PARAMETER);
    IZELComClient* client = GetComClient();
    if (!client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
    std::uint8_t name[kPrinterNameSize] = {};
    std::uint32_t printer = 0;
    // The printer ID belonging to the address is what the reachability check in the loop needs. An
    // address the status core cannot resolve ends the order before any request is sent.
    int rc = StatusCore_SearchPrinterID(target->nIP, name, &printer);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    // The start request goes to the broadcast address and keeps the MAC address of the one machine
    // meant. It is a copy because the information request still needs the real address in target.
    ZELComTargetInfo broadcast = *target;
    broadcast.nIP = kBroadcast;
    const std::uint8_t* mac = target->byMac;
    // A control PC that never answers is a time-out, not a success.
    int last = ZELERROR_COM_TIMEOUT;
    for (int round = 0; round < kWakeRounds; ++round) {
      TraceFormatW(512, L"Request to %02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
      rc = client->ZELCom_CIStartCtrlPC(&broadcast);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
      // Reachable alone does not end the wait; the control PC must also answer the information
      // request.
      if (StatusCore_IsReachable(printer) == 1) {
        std::uint8_t info[kZELControlPcInfoSize] = {};
        rc = client->ZELCom_CIGetCtrlPCInfo(target, info);
        if (rc == ZELERROR_NO_ERROR) {
          ZEL_TRACE_MSG("CZELClientMaintenanceManager::StartCtrlPC", "wakeup printerPC %x", target->nIP);
          return ZELERROR_NO_ERROR;
        }
        ZEL_TRACE_MSG("CZELClientMaintenanceManager::StartCtrlPC", "Waiting wakeup CtrlPC %x", target->nIP);
        // A network error is expected while the control PC is still starting, so it is noted and
        // the next round follows. Every other error ends the order at once.
        if (!IsNetworkError(rc)) return Fail("ZELC_IsNetworkError(errCode)", rc);
        last = rc;
      } else {
        ZEL_TRACE_MSG("CZELClientMaintenanceManager::StartCtrlPC", "Waiting wakeup CtrlPC %x", target->nIP);
      }
      // The pause follows the last round too, so a control PC that stays silent costs 13 * 20 =
      // 260 seconds of waiting. A release of the manager ends it early.
      if (!Pause(kWakeInterval)) return Fail("!m_bReleasing", ZELERROR_STATE);
    }
    // The time-out code, or the latest network error if the control PC became reachable but did
    // not answer properly.
    return last;
  });
}

// Hands the operation and the time pointer to the communication client unchanged and returns its
// result. The cast only changes the signedness of the 64-bit value, which the language allows for
// access through a pointer.
int CZELClientMaintenanceManager::CtrlPCTime(std::uint32_t control_pc, std::int32_t operation, std::int64_t* time) {
  TraceFormatW(512, L"Order to %x", control_pc);
  return ZelGuard([&]() -> int {
    const ZELComTargetInfo target{control_pc, {}, {}};
    IZELComClient* client = GetComClient();
    if (!client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
    return client->ZELCom_CICtrlPCTime(&target, static_cast<std::uint32_t>(operation),
                                       reinterpret_cast<std::uint64_t*>(time));
  });
}
