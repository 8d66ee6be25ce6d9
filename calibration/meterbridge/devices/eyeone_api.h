#pragma once
// The functions of the Eye-One Pro device library as the bridge binds them
// (C linkage; 0 is success for every int status).
extern "C" {
using I1_IsConnectedFn = int (*)();
using I1_KeyPressedFn = int (*)();
using I1_GetNumberOfAvailableSamplesFn = int (*)();
using I1_CalibrateFn = int (*)();
using I1_TriggerMeasurementFn = int (*)();
using I1_GetSpectrumFn = int (*)(float* spectrum36, int index);
using I1_GetTriStimulusFn = int (*)(float* lab3, int index);
using I1_SetOptionFn = int (*)(const char* key, const char* value);
using I1_GetOptionFn = const char* (*)(const char* key);
using I1_GetDensityFn = int (*)(float* density, int index);
using I1_GetDensitiesFn = int (*)(float* densities4, int index);
using I1_SetSubstrateFn = int (*)(const float* spectrum36);
}

namespace zel::meter {

// I1_KeyPressed's low byte.
inline constexpr int kI1ButtonPressed = 0;
inline constexpr int kI1DeviceLost = 2;
inline constexpr int kI1ButtonNotPressed = 4;

}  // namespace zel::meter
