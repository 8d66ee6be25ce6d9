// MechEmulator as machine control loads it: the four exports, the bidi
// object's channels into the emulated printer and the spooler object whose
// jobs the printer reads and records.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "common/printer_channel_if.h"
#include "emulator/job_archive.h"
#include "emulator/tests/emu_test_util.h"
#include "platform/module_loader.h"
#include "platform/text.h"

namespace emu_test {
namespace {

// The same name twice, because the bidi channels take it in UTF-8 and the other calls in UTF-16.
// The two must stay equal: each name is a printer of its own, so a difference would split the
// tests between two printers.
constexpr const char16_t* kPrinter = u"QM-8200 Library";
constexpr const char* kPrinterUtf8 = "QM-8200 Library";
constexpr std::uint32_t kD4 = 0x10000005;
constexpr std::uint32_t kRemote = 0x10010003;

// Works on the library through its exported functions and reaches the printer's settings and
// archive from outside, through the state folder both sides find by the printer's name.
class MechEmulatorLibrary : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.Loaded()) << zel::LastModuleError();
    auto create_nbapi = lib_.Function<PFN_createINbapiInstance>("createINbapiInstance");
    auto get_nbapi = lib_.Function<PFN_getINbapiInstance>("getINbapiInstance");
    auto create_spooler = lib_.Function<PFN_createISpoolerInstance>("createISpoolerInstance");
    auto get_spooler = lib_.Function<PFN_getISpoolerInstance>("getISpoolerInstance");
    ASSERT_TRUE(create_nbapi && get_nbapi && create_spooler && get_spooler);
    // Each create function must succeed before its get function is asked for the object.
    ASSERT_EQ(create_nbapi(kPrinter), 0);
    // Kept so that a test can create a further printer by another name.
    create_nbapi_ = create_nbapi;
    nbapi_ = get_nbapi();
    ASSERT_NE(nbapi_, nullptr);
    nbapi_->NBInitialize();
    ASSERT_EQ(create_spooler(), 0);
    spooler_ = get_spooler();
    ASSERT_NE(spooler_, nullptr);
    // The ordinal table names the same functions.
    EXPECT_EQ(lib_.Function<PFN_createINbapiInstance>(1u), create_nbapi);
    EXPECT_EQ(lib_.Function<PFN_getISpoolerInstance>(4u), get_spooler);
  }
  // Also runs when SetUp stopped early, so the pointer may still be null. It comes before the
  // members are destroyed, while the library that holds the object's code is still loaded.
  void TearDown() override {
    if (nbapi_) nbapi_->NBRelease();
  }

  // One exchange as machine control makes it: open, send, size, reply, close.
  int Exchange(std::uint32_t kind, const Bytes& command, Bytes* reply) {
    // A negative result is an error code and there is no channel to close; otherwise this is the
    // channel for the calls below.
    int ch = nbapi_->NBOpenChannel(1, kPrinterUtf8, kind);
    if (ch < 0) return ch;
    int rc = nbapi_->NBSend(ch, command.data(), static_cast<std::uint32_t>(command.size()));
    if (rc >= 0) {
      std::uint32_t size = 0;
      // Without a buffer this asks for the size: -4 means that a reply is waiting and size now
      // holds its length. The second call fetches it.
      rc = nbapi_->NBReceive(ch, nullptr, &size, 4000);
      if (rc == -4) {
        reply->resize(size);
        rc = size ? nbapi_->NBReceive(ch, reply->data(), &size, 4000) : 0;
      }
    }
    // Reached whether the send and receive worked or not, so a failed exchange leaves no channel
    // open.
    nbapi_->NBCloseChannel(ch);
    return rc;
  }
  // Returns -1 when the exchange fails, the reply cannot be parsed or the field is empty, so a
  // loop waiting for a status can just ask again.
  int Status() {
    Bytes reply;
    if (Exchange(kD4, Build(0x2000A), &reply) < 0) return -1;
    auto r = Parsed(reply);
    if (!r) return -1;
    Bytes s = Value(r.get(), u"Status", r->GetField(nullptr, u"StatusCode"));
    return s.empty() ? -1 : s[0];
  }
  int JobPages() {
    Bytes reply;
    if (Exchange(kD4, Build(0x2000B), &reply) < 0) return -1;
    auto r = Parsed(reply);
    if (!r) return -1;
    Bytes v = Value(r.get(), u"data", r->GetField(nullptr, u"Job Information"));
    // The count is two bytes, low byte first: 04 00 is 4 pages. A field of another size gives -1.
    return v.size() == 2 ? v[0] | v[1] << 8 : -1;
  }
  qm_emu::EmulatorControl Control() const { return qm_emu::EmulatorControl::ForPrinter(kPrinter); }
  qm_emu::JobArchive Archive() const { return qm_emu::JobArchive(qm_emu::DefaultStateFolder(kPrinter)); }

  // A document written as machine control's spool thread writes it.
  std::uint32_t Print(const std::u16string& document, const Bytes& stream, int pages) {
    ISpoolerIF::Handle h = 0;
    SplPrinterDefaults defaults{nullptr, nullptr, kSplPrinterAllAccess};
    EXPECT_EQ(spooler_->OpenPrinterW(kPrinter, &h, &defaults), 1);
    SplDocInfo1 doc{document.c_str(), nullptr, u"RAW"};
    std::uint32_t id = spooler_->StartDocPrinterW(h, 1, &doc);
    EXPECT_NE(id, 0u);
    // Rounds up so that the writes cover the whole stream: 1003 bytes in 4 pages give 251, 251,
    // 251 and 250. These cuts need not match the pages in the stream, which the printer finds by
    // reading the data. pages must not be 0.
    std::size_t per_page = stream.size() / static_cast<std::size_t>(pages) + 1;
    std::size_t at = 0;
    for (int p = 0; p < pages; ++p) {
      EXPECT_EQ(spooler_->StartPagePrinter(h), 1);
      std::size_t n = std::min(per_page, stream.size() - at);
      std::uint32_t written = 0;
      EXPECT_EQ(spooler_->WritePrinter(h, stream.data() + at, static_cast<std::uint32_t>(n), &written), 1);
      // The write has to take the whole piece, because at moves on by n and nothing is sent again.
      EXPECT_EQ(written, n);
      at += n;
      EXPECT_EQ(spooler_->EndPagePrinter(h), 1);
    }
    EXPECT_EQ(spooler_->EndDocPrinter(h), 1);
    EXPECT_EQ(spooler_->ClosePrinter(h), 1);
    return id;
  }

  // Must stay above lib_: members are built in this order and destroyed in reverse, so the private
  // root is there before the library is loaded and until after it is gone.
  zel::test::TempRoot root_;
  zel::LoadedModule lib_{zel::test::LibDir() / "libMechEmulator.so"};
  PFN_createINbapiInstance create_nbapi_ = nullptr;
  INbapiIF* nbapi_ = nullptr;
  ISpoolerIF* spooler_ = nullptr;
};

