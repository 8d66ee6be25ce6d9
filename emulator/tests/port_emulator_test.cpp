// The standalone emulator on a stand-in queue's port: print jobs through
// the spooler stand-in, commands through BidiChannel and the driver's NBAPI
// library, and the printer-lost fault.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "common/printer_channel_if.h"
#include "emulator/emulator_files.h"
#include "emulator/tests/emu_test_util.h"
#include "platform/bidi_port.h"
#include "platform/module_loader.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/emulator.h"
#include "testsupport/printer_queue.h"
#include "testsupport/wait_for.h"

namespace emu_test {
namespace {

constexpr std::uint32_t kD4 = 0x10000005;

class PortEmulator : public testing::Test {
 protected:
  // A document through the spooler stand-in, as the spool thread writes it.
  void Spool(const std::u16string& document, const Bytes& stream) {
    // A failed ASSERT returns from Spool only: the calling test goes on and fails later, at its
    // wait for the job.
    zel::spooler::PrinterHandle h = 0;
    ASSERT_TRUE(zel::spooler::OpenPrinter(queue_.name, &h));
    ASSERT_NE(zel::spooler::StartDocPrinter(h, document, u"RAW"), 0u);
    // In pieces of at most 4096 bytes: a stream of 10000 goes as 4096, 4096 and 1808. An empty
    // stream writes nothing, yet still starts and ends a document.
    for (std::size_t at = 0; at < stream.size(); at += 4096) {
      std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(4096, stream.size() - at));
      std::uint32_t written = 0;
      ASSERT_TRUE(zel::spooler::WritePrinter(h, stream.data() + at, n, &written));
    }
    ASSERT_TRUE(zel::spooler::EndDocPrinter(h));
    ASSERT_TRUE(zel::spooler::ClosePrinter(h));
  }

  // The order of these members matters: the queue is made after the root and before the emulator
  // that takes it, and they are destroyed in reverse, the emulator first.
  zel::test::TempRoot root_;
  zel::test::StandInPrinter queue_ = zel::test::CreatePrinterQueue(u"QM-8200 Port");
  zel::test::PrinterEmulator emulator_{queue_};
};

TEST_F(PortEmulator, JobsThroughTheSpoolerArriveWholeInOrder) {
  Spool(u"First", PrintJob(3, "first"));
  Spool(u"Second", PrintJob(5, "second", true));
  auto jobs = emulator_.Jobs().WaitFor(2, std::chrono::seconds(20));
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].pages, 3u);
  EXPECT_EQ(jobs[1].pages, 5u);
  for (const auto& job : jobs) {
    EXPECT_EQ(job.kind, qm_emu::JobKind::kPrint);
    EXPECT_EQ(job.source, "port");
    EXPECT_EQ(job.outcome, "complete");
  }
  auto first = emulator_.Jobs().Decode(jobs[0].number);
  auto second = emulator_.Jobs().Decode(jobs[1].number);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->job_name, "first");
  EXPECT_EQ(second->job_name, "second");
  EXPECT_TRUE(second->packet_mode);
  ASSERT_EQ(second->pages.size(), 5u);
  // Pages count from 1 in their texts: index 0 must read "Page 1". A page without texts makes
  // at(0) throw, which fails the test.
  for (std::size_t p = 0; p < 5; ++p) EXPECT_EQ(second->pages[p].texts.at(0), "Page " + std::to_string(p + 1));
  EXPECT_EQ(second->markers, (std::vector<std::uint16_t>{9, 2}));
}

