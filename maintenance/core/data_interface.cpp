#include "maintenance/core/data_interface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "common/common_strings.h"
#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "maintenance/core/data_interface_request.h"
#include "maintenance/core/maintenance_xml.h"
#include "platform/atomic_file.h"
#include "platform/file_stamp.h"
#include "platform/text.h"
#include "platform/private_profile.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "platform/user_locale.h"

using namespace zel;

namespace {

constexpr std::int32_t kRegionDefault = static_cast<std::int32_t>(0xFFFF0000u);
constexpr std::uint32_t kTagResult = 7000;
constexpr int kEventRecordSize = 48;
constexpr int kPaperSourceSize = 52;
constexpr std::int32_t kNotifyMaintenanceData = 4;
constexpr std::int32_t kNotifyEvent = 0;

std::u16string_view View(const char16_t* s) { return s ? std::u16string_view(s, U16Len(s)) : std::u16string_view(); }

std::int32_t IdOf(const std::uint8_t* record) {
  std::int32_t id;
  std::memcpy(&id, record, 4);
  return id;
}

std::u16string HexText(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return ToUtf16(text);
}

// Region code of the user's language identifier.
std::int32_t RegionOfLanguage(std::uint16_t language) {
  const unsigned primary = language & 0x3FF;
  const unsigned sub = language >> 10;
  switch (primary) {
    case 0x04: return sub == 2 || sub == 4 ? 0x90000 : 0x80000;
    case 0x07: return 0x30000;
    case 0x0A: return 0x60000;
    case 0x0C: return 0x40000;
    case 0x10: return 0x50000;
    case 0x11: return 0x20000;
    case 0x12: return 0xA0000;
    case 0x16: return 0x70000;
    case 0x1F: return 0xB0000;
    default: return 0x10000;
  }
}

// Replaces every occurrence of from by to, the search going on after it.
void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The resource file as parsed last: every text of the bridge is looked up
// in it. A read looks at the file's stamp first: a file that is as it was
// when it was parsed, and settled, is answered from the parse without a
// read; otherwise the file is read, and parsed again only when its bytes
// differ from those parsed last.
class ParsedResource {
 public:
  // Null when the file is missing or is no document with the root element.
  std::shared_ptr<CMaintenanceXmlDocument> Get(const char16_t* path) {
    const std::filesystem::path file = PathFromU16(View(path));
    FileStamp before;
    if (!StampOf(file, false, &before) || !before.present) return nullptr;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (xml_ && settled_ && file_ == file && stamp_ == before) return xml_;
    }
    std::string bytes;
    if (!ReadWholeFile(file, &bytes)) return nullptr;
    const bool settled = Settled(before);
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (xml_ && file_ == file && bytes_ == bytes) {
        stamp_ = before;
        settled_ = settled;
        return xml_;
      }
    }
    auto xml = std::make_shared<CMaintenanceXmlDocument>();
    if (!xml->LoadDocument(View(path))) return nullptr;
    const pugi::xml_document* doc = xml->Document();
    if (!doc || std::string_view(doc->document_element().name()) != "Root") return nullptr;
    // A file changed while it was parsed is not kept: its bytes may not be
    // the ones read.
    FileStamp after;
    if (!StampOf(file, false, &after) || !(after == before)) return xml;
    std::lock_guard<std::mutex> hold(mutex_);
    xml_ = xml;
    bytes_ = std::move(bytes);
    file_ = file;
    stamp_ = before;
    settled_ = settled;
    return xml;
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<CMaintenanceXmlDocument> xml_;
  std::string bytes_;
  std::filesystem::path file_;
  FileStamp stamp_;
  bool settled_ = false;
};

ParsedResource& Resource() {
  static auto* parsed = new ParsedResource;
  return *parsed;
}

// The text of Root/msg/Confirm/<key>/Caption in the region's language, else
// its "default" text; false, with out as it was, when the file or the key's
// caption is missing. Readers share the parse and do not change it.
bool CaptionText(const char16_t* path, const char16_t* key, std::int32_t region, std::u16string* out) {
  try {
    if (!path || !key) return false;
    const std::shared_ptr<CMaintenanceXmlDocument> xml = Resource().Get(path);
    if (!xml) return false;
    XmlNode node = xml->Document()->document_element();
    for (std::u16string_view level : {std::u16string_view(u"msg"), std::u16string_view(u"Confirm"), View(key),
                                      std::u16string_view(u"Caption")}) {
      node = xml->FindChildElement(node, level);
      if (!node) return false;
    }
    std::u16string text = GetChildText(node, RegionElementName(region), 0);
    if (text.empty()) text = GetChildText(node, u"default", 0);
    *out = std::move(text);
    return true;
  } catch (...) {
    return false;
  }
}

