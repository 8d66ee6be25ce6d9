// The file queue committed on real files: plain, LZ and cabinet sources,
// the copy styles, copy errors and missing sources, through a recording
// callback and through the default one.
#include "platform/setupapi/file_queue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
using namespace zel::setupapi;
using zel::test::ReadFile;
using zel::test::WriteFile;

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

// The assertion returns from this helper only; the calling test is marked failed but goes on.
void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// The bundle beside a file, holding only its file version.
void GiveVersion(const fs::path& file, std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  // The version is found through a .res file with the same stem, so mod.dll takes its version from
  // mod.res in the same folder.
  zel::ui::VersionInfo info;
  info.file_version[0] = a, info.file_version[1] = b, info.file_version[2] = c, info.file_version[3] = d;
  zel::ui::ResourceSources sources;
  sources.AddVersion(info);
  const auto bytes = sources.Bytes();
  fs::path res = file;
  res.replace_extension(".res");
  WriteFile(res, std::string(bytes.begin(), bytes.end()));
}

// Sets the access and modification times back by whole seconds. The clock is read on each call, so
// two ages to be compared should lie well apart; the cases below use 10 and 100.
void SetAge(const fs::path& file, int seconds_ago) {
  const time_t now = ::time(nullptr);
  const timeval times[2] = {{now - seconds_ago, 0}, {now - seconds_ago, 0}};
  ::utimes(file.c_str(), times);
}

// Cuts at either kind of slash, because a target may join a Unix folder and a name with a
// backslash.
std::string LastPart(const char16_t* path) {
  const std::string p = zel::ToUtf8(path);
  const auto cut = p.find_last_of("\\/");
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

// The context of Record: it collects what the commit reported and holds the answers to give. Both
// answers start as abort, so a test that did not expect an error or a missing medium sees its
// commit fail.
struct Recorder {
  std::vector<std::string> events;
  UINT on_error = FILEOP_ABORT;
  UINT on_media = FILEOP_ABORT;
  std::u16string new_path;
  void* forward = nullptr;  // the default callback's context, when given
};

// Logs the copy, error and media notifications. Errors and media requests are answered from the
// Recorder at once; the others fall through to the last line. Notifications of other kinds leave
// no event, so tests can compare the whole list.
UINT Record(void* context, UINT n, std::uintptr_t p1, std::uintptr_t p2) {
  auto* r = static_cast<Recorder*>(context);
  switch (n) {
    case SPFILENOTIFY_STARTCOPY:
      r->events.push_back("start:" + LastPart(reinterpret_cast<FILEPATHS_W*>(p1)->Target));
      break;
    case SPFILENOTIFY_ENDCOPY:
      r->events.push_back("end:" + LastPart(reinterpret_cast<FILEPATHS_W*>(p1)->Target));
      break;
    case SPFILENOTIFY_COPYERROR:
      r->events.push_back("error:" + std::to_string(reinterpret_cast<FILEPATHS_W*>(p1)->Win32Error));
      // For errors and media requests the second parameter is the buffer that receives a new path.
      // It is written only when the answer is FILEOP_NEWPATH.
      if (r->on_error == FILEOP_NEWPATH) std::copy(r->new_path.begin(), r->new_path.end(), reinterpret_cast<char16_t*>(p2));
      return r->on_error;
    case SPFILENOTIFY_NEEDMEDIA:
      r->events.push_back("media:" + zel::ToUtf8(reinterpret_cast<SOURCE_MEDIA_W*>(p1)->Description));
      if (r->on_media == FILEOP_NEWPATH) std::copy(r->new_path.begin(), r->new_path.end(), reinterpret_cast<char16_t*>(p2));
      return r->on_media;
    default:
      break;
  }
  return r->forward ? SetupDefaultQueueCallbackW(r->forward, n, p1, p2) : FILEOP_DOIT;
}

// Gives each test a root of its own with an empty media and target folder, so a test may count
// what is in the target.
class FileQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    media_ = root_.path() / "media";
    target_ = root_.path() / "target";
    fs::create_directories(media_);
    fs::create_directories(target_);
  }
  // Queues one file of the medium for the target folder and commits.
  bool CopyOne(const std::u16string& file, const char16_t* target_name, std::uint32_t style, Recorder* r) {
    // The queue lives for this one call. Tests read GetLastError after it returns, so closing the
    // queue must not disturb the error left by the commit. A null target_name keeps the source's
    // name.
    HSPFILEQ q = SetupOpenFileQueue();
    EXPECT_TRUE(SetupQueueCopyW(q, U(media_).c_str(), nullptr, file.c_str(), u"QM-8200 Disk 1", nullptr,
                                U(target_).c_str(), target_name, style));
    const BOOL ok = SetupCommitFileQueueW(nullptr, q, Record, r);
    SetupCloseFileQueue(q);
    return ok != 0;
  }
  zel::test::TempRoot root_;
  fs::path media_, target_;
};

