#include "bidichannel/spooler_if.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace spl = zel::spooler;

namespace {

int Fail(std::uint32_t error) {
  spl::SetSpoolerLastError(error);
  return 0;
}

// Runs a call; an exception inside becomes a failure with its reason.
template <typename F>
auto Guarded(F&& call) noexcept -> decltype(call()) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    Fail(spl::kErrorNotEnoughMemory);
  } catch (...) {
    Fail(spl::kErrorGenFailure);
  }
  return 0;
}

std::u16string Text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

}  // namespace

// Never destroyed: the library stays loaded, and callers' objects may still
// release their channels while the process exits.
CSpoolerIF& CSpoolerIF::Instance() {
  static CSpoolerIF* instance = new CSpoolerIF();
  return *instance;
}

int CSpoolerIF::OpenPrinterW(const char16_t* name, Handle* handle, const SplPrinterDefaults*) {
  // The stand-in keeps no per-handle defaults and no access rights.
  return Guarded([&]() -> int {
    if (!name) return Fail(spl::kErrorInvalidPrinterName);
    return spl::OpenPrinter(name, handle);
  });
}

int CSpoolerIF::ClosePrinter(Handle handle) {
  return Guarded([&]() -> int { return spl::ClosePrinter(handle); });
}

std::uint32_t CSpoolerIF::StartDocPrinterW(Handle handle, std::uint32_t level,
                                           const SplDocInfo1* document) {
  return Guarded([&]() -> std::uint32_t {
    if (level != 1) return Fail(spl::kErrorInvalidLevel);
    if (!document) return Fail(spl::kErrorInvalidParameter);
    if (document->output_file) return Fail(spl::kErrorNotSupported);
    return spl::StartDocPrinter(handle, Text(document->document_name), Text(document->datatype));
  });
}

int CSpoolerIF::WritePrinter(Handle handle, const void* data, std::uint32_t size,
                             std::uint32_t* written) {
  return Guarded([&]() -> int { return spl::WritePrinter(handle, data, size, written); });
}

int CSpoolerIF::EndDocPrinter(Handle handle) {
  return Guarded([&]() -> int { return spl::EndDocPrinter(handle); });
}

int CSpoolerIF::GetPrinterW(Handle handle, std::uint32_t level, void* buffer, std::uint32_t size,
                            std::uint32_t* needed) {
  return Guarded([&]() -> int {
    if (needed) *needed = 0;
    if (level != 2) return Fail(spl::kErrorInvalidLevel);
    spl::PrinterInfo info;
    if (!spl::GetPrinter(handle, &info)) return 0;
    std::size_t need = PrinterInfo2Size(info.name, info.port_name, info.driver_name);
    if (needed) *needed = static_cast<std::uint32_t>(need);
    if (!buffer || size < need) return Fail(spl::kErrorInsufficientBuffer);
    PutPrinterInfo2(buffer, info.name, info.port_name, info.driver_name, info.attributes, info.jobs);
    return 1;
  });
}

int CSpoolerIF::SetPrinterW(Handle handle, std::uint32_t level, const void* buffer,
                            std::uint32_t command) {
  return Guarded([&]() -> int {
    if (level != 2) return Fail(spl::kErrorInvalidLevel);
    if (!buffer || command != 0) return Fail(spl::kErrorInvalidParameter);
    SplPrinterInfo2 record;
    std::memcpy(&record, buffer, sizeof record);
    return spl::SetPrinterAttributes(handle, record.attributes);
  });
}

int CSpoolerIF::Reserved8(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                          std::intptr_t) {
  return 0;
}

int CSpoolerIF::SetJobW(Handle handle, std::uint32_t job_id, std::uint32_t level, const void*,
                        std::uint32_t command) {
  return Guarded([&]() -> int {
    if (level != 0) return Fail(spl::kErrorInvalidLevel);
    return spl::SetJob(handle, job_id, command);
  });
}

int CSpoolerIF::EnumJobsW(Handle handle, std::uint32_t first, std::uint32_t count,
                          std::uint32_t level, void* buffer, std::uint32_t size,
                          std::uint32_t* needed, std::uint32_t* returned) {
  return Guarded([&]() -> int {
    if (needed) *needed = 0;
    if (returned) *returned = 0;
    if (level != 3) return Fail(spl::kErrorInvalidLevel);
    std::vector<spl::JobInfo> jobs;
    if (!spl::EnumJobs(handle, &jobs)) return 0;
    std::vector<std::uint32_t> ids;
    for (const spl::JobInfo& j : jobs) ids.push_back(j.id);
    if (!PutJobInfo3(ids, first, count, buffer, size, needed, returned))
      return Fail(spl::kErrorInsufficientBuffer);
    return 1;
  });
}

int CSpoolerIF::StartPagePrinter(Handle handle) {
  return Guarded([&]() -> int { return spl::StartPagePrinter(handle); });
}

int CSpoolerIF::EndPagePrinter(Handle handle) {
  return Guarded([&]() -> int { return spl::EndPagePrinter(handle); });
}

int CSpoolerIF::EnumJobsWAgain(Handle handle, std::uint32_t first, std::uint32_t count,
                               std::uint32_t level, void* buffer, std::uint32_t size,
                               std::uint32_t* needed, std::uint32_t* returned) {
  return EnumJobsW(handle, first, count, level, buffer, size, needed, returned);
}

std::uint32_t CSpoolerIF::GetLastError() { return spl::SpoolerLastError(); }
