// An application read back from the registry and removed on a private
// root: its removal program runs, its files go unless another application
// lists them, a colour profile goes only with switch RCP, and its records
// are deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/color/color_profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/install/application.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/registry/registry_if.h"
#include "setup/driverwizard/remove/application_removal.h"
#include "setup/driverwizard/spooler/printer_func.h"
#include "setup/driverwizard/spooler/spool_mgr.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;
using zel::test::ReadFile;
using zel::test::WriteFile;

// Drives a removal through the registry and a temporary root instead of mocks. Each uninstall test
// first writes records with CRegistryIF, then builds CApplication objects that read them back by
// key name, puts these into the options' lists and calls Uninstall, which takes no arguments and
// so finds the other applications and printers through the shared options. The outcome is checked
// on disk, in the registry and in the options' list of removed files. The last two tests leave
// files alone and set flag words by hand to check which applications a removal takes or offers.
std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

// The parameter is whether switch RCP is given, so the same records and files go through Uninstall
// twice and differ in that one bit.
class ApplicationUninstall : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    options_.switch_flags = kSwR | (GetParam() ? kSwRcp : 0);
    options_.uninstall_key = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NORVO QM-8200 Driver";
    color_ = zel::color::ColorDirectory();
    fs::create_directories(color_);
    options_.color_folder = U(color_);
    folder_ = root_.path() / "Program Files" / "NORVO" / "QM-8200 Tool";
    fs::create_directories(folder_);
    WriteFile(folder_ / "tool.dat", "tool");
    WriteFile(folder_ / "shared.dat", "shared");
    // The bytes are those of README.md under an .icc name, so the set-up relies on
    // InstallColorProfile to take a file without judging its contents.
    WriteFile(root_.path() / "QM8200_Test.icc", ReadFile(fs::path(zel::test::SourceDir()) / "README.md"));
    ASSERT_TRUE(zel::color::InstallColorProfile(nullptr, U(root_.path() / "QM8200_Test.icc")));
    CRegistryIF reg(&options_, nullptr);
    AppRegInfo tool;
    tool.key_name = u"QM-8200 Tool";
    tool.caption = u"QM-8200 Tool";
    tool.path = U(folder_);
    // Three files with three fates: tool.dat goes, shared.dat stays because another application
    // lists it, and the profile depends on the parameter.
    tool.installed_files = {U(folder_ / "tool.dat"), U(folder_ / "shared.dat"), U(color_ / "QM8200_Test.icc")};
    // Its removal program, with options in single quotes.
    tool.uninstall_string = u"/usr/bin/touch,'" + U(root_.path() / "removal ran") + u"'";
    reg.EntryApplication(tool, options_.uninstall_key);
  }
  // Declared first, so the root is set up before the options and torn down after them.
  zel::test::TempRoot root_;
  CSetupOptions options_;
  fs::path color_, folder_;
};

TEST_P(ApplicationUninstall, RemovesWhatIsItsOwnAlone) {
  // Built from the key name alone: the three files asserted below can come from nowhere but the
  // record SetUp wrote.
  auto tool = std::make_shared<CApplication>(&options_, nullptr, nullptr, nullptr, u"QM-8200 Tool", 0, 0,
                                             kAppInstalled);
  ASSERT_TRUE(tool->installed_files);
  ASSERT_EQ(tool->installed_files->GetSize(), 3u);
  // Another application lists the shared file.
  auto other = std::make_shared<CApplication>(&options_, nullptr, nullptr, nullptr, u"QM-8200 Other", 1, 0,
                                              kAppInstalled);
  // SetUp recorded nothing for QM-8200 Other, so its claim on the shared file is entered by hand.
  AddStringTo(U(folder_ / "shared.dat"), &other->installed_files);
  // Must be set before Uninstall: this list is the one link from the tool to the other
  // application's files.
  options_.applications = {tool, other};

  EXPECT_EQ(tool->Uninstall(), 0);
  // The marker's name holds a space, so it exists only if the quoted option reached touch as one
  // argument. Split at the space, touch would have made "removal" and "ran" as two files.
  EXPECT_TRUE(fs::exists(root_.path() / "removal ran"));
  EXPECT_FALSE(fs::exists(folder_ / "tool.dat"));
  EXPECT_TRUE(fs::exists(folder_ / "shared.dat"));
  // With RCP the parameter is true and the profile must be gone; without it the profile must still
  // be there.
  EXPECT_EQ(fs::exists(color_ / "QM8200_Test.icc"), !GetParam());
  EXPECT_TRUE(options_.removed_files.FindString(U(folder_ / "tool.dat"), true));
  EXPECT_TRUE(tool->flags & kAppRemovedNow);
  // A fresh reader asks the registry itself, not the state the application object still holds.
  CRegistryIF reg(&options_, nullptr);
  AppRegInfo info;
  EXPECT_FALSE(reg.GetApplicationInfo(options_.company, u"QM-8200 Tool", &info));
}

