// Printer-data save and restore over RPC against the printer emulator, with
// LinkHost's recording stand-in: the archive the engineer receives, the
// archive written back through the printer's power cycle with or without
// its counters, and the archives a restore refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/maintenance_parser.h"
#include "common/module_path.h"
#include "common/variant.h"
#include "common/version_file.h"
#include "emulator/emulated_printer.h"
#include "emulator/emulator_control.h"
#include "emulator/job_archive.h"
#include "emulator/printer_model.h"
#include "link/standin/recording_com_server.h"
#include "platform/process.h"
#include "platform/text.h"
#include "printhub/tests/helper/data_files.h"
#include "printhub/tests/helper/maintenance_session.h"
#include "printhub/tests/helper/test_printer.h"
#include "common/file_utility.h"
#include "common/media_property.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/print_quality_mode.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using printhub_test::MaintenanceNotice;

namespace {

// The power cycle's waits pass at eighty times real time (its 12-second
// settle in 150 ms), the printer's operations in half of that.
constexpr int kClockSpeed = 80;
constexpr std::uint32_t kOperationMs = 12000 / kClockSpeed / 2;
constexpr std::uint32_t kTagRestore = 7162;
constexpr std::uint32_t kTagComplete = 7161;

using printhub_test::ModulePath;
using printhub_test::Read;
using printhub_test::Write;

using Counts = std::array<std::int32_t, 28>;

class PrinterDataOrders : public printhub_test::MaintenanceSession {
 protected:
  PrinterDataOrders() : MaintenanceSession(kClockSpeed) {}

  void SetUp() override {
    MaintenanceSession::SetUp();
    ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) {
      s.operation_ms = kOperationMs;
      s.update_ms = kOperationMs;
    }));
    // The printer's install programs for data written to its flash memory.
    for (std::uint32_t id : {95u, 96u, 97u}) Write(ModulePath(id), std::string(256, static_cast<char>(id)));
  }

  static fs::path Backup() { return printhub_test::DataFolder(15); }
  static fs::path Work() { return printhub_test::DataFolder(3); }
  static fs::path PrinterDataWork() { return Work() / "PDTemporary"; }
  std::string Serial() {
    char16_t serial[16] = {};
    EXPECT_EQ(Unit()->GetPrinterSerialNoString(serial), 0);
    return zel::ToUtf8(zel::U16Field(serial, 16));
  }
  // The archive of the last save as the operator PC received it.
  static std::vector<std::uint8_t> Received() {
    std::vector<std::uint8_t> bytes;
    for (const auto& sent : linkhost_standin::Recorder::Sent())
      if (sent.kind == linkhost_standin::SentRequest::kFile) bytes = sent.payload;
    return bytes;
  }
  static std::size_t Files() {
    std::size_t n = 0;
    for (const auto& sent : linkhost_standin::Recorder::Sent())
      n += sent.kind == linkhost_standin::SentRequest::kFile ? 1 : 0;
    return n;
  }
  // The entries of a zip archive.
  static std::vector<std::string> Entries(const fs::path& archive) {
    std::string out;
    EXPECT_EQ(zel::RunProcess({"7z", "l", "-slt", "--", archive.string()}, &out), 0);
    std::vector<std::string> names;
    std::size_t pos = out.find("----------");
    while ((pos = out.find("\nPath = ", pos)) != std::string::npos) {
      pos += 8;
      const std::size_t end = out.find('\n', pos);
      names.push_back(out.substr(pos, end - pos));
    }
    return names;
  }
  // A zip archive whose top folder "Controller" holds the files.
  fs::path MakeArchive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    const fs::path stage = root_.path() / ("stage-" + name) / "Controller";
    fs::remove_all(stage.parent_path());
    fs::create_directories(stage);
    for (const auto& [file, bytes] : files) Write(stage / file, bytes);
    const fs::path archive = Work() / name;
    fs::remove(archive);
    EXPECT_EQ(zel::RunProcess({"7z", "a", "-tzip", "-bd", "--", archive.string(), stage.string()}), 0);
    return archive;
  }
  static CZELVariant Restore(const std::string& archive, bool firmware, bool nvram, bool counters) {
    std::vector<std::uint8_t> record(1028, 0);
    const std::u16string name = zel::ToUtf16(archive);
    std::memcpy(record.data(), name.data(), name.size() * 2);
    record[1024] = firmware ? 1 : 0;
    record[1025] = nvram ? 1 : 0;
    record[1026] = counters ? 1 : 0;
    CZELVariant v;
    EXPECT_EQ(v.Set(kTagRestore, static_cast<int>(record.size()), 1, record.data()), 0);
    return v;
  }
  Counts ReadCounts() {
    Counts counts{};
    MaintenanceNotice n;
    EXPECT_EQ(Order(1038, nullptr, &n), 0);
    if (n.info.size() == 112) std::memcpy(counts.data(), n.info.data(), 112);
    return counts;
  }
  void WriteCounts(std::int32_t base) {
    Counts counts = ReadCounts();
    for (std::size_t i = 0; i < 9; ++i) counts[i] = base + static_cast<std::int32_t>(i);
    MaintenanceNotice n;
    ASSERT_EQ(Order(1039, Param(7155, counts), &n), 0);
    ASSERT_EQ(n.result, 0);
  }
  // A save; the archive as received, stored in the work folder as a
  // client would send it.
  void Save(const std::string& name) {
    const std::size_t files = Files();
    MaintenanceNotice n;
    ASSERT_EQ(Order(1052, nullptr, &n), 0);
    ASSERT_EQ(n.result, 0);
    ASSERT_EQ(Files(), files + 1) << "one archive";
    const std::vector<std::uint8_t> zip = Received();
    ASSERT_FALSE(zip.empty());
    Write(Work() / name, std::string(zip.begin(), zip.end()));
  }
  std::int32_t RestoreOrder(const CZELVariant& request) {
    MaintenanceNotice n;
    EXPECT_EQ(Order(1053, request, &n), 0);
    if (n.result == 0) {
      EXPECT_EQ(n.info_tag, kTagComplete);
    }
    return n.result;
  }
};

