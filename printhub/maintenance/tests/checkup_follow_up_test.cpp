// What an operator PC asks after the print server's checkup, over RPC
// against the printer emulator: the printer's static information, the
// colour-base file of each loaded media and quality, the automatic nozzle
// check, and the printer data file and debug log.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/data_archiver.h"
#include "common/maintenance_parser.h"
#include "common/media_property.h"
#include "common/module_path.h"
#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "common/variant.h"
#include "emulator/emulated_printer.h"
#include "emulator/emulator_control.h"
#include "emulator/printer_model.h"
#include "link/standin/recording_com_server.h"
#include "platform/atomic_file.h"
#include "platform/text.h"
#include "printhub/maintenance/maintenance_body.h"
#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/maintenance/maintenance_end_monitor.h"
#include "printhub/maintenance/maintenance_facade.h"
#include "printhub/notification/notification_frequency_control.h"
#include "printhub/notification/notify_status.h"
#include "printhub/service/print_server_interface.h"
#include "printhub/service/print_server_stubs.h"
#include "printhub/service/pss_service_module.h"
#include "printhub/service/rpc_pss_service.h"
#include "printhub/tests/helper/checkup.h"
#include "printhub/tests/helper/rpc_print_server.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/tests/helper/unit_printer.h"
#include "printhub/unit/print_quality_mode.h"
#include "printhub/unit/printer_settings_file.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/printer_unit_owner.h"
#include "printhub/unit/status_monitor.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using linkhost_standin::Recorder;
using linkhost_standin::SentRequest;

namespace {

// Printer number these tests put into record headers and RPC calls.
constexpr std::int32_t kPrinter = 7;
// Each value serves twice: as the order id given to Universal and as the command under which the
// notice is recorded, so UniversalNotice takes the same constant.
constexpr std::uint32_t kStaticInfo = 0x10000014, kDataFile = 0x10000001, kDebugLog = 0x10000002;
// OR-ed into an order id, as in kByUdp | kDebugLog = 0x30000002. Such an order runs but produces
// no notice to wait for.
constexpr std::uint32_t kByUdp = 0x20000000;

// Reads a fixed-width UTF-16 field. The buffer starts zeroed and the copy is cut to the bytes the
// record still has, so a short record leaves a zero tail. The offset must not exceed the record
// size, because the subtraction is unsigned. Example: 512 chars at offset 36 of 1060 bytes is 1024
// bytes, exactly the rest.
std::u16string TextAt(const std::vector<std::uint8_t>& record, std::size_t offset, std::size_t chars) {
  std::vector<char16_t> text(chars, u'\0');
  std::memcpy(text.data(), record.data() + offset, std::min(chars * 2, record.size() - offset));
  return zel::U16Field(text.data(), chars);
}

// A universal record: the header {size, 0x40000, printer}, the rest 0.
std::vector<std::uint8_t> UniversalRecord(std::size_t size, std::int32_t printer = kPrinter) {
  // The size must be at least 32, since the header and the pattern below fill bytes 0 to 31
  // whatever was asked for.
  std::vector<std::uint8_t> record(size, 0);
  const std::uint32_t words[3] = {static_cast<std::uint32_t>(size), 0x40000, static_cast<std::uint32_t>(printer)};
  std::memcpy(record.data(), words, sizeof words);
  // Bytes 12 to 31 become 0xAC to 0xBF, distinct and non-zero, so a reply that cleared or shifted
  // this part of the header would not compare equal.
  for (std::size_t i = 12; i < 32; ++i) record[i] = static_cast<std::uint8_t>(0xA0 + i);  // passed through
  return record;
}

class CheckupFollowUp : public printhub_test::RpcPrintServer {
 protected:
  // The end monitor looks at the printer as often as the status thread
  // polls it (every quarter second).
  CheckupFollowUp() : RpcPrintServer(2000 / printhub_test::kQuickPollMs) {}

  // The tests take 0 as the idle printer.
  std::int32_t Inner() { return Status().nInnerState; }

