// The status monitor against a real control PC on this computer: the trace
// collector, the printer information service, the print server with the
// printer emulator and the event relay, and this host program with
// StationCore. The printer comes from the printer list file; the print
// server's test client runs the checkup, the reservation and a product as
// this PC.
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/variant.h"
#include "emulator/emulator_control.h"
#include "station/station_core.h"
#include "station/tests/control_pc_fixture.h"
#include "station/tests/host_support.h"

namespace fs = std::filesystem;
using stationtest::WaitFor;

namespace {

constexpr std::uint32_t kPrintable = 0x10;

template <typename T>
T Get(const void* p, std::size_t at) {
  T v{};
  std::memcpy(&v, static_cast<const std::uint8_t*>(p) + at, sizeof v);
  return v;
}

struct EventNotice {
  std::uint32_t printer;
  bool on;
  std::uint32_t event;
};
struct StateChange {
  std::uint32_t fresh;
  std::uint32_t old;
};
struct JobNotice {
  std::uint32_t tag;
  int size;
  int count;
};

std::mutex g_mutex;
std::vector<EventNotice> g_events;
std::vector<StateChange> g_changes;
std::vector<JobNotice> g_jobs;

int OnEvent(std::uint32_t printer, std::uint8_t on, const void* event, const void*, void*) {
  const auto* v = static_cast<const CZELVariant*>(event);
  const void* data = v ? ZEL_ClientVariantGetData(v) : nullptr;
  std::lock_guard lk(g_mutex);
  g_events.push_back({printer, on != 0, data ? Get<std::uint32_t>(data, 0) : 0});
  return 0;
}

int OnStatus(std::uint32_t, const void* variant, void*) {
  const auto* v = static_cast<const CZELVariant*>(variant);
  if (!v || ZEL_ClientVariantGetTag(v) != 1000 || ZEL_ClientVariantGetDataCount(v) != 2) return 0;
  const auto* d = static_cast<const std::uint8_t*>(ZEL_ClientVariantGetData(v));
  std::lock_guard lk(g_mutex);
  g_changes.push_back({Get<std::uint32_t>(d, 16), Get<std::uint32_t>(d + 2992, 16)});
  return 0;
}

int OnJob(std::uint32_t, const void* variant, void*) {
  const auto* v = static_cast<const CZELVariant*>(variant);
  if (!v) return 0;
  std::lock_guard lk(g_mutex);
  g_jobs.push_back({ZEL_ClientVariantGetTag(v), ZEL_ClientVariantGetDataSize(v), ZEL_ClientVariantGetDataCount(v)});
  return 0;
}

bool SawChange(const std::function<bool(const StateChange&)>& test) {
  std::lock_guard lk(g_mutex);
  for (const auto& c : g_changes)
    if (test(c)) return true;
  return false;
}

std::size_t CountEvents(std::uint32_t event, bool on) {
  std::lock_guard lk(g_mutex);
  std::size_t n = 0;
  for (const auto& e : g_events) n += e.event == event && e.on == on;
  return n;
}

std::size_t CountJobs(std::uint32_t tag) {
  std::lock_guard lk(g_mutex);
  std::size_t n = 0;
  for (const auto& j : g_jobs) n += j.tag == tag && j.size == 332 && j.count == 1;
  return n;
}

std::string JobTags() {
  std::lock_guard lk(g_mutex);
  std::string out = "job notices:";
  for (const auto& j : g_jobs) out += " " + std::to_string(j.tag) + "/" + std::to_string(j.size);
  return out + "\n";
}

void ClearNotices() {
  std::lock_guard lk(g_mutex);
  g_events.clear();
  g_changes.clear();
  g_jobs.clear();
}

class ControlPcStatus : public stationtest::ControlPcFixture {
 protected:
  ControlPcStatus() {
    end_monitor_poll_ms_ = status_poll_ms_;
    // A page across three of the print server's status polls.
    page_ms_ = 3 * status_poll_ms_;
    // No product here joins another: the print server's looks for one after
    // a product's last page are short.
    join_retry_ms_ = 50;
    // StationCore's status poll a twentieth of its 5 seconds, no longer
    // than the print server's: each change is seen within a quarter second.
    station_poll_ms_ = 250;
  }
  void SetUp() override {
    ClearNotices();
    ControlPcFixture::SetUp();
  }