TEST_F(MechEmulatorLibrary, AStatusCommandAndItsReplyCrossTheChannel) {
  std::uint32_t size = 0;
  // Asked without a buffer, the call reports the size it needs in the same way as NBReceive, with
  // -4.
  ASSERT_EQ(nbapi_->NBGetAvailableChannel(1, 0, nullptr, &size), -4);
  EXPECT_EQ(size, 16u);
  Bytes reply;
  ASSERT_GT(Exchange(kD4, Build(0x2000A), &reply), 0);
  EXPECT_EQ(Identify(reply), 0x102000A);
  EXPECT_EQ(Status(), 0);
  // A remote command without a wait: the acknowledgement waits unread and
  // goes with the channel.
  int ch = nbapi_->NBOpenChannel(1, kPrinterUtf8, kRemote);
  ASSERT_GT(ch, 0);
  Bytes sleep = Build(0x1000D, {{u"m1", {11}}});
  EXPECT_EQ(nbapi_->NBSend(ch, sleep.data(), static_cast<std::uint32_t>(sleep.size())),
            static_cast<int>(sleep.size()));
  EXPECT_EQ(nbapi_->NBCloseChannel(ch), 0);
  // The first close ended the channel, so its number is no longer known.
  EXPECT_EQ(nbapi_->NBCloseChannel(ch), -7);
}

TEST_F(MechEmulatorLibrary, EveryNameIsAPrinterOfItsOwn) {
  EXPECT_EQ(create_nbapi_(u"Another Printer"), 0);
  // Makes just the second printer busy, so a state shared by mistake would show in the first one's
  // status below.
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"Another Printer").SetBusy(true));
  // The object obtained in SetUp reaches the new printer too: the name given on opening decides
  // which printer a channel leads to.
  int ch = nbapi_->NBOpenChannel(1, "Another Printer", kD4);
  ASSERT_GT(ch, 0);
  nbapi_->NBCloseChannel(ch);
  EXPECT_EQ(Status(), 0);  // the first printer is not busy
  EXPECT_TRUE(std::filesystem::is_directory(qm_emu::DefaultStateFolder(u"Another Printer")));
}

