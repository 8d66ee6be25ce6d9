#pragma once
// One provider call's conversion: a context over the printer and the
// incoming record, one keyword object per feature, driven in the keyword
// list's order for ticket to record, record to ticket, capabilities and
// validation.
#include <cstdint>
#include <map>
#include <memory>

#include "driver/printticket/handler/pt_context.h"
#include "driver/printticket/keyword/keyword_interfaces.h"
#include "driver/printticket/provider/pt_com.h"
#include "driver/printticket/query/keyword_key.h"
#include "driver/printticket/query/query_print_ticket.h"

class CPTHandler {
 public:
  virtual ~CPTHandler() = default;
  // Null when the context cannot be made or the ticket not attached.
  std::unique_ptr<CPTContext> CreateContext(CXMLDocument* ticket, zel::spooler::PrinterHandle printer,
                                            std::uint32_t size, const void* devmode);
  // The keyword object of one of the nineteen features; E_FAIL for any
  // other key.
  zel::drv::HResult CreateKeyword(CPTContext* context, const NVInkKey& key, std::unique_ptr<IKeywordRoot>* out);
  // A new document with the PrintCapabilities root, version 1, and the
  // standard declarations; the caller holds one reference.
  zel::drv::HResult CreateCapabilitiesDocument(CPTContext* context, CXMLDocument** out);
};

class CPTWorker {
 public:
  explicit CPTWorker(zel::spooler::PrinterHandle printer);
  ~CPTWorker();
  CPTWorker(const CPTWorker&) = delete;
  CPTWorker& operator=(const CPTWorker&) = delete;

  // A task-memory array of the versions and its count.
  zel::drv::HResult GetSupportedVersions(std::int32_t** versions, std::int32_t* count);
  // 0x80040001 for a version above the highest; the namespaces as BSTRs
  // in a task-memory array.
  zel::drv::HResult BindPrinter(std::int32_t version, std::uint32_t* shim_options, std::uint32_t* devmode_flags,
                                std::int32_t* namespace_count, BSTR** namespaces);
  // The settings record the ticket makes of the incoming one, in a new
  // task-memory block.
  zel::drv::HResult ConvertPrintTicketToDevMode(CXMLDocument* ticket, std::uint32_t size, const void* devmode,
                                                std::uint32_t* out_size, void** out_devmode);
  zel::drv::HResult ConvertDevModeToPrintTicket(std::uint32_t size, const void* devmode, CXMLDocument* ticket);
  // The capabilities of the printer's defaults with the ticket (if any)
  // applied.
  zel::drv::HResult GetPrintCapabilities(CXMLDocument* ticket, CXMLDocument** capabilities);
  zel::drv::HResult ValidatePrintTicket(CXMLDocument* ticket);

  zel::drv::HResult OpenContext(CXMLDocument* ticket, std::uint32_t size, const void* devmode);
  zel::drv::HResult GetBindOptions(std::uint32_t* shim_options, std::uint32_t* devmode_flags);
  // The printer's stored record in a new task-memory block.
  zel::drv::HResult GetPrinterDevMode(std::uint32_t* size, void** devmode);
  zel::drv::HResult CreateSupportedKeywords();
  zel::drv::HResult CreateTicketKeywords();
  zel::drv::HResult CreateKeywords(const NVInkKeyList& keys);
  zel::drv::HResult WritePrintCapabilities(CXMLDocument** capabilities);
  zel::drv::HResult WritePrintTicket(CXMLDocument* ticket);
  zel::drv::HResult ValidateTicket(CXMLDocument* ticket);
  zel::drv::HResult WriteDevMode(std::uint32_t* out_size, void** out_devmode);

  CPTContext* Context() const { return context_.get(); }
  // The keyword objects by key; an entry may be null.
  const std::map<NVInkKey, std::unique_ptr<IKeywordRoot>>* Keywords() const { return keywords_.get(); }

 private:
  enum class Pass { kCapabilities, kToDevMode, kToTicket, kValidate };
  // Every keyword of the list that the map holds, in list order; the
  // keywords' own results do not stop the pass.
  zel::drv::HResult Traverse(Pass pass, CXMLDocument** document);
  void DropContext();

  zel::spooler::PrinterHandle printer_ = 0;
  std::unique_ptr<CPTContext> context_;
  std::unique_ptr<CPTHandler> handler_;
  std::unique_ptr<CNVInkQueryPrintTicket> query_;
  std::unique_ptr<std::map<NVInkKey, std::unique_ptr<IKeywordRoot>>> keywords_;
};
