/*
 * Holds the tables of parameter file names and starts the loading of the files they name. An entry
 * looked up by NameTableEntry, null included, goes to BeginParamFile, which logs it and fills the
 * file reference that ReadKeys needs. LoadScannerFile runs those steps for the scanner file. In
 * the loaders 0 means success, and a nonzero code is handed straight up.
 */
#include "scancorrect/common/param_loading.h"

#include <strings.h>

#include <new>

#include "scancorrect/common/log.h"

namespace scancorrect {

bool NameTables::Allocate(const std::uint32_t* counts, int tables) {
  Release();
  if (tables < 0 || tables > kMaxTables) return false;
  // The counts are checked before the first allocation, so a count over the limit costs no memory.
  for (int n = 0; n < tables; ++n) {
    if (counts[n] > kMaxConfigCount) {
      Release();
      return false;
    }
  }
  for (int n = 0; n < tables; ++n) {
    // The trailing () zeroes the names, so an entry not yet filled reads as an empty string. A
    // count of 0 still gives a non-null pointer and passes the check below.
    tables_[n].reset(new (std::nothrow) ParamName[counts[n]]());
    if (!tables_[n]) {
      Release();
      return false;
    }
  }
  return true;
}

void NameTables::Release() {
  for (auto& t : tables_) t.reset();
}

const char* NameTableEntry(const ParamName* names, std::uint32_t count, std::uint32_t id) {
  // IDs start at 1: with count 3, ID 3 gives names[2], while 0 and 4 give null.
  if (names == nullptr || id < 1 || id > count) return nullptr;
  return names[id - 1];
}

int ReportConfigIdTooSmall(CLog& log, const char* function, int code) {
  return log.WriteLog(function, code, "  Details : %s", "Config ID is too small ...");
}

int ReportConfigIdTooLarge(CLog& log, const char* function, int code) {
  return log.WriteLog(function, code, "  Details : %s", "Config ID is too large ...");
}

int BeginParamFile(CLog& log, const ParamCodes& codes, const char* function, const char* what,
                   const char* folder, const char* entry, ConfigFileRef* file) {
  if (entry == nullptr) return ReportConfigIdTooLarge(log, function, codes.config_id_bad);
  if (int rc = log.WriteLog(function, 0, "  Details : %s : %s", what, entry)) return rc;
  *file = ConfigFileRef{folder, entry, codes.file_missing, codes.key_bad};
  return 0;
}

int LoadScannerFile(CConfigFile& config, CLog& log, const ParamCodes& codes, const char* folder, const char* entry,
                    InfData* inf) {
  ConfigFileRef file{};
  if (int rc = BeginParamFile(log, codes, "LoadInfFile", "Loading Inf file name", folder, entry, &file)) return rc;
  char media[128] = {};
  const KeyString texts[] = {
      {101, "SETUP", 1001, "DEVICE_NAME", kParamText, inf->DEVICE_NAME},
      {101, "SETUP", 1002, "MEDIA", sizeof media, media},
  };
  if (int rc = ReadKeys(config, texts, file)) return rc;
  // The comparison ignores case, so "photo" is accepted too. DEVICE_NAME has been read by now, but
  // PixelType is set only once MEDIA is accepted.
  if (strcasecmp(media, "PHOTO") == 0) {
    inf->Media = kMediaPhoto;
  } else if (strcasecmp(media, "TEXT") == 0) {
    inf->Media = kMediaText;
  } else {
    return log.WriteLog("LoadInfFile", file.bad_key_code, "  Details : %s : %s", "SETUP", "MEDIA");
  }
  inf->PixelType = kPixelTypeScan;
  return 0;
}

}  // namespace scancorrect
