// The extended function export for the despooler and the driver's other
// modules: freeing and comparing job descriptions, settings handles, the
// media name, the print-log facts, the disc geometry, the job status and
// the status readers it hands out.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "driver/settings/data.h"
#include "driver/settings/devmode_fields.h"
#include "driver/settings/status_reader.h"
#include "driver/support/job_data.h"
#include "driver/support/job_status.h"
#include "driver/support/print_log_info.h"
#include "driver/support/record_convert.h"
#include "driver/support/render_job_layout.h"
#include "driver/support/render_job_compare.h"
#include "platform/global_memory.h"
#include "platform/module_loader.h"
#include "platform/spooler.h"

namespace {

using zel::spooler::PrinterHandle;

// Operations answer with these two, apart from the comparison, which returns its own result. An
// unknown operation or a nonzero reserved argument gives 0.
constexpr std::uint32_t kDone = 1, kBad = 999;

// The handle's first 16 bytes are what callers see; the settings object
// works on the record copy behind them.
struct SettingsHandle {
  // Both members belong to the handle and are released by CloseHandle.
  CData* data;
  PrinterHandle printer;
};
// The record copy starts at exactly this offset in the block, and outside callers rely on the same
// layout.
static_assert(sizeof(SettingsHandle) == 16);

struct OpenRequest {
  void* devmode;
  const char16_t* printer_name;
};
static_assert(sizeof(OpenRequest) == 16);

struct MediaNameRequest {
  std::uint32_t capacity;
  char16_t* buffer;
};
static_assert(sizeof(MediaNameRequest) == 16);
// The 4-byte capacity is followed by 4 bytes of padding, which puts the pointer at 8.
static_assert(offsetof(MediaNameRequest, buffer) == 8);

// Handle and record share one zeroed block, so the settings object points into memory that must
// outlive it. The null returns after the printer has been opened first give back what was taken so
// far.
SettingsHandle* OpenHandle(const OpenRequest* request) {
  if (!request || !request->devmode || !request->printer_name) return nullptr;
  PrinterHandle printer = 0;
  if (!zel::spooler::OpenPrinter(request->printer_name, &printer) || printer == 0) return nullptr;
  auto* block = static_cast<std::uint8_t*>(zel::GlobalAllocZeroed(sizeof(SettingsHandle) + kDevModeSize));
  if (!block) {
    zel::spooler::ClosePrinter(printer);
    return nullptr;
  }
  std::uint8_t* record = block + sizeof(SettingsHandle);
  CopyHeldPart(request->devmode, record, kDevModeSize);
  auto* handle = reinterpret_cast<SettingsHandle*>(block);
  handle->printer = printer;
  handle->data = CData::Create(record, printer, nullptr, nullptr);
  if (!handle->data) {
    zel::spooler::ClosePrinter(printer);
    zel::GlobalFreeBlock(block);
    return nullptr;
  }
  return handle;
}

std::uint32_t CloseHandle(SettingsHandle* handle) {
  if (!handle) return kBad;
  // The order matters: the settings object was built on the printer handle and on the record
  // inside the block, so it goes first and the block last.
  delete handle->data;
  if (handle->printer != 0) zel::spooler::ClosePrinter(handle->printer);
  zel::GlobalFreeBlock(handle);
  return kDone;
}

std::uint32_t MediaName(SettingsHandle* handle, MediaNameRequest* request) {
  // The capacity counts characters. Zero is refused because capacity - 1 would wrap round to a
  // huge limit in the copy below.
  if (!handle || !handle->data || handle->printer == 0 || !request || !request->buffer || request->capacity == 0)
    return kBad;
  auto* names = new (std::nothrow) DrvUiJobData{};
  if (!names) return kBad;
  names->kind = zel::drv::kJobDataNames;
  zel::drv::FillJobNames(*handle->data, names);
  const std::u16string_view name(names->media_name);
  const bool found = !name.empty();
  if (found) {
    // A long name is cut and still counts as done: with a capacity of 8, seven characters and the
    // terminator are written. An empty name leaves the buffer untouched and answers kBad.
    const std::size_t n = std::min<std::size_t>(name.size(), request->capacity - 1);
    std::memcpy(request->buffer, name.data(), n * sizeof(char16_t));
    request->buffer[n] = u'\0';
  }
  delete names;
  return found ? kDone : kBad;
}

std::uint32_t JobStatus(const JobStatusRequest* request, JobStatusInfo* out) {
  if (!request || !out || !request->devmode) return kBad;
  auto record = std::make_unique<std::uint8_t[]>(kDevModeSize);
  std::memset(record.get(), 0, kDevModeSize);
  CopyHeldPart(request->devmode, record.get(), kDevModeSize);
  // Declared after the record, the settings object is destroyed before the memory it was created
  // on.
  std::unique_ptr<CData> data(CData::Create(record.get(), request->printer, nullptr, nullptr));
  if (!data) return kBad;
  // A reader passed in is reused; otherwise a new one is created. Either way it is handed back in
  // out->status and not freed here, so the caller keeps it for further calls and ends it with
  // operation 9.
  CStatusReader* status = request->status ? request->status : data->CreateStatusReader();
  if (!status) return kBad;
  // Cleared only once a reader exists, so the earlier kBad returns leave the caller's structure as
  // it was.
  std::memset(out, 0, sizeof *out);
  out->status = status;
  out->result = static_cast<std::int32_t>(PrePrintStatusWith(*data, request->printer, status));
  auto job = std::make_unique<DrvUiJobData>();
  job->kind = zel::drv::kJobDataGeometry;
  zel::drv::FillJobData(*data, job.get());
  out->edge_mode = job->edge_mode;
  out->special_feed = job->special_feed;
  out->paper_id = job->paper_id;
  // The names are filled into a fresh zeroed object, after the geometry values have been copied
  // out of the first one.
  job = std::make_unique<DrvUiJobData>();
  job->kind = zel::drv::kJobDataNames;
  zel::drv::FillJobData(*data, job.get());
  std::memcpy(out->source_name, job->source_name, sizeof out->source_name);
  std::memcpy(out->media_name, job->media_name, sizeof out->media_name);
  std::memcpy(out->paper_name, job->paper_name, sizeof out->paper_name);
  return kDone;
}

// The handle lives only for this call. A null request is turned away by OpenHandle, and any result
// other than 0, even a positive one, counts as failure.
std::uint32_t PrintLog(const OpenRequest* request, PrintLogInfo* out) {
  if (!out) return kBad;
  SettingsHandle* handle = OpenHandle(request);
  if (!handle) return kBad;
  const CPrintLogInfo info(handle->data);
  const std::int32_t hr = info.Fill(out);
  CloseHandle(handle);
  return hr == 0 ? kDone : kBad;
}

// The meaning of argument and out changes with the operation: operation 3 writes a new handle
// through out, while 4, 5 and 7 expect that handle as argument.
std::uint32_t Run(std::int32_t operation, void* argument, void* out) {
  switch (operation) {
    case 1:
      if (!argument) return kBad;
      zel::drv::DestroyJobDescription(static_cast<JobDescription*>(argument));
      return kDone;
    case 2: {
      if (!argument) return kBad;
      // The argument is an array of two pointers, one for each description to compare.
      const void* const* pair = static_cast<const void* const*>(argument);
      return CompareJobDescriptions(pair[0], pair[1]);
    }
    case 3: {
      if (!out) return kBad;
      SettingsHandle* handle = OpenHandle(static_cast<const OpenRequest*>(argument));
      if (!handle) return kBad;
      *static_cast<SettingsHandle**>(out) = handle;
      return kDone;
    }
    case 4:
      return CloseHandle(static_cast<SettingsHandle*>(argument));
    case 5:
      return MediaName(static_cast<SettingsHandle*>(argument), static_cast<MediaNameRequest*>(out));
    case 6:
      return PrintLog(static_cast<const OpenRequest*>(argument), static_cast<PrintLogInfo*>(out));
    case 7: {
      auto* handle = static_cast<SettingsHandle*>(argument);
      if (!handle || !handle->data || !out) return kBad;
      return FillDiscGeometry(*handle->data, static_cast<DiscGeometry*>(out)) ? kDone : kBad;
    }
    case 8:
      return JobStatus(static_cast<const JobStatusRequest*>(argument), static_cast<JobStatusInfo*>(out));
    case 9:
      if (!argument) return kBad;
      delete static_cast<CStatusReader*>(argument);
      return kDone;
    default:
      return 0;
  }
}

}  // namespace

extern "C" ZEL_EXPORT std::uint32_t DRVUIExFunc1(std::int32_t operation, std::int32_t reserved, void* argument,
                                                 void* out) {
  if (reserved != 0) return 0;
  try {
    return Run(operation, argument, out);
  } catch (...) {
    return kBad;
  }
}
