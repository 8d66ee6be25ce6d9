/*
 * Passes print jobs to the spooler of a channel library loaded at run time. Document, page and
 * data calls go through Queue, which checks the spool object and adds an item for its thread, so
 * their result tells whether the item was accepted and not how printing went. Job and printer
 * calls go straight to the spooler and translate its last error. A live count shared with the
 * spool objects lets Terminate wait for their threads before it unloads the library.
 */
#include "mechdriver/printer_queue.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "common/errors.h"
#include "common/trace.h"
#include "mechdriver/channel_library.h"
#include "mechdriver/mc_errors.h"

using namespace zel;

namespace {

constexpr int kTerminateRounds = 100;
constexpr auto kTerminatePoll = std::chrono::milliseconds(100);
// These equal the Win32 codes of the same names; SpoolerError compares the spooler's last error
// with them.
constexpr std::uint32_t kErrorInvalidHandle = 6;
constexpr std::uint32_t kErrorInvalidPrinterName = 1801;

}  // namespace

// The counter lives behind a shared pointer, so a holder of a copy can still update it after this
// queue has been destroyed.
CPrinterQueue::CPrinterQueue() : m_pLiveCount(std::make_shared<std::atomic<int>>(0)) {}

CPrinterQueue::~CPrinterQueue() { Terminate(); }

int CPrinterQueue::Initialize(int emulator) {
  try {
    const char* failed = LoadChannelEntries(emulator, &m_hModule, "createISpoolerInstance", &m_pfnCreateSpooler,
                                            "getISpoolerInstance", &m_pfnGetSpooler);
    // As each step needs the previous one, the first failure skips the rest, and its text is what
    // gets traced.
    if (!failed && m_pfnCreateSpooler() != 0)
      failed = "0 == createISpoolerInstance";
    else if (!failed && !(m_pSpooler = m_pfnGetSpooler()))
      failed = "NULL != m_pSpooler";
    if (failed) {
      ZEL_TRACE_CHECK(failed, ZELERROR_MC_CHANNEL_LIBRARY);
      Terminate();
      return ZELERROR_MC_CHANNEL_LIBRARY;
    }
    return ZELERROR_NO_ERROR;
  } catch (...) {
    ZEL_TRACE_CHECK("CPrinterQueue::Initialize", ZELERROR_UNKNOWN);
    Terminate();
    return ZELERROR_UNKNOWN;
  }
}

void CPrinterQueue::Terminate() {
  // The wait comes first because the spool threads use the library that is freed below. Nothing
  // here tells them to stop, so each spool object should have been given its Abort beforehand.
  // With a count of zero there is no sleep; otherwise the loop gives up after 100 sleeps of 100
  // ms.
  for (int round = 0; *m_pLiveCount > 0; ++round) {
    if (round >= kTerminateRounds) {
      ZEL_TRACE_MSG("CPrinterQueue::Terminate", "SpoolProc Not Terminate remain(%d)", m_pLiveCount->load());
      break;
    }
    ZEL_TRACE_MSG("CPrinterQueue::Terminate", "Waiting SpoolProc Terminate remain(%d)", m_pLiveCount->load());
    std::this_thread::sleep_for(kTerminatePoll);
  }
  // The spooler object is only forgotten, with no release call, as it belongs to the library.
  m_pSpooler = nullptr;
  m_pfnGetSpooler = nullptr;
  m_pfnCreateSpooler = nullptr;
  if (m_hModule) FreeModule(m_hModule);
  m_hModule = nullptr;
}

int CPrinterQueue::CreateSpoolObject(const std::u16string& printer_name, CSpoolerObject** out) {
  if (!out) return ZELERROR_PARAMETER;
  *out = nullptr;
  CSpoolerObject* spool = new (std::nothrow) CSpoolerObject(m_pSpooler, m_pLiveCount);
  if (!spool) {
    ZEL_TRACE_CHECK("NULL != pSpoolObj", ZELERROR_MEMORY);
    return ZELERROR_MEMORY;
  }
  // Until Open succeeds the object belongs to this function, which deletes it on failure.
  // Afterwards it ends with its own thread, so callers finish it with Abort and never delete it.
  const int rc = spool->Open(printer_name);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == pSpoolObj->Open", rc);
    delete spool;
    return rc;
  }
  *out = spool;
  return ZELERROR_NO_ERROR;
}

// The result tells the refusals apart: ZELERROR_PARAMETER for no spool object, ZELERROR_NO_OBJECT
// for no spooler, ZELERROR_STATE for a printer handle of zero.
int CPrinterQueue::Queue(CSpoolerObject* spool, std::uint32_t type, const void* data, std::uint32_t size) {
  if (!spool) {
    ZEL_TRACE_WORD("NULL != pSpoolObj", "bail");
    return ZELERROR_PARAMETER;
  }
  if (!spool->Spooler()) return ZELERROR_NO_OBJECT;
  if (spool->PrinterHandle() == 0) return ZELERROR_STATE;
  return spool->AddItem(type, data, size);
}

