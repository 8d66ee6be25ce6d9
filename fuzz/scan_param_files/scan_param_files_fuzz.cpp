// ChartScanner's parameter files through the whole load of the session
// state: the input's first byte picks which file of configuration 1 it
// replaces (low three bits) and whether the set is stored encrypted
// (bit 3); the rest is the file. The load answers 0 or a loader code, and a
// set that loads keeps every count inside its arrays.
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/atomic_file.h"
#include "scancorrect/chartscanner/encrypted_info.h"
#include "scancorrect/common/file_cipher.h"
#include "scancorrect/common/pass_phrase.h"
#include "tools/scanparams/param_set.h"

using namespace scancorrect;

namespace {

const char* const kFiles[] = {"QSCNINITLRS", "QSCNINF_1", "QSCNDEF_1", "QSCNCHK_1", "QSCNRID_1"};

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
    zel::WriteFileAtomic(encrypted + kPassPhraseFile, "[PASSPHRASE]\r\nPARAMETER=Fuz-input\r\nLOG=fuzz1\r\n", false);
    LoadPassPhrases(encrypted.c_str(), &phrases);
    std::string error;
    scanparams::WriteParamSet(scanparams::AuthoredParamSet(), plain, scanparams::ParamForm::kStore, "", &error);
    scanparams::WriteParamSet(scanparams::AuthoredParamSet(), encrypted, scanparams::ParamForm::kStore,
                              phrases.parameter, &error);
  }
};

void CheckLoaded(const ParamFile& p) {
  const DefData& d = p.Def;
  FUZZ_CHECK(d.InkCnt >= 1 && d.InkCnt <= kMaxInks);
  FUZZ_CHECK(d.ScanCnt >= 1 && d.ScanCnt <= d.InkCnt);
  std::uint32_t patterns = 0;
  for (std::uint32_t s = 0; s < d.ScanCnt; ++s) patterns += d.SCAN_PATTERN_COUNT[s];
  FUZZ_CHECK(patterns == d.InkCnt);
  FUZZ_CHECK(d.SAMPLING_CNT >= 1 && d.SAMPLING_CNT <= kMaxSamplings);
  for (std::uint32_t i = 0; i < d.InkCnt; ++i) FUZZ_CHECK(d.aPatternConcentCnt[i] <= kMaxConcents);
  FUZZ_CHECK(p.Chk.CHECK_INK_CNT >= 1 && p.Chk.CHECK_INK_CNT <= kMaxInks);
  FUZZ_CHECK(std::memchr(p.Inf.DEVICE_NAME, 0, kParamText) != nullptr);
  FUZZ_CHECK(p.Inf.Media == kMediaPhoto || p.Inf.Media == kMediaText);
  FUZZ_CHECK(std::memchr(p.Ini.pCorrectionFile[0], 0, kParamText) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Sets sets;
  if (size < 1 || size > 64 * 1024) return 0;
  const int which = data[0] & 7;
  if (which >= 5) return 0;
  const bool encrypted = (data[0] & 8) != 0;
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
      const int rc = info.LoadParamFile(1, 1);
      FUZZ_CHECK(rc == 0 || rc == kParamNoMemory || rc == kIniKeyBad || rc == kParamFileMissing ||
                 rc == kParamKeyBad || rc == kConfigIdOutOfRange);
      if (rc == 0) CheckLoaded(*info.GetParamFilePnt());
    }
  }
  // No plain copy outlives the load.
  FUZZ_CHECK(std::filesystem::is_empty(sets.work));
  zel::WriteFileAtomic(target, original, false);
  return 0;
}
