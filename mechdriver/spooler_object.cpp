#include "mechdriver/spooler_object.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>
#include <thread>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "mechdriver/mc_errors.h"
#include "platform/profile.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr std::uint32_t kPrintServerConfigModule = 50;  // ZELPssConfig
constexpr const char* kSection = "SpoolerControl";
constexpr std::uint32_t kErrorInvalidHandle = 6;
constexpr std::uint32_t kErrorInvalidPrinterName = 1801;
constexpr auto kIdlePoll = std::chrono::milliseconds(1);
constexpr auto kPartialWriteWait = std::chrono::milliseconds(100);

template <typename T>
T ReadSetting(const std::filesystem::path& file, const char* key, T def) {
  const long v = ReadProfileInt(file, kSection, key, static_cast<long>(def));
  if (v < 0) return def;
  // Beyond the setting's type: its limit, never a wrapped value.
  return static_cast<unsigned long>(v) > std::numeric_limits<T>::max() ? std::numeric_limits<T>::max()
                                                                       : static_cast<T>(v);
}

// The spool thread runs at the highest priority the process may give it.
void RaiseThreadPriority() {
  const pid_t tid = static_cast<pid_t>(::gettid());
  for (int nice = -20; nice < 0; ++nice)
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) return;
}

}  // namespace

SpoolerControlSettings SpoolerControlSettings::Read() {
  SpoolerControlSettings s;
  char16_t path[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Controller, kPrintServerConfigModule, 1, path) != 0) return s;
  const std::filesystem::path file = ToUtf8(path);
  s.check_count = ReadSetting(file, "BuffCheckCnt", s.check_count);
  s.full_threshold = ReadSetting(file, "BuffFullThreshold", s.full_threshold);
  s.over_threshold = ReadSetting(file, "BuffOverThreshold", s.over_threshold);
  s.normal_wait_ms = ReadSetting(file, "BuffNormalWaitTime", s.normal_wait_ms);
  s.full_wait_ms = ReadSetting(file, "BuffFullWaitTime", s.full_wait_ms);
  s.over_wait_ms = ReadSetting(file, "BuffOverWaitTime", s.over_wait_ms);
  return s;
}

CSpoolerObject::CSpoolerObject(ISpoolerIF* spooler, LiveCount live)
    : m_pSpooler(spooler), m_oSettings(SpoolerControlSettings::Read()), m_pLiveCount(std::move(live)) {}

CSpoolerObject::~CSpoolerObject() {
  std::lock_guard guard(m_csLock);
  m_bTerminate = true;
  m_oItems.clear();
}

int CSpoolerObject::Open(const std::u16string& printer_name) {
  if (!m_pSpooler) return ZELERROR_NO_OBJECT;
  if (PrinterHandle() != 0) return ZELERROR_STATE;
  ISpoolerIF::Handle handle = 0;
  const SplPrinterDefaults defaults{nullptr, nullptr, kSplPrinterAllAccess};
  if (!m_pSpooler->OpenPrinterW(printer_name.c_str(), &handle, &defaults)) {
    const std::uint32_t error = m_pSpooler->GetLastError();
    ZEL_TRACE_MSG("CSpoolerObject::Open", "OpenPrinter() Error -- Windows Last Error Code = %u", error);
    if (error == kErrorInvalidHandle) return ZELERROR_PARAMETER;
    if (error == kErrorInvalidPrinterName) return ZELERROR_MC_PRINTER;
    return ZELERROR_UNKNOWN;
  }
  // The open item goes first, before the thread exists to take it.
  const int queued = AddItem(kSpoolItemOpen, nullptr, 0);
  if (queued != ZELERROR_NO_ERROR) {
    m_pSpooler->ClosePrinter(handle);
    return queued;
  }
  {
    std::lock_guard guard(m_csLock);
    m_bTerminate = false;
    m_hPrinter = handle;
  }
  if (m_pLiveCount) ++*m_pLiveCount;
  try {
    std::thread(&CSpoolerObject::SpoolProc, this).detach();
  } catch (const std::system_error&) {
    if (m_pLiveCount) --*m_pLiveCount;
    std::lock_guard guard(m_csLock);
    m_pSpooler->ClosePrinter(handle);
    m_hPrinter = 0;
    ZEL_TRACE_CHECK("SpoolProc start", ZELERROR_MC_PRINTER);
    return ZELERROR_MC_PRINTER;
  }
  return ZELERROR_NO_ERROR;
}

