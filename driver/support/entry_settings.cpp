#include "driver/support/entry_settings.h"

#include <algorithm>
#include <cstring>

#include "driver/support/record_convert.h"

EntrySettings::EntrySettings(zel::spooler::PrinterHandle printer, const void* record) {
  data_.reset(CData::Create(nullptr, printer, nullptr, nullptr));
  if (!data_) {
    // Without the settings model's own record loader: the printer's stored
    // record, else a cleared record of this driver's size.
    record_.assign(1208, 0);
    zel::spooler::PrinterInfo info;
    const bool stored = zel::spooler::GetPrinter(printer, 2, &info) && info.devmode.size() >= 220;
    if (stored) std::memcpy(record_.data(), info.devmode.data(), std::min<std::size_t>(1208, info.devmode.size()));
    data_.reset(CData::Create(record_.data(), printer, nullptr, nullptr));
    if (!data_) return;
    if (!stored) {
      data_->SetDmDeviceName(data_->GetPrinterName());
      data_->SetDmSpecVersion(0x401);
      data_->SetDmSize(220);
      data_->SetDmDriverExtra(988);
    }
  }
  if (record) merged_ = MergeApplicationRecord(data_.get(), record) != 0;
}
