#pragma once
// The settings object an entry point builds for the printer it is given
// and destroys before it returns.
#include <cstdint>
#include <memory>

#include "driver/settings/data.h"
#include "platform/spooler.h"

class EntrySettings {
 public:
  // For the printer, over the printer's stored record or its defaults;
  // with a record, the record merged into them. built() is false when the
  // object cannot be made, ok() also when the record does not merge.
  explicit EntrySettings(zel::spooler::PrinterHandle printer, const void* record = nullptr);
  bool ok() const { return data_ != nullptr && merged_; }
  bool built() const { return data_ != nullptr; }
  CData* get() const { return data_.get(); }
  CData* operator->() const { return data_.get(); }

 private:
  std::unique_ptr<CData> data_;
  bool merged_ = true;
};
