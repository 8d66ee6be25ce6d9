#pragma once
// The Eye-One Pro device layer: the device library loaded at run time, its
// twelve functions bound, the colorimetric options fixed once, and one strip
// or spot measured at a time. One connection per process; the bool results
// are true on failure.
#include <cstdint>

namespace zel::meter {

// Results of NVi1_Open.
inline constexpr int kNVi1Opened = 0;
inline constexpr int kNVi1Failed = 1;
inline constexpr int kNVi1NotEyeOne = 100;

// The information block: eight entries of 32 characters.
inline constexpr int kNVi1InfoEntries = 8;
inline constexpr int kNVi1InfoEntryChars = 32;
inline constexpr int kNVi1InfoChars = kNVi1InfoEntries * kNVi1InfoEntryChars;
enum NVi1InfoEntry { kInfoVersion, kInfoSerial, kInfoFilter, kInfoIllumination, kInfoObserver, kInfoColorSpace,
                     kInfoWhiteBase, kInfoDensityStandard };

// States of NVi1_KeyPressed.
inline constexpr std::uint8_t kNVi1KeyPressed = 0;
inline constexpr std::uint8_t kNVi1KeyNotPressed = 1;
inline constexpr std::uint8_t kNVi1KeyLost = 2;
inline constexpr std::uint8_t kNVi1KeyError = 3;

// Loads the library by its full path; an instrument that does not answer
// as connected fails (1), one of another type gives 100.
int NVi1_Open(const char16_t* library_path);

// Exported by the library under the same names (C linkage).
bool NVi1_Close();
bool NVi1_Calibrate();
std::uint8_t NVi1_KeyPressed();
bool NVi1_GetLineMeasurement(float** samples, int capacity, int* received, bool spectral);
bool NVi1_GetSpotMeasurement(float* sample, bool spectral);
bool NVi1_GetInfo(char16_t* info);
bool NVi1_SetScanMethod(int single);

}  // namespace zel::meter
