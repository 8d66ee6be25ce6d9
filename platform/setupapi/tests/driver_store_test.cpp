// The driver store, OEM INFs, catalogs, device records and the global
// flags word, read back from the root's files and registry.
#include "platform/setupapi/driver_store.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace zel::setupapi {
namespace {

namespace fs = std::filesystem;

fs::path Package(const test::TempRoot& root, const std::string& folder_name = "Driver") {
  const fs::path folder = root.path() / "media" / folder_name;
  fs::create_directories(folder);
  fs::copy_file((zel::test::SourceDir() / ZEL_SETUP_DATA).string() + "/QM8200/QM8200.inf", folder / "QM8200.inf");
  // Each file holds its own name as content, so no two share a digest and a mix-up between them
  // would show.
  for (const char* f : {"QM8200.cat", "libStudioDriverUi64.so", "QM8200.ini", "NVAUDF64.so", "NVLMW64.so",
                        "NVPRVUI64.so", "DriverUiText64.res", "DriverUiArt64.res", "QmRaster64.so",
                        "libOrderFiles64.so", "libSpoolRenderer64.so", "QM8200Presets.txt"})
    test::WriteFile(folder / f, f);
  return folder / "QM8200.inf";
}

TEST(DriverStore, PublishLeavesTheOemInfItsPnfCatalogAndStoreFolder) {
  test::TempRoot root;
  const fs::path inf = Package(root);
  PublishedPackage p;
  // Starts as the opposite of the expected answer, so the check below proves that the call wrote
  // it.
  bool existed = true;
  ASSERT_EQ(PublishPackage(inf, &p, &existed), 0u);
  EXPECT_FALSE(existed);
  EXPECT_EQ(p.oem_inf, root.path() / "Windows/inf/oem0.inf");
  EXPECT_EQ(test::ReadFile(p.oem_inf), test::ReadFile(inf));
  EXPECT_EQ(ProfileGet(root.path() / "Windows/inf/oem0.PNF", u"PNF", u"OriginalInf").value_or(u""), u"QM8200.inf");
  const std::string digest = Sha1Hex(inf);
  ASSERT_EQ(digest.size(), 40u);
  // The folder is the lower-cased INF name, an underscore and the first 16 of the 40 hex digits of
  // the INF's own digest. A changed INF therefore gets a folder of its own even under the same
  // file name.
  EXPECT_EQ(p.store_folder,
            root.path() / "Windows/System32/DriverStore/FileRepository" / ("qm8200.inf_" + digest.substr(0, 16)));
  EXPECT_TRUE(fs::exists(p.store_folder / "QmRaster64.so"));
  EXPECT_TRUE(fs::exists(p.store_folder / "QM8200.cat"));
  EXPECT_EQ(OemInfStoreFolder(p.oem_inf), p.store_folder);
  // The catalog lists every file by its digest.
  const fs::path cat = root.path() / "Windows/System32/CatRoot/oem0.cat";
  // A catalog line is digest, space, name, newline. Matching the newline too keeps a longer name
  // that merely starts alike from passing.
  EXPECT_NE(test::ReadFile(cat).find(Sha1Hex(p.store_folder / "QM8200.ini") + " QM8200.ini\n"), std::string::npos);
  // The INF's digest leads back to the catalog as well.
  EXPECT_EQ(FindCatalogByHash(digest), cat);

  // The same bytes again: the same package.
  PublishedPackage again;
  ASSERT_EQ(PublishPackage(inf, &again, &existed), 0u);
  EXPECT_TRUE(existed);
  EXPECT_EQ(again.oem_inf, p.oem_inf);
  // Other bytes: a package of its own.
  const fs::path other = Package(root, "Other");
  // The added line is an INF comment and the file name stays QM8200.inf, so only the bytes can
  // tell the two packages apart.
  test::WriteFile(other, test::ReadFile(other) + "; changed\n");
  PublishedPackage second;
  ASSERT_EQ(PublishPackage(other, &second, &existed), 0u);
  EXPECT_EQ(second.oem_inf.filename(), "oem1.inf");
  EXPECT_EQ(PublishedPackages().size(), 2u);

  // Uninstalling removes the INF, its PNF, the catalog and the store folder together, and leaves
  // the second package alone.
  ASSERT_TRUE(SetupUninstallOEMInfW(u"oem0.inf", kSuoiForceDelete));
  for (const fs::path& gone : {p.oem_inf, PnfOf(p.oem_inf), cat, p.store_folder})
    EXPECT_FALSE(fs::exists(gone)) << gone;
  EXPECT_TRUE(fs::exists(second.store_folder));
  // The name is gone by now, so a repeat fails with 2 and does not pass as done.
  EXPECT_FALSE(SetupUninstallOEMInfW(u"oem0.inf", 0));
  EXPECT_EQ(SetupLastError(), 2u);
  // Only the bare name of a published INF is taken. oem1.inf does exist here, so the first entry
  // is refused for its path and not for a missing file; the check below confirms that the file
  // survived.
  for (const char16_t* bad : {u"../inf/oem1.inf", u"", u"QM8200.inf"}) EXPECT_FALSE(SetupUninstallOEMInfW(bad, 0));
  EXPECT_TRUE(fs::exists(second.oem_inf));
}

// The published digests of these contents; a file of a million bytes is
// read in several blocks.
TEST(DriverStore, FileDigestsAreThoseOfTheWholeFile) {
  test::TempRoot root;
  const struct {
    std::string bytes;
    const char* sha1;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  // The cases share one file, each replacing the content of the last.
  for (const auto& c : cases) {
    const fs::path file = root.path() / "digest.bin";
    test::WriteFile(file, c.bytes);
    // Prints the length on failure, since the content may be a million characters.
    EXPECT_EQ(Sha1Hex(file), c.sha1) << c.bytes.size();
  }
  // Nothing for what is no readable file.
  EXPECT_EQ(Sha1Hex(root.path() / "absent.bin"), "");
  // Linux lets a folder be opened for reading and fails only at the read, so this takes another
  // path than the absent file above.
  fs::create_directories(root.path() / "folder.bin");
  EXPECT_EQ(Sha1Hex(root.path() / "folder.bin"), "");
}

TEST(DriverStore, AMissingFileOfThePackagePublishesNothing) {
  test::TempRoot root;
  const fs::path inf = Package(root);
  fs::remove(inf.parent_path() / "NVLMW64.so");
  // Both results may be null when only the code matters.
  EXPECT_EQ(PublishPackage(inf, nullptr, nullptr), 2u);
  EXPECT_TRUE(PublishedPackages().empty());
  EXPECT_FALSE(fs::exists(root.path() / "Windows/inf/oem0.inf"));
  // A missing INF gives 13, while a missing file that the INF names gives 2.
  EXPECT_EQ(PublishPackage(root.path() / "none.inf", nullptr, nullptr), 13u);
}

// A copy into the store that fails midway (here a folder in the way of one
// file) publishes nothing: a reader finds no OEM INF and no package. Once
// the way is clear the package is published whole, each store file the
// medium's bytes and listed by its digest, whether or not the copies are
// forced to disk.
TEST(DriverStore, ACopyFailingMidwayPublishesNothingAndARetryPublishesTheWholePackage) {
  for (const char* setting : {"", "[Disk]\r\nFlushCopies=0\r\n", "[Disk]\r\nFlushCopies=1\r\n"}) {
    SCOPED_TRACE(setting);
    test::TempRoot root;
    if (*setting) test::WriteFile(DriverCopySettingsFile(), setting);
    // Without a settings file the copies are flushed; only an explicit 0 turns that off.
    EXPECT_EQ(DriverCopiesFlushed(), std::string(setting).find("=0") == std::string::npos);
    const fs::path inf = Package(root);
    // The folder name follows from the INF alone, so it is known before publishing and the
    // obstacle can be planted there.
    const fs::path store = DriverStoreFolder() / ToUtf8(StoreFolderName(inf));
    // The inner folder makes the obstacle non-empty, so a plain remove cannot clear it.
    fs::create_directories(store / "NVLMW64.so" / "in the way");
    EXPECT_EQ(PublishPackage(inf, nullptr, nullptr), 5u);
    EXPECT_TRUE(PublishedPackages().empty());
    EXPECT_FALSE(FindPublished(inf).has_value());
    EXPECT_FALSE(fs::exists(root.path() / "Windows/inf/oem0.inf"));
    EXPECT_FALSE(fs::exists(root.path() / "Windows/System32/CatRoot/oem0.cat"));

    // Only the obstacle goes. Whatever else the failed attempt left in the store stays, and the
    // retry has to cope with it.
    fs::remove_all(store / "NVLMW64.so");
    PublishedPackage p;
    bool existed = true;
    ASSERT_EQ(PublishPackage(inf, &p, &existed), 0u);
    // A failed attempt does not count as an earlier publication.
    EXPECT_FALSE(existed);
    ASSERT_EQ(PublishedPackages().size(), 1u);
    EXPECT_EQ(PublishedPackages()[0].store_folder, store);
    const std::string catalog = test::ReadFile(CatalogOf(p.oem_inf));
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(inf.parent_path())) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(test::ReadFile(store / name), test::ReadFile(e.path())) << name;
      EXPECT_NE(catalog.find(Sha1Hex(e.path()) + " " + name + "\n"), std::string::npos) << name;
      ++files;
    }
    std::size_t stored = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(store)) ++stored;
    // Every file of the medium was found in the store above, so equal counts mean that nothing
    // extra, such as a partial copy, was left there.
    EXPECT_EQ(stored, files);
  }
}

