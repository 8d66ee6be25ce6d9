// The package and device decisions on a private root: OEM and inbox INFs in
// the INF folder, drivers and queues in the spooler, device records.
#include "setup/driverwizard/spooler/device_mgr.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/setupapi/driver_store.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/spooler/printer_func.h"
#include "setup/driverwizard/spooler/spool_mgr.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;
namespace sa = zel::setupapi;
namespace sp = zel::spooler;

constexpr char16_t kModel[] = u"NORVO QM-8200";

std::string Inf(const std::string& description, const std::string& hwid, const std::string& tail = "") {
  return "[Version]\nClass=Printer\nProvider=NORVO\nDriverVer=10/01/2026,1.0.0.0\n[Manufacturer]\nNORVO=N,NTamd64\n"
         "[N.NTamd64]\n\"" + description + "\" = I, " + hwid + "\n[I]\nDriverFile=a.so\nDataFile=a.ini\nConfigFile=a.so\n" + tail;
}

class DeviceMgrTest : public ::testing::Test {
 public:  // the table's set-ups use the helpers
  void SetUp() override { WritePackage(root_.path()); }
  void WritePackage(const fs::path& root) {
    package_ = root / "media" / "QM8200.inf";
    zel::test::WriteFile(package_, Inf("NORVO QM-8200", "USBPRINT\\NorvoQM-8200B3D6, NorvoQM-8200B3D6"));
    fs::create_directories(sa::InfFolder());
  }
  void Oem(int n, const std::string& text) { zel::test::WriteFile(sa::InfFolder() / ("oem" + std::to_string(n) + ".inf"), text); }
  void Driver(const std::u16string& name) {
    sp::DriverInfo d;
    d.name = name;
    d.driver_path = d.data_file = d.config_file = u"/drivers/none.so";
    ASSERT_TRUE(sp::AddPrinterDriver(d));
  }
  void Queue(const std::u16string& name, const std::u16string& driver) {
    sp::PrinterInfo p;
    p.name = name;
    p.driver_name = driver;
    p.port_name = u"/dev/null";
    ASSERT_TRUE(sp::AddPrinter(p));
  }
  std::u16string Package() const { return package_.u16string(); }

  zel::test::TempRoot root_;
  fs::path package_;
};

