/*
 * Serves the print-ticket provider through COM: PTGetClassObject hands out a factory, its
 * CreateInstance hands out a provider, and the provider's ticket calls check their pointers and
 * pass the work to a CPTWorker that lives for that one call. A bind leaves its printer handle in
 * printer_, which later conversion, capabilities and validation calls load. Factories and
 * providers start with one reference and delete themselves when their count reaches 0. Their
 * constructors and destructors keep g_objects, which together with g_locks decides what
 * PTCanUnloadNow answers.
 */
#include "driver/printticket/provider/pt_provider.h"

#include <new>

#include "driver/printticket/query/query_print_ticket.h"
#include "driver/printticket/worker/pt_worker.h"

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kEOutOfMemory;
using zel::drv::kEPointer;
using zel::drv::kSFalse;
using zel::drv::kSOk;

namespace {

// LockServer's count, and the factories and providers alive: the module
// may not go while either is above 0.
std::atomic<std::int32_t> g_locks{0};
std::atomic<std::int32_t> g_objects{0};

// One provider call: a worker for the printer, exceptions as E_FAIL.
template <typename Call>
HResult WithWorker(zel::spooler::PrinterHandle printer, Call call) {
  try {
    // Lives on the stack, so it is destroyed when the call returns and also when it throws. Its
    // constructor is inside the try as well, so a throw there also becomes E_FAIL.
    CPTWorker worker(printer);
    return call(worker);
  } catch (...) {
    return kEFail;
  }
}

}  // namespace

// ---- Factory ----

IOemCF::IOemCF() { ++g_objects; }
IOemCF::~IOemCF() { --g_objects; }

HResult IOemCF::QueryInterface(REFIID iid, void** out) {
  if (!out) return kEPointer;
  if (iid == IID_IUnknown || iid == IID_IClassFactory) {
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return kSOk;
  }
  *out = nullptr;
  return kENoInterface;
}

std::uint32_t IOemCF::AddRef() { return static_cast<std::uint32_t>(++count_); }

std::uint32_t IOemCF::Release() {
  // Kept in a local because count_ is gone once the object has deleted itself.
  const std::int32_t n = --count_;
  if (n == 0) delete this;
  return static_cast<std::uint32_t>(n);
}

HResult IOemCF::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (outer) return kClassENoAggregation;
  auto* provider = new (std::nothrow) IPTProvider();
  if (!provider) return kEOutOfMemory;
  // The new provider starts at 1. A successful query makes it 2 and the Release below leaves the
  // caller's 1; a refused interface leaves it at 1, so the same Release destroys the provider.
  const HResult hr = provider->QueryInterface(iid, out);
  provider->Release();
  return hr;
}

HResult IOemCF::LockServer(int lock) {
  if (lock)
    ++g_locks;
  else
    --g_locks;
  return kSOk;
}

// ---- Provider ----

IPTProvider::IPTProvider() { ++g_objects; }
IPTProvider::~IPTProvider() { --g_objects; }

HResult IPTProvider::QueryInterface(REFIID iid, void** out) {
  if (!out) return kEPointer;
  if (iid == IID_IUnknown || iid == IID_IPrintTicketProvider) {
    *out = static_cast<IPrintTicketProvider*>(this);
    AddRef();
    return kSOk;
  }
  *out = nullptr;
  return kENoInterface;
}

std::uint32_t IPTProvider::AddRef() { return static_cast<std::uint32_t>(++count_); }

std::uint32_t IPTProvider::Release() {
  const std::int32_t n = --count_;
  if (n == 0) delete this;
  return static_cast<std::uint32_t>(n);
}

HResult IPTProvider::GetSupportedVersions(zel::spooler::PrinterHandle printer, std::int32_t** versions,
                                          std::int32_t* count) {
  if (!versions || !count) return kEInvalidArg;
  // Works on the printer passed in, so it needs no earlier bind and leaves printer_ alone.
  return WithWorker(printer, [&](CPTWorker& w) { return w.GetSupportedVersions(versions, count); });
}

