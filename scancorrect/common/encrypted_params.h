#pragma once
// A scanner library's session state over parameter files that may be
// encrypted. Whether they are is found out once, on the initial file: when
// its decrypted copy yields the log settings the files are encrypted, else
// they are read as they are. Each encrypted file is decrypted into a
// private folder (mode 0700, unique name) below the work folder, read there
// by the library's own loader, and the copy and the folder are removed
// whatever the loader returned.
//
// Info is the library's state (loaders virtual, Loader and RunLoader
// protected); Files names its files: kIniName, kIniMissing, kFileMissing,
// the tables kInfTable, kDefTable and kRidTable, FileName(ini, table, id)
// and LoadLogSetting(config, folder, ini).
#include <cstdint>

#include "scancorrect/common/config_file.h"
#include "scancorrect/common/decrypted_copy.h"
#include "scancorrect/common/log.h"
#include "scancorrect/common/pass_phrase.h"

namespace scancorrect {

template <typename Info, typename Files>
class EncryptedParams : public Info {
 public:
  int LoadIniFile(CConfigFile& config) override {
    if (!encrypted_) return Info::LoadIniFile(config);
    return Decrypted(Loader::kIni, &config, "LoadIniFile", Files::kIniName, 0, Files::kIniMissing);
  }
  int LoadInfFile(CConfigFile& config, std::uint32_t id) override {
    if (!encrypted_) return Info::LoadInfFile(config, id);
    return PerConfig(Loader::kInf, config, "LoadInfFile", Files::kInfTable, id);
  }
  int LoadDefFile(CConfigFile& config, std::uint32_t id) override {
    if (!encrypted_) return Info::LoadDefFile(config, id);
    return PerConfig(Loader::kDef, config, "LoadDefFile", Files::kDefTable, id);
  }
  int LoadRidFile(CConfigFile& config, std::uint32_t id) override {
    if (!encrypted_) return Info::LoadRidFile(config, id);
    return PerConfig(Loader::kRid, config, "LoadRidFile", Files::kRidTable, id);
  }
  int LoadLogSetting() override {
    // The trial read reports nothing: a clear file fails it.
    const auto trial = [&](const char* folder) {
      CLog quiet(nullptr);
      CConfigFile config(quiet);
      return Files::LoadLogSetting(config, folder, &this->GetParamFilePnt()->Ini);
    };
    encrypted_ = !phrases_.parameter.empty() && this->GetLog() != nullptr &&
                 ReadsDecrypted(phrases_.parameter, work_folder_, this->ParamFolder(), Files::kIniName, trial);
    return encrypted_ ? 0 : Info::LoadLogSetting();
  }

  bool Encrypted() const { return encrypted_; }
  const char* WorkFolder() const { return work_folder_; }
  const PassPhrases& Phrases() const { return phrases_; }

 protected:
  using Loader = typename Info::Loader;

  // work_folder with its trailing '/'; the pass phrases are read from the
  // parameter folder, the parameter phrase under phrase_key (null: the
  // phrases file's own key).
  EncryptedParams(const char* param_folder, const char* log_folder, const char* work_folder, const char* phrase_key)
      : Info(param_folder, log_folder) {
    CopyWorkFolder(work_folder_, sizeof work_folder_, work_folder);
    if (phrase_key != nullptr) {
      LoadPassPhrases(this->ParamFolder(), &phrases_, phrase_key);
    } else {
      LoadPassPhrases(this->ParamFolder(), &phrases_);
    }
  }

  // The loader of a per-configuration file on its decrypted copy; an ID
  // the table does not hold is reported by the loader itself.
  int PerConfig(Loader loader, CConfigFile& config, const char* function, int table, std::uint32_t id) {
    const char* name = Files::FileName(this->GetParamFilePnt()->Ini, table, id);
    if (name == nullptr) return this->RunLoader(loader, &config, this->ParamFolder(), id);
    return Decrypted(loader, &config, function, name, id, Files::kFileMissing);
  }

 private:
  // The loader on a decrypted copy of name; missing_code (logged under
  // function) when the copy cannot be made.
  int Decrypted(Loader loader, CConfigFile* config, const char* function, const char* name, std::uint32_t id,
                int missing_code) {
    return LoadDecrypted(phrases_.parameter, work_folder_, this->ParamFolder(), name, Info::kFolderSize,
                         this->GetLog(), function, missing_code,
                         [&](const char* folder) { return this->RunLoader(loader, config, folder, id); });
  }

  bool encrypted_ = false;
  char work_folder_[Info::kFolderSize] = {};
  PassPhrases phrases_;
};

}  // namespace scancorrect
