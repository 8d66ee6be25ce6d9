// The negotiator against a recording machine-control object: the request
// code, tag, element size and record bytes of every operation, the reply
// checks, the polling loops on the manual clock and the error record.
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "mechdriver/mc_fa_records.h"
#include "platform/text.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/ui_clock.h"
#include "testsupport/staged_root.h"
#include "tools/servicetools/error/bu_error.h"
#include "tools/servicetools/negotiator/mc_negotiator.h"
#include "tools/servicetools/tests/clock_driver.h"
#include "tools/servicetools/tests/recording_mc.h"

namespace {

using namespace servicetools_test;

class TestNegotiator : public CMCNegotiator {
 public:
  void BindFakes() { BindEntryPoints(&FakeDriver::Create, &FakeDriver::Delete); }
};

class Negotiator : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeDriver::Next() = &mc_;
    FakeDriver::CreateResult() = 0;
    FakeDriver::Deleted().clear();
    ClearErrors();
    negotiator_ = std::make_unique<TestNegotiator>();
    negotiator_->BindFakes();
    handle_ = negotiator_->CreateHandle(u"Print Monitor for QM-8200");
    ASSERT_EQ(handle_, &mc_);
  }
  static void ClearErrors() {
    CBUError& e = CBUError::Instance();
    e.TakeFirstError();
    e.TakeLastError();
    e.TakeErrorData();
    e.TakeErrorString();
  }

  zel::test::StagedRoot root_;
  RecordingMC mc_;
  std::unique_ptr<TestNegotiator> negotiator_;
  IMachineCtrlIF* handle_ = nullptr;
};

std::vector<std::uint8_t> PathRecord(const std::u16string& path) {
  std::vector<std::uint8_t> b(2048, 0);
  std::memcpy(b.data(), path.data(), path.size() * 2);
  return b;
}

std::vector<std::uint8_t> LedRecord(std::int32_t source, std::uint16_t index, std::int32_t code, std::int32_t type) {
  std::vector<std::uint8_t> b(16, 0);
  std::memcpy(b.data(), &source, 4);
  std::memcpy(b.data() + 4, &index, 2);
  std::memcpy(b.data() + 8, &code, 4);
  std::memcpy(b.data() + 12, &type, 4);
  return b;
}

std::vector<std::uint8_t> StatusBytes(std::uint8_t code) {
  std::vector<std::uint8_t> b(113, 0);
  b[0] = 1;
  b[1] = code;
  return b;
}

std::vector<std::uint8_t> InfoBytes(const char* serial) {
  std::vector<std::uint8_t> b(23, 0);
  b[0] = 1;
  std::memcpy(b.data() + 1, serial, std::min<std::size_t>(10, std::strlen(serial)));
  return b;
}

std::vector<std::uint8_t> LedReply(std::initializer_list<std::int32_t> codes) {
  std::vector<std::uint8_t> b;
  for (std::int32_t c : codes) {
    const auto rec = Ints({1, 0, c, 0});
    b.insert(b.end(), rec.begin(), rec.end());
  }
  return b;
}

struct OperationCase {
  const char* name;
  std::vector<std::pair<std::uint32_t, ScriptedReply>> replies;
  // Runs the operation; true when its result and outputs are as expected.
  std::function<bool(CMCNegotiator&, IMachineCtrlIF*)> run;
  std::vector<SentRequest> expected;
};

