#include "stationagent/printer_rack.h"

#include <algorithm>
#include <new>

#include "common/errors.h"
#include "common/trace.h"
#include "stationagent/cps_printer.h"

using namespace zel;

CZELCPrinterRackBase::~CZELCPrinterRackBase() { DeleteAllPrinters(); }

int CZELCPrinterRackBase::AddPrinter(std::uint32_t printer_id) {
  try {
    std::lock_guard lk(rack_lock_);
    Entry found;
    if (!FindPrinterEntry(printer_id, found)) entries_.push_back(Entry{printer_id, nullptr});
  } catch (...) {
  }
  return ZELERROR_NO_ERROR;
}

int CZELCPrinterRackBase::GetPrinterCount() {
  std::lock_guard lk(rack_lock_);
  return static_cast<int>(entries_.size());
}

CZELCPrinterBase* CZELCPrinterRackBase::GetPrinter(std::uint32_t printer_id) {
  try {
    std::lock_guard lk(rack_lock_);
    Entry entry;
    if (!FindPrinterEntry(printer_id, entry)) return nullptr;
    if (entry.printer) return entry.printer;
    CZELCPrinterBase* printer = CreatePrinter(printer_id);
    if (!printer) {
      ZEL_TRACE_CHECK("pPrinter != NULL", ZELERROR_MEMORY);
      return nullptr;
    }
    const int err = SetPrinterObject(printer_id, printer);
    if (err != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("err == ZELERROR_NO_ERROR", err);
      delete printer;
      return nullptr;
    }
    return printer;
  } catch (...) {
    return nullptr;
  }
}

CZELCPrinterBase* CZELCPrinterRackBase::GetPrinterByIndex(int index) {
  std::lock_guard lk(rack_lock_);
  if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
  return entries_[static_cast<std::size_t>(index)].printer;
}

int CZELCPrinterRackBase::SortPrinters(bool descending) {
  std::lock_guard lk(rack_lock_);
  std::stable_sort(entries_.begin(), entries_.end(), [descending](const Entry& a, const Entry& b) {
    return descending ? a.printer_id > b.printer_id : a.printer_id < b.printer_id;
  });
  return ZELERROR_NO_ERROR;
}

void CZELCPrinterRackBase::DeleteAllPrinters() {
  for (Entry& e : entries_) {
    delete e.printer;
    e.printer = nullptr;
  }
  entries_.clear();
}

CZELCPrinterBase* CZELCPrinterRackBase::CreatePrinter(std::uint32_t) { return nullptr; }

void CZELCPrinterRackBase::RemovePrinter(std::uint32_t printer_id) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.printer_id == printer_id; });
  if (it == entries_.end()) return;
  delete it->printer;
  entries_.erase(it);
}

int CZELCPrinterRackBase::SetPrinterObject(std::uint32_t printer_id, CZELCPrinterBase* printer) {
  try {
    auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.printer_id == printer_id; });
    if (it == entries_.end()) return ZELERROR_NO_ERROR;
    if (it->printer && it->printer != printer) delete it->printer;
    it->printer = printer;
    return ZELERROR_NO_ERROR;
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}

bool CZELCPrinterRackBase::FindPrinterEntry(std::uint32_t printer_id, Entry& out) {
  out = Entry{printer_id, nullptr};
  for (const Entry& e : entries_) {
    if (e.printer_id == printer_id) {
      out = e;
      return true;
    }
  }
  return false;
}

CZELCPSPrinterRack::~CZELCPSPrinterRack() = default;

CZELCPSPrinter* CZELCPSPrinterRack::GetCPSPrinter(std::uint32_t printer_id) {
  std::lock_guard lk(lookup_lock_);
  return dynamic_cast<CZELCPSPrinter*>(GetPrinter(printer_id));
}

CZELCPSPrinter* CZELCPSPrinterRack::GetCPSPrinterByIndex(int index) {
  std::lock_guard lk(lookup_lock_);
  return dynamic_cast<CZELCPSPrinter*>(GetPrinterByIndex(index));
}

CZELCPrinterBase* CZELCPSPrinterRack::CreatePrinter(std::uint32_t printer_id) {
  try {
    return new (std::nothrow) CZELCPSPrinter(printer_id);
  } catch (...) {
    return nullptr;
  }
}
