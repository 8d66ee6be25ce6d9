#pragma once
// A parameter folder holding the authored set in one of its forms, a log
// folder with an open session log and a work folder, all on a private
// machine root.
#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "scancorrect/common/pass_phrase.h"
#include "scancorrect/paramsets/param_set.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace scancorrect::test {

struct ParamFolders {
  // In memory where there is room: the runs write and read whole sheet
  // pictures.
  zel::test::MemoryRoot root{zel::test::kTestRootRoom};
  std::string params = (root.path() / "params").string() + "/";
  std::string logs = (root.path() / "logs").string() + "/";
  std::string work = (root.path() / "work").string() + "/";
  PassPhrases phrases;

  ParamFolders() {
    std::filesystem::create_directories(params);
    std::filesystem::create_directories(logs);
    std::filesystem::create_directories(work);
    // The phrases staged by the build, beside the parameter files.
    std::filesystem::copy_file(zel::test::LibDir() / kPassPhraseFile, params + kPassPhraseFile);
    LoadPassPhrases(params.c_str(), &phrases);
  }

  // The store form by default: it reads faster, and both forms give the
  // same records.
  bool Write(const scanparams::ParamSet& set, scanparams::ParamForm form = scanparams::ParamForm::kStore,
             bool encrypted = false) {
    std::string error;
    return scanparams::WriteParamSet(set, params, form, encrypted ? phrases.parameter : std::string(), &error);
  }

  std::string LogText() const { return zel::test::ReadFile(logs + "session.log"); }
  // The last line of the session log.
  std::string LastLine() const {
    const std::string text = LogText();
    if (text.size() < 2) return "";
    const std::size_t end = text.size() - 2;
    const std::size_t start = text.rfind("\r\n", end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 2, end - (start == std::string::npos ? 0 : start + 2));
  }
};

}  // namespace scancorrect::test
