/*
 * Reads parameter files that may be stored encrypted by decrypting each one into a private folder,
 * running the usual loader on that copy and deleting it again. LoadLogSetting has to run first: it
 * finds out by trial whether the files are encrypted and sets encrypted_, which later loads
 * consult to choose between the decrypting path and the plain one of CInfo. The files of a
 * configuration also need the Ini data beforehand, since their names come from its tables.
 */
#include "scancorrect/shademapper/encrypted_info.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "scancorrect/common/config_file.h"
#include "scancorrect/common/file_cipher.h"
#include "scancorrect/common/log.h"

namespace scancorrect::shademapper {
namespace {

// The name is appended to folder paths, so separators of both kinds and the two dot entries are
// refused: "a.inf" passes, "../a.inf" does not.
bool PlainName(const char* name) {
  return name != nullptr && name[0] != '\0' && std::strchr(name, '/') == nullptr &&
         std::strchr(name, '\\') == nullptr && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

CEncryptedInfo::CEncryptedInfo(const char* param_folder, const char* log_folder, const char* work_folder)
    : CInfo(param_folder, log_folder) {
  if (work_folder != nullptr) {
    const std::size_t n = strnlen(work_folder, kFolderSize);
    // Room must remain for an added slash and the terminator: with a size of 260, 258 characters
    // fit and 259 do not. A longer folder is not cut but leaves work_folder_ as it was.
    if (n + 1 < kFolderSize) {
      std::memcpy(work_folder_, work_folder, n);
      if (n == 0 || work_folder[n - 1] != '/') work_folder_[n] = '/';
    }
  }
  LoadPassPhrases(ParamFolder(), &phrases_, kParameterPhraseKey);
}

int CEncryptedInfo::Decrypted(Loader loader, CConfigFile* config, const char* function, const char* name,
                              std::uint32_t id, int missing_code) {
  const std::string source = std::string(ParamFolder()) + (name != nullptr ? name : "");
  std::string folder;
  if (!PlainName(name) || !MakePrivateFolder(work_folder_, &folder)) {
    return GetLog() ? GetLog()->WriteLog(function, missing_code, "  Details : %s", source.c_str()) : missing_code;
  }
  const std::string plain = folder + name;
  // The result is held while the clean-up below runs on success and failure alike, as a failed
  // decryption may leave a partial file. The file goes first because rmdir removes only an empty
  // folder.
  int rc = 0;
  if (source.size() < kFolderSize && plain.size() < kFolderSize &&
      TransformWithPhrase(phrases_.parameter, kCipherDecrypt, plain.c_str(), source.c_str(), kFileCreateAlways,
                          kFileOpenExisting)) {
    rc = RunLoader(loader, config, folder.c_str(), id);
  } else {
    rc = GetLog() ? GetLog()->WriteLog(function, missing_code, "  Details : %s", source.c_str()) : missing_code;
  }
  ::unlink(plain.c_str());
  ::rmdir(folder.c_str());
  return rc;
}

int CEncryptedInfo::LoadLogSetting() {
  // Any file decrypts into something: only a copy whose log keys read
  // shows that the files are encrypted.
  if (!phrases_.parameter.empty() && GetLog() != nullptr) {
    std::string folder;
    if (MakePrivateFolder(work_folder_, &folder)) {
      const std::string source = std::string(ParamFolder()) + kIniFileName;
      const std::string plain = folder + kIniFileName;
      // The start value makes a failed decryption end in the plain reading, just like a copy whose
      // log keys do not read.
      int rc = -1;
      if (TransformWithPhrase(phrases_.parameter, kCipherDecrypt, plain.c_str(), source.c_str(), kFileCreateAlways,
                              kFileOpenExisting)) {
        // The trial gets a log of its own, so that a wrong guess is not reported in the session
        // log.
        CLog quiet(nullptr);
        CConfigFile trial(quiet);
        rc = shademapper::LoadLogSetting(trial, folder.c_str(), &GetParamFilePnt()->Ini);
      }
      ::unlink(plain.c_str());
      ::rmdir(folder.c_str());
      if (rc == 0) {
        encrypted_ = true;
        return 0;
      }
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
  return PerConfig(Loader::kDef, config, "LoadDefFile", kCorrectTable, id);
}

int CEncryptedInfo::LoadChkFile(CConfigFile&, std::uint32_t) { return 0; }

int CEncryptedInfo::LoadRidFile(CConfigFile& config, std::uint32_t id) {
  if (!encrypted_) return CInfo::LoadRidFile(config, id);
  return PerConfig(Loader::kRid, config, "LoadRidFile", kRidTable, id);
}

}  // namespace scancorrect::shademapper
