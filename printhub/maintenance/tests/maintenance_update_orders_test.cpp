// The update orders of an operator PC over RPC against the printer
// emulator, with LinkHost's recording stand-in: the received archive and
// version file, the installed version, the driver update (also in the
// checkup), the software update with a recording updater and the firmware
// update through the printer's power cycle.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/file_utility.h"
#include "common/module_path.h"
#include "common/variant.h"
#include "common/version_file.h"
#include "emulator/emulated_printer.h"
#include "emulator/job_archive.h"
#include "emulator/printer_model.h"
#include "mechdriver/fwupdate/fw_update_maker.h"
#include "mechdriver/fwupdate/fw_update_printer.h"
#include "platform/registry.h"
#include "platform/process.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "printhub/service/print_server_config.h"
#include "printhub/tests/helper/checkup.h"
#include "printhub/tests/helper/maintenance_session.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using printhub_test::MaintenanceNotice;

namespace {

constexpr int kClockSpeed = 20;  // a 2-second poll takes 100 ms
// The firmware update's power cycle passes at eighty times real time (its
// 12-second settle in 150 ms), the printer's operations in half of that.
constexpr int kPowerCycleSpeed = 80;
constexpr std::uint32_t kPowerCycleOperationMs = 12000 / kPowerCycleSpeed / 2;
constexpr std::uint32_t kTagFilePath = 7116;

std::string Read(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
fs::path ModulePath(std::uint32_t id) {
  char16_t path[kZELPathChars] = {};
  EXPECT_EQ(ZELUtilGetModulePath(ZELSide_Controller, id, 1, path), 0) << id;
  return fs::path(zel::ToUtf8(path));
}

// Records, in order, what happens to the spooler's stop mark and to a
// file: "stopped", "started", "written <name>".
class SpoolerAndFolderWatch {
 public:
  explicit SpoolerAndFolderWatch(const fs::path& file) : watched_(file.filename().string()) {
    const fs::path folder = file.parent_path();
    fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    fs::create_directories(zel::SpoolFolder());
    spool_ = inotify_add_watch(fd_, zel::SpoolFolder().c_str(), IN_CREATE | IN_DELETE);
    folder_ = inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
  }
  ~SpoolerAndFolderWatch() { ::close(fd_); }
  std::vector<std::string> Events() {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (char* p = buffer; p < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        const std::string name = e->len ? e->name : "";
        if (e->wd == spool_ && name == "spooler.stopped") events_.push_back(e->mask & IN_CREATE ? "stopped" : "started");
        const std::string written = "written " + name;
        if (e->wd == folder_ && name == watched_ && (events_.empty() || events_.back() != written))
          events_.push_back(written);
        p += sizeof(inotify_event) + e->len;
      }
    }
    return events_;
  }

 private:
  std::string watched_;
  int fd_ = -1, spool_ = -1, folder_ = -1;
  std::vector<std::string> events_;
};

class UpdateOrders : public printhub_test::MaintenanceSession {
 protected:
  explicit UpdateOrders(int clock_speed = kClockSpeed) : MaintenanceSession(clock_speed) {}
  void TearDown() override {
    if (CPrinterUnitCtrl* unit = Unit()) unit->SetRejectAllRequests(false);
    MaintenanceSession::TearDown();
  }

  fs::path UpdateFolder() { return printhub_test::DataFolder(20); }
  fs::path TemporaryFolder() { return printhub_test::DataFolder(3); }
  // A client's file name as it travels: 512 characters.
  static CZELVariant FileName(const std::u16string& name) {
    std::vector<char16_t> text(512, 0);
    std::copy(name.begin(), name.end(), text.begin());
    CZELVariant v;
    EXPECT_EQ(v.Set(kTagFilePath, static_cast<int>(text.size() * 2), 1, text.data()), 0);
    return v;
  }
  int StatusInterval() { return Unit()->GetStatusMonitor()->Interval(); }