TEST_F(PrinterDataOrders, TheSaveSendsTheBackupFolderAsAnArchiveAndKeepsNoCopy) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  Write(Backup() / "notes.txt", "engineer's notes");
  fs::remove(Backup() / ("ZEL_NVRAM_" + Serial() + ".dat"));
  ASSERT_NO_FATAL_FAILURE(Save("saved.zip"));
  const std::vector<std::string> names = Entries(Work() / "saved.zip");
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) EXPECT_EQ(name.rfind("Controller", 0), 0u) << name;
  EXPECT_NE(std::find(names.begin(), names.end(), "Controller/notes.txt"), names.end());
  // The printer's NVRAM was read into the backup while it was off.
  const std::string nvram = "Controller/ZEL_NVRAM_" + Serial() + ".dat";
  EXPECT_NE(std::find(names.begin(), names.end(), nvram), names.end());
  EXPECT_TRUE(fs::exists(Backup() / ("ZEL_NVRAM_" + Serial() + ".dat")));
  EXPECT_FALSE(fs::exists(PrinterDataWork()));
  EXPECT_EQ(Status().nInnerState, 0);
}

TEST_F(PrinterDataOrders, ARestoreWritesTheSavedNvramBackAndKeepsTheCountersWhenAsked) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_NO_FATAL_FAILURE(WriteCounts(100));
  ASSERT_NO_FATAL_FAILURE(Save("saved.zip"));
  const std::string saved = Read(Work() / "saved.zip");
  struct Case {
    bool keep;
    std::int32_t expected;
  };
  for (const Case c : {Case{true, 500}, Case{false, 100}}) {
    SCOPED_TRACE(c.keep);
    ASSERT_NO_FATAL_FAILURE(WriteCounts(500));
    Write(Work() / "back.zip", saved);
    EXPECT_EQ(RestoreOrder(Restore("back.zip", false, true, c.keep)), 0);
    EXPECT_EQ(ReadCounts()[0], c.expected);
    EXPECT_FALSE(fs::exists(Work() / "back.zip"));
    EXPECT_FALSE(fs::exists(PrinterDataWork()));
    EXPECT_EQ(Status().nInnerState, 0);
  }
}

