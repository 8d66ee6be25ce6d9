/*
 * Checks the shared utility functions one by one: registry text, starting programs, UUIDs, text
 * conversion, temporary paths, regions, firmware version records and network adapters. Most calls
 * answer 0 or a negative code and deliver the result through a pointer, so the tests check both.
 * Functions that use the registry or the installation folders get a `TempRoot` or `StagedRoot`
 * first, because they look these up in the root then in force. The adapter tests depend on the
 * machine and accept one without a network.
 */
#include "common/system_utility.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common/adapter_info.h"
#include "common/firmware_version.h"
#include "common/module_path.h"
#include "common/nation_info.h"
#include "common/registry_string.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using zel::test::StagedRoot;
using zel::test::TempRoot;

namespace {

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

TEST(RegistryString, ValuesUpTo2048BytesAreRead) {
  TempRoot root;
  const char16_t* key = u"Software\\Norvo\\Test";
  char16_t out[kZELRegistryStringChars];
  // -1014 stands for a missing key. Once the key exists, the missing value gives -1011 instead.
  EXPECT_EQ(ZELUtilReadRegistryString(key, u"V", out, 0), -1014);
  EXPECT_EQ(ZELUtilWriteRegistryString(key, u"V", u"x", 0), -1014) << "the key is opened, not made";
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, key), zel::RegResult::Ok);
  EXPECT_EQ(ZELUtilReadRegistryString(key, u"V", out, 0), -1011);

  std::u16string fits(1023, u'ß');  // 2046 bytes and the terminator: 2048
  ASSERT_EQ(ZELUtilWriteRegistryString(key, u"V", fits.c_str(), kZELRegistry64Key), 0);
  // Written with the 64-bit flag, then read without it and in other letter case: both reach the
  // same value.
  ASSERT_EQ(ZELUtilReadRegistryString(u"SOFTWARE\\norvo\\test", u"v", out, 0), 0);
  EXPECT_EQ(zel::U16Field(out, kZELRegistryStringChars), fits);

  std::u16string too_long(1024, u'x');  // 2050 bytes
  // Writing has no such limit, so the oversized text is stored. Reading it back is refused with
  // the same code as a missing value.
  ASSERT_EQ(ZELUtilWriteRegistryString(key, u"V", too_long.c_str(), 0), 0);
  std::memset(out, 0x55, sizeof out);
  EXPECT_EQ(ZELUtilReadRegistryString(key, u"V", out, 0), -1011);

  EXPECT_EQ(ZELUtilReadRegistryString(nullptr, u"V", out, 0), -1004);
  EXPECT_EQ(ZELUtilReadRegistryString(key, nullptr, out, 0), -1004);
  EXPECT_EQ(ZELUtilWriteRegistryString(key, u"V", nullptr, 0), -1004);
}

TEST(RunCommand, WaitsForTheProgramAndReportsStartFailures) {
  TempRoot root;
  fs::path marker = root.path() / "done marker";
  // The script takes the marker's path as `$0`; the quotes keep the space in `done marker` from
  // splitting it. The short sleep makes a call that returns too early visible, as the marker would
  // not exist yet.
  std::u16string cmd = u"sh -c \"sleep 0.2 && touch \\\"$0\\\"\" \"" + U(marker) + u"\"";
  EXPECT_EQ(ZELUtilRunCommand(cmd.c_str()), 0);
  EXPECT_TRUE(fs::exists(marker)) << "returns only after the program has ended";
  EXPECT_EQ(ZELUtilRunCommand(u"sh -c \"exit 3\""), 0) << "the exit code is not examined";
  EXPECT_EQ(ZELUtilRunCommand(u"/no/such/program-zel arg"), -8011);
  EXPECT_EQ(ZELUtilRunCommand(u"   "), -8011);
  EXPECT_EQ(ZELUtilRunCommand(nullptr), -1004);
  // No shell: metacharacters are plain arguments.
  fs::path victim = root.path() / "victim";
  zel::test::WriteFile(victim, "keep");
  // `echo` receives `x;`, `rm` and the path as words to print. Were a shell in between, the victim
  // would be deleted.
  std::u16string injected = u"echo x; rm " + U(victim);
  EXPECT_EQ(ZELUtilRunCommand(injected.c_str()), 0);
  EXPECT_TRUE(fs::exists(victim));
}

