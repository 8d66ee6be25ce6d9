#pragma once
// The product-print facade: serves the sending and printing of products.
// It finds the printer unit of a request, lets the unit's state machine
// accept the request and hands it to the unit and the product owner. At
// core start it empties the server's working folders.
#include "printhub/service/unserved_facade.h"

class CProductPrintFacade : public CUnservedFacade {
 public:
  std::int32_t PSC_CancelProductPrint(std::int32_t printer, const PSRequester* requester, PSCancelKind kind,
                                      const char16_t* product_id, const char16_t* text) override;
  std::int32_t PSC_CompleteSendPrintData(std::int32_t printer, const PSRequester* requester) override;
  std::int32_t PSC_FeedSorter(std::int32_t printer, const PSRequester* requester,
                              const PSSorterRecord* sorter) override;
  // Empties the controller temporary folder and the temporary folder; a
  // failure is only logged. Always 0.
  std::int32_t PSC_Initialize() override;
  std::int32_t PSC_RequestProductPrint(std::int32_t printer, const PSRequester* requester,
                                       const char16_t* product_id) override;
  std::int32_t PSC_ReceiveReply(std::int32_t printer, const PSRequester* requester,
                                const PSReplyRecord* reply) override;
  std::int32_t PSC_ReserveSendPrintData(std::int32_t printer, const PSRequester* requester) override;
};