  // A checkup up to its completion notice, not terminated: the printer
  // stays in StartingWork, where the follow-up orders run.
  void CheckupWithoutTerminate() {
    // The assertions in this helper only return from the helper itself, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    Recorder::RegisterTerminal(requester_.nClientIP);
    printhub_test::SlowPrinterStartUp();
    ASSERT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), 0);
    ASSERT_EQ(ZEL_PS_ExecuteCheckup(kPrinter, &requester_, 0), 0);
    printhub_test::MaintenanceNotice notice;
    // The 0 is the number of notices already seen: the first one to arrive must be the checkup's.
    ASSERT_TRUE(printhub_test::WaitMaintenanceNotice(requester_.nClientIP, 0, &notice));
    ASSERT_EQ(notice.result, 0);
    ASSERT_EQ(notice.info_tag, 7124u);
    ASSERT_EQ(notice.info.size(), 4u);
    std::int32_t fetch = 0;
    std::memcpy(&fetch, notice.info.data(), 4);
    ASSERT_EQ(fetch, 1);  // the client is to fetch the colour-base files
    // The notice alone does not show that the printer has come to rest. Follow-up tests measure
    // durations and compare settings, so they have to start from idle.
    ASSERT_TRUE(printhub_test::WaitUntil([&] { return Inner() == 0; }, std::chrono::seconds(60)));
  }

  // Sends a maintenance order; its RPC result, and its notice in *out.
  std::int32_t Maintenance(std::int32_t id, CZELVariant* param, printhub_test::MaintenanceNotice* out) {
    // Counted before the order goes out. Counted afterwards, a quick reply could already be
    // included and the wait would look for one more that never comes.
    const std::size_t seen = printhub_test::MaintenanceNotices(requester_.nClientIP).size();
    CZELVariant order;
    EXPECT_EQ(CZELMaintenanceParser().BuildRequestInfo(kPrinter, id, 0, param, &order), 0);
    // The result is returned rather than asserted, so that callers can also check refused orders.
    const std::int32_t rc = ZEL_PS_ExecuteMaintenance(&requester_, static_cast<const std::uint8_t*>(order.GetBlock()),
                                                      static_cast<std::uint32_t>(order.GetBlockSize()));
    // Waits whatever the RPC result was: a refused order has to deliver a notice too.
    EXPECT_TRUE(printhub_test::WaitMaintenanceNotice(requester_.nClientIP, seen, out, std::chrono::seconds(30)))
        << "maintenance " << id;
    return rc;
  }

  // With element_size -1 the whole record goes out as one element. Given explicitly, size and
  // count decide how much is sent: 96 and 1 on a 192-byte record send half of it, while its header
  // still says 192.
  std::int32_t Universal(std::uint32_t id, std::uint32_t tag, const std::vector<std::uint8_t>& record,
                         int element_size = -1, int count = 1) {
    CZELVariant order;
    const int size = element_size < 0 ? static_cast<int>(record.size()) : element_size;
    EXPECT_EQ(order.Set(tag, size, count, record.empty() ? nullptr : record.data()), 0);
    return ZEL_PS_ExecuteUniversalOrder(requester_.nClientIP, 0x40000, static_cast<std::int32_t>(id),
                                        static_cast<const std::uint8_t*>(order.GetBlock()),
                                        static_cast<std::uint32_t>(order.GetBlockSize()));
  }
  // The notice of the order, once delivered.
  SentRequest UniversalNotice(std::uint32_t id) {
    // Any notice already recorded under this id ends the wait at once, and the last one in the
    // list is returned.
    EXPECT_TRUE(printhub_test::WaitUntil([&] { return !Recorder::Delivered(static_cast<std::int32_t>(id)).empty(); },
                                         std::chrono::seconds(60)))
        << std::hex << id;
    auto sent = Recorder::Delivered(static_cast<std::int32_t>(id));
    // The expectation above does not stop the test, so an empty list has to be handled here;
    // calling back() on it would be undefined. The empty request then fails the caller's size
    // check.
    return sent.empty() ? SentRequest{} : sent.back();
  }
  // Everything recorded so far is searched, so the result grows over a test until ClearSent is
  // called.
  std::vector<SentRequest> Files() {
    std::vector<SentRequest> files;
    for (const SentRequest& s : Recorder::Sent())
      if (s.kind == SentRequest::kFile) files.push_back(s);
    return files;
  }

};

