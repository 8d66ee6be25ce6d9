#pragma once
// CCmnFunc: the setup's shared functions for files, folders, paths,
// processes, version resources and system facts. None keeps state between
// calls; those that log take the common context.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "setup/driverwizard/common/ptr_array_ex.h"

namespace driverwizard {

class CLogFile;
class CSetupOptions;

// The running application's log and options record.
struct CmnContext {
  CLogFile* log = nullptr;
  CSetupOptions* options = nullptr;
};
// The context of the running application (empty before it set one).
void GetAppContext(CmnContext* out);
void SetAppContext(const CmnContext& context);

inline constexpr std::size_t kMaxPath = 260;

// Files and folders.
inline constexpr std::uint32_t kRemoveScheduled = 0x80000000u;
// 0 deleted; kRemoveScheduled left for the restart; 1 neither.
std::uint32_t FileRemoveEx(std::u16string_view path, const CmnContext* context, bool clear_read_only);
// Files that could neither be deleted nor scheduled; -1 without the folder.
int RemoveDirectoryTree(std::u16string_view folder, bool clear_read_only);
int PathExists(std::u16string_view path, bool want_folder);
int CreateFolderPath(std::u16string_view path, CPtrArrayEx* created);
int IsFolderWithoutFiles(std::u16string_view folder);
int IsProtectedFolder(const CmnContext* context, std::u16string_view path);
int GetDirIdPath(std::u16string* out, const CmnContext* context, int folder_number);
int GetSpecialFolderPath(std::u16string* out, int csidl);
int GetFileSize64(std::u16string_view path, std::uint64_t* size);

// Paths ("\" and "/" both separate; a path with a root begins with one
// separator or with "X:", a network path with two separators).
int IsUncPath(std::u16string_view path);
int AppendPathBounded(std::u16string* path, std::u16string_view name, std::size_t size);
int JoinPath(std::u16string_view base, std::u16string* out, std::u16string_view name, std::size_t size);
int GetFolderOfPath(std::u16string_view path, std::u16string* out);
int GetFileNameOfPath(std::u16string* out, std::u16string_view path);
int GetPathRoot(std::u16string_view path, std::u16string* out);
// The drive of a path ("X:", or "/" for the machine's root); 0 for a
// network path or a relative one.
int GetLocalDrive(std::u16string_view path, std::u16string* out);
int ReplaceExtension(std::u16string* path, std::u16string_view extension);
int MakeAbsolutePath(std::u16string* path, std::u16string_view base, std::size_t size);
// Shared with the script reader.
void PathRemoveLastPart(std::u16string* path);
void PathAppendRelative(std::u16string* path, std::u16string_view relative);

// Shortcuts: link descriptors (platform/shell_link.h) named ".lnk" and
// ".url". An icon source ending in "progman.exe" means the system folder's.
int CreateShortcut(std::u16string_view target, const char16_t* arguments, std::u16string_view link_file,
                   const char16_t* description, const char16_t* icon_source, int icon_index);
int CreateUrlShortcut(std::u16string_view link_file, std::u16string_view address);
int GetShortcutTarget(std::u16string* out, bool* is_folder, std::u16string_view link_file);

// Processes: the handle is the process id (0 when none started).
pid_t StartProcess(std::u16string_view program, std::u16string_view arguments);
// Waits for the process while the window keeps its messages moving.
void WaitProcessWithPump(pid_t process, void* window);

// Version numbers of a file: the RT_VERSION entry of the bundle beside it.
struct VersionNumbers {
  std::uint32_t major = 0, minor = 0, build = 0, revision = 0;
};
int GetFileVersionNumbers(const CmnContext* context, VersionNumbers* out, std::u16string_view path);
int GetVersionComments(std::u16string_view path, const CmnContext* context, std::u16string* out);

// Resources: an entry of a module's bundle (platform/ui/resources.h).
struct ResourceHolder {
  void* module = nullptr;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};
// The entry of the bundle beside the module file; 1 when found.
int LoadModuleResource(std::u16string_view module_file, const char16_t* type, const char16_t* name,
                       ResourceHolder* holder);
// An animation of the shell's bundle (shell32.res in the system folder):
// resource type "AVI", the given number.
int LoadShellAvi(ResourceHolder* holder, unsigned number);
// 1 when all bytes were written (a file made anew).
int WriteResourceToFile(std::u16string_view path, const ResourceHolder& holder);
// The whole version resource of the file's bundle; empty without one.
std::vector<std::uint8_t> GetVersionBlock(std::u16string_view path, const CmnContext* context);
// The file's creation time as a local file time (100 ns since 1601); the
// file system keeps no birth time here, so its last status change stands in.
int GetFileCreationTime(std::u16string_view path, std::uint64_t* time);

// The entry point of a loaded module named by a UTF-16 name (converted to
// the ANSI code page); null when missing.
void* GetProcAddressW(const CmnContext* context, void* module, std::u16string_view name);

// Brings the window to the front; the layer's answer.
int ForceForegroundWindow(void* window);

// System facts.
int IsNative64BitSystem(const CmnContext* context);
int IsItaniumSystem(const CmnContext* context);
int IsAdministratorsMember(const CmnContext* context);

}  // namespace driverwizard