TEST_F(Negotiator, EveryOperationSendsItsCodeTagSizeAndRecord) {
  ClockDriver clock(100);
  const std::u16string firmware = u"/x/Firm/QM8200.fwd", nvram = u"/tmp/nvr1A2B.tmp";
  const std::vector<OperationCase> cases = {
      {"GetPrinterStatus",
       {{0x2000B, Reply(1000004, StatusBytes(0xF0))}},
       [](CMCNegotiator& n, IMachineCtrlIF* h) {
         SZELMCStatusInfo s{};
         return n.GetPrinterStatus(h, &s) && reinterpret_cast<const std::uint8_t*>(&s)[1] == 0xF0;
       },
       {{0x2000B, 0, 0, 0, {}}}},
      {"GetPrinterInfo",
       {{0x2000E, Reply(1000007, InfoBytes("QM82A01234"))}},
       [](CMCNegotiator& n, IMachineCtrlIF* h) {
         SZELMCPrtInfo i{};
         return n.GetPrinterInfo(h, &i) && std::memcmp(i.serial, "QM82A01234", 10) == 0;
       },
       {{0x2000E, 0, 0, 0, {}}}},
      {"GetSerialNumber",
       {{0x2000E, Reply(1000007, InfoBytes("QM82A01234"))}},
       [](CMCNegotiator& n, IMachineCtrlIF* h) {
         std::u16string s;
         return n.GetSerialNumber(h, &s) && s == u"QM82A01234";
       },
       {{0x2000E, 0, 0, 0, {}}}},
      // The version reply has no NUL: only its element is read.
      {"GetFirmwareVersion",
       {{0x20012, Reply(ZELTag_MCRequest_ZEL_STRING, {'A', '1', '1', '5', 'F', 'C', '0', '1'})}},
       [](CMCNegotiator& n, IMachineCtrlIF* h) {
         std::u16string v;
         return n.GetFirmwareVersion(h, &v) && v == u"A115FC01";
       },
       {{0x20012, 0, 0, 0, {}}}},
      {"EmptyPrinterQueue",
       {{0x30008, Reply(1000001, Ints({2}))}, {0x30008, Reply(1000001, Ints({0}))}},
       [](CMCNegotiator& n, IMachineCtrlIF* h) { return n.EmptyPrinterQueue(h); },
       {{0x30008, 0, 0, 0, {}}, {0x3000A, 0, 0, 0, {}}, {0x30008, 0, 0, 0, {}}}},
      {"FillUpInk",
       {},
       [](CMCNegotiator& n, IMachineCtrlIF* h) { return n.FillUpInk(h); },
       {{0x40026, 1000001, 4, 1, Ints({1})}, {0x40034, 1000001, 4, 1, Ints({0})}}},
      {"GetCounter",
       {{0x40013, Reply(1000019, Ints({15, 1234}))}},
       [](CMCNegotiator& n, IMachineCtrlIF* h) {
         std::int32_t v = 0;
         return n.GetCounter(&v, h, 15) && v == 1234;
       },
       {{0x40013, 1000019, 8, 1, Ints({15, 0})}}},
      {"SetCounter",
       {},
       [](CMCNegotiator& n, IMachineCtrlIF* h) { return n.SetCounter(h, 14, 0); },
       {{0x40014, 1000019, 8, 1, Ints({14, 0})}}},
      {"WriteFirmware",
       {},
       [&](CMCNegotiator& n, IMachineCtrlIF* h) { return n.WriteFirmware(h, firmware.c_str()); },
       {{0x4002F, 1000010, 2048, 1, PathRecord(firmware)}}},
      {"WriteNVRAM",
       {},
       [&](CMCNegotiator& n, IMachineCtrlIF* h) { return n.WriteNVRAM(h, nvram.c_str()); },
       {{0x40030, 1000010, 2048, 1, PathRecord(nvram)}}},
      // Media 0 is the printer's code 16, media 16 code 17; codes the file
      // does not know translate to -2.
      {"GetLEDInfo",
       {{0x4003F, Reply(1000039, LedReply({16, 17, 18, 99}), 4)}},
       [](CMCNegotiator& n, IMachineCtrlIF* h) {
         return n.GetLEDInfo(h, 0) == std::vector<std::int32_t>({0, 16, 32, -2});
       },
       {{0x4003F, 1000001, 4, 1, Ints({0})}}},
      {"SetLEDInfo",
       {},
       [](CMCNegotiator& n, IMachineCtrlIF* h) { return n.SetLEDInfo(h, 1, {16, -1}) == 1; },
       {{0x40040, 1000038, 16, 1, LedRecord(1, 0, 17, 1)}, {0x40040, 1000038, 16, 1, LedRecord(1, 1, -1, -1)}}},
      {"SetLEDInfoEmpty",
       {},
       [](CMCNegotiator& n, IMachineCtrlIF* h) { return n.SetLEDInfo(h, 127, {}) == 1; },
       {}},
      {"GetPrinterInfoFixed",
       {{0x4003E, Reply(1000037, std::vector<std::uint8_t>(136, 0))}},
       [](CMCNegotiator& n, IMachineCtrlIF* h) { return n.GetPrinterInfoFixed(h); },
       {{0x4003E, 0, 0, 0, {}}}},
      {"GetPrinterInfoFixedSetItem",
       {{0x4003E, Reply(1000037, [] {
           auto b = std::vector<std::uint8_t>(136, 0);
           b[0] = 1;
           return b;
         }())}},
       [](CMCNegotiator& n, IMachineCtrlIF* h) { return !n.GetPrinterInfoFixed(h); },
       {{0x4003E, 0, 0, 0, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingMC mc;
    for (const auto& [code, reply] : c.replies) mc.Queue(code, reply);
    EXPECT_TRUE(c.run(*negotiator_, &mc));
    const auto sent = mc.Sent();
    ASSERT_EQ(sent.size(), c.expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(sent[i].code, c.expected[i].code);
      EXPECT_EQ(sent[i].tag, c.expected[i].tag);
      EXPECT_EQ(sent[i].size, c.expected[i].size);
      EXPECT_EQ(sent[i].count, c.expected[i].count);
      EXPECT_EQ(sent[i].bytes, c.expected[i].bytes);
    }
    EXPECT_EQ(negotiator_->ProgressWord(), 0x101u);
  }
}

TEST_F(Negotiator, DefaultAdjustDataSendsTenBRSThenTenCBRecords) {
  ASSERT_TRUE(negotiator_->WriteDefaultAdjustData(handle_));
  const auto sent = mc_.Sent();
  ASSERT_EQ(sent.size(), 20u);
  const std::u16string tool = ToolFolder().u16string();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    const bool brs = i < 10;
    const int paper = static_cast<int>(i % 10);
    EXPECT_EQ(sent[i].code, 0x40019u);
    EXPECT_EQ(sent[i].tag, 1000024u);
    EXPECT_EQ(sent[i].size, 10256);
    EXPECT_EQ(sent[i].count, 1);
    ASSERT_EQ(sent[i].bytes.size(), 10256u);
    SZELMCAdjustDataUpdateInfo r;
    std::memcpy(&r, sent[i].bytes.data(), sizeof r);
    EXPECT_EQ(r.value & 0xFFFFFFFFu, 0u);
    EXPECT_EQ(static_cast<int>(r.value >> 32), paper);
    EXPECT_EQ(r.kind, brs ? 2 : 1);
    EXPECT_EQ(zel::U16Field(r.data_file, 1024), tool + (brs ? u"/ZELIQADM.bin" : u"/ZELCBDM.bin"));
    const std::u16string second = zel::U16Field(r.second_data_file, 1024);
    if (brs) {
      EXPECT_TRUE(second.empty());
    } else if (paper >= 6) {
      EXPECT_EQ(second, tool + u"/ZELCBDM.bin");
    }
    for (int k = 0; k < 3; ++k) EXPECT_NE(zel::U16Field(r.install_program[k], 1024).find(u"CorrectData"), std::u16string::npos);
    EXPECT_EQ(std::memcmp(r.unused, "\0\0\0\0", 4), 0);
  }
}

TEST_F(Negotiator, AWrongReplyTagLeavesTheCallersRecordAndRecords1205) {
  ClearErrors();
  mc_.Queue(0x2000B, Reply(1000007, StatusBytes(0xF0)));
  SZELMCStatusInfo status;
  std::memset(&status, 0xAA, sizeof status);
  EXPECT_FALSE(negotiator_->GetPrinterStatus(handle_, &status));
  std::vector<std::uint8_t> after(sizeof status);
  std::memcpy(after.data(), &status, sizeof status);
  EXPECT_EQ(after, std::vector<std::uint8_t>(sizeof status, 0xAA));
  EXPECT_EQ(CBUError::Instance().TakeLastError(), -1205);

  mc_.Queue(0x40013, Reply(1000001, Ints({15, 99})));
  std::int32_t counter = 7;
  EXPECT_FALSE(negotiator_->GetCounter(&counter, handle_, 15));
  EXPECT_EQ(counter, 7);
  EXPECT_EQ(CBUError::Instance().TakeLastError(), -1205);
}

TEST_F(Negotiator, TheErrorRecordKeepsTheFirstAndTheLastCode) {
  ClearErrors();
  mc_.Queue(0x2000B, Failure(-9011));
  mc_.Queue(0x2000B, Reply(1000007, StatusBytes(0xF0)));
  SZELMCStatusInfo status{};
  EXPECT_FALSE(negotiator_->GetPrinterStatus(handle_, &status));
  EXPECT_EQ(CBUError::Instance().ErrorLine(), "[Borad Utility] Error Code : [-1204] , Error Data : [-9011]");
  EXPECT_FALSE(negotiator_->GetPrinterStatus(handle_, &status));
  CBUError& e = CBUError::Instance();
  EXPECT_EQ(e.TakeFirstError(), -1204);
  EXPECT_EQ(e.TakeLastError(), -1205);
  EXPECT_EQ(e.TakeErrorData(), -9011);
  EXPECT_EQ(e.TakeFirstError(), 0);
  EXPECT_EQ(e.TakeLastError(), 0);
  EXPECT_EQ(e.TakeErrorData(), 0);
}

struct Steps {
  std::mutex m;
  std::vector<std::pair<int, int>> calls;
  static void Record(void* context, int step, int steps) {
    auto* s = static_cast<Steps*>(context);
    std::lock_guard<std::mutex> lock(s->m);
    s->calls.emplace_back(step, steps);
  }
};

TEST_F(Negotiator, ARestartWaitThatNeverGetsAStatusTakes22StepsThenGivesUp) {
  ClockDriver clock(250);
  ClearErrors();
  mc_.Always(0x2000B, Failure(-9011));
  Steps steps;
  const std::uint64_t start = clock.Now();
  EXPECT_FALSE(negotiator_->WaitForPrinterRestart(handle_, &Steps::Record, &steps));
  // 12 s of quiet, then ten status requests 3 s apart.
  EXPECT_GE(clock.Now() - start, 42000u);
  ASSERT_EQ(steps.calls.size(), 22u);
  for (int i = 0; i < 22; ++i) EXPECT_EQ(steps.calls[static_cast<std::size_t>(i)], std::make_pair(i + 1, 22));
  EXPECT_EQ(mc_.Sent().size(), 10u);
  EXPECT_EQ(CBUError::Instance().TakeLastError(), -1005);
  EXPECT_EQ(negotiator_->ProgressWord(), 0x101u);
}

TEST_F(Negotiator, ARestartWaitEndsAtTheFirstStatus) {
  ClockDriver clock(250);
  mc_.Queue(0x2000B, Failure(-9012));
  mc_.Queue(0x2000B, Failure(-9011));
  Steps steps;
  std::atomic<std::uint32_t> word{0};
  mc_.OnRequest([&] { word = negotiator_->ProgressWord(); });
  EXPECT_TRUE(negotiator_->WaitForPrinterRestart(handle_, &Steps::Record, &steps));
  EXPECT_EQ(steps.calls.size(), 14u);
  EXPECT_EQ(mc_.Sent().size(), 3u);
  EXPECT_EQ(word.load(), (6u << 16) | (1u << 8) | 1u);
}

TEST_F(Negotiator, AQueueThatNeverEmptiesEndsAfter180Passes) {
  ClockDriver clock(100);
  ClearErrors();
  mc_.Always(0x30008, Reply(1000001, Ints({3})));
  EXPECT_FALSE(negotiator_->EmptyPrinterQueue(handle_));
  const auto sent = mc_.Sent();
  ASSERT_EQ(sent.size(), 360u);
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].code, i % 2 == 0 ? 0x30008u : 0x3000Au);
  EXPECT_EQ(CBUError::Instance().TakeLastError(), -1005);
}

