// Installing, associating and removing colour profiles, read back from the
// colour directory, the registry and the queue's printer data.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/color/color_profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace zel::color {
namespace {

namespace fs = std::filesystem;

// ASSERT_TRUE in a void helper returns only from the helper, so when AddPrinter fails the test is
// marked failed but its later lines still run.
void Queue(const std::u16string& name) {
  spooler::PrinterInfo info;
  info.name = name;
  info.driver_name = u"NORVO QM-8200";
  info.port_name = u"/dev/null";
  info.attributes = spooler::kAttributeLocal;
  ASSERT_TRUE(spooler::AddPrinter(info));
}

// The queue's "ICMProfile" as a reader of its data file sees it.
std::vector<std::u16string> DeviceList(const std::u16string& queue) {
  spooler::PrinterHandle h = 0;
  EXPECT_TRUE(spooler::OpenPrinter(queue, &h));
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  std::vector<std::u16string> out;
  // A non-zero result leaves the list empty, which is how a queue without associations reads.
  if (spooler::GetPrinterData(h, u"ICMProfile", &type, &data) == 0) {
    // 7 is the registry's number for a multi-string, the type the next line decodes.
    EXPECT_EQ(type, 7u);
    // Data that does not decode becomes the single entry "?", so it cannot pass for an empty list.
    out = RegValue{RegType::MultiString, data}.AsMultiString().value_or(std::vector<std::u16string>{u"?"});
  }
  spooler::ClosePrinter(h);
  return out;
}

fs::path SourceProfile(const test::TempRoot& root, const std::string& name) {
  fs::path p = root.path() / "media" / name;
  // The content is filler of 132 bytes. These tests look at names, presence and registration, not
  // at what the file holds.
  test::WriteFile(p, std::string(128, 'p') + "acsp");
  return p;
}

TEST(ColorInstall, InstallCopiesAndRegisters) {
  test::TempRoot root;
  const fs::path src = SourceProfile(root, "QM8200 Glossy.icc");
  ASSERT_TRUE(InstallColorProfile(nullptr, src.u16string())) << ColorLastError();
  EXPECT_TRUE(fs::exists(ColorDirectory() / "QM8200 Glossy.icc"));
  RegValue v;
  // The lower-case name must find the value, while the list below must still give the name as it
  // was installed.
  ASSERT_EQ(RegGetValue(RegHive::LocalMachine, kRegisteredProfilesKey, u"qm8200 glossy.icc", &v), RegResult::Ok);
  EXPECT_EQ(RegisteredColorProfiles(), (std::vector<std::u16string>{u"QM8200 Glossy.icc"}));
  // A file name alone is one of the colour directory.
  EXPECT_TRUE(InstallColorProfile(u"", u"QM8200 Glossy.icc"));
  EXPECT_FALSE(InstallColorProfile(nullptr, (root.path() / "media/none.icc").u16string()));
  EXPECT_EQ(ColorLastError(), kColorErrorFileNotFound);
  // A null server and an empty one both mean this machine. The source file exists here, so the
  // refusal can only come from the server name.
  EXPECT_FALSE(InstallColorProfile(u"\\\\other", src.u16string()));
  EXPECT_EQ(ColorLastError(), kColorErrorServerUnavailable);
  // Names in other letter case reach the file as it was installed.
  ASSERT_TRUE(UninstallColorProfile(nullptr, u"qm8200 GLOSSY.icc", true));
  EXPECT_FALSE(fs::exists(ColorDirectory() / "QM8200 Glossy.icc"));
  EXPECT_TRUE(RegisteredColorProfiles().empty());
}

TEST(ColorInstall, AssociationsLiveInTheQueuesData) {
  test::TempRoot root;
  Queue(u"Studio");
  ASSERT_TRUE(InstallColorProfile(nullptr, SourceProfile(root, "A.icc").u16string()));
  ASSERT_TRUE(InstallColorProfile(nullptr, SourceProfile(root, "B.icc").u16string()));
  // Only installed profiles and real queues.
  EXPECT_FALSE(AssociateColorProfileWithDevice(nullptr, u"C.icc", u"Studio"));
  // Studio exists and C.icc was never installed, so the error must speak of the profile. The next
  // pair turns this round: A.icc is installed and the queue is unknown.
  EXPECT_EQ(ColorLastError(), kColorErrorFileNotFound);
  EXPECT_FALSE(AssociateColorProfileWithDevice(nullptr, u"A.icc", u"Nobody"));
  EXPECT_EQ(ColorLastError(), kColorErrorInvalidPrinterName);

  ASSERT_TRUE(AssociateColorProfileWithDevice(nullptr, u"A.icc", u"Studio"));
  // A full path into the colour directory is accepted too, and the check below shows that only the
  // file name is stored.
  ASSERT_TRUE(AssociateColorProfileWithDevice(nullptr, (ColorDirectory() / "B.icc").u16string(), u"Studio"));
  ASSERT_TRUE(AssociateColorProfileWithDevice(nullptr, u"a.icc", u"Studio"));  // once only
  EXPECT_EQ(DeviceList(u"Studio"), (std::vector<std::u16string>{u"A.icc", u"B.icc"}));
  std::vector<std::u16string> listed;
  ASSERT_TRUE(EnumDeviceColorProfiles(nullptr, u"Studio", &listed));
  // The enumeration must agree with the raw printer data, order included.
  EXPECT_EQ(listed, DeviceList(u"Studio"));

  // Deleting an associated profile is refused; unregistering alone is not.
  EXPECT_FALSE(UninstallColorProfile(nullptr, u"A.icc", true));
  EXPECT_EQ(ColorLastError(), kColorErrorAccessDenied);
  // A refused uninstall must leave the file where it was.
  EXPECT_TRUE(fs::exists(ColorDirectory() / "A.icc"));

  ASSERT_TRUE(DisassociateColorProfileFromDevice(nullptr, u"A.icc", u"Studio"));
  EXPECT_FALSE(DisassociateColorProfileFromDevice(nullptr, u"A.icc", u"Studio"));
  // A.icc is still installed at this point. The error means that it is no longer in the queue's
  // list.
  EXPECT_EQ(ColorLastError(), kColorErrorFileNotFound);
  EXPECT_EQ(DeviceList(u"Studio"), (std::vector<std::u16string>{u"B.icc"}));
  // The same call was refused above. It succeeds now because no queue holds A.icc any more.
  ASSERT_TRUE(UninstallColorProfile(nullptr, u"A.icc", true));
  EXPECT_FALSE(fs::exists(ColorDirectory() / "A.icc"));
  EXPECT_EQ(RegisteredColorProfiles(), (std::vector<std::u16string>{u"B.icc"}));
  EXPECT_FALSE(UninstallColorProfile(nullptr, u"A.icc", true));
  EXPECT_EQ(ColorLastError(), kColorErrorFileNotFound);

  // The last one out leaves no value behind.
  ASSERT_TRUE(DisassociateColorProfileFromDevice(nullptr, u"B.icc", u"Studio"));
  EXPECT_TRUE(DeviceList(u"Studio").empty());
  ASSERT_TRUE(UninstallColorProfile(nullptr, u"B.icc", false));
  EXPECT_TRUE(fs::exists(ColorDirectory() / "B.icc"));  // unregistered, kept
  EXPECT_TRUE(RegisteredColorProfiles().empty());
}

TEST(ColorInstall, NamesThatLeaveTheFolderAreRefused) {
  test::TempRoot root;
  // None of these ends in a usable file name: nothing at all, the parent folder, and a path with
  // nothing after its last separator.
  for (const char16_t* bad : {u"", u"..", u"dir/"}) {
    EXPECT_FALSE(InstallColorProfile(nullptr, bad));
    EXPECT_FALSE(UninstallColorProfile(nullptr, bad, true));
  }
}

}  // namespace
}  // namespace zel::color
