/*
 * Runs a hand-held measuring instrument through a library loaded at run time, with the module and
 * its function pointers in the process-wide g_i1. NVi1_Open must succeed first: the other
 * operations test usable() and report an error without it. A measurement triggers the device, then
 * copies each result through the shared g_buffer into the caller's arrays. The measurement mode is
 * state inside the device, which NVi1_Open, NVi1_Calibrate and NVi1_SetScanMethod change.
 */
#include "calibration/meterbridge/devices/nvi1.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "calibration/meterbridge/devices/eyeone_api.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace zel::meter {
namespace {

constexpr int kSampleFloats = 36;

struct Binding {
  ModuleHandle module = nullptr;
  I1_IsConnectedFn is_connected = nullptr;
  I1_KeyPressedFn key_pressed = nullptr;
  I1_GetNumberOfAvailableSamplesFn sample_count = nullptr;
  I1_CalibrateFn calibrate = nullptr;
  I1_TriggerMeasurementFn trigger = nullptr;
  I1_GetSpectrumFn spectrum = nullptr;
  I1_GetTriStimulusFn tristimulus = nullptr;
  I1_SetOptionFn set_option = nullptr;
  I1_GetOptionFn get_option = nullptr;
  I1_GetDensityFn density = nullptr;
  I1_GetDensitiesFn densities = nullptr;
  I1_SetSubstrateFn substrate = nullptr;
  // Every function was found: the library may be called.
  bool usable() const { return module != nullptr && set_option != nullptr; }
};

Binding g_i1;
float g_buffer[kSampleFloats];

// Reads the module from g_i1, so NVi1_Open has to store it there before the first call.
template <typename F>
bool Bind(F* slot, const char* name) {
  *slot = GetModuleFunction<F>(g_i1.module, name);
  return *slot != nullptr;
}

// Calls through the pointer unchecked; callers test usable() first or, in NVi1_Open, have bound
// every function. True means success here, the reverse of the exported functions.
bool SetOption(const char* key, const char* value) { return g_i1.set_option(key, value) == 0; }

// The colorimetric options of both measurement modes.
constexpr const char* kModes[] = {"ScanningReflectance", "SingleReflectance"};
constexpr const char* kFixedOptions[][2] = {
    {"Colorimetric.Illumination", "D50"},       {"Colorimetric.Observer", "TwoDegree"},
    {"ColorSpaceDescription.Type", "CIELab"},   {"Colorimetric.WhiteBase", "Absolute"},
    {"Colorimetric.DensityStandard", "ANSIT"},  {"Colorimetric.DensityFilterMode", "Auto"},
};

// An option's UTF-8 value into a 32-character slot; false when it yields
// no characters or does not fit with its NUL.
bool OptionInto(const char* key, char16_t* slot) {
  const char* v = g_i1.get_option(key);
  if (v == nullptr) return false;
  // At most 4096 bytes are scanned for the end of the text. The limit that counts is in UTF-16
  // units: 31 fit with the NUL, 32 are refused rather than cut.
  const std::u16string text = zel::ToUtf16(std::string_view(v, strnlen(v, 4096)));
  if (text.empty() || text.size() >= static_cast<std::size_t>(kNVi1InfoEntryChars)) return false;
  std::copy(text.begin(), text.end(), slot);
  slot[text.size()] = 0;
  return true;
}

// Unlike OptionInto, this cuts text that is too long to 31 characters.
void CopyInto(char16_t* slot, std::u16string_view text) {
  const std::size_t n = std::min<std::size_t>(text.size(), kNVi1InfoEntryChars - 1);
  std::copy_n(text.begin(), n, slot);
  slot[n] = 0;
}

}  // namespace

int NVi1_Open(const char16_t* library_path) {
  if (g_i1.module != nullptr) NVi1_Close();
  if (library_path == nullptr) return kNVi1Failed;
  g_i1.module = LoadModule(zel::PathFromU16(library_path));
  if (g_i1.module == nullptr) return kNVi1Failed;
  // The single & keeps the lookups going after a miss, so set_option may be filled although
  // another entry is null. That is why it is cleared below: usable() looks only at the module and
  // this one pointer.
  const bool all = Bind(&g_i1.is_connected, "I1_IsConnected") & Bind(&g_i1.key_pressed, "I1_KeyPressed") &
                   Bind(&g_i1.sample_count, "I1_GetNumberOfAvailableSamples") &
                   Bind(&g_i1.calibrate, "I1_Calibrate") & Bind(&g_i1.trigger, "I1_TriggerMeasurement") &
                   Bind(&g_i1.spectrum, "I1_GetSpectrum") & Bind(&g_i1.tristimulus, "I1_GetTriStimulus") &
                   Bind(&g_i1.set_option, "I1_SetOption") & Bind(&g_i1.get_option, "I1_GetOption") &
                   Bind(&g_i1.density, "I1_GetDensity") & Bind(&g_i1.densities, "I1_GetDensities") &
                   Bind(&g_i1.substrate, "I1_SetSubstrate");
  if (!all) {
    // Nothing may be called through the missing entries.
    g_i1.set_option = nullptr;
    // The module stays loaded on this path; the next NVi1_Open or NVi1_Close frees it.
    return kNVi1Failed;
  }
  // An instrument that does not answer cannot be used: the caller reports
  // it as missing rather than going on to calibrate it.
  if (g_i1.is_connected() != 0) {
    NVi1_Close();
    return kNVi1Failed;
  }
  const char* type = g_i1.get_option("DeviceType");
  if (type == nullptr || std::strcmp(type, "EyeOne") != 0) {
    NVi1_Close();
    return kNVi1NotEyeOne;
  }
  bool failed = false;
  // The fixed options are sent again after each mode switch, 14 calls in all. A refusal does not
  // stop the loop; it is only remembered. On success the device is left in SingleReflectance, the
  // last mode of the list.
  for (const char* mode : kModes) {
    failed |= !SetOption("MeasurementMode", mode);
    for (const auto& o : kFixedOptions) failed |= !SetOption(o[0], o[1]);
  }
  if (failed) {
    NVi1_Close();
    return kNVi1Failed;
  }
  return kNVi1Opened;
}

