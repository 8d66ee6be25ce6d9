/*
 * Builds the two handlers of one conversion together and lends them out as untyped pointers.
 * Without a successful Init, GetHandler still returns 0 for both kinds but leaves the caller's
 * pointer as it was.
 */
#include "driver/printticket/handler/pt_context.h"

#include <new>

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kSOk;

HResult CPTContext::Init(CXMLDocument* ticket, zel::spooler::PrinterHandle printer, std::uint32_t size,
                         const void* devmode) {
  xml_.reset(new (std::nothrow) CPTXmlHandler());
  settings_.reset(new (std::nothrow) CNVInkHandler());
  bool ok = xml_ && settings_;
  if (ok && ticket) ok = xml_->Attach(ticket) == kSOk;
  if (ok) ok = settings_->Init(printer, size, devmode) == kSOk;
  if (!ok) {
    xml_.reset();
    settings_.reset();
    return kEFail;
  }
  return kSOk;
}

HResult CPTContext::GetHandler(int kind, void** out) {
  if (!out) return zel::drv::kEInvalidArg;
  switch (kind) {
    case kXmlHandler:
      if (xml_) *out = xml_.get();
      return kSOk;
    case kSettingsHandler:
      // Callers must read this back as IOemHandler*, since the address of the derived object may
      // differ.
      if (settings_) *out = static_cast<IOemHandler*>(settings_.get());
      return kSOk;
    default:
      return kEFail;
  }
}
