/*
 * Binds one document settings record to one printer and its model. Create builds the object and
 * hands it out only when the constructor reached its end, which loaded_ marks; each early return
 * there leaves loaded_ at 0. owns_record_ decides whether the record is filled from the printer
 * and who frees it. The two setter overrides adjust flags or the value before passing it to
 * CDevMode.
 */
#include "driver/settings/data.h"

#include <new>

#include "driver/support/safe_text.h"

namespace {

constexpr std::uint32_t kMessageFlagsValue = 120;  // "MESDLG_FLAG"

}  // namespace

CData* CData::Create(void* record, zel::spooler::PrinterHandle printer, const char16_t* printer_name,
                     const char16_t* model_name) {
  CData* data = new (std::nothrow) CData(record, printer, printer_name, model_name);
  if (data == nullptr) return nullptr;
  if (data->IsLoaded()) return data;
  delete data;
  return nullptr;
}

CData::CData(void* record, zel::spooler::PrinterHandle printer, const char16_t* printer_name,
             const char16_t* model_name)
    : CDevMode(record) {
  if (printer == 0) return;
  if (record == nullptr) {
    // Ownership is noted only after the allocation succeeded, so the destructor never frees a
    // caller's record.
    if (!AllocDevmodeBuffer()) return;
    owns_record_ = 1;
  }
  printer_ = printer;

  // One read of the printer for its names, its driver's data file and its
  // stored record.
  zel::spooler::PrinterInfo info;
  bool read = false;
  try {
    read = zel::spooler::GetPrinter(printer_, 2, &info);
  } catch (...) {
    // A failed read is not final yet: with both names given, binding goes on with an empty data
    // file name.
    read = false;
  }
  char16_t queried_printer[260] = {}, queried_driver[260] = {};
  if (printer_name == nullptr || model_name == nullptr) {
    if (!read) return;
    zel::drv::SafeCopyW(queried_driver, 260, info.driver_name.c_str());
    zel::drv::SafeCopyW(queried_printer, 260, info.name.c_str());
  }
  zel::drv::SafeCopyW(printer_name_, 260, printer_name != nullptr ? printer_name : queried_printer);
  SetDmModelName(model_name != nullptr ? model_name : queried_driver);

  // One read of the printer's driver record for both.
  const std::u16string data_file = read ? CReg::DriverDataFile(info.driver_name) : std::u16string();
  Reg().InitWithDataFile(printer_name_, GetDmModelName(), printer_, data_file.c_str());
  Flnx().InitWithDataFile(printer_name_, GetDmModelName(), printer_, data_file.c_str());

  // Only an own record is filled here; a caller's record keeps its contents. Clearing owns_record_
  // after the free keeps the destructor from freeing twice.
  if (owns_record_ && !LoadPrinterDevmode(read ? &info : nullptr)) {
    FreeDevmodeBuffer();
    owns_record_ = 0;
    return;
  }

  std::uint32_t flags = 0, size = sizeof flags;
  // A missing value or one that is not 4 bytes long is ignored and does not stop the load.
  if (Reg().ReadStoredValue(kMessageFlagsValue, &flags, &size, 0) == 0 && size == sizeof flags &&
      GetDmMessageFlags() != flags)
    SetDmMessageFlags(flags);
  loaded_ = 1;
}

CData::~CData() {
  if (owns_record_) FreeDevmodeBuffer();
}

void CData::SetDmDuplex(std::int32_t value) {
#if ZEL_DRIVER_QUEUE
  // The queue keeps 1, 2 or 3 (1 for anything else) and only the on bit.
  SetBitsDmDuplexFlags(0x80, value == 2 || value == 3 ? 1 : 0);
#else
  if (value == 2 || value == 3) {
    SetBitsDmDuplexFlags(0x80, 1);
  } else {
    // 0x280 is 0x200 and 0x80 together, so turning duplex off drops both bits, while turning it on
    // touches 0x80 alone.
    SetBitsDmDuplexFlags(0x280, 0);
  }
#endif
  CDevMode::SetDmDuplex(value);
}

void CData::SetDmICMMethod(std::uint32_t value) {
  if (value == 3 && TestBits456(0x4000)) value = 1;
  CDevMode::SetDmICMMethod(value);
}

int CData::SetPrinterName(const char16_t* name) {
  if (name == nullptr) return 0;
  return zel::drv::SafeCopyW(printer_name_, 260, name) == zel::drv::kSOk ? 1 : 0;
}

// Asks the spooler afresh rather than using the names kept at construction; capacities count
// characters, not bytes.
int CData::QueryPrinterNames(char16_t* printer_name, std::uint32_t printer_capacity, char16_t* driver_name,
                             std::uint32_t driver_capacity) {
  if (printer_name == nullptr || driver_name == nullptr) return 0;
  zel::spooler::PrinterInfo info;
  try {
    if (!zel::spooler::GetPrinter(printer_, 2, &info)) return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  zel::drv::SafeCopyW(driver_name, driver_capacity, info.driver_name.c_str());
  zel::drv::SafeCopyW(printer_name, printer_capacity, info.name.c_str());
  return 1;
}