TEST_F(PrinterDataOrders, ARestoreTakesOnlyKnownFilesOfItsOwnSystemVersion) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  const std::string version_name = "ZEL_Version_" + Serial() + ".ini";
  const std::string own_version = Read(ModulePath(100));
  CZELVersionFile own;
  ASSERT_EQ(own.Open(zel::ToUtf16(ModulePath(100).string()).c_str()), 0);
  SZELSystemVersionInfo whole{};
  ASSERT_EQ(own.GetWholeSystemVersion(whole), 0);
  // Another system's version file: the own text with another minor number.
  std::string other;
  {
    const fs::path copy = root_.path() / "other.ini";
    fs::copy_file(ModulePath(100), copy, fs::copy_options::overwrite_existing);
    CZELFileUtility file;
    ASSERT_EQ(file.ZEL_SetFilePath(zel::ToUtf16(copy.string()).c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE), 0);
    const std::string text = std::to_string(whole.nMajor) + "." + std::to_string(whole.nMinor + 1) + "." +
                             std::to_string(whole.nRevision);
    file.WriteString(u"Version_Info", u"Version", zel::ToUtf16(text).c_str());
    other = Read(copy);
  }
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    bool firmware;
    std::int32_t result;
  };
  const std::vector<Case> cases = {
      {"another system version", {{version_name, other}}, false, -5515},
      {"another system version, firmware restored", {{version_name, other}}, true, 0},
      {"no known file", {{"unknown.bin", "x"}}, false, -1004},
      {"own version", {{version_name, own_version}}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Backup() / version_name);
    MakeArchive("restore.zip", c.files);
    EXPECT_EQ(RestoreOrder(Restore("restore.zip", c.firmware, false, false)), c.result);
    // The version file reaches the backup folder only when the restore took it.
    EXPECT_EQ(fs::exists(Backup() / version_name), c.result == 0 && c.files[0].first == version_name);
    EXPECT_FALSE(fs::exists(Work() / "restore.zip"));
    EXPECT_FALSE(fs::exists(PrinterDataWork()));
  }
  // An entry that leaves its folder is refused before anything is extracted.
  fs::copy_file(zel::test::SourceDir() / "common" / "tests" / "data" / "dotdot.zip", Work() / "bad.zip",
                fs::copy_options::overwrite_existing);
  EXPECT_EQ(RestoreOrder(Restore("bad.zip", false, false, false)), -1004);
  EXPECT_FALSE(fs::exists(Work() / "bad.zip"));
  // A name that is no bare file name of the work folder is refused.
  EXPECT_EQ(RestoreOrder(Restore("../saved.zip", false, false, false)), -1004);
}

TEST_F(PrinterDataOrders, ARestoreWithoutItsArchiveUsesTheBackupFolderAsItIs) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_NO_FATAL_FAILURE(WriteCounts(100));
  ASSERT_NO_FATAL_FAILURE(Save("saved.zip"));  // the backup folder holds the NVRAM at 100
  ASSERT_NO_FATAL_FAILURE(WriteCounts(300));
  EXPECT_EQ(RestoreOrder(Restore("", false, true, false)), 0);
  EXPECT_EQ(ReadCounts()[0], 100);
  ASSERT_NO_FATAL_FAILURE(WriteCounts(300));
  EXPECT_EQ(RestoreOrder(Restore("missing.zip", false, true, false)), 0);
  EXPECT_EQ(ReadCounts()[0], 100);
  // A request without its record is refused before the printer is touched.
  std::vector<std::uint8_t> other(1028, 0);
  CZELVariant wrong;
  ASSERT_EQ(wrong.Set(7155, 1028, 1, other.data()), 0);
  EXPECT_EQ(RestoreOrder(wrong), -1004);
  // A record cut short, as a client can put it on the wire.
  const std::array<std::uint8_t, 16> few{};
  CZELVariant short_record = Param(7154, few), order;
  ASSERT_EQ(CZELMaintenanceParser().BuildRequestInfo(kPrinter, 1053, 0, &short_record, &order), 0);
  std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(order.GetData()),
                                  static_cast<const std::uint8_t*>(order.GetData()) + order.GetDataSize());
  const std::uint32_t tag = kTagRestore;
  std::memcpy(bytes.data() + offsetof(ZELMaintenanceHeader, info_tag), &tag, 4);
  ASSERT_EQ(order.Set(order.GetTag(), static_cast<int>(bytes.size()), 1, bytes.data()), 0);
  ASSERT_EQ(ZEL_PS_ExecuteMaintenance(&requester_, static_cast<const std::uint8_t*>(order.GetBlock()),
                                      static_cast<std::uint32_t>(order.GetBlockSize())),
            0);
  MaintenanceNotice n;
  ASSERT_TRUE(Next(&n));
  EXPECT_EQ(n.result, -1004);
  EXPECT_EQ(ReadCounts()[0], 100) << "nothing written";
}

}  // namespace

