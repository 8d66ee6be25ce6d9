// The export of the MeterBridge plug-in.
#include "calibration/meterbridge/meter_app.h"

#define METER_EXPORT extern "C" __attribute__((visibility("default")))

METER_EXPORT int NCQEntry(std::int32_t command, NCQRequest* request) {
  return zel::meter::MeterBridgeEntry(command, request);
}
