// The operator's reply to a printer event against a real control PC: the
// reply reaches the print server and the event goes off at the host's
// observer; the maintenance button then starts the maintenance application
// for the printer.
#include <stdlib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "common/variant.h"
#include "common/xml_access.h"
#include "emulator/emulator_control.h"
#include "platform/text.h"
#include "station/station_core.h"
#include "station/tests/control_pc_fixture.h"
#include "station/tests/host_support.h"

namespace fs = std::filesystem;
using stationtest::Records;
using stationtest::WaitFor;

namespace {

// The print server's event for the printer's error code 21.
constexpr std::int32_t kEvent = 2132;

struct Notice {
  bool on;
  std::array<std::uint8_t, 48> record;
};

std::mutex g_mutex;
std::vector<Notice> g_notices;

std::uint32_t IdOf(const Notice& n) {
  std::uint32_t id = 0;
  std::memcpy(&id, n.record.data(), 4);
  return id;
}

int OnEvent(std::uint32_t, std::uint8_t on, const void* event, const void*, void*) {
  const auto* v = static_cast<const CZELVariant*>(event);
  if (!v || !ZEL_ClientVariantGetData(v) || ZEL_ClientVariantGetDataSize(v) < 48) return 0;
  Notice n{on != 0, {}};
  std::memcpy(n.record.data(), ZEL_ClientVariantGetData(v), 48);
  std::lock_guard lk(g_mutex);
  g_notices.push_back(n);
  return 0;
}

std::size_t CountNotices(std::uint32_t id, bool on) {
  std::lock_guard lk(g_mutex);
  std::size_t n = 0;
  for (const auto& e : g_notices) n += IdOf(e) == id && e.on == on;
  return n;
}

class ControlPcReply : public stationtest::ControlPcFixture {
 protected:
  ControlPcReply() { end_monitor_poll_ms_ = status_poll_ms_; }
  void SetUp() override {
    {
      std::lock_guard lk(g_mutex);
      g_notices.clear();
    }
    ControlPcFixture::SetUp();
    if (HasFatalFailure()) return;
    record_ = root_.path() / "started.txt";
    setenv("ZEL_ARG_RECORD", record_.c_str(), 1);
    // The maintenance application (module ID 12) records how it was started.
    app_ = root_.InstallFolder() / "Maintenance" / "ServiceConsole";
    // The staged program is a link to the build's: replaced, never written into.
    fs::remove(app_);
    fs::copy_file(zel::test::BinDir() / "arg_recorder", app_);
    char16_t path[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(7, path), 0);
    settings_ = zel::ToUtf8(path);
  }
  void TearDown() override {
    ZEL_ClientRelease();
    unsetenv("ZEL_ARG_RECORD");
    ControlPcFixture::TearDown();
  }

  // The reply to the occurrence the notice carried.
  int Reply(const Notice& n, std::int32_t button) {
    std::int32_t record[4] = {static_cast<std::int32_t>(IdOf(n)), button, 0, 0};
    std::memcpy(&record[2], n.record.data() + 16, 8);
    CZELVariant* v = ZEL_ClientVariantCreate();
    ZEL_ClientVariantSet(v, 8001, sizeof record, 1, record);
    const int rc = ZEL_ClientReplyEvent(printer_, v);
    ZEL_ClientVariantDelete(v);
    return rc;
  }

  std::string Element(const char16_t* name) {
    CXMLAccess xml;
    if (!xml.LoadDocument(zel::ToUtf16(settings_.string()))) return "<unreadable>";
    auto nodes = xml.GetElementsByTagName(name);
    if (!nodes || nodes->empty()) return "<none>";
    return zel::ToUtf8(xml.GetNodeValueText(nodes->front()));
  }

  fs::path record_, app_, settings_;
};

TEST_F(ControlPcReply, TheReplyReachesThePrintServerAndTheEventGoesOffThenTheMaintenanceButtonStartsTheApplication) {
  WritePrinterList();
  ASSERT_EQ(ZEL_ClientInit(1), 0);
  ASSERT_EQ(ZEL_ClientAddObserver(0, reinterpret_cast<void*>(&OnEvent), nullptr), 0);
  ASSERT_EQ(Checkup(), 0) << last_client_output_;
  ASSERT_TRUE(WaitFor([&] { return ZEL_ClientConnectPrinter(printer_) == 0 && ZEL_ClientIsConnected(printer_) == 1; },
                      std::chrono::seconds(60)));
  ASSERT_TRUE(WaitFor([&] { return RegisteredOnce(); }));

  // An error the print server waits for a reply to.
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.SetErrors({21}, 2));
  ASSERT_TRUE(WaitFor([] { return CountNotices(kEvent, true) >= 1; }, std::chrono::seconds(60))) << Lines("fatalCode");
  Notice occurred;
  {
    std::lock_guard lk(g_mutex);
    for (const auto& n : g_notices)
      if (IdOf(n) == kEvent && n.on) occurred = n;
  }
  CZELVariant* held = ZEL_ClientVariantCreate();
  ZEL_ClientVariantSetTag(held, 1005);
  ASSERT_EQ(ZEL_ClientGetStatus(printer_, held), 0);
  EXPECT_EQ(*static_cast<const std::int32_t*>(ZEL_ClientVariantGetData(held)), 1) << "the event is held";

  // The reply: the print server takes it from this PC, and the status
  // monitor ends the event.
  const std::string reached = "Reply Event=" + std::to_string(kEvent) + ", bSelfReply=0, nClientIP=2130706433";
  ASSERT_EQ(Reply(occurred, 1), 0);
  // The printer reports the error no more, so the print server does not
  // raise it anew.
  ASSERT_TRUE(emulator.ClearFaults());
  EXPECT_TRUE(WaitFor([&] { return Count(TraceLog(), reached) == 1; })) << Lines("ReplyEvent");
  ASSERT_TRUE(WaitFor([] { return CountNotices(kEvent, false) == 1; }));
  ZEL_ClientVariantDelete(held);

  // The maintenance button: the reply goes to the print server too, and
  // the maintenance application opens the printer's maintenance item.
  const std::string replied = "Reply Event=" + std::to_string(kEvent) + ", bSelfReply=0";
  const auto before = Count(TraceLog(), replied);
  fs::remove(settings_);
  ASSERT_EQ(Reply(occurred, 40), 0);
  ASSERT_TRUE(WaitFor([&] { return Records(record_).size() == 1; }));
  EXPECT_EQ(Records(record_)[0], (std::vector<std::string>{app_.string(), "/f:setting", "/u:operator",
                                                           "/p:" + std::to_string(printer_)}));
  EXPECT_GT(Count(TraceLog(), replied), before);
  EXPECT_EQ(Element(u"TreeItemName_OP"), "0311");
  EXPECT_EQ(Element(u"ForcedSwitching"), "1");
  EXPECT_EQ(Element(u"FixedFunction"), "1");
}

}  // namespace
