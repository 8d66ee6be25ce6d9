// The spooler manager on a private root: queues, names and profiles as the
// spooler stand-in and the colour directory hold them.
#include "setup/driverwizard/spooler/spool_mgr.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/color/color_profile.h"
#include "platform/os_version.h"
#include "platform/print_ui/print_ui.h"
#include "platform/root.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;
namespace sp = zel::spooler;

void Queue(const std::u16string& name, const std::u16string& driver = u"NORVO QM-8200") {
  PrinterInfo p;
  p.name = name;
  p.driver_name = driver;
  p.port_name = u"/dev/null";
  p.attributes = sp::kAttributeLocal;
  ASSERT_TRUE(sp::AddPrinter(p)) << zel::ToUtf8(name);
}

void SetText(const std::u16string& queue, const std::u16string& value, const std::u16string& text) {
  PrinterHandle h = 0;
  ASSERT_TRUE(sp::OpenPrinter(queue, &h));
  ASSERT_EQ(sp::SetPrinterData(h, value, sp::kRegSz, ValueOfText(text)), 0u);
  sp::ClosePrinter(h);
}

void StageBundle() {
  fs::create_directories(zel::SystemFolder());
  fs::copy_file(zel::test::LibDir() / "printui.res", zel::printui::PrintUIBundle(),
                fs::copy_options::overwrite_existing);
}

// Restores the stand-in's system version.
struct OsGuard {
  ~OsGuard() { zel::ResetOsVersion(); }
};