TEST_F(PortEmulator, AStatusCommandCrossesBidiChannelAndTheNbapiLibrary) {
  zel::LoadedModule bidi(zel::test::LibDir() / "libBidiChannel.so");
  ASSERT_TRUE(bidi.Loaded()) << zel::LastModuleError();
  auto create = bidi.Function<PFN_createINbapiInstance>("createINbapiInstance");
  auto get = bidi.Function<PFN_getINbapiInstance>("getINbapiInstance");
  ASSERT_TRUE(create && get);
  ASSERT_EQ(create(queue_.name.c_str()), 0);
  INbapiIF* nb = get();
  nb->NBInitialize();
  std::string name = zel::ToUtf8(queue_.name);
  // One command on a channel of its own. A negative result is the step that failed; otherwise it
  // is the result of the last receive, with the bytes in reply.
  auto exchange = [&](const Bytes& command, Bytes* reply) {
    int ch = nb->NBOpenChannel(1, name.c_str(), kD4);
    if (ch < 0) return ch;
    int rc = nb->NBSend(ch, command.data(), static_cast<std::uint32_t>(command.size()));
    if (rc >= 0) {
      std::uint32_t size = 0;
      // Asked without a buffer, NBReceive answers -4 and puts the reply's length in size; the
      // second call fetches it. Any other first result is returned as it is.
      rc = nb->NBReceive(ch, nullptr, &size, 4000);
      if (rc == -4) {
        reply->resize(size);
        rc = size ? nb->NBReceive(ch, reply->data(), &size, 4000) : 0;
      }
    }
    // Reached after a failed send or receive too, so that no opened channel is left behind.
    nb->NBCloseChannel(ch);
    return rc;
  };
  Bytes reply;
  ASSERT_GT(exchange(Build(0x2000A), &reply), 0);
  // A reply's id is the command's plus 0x1000000: 0x2000A is answered by 0x102000A.
  EXPECT_EQ(Identify(reply), 0x102000A);
  auto status = Parsed(reply);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(Value(status.get(), u"Status", status->GetField(nullptr, u"StatusCode")), Bytes{0});

  ASSERT_TRUE(emulator_.Control().SetPaperEnd(qm_emu::PaperEnd::kLower));
  ASSERT_GT(exchange(Build(0x2000A), &reply), 0);
  status = Parsed(reply);
  EXPECT_EQ(Value(status.get(), u"Status", status->GetField(nullptr, u"StatusCode")), Bytes{14});
  ASSERT_TRUE(emulator_.Control().ClearFaults());

  // Lost: the emulator closes its sockets and the channel does not open.
  ASSERT_TRUE(emulator_.SetLost(true));
  EXPECT_EQ(nb->NBOpenChannel(1, name.c_str(), kD4), -3);
  ASSERT_TRUE(emulator_.SetLost(false));
  // The same library instance goes on after the loss: only a new channel is needed, which exchange
  // opens.
  ASSERT_GT(exchange(Build(0x2000B), &reply), 0);
  EXPECT_EQ(Identify(reply), 0x102000B);
  nb->NBRelease();
}

TEST_F(PortEmulator, ASendThroughReachesThePrinter) {
  // Set before the command goes out: the checkup must still be running when the state is looked at
  // below, after the send has returned.
  ASSERT_TRUE(emulator_.Control().Update([](qm_emu::ControlSettings& s) { s.checkup_ms = 5000; }));
  Bytes startup = Through(Build(0x1000B, {{u"m1", {1}}}));
  std::uint32_t sent = 0;
  ASSERT_EQ(zel::spooler::SendThrough(queue_.name, startup.data(), static_cast<std::uint32_t>(startup.size()), &sent),
            0u);
  EXPECT_EQ(sent, startup.size());
  int status = -1;
  qm_emu::EmulatedPrinter view(queue_.name, emulator_.Control().Folder());
  view.Inspect([&](qm_emu::PrinterModel& m) { status = m.InnerStatus(); });
  EXPECT_EQ(status, 5);
}

