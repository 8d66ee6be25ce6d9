#include "printhub/products/image_monitor.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/folder_watch.h"
#include "platform/text.h"
#include "printhub/products/image_owner.h"
#include "printhub/service/print_server_config.h"

namespace fs = std::filesystem;
using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::u16string_view kInfoExtension = u".imf";

bool IsInfoFileName(std::u16string_view name) {
  return name.size() >= kInfoExtension.size() &&
         zel::EqualsNoCase(name.substr(name.size() - kInfoExtension.size()), kInfoExtension);
}

fs::path FolderPath(const std::u16string& folder) { return fs::path(zel::ToUtf8(folder)); }

}  // namespace

CImageMonitor::CImageMonitor() : CObjectMonitorBase(kIdleInterval) {}

CImageMonitor::~CImageMonitor() = default;

int CImageMonitor::DoMonitoring(IPrinterUnitFacade* unit, void* /*context*/) {
  if (!unit) return zel::ZELERROR_PARAMETER;
  int result = zel::ZelGuard([&]() -> int {
    std::unique_ptr<std::uint8_t[]> saFileNotifyInfo(new (std::nothrow) std::uint8_t[kChangeBufferSize]);
    if (!saFileNotifyInfo) {
      ZEL_TRACE_CHECK("saFileNotifyInfo != false", zel::ZELERROR_MEMORY);
      return static_cast<int>(zel::ZELERROR_MEMORY);
    }
    for (;;) {
      bool go_on = Sleep([&] {
        ZEL_TRACE_MSG("CImageMonitor::DoMonitoring", "Waiting monitoring...");
        m_bIdle = true;
      });
      if (!go_on) return static_cast<int>(ZELERROR_NO_ERROR);
      // Woken to go idle: nothing to watch.
      if (GetInterval() == kIdleInterval) continue;
      m_bIdle = false;
      ZEL_TRACE_MSG("CImageMonitor::DoMonitoring", "Start monitoring");
      std::u16string product_id;
      {
        std::lock_guard lk(m_NameLock);
        product_id = m_strProductID;
      }
      MonitorFolder(saFileNotifyInfo.get(), product_id);
    }
  });
  m_bIdle = true;
  if (result != ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CImageMonitor::DoMonitoring", "Error=%d", result);
  return result;
}

void CImageMonitor::MonitorFolder(std::uint8_t* buffer, const std::u16string& product_id) {
  std::u16string folder = CPrintServerConfig::get().GetProductFolderPath(product_id.c_str());
  SearchTargetFolder(product_id, folder);
  const std::chrono::milliseconds round(CPrintServerConfig::get().m_nImageMonitorRoundTime);
  auto last_scan = std::chrono::steady_clock::now();
  // A folder that cannot be watched is looked at every round instead.
  zel::FolderWatch watch;
  watch.Open(FolderPath(folder));
  std::memset(buffer, 0, kChangeBufferSize);
  while (GetInterval() != kIdleInterval) {
    std::size_t bytes = 0;
    auto r = watch.IsOpen() ? watch.Read(buffer, kChangeBufferSize, &bytes, round)
                            : zel::FolderWatch::Result::Failed;
    if (r == zel::FolderWatch::Result::Changes) {
      AcceptFromNotifyInfo(buffer, bytes, folder, product_id);
      // Files renamed into place are found by a scan; steady changes must
      // not hold it off.
      if (std::chrono::steady_clock::now() - last_scan < round) continue;
    } else if (r == zel::FolderWatch::Result::Failed) {
      watch.Close();
      std::this_thread::sleep_for(round);
    }
    // Time-out, lost changes, or no watch: look at the whole folder.
    SearchTargetFolder(product_id, folder);
    last_scan = std::chrono::steady_clock::now();
  }
}

int CImageMonitor::StartMonitoring(const std::u16string& product_id) {
  return zel::ZelGuard([&]() -> int {
    std::lock_guard call(m_CallLock);
    ZEL_TRACE_IN("CImageMonitor::StartMonitoring");
    std::lock_guard name(m_NameLock);
    m_strProductID = product_id;
    SetInterval(kMonitorInterval);
    return ZELERROR_NO_ERROR;
  });
}

int CImageMonitor::Waiting() {
  int result = zel::ZelGuard([&]() -> int {
    std::lock_guard call(m_CallLock);
    ZEL_TRACE_IN("CImageMonitor::Waiting");
    std::lock_guard name(m_NameLock);
    m_strProductID.clear();
    if (GetInterval() != kIdleInterval) SetInterval(kIdleInterval);
    return ZELERROR_NO_ERROR;
  });
  if (result != ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CImageMonitor::Waiting", "Error=%d", result);
  return result;
}

bool CImageMonitor::IsMonitoring(const std::u16string& product_id) {
  ZEL_TRACE_IN("CImageMonitor::IsMonitoring");
  std::lock_guard name(m_NameLock);
  return m_strProductID == product_id && (!m_strProductID.empty() || !m_bIdle);
}

int CImageMonitor::AcceptFromNotifyInfo(const std::uint8_t* buffer, std::size_t bytes, const std::u16string& folder,
                                        const std::u16string& product_id) {
  int result = zel::ZelGuard([&]() -> int {
    constexpr std::size_t kHead = offsetof(zel::FolderChangeRecord, name);
    std::size_t at = 0;
    while (buffer && at + kHead <= bytes) {
      zel::FolderChangeRecord rec{};
      std::memcpy(&rec, buffer + at, kHead);
      if (rec.name_bytes > bytes - at - kHead) break;
      std::u16string name(rec.name_bytes / sizeof(char16_t), u'\0');
      std::memcpy(name.data(), buffer + at + kHead, name.size() * sizeof(char16_t));
      if (rec.action == zel::kFolderActionAdded && IsInfoFileName(name)) {
        int nErrCode = CImageOwner::get().AddImage(product_id, folder + name);
        if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
      }
      if (rec.next_offset == 0) break;
      at += rec.next_offset;
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  if (result == zel::ZELERROR_UNKNOWN) ZEL_TRACE_MSG("CImageMonitor::AcceptFromNotifyInfo", "Error=%d", result);
  return result;
}

void CImageMonitor::SearchTargetFolder(const std::u16string& product_id, const std::u16string& folder) {
  std::vector<std::u16string> names;
  std::error_code ec;
  fs::directory_iterator it(FolderPath(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    std::u16string name = zel::ToUtf16(it->path().filename().string());
    if (IsInfoFileName(name)) names.push_back(std::move(name));
  }
  if (ec) {
    ZEL_TRACE_MSG("CImageMonitor::SearchTargetFolder", "Error=%d, GetLastError=%d ", zel::ZELERROR_UNKNOWN,
                  ec.value());
    return;
  }
  CImageOwner& owner = CImageOwner::get();
  if (static_cast<std::size_t>(owner.CountImages(product_id)) >= names.size()) return;
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    std::u16string path = folder + name;
    if (!owner.IsImageReceived(product_id, path)) owner.AddImage(product_id, path);
  }
}
