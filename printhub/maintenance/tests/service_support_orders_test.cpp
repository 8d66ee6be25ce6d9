// The service engineer's orders over RPC against the printer emulator, with
// LinkHost's recording stand-in: the reboot, the guided head cleaning steps
// with the door sensor, head maintenance and error control, the heater and
// capping unit, head data, the sensor reads, movement history and
// replacement dates, the input check, and the orders that complete at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "common/maintenance_parser.h"
#include "common/variant.h"
#include "common/working_record_file.h"
#include "platform/text.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/unit/printer_settings_file.h"
#include "emulator/emulated_printer.h"
#include "emulator/emulator_control.h"
#include "emulator/printer_model.h"
#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/maintenance/maintenance_end_monitor.h"
#include "printhub/maintenance/maintenance_facade.h"
#include "printhub/maintenance/service_support_body.h"
#include "printhub/notification/notify_status.h"
#include "printhub/tests/helper/checkup.h"
#include "printhub/tests/helper/maintenance_session.h"

using printhub_test::MaintenanceNotice;

namespace {

constexpr int kClockSpeed = 20;  // a 2-second poll takes 100 ms
constexpr std::uint32_t kTagComplete = 7161;
constexpr const char* kDoorSensorCommand = "FA 7D F5";
constexpr std::uint32_t kNvramHeaterPowerFlag = 0x2424;
constexpr std::uint32_t kNvramFirstFillingFlag = 0x1D66;

// Base of the tests for the engineer's orders. A test sends an order, takes the notice that
// answers it, and then looks into the emulated printer: its NVRAM, the journal of settings it
// took, and the inner states it showed.
class ServiceSupportOrders : public printhub_test::MaintenanceSession {
 protected:
  ServiceSupportOrders() : MaintenanceSession(kClockSpeed) {}

  // Reads one byte from the printer model itself, past the order path. An empty read gives 0xFF,
  // which differs from the 0, 1, 5 and 9 that tests compare with.
  std::uint8_t Nvram(std::uint32_t address) {
    qm_emu::Bytes out;
    qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Inspect([&](qm_emu::PrinterModel& m) {
      m.NvramRead(address, 1, &out);
    });
    return out.empty() ? 0xFF : out[0];
  }
  // The raw text of the setting, not a plain on or off. Tests bring the sensor into a known state
  // by an order, keep this text, and compare later readings with it.
  std::string DoorSensor() { return EmulatorSettings()[kDoorSensorCommand]; }
  // An order whose record claims the tag but is as long as the record of
  // the variant's own tag: what a client can put on the wire.
  std::int32_t SendRelabelled(std::int32_t id, const CZELVariant& param, std::uint32_t claimed_tag) {
    CZELVariant order;
    EXPECT_EQ(CZELMaintenanceParser().BuildRequestInfo(kPrinter, id, 0, &param, &order), 0);
    std::vector<std::uint8_t> record(static_cast<const std::uint8_t*>(order.GetData()),
                                     static_cast<const std::uint8_t*>(order.GetData()) + order.GetDataSize());
    // Just the tag changes; the data keeps the length of param's own tag. Param(7163, one byte)
    // claimed as 7158 arrives as one byte where the file name's field has 1024.
    std::memcpy(record.data() + offsetof(ZELMaintenanceHeader, info_tag), &claimed_tag, 4);
    EXPECT_EQ(order.Set(order.GetTag(), order.GetDataSize(), 1, record.data()), 0);
    return ZEL_PS_ExecuteMaintenance(&requester_, static_cast<const std::uint8_t*>(order.GetBlock()),
                                     static_cast<std::uint32_t>(order.GetBlockSize()));
  }
  // Takes the notice even when the call was refused, since a refused order is answered by one too.
  // Left untaken, it would be read as the answer to the next order.
  std::int32_t OrderRelabelled(std::int32_t id, const CZELVariant& param, std::uint32_t claimed_tag,
                               MaintenanceNotice* out) {
    const std::int32_t rc = SendRelabelled(id, param, claimed_tag);
    EXPECT_TRUE(Next(out)) << "maintenance " << id;
    EXPECT_EQ(out->maintenance_id, id);
    return rc;
  }
  static std::shared_ptr<qm_emu::EmulatedPrinter> Printer() { return qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue"); }
  // The settings the printer took, oldest first.
  static std::vector<std::string> Journal() {
    std::vector<std::string> journal;
    Printer()->Inspect([&](qm_emu::PrinterModel& m) { journal = m.Journal(); });
    return journal;
  }
  // Those taken after the first `from` that begin with one of the names.
  static std::vector<std::string> JournalOf(std::size_t from, std::initializer_list<std::string> names) {
    std::vector<std::string> picked;
    const std::vector<std::string> journal = Journal();
    // Starts past the entries a test counted before its order. Matching the name with "=" keeps it
    // from matching a longer name that begins alike: "FA 7D 43" picks "FA 7D 43=01".
    for (std::size_t i = from; i < journal.size(); ++i)
      for (const std::string& name : names)
        if (journal[i].rfind(name + "=", 0) == 0) picked.push_back(journal[i]);
    return picked;
  }
  // Names the order to stop by its id at offset 32 of a zeroed 48-byte record, whose first word is
  // the record's own length. A return of 0 says that the abort was taken; the aborted order still
  // ends with a notice of its own.
  std::int32_t Abort(std::int32_t id) {
    std::vector<std::uint8_t> record(48, 0);
    const std::uint32_t header[3] = {48, 0x40000, kPrinter};
    std::memcpy(record.data(), header, sizeof header);
    std::memcpy(record.data() + 32, &id, 4);
    CZELVariant order;
    EXPECT_EQ(order.Set(10001, 48, 1, record.data()), 0);
    return ZEL_PS_ExecuteUniversalOrder(requester_.nClientIP, 0x40000, 0x20000003,
                                        static_cast<const std::uint8_t*>(order.GetBlock()),
                                        static_cast<std::uint32_t>(order.GetBlockSize()));
  }
  // The plain success answer is 16 bytes with the order's id in the first four. The size is
  // asserted before the copy, so a short answer is not read past its end. That ASSERT leaves this
  // helper, not the calling test.
  static void ExpectCompletion(const MaintenanceNotice& n, std::int32_t id) {
    EXPECT_EQ(n.result, 0);
    EXPECT_EQ(n.info_tag, kTagComplete);
    ASSERT_EQ(n.info.size(), 16u);
    std::int32_t echoed = 0;
    std::memcpy(&echoed, n.info.data(), 4);
    EXPECT_EQ(echoed, id);
  }
  // The printer's inner states while the body runs, in the order they show:
  // the emulator's own record of every state a step of this process found.
  std::vector<int> StatesWhile(const std::function<void()>& body) {
    auto printer = qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue");
    // Counting first cuts off the states of earlier orders. The body has to wait for the order's
    // notice itself, since states shown after it returns are not in the result.
    const std::size_t from = printer->ShownStateCount();
    body();
    return printer->ShownStatesSince(from);
  }
};

TEST_F(ServiceSupportOrders, TheRebootCompletesAfterTheSoftResetWithTheHeaterAsAsked) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = Rounds(2500); }));
  struct Case {
    std::uint32_t heater_mode;
    std::uint8_t flag_before;
    std::uint8_t flag_after;  // 1: heater power off
  };
  // Modes 0 and 1 start from the opposite flag, so a write must happen. Mode 5 leaves the flag
  // alone, shown once from 1 and once from 0.
  const Case cases[] = {{0, 0, 1}, {1, 1, 0}, {5, 1, 1}, {5, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heater_mode);
    qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Inspect([&](qm_emu::PrinterModel& m) {
      m.NvramWrite(kNvramHeaterPowerFlag, {c.flag_before});
    });
    MaintenanceNotice n;
    // An ASSERT in the lambda ends the lambda, not the test. State 8 is the one the reboot has to
    // pass through before it is back at 0.
    const auto states = StatesWhile([&] { ASSERT_EQ(Order(1001, Param(7201, c.heater_mode), &n), 0); });
    ExpectCompletion(n, 1001);
    EXPECT_NE(std::find(states.begin(), states.end(), 8), states.end()) << ::testing::PrintToString(states);
    EXPECT_EQ(states.back(), 0);
    EXPECT_EQ(Nvram(kNvramHeaterPowerFlag), c.flag_after);
  }
  // Without its heater mode the order is refused.
  MaintenanceNotice n;
  EXPECT_EQ(Order(1001, nullptr, &n), -1999);
}

