// scanparams: writes the parameter sets of ChartScanner and ShadeMapper
// into a folder.
//
//   scanparams [--form profile|store] [--encrypt] [--phrases <ScanCipher.ini>] <folder>
//
// --encrypt encrypts every file with the library's parameter pass phrase of
// the phrases file; the phrases file is copied into the folder, where the
// library looks for it.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "scancorrect/common/pass_phrase.h"
#include "scancorrect/paramsets/param_set.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: scanparams [--form profile|store] [--encrypt] [--phrases <file>] <folder>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  scanparams::ParamForm form = scanparams::ParamForm::kProfile;
  bool encrypt = false;
  std::string phrases_file, folder;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--form" && i + 1 < argc) {
      const std::string value = argv[++i];
      if (value == "profile") {
        form = scanparams::ParamForm::kProfile;
      } else if (value == "store") {
        form = scanparams::ParamForm::kStore;
      } else {
        return Usage();
      }
    } else if (arg == "--encrypt") {
      encrypt = true;
    } else if (arg == "--phrases" && i + 1 < argc) {
      phrases_file = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && folder.empty()) {
      folder = arg;
    } else {
      return Usage();
    }
  }
  if (folder.empty() || (encrypt && phrases_file.empty())) return Usage();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder)) {
    std::fprintf(stderr, "scanparams: %s is not a folder\n", folder.c_str());
    return 1;
  }
  std::string phrase, shm_phrase;
  if (!phrases_file.empty()) {
    std::string bytes;
    if (!zel::ReadWholeFile(phrases_file, &bytes)) {
      std::fprintf(stderr, "scanparams: cannot read %s\n", phrases_file.c_str());
      return 1;
    }
    const std::string dir = std::filesystem::path(phrases_file).parent_path().string() + "/";
    scancorrect::PassPhrases phrases;
    scancorrect::LoadPassPhrases(dir.c_str(), &phrases);
    if (std::filesystem::path(phrases_file).filename() != scancorrect::kPassPhraseFile ||
        !scancorrect::IsParameterPhrase(phrases.parameter)) {
      std::fprintf(stderr, "scanparams: %s holds no parameter pass phrase\n", phrases_file.c_str());
      return 1;
    }
    scancorrect::PassPhrases shm;
    scancorrect::LoadPassPhrases(dir.c_str(), &shm, "SHM_PARAMETER");
    if (encrypt && !scancorrect::IsParameterPhrase(shm.parameter)) {
      std::fprintf(stderr, "scanparams: %s holds no ShadeMapper parameter pass phrase\n", phrases_file.c_str());
      return 1;
    }
    if (encrypt) {
      phrase = phrases.parameter;
      shm_phrase = shm.parameter;
    }
    const std::filesystem::path target = std::filesystem::path(folder) / scancorrect::kPassPhraseFile;
    if (!std::filesystem::equivalent(phrases_file, target, ec) && !zel::WriteFileAtomic(target, bytes, false)) {
      std::fprintf(stderr, "scanparams: cannot write %s\n", target.c_str());
      return 1;
    }
  }
  std::string error;
  if (!scanparams::WriteParamSet(scanparams::AuthoredParamSet(), folder, form, phrase, &error) ||
      !scanparams::WriteParamSet(scanparams::ShmAuthoredParamSet(), folder, form, shm_phrase, &error)) {
    std::fprintf(stderr, "scanparams: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