// What the installation recorded under the application's key name goes
// with it: the recorded files (those to delete), the recorded settings key,
// and its name in the queue's link values and the driver's record.
TEST(ApplicationRemovalRecords, FilesSettingsAndLinksGo) {
  zel::test::TempRoot root;
  CSetupOptions options;
  options.switch_flags = kSwR;
  options.uninstall_key = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NORVO QM-8200 Driver";
  const fs::path data = root.path() / "ProgramData" / "NORVO" / "QM-8200 Tool";
  fs::create_directories(data);
  for (const char* name : {"a.log", "b.log", "keep.cfg", "tool.dat"}) WriteFile(data / name, name);
  CRegistryIF reg(&options, nullptr);
  AppRegInfo tool;
  tool.key_name = u"QM-8200 Tool";
  tool.caption = u"QM-8200 Tool";
  // No uninstall_string is set, so Uninstall must also return 0 when there is no removal program
  // to run.
  tool.installed_files = {U(data / "tool.dat")};
  reg.EntryApplication(tool, options.uninstall_key);
  // A record names a folder and a pattern: "*.log" must take a.log and b.log, though neither is in
  // installed_files.
  UninstallFileRecord logs{kUninstFileDelete, U(data), u"*.log", u""};
  UninstallFileRecord keep{kUninstFileKeep, U(data), u"keep.cfg", u""};
  reg.EntryUninstallFiles({logs, keep}, u"QM-8200 Tool", options.uninstall_key, true);
  // The extra Recent level gives the settings key a child, so the removal has to delete a whole
  // tree; deleting a single key would not do.
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, u"Software\\NORVO\\QM-8200 Tool\\Recent"), zel::RegResult::Ok);
  UninstallSettingRecord setting;
  // The predefined Windows value of HKEY_CURRENT_USER, the hive in which the key was just created.
  setting.root = 0x80000001u;
  setting.name = u"QM-8200 Tool";
  setting.subkey = u"Software\\NORVO\\QM-8200 Tool";
  reg.EntryUninstallSettings({setting}, u"QM-8200 Tool", options.uninstall_key, true);

  // A queue of the driver whose link value and driver record name the
  // application beside another one.
  namespace sp = zel::spooler;
  DriverInfo d;
  d.name = u"NORVO QM-8200";
  // One path serves as driver, data and configuration file. The test puts no file there, since the
  // driver is needed for its record alone.
  d.driver_path = d.data_file = d.config_file = (sp::PrinterDriverDirectory() / "3" / "none.so").u16string();
  ASSERT_TRUE(sp::AddPrinterDriver(d));
  PrinterInfo q;
  q.name = u"QM-8200 Photos";
  q.driver_name = d.name;
  q.port_name = u"/dev/null";
  q.attributes = sp::kAttributeLocal;
  ASSERT_TRUE(sp::AddPrinter(q));
  CPrinterFunc func(nullptr, &options);
  // The value is one text of quoted names parted by commas; the removal has to cut its own name
  // out and leave the rest readable.
  ASSERT_EQ(func.SetPrinterExtraData(q.name, {u"LinkedAppName", 1, ValueOfText(u"\"QM-8200 Tool\",\"OrderTool\"")}), 1);
  reg.EntryLinkedApp(u"QM-8200 Tool", d.name, options.uninstall_key);
  reg.EntryLinkedApp(u"OrderTool", d.name, options.uninstall_key);

  auto app = std::make_shared<CApplication>(&options, nullptr, nullptr, nullptr, u"QM-8200 Tool", 0, 0, kAppInstalled);
  options.applications = {app};
  options.printers = {std::make_shared<CPrinter>(&options, nullptr, nullptr, nullptr, d.name, 0, kPrnMaker | kPrnPresent,
                                                 0, nullptr, q.name, u"")};
  // The test sets none of these links itself. They must come from the constructors reading the
  // queue value and the driver record, and without them the checks after Uninstall would prove
  // nothing about unlinking.
  ASSERT_TRUE(options.printers[0]->queue_apps);
  ASSERT_TRUE(app->flags & kAppLinkedQueue);
  ASSERT_TRUE(app->flags & kAppLinkedDriver);

  EXPECT_EQ(app->Uninstall(), 0);
  EXPECT_FALSE(fs::exists(data / "a.log"));
  EXPECT_FALSE(fs::exists(data / "b.log"));
  EXPECT_TRUE(fs::exists(data / "keep.cfg"));
  // Each path is followed by a line end, so a search for "a.log\n" matches the end of an entry
  // whatever folder and separators come before it.
  std::string removed;
  for (std::size_t i = 0; i < options.removed_files.GetSize(); ++i)
    removed += zel::ToUtf8(options.removed_files.StringAt(i)) + "\n";
  EXPECT_NE(removed.find("a.log\n"), std::string::npos) << removed;
  EXPECT_NE(removed.find("b.log\n"), std::string::npos) << removed;
  EXPECT_EQ(removed.find("keep.cfg"), std::string::npos) << removed;
  EXPECT_FALSE(zel::RegKeyExists(zel::RegHive::CurrentUser, u"Software\\NORVO\\QM-8200 Tool"));
  CPtrArrayEx linked;
  func.GetLinkedAppName(q.name, &linked, u"LinkedAppName");
  // From "QM-8200 Tool","OrderTool" one name is left, so the value is rewritten and not dropped as
  // a whole.
  ASSERT_EQ(linked.GetSize(), 1u);
  EXPECT_EQ(linked.StringAt(0), u"OrderTool");
  std::vector<std::u16string> drivers;
  reg.GetLinkedApp(d.name, options.uninstall_key, &drivers);
  EXPECT_EQ(drivers, std::vector<std::u16string>{u"OrderTool"});
  EXPECT_FALSE(zel::RegKeyExists(zel::RegHive::LocalMachine, options.uninstall_key + u"\\Applications\\QM-8200 Tool"));
}

