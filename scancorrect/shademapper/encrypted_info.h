#pragma once
// ShadeMapper's session state over parameter files that may be encrypted
// (encrypted_params.h) with its own parameter pass phrase ("SHM_PARAMETER"
// of the phrases file). ShadeMapper has no check-effect file.
#include "scancorrect/common/encrypted_params.h"
#include "scancorrect/shademapper/info.h"

namespace scancorrect::shademapper {

inline constexpr char kParameterPhraseKey[] = "SHM_PARAMETER";

// ShadeMapper's parameter files for the encrypted reading.
struct ParamFiles {
  static constexpr const char* kIniName = kIniFileName;
  static constexpr int kIniMissing = kIniFileMissing;
  static constexpr int kFileMissing = kParamFileMissing;
  static constexpr int kInfTable = shademapper::kInfTable;
  static constexpr int kDefTable = kCorrectTable;
  static constexpr int kRidTable = shademapper::kRidTable;
  static const char* FileName(const IniData& ini, int table, std::uint32_t id) {
    return ParamFileName(ini, table, id);
  }
  static int LoadLogSetting(CConfigFile& config, const char* folder, IniData* ini) {
    return shademapper::LoadLogSetting(config, folder, ini);
  }
};

class CEncryptedInfo : public EncryptedParams<CInfo, ParamFiles> {
 public:
  // work_folder with its trailing '/'.
  CEncryptedInfo(const char* param_folder, const char* log_folder, const char* work_folder)
      : EncryptedParams(param_folder, log_folder, work_folder, kParameterPhraseKey) {}
};

}  // namespace scancorrect::shademapper