TEST(Uuid, TextFormAndCutting) {
  char16_t a[64], b[64];
  ASSERT_EQ(ZELUtilCreateUuidString(a, 64), 0);
  ASSERT_EQ(ZELUtilCreateUuidString(b, 64), 0);
  std::string sa = zel::ToUtf8(zel::U16Field(a, 64));
  // Describes a random UUID in lower case: the third group starts with the version digit 4 and the
  // fourth with the variant, one of 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(sa, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << sa;
  EXPECT_NE(zel::U16Field(a, 64), zel::U16Field(b, 64));
  char16_t small[9];
  std::memset(small, 0x55, sizeof small);
  // A small buffer cuts the text instead of causing an error: nine places give eight characters
  // and the terminator. The 0x55 filling shows that the terminator was really written.
  ASSERT_EQ(ZELUtilCreateUuidString(small, 9), 0);
  EXPECT_EQ(zel::U16Len(small, 9), 8u);
  EXPECT_EQ(ZELUtilCreateUuidString(nullptr, 10), -1004);
  EXPECT_EQ(ZELUtilCreateUuidString(a, -1), -1004);
}

TEST(TextConversion, Utf16AndUtf8RoundTrip) {
  // Mixes characters of one to four UTF-8 bytes. The last one takes two UTF-16 units, so `size()`
  // counts units, not characters.
  const std::u16string text = u"Fotodruck Ä ß ドライバ 😀";
  char bytes[64];
  int n = ZELUtilWideToUtf8(bytes, sizeof bytes, text.c_str(), static_cast<int>(text.size()));
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(bytes, n), zel::ToUtf8(text));
  // A length of -1 means up to and including the terminator, hence one byte more than with the
  // explicit length.
  EXPECT_EQ(ZELUtilWideToUtf8(bytes, sizeof bytes, text.c_str(), -1), n + 1) << "with terminator";
  EXPECT_EQ(bytes[n], '\0');
  EXPECT_EQ(ZELUtilWideToUtf8(bytes, 4, text.c_str(), -1), 0) << "too small";
  EXPECT_EQ(ZELUtilWideToUtf8(nullptr, 4, text.c_str(), -1), 0);

  std::string narrow = zel::ToUtf8(text);
  char16_t wide[64];
  int w = ZELUtilToWide(wide, 64, narrow.c_str());
  EXPECT_EQ(w, static_cast<int>(text.size()) + 1);
  EXPECT_EQ(std::u16string(wide), text);
  // The buffer lacks the one unit needed for the terminator, and the answer is 0, not a shortened
  // text.
  EXPECT_EQ(ZELUtilToWide(wide, static_cast<int>(text.size()), narrow.c_str()), 0);
  EXPECT_EQ(ZELUtilToWide(wide, 0, "a"), 0);
  EXPECT_EQ(ZELUtilToWide(nullptr, 10, "a"), 0);
  EXPECT_EQ(ZELUtilToWide(wide, 10, nullptr), 0);
}

TEST(TemporaryPath, OnlyRealContainmentCounts) {
  StagedRoot root;
  const fs::path data = root.DataFolder();
  fs::create_directories(data / "Temporary" / "sub");
  fs::create_directories(root.path() / "elsewhere");
  fs::create_symlink(root.path() / "elsewhere", data / "Temporary" / "escape");
  // Resolved locations decide, not the spelling: `..` and the link `escape` lead out of the folder
  // and do not count. The folder itself does not count either, and letter case matters.
  const std::vector<std::pair<fs::path, bool>> cases = {
      {data / "Temporary" / "x.tmp", true},
      {data / "Temporary" / "sub" / "x.tmp", true},
      {data / "Maintenance" / "Temporary" / "x.bmp", true},
      {data / "Controller" / "Temporary" / "x", true},
      {data / "Temporary" / "BoardRestoreTool" / "x", true},
      {data / "Temporary", false},
      {data / "Temporary" / ".." / "Log" / "x.log", false},
      {data / "Temporary" / "escape" / "x", false},
      {data / "Log" / "Temporary x.log", false},
      {root.path() / "Temp" / "Temporary" / "Norvo QM-8200" / "x", false},
      {data / "TEMPORARY" / "x", false},
      {"/tmp/x.tmp", false},
  };
  for (const auto& [p, expect] : cases) {
    // Starts with the opposite of the expected answer, so a call that leaves `out` unset fails the
    // test.
    bool out = !expect;
    EXPECT_EQ(ZELUtilIsTemporaryPath(U(p).c_str(), &out), 0) << p;
    EXPECT_EQ(out, expect) << p;
  }
  bool out;
  EXPECT_EQ(ZELUtilIsTemporaryPath(nullptr, &out), -1004);
}

