// A lab's eight operator PCs print at once on one control PC's printer:
// each operator PC in a network namespace and on a machine root of its own,
// all joined to the control PC by a bridge in the control PC's namespace.
// Every PC's application prints a three-page task through OrderSdk,
// StationAgent and StationCore over TCP.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "emulator/job_archive.h"
#include "emulator/printed_pages.h"
#include "ordersdk/tests/sdk_print_log.h"
#include "stationapi/tests/two_pcs.h"
#include "tools/orderdemo/png_file.h"

using linktest::NetNamespace;
using stationtest::WaitFor;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int kOperatorPcs = 8;
constexpr int kPagesPerTask = 3;

// ZEL_ROOT names the root while the object lives; the one before after.
class PresentRoot {
 public:
  explicit PresentRoot(const fs::path& root) {
    if (const char* p = ::getenv("ZEL_ROOT")) previous_ = p;
    ::setenv("ZEL_ROOT", root.c_str(), 1);
  }
  ~PresentRoot() { ::setenv("ZEL_ROOT", previous_.c_str(), 1); }
  PresentRoot(const PresentRoot&) = delete;
  PresentRoot& operator=(const PresentRoot&) = delete;

 private:
  std::string previous_;
};

class OperatorPcsOfALab : public ::testing::Test {
 protected:
  // The control PC's print server polls the printer every quarter second
  // and looks for a next product to join ten times 150 ms apart, an eighth
  // of its 2 and 1.2 seconds, as on the control-PC fixture: the products of
  // the eight PCs queue together and join within that window.
  OperatorPcsOfALab() {
    ctl_pc_.status_poll_ms = 250;
    ctl_pc_.join_retry_ms = 150;
  }

  void SetUp() override {
    const std::string tag = linktest::NamespaceTag();
    ctl_ = std::make_unique<NetNamespace>("zell" + tag + "c");
    if (!ctl_->Made()) GTEST_SKIP() << "this process may not create network namespaces (ip netns add failed)";
    const std::string bridge = "zlb" + tag;
    // Multicast floods every port: no snooping querier runs on this link.
    ASSERT_TRUE(ctl_->Run({"link", "add", "name", bridge, "type", "bridge", "mcast_snooping", "0"}));
    ASSERT_TRUE(ctl_->Run({"addr", "add", "10.236.1.1/24", "dev", bridge}));
    ASSERT_TRUE(ctl_->Run({"link", "set", bridge, "up"}));
    ASSERT_TRUE(ctl_->Run({"link", "set", "lo", "up"}));
    ASSERT_TRUE(ctl_->Run({"route", "add", "default", "dev", bridge}));
    for (int i = 0; i < kOperatorPcs; ++i) {
      const std::string n = std::to_string(i);
      ops_.push_back(std::make_unique<NetNamespace>("zell" + tag + "o" + n));
      const NetNamespace& op = *ops_.back();
      ASSERT_TRUE(op.Made());
      const std::string port = "zla" + tag + "x" + n, dev = "zlo" + tag + "x" + n;
      ASSERT_TRUE(ctl_->Run({"link", "add", port, "type", "veth", "peer", "name", dev, "netns", op.Name()}));
      ASSERT_TRUE(ctl_->Run({"link", "set", port, "master", bridge}));
      ASSERT_TRUE(ctl_->Run({"link", "set", port, "up"}));
      ASSERT_TRUE(op.Run({"addr", "add", "10.236.1." + std::to_string(11 + i) + "/24", "dev", dev}));
      ASSERT_TRUE(op.Run({"link", "set", dev, "up"}));
      ASSERT_TRUE(op.Run({"link", "set", "lo", "up"}));
      ASSERT_TRUE(op.Run({"route", "add", "default", "dev", dev}));
    }
    ASSERT_NO_FATAL_FAILURE(apitest::WaitForAddresses(*ctl_));
    for (const auto& op : ops_) ASSERT_NO_FATAL_FAILURE(apitest::WaitForAddresses(*op));
    ASSERT_NO_FATAL_FAILURE(ctl_pc_.Start(*ctl_));
    // Every operator PC's StationAgent started, then each waited for.
    pcs_.resize(kOperatorPcs);
    for (int i = 0; i < kOperatorPcs; ++i) ASSERT_NO_FATAL_FAILURE(pcs_[i].Launch(*ops_[i])) << "operator PC " << i;
    for (int i = 0; i < kOperatorPcs; ++i) {
      PresentRoot present(pcs_[i].root->path());
      ASSERT_NO_FATAL_FAILURE(pcs_[i].WaitServing()) << "operator PC " << i;
    }
  }