  // A driver list naming one file of the update's Driver folder and its
  // installed copy in the installation's Driver folder.
  fs::path StageDriver(const std::string& content, std::chrono::seconds installed_age) {
    const fs::path installed_folder = zel::InstallFolder() / "Driver";
    const fs::path installed = installed_folder / "qmdriver.so";
    Write(installed, "old driver");
    Write(UpdateFolder() / "Driver" / "qmdriver.so", content);
    Write(UpdateFolder() / "Driver" / "ReplaceFiles.ini", "[qmdriver.so]\ndest1=" + installed_folder.string() + "\n");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(UpdateFolder() / "Driver" / "qmdriver.so", now - std::chrono::seconds(60));
    fs::last_write_time(installed, now - std::chrono::seconds(60) - installed_age);
    return installed;
  }
};

TEST_F(UpdateOrders, ReceivedFilesGoToTheUpdateFolderAndTheArchiveIsExtracted) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // 35: the version file the client put into the temporary folder.
  Write(TemporaryFolder() / "version.ini", "[Version_Info]\nVersion=2.0.0\n");
  MaintenanceNotice n;
  ASSERT_EQ(Order(35, FileName(u"version.ini"), &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_TRUE(n.info.empty());
  EXPECT_EQ(Read(UpdateFolder() / "SoftVersion.ini"), "[Version_Info]\nVersion=2.0.0\n");
  EXPECT_FALSE(fs::exists(TemporaryFolder() / "version.ini"));

  // 34: the archive replaces an earlier one, the update's old folders go,
  // and it is extracted beside it.
  Write(UpdateFolder() / "Firm" / "old.fwd", "old");
  const fs::path work = root_.path() / "work";
  Write(work / "Misc" / "readme.txt", "new misc");
  Write(work / "Tools" / "tool.txt", "new tool");
  const fs::path archive = TemporaryFolder() / "update.7z";
  ASSERT_EQ(zel::RunProcess({"7z", "a", "-bd", archive.string(), (work / "Misc").string(), (work / "Tools").string()}),
            0);
  Write(UpdateFolder() / "Update.7z", "an earlier archive");
  ASSERT_EQ(Order(34, FileName(u"update.7z"), &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_FALSE(fs::exists(UpdateFolder() / "Firm"));
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_TRUE(fs::exists(UpdateFolder() / "Update.7z"));
  EXPECT_EQ(Read(UpdateFolder() / "Misc" / "readme.txt"), "new misc");
  EXPECT_EQ(Read(UpdateFolder() / "Tools" / "tool.txt"), "new tool");

  // An archive with an entry that leaves the folder is refused whole.
  fs::copy_file(zel::test::SourceDir() / "common" / "tests" / "data" / "dotdot.zip", TemporaryFolder() / "bad.7z");
  ASSERT_EQ(Order(34, FileName(u"bad.7z"), &n), 0);
  EXPECT_EQ(n.result, -1004);
  EXPECT_FALSE(fs::exists(printhub_test::DataFolder(2).parent_path() / "escaped.txt"));
  EXPECT_FALSE(fs::exists(UpdateFolder().parent_path() / "escaped.txt"));

  // Another tag, a name outside the temporary folder, a missing file.
  struct Case {
    const char* what;
    std::int32_t id;
    CZELVariant param;
    std::int32_t code;
  };
  const CZELVariant other = Param(7103, std::int32_t{0});
  const Case cases[] = {
      {"34, tag 7103", 34, other, -1008},
      {"35, tag 7103", 35, other, -1008},
      {"34, a path", 34, FileName(u"../update.7z"), -1004},
      {"35, a path", 35, FileName(u"/etc/passwd"), -1004},
      {"35, missing", 35, FileName(u"none.ini"), -1999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Order(c.id, c.param, &n), c.code);
    EXPECT_EQ(n.result, c.code);
  }
}

TEST_F(UpdateOrders, TheInstalledVersionIsRecorded) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  const std::u16string uninstall =
      u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + CPrintServerConfig::get().m_strUninstallProductCode;
  ASSERT_TRUE(zel::RegKeyExists(zel::RegHive::LocalMachine, uninstall));
  MaintenanceNotice n;
  ASSERT_EQ(Order(43, Param(7201, std::int32_t{5}), &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_EQ(Int(n), 5);  // echoed
  zel::RegValue value;
  ASSERT_EQ(zel::RegGetValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"Version", &value), zel::RegResult::Ok);
  EXPECT_EQ(value.AsString(), std::u16string(u"1.0.0"));
  ASSERT_EQ(zel::RegGetValue(zel::RegHive::LocalMachine, uninstall, u"DisplayVersion", &value), zel::RegResult::Ok);
  EXPECT_EQ(value.AsString(), std::u16string(u"1.0.0"));

  // Without the uninstall entry the installer's value is still written.
  ASSERT_EQ(zel::RegDeleteValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"Version"), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegDeleteKey(zel::RegHive::LocalMachine, uninstall), zel::RegResult::Ok);
  ASSERT_EQ(Order(43, nullptr, &n), -1014);
  EXPECT_EQ(n.result, -1014);
  EXPECT_EQ(zel::RegGetValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"Version", &value), zel::RegResult::Ok);
}

TEST_F(UpdateOrders, TheDriverIsReplacedOnlyWhenItsInstalledCopyIsOlder) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  struct Case {
    const char* what;
    std::chrono::seconds installed_age;  // older than the update's file by
    bool replaced;
  };
  const Case cases[] = {{"older", std::chrono::seconds(3600), true}, {"newer", -std::chrono::seconds(30), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path installed = StageDriver("new driver", c.installed_age);
    SpoolerAndFolderWatch watch(installed);
    MaintenanceNotice n;
    ASSERT_EQ(Order(72, nullptr, &n), 0);
    EXPECT_EQ(n.result, 0);
    EXPECT_EQ(Read(installed), c.replaced ? "new driver" : "old driver");
    // The spooler was stopped while the file was copied, and runs again.
    const auto events = watch.Events();
    if (c.replaced) {
      EXPECT_EQ(events, (std::vector<std::string>{"stopped", "written qmdriver.so", "started"}));
    } else {
      EXPECT_TRUE(events.empty());
    }
    EXPECT_TRUE(zel::spooler::SpoolerRunning());
    EXPECT_EQ(StatusInterval(), CStatusMonitor::kNormalInterval);
  }
  // Without a list nothing happens.
  fs::remove(UpdateFolder() / "Driver" / "ReplaceFiles.ini");
  MaintenanceNotice n;
  ASSERT_EQ(Order(72, nullptr, &n), 0);
  EXPECT_EQ(n.result, 0);
}

TEST_F(UpdateOrders, AFailedSpoolerStopOrCopyLeavesTheSpoolerRunningAndThePollingNormal) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // The spooler cannot be stopped: nothing is copied.
  fs::path installed = StageDriver("new driver", std::chrono::seconds(3600));
  const fs::path mark = zel::SpoolFolder() / "spooler.stopped";
  fs::create_directories(mark / "in the way");
  MaintenanceNotice n;
  ASSERT_EQ(Order(72, nullptr, &n), 0);
  EXPECT_EQ(n.result, -1999);
  EXPECT_EQ(Read(installed), "old driver");
  EXPECT_EQ(StatusInterval(), CStatusMonitor::kNormalInterval);
  fs::remove_all(mark);
  // The copy fails: the update's entry is a folder.
  const fs::path entry = UpdateFolder() / "Driver" / "qmdriver.so";
  fs::remove(entry);
  Write(entry / "part.bin", "part");
  fs::last_write_time(entry, fs::file_time_type::clock::now() - std::chrono::seconds(60));
  ASSERT_EQ(Order(72, nullptr, &n), 0);
  EXPECT_EQ(n.result, -1999);
  EXPECT_EQ(Read(installed), "old driver");
  EXPECT_TRUE(zel::spooler::SpoolerRunning());
  EXPECT_EQ(StatusInterval(), CStatusMonitor::kNormalInterval);
}

TEST_F(UpdateOrders, TheCheckupUpdatesTheDriverAndRemovesTheUpdateFolders) {
  const fs::path installed = StageDriver("new driver", std::chrono::seconds(3600));
  Write(UpdateFolder() / "Firm" / "a.fwd", "firmware");
  Write(UpdateFolder() / "Tools" / "t.txt", "tool");
  Write(UpdateFolder() / "Update.7z", "archive");
  ASSERT_NO_FATAL_FAILURE(StartUp());
  EXPECT_EQ(Read(installed), "new driver");
  for (const char* name : {"Firm", "Tools", "Driver"}) EXPECT_FALSE(fs::exists(UpdateFolder() / name)) << name;
  EXPECT_TRUE(fs::exists(UpdateFolder() / "Update.7z"));
  EXPECT_TRUE(zel::spooler::SpoolerRunning());
}

// The software update: Tools and Misc of the update replace the installed
// ones, the log monitor stops, and the updater takes over.
class SoftwareUpdate : public UpdateOrders {
 protected:
  void SetUp() override {
    UpdateOrders::SetUp();
    record_ = root_.path() / "updater.args";
    setenv("ZEL_ARG_RECORD", record_.c_str(), 1);
    updater_ = ModulePath(101);
  }
  // After the checkup, which removes the update's folders.
  void Stage() {
    fs::create_directories(updater_.parent_path());
    // A staged program is a link to the build's: replaced, never written into.
    fs::remove(updater_);
    fs::copy_file(zel::test::BinDir() / "arg_recorder", updater_);
    Write(zel::InstallFolder() / "Tools" / "old.txt", "old tool");
    Write(zel::InstallFolder() / "Misc" / "old.txt", "old misc");
    Write(UpdateFolder() / "Controller" / "PrintHub", "new print server");
    Write(UpdateFolder() / "Tools" / "new.txt", "new tool");
    Write(UpdateFolder() / "Misc" / "new.txt", "new misc");
    fs::create_directories(UpdateFolder() / "Misc" / "Updater");
    fs::copy_file(updater_, UpdateFolder() / "Misc" / "Updater" / updater_.filename());
  }
  void TearDown() override {
    unsetenv("ZEL_ARG_RECORD");
    UpdateOrders::TearDown();
  }
  std::vector<std::string> Recorded() {
    std::vector<std::string> args;
    std::ifstream f(record_);
    for (std::string line; std::getline(f, line) && !line.empty();) args.push_back(line);
    return args;
  }