  void TearDown() override {
    ZEL_ClientRelease();
    ControlPcFixture::TearDown();
  }

  void Observe() {
    ASSERT_EQ(ZEL_ClientAddObserver(0, reinterpret_cast<void*>(&OnEvent), nullptr), 0);
    ASSERT_EQ(ZEL_ClientAddObserver(1, reinterpret_cast<void*>(&OnJob), nullptr), 0);
    ASSERT_EQ(ZEL_ClientAddObserver(2, reinterpret_cast<void*>(&OnStatus), nullptr), 0);
  }

  // Checkup by the test client; then this PC connects the printer.
  void MakePrintable() {
    ASSERT_EQ(Checkup(), 0) << last_client_output_;
    ASSERT_TRUE(WaitFor(
        [&] { return ZEL_ClientConnectPrinter(printer_) == 0 && ZEL_ClientIsConnected(printer_) == 1; },
        std::chrono::seconds(60)))
        << Lines("GetPrinterStatus") << Lines("GetControlPcInfo") << Lines("Requester");
  }

};

TEST_F(ControlPcStatus, ThePrinterOfTheListIsPolledAfterItsCheckupAndReportsStateChangesAndEvents) {
  // The probe's wait for a reply over loopback: half a second before the
  // control PC counts as disconnected, instead of 2 seconds.
  ASSERT_TRUE(stationtest::StationProbeWait(500));
  WritePrinterList();
  ASSERT_EQ(ZEL_ClientInit(1), 0);
  Observe();
  CZELVariant* list = ZEL_ClientVariantCreate();
  for (auto get : {&ZEL_ClientGetPrinters, &ZEL_ClientGetRegisteredPrinters, &ZEL_ClientGetSavedPrinters}) {
    ASSERT_EQ(get(0, list), 0);
    ASSERT_EQ(ZEL_ClientVariantGetDataCount(list), 1);
    EXPECT_EQ(Get<std::uint32_t>(ZEL_ClientVariantGetData(list), 0), printer_);
  }
  // Registering it again appends nothing and asks the print server for the
  // printer's static information; the printer stays registered.
  EXPECT_EQ(ZEL_ClientRegisterPrinter(printer_), 0);
  EXPECT_EQ(ZEL_ClientRegisterPrinter(printer_ + 1), -4003);
  ASSERT_EQ(ZEL_ClientGetRegisteredPrinters(0, list), 0);
  EXPECT_EQ(ZEL_ClientVariantGetDataCount(list), 1);
  ZEL_ClientVariantDelete(list);

  // Waiting to start work: nothing is polled, and the state is off line.
  EXPECT_EQ(ZEL_ClientConnectPrinter(printer_), 0);
  EXPECT_EQ(ZEL_ClientIsConnected(printer_), 0);
  EXPECT_EQ(ZEL_ClientGetPrinterState(printer_), 0);

  MakePrintable();
  // The checkup's completion reached both communication clients.
  EXPECT_TRUE(WaitFor([&] {
    return !Lines("CZELStatusCoreFacade::NotifyCompleteMaintenance in:").empty() &&
           !Lines("): NotifyCompleteMaintenance in:").empty();
  }));
  // A printable printer refuses a checkup.
  EXPECT_NE(Client({"checkup", std::to_string(printer_), "127.0.0.1", logs_.string(), "5"}), 0);
  EXPECT_NE(last_client_output_.find("ZEL_PS_StartCheckup -"), std::string::npos) << last_client_output_;
  // Registered once at the control PC, by the address it reaches this PC at.
  ASSERT_TRUE(WaitFor([&] { return RegisteredOnce(); })) << Lines("Regist") << Lines("printerIP") << Lines("Polling") << Lines("ReachableIP") << Lines("wakeup") << Lines("status_printer_manager");
  EXPECT_EQ(ZEL_ClientGetPrinterState(printer_), 3);

  // The reservation and its completion.
  ASSERT_EQ(Client({"reserve", std::to_string(printer_), "127.0.0.1"}), 0) << last_client_output_;
  ASSERT_TRUE(WaitFor([] { return SawChange([](const StateChange& c) { return c.old == kPrintable && c.fresh != kPrintable; }); },
                      std::chrono::seconds(30)));
  ASSERT_EQ(Client({"complete", std::to_string(printer_), "127.0.0.1"}), 0) << last_client_output_;
  ASSERT_TRUE(WaitFor([] { return SawChange([](const StateChange& c) { return c.fresh == kPrintable && c.old != kPrintable; }); },
                      std::chrono::seconds(30)));

  // A printer error: on through the print server's notice, off once the
  // print server's record no longer holds it.
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.SetCoverOpen({32}));
  std::uint32_t event = 0;
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard lk(g_mutex);
    for (const auto& e : g_events)
      if (e.on && e.printer == printer_) event = e.event;
    return event != 0;
  }, std::chrono::seconds(60)));
  ASSERT_TRUE(WaitFor([] { return SawChange([](const StateChange& c) { return (c.fresh & 0x80000000u) && !(c.old & 0x80000000u); }); },
                      std::chrono::seconds(30)));
  ASSERT_TRUE(emulator.ClearFaults());
  ASSERT_TRUE(WaitFor([&] { return CountEvents(event, false) == 1; }, std::chrono::seconds(60))) << event;
  EXPECT_EQ(CountEvents(event, true), 1u);

  // The status parts: from the cache, without traffic, from the control PC.
  std::unique_ptr<CZELVariant, int (*)(CZELVariant*)> held(ZEL_ClientVariantCreate(), &ZEL_ClientVariantDelete);
  CZELVariant* v = held.get();
  auto ask = [&](std::int32_t tag, int (*get)(std::uint32_t, CZELVariant*)) {
    ZEL_ClientVariantClear(v);
    EXPECT_EQ(ZEL_ClientVariantSetTag(v, tag), 0);
    return get(printer_, v);
  };
  for (std::int32_t tag = 1000; tag <= 1013; ++tag) {
    EXPECT_EQ(ask(tag, &ZEL_ClientGetStatus), 0) << tag;
    // No event is held: the event list comes back empty.
    EXPECT_EQ(ZEL_ClientVariantGetTag(v), tag == 1006 ? 0u : static_cast<std::uint32_t>(tag)) << tag;
  }
  ASSERT_EQ(ask(1009, &ZEL_ClientGetStatus), 0);
  EXPECT_EQ(Get<std::uint32_t>(ZEL_ClientVariantGetData(v), 0), printer_);
  struct Part {
    std::int32_t tag;
    int size;
    int count;
  };
  for (const Part& p : {Part{2000, 4, 1}, Part{3000, 4, 1}, Part{2001, 48, 128}, Part{3001, 56, 1}}) {
    ASSERT_EQ(ask(p.tag, &ZEL_ClientGetStatus), 0) << p.tag;
    EXPECT_EQ(ZEL_ClientVariantGetDataSize(v), p.size) << p.tag;
    EXPECT_EQ(ZEL_ClientVariantGetDataCount(v), p.count) << p.tag;
  }
  ASSERT_EQ(ask(2000, &ZEL_ClientGetStatus), 0);
  EXPECT_EQ(Get<std::int32_t>(ZEL_ClientVariantGetData(v), 0), 128);
  ASSERT_EQ(ask(1003, &ZEL_ClientGetStatusDirectly), 0);
  EXPECT_EQ(Get<std::uint32_t>(ZEL_ClientVariantGetData(v), 0), kPrintable);
  EXPECT_EQ(ZEL_ClientUpdateStatus(printer_), 0);

  // A product printed for this PC: its start and a progress notice a page.
  ASSERT_EQ(Client({"product", std::to_string(printer_), "127.0.0.1", "P-STATUS-1", "2"}), 0) << last_client_output_;
  ASSERT_TRUE(WaitFor([] { return CountJobs(5000) >= 1 && CountJobs(5001) >= 2; }, std::chrono::seconds(400)))
      << JobTags() << last_client_output_ << Lines("NotifyPrint") << Lines("Remove end") << Lines("Start Printing");
  EXPECT_EQ(CountJobs(5000), 1u) << JobTags();

  // The event relay stops: within a round and the probe the printer is off
  // line with a network error; the next round adds neither.
  ClearNotices();
  StopRelay();
  ASSERT_TRUE(WaitFor([] { return SawChange([](const StateChange& c) { return c.fresh == 0 && c.old != 0; }); },
                      std::chrono::seconds(30)));
  ASSERT_TRUE(WaitFor([] { return CountEvents(5002, true) == 1; }, std::chrono::seconds(10)));
  const auto rounds = Count(TraceLog(), "is disconnected.");
  ASSERT_TRUE(WaitFor([&] { return Count(TraceLog(), "is disconnected.") > rounds; }, std::chrono::seconds(30)));
  EXPECT_EQ(CountEvents(5002, true), 1u);
  EXPECT_FALSE(SawChange([](const StateChange& c) { return c.fresh == 0 && c.old == 0; }));
  EXPECT_EQ(ZEL_ClientGetPrinterState(printer_), 0);

  // Back: the printer returns, 5002 goes off and this PC registers again.
  const auto registrations = Count(TraceLog(), "CZELComTerminalMgr::RegistIPaddr");
  StartRelay();
  ASSERT_TRUE(WaitFor([] { return SawChange([](const StateChange& c) { return c.fresh != 0 && c.old == 0; }); },
                      std::chrono::seconds(60)));
  ASSERT_TRUE(WaitFor([] { return CountEvents(5002, false) == 1; }, std::chrono::seconds(30)));
  ASSERT_TRUE(WaitFor([&] { return Count(TraceLog(), "CZELComTerminalMgr::RegistIPaddr") > registrations; }, std::chrono::seconds(30)));
}

}  // namespace

