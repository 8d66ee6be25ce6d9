#pragma once
// A control PC with one printer in the event relay's place (the session
// peer program) and StationCore's module in this process, for the tests of
// the printer session and its orders. The peer records every request and
// sends completions, events and universal answers when told.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/media_property.h"
#include "common/variant.h"
#include "station/client_core_facade.h"
#include "station/client_maintenance_manager.h"
#include "station/client_printer_info.h"
#include "station/printer_sessions.h"
#include "station/station_clock.h"
#include "station/status_core.h"
#include "station/tests/control_pc_fixture.h"
#include "station/tests/host_support.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"

namespace stationtest {

using zel::test::BinDir;
using zel::test::Child;


constexpr std::uint32_t kPrinter = 31;
constexpr std::uint32_t kLoopback = 0x7F000001u;

class FastClock final : public IStationClock {
 public:
  Clock::time_point Now() override { return Clock::now(); }
  void Sleep(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d / 10); }
  bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, std::chrono::milliseconds d,
               const std::function<bool()>& ready) override {
    return cv.wait_for(lk, d / 10, ready);
  }
};

// Waits of ten seconds and more end at once and are recorded; shorter ones
// run as they are.
class SkipClock final : public IStationClock {
 public:
  Clock::time_point Now() override { return Clock::now(); }
  void Sleep(std::chrono::milliseconds d) override {
    if (Skip(d)) return;
    std::this_thread::sleep_for(d);
  }
  bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, std::chrono::milliseconds d,
               const std::function<bool()>& ready) override {
    if (Skip(d)) return ready();
    return cv.wait_for(lk, d, ready);
  }
  std::vector<long> Skipped() {
    std::lock_guard lk(mutex_);
    return skipped_;
  }
  void Reset() {
    std::lock_guard lk(mutex_);
    skipped_.clear();
  }

 private:
  bool Skip(std::chrono::milliseconds d) {
    if (d < std::chrono::seconds(10)) return false;
    std::lock_guard lk(mutex_);
    skipped_.push_back(static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(d).count()));
    return true;
  }
  std::mutex mutex_;
  std::vector<long> skipped_;
};

// Moves this process, before it starts any thread, into a network
// namespace of its own with loopback up, so that the framework's fixed
// ports are its own; false (and nothing changed) where none can be made.
inline bool PrivateLoopback() {
  if (unshare(CLONE_NEWNET) != 0) return false;
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  ifreq req{};
  std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(fd, SIOCGIFFLAGS, &req) == 0;
  req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP);
  up = up && ioctl(fd, SIOCSIFFLAGS, &req) == 0;
  // A route for the multicast groups, so the UDP listener joins its group
  // at once instead of retrying for twenty seconds.
  rtentry route{};
  auto* dst = reinterpret_cast<sockaddr_in*>(&route.rt_dst);
  auto* mask = reinterpret_cast<sockaddr_in*>(&route.rt_genmask);
  dst->sin_family = mask->sin_family = AF_INET;
  dst->sin_addr.s_addr = htonl(0xE0000000u);
  mask->sin_addr.s_addr = htonl(0xF0000000u);
  reinterpret_cast<sockaddr_in*>(&route.rt_gateway)->sin_family = AF_INET;
  char device[] = "lo";
  route.rt_dev = device;
  route.rt_flags = RTF_UP;
  if (up) ioctl(fd, SIOCADDRT, &route);
  close(fd);
  return up;
}

template <typename T>
inline T Get(const void* p, std::size_t at) {
  T v{};
  std::memcpy(&v, static_cast<const std::uint8_t*>(p) + at, sizeof v);
  return v;
}

class SessionPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    SetStationClock(clock_);
    ASSERT_NO_FATAL_FAILURE(stationtest::OnePcInstallation());
    peer_ = std::make_unique<Child>(
        std::vector<std::string>{(BinDir() / "station_session_peer").string(),
                                 (root_.path() / "received").string() + "/", std::to_string(kPrinter)},
        true);
    ASSERT_TRUE(peer_->WaitFor("ready", std::chrono::seconds(60)));
    ASSERT_NO_FATAL_FAILURE(stationtest::WritePrinterList(kPrinter, kLoopback));
    ASSERT_EQ(CZELClientCoreFacade::GetInstance().InitClientModule(1), 0);
    manager_ = CZELClientCoreFacade::GetInstance().GetMaintenanceManager();
    ASSERT_TRUE(manager_);
    // This PC reaches the control PC by the loopback address.
    ASSERT_EQ(StatusCore_SetLocalIP(kPrinter, kLoopback), 0);
    ASSERT_TRUE(WaitFor([] { return StatusCore_IsReachable(kPrinter) == 1; }, std::chrono::seconds(30)));
  }
  void TearDown() override {
    manager_.reset();
    CZELClientCoreFacade::GetInstance().QuitClientModule();
    SetStationClock(nullptr);
    if (peer_) {
      peer_->Signal(SIGTERM);
      peer_->Wait();
    }
  }

  // Sends a command and waits for the peer to take it. What the peer
  // prints while it carries the command out stays to be expected: the
  // requests a command sets off (the unlocks after an event) may come
  // before its "done".
  void Tell(const std::string& command) {
    const std::size_t mark = lines_.size();
    ASSERT_TRUE(peer_->WriteLine(command));
    const std::string word = command.substr(0, command.find(' '));
    std::size_t at = 0;
    ASSERT_TRUE(Find(mark, "done " + word, std::chrono::seconds(30), &at)) << command;
    seen_ = std::max(seen_, mark);
  }
  // Reads the peer's lines until one after the last expected equals the
  // text; every line read is kept.
  bool Expect(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    std::size_t at = 0;
    if (!Find(seen_, text, limit, &at)) return false;
    seen_ = at + 1;
    return true;
  }
  // The first line from index from on that equals the text, read within
  // the limit.
  bool Find(std::size_t from, const std::string& text, std::chrono::milliseconds limit, std::size_t* at) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (std::size_t i = from; i < lines_.size(); ++i)
      if (lines_[i] == text) {
        *at = i;
        return true;
      }
    while (std::chrono::steady_clock::now() < end) {
      auto line = peer_->ReadLine(std::chrono::milliseconds(200));
      if (!line) continue;
      lines_.push_back(*line);
      if (*line == text && lines_.size() > from) {
        *at = lines_.size() - 1;
        return true;
      }
    }
    return false;
  }
  // Every line the peer printed so far, for a failure's message.
  std::string Heard() {
    while (auto line = peer_->ReadLine(std::chrono::milliseconds(50))) lines_.push_back(*line);
    std::string out;
    for (const auto& l : lines_) out += l + "\n";
    return out;
  }
  std::size_t CountHeard(const std::string& prefix) {
    Heard();
    std::size_t n = 0;
    for (const auto& l : lines_) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  void Quit() {
    ASSERT_TRUE(peer_->WriteLine("quit"));
    ASSERT_TRUE(Expect("stopped"));
    peer_->Wait();
    peer_.reset();
  }

  std::shared_ptr<CZELClientPrinterMaintenance> Session() { return PrinterMaintenances().Get(kPrinter); }
  std::shared_ptr<CZELClientPrinterUniversal> Universal() { return UniversalOrders().Get(kPrinter); }

  static std::vector<std::int32_t> CachedMedia() {
    std::int32_t values[8];
    CZELClientPrinterInfo info(static_cast<std::int32_t>(kPrinter));
    EXPECT_EQ(info.GetPanelLEDSetting(values), 0);
    return {values, values + 8};
  }
  static bool CBFileAcquisition() {
    bool v = false;
    CZELClientPrinterInfo info(static_cast<std::int32_t>(kPrinter));
    EXPECT_EQ(info.GetCBFileAcquisition(&v), 0);
    return v;
  }
  // Two media IDs of the installation's media property file that name a
  // quality, so that the checkup fetches files for them.
  static std::vector<std::int32_t> MediaWithFiles() {
    CMediaProperty property(0, nullptr);
    std::vector<std::int32_t> out;
    for (std::int32_t id = 0; id < 512 && out.size() < 2; ++id) {
      MediaPropertyInfo info{};
      if (property.GetMediaProperty(id, info) == 0 && (info.capability & 0x3)) out.push_back(id);
    }
    return out;
  }

  zel::test::StagedRoot root_;
  FastClock fast_clock_;
  // The module's clock; a fixture may set another before SetUp.
  IStationClock* clock_ = &fast_clock_;
  std::unique_ptr<Child> peer_;
  std::vector<std::string> lines_;
  std::size_t seen_ = 0;
  std::shared_ptr<CZELClientMaintenanceManager> manager_;
};

}  // namespace stationtest
