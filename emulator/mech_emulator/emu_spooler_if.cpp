#include "emulator/mech_emulator/emu_spooler_if.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/text.h"

namespace qm_emu {

namespace spl = zel::spooler;

namespace {

thread_local std::uint32_t g_last_error = 0;

int Fail(std::uint32_t error) {
  g_last_error = error;
  return 0;
}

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

}  // namespace

// Never destroyed: the library stays loaded, and callers' objects may still
// release their channels while the process exits.
CEmuSpoolerIF& CEmuSpoolerIF::Instance() {
  static CEmuSpoolerIF* instance = new CEmuSpoolerIF();
  return *instance;
}

std::shared_ptr<CEmuSpoolerIF::Open> CEmuSpoolerIF::Find(Handle handle) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = handles_.find(handle);
  if (it == handles_.end()) return nullptr;
  it->second->unused = false;
  return it->second;
}

int CEmuSpoolerIF::OpenPrinterW(const char16_t* name, Handle* handle, const SplPrinterDefaults*) {
  return Guarded([&]() -> int {
    if (!handle) return Fail(spl::kErrorInvalidParameter);
    *handle = 0;
    if (!name || !*name) return Fail(spl::kErrorInvalidPrinterName);
    auto printer = EmulatedPrinter::Shared(name);
    if (!printer) return Fail(spl::kErrorInvalidPrinterName);
    auto open = std::make_shared<Open>();
    open->printer = std::move(printer);
    open->name = name;
    std::lock_guard<std::mutex> g(mutex_);
    Handle h = next_++;
    handles_[h] = std::move(open);
    *handle = h;
    return 1;
  });
}

bool CEmuSpoolerIF::WriterPending(const std::filesystem::path& folder) {
  std::lock_guard<std::mutex> g(mutex_);
  for (const auto& [handle, open] : handles_)
    if (open->unused && open->printer->Folder() == folder) return true;
  return false;
}

int CEmuSpoolerIF::EndDoc(Open& open, bool aborted) {
  if (!open.stream) return Fail(spl::kErrorInvalidParameter);
  bool deleted = !open.printer->SpoolExists(open.job);
  open.stream->Finish(aborted || deleted);
  open.stream.reset();
  open.printer->SpoolRemove(open.job);
  open.job = 0;
  return 1;
}

int CEmuSpoolerIF::ClosePrinter(Handle handle) {
  return Guarded([&]() -> int {
    std::shared_ptr<Open> open;
    {
      std::lock_guard<std::mutex> g(mutex_);
      auto it = handles_.find(handle);
      if (it == handles_.end()) return Fail(spl::kErrorInvalidHandle);
      open = std::move(it->second);
      handles_.erase(it);
    }
    std::lock_guard<std::mutex> g(open->mutex);
    if (open->stream) EndDoc(*open, true);  // a document never ended
    return 1;
  });
}

std::uint32_t CEmuSpoolerIF::StartDocPrinterW(Handle handle, std::uint32_t level, const SplDocInfo1* document) {
  return Guarded([&]() -> std::uint32_t {
    auto open = Find(handle);
    if (!open) return Fail(spl::kErrorInvalidHandle);
    if (level != 1) return Fail(spl::kErrorInvalidLevel);
    if (!document) return Fail(spl::kErrorInvalidParameter);
    if (document->output_file) return Fail(spl::kErrorNotSupported);
    if (document->datatype && !zel::EqualsNoCase(std::u16string_view(document->datatype), u"RAW"))
      return Fail(spl::kErrorInvalidParameter);
    std::lock_guard<std::mutex> g(open->mutex);
    if (open->stream) return Fail(spl::kErrorInvalidParameter);
    std::string name = document->document_name ? zel::ToUtf8(document->document_name) : std::string();
    open->job = open->printer->SpoolAdd(name);
    open->stream = open->printer->BeginJob(name, "spooler");
    return open->job;
  });
}

int CEmuSpoolerIF::WritePrinter(Handle handle, const void* data, std::uint32_t size, std::uint32_t* written) {
  return Guarded([&]() -> int {
    if (written) *written = 0;
    auto open = Find(handle);
    if (!open) return Fail(spl::kErrorInvalidHandle);
    if (size && !data) return Fail(spl::kErrorInvalidParameter);
    std::lock_guard<std::mutex> g(open->mutex);
    if (!open->stream) return Fail(spl::kErrorInvalidParameter);
    if (!open->printer->SpoolExists(open->job)) return Fail(kErrorPrintCancelled);
    if (size && !open->stream->Write(static_cast<const std::uint8_t*>(data), size))
      return Fail(spl::kErrorAccessDenied);
    if (written) *written = size;
    return 1;
  });
}

