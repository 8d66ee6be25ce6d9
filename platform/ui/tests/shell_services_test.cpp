// The shell's services the setup pages use: the network neighbourhood of
// this root's shared queues, and icons extracted from icon files and from
// a bundle.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "platform/resource_bundle.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/dialogs/network_enum.h"
#include "platform/ui/dialogs/shell_icons.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/window/system_metrics.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

std::u16string Host() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return u"\\\\" + zel::ToUtf16(name);
}

void Queue(const std::u16string& name, const std::u16string& share) {
  spooler::PrinterInfo info;
  info.name = name;
  info.driver_name = u"NORVO QM-8200";
  info.port_name = u"/dev/null";
  info.driver_path = u"/drivers/qm8200/driver.so";
  info.attributes = share.empty() ? 0 : spooler::kAttributeShared;
  info.share_name = share;
  ASSERT_TRUE(spooler::AddPrinter(info));
}

// Every remote name one level gives, reading one resource at a time into
// an 8192-byte buffer as the setup's search does.
std::vector<std::pair<std::u16string, DWORD>> Level(DWORD scope, const NETRESOURCEW* start, DWORD usage) {
  std::vector<std::pair<std::u16string, DWORD>> out;
  HNETENUM e = nullptr;
  if (WNetOpenEnumW(scope, RESOURCETYPE_PRINT, usage, start, &e) != kErrorSuccess) return out;
  std::vector<std::uint8_t> buffer(8192);
  for (;;) {
    DWORD count = 1, size = static_cast<DWORD>(buffer.size());
    const DWORD r = WNetEnumResourceW(e, &count, buffer.data(), &size);
    if (r != kErrorSuccess) break;
    const auto* res = reinterpret_cast<const NETRESOURCEW*>(buffer.data());
    out.emplace_back(res->lpRemoteName, res->dwUsage);
  }
  EXPECT_EQ(WNetCloseEnum(e), kErrorSuccess);
  return out;
}

TEST(NetworkNeighbourhood, TheHostHoldsTheSharedQueuesOfThisRoot) {
  zel::test::TempRoot root;
  Queue(u"Desk Photos", u"DeskPhotos");
  Queue(u"Lab Printer", u"");
  Queue(u"Studio", u"StudioShare");
  const auto top = Level(RESOURCE_CONTEXT, nullptr, 0);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].first, Host());
  EXPECT_EQ(top[0].second, RESOURCEUSAGE_CONTAINER);
  std::u16string container = top[0].first;
  NETRESOURCEW start;
  start.lpRemoteName = container.data();
  start.dwUsage = RESOURCEUSAGE_CONTAINER;
  auto shares = Level(RESOURCE_GLOBALNET, &start, RESOURCEUSAGE_ATTACHED);
  std::sort(shares.begin(), shares.end());
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(shares[0].first, Host() + u"\\DeskPhotos");
  EXPECT_EQ(shares[1].first, Host() + u"\\StudioShare");
  EXPECT_EQ(shares[0].second, RESOURCEUSAGE_CONNECTABLE);
  // Another server is not ours.
  std::u16string other = u"\\\\elsewhere";
  start.lpRemoteName = other.data();
  HNETENUM e = nullptr;
  EXPECT_EQ(WNetOpenEnumW(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, &start, &e), kErrorBadNetName);
  // Disks are not shared here.
  start.lpRemoteName = container.data();
  ASSERT_EQ(WNetOpenEnumW(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, 0, &start, &e), kErrorSuccess);
  DWORD count = 0xFFFFFFFF, size = 8192;
  std::vector<std::uint8_t> buffer(8192);
  EXPECT_EQ(WNetEnumResourceW(e, &count, buffer.data(), &size), kErrorNoMoreItems);
  EXPECT_EQ(WNetCloseEnum(e), kErrorSuccess);
  EXPECT_EQ(WNetCloseEnum(e), kErrorInvalidHandle);
}

TEST(NetworkNeighbourhood, BufferLimitsAndNoNetwork) {
  zel::test::TempRoot root;
  Queue(u"Desk Photos", u"DeskPhotos");
  Queue(u"Studio", u"StudioShare");
  std::u16string container = Host();
  NETRESOURCEW start;
  start.lpRemoteName = container.data();
  HNETENUM e = nullptr;
  ASSERT_EQ(WNetOpenEnumW(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, &start, &e), kErrorSuccess);
  std::vector<std::uint8_t> buffer(8192);
  DWORD count = 0xFFFFFFFF, size = 8;
  EXPECT_EQ(WNetEnumResourceW(e, &count, buffer.data(), &size), kErrorMoreData);
  EXPECT_GT(size, sizeof(NETRESOURCEW));
  // All at once when they fit, each record's text inside the buffer.
  size = static_cast<DWORD>(buffer.size());
  count = 0xFFFFFFFF;
  ASSERT_EQ(WNetEnumResourceW(e, &count, buffer.data(), &size), kErrorSuccess);
  EXPECT_EQ(count, 2u);
  const auto* r = reinterpret_cast<const NETRESOURCEW*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    EXPECT_GE(reinterpret_cast<const std::uint8_t*>(r[i].lpRemoteName), buffer.data() + 2 * sizeof(NETRESOURCEW));
    EXPECT_LT(reinterpret_cast<const std::uint8_t*>(r[i].lpRemoteName), buffer.data() + buffer.size());
  }
  count = 1;
  EXPECT_EQ(WNetEnumResourceW(e, &count, buffer.data(), &size), kErrorNoMoreItems);
  WNetCloseEnum(e);
  // A machine without a network finds nothing.
  EXPECT_EQ(GetSystemMetrics(SM_NETWORK) & 1, 1);
  SetSystemMetric(SM_NETWORK, 0);
  EXPECT_EQ(WNetOpenEnumW(RESOURCE_CONTEXT, RESOURCETYPE_PRINT, 0, nullptr, &e), kErrorNoNetwork);
  EXPECT_EQ(e, nullptr);
  SetSystemMetric(SM_NETWORK, 1);
}

