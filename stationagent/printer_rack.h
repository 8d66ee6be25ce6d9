#pragma once
// The print service's table of printers: one entry per printer ID, each
// owning at most one printer object, made on the first lookup by ID.
#include <cstdint>
#include <mutex>
#include <vector>

class CZELCPrinterBase;
class CZELCPSPrinter;

class CZELCPrinterRackBase {
 public:
  struct Entry {
    std::uint32_t printer_id = 0;
    CZELCPrinterBase* printer = nullptr;  // owned
  };

  CZELCPrinterRackBase() = default;
  virtual ~CZELCPrinterRackBase();
  CZELCPrinterRackBase(const CZELCPrinterRackBase&) = delete;
  CZELCPrinterRackBase& operator=(const CZELCPrinterRackBase&) = delete;

  // Appends an entry without object unless one has the ID; 0.
  virtual int AddPrinter(std::uint32_t printer_id);
  virtual int GetPrinterCount();
  // The entry's object, made on first use; null without entry or object.
  virtual CZELCPrinterBase* GetPrinter(std::uint32_t printer_id);
  // The object at the index (never made here); null outside the list.
  virtual CZELCPrinterBase* GetPrinterByIndex(int index);
  // Orders the entries by ID as unsigned values; 0.
  virtual int SortPrinters(bool descending);
  virtual void NoOperation() {}

 protected:
  virtual void DeleteAllPrinters();
  // The factory; the base makes nothing.
  virtual CZELCPrinterBase* CreatePrinter(std::uint32_t printer_id);
  // The three below expect the rack lock held.
  virtual void RemovePrinter(std::uint32_t printer_id);
  virtual int SetPrinterObject(std::uint32_t printer_id, CZELCPrinterBase* printer);
  virtual bool FindPrinterEntry(std::uint32_t printer_id, Entry& out);

 private:
  std::mutex rack_lock_;
  std::vector<Entry> entries_;
};

class CZELCPSPrinterRack : public CZELCPrinterRackBase {
 public:
  CZELCPSPrinterRack() = default;
  ~CZELCPSPrinterRack() override;

  CZELCPSPrinter* GetCPSPrinter(std::uint32_t printer_id);
  CZELCPSPrinter* GetCPSPrinterByIndex(int index);

 protected:
  CZELCPrinterBase* CreatePrinter(std::uint32_t printer_id) override;

 private:
  std::mutex lookup_lock_;
};