int CEmuSpoolerIF::EndDocPrinter(Handle handle) {
  return Guarded([&]() -> int {
    auto open = Find(handle);
    if (!open) return Fail(spl::kErrorInvalidHandle);
    std::lock_guard<std::mutex> g(open->mutex);
    return EndDoc(*open, false);
  });
}

int CEmuSpoolerIF::GetPrinterW(Handle handle, std::uint32_t level, void* buffer, std::uint32_t size,
                               std::uint32_t* needed) {
  return Guarded([&]() -> int {
    if (needed) *needed = 0;
    auto open = Find(handle);
    if (!open) return Fail(spl::kErrorInvalidHandle);
    if (level != 2) return Fail(spl::kErrorInvalidLevel);
    std::u16string port = std::u16string(kEmulatorPortPrefix) + open->name;
    std::u16string driver = kEmulatorDriverName;
    std::size_t need = PrinterInfo2Size(open->name, port, driver);
    if (needed) *needed = static_cast<std::uint32_t>(need);
    if (!buffer || size < need) return Fail(spl::kErrorInsufficientBuffer);
    PutPrinterInfo2(buffer, open->name, port, driver, open->printer->QueueAttributes(),
                    static_cast<std::uint32_t>(open->printer->SpoolJobs().size()));
    return 1;
  });
}

int CEmuSpoolerIF::SetPrinterW(Handle handle, std::uint32_t level, const void* buffer, std::uint32_t command) {
  return Guarded([&]() -> int {
    auto open = Find(handle);
    if (!open) return Fail(spl::kErrorInvalidHandle);
    if (level != 2) return Fail(spl::kErrorInvalidLevel);
    if (!buffer || command != 0) return Fail(spl::kErrorInvalidParameter);
    SplPrinterInfo2 record;
    std::memcpy(&record, buffer, sizeof record);
    open->printer->SetQueueAttributes(record.attributes);
    return 1;
  });
}

int CEmuSpoolerIF::Reserved8(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                             std::intptr_t) {
  return 0;
}

int CEmuSpoolerIF::SetJobW(Handle handle, std::uint32_t job_id, std::uint32_t level, const void*,
                           std::uint32_t command) {
  return Guarded([&]() -> int {
    auto open = Find(handle);
    if (!open) return Fail(spl::kErrorInvalidHandle);
    if (level != 0) return Fail(spl::kErrorInvalidLevel);
    if (!open->printer->SpoolCommand(job_id, command)) return Fail(spl::kErrorInvalidParameter);
    return 1;
  });
}

int CEmuSpoolerIF::EnumJobsW(Handle handle, std::uint32_t first, std::uint32_t count, std::uint32_t level,
                             void* buffer, std::uint32_t size, std::uint32_t* needed, std::uint32_t* returned) {
  return Guarded([&]() -> int {
    if (needed) *needed = 0;
    if (returned) *returned = 0;
    auto open = Find(handle);
    if (!open) return Fail(spl::kErrorInvalidHandle);
    if (level != 3) return Fail(spl::kErrorInvalidLevel);
    std::vector<std::uint32_t> ids;
    for (const SpoolJob& j : open->printer->SpoolJobs()) ids.push_back(j.id);
    if (!PutJobInfo3(ids, first, count, buffer, size, needed, returned))
      return Fail(spl::kErrorInsufficientBuffer);
    return 1;
  });
}

int CEmuSpoolerIF::StartPagePrinter(Handle handle) {
  return Guarded([&]() -> int {
    auto open = Find(handle);
    if (!open) return Fail(spl::kErrorInvalidHandle);
    std::lock_guard<std::mutex> g(open->mutex);
    return open->stream ? 1 : Fail(spl::kErrorInvalidParameter);
  });
}

int CEmuSpoolerIF::EndPagePrinter(Handle handle) {
  return Guarded([&]() -> int {
    auto open = Find(handle);
    if (!open) return Fail(spl::kErrorInvalidHandle);
    std::lock_guard<std::mutex> g(open->mutex);
    if (!open->stream) return Fail(spl::kErrorInvalidParameter);
    open->printer->SpoolPage(open->job);
    return 1;
  });
}

int CEmuSpoolerIF::EnumJobsWAgain(Handle handle, std::uint32_t first, std::uint32_t count, std::uint32_t level,
                                  void* buffer, std::uint32_t size, std::uint32_t* needed,
                                  std::uint32_t* returned) {
  return EnumJobsW(handle, first, count, level, buffer, size, needed, returned);
}

std::uint32_t CEmuSpoolerIF::GetLastError() { return g_last_error; }

}  // namespace qm_emu