int CSpoolerObject::AddItem(std::uint32_t type, const void* data, std::uint32_t size) {
  if (type < kSpoolItemOpen || type > kSpoolItemClose) {
    ZEL_TRACE_MSG("CSpoolerObject::AddItem", "Error in_nType (%d)", static_cast<int>(type));
    return ZELERROR_PARAMETER;
  }
  if (size > 0 && !data) return ZELERROR_PARAMETER;
  std::unique_ptr<Item> item;
  try {
    const auto* bytes = static_cast<const unsigned char*>(data);
    item.reset(new Item{type, size > 0 ? std::vector<unsigned char>(bytes, bytes + size) : std::vector<unsigned char>()});
  } catch (const std::bad_alloc&) {
    ZEL_TRACE_WORD("NULL != pAddData", "bail");
    return ZELERROR_MEMORY;
  }
  bool buffering_ended = false;
  std::uint64_t pending = 0;
  {
    std::lock_guard guard(m_csLock);
    if (type == kSpoolItemData) {
      m_nPendingBytes += size;
      m_nMaxPendingBytes = std::max(m_nMaxPendingBytes, m_nPendingBytes);
      if (m_bBuffering && m_nPendingBytes > m_nBufferingSize) buffering_ended = true;
    } else if (type == kSpoolItemEndDoc || type == kSpoolItemClose) {
      buffering_ended = m_bBuffering;
    }
    if (buffering_ended) m_bBuffering = false;
    pending = m_nPendingBytes;
    try {
      m_oItems.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
      if (type == kSpoolItemData) m_nPendingBytes -= size;
      ZEL_TRACE_WORD("NULL != pAddData", "bail");
      return ZELERROR_MEMORY;
    }
    // Signalled under the lock: once a close item is queued the spool thread
    // may delete the object as soon as it can take the lock, so releasing
    // the lock is the last touch of the object (what follows uses locals).
    m_cvQueued.notify_one();
  }
  if (buffering_ended)
    ZEL_TRACE_MSG("CSpoolerObject::AddItem", "WritePrinter buffering end : Spooled Buffer Size = %llu",
                  static_cast<unsigned long long>(pending));
  return ZELERROR_NO_ERROR;
}

void CSpoolerObject::Throttle() {
  std::uint32_t wait = 0;
  {
    std::lock_guard guard(m_csLock);
    if (++m_nItemsSinceCheck > m_oSettings.check_count) {
      if (m_nPendingBytes < m_oSettings.full_threshold) {
        m_nWaitMs = m_oSettings.normal_wait_ms;
      } else if (m_nPendingBytes < m_oSettings.over_threshold) {
        m_nWaitMs = m_oSettings.full_wait_ms;
        ZEL_TRACE_MSG("CSpoolerObject::Throttle", "Spool buffer full:Wait time=%d\n", static_cast<int>(m_nWaitMs));
      } else {
        m_nWaitMs = m_oSettings.over_wait_ms;
        ZEL_TRACE_MSG("CSpoolerObject::Throttle", "Spool buffer over!:Wait time=%d\n", static_cast<int>(m_nWaitMs));
      }
      m_nItemsSinceCheck = 0;
    }
    wait = m_nWaitMs;
  }
  if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
}

void CSpoolerObject::SetBuffering(std::uint32_t size) {
  std::lock_guard guard(m_csLock);
  m_bBuffering = size != 0;
  m_nBufferingSize = size;
}

std::unique_ptr<CSpoolerObject::Item> CSpoolerObject::PopItem() {
  std::unique_lock lock(m_csLock);
  const auto ready = [&] {
    return m_bTerminate ||
           (!m_oItems.empty() && !(m_oItems.front()->type == kSpoolItemData && m_bBuffering));
  };
  if (!ready()) m_cvQueued.wait_for(lock, kIdlePoll, ready);
  if (m_bTerminate || !ready()) return nullptr;
  std::unique_ptr<Item> item = std::move(m_oItems.front());
  m_oItems.pop_front();
  if (item->type == kSpoolItemData) m_nPendingBytes -= item->data.size();
  return item;
}

