#pragma once
// The removal's walks over shortcut folders and the folders it may remove.
#include <string>
#include <string_view>

namespace driverwizard {

class CLogFile;
class CSetupOptions;
class CPrinter;

// Deletes the links below the folder (recursively) whose targets the run
// removed: a link to a folder when that folder is empty or gone and was
// removed; a link to a file in the removed-files list, or to one of the
// selected entry's driver files that no longer exists. Files that are no
// links are skipped. The deleted links join the removed-files list.
void ShortcutUninstallWorker(std::u16string_view folder, CSetupOptions* options, const CPrinter* selected,
                             CLogFile* log, void* window);

// True when the path lies strictly inside the machine root.
bool IsInsideMachineRoot(std::u16string_view path);

// Removes the folder with everything in it when it holds no file and lies
// strictly inside the machine root; other paths are logged and left.
// protect: special folders of the shell stay too. 1 when removed.
int RemoveEmptyFolderInsideRoot(std::u16string_view folder, bool protect, CSetupOptions* options, CLogFile* log);

}  // namespace driverwizard
