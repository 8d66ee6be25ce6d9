// The correction, calibration, gray and paper-feed extra data of the
// service engineer over RPC against the printer emulator, with a media
// property table in which paper kind 0's quality and paper-feed extra
// adjustments influence papers 0 and 16: the data reach the printer (its
// flash memory through the update state, or its media table), are installed
// and backed up here, and leave their maintenance information entries.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/file_utility.h"
#include "common/maintenance_info.h"
#include "common/media_property.h"
#include "common/module_path.h"
#include "common/variant.h"
#include "emulator/emulated_printer.h"
#include "emulator/emulator_control.h"
#include "emulator/job_archive.h"
#include "emulator/printer_model.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"
#include "platform/atomic_file.h"
#include "platform/text.h"
#include "printhub/correction/compact_table_builder.h"
#include "printhub/service/print_server_config.h"
#include "printhub/tests/helper/data_files.h"
#include "printhub/tests/helper/maintenance_session.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/unit/print_quality_mode.h"

namespace fs = std::filesystem;
using printhub_test::MaintenanceNotice;

namespace {

// The power cycle's waits pass at eighty times real time (its 12-second
// settle in 150 ms), the printer's operations in half of that.
constexpr int kClockSpeed = 80;
constexpr std::uint32_t kOperationMs = 12000 / kClockSpeed / 2;
constexpr std::uint32_t kTagComplete = 7161;
constexpr std::uint32_t kNvramHeaterPowerFlag = 0x2424;
constexpr std::uint32_t kMediaPropertyModule = 136;

using printhub_test::ModulePath;
using printhub_test::Read;
using printhub_test::Write;

// A compact correction table as the operator PC computes it.
std::string CompactTable() {
  zel::quell::CompactTableSpec spec;
  spec.levels = {64, 128, 255};
  spec.channel_ids = {0x31};
  spec.planes[0] = zel::quell::CompactPlane{true, 1, {192, 64}};
  const auto bytes = zel::quell::BuildCompactTable(spec);
  return std::string(bytes.begin(), bytes.end());
}

class CalibrationDataOrders : public printhub_test::MaintenanceSession {
 protected:
  CalibrationDataOrders() : MaintenanceSession(kClockSpeed) { StageMediaTable(); }