TEST_F(ServiceSupportOrders, ARebootWithoutSoftResetCompletesAfterTheFallbackAndAnErrorEndsIt) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // The printer keeps showing idle: 20 seconds (1 s here) later it counts.
  ASSERT_TRUE(Emulator().SetStatus(0));
  const auto start = std::chrono::steady_clock::now();
  MaintenanceNotice n;
  ASSERT_EQ(Order(1001, Param(7201, std::uint32_t{5}), &n), 0);
  ExpectCompletion(n, 1001);
  // 20 seconds at speed 20 are 1000 ms; the bound of 900 leaves room for one 2-second poll, which
  // takes 100 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  // An error status during the reboot ends it with -8009.
  ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
  // Lasts longer than the 20 seconds the wait below may take, so the error status comes in the
  // middle of the reboot and not after it.
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = 30000; }));
  ASSERT_EQ(Send(1001, Param(7201, std::uint32_t{5})), 0);
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == 8; }, std::chrono::seconds(20)));
  ASSERT_TRUE(Emulator().SetStatus(2));
  ASSERT_TRUE(Next(&n));
  EXPECT_EQ(n.maintenance_id, 1001);
  EXPECT_EQ(n.result, -8009);
  ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
}

TEST_F(ServiceSupportOrders, AGuidedHeadCleaningRunsWithTheDoorSensorOff) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = Rounds(2500); }));
  // The door sensor by the engineer's order: off, then on.
  MaintenanceNotice n;
  ASSERT_EQ(Order(1054, Param(7163, std::uint8_t{0}), &n), 0);
  EXPECT_EQ(n.result, 0);
  const std::string off = DoorSensor();
  ASSERT_EQ(Order(1054, Param(7163, std::uint8_t{1}), &n), 0);
  const std::string on = DoorSensor();
  EXPECT_NE(off, on);
  std::vector<std::uint8_t> restore(1028, 1);
  CZELVariant restore_record;
  ASSERT_EQ(restore_record.Set(7162, 1028, 1, restore.data()), 0);
  EXPECT_EQ(Order(1054, restore_record, &n), -1004);

  // The sensor is on at this point, so reading off afterwards shows that 1013 itself switched it.
  ASSERT_EQ(Order(1013, nullptr, &n), 0);
  ExpectCompletion(n, 1013);
  EXPECT_EQ(DoorSensor(), off);
  qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Inspect([&](qm_emu::PrinterModel& m) {
    m.NvramWrite(kNvramFirstFillingFlag, {0});
  });
  for (std::int32_t id : {1014, 1015, 1016, 1017, 1018}) {
    SCOPED_TRACE(id);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Order(id, nullptr, &n), 0);
    ExpectCompletion(n, id);
    // The lower bound shows that the step waited out the printer's work; one that completed at the
    // first idle poll would be back earlier.
    EXPECT_GE(std::chrono::steady_clock::now() - start, RoundsMs(2000));  // busy, then idle
    EXPECT_EQ(DoorSensor(), off);
  }
  EXPECT_EQ(Nvram(kNvramFirstFillingFlag), 1);

  // A step that ends with an error switches the sensor on again: the
  // client aborts it while the printer works.
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = Rounds(8000); }));
  ASSERT_EQ(Send(1015, nullptr), 0);
  // The abort must meet the printer at work, so wait for inner state 11 first. The longer
  // operation time keeps that state open long enough.
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == 11; }, std::chrono::seconds(20)));
  ASSERT_EQ(Abort(1015), 0);
  ASSERT_TRUE(Next(&n));
  EXPECT_EQ(n.maintenance_id, 1015);
  EXPECT_EQ(n.result, -8009);
  EXPECT_FALSE(Next(&n, std::chrono::seconds(1)));  // one notice
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == 0; }, std::chrono::seconds(60)));
  EXPECT_EQ(DoorSensor(), on);

  // A cartridge that does not match ends a step with -5500 and leaves the
  // sensor off.
  ASSERT_EQ(Order(1019, nullptr, &n), 0);
  ExpectCompletion(n, 1019);
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.ink_levels = qm_emu::Bytes{80, 80, 102, 80, 80, 80}; }));
  // The call itself is accepted with 0; the mismatch, caused by the 102 among the levels of 80,
  // comes in the notice.
  ASSERT_EQ(Order(1020, nullptr, &n), 0);
  EXPECT_EQ(n.result, -5500);
  EXPECT_EQ(DoorSensor(), off);
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.ink_levels.reset(); }));
}

