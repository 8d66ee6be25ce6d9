// The removal's shortcut clean-up and folder removal on private roots: link
// files as the shell stores them, read back from the file tree.
#include "setup/driverwizard/remove/removal_paths.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/root.h"
#include "platform/shell_link.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/install/printer.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;

// Checks two clean-up steps that follow a removal: which shortcuts ShortcutUninstallWorker deletes
// from a menu folder, and which folders RemoveEmptyFolderInsideRoot takes away. The shortcut test
// writes links to targets that exist, are gone or are listed as removed, runs the worker once over
// the whole menu and then checks link by link. The worker's decision rests on
// options.removed_files and the entry's driver_files, so both are filled before the call, and the
// worker adds the links it deletes to the first. The folder test calls its function once per path
// and compares the answer with the disk.
void Link(const fs::path& file, const fs::path& target) {
  fs::create_directories(file.parent_path());
  zel::ShellLink l;
  l.target = target.string();
  ASSERT_TRUE(zel::WriteShellLink(file, l));
}

TEST(ShortcutUninstall, LinksGoWithWhatTheyPointTo) {
  zel::test::TempRoot root;
  const fs::path app = root.path() / "Program Files" / "NORVO" / "Photo";
  const fs::path drivers = root.path() / "Windows/System32/spool/drivers/x64/3";
  fs::create_directories(app);
  fs::create_directories(drivers);
  const fs::path kept = app / "Kept.exe";
  zel::test::WriteFile(kept, "k");
  const fs::path listed_but_there = app / "Listed.exe";
  zel::test::WriteFile(listed_but_there, "l");
  const fs::path driver_there = drivers / "QmTool.so";
  zel::test::WriteFile(driver_there, "d");
  const fs::path full_folder = root.path() / "ProgramData" / "NORVO" / "Full";
  fs::create_directories(full_folder);
  zel::test::WriteFile(full_folder / "x.dat", "x");
  const fs::path empty_folder = root.path() / "ProgramData" / "NORVO" / "Empty";
  // A subfolder but no file anywhere: such a folder still counts as empty.
  fs::create_directories(empty_folder / "sub");

  const fs::path menu = root.path() / "Start Menu" / "NORVO";
  struct Case {
    const char* name;
    fs::path link;
    fs::path target;
    // Also tells whether the link's own path must show up in removed_files afterwards.
    bool deleted;
  } cases[] = {
      {"removed program", menu / "Photo.lnk", app / "Photo.exe", true},
      {"program still there", menu / "Kept.lnk", kept, false},
      {"listed, still there", menu / "Sub" / "Listed.lnk", listed_but_there, true},
      {"driver file gone", menu / "Tool.lnk", drivers / "QmGone.so", true},
      {"driver file there", menu / "Tool2.lnk", driver_there, false},
      {"removed empty folder", menu / "Data.lnk", empty_folder, true},
      {"removed folder with a file", menu / "Full.lnk", full_folder, false},
      {"folder not removed", menu / "Other.lnk", root.path() / "ProgramData", false},
  };
  // Listed.lnk lies one folder deeper than the others, so the worker has to go into subfolders.
  for (const Case& c : cases) Link(c.link, c.target);
  // Not a link, though its text has the word Target in it. The worker must leave it alone.
  zel::test::WriteFile(menu / "readme.txt", "Photo tools\nTarget is not a key here\n");

  CSetupOptions options;
  // This file was never created, so its link points to nothing. Listed.exe below is on disk, yet
  // its link goes too: for a program the listing decides, not the disk.
  options.removed_files.AddString(PathText(app / "Photo.exe"));
  // Another spelling of the same path still matches.
  options.removed_files.AddString(PathText(app) + u"/./LISTED.EXE");
  options.removed_files.AddString(PathText(empty_folder));
  // Listed as removed, but it still holds x.dat, so its link has to stay. For folders the listing
  // alone is not enough.
  options.removed_files.AddString(PathText(full_folder));
  CPrinter entry(&options, nullptr, nullptr, nullptr, u"NORVO QM-8200", 0, kPrnDriverOnly, 0, nullptr, u"", u"");
  // One driver file is missing and one is there. Being named here is not enough for a link to go;
  // the file must also be gone.
  entry.driver_files = {PathText(drivers / "QmGone.so"), PathText(driver_there)};

  ShortcutUninstallWorker(PathText(menu), &options, &entry, nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!fs::exists(c.link), c.deleted);
    EXPECT_EQ(options.removed_files.FindString(PathText(c.link), true) != 0, c.deleted);
  }
  EXPECT_TRUE(fs::exists(menu / "readme.txt"));
}

TEST(RemovalFolders, OnlyEmptyFoldersStrictlyInsideTheRoot) {
  // Another root of this test, beside the machine root of the run.
  zel::test::TempRoot other;
  const fs::path beside = other.path() / "Beside";
  fs::create_directories(beside / "Empty");
  // Made after the other root, so this one is the machine root when the function is called.
  zel::test::TempRoot root;
  const fs::path empty = root.path() / "Program Files" / "NORVO" / "Photo";
  fs::create_directories(empty / "Data");
  const fs::path full = root.path() / "Program Files" / "NORVO" / "Order";
  fs::create_directories(full / "Data");
  // The file is one level down, which is enough to keep the outer folder as well.
  zel::test::WriteFile(full / "Data" / "a.dat", "a");
  CSetupOptions options;
  struct Case {
    const char* name;
    // The path with .. begins with the root's own text but leads to the neighbouring root, so
    // comparing the beginning of the unresolved path would let it through. The Empty folder there
    // really is empty: only its place can keep it.
    std::u16string folder;
    int removed;
    bool exists_after;
  } cases[] = {
      {"empty inside", PathText(empty), 1, false},
      {"with a file", PathText(full), 0, true},
      {"outside by ..", PathText(root.path()) + u"/../" + PathText(other.path().filename()) + u"/Beside/Empty", 0, true},
      {"outside", PathText(beside / "Empty"), 0, true},
      {"the root itself", PathText(root.path()), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RemoveEmptyFolderInsideRoot(c.folder, false, &options, nullptr), c.removed);
    // Checked besides the answer, so that a 0 returned after a deletion would be noticed.
    EXPECT_EQ(fs::exists(FsPath(c.folder)), c.exists_after);
  }
}

}  // namespace
}  // namespace driverwizard