bool NVi1_Close() {
  if (g_i1.module != nullptr) zel::FreeModule(g_i1.module);
  g_i1 = Binding{};
  return false;
}

// Calibrates scanning first and single second, so success leaves the device in single mode. A
// caller about to measure strips has to select scanning again with NVi1_SetScanMethod(0).
bool NVi1_Calibrate() {
  if (!g_i1.usable()) return true;
  if (!SetOption("MeasurementMode", "ScanningReflectance")) return true;
  if (g_i1.calibrate() != 0) return true;
  if (!SetOption("MeasurementMode", "SingleReflectance")) return true;
  return g_i1.calibrate() != 0;
}

std::uint8_t NVi1_KeyPressed() {
  if (!g_i1.usable()) return kNVi1KeyError;
  // Only the low byte counts: 0x0104 becomes 4, which is reported as not pressed (1). The device's
  // numbers differ from the layer's, so they cannot be passed through.
  switch (g_i1.key_pressed() & 0xFF) {
    case kI1ButtonPressed: return kNVi1KeyPressed;
    case kI1ButtonNotPressed: return kNVi1KeyNotPressed;
    case kI1DeviceLost: return kNVi1KeyLost;
    default: return kNVi1KeyError;
  }
}

// Returns true on failure. When it leaves before the counts are compared, *received keeps its old
// value, though some sample arrays may already be overwritten.
bool NVi1_GetLineMeasurement(float** samples, int capacity, int* received, bool spectral) {
  if (samples == nullptr || samples[0] == nullptr || received == nullptr || !g_i1.usable()) return true;
  if (!SetOption("Recognition", "yes")) return true;
  if (g_i1.trigger() != 0) return true;
  const int n = g_i1.sample_count();
  const int values = spectral ? kSampleFloats : 3;
  std::fill(std::begin(g_buffer), std::end(g_buffer), 0.0f);
  for (int i = 0; i < n && i < capacity; ++i) {
    const int rc = spectral ? g_i1.spectrum(g_buffer, i) : g_i1.tristimulus(g_buffer, i);
    if (rc != 0 || samples[i] == nullptr) return true;
    std::memcpy(samples[i], g_buffer, sizeof(float) * static_cast<std::size_t>(values));
  }
  // More samples than asked for is a success with the surplus dropped: 12 samples for a capacity
  // of 10 give *received = 10 and false.
  if (capacity < n) {
    *received = capacity;
    return false;
  }
  *received = n < 0 ? 0 : n;
  // Too few samples is a failure that still reports its count: 8 for a capacity of 10 give
  // *received = 8 and true.
  return n != capacity;
}

// Each call triggers a new measurement and reads index 0. The caller's array, 36 floats when
// spectral and 3 otherwise, is written only on success.
bool NVi1_GetSpotMeasurement(float* sample, bool spectral) {
  if (!g_i1.usable() || g_i1.trigger() != 0) return true;
  if (sample == nullptr) return true;
  std::fill(std::begin(g_buffer), std::end(g_buffer), 0.0f);
  const int rc = spectral ? g_i1.spectrum(g_buffer, 0) : g_i1.tristimulus(g_buffer, 0);
  if (rc != 0) return true;
  std::memcpy(sample, g_buffer, sizeof(float) * (spectral ? kSampleFloats : 3));
  return false;
}

// The block must hold kNVi1InfoChars characters, 8 * 32 = 256. Reading stops at the first option
// that fails, leaving the earlier entries filled and the later ones empty.
bool NVi1_GetInfo(char16_t* info) {
  if (info == nullptr || !g_i1.usable()) return true;
  std::fill_n(info, kNVi1InfoChars, u'\0');
  auto slot = [&](int entry) { return info + entry * kNVi1InfoEntryChars; };
  if (!OptionInto("Version", slot(kInfoVersion)) || !OptionInto("SerialNumber", slot(kInfoSerial)) ||
      !OptionInto("PhysicalFilter", slot(kInfoFilter)))
    return true;
  // The view looks into the very slot that is rewritten next. This works because the comparisons
  // finish before CopyInto starts, and CopyInto then reads from a literal.
  const std::u16string_view filter(slot(kInfoFilter));
  CopyInto(slot(kInfoFilter), filter == u"2" ? u"UVCut" : filter == u"1" ? u"no" : u"unknown");
  return !OptionInto("Colorimetric.Illumination", slot(kInfoIllumination)) ||
         !OptionInto("Colorimetric.Observer", slot(kInfoObserver)) ||
         !OptionInto("ColorSpaceDescription.Type", slot(kInfoColorSpace)) ||
         !OptionInto("Colorimetric.WhiteBase", slot(kInfoWhiteBase)) ||
         !OptionInto("Colorimetric.DensityStandard", slot(kInfoDensityStandard));
}

bool NVi1_SetScanMethod(int single) {
  if (!g_i1.usable()) return true;
  return !SetOption("MeasurementMode", single == 0 ? "ScanningReflectance" : "SingleReflectance");
}

}  // namespace zel::meter