TEST_F(ServiceSupportOrders, HeadMaintenanceAndErrorControlCompleteAfterBusyThenIdle) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // Three idle polls outlast a status round, as they do at the real pace:
  // polls of half a round.
  CMaintenanceClock::SetSpeed(4 * 1000 / kRoundMs);
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = Rounds(2500); }));
  std::uint8_t head[44] = {0};
  CZELVariant head_record;
  ASSERT_EQ(head_record.Set(7322, 44, 1, head), 0);
  std::uint8_t error_control[44] = {1};
  CZELVariant error_record;
  ASSERT_EQ(error_record.Set(7321, 44, 1, error_control), 0);
  MaintenanceNotice n;
  // Head maintenance (busy, then idle).
  auto states = StatesWhile([&] { ASSERT_EQ(Order(1166, head_record, &n), 0); });
  ExpectCompletion(n, 1166);
  // State 11 shows that the printer really worked during the order, the final 0 that the notice
  // waited until it was idle again.
  EXPECT_NE(std::find(states.begin(), states.end(), 11), states.end()) << ::testing::PrintToString(states);
  EXPECT_EQ(states.back(), 0);
  // Orders the printer takes at once: complete at the fourth idle poll.
  for (std::int32_t id : {1161, 1167}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(Order(id, id == 1167 ? &error_record : nullptr, &n), 0);
    ExpectCompletion(n, id);
  }
  // Both records are 44 bytes long, so the refusal rests on the tag: 1166 takes 7322, not 7321.
  EXPECT_EQ(Order(1166, error_record, &n), -1004);
  // The abort: error control, heater and head maintenance mode 2 at the
  // second idle poll, the notice at the next.
  states = StatesWhile([&] { ASSERT_EQ(Order(1165, nullptr, &n), 0); });
  ExpectCompletion(n, 1165);
  EXPECT_NE(std::find(states.begin(), states.end(), 11), states.end()) << ::testing::PrintToString(states);
}

TEST_F(ServiceSupportOrders, HeaterAndCappingUnitStepsAndOrdersThatCompleteAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  std::uint32_t operate[4] = {1, 0, 0, 0};
  CZELVariant heater;
  ASSERT_EQ(heater.Set(7304, 16, 1, operate), 0);
  std::uint8_t controll[44] = {1};
  CZELVariant heater_on, heater_off;
  ASSERT_EQ(heater_on.Set(7323, 44, 1, controll), 0);
  controll[0] = 0;
  ASSERT_EQ(heater_off.Set(7323, 44, 1, controll), 0);
  // The field watched tells where a failure shows. A watched order returns 0 and its notice
  // carries the code; otherwise the call returns the code as well. Mode 0 under 1151 gives 0 and
  // then -1004, 1002 with another tag gives -1004 twice.
  struct Case {
    const char* what;
    std::int32_t id;
    CZELVariant param;
    std::int32_t code;
    std::uint32_t reply_tag;
    bool watched;  // the error comes with the notice, the order was taken
  };
  operate[0] = 2;
  CZELVariant heater_stop;
  ASSERT_EQ(heater_stop.Set(7304, 16, 1, operate), 0);
  operate[0] = 0;
  CZELVariant heater_mode0;
  ASSERT_EQ(heater_mode0.Set(7304, 16, 1, operate), 0);
  // Successful orders that complete at once answer with the tag they were sent, such as 7201,
  // while the watched ones answer with 7161. The reply tag of 0 in failing rows is not compared.
  const Case cases[] = {
      {"operate heater", 1151, heater, 0, kTagComplete, true},
      {"stop the heater", 1151, heater_stop, 0, kTagComplete, true},
      {"operate heater, mode 0", 1151, heater_mode0, -1004, 0, true},
      {"operate heater, another tag", 1151, heater_on, -1007, 0, true},
      {"heater control on", 1168, heater_on, 0, kTagComplete, true},
      {"heater control off", 1168, heater_off, -1006, 0, true},
      {"capping unit to maintenance", 1022, CZELVariant(), 0, kTagComplete, true},
      {"capping unit home", 1023, CZELVariant(), 0, kTagComplete, true},
      {"carriage locate", 1021, Param(7201, std::int32_t{3}), 0, 7201, false},
      {"heater temperature", 1051, Param(7201, std::int32_t{3}), 0, 7201, false},
      {"no order", 1162, Param(7201, std::int32_t{3}), 0, 7201, false},
      {"unlisted", 1070, Param(7201, std::int32_t{3}), 0, 7201, false},
      {"AID permission from the settings", 1002, Param(7141, std::uint8_t{1}), 0, 7141, false},
      {"AID permission, another tag", 1002, Param(7163, std::uint8_t{1}), -1004, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MaintenanceNotice n;
    EXPECT_EQ(Order(c.id, &c.param, &n), c.watched ? 0 : c.code);
    EXPECT_EQ(n.result, c.code);
    if (c.code == 0) {
      EXPECT_EQ(n.info_tag, c.reply_tag);
    }
  }
}

TEST_F(ServiceSupportOrders, TheInputCheckStartsOnceAndEnds) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  MaintenanceNotice n;
  // 1200 starts the check, 1202 moves it on and 1203 ends it. 1201 therefore comes when nothing
  // runs and must still succeed.
  for (std::int32_t id : {1200, 1202, 1203, 1201}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(Order(id, nullptr, &n), 0);
    EXPECT_EQ(n.result, 0);
  }
}

namespace fs = std::filesystem;

// Table C's symbol of a check value.
char CheckSymbol(unsigned value) {
  if (value <= 8) return static_cast<char>('A' + value - 1);
  if (value <= 13) return static_cast<char>('J' + value - 9);
  if (value <= 24) return static_cast<char>('P' + value - 14);
  return static_cast<char>('0' + value - 25);
}

// A head ID of digits and letters only (table A's values of 'A' + n).
std::string HeadID(unsigned n) {
  // An ID has 17 characters: the maker 3, four voltages of two hex digits, four letters, AA2 and
  // the check symbol. For n = 1 that is 3, 01020304, BCDE, AA2 and P. n + 3 must stay below 256,
  // or a voltage needs a third digit.
  char voltages[9];
  std::snprintf(voltages, sizeof voltages, "%02X%02X%02X%02X", n, n + 1, n + 2, n + 3);
  const unsigned letters[4] = {n % 8, (n + 1) % 8, (n + 2) % 8, (n + 3) % 8};
  // A weighted sum over the fields: weight 1 for the maker, 2 to 5 for the voltages, 6 to 9 for
  // the letters, then 10 to 12. A voltage counts as one number, not as two characters. For n = 1
  // the parts are 3, 40, 2540 and 844, together 3427.
  unsigned sum = 3 * 1;
  for (unsigned i = 0; i < 4; ++i) sum += (n + i) * (2 + i);
  for (unsigned i = 0; i < 4; ++i) sum += (82 + letters[i]) * (6 + i);
  sum += 82 * 10 + 0 * 11 + 2 * 12;  // frequency 'A', Tc rank 'A', machine 2
  std::string id = std::string("3") + voltages;
  for (unsigned l : letters) id += static_cast<char>('A' + l);
  // The check value fills the sum up to a multiple of 31: 3427 leaves 17, so 14 is missing, and 14
  // is P. A remainder of 0 gives 31 and not 0, which keeps CheckSymbol in its range.
  return id + "AA2" + CheckSymbol(31 - sum % 31);
}

std::string SixHeadIDs() {
  std::string line;
  // n runs 1, 17, 33, 49, 65, 81, so the voltages differ from head to head and a swapped pair
  // would show, while the letters stay BCDE. The line has 6 * 17 = 102 characters.
  for (unsigned h = 0; h < 6; ++h) line += HeadID(16 * h + 1);
  return line;
}

