#include "mechdriver/tests/fa_fixture.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "mechdriver/command_table.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/prt_ctrl_cmd_def_mgr.h"
#include "mechdriver/tests/channel_fixture.h"
#include "platform/bidi_port.h"

namespace fatest {

namespace {

const std::string kEscAt("\x1B\x40", 2);
const std::string kRemoteOn("\x1B\x28\x52\x08\x00\x00REMOTE1", 13);
const std::string kRemoteOff("\x1B\x00\x00\x00", 4);

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
bool EndsWith(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// The command inside the remote-mode wrapping of a printer-language send or
// a remote send-through.
std::string Unwrap(const std::string& frame, Wrapping& wrapping) {
  const std::string head = kRemoteOff + kEscAt;
  const std::string tail = kEscAt + kEscAt + kEscAt + kRemoteOn;
  wrapping = Wrapping::kLanguage;
  if (frame.size() >= head.size() + tail.size() && StartsWith(frame, head) && EndsWith(frame, tail))
    return frame.substr(head.size(), frame.size() - head.size() - tail.size());
  const std::string through = kEscAt + kEscAt + kRemoteOn;
  wrapping = Wrapping::kRemote;
  if (frame.size() >= through.size() + kRemoteOff.size() && StartsWith(frame, through) && EndsWith(frame, kRemoteOff))
    return frame.substr(through.size(), frame.size() - through.size() - kRemoteOff.size());
  wrapping = Wrapping::kNone;
  return frame;
}

std::unique_ptr<IPrtCtrlCmdIF> Parsed(const Received& r) {
  std::unique_ptr<IPrtCtrlCmdIF> command;
  if (!GetPrtCtrlCmdDefMgr()->CreateCommand(r.id, &command) || !command) return nullptr;
  command->Parse(nullptr, CZELByte(r.bytes.data(), static_cast<std::uint32_t>(r.bytes.size())));
  return command;
}

std::string HexWord(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
  return text;
}

}  // namespace

std::string Received::ParamBytes(const std::u16string& key) const {
  std::unique_ptr<IPrtCtrlCmdIF> command = Parsed(*this);
  CZELByte bytes;
  if (!command || !GetBytesParam(command.get(), key, bytes, nullptr) || !bytes.HasData()) return {};
  return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetLength());
}

std::int64_t Received::Param(const std::u16string& key) const {
  const std::string bytes = ParamBytes(key);
  if (bytes.empty() || bytes.size() > 4) return -1;
  std::int64_t value = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) value |= static_cast<std::int64_t>(static_cast<std::uint8_t>(bytes[i])) << (8 * i);
  return value;
}

std::string PsReply(const std::string& body) { return "@BDC PS\r\n" + body + ";\x0C"; }

std::string StatusReply(std::uint8_t status, const std::vector<std::uint8_t>& errors) {
  std::string fields = mctest::StatusFields(status);
  if (!errors.empty()) {
    fields += '\x02';
    fields += static_cast<char>(errors.size());
    for (std::uint8_t e : errors) fields += static_cast<char>(e);
  }
  return mctest::InformationReply(1, fields);
}

std::string Hex(const std::uint8_t* data, std::size_t size) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 15];
  }
  return text;
}

FaPrinterModel::FaPrinterModel() : nvram(kNvramSize, 0), head_temperatures(12, '\0'), panel(16, '\xFF') {}

std::vector<Received> FaPrinterModel::Log() {
  std::lock_guard lock(mutex);
  return log_;
}

void FaPrinterModel::ClearLog() {
  std::lock_guard lock(mutex);
  log_.clear();
}

std::vector<Received> FaPrinterModel::Of(std::int32_t id) {
  std::vector<Received> out;
  for (Received& r : Log())
    if (r.id == id) out.push_back(std::move(r));
  return out;
}

std::uint32_t FaPrinterModel::Value(std::uint16_t address, int size) {
  std::lock_guard lock(mutex);
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(nvram[address + i]) << (8 * i);
  return value;
}