TEST_F(PortEmulator, AStateTooShortToSampleIsInTheShownStates) {
  // A checkup of 20 ms, begun by the emulator's own process: the test looks
  // every 50 ms, and still finds it in the order it showed.
  ASSERT_TRUE(emulator_.Control().Update([](qm_emu::ControlSettings& s) { s.checkup_ms = 20; }));
  qm_emu::EmulatedPrinter view(queue_.name, emulator_.Control().Folder());
  // Taken before the command, so that states shown earlier are not mistaken for this checkup's.
  const std::size_t mark = view.ShownStateCount();
  Bytes startup = Through(Build(0x1000B, {{u"m1", {1}}}));
  std::uint32_t sent = 0;
  ASSERT_EQ(zel::spooler::SendThrough(queue_.name, startup.data(), static_cast<std::uint32_t>(startup.size()), &sent),
            0u);
  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Ends at the first idle look or after ten seconds. These looks alone could miss the checkup,
  // since 20 ms fit between two of them; they only tell when it is over.
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    view.Inspect([&](qm_emu::PrinterModel& m) { status = m.InnerStatus(); });
  } while (status != 0 && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(status, 0);
  const std::vector<int> shown = view.ShownStatesSince(mark);
  // The idle state is searched from the checkup onwards: 0, 5, 0 passes, while 0, 5 fails although
  // it holds a 0.
  const auto checkup = std::find(shown.begin(), shown.end(), 5);
  ASSERT_NE(checkup, shown.end()) << ::testing::PrintToString(shown);
  EXPECT_NE(std::find(checkup, shown.end(), 0), shown.end()) << ::testing::PrintToString(shown);
  EXPECT_EQ(view.ShownStatesSince(view.ShownStateCount()), std::vector<int>{});
}

TEST_F(PortEmulator, CommandsAreTakenInTheOrderTheirConnectionsOpened) {
  namespace bp = zel::bidi_port;
  const std::string socket = queue_.bidi_socket.string();
  for (int round = 0; round < 40; ++round) {
    // Runs 1 to 9 and starts over: round 8 gives 9, round 9 gives 1. Neighbouring rounds always
    // differ, so a read that overtook its command would show the previous round's count and fail.
    const std::uint8_t encoder = static_cast<std::uint8_t>(1 + round % 9);
    // A command whose answer nobody reads: sent, and the connection closed.
    bp::Status status;
    int fd = bp::Connect(socket, &status);
    ASSERT_GE(fd, 0);
    Bytes count = Wrapped(Build(0x30018, {{u"m1", {encoder}}}));
    ASSERT_EQ(bp::WriteFrame(fd, count.data(), static_cast<std::uint32_t>(count.size()), bp::DeadlineIn(2000)),
              bp::Status::kOk);
    ::close(fd);
    // The next connection reads what that command left in NVRAM.
    fd = bp::Connect(socket, &status);
    ASSERT_GE(fd, 0);
    Bytes read = Build(0x40006, {{u"addr", {0x04, 0x19}}, {u"cnt", {4}}});
    ASSERT_EQ(bp::WriteFrame(fd, read.data(), static_cast<std::uint32_t>(read.size()), bp::DeadlineIn(2000)),
              bp::Status::kOk);
    // A new reader for each connection, so no bytes of an earlier one can be left in it.
    bp::FrameReader reader;
    std::vector<std::uint8_t> reply;
    ASSERT_EQ(bp::ReadFrame(fd, &reader, &reply, bp::DeadlineIn(5000)), bp::Status::kOk);
    ::close(fd);
    auto parsed = Parsed(reply);
    ASSERT_NE(parsed, nullptr);
    // The count, little-endian, as hexadecimal text.
    char want[9];
    // For encoder 3 this is 0x3034, which the lowest byte first turns into "34300000".
    const std::uint32_t n = 0x1000u * encoder + 0x34;
    // Eight digits and the closing zero fill the nine characters; the comparison leaves the zero
    // out.
    std::snprintf(want, sizeof want, "%02X%02X%02X%02X", n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF, n >> 24);
    EXPECT_EQ(Value(parsed.get(), u"data"), Bytes(want, want + 8)) << round;
  }
}

