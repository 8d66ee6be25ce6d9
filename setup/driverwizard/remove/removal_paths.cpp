/*
 * Deletes shortcut links whose targets were removed, and folders left without files. Both work
 * with the options' removed-files list or the machine root as their limit: the walk judges a link
 * by that list and adds the links it deletes, so removed files must be listed before it runs.
 * Paths are compared in one normalized spelling, ignoring case.
 */
#include "setup/driverwizard/remove/removal_paths.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/path_contain.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform/ui/window/messages.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/log/log_file.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;
constexpr const char* kClass = "CMainWnd";
constexpr unsigned kMsgPump = 11066;

std::string U8(std::u16string_view t) { return zel::ToUtf8(t); }

// One spelling of a path for comparisons: separators "/", no "." or "..".
std::u16string Normal(std::u16string_view path) { return FsPath(path).lexically_normal().u16string(); }

// Works on the text alone, without looking at the disk: "A/./b/../C" equals "a/c".
bool SamePath(std::u16string_view a, std::u16string_view b) { return zel::EqualsNoCase(Normal(a), Normal(b)); }

bool InRemovedList(const CSetupOptions& options, std::u16string_view path, void* window) {
  for (std::size_t i = 0; i < options.removed_files.GetSize(); ++i) {
    // Sent once per list entry, so the window keeps being served during a long search.
    if (window != nullptr) ui::SendMessageW(static_cast<ui::HWND>(window), kMsgPump, 0, 0);
    if (SamePath(options.removed_files.StringAt(i), path)) return true;
  }
  return false;
}

}  // namespace

// Empty and relative paths answer false, and so does the root itself. Both sides are normalized
// first, so ".." cannot make an outer path look like an inner one.
bool IsInsideMachineRoot(std::u16string_view path) {
  if (path.empty()) return false;
  const fs::path p = FsPath(path);
  if (!p.is_absolute()) return false;
  return zel::IsStrictlyInside(p.lexically_normal(), zel::MachineRoot().lexically_normal());
}

int RemoveEmptyFolderInsideRoot(std::u16string_view folder, bool protect, CSetupOptions* options, CLogFile* log) {
  if (!PathExists(folder, true) || !IsFolderWithoutFiles(folder)) return 0;
  if (!IsInsideMachineRoot(folder)) {
    if (log) log->Message("ルート外のフォルダは削除しません。%s", U8(folder).c_str());
    return 0;
  }
  if (protect) {
    const CmnContext context{log, options};
    if (IsProtectedFolder(&context, folder)) return 0;
  }
  RemoveDirectoryTree(folder, true);
  return 1;
}

void ShortcutUninstallWorker(std::u16string_view folder, CSetupOptions* options, const CPrinter* selected,
                             CLogFile* log, void* window) {
  if (log) log->PrivateIn(kClass, "ShortcutUninstallWorker", "lpszFindRoot=%s", U8(folder).c_str());
  std::error_code ec;
  // The entries are copied before any is handled, because the loop deletes links from the very
  // folder being read.
  std::vector<fs::directory_entry> entries;
  for (const auto& e : fs::directory_iterator(FsPath(folder), ec)) entries.push_back(e);
  for (const auto& e : entries) {
    std::error_code ec2;
    const std::u16string path = PathText(e.path());
    // Symbolic links to directories are not entered, which keeps the walk below its folder and out
    // of cycles.
    if (e.is_directory(ec2) && !e.is_symlink(ec2)) {
      ShortcutUninstallWorker(path, options, selected, log, window);
      continue;
    }
    std::u16string target;
    bool is_folder = false;
    if (!GetShortcutTarget(&target, &is_folder, path)) continue;
    bool remove = false;
    if (is_folder) {
      remove = IsFolderWithoutFiles(target) && InRemovedList(*options, target, window);
    } else {
      remove = InRemovedList(*options, target, window) ||
               (selected != nullptr && selected->IsDriverFile(target) && !PathExists(target, false));
    }
    if (!remove) continue;
    const CmnContext context{log, options};
    // A link whose deletion is only scheduled still exists, so it does not join the list.
    if (FileRemoveEx(path, &context, true) != kRemoveScheduled) options->removed_files.AddUniqueString(path);
  }
  if (log) log->PrivateOut(kClass, "ShortcutUninstallWorker", "%s", "");
}

}  // namespace driverwizard
