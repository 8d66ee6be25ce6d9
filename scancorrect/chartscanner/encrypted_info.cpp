#include "scancorrect/chartscanner/encrypted_info.h"

#include "platform/temp_files.h"

namespace scancorrect {

CEncryptedInfo::CEncryptedInfo(const char* param_folder, const char* log_folder)
    : CEncryptedInfo(param_folder, log_folder, zel::UserTempFolder().string().c_str()) {}

int CEncryptedInfo::LoadChkFile(CConfigFile& config, std::uint32_t id) {
  if (!Encrypted()) return CInfo::LoadChkFile(config, id);
  return PerConfig(Loader::kChk, config, "LoadChkFile", kCheckEffectTable, id);
}

}  // namespace scancorrect
