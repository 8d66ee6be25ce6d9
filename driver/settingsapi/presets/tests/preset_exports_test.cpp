// The preset exports of the loaded StudioDriverUi64 as an outside
// application calls them, on the printer scripts/demo installs: the staged
// driver (with its shipped preset list) installed by zeldrv from a manifest
// written as the demo writes it. Records are read back with zeldevmode.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/settingsapi/presets/preset_list.h"
#include "driver/settingsapi/records/pic_records.h"
#include "platform/module_loader.h"
#include "platform/process.h"
#include "testsupport/child.h"
#include "testsupport/devmode_fields.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

struct Instance {
  std::int32_t kind = 0;
  std::int32_t reserved = 0;
  void* state = nullptr;
};

using CreateFn = std::int32_t (*)(void*, std::int32_t);
using DisposeFn = void (*)(void*);
using BindWFn = std::int32_t (*)(void*, void*, const char16_t*);
using SelectWFn = std::int32_t (*)(void*, std::int32_t*, const char16_t*, const void*);
using SelectAFn = std::int32_t (*)(void*, std::int32_t*, const char*, const void*);
using GetFn = std::int32_t (*)(void*, void*, std::int32_t);
using SetFn = std::int32_t (*)(void*, std::int32_t, std::int32_t);
using DevModeFn = std::int32_t (*)(void*, void*, std::int32_t*);
using DataWFn = std::int32_t (*)(void*, char16_t*, void*);

PicPresetSelection AnySelection() {
  PicPresetSelection s{};
  s.source_kind = s.source_option = s.paper_id = s.preset_type = s.colour = -1;
  return s;
}

