#pragma once
// The plain pick-one features: each writes its keyword handler's options
// into PrintCapabilities and moves one Option between a ticket and the
// settings through the manager base.
#include "driver/printticket/handler/nvink_colour_handlers.h"
#include "driver/printticket/handler/nvink_output_handlers.h"
#include "driver/printticket/handler/nvink_page_orientation.h"
#include "driver/printticket/handler/nvink_paper_handlers.h"
#include "driver/printticket/handler/pick_one_options.h"
#include "driver/printticket/keyword/keyword_manager_base.h"
#include "driver/printticket/query/print_schema_namespaces.h"

class CPTPickOneFeature : public CPTKeywordManagerBase, public IFeatureKeyword {
 public:
  // The Feature with its SelectionType, display name and one Option per
  // listed option that has a name (each name once). E_INVALIDARG for a
  // null document, E_FAIL when the keyword is not initialised, its handler
  // lists no options or the feature cannot be written.
  zel::drv::HResult GetPrintCapabilities(CXMLDocument** capabilities) override;
  zel::drv::HResult ConvertPrintTicketToDevMode() override { return ReadFeature(); }
  zel::drv::HResult ConvertDevModeToPrintTicket(CXMLDocument* ticket) override { return WriteFeature(ticket, nullptr); }
  zel::drv::HResult ValidatePrintTicket(CXMLDocument* ticket) override { return ValidateFeature(ticket); }

 protected:
  // The handler's options when it is of the class's own handler type.
  virtual NVInkPickOneOptions* Options() = 0;
  // What the option of list entry index carries besides its name,
  // constraint and display name.
  virtual void WriteOptionExtras(PTNode, const NVInkKey&, std::size_t) {}
  // Before the options, and what follows them under the root.
  virtual void StartOptions() {}
  virtual zel::drv::HResult FinishCapabilities(PTNode) { return zel::drv::kSOk; }
};

template <class Handler>
class CPTPlainFeature : public CPTPickOneFeature {
 protected:
  CPTPlainFeature(CPTContext* context, const char16_t* name, const char16_t* uri) {
    Construct<Handler>(context, name, uri);
  }
  NVInkPickOneOptions* Options() override { return dynamic_cast<Handler*>(keyword_handler_.get()); }
};

class CPageOrientation : public CPTPlainFeature<CNVInkPageOrientation> {
 public:
  explicit CPageOrientation(CPTContext* c) : CPTPlainFeature(c, u"PageOrientation", ptns::kKeywords) {}
};

class CPageInputBin : public CPTPlainFeature<CNVInkPageInputBin> {
 public:
  explicit CPageInputBin(CPTContext* c) : CPTPlainFeature(c, u"PageInputBin", ptns::kKeywords) {}
};

class CPageMediaType : public CPTPlainFeature<CNVInkPageMediaType> {
 public:
  explicit CPageMediaType(CPTContext* c) : CPTPlainFeature(c, u"PageMediaType", ptns::kKeywords) {}
};

class CJobCollateAllDocuments : public CPTPlainFeature<CNVInkJobCollateAllDocuments> {
 public:
  explicit CJobCollateAllDocuments(CPTContext* c) : CPTPlainFeature(c, u"JobCollateAllDocuments", ptns::kKeywords) {}
};

class CJobDuplexAllDocumentsContiguously : public CPTPlainFeature<CNVInkJobDuplexAllDocumentsContiguously> {
 public:
  explicit CJobDuplexAllDocumentsContiguously(CPTContext* c)
      : CPTPlainFeature(c, u"JobDuplexAllDocumentsContiguously", ptns::kKeywords) {}
};

class CPageColorManagement : public CPTPlainFeature<CNVInkPageColorManagement> {
 public:
  explicit CPageColorManagement(CPTContext* c) : CPTPlainFeature(c, u"PageColorManagement", ptns::kKeywords) {}
};

class CPageOutputQuality : public CPTPlainFeature<CNVInkPageOutputQuality> {
 public:
  explicit CPageOutputQuality(CPTContext* c) : CPTPlainFeature(c, u"PageOutputQuality", ptns::kKeywords) {}
};

// Every option also names its device and driver bits per pixel.
class CPageOutputColor : public CPTPlainFeature<CNVInkPageOutputColor> {
 public:
  explicit CPageOutputColor(CPTContext* c) : CPTPlainFeature(c, u"PageOutputColor", ptns::kKeywords) {}

 protected:
  void WriteOptionExtras(PTNode option, const NVInkKey&, std::size_t) override;
};

class CPageICMRenderingIntent : public CPTPlainFeature<CNVInkPageICMRenderingIntent> {
 public:
  explicit CPageICMRenderingIntent(CPTContext* c) : CPTPlainFeature(c, u"PageICMRenderingIntent", ptns::kKeywords) {}
};

class CPageBorderless : public CPTPlainFeature<CNVInkPageBorderless> {
 public:
  explicit CPageBorderless(CPTContext* c) : CPTPlainFeature(c, u"PageBorderless", ptns::kKeywords) {}
};

// The driver's own feature, with the keywords' Off and On.
class CPageFixRedEye : public CPTPlainFeature<CNVInkPageFixRedEye> {
 public:
  explicit CPageFixRedEye(CPTContext* c) : CPTPlainFeature(c, u"PageFixRedEye", ptns::kPrivate) {}
};