// Adds what the data orders need: files in the work folder, the head strings the printer holds,
// and part dates. Files are written directly and heads read from the model, so a test checks an
// order's effect without relying on its answer.
class ServiceSupportData : public ServiceSupportOrders {
 protected:
  static fs::path WorkFolder() { return printhub_test::DataFolder(3); }
  static void WriteWorkFile(const std::string& name, const std::string& text) {
    // Binary mode keeps the bytes as given, which the UTF-16 text and the bare line ends in these
    // tests depend on. A file of the same name is replaced.
    fs::create_directories(WorkFolder());
    std::ofstream(WorkFolder() / name, std::ios::binary) << text;
  }
  // The head data order's record: the file name in a 1024-byte field.
  static CZELVariant FileName(const std::string& name) {
    std::vector<std::uint8_t> record(1024, 0);
    const std::u16string wide = zel::ToUtf16(name);
    // Copies at most 1024 bytes; zeros fill the field behind the name. "heads.txt" takes 18 bytes
    // and leaves 1006 of them.
    std::memcpy(record.data(), wide.data(), std::min(record.size(), wide.size() * 2));
    CZELVariant v;
    EXPECT_EQ(v.Set(7158, 1024, 1, record.data()), 0);
    return v;
  }
  static std::vector<std::string> HeadData() {
    std::vector<std::string> heads;
    Printer()->Inspect([&](qm_emu::PrinterModel& m) {
      for (const qm_emu::Bytes& data : m.State().head_data) {
        // Data beyond the ID's 17 bytes is dropped. A shorter entry stays short and so cannot
        // equal an ID.
        const std::size_t n = std::min<std::size_t>(data.size(), 17);
        heads.emplace_back(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
      }
    });
    return heads;
  }
  // The replacement date of a part, by the engineer's order.
  std::int64_t PartDate(std::uint32_t part) {
    // The part goes in the first word, and the date comes back in the last eight bytes of a record
    // of the same size. An answer of another size gives -1 instead of stray bytes.
    const std::uint32_t record[4] = {part, 0, 0, 0};
    MaintenanceNotice n;
    EXPECT_EQ(Order(1036, Param(7154, record), &n), 0);
    EXPECT_EQ(n.info_tag, 7154u);
    std::int64_t date = -1;
    if (n.info.size() == 16) std::memcpy(&date, n.info.data() + 8, 8);
    return date;
  }
};

TEST_F(ServiceSupportData, TheHeadDataFileGoesToThePrinterHeadByHead) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  const std::string ids = SixHeadIDs();
  // Two empty lines before the data line; the file is UTF-16 with its mark.
  std::string text = "\xFF\xFE";
  // Each character becomes itself and a zero byte, which is little-endian UTF-16 for this plain
  // text. The braces make a string of two characters; parentheses would make one of c zeros. The
  // line after the IDs must not reach the printer.
  for (char c : "\r\n\r\n" + ids + "\r\nnot read\r\n") text += std::string{c, '\0'};
  WriteWorkFile("heads.txt", text);
  const std::int64_t before = std::time(nullptr);
  MaintenanceNotice n;
  ASSERT_EQ(Order(1003, FileName("heads.txt"), &n), 0);
  ExpectCompletion(n, 1003);
  const std::vector<std::string> heads = HeadData();
  ASSERT_EQ(heads.size(), 6u);
  for (std::size_t h = 0; h < 6; ++h) EXPECT_EQ(heads[h], ids.substr(17 * h, 17)) << h;
  // The order removes the file once it has dealt with the content, here after success and in the
  // next test after a refusal.
  EXPECT_FALSE(fs::exists(WorkFolder() / "heads.txt"));
  // The print head's replacement date is now (the printer keeps the hour).
  const std::int64_t date = PartDate(2);
  // A date cut to the hour lies up to 3599 seconds back, as 10:59:59 becomes 10:00:00. It may
  // therefore be earlier than the time taken before the order, but by less than 3600.
  EXPECT_LE(date, std::time(nullptr));
  EXPECT_GT(date, before - 3600);
}

TEST_F(ServiceSupportData, RefusedHeadDataWritesNothingAndTheFileGoes) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  const std::vector<std::string> heads_before = HeadData();
  const std::string ids = SixHeadIDs();
  // Spoils one character of a correct line. A position is 17 * head + place in the ID, so 17 * 3 +
  // 10 is the second letter of the fourth head.
  auto with = [&](std::size_t at, char c) {
    std::string line = ids;
    line[at] = c;
    return line;
  };
  struct Case {
    const char* what;
    std::string content;
    std::int32_t code;
  };
  // A line cut short or with one wrong character ends in -5501, a file without a data line in
  // -1002. The check sum row puts in another valid symbol, so the line keeps its form and just the
  // sum is wrong.
  const Case cases[] = {
      {"101 characters", ids.substr(0, 101), -5501},
      {"maker", with(17 * 2, '4'), -5501},
      {"proper voltage", with(17 * 1 + 3, 'G'), -5501},
      {"colour adjust", with(17 * 3 + 10, 'I'), -5501},
      {"frequency response", with(17 * 4 + 13, 'O'), -5501},
      {"Tc rank", with(17 * 5 + 14, '%'), -5501},
      {"machine", with(15, '1'), -5501},
      {"check symbol", with(17 * 5 + 16, 'O'), -5501},
      {"check sum", with(16, ids[16] == 'A' ? 'B' : 'A'), -5501},
      {"empty file", "\n\r\n\n", -1002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteWorkFile("bad.txt", c.content + "\n");
    MaintenanceNotice n;
    ASSERT_EQ(Order(1003, FileName("bad.txt"), &n), 0);
    EXPECT_EQ(n.result, c.code);
    EXPECT_FALSE(fs::exists(WorkFolder() / "bad.txt"));
    // No head may change even when the bad character sits in the last one, so the whole line has
    // to be judged before the first write.
    EXPECT_EQ(HeadData(), heads_before);
  }
  // A name that leaves the work folder, a field cut short, another tag.
  WriteWorkFile("kept.txt", ids);
  MaintenanceNotice n;
  // These three orders fail on the record and not on a file's content, so the file in the work
  // folder is kept, unlike those above.
  ASSERT_EQ(Order(1003, FileName("../kept.txt"), &n), 0);
  EXPECT_EQ(n.result, -1004);
  // A one-byte record claiming the file name's tag.
  ASSERT_EQ(OrderRelabelled(1003, Param(7163, std::uint8_t{'k'}), 7158, &n), 0);
  EXPECT_EQ(n.result, -1004);
  ASSERT_EQ(Order(1003, Param(7163, std::uint8_t{1}), &n), 0);
  EXPECT_EQ(n.result, -1004);
  EXPECT_TRUE(fs::exists(WorkFolder() / "kept.txt"));
  EXPECT_EQ(HeadData(), heads_before);
}