namespace {

constexpr std::uint32_t kNvramHeaterPowerFlag = 0x2424;

class AdjustmentDataOrders : public PrinterDataOrders {
 protected:
  std::uint8_t HeaterPowerOff() {
    qm_emu::Bytes out;
    qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Inspect([&](qm_emu::PrinterModel& m) {
      m.NvramRead(kNvramHeaterPowerFlag, 1, &out);
    });
    return out.empty() ? 0xFF : out[0];
  }
  // The service mode the printer was last set to, as it took it.
  std::string ServiceMode() {
    std::string last;
    qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Inspect([&](qm_emu::PrinterModel& m) {
      for (const std::string& entry : m.Journal())
        if (entry.rfind("FA 65H=", 0) == 0) last = entry;
    });
    return last;
  }
  std::vector<std::string> Updates(std::size_t from) {
    std::vector<std::string> outcomes;
    const auto records = qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Archive().List();
    for (std::size_t i = from; i < records.size(); ++i)
      if (records[i].kind == qm_emu::JobKind::kUpdate) outcomes.push_back(records[i].outcome);
    return outcomes;
  }
  static std::size_t Jobs() { return qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Archive().List().size(); }
  // The head-shading DC value of paper kind 0 on a paper source.
  std::int32_t DcValue(std::int32_t width_class, std::int32_t source) {
    const SZELMCWidthSourceDataRequest ask{MediaKey(0), width_class, source};
    CZELVariant in, out;
    EXPECT_EQ(in.Set(ZELTag_MCRequest_WidthSourceDataRequest, sizeof ask, 1, &ask), 0);
    EXPECT_EQ(Unit()->GetMachineCtrl()->Request(ZEL_MC_REQ_FA_GET_MEDIATABLEDATA, &in, &out), 0);
    SZELMCWidthSourceData data{};
    if (out.GetData()) std::memcpy(&data, out.GetData(), sizeof data);
    return data.value;
  }
  // The backup of the head-shading data, in the printer-data backup folder.
  fs::path ShmBackup() {
    const std::u16string serial = zel::ToUtf16(Serial());
    return fs::path(zel::ToUtf8(
        CPrintServerConfig::get().GetFlashBackupFilePath(Unit()->GetPrintQualityMode(), 0, 1, serial.c_str(), 4)));
  }
  static CZELVariant AdjustFile(std::uint32_t tag, std::size_t size, const std::u16string& name, std::int32_t dc) {
    std::vector<std::uint8_t> r(size, 0);
    std::memcpy(r.data() + 52, name.data(), name.size() * 2);
    if (size >= 1080) std::memcpy(r.data() + 1076, &dc, 4);
    CZELVariant v;
    EXPECT_EQ(v.Set(tag, static_cast<int>(size), 1, r.data()), 0);
    return v;
  }
};

TEST_F(AdjustmentDataOrders, ThePaperFeedAdjustmentSwitchesServiceModeAndHeaterThroughThePowerCycle) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  MaintenanceNotice n;
  ASSERT_EQ(Order(1047, nullptr, &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_EQ(HeaterPowerOff(), 1);
  const std::string on = ServiceMode();
  EXPECT_FALSE(on.empty());
  // The head-shading data of the adjustment through the printer's update
  // state; the heater back on, the received file gone.
  const fs::path shm = Work() / "shm-received.dat";
  Write(shm, std::string(512, '\x21'));
  fs::remove(ShmBackup());
  // Paper-feed extra values the adjustment clears.
  ASSERT_NO_FATAL_FAILURE(SetWidthValue(0, 0x600, 17));
  ASSERT_NO_FATAL_FAILURE(SetWidthValue(64, 0x200, -9));
  const std::size_t jobs = Jobs();
  ASSERT_EQ(Order(1049, AdjustFile(7542, 1080, u"shm-received.dat", 12), &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_EQ(Updates(jobs), std::vector<std::string>{"update applied"});
  EXPECT_EQ(HeaterPowerOff(), 0);
  EXPECT_FALSE(fs::exists(shm));
  EXPECT_NE(ServiceMode(), on);
  // The DC value on both sources of the 8-inch class; the backup kept.
  EXPECT_EQ(DcValue(0x500, 0), 12);
  EXPECT_EQ(DcValue(0x500, 1), 12);
  EXPECT_EQ(WidthValue(0, 0x600), 0);
  EXPECT_EQ(WidthValue(64, 0x200), 0);
  ASSERT_FALSE(ShmBackup().empty());
  EXPECT_EQ(Read(ShmBackup()), std::string(512, '\x21'));
  // A missing data file fails the order; the heater is on all the same.
  ASSERT_EQ(Order(1047, nullptr, &n), 0);
  ASSERT_EQ(Order(1049, AdjustFile(7542, 1080, u"none.dat", 12), &n), 0);
  EXPECT_EQ(n.result, -1012);
  EXPECT_EQ(HeaterPowerOff(), 0);
  // Abandoned: service mode off, heater on.
  ASSERT_EQ(Order(1047, nullptr, &n), 0);
  EXPECT_EQ(HeaterPowerOff(), 1);
  ASSERT_EQ(Order(1050, nullptr, &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_EQ(HeaterPowerOff(), 0);
}

}  // namespace
