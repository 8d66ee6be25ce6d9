// The client interface library's ordinal table: the client functions and
// the variant functions, by the ordinals their callers bind.
#include "platform/module_loader.h"
#include "station/client_ordinals.h"
#include "station/station_core.h"

extern "C" {

#define ZEL_ORDINAL(n, f) zel::OrdinalExport{n, #f, reinterpret_cast<void*>(&::f)},

ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    ZEL_CLIENT_ORDINALS(ZEL_ORDINAL)
    zel::OrdinalExport{0, nullptr, nullptr},
};

#undef ZEL_ORDINAL

}  // extern "C"
