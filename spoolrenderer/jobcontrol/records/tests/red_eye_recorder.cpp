// A red-eye module for the tests: the eight functions record every call with
// its arguments in memory; AutoRemove clears the red byte of every 24-bit
// pixel of the pieces it was handed. RecRedEye_Fail makes a function answer
// the given code. Built with REC_RED_EYE_NO_INITIALIZE_JOB it lacks
// DRVRedEye_InitializeJob.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/module_loader.h"

namespace {

std::string g_log;
std::map<std::string, int> g_fail;
// One accepted piece. The pixels are borrowed from the caller of DRVRedEye_SetImage and have to
// outlive the AutoRemove call that writes into them.
struct Piece {
  std::int32_t w, h, stride;
  std::uint8_t* pixels;
};
std::vector<Piece> g_pieces;

// Logs one line, then answers 0 unless RecRedEye_Fail stored a code under exactly this name.
// Start, SetImage, AutoRemove and End pass their names without the DRVRedEye_ prefix, so a failure
// for them has to be set as "Start", not "DRVRedEye_Start".
int Call(const std::string& name, const std::string& arguments = {}) {
  g_log += name + (arguments.empty() ? "" : " ") + arguments + "\n";
  const auto f = g_fail.find(name);
  return f == g_fail.end() ? 0 : f->second;
}

}  // namespace

extern "C" {

// The pointer leads into g_log itself and is good until the next recorded call or clear, so a test
// copies the text before going on.
ZEL_EXPORT const char* RecRedEye_Log() { return g_log.c_str(); }
ZEL_EXPORT void RecRedEye_Clear() {
  g_log.clear();
  g_fail.clear();
  g_pieces.clear();
}
ZEL_EXPORT void RecRedEye_Fail(const char* name, int code) { g_fail[name] = code; }

ZEL_EXPORT int DRVRedEye_LoadDLL(const char16_t*) { return Call("DRVRedEye_LoadDLL"); }
#ifndef REC_RED_EYE_NO_INITIALIZE_JOB
ZEL_EXPORT int DRVRedEye_InitializeJob(std::uint32_t v) { return Call("DRVRedEye_InitializeJob", std::to_string(v)); }
#endif
ZEL_EXPORT int DRVRedEye_TerminateJob(std::uint32_t v) { return Call("DRVRedEye_TerminateJob", std::to_string(v)); }
ZEL_EXPORT int DRVRedEye_FreeDLL() { return Call("DRVRedEye_FreeDLL"); }
ZEL_EXPORT int DRVRedEye_Start(std::uint64_t* handle, std::int32_t w, std::int32_t h, std::int32_t a, std::int32_t b) {
  *handle = 0x5eed;
  g_pieces.clear();
  return Call("Start", std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(a) + " " + std::to_string(b));
}
ZEL_EXPORT int DRVRedEye_SetImage(std::uint64_t handle, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                  std::int32_t stride, std::uint8_t* pixels) {
  const int r = Call("SetImage", std::to_string(handle) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                                     std::to_string(w) + "x" + std::to_string(h) + " stride " + std::to_string(stride) +
                                     " first " + std::to_string(pixels ? pixels[0] : -1));
  // Pieces answered with a failure code, or without pixels, are logged but not kept, so AutoRemove
  // leaves them alone.
  if (r == 0 && pixels) g_pieces.push_back({w, h, stride, pixels});
  return r;
}
ZEL_EXPORT int DRVRedEye_AutoRemove(std::uint64_t handle) {
  const int r = Call("AutoRemove", std::to_string(handle));
  // Runs whatever code is answered. Red is the third byte of a B, G, R pixel, and the stride test
  // stops a width too large for its row: at stride 12, x = 3 clears byte 11 and x = 4 would need
  // byte 14.
  for (const Piece& p : g_pieces)
    for (std::int32_t y = 0; y < p.h; ++y)
      for (std::int32_t x = 0; x < p.w && 3 * x + 2 < p.stride; ++x) p.pixels[y * p.stride + 3 * x + 2] = 0;
  return r;
}
ZEL_EXPORT int DRVRedEye_End(std::uint64_t* handle) {
  const int r = Call("End", std::to_string(handle ? *handle : 0));
  g_pieces.clear();
  return r;
}

}  // extern "C"
