#pragma once
// The keywords that carry values rather than a choice: the copy count, the
// destination colour profile with its URI parameter, and the snapshot of
// the whole settings record as base64 text.
#include "driver/printticket/keyword/feature_keywords.h"

class CJobCopiesAllDocuments : public CPTKeywordManagerBase,
                               public IParameterDefKeyword,
                               public IParameterInitKeyword {
 public:
  explicit CJobCopiesAllDocuments(CPTContext* context) {
    Construct<CNVInkJobCopiesAllDocuments>(context, u"JobCopiesAllDocuments", ptns::kKeywords);
  }
  // The ParameterDef with the handler's maximum, minimum and default.
  zel::drv::HResult GetPrintCapabilities(CXMLDocument** capabilities) override;
  // 1 without the ParameterInit; 0 and below count as one copy.
  zel::drv::HResult ConvertPrintTicketToDevMode() override;
  // One ParameterInit with the current count.
  zel::drv::HResult ConvertDevModeToPrintTicket(CXMLDocument* ticket) override;
  // The read's result does not count; a failed write gives E_FAIL.
  zel::drv::HResult ValidatePrintTicket(CXMLDocument* ticket) override;
};

class CPageDestinationColorProfile : public CPTPlainFeature<CNVInkPageDestinationColorProfile> {
 public:
  static constexpr char16_t kUriParameter[] = u"PageDestinationColorProfileURI";

  explicit CPageDestinationColorProfile(CPTContext* c)
      : CPTPlainFeature(c, u"PageDestinationColorProfile", ptns::kKeywords) {}
  // Application's URI comes from the ParameterInit its scored property
  // names; 1 when the ticket lacks the feature, the option or that
  // property.
  zel::drv::HResult ConvertPrintTicketToDevMode() override;
  // Adds the feature only to a ticket without it; the ticket is never read.
  zel::drv::HResult ValidatePrintTicket(CXMLDocument* ticket) override;

 protected:
  void WriteOptionExtras(PTNode option, const NVInkKey& key, std::size_t index) override;
  // The URI ParameterDef, whatever the options were.
  zel::drv::HResult FinishCapabilities(PTNode root) override;
};

class CPageDevmodeSnapshot : public CPTKeywordManagerBase, public IParameterDefKeyword, public IParameterInitKeyword {
 public:
  // Room for a settings record of up to 128 KB in base64.
  static constexpr std::int32_t kMaxLength = 174760;

  explicit CPageDevmodeSnapshot(CPTContext* context);
  // The ParameterDef whose default is the printer's stored record.
  zel::drv::HResult GetPrintCapabilities(CXMLDocument** capabilities) override;
  // The decoded record merged into the settings. E_FAIL for a text that
  // is no base64, or a record shorter than its own sizes or not one of
  // this driver and model.
  zel::drv::HResult ConvertPrintTicketToDevMode() override;
  // The settings record as an untyped Value.
  zel::drv::HResult ConvertDevModeToPrintTicket(CXMLDocument* ticket) override;
  zel::drv::HResult ValidatePrintTicket(CXMLDocument* ticket) override;
};
