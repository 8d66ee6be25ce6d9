// Stands in for the driver's red-eye module: logs every call to
// <root>/fixtures/RedEye.log; a function named in <root>/fixtures/RedEye.fail
// answers 7.
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/module_loader.h"
#include "platform/root.h"

namespace {

// Turns each exported call into one appended log line and an answer of 0 or 7. The exports format
// their arguments and hand them to Call, which writes the line before it reads the list of failing
// names, so a failed call is logged too. Nothing is kept in memory: the list is read anew on each
// call, and a test can change it while the module is loaded.
int Call(const std::string& name, const std::string& arguments = {}) {
  const auto folder = zel::MachineRoot() / "fixtures";
  zel::EnsureFolder(folder);
  std::ofstream(folder / "RedEye.log", std::ios::app) << name << (arguments.empty() ? "" : " ") << arguments << '\n';
  std::ifstream fail(folder / "RedEye.fail");
  for (std::string line; std::getline(fail, line);)
    if (line == name) return 7;
  return 0;
}

// Keeps the low byte of each unit, enough for ASCII paths; null gives an empty string.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

}  // namespace

extern "C" {

ZEL_EXPORT int DRVRedEye_LoadDLL(const char16_t* ini_path) { return Call("DRVRedEye_LoadDLL", Narrow(ini_path)); }
ZEL_EXPORT int DRVRedEye_InitializeJob(std::uint32_t v) { return Call("DRVRedEye_InitializeJob", std::to_string(v)); }
ZEL_EXPORT int DRVRedEye_TerminateJob(std::uint32_t v) { return Call("DRVRedEye_TerminateJob", std::to_string(v)); }
ZEL_EXPORT int DRVRedEye_FreeDLL() { return Call("DRVRedEye_FreeDLL"); }
// The handle is set even when the call is told to fail; the log shows 0x5eed as 24301.
ZEL_EXPORT int DRVRedEye_Start(std::uint64_t* handle, std::int32_t w, std::int32_t h, std::int32_t a,
                               std::int32_t b) {
  *handle = 0x5eed;
  return Call("DRVRedEye_Start", std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(a) + " " +
                                     std::to_string(b));
}
ZEL_EXPORT int DRVRedEye_SetImage(std::uint64_t handle, std::int32_t x, std::int32_t y, std::int32_t w,
                                  std::int32_t h, std::int32_t stride, std::uint8_t*) {
  return Call("DRVRedEye_SetImage", std::to_string(handle) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                                        std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(stride));
}

}  // extern "C"
