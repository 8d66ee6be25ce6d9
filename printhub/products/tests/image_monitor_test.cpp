// The image monitor on its own thread, watching a real product folder.
#include "printhub/products/image_monitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder_watch.h"
#include "common/tests/end_wait.h"
#include "platform/text.h"
#include "printhub/products/image_owner.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/tests/helper/test_printer.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using printhub_test::DataFolder;
using printhub_test::WritePage;

namespace {

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = 10s) {
  return zel::test::WaitFor(cond, limit);
}

// The monitor on its thread with a round (the configuration's
// ImageMonitorRoundTime) of RoundMs milliseconds.
class ImageMonitorAtRound : public ::testing::Test {
 protected:
  void SetUp() override {
    CPrintServerConfig::get().m_nImageMonitorRoundTime = RoundMs();
    thread_ = std::thread([this] { result_ = monitor_.DoMonitoring(&unit_, nullptr); });
  }
  void TearDown() override {
    monitor_.Waiting();
    monitor_.RequestStop();
    thread_.join();
    EXPECT_EQ(result_, 0);
    CPrintServerConfig::get().m_nImageMonitorRoundTime = static_cast<int>(CImageMonitor::kRoundTimeout.count());
  }
  virtual int RoundMs() const { return 300; }
  std::chrono::milliseconds Round() const { return std::chrono::milliseconds(RoundMs()); }
  fs::path Work(const std::u16string& id) { return DataFolder(3) / zel::ToUtf8(id); }
  // Writes a page outside the folder, then copies it in.
  void Arrive(const std::u16string& id, int page, const std::string& copy_as = "") {
    fs::path info = WritePage(staging_, id, {.page = page});
    fs::path img = fs::path(info).replace_extension(".img");
    fs::copy_file(img, Work(id) / img.filename(), fs::copy_options::overwrite_existing);
    if (copy_as.empty()) {
      fs::copy_file(info, Work(id) / info.filename(), fs::copy_options::overwrite_existing);
      return;
    }
    fs::copy_file(info, Work(id) / copy_as);
    fs::rename(Work(id) / copy_as, Work(id) / info.filename());
  }

  zel::test::TempRoot root_;
  fs::path staging_ = root_.path() / "client";
  CPrinterUnitCtrl unit_;
  CImageMonitor monitor_;
  std::thread thread_;
  int result_ = -1;
  CImageOwner& owner_ = CImageOwner::get();
};

// The tests that wait on the round: a short one and a longer one, both
// against the waits below.
class ImageMonitor : public ImageMonitorAtRound, public ::testing::WithParamInterface<int> {
 protected:
  int RoundMs() const override { return GetParam(); }
};

TEST_P(ImageMonitor, PagesArrivingInTheFolderAreRegistered) {
  fs::create_directories(Work(u"M1"));
  Arrive(u"M1", 1);  // before the monitor is started: the first scan finds it
  ASSERT_EQ(monitor_.StartMonitoring(u"M1"), 0);
  EXPECT_TRUE(monitor_.IsMonitoring(u"M1"));
  ASSERT_TRUE(WaitFor([&] { return owner_.CountImages(u"M1") == 1; }));
  Arrive(u"M1", 2);
  ASSERT_TRUE(WaitFor([&] { return owner_.CountImages(u"M1") == 2; }));
  // Renamed into place: found by the scan after a quiet round.
  Arrive(u"M1", 3, "M1_3.part");
  ASSERT_TRUE(WaitFor([&] { return owner_.IsImageReceived(u"M1", u"M1_2.imf"); }));
  EXPECT_TRUE(owner_.IsImageReceived(u"M1", u"M1_0.imf"));
  EXPECT_TRUE(owner_.IsImageReceived(u"M1", u"M1_1.imf"));
  // Other files never reach the owner, not even through a scan.
  printhub_test::WriteProductFile(Work(u"M1"), u"M1");
  std::ofstream(Work(u"M1") / "M1_3.img") << "pixels";
  std::this_thread::sleep_for(Round() + 500ms);
  EXPECT_EQ(owner_.CountImages(u"M1"), 3);
}

TEST_P(ImageMonitor, ReleasedProductIsWatchedUntilTheRoundEnds) {
  EXPECT_FALSE(monitor_.IsMonitoring(u""));
  fs::create_directories(Work(u"M2"));
  ASSERT_EQ(monitor_.StartMonitoring(u"M2"), 0);
  Arrive(u"M2", 1);
  ASSERT_TRUE(WaitFor([&] { return owner_.CountImages(u"M2") == 1; }));
  ASSERT_EQ(monitor_.Waiting(), 0);
  EXPECT_FALSE(monitor_.IsMonitoring(u"M2"));
  EXPECT_TRUE(monitor_.IsMonitoring(u""));
  ASSERT_TRUE(WaitFor([&] { return !monitor_.IsMonitoring(u""); }));
  // Idle: a new page is no longer taken in.
  Arrive(u"M2", 2);
  std::this_thread::sleep_for(Round() + 500ms);
  EXPECT_EQ(owner_.CountImages(u"M2"), 1);
  // The next product is watched once named.
  fs::create_directories(Work(u"M3"));
  Arrive(u"M3", 1);
  ASSERT_EQ(monitor_.StartMonitoring(u"M3"), 0);
  ASSERT_TRUE(WaitFor([&] { return owner_.CountImages(u"M3") == 1; }));
}

