// Global atoms, drive types and free space, HTML as text, the edit's page
// keys and the animation control playing a frame strip, with its pixels.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "platform/ui/controls/animation.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/drives.h"
#include "platform/ui/dialogs/html_text.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/window/atoms.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

namespace fs = std::filesystem;

// The result is cut to the length the call reports, so a lookup that fails (length 0) gives an
// empty string. A small size tests truncation; the default 300 is more than the longest text of
// 255 characters needs.
std::u16string AtomName(ATOM a, int size = 300) {
  std::vector<char16_t> buf(static_cast<std::size_t>(size), u'\0');
  const UINT n = GlobalGetAtomNameW(a, buf.data(), size);
  return std::u16string(buf.data(), n);
}

// The atom has one number and a count of adds. Here two adds make the count 2, the first delete
// leaves it findable, and the second frees it.
TEST(GlobalAtoms, TextsAreSharedCountedAndFoundWithoutCase) {
  // Four backslashes in the source are two in the text, so this is a name of the \\host\share
  // form.
  const ATOM a = GlobalAddAtomW(u"\\\\host\\Desk Photos");
  ASSERT_GE(a, kMaxIntAtom);
  EXPECT_EQ(AtomName(a), u"\\\\host\\Desk Photos");
  EXPECT_EQ(GlobalFindAtomW(u"\\\\HOST\\desk photos"), a);
  // A second add of the same text raises the count: two deletes free it.
  EXPECT_EQ(GlobalAddAtomW(u"\\\\HOST\\DESK PHOTOS"), a);
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtomW(u"\\\\host\\Desk Photos"), a);
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtomW(u"\\\\host\\Desk Photos"), 0);
  // For a freed atom the name is empty. GlobalDeleteAtom answers 0 for success and hands the atom
  // back on failure, so the last check expects a itself.
  EXPECT_EQ(AtomName(a), u"");
  EXPECT_EQ(GlobalDeleteAtom(a), a);
}

TEST(GlobalAtoms, LimitsIntegerAtomsAndShortBuffers) {
  EXPECT_EQ(GlobalAddAtomW(u""), 0);
  EXPECT_EQ(GlobalAddAtomW(nullptr), 0);
  // 255 characters is the longest text accepted; 256 gives 0 in the next line.
  EXPECT_NE(GlobalAddAtomW(std::u16string(255, u'x').c_str()), 0);
  EXPECT_EQ(GlobalAddAtomW(std::u16string(256, u'x').c_str()), 0);
  // A text of # and digits names an integer atom: its value is the number itself. 49152 is 0xC000,
  // where the range of string atoms begins, so it is refused below.
  EXPECT_EQ(GlobalAddAtomW(u"#1234"), 1234);
  EXPECT_EQ(AtomName(1234), u"#1234");
  EXPECT_EQ(GlobalAddAtomW(u"#49152"), 0);
  const ATOM a = GlobalAddAtomW(u"EnumNetworkThreadProc");
  // A buffer of 5 holds 4 characters and the terminator, so the name is cut to "Enum" and the
  // length returned is 4.
  EXPECT_EQ(AtomName(a, 5), u"Enum");
  EXPECT_EQ(GlobalGetAtomNameW(a, nullptr, 5), 0u);
  GlobalDeleteAtom(a);
}

// While the loops run, the count may fall to 0 and the text may be added anew. The first closing
// add that is not deleted holds the entry from then on, so the closing adds of the other threads
// must find the same atom.
TEST(GlobalAtoms, ThreadsAddAndDeleteTheSameTable) {
  // Each thread writes its own element and the vector is not resized, so no lock is needed. The
  // values are read after the joins.
  std::vector<ATOM> seen(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&seen, t] {
      for (int i = 0; i < 200; ++i) {
        const ATOM a = GlobalAddAtomW(u"shared name");
        seen[static_cast<std::size_t>(t)] = a;
        GlobalDeleteAtom(a);
      }
      seen[static_cast<std::size_t>(t)] = GlobalAddAtomW(u"shared name");
    });
  for (auto& t : threads) t.join();
  for (ATOM a : seen) EXPECT_EQ(a, seen[0]);
  // Four closing adds were left standing, one per thread, so exactly four deletes succeed and then
  // the text is gone.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GlobalDeleteAtom(seen[0]), 0);
  EXPECT_EQ(GlobalFindAtomW(u"shared name"), 0);
}

