#include "station/client_maintenance_manager.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/adapter_info.h"
#include "common/error_ctrl_tbl.h"
#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/media_property.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "common/xml_access.h"
#include "maintenance/core/maintenance_xml.h"
#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "station/client_core_facade.h"
#include "station/client_help_common.h"
#include "station/client_notify_receiver.h"
#include "station/client_notify_selector.h"
#include "station/order_workers.h"
#include "station/printer_sessions.h"
#include "station/received_file_name.h"
#include "station/station_clock.h"
#include "station/station_settings.h"
#include "station/status_bytes.h"
#include "station/status_core.h"

using namespace zel;

namespace {

using statusbytes::WordAt;

constexpr std::uint32_t kModuleMaintenanceApp = 12;
constexpr int kDataMaintenanceSettings = 7;
constexpr std::uint32_t kLoopback = 0x7F000001u;
constexpr std::int32_t kEventNotificationFailed = 5002;
constexpr std::int32_t kLockCheckup = 0;
constexpr std::int32_t kLockMaintenance = 3;

// Universal requests of the print server.
constexpr std::int32_t kUniversalPrinterDataFile = 0x10000001;
constexpr std::int32_t kUniversalDebugLog = 0x10000002;
constexpr std::int32_t kUniversalStaticInfo = 0x10000014;
constexpr std::int32_t kUniversalSensorInfo = 0x20000001;
constexpr std::int32_t kUniversalTemperatureInfo = 0x20000002;
constexpr std::size_t kPrinterDataPathAt = 36;
constexpr std::size_t kPrinterDataPathChars = 512;
constexpr std::size_t kDebugLogPathAt = 32;
constexpr std::size_t kDebugLogPathChars = 1024;

constexpr std::size_t kResultPathBytes = 1024;
constexpr int kStaticInfoSize = 192;
constexpr int kStaticInfoOffset = 32;
constexpr int kStaticInfoReplySize = 160;
constexpr int kInitialInfoSize = 576;
constexpr int kMediaEntrySize = 56;

bool IsNetworkError(int code) { return (code <= ZELERROR_COM_NOT_REACHABLE && code >= -7004) || (code <= -7009 && code >= -7011); }

int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

CZELClientMaintenanceManager* Manager(void* context) { return static_cast<CZELClientMaintenanceManager*>(context); }

// A failed order's result: tag 7000 with the code.
int SetErrorResult(CZELVariant& v, std::int32_t code) {
  v.Clear();
  return v.Set(ZELTag_ErrorResult, sizeof code, 1, &code);
}

// Sets the text of the first element of the name, made under the root
// when missing.
int SetStringToXML(CXMLAccess& xml, const char16_t* key, const char16_t* value) {
  try {
    auto nodes = xml.GetElementsByTagName(key);
    if (!nodes) return Fail("io_pXMLAccessor != NULL && in_strKeyName != NULL && in_strValue != NULL", ZELERROR_PARAMETER);
    XmlNode node = nodes->empty() ? xml.CreateElement(key) : nodes->front();
    if (!node) return Fail("pElement != NULL", ZELERROR_BAD_FRAME);
    if (!xml.SetNodeValueText(node, value)) return Fail("bResult", ZELERROR_SYSTEM);
    return ZELERROR_NO_ERROR;
  } catch (...) {
    ZEL_TRACE_WORD("SetStringToXML():Fatal error", "error");
    return ZELERROR_UNKNOWN;
  }
}

}  // namespace

CZELClientMaintenanceManager::CZELClientMaintenanceManager() = default;

CZELClientMaintenanceManager::~CZELClientMaintenanceManager() { Release(); }

IZELComClient* CZELClientMaintenanceManager::GetComClient() {
  try {
    std::lock_guard lk(com_mutex_);
    return com_client_;
  } catch (...) {
    return nullptr;
  }
}

CZELClientHelpCommon* CZELClientMaintenanceManager::GetHelp() {
  try {
    std::lock_guard lk(help_mutex_);
    if (!help_) help_ = std::make_unique<CZELClientHelpCommon>();
    return help_.get();
  } catch (...) {
    return nullptr;
  }
}