TEST_P(ImageMonitor, FolderThatIsNotThereIsScannedUntilItAppears) {
  ASSERT_EQ(monitor_.StartMonitoring(u"M4"), 0);
  std::this_thread::sleep_for(300ms);
  fs::create_directories(Work(u"M4"));
  Arrive(u"M4", 1);
  ASSERT_TRUE(WaitFor([&] { return owner_.CountImages(u"M4") == 1; }));
}

// A change buffer as the system fills it.
std::vector<std::uint8_t> Records(const std::vector<std::pair<std::uint32_t, std::u16string>>& changes) {
  std::vector<std::uint8_t> buf;
  std::size_t last = 0;
  for (const auto& [action, name] : changes) {
    std::size_t at = buf.size();
    if (at) {
      std::uint32_t next = static_cast<std::uint32_t>(at - last);
      std::memcpy(buf.data() + last, &next, 4);
    }
    last = at;
    std::uint32_t head[3] = {0, action, static_cast<std::uint32_t>(name.size() * 2)};
    buf.resize(at + ((12 + name.size() * 2 + 3) & ~std::size_t{3}));
    std::memcpy(buf.data() + at, head, 12);
    std::memcpy(buf.data() + at + 12, name.data(), name.size() * 2);
  }
  return buf;
}

TEST_F(ImageMonitorAtRound, OnlyAddedInformationFilesOfARecordBufferAreTaken) {
  WritePage(Work(u"M5"), u"M5", {.page = 1});
  WritePage(Work(u"M5"), u"M5", {.page = 2});
  WritePage(Work(u"M5"), u"M5", {.page = 3});
  std::u16string folder = zel::ToUtf16(Work(u"M5").string()) + u"/";
  auto buf = Records({{zel::kFolderActionRenamedNew, u"M5_1.imf"},
                      {zel::kFolderActionAdded, u"M5_0.imf"},
                      {zel::kFolderActionAdded, u"M5_0.img"},
                      {zel::kFolderActionRemoved, u"M5_2.imf"}});
  EXPECT_EQ(monitor_.AcceptFromNotifyInfo(buf.data(), buf.size(), folder, u"M5"), 0);
  EXPECT_EQ(owner_.CountImages(u"M5"), 1);
  EXPECT_EQ(owner_.FindImage(u"M5", 1)->GetPageNo(), 0);
  // A page that cannot be read ends the walk with its error (the reader
  // gives up on the missing file after a fifth of a second, not the five
  // seconds it waits for a file still being written).
  buf = Records({{zel::kFolderActionAdded, u"M5_9.imf"}, {zel::kFolderActionAdded, u"M5_2.imf"}});
  {
    ShortEndWait short_wait;
    EXPECT_EQ(monitor_.AcceptFromNotifyInfo(buf.data(), buf.size(), folder, u"M5"), -1002);
  }
  EXPECT_EQ(owner_.CountImages(u"M5"), 1);
  // A record whose name runs past the buffer ends the walk.
  buf = Records({{zel::kFolderActionAdded, u"M5_2.imf"}});
  std::uint32_t too_long = 4096;
  std::memcpy(buf.data() + 8, &too_long, 4);
  EXPECT_EQ(monitor_.AcceptFromNotifyInfo(buf.data(), buf.size(), folder, u"M5"), 0);
  EXPECT_EQ(owner_.CountImages(u"M5"), 1);
  // The scan takes what is missing.
  monitor_.SearchTargetFolder(u"M5", folder);
  EXPECT_EQ(owner_.CountImages(u"M5"), 3);
}

INSTANTIATE_TEST_SUITE_P(Rounds, ImageMonitor, ::testing::Values(300, 800),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Round" + std::to_string(info.param) + "ms";
                         });

TEST(ImageMonitorThread, NeedsAUnitAndStopsWhenIdle) {
  CImageMonitor monitor;
  EXPECT_EQ(monitor.DoMonitoring(nullptr, nullptr), -1004);
  CPrinterUnitCtrl unit;
  int result = -1;
  std::thread t([&] { result = monitor.DoMonitoring(&unit, nullptr); });
  monitor.RequestStop();
  t.join();
  EXPECT_EQ(result, 0);
}

}  // namespace
