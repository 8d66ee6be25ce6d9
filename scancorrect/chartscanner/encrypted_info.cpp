#include "scancorrect/chartscanner/encrypted_info.h"

#include "platform/temp_files.h"
#include "scancorrect/common/config_file.h"
#include "scancorrect/common/decrypted_copy.h"
#include "scancorrect/common/log.h"

namespace scancorrect {

CEncryptedInfo::CEncryptedInfo(const char* param_folder, const char* log_folder)
    : CEncryptedInfo(param_folder, log_folder, zel::UserTempFolder().string().c_str()) {}

CEncryptedInfo::CEncryptedInfo(const char* param_folder, const char* log_folder, const char* work_folder)
    : CInfo(param_folder, log_folder) {
  CopyWorkFolder(work_folder_, sizeof work_folder_, work_folder);
  LoadPassPhrases(ParamFolder(), &phrases_);
}

int CEncryptedInfo::Decrypted(Loader loader, CConfigFile* config, const char* function, const char* name,
                              std::uint32_t id, int missing_code) {
  const DecryptedCopy copy(phrases_.parameter, work_folder_, ParamFolder(), name, kFolderSize);
  if (!copy.Made()) {
    return GetLog() ? GetLog()->WriteLog(function, missing_code, "  Details : %s", copy.Source().c_str())
                    : missing_code;
  }
  return RunLoader(loader, config, copy.Folder().c_str(), id);
}

int CEncryptedInfo::LoadLogSetting() {
  // Any file decrypts into something: only a copy whose log keys read
  // shows that the files are encrypted.
  if (!phrases_.parameter.empty() && GetLog() != nullptr) {
    const DecryptedCopy copy(phrases_.parameter, work_folder_, ParamFolder(), kIniFileName, kNoPathLimit);
    // The trial read reports nothing: a clear file fails it.
    CLog quiet(nullptr);
    CConfigFile trial(quiet);
    if (copy.Made() && scancorrect::LoadLogSetting(trial, copy.Folder().c_str(), &GetParamFilePnt()->Ini) == 0) {
      encrypted_ = true;
      return 0;
    }
  }
  encrypted_ = false;
  return CInfo::LoadLogSetting();
}

int CEncryptedInfo::LoadIniFile(CConfigFile& config) {
  if (!encrypted_) return CInfo::LoadIniFile(config);
  return Decrypted(Loader::kIni, &config, "LoadIniFile", kIniFileName, 0, kIniFileMissing);
}

int CEncryptedInfo::PerConfig(Loader loader, CConfigFile& config, const char* function, int table,
                              std::uint32_t id) {
  const char* name = ParamFileName(GetParamFilePnt()->Ini, table, id);
  if (name == nullptr) return RunLoader(loader, &config, ParamFolder(), id);  // reports the ID
  return Decrypted(loader, &config, function, name, id, kParamFileMissing);
}

int CEncryptedInfo::LoadInfFile(CConfigFile& config, std::uint32_t id) {
  if (!encrypted_) return CInfo::LoadInfFile(config, id);
  return PerConfig(Loader::kInf, config, "LoadInfFile", kInfTable, id);
}

int CEncryptedInfo::LoadDefFile(CConfigFile& config, std::uint32_t id) {
  if (!encrypted_) return CInfo::LoadDefFile(config, id);
  return PerConfig(Loader::kDef, config, "LoadDefFile", kCorrectionTable, id);
}

int CEncryptedInfo::LoadChkFile(CConfigFile& config, std::uint32_t id) {
  if (!encrypted_) return CInfo::LoadChkFile(config, id);
  return PerConfig(Loader::kChk, config, "LoadChkFile", kCheckEffectTable, id);
}

int CEncryptedInfo::LoadRidFile(CConfigFile& config, std::uint32_t id) {
  if (!encrypted_) return CInfo::LoadRidFile(config, id);
  return PerConfig(Loader::kRid, config, "LoadRidFile", kGetIdTable, id);
}

}  // namespace scancorrect
