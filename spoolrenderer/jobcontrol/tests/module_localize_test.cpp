// Resource module paths in the driver's selected language.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/registry_api.h"
#include "platform/shared_file.h"
#include "platform/spooler.h"
#include "spoolrenderer/jobcontrol/job_context.h"
#include "spoolrenderer/jobcontrol/module_table.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::jc {
namespace {

namespace fs = std::filesystem;

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class LocalizedModules : public ::testing::Test {
 protected:
  void SetUp() override {
    ops_.module = LoadedModule(zel::test::LibDir() / "libRegistryAccess64.so");
    ASSERT_TRUE(ops_.module.Loaded());
    ops_.open_key = ops_.module.Function<DriverRegistryOps::OpenKeyFn>(4u);
    ops_.close_key = ops_.module.Function<DriverRegistryOps::CloseKeyFn>(7u);
    ops_.query_value = ops_.module.Function<DriverRegistryOps::QueryValueFn>(11u);
    ASSERT_TRUE(ops_.open_key && ops_.close_key && ops_.query_value);
    program_files_ = root_.path() / "Program Files";
    SetString(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", u"ProgramFilesDir", U16(program_files_.string()));
    spooler::DriverInfo driver;
    driver.name = u"QM-8200";
    driver.driver_path = U16((root_.path() / "drv" / "QM8200.so").string());
    driver.data_file = U16((root_.path() / "drv" / "QM8200.ini").string());
    driver.config_file = U16((root_.path() / "drv" / "Ui64.so").string());
    ASSERT_TRUE(spooler::AddPrinterDriver(driver));
    spooler::PrinterInfo printer;
    printer.name = u"Queue";
    printer.driver_name = u"QM-8200";
    printer.port_name = u"FILE:";
    ASSERT_TRUE(spooler::AddPrinter(printer));
    lang_folder_ = program_files_ / "NORVO" / "QM-8200" / "Lang" / "040c";
    fs::create_directories(lang_folder_);
    zel::test::WriteFile(lang_folder_ / "Stamp64.so", "localized");
  }
  static void SetString(const char16_t* path, const char16_t* name, const std::u16string& value) {
    reg::HKey key = 0;
    ASSERT_EQ(reg::RegCreateKeyEx(reg::kLocalMachine, path, 0, nullptr, 0, reg::kKeyAllAccess, nullptr, &key, nullptr),
              reg::kOk);
    reg::RegSetValueEx(key, name, 0, reg::kRegSz, reinterpret_cast<const std::uint8_t*>(value.c_str()),
                       static_cast<std::uint32_t>(2 * (value.size() + 1)));
    reg::RegCloseKey(key);
  }
  static void SetLanguages(std::uint32_t selected, std::uint32_t fallback, bool lang_id) {
    reg::RegDeleteKey(reg::kLocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200\\Lang\\LangID");
    reg::HKey key = 0;
    ASSERT_EQ(reg::RegCreateKeyEx(reg::kLocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200\\Lang", 0, nullptr, 0,
                                  reg::kKeyAllAccess, nullptr, &key, nullptr),
              reg::kOk);
    reg::RegSetValueEx(key, u"SelectLang", 0, reg::kRegDword, reinterpret_cast<const std::uint8_t*>(&selected), 4);
    reg::RegSetValueEx(key, u"DefaultLang", 0, reg::kRegDword, reinterpret_cast<const std::uint8_t*>(&fallback), 4);
    reg::RegCloseKey(key);
    if (lang_id) {
      ASSERT_EQ(reg::RegCreateKeyEx(reg::kLocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200\\Lang\\LangID", 0, nullptr,
                                    0, reg::kKeyAllAccess, nullptr, &key, nullptr),
                reg::kOk);
      reg::RegCloseKey(key);
    }
  }
  std::uintptr_t Printer() {
    spooler::PrinterHandle h = 0;
    EXPECT_TRUE(spooler::OpenPrinter(u"Queue", &h));
    return h;
  }
  // The path LocalizeModulePath leaves for C:\D\Stamp64.so.
  std::u16string Localized(const DriverRegistryOps* ops) {
    char16_t path[260] = {};
    const std::u16string given = u"C:\\D\\Stamp64.so";
    given.copy(path, given.size());
    LocalizeModulePath(path, ops, Printer());
    return path;
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  DriverRegistryOps ops_;
  fs::path program_files_, lang_folder_;
};

TEST_F(LocalizedModules, LanguageFolderAndValues) {
  SetLanguages(0x40c, 0x409, true);
  EXPECT_EQ(GetDriverLangValue(u"QM-8200", 2, &ops_), 0x40cu);
  EXPECT_EQ(GetDriverLangValue(u"QM-8200", 3, &ops_), 0x409u);
  EXPECT_EQ(GetDriverLangValue(u"QM-8200", 4, &ops_), 0u);
  EXPECT_EQ(GetDriverLangValue(u"Other", 2, &ops_), 0u);
  EXPECT_EQ(GetDriverLangValue(u"QM-8200", 2, nullptr), 0u);
  char16_t folder[260];
  ASSERT_TRUE(GetLanguageFolder(u"QM-8200", folder, &ops_));
  EXPECT_EQ(std::u16string(folder), U16(program_files_.string()) + u"\\NORVO\\QM-8200\\Lang\\040c\\");
  std::uintptr_t key = 0;
  EXPECT_EQ(OpenDriverLangKey(u"QM-8200", &key, true, nullptr), 13);
  EXPECT_EQ(OpenDriverLangKey(std::u16string(250, u'x').c_str(), &key, false, &ops_), 87);
  EXPECT_NE(OpenDriverLangKey(u"Other", &key, false, &ops_), 0);
  ASSERT_EQ(OpenDriverLangKey(u"QM-8200", &key, true, &ops_), 0);
  ops_.close_key(key);
  // Without a selected language there is no folder.
  SetLanguages(0, 0x409, true);
  EXPECT_FALSE(GetLanguageFolder(u"QM-8200", folder, &ops_));
  EXPECT_EQ(folder[0], 0);
}

TEST_F(LocalizedModules, PathInTheSelectedLanguage) {
  const std::u16string given = u"C:\\D\\Stamp64.so";
  const std::u16string localized = U16(program_files_.string()) + u"\\NORVO\\QM-8200\\Lang\\040c\\Stamp64.so";
  struct Case {
    const char* name;
    std::uint32_t selected, fallback;
    bool lang_id;
    bool file;
    bool localizes;
  };
  const Case cases[] = {
      {"languages differ", 0x40c, 0x409, true, true, true},
      {"the copy is missing", 0x40c, 0x409, true, false, false},
      {"both the same", 0x40c, 0x40c, true, true, false},
      {"no selected language", 0, 0x409, true, true, false},
      {"no default language", 0x40c, 0, true, true, false},
      {"no LangID key", 0x40c, 0x409, false, true, false},
  };
  for (const Case& c : cases) {
    SetLanguages(c.selected, c.fallback, c.lang_id);
    if (!c.file) fs::rename(lang_folder_ / "Stamp64.so", lang_folder_ / "Away.so");
    EXPECT_EQ(Localized(&ops_), c.localizes ? localized : given) << c.name;
    if (!c.file) fs::rename(lang_folder_ / "Away.so", lang_folder_ / "Stamp64.so");
  }
  // Held open by someone else; no registry operations.
  SetLanguages(0x40c, 0x409, true);
  {
    const auto held = SharedFile::Open(lang_folder_ / "Stamp64.so", false, FileShare::kRead);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(Localized(&ops_), given);
  }
  EXPECT_EQ(Localized(nullptr), given);
  // The printer handle is closed in every case.
  const auto printer = Printer();
  char16_t path[260] = u"C:\\D\\Stamp64.so";
  LocalizeModulePath(path, nullptr, printer);
  spooler::DriverInfo info;
  EXPECT_FALSE(spooler::GetPrinterDriver(printer, 2, &info));
}

}  // namespace
}  // namespace zel::jc
