// The wrapper bound to the printer scripts/demo installs: the staged driver
// installed by zeldrv from a manifest written as the demo writes it, with
// the demo's stored settings record.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/settings/record_bytes.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "testsupport/child.h"
#include "testsupport/devmode_fields.h"
#include "testsupport/staged_root.h"

namespace {

namespace fs = std::filesystem;
using zel::drv::ReadField;
using zel::drv::WriteField;

// The demo's record: portrait, the 4x6 paper, one copy, the glossy media,
// 360 dpi.
std::vector<std::uint8_t> DemoRecord() {
  // 1208 bytes are the 220 of a wide DEVMODE plus 988 private ones, the two sizes stored at 68 and
  // 70. The offsets are those of the wide layout, so 784 and 788 lie in the private part. All
  // fields not written here stay zero, dmFields at 72 among them.
  std::vector<std::uint8_t> r(1208, 0);
  WriteField<std::uint16_t>(r.data(), 68, 220);
  WriteField<std::uint16_t>(r.data(), 70, 988);
  WriteField<std::int16_t>(r.data(), 76, 1);
  WriteField<std::int16_t>(r.data(), 78, 280);
  WriteField<std::int16_t>(r.data(), 86, 1);
  WriteField<std::int16_t>(r.data(), 88, 7);
  WriteField<std::int16_t>(r.data(), 90, 1);
  WriteField<std::uint32_t>(r.data(), 196, 257);
  WriteField<std::uint32_t>(r.data(), 784, 360);
  WriteField<std::uint32_t>(r.data(), 788, 360);
  return r;
}

// Each test gets its own staged root: SetUp writes a package there, has zeldrv install it and
// opens the resulting printer. Binding wrapper_ to the handle is left to the test itself.
class DemoPrinterWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path driver = root_.InstallFolder() / "Driver";
    std::string dependent;
    for (const auto& e : fs::directory_iterator(driver)) {
      const std::string name = e.path().filename().string();
      // The data file and the driver library have manifest keys of their own, so just the other
      // regular files go into DependentFiles.
      if (!e.is_regular_file() || name == "QM8200.ini" || name == "libStudioDriverUi64.so") continue;
      dependent += (dependent.empty() ? "" : ",") + name;
    }
    const fs::path package = root_.path() / "driver-package";
    fs::create_directories(package);
    const std::vector<std::uint8_t> record = DemoRecord();
    zel::test::WriteFile(package / "photos.settings", std::string(record.begin(), record.end()));
    zel::test::WriteFile(package / "manifest.ini",
                         "[Driver]\nName=QM-8200 Driver\nSource=" + driver.string() +
                             "\nDriverPath=libStudioDriverUi64.so\nDataFile=QM8200.ini\n"
                             "ConfigFile=libStudioDriverUi64.so\nDependentFiles=" + dependent +
                             "\n[Printer:QM-8200 Photos]\nPorts=" + (root_.path() / "photos.out").string() +
                             "\nSettingsRecord=photos.settings\n");
    std::string out;
    // Installation runs the real tool, with a limit of 60 seconds, and its output is shown if the
    // exit code is not 0.
    ASSERT_EQ(zel::RunProcess({(zel::test::BinDir() / "zeldrv").string(), "install", (package / "manifest.ini").string()},
                              &out, std::chrono::seconds(60)),
              0)
        << out;
    ASSERT_TRUE(zel::spooler::OpenPrinter(u"QM-8200 Photos", &printer_));
  }
  void TearDown() override {
    // The wrapper was given the printer handle, so it lets go before the handle is closed.
    // TearDown also runs after a failed SetUp, when printer_ may still be 0.
    wrapper_.Release();
    if (printer_) zel::spooler::ClosePrinter(printer_);
  }
  // The keys of the map are byte offsets in the wide record, so at(86) is the copy count. The
  // record must have 1208 bytes, and each call overwrites the same file.
  std::map<int, std::string> Fields(const std::uint8_t* record) {
    const auto file = root_.path() / "record.bin";
    zel::test::WriteFile(file, std::string(record, record + 1208));
    return zel::test::DevModeFieldsByOffset(file);
  }
  std::int32_t Item(std::int32_t item, std::int32_t* result = nullptr) {
    // An item that GetItem does not write shows up as -7 rather than as a plausible value.
    std::int32_t value = -7;
    const std::int32_t r = wrapper_.GetItem(item, &value, nullptr, 0, 0);
    if (result) *result = r;
    return value;
  }

  zel::test::StagedRoot root_;
  zel::spooler::PrinterHandle printer_ = 0;
  CDataWrapperForPic wrapper_;
};