TEST_F(DeviceMgrTest, QueryPreuninstallStateTable) {
  struct Case {
    const char* name;
    std::function<void(DeviceMgrTest*)> setup;
    std::uint32_t flags;
    const char16_t* model;
    std::uint32_t state;
    std::u16string other_driver;
  } cases[] = {
      {"nothing present", [](DeviceMgrTest*) {}, 0x10001, nullptr, 0, u""},
      {"forced, identical OEM INF",
       [](DeviceMgrTest* t) { t->Oem(3, zel::test::ReadFile(t->package_)); }, 0x30001, nullptr, 80, u""},
      {"identical OEM INF", [](DeviceMgrTest* t) { t->Oem(3, zel::test::ReadFile(t->package_)); }, 0x10001, nullptr, 0,
       u""},
      {"different OEM INF",
       [](DeviceMgrTest* t) { t->Oem(3, Inf("NORVO QM-8200", "USBPRINT\\NorvoQM-8200B3D6", "; older\n")); }, 0x10001,
       nullptr, 80, u""},
      {"installed driver", [](DeviceMgrTest* t) { t->Driver(kModel); }, 0x10001, nullptr, 1795, u""},
      {"a queue of the driver",
       [](DeviceMgrTest* t) {
         t->Driver(kModel);
         t->Queue(u"Photos", kModel);
       },
       0x10001, nullptr, 1802, u""},
      {"inbox driver of the model installed",
       [](DeviceMgrTest* t) {
         zel::test::WriteFile(sa::InfFolder() / "prnno001.inf", Inf("Norvo QM-8200 Class Driver", "USBPRINT\\NorvoQM-8200B3D6"));
         t->Driver(u"Norvo QM-8200 Class Driver");
       },
       0x10001, nullptr, 1795, u""},
      {"inbox driver of the model with a queue",
       [](DeviceMgrTest* t) {
         zel::test::WriteFile(sa::InfFolder() / "prnno001.inf", Inf("Norvo QM-8200 Class Driver", "USBPRINT\\NorvoQM-8200B3D6"));
         t->Driver(u"Norvo QM-8200 Class Driver");
         t->Queue(u"Inbox", u"Norvo QM-8200 Class Driver");
       },
       0x10001, nullptr, 1802, u""},
      {"inbox INF before version 6 is not looked at",
       [](DeviceMgrTest* t) {
         zel::test::WriteFile(sa::InfFolder() / "prnno001.inf", Inf("Norvo QM-8200 Class Driver", "USBPRINT\\NorvoQM-8200B3D6"));
         t->Driver(u"Norvo QM-8200 Class Driver");
       },
       0x1, nullptr, 0, u""},
      {"a queue of the model under another driver",
       [](DeviceMgrTest* t) {
         t->Driver(u"Other");
         t->Queue(u"Other", u"Other");
         sp::PrinterHandle h = 0;
         ASSERT_TRUE(sp::OpenPrinter(u"Other", &h));
         sp::SetPrinterData(h, u"NorvoDeviceID", sp::kRegSz, ValueOfText(u"MFG:Norvo;MDL:QM-8200;"));
         sp::ClosePrinter(h);
       },
       0x10001, u"QM-8200", 1802, u"Other"},
      {"a family queue of the device",
       [](DeviceMgrTest* t) {
         t->Driver(u"NORVO PP-3000 Series");
         t->Queue(u"Page", u"NORVO PP-3000 Series");
         const std::u16string key = std::u16string(sp::kPrintersKey) + u"\\Page\\PnPData";
         zel::RegCreateKey(zel::RegHive::LocalMachine, key);
         zel::RegSetValue(zel::RegHive::LocalMachine, key, u"HardwareID", zel::RegValue::String(u"USBPRINT\\NorvoQM-8200B3D6"));
       },
       0x10001, u"QM-8200", 1802, u"NORVO PP-3000 Series"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zel::test::TempRoot root;
    WritePackage(root.path());
    c.setup(this);
    CDeviceMgr m(nullptr);
    std::u16string other, hwid;
    DriverRecord record;
    EXPECT_EQ(m.QueryPreuninstallState(Package(), kModel, c.flags, &other, &hwid, &record, c.model), c.state);
    EXPECT_EQ(other, c.other_driver);
  }
  SetUp();
  CDeviceMgr m(nullptr);
  EXPECT_EQ(m.QueryPreuninstallState(Package(), u"NORVO QM-9000", 0x10001, nullptr, nullptr, nullptr, nullptr), 1168u);
  EXPECT_EQ(m.QueryAlternativeOEMInf(Package(), u"NORVO QM-9000", nullptr), 1168u);
}

TEST_F(DeviceMgrTest, OemInfComparisonStopsAtTheFirstDifference) {
  CDeviceMgr m(nullptr);
  DriverRecord package;
  ASSERT_EQ(m.FindDriverInInf(Package(), kModel, &package), 1);
  EXPECT_EQ(m.QueryRequiredPreuninstallOEMInf(package, Package(), kModel, 0), 2u);
  Oem(1, zel::test::ReadFile(package_));
  Oem(2, zel::test::ReadFile(package_));
  EXPECT_EQ(m.QueryRequiredPreuninstallOEMInf(package, Package(), kModel, 0), 0u);
  Oem(2, Inf("NORVO QM-8200", "X", "; other\n"));
  EXPECT_EQ(m.QueryRequiredPreuninstallOEMInf(package, Package(), kModel, 0), 80u);
  // By version: the same version counts as equal.
  EXPECT_EQ(m.QueryRequiredPreuninstallOEMInf(package, Package(), kModel, 0x4), 0u);
}

TEST_F(DeviceMgrTest, CompareFileAndBackupFolders) {
  CDeviceMgr m(nullptr);
  const fs::path a = root_.path() / "a.bin", b = root_.path() / "b.bin", c = root_.path() / "c.bin";
  zel::test::WriteFile(a, "abcdef");
  zel::test::WriteFile(b, "abcxef");
  zel::test::WriteFile(c, std::string(70000, 'q'));
  EXPECT_NE(m.CompareFile(a.u16string(), b.u16string(), 0), 0);
  EXPECT_EQ(m.CompareFile(a.u16string(), b.u16string(), kCompareSizeOnly), 0);
  EXPECT_EQ(m.CompareFile(a.u16string(), a.u16string(), 0), 0);
  EXPECT_EQ(m.CompareFile(c.u16string(), c.u16string(), 0), 0);  // over several chunks
  EXPECT_NE(m.CompareFile(a.u16string(), c.u16string(), kCompareSizeOnly), 0);
  EXPECT_EQ(m.CompareFile(a.u16string(), (root_.path() / "none").u16string(), 0), 1);
  EXPECT_EQ(m.LastError(), 2u);

  std::u16string folder;
  ASSERT_EQ(m.MakeBackupDirectory(u"LPTENUM\\NORVO\\AB-12-C", &folder), 1);
  EXPECT_EQ(folder, sp::PrinterDriverDirectory().u16string() + u"\\AB_12_C");
  CPrinterFunc f(nullptr, nullptr);
  ASSERT_EQ(f.GetDriverBackupDirectroyEx(Package(), kModel, &folder), 1);
  EXPECT_EQ(folder, sp::PrinterDriverDirectory().u16string() + u"\\NorvoQM_8200B3D6");
  std::vector<std::u16string> all;
  ASSERT_EQ(m.GetDriverBackupDirectories(Package(), kModel, &all), 1);
  EXPECT_EQ(all.size(), 1u);  // the compatible ID's last part is the hardware ID's
}

TEST_F(DeviceMgrTest, UninstallOEMInfWithAndWithoutTheSetupFunction) {
  const fs::path media = root_.path() / "media";
  for (const char* f : {"a.so", "a.ini"}) zel::test::WriteFile(media / f, f);
  for (bool with_setupapi : {true, false}) {
    SCOPED_TRACE(with_setupapi);
    sa::PublishedPackage p;
    ASSERT_EQ(sa::PublishPackage(package_, &p, nullptr), 0u);
    const fs::path catalog = sa::CatalogOf(p.oem_inf);
    ASSERT_TRUE(fs::exists(catalog));
    CDeviceMgr m(nullptr, with_setupapi);
    EXPECT_EQ(m.UninstallOEMInf(p.oem_inf.u16string()), 1);
    for (const fs::path& gone : {p.oem_inf, sa::PnfOf(p.oem_inf), catalog}) EXPECT_FALSE(fs::exists(gone)) << gone;
    if (!with_setupapi) fs::remove_all(p.store_folder);  // the store is the setup function's
  }
}

TEST_F(DeviceMgrTest, SetConfigFlagReinstallMarksAbsentDevicesOnly) {
  struct Device {
    const char16_t* id;
    const char16_t* hwid;
    std::uint32_t flags;
    bool present;
    std::uint32_t expected;
  } devices[] = {{u"USBPRINT\\NorvoQM-8200B3D6\\1", u"USBPRINT\\NorvoQM-8200B3D6", 0, false, 0x20},
                 {u"USBPRINT\\NorvoQM-8200B3D6\\2", u"USBPRINT\\NorvoQM-8200B3D6", 0x1, false, 0x21},
                 {u"USBPRINT\\NorvoQM-8200B3D6\\3", u"USBPRINT\\NorvoQM-8200B3D6", 0, true, 0},
                 {u"USBPRINT\\NorvoQM-8200B3D6\\4", u"USBPRINT\\NorvoQM-8200B3D6", 0x20, false, 0x20},
                 {u"USBPRINT\\OTHER\\5", u"USBPRINT\\OTHERPRINTER", 0, false, 0}};
  for (const auto& d : devices) ASSERT_TRUE(sa::AddDevice({d.id, {d.hwid}, d.flags, d.present, u""}));
  CPrinterFunc f(nullptr, nullptr);
  f.SetConfigFlagReinstall(Package(), kModel);
  for (const auto& d : devices) {
    zel::RegValue v;
    ASSERT_EQ(zel::RegGetValue(zel::RegHive::LocalMachine, std::u16string(sa::kEnumKey) + u"\\" + d.id, u"ConfigFlags", &v),
              zel::RegResult::Ok);
    EXPECT_EQ(v.AsDWord().value_or(99), d.expected) << zel::ToUtf8(d.id);
  }
}

TEST_F(DeviceMgrTest, AlternativeOemInfAndInfLists) {
  CDeviceMgr m(nullptr);
  EXPECT_EQ(m.QueryAlternativeOEMInf(Package(), kModel, nullptr), 2u);
  Oem(4, Inf("NORVO QM-8200 Photo", "NorvoQM-8200B3D6"));
  DriverRecord other;
  EXPECT_EQ(m.QueryAlternativeOEMInf(Package(), kModel, &other), 80u);
  EXPECT_EQ(other.description, u"NORVO QM-8200 Photo");
  Oem(4, Inf("NORVO QM-8200", "NorvoQM-8200B3D6"));
  EXPECT_EQ(m.QueryAlternativeOEMInf(Package(), kModel, &other), 2u);  // the same name is no alternative

  CPrinterFunc f(nullptr, nullptr);
  CPtrArrayEx files;
  ASSERT_EQ(f.EnumDriverInformationFilesEx(kModel, &files), 1);
  ASSERT_EQ(files.GetSize(), 1u);
  EXPECT_EQ(fs::path(zel::ToUtf8(files.StringAt(0))).filename(), "oem4.inf");
  CPtrArrayEx none;
  EXPECT_EQ(f.EnumDriverInformationFilesEx(u"None", &none), 0);
  // Only printer INFs count; the class by GUID, or by name without one.
  std::string modem = Inf("NORVO QM-8200", "X");
  modem.replace(modem.find("Class=Printer"), 13, "Class=Modem\nClassGuid={4D36E96D-E325-11CE-BFC1-08002BE10318}");
  Oem(5, modem);
  std::vector<std::u16string> listed;
  ASSERT_EQ(m.EnumDriverInfFiles(nullptr, kModel, &listed), 1);
  EXPECT_EQ(listed.size(), 2u);
  listed.clear();
  ASSERT_EQ(m.EnumDriverInfFilesByClassName(u"Printer", nullptr, kModel, &listed), 1);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(fs::path(zel::ToUtf8(listed[0])).filename(), "oem4.inf");
  EXPECT_EQ(m.EnumDriverInfFilesByClassName(u"Unknown", nullptr, kModel, &listed), 0);
  EXPECT_EQ(m.EnumDriverInfFiles(nullptr, kModel, nullptr), 0);
  EXPECT_EQ(m.LastError(), 1784u);
  CPtrArrayEx names;
  ASSERT_EQ(f.GetInfPrinterName(Package(), &names, u"norvo"), 1);
  EXPECT_EQ(names.StringAt(0), kModel);
  EXPECT_EQ(f.GetInfPrinterName(Package(), &names, u"Other"), 0);
}

TEST_F(DeviceMgrTest, IsFamilyQueueOfDevice) {
  const std::u16string key = std::u16string(sp::kPrintersKey) + u"\\Page\\PnPData";
  struct Case {
    const char16_t* driver;
    const char16_t* hardware_id;  // null: none
    const char16_t* instance;     // null: none
    bool family;
  } cases[] = {
      {u"NORVO PP-3000 Series", u"USBPRINT\\NorvoQM-8200B3D6", nullptr, true},
      {u"NORVO PP-3000", u"USBPRINT\\NORVOQM-8200", nullptr, true},  // the beginning of a name; the ID over its length
      {u"NORVO PP-3000 Series", u"USBPRINT\\NORVOQM-9000", nullptr, false},
      {u"NORVO PP-3000 Series", nullptr, u"USBPRINT\\norvoqm-8200b3d6\\7&1", true},
      {u"NORVO PP-3000 Series", nullptr, u"USBPRINT\\NORVOQM-9000\\7&1", false},
      {u"Other Maker Driver", u"USBPRINT\\NorvoQM-8200B3D6", nullptr, false},
  };
  CDeviceMgr m(nullptr);
  for (const auto& c : cases) {
    zel::RegDeleteKey(zel::RegHive::LocalMachine, key);
    ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, key), zel::RegResult::Ok);
    if (c.hardware_id) zel::RegSetValue(zel::RegHive::LocalMachine, key, u"HardwareID", zel::RegValue::String(c.hardware_id));
    if (c.instance) zel::RegSetValue(zel::RegHive::LocalMachine, key, u"DeviceInstanceId", zel::RegValue::String(c.instance));
    EXPECT_EQ(m.IsFamilyQueueOfDevice(u"NorvoQM-8200B3D6", u"Page", c.driver, u"QM-8200"), c.family)
        << zel::ToUtf8(c.driver) << " " << (c.hardware_id ? zel::ToUtf8(c.hardware_id) : zel::ToUtf8(c.instance));
  }
  zel::RegDeleteKey(zel::RegHive::LocalMachine, key);
  EXPECT_FALSE(m.IsFamilyQueueOfDevice(u"NorvoQM-8200B3D6", u"Page", u"NORVO PP-3000 Series", u"QM-8200"));
  EXPECT_FALSE(m.IsFamilyQueueOfDevice(u"", u"Page", u"NORVO PP-3000 Series", u"QM-8200"));
}

