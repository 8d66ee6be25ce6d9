#include "mechdriver/machine_controller.h"

#include <cstring>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/command_table.h"
#include "mechdriver/mc_errors.h"

using namespace zel;

namespace {

constexpr int kChannelLibraryMissing = ZELERROR_MC_CHANNEL_LIBRARY;
constexpr std::uint32_t kRawTimeoutMs = 4000;

// A family object's request, or -1005 with the line naming the missing one.
int Dispatch(CMachineRequest* family, const char* missing, std::uint32_t code, CZELVariant* in, CZELVariant* out) {
  if (!family) {
    ZEL_TRACE_WORD(missing, "bail");
    return ZELERROR_NO_OBJECT;
  }
  return family->Request(code, in, out);
}

}  // namespace

CMachineController::CMachineController() = default;

CMachineController::~CMachineController() { Finalize(); }

int CMachineController::Initialize(const char16_t* printer_name, int emulator) {
  return ZelGuard([&]() -> int {
    ZEL_TRACE_IN("CMachineController::Initialize");
    ZEL_CHECK(printer_name != NULL, ZELERROR_PARAMETER);
    m_strPrinterName = printer_name;

    const int table = LoadCommandTable();
    if (table != ZELERROR_NO_ERROR) return table;

    try {
      if (!m_pPrinterQueue) m_pPrinterQueue = CreatePrinterQueue();
      if (!m_pPrinterBidi) m_pPrinterBidi = CreatePrinterChannel();
      if (!m_pMCJob) m_pMCJob = CreateMachineRequest(ZEL_MC_FAMILY_JOB);
      if (!m_pMCProperty) m_pMCProperty = CreateMachineRequest(ZEL_MC_FAMILY_PROPERTY);
      if (!m_pMCOperation) m_pMCOperation = CreateMachineRequest(ZEL_MC_FAMILY_OPERATION);
      if (!m_pMCFA) m_pMCFA = CreateMachineRequest(ZEL_MC_FAMILY_FA);
    } catch (...) {
      ZEL_TRACE_CHECK("component allocation", ZELERROR_MEMORY);
      return ZELERROR_MEMORY;
    }

    // Without a channel binding the printer cannot be reached.
    if (!m_pPrinterQueue) {
      ZEL_TRACE_WORD("NULL != m_pPrinterQueue", "bail");
      return kChannelLibraryMissing;
    }
    ZEL_CHECK_OK(m_pPrinterQueue->Initialize(emulator));
    if (!m_pPrinterBidi) {
      ZEL_TRACE_WORD("NULL != m_pPrinterBidi", "bail");
      return kChannelLibraryMissing;
    }
    ZEL_CHECK_OK(m_pPrinterBidi->Initialize(m_strPrinterName.c_str(), emulator));
    for (CMachineRequest* family : {m_pMCJob.get(), m_pMCProperty.get(), m_pMCOperation.get(), m_pMCFA.get()}) {
      if (!family) continue;
      family->SetWaitClock(EffectiveClock());
      ZEL_CHECK_OK(family->Initialize(m_strPrinterName, m_pPrinterBidi.get(), m_pPrinterQueue.get()));
    }
    return ZELERROR_NO_ERROR;
  });
}

void CMachineController::SetWaitClock(IWaitClock* clock) {
  std::lock_guard guard(m_csRequest);
  m_pClock.store(clock);
  for (CMachineRequest* family : {m_pMCJob.get(), m_pMCProperty.get(), m_pMCOperation.get(), m_pMCFA.get()})
    if (family) family->SetWaitClock(EffectiveClock());
}

IWaitClock* CMachineController::EffectiveClock() const {
  if (IWaitClock* clock = m_pClock.load()) return clock;
  return m_pPrinterBidi ? m_pPrinterBidi->ChannelWaitClock() : nullptr;
}