// Plays the client's part: learn the loaded media from the static information, derive the quality
// and media pairs from their properties, then fetch one file per pair and compare the result with
// the folder on disk.
TEST_F(CheckupFollowUp, StaticInformationAndTheColourBaseFileOfEachLoadedMediaAndQuality) {
  ASSERT_NO_FATAL_FAILURE(CheckupWithoutTerminate());
  CPrinterUnitCtrl* unit = Unit();
  ASSERT_NE(unit, nullptr);

  // The static information: the request's header, then the panel media IDs.
  const std::vector<std::uint8_t> request = UniversalRecord(192);
  // The 192 bytes are a 32-byte header, eight 4-byte media IDs up to byte 64, and 128 bytes that
  // must come back as zero.
  ASSERT_EQ(Universal(kStaticInfo, 10021, request), 0);
  const SentRequest notice = UniversalNotice(kStaticInfo);
  EXPECT_EQ(notice.address, requester_.nClientIP);
  EXPECT_EQ(notice.tag, 10021u);
  ASSERT_EQ(notice.payload.size(), 192u);
  EXPECT_TRUE(std::equal(request.begin(), request.begin() + 32, notice.payload.begin()));
  std::vector<std::int32_t> media(8);
  std::memcpy(media.data(), notice.payload.data() + 32, 32);
  // The eight IDs are two groups of four: index 5 is compared with GetMediaID4Mc(1, 1).
  for (int i = 0; i < 8; ++i) EXPECT_EQ(media[i], unit->GetMediaID4Mc(i / 4, i % 4)) << i;
  EXPECT_TRUE(std::all_of(notice.payload.begin() + 64, notice.payload.end(), [](std::uint8_t b) { return b == 0; }));

  // As the client fetches them: each known panel media, each quality its
  // property names.
  PrintQualityMode* property = unit->GetPrintQualityMode();
  ASSERT_NE(property, nullptr);
  // A set, because the same media may be loaded in more than one position. A repeated pair would
  // yield the same file again, and the count of answered files could not match.
  std::set<std::pair<std::int32_t, std::int32_t>> entries;
  for (std::int32_t id : media) {
    // Left out before the property lookup, which is asserted to succeed for every ID that reaches
    // it.
    if (id == -2) continue;
    MediaPropertyInfo info{};
    ASSERT_EQ(property->GetMediaProperty(id, info), 0) << id;
    // One bit per quality: capability 3 adds both pairs for the media, 2 only the pair with
    // quality 2.
    if (info.capability & 0x1) entries.insert({1, id});
    if (info.capability & 0x2) entries.insert({2, id});
  }
  // With no pairs the loop below would check nothing and still pass.
  ASSERT_FALSE(entries.empty());
  std::set<fs::path> answered;
  for (const auto& [quality, id] : entries) {
    const std::uint32_t record[4] = {static_cast<std::uint32_t>(quality), static_cast<std::uint32_t>(id), 0, 0};
    CZELVariant param;
    ASSERT_EQ(param.Set(7123, sizeof record, 1, record), 0);
    printhub_test::MaintenanceNotice reply;
    ASSERT_EQ(Maintenance(40, &param, &reply), 0);
    EXPECT_EQ(reply.result, 0);
    // The framework sends the named file and the notice names what the
    // client received.
    ASSERT_EQ(reply.info_tag, 7116u);
    ASSERT_EQ(reply.info.size(), 1024u);
    const std::u16string received = TextAt(reply.info, 0, 512);
    fs::path path;
    // The notice carries only the name on the client's side. The server's path is found through
    // the file transfer that used this name as its destination.
    for (const SentRequest& file : Files())
      if (file.destination == received) path = zel::ToUtf8(file.source);
    ASSERT_FALSE(path.empty()) << quality << " " << id;
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    EXPECT_EQ(path.parent_path(), printhub_test::DataFolder(2));
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(path.filename().string().rfind("ColorInfo_", 0), 0u) << path;
    answered.insert(path);
  }
  // A distinct file for each, and every colour-base file the checkup wrote.
  std::set<fs::path> written;
  for (const auto& e : fs::directory_iterator(printhub_test::DataFolder(2)))
    if (e.path().filename().string().rfind("ColorInfo_", 0) == 0) written.insert(e.path());
  EXPECT_EQ(answered.size(), entries.size());
  // Comparing the sets catches both directions: a file the checkup wrote but no request reached,
  // and an answer from outside the written files.
  EXPECT_EQ(answered, written);

  // Requests it cannot answer: the code comes back and in the notice.
  const std::int32_t first = *media.begin();
  struct Case {
    const char* what;
    std::uint32_t tag;
    std::vector<std::uint32_t> data;
    std::int32_t code;
  };
  // The codes separate two kinds of refusal: -1007 for a request of the wrong form (tag or quality
  // value), -1004 for a well-formed one whose media has no such file.
  const Case cases[] = {
      {"wrong tag", 7201, {1}, -1007},
      {"value 3", 7123, {3, static_cast<std::uint32_t>(first), 0, 0}, -1007},
      {"media without a file of that kind", 7123, {1, 0x7FFF, 0, 0}, -1004},
  };
  for (const Case& c : cases) {
    CZELVariant param;
    ASSERT_EQ(param.Set(c.tag, static_cast<int>(c.data.size() * 4), 1, c.data.data()), 0) << c.what;
    printhub_test::MaintenanceNotice reply;
    EXPECT_EQ(Maintenance(40, &param, &reply), c.code) << c.what;
    EXPECT_EQ(reply.result, c.code) << c.what;
  }
  // The parser always hands over the whole record; one too short for the
  // fields read (a request made in the server) is refused before they are
  // read, as a request without data.
  CMaintenanceFacade facade;
  // Four bytes, where the full record sent above has sixteen.
  const std::uint32_t half = 1;
  CZELVariant short_record;
  ASSERT_EQ(short_record.Set(7123, sizeof half, 1, &half), 0);
  // Built by hand to get round the parser. It is declared after the record and the facade whose
  // addresses it is given, so it is destroyed before them.
  CMaintenanceBody body;
  ASSERT_EQ(body.Init(unit, 40, &short_record, &CNotifyStatus::get(), &facade), 0);
  // Starts as true so that the false expected below can only have been written by DoMaintenance.
  bool wait = true;
  EXPECT_EQ(body.DoMaintenance(&wait), -1008);
  EXPECT_FALSE(wait);
  // A successful request is answered with tag 7116, so the original tag shows that no reply was
  // put in its place.
  EXPECT_EQ(body.GetRequest()->GetTag(), 7123u);  // untouched
  // Still in the checkup: the client ends it.
  ASSERT_EQ(ZEL_PS_TerminateCheckup(kPrinter, &requester_), 0);
}