// The printer's registered windows, copied under the lock so that the
// messages go out after it is released.
std::vector<zel::ui::HWND> WindowsOf(CDataInterface* owner, std::uint32_t printer) {
  std::vector<zel::ui::HWND> windows;
  std::lock_guard lk(owner->m_PrinterWindowsLock);
  for (const SPrinterWindow& entry : owner->m_PrinterWindows)
    if (entry.hWindow && static_cast<std::uint32_t>(entry.nPrinterID) == printer) windows.push_back(entry.hWindow);
  return windows;
}

}  // namespace

CDataInterface::CDataInterface(const char16_t* settings_path, const char16_t* resource_base,
                               const char16_t* client_library) {
  std::memset(m_PrinterWindows, 0, sizeof m_PrinterWindows);
  std::memset(&m_EventObserverContext, 0, sizeof m_EventObserverContext);
  std::memset(&m_MaintenanceObserverContext, 0, sizeof m_MaintenanceObserverContext);
  m_iClientInitState = ZELERROR_UNKNOWN;
  m_iRegion = kRegionDefault;
  m_iDisplayLanguage = kRegionDefault;
  m_iSavedPrinterCount = 0;
  m_hClientModule = nullptr;
  std::memset(m_SavedPrinters, 0, sizeof m_SavedPrinters);
  std::memset(m_ControlPcInfo, 0, sizeof m_ControlPcInfo);
  std::memset(m_PrinterStatus, 0, sizeof m_PrinterStatus);
  std::memset(m_StatusRecord1012, 0, sizeof m_StatusRecord1012);
  std::memset(m_StatusRecord1013, 0, sizeof m_StatusRecord1013);
  std::memset(m_StatusRecord1010, 0, sizeof m_StatusRecord1010);
  std::memset(m_PaperSourceInfo, 0, sizeof m_PaperSourceInfo);
  for (char16_t* text : {m_StateText, m_QualityText, m_MediaNameText, m_MediaClassText, m_szOfflineText,
                         m_szOnlineText})
    std::memset(text, 0, kBridgeTextChars * sizeof(char16_t));
  for (char16_t* path : {m_szResourceFile, m_szClientModule, m_szSettingsFile})
    std::memset(path, 0, kBridgePathChars * sizeof(char16_t));
  m_pCommonStrings = nullptr;
  ClearEntryPoints();
  m_hSelectWindow = nullptr;
  m_iDateDisplaySetting = 0;
  m_iUnit = 0;
  if (!settings_path || !resource_base || !client_library) return;

  try {
    U16Copy(m_szResourceFile, kBridgePathChars, std::u16string(View(resource_base)) + u".xml");
    U16Copy(m_szClientModule, kBridgePathChars, View(client_library));
    U16Copy(m_szSettingsFile, kBridgePathChars, View(settings_path));
    ReadRegion();
    m_iDisplayLanguage = m_iRegion;
    m_iUnit = ReadXmlIntValue(m_szSettingsFile, u"Unit");
    m_iDateDisplaySetting = ReadXmlIntValue(m_szSettingsFile, u"DateDisplaySetting");

    if (BindClient()) {
      m_iClientInitState = m_pfnZEL_ClientInit(1);
      if (m_iClientInitState != ZELERROR_NO_ERROR) {
        ZEL_TRACE_CHECK("m_iClientInitState == ZELERROR_NO_ERROR", m_iClientInitState);
        ZEL_TRACE_MSG("CDataInterface::CDataInterface", "ZELClientInit Fail : code = %d", m_iClientInitState);
      } else {
        std::memset(&m_MaintenanceObserverContext, 0, sizeof m_MaintenanceObserverContext);
        m_MaintenanceObserverContext.pOwner = this;
        if (m_pfnZEL_ClientAddObserver(kNotifyMaintenanceData, reinterpret_cast<void*>(&CallbackMaintenanceData),
                                       &m_MaintenanceObserverContext) != 0)
          ZEL_TRACE_MSG("CDataInterface::CDataInterface", "ClientAddObserver Fail");
        std::memset(&m_EventObserverContext, 0, sizeof m_EventObserverContext);
        m_EventObserverContext.pOwner = this;
        if (m_pfnZEL_ClientAddObserver(kNotifyEvent, reinterpret_cast<void*>(&CallbackPrinterEvent),
                                       &m_EventObserverContext) != 0)
          ZEL_TRACE_MSG("CDataInterface::CDataInterface", "ClientAddObserverForPrinterEvent Fail");
      }
    }
    ReadResourceText(u"ZELVisiblePrinterState_Offline", m_szOfflineText, m_iRegion);
    ReadResourceText(u"ZELPrinterState_Online", m_szOnlineText, m_iRegion);
    m_pCommonStrings = new (std::nothrow) CZELCommonStrings();
    if (!m_pCommonStrings) ZEL_TRACE_MSG("CDataInterface::CDataInterface", "Memory Error");
  } catch (...) {
    ZEL_TRACE_MSG("CDataInterface::CDataInterface", "Error");
  }
}