void FaPrinterModel::SetValue(std::uint16_t address, int size, std::uint32_t value) {
  std::lock_guard lock(mutex);
  for (int i = 0; i < size; ++i) nvram[address + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::optional<std::string> FaPrinterModel::Respond(const std::string& frame) {
  if (frame == kBarrier) return frame;
  Received r;
  r.bytes = Unwrap(frame, r.wrapping);
  std::int32_t id = 0;
  if (GetPrtCtrlCmdDefMgr()->IdentifyCommand(CZELByte(r.bytes.data(), static_cast<std::uint32_t>(r.bytes.size())), &id))
    r.id = id;
  std::lock_guard lock(mutex);
  if (r.id != 0x2000a) log_.push_back(r);
  if (on_command) on_command(r);
  if (auto it = overrides.find(r.id); it != overrides.end()) return it->second;
  return Answer(r);
}

std::optional<std::string> FaPrinterModel::Answer(const Received& r) {
  const auto byte = [&](const char16_t* key) { return static_cast<std::uint32_t>(std::max<std::int64_t>(r.Param(key), 0)); };
  switch (r.id) {
    case 0x2000a: {  // status
      if (busy_left > 0) {
        --busy_left;
        return StatusReply(11);
      }
      return StatusReply(status, errors);
    }
    case 0x40006: {  // "FA 5BH": read
      const std::uint32_t address = byte(u"addr");
      const std::uint32_t count = byte(u"cnt");
      if (address + count > nvram.size()) return PsReply("||:[:NA");
      std::vector<std::uint8_t> bytes(nvram.begin() + address, nvram.begin() + address + count);
      for (std::uint32_t i = 0; i < count; ++i)
        if (unstable.count(static_cast<std::uint16_t>(address + i))) bytes[i] ^= 0x5A;
      return PsReply("EE:" + HexWord(address) + Hex(bytes.data(), bytes.size()));
    }
    case 0x30002: {  // "FA 7C 07": write; the data follows the 13 bytes of header, size, guard, m1, m2
      const std::uint32_t address = byte(u"m1");
      const std::uint32_t count = byte(u"m2");
      if (r.bytes.size() >= 13 + count && address + count <= nvram.size())
        std::memcpy(nvram.data() + address, r.bytes.data() + 13, count);
      return std::nullopt;
    }
    case 0x40008:  // "FA 63H"
      nvram[0x1900] = sensors[byte(u"m1") % sensors.size()];
      return PsReply("||:63:OK");
    case 0x40009:  // "FA 64H"
      nvram[0x2400] = sensors2[byte(u"m1") % sensors2.size()];
      return PsReply("||:64:OK");
    case 0x30018:  // "FA 7E F2"
    case 0x3000f: {  // "FA 7D F2"
      const std::uint32_t count = (r.id == 0x30018 ? encoders : encoders2)[byte(u"m1") % 16];
      const std::uint16_t at = r.id == 0x30018 ? 0x1904 : 0x2404;
      for (int i = 0; i < 4; ++i) nvram[at + i] = static_cast<std::uint8_t>(count >> (8 * i));
      return std::nullopt;
    }
    case 0x30005: case 0x30003: case 0x30004: case 0x30007: case 0x30006: case 0x30009:
    case 0x3000b: case 0x30016: case 0x30014: case 0x30011: case 0x30021: case 0x30019:
      busy_left = busy_polls;  // a motor run or check
      return std::nullopt;
    case 0x4000b:  // "FA 6AH"
      return PsReply("DU:" + heater_byte);
    case 0x4000e:  // "FA 6BH"
      return PsReply("HT:" + head_temperatures);
    case 0x4000d:  // "FA 69H"
      return PsReply("SS:\x01" + sensor_info);
    case 0x4000a:  // "FA 65H"
      return PsReply("||:65:OK");
    case 0x4000c:  // "FA 68H"
      return PsReply("||:68:OK");
    case 0x3001e:  // "FA 7C 42"
      return PsReply("HI:" + head_data);
    case 0x3001c:  // "FA 7C 51"
      return PsReply("51:" + std::string("\x10\x20", 2) + std::string("\x60\x00", 2) + pf_data);
    case 0x30026:  // "FA 7C 30"
      return PsReply("PN:" + panel);
    case 0x30027: {  // "FA 7C 31"
      const std::uint32_t led = byte(u"m1");
      if (led >= 1 && led <= 8) {
        char code[3];
        std::snprintf(code, sizeof code, "%02X", byte(u"m2") & 0xFF);
        panel.replace(2 * (led - 1), 2, code);
      }
      return std::nullopt;
    }
    case 0x10012:  // "LB 00H 08H"
      return std::string("lb:\x00\x08:OK;\x0C", 10);
    default:
      return std::nullopt;
  }
}

ScriptClock::Clock::time_point ScriptClock::Now() {
  std::lock_guard lock(mutex_);
  return now_;
}

void ScriptClock::Sleep(std::chrono::milliseconds duration) {
  std::chrono::milliseconds now;
  {
    std::lock_guard lock(mutex_);
    now_ += duration;
    now = std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_);
  }
  if (on_sleep) on_sleep(now);
}

std::chrono::milliseconds ScriptClock::Slept() {
  std::lock_guard lock(mutex_);
  return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_);
}

