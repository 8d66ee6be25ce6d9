/*
 * Creates the printer's settings and merges a given record into them; merged_ stays true if
 * creation fails, so ok() tests both.
 */
#include "driver/support/entry_settings.h"

#include "driver/support/record_convert.h"

EntrySettings::EntrySettings(zel::spooler::PrinterHandle printer, const void* record) {
  data_.reset(CData::Create(nullptr, printer, nullptr, nullptr));
  if (data_ && record) merged_ = MergeApplicationRecord(data_.get(), record) != 0;
}