TEST_F(PortEmulator, AStatusReplyDoesNotOvertakeAJobThatReachedThePort) {
  namespace bp = zel::bidi_port;
  // The port server looks for job bytes every 500 ms when idle: the status
  // is asked at once, below, at and above that, with the job connection
  // still to be accepted or taken before its bytes come.
  struct Case {
    // True waits until the printer lists the job as being received before any byte is sent; false
    // sends right after connecting, whether or not the port has taken the connection.
    bool accepted_first;
    int ask_after_ms;
  };
  const Case cases[] = {{false, 0}, {false, 250}, {false, 500}, {false, 750},
                        {true, 0},  {true, 250},  {true, 500},  {true, 750}};
  // Long enough that the update is still being taken when the status is answered, and short enough
  // to end within the ten seconds the job record is waited for.
  ASSERT_TRUE(emulator_.Control().Update([](qm_emu::ControlSettings& s) { s.update_ms = 5000; }));
  qm_emu::EmulatedPrinter view(queue_.name, emulator_.Control().Folder());
  // Counts over all cases: they share one emulator, whose archive keeps the earlier records.
  std::size_t jobs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "accepted first " << c.accepted_first << ", asked after " << c.ask_after_ms
                                      << " ms");
    // The printer in its update state, nothing under way.
    view.Inspect([](qm_emu::PrinterModel& m) {
      m.BeginBusy(0, 0);
      m.State().mode = qm_emu::kStatusUpdate;
      m.Touch();
    });
    // The printer held up meanwhile (its lock taken): whatever it does
    // next, it does once the lock is given back.
    const int lock = ::open((emulator_.Control().Folder() / qm_emu::kLockFile).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    bp::Status status;
    const int job = bp::Connect(queue_.job_socket.string(), &status);
    ASSERT_GE(job, 0);
    if (c.accepted_first) {
      ASSERT_TRUE(zel::test::WaitFor(
          [&] {
            bool receiving = false;
            view.Inspect([&](qm_emu::PrinterModel& m) { receiving = !m.State().receiving.empty(); });
            return receiving;
          },
          std::chrono::seconds(10)));
    }
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const Bytes update = UpdateDocument(0x430000, Bytes(512, 0x5A));
    // MSG_NOSIGNAL turns a connection closed at the other end into a failed send, where SIGPIPE
    // would end the whole test program.
    ASSERT_EQ(::send(job, update.data(), update.size(), MSG_NOSIGNAL), static_cast<ssize_t>(update.size()));
    ::close(job);  // the document's end has reached the printer's port
    std::this_thread::sleep_for(std::chrono::milliseconds(c.ask_after_ms));
    const int fd = bp::Connect(queue_.bidi_socket.string(), &status);
    ASSERT_GE(fd, 0);
    const Bytes ask = Build(0x2000A);
    ASSERT_EQ(bp::WriteFrame(fd, ask.data(), static_cast<std::uint32_t>(ask.size()), bp::DeadlineIn(2000)),
              bp::Status::kOk);
    // Gives the status command time to reach the port while the printer is still held, so that job
    // and command are both waiting when the lock is given back.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::flock(lock, LOCK_UN);
    ::close(lock);
    bp::FrameReader reader;
    std::vector<std::uint8_t> reply;
    ASSERT_EQ(bp::ReadFrame(fd, &reader, &reply, bp::DeadlineIn(10000)), bp::Status::kOk);
    ::close(fd);
    auto parsed = Parsed(reply);
    ASSERT_NE(parsed, nullptr);
    // Busy taking the update, not the update state it had before.
    EXPECT_EQ(Value(parsed.get(), u"Status", parsed->GetField(nullptr, u"StatusCode")), Bytes{1});
    // One record more than in the case before; the newest is the last.
    auto records = emulator_.Jobs().WaitFor(++jobs, std::chrono::seconds(10));
    ASSERT_EQ(records.size(), jobs);
    EXPECT_EQ(records.back().outcome, "update applied");
  }
}

TEST_F(PortEmulator, SigtermStopsIt) {
  // The fixture still destroys emulator_ afterwards, so its clean-up also runs on an emulator
  // already stopped.
  EXPECT_EQ(emulator_.Stop(), 0);
  EXPECT_FALSE(emulator_.Listening());
}

}  // namespace
}  // namespace emu_test