TEST_F(ServiceSupportData, TheInputCheckReadsTheFlaggedSensors) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  std::vector<std::uint8_t> record(624, 0);
  // An entry is 16 bytes: byte 0 asks for the sensor, byte 8 takes the result, and byte 15 holds
  // the entry's number to show that the client's bytes return in place. 0xAA is neither 0 nor 1,
  // so an entry left alone differs from a result of 0.
  for (std::size_t e = 0; e < 39; ++e) {
    record[16 * e] = 1;
    record[16 * e + 8] = 0xAA;  // replaced for every checked entry
    record[16 * e + 15] = static_cast<std::uint8_t>(e);
  }
  record[16 * 12] = 0;  // not asked for
  CZELVariant request;
  ASSERT_EQ(request.Set(7151, 624, 1, record.data()), 0);
  // Gives the result bytes by entry. On a wrong size the map is empty: the EXPECT has already
  // failed the test, and the loops below run over nothing.
  auto results = [&](const MaintenanceNotice& n) {
    std::map<std::size_t, int> set;
    EXPECT_EQ(n.info_tag, 7151u);
    EXPECT_EQ(n.info.size(), 624u);
    if (n.info.size() != 624) return set;
    for (std::size_t e = 0; e < 39; ++e) {
      EXPECT_EQ(n.info[16 * e + 15], e) << "the client's bytes come back";
      set[e] = n.info[16 * e + 8];
    }
    return set;
  };
  MaintenanceNotice n;
  ASSERT_EQ(Order(1031, request, &n), 0);
  EXPECT_EQ(n.result, 0);
  for (const auto& [e, value] : results(n)) {
    // Entry 12 was not asked for; 25 and 26 were, yet their result bytes must come back as they
    // were sent.
    const bool unchanged = e == 12 || e == 25 || e == 26;
    EXPECT_EQ(value, unchanged ? 0xAA : 0) << e;
  }
  // The upper roll's paper end and an open cover, with the printer shown
  // idle: the end detectors and the door detectors report.
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) {
    s.status = 0;
    s.paper_end = qm_emu::PaperEnd::kUpper;
    s.cover_open = qm_emu::Bytes{37};
  }));
  ASSERT_EQ(Order(1031, request, &n), 0);
  EXPECT_EQ(n.result, 0);
  // The entries that read 1 under these two faults. The others asked for stay 0, again apart from
  // 25 and 26.
  const std::set<std::size_t> reported = {0, 1, 4, 5, 7, 10, 30};
  for (const auto& [e, value] : results(n)) {
    const bool unchanged = e == 12 || e == 25 || e == 26;
    EXPECT_EQ(value, unchanged ? 0xAA : reported.count(e) ? 1 : 0) << e;
  }
  // The cover flags of the same fault.
  ASSERT_EQ(Order(1160, nullptr, &n), 0);
  ASSERT_EQ(n.info_tag, 7320u);
  ASSERT_EQ(n.info.size(), 48u);
  for (std::size_t i = 0; i < 48; ++i) EXPECT_EQ(n.info[i], i == 5 ? 1 : 0) << i;
  // The faults and the forced idle status are undone by separate calls. After that the 48 flags
  // must all be back at 0.
  ASSERT_TRUE(Emulator().ClearFaults());
  ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
  ASSERT_EQ(Order(1160, nullptr, &n), 0);
  ASSERT_EQ(n.info.size(), 48u);
  EXPECT_EQ(std::count(n.info.begin(), n.info.end(), 0), 48);
  // A record cut short is not read.
  ASSERT_EQ(OrderRelabelled(1031, Param(7154, std::array<std::uint8_t, 16>{1}), 7151, &n), 0);
  EXPECT_EQ(n.result, -1004);
}

TEST_F(ServiceSupportData, TheHeadTemperaturesComeInTheHeadInformation) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  Printer()->Inspect([](qm_emu::PrinterModel& m) {
    for (std::size_t h = 0; h < 6; ++h) m.State().head_temperatures[h] = static_cast<std::uint16_t>(301 + h);
    m.Touch();
  });
  MaintenanceNotice n;
  ASSERT_EQ(Order(1150, nullptr, &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_EQ(n.info_tag, 7303u);
  ASSERT_EQ(n.info.size(), 160u);
  // A head takes 16 bytes with its temperature in the first four. Six heads fill 96 of the 160
  // bytes, and the 64 left over must be zero. The values 301 to 306 differ, so a wrong order of
  // heads would show.
  for (std::size_t h = 0; h < 6; ++h) {
    std::int32_t t = 0;
    std::memcpy(&t, n.info.data() + 16 * h, 4);
    EXPECT_EQ(t, static_cast<std::int32_t>(301 + h));
    EXPECT_EQ(std::count(n.info.begin() + 16 * h + 4, n.info.begin() + 16 * h + 16, 0), 12);
  }
  EXPECT_EQ(std::count(n.info.begin() + 96, n.info.end(), 0), 64);
}

TEST_F(ServiceSupportData, MovementHistoryOfEachKindIsCleared) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  CWorkingRecordFile* working = Unit()->GetWorkingRecordFile();
  COperationInfoManager* operation = Unit()->GetOperationInfoManager();
  ASSERT_NE(working, nullptr);
  ASSERT_NE(operation, nullptr);
  WorkingErrorRecord entry;
  entry.nErrorNo = 2132;
  entry.tTime = 1700000000;
  ASSERT_EQ(working->AddErrorRecord(entry), 0);
  WorkingCounters counters;
  counters.nTotalPrintCount = 77;
  ASSERT_EQ(working->SetCounters(counters), 0);
  operation->IncrementCleaningAccumCount();
  Printer()->Inspect([](qm_emu::PrinterModel& m) { m.NvramWrite(0x2100, {9, 0, 0, 0}); });
  // Reads the four values together, so each clearing is checked both for what it removes and for
  // what it leaves.
  auto state = [&] {
    SZELOperationInfo info{};
    operation->GetOperationInfo(&info);
    WorkingCounters kept;
    working->GetCounters(kept);
    return std::tuple{working->GetErrorCount(), kept.nTotalPrintCount, info.CleaningAccumCount, Nvram(0x2100)};
  };
  ASSERT_EQ(state(), std::make_tuple(1, 77u, 1, std::uint8_t{9}));
  MaintenanceNotice n;
  // Kind 3 is past the last one known, and the next order has one byte under the right tag. Both
  // must leave the four values as they were.
  EXPECT_EQ(Order(1035, Param(7153, std::uint32_t{3}), &n), -1004);
  EXPECT_EQ(OrderRelabelled(1035, Param(7163, std::uint8_t{0}), 7153, &n), -1004);
  EXPECT_EQ(state(), std::make_tuple(1, 77u, 1, std::uint8_t{9}));
  // Kind 0 empties the error records, 1 clears the printer's byte at 0x2100, and 2 the cleaning
  // count. The print count of 77 lies in the same working record file as the errors and has to
  // survive all three.
  EXPECT_EQ(Order(1035, Param(7153, std::uint32_t{0}), &n), 0);
  EXPECT_EQ(state(), std::make_tuple(0, 77u, 1, std::uint8_t{9}));
  EXPECT_EQ(Order(1035, Param(7153, std::uint32_t{1}), &n), 0);
  EXPECT_EQ(state(), std::make_tuple(0, 77u, 1, std::uint8_t{0}));
  EXPECT_EQ(Order(1035, Param(7153, std::uint32_t{2}), &n), 0);
  EXPECT_EQ(state(), std::make_tuple(0, 77u, 0, std::uint8_t{0}));
}