TEST_F(FileQueueTest, PlainLzAndCabinetSourcesLandExpandedUnderTheirTargetNames) {
  WriteFile(media_ / "readme.txt", "QM-8200 readme\n");
  WriteFile(media_ / "setup.ini", "[Setup]\nModel=QM-8200\n");
  // The tool writes setup.ini_, which is renamed to the setup.in_ form. The original is removed so
  // that only the compressed file can supply the text.
  Shell("cd '" + media_.string() + "' && mscompress setup.ini && mv setup.ini_ setup.in_ && rm setup.ini");
  WriteFile(media_ / "photo.icm", std::string(4000, 'p'));
  WriteFile(media_ / "tool.dat", std::string(3000, 't'));
  // The loose files are removed, so tool.dat can come only from inside the cabinet.
  Shell("cd '" + media_.string() + "' && gcab -c -z pack.cab photo.icm tool.dat && rm photo.icm tool.dat");

  HSPFILEQ q = SetupOpenFileQueue();
  ASSERT_NE(q, nullptr);
  const std::u16string m = U(media_), t = U(target_);
  ASSERT_TRUE(SetupQueueCopyW(q, m.c_str(), nullptr, u"readme.txt", nullptr, nullptr, t.c_str(), nullptr, 0));
  ASSERT_TRUE(SetupQueueCopyW(q, m.c_str(), nullptr, u"setup.in_", nullptr, nullptr, t.c_str(), u"setup.ini", 0));
  // The target name picks the member. tool.dat is the second one in the cabinet, so taking the
  // first would give 4000 letters p and not 3000 letters t.
  ASSERT_TRUE(SetupQueueCopyW(q, m.c_str(), nullptr, u"pack.cab", nullptr, nullptr, t.c_str(), u"tool.dat", 0));
  // With SP_COPY_NODECOMP the cabinet itself is the file to copy, and it arrives byte for byte.
  ASSERT_TRUE(SetupQueueCopyW(q, m.c_str(), nullptr, u"pack.cab", nullptr, nullptr, t.c_str(), u"raw.cab",
                              SP_COPY_NODECOMP));
  Recorder r;
  ASSERT_TRUE(SetupCommitFileQueueW(nullptr, q, Record, &r));
  SetupCloseFileQueue(q);
  // Files are copied in the order queued, each start closed by its end before the next, and are
  // reported under their target names.
  const std::vector<std::string> expected = {"start:readme.txt", "end:readme.txt", "start:setup.ini", "end:setup.ini",
                                             "start:tool.dat",   "end:tool.dat",   "start:raw.cab",   "end:raw.cab"};
  EXPECT_EQ(r.events, expected);
  EXPECT_EQ(ReadFile(target_ / "readme.txt"), "QM-8200 readme\n");
  EXPECT_EQ(ReadFile(target_ / "setup.ini"), "[Setup]\nModel=QM-8200\n");
  EXPECT_EQ(ReadFile(target_ / "tool.dat"), std::string(3000, 't'));
  EXPECT_EQ(ReadFile(target_ / "raw.cab"), ReadFile(media_ / "pack.cab"));
}