TEST_F(Negotiator, AFailingCountRequestEndsTheQueueEmptying) {
  ClearErrors();
  mc_.Queue(0x30008, Failure(-9001));
  EXPECT_FALSE(negotiator_->EmptyPrinterQueue(handle_));
  EXPECT_EQ(CBUError::Instance().TakeLastError(), -1204);
  EXPECT_EQ(CBUError::Instance().TakeErrorData(), -9001);
}

TEST_F(Negotiator, TheProgressWordDescribesTheFirmwareWrite) {
  std::atomic<std::uint32_t> word{0};
  mc_.OnRequest([&] { word = negotiator_->ProgressWord(); });
  EXPECT_TRUE(negotiator_->WriteFirmware(handle_, u"/x/QM8200.fwd"));
  EXPECT_EQ(word.load(), (4u << 16) | (1u << 8) | 1u);
  EXPECT_EQ(negotiator_->ProgressWord(), 0x101u);
  EXPECT_TRUE(negotiator_->SetCounter(handle_, 10, 0));
  EXPECT_EQ(word.load(), (7u << 16) | (1u << 8) | 1u);
}

TEST_F(Negotiator, InEmulatorModeEveryHandleIsReinitialised) {
  negotiator_->SetEmulatorMode(1);
  RecordingMC second;
  FakeDriver::Next() = &second;
  EXPECT_EQ(negotiator_->CreateHandle(u"QM-8200 B"), &second);
  ASSERT_EQ(second.Reinitialized().size(), 1u);
  EXPECT_EQ(second.Reinitialized()[0], std::make_pair(std::u16string(u"QM-8200 B"), 1));

  ClearErrors();
  RecordingMC failing;
  failing.SetReinitializeResult(-9002);
  FakeDriver::Next() = &failing;
  EXPECT_EQ(negotiator_->CreateHandle(u"QM-8200 C"), nullptr);
  ASSERT_EQ(FakeDriver::Deleted().size(), 1u);
  EXPECT_EQ(FakeDriver::Deleted()[0], &failing);
  EXPECT_EQ(CBUError::Instance().TakeLastError(), -1203);
  EXPECT_EQ(CBUError::Instance().TakeErrorData(), -9002);
}

