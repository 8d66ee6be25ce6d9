#pragma once
// The functions of the i1iSis device library as the bridge binds them (C
// linkage; 0 is success for every int status).
extern "C" {
using ISIS_IsConnectedFn = int (*)();
using ISIS_SetOptionFn = int (*)(const char* key, const char* value);
using ISIS_GetOptionFn = const char* (*)(const char* key);
using ISIS_IsChartInsertedFn = int (*)();
using ISIS_TriggerPreScanFn = int (*)();
using ISIS_TriggerMeasurementFn = int (*)(int flags);
using ISIS_GetTriStimulusFn = int (*)(float* lab3, int row, int column);
using ISIS_GetSpectrumFn = int (*)(float* spectrum36, int row, int column);
using ISIS_MoveHomeFn = int (*)();
}

namespace zel::meter {

// ISIS_IsChartInserted's answer while the reader waits for a chart.
inline constexpr int kIsisNoChartYet = 7;

}  // namespace zel::meter