// The text has the form of /proc/self/mounts: device, mount point, file system type, options and
// two numbers. A space in a mount point is written there as \040, and the doubled backslash keeps
// that escape in the C++ string.
constexpr char kMounts[] =
    "/dev/sda1 / ext4 rw 0 0\n"
    "tmpfs /tmp tmpfs rw 0 0\n"
    "srv:/export /mnt/nfs nfs4 rw 0 0\n"
    "//srv/share /mnt/my\\040share cifs rw 0 0\n"
    "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
    "/dev/sdb1 /media/stick vfat rw 0 0\n"
    "none /ram ramfs rw 0 0\n";

TEST(Drives, MountPointsGiveTheDriveTypes) {
  zel::test::TempRoot root;
  // A block device folder where sdb is removable and sda not.
  // The kernel's block folder: links to the disks and their partitions.
  const fs::path devices = root.path() / "devices";
  const fs::path block = root.path() / "block";
  // The partition folders lie inside their disk's folder, and just the disks get a removable file.
  // For sdb1 the answer therefore has to come from the folder above the one its link leads to.
  fs::create_directories(devices / "sda" / "sda1");
  fs::create_directories(devices / "sdb" / "sdb1");
  fs::create_directories(block);
  std::ofstream(devices / "sda" / "removable") << "0\n";
  std::ofstream(devices / "sdb" / "removable") << "1\n";
  for (const char* d : {"sda", "sdb"}) {
    fs::create_directory_symlink(devices / d, block / d);
    fs::create_directory_symlink(devices / d / (std::string(d) + "1"), block / (std::string(d) + "1"));
  }
  struct Case {
    const char* path;
    const char* mount;
    UINT type;
  } cases[] = {
      {"/home/user/New Folder", "/", DRIVE_FIXED},
      {"/tmp", "/tmp", DRIVE_RAMDISK},
      {"/tmp/app/x", "/tmp", DRIVE_RAMDISK},
      {"/tmpfolder", "/", DRIVE_FIXED},
      {"/mnt/nfs/app", "/mnt/nfs", DRIVE_REMOTE},
      {"/mnt/my share/app", "/mnt/my share", DRIVE_REMOTE},
      {"/media/cdrom/setup", "/media/cdrom", DRIVE_CDROM},
      {"/media/stick/app", "/media/stick", DRIVE_REMOVABLE},
      {"/ram", "/ram", DRIVE_RAMDISK},
  };
  // The root mount is a prefix of each path, so the longest matching mount must win: /tmp/app/x
  // lies on /tmp. A match must also end at a path separator, or /tmpfolder would be taken for a
  // part of /tmp.
  for (const Case& c : cases) {
    MountEntry m;
    ASSERT_TRUE(FindMount(kMounts, c.path, &m)) << c.path;
    // The mount point comes back decoded, as "/mnt/my share" with a real space.
    EXPECT_EQ(m.mount_point, c.mount) << c.path;
    // The block folder is passed in, so the result for sda1 and sdb1 does not depend on the disks
    // of the machine that runs the test.
    EXPECT_EQ(DriveTypeOfMount(m, block.string()), c.type) << c.path;
  }
  EXPECT_FALSE(FindMount("", "/x", nullptr));
}

