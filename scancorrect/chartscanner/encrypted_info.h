#pragma once
// The session state over parameter files that may be encrypted
// (encrypted_params.h), with ChartScanner's files: the check-effect file
// too is read from its decrypted copy.
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/param_loader.h"
#include "scancorrect/common/encrypted_params.h"

namespace scancorrect {

// ChartScanner's parameter files for the encrypted reading.
struct ParamFiles {
  static constexpr const char* kIniName = kIniFileName;
  static constexpr int kIniMissing = kIniFileMissing;
  static constexpr int kFileMissing = kParamFileMissing;
  static constexpr int kInfTable = scancorrect::kInfTable;
  static constexpr int kDefTable = kCorrectionTable;
  static constexpr int kRidTable = kGetIdTable;
  static const char* FileName(const IniData& ini, int table, std::uint32_t id) {
    return ParamFileName(ini, table, id);
  }
  static int LoadLogSetting(CConfigFile& config, const char* folder, IniData* ini) {
    return scancorrect::LoadLogSetting(config, folder, ini);
  }
};

class CEncryptedInfo : public EncryptedParams<CInfo, ParamFiles> {
 public:
  // The work folder is the user's temporary folder.
  CEncryptedInfo(const char* param_folder, const char* log_folder);
  // The same with the work folder given (with its trailing '/').
  CEncryptedInfo(const char* param_folder, const char* log_folder, const char* work_folder)
      : EncryptedParams(param_folder, log_folder, work_folder, nullptr) {}

  int LoadChkFile(CConfigFile& config, std::uint32_t id) override;
};

}  // namespace scancorrect