TEST(TemporaryPath, WorkDriveTemporaryFolderCounts) {
  StagedRoot root;
  std::string drive = (root.path() / "D").string() + "/";
  // A work drive moves the data root to a `Data` folder below it, so the earlier temporary folder
  // stops counting.
  ASSERT_EQ(ZELUtilWriteRegistryString(kZELInstallerKey, u"WorkDrive", zel::ToUtf16(drive).c_str(), 0), 0);
  bool out = false;
  fs::path p = fs::path(drive) / "Norvo" / "Norvo QM-8200" / "Data" / "Temporary" / "x";
  EXPECT_EQ(ZELUtilIsTemporaryPath(U(p).c_str(), &out), 0);
  EXPECT_TRUE(out);
  p = root.DataFolder() / "Temporary" / "x";
  EXPECT_EQ(ZELUtilIsTemporaryPath(U(p).c_str(), &out), 0);
  EXPECT_FALSE(out) << "the data root moved";
}

TEST(TemporaryPath, RemoveDeletesOnlyTemporaryFiles) {
  StagedRoot root;
  fs::path temp = root.DataFolder() / "Temporary" / "job.tmp";
  fs::path log = root.DataFolder() / "Log" / "keep.log";
  zel::test::WriteFile(temp, "t");
  zel::test::WriteFile(log, "l");
  // A file outside the temporary folders is skipped with 0, the same answer as for a deletion, so
  // its existence is checked too. A temporary file that is already gone gives -1016.
  EXPECT_EQ(ZELUtilRemoveTemporaryFile(U(log).c_str()), 0);
  EXPECT_TRUE(fs::exists(log));
  fs::path sneaky = root.DataFolder() / "Temporary" / ".." / "Log" / "keep.log";
  EXPECT_EQ(ZELUtilRemoveTemporaryFile(U(sneaky).c_str()), 0);
  EXPECT_TRUE(fs::exists(log));
  EXPECT_EQ(ZELUtilRemoveTemporaryFile(U(temp).c_str()), 0);
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(ZELUtilRemoveTemporaryFile(U(temp).c_str()), -1016) << "already gone";
  EXPECT_EQ(ZELUtilRemoveTemporaryFile(nullptr), -1004);
}

TEST(Numeric, SmallHelpers) {
  EXPECT_EQ(AllFlagsClear(0, 0, 0, 0), 1);
  EXPECT_EQ(AllFlagsClear(0, 0, 0, 8), 0);
  // The tolerance is inclusive: 105 and 95 are near 100 with 5, while 106 and 94 are not.
  EXPECT_TRUE(ZELUtilIsNear(105, 100, 5));
  EXPECT_TRUE(ZELUtilIsNear(95, 100, 5));
  EXPECT_FALSE(ZELUtilIsNear(106, 100, 5));
  EXPECT_FALSE(ZELUtilIsNear(94, 100, 5));
  // The values differ by 1, but adding the tolerance to either would overflow 32 bits.
  EXPECT_TRUE(ZELUtilIsNear(2147483647, 2147483646, 2147483647));
  // The first number goes to the low half and the second to the high half. Both results fit a
  // factor of 254/360, for a third argument of 0 as well as 360: 360 becomes 254, and 100 becomes
  // 70.56, rounded to 71.
  EXPECT_EQ(ZELUtilPackPair64(360, 720, 0), (508ull << 32) | 254ull);
  // The cast through 32 unsigned bits keeps the -71 within its half, so that its sign does not
  // spread.
  EXPECT_EQ(ZELUtilPackPair64(100, -100, 360), (static_cast<std::uint64_t>(static_cast<std::uint32_t>(-71)) << 32) | 71ull);
}

