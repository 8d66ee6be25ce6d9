#pragma once
// One conversion's context: the print-schema XML handler over the ticket
// and the settings handler over the printer and its settings record.
#include <cstdint>
#include <memory>

#include "driver/printticket/handler/nvink_handler.h"
#include "driver/printticket/xml/pt_xml_handler.h"

class CPTContext {
 public:
  static constexpr int kXmlHandler = 1;
  static constexpr int kSettingsHandler = 2;

  // 0 when both handlers are made (the ticket, when given, attached);
  // otherwise both are dropped and the result is E_FAIL.
  zel::drv::HResult Init(CXMLDocument* ticket, zel::spooler::PrinterHandle printer, std::uint32_t size,
                         const void* devmode);
  // Kind 1 the XML handler, 2 the settings handler; out is written only
  // when the object exists; another kind gives E_FAIL.
  zel::drv::HResult GetHandler(int kind, void** out);

  CPTXmlHandler* XmlHandler() const { return xml_.get(); }
  IOemHandler* SettingsHandler() const { return settings_.get(); }

 private:
  std::unique_ptr<CPTXmlHandler> xml_;
  std::unique_ptr<IOemHandler> settings_;
};