// Order 100 either starts a printer operation or answers at once, depending on the AID mode and
// the fill-up flag. Each round tells the two apart by the reply, the time taken and the settings
// changed in the emulator.
TEST_F(CheckupFollowUp, AutomaticNozzleCheckFollowsTheAidModeAndTheFillUp) {
  ASSERT_NO_FATAL_FAILURE(CheckupWithoutTerminate());
  CPrinterUnitCtrl* unit = Unit();
  ASSERT_NE(unit, nullptr);
  CStatusMonitor* monitor = unit->GetStatusMonitor();
  ASSERT_NE(monitor, nullptr);
  ASSERT_EQ(unit->GetPrinterSettingsFile()->GetAIDMode(), 1);  // the emulator's default
  // Long enough for the status thread to see the printer busy: six polls.
  const auto operation = std::chrono::milliseconds(6 * printhub_test::kQuickPollMs);
  ASSERT_TRUE(Emulator().Update([&](qm_emu::ControlSettings& s) {
    s.operation_ms = static_cast<std::uint32_t>(operation.count());
  }));

  struct Case {
    const char* what;
    std::int32_t mode;
    bool after_fill_up;
    bool runs;            // the printer runs an operation
    std::string operation;  // the nozzle-check command's parameter
  };
  // The last row repeats mode 1, which runs an operation in the second row, so only the fill-up
  // flag can account for the difference. The two rows that run need different parameters: a
  // command that stored the same value again would not show up as a change.
  const Case cases[] = {
      {"AID off", 0, false, false, ""},
      {"nozzle check", 1, false, true, "00"},
      {"automatic cleaning", 2, false, true, "01"},
      {"after the initial fill-up", 1, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(unit->GetPrinterSettingsFile()->SetAIDMode(c.mode), 0);
    // Set in every round because the order clears it, which is checked below for all rows,
    // including those where it was already false.
    monitor->SetAfterInitFillup(c.after_fill_up);
    // Commands sent to the printer are detected by comparing its settings before and after the
    // order.
    const std::map<std::string, std::string> before = EmulatorSettings();
    const std::int32_t echo = 0x5A;
    CZELVariant param;
    ASSERT_EQ(param.Set(7201, sizeof echo, 1, &echo), 0);
    printhub_test::MaintenanceNotice reply;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Maintenance(100, &param, &reply), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reply.result, 0);
    EXPECT_FALSE(monitor->IsAfterInitFillup());
    std::map<std::string, std::string> changed;
    for (const auto& [key, value] : EmulatorSettings()) {
      auto it = before.find(key);
      // A setting counts as changed if it is new or has another value.
      if (it == before.end() || it->second != value) changed[key] = value;
    }
    if (c.runs) {
      // Ended once the printer was idle again, with an empty reply; the
      // first poll only arms the wait.
      EXPECT_EQ(reply.info_tag, 0u);
      EXPECT_TRUE(reply.info.empty());
      // An order that ended without waiting for the printer would come back sooner than the
      // operation lasts.
      EXPECT_GE(took, operation);
      EXPECT_EQ(Inner(), 0);
      // Exactly one setting may change: the nozzle-check command and nothing besides it.
      ASSERT_EQ(changed.size(), 1u);
      EXPECT_EQ(changed.begin()->second, c.operation);
    } else {
      // At once, the request echoed, nothing sent to the printer.
      EXPECT_EQ(reply.info_tag, 7201u);
      ASSERT_EQ(reply.info.size(), 4u);
      std::int32_t back = 0;
      std::memcpy(&back, reply.info.data(), 4);
      EXPECT_EQ(back, echo);
      EXPECT_TRUE(changed.empty());
      EXPECT_EQ(Inner(), 0);
    }
  }
  ASSERT_EQ(ZEL_PS_TerminateCheckup(kPrinter, &requester_), 0);
}