  fs::path record_, updater_;
};

TEST_F(SoftwareUpdate, HandsOverToTheUpdaterAndRefusesEveryRequestAfter) {
  zel::test::Child log_monitor({(zel::test::BinDir() / "TraceCollector").string()});
  ASSERT_TRUE(printhub_test::WaitUntil(
      [] {
        auto s = zel::ReadServiceStatus("TraceCollectorE01");
        return s && s->state == zel::ServiceState::Running;
      },
      std::chrono::seconds(20)));
  ASSERT_NO_FATAL_FAILURE(StartUp());
  Stage();
  char16_t serial[16] = {};
  ASSERT_EQ(Unit()->GetPrinterSerialNoString(serial), 0);
  const fs::path version_backup =
      printhub_test::DataFolder(15) / zel::ToUtf8(CPrintServerConfig::get().GetVersionFilePath(serial));
  Write(version_backup, "[Version_Info]\n");

  // A Tools folder that cannot be copied keeps the installed one whole,
  // and the update's folder for another attempt.
  ASSERT_EQ(mkfifo((UpdateFolder() / "Tools" / "zz.pipe").c_str(), 0600), 0);
  MaintenanceNotice n;
  ASSERT_EQ(Order(36, nullptr, &n), 0);
  EXPECT_EQ(n.result, -1999);
  EXPECT_EQ(Read(zel::InstallFolder() / "Tools" / "old.txt"), "old tool");
  EXPECT_FALSE(fs::exists(zel::InstallFolder() / "Tools" / "new.txt"));
  EXPECT_TRUE(fs::exists(UpdateFolder() / "Tools" / "new.txt"));
  EXPECT_TRUE(Recorded().empty());
  fs::remove(UpdateFolder() / "Tools" / "zz.pipe");

  ASSERT_EQ(Order(36, nullptr, &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_FALSE(Next(&n, std::chrono::seconds(1)));  // one notice
  // The updater's arguments: each folder one argument.
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return !Recorded().empty(); }, std::chrono::seconds(20)));
  const auto folder = [](const fs::path& p) {
    std::string text = p.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
  };
  const std::vector<std::string> expected = {updater_.string(),
                                             "/s", folder(UpdateFolder() / "Controller"),
                                             "/d", folder(zel::InstallFolder() / "Controller"),
                                             "/t", folder(printhub_test::DataFolder(2)),
                                             "/b", folder(printhub_test::DataFolder(19)),
                                             "/v", "PrintHubE01",
                                             "/v", "EventRelayE01",
                                             "/v", "PrinterInfoWriterE01",
                                             "/r", "/f"};
  EXPECT_EQ(Recorded(), expected);
  // Tools and Misc replaced, the update's copies gone.
  EXPECT_EQ(Read(zel::InstallFolder() / "Tools" / "new.txt"), "new tool");
  EXPECT_FALSE(fs::exists(zel::InstallFolder() / "Tools" / "old.txt"));
  EXPECT_EQ(Read(zel::InstallFolder() / "Misc" / "new.txt"), "new misc");
  EXPECT_TRUE(fs::exists(updater_));
  EXPECT_FALSE(fs::exists(UpdateFolder() / "Tools"));
  EXPECT_FALSE(fs::exists(UpdateFolder() / "Misc"));
  EXPECT_FALSE(fs::exists(version_backup));
  // The log monitor was stopped.
  EXPECT_EQ(log_monitor.Wait(std::chrono::seconds(20)), std::optional<int>(0));
  EXPECT_EQ(zel::ReadServiceStatus("TraceCollectorE01")->state, zel::ServiceState::Stopped);
  // The print server waits for its replacement: every request is refused.
  EXPECT_EQ(Send(16, nullptr), -8004);
  EXPECT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), -8004);
}

