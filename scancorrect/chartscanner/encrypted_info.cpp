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
  return LoadDecrypted(phrases_.parameter, work_folder_, ParamFolder(), name, kFolderSize, GetLog(), function,
                       missing_code, [&](const char* folder) { return RunLoader(loader, config, folder, id); });
}

int CEncryptedInfo::LoadLogSetting() {
  // The trial read reports nothing: a clear file fails it.
  encrypted_ = !phrases_.parameter.empty() && GetLog() != nullptr &&
               ReadsDecrypted(phrases_.parameter, work_folder_, ParamFolder(), kIniFileName, [&](const char* folder) {
                 CLog quiet(nullptr);
                 CConfigFile trial(quiet);
                 return scancorrect::LoadLogSetting(trial, folder, &GetParamFilePnt()->Ini);
               });
  return encrypted_ ? 0 : CInfo::LoadLogSetting();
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
