// The conversion tables through the exports of the loaded StudioDriverUi64,
// over a driver ini file on disk.
#include <gtest/gtest.h>

#include <string>

#include "platform/module_loader.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

using KindFn = int (*)(int, int*, char16_t*, int, const char16_t*);
using CodeFn = int (*)(int, int*, const char16_t*);

// Calls the functions by their exported names, as a caller of the finished library would. Each
// gets the path of the ini file, so no printer or driver package is needed.
class ConvertTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = zel::LoadModule(zel::test::LibDir() / "libStudioDriverUi64.so");
    ASSERT_NE(module_, nullptr) << zel::LastModuleError();
    kind_ = zel::GetModuleFunction<KindFn>(module_, "ZELConvertPaperKind");
    source_ = zel::GetModuleFunction<CodeFn>(module_, "ZELConvertPaperSource");
    quality_ = zel::GetModuleFunction<CodeFn>(module_, "ZELConvertPrintQuality");
    ASSERT_TRUE(kind_ && source_ && quality_);
    ini_ = root_.path() / "QM8200.ini";
    // Mixes names in differing case, plain numbers, text that is neither, an empty value and a
    // negative key, so that each way to a code is taken at least once.
    zel::test::WriteFile(ini_,
                         "[ZELMediaConvertInfo]\n1=matte\n2=7\n3=abc\n4=Luster\n5=US_SemiMatte\n-3= -12x\n6=\n"
                         "[ZELPaperSourceConvertInfo]\n1=Upper4Trim\n2=Auto4Trim\n3=lowerborder\n4=9\n"
                         "[ZELQualityConvertInfo]\n1=HIGHQUALITY\n2=normal\n3=4\n");
    path_ = zel::ToUtf16(ini_.string());
  }
  void TearDown() override {
    // Google Test runs this even when SetUp has failed, so the handle may still be null.
    if (module_) zel::FreeModule(module_);
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::ModuleHandle module_ = nullptr;
  KindFn kind_ = nullptr;
  CodeFn source_ = nullptr, quality_ = nullptr;
  std::filesystem::path ini_;
  std::u16string path_;
};

// The tables differ in what a missing key gives: -1 for paper kinds, 127 for sources and 0 for
// qualities. An empty value counts as missing, so kind 6 gives -1, while the unknown text "abc"
// gives 0 and "-12x" gives -12.
TEST_F(ConvertTablesTest, SectionsGiveTheirCodes) {
  struct Case {
    char table;
    int number;
    int code;
  } const cases[] = {
      {'k', 1, 32},  {'k', 2, 7},   {'k', 3, 0},   {'k', 4, 16}, {'k', 5, 80}, {'k', -3, -12},
      {'k', 6, -1},  {'k', 99, -1}, {'s', 1, 0},   {'s', 2, 127}, {'s', 3, 1}, {'s', 4, 9},
      {'s', 99, 127}, {'q', 1, 2},  {'q', 2, 1},   {'q', 3, 4},  {'q', 99, 0},
  };
  for (const auto& c : cases) {
    // A value no table gives, so a call that leaves the code unset is noticed.
    int code = 12345;
    if (c.table == 'k') kind_(c.number, &code, nullptr, 0, path_.c_str());
    else if (c.table == 's') source_(c.number, &code, path_.c_str());
    else quality_(c.number, &code, path_.c_str());
    EXPECT_EQ(code, c.code) << c.table << c.number;
  }
}

// The capacity includes the closing zero, so 4 units hold "Lus". The code still comes from the
// whole text, or it would not be 16.
TEST_F(ConvertTablesTest, PaperKindTextIsCutToTheCapacity) {
  char16_t text[8] = u"xxxxxxx";
  int code = 0;
  kind_(4, &code, text, 4, path_.c_str());
  EXPECT_EQ(std::u16string(text), u"Lus");
  EXPECT_EQ(code, 16);
  // A missing key empties the text as well, so the "Lus" of the call before does not stay in the
  // buffer.
  kind_(99, &code, text, 8, path_.c_str());
  EXPECT_EQ(std::u16string(text), u"");
  const std::u16string missing = path_ + u".none";
  kind_(1, &code, text, 8, missing.c_str());
  EXPECT_EQ(code, -1) << "a missing file reads as a missing key";
}

}  // namespace

namespace {

// The driver data file shipped with the package maps the model's paper
// kinds (257 Glossy to 276 US_SemiMatte) to the print server's media codes.
TEST(ConvertTablesPackage, ShippedDataFileMapsThePaperKinds) {
  // Built before the module, so the library is unloaded before the root goes away.
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  zel::LoadedModule module(zel::test::LibDir() / "libStudioDriverUi64.so");
  auto kind = module.Function<KindFn>("ZELConvertPaperKind");
  ASSERT_NE(kind, nullptr);
  // This is the file in the source tree and not a test copy, so a change to its conversion section
  // that alters one of these codes fails here.
  const std::u16string ini = zel::ToUtf16(zel::test::SourceDir().string() + "/data/driver/QM8200.ini");
  const struct {
    int kind;
    int code;
  } cases[] = {{257, 0}, {260, 16}, {262, 32}, {264, 48}, {271, 64}, {276, 80}};
  for (const auto& c : cases) {
    // Differs from the expected codes and from the -1 of a missing key, which keeps the first
    // case, code 0, from passing by chance.
    int code = -9;
    kind(c.kind, &code, nullptr, 0, ini.c_str());
    EXPECT_EQ(code, c.code) << c.kind;
  }
}

}  // namespace
