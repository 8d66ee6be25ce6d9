#include "tools/suitepatcher/optional/kick_process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <sstream>

#include "platform/command_line.h"
#include "platform/fs_redirection.h"
#include "platform/os_version.h"
#include "platform/path_contain.h"
#include "platform/private_profile.h"
#include "platform/process.h"
#include "platform/text.h"
#include "tools/suitepatcher/patch_trace.h"

namespace zel::patcher {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxCommand = 511;

std::u16string U16(const std::string& text) { return ToUtf16(text); }

}  // namespace

int ParseOptions(const std::string& text, KickEntry* entry) {
  if (text.empty()) {
    PatchTrace("[SuitePatcher] error an invalid option (%s)\n", text.c_str());
    return 0;
  }
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    if (word[0] != '-') continue;
    if (word == "-a") {
      entry->abort = true;
    } else if (word == "-k") {
      entry->no_wait = true;
    } else if (word.rfind("-q", 0) == 0) {
      if (word.size() < 3 || word[2] != ',') continue;
      std::istringstream list(word.substr(3));
      std::string number;
      while (std::getline(list, number, ',')) {
        const unsigned long value = std::strtoul(number.c_str(), nullptr, 0);
        if (value == 0 && number != "0") continue;
        entry->exit_codes.push_back(static_cast<std::uint32_t>(value));
      }
    } else if (word.rfind("-a", 0) == 0 || word.rfind("-k", 0) == 0) {
      continue;  // -a or -k with more characters: silently ignored
    } else {
      PatchTrace("[SuitePatcher] error an invalid option (%s)\n", word.c_str());
    }
  }
  return 0;
}

std::vector<std::string> PhaseSections(const char* phase) {
  bool wow64 = false;
  const bool has_wow64 = QueryWow64Process(&wow64) == FacilityResult::Ok && wow64;
  const std::string bits = has_wow64 ? "64" : "32";
  const std::string system = GetOsVersion().major >= 6 ? "7" : "XP";
  return {"common_" + bits + "_" + phase, system + "_" + bits + "_" + phase};
}

bool CKickProcess::Trusted(const fs::path& file) const {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && (st.st_mode & S_IWOTH) == 0;
}

int CKickProcess::ReadList(const char* phase, std::vector<KickEntry>* entries) {
  const fs::path list = exe_folder_ / "OptionProcessList.ini";
  list_trusted_ = Trusted(list);
  int result = 0;
  for (const std::string& section : PhaseSections(phase)) {
    for (int key = 1;; ++key) {
      const auto command = ProfileGet(list, U16(section), U16(std::to_string(key)));
      if (!command || command->empty()) break;
      KickEntry entry;
      entry.command = ToUtf8(command->substr(0, kMaxCommand));
      if (const auto options = ProfileGet(list, U16(section), U16(std::to_string(key) + "_op"))) {
        entry.options = ToUtf8(*options);
        result = ParseOptions(entry.options, &entry);
        if (result != 0) {
          PatchTrace("[SuitePatcher] error ParseOptions() [%s] %d\n", section.c_str(), key);
          continue;
        }
      }
      entries->push_back(std::move(entry));
    }
  }
  return result;
}

int CKickProcess::Run(const std::vector<KickEntry>& entries) {
  for (const KickEntry& entry : entries) {
    std::vector<std::string> argv = SplitCommandLine(entry.command);
    int start_error = 0;
    if (argv.empty()) {
      start_error = ENOENT;
    } else {
      // Only programs of the update's exe folder, and nothing others may rewrite.
      const fs::path program = fs::path(argv[0]).is_absolute() ? fs::path(argv[0]) : exe_folder_ / argv[0];
      std::error_code ec;
      if (!list_trusted_ || !IsStrictlyInside(program, exe_folder_) || !fs::is_regular_file(program, ec) ||
          !Trusted(program)) {
        start_error = EACCES;
      } else {
        argv[0] = CanonicalPath(program).string();
      }
    }
    pid_t pid = -1;
    if (start_error == 0) {
      SpawnOptions so;
      so.working_dir = exe_folder_.string();
      pid = SpawnProcess(argv, so);
      if (pid < 0) start_error = errno != 0 ? errno : ENOENT;
    }
    if (pid < 0) {
      PatchTrace("[SuitePatcher] error CreateProcess() %s. ErrorCode=%d\n", entry.command.c_str(), start_error);
      if (entry.abort) {
        PatchTrace("[SuitePatcher] falied to run command. abort...\n");
        return -1;
      }
      continue;
    }
    if (entry.no_wait && entry.exit_codes.empty()) {
      PatchTrace("[SuitePatcher] %s created.\n", entry.command.c_str());
      continue;
    }
    const std::uint32_t code = static_cast<std::uint32_t>(WaitProcess(pid).value_or(-1));
    PatchTrace("[SuitePatcher] %s exit code %x.\n", entry.command.c_str(), code);
    if (!entry.exit_codes.empty()) {
      bool accepted = false;
      for (const std::uint32_t c : entry.exit_codes) accepted = accepted || c == code;
      if (!accepted) {
        PatchTrace("[SuitePatcher] error exit code\n");
        return -1;
      }
    }
  }
  return 0;
}

fs::path OptionalExeFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (ec ? fs::current_path(ec) : self.parent_path()) / "exe";
}

int ExecuteOptionalProcesses(const char* phase, const fs::path& exe_folder) {
  std::error_code ec;
  const fs::path saved = fs::current_path(ec);
  if (ec) {
    PatchTrace("[SuitePatcher] ::GetCurrentDirectory() error %d.\n", ec.value());
    return -1;
  }
  fs::current_path(exe_folder, ec);
  if (ec) {
    if (ec.value() == ENOENT) {
      PatchTrace("[SuitePatcher] exe directory not found.\n");
      return 0;
    }
    PatchTrace("[SuitePatcher] directory error. ErrorCode=%d\n", ec.value());
    return -1;
  }
  int result = 0;
  try {
    CKickProcess kick(exe_folder);
    std::vector<KickEntry> entries;
    result = kick.ReadList(phase, &entries);
    if (result == 0) {
      if (entries.empty()) {
        PatchTrace("[SuitePatcher] There are no processes to kick.\n");
      } else {
        result = kick.Run(entries);
      }
    } else {
      result = -1;
    }
  } catch (const std::exception& e) {
    PatchTrace("[SuitePatcher] error %s\n", e.what());
    result = -1;
  }
  fs::current_path(saved, ec);
  return result;
}

}  // namespace zel::patcher
