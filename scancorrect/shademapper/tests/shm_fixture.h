#pragma once
// ShadeMapper's parameter set on a private machine root: the parameter,
// log and work folders, the stand-in scanner's beds for the configured
// devices, and libShadeMapper.so as the maintenance program loads it (a
// private copy beside the parameter set, its 11 exports bound by name).
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/module_loader.h"
#include "platform/root.h"
#include "scancorrect/common/pass_phrase.h"
#include "scancorrect/paramsets/param_set.h"
#include "scancorrect/shademapper/shm.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace scancorrect::shademapper::test {

namespace fs = std::filesystem;

struct ShmFolders {
  // In memory where there is room: the runs write and read whole chart
  // pictures.
  zel::test::MemoryRoot root{zel::test::kTestRootRoom};
  fs::path lib_folder = root.path() / "Maintenance";
  std::string params = lib_folder.string() + "/";
  std::string logs = (root.path() / "logs").string() + "/";
  std::string work = (root.path() / "work").string() + "/";
  scanparams::ParamSet set = scanparams::ShmAuthoredParamSet();

  ShmFolders() {
    fs::create_directories(lib_folder);
    fs::create_directories(logs);
    fs::create_directories(work);
    fs::copy_file(zel::test::LibDir() / kPassPhraseFile, lib_folder / kPassPhraseFile);
    for (const char* device : {"FlatScan 720", "FlatScan 600"}) {
      const fs::path bed = zel::ProgramDataFolder() / "ScanBeds" / device;
      fs::create_directories(bed);
      zel::test::WriteFile(bed / "scanbed.ini",
                           "[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=100\r\nResYMax=1440\r\nSources=0x5\r\n");
    }
  }

  // The set in store form (or profile text), plain or encrypted with
  // ShadeMapper's phrase.
  bool WriteParams(scanparams::ParamForm form = scanparams::ParamForm::kStore, bool encrypted = false) {
    std::string phrase;
    if (encrypted) {
      PassPhrases phrases;
      LoadPassPhrases(params.c_str(), &phrases, "SHM_PARAMETER");
      phrase = phrases.parameter;
    }
    std::string error;
    return scanparams::WriteParamSet(set, params, form, phrase, &error);
  }

  scanparams::ParamItem* Item(const std::string& file, const std::string& section, const std::string& key) {
    scanparams::ParamSetFile* f = set.Find(file);
    return f != nullptr ? f->Find(section, key) : nullptr;
  }
  void SetNumber(const std::string& file, const std::string& section, const std::string& key, std::uint32_t v) {
    if (auto* item = Item(file, section, key)) item->values = {v};
  }
  void SetText(const std::string& file, const std::string& section, const std::string& key, const std::string& v) {
    if (auto* item = Item(file, section, key)) item->texts = {v};
  }

  std::string SessionLog() const {
    std::string all;
    for (const auto& e : fs::directory_iterator(logs))
      if (e.path().filename().string().rfind("SHM_", 0) == 0) all += zel::test::ReadFile(e.path());
    return all;
  }
};

// The exports bound are its own fields.
struct ShmLibrary : ShmFolders, ShmExports {
  zel::ModuleHandle module = nullptr;

  ShmLibrary() { fs::copy_file(zel::test::LibDir() / "libShadeMapper.so", lib_folder / "libShadeMapper.so"); }
  ~ShmLibrary() {
    if (Close != nullptr) Close();
  }

  bool Load() {
    module = zel::LoadModule(lib_folder / "libShadeMapper.so");
    if (module == nullptr) return false;
    bool ok = true;
    const auto bind = [&](const char* name, auto* out) {
      *out = zel::GetModuleFunction<std::remove_pointer_t<decltype(out)>>(module, name);
      ok = ok && *out != nullptr;
    };
    BindShmExports(this, bind);
    return ok;
  }

  static std::uint32_t SetFolderW(SHMSetFolderWFn f, const std::string& folder) {
    char16_t buffer[260] = {};
    for (std::size_t i = 0; i < folder.size() && i < 259; ++i) buffer[i] = char16_t(folder[i]);
    return f(buffer, 260);
  }

  // Parameters written, library loaded, folders set, session open.
  bool OpenSession(std::uint32_t config = 1) {
    if (!WriteParams() || !Load()) return false;
    if (SetFolderW(SetLogFolderW, logs) != 0 || SetFolderW(SetTempFolderW, work) != 0) return false;
    const SHM_OPEN_PARAM p{config, config};
    const bool ok = Open(&p) == 0;
    if (!ok) std::fprintf(stderr, "session log:\n%s\n", SessionLog().c_str());
    return ok;
  }

  SHM_STATUS Status() {
    SHM_STATUS st{};
    GetStatus(&st);
    return st;
  }
};

}  // namespace scancorrect::shademapper::test
