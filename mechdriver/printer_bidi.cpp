/*
 * Carries commands and replies between the driver and one printer through a channel library loaded
 * at run time. Initialize binds the library and its bidi object, Open obtains a channel number,
 * and the sends, Receive and Close hand that number back to the library. Negative library results
 * are failures and are converted to the driver's own codes, except the more-data answer to a size
 * query. Terminate undoes everything and also serves as the cleanup of a failed Initialize.
 */
#include "mechdriver/printer_bidi.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <vector>

#include "common/errors.h"
#include "common/trace.h"
#include "mechdriver/channel_library.h"
#include "mechdriver/mc_convert.h"
#include "mechdriver/mc_errors.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr int kPortQueue = 1;      // channels are named by the printer's queue
constexpr int kNbapiMoreData = -4;  // a size query's answer
// Limits the second NBReceive of a reply; the caller's timeout applies to the size query before
// it.
constexpr std::uint32_t kSecondReceiveMs = 4000;

}  // namespace

std::string ChannelTimeStamp() {
  using namespace std::chrono;
  // The steady clock has an arbitrary start, so only differences between stamps mean anything.
  // Minutes do not wrap into hours: 3725042 ms gives "62:05.042".
  const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return text;
}

// During destruction the virtual call resolves to this class's Terminate, so an override in a
// derived class does not run here.
CPrinterBidi::~CPrinterBidi() { Terminate(); }

int CPrinterBidi::Initialize(const char16_t* printer_name, int emulator) {
  if (!printer_name) return ZELERROR_PARAMETER;
  try {
    m_strPrinterName = printer_name;
    ZEL_TRACE_MSG("CPrinterBidi::Initialize", "[%s] PrinterName(%s)", ChannelTimeStamp().c_str(),
                  ToUtf8(m_strPrinterName).c_str());
    const char* failed = LoadChannelEntries(emulator, &m_hModule, "createINbapiInstance", &m_pfnCreateNbapi,
                                            "getINbapiInstance", &m_pfnGetNbapi);
    // Each step runs only if the one before left failed null. The text set here names the
    // condition that did not hold and goes into the trace.
    if (!failed && m_pfnCreateNbapi(printer_name) != 0)
      failed = "0 == createINbapiInstance";
    else if (!failed && !(m_pNbapi = m_pfnGetNbapi()))
      failed = "NULL != m_pNbapi";
    if (failed) {
      ZEL_TRACE_CHECK(failed, ZELERROR_MC_CHANNEL_LIBRARY);
      Terminate();
      return ZELERROR_MC_CHANNEL_LIBRARY;
    }
    m_pNbapi->NBInitialize();
    // Only the low byte switches the clock lookup on: 0x101 does, 0x100 does not. A library
    // without the entry leaves the clock null, and Initialize still succeeds.
    if (emulator & 0xFF) {
      if (auto clock = GetModuleFunction<PFN_getWaitClockInstance>(m_hModule, kWaitClockEntry))
        m_pChannelClock = clock(printer_name);
    }
    return ZELERROR_NO_ERROR;
  } catch (...) {
    ZEL_TRACE_CHECK("CPrinterBidi::Initialize", ZELERROR_UNKNOWN);
    Terminate();
    return ZELERROR_UNKNOWN;
  }
}

void CPrinterBidi::Terminate() {
  // Close and NBRelease both call into the library, so they must come before FreeModule. The
  // members are nulled as they are released, so a repeated call finds nothing left to release.
  Close();
  if (m_pNbapi) m_pNbapi->NBRelease();
  m_pNbapi = nullptr;
  m_pChannelClock = nullptr;
  m_pfnGetNbapi = nullptr;
  m_pfnCreateNbapi = nullptr;
  if (m_hModule) FreeModule(m_hModule);
  m_hModule = nullptr;
}

int CPrinterBidi::NbapiError(const char* method, int result) const {
  ZEL_TRACE_MSG(method, "[%s] %s NbapiCallError Error = %d", ChannelTimeStamp().c_str(), method, result);
  return NBAPResult2ZEL_ERROR(result);
}