int CZELClientMaintenanceManager::Init() {
  ZEL_TRACE_IN("CZELClientMaintenanceManager::Init");
  return ZelGuard([&]() -> int {
    char16_t folder[kZELPathChars] = {};
    int rc = ZELUtilGetTemporaryFolder(folder, true);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    receive_folder_ = folder;
    {
      std::lock_guard lk(stop_mutex_);
      releasing_ = false;
    }

    PrinterMaintenances().Clear();
    UniversalOrders().Clear();

    {
      std::lock_guard lk(com_mutex_);
      rc = link_peer_.Load();
      if (rc != ZELERROR_NO_ERROR) return rc;
      if (!com_client_) {
        com_client_ = link_peer_.Create();
        if (!com_client_) return Fail("m_pComClient != NULL", ZELERROR_MEMORY);
      }
      link_table_ = ComClientHandlerTable{};
      ComClientHandlerTable owner{};
      owner.NotifyMaintenance = &NotifyCompleteMaintenance;
      owner.NotifyDiscoveryServer = &NotifyDiscoveryServerReply;
      owner.UserRequest = &NotifyUniversalRequest;
      owner.pContext = this;
      receiver_.reset();
      receiver_ = std::make_unique<CZELClientNotifyReceiver>();
      rc = receiver_->Init(&owner);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
      rc = receiver_->GetComHandlerTable(&link_table_);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
      rc = com_client_->ZELCom_CIInitialize(&link_table_, receive_folder_.c_str());
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    }

    const ZELClientEventFunction observer = [this](std::uint32_t printer, std::uint8_t on, const void* event,
                                                   const void*) {
      return ReceiveNotifyEventOccured(printer, on != 0, static_cast<const CZELVariant*>(event));
    };
    observing_ = true;
    for (std::int32_t mode : {ZELObserverMode_PS, ZELObserverMode_Normal}) {
      rc = CZELClientCoreFacade::GetInstance().AddBoostObserver(kZELClientIndexMaintenance, ZELClientNotifyType_Event,
                                                                 &observer, mode);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    }

    std::lock_guard media(media_mutex_);
    if (!media_) media_ = std::make_unique<CMediaProperty>(ZELSide_Operator, nullptr);
    return ZELERROR_NO_ERROR;
  });
}

void CZELClientMaintenanceManager::Release() {
  try {
    {
      std::lock_guard lk(stop_mutex_);
      releasing_ = true;
    }
    stop_cv_.notify_all();
  } catch (...) {
  }
  try {
    if (observing_) {
      observing_ = false;
      CZELClientCoreFacade::GetInstance().RemoveObserver(kZELClientIndexMaintenance, ZELClientNotifyType_Event,
                                                         ZELObserverMode_Normal);
    }
  } catch (...) {
  }
  try {
    // Awaited orders end and running local methods stop at their next
    // step; their workers are gone before the client is.
    PrinterMaintenances().ForEach([](CZELClientPrinterMaintenance& s) { s.Shutdown(); });
    WaitOrderWorkers();
    PrinterMaintenances().Clear();
    UniversalOrders().Clear();
  } catch (...) {
  }
  try {
    std::lock_guard lk(com_mutex_);
    if (com_client_ && link_peer_.CanDelete()) {
      com_client_->ZELCom_CIRelease();
      link_peer_.Delete(com_client_);
    }
    com_client_ = nullptr;
    receiver_.reset();
  } catch (...) {
  }
  try {
    std::lock_guard lk(help_mutex_);
    help_.reset();
  } catch (...) {
  }
  try {
    std::lock_guard lk(com_mutex_);
    link_peer_.Free();
  } catch (...) {
  }
  try {
    std::lock_guard lk(media_mutex_);
    media_.reset();
  } catch (...) {
  }
}

int CZELClientMaintenanceManager::GetTargetInfo(ZELComTargetInfo* out, std::uint32_t printer) {
  return ::GetTargetInfo(out, printer);
}

