// ShadeMapper's parameter files through the whole load of its session
// state: the input's first byte picks which file of configuration 1 it
// replaces (low two bits) and whether the set is stored encrypted (bit 2);
// the rest is the file. The initial file goes through the session's opening
// (log settings, which tell an encrypted set) and the whole load; any other
// file through its own loader, on a session opened once on its set that has
// loaded the set as stored. A load answers 0 or a loader code, and a set
// that loads keeps every count inside its arrays and passes the correction
// file's checks.
#include <cstring>
#include <iterator>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/param_set_fixture.h"
#include "scancorrect/common/config_file.h"
#include "scancorrect/common/log.h"
#include "scancorrect/paramsets/param_set.h"
#include "scancorrect/shademapper/encrypted_info.h"

using namespace scancorrect;
using namespace scancorrect::shademapper;

namespace {

const char* const kFiles[] = {"SHMINITLRS", "SHMINF_1", "SHMDEF_1", "SHMRID_1"};

struct Sets : zel::fuzz::ParamSetFolders {
  // Each file replaced in a set of its own: the rest of a set stays unwritten.
  Sets()
      : ParamSetFolders(scanparams::ShmAuthoredParamSet(), kParameterPhraseKey, kRunEventName,
                        {std::begin(kFiles), std::end(kFiles)}) {}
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

// 0 or a loader code, and on 0 a set that passes the checks.
void Loaded(CEncryptedInfo& info, int rc) {
  FUZZ_CHECK(rc == 0 || rc == kNoMemory || rc == kIniKeyBad || rc == kParamFileMissing || rc == kParamKeyBad ||
             rc == kLogWriteFailed);
  if (rc == 0) CheckLoaded(*info.GetParamFilePnt());
}

// A session opened on the set of a file other than the initial one, before
// any input replaces that file, with the set as stored loaded: its log
// settings and initial file are the stored ones, which no input of that set
// replaces, and the other files stay as that load left them.
struct Opened {
  CEncryptedInfo info;
  Opened(const Sets& sets, const std::string& folder) : info(folder.c_str(), sets.work.c_str(), sets.work.c_str()) {
    FUZZ_CHECK(info.LoadLogSetting() == 0);
    FUZZ_CHECK(info.LoadParamFile(1) == 0);
  }
  // The file of the choice (1 to 3) through its loader.
  void Load(int which) {
    CConfigFile config(*info.GetLog());
    const int rc = which == 1 ? info.LoadInfFile(config, 1)
                   : which == 2 ? info.LoadDefFile(config, 1)
                                : info.LoadRidFile(config, 1);
    Loaded(info, rc);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Sets sets;
  // Per file other than the initial one, plain and encrypted.
  static Opened* opened[std::size(kFiles)][2] = {};
  if (size < 1 || size > 64 * 1024) return 0;
  const int which = data[0] & 3;
  const bool encrypted = (data[0] & 4) != 0;
  const std::string& folder = sets.Folder(encrypted, kFiles[which]);
  Opened*& session = opened[which][encrypted ? 1 : 0];
  if (which != 0 && session == nullptr) session = new Opened(sets, folder);
  const zel::fuzz::ParamSetFolders::Replaced input(sets, encrypted, kFiles[which], data + 1, size - 1);
  if (which == 0) {
    CEncryptedInfo info(folder.c_str(), sets.work.c_str(), sets.work.c_str());
    const int log_rc = info.LoadLogSetting();
    FUZZ_CHECK(log_rc == 0 || log_rc == kIniKeyBad);
    if (log_rc == 0) Loaded(info, info.LoadParamFile(1));
  } else {
    session->Load(which);
  }
  return 0;
}
