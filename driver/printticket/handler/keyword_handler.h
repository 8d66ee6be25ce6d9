#pragma once
// The base of the per-feature keyword handlers: the settings handler's
// objects, borrowed (never owned) on first use, and the interface through
// which the feature keyword classes build capabilities and apply tickets.
#include <cstdint>
#include <string>

#include "driver/printticket/handler/nvink_handler.h"
#include "driver/printticket/query/keyword_key.h"

class IOemKeywordHandler {
 public:
  virtual ~IOemKeywordHandler() = default;
  // An operation a handler does not implement returns 0.
  virtual zel::drv::HResult BuildOptions() { return 0; }
  virtual zel::drv::HResult SetSelection(std::int32_t) { return 0; }
  virtual zel::drv::HResult GetSelection(std::int32_t*) { return 0; }
  virtual zel::drv::HResult GetOptionName(std::int32_t, NVInkKey*) { return 0; }
  virtual zel::drv::HResult GetOptionId(const NVInkKey*, std::int32_t*) { return 0; }
};

class CNVInkKeywordHandler {
 public:
  CNVInkKeywordHandler() = default;
  virtual ~CNVInkKeywordHandler() = default;
  CNVInkKeywordHandler(const CNVInkKeywordHandler&) = delete;
  CNVInkKeywordHandler& operator=(const CNVInkKeywordHandler&) = delete;

  // E_FAIL when the handler is no settings handler of this driver.
  zel::drv::HResult AttachHandler(IOemHandler* handler);

  // The borrowed objects: E_FAIL without an attached handler.
  zel::drv::HResult GetQueryPrintTicket(CNVInkQueryPrintTicket** out);
  zel::drv::HResult GetQueryMatching(CNVInkQueryMatching** out);
  zel::drv::HResult GetSettings(CData** out);
  zel::drv::HResult GetResources(CNVRes** out);
  zel::drv::HResult GetBinUtility(CNVInkBinUtility** out);
  zel::drv::HResult GetPaperSizeUtility(CNVInkPaperSizeUtility** out);
  zel::drv::HResult GetMediaUtility(CNVInkMediaUtility** out);

  zel::drv::HResult GetSelectionTypeName(std::int32_t id, NVInkKey* key);
  zel::drv::HResult GetConstrainedName(std::int32_t id, NVInkKey* key);

  std::int32_t OptionsBuilt() const { return options_built_; }

 protected:
  void SetOptionsBuilt() { options_built_ = 1; }
  // A text of the print-ticket module; empty without it.
  static std::u16string PrintTicketText(CNVRes* res, std::uint32_t id);
  // A text of the language module, loaded only while the language and the
  // common module are both there; empty otherwise.
  static std::u16string LanguageText(CNVRes* res, std::uint32_t id);
  // Whether the print-schema keyword feature a comes before b in the
  // conversion's keyword list (a feature outside it stands at -1); false
  // without the query object.
  bool Precedes(const char16_t* a, const char16_t* b);

 private:
  CNVInkQueryPrintTicket* query_print_ticket_ = nullptr;
  CNVInkQueryMatching* query_matching_ = nullptr;
  CData* settings_ = nullptr;
  CNVRes* resources_ = nullptr;
  CNVInkBinUtility* bin_utility_ = nullptr;
  CNVInkPaperSizeUtility* paper_size_utility_ = nullptr;
  CNVInkMediaUtility* media_utility_ = nullptr;
  std::int32_t options_built_ = 0;
  CNVInkHandler* handler_ = nullptr;
};