int CZELClientMaintenanceManager::Address(std::uint32_t printer, ZELComTargetInfo* target, ZELComClientRecord* sender,
                                          IZELComClient** client) {
  *sender = ZELComClientRecord{StatusCore_GetLocalIP(printer)};
  const int rc = GetTargetInfo(target, printer);
  if (rc != ZELERROR_NO_ERROR) return rc;
  *client = GetComClient();
  if (!*client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
  return ZELERROR_NO_ERROR;
}

int CZELClientMaintenanceManager::ReplyEvent(CZELVariant* reply, std::uint32_t printer) {
  return ZelGuard([&]() -> int {
    if (!reply) return Fail("in_relpyInfo != NULL", ZELERROR_PARAMETER);
    if (reply->GetTag() != ZELTag_Event_EventReply) return Fail("eTag == ZELTag_Event_EventReply", ZELERROR_PARAMETER);
    if (!reply->GetData() || VariantDataBytes(*reply) < sizeof(ZELEventReplyInfo))
      return Fail("pstReplyInfo != NULL", ZELERROR_PARAMETER);
    ZELEventReplyInfo info{};
    std::memcpy(&info, reply->GetData(), sizeof info);
    TraceFormatW(512, L"ID %d, button %d", info.nEventID, info.nButton);

    if (info.nButton == ZELReplyButton_Help) {
      CZELClientHelpCommon* help = GetHelp();
      if (!help) return Fail("pHelp != NULL", ZELERROR_MEMORY);
      return help->ShowHelp(info.nEventID);
    }
    const bool maintenance =
        info.nButton == ZELReplyButton_Maintenance || info.nButton == ZELReplyButton_MaintenanceFixed;
    int rc = SendReply(printer, info);
    // An event answered meanwhile takes no answer (the print server refuses
    // it); the maintenance buttons still open the application.
    constexpr int kEventNoLongerHeld = -1008;
    if (rc != ZELERROR_NO_ERROR && !(maintenance && rc == kEventNoLongerHeld)) return rc;
    if (maintenance) {
      auto session = PrinterMaintenances().Get(printer);
      for (int i = 0; i < 10 && session->IsLockHeld(kLockCheckup); ++i)
        StationClock().Sleep(std::chrono::milliseconds(500));
      const bool fixed = info.nButton == ZELReplyButton_Maintenance;
      return OpenMaintenanceApp(fixed ? u"0311" : u"0312", fixed, printer);
    }
    return ZELERROR_NO_ERROR;
  });
}

int CZELClientMaintenanceManager::SendReply(std::uint32_t printer, const ZELEventReplyInfo& reply) {
  CZELErrorCtrlTbl* table = CZELErrorCtrlTbl::GetInstance();
  if (!table) return Fail("pErrorTable != NULL", ZELERROR_NO_OBJECT);
  SZELErrorControlInfo entry{};
  int rc = table->Get(reply.nEventID, entry);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  if (entry.bReplyNotice) {
    rc = SendReplyEvent(printer, &reply);
    if (reply.nEventID == kEventNotificationFailed) {
      if (!(IsNetworkError(rc) || rc == ZELERROR_NO_ERROR))
        return Fail("ZELC_IsNetworkError(errCode) || (errCode == ZELERROR_NO_ERROR)", rc);
    } else if (rc != ZELERROR_NO_ERROR) {
      return Fail("errCode == ZELERROR_NO_ERROR", rc);
    }
  }
  std::uint8_t notice[kZELEventNoticeSize] = {};
  std::memcpy(notice, &reply.nEventID, 4);
  std::memcpy(notice + 16, &reply.nValue1, 4);
  std::memcpy(notice + 20, &reply.nValue2, 4);
  rc = StatusCore_NotifyStatus(printer, ZELTag_StatusModule_EventNotification, kZELEventNoticeSize, 1, notice);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  return ZELERROR_NO_ERROR;
}

int CZELClientMaintenanceManager::SendReplyEvent(std::uint32_t printer, const ZELEventReplyInfo* reply) {
  TraceFormatW(512, L"Reply to %d, type %d", static_cast<int>(printer), reply ? reply->nEventID : 0);
  if (!reply) return Fail("in_pstReplyInfo != NULL", ZELERROR_PARAMETER);
  ZELComTargetInfo target{};
  ZELComClientRecord sender{};
  IZELComClient* client = nullptr;
  const int rc = Address(printer, &target, &sender, &client);
  if (rc != ZELERROR_NO_ERROR) return rc;
  return client->ZELCom_CIReplyEvent(&target, &sender, printer, reinterpret_cast<const std::uint8_t*>(reply));
}

int CZELClientMaintenanceManager::OpenMaintenanceApp(const char16_t* item, bool fixed, std::uint32_t printer) {
  return ZelGuard([&]() -> int {
    char16_t path[kZELPathChars] = {};
    int rc = ZELUtilGetAppDataPath(kDataMaintenanceSettings, path);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    // The maintenance programs write this file too: the change is made under
    // their lock and saved by atomic replacement, so no program loses a key.
    std::string level_name;
    rc = UpdateXmlSettings(path, [&](CMaintenanceXmlDocument& xml) -> int {
      auto levels = xml.GetElementsByTagName(u"UserLevel");
      if (!levels) return Fail("pNodeList != NULL", ZELERROR_BAD_FRAME);
      std::int32_t level = 1;
      if (!levels->empty()) {
        const std::u16string text = xml.GetNodeValueText(levels->front());
        if (text.empty()) return Fail("!strUserLevel.empty()", ZELERROR_READ_FILE);
        if (!ReadSettingNumber(text, level)) return Fail("!strUserLevel.empty()", ZELERROR_READ_FILE);
      }
      const char16_t* key = nullptr;
      switch (level) {
        case 1: key = u"TreeItemName_OP"; level_name = "operator"; break;
        case 2: key = u"TreeItemName_AD"; level_name = "administrator"; break;
        case 92: key = u"TreeItemName_AD"; level_name = HiddenLevelName(92); break;
        case 3: key = u"TreeItemName_SS"; level_name = "service"; break;
        case 93: key = u"TreeItemName_SS"; level_name = HiddenLevelName(93); break;
        default: return Fail("eUserLevel", ZELERROR_PARAMETER);
      }
      int code = SetStringToXML(xml, key, item);
      if (code == ZELERROR_NO_ERROR) code = SetStringToXML(xml, u"ForcedSwitching", u"1");
      if (code == ZELERROR_NO_ERROR && fixed) code = SetStringToXML(xml, u"FixedFunction", u"1");
      return code;
    });
    if (rc == ZELERROR_SYSTEM) return Fail("bResult", rc);
    if (rc != ZELERROR_NO_ERROR) return rc;

    char16_t app[kZELPathChars] = {};
    rc = ZELUtilGetModulePath(ZELSide_Operator, kModuleMaintenanceApp, 1, app);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    std::vector<std::string> argv = {ToUtf8(app), "/f:setting", "/u:" + level_name};
    if (printer != 0) argv.push_back("/p:" + std::to_string(printer));
    StartDetachedProgram(argv);
    return ZELERROR_NO_ERROR;
  });
}

int CZELClientMaintenanceManager::CtrlPrintStatus(std::uint32_t printer, const char16_t* product_id, std::int32_t kind,
                                                  std::int32_t cancel_kind, const char16_t* text) {
  return ZelGuard([&]() -> int {
    const std::string id = product_id ? ToUtf8(std::u16string_view(product_id, U16Len(product_id, 64))) : "";
    ZEL_TRACE_MSG("CZELClientMaintenanceManager::CtrlPrintStatus", "Order to %d, product %s", static_cast<int>(printer),
                  id.c_str());
    ZELComTargetInfo target{};
    ZELComClientRecord sender{};
    IZELComClient* client = nullptr;
    const int rc = Address(printer, &target, &sender, &client);
    if (rc != ZELERROR_NO_ERROR) return rc;
    return client->ZELCom_CICtrlPrintingStatus(&target, &sender, printer, product_id, static_cast<std::uint32_t>(kind),
                                               static_cast<std::uint32_t>(cancel_kind), text);
  });
}

int CZELClientMaintenanceManager::PrinterRequest(std::uint32_t printer, std::int32_t type, CZELVariant* data) {
  return ZelGuard([&]() -> int {
    TraceFormatW(512, L"Order to %d, type %d", static_cast<int>(printer), type);
    ZELComTargetInfo target{};
    ZELComClientRecord sender{};
    IZELComClient* client = nullptr;
    const int rc = Address(printer, &target, &sender, &client);
    if (rc != ZELERROR_NO_ERROR) return rc;
    return client->ZELCom_CIPrinterRequest(&target, &sender, printer, static_cast<std::uint32_t>(type), data);
  });
}

int CZELClientMaintenanceManager::LockPrinter(std::uint32_t printer, std::int32_t lock_type, std::int32_t key) {
  return ZelGuard([&]() -> int {
    if (StatusCore_GetLocalIP(printer) == 0) {
      std::uint32_t control_pc = 0;
      int rc = StatusCore_GetCtrlPCIP(&control_pc, printer);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
      std::uint32_t local = 0;
      rc = GetReachableIP(control_pc, &local);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
      if (local == 0) return Fail("unLocalIP != 0", ZELERROR_COM_NOT_REACHABLE);
      rc = StatusCore_SetLocalIP(printer, local);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    }
    return PrinterMaintenances().Get(printer)->Lock(lock_type, key);
  });
}

int CZELClientMaintenanceManager::GetReachableIP(std::uint32_t control_pc, std::uint32_t* out) {
  return ZelGuard([&]() -> int {
    if (!out) return Fail("out_pLocalIP != NULL", ZELERROR_PARAMETER);
    *out = 0;
    IZELComClient* client = GetComClient();
    if (!client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
    const int link = client->ZELCom_CIGetReachableIP(control_pc, out);
    if (link == ZELERROR_NO_ERROR) return ZELERROR_NO_ERROR;
    TraceFormatW(512, L"ZELCom_CIGetReachableIP(), ServerIP %x, error %d", control_pc, link);
    *out = 0;
    const std::uint32_t address = ZELUtilGetLocalIPAddress();
    if (address == kLoopback) {
      *out = kLoopback;
      return link;
    }
    const int rc = IsReachableByUDP(control_pc, address, 2);
    if (rc == ZELERROR_NO_ERROR) {
      *out = address;
      return ZELERROR_NO_ERROR;
    }
    if (rc == ZELERROR_COM_TIMEOUT) return ZELERROR_NO_ERROR;
    return Fail("nErrCode == ZELERROR_COM_TIMEOUT", rc);
  });
}

int CZELClientMaintenanceManager::IsReachableByUDP(std::uint32_t control_pc, std::uint32_t sender,
                                                   std::int32_t seconds) {
  return ZelGuard([&]() -> int {
    IZELComClient* client = GetComClient();
    if (!client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
    ZEL_TRACE_MSG("CZELClientMaintenanceManager::IsReachableByUDP", "ServerIP %x ClientIP %x IsReachableByUDP start",
                  control_pc, sender);
    std::unique_lock search(search_mutex_, std::try_to_lock);
    if (!search.owns_lock() || search_busy_) return Fail("searchLock.owns_lock()", ZELERROR_SEARCH_BUSY);
    // Marked busy while the wait lets the replies in; cleared with the
    // mutex held again.
    search_busy_ = true;
    struct Unmark {
      bool& busy;
      ~Unmark() { busy = false; }
    } unmark{search_busy_};
    found_.clear();
    const std::uint64_t replies = reply_count_;
    const ZELComTargetInfo target{control_pc, {}, {}};
    const ZELComClientRecord record{sender};
    const int rc = client->ZELCom_CIDiscoveryServer(&target, &record);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    const bool signalled = StationClock().WaitFor(reply_cv_, search, std::chrono::seconds(seconds),
                                                  [&] { return reply_count_ != replies; });
    ZEL_TRACE_MSG("CZELClientMaintenanceManager::IsReachableByUDP", "IsReachableByUDP end");
    if (signalled)
      for (const auto& info : found_)
        if (info.size() >= 4 && WordAt(info.data(), 0) == control_pc) {
          ZEL_TRACE_MSG("CZELClientMaintenanceManager::IsReachableByUDP", "IsReachableByUDP successed %x end", sender);
          return ZELERROR_NO_ERROR;
        }
    return ZELERROR_COM_TIMEOUT;
  });
}

int CZELClientMaintenanceManager::CheckReachable(std::uint32_t printer) {
  return ZelGuard([&]() -> int {
    bool control_pc_flag = false;
    int rc = ZELUtilHasControlPC(control_pc_flag);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    // Only a PC with a separate control PC has one to reach.
    if (!control_pc_flag) return ZELERROR_NO_ERROR;
    std::uint32_t remote = 0;
    rc = StatusCore_GetCtrlPCIP(&remote, printer);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    if (remote == 0) return Fail("unRemoteIP != 0", ZELERROR_NO_OBJECT);
    const std::uint32_t local = StatusCore_GetLocalIP(printer);
    if (local == 0) return Fail("unLocalIP != 0", -4011);
    return IsReachableByUDP(remote, local, 1);
  });
}

int CZELClientMaintenanceManager::GetPrinterStaticInfo(std::uint32_t printer, CZELVariant* out) {
  return ZelGuard([&]() -> int {
    auto universal = UniversalOrders().Get(printer);
    CZELVariant info;
    int rc = universal->LoadPrinterStaticInfo(&info);
    if (rc == ZELERROR_BAD_FRAME) rc = universal->RefreshPrinterStaticInfo(&info);
    if (rc != ZELERROR_NO_ERROR) return Fail("nErrCode == ZELERROR_NO_ERROR", rc);
    if (!out) return Fail("out_pVariant != NULL", ZELERROR_PARAMETER);
    if (VariantDataBytes(info) < static_cast<std::size_t>(kStaticInfoSize))
      return Fail("NULL != pstStaticInfo", ZELERROR_UNKNOWN);
    return out->Set(ZELTag_PrinterStaticInfo, kStaticInfoReplySize, 1,
                    static_cast<const std::uint8_t*>(info.GetData()) + kStaticInfoOffset);
  });
}

int CZELClientMaintenanceManager::RefreshPrinterStaticInfo(std::uint32_t printer) {
  return ZelGuard([&] { return UniversalOrders().Get(printer)->RefreshPrinterStaticInfo(nullptr); });
}

int CZELClientMaintenanceManager::GetInitialInfo(std::uint32_t printer, CZELVariant* out) {
  return ZelGuard([&]() -> int {
    CZELVariant info;
    int rc = GetPrinterStaticInfo(printer, &info);
    if (rc != ZELERROR_NO_ERROR) return Fail("ZELERROR_NO_ERROR == nErrCode", rc);
    if (!info.GetData()) return Fail("NULL != pstInitialInfo", ZELERROR_UNKNOWN);
    std::uint8_t record[kInitialInfoSize] = {};
    {
      std::lock_guard lk(media_mutex_);
      if (!media_) return Fail("m_pMediaProperty != NULL", ZELERROR_NO_OBJECT);
      for (int i = 0; i < 8; ++i) {
        const auto media_id = static_cast<std::int32_t>(WordAt(info.GetData(), static_cast<std::size_t>(i) * 4));
        std::uint8_t* entry = record + i * kMediaEntrySize;
        if (media_id == -2) {
          std::memcpy(entry + 4, &media_id, 4);
          continue;
        }
        MediaPropertyInfo property{};
        rc = media_->GetMediaProperty(media_id, property);
        if (rc != ZELERROR_NO_ERROR) return Fail("ZELERROR_NO_ERROR == nErrCode", rc);
        std::memcpy(entry, &property, sizeof property);
      }
    }
    if (!out) return Fail("out_pVariant != NULL", ZELERROR_PARAMETER);
    return out->Set(ZELTag_PrinterInitialInfo, kInitialInfoSize, 1, record);
  });
}

int CZELClientMaintenanceManager::GetMediaProperty(std::int32_t media_id, MediaPropertyInfo* out) {
  return ZelGuard([&]() -> int {
    if (!out) return ZELERROR_PARAMETER;
    std::lock_guard lk(media_mutex_);
    if (!media_) return Fail("m_pMediaProperty != NULL", ZELERROR_NO_OBJECT);
    return media_->GetMediaProperty(media_id, *out);
  });
}

int CZELClientMaintenanceManager::OrderMaintenance(std::int32_t index, const ZELClientNotifyFunction& completion,
                                                   std::uint32_t printer, std::uint32_t maintenance_id,
                                                   CZELVariant* request) {
  return ZelGuard([&] { return PrinterMaintenances().Get(printer)->OrderMaintenance(index, completion, maintenance_id, request); });
}

int CZELClientMaintenanceManager::OrderUniversal(std::int32_t index, const ZELClientNotifyFunction& completion,
                                                 std::uint32_t printer, std::uint32_t order, CZELVariant* request) {
  return ZelGuard([&] { return UniversalOrders().Get(printer)->OrderUniversal(order, request, completion, index); });
}

int CZELClientMaintenanceManager::Unlock(std::uint32_t printer, std::int32_t lock_type, std::int32_t key) {
  return ZelGuard([&] { return PrinterMaintenances().Get(printer)->Unlock(lock_type, key); });
}

int CZELClientMaintenanceManager::Checkup(std::uint32_t printer, std::uint32_t kind, std::int32_t key) {
  return ZelGuard([&] { return PrinterMaintenances().Get(printer)->Checkup(kind, key); });
}

int CZELClientMaintenanceManager::SendProductData(std::uint32_t printer, std::int32_t key, std::int32_t source_kind,
                                                  const void* data) {
  return ZelGuard([&] { return PrinterMaintenances().Get(printer)->SendProductData(key, source_kind, data); });
}

int CZELClientMaintenanceManager::SendPrintData(std::uint32_t printer, const char16_t* product_id, std::int32_t kind,
                                                const void* page, std::int32_t value1, const char16_t* image,
                                                std::int32_t value2, std::int32_t key) {
  return ZelGuard([&] {
    return PrinterMaintenances().Get(printer)->SendPrintData(image, product_id, kind, page, value1, value2, key);
  });
}

void CZELClientMaintenanceManager::UnlockAllPrinters() {
  try {
    PrinterMaintenances().ForEach([](CZELClientPrinterMaintenance& s) { s.UnlockAll(); });
  } catch (...) {
  }
}

bool CZELClientMaintenanceManager::IsMaintenanceLockHeld(std::uint32_t printer) {
  try {
    auto session = PrinterMaintenances().Find(printer);
    return session && session->IsLockHeld(kLockMaintenance);
  } catch (...) {
    return false;
  }
}

int CZELClientMaintenanceManager::ReceiveNotifyEventOccured(std::uint32_t printer, bool on,
                                                            const CZELVariant* events) {
  return ZelGuard([&]() -> int {
    auto universal = UniversalOrders().Get(printer);
    const int rc = on ? universal->NotifyEventOn(events) : universal->NotifyEventOff(events);
    if (rc != ZELERROR_NO_ERROR)
      TraceFormatW(512, L"Universal ReceiveNotify Error:%d, in_printerID:%d in_bOnOff:%d", rc,
                   static_cast<int>(printer), on ? 1 : 0);
    auto session = PrinterMaintenances().Get(printer);
    return on ? session->OnPrinterStatusEvent(events) : session->CheckPrinterStatusEvent(events);
  });
}

bool CZELClientMaintenanceManager::ReceivedFilePath(const char16_t* sent, std::size_t chars,
                                                    std::u16string* out) const {
  return JoinReceivedFileName(receive_folder_, sent, chars, out);
}

int CZELClientMaintenanceManager::NotifyCompleteMaintenance(CZELVariant* completion, void* context) {
  ZEL_TRACE_IN("NotifyCompleteMaintenance");
  auto* self = Manager(context);
  if (!self) return Fail("pMaintenance != NULL", ZELERROR_NO_OBJECT);
  return ZelGuard([&] { return self->CompleteMaintenance(completion); });
}

int CZELClientMaintenanceManager::CompleteMaintenance(CZELVariant* completion) {
  CZELVariant result;
  ZELMaintenanceHeader header{};
  CZELMaintenanceParser parser;
  int rc = parser.ParseMaintenanceInfo(completion, &header, &result);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  if (header.result != ZELERROR_NO_ERROR) {
    rc = SetErrorResult(result, header.result);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  } else if (header.info_tag == ZELTag_Maintenance_ResultFile || header.info_tag == ZELTag_Maintenance_ResultFileEx) {
    // The control PC names a file that LinkPeer stored in the receive
    // folder; only its plain name is taken from the control PC.
    std::u16string joined;
    const std::size_t chars = VariantDataBytes(result) / sizeof(char16_t);
    std::vector<char16_t> sent(chars + 1, 0);
    if (chars) std::memcpy(sent.data(), result.GetData(), chars * sizeof(char16_t));
    if (!chars || !ReceivedFilePath(sent.data(), chars, &joined) || joined.size() >= kResultPathBytes / 2) {
      ZEL_TRACE_CHECK("IsPlainFileName(strFileName)", ZELERROR_PARAMETER);
      header.result = ZELERROR_PARAMETER;
      rc = SetErrorResult(result, ZELERROR_PARAMETER);
    } else {
      std::uint8_t field[kResultPathBytes] = {};
      std::memcpy(field, joined.data(), joined.size() * sizeof(char16_t));
      result.Clear();
      rc = result.Set(header.info_tag, sizeof field, 1, field);
    }
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  }
  return PrinterMaintenances().Get(static_cast<std::uint32_t>(header.printer_number))
      ->ReceiveCompleteMaintenance(header, &result);
}

int CZELClientMaintenanceManager::NotifyDiscoveryServerReply(const std::uint8_t* info, void* context) {
  auto* self = Manager(context);
  TraceFormatW(512, L"from IP %x, type %d", info ? WordAt(info, 0) : 0u, 0);
  if (!self) return Fail("pMaintenance != NULL", ZELERROR_NO_OBJECT);
  if (!info) return Fail("in_pstControlPCInfo != NULL", ZELERROR_PARAMETER);
  return ZelGuard([&]() -> int {
    std::lock_guard lk(self->search_mutex_);
    self->found_.emplace_back(info, info + kZELControlPcInfoSize);
    ++self->reply_count_;
    self->reply_cv_.notify_all();
    return ZELERROR_NO_ERROR;
  });
}

int CZELClientMaintenanceManager::NotifyUniversalRequest(std::uint32_t first, std::uint32_t version,
                                                         std::int32_t order, CZELVariant* request,
                                                         CZELVariant* reply, void* context) {
  auto* self = Manager(context);
  if (!self) return Fail("pMaintenance != NULL", ZELERROR_NO_OBJECT);
  return ZelGuard([&] { return self->UniversalRequest(first, version, order, request, reply); });
}

int CZELClientMaintenanceManager::UniversalRequest(std::uint32_t first, std::uint32_t version, std::int32_t order,
                                                   CZELVariant* request, CZELVariant* reply) {
  const void* data = request ? request->GetData() : nullptr;
  const std::size_t bytes = request ? VariantDataBytes(*request) : 0;
  auto clear_reply = [&](int rc) {
    if (rc == ZELERROR_NO_ERROR && reply) reply->Clear();
    return rc;
  };
  switch (order) {
    case kUniversalPrinterDataFile:
    case kUniversalDebugLog: {
      if (!data || bytes < 12) return Fail("pstHeaderInfo != NULL", ZELERROR_PARAMETER);
      const std::uint32_t printer = WordAt(data, 8);
      const std::size_t at = order == kUniversalPrinterDataFile ? kPrinterDataPathAt : kDebugLogPathAt;
      const std::size_t chars = order == kUniversalPrinterDataFile ? kPrinterDataPathChars : kDebugLogPathChars;
      auto universal = UniversalOrders().Get(printer);
      std::u16string joined;
      bool plain = bytes >= at + chars * sizeof(char16_t);
      if (plain) {
        std::vector<char16_t> sent(chars, 0);
        std::memcpy(sent.data(), static_cast<const std::uint8_t*>(data) + at, chars * sizeof(char16_t));
        plain = ReceivedFilePath(sent.data(), chars, &joined) && joined.size() < chars;
      }
      if (!plain) {
        // No path outside the receive folder is handed on: the order ends
        // as a failed order ends.
        ZEL_TRACE_CHECK("IsPlainFileName(strFileName)", ZELERROR_PARAMETER);
        CZELVariant failed;
        const int rc = SetErrorResult(failed, ZELERROR_PARAMETER);
        if (rc != ZELERROR_NO_ERROR) return Fail("ZELERROR_NO_ERROR == errCode", rc);
        return universal->ReceiveCompleteUniversal(first, version, order, &failed, reply);
      }
      auto work = std::make_unique<CZELVariant>(*request);
      if (!work->GetData()) return Fail("NULL != workRequest", ZELERROR_MEMORY);
      auto* field = static_cast<std::uint8_t*>(work->GetData()) + at;
      std::memset(field, 0, chars * sizeof(char16_t));
      std::memcpy(field, joined.data(), joined.size() * sizeof(char16_t));
      return clear_reply(universal->ReceiveCompleteUniversal(first, version, order, work.get(), reply));
    }
    case kUniversalStaticInfo: {
      if (!data || bytes < 12) return Fail("pstHeader != NULL", ZELERROR_PARAMETER);
      const std::uint32_t printer = WordAt(data, 8);
      return clear_reply(UniversalOrders().Get(printer)->ReceiveCompleteUniversal(first, version, order, request, reply));
    }
    case kUniversalSensorInfo:
    case kUniversalTemperatureInfo: {
      if (!data || bytes < 4)
        return Fail(order == kUniversalSensorInfo ? "pstSensorInfo != NULL" : "pstTemperInfo != NULL",
                    ZELERROR_PARAMETER);
      auto selector = CZELClientCoreFacade::GetInstance().GetSelector();
      if (!selector) return Fail("pSelector != NULL", ZELERROR_NO_OBJECT);
      return clear_reply(selector->Notify(ZELClientNotifyType_MaintenanceData, WordAt(data, 0), request));
    }
    default:
      return ZELERROR_NO_ERROR;
  }
}