namespace {

// Whether the host's type-0 observer sees a printer error go on and off:
// by the observer mode of ZEL_ClientInit and the printer's event-receiver
// flag. Mode 0 puts the host's event observer with the PS observers, which
// see the events of a printer whose flag is 1; mode 1 puts it with the
// normal observers, which see the others.
TEST_F(ControlPcStatus, EventsReachTheHostAsTheObserverModeAndTheEventReceiverFlagSay) {
  WritePrinterList();
  ASSERT_EQ(ZEL_ClientInit(1), 0);
  MakePrintable();
  ZEL_ClientRelease();
  struct Case {
    std::int32_t mode;
    std::int32_t flag;
    bool host_sees;
  };
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  for (const Case& c : {Case{0, 0, false}, Case{0, 1, true}, Case{1, 0, true}, Case{1, 1, false}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", flag " + std::to_string(c.flag));
    ClearNotices();
    ASSERT_EQ(ZEL_ClientInit(c.mode), 0);
    Observe();
    ASSERT_EQ(ZEL_ClientSetEventReceiver(printer_, c.flag), 0);
    ASSERT_TRUE(WaitFor(
        [&] { return ZEL_ClientConnectPrinter(printer_) == 0 && ZEL_ClientIsConnected(printer_) == 1; },
        std::chrono::seconds(60)));
    ASSERT_TRUE(WaitFor([&] { return RegisteredOnce(); }));
    const auto arrived = Count(TraceLog(), "fatalCode");
    ASSERT_TRUE(emulator.SetCoverOpen({32}));
    ASSERT_TRUE(WaitFor([] { return SawChange([](const StateChange& s) { return (s.fresh & 0x80000000u) && !(s.old & 0x80000000u); }); },
                        std::chrono::seconds(60)));
    ASSERT_TRUE(WaitFor([&] { return Count(TraceLog(), "fatalCode") > arrived; }, std::chrono::seconds(60)));
    ASSERT_TRUE(emulator.ClearFaults());
    ASSERT_TRUE(WaitFor([] { return SawChange([](const StateChange& s) { return !(s.fresh & 0x80000000u) && (s.old & 0x80000000u); }); },
                        std::chrono::seconds(60)));
    if (c.host_sees) {
      ASSERT_TRUE(WaitFor([] {
        std::lock_guard lk(g_mutex);
        return g_events.size() == 2;
      }));
      std::lock_guard lk(g_mutex);
      EXPECT_TRUE(g_events[0].on);
      EXPECT_FALSE(g_events[1].on);
      EXPECT_EQ(g_events[0].event, g_events[1].event);
    } else {
      // The notices went to the other observer list: nothing comes.
      EXPECT_FALSE(WaitFor([] {
        std::lock_guard lk(g_mutex);
        return !g_events.empty();
      }, std::chrono::seconds(2)));
    }
    ZEL_ClientRelease();
  }
}

}  // namespace