TEST(Drives, TheMachinesOwnMountsAndFreeSpace) {
  zel::test::TempRoot root;
  const std::u16string folder = ToUtf16(root.path().string());
  // The work root is on a real disk or a RAM disk, never nothing.
  const UINT t = GetDriveTypeW(folder.c_str());
  EXPECT_TRUE(t == DRIVE_FIXED || t == DRIVE_RAMDISK || t == DRIVE_REMOTE) << t;
  // A folder that does not exist yet lies on the same drive.
  EXPECT_EQ(GetDriveTypeW((folder + u"\\New Folder\\App").c_str()), t);
  if (fs::exists("/dev/shm")) {
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    bool shm_tmpfs = false;
    while (std::getline(mounts, line)) shm_tmpfs |= line.find(" /dev/shm tmpfs ") != std::string::npos;
    // The check runs just where the mount table lists /dev/shm as tmpfs, since a machine may mount
    // something else there.
    if (shm_tmpfs) {
      EXPECT_EQ(GetDriveTypeW(u"/dev/shm/app"), DRIVE_RAMDISK);
    }
  }
  // A relative path, a network share name, an empty text and null all have no drive root to look
  // up.
  EXPECT_EQ(GetDriveTypeW(u"relative\\path"), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(GetDriveTypeW(u"\\\\server\\share"), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(GetDriveTypeW(u""), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(GetDriveTypeW(nullptr), DRIVE_NO_ROOT_DIR);

  std::uint64_t avail = 0, total = 0, free_total = 0;
  ASSERT_TRUE(GetDiskFreeSpaceExW(folder.c_str(), &avail, &total, &free_total));
  struct statvfs v{};
  ASSERT_EQ(statvfs(root.path().c_str(), &v), 0);
  // statvfs counts f_blocks in units of f_frsize, not f_bsize. The total is compared exactly
  // because it stays put, while free space can change between the two calls; for that the test
  // asks just that avail is no more than free_total.
  EXPECT_EQ(total, std::uint64_t{v.f_blocks} * v.f_frsize);
  EXPECT_GT(total, 0u);
  EXPECT_LE(avail, free_total);
  // Unlike GetDriveTypeW, which takes a folder that is still to be made, the free space query
  // needs one that exists.
  EXPECT_FALSE(GetDiskFreeSpaceExW((folder + u"/missing").c_str(), &avail, nullptr, nullptr));
  EXPECT_FALSE(GetDiskFreeSpaceExW(u"\\\\server\\share", &avail, nullptr, nullptr));

  char16_t volume[300];
  // The file x does not exist, yet its volume is found. The answer ends in a slash.
  ASSERT_TRUE(GetVolumePathNameW((folder + u"/x").c_str(), volume, 300));
  EXPECT_EQ(std::u16string(volume).back(), u'/');
  // One character has room for the terminator alone, so even "/" does not fit and the call fails.
  EXPECT_FALSE(GetVolumePathNameW(folder.c_str(), volume, 1));
}

// Block ends give one line break between texts and none at the end. Runs of white space shrink to
// one space except inside pre, and the contents of title, style, script and comments vanish. A tag
// cut off by the end of the text is dropped too.
TEST(HtmlText, TagsGoBlocksBreakReferencesDecode) {
  struct Case {
    const char* html;
    const char16_t* text;
  } cases[] = {
      {"<html><head><title>T</title><style>p{x}</style></head><body><p>Hello <b>you</b>.</p><p>Next</p></body>",
       u"Hello you.\r\nNext"},
      {"a<br>b<br><br>c", u"a\r\nb\r\n\r\nc"},
      {"  many \n\t spaces   here ", u"many spaces here"},
      {"&lt;tag&gt; &amp; &quot;q&quot; &#65;&#x42; &copy; &unknown; &", u"<tag> & \"q\" AB \u00A9 &unknown; &"},
      {"<pre>line 1\n  line 2</pre>after", u"line 1\r\n  line 2\r\nafter"},
      {"<ul><li>one</li><li>two</li></ul>", u"one\r\ntwo"},
      {"x<!-- <p>hidden</p> -->y<script>var a = '<p>';</script>z", u"xyz"},
      {"<a href=\"app:close\">link</a> text", u"link text"},
      {"\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"cut <b", u"cut"},
      {"&#0; &#xD800; &#1114112;", u"\uFFFD \uFFFD &#1114112;"},
  };
  // References that name no character stay as written: &unknown;, a lone & and &#1114112;, which
  // is 0x110000 and so one past the last code point. Zero and the surrogate 0xD800 become U+FFFD
  // instead.
  for (const Case& c : cases) EXPECT_EQ(HtmlToText(c.html), c.text) << c.html;
  // The length must be given, because the bytes contain zeros and the string would otherwise end
  // after the first "<". It is 2 bytes of byte order mark and 5 characters of 2 bytes, 12 in all.
  const std::string utf16("\xFF\xFE<\0p\0>\0H\0i\0", 12);
  EXPECT_EQ(HtmlToText(utf16), u"Hi");
  // A lone line feed gains a carriage return; an existing pair is not doubled.
  EXPECT_EQ(PlainFileText("one\ntwo\r\nthree"), u"one\r\ntwo\r\nthree");
}

LRESULT HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

class WindowAdditionsTest : public ::testing::Test {
 protected:
  // The test font and the predefined classes come first, before a test creates a control of one of
  // these classes.
  void SetUp() override {
    UseTestFont(true);
    RegisterPredefinedClasses();
    WNDCLASSEXW c;
    c.lpfnWndProc = HostProc;
    c.lpszClassName = u"AdditionsHost";
    // A class background may be a system color number plus 1 in place of a brush; the 1 keeps
    // color 0 apart from no brush at all.
    c.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    RegisterClassExW(&c);
    host_ = CreateWindowExW(0, u"AdditionsHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    // Destroying the host takes its child windows along. After that the manual clock one test
    // installs is dropped, so that later tests do not run on it.
    DestroyWindow(host_);
    SetUiClock(nullptr);
  }
  HWND host_ = nullptr;
};

TEST_F(WindowAdditionsTest, AWindowKeepsItsBigAndSmallIconApart) {
  // The window stores the handles; it never draws or frees them.
  const LPARAM big = 0x1000, small = 0x2000;
  EXPECT_EQ(SendMessageW(host_, WM_GETICON, ICON_BIG, 0), 0);
  // WM_SETICON answers with the handle it replaces: 0 here, then big when the slot is cleared
  // further down.
  EXPECT_EQ(SendMessageW(host_, WM_SETICON, ICON_BIG, big), 0);
  EXPECT_EQ(SendMessageW(host_, WM_SETICON, ICON_SMALL, small), 0);
  EXPECT_EQ(SendMessageW(host_, WM_GETICON, ICON_BIG, 0), big);
  EXPECT_EQ(SendMessageW(host_, WM_GETICON, ICON_SMALL, 0), small);
  EXPECT_EQ(SendMessageW(host_, WM_SETICON, ICON_BIG, 0), big);  // the one it replaces
  EXPECT_EQ(SendMessageW(host_, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_EQ(SendMessageW(host_, WM_SETICON, 5, big), 0);  // no such icon
  EXPECT_EQ(SendMessageW(host_, WM_GETICON, 5, 0), 0);
}

TEST_F(WindowAdditionsTest, PageDownScrollsAReadOnlyTextByAPage) {
  std::u16string text;
  // Forty lines are far more than the 100 pixel window shows. Two pages down must not reach the
  // end, or the second step would be shorter than the first.
  for (int i = 0; i < 40; ++i) text += u"Line " + ToUtf16(std::to_string(i)) + u"\r\n";
  HWND e = CreateWindowExW(0, u"Edit", text.c_str(),
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0,
                           200, 100, host_, nullptr, nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  SetFocus(e);
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // The key is fed as input, so the queue has to be pumped before the scroll position is read.
  FeedKey(VK_NEXT, true);
  FeedKey(VK_NEXT, false);
  PumpUntilIdle();
  // The page size depends on the font's line height, so it is measured once and the later
  // positions are checked as multiples of it.
  const LRESULT page = SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(page, 1);
  FeedKey(VK_NEXT, true);
  FeedKey(VK_NEXT, false);
  PumpUntilIdle();
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 2 * page);
  FeedKey(VK_PRIOR, true);
  FeedKey(VK_PRIOR, false);
  PumpUntilIdle();
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), page);
  // The read-only text stays as it was.
  std::vector<char16_t> buf(text.size() + 2);
  GetWindowTextW(e, buf.data(), static_cast<int>(buf.size()));
  EXPECT_EQ(std::u16string(buf.data()), text);
}

// Strip pixels are 0xAARRGGBB, so the clear one has alpha 0. Composed pixels are compared without
// alpha, as 0xFF0000 for red.
constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kClear = 0x00000000;

TEST(FrameStrip, HeaderChecks) {
  const auto ok = BuildFrameStrip(2, 1, 50, {{kRed, kBlue}, {kBlue, kRed}});
  FrameStripInfo info;
  ASSERT_TRUE(ParseFrameStrip(ok, &info));
  EXPECT_EQ(info.width, 2u);
  EXPECT_EQ(info.height, 1u);
  EXPECT_EQ(info.frames, 2u);
  EXPECT_EQ(info.frame_ms, 50u);
  // The size must match the header exactly: one byte too few or too many is refused.
  auto shorter = ok;
  shorter.pop_back();
  auto longer = ok;
  longer.push_back(0);
  auto magic = ok;
  magic[0] = 'R';
  auto reserved = ok;
  // Byte 20 belongs to a reserved field that must be zero.
  reserved[20] = 1;
  for (const auto* bad : {&shorter, &longer, &magic, &reserved}) EXPECT_FALSE(ParseFrameStrip(*bad, nullptr));
  EXPECT_FALSE(ParseFrameStrip(BuildFrameStrip(0, 1, 50, {{}}), nullptr));
  EXPECT_FALSE(ParseFrameStrip(BuildFrameStrip(1, 1, 0, {{kRed}}), nullptr));
  EXPECT_FALSE(ParseFrameStrip(BuildFrameStrip(1, 1, 50, {}), nullptr));
  EXPECT_FALSE(ParseFrameStrip(BuildFrameStrip(kFrameStripMaxSide + 1, 1, 50, {{}}), nullptr));
  // Ten bytes end before the header does, so the length has to be checked before the fields are
  // read.
  EXPECT_FALSE(ParseFrameStrip(std::span<const std::uint8_t>(ok.data(), 10), nullptr));
  zel::test::TempRoot root;
  // The stream is a temporary and closes at the end of the statement, so the file is complete when
  // it is read below.
  std::ofstream(root.path() / "a.avi", std::ios::binary).write(reinterpret_cast<const char*>(ok.data()),
                                                               static_cast<std::streamsize>(ok.size()));
  ASSERT_TRUE(ReadFrameStripInfo(root.path() / "a.avi", &info));
  EXPECT_EQ(info.frames, 2u);
  EXPECT_FALSE(ReadFrameStripInfo(root.path() / "missing.avi", &info));
}

TEST_F(WindowAdditionsTest, AnimationPlaysTheStripOverItsParentsBackground) {
  auto clock = std::make_shared<ManualClock>();
  // The clock goes in before the control exists, so its frames are timed by manual time from the
  // start.
  SetUiClock(clock);
  zel::test::TempRoot root;
  const fs::path file = root.path() / "FileCopy.avi";
  // Frame 0: red, clear; frame 1: clear, blue.
  const auto strip = BuildFrameStrip(2, 1, 100, {{kRed, kClear}, {kClear, kBlue}});
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(strip.data()),
                                              static_cast<std::streamsize>(strip.size()));
  // The control is 4 by 2 and the strip 2 by 1, which leaves pixels to the right of it and below
  // it to show the background. ACS_AUTOPLAY starts the play as soon as ACM_OPENW succeeds.
  HWND a = CreateWindowExW(0, ANIMATE_CLASSW(), u"", WS_CHILD | WS_VISIBLE | ACS_TRANSPARENT | ACS_AUTOPLAY, 10, 10,
                           4, 2, host_, nullptr, nullptr, nullptr);
  ASSERT_NE(a, nullptr);
  const std::u16string path = ToUtf16(file.string());
  ASSERT_TRUE(SendMessageW(a, ACM_OPENW, 0, reinterpret_cast<LPARAM>(path.c_str())));
  EXPECT_TRUE(SendMessageW(a, ACM_ISPLAYING, 0, 0));
  const std::uint32_t face = GetSysColor(COLOR_BTNFACE);
  // GetSysColor gives 0x00BBGGRR while a composed pixel is 0xRRGGBB, so red and blue change
  // places: 0x112233 becomes 0x332211.
  const std::uint32_t face_px = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
  // Pending painting is done first, then four pixels are read: two of the strip, one to its right
  // and one below it.
  auto shown = [&] {
    UpdateWindow(host_);
    Surface s;
    EXPECT_TRUE(ComposeWindow(a, &s));
    return std::vector<std::uint32_t>{s.At(0, 0), s.At(1, 0), s.At(2, 0), s.At(0, 1)};
  };
  EXPECT_EQ(shown(), (std::vector<std::uint32_t>{0xFF0000, face_px, face_px, face_px}));
  // Below, at and above one frame's time.
  clock->Advance(99);
  PumpUntilIdle();
  EXPECT_EQ(shown()[0], 0xFF0000u);
  clock->Advance(1);
  PumpUntilIdle();
  EXPECT_EQ(shown(), (std::vector<std::uint32_t>{face_px, 0x0000FF, face_px, face_px}));
  // The time is now 250 ms. With two frames of 100 ms that lies in the third period, which shows
  // frame 0 again.
  clock->Advance(150);
  PumpUntilIdle();
  EXPECT_EQ(shown()[0], 0xFF0000u);  // round again
  // Closing stops it and leaves the background.
  SendMessageW(a, ACM_OPENW, 0, 0);
  EXPECT_FALSE(SendMessageW(a, ACM_ISPLAYING, 0, 0));
  EXPECT_EQ(shown(), (std::vector<std::uint32_t>{face_px, face_px, face_px, face_px}));
  // A file that is no strip is refused.
  std::ofstream(root.path() / "bad.avi") << "RIFF....AVI LIST";
  const std::u16string bad = ToUtf16((root.path() / "bad.avi").string());
  // This file has the same .avi ending as the one accepted above, so it is the content that
  // decides.
  EXPECT_FALSE(SendMessageW(a, ACM_OPENW, 0, reinterpret_cast<LPARAM>(bad.c_str())));
  DestroyWindow(a);
}

}  // namespace
}  // namespace zel::ui
