// ChartScanner's parameter files as the session state loads them: the
// input's first byte picks which file of configuration 1 it replaces (low
// three bits) and whether the set is stored encrypted (bit 3); the rest is
// the file. The initial file goes through the whole load; any other file
// through its own loader, on a session state that has loaded the rest of
// the set once. A load answers 0 or a loader code, and what it loaded keeps
// every count inside its arrays.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/param_set_fixture.h"
#include "scancorrect/chartscanner/encrypted_info.h"
#include "scancorrect/chartscanner/param_loader.h"
#include "scancorrect/common/config_file.h"
#include "scancorrect/paramsets/param_set.h"

using namespace scancorrect;

namespace {

const char* const kFiles[] = {"QSCNINITLRS", "QSCNINF_1", "QSCNDEF_1", "QSCNCHK_1", "QSCNRID_1"};

struct Sets : zel::fuzz::ParamSetFolders {
  // The initial file is replaced in a set of its own: its whole load reads
  // the other files as stored and unwritten.
  Sets() : ParamSetFolders(scanparams::AuthoredParamSet(), "PARAMETER", kRunEventName, {kFiles[0]}) {}
};

void CheckDef(const DefData& d) {
  FUZZ_CHECK(d.InkCnt >= 1 && d.InkCnt <= kMaxInks);
  FUZZ_CHECK(d.ScanCnt >= 1 && d.ScanCnt <= d.InkCnt);
  std::uint32_t patterns = 0;
  for (std::uint32_t s = 0; s < d.ScanCnt; ++s) patterns += d.SCAN_PATTERN_COUNT[s];
  FUZZ_CHECK(patterns == d.InkCnt);
  FUZZ_CHECK(d.SAMPLING_CNT >= 1 && d.SAMPLING_CNT <= kMaxSamplings);
  for (std::uint32_t i = 0; i < d.InkCnt; ++i) FUZZ_CHECK(d.aPatternConcentCnt[i] <= kMaxConcents);
}

void CheckChk(const ChkData& c) { FUZZ_CHECK(c.CHECK_INK_CNT >= 1 && c.CHECK_INK_CNT <= kMaxInks); }

void CheckInf(const InfData& i) {
  FUZZ_CHECK(std::memchr(i.DEVICE_NAME, 0, kParamText) != nullptr);
  FUZZ_CHECK(i.Media == kMediaPhoto || i.Media == kMediaText);
}

void CheckLoaded(const ParamFile& p) {
  CheckDef(p.Def);
  CheckChk(p.Chk);
  CheckInf(p.Inf);
  FUZZ_CHECK(std::memchr(p.Ini.pCorrectionFile[0], 0, kParamText) != nullptr);
}

bool LoaderCode(int rc) {
  return rc == 0 || rc == kParamNoMemory || rc == kIniKeyBad || rc == kParamFileMissing || rc == kParamKeyBad ||
         rc == kConfigIdOutOfRange;
}

// A session state with the initial file of the authored set loaded, whose
// per-configuration loaders then read single files.
struct Loaded {
  CEncryptedInfo info;
  explicit Loaded(const Sets& sets, const std::string& folder)
      : info(folder.c_str(), sets.work.c_str(), sets.work.c_str()) {
    FUZZ_CHECK(info.LoadLogSetting() == 0);
    CConfigFile config(*info.GetLog());
    FUZZ_CHECK(info.LoadIniFile(config) == 0);
  }
  // The file of the choice (1 to 4) through its loader.
  void Load(int which) {
    CConfigFile config(*info.GetLog());
    ParamFile& p = *info.GetParamFilePnt();
    int rc = 0;
    switch (which) {
      case 1:
        rc = info.LoadInfFile(config, 1);
        if (rc == 0) CheckInf(p.Inf);
        break;
      case 2:
        rc = info.LoadDefFile(config, 1);
        if (rc == 0) CheckDef(p.Def);
        break;
      case 3:
        rc = info.LoadChkFile(config, 1);
        if (rc == 0) CheckChk(p.Chk);
        break;
      default:
        rc = info.LoadRidFile(config, 1);
        break;
    }
    FUZZ_CHECK(LoaderCode(rc));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Sets sets;
  // Made on the set as stored, before any input replaces a file.
  static Loaded plain(sets, sets.plain), stored(sets, sets.encrypted);
  if (size < 1 || size > 64 * 1024) return 0;
  const int which = data[0] & 7;
  if (which >= 5) return 0;
  const bool encrypted = (data[0] & 8) != 0;
  const std::string& folder = sets.Folder(encrypted, kFiles[which]);
  const zel::fuzz::ParamSetFolders::Replaced input(sets, encrypted, kFiles[which], data + 1, size - 1);
  if (which == 0) {
    CEncryptedInfo info(folder.c_str(), sets.work.c_str(), sets.work.c_str());
    const int log_rc = info.LoadLogSetting();
    FUZZ_CHECK(log_rc == 0 || log_rc == kIniKeyBad);
    if (log_rc == 0) {
      const int rc = info.LoadParamFile(1, 1);
      FUZZ_CHECK(LoaderCode(rc));
      if (rc == 0) CheckLoaded(*info.GetParamFilePnt());
    }
  } else {
    (encrypted ? stored : plain).Load(which);
  }
  return 0;
}