TEST_F(ServiceSupportData, AReplacementDateRoundTrips) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  const std::int64_t date = 1968138000;  // 2032-05-14 09:00 UTC
  std::uint8_t record[16] = {};
  const std::uint32_t part = 1;
  std::memcpy(record, &part, 4);
  std::memcpy(record + 8, &date, 8);
  CZELVariant set;
  ASSERT_EQ(set.Set(7154, 16, 1, record), 0);
  MaintenanceNotice n;
  ASSERT_EQ(Order(1037, set, &n), 0);
  EXPECT_EQ(n.result, 0);
  // An exact match needs a date on the full hour, since the printer keeps no minutes: 1968138000
  // is 546705 * 3600.
  EXPECT_EQ(PartDate(1), date);
  // A record cut short is not read.
  for (std::int32_t id : {1036, 1037}) EXPECT_EQ(OrderRelabelled(id, Param(7153, part), 7154, &n), -1004) << id;
}

TEST_F(ServiceSupportData, TheCountRecordRoundTrips) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  COperationInfoManager* operation = Unit()->GetOperationInfoManager();
  ASSERT_NE(operation, nullptr);
  // Source 0 gets 1500 and source 1 gets 1501, which the record shows in fields 10 and 11. The
  // checks ask for at least that much, so lengths already counted do no harm.
  for (std::int32_t source : {0, 1}) {
    const std::int32_t length = 1500 + source;
    operation->AddRollUsedPaperLength(&source, &length);
  }
  using Record = std::array<std::int32_t, 28>;
  auto read = [&] {
    Record record{};
    MaintenanceNotice n;
    EXPECT_EQ(Order(1038, nullptr, &n), 0);
    EXPECT_EQ(n.info_tag, 7155u);
    EXPECT_EQ(n.info.size(), 112u);
    if (n.info.size() == 112) std::memcpy(record.data(), n.info.data(), 112);
    return record;
  };
  const Record before = read();
  EXPECT_GE(before[10], 1500);
  EXPECT_GE(before[11], 1501);
  for (std::size_t always_zero : {9, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25})
    EXPECT_EQ(before[always_zero], 0) << always_zero;
  // Printer counters set, the upper roll cleared, the lower roll's value
  // and the fields the printer does not keep not written.
  Record wanted = before;
  // The printer counters that can be written. Their values rise by 7, so a swap would show: field
  // 0 gets 100, field 8 gets 156, field 22 gets 163 and field 27 gets 177.
  const std::size_t counters[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 22, 26, 27};
  for (std::size_t i = 0; i < std::size(counters); ++i) wanted[counters[i]] = static_cast<std::int32_t>(100 + 7 * i);
  // Three fields with different fates: 10 takes the 0, 11 ignores the 9 and keeps its length, and
  // 12 ignores the 5 and still reads 0.
  wanted[10] = 0;
  wanted[11] = 9;
  wanted[12] = 5;
  MaintenanceNotice n;
  ASSERT_EQ(Order(1039, Param(7155, wanted), &n), 0);
  EXPECT_EQ(n.result, 0);
  Record after = read();
  for (std::size_t c : counters) EXPECT_EQ(after[c], wanted[c]) << c;
  EXPECT_EQ(after[10], 0);
  EXPECT_EQ(after[11], before[11]);
  EXPECT_EQ(after[12], 0);
  // Another tag with the whole record is written alike; a shorter record
  // is refused before anything is sent.
  wanted[0] = 4321;
  // For 1039 the length decides, not the tag: 112 bytes under 7163 are written, while 16 bytes
  // under 7155 are refused and 4321 stays.
  EXPECT_EQ(OrderRelabelled(1039, Param(7155, wanted), 7163, &n), 0);
  EXPECT_EQ(read()[0], 4321);
  EXPECT_EQ(OrderRelabelled(1039, Param(7154, std::array<std::uint8_t, 16>{7}), 7155, &n), -1004);
  EXPECT_EQ(read()[0], 4321);
}

TEST_F(ServiceSupportData, MotorMeasurementsWriteTheirCoefficientsOrAnswer5511) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // Low byte first. The shift binds tighter than the or, so just the second byte moves up: 746 is
  // 0x02EA, read as EA at 0x15B4 and 02 at 0x15B5.
  auto word = [&](std::uint32_t at) { return Nvram(at) | Nvram(at + 1) << 8; };
  // Fills a coefficient with 0xEEEE, which no case expects as a result, so a missing write shows
  // as well as a forbidden one.
  auto mark = [&](std::uint32_t at) {
    Printer()->Inspect([&](qm_emu::PrinterModel& m) { m.NvramWrite(at, {0xEE, 0xEE}); });
  };
  // A row gives the motor's readings, if they are to be replaced, and the coefficients expected at
  // the two addresses. The -1 in failing rows is not compared; there the marks must still stand.
  struct Case {
    const char* what;
    std::int32_t id;
    int motor;
    std::vector<std::uint32_t> readings;  // by mode; empty: the printer's own
    std::int32_t code;
    std::uint32_t kc_at, kd_at;
    int kc, kd;
  };
  const Case cases[] = {
      {"carriage", 1042, 1, {}, 0, 0x15B4, 0x15B6, 746, 129},
      {"paper feed", 1045, 2, {}, 0, 0x15A4, 0x15A6, 461, 994},
      {"centre axis", 1046, 3, {}, 0, 0x1594, 0x1596, 313, 612},
      // A current setting far too high fails the first judgement.
      {"paper feed current over", 1045, 2, {550, 325, 225, 100, 20, 20}, -5511, 0x15A4, 0x15A6, -1, -1},
      // Readings whose coefficients have no divisor.
      {"carriage without divisor", 1042, 1, {375, 120, 100, 30, 30, 30}, -5511, 0x15B4, 0x15B6, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Emulator().Update([&](qm_emu::ControlSettings& s) {
      s.motor_readings.clear();
      if (!c.readings.empty()) s.motor_readings[c.motor] = c.readings;
    }));
    mark(c.kc_at);
    mark(c.kd_at);
    MaintenanceNotice n;
    ASSERT_EQ(Order(c.id, nullptr, &n), 0);
    EXPECT_EQ(n.result, c.code);
    if (c.code == 0) {
      ExpectCompletion(n, c.id);
      EXPECT_EQ(word(c.kc_at), c.kc);
      EXPECT_EQ(word(c.kd_at), c.kd);
    } else {
      EXPECT_EQ(word(c.kc_at), 0xEEEE) << "nothing written";
      EXPECT_EQ(word(c.kd_at), 0xEEEE);
    }
  }
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.motor_readings.clear(); }));
}

