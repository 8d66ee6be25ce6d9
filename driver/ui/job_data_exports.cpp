// The job-data exports that the despooler and the driver's other modules
// bind by name. Each call builds its own settings object over a copy of the
// caller's settings record and frees it before it returns; neither the
// record nor the printer is written.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/devmode_fields.h"
#include "driver/support/job_data.h"
#include "driver/support/job_prepare.h"
#include "driver/support/record_convert.h"
#include "platform/module_loader.h"
#include "platform/spooler.h"

namespace {

using zel::spooler::PrinterHandle;

// A settings object over its own copy of the caller's record (the part
// the record's sizes cover); null when it cannot be built.
struct Settings {
  std::vector<std::uint8_t> record;
  std::unique_ptr<CData> data;
};

std::unique_ptr<Settings> BuildSettings(const void* devmode, PrinterHandle printer) {
  std::unique_ptr<Settings> s(new (std::nothrow) Settings);
  if (!s) return nullptr;
  void* record = nullptr;
  if (devmode != nullptr) {
    s->record.assign(kDevModeSize, 0);
    CopyHeldPart(devmode, s->record.data(), kDevModeSize);
    record = s->record.data();
  }
  s->data.reset(CData::Create(record, printer, nullptr, nullptr));
  if (!s->data) return nullptr;
  return s;
}

// Opens the printer by name for one call.
class OpenedPrinter {
 public:
  explicit OpenedPrinter(const char16_t* name) {
    if (name != nullptr && !zel::spooler::OpenPrinter(name, &handle_)) handle_ = 0;
  }
  ~OpenedPrinter() {
    if (handle_ != 0) zel::spooler::ClosePrinter(handle_);
  }
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
  PrinterHandle Handle() const { return handle_; }

 private:
  PrinterHandle handle_ = 0;
};

}  // namespace

extern "C" {

ZEL_EXPORT int DRVUIGetJobDataEx2(void* devmode, DrvUiJobData* record, const char16_t* printer_name) {
  try {
    if (record == nullptr) return 1;
    OpenedPrinter printer(printer_name);
    if (printer.Handle() == 0) return 1;
    if (auto s = BuildSettings(devmode, printer.Handle())) zel::drv::FillJobData(*s->data, record);
  } catch (...) {
  }
  return 1;
}

ZEL_EXPORT int DRVUIGetUIData2(void* devmode, DrvUiData* record, const char16_t* /*ini*/,
                               const char16_t* printer_name) {
  try {
    if (record == nullptr) return 1;
    OpenedPrinter printer(printer_name);
    if (printer.Handle() == 0) return 1;
    if (auto s = BuildSettings(devmode, printer.Handle())) zel::drv::FillUiData(*s->data, record);
  } catch (...) {
  }
  return 1;
}

ZEL_EXPORT int DRVUIGetInkSet(void* devmode, DrvUiInkSet* ink_set, const char16_t* printer_name) {
  try {
    if (ink_set == nullptr) return 1;
    OpenedPrinter printer(printer_name);
    if (printer.Handle() == 0) return 1;
    if (auto s = BuildSettings(devmode, printer.Handle())) std::memset(ink_set, 0, sizeof *ink_set);
  } catch (...) {
  }
  return 1;
}

ZEL_EXPORT std::uint32_t DRVUIGetPrePrintStatus(void* devmode, PrinterHandle printer) {
  try {
    auto s = BuildSettings(devmode, printer);
    if (!s) return 0;
    // The document events' two status steps: the stored status records,
    // then the status flag word over them.
    return zel::drv::PrePrintStatus(*s->data, printer, [](CData& data, PrinterHandle handle) {
      UpdatePrePrintStatus(handle, &data);
      data.ApplyModelFeatureFlags(handle);
    });
  } catch (...) {
    return 0;
  }
}

ZEL_EXPORT int DRVUIGetICCName(void* devmode, PrinterHandle printer, char16_t* out, std::uint32_t capacity,
                               const char16_t* profile_name) {
  try {
    auto s = BuildSettings(devmode, printer);
    if (!s) return 0;
    return zel::drv::ResolveIccName(*s->data, profile_name, out, capacity);
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
