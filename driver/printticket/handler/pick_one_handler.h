#pragma once
// The frame of a pick-one feature's keyword handler: the option data the
// keyword classes read, and the name lookups forwarded to the feature's
// pair in the query-matching object.
#include "driver/printticket/handler/keyword_handler.h"
#include "driver/printticket/handler/pick_one_options.h"
#include "driver/printticket/query/query_matching.h"

template <zel::drv::HResult (CNVInkQueryMatching::*Name)(std::int32_t, NVInkKey*),
          zel::drv::HResult (CNVInkQueryMatching::*Id)(const NVInkKey*, std::int32_t*)>
class CNVInkPickOneHandler : public CNVInkKeywordHandler, public IOemKeywordHandler, public NVInkPickOneOptions {
 public:
  zel::drv::HResult GetOptionName(std::int32_t id, NVInkKey* key) override {
    CNVInkQueryMatching* matching = nullptr;
    if (GetQueryMatching(&matching) != zel::drv::kSOk || !matching) return zel::drv::kEFail;
    return (matching->*Name)(id, key);
  }
  zel::drv::HResult GetOptionId(const NVInkKey* key, std::int32_t* id) override {
    CNVInkQueryMatching* matching = nullptr;
    if (GetQueryMatching(&matching) != zel::drv::kSOk || !matching) return zel::drv::kEFail;
    return (matching->*Id)(key, id);
  }

 protected:
  // Starts the list: pick-one, the feature's display name.
  zel::drv::HResult StartOptions(CNVRes** res, std::uint32_t feature_text) {
    if (GetResources(res) != zel::drv::kSOk || !*res) return zel::drv::kEFail;
    selection_type = 1;
    display_name = PrintTicketText(*res, feature_text);
    options.clear();
    return zel::drv::kSOk;
  }
  void AddOption(CNVRes* res, std::int32_t id, std::uint32_t text) { options.push_back({id, 1, PrintTicketText(res, text)}); }
};
