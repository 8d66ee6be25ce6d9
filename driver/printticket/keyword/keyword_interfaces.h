#pragma once
// The interfaces through which the worker calls the keyword objects: one
// adds a feature to a PrintCapabilities document, one moves it between a
// PrintTicket and the settings. IKeywordRoot is always a virtual base, so
// every keyword object holds exactly one root part and casts between the
// interfaces go through dynamic_cast.
#include "common/xml_access.h"
#include "driver/support/hresult.h"

class IKeywordRoot {
 public:
  virtual ~IKeywordRoot() = default;
};

class IPrintCapabilitiesKeyword : public virtual IKeywordRoot {
 public:
  virtual zel::drv::HResult GetPrintCapabilities(CXMLDocument** capabilities) = 0;
};

class IPrintTicketKeyword : public virtual IKeywordRoot {
 public:
  virtual zel::drv::HResult ConvertPrintTicketToDevMode() = 0;
  virtual zel::drv::HResult ConvertDevModeToPrintTicket(CXMLDocument* ticket) = 0;
  virtual zel::drv::HResult ValidatePrintTicket(CXMLDocument* ticket) = 0;
};

// The leaf interfaces add nothing: they tell which print-schema element
// the keyword stands for.
class IParameterDefKeyword : public IPrintCapabilitiesKeyword {};
class IParameterInitKeyword : public IPrintTicketKeyword {};
class IFeatureKeyword : public IPrintCapabilitiesKeyword, public IPrintTicketKeyword {};
class IPropertyKeyword : public IPrintCapabilitiesKeyword, public IPrintTicketKeyword {};
