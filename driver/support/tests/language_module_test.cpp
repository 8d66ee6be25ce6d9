// CNVLMW over the suite's own language module, loaded from beside a driver
// data file, its answers steered by the fixture file under the root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/support/language_module.h"
#include "platform/root.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
using namespace zel::drv;

// The tests run CNVLMW against a real shared library, copied next to the data file whose
// LMWModuleI entry names it. Fixture writes the file that decides the library's answers, and Calls
// reads the log of the entry points it was asked for, so a test can check both the result and the
// calls behind it.
class LanguageModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_ = root_.path() / "spool" / "drivers" / "x64" / "3";
    fs::create_directories(driver_);
    fs::copy_file(zel::test::LibDir() / "libLanguageModule64.so", driver_ / "NVLMW64.so");
    WriteDataFile("NVLMW64.so");
    fs::create_directories(root_.path() / "fixtures");
  }
  void WriteDataFile(const std::string& module) {
    zel::test::WriteFile(driver_ / "QM8200.ini",
                         "[User Mode Printer Driver Information]\nLMWModuleI=" + module + "\n");
  }
  void Fixture(const std::string& text) { zel::test::WriteFile(root_.path() / "fixtures" / "LanguageModule.ini", text); }
  // Splits the log at line feeds; a final line feed adds no empty entry, so "a\nb\n" gives two
  // lines. For a last line without one, end is npos and substr cuts the oversized count to what is
  // left.
  std::vector<std::string> Calls() {
    std::vector<std::string> lines;
    std::string all = zel::test::ReadFile(root_.path() / "fixtures" / "LanguageModule.log");
    std::size_t at = 0;
    while (at < all.size()) {
      const auto end = all.find('\n', at);
      lines.push_back(all.substr(at, end - at));
      at = end == std::string::npos ? all.size() : end + 1;
    }
    return lines;
  }
  std::u16string DataFile() { return zel::ToUtf16((driver_ / "QM8200.ini").string()); }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  fs::path driver_;
};

TEST_F(LanguageModuleTest, InitNeedsBothTexts) {
  CNVLMW lmw;
  EXPECT_EQ(lmw.Init(nullptr, u"x"), kEInvalidArg);
  EXPECT_EQ(lmw.Init(u"QM-8200", nullptr), kEInvalidArg);
  // The refused Init calls left no usable state behind, so Load has no data file to look in.
  EXPECT_EQ(lmw.Load(), kEFail) << "nothing to load without Init";
}

TEST_F(LanguageModuleTest, LoadsBesideTheDataFileAndInitialisesOnce) {
  // Both sections hold the key, so res_jp.so shows that the section of language 1041 is preferred
  // to the general one.
  Fixture("[Module]\nLanguage=1041\n[Library.1041]\nUIRESModuleI64=res_jp.so\n[Library]\nUIRESModuleI64=res_en.so\n");
  CNVLMW lmw;
  ASSERT_EQ(lmw.Init(u"QM-8200", DataFile().c_str()), kSOk);
  char16_t path[64];
  std::uint32_t size = 64;
  ASSERT_EQ(lmw.GetIniString(u"UIRESModuleI64", path, &size), kSOk);
  EXPECT_EQ(std::u16string(path), u"res_jp.so");
  ASSERT_EQ(lmw.GetIniString(u"UIRESModuleI64", path, &size), kSOk);
  const auto calls = Calls();
  // Two lookups give three calls: one initialisation and two path queries. The module stays
  // initialised, but the path is asked for again each time.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "LMWInitialize 1 language=-1 driver=QM-8200 ini=" + (driver_ / "QM8200.ini").string());
  EXPECT_EQ(calls[1], "LMWGetLibraryPath User Mode Printer Driver Information UIRESModuleI64");
  // A small buffer: S_FALSE with the size needed.
  size = 4;
  EXPECT_EQ(lmw.GetIniString(u"UIRESModuleI64", path, &size), kSFalse);
  // GetIniString counts in characters: the nine of res_jp.so and the terminating null make 10.
  EXPECT_EQ(size, 10u);
}

TEST_F(LanguageModuleTest, ModuleAnswersMapToResults) {
  struct Case {
    const char* code;
    HResult expected;
  };
  // Besides the listed failure codes, 0 and the positive 7 also map to kEFail, so a positive
  // answer alone does not mean success. Each row uses a new CNVLMW, which starts with its own
  // initialisation.
  for (const Case& c : {Case{"1", kSOk}, Case{"-6", kSFalse}, Case{"-4", kEInvalidArg}, Case{"-3", kEOutOfMemory},
                        Case{"-1", kEFail}, Case{"0", kEFail}, Case{"7", kEFail}}) {
    Fixture(std::string("[Fail]\nLMWGetInformation=") + c.code + "\n");
    CNVLMW lmw;
    ASSERT_EQ(lmw.Init(u"QM-8200", DataFile().c_str()), kSOk);
    const std::int32_t selector = 5;
    std::uint16_t language = 0;
    std::uint32_t size = 2;
    EXPECT_EQ(lmw.Query(1, &selector, 4, &language, &size), c.expected) << c.code;
  }
  EXPECT_EQ(CNVLMW::MapResult(-2), kEFail);
}