constexpr const char* kInkDrainCommand = "FA 7D 43";
constexpr const char* kCappingCommand = "FA 7D 80";
constexpr std::uint32_t kNvramFirstFillingCounter = 0x1D60;
constexpr const char* kHeaterModeOn = "lb 00H 07H=2";  // heater mode 3 in the printer's form

TEST_F(ServiceSupportOrders, EachCleaningStepAsksForItsModeAndTheFinishSetsFirstFilling) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  MaintenanceNotice n;
  ASSERT_EQ(Order(1013, nullptr, &n), 0);
  ExpectCompletion(n, 1013);
  struct Step {
    std::int32_t id;
    const char* mode;
    bool first_filling;
  };
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = Rounds(2500); }));
  // 1014 and 1016 ask for mode 01, 1015 and 1017 for 02, 1018 and 1020 for 04. The two steps with
  // 04 also set the first filling flag and bring its counter to 0.
  const Step steps[] = {{1014, "01", false}, {1015, "02", false}, {1016, "01", false},
                        {1017, "02", false}, {1018, "04", true},  {1020, "04", true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.id);
    // Reset before each step; otherwise the values that 1018 leaves would hide whether 1020 writes
    // them too.
    Printer()->Inspect([](qm_emu::PrinterModel& m) {
      m.NvramWrite(kNvramFirstFillingFlag, {0});
      m.NvramWrite(kNvramFirstFillingCounter, {5});
    });
    const std::size_t from = Journal().size();
    ASSERT_EQ(Order(step.id, nullptr, &n), 0);
    ExpectCompletion(n, step.id);
    const auto drains = JournalOf(from, {kInkDrainCommand});
    ASSERT_EQ(drains.size(), 1u);
    EXPECT_EQ(drains[0], std::string(kInkDrainCommand) + "=" + step.mode);
    EXPECT_EQ(Nvram(kNvramFirstFillingFlag), step.first_filling ? 1 : 0);
    EXPECT_EQ(Nvram(kNvramFirstFillingCounter), step.first_filling ? 0 : 5);
  }
}

TEST_F(ServiceSupportOrders, TheCappingUnitMovesInItsOrder) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  struct Case {
    std::int32_t id;
    bool capping_first;
    const char* capping;
  };
  // The two orders mirror each other. With 10 entries in the journal before, 1022 puts the capping
  // command at 10 and the motor at 11, and 1023 the motor at 10 and the capping command at 11.
  for (const Case& c : {Case{1022, true, "00"}, Case{1023, false, "01"}}) {
    SCOPED_TRACE(c.id);
    const std::size_t from = Journal().size();
    MaintenanceNotice n;
    ASSERT_EQ(Order(c.id, nullptr, &n), 0);
    ExpectCompletion(n, c.id);
    const std::vector<std::string> journal = Journal();
    ASSERT_EQ(journal.size(), from + 2) << ::testing::PrintToString(journal);
    const std::string& capping = journal[c.capping_first ? from : from + 1];
    const std::string& motor = journal[c.capping_first ? from + 1 : from];
    EXPECT_EQ(capping, std::string(kCappingCommand) + "=" + c.capping);
    EXPECT_EQ(motor.rfind(kCappingCommand, 0), std::string::npos) << motor;
  }
}

TEST_F(ServiceSupportOrders, TheHeadMaintenanceAbortSendsItsThreeOrdersInTurn) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // At speed 4 a 2-second poll takes 500 ms instead of the 100 ms of the fixture's speed, so
  // orders sent at successive polls lie further apart.
  CMaintenanceClock::SetSpeed(4);
  const std::size_t from = Journal().size();
  MaintenanceNotice n;
  ASSERT_EQ(Order(1165, nullptr, &n), 0);
  ExpectCompletion(n, 1165);
  const std::vector<std::string> journal = Journal();
  // The exact count catches an order sent again at a later poll, and keeps the indices below
  // inside the journal.
  ASSERT_EQ(journal.size(), from + 3) << ::testing::PrintToString(journal);
  EXPECT_EQ(journal[from], "FA 7D F6=00");  // the upper-door error on
  EXPECT_EQ(journal[from + 1], kHeaterModeOn);
  EXPECT_EQ(journal[from + 2].rfind("FA 7D 82=02", 0), 0u) << journal[from + 2];  // head maintenance mode 2
}

TEST_F(ServiceSupportOrders, AFatalEventInThePollWhereAStepCompletesFailsItInstead) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  MaintenanceNotice n;
  ASSERT_EQ(Order(1013, nullptr, &n), 0);
  ExpectCompletion(n, 1013);
  const std::string off = DoorSensor();
  // The step's wait, poll by poll, on records as the status monitor gives
  // them: busy, then idle with an event that allows no retry.
  CMaintenanceFacade facade;
  // The plain round comes first because it leaves the sensor off. The fatal one switches it, and
  // its check needs off as the starting point.
  for (bool fatal : {false, true}) {
    SCOPED_TRACE(fatal);
    CServiceSupportBody body;
    ASSERT_EQ(body.Init(Unit(), 1017, nullptr, &CNotifyStatus::get(), &facade), 0);
    // The step completes on a change, busy in one call and idle in the next, so both calls have to
    // go to the same monitor.
    CMaintenanceEndMonitor monitor;
    PSPrinterStatus record = Status();
    record.nInnerState = 11;
    bool done = false;
    ASSERT_EQ(monitor.WaitingCompleteServiceSupport(1017, Unit(), &body, record, &done), 0);
    EXPECT_FALSE(done);
    record.nInnerState = 0;
    if (fatal) {
      // The idle record that would complete the step now carries an event as well. The event has
      // to win: done stays false and -8009 comes back.
      record.nEventCount = 1;
      record.events[0].nEventID = 2132;
      record.events[0].nFlags = 1;
    }
    EXPECT_EQ(monitor.WaitingCompleteServiceSupport(1017, Unit(), &body, record, &done), fatal ? -8009 : 0);
    EXPECT_EQ(done, !fatal);
    if (fatal) {
      EXPECT_FALSE(Next(&n, std::chrono::seconds(1))) << "no success notice first";
      EXPECT_NE(DoorSensor(), off);
    } else {
      ASSERT_TRUE(Next(&n));
      ExpectCompletion(n, 1017);
      EXPECT_EQ(DoorSensor(), off);
    }
    body.Release();
  }
}