  void SetUp() override {
    MaintenanceSession::SetUp();
    ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) {
      s.operation_ms = kOperationMs;
      s.update_ms = kOperationMs;
    }));
    // The printer's install programs for data written to its flash memory.
    for (std::uint32_t id : {95u, 96u, 97u}) Write(ModulePath(id), std::string(256, static_cast<char>(id)));
  }

  // Paper kind 0's quality and paper-feed extra adjustments influence papers
  // 0 and 16 (in place of the papers the shipped table names).
  static void StageMediaTable() {
    const fs::path table = ModulePath(kMediaPropertyModule);
    std::string text = Read(table);
    text = std::regex_replace(text, std::regex(R"re(<adjustment id="(1012|1101)">[\s\S]*?</adjustment>)re"), "");
    const std::string influence =
        "<media_id><value sys_id=\"0\"/><value sys_id=\"16\"/></media_id>";
    const std::string added = "<maintenance>\n      <adjustment id=\"1012\">" + influence +
                              "</adjustment>\n      <adjustment id=\"1101\">" + influence + "</adjustment>";
    const std::size_t at = text.find("<maintenance>");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string("<maintenance>").size(), added);
    Write(table, text);
  }

  static fs::path Work() { return printhub_test::DataFolder(3); }
  std::u16string Serial() {
    char16_t serial[16] = {};
    EXPECT_EQ(Unit()->GetPrinterSerialNoString(serial), 0);
    return zel::U16Field(serial, 16);
  }
  // A data file of the media property table, installed or backed up.
  fs::path DataFile(std::int32_t media, std::int32_t quality, std::int32_t type, bool backup) {
    const std::u16string serial = Serial();
    if (backup)
      return fs::path(zel::ToUtf8(CPrintServerConfig::get().GetFlashBackupFilePath(
          Unit()->GetPrintQualityMode(), media, quality, serial.c_str(), type)));
    MediaFileProperty property;
    std::memset(&property, 0, sizeof property);
    EXPECT_EQ(Unit()->GetPrintQualityMode()->GetFileProperty(media, quality, type, serial.c_str(), property), 0);
    return fs::path(zel::ToUtf8(zel::U16Field(property.path, kMediaFilePathChars)));
  }
  // The time of a maintenance information entry; 0 when there is none.
  long long MaintenanceEntry(std::int32_t id, std::int32_t value1, std::int32_t value2, std::int32_t value3) {
    const std::u16string serial = Serial();
    CZELMaintenanceInfo info(ZELSystemID_PrintServerSystem, serial.c_str());
    char16_t key[512] = {};
    EXPECT_EQ(CZELMaintenanceInfo::MakeEntryKey(id, value1, value2, value3, key), 0);
    const char16_t* path = info.GetFilePath(0);
    if (!path || !fs::exists(zel::ToUtf8(path))) return 0;
    CZELFileUtility file;
    EXPECT_EQ(file.ZEL_SetFilePath(path, ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE), 0);
    long long time = 0;
    file.GetInt64(zel::ToUtf16(std::to_string(id)).c_str(), key, 0, time);
    return time;
  }
  std::vector<std::string> Updates(std::size_t from) {
    std::vector<std::string> outcomes;
    const auto records = qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Archive().List();
    for (std::size_t i = from; i < records.size(); ++i)
      if (records[i].kind == qm_emu::JobKind::kUpdate) outcomes.push_back(records[i].outcome);
    return outcomes;
  }
  static std::size_t Jobs() { return qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Archive().List().size(); }
  std::uint8_t HeaterPowerOff() {
    qm_emu::Bytes out;
    qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Inspect([&](qm_emu::PrinterModel& m) {
      m.NvramRead(kNvramHeaterPowerFlag, 1, &out);
    });
    return out.empty() ? 0xFF : out[0];
  }
  static CZELVariant QualityAdjust(const std::u16string& name) {
    std::vector<std::uint8_t> r(1100, 0);
    r[11] = 0;  // paper kind
    std::memcpy(r.data() + 52, name.data(), name.size() * 2);
    CZELVariant v;
    EXPECT_EQ(v.Set(7541, static_cast<int>(r.size()), 1, r.data()), 0);
    return v;
  }
  struct Entry {
    std::uint32_t type;
    std::int32_t kind;
    std::u16string name;
  };
  static CZELVariant Calibration(std::uint32_t target, const std::vector<Entry>& entries) {
    std::vector<std::uint8_t> r(10324, 0);
    std::memcpy(r.data(), &target, 4);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      std::uint8_t* e = r.data() + 4 + 1032 * i;
      std::memcpy(e, &entries[i].type, 4);
      std::memcpy(e + 4, &entries[i].kind, 4);
      std::memcpy(e + 8, entries[i].name.data(), entries[i].name.size() * 2);
    }
    CZELVariant v;
    EXPECT_EQ(v.Set(7149, static_cast<int>(r.size()), 1, r.data()), 0);
    return v;
  }
  static CZELVariant ColorInfo(std::uint32_t quality, std::int32_t kind, const std::u16string& name) {
    std::array<std::uint8_t, 1032> r{};
    std::memcpy(r.data(), &quality, 4);
    std::memcpy(r.data() + 4, &kind, 4);
    std::memcpy(r.data() + 8, name.data(), name.size() * 2);
    CZELVariant v;
    EXPECT_EQ(v.Set(7301, static_cast<int>(r.size()), 1, r.data()), 0);
    return v;
  }
  static CZELVariant PFEX(std::uint16_t magazine, std::uint32_t width, std::int32_t index) {
    std::array<std::uint8_t, 68> r{};
    r[0] = 0;   // front
    r[11] = 0;  // paper kind
    std::memcpy(r.data() + 8, &magazine, 2);
    std::memcpy(r.data() + 16, &width, 4);
    std::memcpy(r.data() + 52, &index, 4);
    CZELVariant v;
    EXPECT_EQ(v.Set(7302, static_cast<int>(r.size()), 1, r.data()), 0);
    return v;
  }
};

