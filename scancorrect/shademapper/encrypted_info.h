#pragma once
// ShadeMapper's session state over parameter files that may be encrypted
// with its own parameter pass phrase ("SHM_PARAMETER" of the phrases file).
// As in ChartScanner: the initial file's log keys tell once whether the
// files are encrypted; each encrypted file is decrypted into a private
// folder below the work folder, read there, and removed with its folder.
#include "scancorrect/common/pass_phrase.h"
#include "scancorrect/shademapper/info.h"

namespace scancorrect::shademapper {

inline constexpr char kParameterPhraseKey[] = "SHM_PARAMETER";

class CEncryptedInfo : public CInfo {
 public:
  // work_folder with its trailing '/'; the pass phrases are read from the
  // parameter folder.
  CEncryptedInfo(const char* param_folder, const char* log_folder, const char* work_folder);

  int LoadIniFile(CConfigFile& config) override;
  int LoadInfFile(CConfigFile& config, std::uint32_t id) override;
  int LoadDefFile(CConfigFile& config, std::uint32_t id) override;
  int LoadChkFile(CConfigFile& config, std::uint32_t id) override;
  int LoadRidFile(CConfigFile& config, std::uint32_t id) override;
  int LoadLogSetting() override;

  bool Encrypted() const { return encrypted_; }
  const PassPhrases& Phrases() const { return phrases_; }

 private:
  int Decrypted(Loader loader, CConfigFile* config, const char* function, const char* name, std::uint32_t id,
                int missing_code);
  int PerConfig(Loader loader, CConfigFile& config, const char* function, int table, std::uint32_t id);

  bool encrypted_ = false;
  char work_folder_[kFolderSize] = {};
  PassPhrases phrases_;
};

}  // namespace scancorrect::shademapper
