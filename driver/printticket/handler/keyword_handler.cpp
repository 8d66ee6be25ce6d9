/*
 * Gives the feature keyword classes access to the objects of one attached settings handler.
 * AttachHandler has to succeed first; after that each getter passes its own cached pointer and the
 * matching handler method to Borrow, which asks the handler on the first call and answers from the
 * cache later. The name, order and text helpers build on those getters or on a resource object
 * passed in. The cached pointers are not freed here, so the handler must outlive this object's use
 * of them.
 */
#include "driver/printticket/handler/keyword_handler.h"

#include "driver/support/nv_res.h"

#include "driver/printticket/handler/nvink_handler.h"
#include "driver/printticket/query/print_schema_namespaces.h"
#include "driver/printticket/query/query_matching.h"
#include "driver/printticket/query/query_print_ticket.h"

namespace {

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSOk;

// A copy of the settings handler's object, asked for once.
template <typename T>
HResult Borrow(CNVInkHandler* handler, T** held, HResult (CNVInkHandler::*get)(T**), T** out) {
  // The handler is checked before the cache, so without one even a pointer already held is not
  // given out. On failure out stays untouched and the slot returns to null, so the next call asks
  // again.
  if (!handler) return kEFail;
  if (!*held) {
    const HResult hr = (handler->*get)(held);
    if (hr != kSOk) {
      *held = nullptr;
      return hr;
    }
  }
  if (out) *out = *held;
  return kSOk;
}

}  // namespace

HResult CNVInkKeywordHandler::AttachHandler(IOemHandler* handler) {
  if (!handler) return kEInvalidArg;
  handler_ = dynamic_cast<CNVInkHandler*>(handler);
  return handler_ ? kSOk : kEFail;
}

HResult CNVInkKeywordHandler::GetQueryPrintTicket(CNVInkQueryPrintTicket** out) {
  return Borrow(handler_, &query_print_ticket_, &CNVInkHandler::GetQueryPrintTicket, out);
}

HResult CNVInkKeywordHandler::GetQueryMatching(CNVInkQueryMatching** out) {
  return Borrow(handler_, &query_matching_, &CNVInkHandler::GetQueryMatching, out);
}

HResult CNVInkKeywordHandler::GetSettings(CData** out) {
  return Borrow(handler_, &settings_, &CNVInkHandler::GetSettings, out);
}

HResult CNVInkKeywordHandler::GetResources(CNVRes** out) {
  return Borrow(handler_, &resources_, &CNVInkHandler::GetResources, out);
}

HResult CNVInkKeywordHandler::GetBinUtility(CNVInkBinUtility** out) {
  // The settings are fetched first, with no output wanted, so a settings failure is returned as it
  // is and the utility is not asked for.
  const HResult hr = GetSettings(nullptr);
  if (hr != kSOk) return hr;
  return Borrow(handler_, &bin_utility_, &CNVInkHandler::GetBinUtility, out);
}

HResult CNVInkKeywordHandler::GetPaperSizeUtility(CNVInkPaperSizeUtility** out) {
  const HResult hr = GetSettings(nullptr);
  if (hr != kSOk) return hr;
  return Borrow(handler_, &paper_size_utility_, &CNVInkHandler::GetPaperSizeUtility, out);
}

HResult CNVInkKeywordHandler::GetMediaUtility(CNVInkMediaUtility** out) {
  const HResult hr = GetSettings(nullptr);
  if (hr != kSOk) return hr;
  return Borrow(handler_, &media_utility_, &CNVInkHandler::GetMediaUtility, out);
}

HResult CNVInkKeywordHandler::GetSelectionTypeName(std::int32_t id, NVInkKey* key) {
  CNVInkQueryMatching* q = nullptr;
  if (GetQueryMatching(&q) != kSOk) return kEFail;
  return q->GetSelectionTypeName(id, key);
}

HResult CNVInkKeywordHandler::GetConstrainedName(std::int32_t id, NVInkKey* key) {
  CNVInkQueryMatching* q = nullptr;
  if (GetQueryMatching(&q) != kSOk) return kEFail;
  return q->GetConstrainedName(id, key);
}

std::u16string CNVInkKeywordHandler::PrintTicketText(CNVRes* res, std::uint32_t id) {
  char16_t buffer[260] = {};
  if (res && res->PrintTicketResource()) res->PrintTicketResource()->LoadString(id, buffer, 260);
  return buffer;
}

std::u16string CNVInkKeywordHandler::LanguageText(CNVRes* res, std::uint32_t id) {
  char16_t buffer[260] = {};
  if (res && res->HasLanguageAndCommon()) res->LoadLanguageString(id, buffer, 260);
  return buffer;
}

bool CNVInkKeywordHandler::Precedes(const char16_t* a, const char16_t* b) {
  CNVInkQueryPrintTicket* query = nullptr;
  if (GetQueryPrintTicket(&query) != kSOk || !query) return false;
  // Unlisted keywords stand at -1, so one sorts before a listed feature at 0 (-1 < 0), while two
  // unlisted ones give false both ways.
  return query->FindKeyword(a, ptns::kKeywords) < query->FindKeyword(b, ptns::kKeywords);
}