TEST(Nation, RegionTable) {
  const std::vector<std::pair<int, int>> cases = {
      {122, 1}, {39, 2}, {244, 2}, {94, 4}, {15126, 4}, {19618, 4}, {12, 6},  {183, 6},
      {7299303, 7}, {104, 8}, {237, 9}, {134, 10}, {45, 11}, {154, 11}, {1, 0}, {-1, 0}, {5, 4},
  };
  for (auto [geo, region] : cases) EXPECT_EQ(ZELUtilGetRegionFromGeoId(geo), region) << geo;
  int count = 0;
  // Counts every id that has a region, from -1 to 399 and then the three larger ones by name. An
  // entry added to or dropped from the table changes the 170; a new id of 400 or more needs a line
  // of its own.
  for (int id = -1; id < 400; ++id) count += ZELUtilGetRegionFromGeoId(id) != 0;
  count += ZELUtilGetRegionFromGeoId(15126) != 0;
  count += ZELUtilGetRegionFromGeoId(19618) != 0;
  count += ZELUtilGetRegionFromGeoId(7299303) != 0;
  EXPECT_EQ(count, 170);
}

TEST(Nation, UserNationComesFromTheUserSettings) {
  TempRoot root;
  ZELNationInfo info{};
  // Without a user setting the call still succeeds, with nation -1 and region 0.
  ASSERT_EQ(ZELUtilGetNationInfo(&info), 0);
  EXPECT_EQ(info.version, 0x40000u);
  EXPECT_EQ(info.nation, -1);
  EXPECT_EQ(info.region, 0);
  const char16_t* geo = u"Control Panel\\International\\Geo";
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, geo), zel::RegResult::Ok);
  // The setting is text: `122` is converted to a number and then looked up, which gives region 1
  // as in the table test.
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::CurrentUser, geo, u"Nation", zel::RegValue::String(u"122")),
            zel::RegResult::Ok);
  ASSERT_EQ(ZELUtilGetNationInfo(&info), 0);
  EXPECT_EQ(info.nation, 122);
  EXPECT_EQ(info.region, 1);
  EXPECT_EQ(ZELUtilGetNationInfo(nullptr), -1004);
}

TEST(VersionRecord, ParsesTheTwentyByteText) {
  // The fields sit at fixed places. `15` is the day, `B` is hexadecimal 11 and gives 2011, and `C`
  // gives month 12. Then follow the hexadecimal numbers `0a`, `FF`, a blank pair and `12z4`, which
  // is read as 0x12.
  const char record[20] = {'F', 1, '1', '5', 'B', 'C', '0', 'a', 'F', 'F', ' ', ' ',
                           '1', '2', 'z', '4', 'x', 'y', 'z', 'w'};
  ZELFirmwareVersion v;
  ASSERT_EQ(ZELUtilParseVersionRecord(record, &v), 0);
  EXPECT_EQ(v.struct_version, 0x40000u);
  EXPECT_EQ(v.kind, 'F');
  EXPECT_EQ(v.flag, 1);
  EXPECT_EQ(v.year, 2011);
  EXPECT_EQ(v.month, 12);
  EXPECT_EQ(v.day, 15);
  EXPECT_EQ(v.number1, 0x0a);
  EXPECT_EQ(v.number2, 0xFF);
  EXPECT_EQ(v.number3, 0) << "a blank field gives 0";
  EXPECT_EQ(v.number4, 0x12) << "conversion stops at the first non-digit";
  EXPECT_EQ(std::memcmp(v.text, record, 20), 0);
  // The second byte is a plain number, so a zero there is a valid flag and does not end the record
  // as it would end a C string.
  const char zero_flag[20] = {'A', 0, '0', '1', '0', '1'};
  ASSERT_EQ(ZELUtilParseVersionRecord(zero_flag, &v), 0);
  EXPECT_EQ(v.flag, 0);
  EXPECT_EQ(v.year, 2000);
  EXPECT_EQ(ZELUtilParseVersionRecord(nullptr, &v), -1004);
  // A sign is no digit: no field turns negative.
  const char signs[20] = {'A', 1, '-', '9', '-', '+', '-', 'F', '+', '1', ' ', '-',
                          '-', '0', '0', '1', 0, 0, 0, 0};
  // The usual C conversions would accept a sign and turn `-F` into -15; here the field gives 0.
  ASSERT_EQ(ZELUtilParseVersionRecord(signs, &v), 0);
  EXPECT_EQ(v.day, 0);
  EXPECT_EQ(v.year, 2000);
  EXPECT_EQ(v.month, 0);
  EXPECT_EQ(v.number1, 0);
  EXPECT_EQ(v.number2, 0);
  EXPECT_EQ(v.number3, 0);
  EXPECT_EQ(v.number4, 0);
}