// Order 100 sets the last notification time back to 0 unless the low byte of ink_info2 has a bit
// set.
TEST_F(CheckupFollowUp, TheNoticeTimeIsResetOnlyWithoutAnAidWarning) {
  ASSERT_NO_FATAL_FAILURE(CheckupWithoutTerminate());
  CPrinterUnitCtrl* unit = Unit();
  ASSERT_NE(unit, nullptr);
  CNotificationFrequencyControl* frequency = unit->GetNotificationFrequencyControl();
  ASSERT_NE(frequency, nullptr);
  ASSERT_EQ(unit->GetPrinterSettingsFile()->SetAIDMode(0), 0);  // answered at once
  struct Case {
    const char* what;
    std::uint16_t ink_info2;  // low byte: the warning flags
    bool reset;
  };
  // Only the low byte counts: 0x0004 & 0xFF is 4 and keeps the time, 0x0100 & 0xFF is 0 and resets
  // it just as 0x0000 does.
  for (const Case& c : {Case{"a warning flag", 0x0004, false}, Case{"only high flags", 0x0100, true},
                        Case{"no flag", 0x0000, true}}) {
    qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Inspect([&](qm_emu::PrinterModel& m) {
      m.State().ink_info2 = c.ink_info2;
      m.Set("test ink information(2)", std::to_string(c.ink_info2));  // marks the state for saving
    });
    // Stored afresh in every round, since a round that resets leaves 0 behind.
    ASSERT_EQ(frequency->SetNotificationTimeNow(), 0);
    const std::int64_t stored = frequency->GetLastNotificationTime();
    // If the stored time were 0, a kept time and a reset one would look the same.
    ASSERT_NE(stored, 0);
    printhub_test::MaintenanceNotice reply;
    ASSERT_EQ(Maintenance(100, nullptr, &reply), 0) << c.what;
    EXPECT_EQ(reply.result, 0) << c.what;
    EXPECT_EQ(frequency->GetLastNotificationTime(), c.reset ? 0 : stored) << c.what;
  }
}