  void TearDown() override {
    clients_.clear();
    // Every PC's StationAgent and then its alert program asked to end
    // before the first end is waited for, each with its PC's root present.
    auto each_pc = [this](const std::function<void(apitest::OperatorPcRoot&)>& step) {
      for (int i = static_cast<int>(pcs_.size()) - 1; i >= 0; --i) {
        if (!pcs_[i].root) continue;
        ::setenv("ZEL_ROOT", pcs_[i].root->path().c_str(), 1);
        step(pcs_[i]);
      }
    };
    each_pc([](apitest::OperatorPcRoot& pc) { apitest::SignalAgent(pc.agent); });
    each_pc([](apitest::OperatorPcRoot& pc) { apitest::EndAgentAndSignalAlerts(pc.agent); });
    each_pc([](apitest::OperatorPcRoot&) { apitest::AwaitAlertsEnd(); });
    // Each root goes while it is the present one, the last made first; each
    // then leaves the one made before it present, the control PC's last.
    for (int i = static_cast<int>(pcs_.size()) - 1; i >= 0; --i) {
      if (!pcs_[i].root) continue;
      ::setenv("ZEL_ROOT", pcs_[i].root->path().c_str(), 1);
      pcs_[i].Stop();
    }
    pcs_.clear();
    ctl_pc_.Stop();
  }

  // Operator PC i's StationApi client, started on its root.
  void StartClient(int i) {
    PresentRoot present(pcs_[i].root->path());
    auto client = std::make_unique<apitest::ApiClient>();
    ASSERT_TRUE(client->Ready());
    ASSERT_EQ(client->AskCode("init 1"), 0);
    clients_.push_back(std::move(client));
  }

  // Every operator PC searches at once, as a lab's PCs do when they start
  // together; each finds the control PC's printer. A search waits its whole
  // span for the control PCs' answers: eight seconds, where the print
  // server answers once its core has started, within two or three.
  void SearchAll() {
    std::vector<std::future<std::string>> searches;
    for (int i = 0; i < kOperatorPcs; ++i)
      searches.push_back(std::async(std::launch::async, [this, i] { return clients_[i]->Ask("search 8", 180s); }));
    for (int i = 0; i < kOperatorPcs; ++i)
      EXPECT_EQ(apitest::Words(searches[i].get()).size(), 5u)
          << "operator PC " << i << "\n" << apitest::Lines(pcs_[i].logs, "Search");
  }

  // The printer registered by operator PC i's client, checked up by the
  // first, and polled printable.
  void RegisterPrinter(int i) {
    apitest::ApiClient* client = clients_[i].get();
    const std::string& printer = ctl_pc_.printer;
    ASSERT_EQ(client->AskCode("register " + printer), 0) << apitest::Lines(pcs_[i].logs, "RegisterPrinter");
    if (i == 0) {
      ASSERT_EQ(client->AskCode("lock " + printer + " 0"), 0) << apitest::Lines(pcs_[i].logs, "Lock");
      ASSERT_EQ(client->AskCode("checkup " + printer + " 0", 300s), 0) << apitest::Lines(pcs_[i].logs, "Checkup");
      ASSERT_EQ(client->AskCode("unlock " + printer + " 0"), 0) << apitest::Lines(pcs_[i].logs, "Unlock");
    }
    ASSERT_TRUE(WaitFor([&] {
      client->Ask("connect " + printer);
      return client->Ask("status " + printer + " 1003") == "0 1003 4 1 16";
    }, std::chrono::seconds(120))) << apitest::Lines(pcs_[i].logs, "Polling");
    EXPECT_EQ(client->AskCode("release"), 0);
  }

  // The sample photos, each page of each PC with a mark of its own, so
  // that no two printed pages are alike.
  std::vector<std::string> MarkedPhotos(int pc) {
    const fs::path folder = pcs_[pc].root->path() / "photos";
    fs::create_directories(folder);
    std::vector<std::string> files;
    const auto samples = sdktest::Photos(kPagesPerTask);
    for (int page = 0; page < kPagesPerTask; ++page) {
      orderdemo::Image photo;
      std::string error;
      EXPECT_EQ(orderdemo::ReadPngRgb(samples[page], &photo, &error), 0) << error;
      const int side = std::max(8, std::min(photo.width, photo.height) / 12);
      const int x0 = (pc * side) % std::max(1, photo.width - side), y0 = page * side;
      for (int y = y0; y < std::min(photo.height, y0 + side); ++y)
        for (int x = x0; x < std::min(photo.width, x0 + side); ++x) {
          std::uint8_t* px = photo.At(x, y);
          px[0] = static_cast<std::uint8_t>(30 * pc);
          px[1] = static_cast<std::uint8_t>(255 - 80 * page);
          px[2] = static_cast<std::uint8_t>(255 - 30 * pc);
        }
      const fs::path file = folder / ("page-" + std::to_string(page + 1) + ".png");
      EXPECT_EQ(orderdemo::WritePng(file, photo, &error), 0) << error;
      files.push_back(file.string());
    }
    return files;
  }