namespace {

namespace bp = zel::bidi_port;

constexpr int kPollMs = 50;

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, kPollMs) > 0;
}

}  // namespace

SequentialPrinter::SequentialPrinter(const zel::test::StandInPrinter& queue, Responder responder)
    : responder_(std::move(responder)),
      command_listener_(bp::Listen(queue.bidi_socket.string(), 16)),
      job_listener_(bp::Listen(queue.job_socket.string(), 16)) {
  if (command_listener_ < 0 || job_listener_ < 0) throw std::runtime_error("printer cannot listen");
  commands_ = std::thread([this] { ServeCommands(); });
  jobs_thread_ = std::thread([this] { ReceiveJobs(); });
}

SequentialPrinter::~SequentialPrinter() {
  stop_ = true;
  commands_.join();
  jobs_thread_.join();
  ::close(command_listener_);
  ::close(job_listener_);
}

std::optional<std::string> SequentialPrinter::NextJob(int timeout_ms) {
  std::unique_lock lock(mutex_);
  if (!job_arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !jobs_.empty(); }))
    return std::nullopt;
  std::string job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

void SequentialPrinter::ServeCommands() {
  while (!stop_) {
    if (!Readable(command_listener_)) continue;
    const int fd = ::accept4(command_listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    bp::FrameReader reader;
    std::vector<std::uint8_t> frame;
    while (!stop_) {
      const bp::Status s = bp::ReadFrame(fd, &reader, &frame, bp::DeadlineIn(kPollMs));
      if (s == bp::Status::kTimeout) continue;
      if (s != bp::Status::kOk) break;
      const std::optional<std::string> reply = responder_(std::string(frame.begin(), frame.end()));
      if (reply) bp::WriteFrame(fd, reply->data(), static_cast<std::uint32_t>(reply->size()), bp::DeadlineIn(5000));
    }
    ::close(fd);
  }
}

void SequentialPrinter::ReceiveJobs() {
  while (!stop_) {
    if (!Readable(job_listener_)) continue;
    const int fd = ::accept4(job_listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string bytes;
    char buffer[65536];
    while (!stop_) {
      if (!Readable(fd)) continue;
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (on_job) on_job(bytes);
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(bytes));
    job_arrived_.notify_all();
  }
}

void FaFixture::SetUp() {
  mctest::PreloadChannelLibrary();
  ASSERT_EQ(LoadCommandTable(), 0);
  queue_ = zel::test::CreatePrinterQueue(mctest::kPrinter);
  printer_ = std::make_unique<SequentialPrinter>(queue_, [this](const std::string& c) { return model_.Respond(c); });
  ASSERT_EQ(print_queue_.Initialize(0), 0);
  ASSERT_EQ(bidi_.Initialize(mctest::kPrinter.c_str(), 0), 0);
  ASSERT_EQ(fa_.Initialize(mctest::kPrinter, &bidi_, &print_queue_), 0);
  fa_.SetWaitClock(&clock_);
}

void FaFixture::TearDown() {
  bidi_.Terminate();
  print_queue_.Terminate();
  printer_.reset();
}

std::vector<Received> FaFixture::Sent() {
  // The printer serves connections in order: once the barrier is answered,
  // every command sent before it has been taken.
  CZELByte reply;
  EXPECT_EQ(fa_.SendCommand(kChannelPacket, CZELByte(kBarrier, sizeof kBarrier - 1), reply, 5000, 1), 0);
  return model_.Log();
}

std::vector<Received> FaFixture::SentOf(std::int32_t id) {
  std::vector<Received> out;
  for (Received& r : Sent())
    if (r.id == id) out.push_back(std::move(r));
  return out;
}

std::vector<std::int32_t> FaFixture::SentIds() {
  std::vector<std::int32_t> ids;
  for (const Received& r : Sent()) ids.push_back(r.id);
  return ids;
}

CZELVariant Int(std::int32_t value) { return Record(ZELTag_MCRequest_ZEL_INT, value); }

CZELVariant WideText(const std::u16string& text) {
  CZELVariant v;
  v.Set(ZELTag_MCRequest_ZEL_STRING, static_cast<int>((text.size() + 1) * sizeof(char16_t)), 1, text.c_str());
  return v;
}

std::string OutText(const CZELVariant& v) {
  if (!v.GetData() || v.GetTag() != ZELTag_MCRequest_ZEL_STRING) return {};
  const auto* p = static_cast<const char*>(v.GetData());
  return std::string(p, strnlen(p, static_cast<std::size_t>(v.GetDataSize()) * v.GetDataCount()));
}

}  // namespace fatest
