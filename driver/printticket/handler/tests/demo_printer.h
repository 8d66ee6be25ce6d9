#pragma once
// The staged driver as scripts/demo installs it with zeldrv: a printer
// with the demo's stored settings record, one without, one whose record
// is cut short.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <map>

#include "driver/printticket/handler/nvink_handler.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "testsupport/child.h"
#include "testsupport/devmode_fields.h"
#include "testsupport/staged_root.h"

namespace pttest {

namespace fs = std::filesystem;

inline void Put(std::vector<std::uint8_t>& r, std::size_t offset, std::size_t bytes, std::uint32_t value) {
  for (std::size_t i = 0; i < bytes; ++i) r[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint32_t Get(const std::uint8_t* r, std::size_t offset, std::size_t bytes) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(r[offset + i]) << (8 * i);
  return v;
}

// The settings record scripts/demo gives its printer: its two parts'
// sizes, portrait, the 4x6 paper, one copy, source 7, quality 1, the
// glossy media, 360 dpi, the roll's 2154 x 1440 pixels.
constexpr std::uint32_t kDemoPaper = 280, kDemoMedia = 257;
inline std::vector<std::uint8_t> DemoRecord() {
  std::vector<std::uint8_t> r(1208, 0);
  Put(r, 68, 2, 220);
  Put(r, 70, 2, 988);
  Put(r, 76, 2, 1);
  Put(r, 78, 2, kDemoPaper);
  Put(r, 86, 2, 1);
  Put(r, 88, 2, 7);
  Put(r, 90, 2, 1);
  Put(r, 196, 4, kDemoMedia);
  Put(r, 784, 4, 360);
  Put(r, 788, 4, 360);
  Put(r, 808, 4, 2154);
  Put(r, 812, 4, 1440);
  return r;
}

// The staged driver package with the demo's printer (its stored record)
// and a second printer without one, installed by zeldrv from a manifest
// as scripts/demo writes it.
class DemoPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path driver = root_.InstallFolder() / "Driver";
    std::string dependent;
    for (const auto& e : fs::directory_iterator(driver)) {
      const std::string name = e.path().filename().string();
      if (!e.is_regular_file() || name == "QM8200.ini" || name == "libStudioDriverUi64.so") continue;
      dependent += (dependent.empty() ? "" : ",") + name;
    }
    const fs::path package = root_.path() / "driver-package";
    fs::create_directories(package);
    const std::vector<std::uint8_t> record = DemoRecord();
    zel::test::WriteFile(package / "photos.settings", std::string(record.begin(), record.end()));
    // A record cut short that still states the whole size.
    zel::test::WriteFile(package / "short.settings", std::string(record.begin(), record.begin() + 300));
    zel::test::WriteFile(package / "manifest.ini",
                         "[Driver]\nName=QM-8200 Driver\nSource=" + driver.string() +
                             "\nDriverPath=libStudioDriverUi64.so\nDataFile=QM8200.ini\n"
                             "ConfigFile=libStudioDriverUi64.so\nDependentFiles=" + dependent +
                             "\n[Printer:QM-8200 Photos]\nPorts=" + (root_.path() / "photos.out").string() +
                             "\nSettingsRecord=photos.settings\n"
                             "[Printer:QM-8200 Plain]\nPorts=" + (root_.path() / "plain.out").string() +
                             "\n[Printer:QM-8200 Short]\nPorts=" + (root_.path() / "short.out").string() +
                             "\nSettingsRecord=short.settings\n");
    std::string out;
    ASSERT_EQ(zel::RunProcess({(zel::test::BinDir() / "zeldrv").string(), "install", (package / "manifest.ini").string()},
                              &out, std::chrono::seconds(60)),
              0)
        << out;
    ASSERT_TRUE(zel::spooler::OpenPrinter(u"QM-8200 Photos", &photos_));
    ASSERT_TRUE(zel::spooler::OpenPrinter(u"QM-8200 Plain", &plain_));
  }
  void TearDown() override {
    if (photos_) zel::spooler::ClosePrinter(photos_);
    if (plain_) zel::spooler::ClosePrinter(plain_);
  }

  // The settings handler's record as zeldevmode prints it: each field's
  // text by its byte offset.
  std::map<int, std::string> RecordFields(IOemHandler* h) {
    std::vector<std::uint8_t> record(h->GetDevModeSize());
    EXPECT_EQ(h->CopyDevMode(static_cast<std::uint32_t>(record.size()), record.data()), 0);
    return RecordFieldsOf(record);
  }
  std::map<int, std::string> RecordFieldsOf(const std::vector<std::uint8_t>& record) {
    const auto file = root_.path() / "record.bin";
    zel::test::WriteFile(file, std::string(record.begin(), record.end()));
    return zel::test::DevModeFieldsByOffset(file);
  }

  zel::test::StagedRoot root_;
  zel::spooler::PrinterHandle photos_ = 0;
  zel::spooler::PrinterHandle plain_ = 0;
};

}  // namespace pttest
