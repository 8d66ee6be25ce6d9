#pragma once
// The loaders of ChartScanner's parameter files: the initial file
// "QSCNINITLRS" names, per configuration n, a scanner file, a correction
// file, a check-effect file and a printer-ID file. Each loader reads its
// keys in a fixed order through CConfigFile, stops at the first failure and
// then runs the file's cross-checks, reporting the first violated one.
#include <cstddef>
#include <cstdint>

#include "scancorrect/chartscanner/param_file.h"

namespace scancorrect {

class CConfigFile;
class CLog;

inline constexpr char kIniFileName[] = "QSCNINITLRS";

inline constexpr int kParamNoMemory = 23;
inline constexpr int kIniFileMissing = 51;
inline constexpr int kIniKeyBad = 52;
inline constexpr int kParamFileMissing = 53;
inline constexpr int kParamKeyBad = 54;
inline constexpr int kConfigIdOutOfRange = 201;

inline constexpr ParamCodes kParamCodes{kIniFileMissing, kIniKeyBad, kParamFileMissing, kParamKeyBad,
                                        kConfigIdOutOfRange};

// The four name tables of the initial file; IniData points into them.
struct ParamNameTables : NameTables {
  // Frees all four and clears the pointers in ini.
  void Free(IniData* ini);
};

// Reads "QSCNINITLRS" of folder into param->Ini and allocates the name
// tables. 0, 51, 52, 54 (INEFFECTIVE_MIN_MAX not enclosing 128, not
// logged) or 23 (tables, not logged).
int LoadIniFile(CConfigFile& config, const char* folder, ParamFile* param, ParamNameTables* tables);
// Only LOG_SWITCH, LOG_ENCRYPT_SWITCH and LOG_FILE_PREFIX of "QSCNINITLRS".
int LoadLogSetting(CConfigFile& config, const char* folder, IniData* ini);

// The per-configuration files of configuration id (from 1), named by the
// name tables of the initial file. 0, 53, 54, the log's code, or 201 for an
// id the tables do not hold.
int LoadInfFile(CConfigFile& config, CLog& log, const char* folder, std::uint32_t id, ParamFile* param);
int LoadDefFile(CConfigFile& config, CLog& log, const char* folder, std::uint32_t id, ParamFile* param);
int LoadChkFile(CConfigFile& config, CLog& log, const char* folder, std::uint32_t id, ParamFile* param);
int LoadRidFile(CConfigFile& config, CLog& log, const char* folder, std::uint32_t id, ParamFile* param);

// 0 when both IDs lie in 1..count (the IDs taken as signed), else 201
// reported under function.
int CheckConfigIds(CLog& log, const char* function, const IniData& ini, std::uint32_t scanner_id,
                   std::uint32_t ink_id);

// The file name of entry id of a name table; null when there is none.
const char* ParamFileName(const IniData& ini, int table, std::uint32_t id);
inline constexpr int kInfTable = 0;
inline constexpr int kCorrectionTable = 1;
inline constexpr int kCheckEffectTable = 2;
inline constexpr int kGetIdTable = 3;

// The cross-checks alone, on records already read: 0, or 54 reported
// under the loader's name.
int CheckDefData(CLog& log, const DefData& def);
int CheckChkData(CLog& log, const ChkData& chk);
int CheckRidData(CLog& log, const RidData& rid);

}  // namespace scancorrect