TEST(SpoolMgr, IsNameInList) {
  const std::u16string list = u"\"App A\", AppB,\tAppC=1 , \"Q,R\"";
  struct Case {
    const char16_t* name;
    bool found;
  } cases[] = {{u"AppB", true},  {u"app a", true}, {u"App", false}, {u"AppBC", false},
               {u"AppC", true},  {u"1", false},    {u"Q,R", true},  {u"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsNameInList(list, c.name), c.found) << zel::ToUtf8(c.name);
  EXPECT_FALSE(IsNameInList(u"\"Open, AppB", u"AppB"));  // an unclosed quote ends the walk
  EXPECT_TRUE(IsNameInList(u"AppB=1", u"AppB"));
  EXPECT_FALSE(IsNameInList(u"", u"AppB"));
}

TEST(SpoolMgr, MakeUniqueQueueNameTakesTheFirstFreeCopy) {
  zel::test::TempRoot root;
  OsGuard os;
  CSpoolMgr m;
  std::u16string name;
  std::size_t needed = 0;
  // A free base name is itself, without the print UI.
  EXPECT_EQ(m.MakeUniqueQueueName(u"QM-8200", &name, 260, &needed), 1);
  EXPECT_EQ(name, u"QM-8200");
  EXPECT_EQ(needed, 8u);
  Queue(u"QM-8200");
  EXPECT_EQ(m.MakeUniqueQueueName(u"QM-8200", &name, 260, &needed), 0);
  EXPECT_EQ(m.LastError(), kErrorModNotFound);

  StageBundle();
  Queue(u"QM-8200 (Copy 1)");
  Queue(u"QM-8200 (Copy 2)");
  EXPECT_EQ(m.MakeUniqueQueueName(u"QM-8200", &name, 260, &needed), 1);
  EXPECT_EQ(name, u"QM-8200 (Copy 3)");
  EXPECT_EQ(needed, name.size() + 1);
  EXPECT_EQ(m.LastError(), 0u);
  // Too small a buffer: the length only.
  std::u16string small = u"untouched";
  EXPECT_EQ(m.MakeUniqueQueueName(u"QM-8200", &small, 16, &needed), 1);
  EXPECT_EQ(small, u"untouched");
  EXPECT_EQ(needed, 17u);

  // Windows 2000 begins at copy 2; before version 6 the other string.
  zel::OsVersion w2k;
  w2k.major = 5;
  w2k.minor = 0;
  zel::SetOsVersion(w2k);
  sp::DeletePrinter(u"QM-8200 (Copy 1)");
  sp::DeletePrinter(u"QM-8200 (Copy 2)");
  EXPECT_EQ(m.MakeUniqueQueueName(u"QM-8200", &name, 260, &needed), 1);
  EXPECT_EQ(name, u"QM-8200 (Copy 2)");
  zel::OsVersion xp;
  xp.major = 5;
  xp.minor = 1;
  zel::SetOsVersion(xp);
  EXPECT_EQ(m.MakeUniqueQueueName(u"QM-8200", &name, 260, &needed), 1);
  EXPECT_EQ(name, u"QM-8200 (Copy 1)");
}

TEST(SpoolMgr, MakeUniqueQueueNameWithEveryCopyTaken) {
  // Ten thousand queue folders: in memory where it has the room.
  zel::test::MemoryRoot root(256u << 20);
  StageBundle();
  Queue(u"Q");
  // Every copy up to 9999 as the spooler keeps a queue: its folder and file.
  for (int i = 1; i <= 9999; ++i) {
    const fs::path folder = zel::SpoolFolder() / "printers" / ("Q (Copy " + std::to_string(i) + ")");
    fs::create_directories(folder / "data");
    zel::test::WriteFile(folder / "printer.ini", "[Printer]\nName=Q (Copy " + std::to_string(i) + ")\n");
  }
  CSpoolMgr m;
  std::u16string name;
  std::size_t needed = 0;
  EXPECT_EQ(m.MakeUniqueQueueName(u"Q", &name, 260, &needed), 0);
  EXPECT_EQ(m.LastError(), sp::kErrorPrinterExists);
  EXPECT_EQ(name, u"Q (Copy 9999)");
}

TEST(SpoolMgr, IsQueueOfModelComparesTheWholeField) {
  zel::test::TempRoot root;
  Queue(u"Studio");
  Queue(u"Plain");
  CSpoolMgr m;
  struct Case {
    const char16_t* id;
    const char16_t* model;
    bool of_model;
  } cases[] = {
      {u"MFG:Norvo;MDL:QM-8200;CLS:PRINTER;", u"QM-8200", true},
      {u"MFG:Norvo;MDL:qm-8200;CLS:PRINTER;", u"QM-8200", true},
      {u"MFG:Norvo;MDL:QM-8200", u"QM-8200", true},
      {u"MFG:Norvo;MDL:QM-8200 Photo;", u"QM-8200", false},
      {u"MFG:Norvo;CMD:ESC;", u"QM-8200", false},
      {u"MFG:Norvo;mdl:QM-8200;", u"QM-8200", false},
      {u"MFG:Norvo;MDL:QM-8200;", u"", false},
  };
  for (const auto& c : cases) {
    SetText(u"Studio", u"NorvoDeviceID", c.id);
    EXPECT_EQ(IsQueueOfModel(c.model, u"Studio", &m), c.of_model) << zel::ToUtf8(c.id);
  }
  EXPECT_FALSE(IsQueueOfModel(u"QM-8200", u"Plain", &m));  // no ID, and none by the bidi channel
  EXPECT_FALSE(IsQueueOfModel(u"QM-8200", u"Nobody", &m));
}

TEST(SpoolMgr, EnumerationsAndLinkedQueues) {
  zel::test::TempRoot root;
  CSpoolMgr m;
  std::vector<PrinterInfo> queues{PrinterInfo{}};
  EXPECT_FALSE(m.EnumPrinterList(kPrinterEnumLocal | kPrinterEnumConnections, nullptr, 2, &queues));
  EXPECT_EQ(queues.size(), 1u);  // untouched
  std::vector<DriverInfo> drivers;
  EXPECT_FALSE(m.EnumDriverList(nullptr, nullptr, 2, &drivers));

  Queue(u"QM Photos");
  Queue(u"QM Proofs");
  Queue(u"Other");
  SetText(u"QM Photos", u"LinkedAppName", u"\"Norvo PhotoStudio\",\"Norvo Order\"");
  SetText(u"QM Proofs", u"LinkedAppName", u"\"Norvo Order\"");
  SetText(u"Other", u"LinkedAppName", u"\"Norvo PhotoStudio\"");
  std::vector<std::u16string> linked;
  ASSERT_TRUE(m.GetLinkedQueueList(kPrinterEnumLocal, nullptr, nullptr, u"norvo photostudio", &linked));
  EXPECT_EQ(linked, (std::vector<std::u16string>{u"Other", u"QM Photos"}));
  ASSERT_TRUE(m.GetLinkedQueueList(kPrinterEnumLocal, nullptr, u"qm", u"Norvo PhotoStudio", &linked));
  EXPECT_EQ(linked, (std::vector<std::u16string>{u"QM Photos"}));
  EXPECT_FALSE(m.GetLinkedQueueList(kPrinterEnumLocal, nullptr, nullptr, u"Norvo", &linked));
  EXPECT_EQ(m.LastError(), kErrorNoMoreItems);
  // Connections are listed apart.
  EXPECT_FALSE(m.EnumPrinterList(kPrinterEnumConnections, nullptr, 2, &queues));
}

TEST(SpoolMgr, ProfilesByDeviceAndByProfile) {
  zel::test::TempRoot root;
  Queue(u"A");
  Queue(u"B");
  const fs::path media = root.path() / "media";
  for (const char* f : {"Glossy.icc", "Matte.icc"}) zel::test::WriteFile(media / f, std::string(132, 'p'));
  CSpoolMgr m;
  EXPECT_EQ(m.InstallAndAssociateProfile(nullptr, (media / "Glossy.icc").u16string(), u"A"), 1);
  EXPECT_EQ(m.InstallAndAssociateProfile(nullptr, (media / "Matte.icc").u16string(), u"A"), 1);
  EXPECT_EQ(m.InstallAndAssociateProfile(nullptr, (media / "Glossy.icc").u16string(), u"B"), 1);
  EXPECT_EQ(m.InstallAndAssociateProfile(nullptr, (media / "None.icc").u16string(), u"B"), 0);
  EXPECT_EQ(m.LastError(), zel::color::kColorErrorFileNotFound);
  std::vector<std::u16string> profiles;
  ASSERT_TRUE(EnumDeviceProfiles(nullptr, &m, u"A", &profiles));
  EXPECT_EQ(profiles, (std::vector<std::u16string>{u"Glossy.icc", u"Matte.icc"}));

  // Matte goes with its file; Glossy stays while B still names it.
  EXPECT_EQ(m.RemoveDeviceProfiles(nullptr, u"A", true), 1u);
  EXPECT_EQ(m.LastError(), zel::color::kColorErrorAccessDenied);
  EXPECT_FALSE(fs::exists(zel::color::ColorDirectory() / "Matte.icc"));
  EXPECT_TRUE(fs::exists(zel::color::ColorDirectory() / "Glossy.icc"));
  EXPECT_FALSE(EnumDeviceProfiles(nullptr, &m, u"A", &profiles));
  EXPECT_EQ(m.RemoveDeviceProfiles(nullptr, u"A", true), 0u);
  EXPECT_EQ(m.LastError(), kErrorNoMoreItems);

  EXPECT_EQ(m.RemoveProfileFromQueues(nullptr, u"glossy.icc", true), 1);
  EXPECT_EQ(m.LastError(), 0u);
  EXPECT_FALSE(fs::exists(zel::color::ColorDirectory() / "Glossy.icc"));
  EXPECT_EQ(m.RemoveProfileFromQueues(nullptr, u"Glossy.icc", true), 0);
  EXPECT_EQ(m.LastError(), kErrorNoMoreItems);
}

}  // namespace
}  // namespace driverwizard
