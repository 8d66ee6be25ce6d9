/*
 * Drives a chart reader through function pointers taken from a library loaded at run time. Open
 * fills the process-wide table g_isis and sends the colorimetric options, SetChart sends the
 * layout and keeps a copy, and ReadRows bounds its loops with that copy while passing values
 * through the shared g_buffer. Close discards the table and the copy, so the chart has to be set
 * again after each Open. No operation calls the device while open_ is false, because the pointers
 * may be null then.
 */
#include "calibration/meterbridge/devices/nvcb_i1isis.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "calibration/meterbridge/devices/isis_api.h"
#include "platform/private_profile.h"

namespace zel::meter {
namespace {

constexpr int kSampleFloats = 36;

struct IsisFunctions {
  ISIS_IsConnectedFn is_connected = nullptr;
  ISIS_SetOptionFn set_option = nullptr;
  ISIS_GetOptionFn get_option = nullptr;
  ISIS_IsChartInsertedFn chart_inserted = nullptr;
  ISIS_TriggerPreScanFn prescan = nullptr;
  ISIS_TriggerMeasurementFn trigger = nullptr;
  ISIS_GetTriStimulusFn tristimulus = nullptr;
  ISIS_GetSpectrumFn spectrum = nullptr;
  ISIS_MoveHomeFn move_home = nullptr;
};

IsisFunctions g_isis;
float g_buffer[kSampleFloats];

template <typename F>
bool Bind(ModuleHandle module, F* slot, const char* name) {
  *slot = GetModuleFunction<F>(module, name);
  return *slot != nullptr;
}

}  // namespace

NVCBi1iSis::~NVCBi1iSis() { Close(); }

int NVCBi1iSis::Open(const char16_t* library_path) {
  if (module_ != nullptr) Close();
  if (library_path == nullptr) return kIsisNoLibrary;
  module_ = LoadModule(zel::PathFromU16(library_path));
  if (module_ == nullptr) return kIsisNoLibrary;
  IsisFunctions f;
  // The single & evaluates every operand, so all nine lookups run even after one has failed. The
  // results gather in the local f, and g_isis is replaced only by a complete table.
  const bool all = Bind(module_, &f.is_connected, "ISIS_IsConnected") & Bind(module_, &f.set_option, "ISIS_SetOption") &
                   Bind(module_, &f.get_option, "ISIS_GetOption") &
                   Bind(module_, &f.chart_inserted, "ISIS_IsChartInserted") &
                   Bind(module_, &f.prescan, "ISIS_TriggerPreScan") &
                   Bind(module_, &f.trigger, "ISIS_TriggerMeasurement") &
                   Bind(module_, &f.tristimulus, "ISIS_GetTriStimulus") &
                   Bind(module_, &f.spectrum, "ISIS_GetSpectrum") & Bind(module_, &f.move_home, "ISIS_MoveHome");
  if (!all) {
    // A library without one of the functions is not the reader's.
    Close();
    return kIsisNoLibrary;
  }
  g_isis = f;
  open_ = g_isis.is_connected() == 0;
  if (!open_) {
    Close();
    return kIsisNotOpen;
  }
  static constexpr const char* kOptions[][2] = {
      {"ColorSpaceDescription.Type", "CIELab"},  {"Colorimetric.Illumination", "D50"},
      {"Colorimetric.Observer", "TwoDegree"},    {"Colorimetric.WhiteBase", "Absolute"},
      {"Colorimetric.DensityStandard", "ANSIT"}, {"Colorimetric.DensityFilterMode", "Auto"},
      {"ChartType", "0"},
  };
  // SetOption works here only because open_ is already true. For the same reason the Close after a
  // refused option also sends the reset to the device.
  for (const auto& o : kOptions) {
    const int rc = SetOption(o[0], o[1]);
    if (rc != kIsisOk) {
      Close();
      return rc;
    }
  }
  return kIsisOk;
}

int NVCBi1iSis::SetOption(const char* key, const char* value) {
  if (!open_) return kIsisNotOpen;
  if (key == nullptr || value == nullptr) return kIsisBadArgument;
  return g_isis.set_option(key, value) == 0 ? kIsisOk : kIsisBadArgument;
}

// Both options get the same inverted text: true sends "0" twice, false sends "1" twice.
// IlluminationMode is left alone when MeasurementFlow is refused.
int NVCBi1iSis::SetFlow(bool flag) {
  const char* value = flag ? "0" : "1";
  const int rc = SetOption("MeasurementFlow", value);
  return rc != kIsisOk ? rc : SetOption("IlluminationMode", value);
}

// Zero counts are refused before anything is stored. The copy is taken before the options go out,
// and the first option that fails stops the chain and supplies the result.
int NVCBi1iSis::SetChart(const IsisChartGeometry* g) {
  if (g == nullptr || g->total == 0 || g->rows == 0 || g->columns == 0) return kIsisBadArgument;
  if (!geometry_) {
    geometry_.reset(new (std::nothrow) IsisChartGeometry);
    if (!geometry_) return kIsisNoMemory;
  }
  *geometry_ = *g;
  char text[32];
  auto integer = [&](const char* key, int v) {
    std::snprintf(text, sizeof text, "%d", v);
    return SetOption(key, text);
  };
  auto real = [&](const char* key, float v) {
    // The device takes text, so a size of 7.5 goes out as "7.500000"; the decimal sign follows the
    // C locale.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(v));
    return SetOption(key, text);
  };
  int rc = integer("NumberOfRows", g->rows);
  if (rc == kIsisOk) rc = integer("NumberOfColumns", g->columns);
  if (rc == kIsisOk) rc = real("ChartSizeX", g->chart_size_x);
  if (rc == kIsisOk) rc = real("PatchSizeX", g->patch_size_x);
  if (rc == kIsisOk) rc = real("PatchSizeY", g->patch_size_y);
  if (rc == kIsisOk) rc = real("LargeBarSizeX", g->bar_size_x);
  if (rc == kIsisOk) rc = real("LargeBarSizeY", g->bar_size_y);
  if (rc == kIsisOk) rc = real("DistToLargeBar", g->edge_to_bar);
  if (rc == kIsisOk) rc = real("DistToFirstLineY", g->bar_to_first_line);
  if (rc == kIsisOk) rc = real("MarkerDistance", g->marker_distance);
  if (rc == kIsisOk) rc = real("DistToFirstField", g->marker_to_patch);
  return rc;
}

// Three outcomes let a polling caller tell waiting from trouble: 0 gives kIsisOk, the answer 7
// gives kIsisCallFailed and means no chart yet, and anything else gives kIsisUnexpected.
int NVCBi1iSis::IsChartInserted() {
  if (!open_) return kIsisNotOpen;
  switch (g_isis.chart_inserted()) {
    case 0: return kIsisOk;
    case kIsisNoChartYet: return kIsisCallFailed;
    default: return kIsisUnexpected;
  }
}

int NVCBi1iSis::PreScan() {
  if (!open_) return kIsisNotOpen;
  return g_isis.prescan() == 0 ? kIsisOk : kIsisCallFailed;
}

int NVCBi1iSis::TriggerMeasurement() {
  if (!open_) return kIsisNotOpen;
  return g_isis.trigger(0) == 0 ? kIsisOk : kIsisCallFailed;
}

int NVCBi1iSis::MoveHome() {
  if (!open_) return kIsisNotOpen;
  return g_isis.move_home() == 0 ? kIsisOk : kIsisCallFailed;
}

// On failure partway, *count still tells how many leading arrays were filled. Patches are stored
// row by row, so with 10 columns the patch at column 3 of the second row read lands in
// samples[13].
int NVCBi1iSis::ReadRows(int first, float** samples, bool spectral, int capacity, int* count) {
  if (count == nullptr) return kIsisBadArgument;
  *count = 0;
  if (samples == nullptr || !geometry_ || first < 0 || first >= geometry_->rows) return kIsisBadArgument;
  if (!open_) return kIsisNotOpen;
  // With 5 rows, first = 2 gives last = 3, while first = 4 gives min(5, 4) = 4 and a single row.
  const int last = std::min(first + 1, geometry_->rows - 1);
  const int values = spectral ? kSampleFloats : 3;
  std::fill(std::begin(g_buffer), std::end(g_buffer), 0.0f);
  for (int row = first; row <= last; ++row) {
    for (int column = 0; column < geometry_->columns; ++column) {
      // Never past the caller's arrays.
      if (*count >= capacity || samples[*count] == nullptr) return kIsisBadArgument;
      const int rc = spectral ? g_isis.spectrum(g_buffer, row, column) : g_isis.tristimulus(g_buffer, row, column);
      if (rc != 0) return open_ ? kIsisCallFailed : kIsisNotOpen;
      std::memcpy(samples[*count], g_buffer, sizeof(float) * static_cast<std::size_t>(values));
      ++*count;
    }
  }
  return kIsisOk;
}

// The reset needs the library still loaded, so it precedes FreeModule. Clearing the table
// afterwards leaves no pointer into the unloaded module. A second call finds nothing to reset or
// free.
void NVCBi1iSis::Close() {
  if (open_) {
    g_isis.set_option("Reset", "All");
    open_ = false;
  }
  if (module_ != nullptr) {
    FreeModule(module_);
    module_ = nullptr;
  }
  g_isis = IsisFunctions{};
  geometry_.reset();
}

}  // namespace zel::meter
