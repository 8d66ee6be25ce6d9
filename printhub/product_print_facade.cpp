/*
 * Reports a successful start without doing any work of its own.
 */
#include "printhub/product_print_facade.h"

#include "common/errors.h"

std::int32_t CProductPrintFacade::PSC_Initialize() { return zel::ZELERROR_NO_ERROR; }
