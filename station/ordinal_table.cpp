// StationCore's ordinal table: the client functions, the variant functions
// and the product and page functions, by the ordinals their callers bind.
#include "orderfiles/order_files.h"
#include "platform/module_loader.h"
#include "station/client_ordinals.h"
#include "station/station_core.h"

extern "C" {

// Builds one entry whose name is the function's own identifier as text. The comma belongs to the
// macro because ZEL_CLIENT_ORDINALS applies it to a whole list of functions.
#define ZEL_ORDINAL(n, f) zel::OrdinalExport{n, #f, reinterpret_cast<void*>(&::f)},
// Takes the name separately, since a name such as "_DestroyPage@4" is not a C++ identifier and
// cannot come from #f. The comma is written at each use.
#define ZEL_ORDINAL_AS(n, name, f) \
  zel::OrdinalExport { n, name, reinterpret_cast<void*>(&::f) }

// A const array at namespace scope has internal linkage unless it is declared extern. The entry
// with ordinal 0 and null pointers closes the table, so new entries belong before it.
ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    ZEL_CLIENT_ORDINALS(ZEL_ORDINAL)
    ZEL_ORDINAL_AS(44, "_DestroyPage@4", DestroyPage),
    ZEL_ORDINAL_AS(61, "_DestroyProduct@4", DestroyProduct),
    ZEL_ORDINAL_AS(62, "_GeneratePageInfoFileName@20", GeneratePageInfoFileName),
    ZEL_ORDINAL_AS(63, "_GetPageInfo@8", GetPageInfo),
    ZEL_ORDINAL_AS(64, "_GetProductInfo@8", GetProductInfo),
    ZEL_ORDINAL_AS(65, "_InitPage@0", InitPage),
    ZEL_ORDINAL_AS(66, "_InitProduct@4", InitProduct),
    ZEL_ORDINAL_AS(67, "_ParsePage@8", ParsePage),
    ZEL_ORDINAL_AS(68, "_ParseProduct@8", ParseProduct),
    ZEL_ORDINAL_AS(69, "_ParseProductIDFromPageFileName@20", ParseProductIDFromPageFileName),
    ZEL_ORDINAL_AS(70, "_SerializePage@8", SerializePage),
    ZEL_ORDINAL_AS(71, "_SerializeProduct@8", SerializeProduct),
    ZEL_ORDINAL_AS(72, "_SetPageInfo@8", SetPageInfo),
    ZEL_ORDINAL_AS(73, "_SetProductInfo@12", SetProductInfo),
    ZEL_ORDINAL_AS(74, "_UtilGetIPAddress@0", UtilGetIPAddress),
    ZEL_ORDINAL_AS(75, "_UtilGetTemporaryFolder@8", UtilGetTemporaryFolder),
    zel::OrdinalExport{0, nullptr, nullptr},
};

#undef ZEL_ORDINAL_AS
#undef ZEL_ORDINAL

}  // extern "C"
