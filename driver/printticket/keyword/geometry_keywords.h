#pragma once
// The page geometry: the media size with the dimensions of every offered
// size (and the custom size through two parameters), and the imageable
// size of the current paper. Micrometres in documents, tenths of a
// millimetre in the settings.
#include <cstdint>

#include "driver/printticket/handler/nvink_page_imageable_size.h"
#include "driver/printticket/keyword/feature_keywords.h"

class CPageMediaSize : public CPTPlainFeature<CNVInkPageMediaSize> {
 public:
  static constexpr char16_t kWidthParameter[] = u"PageMediaSizeMediaSizeWidth";
  static constexpr char16_t kHeightParameter[] = u"PageMediaSizeMediaSizeHeight";
  enum class Form { kCapabilities, kTicket };

  explicit CPageMediaSize(CPTContext* c) : CPTPlainFeature(c, u"PageMediaSize", ptns::kKeywords) {}

  // 1 without the feature, its option or the option's width; E_FAIL for
  // any other missing or unreadable piece. Sizes above 0 are divided by
  // 100, others passed as they are.
  zel::drv::HResult ConvertPrintTicketToDevMode() override;
  // The current size with its dimensions; the custom size brings its two
  // ParameterInits, any other size takes them away.
  zel::drv::HResult ConvertDevModeToPrintTicket(CXMLDocument* ticket) override;
  // The read's result does not count; a failed write gives E_FAIL.
  zel::drv::HResult ValidatePrintTicket(CXMLDocument* ticket) override;

  // The option's MediaSizeWidth and MediaSizeHeight: values, or for the
  // custom size references to the two parameters.
  zel::drv::HResult AddMediaSize(PTNode option, const NVInkKey& key, std::int32_t width, std::int32_t length);
  zel::drv::HResult WriteCustomSizeParameters(PTNode root, Form form);
  zel::drv::HResult WriteSizeParameterDef(PTNode root, const char16_t* name, std::int32_t minimum,
                                          std::int32_t maximum, std::int32_t default_value);

  std::int32_t CustomSizeWritten() const { return custom_size_; }

 protected:
  void StartOptions() override { custom_size_ = 0; }
  void WriteOptionExtras(PTNode option, const NVInkKey& key, std::size_t index) override;
  zel::drv::HResult FinishCapabilities(PTNode root) override;

 private:
  // A dimension of the chosen option: its value, or the custom size's
  // ParameterInit; 1 when the option has no such scored property.
  zel::drv::HResult ReadDimension(PTNode option, const NVInkKey& key, const char16_t* property, std::int32_t* value);

  std::int32_t custom_size_ = 0;
};

class CPageImageableSize : public CPTKeywordManagerBase, public IPropertyKeyword {
 public:
  explicit CPageImageableSize(CPTContext* context) {
    Construct<CNVInkPageImageableSize>(context, u"PageImageableSize", ptns::kKeywords);
  }
  // The psk:PageImageableSize property of the current paper.
  zel::drv::HResult GetPrintCapabilities(CXMLDocument** capabilities) override;
  // The imageable size never enters a ticket.
  zel::drv::HResult ConvertPrintTicketToDevMode() override { return zel::drv::kSOk; }
  zel::drv::HResult ConvertDevModeToPrintTicket(CXMLDocument*) override { return zel::drv::kSOk; }
  zel::drv::HResult ValidatePrintTicket(CXMLDocument*) override { return zel::drv::kSOk; }
};
