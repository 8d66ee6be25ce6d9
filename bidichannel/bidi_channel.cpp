// BidiChannel's exports: the process-wide bidi and spooler objects.
#include "bidichannel/nbapi_if.h"
#include "bidichannel/spooler_if.h"
#include "common/printer_channel_exports.h"

ZEL_PRINTER_CHANNEL_EXPORTS(CNbapiIF, CSpoolerIF);