class DemoPrinterPresets : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path driver = root_.InstallFolder() / "Driver";
    ASSERT_TRUE(fs::exists(driver / "QM8200Presets.txt")) << "staged with the driver";
    std::string dependent;
    for (const auto& e : fs::directory_iterator(driver)) {
      const std::string name = e.path().filename().string();
      if (!e.is_regular_file() || name == "QM8200.ini" || name == "libStudioDriverUi64.so") continue;
      dependent += (dependent.empty() ? "" : ",") + name;
    }
    const fs::path package = root_.path() / "driver-package";
    fs::create_directories(package);
    zel::test::WriteFile(package / "manifest.ini",
                         "[Driver]\nName=QM-8200 Driver\nSource=" + driver.string() +
                             "\nDriverPath=libStudioDriverUi64.so\nDataFile=QM8200.ini\n"
                             "ConfigFile=libStudioDriverUi64.so\nDependentFiles=" + dependent +
                             "\n[Printer:QM-8200 Photos]\nPorts=" + (root_.path() / "photos.out").string() + "\n");
    std::string out;
    ASSERT_EQ(zel::RunProcess({(zel::test::BinDir() / "zeldrv").string(), "install", (package / "manifest.ini").string()},
                              &out, std::chrono::seconds(60)),
              0)
        << out;
    module_ = zel::LoadModule(zel::test::LibDir() / "libStudioDriverUi64.so");
    ASSERT_NE(module_, nullptr) << zel::LastModuleError();
    create_ = Fn<CreateFn>("PICPreset_CreateInstance");
    dispose_ = Fn<DisposeFn>("PIC_DisposeInstance");
    bind_ = Fn<BindWFn>("PICPreset_PrinterSpecifiesW");
    select_ = Fn<SelectWFn>("PICPreset_SelectPresetW");
    by_index_ = Fn<GetFn>("PICPreset_GetPresetOfIndexW");
    by_id_ = Fn<GetFn>("PICPreset_GetPresetOfPresetIDW");
    set_index_ = Fn<SetFn>("PICPreset_SetPresetOfIndex");
    set_id_ = Fn<SetFn>("PICPreset_SetPresetOfPresetID");
    devmode_ = Fn<DevModeFn>("PIC_GetDevModeW");
    data_ = Fn<DataWFn>("PIC_GetDataW");
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(create_(&inst_, 2600), 0);
    zel::pic::PrinterRecordW printer{};
    ASSERT_EQ(bind_(&inst_, &printer, u"QM-8200 Photos"), 0);
  }
  void TearDown() override {
    if (dispose_) dispose_(&inst_);
    if (module_) zel::FreeModule(static_cast<zel::ModuleHandle>(module_));
  }
  template <typename F>
  F Fn(const char* name) {
    F f = zel::GetModuleFunction<F>(module_, name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  // zeldevmode's fields of the instance's record, by byte.
  std::map<int, std::string> Fields() {
    std::int32_t size = 0;
    EXPECT_EQ(devmode_(&inst_, nullptr, &size), 0);
    std::vector<std::uint8_t> record(size);
    EXPECT_EQ(devmode_(&inst_, record.data(), &size), 0);
    const auto file = root_.path() / "record.bin";
    zel::test::WriteFile(file, std::string(record.begin(), record.end()));
    return zel::test::DevModeFieldsByOffset(file);
  }
  zel::pic::SettingsRecordW Data() {
    zel::pic::SettingsRecordW data{};
    EXPECT_EQ(data_(&inst_, nullptr, &data), 0);
    return data;
  }

  zel::test::StagedRoot root_;
  void* module_ = nullptr;
  Instance inst_;
  CreateFn create_ = nullptr;
  DisposeFn dispose_ = nullptr;
  BindWFn bind_ = nullptr;
  SelectWFn select_ = nullptr;
  GetFn by_index_ = nullptr, by_id_ = nullptr;
  SetFn set_index_ = nullptr, set_id_ = nullptr;
  DevModeFn devmode_ = nullptr;
  DataWFn data_ = nullptr;
};

// The shipped list: each photo size on each paper, ids 1 to 12 in that
// order.
const std::u16string kShippedNames[] = {u"4x6 Glossy",  u"4x6 Luster",  u"4x6 Matte",  u"5x7 Glossy",
                                        u"5x7 Luster",  u"5x7 Matte",   u"6x8 Glossy", u"6x8 Luster",
                                        u"6x8 Matte",   u"8x10 Glossy", u"8x10 Luster", u"8x10 Matte"};
const std::int32_t kShippedPapers[] = {280, 700, 701, 615};
const std::int32_t kShippedMedia[] = {257, 260, 262};
constexpr int kPaperSlot = 3, kMediaSlot = 7, kQualitySlot = 8;

TEST_F(DemoPrinterPresets, TheShippedListIsSelectedReadAndApplied) {
  {
    // Before any selection a read by id loads the driver's list.
    PicPresetRecordW record{};
    ASSERT_EQ(by_id_(&inst_, &record, 5), 0);
    EXPECT_EQ(record.preset_id, 5);
    EXPECT_EQ(std::u16string(record.name), u"5x7 Luster");
  }
  std::int32_t count = -1;
  const PicPresetSelection any = AnySelection();
  ASSERT_EQ(select_(&inst_, &count, u"", &any), 0);
  ASSERT_EQ(count, 12) << "every shipped preset fits the shipped printer";
  for (std::int32_t i = 0; i < count; ++i) {
    PicPresetRecordW record{};
    ASSERT_EQ(by_index_(&inst_, &record, i), 0) << i;
    EXPECT_EQ(record.preset_id, i + 1);
    EXPECT_EQ(std::u16string(record.name), kShippedNames[i]) << i;
    EXPECT_EQ(record.message[0], 0);
  }
  PicPresetRecordW none{};
  EXPECT_EQ(by_index_(&inst_, &none, count), 12);
  const auto before = Fields();
  EXPECT_EQ(before.at(78), "280") << "the selection left the settings as they were";

  for (std::int32_t k : {10, 4, 2}) {
    ASSERT_EQ(set_index_(&inst_, k, 1), 0) << k;
    const auto fields = Fields();
    const std::int32_t paper = kShippedPapers[k / 3], media = kShippedMedia[k % 3];
    EXPECT_EQ(fields.at(78), std::to_string(paper)) << k;
    char media_text[32];
    std::snprintf(media_text, sizeof media_text, "%d (0x%08X)", media, media);
    EXPECT_EQ(fields.at(196), media_text) << k;
    EXPECT_EQ(fields.at(76), "1") << "portrait";
    const auto data = Data();
    EXPECT_EQ(data.slots[kPaperSlot].value, paper);
    EXPECT_EQ(data.slots[kMediaSlot].value, media);
    EXPECT_EQ(data.slots[kQualitySlot].value, 1) << "the band's normal quality";
  }
  // By id, landscape.
  ASSERT_EQ(set_id_(&inst_, 1, 2), 0);
  const auto fields = Fields();
  EXPECT_EQ(fields.at(78), "280");
  EXPECT_EQ(fields.at(76), "2");
  EXPECT_EQ(set_id_(&inst_, 99, 1), 12);
}

TEST_F(DemoPrinterPresets, SelectionsFilterTheShippedList) {
  const struct {
    const char* what;
    std::int32_t PicPresetSelection::*field;
    std::int32_t value;
    std::int32_t count;
  } cases[] = {
      {"8x10", &PicPresetSelection::paper_id, 615, 3}, {"A4", &PicPresetSelection::paper_id, 9, 0},
      {"photo prints", &PicPresetSelection::preset_type, 1, 12}, {"type 2", &PicPresetSelection::preset_type, 2, 0},
      {"the best", &PicPresetSelection::preset_type, 10000, 0}, {"colour", &PicPresetSelection::colour, 1, 12},
      {"sheet sources", &PicPresetSelection::source_kind, 1, 12}, {"rolls", &PicPresetSelection::source_kind, 2, 0},
  };
  for (const auto& c : cases) {
    PicPresetSelection s = AnySelection();
    s.*c.field = c.value;
    std::int32_t count = -1;
    ASSERT_EQ(select_(&inst_, &count, u"", &s), 0) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
  }
  // The ANSI selection with a user file of its own.
  const auto user = root_.path() / "mine.txt";
  zel::test::WriteFile(user,
                       "[PicPresetList]\n10001=Mine\n[Mine]\nPresetID=10001\nPresetName=Wallet\nPresetType=1\n"
                       "ColorSetting=1\nPaperID=280\nRollPaperHeight=0\nColorManagementMode=1\nSource=1\n"
                       "MediaID=260\nSourceOption=1\nAutoCutMode=0\nPriority=10\n");
  auto select_a = Fn<SelectAFn>("PICPreset_SelectPreset");
  auto by_index_a = Fn<GetFn>("PICPreset_GetPresetOfIndex");
  PicPresetSelection mine = AnySelection();
  mine.user_only = 1;
  std::int32_t count = -1;
  ASSERT_EQ(select_a(&inst_, &count, user.string().c_str(), &mine), 0);
  ASSERT_EQ(count, 1);
  PicPresetRecordA record{};
  ASSERT_EQ(by_index_a(&inst_, &record, 0), 0);
  EXPECT_EQ(record.preset_id, 10001);
  EXPECT_STREQ(record.name, "Wallet");
}

}  // namespace