TEST_F(DeviceMgrTest, IsPreUninstallFlagsFollowTheVersionAndFdp) {
  zel::test::WriteFile(sa::InfFolder() / "prnno001.inf", Inf("Norvo QM-8200 Class Driver", "USBPRINT\\NorvoQM-8200B3D6"));
  Driver(u"Norvo QM-8200 Class Driver");
  Oem(1, zel::test::ReadFile(package_));
  struct Case {
    std::uint32_t major;
    std::uint32_t switches;
    std::uint32_t state;
  } cases[] = {{5, 0, 0}, {6, 0, 0}, {5, kSwFdp, 80}};
  for (const auto& c : cases) {
    CSetupOptions options;
    OsRecord os;
    os.major = c.major;
    os.minor = 1;
    options.SetOsOverride(&os);
    options.switch_flags = c.switches;
    CPrinterFunc f(nullptr, &options);
    DriverRecord record;
    EXPECT_EQ(f.IsPreUninstall(Package(), kModel, nullptr, nullptr, &record, nullptr), c.state) << c.major;
  }
  fs::remove(sa::InfFolder() / "oem1.inf");  // no OEM INF: the inbox driver decides on version 6
  CSetupOptions options;
  OsRecord os;
  os.major = 6;
  options.SetOsOverride(&os);
  DriverRecord record;
  EXPECT_EQ(CPrinterFunc(nullptr, &options).IsPreUninstall(Package(), kModel, nullptr, nullptr, &record, nullptr), 1795u);
  EXPECT_EQ(record.description, u"Norvo QM-8200 Class Driver");
}

}  // namespace
}  // namespace driverwizard