  std::unique_ptr<NetNamespace> ctl_;
  std::vector<std::unique_ptr<NetNamespace>> ops_;
  apitest::ControlPc ctl_pc_;
  std::vector<apitest::OperatorPcRoot> pcs_;
  std::vector<std::unique_ptr<apitest::ApiClient>> clients_;
};

TEST_F(OperatorPcsOfALab, EightOperatorPcsPrintATaskEachAtOnceAndEveryPagePrintsOnce) {
  for (int i = 0; i < kOperatorPcs; ++i) ASSERT_NO_FATAL_FAILURE(StartClient(i)) << "operator PC " << i;
  SearchAll();
  ASSERT_FALSE(HasFailure());
  // The first PC registers the printer and checks it up; then the others
  // register it at once, as a lab's PCs do when they start together.
  ASSERT_NO_FATAL_FAILURE(RegisterPrinter(0)) << "operator PC 0";
  std::vector<std::future<void>> registering;
  for (int i = 1; i < kOperatorPcs; ++i)
    registering.push_back(std::async(std::launch::async, [this, i] {
      SCOPED_TRACE("operator PC " + std::to_string(i));
      RegisterPrinter(i);
    }));
  for (auto& r : registering) r.get();
  ASSERT_FALSE(HasFailure());

  // Every PC's photos made first, side by side; then all applications
  // start together, and each one's output is read as it comes.
  std::vector<std::future<std::vector<std::string>>> marking;
  for (int i = 0; i < kOperatorPcs; ++i)
    marking.push_back(std::async(std::launch::async, [this, i] { return MarkedPhotos(i); }));
  std::vector<std::vector<std::string>> photos_of;
  for (auto& m : marking) photos_of.push_back(m.get());
  ASSERT_FALSE(HasFailure());
  std::vector<std::unique_ptr<zel::test::Child>> apps;
  std::vector<std::vector<std::string>> logs(kOperatorPcs);
  for (int i = 0; i < kOperatorPcs; ++i) {
    std::vector<std::string> args = {"--printer", ctl_pc_.printer, "--limit", "600"};
    const auto& photos = photos_of[i];
    args.insert(args.end(), photos.begin(), photos.end());
    PresentRoot present(pcs_[i].root->path());
    apps.push_back(apitest::In(*ops_[i], apitest::Bin("SdkPrint"), args));
  }
  std::vector<std::thread> readers;
  for (int i = 0; i < kOperatorPcs; ++i)
    readers.emplace_back([&, i] {
      while (auto line = apps[i]->ReadLine(std::chrono::seconds(700))) logs[i].push_back(*line);
    });
  for (auto& t : readers) t.join();
  for (int i = 0; i < kOperatorPcs; ++i) {
    SCOPED_TRACE("operator PC " + std::to_string(i));
    ASSERT_EQ(apps[i]->Wait(std::chrono::seconds(60)).value_or(-1), 0)
        << sdktest::Join(logs[i]) << apitest::Lines(pcs_[i].logs, "Print");
    sdktest::ExpectTaskHeard(logs[i], std::stoll(ctl_pc_.printer), std::vector<int>(kPagesPerTask, 1));
  }

  // The printer's side: every page of every task came out once.
  const std::size_t all = static_cast<std::size_t>(kOperatorPcs) * kPagesPerTask;
  const qm_emu::PrintedPageRecord printed(ctl_pc_.emulator_folder);
  EXPECT_TRUE(WaitFor([&] { return printed.List().size() >= all; })) << printed.List().size();
  const auto pages = printed.List();
  EXPECT_EQ(pages.size(), all);
  std::set<std::uint64_t> digests;
  for (const auto& page : pages) digests.insert(page.digest);
  EXPECT_EQ(digests.size(), all) << "no page printed twice";
  const qm_emu::JobArchive archive(ctl_pc_.emulator_folder);
  std::size_t decoded = 0;
  for (const auto& job : archive.List()) {
    if (job.kind != qm_emu::JobKind::kPrint) continue;
    const auto summary = archive.Decode(job.number);
    ASSERT_TRUE(summary.has_value());
    decoded += summary->pages.size();
  }
  EXPECT_EQ(decoded, all) << "the pages in the job streams";
}

}  // namespace