CDataInterface::~CDataInterface() {
  if (m_hClientModule) {
    EndNotices();
    if (m_iClientInitState == ZELERROR_NO_ERROR) {
      if (m_pfnZEL_ClientRemoveObserver(kNotifyMaintenanceData) != 0)
        ZEL_TRACE_MSG("CDataInterface::~CDataInterface", "ClientRemoveObserver Fail : ZELClientNotifyType_MaintenanceData");
      if (m_pfnZEL_ClientRemoveObserver(kNotifyEvent) != 0)
        ZEL_TRACE_MSG("CDataInterface::~CDataInterface", "ClientRemoveObserver Fail : ZELClientNotifyType_Event");
    }
    m_pfnZEL_ClientRelease();
    FreeModule(m_hClientModule);
    m_hClientModule = nullptr;
  }
  delete m_pCommonStrings;
  m_pCommonStrings = nullptr;
}

void CDataInterface::ClearEntryPoints() {
#define ZEL_CLEAR(name) m_pfn##name = nullptr;
  ZEL_CLEAR(ZEL_ClientIsConnected) ZEL_CLEAR(ZEL_ClientLock) ZEL_CLEAR(ZEL_ClientUnlock) ZEL_CLEAR(ZEL_ClientInit)
  ZEL_CLEAR(ZEL_ClientGetStatus) ZEL_CLEAR(ZEL_ClientGetStatusDirectly) ZEL_CLEAR(ZEL_ClientUpdateStatus)
  ZEL_CLEAR(ZEL_ClientGetPrinterState) ZEL_CLEAR(ZEL_ClientStartCtrlPC) ZEL_CLEAR(ZEL_ClientCheckup)
  ZEL_CLEAR(ZEL_ClientRelease) ZEL_CLEAR(ZEL_ClientGetSavedPrinters) ZEL_CLEAR(ZEL_ClientSearchNewPrinter)
  ZEL_CLEAR(ZEL_ClientBeginUtilization) ZEL_CLEAR(ZEL_ClientQuitUtilization) ZEL_CLEAR(ZEL_ClientRegisterPrinter)
  ZEL_CLEAR(ZEL_ClientUnregisterPrinter) ZEL_CLEAR(ZEL_ClientGetPrinters) ZEL_CLEAR(ZEL_ClientOrderMaintenance)
  ZEL_CLEAR(ZEL_ClientOrderUniversal) ZEL_CLEAR(ZEL_ClientAddObserver) ZEL_CLEAR(ZEL_ClientRemoveObserver)
  ZEL_CLEAR(ZEL_ClientVariantCreate) ZEL_CLEAR(ZEL_ClientVariantSet) ZEL_CLEAR(ZEL_ClientVariantGetTag)
  ZEL_CLEAR(ZEL_ClientVariantSetTag) ZEL_CLEAR(ZEL_ClientVariantGetDataCount) ZEL_CLEAR(ZEL_ClientVariantGetData)
  ZEL_CLEAR(ZEL_ClientVariantClear) ZEL_CLEAR(ZEL_ClientVariantDelete) ZEL_CLEAR(ZEL_ClientVariantGetDataSize)
#undef ZEL_CLEAR
}

