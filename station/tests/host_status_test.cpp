// The status monitor against a real control PC on this computer: the trace
// collector, the printer information service, the print server with the
// printer emulator and the event relay, and this host program with
// StationCore. The printer comes from the printer list file; the print
// server's test client runs the checkup, the reservation and a product as
// this PC.
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/adapter_info.h"
#include "common/file_utility.h"
#include "common/module_path.h"
#include "common/variant.h"
#include "emulator/emulator_control.h"
#include "link/linkhost/terminal_table.h"
#include "platform/process.h"
#include "platform/queue/stand_in_queue.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "platform/text.h"
#include "station/station_core.h"
#include "station/tests/host_support.h"
#include "testsupport/child.h"
#include "testsupport/installed_printer.h"

namespace fs = std::filesystem;
using stationtest::WaitFor;
using zel::test::BinDir;
using zel::test::Child;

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

class ControlPcStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearNotices();
    // Operator PC and control PC on one computer: the print server gives
    // 127.0.0.1 as its address, and every exchange stays on this root's
    // local transport.
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"InstallOption",
                               zel::RegValue::String(u"1")),
              zel::RegResult::Ok);
    logs_ = root_.path() / "logs";
    collector_ = Start({Bin("TraceCollector"), "-l", (logs_ / "T").string()});
    ASSERT_TRUE(WaitFor([&] {
      Child w({Bin("trace_test_writer"), "lines", "1", "1", "probe"});
      w.Wait();
      return TraceLog().find("probe") != std::string::npos;
    }));
    // The queue as the driver's installation leaves it, and the printer
    // information service's file for it.
    std::string error;
    ASSERT_EQ(zel::standin::CreatePrinterQueue(u"QM-8200", u"", zel::test::LibDir(), nullptr, &error), 0) << error;
    zel::test::RunPrinterInfoWriter(std::chrono::seconds(60));
    char16_t data[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(2, data), 0);
    const std::u16string info = (fs::path(zel::ToUtf8(data)) / "ZELPrinterInfo.ini").u16string();
    CZELFileUtility file(info.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    int id = 0;
    ASSERT_EQ(file.GetInt(u"Printer", u"PrinterID", 0, id), 0);
    ASSERT_NE(id, 0);
    printer_ = static_cast<std::uint32_t>(id);
    control_pc_ = ZELUtilGetLocalIPAddress();
    ASSERT_EQ(control_pc_, 0x7F000001u);

    // The print server with the printer emulator; the start-up checkup
    // lasts long enough for the print server to see it.
    char16_t config[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetModulePath(1, 50, 1, config), 0);
    zel::test::WriteFile(zel::ToUtf8(config), "[PrinterControl]\r\nPrinterEmulatorMode=1\r\n");
    ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([](qm_emu::ControlSettings& s) {
      s.checkup_ms = 4000;
      s.page_ms = 4000;  // a page lasts across the print server's status polls
    }));
    ASSERT_EQ(zel::RunProcess({Bin("PrintHub"), "/Service"}, nullptr, std::chrono::seconds(30)), 0);
    hub_ = Start({Bin("PrintHub")});
    ASSERT_TRUE(WaitFor([] { return fs::exists(zel::PipeFolder() / "PrintHubE01"); }, std::chrono::seconds(60)));
    ASSERT_EQ(zel::RunProcess({Relay(), "/Service"}, nullptr, std::chrono::seconds(30)), 0);
    StartRelay();
  }

  void TearDown() override {
    ZEL_ClientRelease();
    for (auto* c : {&relay_, &hub_, &collector_}) {
      if (!*c) continue;
      (*c)->Signal(SIGTERM);
      (*c)->Wait(std::chrono::seconds(60));
    }
  }

  static std::string Bin(const char* name) { return (BinDir() / name).string(); }
  std::string Relay() const { return (root_.InstallFolder() / "Controller" / "EventRelay").string(); }
  static std::unique_ptr<Child> Start(const std::vector<std::string>& argv) { return std::make_unique<Child>(argv); }
  void StartRelay() {
    const fs::path pid = zel::ServicePidFile("EventRelayE01");
    relay_ = Start({Relay()});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(pid); }, std::chrono::seconds(60)));
  }
  void StopRelay() {
    relay_->Signal(SIGTERM);
    ASSERT_EQ(relay_->Wait(std::chrono::seconds(60)), 0);
    relay_.reset();
  }

  std::string TraceLog() const {
    std::string all;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(logs_, ec)) all += zel::test::ReadFile(e.path());
    return all;
  }
  // The trace lines that hold the text, for a failure's message.
  std::string Lines(const std::string& what) const {
    std::string out, line;
    std::istringstream in(TraceLog());
    while (std::getline(in, line))
      if (line.find(what) != std::string::npos) out += line + "\n";
    return out;
  }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  // The printer list file as the status monitor writes it: the printer on
  // this computer's control PC, by the address its print server gives.
  void WritePrinterList() {
    char16_t path[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(6, path), 0);
    CZELFileUtility file(path, ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
    const std::u16string id = zel::ToUtf16(std::to_string(printer_));
    ASSERT_EQ(file.WriteString(u"1", u"PrinterID", id.c_str()), 0);
    ASSERT_EQ(file.WriteString(u"1", u"PrinterName", u"QM-8200"), 0);
    ASSERT_EQ(file.WriteInt(u"1", u"ModelType", 2), 0);
    ASSERT_EQ(file.WriteString(u"1", u"ModelName", u"QM-8200"), 0);
    const std::uint32_t ip = control_pc_;
    const std::u16string dotted = zel::ToUtf16(std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
                                               std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF));
    ASSERT_EQ(file.WriteString(u"1", u"IPAddress", dotted.c_str()), 0);
    ASSERT_EQ(file.WriteString(u"1", u"SerialNo", u""), 0);
    ASSERT_EQ(file.WriteInt(u"1", u"HasControlPC", 1), 0);
    for (int i = 0; i < 6; ++i) {
      const std::u16string key = u"MACAddress" + zel::ToUtf16(std::to_string(i));
      ASSERT_EQ(file.WriteInt(u"1", key.c_str(), 0), 0);
    }
    ASSERT_EQ(file.WriteInt(u"PRN_LIST", u"PrinterNum", 1), 0);
  }

  // The print server's test client as this PC.
  int Client(std::vector<std::string> args) {
    args.insert(args.begin(), Bin("printhub_test_client"));
    Child c(args);
    std::string out;
    while (auto line = c.ReadLine(std::chrono::seconds(180))) out += *line + "\n";
    const auto rc = c.Wait(std::chrono::seconds(60));
    last_client_output_ = out;
    return rc.value_or(-1);
  }

  void Observe() {
    ASSERT_EQ(ZEL_ClientAddObserver(0, reinterpret_cast<void*>(&OnEvent), nullptr), 0);
    ASSERT_EQ(ZEL_ClientAddObserver(1, reinterpret_cast<void*>(&OnJob), nullptr), 0);
    ASSERT_EQ(ZEL_ClientAddObserver(2, reinterpret_cast<void*>(&OnStatus), nullptr), 0);
  }

  // Checkup by the test client; then this PC connects the printer.
  void MakePrintable() {
    ASSERT_EQ(Client({"checkup", std::to_string(printer_), "127.0.0.1", logs_.string()}), 0) << last_client_output_;
    ASSERT_TRUE(WaitFor(
        [&] { return ZEL_ClientConnectPrinter(printer_) == 0 && ZEL_ClientIsConnected(printer_) == 1; },
        std::chrono::seconds(60)))
        << Lines("GetPrinterStatus") << Lines("GetControlPcInfo") << Lines("Requester");
  }

  zel::test::StagedRoot root_;
  fs::path logs_;
  std::unique_ptr<Child> collector_, hub_, relay_;
  std::uint32_t printer_ = 0;
  std::uint32_t control_pc_ = 0;
  std::string last_client_output_;
  CZELComTerminalMgr terminals_;
};

TEST_F(ControlPcStatus, ThePrinterOfTheListIsPolledAfterItsCheckupAndReportsStateChangesAndEvents) {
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
  ASSERT_TRUE(WaitFor([&] {
    const auto slots = terminals_.List();
    return std::count(slots.begin(), slots.end(), control_pc_) == 1;
  })) << Lines("Regist") << Lines("printerIP") << Lines("Polling") << Lines("ReachableIP") << Lines("wakeup") << Lines("status_printer_manager");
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
    ASSERT_TRUE(WaitFor([&] {
      const auto slots = terminals_.List();
      return std::count(slots.begin(), slots.end(), control_pc_) == 1;
    }));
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