TEST_F(DemoPrinterWrapper, BindsReadsListsAndWrites) {
  ASSERT_EQ(wrapper_.Init(nullptr, nullptr, printer_, 0), 0);
  // The record in both forms.
  std::uint32_t size = 0;
  ASSERT_EQ(wrapper_.ExportDevModeA(nullptr, &size, 1), 0);
  // The ANSI form is 64 bytes shorter than the wide one, because its two 32-character names take
  // one byte per character: 220 - 64 = 156.
  EXPECT_EQ(size, 156u + 988u);
  std::vector<std::uint8_t> ansi(size);
  ASSERT_EQ(wrapper_.ExportDevModeA(ansi.data(), &size, 1), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(ansi.data()), "QM-8200 Photos");
  ASSERT_EQ(wrapper_.ExportDevModeW(nullptr, &size, 1), 0);
  EXPECT_EQ(size, 220u + 988u);

  // The demo's settings as items.
  EXPECT_EQ(Item(2), 280);
  EXPECT_EQ(Item(6), 1);
  EXPECT_EQ(Item(7), 1);
  EXPECT_EQ(Item(9), 257);
  for (std::int32_t item : {70, 71, 72, 90}) {
    std::int32_t result = 0;
    Item(item, &result);
    EXPECT_EQ(result, 5) << "the shipped model has no two-sided unit: " << item;
  }
  CDataWrapperForPic::IntList papers, media;
  ASSERT_EQ(wrapper_.GetValueList(2, &papers, nullptr, 0), 0);
  EXPECT_NE(std::find(papers.begin(), papers.end(), 280), papers.end());
  ASSERT_EQ(wrapper_.GetValueList(9, &media, nullptr, 1), 0);
  // The media list is compared whole, order included, while the paper list only has to contain
  // 280.
  EXPECT_EQ(media, (CDataWrapperForPic::IntList{257, 260, 262, 264, 271, 276}));

  // Copies: the limits, each write read back by zeldevmode.
  const struct {
    std::int32_t value, result;
    const char* stored;
  } cases[] = {{0, 5, "1"}, {10000, 5, "1"}, {1, 0, "1"}, {9999, 0, "9999"}, {12, 0, "12"}};
  for (const auto& c : cases) {
    EXPECT_EQ(wrapper_.SetItem(6, c.value, 0, 0), c.result) << c.value;
    std::vector<std::uint8_t> wide(1208);
    // The size still holds 1208 from the wide size query above, which is also the length of this
    // buffer.
    ASSERT_EQ(wrapper_.ExportDevModeW(wide.data(), &size, 0), 0);
    const auto fields = Fields(wide.data());
    EXPECT_EQ(fields.at(86), c.stored) << c.value;
    if (c.result == 0) {
      // Offset 452 is byte 232 of the private part; it is checked only after accepted writes.
      EXPECT_EQ(fields.at(452), "5") << "marked changed";
    }
  }
  // A media write and an orientation write, read back.
  ASSERT_EQ(wrapper_.SetItem(9, 260, 0, 0), 0);
  ASSERT_EQ(wrapper_.SetItem(7, 2, 0, 0), 0);
  std::vector<std::uint8_t> wide(1208);
  // Both writes are exported together, so this also shows that the orientation write keeps the new
  // media type.
  ASSERT_EQ(wrapper_.ExportDevModeW(wide.data(), &size, 0), 0);
  const auto fields = Fields(wide.data());
  EXPECT_EQ(fields.at(196), "260 (0x00000104)");
  EXPECT_EQ(fields.at(76), "2");
  EXPECT_EQ(Item(9), 260);

  // Texts from the staged text module.
  std::u16string text;
  ASSERT_EQ(wrapper_.GetStringW(2, &text, 280), 0);
  EXPECT_EQ(text, u"4x6");
  // The first argument selects a kind of text, not an item: 7 gives a colour mode name here, while
  // item 7 holds the orientation.
  ASSERT_EQ(wrapper_.GetStringW(7, &text, 4), 0);
  EXPECT_EQ(text, u"Advanced Black and White");
}

}  // namespace
