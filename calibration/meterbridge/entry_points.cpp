// The export of the MeterBridge plug-in.
#include "calibration/meterbridge/devices/nvi1.h"
#include "calibration/meterbridge/meter_app.h"

// Default visibility keeps these names in the library's dynamic symbol table even in a build that
// hides symbols, and extern "C" leaves them unmangled, so they can be looked up by plain name.
#define METER_EXPORT extern "C" __attribute__((visibility("default")))

// MeterBridgeEntry turns any exception into NCQ_INTERNAL, so none crosses this C boundary into the
// host.
METER_EXPORT int NCQEntry(std::int32_t command, NCQRequest* request) {
  return zel::meter::MeterBridgeEntry(command, request);
}

// The Eye-One Pro device layer.
METER_EXPORT bool NVi1_Close() { return zel::meter::NVi1_Close(); }
METER_EXPORT bool NVi1_Calibrate() { return zel::meter::NVi1_Calibrate(); }
METER_EXPORT std::uint8_t NVi1_KeyPressed() { return zel::meter::NVi1_KeyPressed(); }
METER_EXPORT bool NVi1_GetLineMeasurement(float** samples, int capacity, int* received, bool spectral) {
  return zel::meter::NVi1_GetLineMeasurement(samples, capacity, received, spectral);
}
METER_EXPORT bool NVi1_GetSpotMeasurement(float* sample, bool spectral) {
  return zel::meter::NVi1_GetSpotMeasurement(sample, spectral);
}
METER_EXPORT bool NVi1_GetInfo(char16_t* info) { return zel::meter::NVi1_GetInfo(info); }
METER_EXPORT bool NVi1_SetScanMethod(int single) { return zel::meter::NVi1_SetScanMethod(single); }
