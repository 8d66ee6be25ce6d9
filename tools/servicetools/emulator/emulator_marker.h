#pragma once
// The marker file that puts the tool's machine control into emulator mode:
// "Heron_PrinterEmulatorMode.dbg" in the machine's root folder.
#include <filesystem>

inline constexpr const char* kEmulatorMarkerFile = "Heron_PrinterEmulatorMode.dbg";

std::filesystem::path EmulatorMarkerPath();
bool EmulatorMarkerPresent();