// Which applications the end of a removal takes: checked ones no printer
// took, the user's own choices, and every one not exempt when all the
// company's printers are selected.
TEST(ApplicationRemovals, ByTheirFlagsAndTheSelection) {
  // A row gives the application's whole flag word, whether both printers are selected, and the
  // expected result. Rows two and three show the order of the rules: a checked application linked
  // to a queue is left alone, but a link to a driver yields to kAppUserChoice.
  struct Case {
    const char* name;
    std::uint16_t flags;
    bool all_selected;
    bool removed;
  } cases[] = {
      {"checked, of no printer", kAppInstalled | kAppChecked, false, true},
      {"checked, of a queue", kAppInstalled | kAppChecked | kAppLinkedQueue, false, false},
      {"checked, of a driver, the user's choice", kAppInstalled | kAppChecked | kAppLinkedDriver | kAppUserChoice, false,
       true},
      {"of a queue, all printers selected", kAppInstalled | kAppLinkedQueue, true, true},
      {"exempt, all printers selected", kAppInstalled | kAppExempt, true, false},
      {"not checked, some printers left", kAppInstalled, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new root for each row keeps the records of one from reaching the next.
    zel::test::TempRoot root;
    CSetupOptions options;
    options.switch_flags = kSwR;
    auto app = std::make_shared<CApplication>(&options, nullptr, nullptr, nullptr, u"QM-8200 Tool", 0, 0, kAppInstalled);
    // Assigned after construction, so that the row's bits replace whatever the constructor worked
    // out.
    app->flags = c.flags;
    options.applications = {app};
    // Two printers, the first always selected. With all_selected false the second gets 0, which
    // leaves one of two selected and must not count as all.
    for (std::uint32_t selected : {kPrnSelected, c.all_selected ? kPrnSelected : 0u}) {
      auto p = std::make_shared<CPrinter>(&options, nullptr, nullptr, nullptr, u"NORVO QM-8200", 0, kPrnMaker | kPrnDriverOnly,
                                          0, nullptr, u"", u"");
      // Added to the flags, so the bits given to the constructor stay.
      p->flags |= selected;
      options.printers.push_back(p);
    }
    ApplyApplicationRemovals(&options);
    EXPECT_EQ((app->flags & kAppRemovedNow) != 0, c.removed);
  }
}

// The installed applications a removal offers: those the printers name are
// checked; the others are offered unless exempt, or, in choice mode, never
// offered for removal.
TEST(ApplicationRemovals, TheOfferOfInstalledApplications) {
  zel::test::TempRoot root;
  CSetupOptions options;
  options.switch_flags = kSwR;
  // The returned pointer and the one in the options share one object, so flags the test changes
  // later are what the next offer sees.
  auto make = [&](const char16_t* name, std::uint16_t flags) {
    auto a = std::make_shared<CApplication>(&options, nullptr, nullptr, nullptr, name, 0, 0, kAppInstalled);
    a->flags = flags;
    options.applications.push_back(a);
    return a;
  };
  auto linked = make(u"Linked", kAppInstalled | kAppLinkedDriver);
  auto hidden = make(u"Hidden", kAppInstalled | kAppNeverRemove);
  auto exempt = make(u"Exempt", kAppInstalled | kAppExempt);
  auto p = std::make_shared<CPrinter>(&options, nullptr, nullptr, nullptr, u"NORVO QM-8200", 0, kPrnMaker | kPrnDriverOnly, 0,
                                      nullptr, u"", u"");
  // The application is matched by name: this text has to equal the name given to make above.
  AddStringTo(u"Linked", &p->driver_apps);
  options.printers = {p};
  EXPECT_TRUE(OfferInstalledApplications(&options));
  // The mask leaves the other bits out of the comparison, so the offer may change them; the exempt
  // application below must keep its whole flag word.
  EXPECT_EQ(linked->flags & (kAppChecked | kAppInstalled), kAppChecked | kAppInstalled);
  EXPECT_EQ(hidden->flags & kAppNeverRemove, 0);
  EXPECT_EQ(exempt->flags, kAppInstalled | kAppExempt);
  // In choice mode an application never offered for removal stays so; the
  // last driver application looked up is missing, so the offer tells that.
  hidden->flags = kAppInstalled | kAppNeverRemove;
  AddStringTo(u"Missing", &p->driver_apps);
  options.switch_flags = kSwR | kSwApd | kSwPValues;
  EXPECT_FALSE(OfferInstalledApplications(&options));
  EXPECT_TRUE(hidden->flags & kAppNeverRemove);
}

// The generator turns the parameter into the last part of the test's name, as in
// Rcp/ApplicationUninstall.RemovesWhatIsItsOwnAlone/with. GoogleTest needs these names to be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Rcp, ApplicationUninstall, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "with" : "without"; });

}  // namespace
}  // namespace driverwizard
