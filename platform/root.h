#pragma once
// The machine root: every path the system resolves lies below it, so that
// several installations and test runs live side by side.
#include <filesystem>
#include <string>

namespace zel {

// ZEL_ROOT when set, else /var/lib/qm8200. Read on every call, so tests may
// change it between cases.
std::filesystem::path MachineRoot();
// The text MachineRoot is made from, read the same way but without making
// a path: for callers that only ask whether the root changed.
const char* MachineRootText();
// True when ZEL_ROOT names a root other than the system's own: a staged
// installation (tests, the demo) that must leave this machine alone.
bool IsPrivateMachineRoot();

std::filesystem::path InstallFolder();      // <root>/Norvo/Norvo QM-8200
std::filesystem::path ProgramDataFolder();  // <root>/ProgramData
std::filesystem::path SystemFolder();       // <root>/Windows/System32
std::filesystem::path RunFolder();          // <root>/run
std::filesystem::path PipeFolder();         // <root>/run/pipe
std::filesystem::path RegistryFolder();     // <root>/registry
std::filesystem::path SpoolFolder();        // <root>/spool
std::filesystem::path EventLogFolder();     // <root>/EventLog
std::filesystem::path TempFolder();         // <root>/Temp

// Creates the folder and its parents; false when that fails. Folders it
// makes at or below the run folder get kRunFolderMode: the process's group
// (the suite's group) may make entries there, and they keep that group.
bool EnsureFolder(const std::filesystem::path& p);
inline constexpr unsigned kRunFolderMode = 02770;

// A short stable key for the present root, used to scope names of shared
// objects that live outside the root (POSIX shared memory).
std::string RootKey();
// The present root made canonical, and the key of such a path (RootKey is
// the key of CanonicalRoot).
std::filesystem::path CanonicalRoot();
std::string RootKeyOf(const std::string& canonical_root);

}  // namespace zel