TEST_F(SoftwareUpdate, WithoutTheUpdaterNothingIsReplaced) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  Stage();
  fs::remove(updater_);
  MaintenanceNotice n;
  ASSERT_EQ(Order(36, nullptr, &n), 0);
  EXPECT_EQ(n.result, -1012);
  EXPECT_EQ(Read(zel::InstallFolder() / "Tools" / "old.txt"), "old tool");
  EXPECT_EQ(Read(zel::InstallFolder() / "Misc" / "old.txt"), "old misc");
  EXPECT_TRUE(fs::exists(UpdateFolder() / "Tools" / "new.txt"));
  EXPECT_TRUE(Recorded().empty());
  // The printer still takes requests.
  ASSERT_EQ(Order(16, nullptr, &n), 0);
  EXPECT_EQ(n.result, 0);
}

// The firmware update: the printer powered down to its update state, the
// firmware document taken there, the printer started again.
class FirmwareUpdate : public UpdateOrders {
 protected:
  FirmwareUpdate() : UpdateOrders(kPowerCycleSpeed) {}
  void SetUp() override {
    UpdateOrders::SetUp();
    ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) {
      s.operation_ms = kPowerCycleOperationMs;
      s.update_ms = kPowerCycleOperationMs;
    }));
  }
  // The update's firmware document (install programs only) and version file
  // naming the firmware text.
  void StageFirmware(const std::string& firmware_text) {
    const fs::path program = root_.path() / "install.bin";
    Write(program, std::string(256, '\x5A'));
    CFWUpdateR43KX7209 board;
    FWUpdateMaker maker;
    ASSERT_EQ(maker.Init(board), 0);
    ASSERT_EQ(maker.AddInstallProgram(zel::ToUtf16(program.string()).c_str()), 0);
    ASSERT_GT(maker.GetStreamSize(), 0u);
    Write(UpdateFolder() / "Firm" / "QM8200.fwd",
          std::string(reinterpret_cast<const char*>(maker.GetStreamData()), maker.GetStreamSize()));
    Write(UpdateFolder() / "Firm" / "readme.txt", "firmware notes");
    const std::u16string version = zel::ToUtf16((UpdateFolder() / "SoftVersion.ini").string());
    CZELFileUtility file;
    file.ZEL_SetFilePath(version.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
    file.WriteString(u"Version_Info", u"Version", u"2.0.0");
    file.WriteString(u"Version_Info", u"OpVersion", u"2.0.0");
    file.WriteString(u"Version_Info", u"CtVersion", u"2.0.0");
    file.WriteString(u"Version_Info", u"FrVersion", zel::ToUtf16(firmware_text).c_str());
    file.WriteString(u"File", u"CtCount", u"0");
    file.WriteString(u"File", u"OpCount", u"0");
  }
  std::string FirmwareText() {
    PSFirmwareVersion version{};
    EXPECT_EQ(Unit()->GetFirmwareVersionInfo(&version), 0);
    return std::string(version.szVersion, strnlen(version.szVersion, sizeof version.szVersion));
  }
  // The printer's states from now on, in the order they show: the
  // emulator's own record of every state a step of this process found.
  void WatchStates() { watch_from_ = qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->ShownStateCount(); }
  std::vector<int> States() { return qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->ShownStatesSince(watch_from_); }
  qm_emu::Bytes Nvram(std::uint32_t address, std::size_t size) {
    qm_emu::Bytes out;
    qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Inspect([&](qm_emu::PrinterModel& m) {
      m.NvramRead(address, size, &out);
    });
    return out;
  }
  void SetNvram(std::uint32_t address, const qm_emu::Bytes& data) {
    qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Inspect([&](qm_emu::PrinterModel& m) {
      m.NvramWrite(address, data);
    });
  }
  static bool Has(const std::vector<int>& states, std::initializer_list<int> order) {
    auto it = states.begin();
    for (int s : order) {
      it = std::find(it, states.end(), s);
      if (it == states.end()) return false;
    }
    return true;
  }

  std::size_t watch_from_ = 0;
};

