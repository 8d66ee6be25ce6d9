/*
 * Runs the batch copier that replaces installed files with those of an update folder, as told by
 * an ini list with one section per file and its destinations under dest1, dest2 and so on. Fixture
 * builds the folders, the files and the list anew for each test that needs them. The main test
 * follows the normal path: CompareWriteTime, ReplaceFiles, then a look at the disk and a second
 * comparison. The others call the steps behind it directly: finding destinations, copying with
 * restore on failure, listing a folder and comparing two files.
 */
#include "common/file_batch_copy.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/file_utility.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using zel::test::ReadFile;
using zel::test::TempRoot;
using zel::test::WriteFile;

namespace {

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

// A UTF-16LE file with byte-order mark holding non-ASCII text.
std::string Utf16Text(const std::u16string& text) {
  // The low byte goes first. Each char16_t is written on its own, so the emoji in ui_content, a
  // surrogate pair, takes four bytes.
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// A destination list in the UTF-16 ini form: section per file, dest1..n.
void WriteList(const fs::path& file,
               const std::vector<std::pair<std::u16string, std::vector<std::string>>>& sections) {
  // CREATE_NEW empties an existing list, so a second WriteList in the same test leaves only its
  // own sections.
  CZELFileUtility list(U(file).c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
  for (const auto& [section, dests] : sections)
    for (std::size_t i = 0; i < dests.size(); ++i) {
      // Keys run from dest1 without a gap, because GetDestinationPaths stops at the first one
      // missing.
      std::u16string key = u"dest" + zel::ToUtf16(std::to_string(i + 1));
      // ASSERT needs a function returning void; a failure leaves this function, not the test that
      // called it.
      ASSERT_EQ(list.WriteString(section.c_str(), key.c_str(), zel::ToUtf16(dests[i]).c_str()), 0);
    }
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // directory_iterator gives no fixed order. The sort goes by byte, so upper case comes first:
  // ZELDriver.so before orphan.dat.
  std::sort(names.begin(), names.end());
  return names;
}

struct Fixture {
  // Members are initialised in the order of declaration: outside is built from root and list from
  // update, so those two have to stay ahead of them.
  TempRoot root;
  fs::path install = zel::InstallFolder();
  fs::path drivers = zel::SystemFolder() / "spool" / "drivers" / "x64" / "3";
  fs::path update = zel::ProgramDataFolder() / "Norvo" / "Norvo QM-8200" / "Update" / "Driver";
  fs::path list = update / "ReplaceFiles.ini";
  fs::path outside = root.path() / "outside";
  // The name and the text go beyond ASCII, so a conversion that loses characters shows up in the
  // comparisons.
  const std::u16string ui_name = u"Trüber UI.dll";
  const std::string ui_content = Utf16Text(u"Überschrift: ドライバ 😀\r\n");

  Fixture() {
    fs::create_directories(install / "Operator");
    fs::create_directories(install / "Tools");
    fs::create_directories(drivers);
    fs::create_directories(update);
    fs::create_directories(outside);
    WriteFile(update / "ZELDriver.so", "new driver");
    WriteFile(update / zel::PathFromU16(ui_name), ui_content);
    // Present in the update and in Operator but without a section in the list, so the installed
    // one has to stay old.
    WriteFile(update / "orphan.dat", "new orphan");
    WriteFile(update / "evil.so", "payload");
    // A folder among the update's files, used as a source that exists but cannot be copied as a
    // file.
    fs::create_directories(update / "subfolder");
    for (const fs::path& p : {drivers / "ZELDriver.so", install / "Operator" / "ZELDriver.so"})
      WriteFile(p, "old driver");
    WriteFile(install / "Operator" / zel::PathFromU16(ui_name), Utf16Text(u"alt"));
    WriteFile(install / "Operator" / "orphan.dat", "old orphan");
    WriteFile(outside / "evil.so", "original");
    WriteFile(install / "evil.so", "original");
    // Tools is listed for ZELDriver.so although nothing is installed there, so ReplaceFiles has to
    // pass over it. One destination starts with a variable and one ends in a slash; both have to
    // resolve. The destinations of evil.so lead out of the installation through "..", an absolute
    // path, a relative path and /tmp.
    WriteList(list, {
                        {u"ZELDriver.so",
                         {"%SystemRoot%\\System32\\spool\\drivers\\x64\\3",
                          (install / "Operator").string() + "/", (install / "Tools").string()}},
                        {ui_name, {(install / "Operator").string()}},
                        {u"evil.so",
                         {(install / "Operator" / ".." / ".." / ".." / "outside").string(),
                          outside.string(), "../../outside", "/tmp"}},
                    });
  }

  // Takes each time from the update file of the same name, not from the clock, so the result does
  // not depend on when the fixture wrote the files. With one hour, an update file from 12:00 gives
  // an installed file from 11:00.
  void AgeInstalled(std::chrono::seconds by) {
    for (const fs::path& p : {drivers / "ZELDriver.so", install / "Operator" / "ZELDriver.so",
                              install / "Operator" / zel::PathFromU16(ui_name)})
      fs::last_write_time(p, fs::last_write_time(update / p.filename()) - by);
  }
};

TEST(FileBatchCopy, ReplacesInstalledFilesFromTheUpdateFolder) {
  Fixture f;
  CZELFileBatchCopy copy;
  ASSERT_EQ(copy.DisableWOW64Redirection(), 0);
  f.AgeInstalled(std::chrono::hours(1));
  int result = 0;
  // The return value only says that the comparison ran. The answer is in result: 1 if the update
  // is newer, 0 if the times are equal, -1 if an installed file is newer.
  ASSERT_EQ(copy.CompareWriteTime(U(f.list).c_str(), U(f.update).c_str(), result), 0);
  EXPECT_EQ(result, 1) << "installed files are older than the update";

  ASSERT_EQ(copy.ReplaceFiles(U(f.list).c_str(), U(f.update).c_str()), 0);
  EXPECT_EQ(ReadFile(f.drivers / "ZELDriver.so"), "new driver");
  EXPECT_EQ(ReadFile(f.install / "Operator" / "ZELDriver.so"), "new driver");
  EXPECT_EQ(ReadFile(f.install / "Operator" / zel::PathFromU16(f.ui_name)), f.ui_content)
      << "UTF-16 content keeps its byte-order mark and text";
  EXPECT_EQ(ReadFile(f.install / "Operator" / "orphan.dat"), "old orphan")
      << "a file without a section is never copied";
  EXPECT_FALSE(fs::exists(f.install / "Tools" / "ZELDriver.so")) << "only installed files are replaced";
  EXPECT_EQ(ReadFile(f.outside / "evil.so"), "original");
  EXPECT_EQ(ReadFile(f.install / "evil.so"), "original");
  EXPECT_EQ(Names(f.install / "Operator"),
            (std::vector<std::string>{"Trüber UI.dll", "ZELDriver.so", "orphan.dat"}))
      << "no backup remains";
  EXPECT_EQ(Names(f.drivers), std::vector<std::string>{"ZELDriver.so"});

  // Copies stamped with the current time would be newer than their sources and give -1 here.
  ASSERT_EQ(copy.CompareWriteTime(U(f.list).c_str(), U(f.update).c_str(), result), 0);
  EXPECT_EQ(result, 0) << "copies carry the update's write time";

  // One file an hour ahead is enough for -1, though the other installed files still match their
  // updates.
  fs::last_write_time(f.drivers / "ZELDriver.so",
                      fs::last_write_time(f.update / "ZELDriver.so") + std::chrono::hours(1));
  ASSERT_EQ(copy.CompareWriteTime(U(f.list).c_str(), U(f.update).c_str(), result), 0);
  EXPECT_EQ(result, -1) << "an installed file newer than its update";
  ASSERT_EQ(copy.RevertWOW64Redirection(), 0);
}

TEST(FileBatchCopy, DestinationsOutsideTheInstallationAreRefused) {
  Fixture f;
  std::vector<std::u16string> paths;
  GetDestinationPaths(U(f.list).c_str(), u"evil.so", paths);
  EXPECT_TRUE(paths.empty());
  GetDestinationPaths(U(f.list).c_str(), u"zeldriver.so", paths);
  EXPECT_EQ(paths.size(), 3u) << "section names ignore case";
  // paths is reused on purpose: a call replaces its content, so the size is 3 again and not 6.
  GetDestinationPaths(U(f.list).c_str(), u"ZELDriver.so", paths);
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0], U(f.drivers / "ZELDriver.so")) << "variables expand to the root's folders";
  EXPECT_EQ(paths[1], U(f.install / "Operator" / "ZELDriver.so"));
  EXPECT_EQ(paths[2], U(f.install / "Tools" / "ZELDriver.so"));

  // Reading stops at the first missing or empty key; overlong values are refused.
  fs::path list = f.root.path() / "list.ini";
  // The empty dest2 of a.bin ends its reading, so dest3 is not used. In b.bin the 600-character
  // folder name is only skipped, and dest2 is still read.
  WriteFile(list, "[a.bin]\ndest1=" + (f.install / "Operator").string() + "\ndest2=\ndest3=" +
                      (f.install / "Tools").string() + "\n[b.bin]\ndest1=" +
                      (f.install / std::string(600, 'x')).string() + "\ndest2=" +
                      (f.install / "Tools").string() + "\n");
  GetDestinationPaths(U(list).c_str(), u"a.bin", paths);
  EXPECT_EQ(paths, std::vector<std::u16string>{U(f.install / "Operator" / "a.bin")});
  GetDestinationPaths(U(list).c_str(), u"b.bin", paths);
  EXPECT_EQ(paths, std::vector<std::u16string>{U(f.install / "Tools" / "b.bin")});
  GetDestinationPaths(U(list).c_str(), u"c.bin", paths);
  EXPECT_TRUE(paths.empty());
  GetDestinationPaths(nullptr, u"c.bin", paths);
  EXPECT_TRUE(paths.empty());
}

TEST(FileBatchCopy, FailedCopyRestoresTheInstalledFile) {
  Fixture f;
  CZELFileBatchCopy copy;
  fs::path dest = f.install / "Operator" / "ZELDriver.so";
  EXPECT_EQ(copy.SafeFileCopyW(U(f.update / "missing").c_str(), U(dest).c_str(), true), -1999);
  EXPECT_EQ(ReadFile(dest), "old driver");
  // This source exists, so a check for existence alone would not stop the copy before the
  // installed file is touched.
  EXPECT_EQ(copy.SafeFileCopyW(U(f.update / "subfolder").c_str(), U(dest).c_str(), true), -1999);
  EXPECT_EQ(ReadFile(dest), "old driver");
  // A backup left behind, or an installed file that was moved and not put back, would change this
  // listing.
  EXPECT_EQ(Names(f.install / "Operator"),
            (std::vector<std::string>{"Trüber UI.dll", "ZELDriver.so", "orphan.dat"}));

  // A folder of the update named in the list fails the run with the copy's code.
  WriteFile(f.install / "Operator" / "subfolder", "installed");
  WriteList(f.list, {{u"subfolder", {(f.install / "Operator").string()}}});
  EXPECT_EQ(copy.ReplaceFiles(U(f.list).c_str(), U(f.update).c_str()), -1999);
  EXPECT_EQ(ReadFile(f.install / "Operator" / "subfolder"), "installed");

  fs::path fresh = f.install / "Tools" / "fresh.so";
  // There is no installed file to put back here, so the failed copy must leave nothing at the
  // destination.
  EXPECT_EQ(copy.SafeFileCopyW(U(f.update / "missing").c_str(), U(fresh).c_str(), false), -1999);
  EXPECT_FALSE(fs::exists(fresh));
}

TEST(FileBatchCopy, OverwriteFlagAndNewDestinations) {
  Fixture f;
  CZELFileBatchCopy copy;
  fs::path dest = f.install / "Operator" / "ZELDriver.so";
  // With overwriting off, an existing destination is kept and the call still returns 0, so the
  // code alone does not tell whether a copy was made.
  EXPECT_EQ(copy.SafeFileCopyW(U(f.update / "ZELDriver.so").c_str(), U(dest).c_str(), false), 0);
  EXPECT_EQ(ReadFile(dest), "old driver");
  fs::path fresh = f.install / "Tools" / "ZELDriver.so";
  // The flag matters only for existing files; a new destination is written even when it is false.
  EXPECT_EQ(copy.SafeFileCopyW(U(f.update / "ZELDriver.so").c_str(), U(fresh).c_str(), false), 0);
  EXPECT_EQ(ReadFile(fresh), "new driver");
  EXPECT_EQ(fs::last_write_time(fresh), fs::last_write_time(f.update / "ZELDriver.so"));
  EXPECT_EQ(copy.SafeFileCopyW(nullptr, U(fresh).c_str(), true), -1004);
}

TEST(FileBatchCopy, FolderListingAndComparisons) {
  Fixture f;
  CZELFileBatchCopy copy;
  std::vector<std::u16string> names;
  // The listing holds ".", ".." and folders too, so a caller that wants only files has to filter
  // it.
  copy.GetFileListW(U(f.update).c_str(), names);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u".", u"..", u"ReplaceFiles.ini", f.ui_name,
                                                u"ZELDriver.so", u"evil.so", u"orphan.dat",
                                                u"subfolder"}));
  // names still holds eight entries from the first call; a folder that does not exist must empty
  // it.
  copy.GetFileListW(U(f.root.path() / "none").c_str(), names);
  EXPECT_TRUE(names.empty());

  fs::path a = f.update / "ZELDriver.so", b = f.update / "orphan.dat";
  fs::last_write_time(b, fs::last_write_time(a));
  EXPECT_EQ(copy.CompareFileWriteTime(U(a).c_str(), U(b).c_str()), 0);
  fs::last_write_time(b, fs::last_write_time(a) + std::chrono::seconds(5));
  // 1 means that the second file is newer, here by five seconds; swapping the arguments turns the
  // sign.
  EXPECT_EQ(copy.CompareFileWriteTime(U(a).c_str(), U(b).c_str()), 1);
  EXPECT_EQ(copy.CompareFileWriteTime(U(b).c_str(), U(a).c_str()), -1);
  // A missing file compares as equal, so 0 does not prove that both files exist.
  EXPECT_EQ(copy.CompareFileWriteTime(U(a).c_str(), U(f.update / "missing").c_str()), 0);

  // Starts at 7 so that the 0 below must have been written by the call.
  int result = 7;
  EXPECT_EQ(copy.CompareWriteTime(U(f.list).c_str(), U(f.root.path() / "none").c_str(), result), 0);
  EXPECT_EQ(result, 0);
}

TEST(FileBatchCopy, RedirectionDoesNotExistHere) {
  CZELFileBatchCopy copy;
  // Starts true so that the false must come from the call.
  bool wow = true;
  EXPECT_EQ(copy.IsWow64(wow), 0);
  EXPECT_FALSE(wow);
  // Both calls succeed without redirection, so callers can make the pair on this platform too, as
  // the first test does.
  EXPECT_EQ(copy.DisableWOW64Redirection(), 0);
  EXPECT_EQ(copy.RevertWOW64Redirection(), 0);
}

}  // namespace
