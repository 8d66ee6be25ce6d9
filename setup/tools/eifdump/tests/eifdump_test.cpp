// eifdump as a program on one script written in each of the walker's four
// encodings: the output is byte-equal across them and equals the golden
// written by hand from the walker's rules.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace {

using zel::test::ReadFile;
using zel::test::WriteFile;

std::string Dump(const std::filesystem::path& script, int* rc) {
  std::string out;
  *rc = zel::RunProcess({(zel::test::BinDir() / "eifdump").string(), script.string()}, &out,
                        std::chrono::seconds(30));
  return out;
}

std::string Utf16(const std::u16string& text, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(EifDump, FourEncodingsGiveTheGolden) {
  zel::test::TempRoot root;
  // The system's ANSI code page is Japanese, so the ANSI twin is CP932.
  constexpr std::u16string_view kNls = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, kNls), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kNls, u"ACP", zel::RegValue::String(u"932")),
            zel::RegResult::Ok);
  const auto data = zel::test::SourceDir() / "setup" / "tools" / "eifdump" / "tests" / "data";
  const std::string utf8 = ReadFile(data / "sample.eif");
  const std::string golden = ReadFile(data / "sample.golden");
  ASSERT_FALSE(utf8.empty());
  const std::u16string wide = zel::ToUtf16(utf8);
  std::string cp932;
  ASSERT_TRUE(zel::WideToAnsi(wide, 932, &cp932));
  ASSERT_NE(cp932, utf8);  // the Japanese model name differs in its bytes

  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"utf8.eif", "\xEF\xBB\xBF" + utf8},
      {"utf16le.eif", Utf16(wide, false)},
      {"utf16be.eif", Utf16(wide, true)},
      {"cp932.eif", cp932},
  };
  for (const Case& c : cases) {
    const auto path = root.path() / c.name;
    WriteFile(path, c.bytes);
    int rc = -1;
    const std::string out = Dump(path, &rc);
    EXPECT_EQ(rc, 0) << c.name;
    EXPECT_EQ(out, golden) << c.name;
  }
}

TEST(EifDump, UnreadableScriptFails) {
  zel::test::TempRoot root;
  const auto empty = root.path() / "empty.eif";
  WriteFile(empty, "");
  int rc = -1;
  EXPECT_EQ(Dump(empty, &rc), "");
  EXPECT_EQ(rc, 1);
  Dump(root.path() / "missing.eif", &rc);
  EXPECT_EQ(rc, 1);
}

}  // namespace
