#pragma once
// The print-ticket provider's class factory and provider object. Every
// provider call makes a conversion worker, lets it work and destroys it;
// the provider keeps only its count and the bound printer.
#include <atomic>
#include <cstdint>

#include "driver/printticket/provider/pt_com.h"

class IOemCF : public IClassFactory {
 public:
  zel::drv::HResult QueryInterface(REFIID iid, void** out) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  // CLASS_E_NOAGGREGATION for an outer object.
  zel::drv::HResult CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  zel::drv::HResult LockServer(int lock) override;

 private:
  ~IOemCF();
  friend zel::drv::HResult PTGetClassObject(REFIID, REFIID, void**);
  IOemCF();
  std::atomic<std::int32_t> count_{1};
};

class IPTProvider : public IPrintTicketProvider {
 public:
  zel::drv::HResult QueryInterface(REFIID iid, void** out) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  zel::drv::HResult GetSupportedVersions(zel::spooler::PrinterHandle printer, std::int32_t** versions,
                                         std::int32_t* count) override;
  // Keeps the handle; a bind that does not end in S_OK forgets it.
  zel::drv::HResult BindPrinter(zel::spooler::PrinterHandle printer, std::int32_t version, std::uint32_t* shim_options,
                                std::uint32_t* devmode_flags, std::int32_t* namespace_count,
                                BSTR** namespaces) override;
  zel::drv::HResult QueryDeviceNamespace(BSTR* uri) override;
  zel::drv::HResult ConvertPrintTicketToDevMode(CXMLDocument* ticket, std::uint32_t size, const void* devmode,
                                                std::uint32_t* out_size, void** out_devmode) override;
  zel::drv::HResult ConvertDevModeToPrintTicket(std::uint32_t size, const void* devmode,
                                                CXMLDocument* ticket) override;
  zel::drv::HResult GetPrintCapabilities(CXMLDocument* ticket, CXMLDocument** capabilities) override;
  // 0x00040002 on success, whether or not the ticket changed.
  zel::drv::HResult ValidatePrintTicket(CXMLDocument* ticket) override;

 private:
  friend class IOemCF;
  IPTProvider();
  ~IPTProvider();
  std::atomic<std::int32_t> count_{1};
  // Read by other calls of the same provider while a bind stores it.
  std::atomic<zel::spooler::PrinterHandle> printer_{0};
};

// The factory for the provider's class id: CLASS_E_CLASSNOTAVAILABLE for
// another, E_NOINTERFACE (and a null pointer) for an interface the factory
// lacks.
zel::drv::HResult PTGetClassObject(REFIID clsid, REFIID iid, void** out);
// S_FALSE while the server is locked or a factory or provider lives.
zel::drv::HResult PTCanUnloadNow();