TEST_F(Negotiator, ACreationFailureDeletesTheObjectItGotAnyway) {
  ClearErrors();
  RecordingMC broken;
  FakeDriver::Next() = &broken;
  FakeDriver::CreateResult() = -9001;
  EXPECT_EQ(negotiator_->CreateHandle(u"QM-8200"), nullptr);
  ASSERT_EQ(FakeDriver::Deleted().size(), 1u);
  EXPECT_EQ(FakeDriver::Deleted()[0], &broken);
  EXPECT_EQ(CBUError::Instance().TakeLastError(), -1202);
  EXPECT_EQ(CBUError::Instance().TakeErrorData(), -9001);
  EXPECT_TRUE(broken.Reinitialized().empty());
}

TEST_F(Negotiator, NullHandlesAreRefusedWith1300) {
  const std::vector<std::pair<const char*, std::function<bool()>>> ops = {
      {"GetPrinterStatus", [&] { SZELMCStatusInfo s; return negotiator_->GetPrinterStatus(nullptr, &s); }},
      {"FillUpInk", [&] { return negotiator_->FillUpInk(nullptr); }},
      {"SetCounter", [&] { return negotiator_->SetCounter(nullptr, 10, 0); }},
      {"WriteFirmware", [&] { return negotiator_->WriteFirmware(nullptr, u"/x"); }},
      {"WriteNVRAM", [&] { return negotiator_->WriteNVRAM(nullptr, u"/x"); }},
      {"WriteSHM", [&] { return negotiator_->WriteSHM(nullptr, 1, 0); }},
      {"WriteBRS", [&] { return negotiator_->WriteBRS(nullptr, 1, 0); }},
      {"EmptyPrinterQueue", [&] { return negotiator_->EmptyPrinterQueue(nullptr); }},
      {"SetLEDInfo", [&] { return negotiator_->SetLEDInfo(nullptr, 0, {1}) != 0; }},
  };
  for (const auto& [name, op] : ops) {
    SCOPED_TRACE(name);
    ClearErrors();
    EXPECT_FALSE(op());
    EXPECT_EQ(CBUError::Instance().TakeLastError(), -1300);
  }
}

