#include "tools/servicetools/emulator/emulator_marker.h"

#include "platform/root.h"

std::filesystem::path EmulatorMarkerPath() { return zel::MachineRoot() / kEmulatorMarkerFile; }

bool EmulatorMarkerPresent() {
  std::error_code ec;
  return std::filesystem::exists(EmulatorMarkerPath(), ec);
}