TEST_F(CalibrationDataOrders, QualityAdjustDataGoToTheFlashAndAreInstalledForEveryInfluencedPaper) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  const std::string table = CompactTable();
  const fs::path received = Work() / "brs-received.dat";
  Write(received, table);
  for (std::int32_t media : {0, 16}) fs::remove(DataFile(media, 1, 0, false));
  const std::size_t jobs = Jobs();
  MaintenanceNotice n;
  ASSERT_EQ(Order(1012, QualityAdjust(u"brs-received.dat"), &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_EQ(n.info_tag, kTagComplete);
  // Once per influenced paper through the printer's update state.
  EXPECT_EQ(Updates(jobs), (std::vector<std::string>{"update applied", "update applied"}));
  for (std::int32_t media : {0, 16}) {
    SCOPED_TRACE(media);
    // Installed expanded, backed up, recorded.
    const std::string installed = Read(DataFile(media, 1, 0, false));
    EXPECT_GT(installed.size(), table.size());
    EXPECT_TRUE(fs::exists(DataFile(media, 1, 0, true)));
    EXPECT_GT(MaintenanceEntry(1012, media, 0, 0), 0);
  }
  EXPECT_FALSE(fs::exists(received));
  EXPECT_EQ(HeaterPowerOff(), 0);
  // A missing received file fails the order; the heater is on all the same.
  ASSERT_EQ(Order(1010, nullptr, &n), 0);
  EXPECT_EQ(HeaterPowerOff(), 1);
  ASSERT_EQ(Order(1012, QualityAdjust(u"none.dat"), &n), 0);
  EXPECT_EQ(n.result, -1012);
  EXPECT_EQ(HeaterPowerOff(), 0);
  // A received file that is no correction table: the order fails, and the
  // heater is on and the file gone all the same.
  Write(received, "not a correction table");
  ASSERT_EQ(Order(1010, nullptr, &n), 0);
  EXPECT_EQ(HeaterPowerOff(), 1);
  ASSERT_EQ(Order(1012, QualityAdjust(u"brs-received.dat"), &n), 0);
  EXPECT_NE(n.result, 0);
  EXPECT_EQ(HeaterPowerOff(), 0);
  EXPECT_FALSE(fs::exists(received));
}

TEST_F(CalibrationDataOrders, CalibrationDataForTheDriverOnlyNeedNoReboot) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  Write(Work() / "cb-std-old.dat", "standard, first");
  Write(Work() / "cb-std.dat", "standard, measured");
  Write(Work() / "cb-hq.dat", "quality, measured");
  const std::size_t jobs = Jobs();
  MaintenanceNotice n;
  // Two entries of one paper kind and type: the later one counts.
  ASSERT_EQ(Order(1028,
                  Calibration(1, {{1, 0, u"cb-std-old.dat"}, {2, 0, u"cb-hq.dat"}, {1, 0, u"cb-std.dat"}}), &n),
            0);
  EXPECT_EQ(n.result, 0);
  EXPECT_EQ(n.info_tag, kTagComplete);
  EXPECT_TRUE(Updates(jobs).empty()) << "no power cycle";
  EXPECT_EQ(Read(DataFile(0, 1, 1, false)), "standard, measured");
  EXPECT_EQ(Read(DataFile(0, 2, 1, false)), "quality, measured");
  EXPECT_EQ(Read(DataFile(0, 1, 1, true)), "standard, measured");
  EXPECT_EQ(Read(DataFile(0, 2, 1, true)), "quality, measured");
  EXPECT_GT(MaintenanceEntry(1028, 0, 1, 0), 0);
  for (const char* name : {"cb-std.dat", "cb-hq.dat"}) EXPECT_FALSE(fs::exists(Work() / name)) << name;
  // A missing received file fails the order; the others go all the same.
  Write(Work() / "cb-hq.dat", "quality, again");
  ASSERT_EQ(Order(1028, Calibration(1, {{2, 0, u"cb-hq.dat"}, {1, 16, u"none.dat"}}), &n), -1012);
  EXPECT_EQ(n.result, -1012);
  EXPECT_FALSE(fs::exists(Work() / "cb-hq.dat"));
}

