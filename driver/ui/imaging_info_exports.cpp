// CreateBryceInfo and DestroyBryceInfo: the imaging-library info record of
// a job. The caller owns the record between the two calls; everything in
// it is released by DestroyBryceInfo only.
#include <cstring>
#include <memory>
#include <new>

#include "driver/settings/data.h"
#include "driver/settings/devmode_fields.h"
#include "driver/settings/status_reader.h"
#include "driver/support/imaging_info.h"
#include "platform/global_memory.h"
#include "platform/module_loader.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace {

using zel::spooler::PrinterHandle;

// A terminated copy of at most 259 characters; null when there is no text
// or no memory.
char16_t* CopyText(const char16_t* text, std::uint32_t* length) {
  *length = 0;
  // The length is already zero here, so both null returns leave a null pointer paired with length
  // 0. An empty text is different: it gives an allocated copy that holds only the terminator.
  if (text == nullptr) return nullptr;
  const std::size_t n = zel::U16Len(text, 259);
  // The extra character is never written below; the zeroed block supplies the terminator. A text
  // of 5 characters takes 6 units, and *length becomes 5.
  auto* copy = static_cast<char16_t*>(zel::GlobalAllocZeroed((n + 1) * sizeof(char16_t)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, n * sizeof(char16_t));
  *length = static_cast<std::uint32_t>(n);
  return copy;
}

// Leaves status and status_size at zero when there is no reader, no usable reply or no memory, so
// a job without a stored status is still a valid job.
void CopyStoredStatus(CData& data, BryceJobInfo* job) {
  std::unique_ptr<CStatusReader> reader(data.CreateStatusReader());
  if (!reader) return;
  reader->LoadStoredStatus();
  const std::vector<std::uint8_t>& reply = reader->Reply();
  if (reply.size() < 2) return;
  // The last byte of the reply is left out and a zero stands in its place. A reply of 10 bytes
  // gives a 10-byte block with 9 copied bytes and status_size 9; a reply of one byte would leave
  // nothing, hence the test for 2.
  const std::size_t size = reply.size() - 1;
  auto* copy = static_cast<std::uint8_t*>(zel::GlobalAllocZeroed(size + 1));
  if (copy == nullptr) return;
  std::memcpy(copy, reply.data(), size);
  job->status = copy;
  job->status_size = static_cast<std::uint32_t>(size);
}

// Acquires the printer handle, the settings copy, the settings object, the work block and the two
// info blocks in that order. Until info exists, a failure releases everything and returns null;
// after that the result is returned even when optional parts are missing.
BryceInfo* Create(const BryceInfoRequest* request) {
  if (request == nullptr || request->devmode == nullptr) return nullptr;
  PrinterHandle printer = 0;
  if (request->printer_name == nullptr || !zel::spooler::OpenPrinter(request->printer_name, &printer)) return nullptr;
  auto* record = static_cast<std::uint8_t*>(zel::GlobalAllocZeroed(kDevModeSize));
  if (record == nullptr) {
    zel::spooler::ClosePrinter(printer);
    return nullptr;
  }
  // Copies the full kDevModeSize whatever sizes the record states, so the caller's block must be
  // at least that long.
  std::memcpy(record, request->devmode, kDevModeSize);
  // The model name stands at the start of the private part.
  char16_t model[33] = {};
  // Takes 32 characters from byte 224; the 33rd element of model stays zero and ends a name that
  // fills the whole field.
  std::memcpy(model, record + 224, 32 * sizeof(char16_t));
  CData* data = CData::Create(record, printer, request->printer_name, model);
  void* work = data != nullptr ? zel::GlobalAllocZeroed(zel::drv::kBryceWorkSize) : nullptr;
  auto* info = work != nullptr ? static_cast<BryceInfo*>(zel::GlobalAllocZeroed(sizeof(BryceInfo))) : nullptr;
  // Each allocation above is tried only if the one before it succeeded, so this one test covers a
  // failure of any of the three. The settings object goes before the record it was built over.
  if (info == nullptr) {
    delete data;
    zel::GlobalFreeBlock(work);
    zel::GlobalFreeBlock(record);
    zel::spooler::ClosePrinter(printer);
    return nullptr;
  }
  auto* job = static_cast<BryceJobInfo*>(zel::GlobalAllocZeroed(sizeof(BryceJobInfo)));
  info->work = work;
  info->printer = printer;
  // DestroyBryceInfo reaches the settings object and its record only through the job, so they are
  // released here. The work block and the printer stay with info, and the caller must still
  // destroy it.
  if (job == nullptr) {
    // Nothing keeps the settings object or the record without the job info.
    delete data;
    zel::GlobalFreeBlock(record);
    return info;
  }
  info->job = job;

  std::uint32_t options = 0;
  std::uint64_t option_value = 0;
  if (request->options != nullptr) {
    // The options block holds an 8-byte value followed by a 32-bit flag word at offset 8. memcpy
    // reads both without asking for alignment; with no block both stay zero.
    std::memcpy(&option_value, request->options, sizeof option_value);
    std::memcpy(&options, static_cast<const std::uint8_t*>(request->options) + 8, sizeof options);
  }
  // Must run before the flags and the colour are read from the settings below, so that the job
  // carries the changed values.
  if (options & 0x10) {
    data->SetDmSelectionMethod(0);
    data->MarkPresetModified();
    data->SetDmColor(1);
  }
  // From here the job owns the settings object, and through it the record.
  job->data = data;
  job->flags = zel::drv::BryceFlags(options, data->GetDmDuplex(), data->GetDmDuplexFlags());
  CopyStoredStatus(*data, job);
  job->first_text = CopyText(request->first_text, &job->first_length);
  job->second_text = CopyText(request->second_text, &job->second_length);
  job->caller_value = request->caller_value;
  job->option_value = option_value;
  job->color = static_cast<std::uint32_t>(data->GetDmColor());
  bool has_value = false;
  job->rendering = zel::drv::ProfileRenderingValue(*data, &has_value);
  // Bit 0x800 tells a reader of the job whether ProfileRenderingValue reported a value.
  if (has_value) job->flags |= 0x800;
  return info;
}

}  // namespace

extern "C" {

// No exception may cross the C interface, so any that is thrown becomes a null result.
ZEL_EXPORT BryceInfo* CreateBryceInfo(const BryceInfoRequest* request) {
  try {
    return Create(request);
  } catch (...) {
    return nullptr;
  }
}

// Returns 1 when the info had a job, and 0 for null or for an info that Create returned without
// one; in that last case the rest is still released.
ZEL_EXPORT int DestroyBryceInfo(BryceInfo* info) {
  if (info == nullptr) return 0;
  BryceJobInfo* job = info->job;
  if (job != nullptr) {
    if (job->data != nullptr) {
      // The record's address is held only by the settings object, so it is fetched before the
      // delete and freed after it.
      void* record = job->data->CDevMode::GetRecord();
      delete job->data;
      zel::GlobalFreeBlock(record);
    }
  }
  zel::GlobalFreeBlock(info->work);
  if (info->printer != 0) zel::spooler::ClosePrinter(info->printer);
  if (job != nullptr) {
    zel::GlobalFreeBlock(job->status);
    zel::GlobalFreeBlock(job->second_text);
    zel::GlobalFreeBlock(job->first_text);
    zel::GlobalFreeBlock(job);
  }
  zel::GlobalFreeBlock(info);
  return job != nullptr ? 1 : 0;
}

}  // extern "C"