TEST_F(FileQueueTest, CopyStylesDecideOverAnExistingTarget) {
  // A larger age means an older file. In the version cases the ages point the other way from the
  // versions, so a decision by time would give the wrong result.
  struct Case {
    const char* name;
    std::uint32_t style;
    int source_version, target_version;  // 0: no bundle
    int source_age, target_age;          // seconds
    bool replaced;
  };
  // Plain copies replace even a newer target. Versions decide only when both files carry one: in
  // the last case the source has a version and the target none, so time decides and the source,
  // 100 seconds old against 10, stays out.
  const Case cases[] = {
      {"plain", 0, 0, 0, 100, 10, true},
      {"no overwrite", SP_COPY_NOOVERWRITE, 0, 0, 10, 100, false},
      {"force no overwrite", SP_COPY_FORCE_NOOVERWRITE, 0, 0, 10, 100, false},
      {"newer version wins", SP_COPY_NEWER_OR_SAME, 3, 2, 100, 10, true},
      {"older version kept out", SP_COPY_NEWER_OR_SAME, 1, 2, 10, 100, false},
      {"same version copied", SP_COPY_NEWER_OR_SAME, 2, 2, 100, 10, true},
      {"force newer, older version", SP_COPY_FORCE_NEWER, 1, 2, 10, 100, false},
      {"force newer, newer version", SP_COPY_FORCE_NEWER, 3, 2, 100, 10, true},
      {"force newer by time, older", SP_COPY_FORCE_NEWER, 0, 0, 100, 10, false},
      {"force newer by time, newer", SP_COPY_FORCE_NEWER, 0, 0, 10, 100, true},
      {"one version only: by time", SP_COPY_FORCE_NEWER, 5, 0, 100, 10, false},
  };
  for (const Case& c : cases) {
    WriteFile(media_ / "mod.dll", "new");
    WriteFile(target_ / "mod.dll", "old");
    // Bundles of the case before would give versions to files that should have none.
    fs::remove(media_ / "mod.res");
    fs::remove(target_ / "mod.res");
    // Only the last of the four parts differs, so a comparison that stops earlier would see equal
    // versions.
    if (c.source_version) GiveVersion(media_ / "mod.dll", 1, 0, 0, static_cast<std::uint16_t>(c.source_version));
    if (c.target_version) GiveVersion(target_ / "mod.dll", 1, 0, 0, static_cast<std::uint16_t>(c.target_version));
    // Has to follow the writes, which set the modification time to now.
    SetAge(media_ / "mod.dll", c.source_age);
    SetAge(target_ / "mod.dll", c.target_age);
    Recorder r;
    // A copy held back by its style is no failure: the commit succeeds either way, and only the
    // content tells what happened.
    ASSERT_TRUE(CopyOne(u"mod.dll", nullptr, c.style, &r)) << c.name;
    EXPECT_EQ(ReadFile(target_ / "mod.dll"), c.replaced ? "new" : "old") << c.name;
  }
  // No overwrite still copies where there is no target.
  fs::remove(target_ / "mod.dll");
  Recorder r;
  ASSERT_TRUE(CopyOne(u"mod.dll", nullptr, SP_COPY_NOOVERWRITE, &r));
  EXPECT_EQ(ReadFile(target_ / "mod.dll"), "new");
}

TEST_F(FileQueueTest, CopyErrorsAreAskedAboutAndAnAbortFailsTheCommitWithTheError) {
  WriteFile(media_ / "a.txt", "a");
  WriteFile(media_ / "good.txt", "good");
  // A target folder that is a file cannot take the copy.
  WriteFile(root_.path() / "notafolder", "x");
  HSPFILEQ q = SetupOpenFileQueue();
  const std::u16string m = U(media_);
  // The failing file is queued first, so good.txt shows whether the commit went on after the
  // error.
  SetupQueueCopyW(q, m.c_str(), nullptr, u"a.txt", nullptr, nullptr, U(root_.path() / "notafolder").c_str(), nullptr, 0);
  SetupQueueCopyW(q, m.c_str(), nullptr, u"good.txt", nullptr, nullptr, U(target_).c_str(), nullptr, 0);
  Recorder abort;
  EXPECT_FALSE(SetupCommitFileQueueW(nullptr, q, Record, &abort));
  EXPECT_NE(GetLastError(), 0u);
  // A start and an error, with no end for the failed file and no start for the second.
  ASSERT_EQ(abort.events.size(), 2u);
  EXPECT_EQ(abort.events[0], "start:a.txt");
  EXPECT_EQ(abort.events[1].rfind("error:", 0), 0u);
  EXPECT_FALSE(fs::exists(target_ / "good.txt"));

  Recorder skip;
  skip.on_error = FILEOP_SKIP;
  // The same queue is committed again: the failed commit left its entries in place. Skipping the
  // error lets the rest go ahead and the commit succeed.
  EXPECT_TRUE(SetupCommitFileQueueW(nullptr, q, Record, &skip));
  EXPECT_EQ(ReadFile(target_ / "good.txt"), "good");
  SetupCloseFileQueue(q);

  // The default callback of a silent commit (progress window -1) gives up
  // without a window.
  void* silent = SetupInitDefaultQueueCallbackEx(nullptr, reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)),
                                                 0x8000, 0, nullptr);
  q = SetupOpenFileQueue();
  SetupQueueCopyW(q, m.c_str(), nullptr, u"a.txt", nullptr, nullptr, U(root_.path() / "notafolder").c_str(), nullptr, 0);
  EXPECT_FALSE(SetupCommitFileQueueW(nullptr, q, SetupDefaultQueueCallbackW, silent));
  SetupCloseFileQueue(q);
  // The context is ended after the commit that uses it; closing the queue does not do this.
  SetupTermDefaultQueueCallback(silent);
}