TEST_F(MechEmulatorLibrary, ALostPrinterFailsOpenSendAndReceive) {
  // Opened while the printer is still there, to show that a loss also reaches channels already
  // open.
  int open_before = nbapi_->NBOpenChannel(1, kPrinterUtf8, kD4);
  ASSERT_GT(open_before, 0);
  ASSERT_TRUE(Control().SetLost(true));
  EXPECT_EQ(nbapi_->NBOpenChannel(1, kPrinterUtf8, kD4), -3);
  Bytes status = Build(0x2000A);
  EXPECT_EQ(nbapi_->NBSend(open_before, status.data(), static_cast<std::uint32_t>(status.size())), -3);
  std::uint32_t size = 0;
  EXPECT_EQ(nbapi_->NBReceive(open_before, nullptr, &size, 100), -3);
  nbapi_->NBCloseChannel(open_before);
  // This call takes the printer's name instead of a channel and has to fail with the same code.
  EXPECT_EQ(nbapi_->SendThroughBidi(kPrinter, status.data(), static_cast<std::uint32_t>(status.size())), -3);
  ASSERT_TRUE(Control().SetLost(false));
  // Once the printer is back a new exchange works, without loading the library or creating the
  // object again.
  EXPECT_EQ(Status(), 0);
}

TEST_F(MechEmulatorLibrary, AReplyDelayEndsAReceiveThatWaitsTooLittle) {
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.reply_delay_ms = 1000; }));
  int ch = nbapi_->NBOpenChannel(1, kPrinterUtf8, kD4);
  Bytes status = Build(0x2000A);
  ASSERT_GT(nbapi_->NBSend(ch, status.data(), static_cast<std::uint32_t>(status.size())), 0);
  std::uint32_t size = 0;
  // The reply is due after 1000 ms and the wait is 50 ms. Running out of time must not drop the
  // reply: the next call, with a longer wait, still finds it.
  EXPECT_EQ(nbapi_->NBReceive(ch, nullptr, &size, 50), -9);
  EXPECT_EQ(nbapi_->NBReceive(ch, nullptr, &size, 4000), -4);
  EXPECT_GT(size, 0u);
  nbapi_->NBCloseChannel(ch);
}

