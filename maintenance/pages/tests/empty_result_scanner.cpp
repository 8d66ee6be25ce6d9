// A stand-in for the chart scanner library that finishes every scan with a
// result of size 0, which the real library does not report for a chart it
// read. It notes each call in "calls.txt" of the work folder it is given,
// so a test can see that the library was closed after it was opened.
#include <cstdio>
#include <string>

#include "scancorrect/chartscanner/qscn.h"

namespace {

std::string g_work;
bool g_open = false;

void Note(const char* call) {
  if (g_work.empty()) return;
  if (std::FILE* f = std::fopen((g_work + "/calls.txt").c_str(), "a")) {
    std::fprintf(f, "%s\n", call);
    std::fclose(f);
  }
}

std::string Narrow(const char16_t* path, QSCN_UINT32 length) {
  std::string out;
  for (QSCN_UINT32 i = 0; path && i < length && path[i]; ++i) out += static_cast<char>(path[i] < 0x80 ? path[i] : '_');
  return out;
}

}  // namespace

extern "C" {

QSCN_API QSCN_UINT32 QSCN_SetLogFolderW(const char16_t*, QSCN_UINT32) { return QSCN_STS_OK; }
QSCN_API QSCN_UINT32 QSCN_SetTempFolderW(const char16_t* path, QSCN_UINT32 length) {
  g_work = Narrow(path, length);
  return QSCN_STS_OK;
}
QSCN_API QSCN_UINT32 QSCN_Open(const QSCN_CONFIG_PARAM*) {
  if (g_open) return 11;
  g_open = true;
  Note("Open");
  return QSCN_STS_OK;
}
QSCN_API QSCN_UINT32 QSCN_ParamSet(const QSCN_CONFIG_PARAM*) { return g_open ? QSCN_STS_OK : 12; }
QSCN_API QSCN_UINT32 QSCN_Scan(const QSCN_SCAN_PARAM*) { return g_open ? QSCN_STS_OK : 12; }
QSCN_API QSCN_UINT32 QSCN_ScanSts(QSCN_STATUS* status) {
  if (!status) return 2;
  *status = QSCN_STATUS{};
  status->state = 3;  // finished, with nothing to give
  return QSCN_STS_OK;
}
QSCN_API QSCN_UINT32 QSCN_Get(QSCN_RESULT*) {
  Note("Get");
  return 501;
}
QSCN_API QSCN_UINT32 QSCN_Close() {
  g_open = false;
  Note("Close");
  return QSCN_STS_OK;
}

}  // extern "C"