TEST_F(FileQueueTest, AFailedCopyLeavesTheTargetAsItWas) {
  // A cabinet cut short after its header.
  WriteFile(media_ / "bad.dat", std::string(5000, 'b'));
  Shell("cd '" + media_.string() + "' && gcab -c -z whole.cab bad.dat");
  // The first 80 bytes only, so the file starts as a cabinet but cannot be expanded.
  WriteFile(media_ / "bad.cab", ReadFile(media_ / "whole.cab").substr(0, 80));
  WriteFile(target_ / "bad.cab", "the installed file");
  Recorder r;
  EXPECT_FALSE(CopyOne(u"bad.cab", nullptr, 0, &r));
  EXPECT_EQ(ReadFile(target_ / "bad.cab"), "the installed file");
  // One entry is the old file alone, so no temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(target_), fs::directory_iterator()), 1);
}

TEST_F(FileQueueTest, AMissingSourceAsksForTheMediumByItsDescription) {
  Recorder gone;
  EXPECT_FALSE(CopyOne(u"missing.txt", nullptr, 0, &gone));
  EXPECT_EQ(GetLastError(), kSetupErrorFileNotFound);
  // The source is looked for before the copy is announced, so there is no start event.
  EXPECT_EQ(gone.events, std::vector<std::string>{"media:QM-8200 Disk 1"});

  Recorder skip;
  skip.on_media = FILEOP_SKIP;
  // Skipping the medium counts as success although nothing was copied.
  EXPECT_TRUE(CopyOne(u"missing.txt", nullptr, 0, &skip));

  // The medium found elsewhere.
  fs::create_directories(root_.path() / "disk2");
  WriteFile(root_.path() / "disk2" / "missing.txt", "on disk 2");
  Recorder moved;
  moved.on_media = FILEOP_NEWPATH;
  // Names the folder only; the file name still comes from the queue entry.
  moved.new_path = U(root_.path() / "disk2");
  EXPECT_TRUE(CopyOne(u"missing.txt", nullptr, 0, &moved));
  EXPECT_EQ(ReadFile(target_ / "missing.txt"), "on disk 2");
}

// A progress window that counts the progress messages it is sent.
int g_progress_messages = 0;
// The same number is handed to the callback's setup below, and ProgressProc counts no other
// message.
constexpr UINT kProgressMessage = 0x8000 + 42;
zel::ui::LRESULT ProgressProc(HWND hwnd, UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) {
  if (msg == kProgressMessage) ++g_progress_messages;
  return zel::ui::DefWindowProcW(hwnd, msg, w, l);
}

TEST_F(FileQueueTest, TheDefaultCallbackSendsTheProgressWindowOneMessagePerFile) {
  using namespace zel::ui;
  WNDCLASSEXW c;
  c.lpfnWndProc = ProgressProc;
  c.lpszClassName = u"QueueProgress";
  RegisterClassExW(&c);
  HWND progress = CreateWindowExW(0, u"QueueProgress", u"progress", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
  ASSERT_NE(progress, nullptr);
  for (const char* name : {"one.txt", "two.txt", "three.txt"}) WriteFile(media_ / name, name);
  struct Case {
    HWND window;
    int expected;
  };
  // A window of -1 or null gets no messages, yet the files are still copied and the commit
  // succeeds.
  for (const Case k : {Case{progress, 3}, Case{reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)), 0},
                       Case{nullptr, 0}}) {
    // The counter is shared by the cases. The targets already exist from the second case on, but
    // style 0 overwrites them, so all three files are copied each time.
    g_progress_messages = 0;
    void* context = SetupInitDefaultQueueCallbackEx(nullptr, k.window, kProgressMessage, 0, nullptr);
    HSPFILEQ q = SetupOpenFileQueue();
    for (const char16_t* name : {u"one.txt", u"two.txt", u"three.txt"})
      SetupQueueCopyW(q, U(media_).c_str(), nullptr, name, nullptr, nullptr, U(target_).c_str(), nullptr, 0);
    EXPECT_TRUE(SetupCommitFileQueueW(nullptr, q, SetupDefaultQueueCallbackW, context));
    SetupCloseFileQueue(q);
    SetupTermDefaultQueueCallback(context);
    // No message loop runs here, so the messages must have reached the window procedure before the
    // commit returned.
    EXPECT_EQ(g_progress_messages, k.expected);
  }
  DestroyWindow(progress);
}

TEST_F(FileQueueTest, ClosedOrMissingQueuesAreRefused) {
  // Record reads its context on every call, so passing null also shows that the refusal comes
  // before any notification.
  EXPECT_FALSE(SetupCommitFileQueueW(nullptr, nullptr, Record, nullptr));
  EXPECT_EQ(GetLastError(), kSetupErrorInvalidHandle);
  EXPECT_FALSE(SetupQueueCopyW(nullptr, u"a", nullptr, u"b", nullptr, nullptr, u"c", nullptr, 0));
  EXPECT_FALSE(SetupCloseFileQueue(nullptr));
}

}  // namespace