int CMachineController::Reinitialize(const char16_t* printer_name, int emulator) {
  const std::u16string name = printer_name ? printer_name : u"";  // may be our own name
  Finalize();
  return Initialize(printer_name ? name.c_str() : nullptr, emulator);
}

void CMachineController::Finalize() {
  ZEL_TRACE_IN("CMachineController::Finalize");
  std::lock_guard guard(m_csRequest);
  m_pMCJob.reset();
  m_pMCProperty.reset();
  m_pMCOperation.reset();
  m_pMCFA.reset();
  if (m_pPrinterBidi) m_pPrinterBidi->Terminate();
  m_pPrinterBidi.reset();
  if (m_pPrinterQueue) m_pPrinterQueue->Terminate();
  m_pPrinterQueue.reset();
}

int CMachineController::Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) {
  return ZelGuard([&]() -> int {
    if (code > ZEL_MC_REQUEST_MAX) return ZELERROR_IMPLEMENTATION;
    const std::uint32_t family = code >> 16;
    if (family == ZEL_MC_FAMILY_JOB) return Dispatch(m_pMCJob.get(), "NULL != m_pMCJob", code, in, out);
    std::lock_guard guard(m_csRequest);
    switch (family) {
      case ZEL_MC_FAMILY_OPERATION:
        return Dispatch(m_pMCOperation.get(), "NULL != m_pMCOperation", code, in, out);
      case ZEL_MC_FAMILY_PROPERTY:
        return Dispatch(m_pMCProperty.get(), "NULL != m_pMCProperty", code, in, out);
      case ZEL_MC_FAMILY_FA:
        return Dispatch(m_pMCFA.get(), "NULL != m_pMCFA", code, in, out);
      default:
        return RawCommand(in, out);
    }
  });
}

int CMachineController::RawCommand(CZELVariant* in, CZELVariant* out) {
  if (!in || in->GetTag() != ZELTag_MCRequest_RawCommand) return ZELERROR_PARAMETER;
  // The header and the bytes it announces must all have arrived.
  const std::uint64_t have = in->GetData() && in->GetDataSize() > 0 && in->GetDataCount() > 0
                                 ? static_cast<std::uint64_t>(in->GetDataSize()) * in->GetDataCount()
                                 : 0;
  ZEL_CHECK(have >= sizeof(ZELMCRawCommandHeader), ZELERROR_PARAMETER);
  ZELMCRawCommandHeader header;
  std::memcpy(&header, in->GetData(), sizeof header);
  ZEL_CHECK(header.length <= have - sizeof header, ZELERROR_PARAMETER);
  if (header.mode > 2) return ZELERROR_NO_ERROR;  // nothing to send

  CZELByte command(static_cast<const unsigned char*>(in->GetData()) + sizeof header, header.length);
  std::unique_ptr<CMachineRequest> request = CreateMachineRequest(ZEL_MC_FAMILY_RAW);
  if (!request) {
    ZEL_TRACE_WORD("NULL != pRequest", "bail");
    return ZELERROR_NO_OBJECT;
  }
  request->SetWaitClock(EffectiveClock());
  request->Initialize(m_strPrinterName, m_pPrinterBidi.get(), m_pPrinterQueue.get());
  CZELByte reply;
  int rc = header.mode == 2 ? request->SendThroughtRequest(header.channel_kind, command)
                            : request->SendCommand(header.channel_kind, command, reply, kRawTimeoutMs,
                                                   header.mode == 1 ? 1 : 0);
  if (rc != ZELERROR_NO_ERROR) return rc;
  if (reply.HasData() && out) {
    // A reply that cannot be stored is dropped.
    if (out->Reserve(static_cast<int>(reply.GetLength()), 0) == ZELERROR_NO_ERROR)
      out->Set(ZELTag_MCRequest_RawReply, static_cast<int>(reply.GetLength()), 1, reply.GetData());
  }
  return ZELERROR_NO_ERROR;
}
