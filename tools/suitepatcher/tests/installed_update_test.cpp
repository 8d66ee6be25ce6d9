// The updater on an installation laid by Install from the media, with the
// switches the print server's software update passes and the suite's own
// services under the service manager's stand-in (root mode); and the whole
// road from an operator PC's software-update order to the print server,
// which starts the installed updater.
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/maintenance_parser.h"
#include "common/module_path.h"
#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "common/variant.h"
#include "emulator/emulator_control.h"
#include "link/linkhost/terminal_table.h"
#include "link/linkhost/tests/peer_host_test.h"
#include "platform/rpc_types.h"
#include "printhub/service/print_server_interface.h"
#include "printhub/service/print_server_records.h"
#include "platform/atomic_file.h"
#include "platform/private_profile.h"
#include "platform/process.h"
#include "platform/queue/stand_in_queue.h"
#include "platform/root.h"
#include "platform/service_control.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace {

namespace fs = std::filesystem;

void LinkMedia(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path target = to / it->path().lexically_relative(from);
    const auto st = it->symlink_status();
    if (it->path().filename() == "NVIJEx86" && fs::is_directory(st)) {
      fs::create_directory_symlink(it->path(), target);
      it.disable_recursion_pending();
    } else if (fs::is_directory(st)) {
      fs::create_directories(target);
    } else if (fs::is_symlink(st)) {
      fs::copy_symlink(it->path(), target);
    } else {
      std::error_code ec;
      fs::create_hard_link(it->path(), target, ec);
      if (ec) fs::copy_file(it->path(), target);
    }
  }
}

// A program's bytes, read in one go (the programs are tens of megabytes).
std::string Bytes(const fs::path& file) {
  std::string bytes;
  zel::ReadWholeFile(file, &bytes);
  return bytes;
}

std::string ModulePath(std::uint32_t id, int full) {
  char16_t out[kZELPathChars] = {};
  EXPECT_EQ(ZELUtilGetModulePath(ZELSide_Controller, id, full, out), 0) << id;
  std::string text = zel::ToUtf8(zel::U16Field(out, kZELPathChars));
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

std::string DataPath(int id) {
  char16_t out[kZELPathChars] = {};
  EXPECT_EQ(ZELUtilGetAppDataPath(id, out), 0) << id;
  std::string text = zel::ToUtf8(zel::U16Field(out, kZELPathChars));
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

class InstalledUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZEL_SERVICE_MODE", "root", 1);
    const char* tmp = std::getenv("TMPDIR");
    const std::optional<std::string> saved = tmp ? std::optional<std::string>(tmp) : std::nullopt;
    const fs::path folder = zel::test::BinDir().parent_path() / "install-roots";
    fs::create_directories(folder);
    ::setenv("TMPDIR", folder.c_str(), 1);
    root_.emplace();
    if (saved) ::setenv("TMPDIR", saved->c_str(), 1); else ::unsetenv("TMPDIR");
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const fs::path built = zel::test::BinDir().parent_path() / "media";
    ASSERT_TRUE(fs::exists(built / "Install")) << built;
    media_ = root_->path() / "media";
    LinkMedia(built, media_);
    std::string error;
    ASSERT_EQ(zel::standin::CreatePrinterQueue(u"QM-8200", u"", zel::test::LibDir(), nullptr, &error), 0) << error;
    const pid_t pid = zel::SpawnProcess({(media_ / "Install").string(), "-SM", "-11"});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(zel::WaitProcess(pid, std::chrono::seconds(240)).value_or(-2), 0);
    for (const std::string& s : kAll) ASSERT_GT(RunningPid(s), 0) << s;
    updater_ = ModulePath(101, 1);
    controller_ = ModulePath(98, 1);
    data_ = DataPath(2);
    store_ = DataPath(19);
    for (std::uint32_t id : {131u, 132u, 133u}) services_.push_back(ModulePath(id, 0));
    fs::create_directories(store_);
  }
  void TearDown() override {
    for (const std::string& s : kAll) {
      pid_t pid = 0;
      if (zel::StopService(s, &pid) == 0 && pid > 0)
        zel::test::WaitFor([&] { return !zel::ProcessRunning(pid); }, std::chrono::seconds(30));
    }
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    std::error_code ec;
    fs::remove_all(media_, ec);
    root_.reset();
    ::unsetenv("ZEL_SERVICE_MODE");
  }

  pid_t RunningPid(const std::string& name) {
    zel::ServiceInfo info;
    const bool up = zel::test::WaitFor(
        [&] { return zel::QueryService(name, &info) == 0 && info.state == zel::ServiceState::Running && info.pid > 0; },
        std::chrono::seconds(60));
    return up ? info.pid : 0;
  }
  // An update of the Controller folder: a changed PrintHub (the program with
  // bytes added, so it still runs) and the version.
  fs::path LayUpdate(const std::string& version) {
    const fs::path update = root_->path() / ("update-" + version) / "Controller";
    fs::create_directories(update);
    fs::copy_file(fs::path(controller_) / "PrintHub", update / "PrintHub", fs::copy_options::overwrite_existing);
    std::ofstream(update / "PrintHub", std::ios::app) << "update " << version;
    zel::test::WriteFile(update / "Version.INI", "[VERSION_INFO]\r\nVERSION=" + version + "\r\n");
    return update;
  }
  std::vector<std::string> Switches(const fs::path& update, bool reboot) {
    std::vector<std::string> a = {updater_, "/s", update.string(), "/d", controller_, "/t", data_, "/b", store_};
    for (const std::string& s : services_) a.insert(a.end(), {"/v", s});
    if (reboot) a.insert(a.end(), {"/r", "/f"});
    return a;
  }
  int Run(const std::vector<std::string>& argv, std::string* err) {
    const fs::path log = root_->path() / "patcher.txt";
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    zel::SpawnOptions so;
    so.stderr_fd = fd;
    so.stdout_fd = fd;
    const pid_t pid = zel::SpawnProcess(argv, so);
    ::close(fd);
    if (pid < 0) return -1;
    const int rc = zel::WaitProcess(pid, std::chrono::seconds(240)).value_or(-1);
    *err = zel::test::ReadFile(log);
    return rc;
  }
  std::string Version() {
    return zel::ToUtf8(zel::ProfileGet(fs::path(controller_) / "Version.INI", u"VERSION_INFO", u"VERSION").value_or(u""));
  }

  const std::vector<std::string> kAll = {"PrintHubE01", "EventRelayE01", "PrinterInfoWriterE01", "TraceCollectorE01"};
  std::optional<zel::test::TempRoot> root_;
  fs::path media_;
  std::string updater_, controller_, data_, store_;
  std::vector<std::string> services_;
};