TEST_F(CheckupFollowUp, ANozzleCheckOnAnIdlePrinterNeverEndsOnTheFirstPoll) {
  ASSERT_NO_FATAL_FAILURE(CheckupWithoutTerminate());
  // The printer shows idle whatever it does: the first poll sees idle.
  ASSERT_TRUE(Emulator().SetStatus(0));
  printhub_test::MaintenanceNotice reply;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Maintenance(100, nullptr, &reply), 0);
  EXPECT_EQ(reply.result, 0);
  // Two full polls on the shortened clock: one that only arms the wait and a second that may end
  // it. Ending on the first would take less.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 2 * CMaintenanceClock::Real(std::chrono::milliseconds(2000)));
  ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
}

TEST_F(CheckupFollowUp, ANozzleCheckEndsWhateverItsLengthAgainstThePoll) {
  ASSERT_NO_FATAL_FAILURE(CheckupWithoutTerminate());
  using std::chrono::milliseconds;
  const milliseconds poll = CMaintenanceClock::Real(milliseconds(2000));
  // Shorter than a poll (it comes and goes between two), one poll, three.
  const milliseconds lengths[] = {milliseconds(50), poll, 3 * poll};
  // The 50 ms round guards against an order that waits for ever for a busy state no poll saw; the
  // longest one guards against ending while the printer is still busy.
  for (const milliseconds length : lengths) {
    SCOPED_TRACE(length.count());
    ASSERT_TRUE(Emulator().Update([&](qm_emu::ControlSettings& s) {
      s.operation_ms = static_cast<std::uint32_t>(length.count());
    }));
    // Sent as twelve elements of four bytes, 48 bytes in all, and the reply must have the same
    // size.
    std::int32_t results[12] = {};
    CZELVariant param;
    ASSERT_EQ(param.Set(7112, sizeof results[0], 12, results), 0);
    printhub_test::MaintenanceNotice reply;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Maintenance(ZELMaintenanceID_CheckNozzle, &param, &reply), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, length);
    EXPECT_EQ(reply.result, 0);
    // The printer's results come with the notice.
    EXPECT_EQ(reply.info_tag, 7112u);
    EXPECT_EQ(reply.info.size(), sizeof results);
    EXPECT_EQ(Inner(), 0);
  }
  // Without this the emulator would keep the three-poll operations of the last round.
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = 50; }));
}