bool CDataInterface::BindClient() {
  m_hClientModule = LoadModule(PathFromU16(View(m_szClientModule)));
  if (!m_hClientModule) {
    ZEL_TRACE_MSG("CDataInterface::CDataInterface", "LoadLibrary Fail : %s", LastModuleError().c_str());
    return false;
  }
  bool all = true;
#define ZEL_BIND(name)                                                        \
  m_pfn##name = GetModuleFunction<decltype(m_pfn##name)>(m_hClientModule, #name); \
  all = all && m_pfn##name != nullptr;
  ZEL_BIND(ZEL_ClientIsConnected) ZEL_BIND(ZEL_ClientLock) ZEL_BIND(ZEL_ClientUnlock) ZEL_BIND(ZEL_ClientInit)
  ZEL_BIND(ZEL_ClientRelease) ZEL_BIND(ZEL_ClientGetSavedPrinters) ZEL_BIND(ZEL_ClientSearchNewPrinter)
  ZEL_BIND(ZEL_ClientBeginUtilization) ZEL_BIND(ZEL_ClientQuitUtilization) ZEL_BIND(ZEL_ClientRegisterPrinter)
  ZEL_BIND(ZEL_ClientUnregisterPrinter) ZEL_BIND(ZEL_ClientGetStatus) ZEL_BIND(ZEL_ClientGetStatusDirectly)
  ZEL_BIND(ZEL_ClientUpdateStatus) ZEL_BIND(ZEL_ClientGetPrinterState) ZEL_BIND(ZEL_ClientStartCtrlPC)
  ZEL_BIND(ZEL_ClientCheckup)
  // Optional: the printer list and the element size.
  m_pfnZEL_ClientGetPrinters =
      GetModuleFunction<decltype(m_pfnZEL_ClientGetPrinters)>(m_hClientModule, "ZEL_ClientGetPrinters");
  ZEL_BIND(ZEL_ClientOrderMaintenance) ZEL_BIND(ZEL_ClientOrderUniversal) ZEL_BIND(ZEL_ClientAddObserver)
  ZEL_BIND(ZEL_ClientRemoveObserver) ZEL_BIND(ZEL_ClientVariantCreate) ZEL_BIND(ZEL_ClientVariantSet)
  ZEL_BIND(ZEL_ClientVariantGetTag) ZEL_BIND(ZEL_ClientVariantSetTag) ZEL_BIND(ZEL_ClientVariantGetDataCount)
  ZEL_BIND(ZEL_ClientVariantGetData) ZEL_BIND(ZEL_ClientVariantClear) ZEL_BIND(ZEL_ClientVariantDelete)
#undef ZEL_BIND
  m_pfnZEL_ClientVariantGetDataSize =
      GetModuleFunction<decltype(m_pfnZEL_ClientVariantGetDataSize)>(m_hClientModule, "ZEL_ClientVariantGetDataSize");
  if (!all) {
    ZEL_TRACE_MSG("CDataInterface::CDataInterface", "GetProcAddress Fail");
    ClearEntryPoints();
    FreeModule(m_hClientModule);
    m_hClientModule = nullptr;
    return false;
  }
  return true;
}

void CDataInterface::ReadRegion() {
  char16_t word[kXmlValueChars] = {};
  if (ReadXmlValue(m_szSettingsFile, u"Word", word)) {
    m_iRegion = kRegionDefault;
    for (std::uint32_t n = 1; n <= 11; ++n) {
      if (HexText(n << 16) == View(word)) {
        m_iRegion = static_cast<std::int32_t>(n << 16);
        break;
      }
    }
    return;
  }
  m_iRegion = RegionOfLanguage(UserLanguageId());
  const std::u16string text = HexText(static_cast<std::uint32_t>(m_iRegion));
  WriteXmlValue(m_szSettingsFile, u"Word", text.c_str());
}

int CDataInterface::DataSize(const CZELVariant* variant) const {
  return m_pfnZEL_ClientVariantGetDataSize ? m_pfnZEL_ClientVariantGetDataSize(variant) : -1;
}

// ---- callbacks ---------------------------------------------------------------

struct CDataInterface::NoticeScope {
  explicit NoticeScope(CDataInterface* owner) : owner_(owner) {
    if (!owner_) return;
    ++owner_->m_nNoticesInFlight;
    ended_ = owner_->m_bReleasing.load();
  }
  ~NoticeScope() {
    if (owner_ && --owner_->m_nNoticesInFlight == 0 && owner_->m_bReleasing.load())
      zel::ui::PostThreadMessageW(owner_->m_nReleasingThread.load(), zel::ui::WM_NULL, 0, 0);
  }
  NoticeScope(const NoticeScope&) = delete;
  NoticeScope& operator=(const NoticeScope&) = delete;
  bool Ended() const { return ended_; }

 private:
  CDataInterface* owner_;
  bool ended_ = false;
};

void CDataInterface::EndNotices() {
  m_nReleasingThread = zel::ui::GetCurrentThreadId();
  m_bReleasing = true;
  // The post of the last notice's end wakes the wait.
  while (m_nNoticesInFlight.load() > 0) zel::ui::WaitMessageFor(20);
}

