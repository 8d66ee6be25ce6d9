// The updater on an installation laid by Install from the media, with the
// switches the print server's software update passes and the suite's own
// services under the service manager's stand-in (root mode).
#include <sys/prctl.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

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

#include "common/module_path.h"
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
    // process must have ended.
    const std::string old_hub = zel::test::ReadFile(fs::path(controller_) / "PrintHub");
    std::atomic<bool> stop{false}, changed{false}, any_alive{false};
    std::thread watcher([&] {
      for (bool last = false; !last;) {
        last = stop;
        if (zel::test::ReadFile(fs::path(controller_) / "PrintHub") != old_hub) {
          for (pid_t p : pids) any_alive = any_alive || zel::ProcessRunning(p);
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
    EXPECT_EQ(zel::test::ReadFile(fs::path(controller_) / "PrintHub"), zel::test::ReadFile(update / "PrintHub"));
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

}  // namespace