// The neighbourhood's time for each answer, as the root's settings give
// it: none, a bad value and 0 answer at once; a time makes each answer
// that gives a resource wait, the end of the list does not wait, and a
// handle closed during the wait answers as closed.
TEST(NetworkNeighbourhood, EachAnswerTakesTheTimeTheSettingsGive) {
  using Clock = std::chrono::steady_clock;
  zel::test::TempRoot root;
  Queue(u"QM-8200 Lab", u"LabPhotos");
  const std::filesystem::path settings = NeighbourhoodSettingsFile();
  EXPECT_EQ(settings, root.path() / "network" / "neighbourhood.ini");
  struct Case {
    const char* text;  // null: no file
    long min_ms, max_ms;
  } cases[] = {
      {nullptr, 0, 1500}, {"[Timing]\nResourceMs=0\n", 0, 1500}, {"[Timing]\nResourceMs=fast\n", 0, 1500},
      {"[Timing]\nResourceMs=-5\n", 0, 1500}, {"[Timing]\nResourceMs=2000\n", 2000, 60000},
  };
  std::vector<std::uint8_t> buffer(8192);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "none");
    std::error_code ec;
    std::filesystem::remove(settings, ec);
    if (c.text != nullptr) zel::test::WriteFile(settings, c.text);
    HNETENUM e = nullptr;
    ASSERT_EQ(WNetOpenEnumW(RESOURCE_CONTEXT, RESOURCETYPE_PRINT, 0, nullptr, &e), kErrorSuccess);
    DWORD count = 1, size = static_cast<DWORD>(buffer.size());
    const auto start = Clock::now();
    EXPECT_EQ(WNetEnumResourceW(e, &count, buffer.data(), &size), kErrorSuccess);
    const long took = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    EXPECT_GE(took, c.min_ms);
    EXPECT_LT(took, c.max_ms);
    // The end of the list comes at once.
    count = 1;
    size = static_cast<DWORD>(buffer.size());
    const auto end = Clock::now();
    EXPECT_EQ(WNetEnumResourceW(e, &count, buffer.data(), &size), kErrorNoMoreItems);
    EXPECT_LT(Clock::now() - end, std::chrono::milliseconds(1500));
    EXPECT_EQ(WNetCloseEnum(e), kErrorSuccess);
  }
  // Closed by another thread while the answer waits.
  HNETENUM e = nullptr;
  ASSERT_EQ(WNetOpenEnumW(RESOURCE_CONTEXT, RESOURCETYPE_PRINT, 0, nullptr, &e), kErrorSuccess);
  std::thread closer([e] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(WNetCloseEnum(e), kErrorSuccess);
  });
  DWORD count = 1, size = static_cast<DWORD>(buffer.size());
  EXPECT_EQ(WNetEnumResourceW(e, &count, buffer.data(), &size), kErrorInvalidHandle);
  closer.join();
}

TEST(ExtractIcons, FromAnIconFileAndFromABundle) {
  zel::test::TempRoot root;
  // An icon file: the program's own icon of the setup's data.
  const std::string ico = (zel::test::SourceDir() / "data" / "setup" / "DriverWizard129.ico").string();
  const std::u16string ico16 = zel::ToUtf16(ico);
  EXPECT_EQ(ExtractIconExW(ico16.c_str(), -1, nullptr, nullptr, 0), 1u);
  HICON large = nullptr, small = nullptr;
  ASSERT_EQ(ExtractIconExW(ico16.c_str(), 0, &large, &small, 1), 1u);
  EXPECT_NE(large, nullptr);
  EXPECT_NE(small, nullptr);
  DestroyIcon(large);
  DestroyIcon(small);
  EXPECT_EQ(ExtractIconExW(ico16.c_str(), 1, &large, nullptr, 1), 0u);
  EXPECT_EQ(ExtractIconExW(u"/no/such/file.ico", 0, &large, nullptr, 1), 0u);
  // The icon groups of a program's bundle (beside it), in id order.
  const std::string bytes = zel::test::ReadFile(ico);
  const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  ResourceSources sources;
  for (std::uint16_t id : {std::uint16_t{130}, std::uint16_t{128}, std::uint16_t{129}})
    ASSERT_TRUE(sources.AddIconFile(zel::ResourceKey(id), file));
  const auto bundle = sources.Bytes();
  zel::test::WriteFile(root.path() / "Setup.res", std::string(bundle.begin(), bundle.end()));
  zel::test::WriteFile(root.path() / "Setup", "");
  const std::u16string program16 = zel::ToUtf16((root.path() / "Setup").string());
  EXPECT_EQ(ExtractIconExW(program16.c_str(), -1, nullptr, nullptr, 0), 3u);
  large = nullptr;
  ASSERT_EQ(ExtractIconExW(program16.c_str(), 0, &large, nullptr, 1), 1u);
  EXPECT_NE(large, nullptr);
  DestroyIcon(large);
  HICON two[2] = {nullptr, nullptr};
  EXPECT_EQ(ExtractIconExW(program16.c_str(), 2, two, nullptr, 2), 1u);
  EXPECT_NE(two[0], nullptr);
  if (two[0]) DestroyIcon(two[0]);
  EXPECT_EQ(ExtractIconExW(u"/no/such/program", 0, &large, nullptr, 1), 0u);
}

}  // namespace
}  // namespace zel::ui
