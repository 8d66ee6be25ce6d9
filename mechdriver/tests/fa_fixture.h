#pragma once
// A printer model that understands the factory commands (NVRAM reads and
// writes, sensor and encoder checks, motor runs, head, heater and panel
// queries) behind a test printer on a stand-in queue, and the factory
// request family bound to it through the channel library, on a clock the
// test drives.
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/variant.h"
#include "mechdriver/machine_fa.h"
#include "mechdriver/printer_bidi.h"
#include "mechdriver/printer_queue.h"
#include "mechdriver/wait_clock.h"
#include "testsupport/printer_queue.h"
#include "testsupport/temp_root.h"

namespace fatest {

// One command as the printer understood it.
enum class Wrapping {
  kNone,      // sent as it stands (packet commands, printer-language send-through)
  kLanguage,  // remote mode off, ESC @, the command, three ESC @, remote mode on
  kRemote,    // two ESC @, remote mode on, the command, remote mode off
};

struct Received {
  std::int32_t id = 0;  // command table id; 0 when not recognised
  std::string bytes;    // the command without the remote-mode wrapping
  Wrapping wrapping = Wrapping::kNone;
  // A parameter's bytes as a little-endian value; -1 when it has none.
  std::int64_t Param(const std::u16string& key) const;
  std::string ParamBytes(const std::u16string& key) const;
};

// A frame the model answers with itself and does not log.
inline constexpr char kBarrier[] = "BARRIER";

class FaPrinterModel {
 public:
  FaPrinterModel();

  // The test printer's answer to one command frame.
  std::optional<std::string> Respond(const std::string& frame);

  std::mutex mutex;  // guards everything below
  std::vector<std::uint8_t> nvram;
  std::uint8_t status = 0;
  std::vector<std::uint8_t> errors;  // error codes the status reports
  // Status polls a motor run keeps the printer in status 11.
  int busy_polls = 2;
  int busy_left = 0;
  std::array<std::uint8_t, 64> sensors{};    // by the printer's sensor number, FA 63H
  std::array<std::uint8_t, 16> sensors2{};   // FA 64H
  std::array<std::uint32_t, 16> encoders{};  // FA 7E F2, by m1
  std::array<std::uint32_t, 16> encoders2{};  // FA 7D F2
  std::string heater_byte = "\x19";
  std::string head_temperatures;  // the 12 bytes of "HT:"
  std::string sensor_info = "ABCDEFGH";
  std::string head_data;          // "HI:"
  std::string pf_data;            // "51:" data text
  std::string panel;              // the 16 bytes of "PN:"
  // Addresses whose byte reads back differently from what was written.
  std::set<std::uint16_t> unstable;
  // Replies by command id in place of the model's own.
  std::map<std::int32_t, std::optional<std::string>> overrides;
  // Called with each recognised command, under the lock.
  std::function<void(const Received&)> on_command;

  std::vector<Received> Log();
  void ClearLog();
  // The commands of one id, in order.
  std::vector<Received> Of(std::int32_t id);
  std::uint32_t Value(std::uint16_t address, int size);
  void SetValue(std::uint16_t address, int size, std::uint32_t value);

 private:
  std::optional<std::string> Answer(const Received& command);
  std::vector<Received> log_;
};

// Frames of the printer's replies.
std::string PsReply(const std::string& body);
std::string StatusReply(std::uint8_t status, const std::vector<std::uint8_t>& errors = {});
std::string Hex(const std::uint8_t* data, std::size_t size);

// A clock that moves only when slept on; each sleep may run a hook.
class ScriptClock : public IWaitClock {
 public:
  Clock::time_point Now() override;
  void Sleep(std::chrono::milliseconds duration) override;

  std::chrono::milliseconds Slept();
  std::function<void(std::chrono::milliseconds now)> on_sleep;

 private:
  std::mutex mutex_;
  Clock::time_point start_{};
  Clock::time_point now_{};
};

// A printer on a stand-in queue's port that serves one command connection
// after the other, in the order they were opened, as a printer takes
// commands through its one port: a command sent without waiting for its
// reply is done before the next connection's first command.
class SequentialPrinter {
 public:
  using Responder = std::function<std::optional<std::string>(const std::string& frame)>;

  SequentialPrinter(const zel::test::StandInPrinter& queue, Responder responder);
  ~SequentialPrinter();
  SequentialPrinter(const SequentialPrinter&) = delete;
  SequentialPrinter& operator=(const SequentialPrinter&) = delete;

  // The next whole print job, or nullopt when none ends in time.
  std::optional<std::string> NextJob(int timeout_ms);
  // Called with each whole job as it arrives (set before jobs come).
  std::function<void(const std::string& job)> on_job;

 private:
  void ServeCommands();
  void ReceiveJobs();

  Responder responder_;
  int command_listener_ = -1;
  int job_listener_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable job_arrived_;
  std::deque<std::string> jobs_;
  std::thread commands_;
  std::thread jobs_thread_;
};

class FaFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  int Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) { return fa_.Request(code, in, out); }
  // Commands beside the status queries, in order, once the printer has
  // taken every command sent so far.
  std::vector<Received> Sent();
  std::vector<std::int32_t> SentIds();
  std::vector<Received> SentOf(std::int32_t id);

  zel::test::TempRoot root_;
  zel::test::StandInPrinter queue_;
  FaPrinterModel model_;
  std::unique_ptr<SequentialPrinter> printer_;
  CPrinterBidi bidi_;
  CPrinterQueue print_queue_;
  CMachineFA fa_;
  ScriptClock clock_;
};

// Variants.
template <typename T>
CZELVariant Record(std::uint32_t tag, const T& record) {
  CZELVariant v;
  v.Set(tag, sizeof record, 1, &record);
  return v;
}
CZELVariant Int(std::int32_t value);
CZELVariant WideText(const std::u16string& text);
template <typename T>
T OutRecord(const CZELVariant& v) {
  T record{};
  if (v.GetData()) std::memcpy(&record, v.GetData(), std::min<std::size_t>(sizeof record, static_cast<std::size_t>(v.GetDataSize()) * v.GetDataCount()));
  return record;
}
std::string OutText(const CZELVariant& v);

}  // namespace fatest