int CSpoolerObject::WriteBlock(const Item& item) {
  const unsigned char* p = item.data.data();
  std::uint32_t left = static_cast<std::uint32_t>(item.data.size());
  while (left > 0) {
    std::uint32_t written = 0;
    if (!m_pSpooler->WritePrinter(m_hPrinter, p, left, &written)) {
      ZEL_TRACE_MSG("SpoolProc", "WritePrinter() Error -- Windows Last Error Code = %u", m_pSpooler->GetLastError());
      return ZELERROR_MC_WRITE;
    }
    written = std::min(written, left);
    p += written;
    left -= written;
    if (left > 0) {
      ZEL_TRACE_MSG("SpoolProc", "MC$$ WritePrinter() Waiting");
      std::this_thread::sleep_for(kPartialWriteWait);
    }
  }
  return ZELERROR_NO_ERROR;
}

void CSpoolerObject::Run(const Item& item) {
  switch (item.type) {
    case kSpoolItemOpen:
      break;
    case kSpoolItemStartDoc: {
      // The data is the document name, wide, with its NUL.
      std::u16string name(item.data.size() / sizeof(char16_t), u'\0');
      std::memcpy(name.data(), item.data.data(), name.size() * sizeof(char16_t));
      name.resize(std::char_traits<char16_t>::length(name.c_str()));
      const SplDocInfo1 doc{name.c_str(), nullptr, u"RAW"};
      const std::uint32_t job = m_pSpooler->StartDocPrinterW(m_hPrinter, 1, &doc);
      {
        std::lock_guard guard(m_csLock);
        m_nJobId = job;
      }
      if (job == 0)
        ZEL_TRACE_MSG("SpoolProc", "StartDocPrinter() Error -- Windows Last Error Code = %u, %d",
                      m_pSpooler->GetLastError(), ZELERROR_MC_PRINTER);
      break;
    }
    case kSpoolItemStartPage:
      ZEL_TRACE_MSG("SpoolProc", "StartPage to spooler : Return code=%d", m_pSpooler->StartPagePrinter(m_hPrinter));
      break;
    case kSpoolItemData:
      WriteBlock(item);
      break;
    case kSpoolItemEndPage:
      ZEL_TRACE_MSG("SpoolProc", "EndPage to spooler : Return code=%d", m_pSpooler->EndPagePrinter(m_hPrinter));
      break;
    case kSpoolItemEndDoc: {
      const int rc = m_pSpooler->EndDocPrinter(m_hPrinter);
      if (!rc) ZEL_TRACE_MSG("SpoolProc", "EndDocPrinter() Error -- Windows Last Error Code = %u", m_pSpooler->GetLastError());
      std::lock_guard guard(m_csLock);
      if (m_nPendingBytes == 0) m_nMaxPendingBytes = 0;
      break;
    }
    case kSpoolItemClose: {
      m_pSpooler->ClosePrinter(m_hPrinter);
      std::lock_guard guard(m_csLock);
      m_hPrinter = 0;
      m_bTerminate = true;
      break;
    }
    default: {
      ZEL_TRACE_MSG("SpoolProc", "Error in_nType (%d)", static_cast<int>(item.type));
      std::lock_guard guard(m_csLock);
      m_bTerminate = true;
      break;
    }
  }
}

void CSpoolerObject::SpoolProc(CSpoolerObject* self) {
  pthread_setname_np(pthread_self(), "SpoolProc");
  RaiseThreadPriority();
  for (;;) {
    {
      std::lock_guard guard(self->m_csLock);
      if (self->m_bTerminate) break;
    }
    std::unique_ptr<Item> item = self->PopItem();
    if (item) self->Run(*item);
  }
  {
    std::lock_guard guard(self->m_csLock);
    self->m_oItems.clear();
  }
  ZEL_TRACE_MSG("SpoolProc", "SpoolProc  Terminate");
  LiveCount live = self->m_pLiveCount;
  delete self;
  if (live) --*live;
}