HResult IPTProvider::BindPrinter(zel::spooler::PrinterHandle printer, std::int32_t version,
                                 std::uint32_t* shim_options, std::uint32_t* devmode_flags,
                                 std::int32_t* namespace_count, BSTR** namespaces) {
  printer_.store(printer);
  // Starts as a failure so that a null out pointer skips the worker but still reaches the reset
  // below: a bad call also drops an earlier binding.
  HResult hr = kEInvalidArg;
  if (shim_options && devmode_flags && namespace_count && namespaces)
    hr = WithWorker(printer, [&](CPTWorker& w) {
      return w.BindPrinter(version, shim_options, devmode_flags, namespace_count, namespaces);
    });
  // Tests for S_OK and not for the sign, so a success code such as S_FALSE forgets the handle too.
  if (hr != kSOk) printer_.store(0);
  return hr;
}

HResult IPTProvider::QueryDeviceNamespace(BSTR* uri) {
  // Needs neither a worker nor a bound printer. The caller gets its own BSTR and frees it with
  // SysFreeString.
  if (!uri) return kEInvalidArg;
  CNVInkQueryPrintTicket query;
  const char16_t* text = query.GetDeviceNamespace();
  if (!text || !*text) return kEFail;
  *uri = SysAllocString(text);
  return *uri ? kSOk : kEOutOfMemory;
}

HResult IPTProvider::ConvertPrintTicketToDevMode(CXMLDocument* ticket, std::uint32_t size, const void* devmode,
                                                 std::uint32_t* out_size, void** out_devmode) {
  if (!ticket || size == 0 || !devmode || !out_size || !out_devmode) return kEInvalidArg;
  const HResult hr = WithWorker(printer_.load(), [&](CPTWorker& w) {
    return w.ConvertPrintTicketToDevMode(ticket, size, devmode, out_size, out_devmode);
  });
  // Folds the worker's success codes into one: S_FALSE (1) is not negative and goes out as S_OK,
  // while a failure passes unchanged.
  return hr < 0 ? hr : kSOk;
}

HResult IPTProvider::ConvertDevModeToPrintTicket(std::uint32_t size, const void* devmode, CXMLDocument* ticket) {
  if (size == 0 || !devmode || !ticket) return kEInvalidArg;
  const HResult hr =
      WithWorker(printer_.load(), [&](CPTWorker& w) { return w.ConvertDevModeToPrintTicket(size, devmode, ticket); });
  return hr < 0 ? hr : kSOk;
}

HResult IPTProvider::GetPrintCapabilities(CXMLDocument* ticket, CXMLDocument** capabilities) {
  // Only the result pointer is required; a null ticket goes on to the worker.
  if (!capabilities) return kEInvalidArg;
  const HResult hr =
      WithWorker(printer_.load(), [&](CPTWorker& w) { return w.GetPrintCapabilities(ticket, capabilities); });
  return hr < 0 ? hr : kSOk;
}

HResult IPTProvider::ValidatePrintTicket(CXMLDocument* ticket) {
  if (!ticket) return kEInvalidArg;
  const HResult hr = WithWorker(printer_.load(), [&](CPTWorker& w) { return w.ValidatePrintTicket(ticket); });
  return hr < 0 ? hr : kSPrintTicketConflictsResolved;
}

// ---- Module ----

HResult PTGetClassObject(REFIID clsid, REFIID iid, void** out) {
  if (!(clsid == CLSID_PTProvider)) {
    if (out) *out = nullptr;
    return kClassEClassNotAvailable;
  }
  auto* factory = new (std::nothrow) IOemCF();
  if (!factory) return kEOutOfMemory;
  // Same count as in CreateInstance: the Release below leaves the caller one reference, or
  // destroys the factory when the interface was refused.
  const HResult hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}

HResult PTCanUnloadNow() { return g_locks.load() != 0 || g_objects.load() != 0 ? kSFalse : kSOk; }