int CDataInterface::CallbackMaintenanceData(std::uint32_t printer, const void* reply, void* context) {
  auto* ctx = static_cast<SOrderContext*>(context);
  if (!ctx) return ZELERROR_UNKNOWN;
  const NoticeScope notice(ctx->pOwner);
  if (notice.Ended()) return ZELERROR_UNKNOWN;
  try {
    ctx->nResult = ZELERROR_UNKNOWN;
    ctx->nReplySize = 0;
    ctx->pReplyData = nullptr;
    std::uint32_t tag = kTagResult;
    std::unique_ptr<std::uint8_t[]> copy;
    CDataInterface* owner = ctx->pOwner;
    const auto* variant = static_cast<const CZELVariant*>(reply);
    if (!variant) {
      ctx->nResult = ZELERROR_NO_ERROR;
    } else if (owner) {
      const int size = owner->DataSize(variant);
      const void* data = owner->m_pfnZEL_ClientVariantGetData ? owner->m_pfnZEL_ClientVariantGetData(variant) : nullptr;
      if (size > 0 && data) {
        copy.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
        if (copy) {
          std::memcpy(copy.get(), data, static_cast<std::size_t>(size));
          ctx->nReplySize = size;
          ctx->pReplyData = copy.get();
        }
      }
      tag = owner->m_pfnZEL_ClientVariantGetTag ? owner->m_pfnZEL_ClientVariantGetTag(variant) : kTagResult;
      if (tag != kTagResult) {
        ctx->nResult = ZELERROR_NO_ERROR;
      } else if (size == 4 && data) {
        std::int32_t value;
        std::memcpy(&value, data, 4);
        ctx->nResult = value;
      }
    }
    bool delivered = false;
    if (zel::ui::HWND reply_window = ctx->hReplyWindow) {
      delivered = zel::ui::IsWindow(reply_window) != 0;
      // The page owns the context and may be gone once it has read the
      // reply (it clears the pointer itself): nothing is written after.
      zel::ui::SendMessageW(reply_window, UM_ORDER_COMPLETE, static_cast<zel::ui::WPARAM>(ctx->nMessageParam), 0);
      return delivered ? ZELERROR_NO_ERROR : ZELERROR_UNKNOWN;
    } else if (owner) {
      for (zel::ui::HWND window : WindowsOf(owner, printer)) {
        ctx->nMessageParam = static_cast<std::int32_t>(tag);
        if (ctx->nReplySize > 0) {
          // A blocking send keeps the reply copy alive while the window reads it.
          delivered = zel::ui::IsWindow(window) != 0;
          zel::ui::SendMessageW(window, UM_MAINTENANCE_DATA, tag, 0);
        } else {
          delivered = zel::ui::PostMessageW(window, UM_MAINTENANCE_DATA, tag, 0) != 0;
        }
      }
    }
    ctx->pReplyData = nullptr;
    return delivered ? ZELERROR_NO_ERROR : ZELERROR_UNKNOWN;
  } catch (...) {
    ctx->pReplyData = nullptr;
    return ZELERROR_UNKNOWN;
  }
}

int CDataInterface::CallbackPrinterEvent(std::uint32_t printer, std::uint8_t on, const void* event,
                                         const void* /*reserved*/, void* context) {
  auto* ctx = static_cast<SOrderContext*>(context);
  if (!ctx || !event || !ctx->pOwner) return ZELERROR_UNKNOWN;
  try {
    CDataInterface* owner = ctx->pOwner;
    const auto* variant = static_cast<const CZELVariant*>(event);
    const void* data = owner->m_pfnZEL_ClientVariantGetData ? owner->m_pfnZEL_ClientVariantGetData(variant) : nullptr;
    if (owner->DataSize(variant) != kEventRecordSize || !data) {
      ZEL_TRACE_MSG("CDataInterface::CallbackPrinterEvent", "CallbackPrinterEvent Fail");
      return ZELERROR_UNKNOWN;
    }
    std::uint8_t record[kEventRecordSize];
    std::memcpy(record, data, sizeof record);
    std::uint32_t code;
    std::memcpy(&code, record, 4);
    bool posted = false;
    for (zel::ui::HWND window : WindowsOf(owner, printer))
      posted = zel::ui::PostMessageW(window, UM_PRINTER_EVENT, code, static_cast<zel::ui::LPARAM>(on & 0xFF)) != 0;
    return posted ? ZELERROR_NO_ERROR : ZELERROR_UNKNOWN;
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}

// ---- printer list, status and windows ------------------------------------------

std::uint8_t* CDataInterface::GetSavedPrinters() {
  if (!m_pfnZEL_ClientVariantCreate) {
    ZEL_TRACE_MSG("CDataInterface::GetSavedPrinters", "ZEL_ClientVariantCreate Fail");
    return nullptr;
  }
  CZELVariant* v = m_pfnZEL_ClientVariantCreate();
  if (!v) return &m_SavedPrinters[0][0];
  m_pfnZEL_ClientVariantClear(v);
  const int rc = m_pfnZEL_ClientGetSavedPrinters(0, v);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CDataInterface::GetSavedPrinters", "ZEL_ClientGetSavedPrinters error : code = %d", rc);
  } else {
    const int count = m_pfnZEL_ClientVariantGetDataCount(v);
    if (count < 1) {
      m_iSavedPrinterCount = 0;
    } else {
      const void* data = m_pfnZEL_ClientVariantGetData(v);
      if (!data) {
        ZEL_TRACE_MSG("CDataInterface::GetSavedPrinters", "ZEL_ClientVariantGetData Fail");
      } else if (DataSize(v) != kSavedPrinterSize || count > kBridgeSlots) {
        // Only a list of whole records that the table holds is taken.
        ZEL_TRACE_MSG("CDataInterface::GetSavedPrinters", "ZEL_ClientVariantGetDataSize Fail");
      } else {
        std::memcpy(m_SavedPrinters, data, static_cast<std::size_t>(count) * kSavedPrinterSize);
        m_iSavedPrinterCount = count;
      }
    }
  }
  m_pfnZEL_ClientVariantDelete(v);
  return &m_SavedPrinters[0][0];
}

