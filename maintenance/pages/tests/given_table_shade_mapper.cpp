// A stand-in for the shading library that finishes every scan with the
// table a test put as "table.bin" in the work folder it is given: tables
// the real library does not deliver for a chart it read (shorter than one
// value, a first value at the end of the 16-bit range).
#include <cstdio>
#include <cstring>
#include <string>

#include "scancorrect/shademapper/shm.h"

namespace {

std::string g_work;
bool g_open = false;
std::string g_table;

std::string Narrow(const char16_t* path, SHM_UINT32 length) {
  std::string out;
  for (SHM_UINT32 i = 0; path && i < length && path[i]; ++i) out += static_cast<char>(path[i] < 0x80 ? path[i] : '_');
  return out;
}

std::string ReadTable() {
  std::string out;
  if (std::FILE* f = std::fopen((g_work + "/table.bin").c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
    std::fclose(f);
  }
  return out;
}

}  // namespace

extern "C" {

SHM_API SHM_UINT32 SHMSetLogFolderW(const char16_t*, SHM_UINT32) { return SHM_STS_OK; }
SHM_API SHM_UINT32 SHMSetTempFolderW(const char16_t* path, SHM_UINT32 length) {
  g_work = Narrow(path, length);
  return SHM_STS_OK;
}
SHM_API SHM_UINT32 SHMOpen(const SHM_OPEN_PARAM*) {
  if (g_open) return 11;
  g_open = true;
  return SHM_STS_OK;
}
SHM_API SHM_UINT32 SHMScan(const SHM_SCAN_PARAM*) {
  if (!g_open) return 12;
  g_table = ReadTable();
  return SHM_STS_OK;
}
SHM_API SHM_UINT32 SHMGetStatus(SHM_STATUS* status) {
  if (!status) return 2;
  *status = SHM_STATUS{};
  status->state = 3;
  status->progress = 100;
  status->table_size = static_cast<SHM_UINT32>(g_table.size());
  return SHM_STS_OK;
}
// The real library's answers: 401 no table, 402 null buffer, 403 too small.
SHM_API SHM_UINT32 SHMGetTable(SHM_TABLE_PARAM* table) {
  if (g_table.empty()) return 401;
  if (!table || !table->buffer) return 402;
  if (table->size < g_table.size()) return 403;
  std::memcpy(table->buffer, g_table.data(), g_table.size());
  return SHM_STS_OK;
}
SHM_API SHM_UINT32 SHMClose() {
  g_open = false;
  return SHM_STS_OK;
}

}  // extern "C"