TEST_F(CheckupFollowUp, PrinterDataFileAndDebugLog) {
  ASSERT_NO_FATAL_FAILURE(CheckupWithoutTerminate());

  // The working record file under a UUID name, then the notice naming it.
  std::vector<std::uint8_t> request = UniversalRecord(1060);
  std::int32_t kind = 1;
  std::memcpy(request.data() + 32, &kind, 4);
  ASSERT_EQ(Universal(kDataFile, 10000, request), 0);
  SentRequest notice = UniversalNotice(kDataFile);
  ASSERT_EQ(notice.payload.size(), 1060u);
  EXPECT_TRUE(std::equal(request.begin(), request.begin() + 36, notice.payload.begin()));
  const std::u16string name = TextAt(notice.payload, 36, 512);
  // The length of a UUID in text form, without an extension.
  EXPECT_EQ(name.size(), 36u);
  std::vector<SentRequest> files = Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].destination, name);
  EXPECT_EQ(fs::path(zel::ToUtf8(files[0].source)), fs::path(zel::ToUtf8(Unit()->GetWorkingRecordFile(1))));
  std::string content;
  // The file is read again after it was sent, so the comparison with the payload relies on the
  // server not writing to it in between.
  ASSERT_TRUE(zel::ReadWholeFile(fs::path(zel::ToUtf8(files[0].source)), &content));
  EXPECT_FALSE(content.empty());
  EXPECT_EQ(std::string(files[0].payload.begin(), files[0].payload.end()), content);
  // Another kind: refused, nothing sent.
  kind = 2;
  std::memcpy(request.data() + 32, &kind, 4);
  // Cleared before the refused order, not after it. The check for exactly one file after the debug
  // log therefore also covers this order: a file sent here would make it two.
  Recorder::ClearSent();
  EXPECT_EQ(Universal(kDataFile, 10000, request), -1004);

  // The debug log: a ZIP of the folders there are, none left behind.
  // A process whose arguments carry a secret runs meanwhile.
  const std::string secret = "zel-secret-" + std::to_string(getpid());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A process group of its own lets the parent's kill(-child) reach the shell and the sleep it
    // started together.
    setpgid(0, 0);
    // After -c and its script, the next argument is merely the shell's $0: it shows in the
    // argument list without affecting the script. The trailing exit 0 keeps the shell from
    // replacing itself with sleep, so the process is still named sh.
    execlp("sh", "sh", "-c", "sleep 60; exit 0", secret.c_str(), static_cast<char*>(nullptr));
    // Reached only if exec failed. _exit leaves without running the exit handlers copied from the
    // test process.
    _exit(127);
  }
  // Until exec has happened the child still carries the test program's name, and the task list
  // would show no sh. The wait is at most about 100 times 20 ms, or two seconds.
  for (int i = 0; i < 100; ++i) {
    std::string comm;
    if (zel::ReadWholeFile(fs::path("/proc") / std::to_string(child) / "comm", &comm) && comm == "sh\n") break;
    usleep(20000);
  }
  fs::path temporary = printhub_test::DataFolder(25);
  const std::int32_t asked = Universal(kDebugLog, 10002, UniversalRecord(2080));
  // The group first, then the child alone in case it never got its own group. This comes before
  // the assertion on the order's result, because a failing assertion returns and would leave the
  // child running and unreaped.
  kill(-child, SIGKILL);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_EQ(asked, 0);
  notice = UniversalNotice(kDebugLog);
  ASSERT_EQ(notice.payload.size(), 2080u);
  const std::u16string zip_name = TextAt(notice.payload, 32, 1024);
  // 36 characters of UUID and the four of ".zip".
  EXPECT_EQ(zel::ToUtf8(zip_name).size(), 40u);
  EXPECT_EQ(zel::ToUtf8(zip_name).substr(36), ".zip");
  files = Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].destination, zip_name);
  const fs::path received = root_.path() / "received.zip";
  {
    // The inner block closes the stream, so the archive is completely written before Extract opens
    // it.
    std::ofstream out(received, std::ios::binary);
    out.write(reinterpret_cast<const char*>(files[0].payload.data()),
              static_cast<std::streamsize>(files[0].payload.size()));
  }
  const fs::path unpacked = root_.path() / "unpacked";
  ASSERT_EQ(CZELDataArchiver().Extract(zel::ToUtf16(received.string()), zel::ToUtf16(unpacked.string())), 0);
  for (int data_id : {4, 2, 32, 0, 5}) {
    const fs::path folder = printhub_test::DataFolder(data_id);
    if (!fs::is_directory(folder)) continue;
    EXPECT_TRUE(fs::is_directory(unpacked / folder.filename())) << data_id << " " << folder;
  }
  // The loop skips folders that do not exist and would pass with none at all; this one has to be
  // in the archive.
  EXPECT_TRUE(fs::is_directory(unpacked / printhub_test::DataFolder(4).filename()));
  // The task list names the process, never its arguments.
  bool task_list = false;
  for (const auto& e : fs::recursive_directory_iterator(unpacked)) {
    if (!e.is_regular_file()) continue;
    std::string text;
    ASSERT_TRUE(zel::ReadWholeFile(e.path(), &text));
    EXPECT_EQ(text.find(secret), std::string::npos) << e.path();
    // The task list is recognised by its column heading, not by a file name.
    if (text.find("Image Name") != std::string::npos) {
      task_list = true;
      // The leading line break ties the match to the start of a line, so a name that merely ends
      // in sh, such as bash, does not count.
      EXPECT_NE(text.find("\nsh "), std::string::npos) << e.path();
    }
  }
  EXPECT_TRUE(task_list);
  // With an error code a missing folder gives an empty iteration instead of an exception.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(temporary, ec)) EXPECT_NE(e.path().extension(), ".zip") << e.path();

  ASSERT_EQ(ZEL_PS_TerminateCheckup(kPrinter, &requester_), 0);
}