std::uint8_t* CDataInterface::FindSavedPrinter(std::int32_t printer) {
  for (auto& record : m_SavedPrinters)
    if (IdOf(record) == printer) return record;
  return nullptr;
}

std::uint8_t* CDataInterface::SearchNewPrinter(std::int32_t argument, std::int32_t* count) {
  if (count) *count = 0;
  if (!m_pfnZEL_ClientVariantCreate) {
    ZEL_TRACE_MSG("CDataInterface::SearchNewPrinter", "ZEL_ClientVariantCreate Fail");
    return nullptr;
  }
  CZELVariant* v = m_pfnZEL_ClientVariantCreate();
  if (!v) return nullptr;
  std::uint8_t* list = nullptr;
  m_pfnZEL_ClientVariantClear(v);
  const int rc = m_pfnZEL_ClientSearchNewPrinter(argument, v);
  const int n = rc == ZELERROR_NO_ERROR ? m_pfnZEL_ClientVariantGetDataCount(v) : 0;
  const void* data = n > 0 ? m_pfnZEL_ClientVariantGetData(v) : nullptr;
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CDataInterface::SearchNewPrinter", "ZEL_ClientSearchNewPrinter error : code = %d", rc);
  } else if (n <= 0) {
  } else if (!data) {
    ZEL_TRACE_MSG("CDataInterface::SearchNewPrinter", "ZEL_ClientVariantGetData Fail");
  } else if (DataSize(v) != kSavedPrinterSize) {
    ZEL_TRACE_MSG("CDataInterface::SearchNewPrinter", "ZEL_ClientVariantGetDataSize Fail");
  } else {
    list = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(n) * kSavedPrinterSize];
    if (!list) {
      ZEL_TRACE_MSG("CDataInterface::SearchNewPrinter", "Failed to allocate memory for new printer list");
    } else {
      std::memcpy(list, data, static_cast<std::size_t>(n) * kSavedPrinterSize);
      if (count) *count = n;
    }
  }
  m_pfnZEL_ClientVariantDelete(v);
  return list;
}

std::uint8_t* CDataInterface::GetClientInfo(std::int32_t printer, std::int32_t kind) {
  if (!FindSavedPrinter(printer)) return nullptr;
  std::uint8_t* buffer = nullptr;
  int capacity = 0;
  switch (kind) {
    case 1000: buffer = m_PrinterStatus, capacity = sizeof m_PrinterStatus; break;
    case 1008: buffer = m_ControlPcInfo, capacity = sizeof m_ControlPcInfo; break;
    case 1010: buffer = m_StatusRecord1010, capacity = sizeof m_StatusRecord1010; break;
    case 1012: buffer = m_StatusRecord1012, capacity = sizeof m_StatusRecord1012; break;
    case 1013: buffer = m_StatusRecord1013, capacity = sizeof m_StatusRecord1013; break;
    default: return nullptr;
  }
  CZELVariant* v = m_pfnZEL_ClientVariantCreate ? m_pfnZEL_ClientVariantCreate() : nullptr;
  if (!v) {
    ZEL_TRACE_MSG("CDataInterface::GetClientInfo", "ZEL_ClientVariantCreate Fail");
    return nullptr;
  }
  std::uint8_t* result = nullptr;
  int rc = m_pfnZEL_ClientVariantSetTag(v, kind);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CDataInterface::GetClientInfo", "ZEL_ClientVariantSetTag error : tagID = %d, code = %d", kind, rc);
  } else if ((rc = m_pfnZEL_ClientGetStatus(static_cast<std::uint32_t>(printer), v)) != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CDataInterface::GetClientInfo", "ZEL_ClientGetStatus error : code = %d", rc);
  } else {
    const void* data = m_pfnZEL_ClientVariantGetData(v);
    const int size = DataSize(v);
    if (!data)
      ZEL_TRACE_MSG("CDataInterface::GetClientInfo", "ZEL_ClientVariantGetData Fail");
    else if (size < 0 || size > capacity)
      ZEL_TRACE_MSG("CDataInterface::GetClientInfo", "ZEL_ClientVariantGetDataSize Fail");
    else
      std::memcpy(buffer, data, static_cast<std::size_t>(size));
    result = buffer;
  }
  m_pfnZEL_ClientVariantDelete(v);
  return result;
}

