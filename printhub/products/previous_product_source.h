#pragma once
// The pre-print check's fallback when no roll fits a product by its own
// wishes: a product that follows a product printed by force, from the same
// requester and on the same paper, is printed from that product's roll as
// well instead of asking the operator again.
#include <cstdint>

#include "common/print_records.h"
#include "printhub/service/print_server_records.h"

class CPrinterUnitCtrl;
class CProduct;

// stated and converted are the product's sizes in tenths of a millimetre
// (stated: the one it states, used when both values are set), rotation the
// page's (-1: either). True when the product follows the previous one: the
// product then has the forced-source and source-switched flags and that
// paper source; source and turned (the pages turn by 90 degrees) are set.
bool FollowPreviousProductSource(CPrinterUnitCtrl* unit, CProduct* product, const PSPrinterStatus& status,
                                 SZELSize stated, SZELSize converted, std::int32_t rotation, std::int32_t* source,
                                 bool* turned);