// Checks both the refusals and the UDP variants by sending an ordinary static-information order
// afterwards and requiring that its notice is the only thing recorded.
TEST_F(CheckupFollowUp, OrdersThatFailOrCameByUdpSendNothing) {
  ASSERT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), 0);  // starts the core
  Recorder::RegisterTerminal(requester_.nClientIP);
  struct Case {
    const char* what;
    std::uint32_t id, tag;
    std::size_t size;
    int element_size, count;
    std::int32_t code;
  };
  // The short sizes sit just under the limit where it matters: 191 for 192 and 2079 for 2080. The
  // row with short elements has a full 192-byte buffer but sends 96 bytes of it, so the size that
  // counts is that of the data sent.
  const Case cases[] = {
      {"static information, another tag", kStaticInfo, 10000, 192, -1, 1, -1007},
      {"static information, short", kStaticInfo, 10021, 191, -1, 1, -1004},
      {"static information, in short elements", kStaticInfo, 10021, 192, 96, 1, -1004},
      {"data file, short", kDataFile, 10000, 40, -1, 1, -1004},
      {"data file, another tag", kDataFile, 10021, 1060, -1, 1, -1007},
      {"debug log, short", kDebugLog, 10002, 2079, -1, 1, -1004},
      {"debug log, another tag", kDebugLog, 10000, 2080, -1, 1, -1007},
  };
  for (const Case& c : cases) {
    Recorder::ClearSent();
    EXPECT_EQ(Universal(c.id, c.tag, UniversalRecord(c.size), c.element_size, c.count), c.code) << c.what;
  }
  // A later order is still answered: the failed ones left the queue.
  ASSERT_EQ(Universal(kStaticInfo, 10021, UniversalRecord(192)), 0);
  UniversalNotice(kStaticInfo);
  std::vector<SentRequest> sent = Recorder::Sent();
  // The recorder was last cleared before the final refused order, so a single entry also means
  // that order sent nothing.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].command, static_cast<std::int32_t>(kStaticInfo));

  // By UDP: runs, sends neither file nor notice, leaves no archive.
  Recorder::ClearSent();
  ASSERT_EQ(Universal(kByUdp | kDebugLog, 10002, UniversalRecord(2080)), 0);
  std::vector<std::uint8_t> request = UniversalRecord(1060);
  const std::int32_t kind = 1;
  std::memcpy(request.data() + 32, &kind, 4);
  ASSERT_EQ(Universal(kByUdp | kDataFile, 10000, request), 0);
  ASSERT_EQ(Universal(kByUdp | kStaticInfo, 10021, UniversalRecord(192)), 0);
  // The same order without the UDP bit, sent last as a marker: its notice is what the test can
  // wait for, since the three before it give none.
  ASSERT_EQ(Universal(kStaticInfo, 10021, UniversalRecord(192)), 0);
  UniversalNotice(kStaticInfo);  // after the UDP orders ended
  sent = Recorder::Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].command, static_cast<std::int32_t>(kStaticInfo));
  const fs::path temporary = printhub_test::DataFolder(25);
  // Polled for up to ten seconds, because the archive may be removed a little later than the
  // marker's notice arrives.
  EXPECT_TRUE(printhub_test::WaitUntil(
      [&] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(temporary, ec))
          if (e.path().extension() == ".zip") return false;
        return true;
      },
      std::chrono::seconds(10)));
}

}  // namespace