TEST(Adapter, FirstOperationalAdapterOrNothing) {
  ZELAdapterInfo info = ZELUtilGetLocalAdapterInfo();
  std::uint8_t mac[8];
  // The filling shows that all eight bytes are written, although a MAC address takes up only six;
  // the last two must be 0.
  std::memset(mac, 0x55, sizeof mac);
  ASSERT_EQ(ZELUtilGetLocalMacAddress(mac), 0);
  EXPECT_EQ(mac[6], 0);
  EXPECT_EQ(mac[7], 0);
  if (info.address_row.address == 0) {
    EXPECT_EQ(info.interface_row.index, 0u);
    for (auto b : mac) EXPECT_EQ(b, 0);
    return;
  }
  EXPECT_EQ(info.address_row.index, info.interface_row.index);
  EXPECT_NE(info.interface_row.type, 24u) << "loopback is no adapter";
  EXPECT_TRUE(info.interface_row.oper_status == 4 || info.interface_row.oper_status == 5);
  // An adapter whose hardware address is not six bytes long gives all zeros rather than a cut or
  // padded address.
  if (info.interface_row.phys_addr_len == 6)
    EXPECT_EQ(std::memcmp(mac, info.interface_row.phys_addr, 6), 0);
  else
    for (auto b : mac) EXPECT_EQ(b, 0);
  EXPECT_EQ(ZELUtilGetLocalMacAddress(nullptr), -1004);
}

TEST(Adapter, AddressDependsOnTheInstallationKind) {
  {
    // A bare root has no installer values. The block ends its life before `StagedRoot` is made, so
    // the two roots do not overlap.
    TempRoot bare;
    EXPECT_EQ(ZELUtilGetLocalIPAddress(), 0u) << "the installation kind cannot be read";
  }
  StagedRoot root;
  // The adapter row holds the address in network byte order, while the function answers in host
  // order.
  EXPECT_EQ(ZELUtilGetLocalIPAddress(), ntohl(ZELUtilGetLocalAdapterInfo().address_row.address));
  ASSERT_EQ(ZELUtilWriteRegistryString(kZELInstallerKey, u"InstallOption", u"10", 0), 0);
  EXPECT_EQ(ZELUtilGetLocalIPAddress(), 0x7F000001u);
}

// A control PC whose only interface is loopback names 127.0.0.1, never
// 0.0.0.0. The check runs in a child moved into a network namespace that
// has nothing but loopback.
TEST(Adapter, AControlPcWithoutANetworkNamesItsLoopbackAddress) {
  StagedRoot root;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Only the child changes its namespace, so the test program keeps its network. The exit codes
    // tell the outcomes apart: 0 is right, 1 a wrong address, 2 no namespace and 3 a loopback that
    // could not be set up.
    if (unshare(CLONE_NEWNET) != 0) _exit(2);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq req{};
    std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
    if (fd < 0 || ioctl(fd, SIOCGIFFLAGS, &req) != 0) _exit(3);
    // Loopback starts switched off in a new namespace. The flags are read first and extended, so
    // the others stay as they were.
    req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP);
    if (ioctl(fd, SIOCSIFFLAGS, &req) != 0) _exit(3);
    _exit(ZELUtilGetLocalAdapterInfo().address_row.address == 0 && ZELUtilGetLocalIPAddress() == 0x7F000001u ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A child ended by a signal has no exit code, so this must hold before `status` is read as one.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no network namespace can be made here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the address named without a network";
}

}  // namespace
