#include "tools/suitepatcher/options/patch_options.h"

#include <cstring>
#include <filesystem>

namespace zel::patcher {

namespace {

constexpr const char* kUsage =
    "/s source_dir /d dest_dir [/t data_dir /b backup_data_dir] [/v service_name] [/p process_name] [/r] [/f]\n"
    " /r Reboot system\n /f Force process kill (with /r)";

// Paths here begin with "/" as well: only "/" and one letter reads as a
// switch in place of a value.
bool LooksLikeSwitch(const char* arg) { return arg[0] == '/' && arg[1] != '\0' && arg[2] == '\0'; }

}  // namespace

PatchOptions ParsePatchOptions(int argc, char** argv) {
  PatchOptions o;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char** single = nullptr;
    std::vector<const char*>* list = nullptr;
    bool* flag = nullptr;
    if (std::strcmp(arg, "/s") == 0) single = &o.source;
    else if (std::strcmp(arg, "/d") == 0) single = &o.dest;
    else if (std::strcmp(arg, "/t") == 0) single = &o.data;
    else if (std::strcmp(arg, "/b") == 0) single = &o.backup;
    else if (std::strcmp(arg, "/v") == 0) list = &o.services;
    else if (std::strcmp(arg, "/p") == 0) list = &o.processes;
    else if (std::strcmp(arg, "/r") == 0) flag = &o.reboot;
    else if (std::strcmp(arg, "/f") == 0) flag = &o.force;
    else continue;
    const char* value = arg;
    if (i + 1 < argc && !LooksLikeSwitch(argv[i + 1])) value = argv[++i];
    if (single && !*single) *single = value;
    if (list && list->size() < kMaxListed) list->push_back(value);
    if (flag) *flag = true;
  }
  return o;
}

std::string UsageText(std::string_view argv0) {
  const std::filesystem::path program{std::string(argv0)};
  return "Usage: " + program.stem().string() + program.extension().string() + " " + kUsage + "\n";
}

}  // namespace zel::patcher