TEST_F(FirmwareUpdate, ThePrinterTakesTheFirmwareInItsUpdateStateAndStartsAgain) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  const std::string text = FirmwareText();
  ASSERT_FALSE(text.empty());
  ASSERT_NO_FATAL_FAILURE(StageFirmware(text));
  Write(zel::InstallFolder() / "Firm" / "old.fwd", "old firmware");
  const std::size_t jobs = qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Archive().List().size();
  WatchStates();
  MaintenanceNotice n;
  ASSERT_EQ(Order(37, Param(7201, std::int32_t{0}), &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_TRUE(n.info.empty());
  // Mechanism off (242), system off (240), the document, start-up, idle.
  const auto states = States();
  EXPECT_TRUE(Has(states, {0xF2, 0xF0, 1, 0xF0, 5, 0})) << ::testing::PrintToString(states);
  EXPECT_EQ(Status().nInnerState, 0);
  const auto records = qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Archive().List();
  std::vector<std::string> updates;
  for (std::size_t i = jobs; i < records.size(); ++i)
    if (records[i].kind == qm_emu::JobKind::kUpdate) updates.push_back(records[i].outcome);
  EXPECT_EQ(updates, std::vector<std::string>{"update applied"});
  // The installed Firm folder is the update's, the version file installed.
  EXPECT_TRUE(fs::exists(zel::InstallFolder() / "Firm" / "QM8200.fwd"));
  EXPECT_FALSE(fs::exists(zel::InstallFolder() / "Firm" / "old.fwd"));
  EXPECT_FALSE(fs::exists(UpdateFolder() / "Firm"));
  CZELVersionFile installed_version;
  ASSERT_EQ(installed_version.Open(zel::ToUtf16(ModulePath(100).string()).c_str()), 0);
  SZELSystemVersionInfo whole{};
  ASSERT_EQ(installed_version.GetWholeSystemVersion(whole), 0);
  EXPECT_EQ(whole.nMajor, 2);
  // The NVRAM was kept under the firmware it belonged to.
  char16_t serial[16] = {};
  ASSERT_EQ(Unit()->GetPrinterSerialNoString(serial), 0);
  const fs::path stored =
      printhub_test::DataFolder(19) / text / zel::ToUtf8(CPrintServerConfig::get().GetNVRAMFilePath(serial));
  EXPECT_TRUE(fs::exists(stored));
  EXPECT_EQ(Unit()->GetStatusMonitor()->Interval(), CStatusMonitor::kNormalInterval);

  // With bit 0x100 nothing is kept; the NVRAM kept for the update's
  // firmware is written back.
  const qm_emu::Bytes before = Nvram(0x00A0, 1);
  SetNvram(0x00A0, {static_cast<std::uint8_t>(before.at(0) ^ 0x5A)});
  ASSERT_NO_FATAL_FAILURE(StageFirmware(text));
  const auto stored_time = fs::last_write_time(stored);
  ASSERT_EQ(Order(37, Param(7201, std::int32_t{0x100}), &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_EQ(Nvram(0x00A0, 1), before);
  EXPECT_EQ(fs::last_write_time(stored), stored_time);
}

TEST_F(FirmwareUpdate, AFailedDataStepStillStartsThePrinterAndReportsItsError) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_NO_FATAL_FAILURE(StageFirmware(FirmwareText()));
  fs::remove(UpdateFolder() / "Firm" / "QM8200.fwd");
  WatchStates();
  MaintenanceNotice n;
  ASSERT_EQ(Order(37, Param(7201, std::int32_t{0}), &n), 0);
  EXPECT_EQ(n.result, -1012);
  const auto states = States();
  EXPECT_TRUE(Has(states, {0xF2, 0xF0, 5, 0})) << ::testing::PrintToString(states);
  EXPECT_EQ(Status().nInnerState, 0);
  EXPECT_FALSE(Next(&n, std::chrono::seconds(1)));  // one notice
  EXPECT_EQ(Unit()->GetStatusMonitor()->Interval(), CStatusMonitor::kNormalInterval);
}

TEST_F(FirmwareUpdate, EndingTheSessionWhileThePrinterIsOffStartsItAgain) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_NO_FATAL_FAILURE(StageFirmware(FirmwareText()));
  // The printer takes long over the document; the client gives up once the
  // printer is off.
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.update_ms = 4000; }));
  auto printer = qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue");
  const auto state = [&] {
    int value = -1;
    printer->Inspect([&](qm_emu::PrinterModel& m) { value = m.InnerStatus(); });
    return value;
  };
  ASSERT_EQ(Send(37, Param(7201, std::int32_t{0})), 0);
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return state() == 0xF0; }, std::chrono::seconds(30)));
  ASSERT_EQ(ZEL_PS_TerminateMaintenance(kPrinter, &requester_), 0);
  MaintenanceNotice n;
  ASSERT_TRUE(Next(&n));
  EXPECT_EQ(n.maintenance_id, 37);
  EXPECT_EQ(n.result, -8009);
  // Started again and watched as usual.
  EXPECT_TRUE(printhub_test::WaitUntil([&] { return state() == 0; }, std::chrono::seconds(30))) << state();
  EXPECT_EQ(Unit()->GetStatusMonitor()->Interval(), CStatusMonitor::kNormalInterval);
}

}  // namespace
