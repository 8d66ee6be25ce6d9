#pragma once
// What the loaders of both scanner libraries' parameter files share: the
// key tables read whole, the name tables of the initial file, the preamble
// of a per-configuration loader (the file's name from its table, the
// "Loading ..." line) and the scanner file, whose keys both read alike.
// Each library keeps its own codes, keys and cross-checks.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "scancorrect/common/config_file.h"

namespace scancorrect {

class CLog;

inline constexpr int kParamText = 256;
using ParamName = char[kParamText];

// Largest configuration count whose name tables are allocated; a larger
// count fails like an allocation.
inline constexpr std::uint32_t kMaxConfigCount = 4096;

// From the scanner file.
struct InfData {
  char DEVICE_NAME[kParamText];
  std::uint32_t PixelType;  // always 2 after a load
  std::uint32_t Media;      // 2 "PHOTO", 1 "TEXT"
};

inline constexpr std::uint32_t kMediaPhoto = 2;
inline constexpr std::uint32_t kMediaText = 1;
inline constexpr std::uint32_t kPixelTypeScan = 2;

// A library's codes for its parameter files.
struct ParamCodes {
  int ini_missing;
  int ini_key_bad;
  int file_missing;
  int key_bad;
  int config_id_bad;  // an ID the name tables do not hold
};

// A whole table of keys of one kind.
template <std::size_t N>
int ReadKeys(CConfigFile& c, const KeyInt (&keys)[N], const ConfigFileRef& f) {
  return c.GetDataInt(keys, N, f);
}
template <std::size_t N>
int ReadKeys(CConfigFile& c, const KeyString (&keys)[N], const ConfigFileRef& f) {
  return c.GetDataString(keys, N, f);
}
template <std::size_t N>
int ReadKeys(CConfigFile& c, const KeyIntList (&keys)[N], const ConfigFileRef& f) {
  return c.GetDataIntList(keys, N, f);
}
template <std::size_t N>
int ReadKeys(CConfigFile& c, const KeyFmtInt (&keys)[N], const ConfigFileRef& f) {
  return c.GetDataFmtInt(keys, N, f);
}
template <std::size_t N>
int ReadKeys(CConfigFile& c, const KeyFmtString (&keys)[N], const ConfigFileRef& f) {
  return c.GetDataFmtString(keys, N, f);
}

// The name tables of an initial file; its record points into them.
class NameTables {
 public:
  static constexpr int kMaxTables = 4;

  // Replaces the tables by counts[n] cleared names each (n below tables);
  // false, with none left, when a count passes kMaxConfigCount or memory
  // lacks.
  bool Allocate(const std::uint32_t* counts, int tables);
  ParamName* Table(int n) const { return n >= 0 && n < kMaxTables ? tables_[n].get() : nullptr; }
  void Release();

 private:
  std::unique_ptr<ParamName[]> tables_[kMaxTables];
};

// Entry id (from 1) of a table of count names; null when there is none.
const char* NameTableEntry(const ParamName* names, std::uint32_t count, std::uint32_t id);

// "Config ID is too small ..." / "... too large ..." under function.
int ReportConfigIdTooSmall(CLog& log, const char* function, int code);
int ReportConfigIdTooLarge(CLog& log, const char* function, int code);

// The preamble of a per-configuration loader: entry (null for an ID the
// tables do not hold: reported as too large), then the line "Loading
// <what> : <entry>". 0 with file set to the entry in folder, or the code
// the report returned.
int BeginParamFile(CLog& log, const ParamCodes& codes, const char* function, const char* what,
                   const char* folder, const char* entry, ConfigFileRef* file);

// The scanner file, named by entry, from folder into inf: the preamble
// under "LoadInfFile", then DEVICE_NAME and MEDIA; a MEDIA other than
// "PHOTO" or "TEXT" is a bad key.
int LoadScannerFile(CConfigFile& config, CLog& log, const ParamCodes& codes, const char* folder, const char* entry,
                    InfData* inf);

}  // namespace scancorrect