TEST_F(LanguageModuleTest, QueriesOfTheDriversKinds) {
  // The first argument of Query picks the kind of question: 1 takes a number from [Selector] or
  // the language, 3 a pair of key and value name, and 4 no input at all.
  Fixture("[Module]\nLanguage=1033\nWatermarkFile=NVWAT.DAT\n[Selector]\n7=1\n1=Text one\n"
          "[Stored]\nSOFTWARE\\NORVO\\Region|Code=dword:81\n");
  CNVLMW lmw;
  ASSERT_EQ(lmw.Init(u"QM-8200", DataFile().c_str()), kSOk);
  std::int32_t selector = 5;
  std::uint16_t language = 0;
  std::uint32_t size = 2;
  ASSERT_EQ(lmw.Query(1, &selector, 4, &language, &size), kSOk);
  EXPECT_EQ(language, 1033);
  selector = 7;
  std::uint32_t flag = 0;
  size = 4;
  ASSERT_EQ(lmw.Query(1, &selector, 4, &flag, &size), kSOk);
  EXPECT_EQ(flag, 1u);
  selector = 1;
  size = 0;
  EXPECT_EQ(lmw.Query(1, &selector, 4, nullptr, &size), kSFalse);
  // Query counts in bytes, unlike GetIniString: "Text one" has eight characters, and with the null
  // that is 9 times 2, or 18. A null buffer with size 0 asks for this size.
  EXPECT_EQ(size, 18u);
  LmwTextPair pair{u"SOFTWARE\\NORVO\\Region", u"Code"};
  std::uint32_t code = 0;
  size = 4;
  ASSERT_EQ(lmw.Query(3, &pair, sizeof pair, &code, &size), kSOk);
  EXPECT_EQ(code, 81u);
  char16_t name[32];
  size = sizeof name;
  ASSERT_EQ(lmw.Query(4, nullptr, 0, name, &size), kSOk);
  EXPECT_EQ(std::u16string(name), u"NVWAT.DAT");
  // The language set here wins over the 1033 of the fixture file in the next query.
  ASSERT_EQ(lmw.ChangeLanguage(1041), kSOk);
  selector = 5;
  size = 2;
  ASSERT_EQ(lmw.Query(1, &selector, 4, &language, &size), kSOk);
  EXPECT_EQ(language, 1041);
}

TEST_F(LanguageModuleTest, AnErrorValueFailsEveryOperation) {
  struct Case {
    const char* what;
    std::string module;
  };
  for (const Case& c : {Case{"Error", "Error"}, Case{"no such file", "absent.so"}}) {
    WriteDataFile(c.module);
    CNVLMW lmw;
    // Init succeeds even with a module that cannot be loaded, because the failure appears only
    // when an operation needs the module.
    ASSERT_EQ(lmw.Init(u"QM-8200", DataFile().c_str()), kSOk);
    char16_t buf[16];
    std::uint32_t size = 16;
    const std::int32_t selector = 5;
    EXPECT_EQ(lmw.Load(), kEFail) << c.what;
    EXPECT_EQ(lmw.GetIniString(u"HelpFile", buf, &size), kEFail) << c.what;
    EXPECT_EQ(lmw.Query(1, &selector, 4, buf, &size), kEFail) << c.what;
    EXPECT_EQ(lmw.SetValue(1041), kEFail) << c.what;
    EXPECT_EQ(lmw.ChangeLanguage(1041), kEFail) << c.what;
  }
  // A data file without the key behaves the same.
  zel::test::WriteFile(driver_ / "QM8200.ini", "[User Mode Printer Driver Information]\n");
  CNVLMW lmw;
  ASSERT_EQ(lmw.Init(u"QM-8200", DataFile().c_str()), kSOk);
  EXPECT_EQ(lmw.Load(), kEFail);
}

TEST_F(LanguageModuleTest, AFailedInitialisationFailsLaterQueries) {
  Fixture("[Fail]\nLMWInitialize=-3\n");
  CNVLMW lmw;
  ASSERT_EQ(lmw.Init(u"QM-8200", DataFile().c_str()), kSOk);
  EXPECT_EQ(lmw.Load(), kEOutOfMemory);
  const std::int32_t selector = 5;
  std::uint16_t language = 0;
  std::uint32_t size = 2;
  // The query reports the same out-of-memory result as Load, so the cause of the failed
  // initialisation is not reduced to kEFail.
  EXPECT_EQ(lmw.Query(1, &selector, 4, &language, &size), kEOutOfMemory);
  EXPECT_FALSE(lmw.Loaded());
}

TEST_F(LanguageModuleTest, SetValueStartsANewContextOnlyWhenTheOldOneEnds) {
  CNVLMW lmw;
  ASSERT_EQ(lmw.Init(u"QM-8200", DataFile().c_str()), kSOk);
  ASSERT_EQ(lmw.Load(), kSOk);
  const LmwContext first = lmw.Context();
  ASSERT_NE(first, 0u);
  ASSERT_EQ(lmw.SetValue(1041), kSOk);
  auto calls = Calls();
  ASSERT_GE(calls.size(), 3u);
  // The old context has to end before the new one begins, so the last two log lines must be in
  // this order.
  EXPECT_EQ(calls[calls.size() - 2], "LMWUnInitialize");
  // rfind with position 0 tests only the start of the line, which leaves the path at its end out
  // of the comparison.
  EXPECT_EQ(calls.back().rfind("LMWInitialize 1 language=1041 driver=QM-8200", 0), 0u) << calls.back();

  // An answer of 0 makes ending the context fail. SetValue then stops, keeps the old context and
  // does not initialise again, so the object remains bound to a context that still exists.
  Fixture("[Fail]\nLMWUnInitialize=0\n");
  const LmwContext kept = lmw.Context();
  EXPECT_EQ(lmw.SetValue(2057), kEFail);
  EXPECT_EQ(lmw.Context(), kept);
  calls = Calls();
  EXPECT_EQ(calls.back(), "LMWUnInitialize") << "no new initialisation";
  // Clears the forced failure before lmw goes out of scope.
  Fixture("");
}

}  // namespace