std::uint8_t* CDataInterface::GetPaperSourceInfo(std::int32_t printer) {
  if (!FindSavedPrinter(printer)) return nullptr;
  std::uint8_t* buffer = &m_PaperSourceInfo[0][0];
  if (!m_pfnZEL_ClientVariantCreate) {
    ZEL_TRACE_MSG("CDataInterface::GetPaperSourceInfo", "ZEL_ClientVariantCreate Fail");
    return nullptr;
  }
  CZELVariant* v = m_pfnZEL_ClientVariantCreate();
  if (!v) {
    ZEL_TRACE_MSG("CDataInterface::GetPaperSourceInfo", "ZEL_ClientVariantCreate Fail");
    return buffer;
  }
  int rc = m_pfnZEL_ClientVariantSetTag(v, 1011);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CDataInterface::GetPaperSourceInfo", "ZEL_ClientVariantSetTag error : tagID = %d, code = %d", 1011,
                  rc);
  } else if ((rc = m_pfnZEL_ClientGetStatus(static_cast<std::uint32_t>(printer), v)) != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CDataInterface::GetPaperSourceInfo", "ZEL_ClientGetStatus error : code = %d", rc);
  } else {
    const int count = m_pfnZEL_ClientVariantGetDataCount(v);
    const auto* data = static_cast<const std::uint8_t*>(m_pfnZEL_ClientVariantGetData(v));
    if (count > 0 && (!data || DataSize(v) != kPaperSourceSize)) {
      // Entries of another size are not read past their end.
      ZEL_TRACE_MSG("CDataInterface::GetPaperSourceInfo", "ZEL_ClientVariantGetDataSize Fail");
    } else {
      for (int e = 0; e < 2; ++e) {
        if (e < count)
          std::memcpy(m_PaperSourceInfo[e], data + e * kPaperSourceSize, kPaperSourceSize);
        else
          std::memset(m_PaperSourceInfo[e], 0, kPaperSourceSize);
      }
    }
  }
  m_pfnZEL_ClientVariantDelete(v);
  return buffer;
}

CDataInterface& CDataInterface::RemovePrinterWindow(int index) {
  if (index < 0 || index >= kBridgeSlots) return *this;
  std::lock_guard lk(m_PrinterWindowsLock);
  for (int i = index; i + 1 < kBridgeSlots; ++i) m_PrinterWindows[i] = m_PrinterWindows[i + 1];
  m_PrinterWindows[kBridgeSlots - 1] = SPrinterWindow{0, nullptr};
  return *this;
}

int CDataInterface::AddPrinterWindow(std::int32_t printer, zel::ui::HWND window) {
  std::lock_guard lk(m_PrinterWindowsLock);
  for (int i = 0; i < kBridgeSlots; ++i) {
    if (!m_PrinterWindows[i].hWindow) {
      m_PrinterWindows[i] = SPrinterWindow{printer, window};
      return i;
    }
  }
  return -1;
}

const char16_t* FindPrinterSecondText(CDataInterface* bridge, std::int32_t printer) {
  if (!bridge) return nullptr;
  const int count = std::min(bridge->m_iSavedPrinterCount, kBridgeSlots);
  for (int i = 0; i < count; ++i)
    if (IdOf(bridge->m_SavedPrinters[i]) == printer)
      return reinterpret_cast<const char16_t*>(bridge->m_SavedPrinters[i] + 164);
  return nullptr;
}

const char16_t* FindPrinterIdText(std::int32_t printer, CDataInterface* bridge) {
  if (!bridge) return nullptr;
  std::uint8_t* record = bridge->FindSavedPrinter(printer);
  return record ? reinterpret_cast<const char16_t*>(record + 4) : nullptr;
}

// ---- texts --------------------------------------------------------------------

bool CDataInterface::ReadResourceText(const char16_t* key, char16_t* out, std::int32_t region) {
  if (!out) return false;
  std::u16string text;
  if (!CaptionText(m_szResourceFile, key, region, &text)) return false;
  U16Copy(out, kBridgeTextChars, text);
  return true;
}