TEST(DriverStore, DevicesFlagsAndIds) {
  test::TempRoot root;
  ASSERT_TRUE(AddDevice({u"USBPRINT\\NorvoQM-8200B3D6\\7&1A2B&0&USB001", {u"USBPRINT\\NorvoQM-8200B3D6", u"NorvoQM-8200B3D6"},
                         0, true, u"USB001"}));
  ASSERT_TRUE(AddDevice({u"USBPRINT\\NorvoQM-8200B3D6\\7&1A2B&0&USB002", {u"USBPRINT\\NorvoQM-8200B3D6"}, 0, false, u""}));
  auto devices = EnumDevices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].port_name, u"USB001");
  EXPECT_TRUE(devices[0].present);
  EXPECT_EQ(devices[0].hardware_ids.size(), 2u);
  EXPECT_EQ(CM_Get_DevNode_Status(devices[0].instance_id), kCrSuccess);
  // A recorded device that is not present gets the same answer as one never recorded.
  EXPECT_EQ(CM_Get_DevNode_Status(devices[1].instance_id), kCrNoSuchDevnode);
  EXPECT_EQ(CM_Get_DevNode_Status(u"USB\\NONE\\1"), kCrNoSuchDevnode);
  // Flags can be set on a device that is not present. They land in its registry key under
  // kEnumKey, whereas an unknown instance is refused.
  ASSERT_TRUE(SetDeviceConfigFlags(devices[1].instance_id, kConfigFlagReinstall));
  RegValue v;
  ASSERT_EQ(RegGetValue(RegHive::LocalMachine, std::u16string(kEnumKey) + u"\\" + devices[1].instance_id, u"ConfigFlags", &v),
            RegResult::Ok);
  EXPECT_EQ(v.AsDWord().value_or(0), kConfigFlagReinstall);
  EXPECT_FALSE(SetDeviceConfigFlags(u"USB\\NONE\\1", 1));

  EXPECT_EQ(pSetupGetGlobalFlags(), 0u);
  pSetupSetGlobalFlags(0x4000);
  EXPECT_EQ(pSetupGetGlobalFlags(), 0x4000u);
  // The cut falls after the last backslash, slash or colon. A hyphen does not separate, and a name
  // without a separator comes back whole.
  EXPECT_EQ(LastComponent(u"USBPRINT\\NorvoQM-8200B3D6"), u"NorvoQM-8200B3D6");
  EXPECT_EQ(LastComponent(u"LPTENUM/AB-12-C"), u"AB-12-C");
  EXPECT_EQ(LastComponent(u"WSD:X"), u"X");
  EXPECT_EQ(LastComponent(u"plain"), u"plain");
}

}  // namespace
}  // namespace zel::setupapi
