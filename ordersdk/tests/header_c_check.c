/* The public header is plain C as well. */
#include "ordersdk/order_sdk.h"

int ordersdk_header_c_check(void) { return (int)sizeof(SZELStatusInfo); }