bool CDataInterface::ReadResourceString(const char16_t* key, std::int32_t region, std::u16string& out) {
  std::vector<char16_t> text(kBridgePathChars, u'\0');
  std::u16string found;
  const bool ok = CaptionText(m_szResourceFile, key, region, &found);
  if (ok) U16Copy(text.data(), kBridgePathChars, found);
  out = U16Field(text.data(), kBridgePathChars);
  return ok;
}

std::u16string CDataInterface::GetCommonString(const char16_t* key) {
  try {
    if (!key || !key[0]) return {};
    std::u16string text;
    ReadResourceString(key, m_iRegion, text);
    if (text.empty()) ReadResourceString(key, kRegionDefault, text);
    ReplaceAll(text, u"\n", u"\r\n");
    ReplaceAll(text, u"\\r\\n", u"\r\n");
    return text;
  } catch (...) {
    return {};
  }
}

const char16_t* CDataInterface::GetPrinterStateText(std::int32_t state) {
  ReadResourceText(u"ZELVisiblePrinterState_Offline", m_StateText, m_iRegion);
  static constexpr const char16_t* kKeys[] = {
      u"ZELVisiblePrinterState_Offline",  u"ZELVisiblePrinterState_Starting", u"ZELVisiblePrinterState_Ending",
      u"ZELVisiblePrinterState_Waiting",  u"ZELVisiblePrinterState_Printing", u"ZELVisiblePrinterState_Stopping",
      u"ZELVisiblePrinterState_Maintaining", nullptr, u"ZELVisiblePrinterState_Error"};
  if (state >= 0 && state < static_cast<std::int32_t>(std::size(kKeys)) && kKeys[state])
    ReadResourceText(kKeys[state], m_StateText, m_iRegion);
  return m_StateText;
}

const char16_t* CDataInterface::GetQualityText(std::int8_t kind) {
  m_QualityText[0] = 0;
  static constexpr const char16_t* kKeys[] = {u"ZELQuality_ServerSetting", u"ZELQuality_Normal",
                                              u"ZELQuality_HighQuality"};
  if (kind >= 0 && kind <= 2) ReadResourceText(kKeys[kind], m_QualityText, m_iRegion);
  return m_QualityText;
}

const char16_t* CDataInterface::GetMediaNameById(std::int8_t media) {
  std::memset(m_MediaNameText, 0, sizeof m_MediaNameText);
  try {
    if (m_pCommonStrings)
      U16Copy(m_MediaNameText, kBridgeTextChars, m_pCommonStrings->GetPaperTypeString(media, m_iDisplayLanguage));
  } catch (...) {
    m_MediaNameText[0] = 0;
  }
  return m_MediaNameText;
}

const char16_t* CDataInterface::GetCommonStringById(std::int8_t media) {
  std::memset(m_MediaClassText, 0, sizeof m_MediaClassText);
  try {
    if (m_pCommonStrings)
      U16Copy(m_MediaClassText, kBridgeTextChars,
              m_pCommonStrings->GetPaperSurfaceTypeString(media, m_iDisplayLanguage));
  } catch (...) {
    m_MediaClassText[0] = 0;
  }
  return m_MediaClassText;
}

std::u16string GetHelpFilePath(CDataInterface* bridge, bool service_help) {
  if (!bridge) return {};
  char16_t path[kZELPathChars] = {};
  const std::uint32_t module =
      (service_help ? 23u : 22u) | (static_cast<std::uint32_t>(bridge->m_iRegion) & 0xFFFF0000u);
  if (ZELUtilGetModulePath(ZELSide_Operator, module, 1, path) != ZELERROR_NO_ERROR) return {};
  return U16Field(path, kZELPathChars);
}

void AppendInkColorList(std::u16string& text, CDataInterface* bridge, const std::uint8_t flags[6], bool tank) {
  if (!bridge || !flags) return;
  static constexpr const char16_t* kInks[6] = {u"StrInkBlack",     u"StrInkCyan",    u"StrInkLightMagenta",
                                               u"StrInkLightCyan", u"StrInkMagenta", u"StrInkYellow"};
  bool listed = false;
  for (int i = 0; i < 6; ++i) {
    if (!flags[i]) continue;
    text += listed ? u" / " : u"\r\n\r\n   ";
    text += bridge->GetCommonString(kInks[i]);
    listed = true;
  }
  if (tank) {
    text += listed ? u" / " : u"\r\n\r\n   ";
    text += bridge->GetCommonString(u"StrMaintenanceTank");
  }
}
