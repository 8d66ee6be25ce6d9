#pragma once
// The session state over parameter files that may be encrypted. Whether
// they are is found out once, on the initial file: when its decrypted copy
// yields the log settings the files are encrypted, else they are read as
// they are. Each encrypted file is decrypted into a private folder (mode
// 0700, unique name) below the work folder, read there by the ordinary
// loader, and the copy and the folder are removed whatever the loader
// returned.
#include <string>

#include "scancorrect/chartscanner/info.h"
#include "scancorrect/common/pass_phrase.h"

namespace scancorrect {

class CEncryptedInfo : public CInfo {
 public:
  // The work folder is the user's temporary folder; the pass phrases are
  // read from the parameter folder.
  CEncryptedInfo(const char* param_folder, const char* log_folder);
  // The same with the work folder given (with its trailing '/').
  CEncryptedInfo(const char* param_folder, const char* log_folder, const char* work_folder);

  int LoadIniFile(CConfigFile& config) override;
  int LoadInfFile(CConfigFile& config, std::uint32_t id) override;
  int LoadDefFile(CConfigFile& config, std::uint32_t id) override;
  int LoadChkFile(CConfigFile& config, std::uint32_t id) override;
  int LoadRidFile(CConfigFile& config, std::uint32_t id) override;
  int LoadLogSetting() override;

  bool Encrypted() const { return encrypted_; }
  const char* WorkFolder() const { return work_folder_; }
  const PassPhrases& Phrases() const { return phrases_; }

 private:
  // The loader on a decrypted copy of name; 51 / 53 (logged under
  // function) when the copy cannot be made.
  int Decrypted(Loader loader, CConfigFile* config, const char* function, const char* name, std::uint32_t id,
                int missing_code);
  int PerConfig(Loader loader, CConfigFile& config, const char* function, int table, std::uint32_t id);

  bool encrypted_ = false;
  char work_folder_[kFolderSize] = {};
  PassPhrases phrases_;
};

}  // namespace scancorrect
