#pragma once
// The optional processes of "OptionProcessList.ini" that an update brings
// along, run before the services stop and after the copy.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zel::patcher {

struct KickEntry {
  std::string command;   // command line, at most 511 characters
  std::string options;   // the "%d_op" text
  bool no_wait = false;  // -k
  bool abort = false;    // -a
  std::vector<std::uint32_t> exit_codes;  // -q,<list>
};

// Reads the option text into the entry's flags; 0 (the words it does not
// know are traced and ignored).
int ParseOptions(const std::string& text, KickEntry* entry);

// "common_<bits>_<phase>" then "<7|XP>_<bits>_<phase>".
std::vector<std::string> PhaseSections(const char* phase);

class CKickProcess {
 public:
  explicit CKickProcess(std::filesystem::path exe_folder) : exe_folder_(std::move(exe_folder)) {}
  // The entries of the phase's sections in file order; the result of the
  // last option text parsed.
  int ReadList(const char* phase, std::vector<KickEntry>* entries);
  // 0, or -1 when an entry fails the phase.
  int Run(const std::vector<KickEntry>& entries);

 private:
  bool Trusted(const std::filesystem::path& file) const;
  std::filesystem::path exe_folder_;
  bool list_trusted_ = false;
};

// The folder "exe" beside the updater's own program file.
std::filesystem::path OptionalExeFolder();

// Runs one phase ("before" or "after") from the exe folder; 0 or -1.
int ExecuteOptionalProcesses(const char* phase, const std::filesystem::path& exe_folder);

}  // namespace zel::patcher
