// OrderFiles64's ordinal table.
#include "orderfiles/order_files.h"
#include "platform/module_loader.h"

extern "C" {

#define ZEL_ORDINAL(n, f) \
  zel::OrdinalExport { n, #f, reinterpret_cast<void*>(&::f) }

// Ordinals 15 to 19 are not used.
ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    ZEL_ORDINAL(1, InitProduct),
    ZEL_ORDINAL(2, ParseProduct),
    ZEL_ORDINAL(3, SerializeProduct),
    ZEL_ORDINAL(4, GetProductInfo),
    ZEL_ORDINAL(5, SetProductInfo),
    ZEL_ORDINAL(6, DestroyProduct),
    ZEL_ORDINAL(7, InitPage),
    ZEL_ORDINAL(8, ParsePage),
    ZEL_ORDINAL(9, SerializePage),
    ZEL_ORDINAL(10, GetPageInfo),
    ZEL_ORDINAL(11, SetPageInfo),
    ZEL_ORDINAL(12, DestroyPage),
    ZEL_ORDINAL(13, GeneratePageInfoFileName),
    ZEL_ORDINAL(14, ParseProductIDFromPageFileName),
    ZEL_ORDINAL(20, UtilGetIPAddress),
    ZEL_ORDINAL(21, UtilGetTemporaryFolder),
    zel::OrdinalExport{0, nullptr, nullptr},
};

#undef ZEL_ORDINAL

}  // extern "C"