TEST_F(ServiceSupportOrders, AStatusThatIsNoStepsEndsItAndTheDoorSensorGoesOnAgain) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  MaintenanceNotice n;
  struct Case {
    const char* what;
    std::int32_t id;
    std::function<bool(qm_emu::EmulatorControl&)> fault;
    bool sensor_on;  // machine control takes no command while the printer reports an error
  };
  const Case cases[] = {
      {"printing", 1015, [](qm_emu::EmulatorControl& e) { return e.SetStatus(1); }, true},
      {"error status", 1020, [](qm_emu::EmulatorControl& e) { return e.SetStatus(2); }, false},
      {"error that allows no retry", 1017,
       [](qm_emu::EmulatorControl& e) { return e.Update([](qm_emu::ControlSettings& s) { s.errors = qm_emu::Bytes{21}; }); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 1019 switches the sensor off at the start of a round, as the round before may have turned it
    // on, and gives the text to compare with.
    ASSERT_EQ(Order(1019, nullptr, &n), 0);
    ExpectCompletion(n, 1019);
    const std::string off = DoorSensor();
    Printer()->Inspect([](qm_emu::PrinterModel& m) { m.NvramWrite(kNvramFirstFillingFlag, {0}); });
    ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = Rounds(8000); }));
    ASSERT_EQ(Send(c.id, nullptr), 0);
    ASSERT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == 11; }, std::chrono::seconds(20)));
    qm_emu::EmulatorControl control = Emulator();
    ASSERT_TRUE(c.fault(control));
    ASSERT_TRUE(Next(&n));
    EXPECT_EQ(n.maintenance_id, c.id);
    // The step's wait ends it (-8009), or before it the event check (-8012).
    EXPECT_TRUE(n.result == -8009 || (c.id == 1017 && n.result == -8012)) << n.result;
    EXPECT_FALSE(Next(&n, std::chrono::seconds(1)));  // one notice
    EXPECT_EQ(Nvram(kNvramFirstFillingFlag), 0);      // the step did not finish
    // False means that the sensor is not checked, not that it must be off.
    if (c.sensor_on) {
      EXPECT_NE(DoorSensor(), off);
    }
    // The next round begins with an order that has to succeed, so the fault must be gone and the
    // printer idle again.
    ASSERT_TRUE(Emulator().ClearFaults());
    ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
    ASSERT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == 0; }, std::chrono::seconds(60)));
  }
}

TEST_F(ServiceSupportOrders, TheInputCheckSendsSensorsThenTemperaturesAtTheirPace) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  std::mutex lock;
  std::map<std::int32_t, std::vector<std::chrono::steady_clock::time_point>> seen;
  std::map<std::int32_t, std::vector<std::size_t>> sizes;
  // Keeps the time and size of the input check's notices and passes over other commands. It refers
  // to locals of this test, so it must be taken off before they end. The mutex covers the maps,
  // which the test reads while notices still come in.
  linkhost_standin::Recorder::SetOnDelivered([&](const linkhost_standin::SentRequest& r) {
    if (r.command != 0x20000001 && r.command != 0x20000002) return;
    std::lock_guard lk(lock);
    seen[r.command].push_back(std::chrono::steady_clock::now());
    sizes[r.command].push_back(r.payload.size());
    EXPECT_EQ(r.tag, r.command == 0x20000001 ? 7442u : 7443u);
  });
  auto count = [&](std::int32_t command) {
    std::lock_guard lk(lock);
    return seen[command].size();
  };
  // The mean spacing of the notices so far.
  auto spacing = [&](std::int32_t command) {
    // The mean over the gaps, one fewer than the notices: five notices have four. It needs at
    // least two, which the waits for 5 and 3 ensure.
    std::lock_guard lk(lock);
    const auto& times = seen[command];
    return std::chrono::duration_cast<std::chrono::milliseconds>(times.back() - times.front()) /
           static_cast<int>(times.size() - 1);
  };
  // The pace on the maintenance clock at four times real time: half a
  // second and three seconds take 125 and 750 ms.
  CMaintenanceClock::SetSpeed(4);
  // Turns maintenance time into real time: 400 ms become 100, a little under the 125 of the true
  // pace, and 5000 become 1250. The lower bounds are close and the upper ones wide, so a slow
  // machine still passes.
  const auto at_pace = [](int ms) { return CMaintenanceClock::Real(std::chrono::milliseconds(ms)); };
  MaintenanceNotice n;
  ASSERT_EQ(Order(1200, nullptr, &n), 0);
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return count(0x20000001) >= 5; }, std::chrono::seconds(60)));
  EXPECT_GE(spacing(0x20000001), at_pace(400));
  EXPECT_LT(spacing(0x20000001), at_pace(5000));
  ASSERT_EQ(Order(1202, nullptr, &n), 0);
  // One sensor notice may still be on its way when 1202 returns, hence the + 1 below. More would
  // mean that the sensor monitor goes on beside the new one.
  const std::size_t sensors = count(0x20000001);
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return count(0x20000002) >= 3; }, std::chrono::seconds(60)));
  EXPECT_LE(count(0x20000001), sensors + 1) << "one monitor runs";
  EXPECT_GE(spacing(0x20000002), at_pace(2700));
  EXPECT_LT(spacing(0x20000002), at_pace(30000));
  ASSERT_EQ(Order(1203, nullptr, &n), 0);
  EXPECT_FALSE(Unit()->IsInputCheckRunning());
  linkhost_standin::Recorder::SetOnDelivered(nullptr);
  std::lock_guard lk(lock);
  for (std::size_t size : sizes[0x20000001]) EXPECT_EQ(size, 24u);
  for (std::size_t size : sizes[0x20000002]) EXPECT_EQ(size, 64u);
}

TEST_F(ServiceSupportOrders, TheAIDPermissionFollowsTheEngineerAndThePrinterSettings) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  constexpr std::uint32_t kNvramAidMode = 0x1EC1;
  struct Case {
    std::uint8_t asked;
    std::int32_t settings_mode;
    bool permitted;
  };
  // Permission needs both sides: the engineer's 1 and a settings mode other than 0, here 1 or 2.
  // Both answers come up twice, which the comparison below relies on.
  const Case cases[] = {{1, 0, false}, {1, 2, true}, {0, 2, false}, {1, 1, true}};
  // The value the printer got for each answer. The test fixes no number; it asks for the same
  // value for the same answer and for different values for the two.
  std::map<bool, std::uint8_t> sent;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.asked} << " " << c.settings_mode);
    ASSERT_EQ(Unit()->GetPrinterSettingsFile()->SetAIDMode(c.settings_mode), 0);
    // The mark must be overwritten in the refused cases too: a refusal is sent to the printer, not
    // just left out.
    Printer()->Inspect([](qm_emu::PrinterModel& m) { m.NvramWrite(kNvramAidMode, {0xEE}); });
    MaintenanceNotice n;
    ASSERT_EQ(Order(1002, Param(7141, c.asked), &n), 0);
    EXPECT_EQ(n.result, 0);
    const std::uint8_t value = Nvram(kNvramAidMode);
    EXPECT_NE(value, 0xEE) << "the permission was sent";
    // One printer value for each answer.
    if (auto it = sent.find(c.permitted); it != sent.end()) {
      EXPECT_EQ(value, it->second);
    }
    sent[c.permitted] = value;
  }
  EXPECT_NE(sent[true], sent[false]);
}

}  // namespace
