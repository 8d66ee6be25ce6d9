/*
 * Runs the registry calls against a store that starts empty for each test, since each makes its
 * own TempRoot first. Keys are created or opened from a root or from another handle, values pass
 * through as a type and raw bytes, and handles end with RegCloseKey. Calls report by return code,
 * and their size arguments carry the capacity in and the length out, so the tests set them again
 * between calls where the capacity matters. The DWORD helpers serve the test of the 32-bit and
 * 64-bit views.
 */
#include "platform/registry_api.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/user_account.h"
#include "testsupport/temp_root.h"

namespace zel::reg {
namespace {

// Lowest byte first, whatever the host's order: 0x1234 becomes 34 12 00 00.
std::vector<std::uint8_t> Dword(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// Writes a DWORD under HKLM in the view of the access mask.
void WriteDword(const char16_t* path, const char16_t* name, std::uint32_t v, std::uint32_t view_bits) {
  HKey k = 0;
  // A failed ASSERT leaves this helper but not the test that called it, which carries on to its
  // reads.
  ASSERT_EQ(RegCreateKeyEx(kLocalMachine, path, 0, nullptr, 0, kKeyAllAccess | view_bits, nullptr, &k, nullptr), kOk);
  auto d = Dword(v);
  ASSERT_EQ(RegSetValueEx(k, name, 0, kRegDword, d.data(), 4), kOk);
  RegCloseKey(k);
}

// The DWORD, or -1 when the key or value is missing.
long long ReadDword(HKey root, const char16_t* path, const char16_t* name, std::uint32_t view_bits) {
  HKey k = 0;
  if (RegOpenKeyEx(root, path, 0, kKeyRead | view_bits, &k) != kOk) return -1;
  // The size goes in as the room in v. A value longer than four bytes fails the query and so
  // counts as missing here.
  std::uint32_t type = 0, v = 0, size = 4;
  std::int32_t r = RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<std::uint8_t*>(&v), &size);
  RegCloseKey(k);
  // The wider return type keeps -1 apart from stored numbers: 0xFFFFFFFF comes back as 4294967295.
  // A value of another type gives -1 too.
  return r == kOk && type == kRegDword ? static_cast<long long>(v) : -1;
}

TEST(RegistryApi, TheThirtyTwoBitViewOfMachineSoftwareLiesUnderWow6432Node) {
  test::TempRoot root;
  // "Both" views: the 64-bit key, then the 32-bit key.
  WriteDword(u"SOFTWARE\\NORVO\\PRINTER\\QM", u"PMFlag", 4, kKeyWow64_64);
  WriteDword(u"SOFTWARE\\NORVO\\PRINTER\\QM", u"PMFlag", 4, kKeyWow64_32);
  EXPECT_EQ(ReadDword(kLocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM", u"PMFlag", kKeyWow64_64), 4);
  EXPECT_EQ(ReadDword(kLocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM", u"PMFlag", kKeyWow64_32), 4);
  // No view bits are given, so the path itself has to lead to the 32-bit copy. The spelling
  // "Software" also shows that key names match without regard to case.
  EXPECT_EQ(ReadDword(kLocalMachine, u"Software\\WOW6432Node\\NORVO\\PRINTER\\QM", u"PMFlag", 0), 4)
      << "the 32-bit copy lies under WOW6432Node";
  EXPECT_EQ(RegKeyExists(RegHive::LocalMachine, u"Software\\WOW6432Node\\NORVO\\PRINTER\\QM"), true);

  // One view only: the other does not see it; view 0 is the 64-bit view.
  WriteDword(u"SOFTWARE\\NORVO\\Only32", u"V", 32, kKeyWow64_32);
  EXPECT_EQ(ReadDword(kLocalMachine, u"SOFTWARE\\NORVO\\Only32", u"V", kKeyWow64_64), -1);
  EXPECT_EQ(ReadDword(kLocalMachine, u"SOFTWARE\\NORVO\\Only32", u"V", 0), -1);
  EXPECT_EQ(ReadDword(kLocalMachine, u"SOFTWARE\\NORVO\\Only32", u"V", kKeyWow64_32), 32);
  // Keys outside "Software", and other roots, have one view.
  WriteDword(u"SYSTEM\\Setting", u"V", 7, kKeyWow64_32);
  EXPECT_EQ(ReadDword(kLocalMachine, u"SYSTEM\\Setting", u"V", kKeyWow64_64), 7);

  // A key opened in the 32-bit view keeps it for what is opened below it.
  HKey norvo = 0;
  ASSERT_EQ(RegOpenKeyEx(kLocalMachine, u"SOFTWARE\\NORVO", 0, kKeyRead | kKeyWow64_32, &norvo), kOk);
  // The same lack of view bits gave -1 from the root above. Here the value is found because the
  // handle decides the view.
  EXPECT_EQ(ReadDword(norvo, u"Only32", u"V", 0), 32);
  RegCloseKey(norvo);
}

TEST(RegistryApi, TheProcessUsersSidIsTheCurrentUserHive) {
  test::TempRoot root;
  const std::u16string sid = ProcessUserSid();
  // A search by rfind from position 0 can match only at the start, which makes this a prefix test.
  // The last part of the SID is left open.
  EXPECT_EQ(sid.rfind(u"S-1-5-21-0-0-0-", 0), 0u);
  HKey k = 0;
  ASSERT_EQ(RegCreateKeyEx(kCurrentUser, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices", 0, nullptr, 0,
                           kKeyAllAccess, nullptr, &k, nullptr),
            kOk);
  const std::u16string text = u"winspool,QMPORT1";
  // The size counts bytes and includes the terminator: 16 characters give (16 + 1) * 2 = 34.
  ASSERT_EQ(RegSetValueEx(k, u"QM-8200", 0, kRegSz, reinterpret_cast<const std::uint8_t*>(text.c_str()),
                          static_cast<std::uint32_t>((text.size() + 1) * 2)),
            kOk);
  RegCloseKey(k);

  // The key was written through HKEY_CURRENT_USER and is now read through HKEY_USERS under the
  // SID, so both paths must reach the same hive.
  const std::u16string path = sid + u"\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";
  HKey u = 0;
  ASSERT_EQ(RegOpenKeyEx(kUsers, path.c_str(), 0, kKeyRead, &u), kOk);
  char16_t buf[64] = {};
  std::uint32_t size = sizeof buf, type = 0;
  ASSERT_EQ(RegQueryValueEx(u, u"QM-8200", nullptr, &type, reinterpret_cast<std::uint8_t*>(buf), &size), kOk);
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(std::u16string(buf), text);
  RegCloseKey(u);

  // Another SID is a hive of its own.
  const std::u16string other = u"S-1-5-21-1-2-3-4242\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";
  // Opening does not create the hive. It takes the RegCreateKeyEx below to bring it, and the keys
  // on the path, into being.
  EXPECT_EQ(RegOpenKeyEx(kUsers, other.c_str(), 0, kKeyRead, &u), kFileNotFound);
  ASSERT_EQ(RegCreateKeyEx(kUsers, other.c_str(), 0, nullptr, 0, kKeyAllAccess, nullptr, &u, nullptr), kOk);
  // The successful query above left the text's length in size, so the full capacity is put back.
  // The code expected next then stands for a missing value in a key that exists.
  size = sizeof buf;
  EXPECT_EQ(RegQueryValueEx(u, u"QM-8200", nullptr, &type, reinterpret_cast<std::uint8_t*>(buf), &size),
            kFileNotFound);
  RegCloseKey(u);

  // HKEY_USERS lists both SIDs.
  HKey users = 0;
  // A null subkey opens the root itself, which gives a handle to count and enumerate.
  ASSERT_EQ(RegOpenKeyEx(kUsers, nullptr, 0, kKeyRead, &users), kOk);
  std::uint32_t subkeys = 0;
  ASSERT_EQ(RegQueryInfoKey(users, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr),
            kOk);
  EXPECT_EQ(subkeys, 2u);
  char16_t name[64];
  // Counted in characters: the room including the NUL goes in, the name's length without it comes
  // out. It therefore has to be set again before the next call.
  std::uint32_t len = 64;
  ASSERT_EQ(RegEnumKeyEx(users, 0, name, &len, nullptr, nullptr, nullptr, nullptr), kOk);
  EXPECT_EQ(std::u16string(name, len), sid);
  len = 64;
  ASSERT_EQ(RegEnumKeyEx(users, 1, name, &len, nullptr, nullptr, nullptr, nullptr), kOk);
  EXPECT_EQ(std::u16string(name, len), u"S-1-5-21-1-2-3-4242");
  RegCloseKey(users);
}

TEST(RegistryApi, KeyInformationAndEnumerationMatchTheKeysContents) {
  test::TempRoot root;
  HKey k = 0;
  std::uint32_t disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(kLocalMachine, u"SOFTWARE\\NORVO\\NBPrinter4", 0, nullptr, 0, kKeyAllAccess, nullptr, &k,
                           &disposition),
            kOk);
  EXPECT_EQ(disposition, kCreatedNewKey);
  // The order matters: the enumeration below expects subkeys in the order they are created here,
  // which is not alphabetical.
  for (const char16_t* sub : {u"NBAPI4", u"OldNBAPIPorts", u"LPT4"}) {
    HKey s = 0;
    ASSERT_EQ(RegCreateKeyEx(k, sub, 0, nullptr, 0, kKeyAllAccess, nullptr, &s, nullptr), kOk);
    RegCloseKey(s);
  }
  const std::u16string path = u"C:\\drivers\\nbapi.dll";
  ASSERT_EQ(RegSetValueEx(k, u"Path", 0, kRegSz, reinterpret_cast<const std::uint8_t*>(path.c_str()),
                          static_cast<std::uint32_t>((path.size() + 1) * 2)),
            kOk);
  auto d = Dword(1);
  ASSERT_EQ(RegSetValueEx(k, u"AllowMonitoring", 0, kRegDword, d.data(), 4), kOk);
  const std::uint8_t two[2] = {0x34, 0x12};  // a DWORD of two bytes is kept as given
  ASSERT_EQ(RegSetValueEx(k, u"Short", 0, kRegDword, two, 2), kOk);

  std::uint32_t subkeys = 0, max_sub = 0, values = 0, max_name = 0, max_data = 0;
  ASSERT_EQ(RegQueryInfoKey(k, nullptr, nullptr, nullptr, &subkeys, &max_sub, nullptr, &values, &max_name, &max_data,
                            nullptr, nullptr),
            kOk);
  EXPECT_EQ(subkeys, 3u);
  // Name lengths are in characters without the NUL, while the data length below is in bytes with
  // it: 20 characters of path give 42.
  EXPECT_EQ(max_sub, 13u);  // "OldNBAPIPorts"
  EXPECT_EQ(values, 3u);
  EXPECT_EQ(max_name, 15u);  // "AllowMonitoring"
  EXPECT_EQ(max_data, (path.size() + 1) * 2);

  char16_t name[32];
  std::uint32_t len = 32;
  ASSERT_EQ(RegEnumKeyEx(k, 1, name, &len, nullptr, nullptr, nullptr, nullptr), kOk);
  // Index 1 is the second subkey created. Sorted by name, LPT4 would come first and NBAPI4 would
  // stand here.
  EXPECT_EQ(std::u16string(name, len), u"OldNBAPIPorts");
  len = 5;  // too small for the name and its NUL
  EXPECT_EQ(RegEnumKeyEx(k, 1, name, &len, nullptr, nullptr, nullptr, nullptr), kMoreData);
  len = 32;
  // Three subkeys have indexes 0 to 2, so 3 is the first past the end, the code that stops an
  // enumeration loop.
  EXPECT_EQ(RegEnumKeyEx(k, 3, name, &len, nullptr, nullptr, nullptr, nullptr), kNoMoreItems);

  std::uint32_t type = 0, size = 0;
  len = 32;
  // With no data buffer the call succeeds and reports just the type and the length, although size
  // goes in as 0.
  ASSERT_EQ(RegEnumValue(k, 2, name, &len, nullptr, &type, nullptr, &size), kOk);
  EXPECT_EQ(std::u16string(name, len), u"Short");
  EXPECT_EQ(type, kRegDword);
  EXPECT_EQ(size, 2u);
  std::uint8_t data[8] = {};
  size = 1;
  EXPECT_EQ(RegQueryValueEx(k, u"Short", nullptr, &type, data, &size), kMoreData);
  // The refused query still reports the length needed, and the retry below relies on it: size is
  // already 2 when it goes in again.
  EXPECT_EQ(size, 2u);
  ASSERT_EQ(RegQueryValueEx(k, u"Short", nullptr, &type, data, &size), kOk);
  EXPECT_EQ(data[0], 0x34);
  EXPECT_EQ(data[1], 0x12);
  EXPECT_EQ(RegQueryValueEx(k, u"Missing", nullptr, &type, data, &size), kFileNotFound);

  // A key with subkeys cannot be deleted; an empty one can.
  EXPECT_EQ(RegDeleteKey(kLocalMachine, u"SOFTWARE\\NORVO\\NBPrinter4"), kAccessDenied);
  EXPECT_EQ(RegDeleteKey(k, u"LPT4"), kOk);
  EXPECT_EQ(RegDeleteKey(k, u"LPT4"), kFileNotFound);
  EXPECT_EQ(RegDeleteValue(k, u"Short"), kOk);
  EXPECT_EQ(RegDeleteValue(k, u"Short"), kFileNotFound);
  ASSERT_EQ(RegCreateKeyEx(kLocalMachine, u"SOFTWARE\\NORVO\\NBPrinter4", 0, nullptr, 0, kKeyAllAccess, nullptr, &k,
                           &disposition),
            kOk);
  // The refused deletion above left the key in place, so creating it again opens it.
  EXPECT_EQ(disposition, kOpenedExistingKey);
  RegCloseKey(k);
  // The variable keeps its number after the close, but that number no longer names an open key,
  // for closing or for querying.
  EXPECT_EQ(RegCloseKey(k), kInvalidHandle);
  EXPECT_EQ(RegQueryValueEx(k, u"Path", nullptr, &type, nullptr, &size), kInvalidHandle);
}

TEST(RegistryApi, ValuesOfEveryTypeKeepTheirTypeAndBytes) {
  test::TempRoot root;
  // Many of these bytes do not fit their type: text without a NUL or with several, a QWORD of
  // three bytes, a type number of its own. In EmptyInList the empty entry puts two NULs in a row
  // before "b", so a store that took them for the list's end would lose the rest.
  const struct {
    const char16_t* name;
    std::uint32_t type;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {u"None", kRegNone, {}},
      {u"Expand", kRegExpandSz, {'%', 0, 'R', 0, '%', 0, 0, 0}},
      {u"NoTerminator", kRegSz, {'a', 0, 'b', 0}},
      {u"PaddedText", kRegSz, {'a', 0, 0, 0, 0, 0, 0, 0}},
      {u"EmptyInList", kRegMultiSz, {'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
      {u"ShortQword", kRegQword, {1, 2, 3}},
      {u"OwnType", 0x1234, {0xFF, 0x00, 0x7F}},
      {u"Binary", kRegBinary, {0, '\t', '\n', '%'}},
  };
  HKey k = 0;
  ASSERT_EQ(RegCreateKeyEx(kLocalMachine, u"SOFTWARE\\Types", 0, nullptr, 0, kKeyAllAccess, nullptr, &k, nullptr), kOk);
  // The vector of None is empty and its data() may be null, so a null pointer with size 0 has to
  // be accepted. Null with a size of 4 is refused in the next test.
  for (const auto& c : cases)
    ASSERT_EQ(RegSetValueEx(k, c.name, 0, c.type, c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())), kOk);
  // Every read goes through the hive file.
  for (const auto& c : cases) {
    // Declared inside the loop so that each query starts with the full 64 bytes of room rather
    // than the previous value's length.
    std::uint32_t type = 0, size = 64;
    std::uint8_t data[64];
    ASSERT_EQ(RegQueryValueEx(k, c.name, nullptr, &type, data, &size), kOk);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + size), c.bytes);
  }
  RegCloseKey(k);
}

TEST(RegistryApi, MissingKeysAndBadArgumentsGiveTheirCodes) {
  test::TempRoot root;
  HKey k = 0;
  EXPECT_EQ(RegOpenKeyEx(kLocalMachine, u"SOFTWARE\\Nobody", 0, kKeyRead, &k), kFileNotFound);
  // The failed open leaves no usable handle behind.
  EXPECT_EQ(k, 0u);
  EXPECT_EQ(RegOpenKeyEx(kLocalMachine, u"SOFTWARE", 0, kKeyRead, nullptr), kInvalidParameter);
  // An unknown root handle is reported as such and not as a missing key, which would give
  // kFileNotFound.
  EXPECT_EQ(RegOpenKeyEx(0x1234, u"x", 0, kKeyRead, &k), kInvalidHandle);
  EXPECT_EQ(RegDeleteKey(kLocalMachine, u""), kAccessDenied) << "a root stays";
  ASSERT_EQ(RegCreateKeyEx(kLocalMachine, u"SOFTWARE\\A", 0, nullptr, 0, kKeyAllAccess, nullptr, &k, nullptr), kOk);
  EXPECT_EQ(RegSetValueEx(k, u"V", 0, kRegBinary, nullptr, 4), kInvalidParameter);
  std::uint32_t type = 0;
  std::uint8_t buf[4];
  // V does not exist because the write above was refused, and that is the answer given even though
  // a buffer comes without a size.
  EXPECT_EQ(RegQueryValueEx(k, u"V", nullptr, &type, buf, nullptr), kFileNotFound);
  RegCloseKey(k);
}

}  // namespace
}  // namespace zel::reg