TEST_F(MechEmulatorLibrary, AJobOfNPagesIsRecordedPrintedAndDecodable) {
  // Four pages at 300 ms take over a second, so the status check right after Print still finds the
  // printer printing.
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.page_ms = 300; }));
  const int kPages = 4;
  std::uint32_t id = Print(u"Product 7", PrintJob(kPages, "P7"), kPages);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(Status(), 1);  // printing
  auto jobs = Archive().List();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].kind, qm_emu::JobKind::kPrint);
  EXPECT_EQ(jobs[0].pages, static_cast<std::uint32_t>(kPages));
  EXPECT_EQ(jobs[0].document, "Product 7");
  EXPECT_EQ(jobs[0].source, "spooler");
  // The outcome describes how the data was received: the job is recorded as complete although its
  // pages are still coming out.
  EXPECT_EQ(jobs[0].outcome, "complete");
  // Reads the stored stream again, so the checks below cover what the archive kept and not just
  // the figures in its list.
  auto decoded = Archive().Decode(jobs[0].number);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->job_name, "P7");
  ASSERT_EQ(decoded->pages.size(), static_cast<std::size_t>(kPages));
  for (int p = 0; p < kPages; ++p) {
    ASSERT_EQ(decoded->pages[static_cast<std::size_t>(p)].texts.size(), 1u);
    EXPECT_EQ(decoded->pages[static_cast<std::size_t>(p)].texts[0], "Page " + std::to_string(p + 1));
    EXPECT_EQ(decoded->pages[static_cast<std::size_t>(p)].raster_rows, 7u);
    EXPECT_EQ(decoded->pages[static_cast<std::size_t>(p)].raster_bytes, 30u);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Asks over the channel until the printer is idle or 10 s have passed. The check after the loop
  // reports a timeout.
  while (Status() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(JobPages(), kPages);
}

TEST_F(MechEmulatorLibrary, TheQueueShowsDocumentsUntilTheyEndAndDeletedOnesFail) {
  ISpoolerIF::Handle h = 0;
  ASSERT_EQ(spooler_->OpenPrinterW(kPrinter, &h, nullptr), 1);
  SplDocInfo1 doc{u"CMD", nullptr, u"RAW"};
  std::uint32_t id = spooler_->StartDocPrinterW(h, 1, &doc);
  ASSERT_NE(id, 0u);
  std::uint32_t needed = 0;
  // With no buffer the call fails with error 122 and sets needed, which sizes the buffer for the
  // second call.
  EXPECT_EQ(spooler_->GetPrinterW(h, 2, nullptr, 0, &needed), 0);
  EXPECT_EQ(spooler_->GetLastError(), 122u);
  std::vector<std::uint8_t> buffer(needed);
  ASSERT_EQ(spooler_->GetPrinterW(h, 2, buffer.data(), needed, &needed), 1);
  SplPrinterInfo2 info;
  std::memcpy(&info, buffer.data(), sizeof info);
  EXPECT_EQ(info.jobs, 1u);
  EXPECT_EQ(std::u16string(info.printer_name), kPrinter);
  // Queued attribute round trip.
  info.attributes = 0x2;
  EXPECT_EQ(spooler_->SetPrinterW(h, 2, &info, 0), 1);
  SplJobInfo3 entries[4];
  std::uint32_t returned = 0;
  // The buffer size is given in bytes, hence sizeof entries and not the number of entries.
  ASSERT_EQ(spooler_->EnumJobsW(h, 0, 0xFFFFFFFF, 3, entries, sizeof entries, &needed, &returned), 1);
  ASSERT_EQ(returned, 1u);
  EXPECT_EQ(entries[0].job_id, id);
  // Deleting the document from the queue fails its further writes.
  EXPECT_EQ(spooler_->SetJobW(h, id, 0, nullptr, 5), 1);
  Bytes data = {0x1B, '@'};
  // Starts at 7 so that the check for 0 proves the failing write set it.
  std::uint32_t written = 7;
  EXPECT_EQ(spooler_->WritePrinter(h, data.data(), 2, &written), 0);
  EXPECT_EQ(spooler_->GetLastError(), 63u /* print cancelled */);
  EXPECT_EQ(written, 0u);
  // Ending the document still succeeds after its deletion, so the caller can close down in the
  // usual order.
  EXPECT_EQ(spooler_->EndDocPrinter(h), 1);
  // An empty queue needs no room, so the call succeeds even without a buffer.
  ASSERT_EQ(spooler_->EnumJobsW(h, 0, 0xFFFFFFFF, 3, nullptr, 0, &needed, &returned), 1);
  EXPECT_EQ(returned, 0u);
  buffer.assign(256, 0);
  ASSERT_EQ(spooler_->GetPrinterW(h, 2, buffer.data(), 256, &needed), 1);
  std::memcpy(&info, buffer.data(), sizeof info);
  EXPECT_EQ(info.attributes, 0x2u);
  EXPECT_EQ(spooler_->ClosePrinter(h), 1);
  auto jobs = Archive().List();
  // Deleting the document removes it from the queue but not from the archive. The one write was
  // refused, so the recorded stream is empty.
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].outcome, "aborted");
  EXPECT_EQ(jobs[0].document, "CMD");
  EXPECT_EQ(jobs[0].kind, qm_emu::JobKind::kEmpty);
}

TEST_F(MechEmulatorLibrary, BadSpoolerCallsFailWithTheirReasons) {
  ISpoolerIF::Handle h = 0;
  EXPECT_EQ(spooler_->OpenPrinterW(nullptr, &h, nullptr), 0);
  EXPECT_EQ(spooler_->GetLastError(), 1801u);
  // No handle of this number was opened; that is error 6, while an open handle without a started
  // document gives 87 below.
  EXPECT_EQ(spooler_->WritePrinter(12345, "x", 1, nullptr), 0);
  EXPECT_EQ(spooler_->GetLastError(), 6u);
  ASSERT_EQ(spooler_->OpenPrinterW(kPrinter, &h, nullptr), 1);
  EXPECT_EQ(spooler_->WritePrinter(h, "x", 1, nullptr), 0);  // no document
  EXPECT_EQ(spooler_->GetLastError(), 87u);
  SplDocInfo1 to_file{u"x", u"/tmp/out", nullptr};
  // Printing to an output file is refused with error 50.
  EXPECT_EQ(spooler_->StartDocPrinterW(h, 1, &to_file), 0u);
  EXPECT_EQ(spooler_->GetLastError(), 50u);
  // The same document with level 2 gives 124 and not 50, so the level is checked before the output
  // file.
  EXPECT_EQ(spooler_->StartDocPrinterW(h, 2, &to_file), 0u);
  EXPECT_EQ(spooler_->GetLastError(), 124u);
  EXPECT_EQ(spooler_->ClosePrinter(h), 1);
  // The handle ended with the first close, so the second one fails.
  EXPECT_EQ(spooler_->ClosePrinter(h), 0);
}

}  // namespace
}  // namespace emu_test