TEST_F(CalibrationDataOrders, CalibrationDataForTheFlashGoThroughThePowerCycle) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  Write(Work() / "cb-std.dat", "standard, measured");
  Write(Work() / "cb-hq.dat", "quality, measured");
  for (std::int32_t quality : {1, 2}) fs::remove(DataFile(0, quality, 3, true));
  const std::size_t jobs = Jobs();
  MaintenanceNotice n;
  ASSERT_EQ(Order(1028, Calibration(2, {{1, 0, u"cb-std.dat"}, {2, 0, u"cb-hq.dat"}}), &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_EQ(n.info_tag, kTagComplete);
  // Both files in one update; the driver's copies and both backups.
  EXPECT_EQ(Updates(jobs), std::vector<std::string>{"update applied"});
  EXPECT_EQ(Read(DataFile(0, 1, 1, false)), "standard, measured");
  EXPECT_EQ(Read(DataFile(0, 1, 3, true)), "standard, measured");
  EXPECT_EQ(Read(DataFile(0, 2, 3, true)), "quality, measured");
  for (const char* name : {"cb-std.dat", "cb-hq.dat"}) EXPECT_FALSE(fs::exists(Work() / name)) << name;
  EXPECT_EQ(HeaterPowerOff(), 0);
}

TEST_F(CalibrationDataOrders, AnInstalledGrayFileIsRecorded) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  Write(Work() / "gray.dat", "gray balance");
  MaintenanceNotice n;
  ASSERT_EQ(Order(1056, ColorInfo(2, 16, u"gray.dat"), &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_GT(MaintenanceEntry(1056, 16, 2, 0), 0);
  EXPECT_EQ(MaintenanceEntry(1056, 16, 1, 0), 0);
}

TEST_F(CalibrationDataOrders, PaperFeedExtraValuesReachThePrinterForEveryInfluencedPaper) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  struct Case {
    const char* what;
    std::uint16_t magazine;
    std::uint32_t width;
    std::int32_t index;
    std::int32_t width_class;  // the one written
    std::int32_t before, after;
    std::vector<std::int32_t> widths;  // recorded widths
  };
  const std::vector<Case> cases = {
      // 8-inch special: the 8-inch class with width 2030, recorded for A4 too.
      {"magazine 0x0937", 0x0937, 2100, 2, 0x500, 5, 22, {2030, 2100}},
      {"6 inch, first step down", 0x0400, 1520, -1, 0x400, 0, -9, {1520}},
      {"12 inch, last step", 0x0800, 3050, 7, 0x800, 32760, 32767, {3050}},
      {"10 inch, first step", 0x0600, 2540, -6, 0x600, -32760, -32768, {2540}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::int32_t media : {0, 16}) ASSERT_NO_FATAL_FAILURE(SetWidthValue(media, c.width_class, c.before));
    MaintenanceNotice n;
    ASSERT_EQ(Order(1101, PFEX(c.magazine, c.width, c.index), &n), 0);
    EXPECT_EQ(n.result, 0);
    EXPECT_EQ(n.info_tag, kTagComplete);
    for (std::int32_t media : {0, 16}) {
      EXPECT_EQ(WidthValue(media, c.width_class), c.after) << media;
      for (std::int32_t width : c.widths) EXPECT_GT(MaintenanceEntry(1101, media, 1, width), 0) << width;
    }
  }
  // An index outside the table: refused, nothing written.
  ASSERT_NO_FATAL_FAILURE(SetWidthValue(0, 0x500, 3));
  MaintenanceNotice n;
  ASSERT_EQ(Order(1101, PFEX(0x0500, 2030, 8), &n), 0);
  EXPECT_EQ(n.result, -1004);
  EXPECT_EQ(WidthValue(0, 0x500), 3);
}

// A table that names six papers for one adjustment: five are taken.
class SixInfluencedPapers : public CalibrationDataOrders {
 protected:
  SixInfluencedPapers() {
    const fs::path table = ModulePath(kMediaPropertyModule);
    std::string text = Read(table);
    const std::string two = "<adjustment id=\"1101\"><media_id><value sys_id=\"0\"/><value sys_id=\"16\"/>";
    const std::size_t at = text.find(two);
    EXPECT_NE(at, std::string::npos);
    if (at == std::string::npos) return;
    std::string six = "<adjustment id=\"1101\"><media_id>";
    for (const char* id : {"0", "16", "32", "48", "64", "80"}) six += std::string("<value sys_id=\"") + id + "\"/>";
    text.replace(at, two.size(), six);
    Write(table, text);
  }
};

TEST_F(SixInfluencedPapers, AtMostFivePapersTakeTheValue) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  for (std::int32_t media : {0, 16, 32, 48, 64, 80}) ASSERT_NO_FATAL_FAILURE(SetWidthValue(media, 0x400, 0));
  MaintenanceNotice n;
  ASSERT_EQ(Order(1101, PFEX(0x0400, 1520, 1), &n), 0);
  EXPECT_EQ(n.result, 0);
  for (std::int32_t media : {0, 16, 32, 48}) EXPECT_EQ(WidthValue(media, 0x400), 9) << media;
  for (std::int32_t media : {0, 16, 32, 48, 64}) EXPECT_GT(MaintenanceEntry(1101, media, 1, 1520), 0) << media;
  EXPECT_EQ(MaintenanceEntry(1101, 80, 1, 1520), 0) << "the sixth paper";
}

}  // namespace
