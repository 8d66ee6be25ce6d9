// ShadeMapper's parameter files through the whole load of its session
// state: the input's first byte picks which file of configuration 1 it
// replaces (low two bits) and whether the set is stored encrypted (bit 2);
// the rest is the file. The load answers 0 or a loader code, and a set that
// loads keeps every count inside its arrays and passes the correction
// file's checks.
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/atomic_file.h"
#include "scancorrect/common/file_cipher.h"
#include "scancorrect/common/log.h"
#include "scancorrect/paramsets/param_set.h"
#include "scancorrect/shademapper/encrypted_info.h"

using namespace scancorrect;
using namespace scancorrect::shademapper;

namespace {

const char* const kFiles[] = {"SHMINITLRS", "SHMINF_1", "SHMDEF_1", "SHMRID_1"};

struct Sets {
  std::string plain, encrypted, work;
  PassPhrases phrases;
  Sets() {
    const auto root = zel::fuzz::Root();
    plain = (root / "plain").string() + "/";
    encrypted = (root / "encrypted").string() + "/";
    work = (root / "work").string() + "/";
    for (const auto& f : {plain, encrypted, work}) std::filesystem::create_directories(f);
    // A phrase of the harness's own.
    zel::WriteFileAtomic(encrypted + kPassPhraseFile, "[PASSPHRASE]\r\nSHM_PARAMETER=Fuz-input\r\nLOG=fuzz1\r\n",
                         false);
    LoadPassPhrases(encrypted.c_str(), &phrases, kParameterPhraseKey);
    std::string error;
    scanparams::WriteParamSet(scanparams::ShmAuthoredParamSet(), plain, scanparams::ParamForm::kStore, "", &error);
    scanparams::WriteParamSet(scanparams::ShmAuthoredParamSet(), encrypted, scanparams::ParamForm::kStore,
                              phrases.parameter, &error);
  }
};

void CheckLoaded(const ParamFile& p) {
  const DefData& d = p.Def;
  FUZZ_CHECK(d.AC_PART_CNT >= 1 && d.AC_PART_CNT <= kMaxParts);
  FUZZ_CHECK(d.DC_PART_CNT >= 1 && d.DC_PART_CNT <= kMaxParts);
  FUZZ_CHECK(d.BASESCALE_COUNT == 1 || d.BASESCALE_COUNT == 2);
  for (std::uint32_t i = 0; i < d.AC_PART_CNT; ++i)
    FUZZ_CHECK(std::uint64_t(d.AC_AVERAGE_LEFT[i]) + d.AC_AVERAGE_WIDTH[i] <= d.WIDTH_HEIGHT[0]);
  FUZZ_CHECK((d.AC_DIVISION_CNT - 1) / 2 >= d.AC_MOVING_AVERAGE_RANGE);
  FUZZ_CHECK(std::memchr(d.ACTUAL_MEASURE_FILE, 0, kParamText) != nullptr);
  FUZZ_CHECK(std::memchr(p.Inf.DEVICE_NAME, 0, kParamText) != nullptr);
  FUZZ_CHECK(p.Inf.Media == kMediaPhoto || p.Inf.Media == kMediaText);
  FUZZ_CHECK(std::memchr(p.Ini.pCorrectFile[0], 0, kParamText) != nullptr);
  FUZZ_CHECK(std::memchr(p.Ini.API_LOG_FILE_PREFIX, 0, kIniText) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Sets sets;
  if (size < 1 || size > 64 * 1024) return 0;
  const int which = data[0] & 3;
  const bool encrypted = (data[0] & 4) != 0;
  const std::string& folder = encrypted ? sets.encrypted : sets.plain;
  const std::string target = folder + kFiles[which];
  std::string original;
  zel::ReadWholeFile(target, &original);
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (encrypted) {
    const std::string plain = sets.work + "input";
    zel::WriteFileAtomic(plain, bytes, false);
    TransformWithPhrase(sets.phrases.parameter, kCipherEncrypt, target.c_str(), plain.c_str(), kFileCreateAlways,
                        kFileOpenExisting);
    std::filesystem::remove(plain);
  } else {
    zel::WriteFileAtomic(target, bytes, false);
  }
  {
    CEncryptedInfo info(folder.c_str(), sets.work.c_str(), sets.work.c_str());
    const int log_rc = info.LoadLogSetting();
    FUZZ_CHECK(log_rc == 0 || log_rc == kIniKeyBad);
    if (log_rc == 0) {
      const int rc = info.LoadParamFile(1);
      FUZZ_CHECK(rc == 0 || rc == kNoMemory || rc == kIniKeyBad || rc == kParamFileMissing || rc == kParamKeyBad ||
                 rc == kLogWriteFailed);
      if (rc == 0) CheckLoaded(*info.GetParamFilePnt());
    }
  }
  // No plain copy outlives the load.
  FUZZ_CHECK(std::filesystem::is_empty(sets.work));
  zel::WriteFileAtomic(target, original, false);
  return 0;
}