TEST_F(InstalledUpdate, ServicesStopBeforeTheCopyAndRunAgainOrTheRebootIsRequested) {
  ASSERT_TRUE(fs::is_regular_file(updater_)) << updater_;
  ASSERT_EQ(Version(), "1.0.0");
  EXPECT_EQ(services_, (std::vector<std::string>{"PrintHubE01", "EventRelayE01", "PrinterInfoWriterE01"}));

  for (const auto& [version, reboot] : std::vector<std::pair<std::string, bool>>{{"1.0.1", false}, {"1.0.2", true}}) {
    SCOPED_TRACE(version);
    const std::string installed = Version();
    std::vector<pid_t> pids;
    for (const std::string& s : services_) pids.push_back(RunningPid(s));
    const fs::path update = LayUpdate(version);
    const fs::path snapshot = root_->path() / ("data-before-" + version);
    fs::copy(data_, snapshot, fs::copy_options::recursive);
    // Watches the program file: when it first changes, every service's
    // process must have ended. Its bytes are read again only when its
    // inode, size or times moved, as any write or replacement moves them.
    const fs::path hub = fs::path(controller_) / "PrintHub";
    const auto identity = [&] {
      struct stat st {};
      if (::stat(hub.c_str(), &st) != 0) return std::array<long long, 6>{};
      return std::array<long long, 6>{static_cast<long long>(st.st_ino), static_cast<long long>(st.st_size),
                                      static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                                      static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec};
    };
    const auto read_at = identity();
    const std::string old_hub = Bytes(hub);
    std::atomic<bool> stop{false}, changed{false}, any_alive{false}, any_not_stopped{false};
    std::thread watcher([&] {
      auto seen = read_at;
      for (bool last = false; !last;) {
        last = stop;
        const auto now = identity();
        if (now == seen) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
        seen = now;
        if (Bytes(hub) != old_hub) {
          for (pid_t p : pids) any_alive = any_alive || zel::ProcessRunning(p);
          for (const std::string& s : services_) {
            zel::ServiceInfo info;
            if (zel::QueryService(s, &info) != 0 || info.state != zel::ServiceState::Stopped) any_not_stopped = true;
          }
          changed = true;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    std::string err;
    const int rc = Run(Switches(update, reboot), &err);
    stop = true;
    watcher.join();
    EXPECT_EQ(rc, 0) << err;
    EXPECT_TRUE(changed);
    EXPECT_FALSE(any_alive);
    // Without /r the updater may have started them again by the time the
    // change is seen; their old processes are gone either way.
    if (reboot) {
      EXPECT_FALSE(any_not_stopped);
    }
    EXPECT_EQ(Bytes(hub), Bytes(update / "PrintHub"));
    EXPECT_EQ(Version(), version);
    std::string diff;
    EXPECT_EQ(zel::RunProcess({"diff", "-r", snapshot.string(), (fs::path(store_) / installed).string()}, &diff,
                              std::chrono::seconds(60)),
              0)
        << diff;
    std::istringstream lines(err);
    std::vector<std::string> own;
    for (std::string line; std::getline(lines, line);) own.push_back(line);
    std::vector<std::string> expected = {"[SuitePatcher] start", "[SuitePatcher] exe directory not found.",
                                         "[SuitePatcher] stop service", "[SuitePatcher] kill process",
                                         "[SuitePatcher] copy files", "[SuitePatcher] exe directory not found."};
    if (!reboot) expected.push_back("[SuitePatcher] start service");
    expected.push_back("[SuitePatcher] end");
    EXPECT_EQ(own, expected) << err;
    const fs::path request = zel::RunFolder() / "reboot.request";
    if (reboot) {
      for (std::size_t i = 0; i < services_.size(); ++i) {
        zel::ServiceInfo info;
        ASSERT_EQ(zel::QueryService(services_[i], &info), 0);
        EXPECT_EQ(info.state, zel::ServiceState::Stopped) << services_[i];
        EXPECT_FALSE(zel::ProcessRunning(pids[i])) << services_[i];
      }
      ASSERT_TRUE(fs::exists(request));
      EXPECT_EQ(zel::test::ReadFile(request).substr(0, 12), "reboot force");
    } else {
      for (std::size_t i = 0; i < services_.size(); ++i) {
        const pid_t now = RunningPid(services_[i]);
        EXPECT_GT(now, 0) << services_[i];
        EXPECT_NE(now, pids[i]) << services_[i];
      }
      EXPECT_FALSE(fs::exists(request));
    }
    EXPECT_GT(RunningPid("TraceCollectorE01"), 0);  // not named: left running
  }
}

// A maintenance completion notice as the operator PC reads it.
struct OrderEnd {
  std::int32_t maintenance_id = 0;
  std::int32_t result = 0;
};
std::vector<OrderEnd> OrderEnds(linktest::RecordingPeer& pc) {
  std::vector<OrderEnd> out;
  for (const linktest::Notice& n : pc.Notices(ZELCOM_CMD_NOTIFY_MAINTENANCE)) {
    ZELMaintenanceHeader header{};
    CZELVariant info;
    if (CZELMaintenanceParser().ParseMaintenanceInfo(&n.variant, &header, &info) != 0) continue;
    out.push_back({header.maintenance_id, header.result});
  }
  return out;
}

// The updater's own lines of a journal, in the order they came.
std::vector<std::string> PatcherLines(const std::string& journal) {
  std::vector<std::string> lines;
  std::istringstream in(journal);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("[SuitePatcher] ", 0) == 0) lines.push_back(line);
  return lines;
}

// The road of a software update in the field: the operator PC's checkup and
// maintenance session over the print server's RPC, the update laid into
// the update folder, order 36. The print server starts the installed
// updater with its switches and reports the order done; the updater stops
// the print server with the other services, replaces the Controller,
// backs up the data folder and records the forced reboot. After the
// reboot the services start from the new files.
TEST_F(InstalledUpdate, TheSoftwareUpdateOrderOfAnOperatorPcEndsInTheUpdatersReboot) {
  // The demo's printer: the stand-in queue made before the installation,
  // machine control's emulator, polls of half a second and a start-up
  // checkup that spans three of them.
  const fs::path config = ModulePath(50, 1);
  const std::vector<std::array<std::u16string, 3>> keys = {{u"PrinterControl", u"PrinterEmulatorMode", u"1"},
                                                           {u"PrinterControl", u"StatusPollInterval", u"500"},
                                                           {u"Maintenance", u"EndMonitorPollInterval", u"500"}};
  for (const auto& [section, key, value] : keys) ASSERT_TRUE(zel::ProfileWrite(config, section, &key, &value));
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([](qm_emu::ControlSettings& s) {
    s.checkup_ms = 1500;
  }));
  // Started again to read them; its standard error, which the updater it
  // starts inherits, goes to a journal as the service manager keeps one.
  ASSERT_EQ(zel::StopServiceAndWait("PrintHubE01"), 0);
  const fs::path journal = root_->path() / "PrintHubE01.journal";
  {
    const int fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const int saved = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    ::dup2(fd, 2);
    const int started = zel::StartService("PrintHubE01");
    ::dup2(saved, 2);
    ::close(saved);
    ::close(fd);
    ASSERT_EQ(started, 0);
  }
  const pid_t old_hub = RunningPid("PrintHubE01");
  ASSERT_GT(old_hub, 0);
  std::vector<pid_t> before;
  for (const std::string& s : kAll) before.push_back(RunningPid(s));

  // The operator PC: LinkPeer listening, registered as the event relay
  // registers a PC that called it.
  linktest::RecordingPeer operator_pc;
  ASSERT_EQ(operator_pc.Listen(zel::ToUtf16((root_->path() / "operator").string())), 0);
  CZELComTerminalMgr terminals;
  ASSERT_EQ(terminals.RegistIPaddr(0x7F000001), 0);
  const PSRequester requester{0x7F000001};
  CRpcBindingInfo binding;
  binding.Set(u"ncacn_np", u"", printserver::kEndpoint);
  CRpcClient client;
  ASSERT_EQ(client.Binding(binding, &g_hPrintServerBinding), 1);
  const std::int32_t printer = std::stoi(
      zel::ToUtf8(zel::ProfileGet(fs::path(data_) / "ZELPrinterInfo.ini", u"Printer", u"PrinterID").value_or(u"0")));
  ASSERT_GT(printer, 0);
  const auto status = [&](PSPrinterStatus* out) {
    try {
      return ZEL_PS_GetPrinterStatus(printer, &requester, out, PS_STATUS_ALL);
    } catch (const zel::rpc::RpcException&) {
      return -1;
    }
  };
  PSPrinterStatus st{};
  ASSERT_TRUE(zel::test::WaitFor([&] { return status(&st) == 0; }, std::chrono::seconds(60)));

  ASSERT_EQ(ZEL_PS_StartCheckup(printer, &requester), 0);
  ASSERT_EQ(ZEL_PS_ExecuteCheckup(printer, &requester, 0), 0);
  ASSERT_TRUE(zel::test::WaitFor([&] { return !OrderEnds(operator_pc).empty(); }, std::chrono::seconds(90)));
  EXPECT_EQ(OrderEnds(operator_pc).front().result, 0);
  ASSERT_TRUE(zel::test::WaitFor([&] { return status(&st) == 0 && st.nInnerState == 0; }, std::chrono::seconds(60)));
  ASSERT_EQ(ZEL_PS_TerminateCheckup(printer, &requester), 0);
  ASSERT_EQ(ZEL_PS_StartMaintenance(printer, &requester), 0);

  // The update as the archive order leaves it (the checkup empties the
  // update folder): the Controller with a changed print server and
  // version 1.0.1, the Misc folder with the updater, the Tools with a new tool.
  const fs::path update = DataPath(20);
  fs::copy(controller_, update / "Controller", fs::copy_options::recursive);
  std::ofstream(update / "Controller" / "PrintHub", std::ios::app) << "update 1.0.1";
  zel::test::WriteFile(update / "Controller" / "Version.INI", "[VERSION_INFO]\r\nVERSION=1.0.1\r\n");
  const fs::path install = fs::path(controller_).parent_path();
  fs::copy(install / "Misc", update / "Misc", fs::copy_options::recursive);
  fs::copy(install / "Tools", update / "Tools", fs::copy_options::recursive);
  zel::test::WriteFile(update / "Tools" / "new-tool.txt", "tool of 1.0.1");
  const std::string new_hub = Bytes(update / "Controller" / "PrintHub");

  const auto Terminations = [] {
    const std::string events = zel::test::ReadFile(zel::EventLogFolder() / "PrintHub.log");
    std::size_t n = 0;
    for (auto at = events.find("\t- Terminate PrintHub -\n"); at != std::string::npos;
         at = events.find("\t- Terminate PrintHub -\n", at + 1))
      ++n;
    return n;
  };
  const std::size_t terminations = Terminations();
  CZELVariant order;
  ASSERT_EQ(CZELMaintenanceParser().BuildRequestInfo(printer, 36, 0, nullptr, &order), 0);
  ASSERT_EQ(ZEL_PS_ExecuteMaintenance(&requester, static_cast<const std::uint8_t*>(order.GetBlock()),
                                      static_cast<std::uint32_t>(order.GetBlockSize())),
            0);
  // The order's end as the operator PC learns it: done, once.
  const auto ends36 = [&] {
    std::vector<OrderEnd> out;
    for (const OrderEnd& e : OrderEnds(operator_pc))
      if (e.maintenance_id == 36) out.push_back(e);
    return out;
  };
  ASSERT_TRUE(zel::test::WaitFor([&] { return !ends36().empty(); }, std::chrono::seconds(90)));
  EXPECT_EQ(ends36().front().result, 0);

  // The updater outlives the print server it stopped and finishes.
  ASSERT_TRUE(zel::test::WaitFor(
      [&] {
        const auto lines = PatcherLines(zel::test::ReadFile(journal));
        return !lines.empty() && lines.back() == "[SuitePatcher] end";
      },
      std::chrono::seconds(180)))
      << zel::test::ReadFile(journal);
  EXPECT_EQ(PatcherLines(zel::test::ReadFile(journal)),
            (std::vector<std::string>{"[SuitePatcher] start", "[SuitePatcher] exe directory not found.",
                                      "[SuitePatcher] stop service", "[SuitePatcher] kill process",
                                      "[SuitePatcher] copy files", "[SuitePatcher] exe directory not found.",
                                      "[SuitePatcher] end"}))
      << zel::test::ReadFile(journal);
  EXPECT_TRUE(zel::test::WaitFor([&] { return !zel::ProcessRunning(old_hub); }, std::chrono::seconds(10)));
  // It ended as a stopped service ends.
  EXPECT_EQ(Terminations(), terminations + 1);
  for (const std::string& s : kAll) {
    zel::ServiceInfo info;
    ASSERT_EQ(zel::QueryService(s, &info), 0) << s;
    EXPECT_EQ(info.state, zel::ServiceState::Stopped) << s;  // the log monitor by the order, the rest by the updater
  }
  const fs::path request = zel::RunFolder() / "reboot.request";
  ASSERT_TRUE(fs::exists(request));
  EXPECT_EQ(zel::test::ReadFile(request).substr(0, 12), "reboot force");
  EXPECT_EQ(Bytes(fs::path(controller_) / "PrintHub"), new_hub);
  EXPECT_EQ(Version(), "1.0.1");
  EXPECT_EQ(ends36().size(), 1u);
  EXPECT_EQ(zel::test::ReadFile(install / "Tools" / "new-tool.txt"), "tool of 1.0.1");
  // Nothing runs since the backup: the data folder is its backup.
  std::string diff;
  EXPECT_EQ(zel::RunProcess({"diff", "-r", data_, (fs::path(store_) / "1.0.0").string()}, &diff,
                            std::chrono::seconds(60)),
            0)
      << diff;

  // The reboot: the enabled services start, the print server from its new file.
  fs::remove(request);
  for (std::size_t i = 0; i < kAll.size(); ++i) {
    ASSERT_EQ(zel::StartService(kAll[i]), 0) << kAll[i];
    const pid_t now = RunningPid(kAll[i]);
    EXPECT_GT(now, 0) << kAll[i];
    EXPECT_NE(now, before[i]) << kAll[i];
  }
  EXPECT_EQ(Bytes("/proc/" + std::to_string(RunningPid("PrintHubE01")) + "/exe"), new_hub);
  EXPECT_TRUE(zel::test::WaitFor([&] { return status(&st) == 0; }, std::chrono::seconds(60)));
}

}  // namespace
