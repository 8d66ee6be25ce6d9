// The simulated Eye-One Pro behind the device library's twelve functions: a
// strip reading hands out the sheet's next strip of positions, a spot the
// next position, as the measuring dialog stores them.
#include <cstring>
#include <vector>

#include "calibration/meterbridge/devices/eyeone_api.h"
#include "calibration/meterbridge/instruments/sim_instrument.h"
#include "platform/module_loader.h"

namespace {

using zel::meter::sim::Instrument;

// Built on the first call. Its lock guards the globals below as well as the instrument itself.
Instrument& Device() {
  static Instrument device("i1", "EyeOne");
  return device;
}

// Points into the sheet that Device() owns, so the pointers die at the next opening.
std::vector<const zel::chartsim::SheetPosition*> g_samples;
std::size_t g_cursor = 0;
int g_strips = 0;

const zel::chartsim::SheetPosition* Sample(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= g_samples.size()) return nullptr;
  return g_samples[static_cast<std::size_t>(index)];
}

}  // namespace

extern "C" {

// The samples are dropped before Open() replaces the sheet they point into.
ZEL_EXPORT int I1_IsConnected() {
  std::lock_guard lock(Device().Lock());
  g_samples.clear();
  g_cursor = 0;
  g_strips = 0;
  return Device().Open();
}

ZEL_EXPORT int I1_KeyPressed() {
  std::lock_guard lock(Device().Lock());
  if (!Device().Connected()) return zel::meter::kI1DeviceLost;
  return Device().EventDue(Device().Settings().auto_button_ms) ? zel::meter::kI1ButtonPressed
                                                                : zel::meter::kI1ButtonNotPressed;
}

ZEL_EXPORT int I1_GetNumberOfAvailableSamples() {
  std::lock_guard lock(Device().Lock());
  return static_cast<int>(g_samples.size());
}

ZEL_EXPORT int I1_Calibrate() {
  std::lock_guard lock(Device().Lock());
  Device().Record("calibrate");
  if (!Device().Connected() || Device().Settings().fail_calibration) return 1;
  return 0;
}

// Takes the next reading into g_samples. With 20 patches a strip, the first trigger hands out
// positions 0 to 19. If the second strip is the short one, it gives 20 to 38 and leaves the cursor
// at 20, so the third trigger reads 20 to 39.
ZEL_EXPORT int I1_TriggerMeasurement() {
  std::lock_guard lock(Device().Lock());
  Instrument& d = Device();
  const std::string mode = d.GetOption("MeasurementMode");
  d.Record("trigger " + mode);
  // Cleared before the connection test, so a refused trigger leaves no samples of the previous
  // reading behind.
  g_samples.clear();
  if (!d.Connected()) return 1;
  // Counted after the connection test: with LostAfter=1 the first trigger still delivers its
  // samples and the next one fails.
  d.CountReading();
  const auto& all = d.Positions();
  std::size_t n = 1;
  std::size_t advance = 1;
  if (mode == "ScanningReflectance") {
    n = static_cast<std::size_t>(d.Sheet().num_y > 0 ? d.Sheet().num_y : 1);
    advance = n;
    // g_strips is at least 1 here, so a short_strip of 0 never matches.
    if (++g_strips == d.Settings().short_strip) {
      // Drawn too fast: one patch missed; the strip is read again.
      n -= 1;
      advance = 0;
    }
  }
  // Past the end of the sheet the list comes out shorter or empty, and the trigger still returns
  // 0.
  for (std::size_t i = 0; i < n && g_cursor + i < all.size(); ++i) g_samples.push_back(all[g_cursor + i]);
  g_cursor += advance;
  return 0;
}

ZEL_EXPORT int I1_GetSpectrum(float* spectrum, int index) {
  std::lock_guard lock(Device().Lock());
  const auto* p = Sample(index);
  if (spectrum == nullptr || p == nullptr) return 1;
  std::memcpy(spectrum, p->spectrum.data(), sizeof(float) * p->spectrum.size());
  return 0;
}

ZEL_EXPORT int I1_GetTriStimulus(float* lab, int index) {
  std::lock_guard lock(Device().Lock());
  const auto* p = Sample(index);
  if (lab == nullptr || p == nullptr) return 1;
  for (int k = 0; k < 3; ++k) lab[k] = static_cast<float>(p->lab[k]);
  return 0;
}

ZEL_EXPORT int I1_SetOption(const char* key, const char* value) {
  std::lock_guard lock(Device().Lock());
  return Device().SetOption(key, value);
}

// The text belongs to the instrument: the pointer holds until that option is set again or the
// device is reopened.
ZEL_EXPORT const char* I1_GetOption(const char* key) {
  std::lock_guard lock(Device().Lock());
  return Device().GetOption(key);
}

// Density readings are not simulated.
ZEL_EXPORT int I1_GetDensity(float*, int) { return 1; }
ZEL_EXPORT int I1_GetDensities(float*, int) { return 1; }
ZEL_EXPORT int I1_SetSubstrate(const float*) { return 1; }

}  // extern "C"