// Called by the timer while the request waits for it.
std::atomic<bool> g_timer_ran{false};
void TimerRan(zel::ui::HWND, zel::ui::UINT, zel::ui::UINT_PTR id, zel::ui::DWORD) {
  g_timer_ran = true;
  zel::ui::KillTimer(nullptr, id);
}

TEST_F(Negotiator, WhileARequestRunsMessagesAreDispatchedAndQuitIsSwallowed) {
  g_timer_ran = false;
  zel::ui::SetTimer(nullptr, 0, 1, &TimerRan);
  zel::ui::PostQuitMessage(3);
  // The request ends only once the waiting thread has run the timer.
  mc_.OnRequest([] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!g_timer_ran && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  mc_.Queue(0x2000B, Reply(1000004, StatusBytes(0xF1)));
  SZELMCStatusInfo status{};
  EXPECT_TRUE(negotiator_->GetPrinterStatus(handle_, &status));
  EXPECT_TRUE(g_timer_ran.load());
  zel::ui::MSG msg;
  bool quit = false;
  while (zel::ui::PeekMessageW(&msg, nullptr, 0, 0, zel::ui::PM_REMOVE)) quit = quit || msg.message == zel::ui::WM_QUIT;
  EXPECT_FALSE(quit);
}

}  // namespace