int CPrinterQueue::StartDoc(CSpoolerObject* spool, const char16_t* document_name) {
  if (!document_name) return ZELERROR_PARAMETER;
  // The terminator is counted so that the queued name stays a complete string: a three-letter name
  // is 4 characters, or 8 bytes.
  const std::size_t chars = std::char_traits<char16_t>::length(document_name) + 1;
  return Queue(spool, kSpoolItemStartDoc, document_name, static_cast<std::uint32_t>(chars * sizeof(char16_t)));
}

int CPrinterQueue::WriteData(CSpoolerObject* spool, const void* data, std::uint32_t size) {
  const int rc = Queue(spool, kSpoolItemData, data, size);
  // The throttle wait runs on the caller's thread and only after the item was accepted, which also
  // proves that spool is not null.
  if (rc == ZELERROR_NO_ERROR) spool->Throttle();
  return rc;
}

int CPrinterQueue::WriteDataBlock(CSpoolerObject* spool, const CZELByte& block) {
  return WriteData(spool, block.GetData(), block.GetLength());
}

int CPrinterQueue::EndDoc(CSpoolerObject* spool) {
  const int rc = Queue(spool, kSpoolItemEndDoc, nullptr, 0);
  if (rc == ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG("CPrinterQueue::EndDoc", "EndDoc MAX Spool size  = %llu\n",
                  static_cast<unsigned long long>(spool->LargestPendingBytes()));
  return rc;
}

// The close request is queued like any other item. The caller must drop its pointer after a
// success, since the object goes away with its thread.
int CPrinterQueue::Abort(CSpoolerObject* spool) { return Queue(spool, kSpoolItemClose, nullptr, 0); }

int CPrinterQueue::StartPage(CSpoolerObject* spool) {
  const int rc = Queue(spool, kSpoolItemStartPage, nullptr, 0);
  ZEL_TRACE_MSG("CPrinterQueue::StartPage", "StartPage from PSS : Return code=%d", rc);
  return rc;
}

int CPrinterQueue::EndPage(CSpoolerObject* spool) {
  const int rc = Queue(spool, kSpoolItemEndPage, nullptr, 0);
  ZEL_TRACE_MSG("CPrinterQueue::EndPage", "EndPage from PSS : Return code=%d", rc);
  return rc;
}

int CPrinterQueue::SetOption(CSpoolerObject* spool, const void* option) {
  if (!spool || !option) return ZELERROR_PARAMETER;
  std::uint32_t size = 0;
  // Copying the bytes avoids any demand on the record's type or alignment; option must point to at
  // least four readable bytes.
  std::memcpy(&size, option, sizeof size);
  spool->SetBuffering(size);
  return ZELERROR_NO_ERROR;
}

// Call this directly after the failed spooler call, before another one can replace the last error.
// Code 6 becomes ZELERROR_PARAMETER and 1801 ZELERROR_MC_PRINTER; anything else, say 5, becomes
// ZELERROR_MEMORY, so that result need not mean a failed allocation.
int CPrinterQueue::SpoolerError(CSpoolerObject* spool) {
  const std::uint32_t error = spool->Spooler()->GetLastError();
  if (error == kErrorInvalidHandle) return ZELERROR_PARAMETER;
  if (error == kErrorInvalidPrinterName) return ZELERROR_MC_PRINTER;
  return ZELERROR_MEMORY;
}

int CPrinterQueue::SetJob(CSpoolerObject* spool, std::uint32_t job_id, std::uint32_t command) {
  if (!spool || !spool->Spooler()) return ZELERROR_PARAMETER;
  // Level 0 with a null record is the Win32 form that carries just the command. The call bypasses
  // the item queue, so it can take effect before data queued earlier.
  return spool->Spooler()->SetJobW(spool->PrinterHandle(), job_id, 0, nullptr, command) ? ZELERROR_NO_ERROR
                                                                                          : SpoolerError(spool);
}

int CPrinterQueue::GetPrinter(CSpoolerObject* spool, std::uint32_t level, void* buffer, std::uint32_t size,
                              std::uint32_t* needed) {
  if (!spool || !spool->Spooler()) return ZELERROR_PARAMETER;
  return spool->Spooler()->GetPrinterW(spool->PrinterHandle(), level, buffer, size, needed) ? ZELERROR_NO_ERROR
                                                                                            : SpoolerError(spool);
}

int CPrinterQueue::SetPrinter(CSpoolerObject* spool, std::uint32_t level, const void* buffer, std::uint32_t command) {
  if (!spool || !spool->Spooler()) return ZELERROR_PARAMETER;
  return spool->Spooler()->SetPrinterW(spool->PrinterHandle(), level, buffer, command) ? ZELERROR_NO_ERROR
                                                                                       : SpoolerError(spool);
}

int CPrinterQueue::EnumJobs(CSpoolerObject* spool, std::uint32_t first, std::uint32_t count, std::uint32_t level,
                            void* buffer, std::uint32_t size, std::uint32_t* needed, std::uint32_t* returned) {
  if (!spool || !spool->Spooler()) return ZELERROR_PARAMETER;
  // In the Win32 call of this shape, first is a zero-based position in the print queue and not a
  // job id, needed counts bytes and returned counts jobs.
  return spool->Spooler()->EnumJobsW(spool->PrinterHandle(), first, count, level, buffer, size, needed, returned)
             ? ZELERROR_NO_ERROR
             : SpoolerError(spool);
}