int CPrinterBidi::IsChannelAvailable(std::intptr_t argument, std::uint32_t channel_kind) {
  if (!m_pNbapi) return ZELERROR_NO_OBJECT;
  std::uint32_t size = 0;
  // With no buffer this call only asks for the size in bytes, so the more-data answer counts as
  // success.
  int rc = m_pNbapi->NBGetAvailableChannel(kPortQueue, argument, nullptr, &size);
  if (rc < 0 && rc != kNbapiMoreData) return NbapiError("CPrinterBidi::IsChannelAvailable", rc);
  struct Entry {
    std::uint32_t kind;
    std::uint32_t value;
  };
  static_assert(sizeof(Entry) == 8);
  std::vector<Entry> entries;
  try {
    // Rounds up to whole entries: 20 bytes give (20 + 7) / 8 = 3 entries, offered to the library
    // as 24 bytes.
    entries.resize((size + sizeof(Entry) - 1) / sizeof(Entry));
  } catch (const std::bad_alloc&) {
    return ZELERROR_MEMORY;
  }
  std::uint32_t capacity = static_cast<std::uint32_t>(entries.size() * sizeof(Entry));
  rc = m_pNbapi->NBGetAvailableChannel(kPortQueue, argument, entries.data(), &capacity);
  if (rc < 0) return NbapiError("CPrinterBidi::IsChannelAvailable", rc);
  // Here the result is a number of entries, not bytes. The minimum keeps the loop inside the
  // vector if the library reports more than fit.
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(rc), entries.size());
  for (std::size_t i = 0; i < count; ++i)
    if (entries[i].kind == channel_kind) return ZELERROR_NO_ERROR;
  return ZELERROR_MC_CHANNEL;
}

int CPrinterBidi::Open(std::uint32_t channel_kind) {
  if (!m_pNbapi) return ZELERROR_NO_OBJECT;
  std::string name;
  try {
    name = ToUtf8(m_strPrinterName);
  } catch (...) {
    return ZELERROR_NO_OBJECT;
  }
  // Any result of zero or more is the channel number. It replaces the stored one, so an earlier
  // channel must be closed first.
  const int rc = m_pNbapi->NBOpenChannel(kPortQueue, name.c_str(), channel_kind);
  if (rc < 0) return NbapiError("CPrinterBidi::Open", rc);
  m_nChannel = rc;
  m_bOpen = true;
  return ZELERROR_NO_ERROR;
}

int CPrinterBidi::SendWith(const char* method, int (INbapiIF::*send)(int, const void*, std::uint32_t),
                           const CZELByte& bytes) {
  if (!m_pNbapi) return ZELERROR_NO_OBJECT;
  const int rc = (m_pNbapi->*send)(m_nChannel, bytes.GetData(), bytes.GetLength());
  if (rc < 0) return NbapiError(method, rc);
  // A short count is only traced; the caller still gets ZELERROR_NO_ERROR.
  if (static_cast<std::uint32_t>(rc) != bytes.GetLength())
    ZEL_TRACE_MSG(method, "CPrinterBidi::Send Send size not equal NBAPI return");
  return ZELERROR_NO_ERROR;
}

int CPrinterBidi::Send(const CZELByte& bytes) { return SendWith("CPrinterBidi::Send", &INbapiIF::NBSend, bytes); }

int CPrinterBidi::SendThrough(const CZELByte& bytes) {
  return SendWith("CPrinterBidi::SendThrough", &INbapiIF::NBSendThrough, bytes);
}

int CPrinterBidi::Receive(CZELByte& reply, std::uint32_t timeout_ms) {
  if (!m_pNbapi) return ZELERROR_NO_OBJECT;
  std::uint32_t size = 0;
  int rc = m_pNbapi->NBReceive(m_nChannel, nullptr, &size, timeout_ms);
  if (rc < 0 && rc != kNbapiMoreData) return NbapiError("CPrinterBidi::Receive", rc);
  if (size == 0) return ZELERROR_NO_ERROR;
  std::vector<unsigned char> buffer;
  try {
    buffer.resize(size);
  } catch (const std::bad_alloc&) {
    return ZELERROR_MEMORY;
  }
  rc = m_pNbapi->NBReceive(m_nChannel, buffer.data(), &size, kSecondReceiveMs);
  if (rc < 0) return NbapiError("CPrinterBidi::Receive", rc);
  // The second call may change size. If 120 bytes were announced and 100 arrived, 100 are handed
  // over; a larger value is cut to the buffer.
  reply.SetData(buffer.data(), std::min<std::uint32_t>(size, static_cast<std::uint32_t>(buffer.size())), 0);
  return ZELERROR_NO_ERROR;
}

int CPrinterBidi::Close() {
  if (!m_bOpen) return ZELERROR_NO_ERROR;
  if (!m_pNbapi) {
    m_bOpen = false;
    return ZELERROR_NO_ERROR;
  }
  const int rc = m_pNbapi->NBCloseChannel(m_nChannel);
  // The channel stays marked open after a failure, so a later Close tries again.
  if (rc < 0) return NBAPResult2ZEL_ERROR(rc);
  m_nChannel = 0;
  m_bOpen = false;
  return ZELERROR_NO_ERROR;
}
