// How the printer reads job streams (pages, remote mode, raster data,
// packets, update documents) and what receiving them does to it.
#include <gtest/gtest.h>

#include <thread>

#include "emulator/flash_memory.h"
#include "emulator/job_archive.h"
#include "emulator/update_stream.h"
#include "emulator/tests/emu_test_util.h"

namespace emu_test {
namespace {

using qm_emu::DecodeJobStream;
using qm_emu::JobKind;
using qm_emu::JobSummary;

// Reads a stream in a single call; tests about split input drive a JobInterpreter themselves.
JobSummary Decode(const Bytes& b) { return DecodeJobStream(b.data(), b.size()); }

TEST(JobStream, PagesRemoteCommandsAndRasterAreRead) {
  JobSummary s = Decode(PrintJob(3, "My job"));
  EXPECT_EQ(s.kind, JobKind::kPrint);
  EXPECT_FALSE(s.packet_mode);
  EXPECT_EQ(s.job_name, "My job");
  // The remote commands are listed in stream order over the whole job, so the one that closes the
  // job comes last, after the pages.
  ASSERT_EQ(s.remote.size(), 3u);
  EXPECT_EQ(s.remote[0].name, "JS");
  EXPECT_EQ(s.remote[1].name, "SN");
  EXPECT_EQ(s.remote[2].name, "JE");
  ASSERT_EQ(s.pages.size(), 3u);
  for (std::uint32_t p = 0; p < 3; ++p) {
    EXPECT_EQ(s.pages[p].number, p + 1);
    // Each page carries the same raster blocks, raw and coded, so the counts do not change from
    // page to page.
    EXPECT_EQ(s.pages[p].raster_blocks, 3u);
    EXPECT_EQ(s.pages[p].raster_rows, 7u);
    EXPECT_EQ(s.pages[p].raster_bytes, 30u);
    EXPECT_EQ(s.pages[p].line_feeds, 1u);
  }
  // The pages differ in their text ("Page 1", "Page 2"), and the digest has to show it even though
  // the counts are equal.
  EXPECT_NE(s.pages[0].digest, s.pages[1].digest);
  EXPECT_EQ(s.unknown_bytes, 0u);
  EXPECT_FALSE(s.cut_short);
  EXPECT_FALSE(s.trailing_data);
}

TEST(JobStream, ThePiecesTheStreamArrivesInDoNotMatter) {
  Bytes job = PrintJob(4, "pieces");
  JobSummary whole = Decode(job);
  // Sizes 1, 3 and 7 split commands and their headers at many different places, while 100 can put
  // several commands into one call. The last piece is shortened to what is left.
  for (std::size_t piece : {1u, 3u, 7u, 100u}) {
    qm_emu::JobInterpreter reader;
    for (std::size_t at = 0; at < job.size(); at += piece)
      reader.Feed(job.data() + at, std::min(piece, job.size() - at));
    JobSummary s = reader.Finish();
    EXPECT_EQ(s.pages, whole.pages) << piece;
    EXPECT_EQ(s.unknown_bytes, 0u) << piece;
    EXPECT_EQ(s.remote, whole.remote) << piece;
  }
}

TEST(JobStream, ACommandSplitAfterItsFirstByteReadsAsWhole) {
  const Bytes job = {0x1B, '@', 'I', 'R', 2, 0, 'a', 'b', 0x0C};
  const JobSummary whole = Decode(job);
  EXPECT_EQ(whole.unknown_bytes, 0u);
  // Tries each split point. The telling one is 3, where the first call ends in a lone "I": the
  // interpreter has to hold it until the "R" arrives instead of counting it as a stray byte.
  for (std::size_t cut = 1; cut < job.size(); ++cut) {
    qm_emu::JobInterpreter reader;
    reader.Feed(job.data(), cut);
    reader.Feed(job.data() + cut, job.size() - cut);
    const JobSummary s = reader.Finish();
    EXPECT_EQ(s.unknown_bytes, 0u) << cut;
    EXPECT_EQ(s.pages, whole.pages) << cut;
  }
  // A lone "I" at the very end is a stray byte.
  EXPECT_EQ(Decode({0x1B, '@', 'I'}).unknown_bytes, 1u);
}

TEST(JobStream, PacketFramingCarriesTheSamePages) {
  JobSummary plain = Decode(PrintJob(2, "x"));
  JobSummary packed = Decode(PrintJob(2, "x", true));
  EXPECT_TRUE(packed.packet_mode);
  // Marker 9 opens the packed job and marker 2 closes it.
  EXPECT_EQ(packed.markers, (std::vector<std::uint16_t>{9, 2}));
  // The framing must leave no trace in the pages: the packed job yields the same page records as
  // the plain one.
  EXPECT_EQ(packed.pages, plain.pages);
  EXPECT_EQ(packed.job_name, "x");
}

TEST(JobStream, AStreamCutInARasterBlockIsMarked) {
  Bytes job = PrintJob(2);
  JobSummary whole = Decode(job);
  // Without the job end and the end of the last page.
  Bytes cut(job.begin(), job.begin() + static_cast<std::ptrdiff_t>(job.size() - 40));
  // Feeds the shortened copy; the full job read above gives the page count to compare with.
  JobSummary s = Decode(cut);
  EXPECT_LT(s.pages.size(), whole.pages.size());
  // Which flag is set depends on where the cut falls: inside a block or between commands of a page
  // not yet ended. Either one tells that the job is incomplete.
  EXPECT_TRUE(s.cut_short || s.trailing_data);
}

TEST(JobStream, StrayBytesAreCountedNotFatal) {
  Bytes job = {0x1B, '@', 'x', 'y', 0x1B, '(', 'b', 4, 0, 1, 'A', 'B', 'C', 0x0C, 0x1B, 0x9F};
  JobSummary s = Decode(job);
  // The stray "x" and "y" before the text must not keep the page from being read and ended.
  ASSERT_EQ(s.pages.size(), 1u);
  EXPECT_EQ(s.pages[0].texts, std::vector<std::string>{"ABC"});
  // The four are "x" and "y" after the reset and the 1B 9F at the end. The length 4 of the text
  // command covers one parameter byte and "ABC".
  EXPECT_EQ(s.unknown_bytes, 4u);
}

TEST(JobStream, SmallAndEmptyStreams) {
  EXPECT_EQ(Decode({}).kind, JobKind::kEmpty);
  // Resets and settings without page content make a command job, not a print job with an empty
  // page.
  JobSummary sorter = Decode({0x1B, '@', 0x1B, '(', 'G', 1, 0, 1, 0x1B, '(', 'T', 2, 0, 3, 0, 0x1B, '@'});
  EXPECT_EQ(sorter.kind, JobKind::kCommands);
  EXPECT_TRUE(sorter.pages.empty());
  // A form feed alone does count as a page, even with nothing printed on it.
  EXPECT_EQ(Decode({0x0C}).pages.size(), 1u);
}

TEST(JobStream, UpdateDocumentsAreRecognisedAndParsed) {
  Bytes data = {1, 2, 3, 4, 5};
  Bytes doc = UpdateDocument(0x430000, data);
  JobSummary s = Decode(doc);
  EXPECT_EQ(s.kind, JobKind::kUpdate);
  // The summary keeps the document byte for byte, so it can be handed to the parser afterwards.
  EXPECT_EQ(s.update, doc);
  qm_emu::UpdateDocument parsed;
  std::string problem;
  ASSERT_TRUE(qm_emu::ParseUpdate(doc, &parsed, &problem)) << problem;
  EXPECT_EQ(parsed.board, "R43KX7209");
  EXPECT_EQ(parsed.date_code, "K00910");
  EXPECT_EQ(parsed.programs, std::vector<std::uint32_t>{3});
  EXPECT_TRUE(parsed.has_correction);
  EXPECT_EQ(parsed.address, 0x430000u);
  EXPECT_EQ(parsed.data, data);
  Bytes broken = doc;
  // Flipping the lowest bit changes one byte by 1, which is enough to break the byte sum.
  broken[50] ^= 1;
  EXPECT_FALSE(qm_emu::ParseUpdate(broken, &parsed, &problem));
  EXPECT_EQ(problem, "byte sum mismatch");
  // This document is refused for its board guard, a separate check from the byte sum.
  EXPECT_FALSE(qm_emu::ParseUpdate(UpdateDocument(0x430000, data, false), &parsed, &problem));
}

// Runs streams through a live emulated printer, where time matters: pages print on after the data
// has been received, so tests slow the printer down through the control settings before they look
// at a passing status.
class Receiving : public PrinterFixture {
 protected:
  // Sends the stream as one write and finishes the job. It returns once the data is received,
  // which may be well before the pages have printed.
  qm_emu::JobRecord Send(const Bytes& stream, const std::string& document = "") {
    auto job = printer_->BeginJob(document, "port");
    job->Write(stream.data(), stream.size());
    return job->Finish(false);
  }
  int Status() { return InnerStatus(); }
  // Copies the state out while inside Inspect. The result is a snapshot: changing it does not
  // change the printer, which needs Inspect with a lambda that works on the model itself.
  qm_emu::PrinterState State() {
    qm_emu::PrinterState st;
    printer_->Inspect([&](qm_emu::PrinterModel& m) { st = m.State(); });
    return st;
  }
};

TEST_F(Receiving, PagesPrintAtTheirPaceAndCount) {
  // At 300 ms a page the job takes long enough for the status check right after Send to find the
  // printer still printing.
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.page_ms = 300; }));
  auto record = Send(PrintJob(3));
  EXPECT_EQ(record.pages, 3u);
  EXPECT_EQ(Status(), 1);
  ASSERT_TRUE(WaitStatus(0));
  auto st = State();
  EXPECT_EQ(st.job_pages, 3u);
  EXPECT_EQ(st.total_pages, 3u);
  // The page counts are also kept in the NVRAM, as four-byte values at 0x2100 and 0x2104, and have
  // to agree with the state.
  EXPECT_EQ(qm_emu::NvramValue(st.nvram, 0x2104, 4), 3u);
  EXPECT_EQ(qm_emu::NvramValue(st.nvram, 0x2100, 4), 3u);
}

// The printer shows printing while a page's data arrives, before the page
// is whole; a job left open once its pages have printed shows 9.
TEST_F(Receiving, APageArrivingShowsPrinting) {
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.page_ms = 50; }));
  const Bytes stream = PrintJob(2);
  // Where the first page's data begins and where the page is whole.
  std::size_t arriving = 0, whole = 0;
  // A separate reader finds the two split points before the printer sees any data. Both are stored
  // as at + 1, a number of bytes, so they can be used directly as write lengths.
  qm_emu::JobInterpreter reader;
  for (std::size_t at = 0; at < stream.size() && !whole; ++at) {
    reader.Feed(&stream[at], 1);
    if (!arriving && reader.PageUnderWay()) arriving = at + 1;
    if (reader.Summary().pages.size() == 1) whole = at + 1;
  }
  ASSERT_GT(arriving, 0u);
  // The first page has to begin before it is whole, or the two writes below would not show a page
  // in the middle of arriving.
  ASSERT_GT(whole, arriving);
  auto job = printer_->BeginJob("", "port");
  ASSERT_TRUE(job->Write(stream.data(), arriving));
  EXPECT_EQ(Status(), 1);
  // Status 1 comes from the page still arriving: no complete page is waiting yet.
  EXPECT_EQ(State().pending_pages, 0u);
  ASSERT_TRUE(job->Write(stream.data() + arriving, whole - arriving));
  ASSERT_TRUE(WaitStatus(9));  // printed, the job still open
  EXPECT_EQ(State().job_pages, 1u);
  ASSERT_TRUE(job->Write(stream.data() + whole, stream.size() - whole));
  EXPECT_EQ(job->Finish(false).pages, 2u);
  ASSERT_TRUE(WaitStatus(0));
  EXPECT_EQ(State().job_pages, 2u);
}

TEST_F(Receiving, APaperEndHoldsPrintingUntilItClears) {
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.page_ms = 50; }));
  ASSERT_TRUE(Control().SetPaperEnd(qm_emu::PaperEnd::kUpper));
  Send(PrintJob(2));
  // Two pages at 50 ms would be done in about 100 ms, so after 200 ms they are still pending just
  // because the paper end holds them.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Status(), 14);
  EXPECT_EQ(State().pending_pages, 2u);
  ASSERT_TRUE(Control().SetPaperEnd(qm_emu::PaperEnd::kNone));
  ASSERT_TRUE(WaitStatus(0));
  EXPECT_EQ(State().job_pages, 2u);
}

TEST_F(Receiving, AJobCancelDropsThePagesLeft) {
  // One second for a page and one for the cancel leave time to see status 1 and then status 10
  // before each passes.
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) {
    s.page_ms = 1000;
    s.cancel_ms = 1000;
  }));
  auto job = printer_->BeginJob("", "port");
  Bytes stream = PrintJob(3);
  job->Write(stream.data(), stream.size() / 2);
  EXPECT_EQ(Status(), 1);
  // The parsed reply is a temporary that lives until the end of this statement, so its raw pointer
  // is still good while Text reads it.
  EXPECT_EQ(Text(Parsed(Ask(Build(0x20002))).get(), u"Result"), "OK");  // rj
  EXPECT_EQ(Status(), 10);
  // The sender does not know of the cancel and writes the rest of the job. The data is taken, but
  // its pages must not be queued again.
  job->Write(stream.data() + stream.size() / 2, stream.size() - stream.size() / 2);
  auto record = job->Finish(false);
  EXPECT_EQ(record.outcome, "cancelled");
  ASSERT_TRUE(WaitStatus(0));
  EXPECT_EQ(State().pending_pages, 0u);
}

TEST_F(Receiving, AnUpdateDocumentIsTakenOnlyInTheUpdateState) {
  Bytes data(32);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(0x80 + i);
  // Block 3 of the correction tables, as the update wrapper addresses it.
  Bytes doc = UpdateDocument(0x430000, data);
  // The printer is idle here, so the document is recognised as an update and still refused, with
  // the reason kept as the job's outcome.
  auto refused = Send(doc, "UPD");
  EXPECT_EQ(refused.kind, JobKind::kUpdate);
  EXPECT_EQ(refused.outcome, "update refused: not in update state");

  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.update_ms = 1000; }));
  // Puts the printer into the update state directly through the model instead of by a command.
  printer_->Inspect([](qm_emu::PrinterModel& m) {
    m.State().mode = qm_emu::kStatusUpdate;
    m.Touch();
  });
  // The refusal must leave the printer in the update state, because the good document follows
  // without setting the mode again.
  auto bad = Send(UpdateDocument(0x430000, data, false), "UPD");
  EXPECT_EQ(bad.outcome, "update refused: board guard mismatch");
  auto applied = Send(doc, "UPD");
  EXPECT_EQ(applied.outcome, "update applied");
  EXPECT_EQ(Status(), 1);
  ASSERT_TRUE(WaitStatus(0xF0));
  // Read back as the correction-table read does: "bz" at block 3.
  auto reply = Parsed(Ask(Build(0x20004, {{u"m1", Le(0x30000, 4)}, {u"m2", Le(32, 2)}})));
  ASSERT_NE(reply, nullptr);
  // The 32 bytes 80 to 9F come back at 0x30000, though the document was addressed to 0x430000:
  // both name block 3.
  EXPECT_EQ(Value(reply.get(), u"data", reply->GetField(nullptr, u"dt")), data);
  auto jobs = printer_->Archive().List();
  // Refused documents are archived as well: two refusals and the applied one make three jobs.
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[2].document, "UPD");
}

TEST_F(Receiving, AnUpdateTakenInRecoveryModeLeavesThePrinterInItsLoader) {
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.update_ms = 1000; }));
  printer_->Inspect([](qm_emu::PrinterModel& m) {
    m.State().mode = qm_emu::kStatusRecovery;
    m.Touch();
  });
  EXPECT_EQ(Status(), qm_emu::kStatusRecovery);
  auto applied = Send(UpdateDocument(0x430000, Bytes(16, 0x5A)), "UPD");
  EXPECT_EQ(applied.outcome, "update applied");
  EXPECT_EQ(Status(), 1);
  // The printer starts in recovery and ends in the update status, so applying the update does not
  // simply restore the mode it had before.
  ASSERT_TRUE(WaitStatus(qm_emu::kStatusUpdate));
}

TEST_F(Receiving, FactoryBlocksReadAsTheFlashDataLayoutExpects) {
  // Colour base block 2: first data block of 0x200 bytes, then a second one.
  auto word = Parsed(Ask(Build(0x2000E, {{u"m1", Le(0x20000, 4)}, {u"m2", Le(4, 2)}})));
  ASSERT_NE(word, nullptr);
  // The first word of a block is the size of its first data block. Added to the block's address,
  // it gives the place where the next size is stored.
  EXPECT_EQ(Value(word.get(), u"m1"), Le(qm_emu::kFactoryFirstBlock, 4));
  auto second = Parsed(Ask(Build(0x2000E, {{u"m1", Le(0x20000 + qm_emu::kFactoryFirstBlock, 4)}, {u"m2", Le(4, 2)}})));
  // A missing reply needs no check of its own: Value returns no bytes for null, and the comparison
  // fails.
  EXPECT_EQ(Value(second.get(), u"m1"), Le(qm_emu::kFactorySecondBlock, 4));
}

TEST_F(Receiving, NvramWritesAsMachineControlSendsThemAreVerifiable) {
  Bytes chunk(128);
  // The values wrap at 256 (86 * 3 = 258 becomes 2), so neighbouring bytes differ and a shifted or
  // swapped read would show.
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>(i * 3);
  // m3 takes the chunk whole, as the write does.
  std::unique_ptr<IPrtCtrlCmdIF> cmd;
  ASSERT_TRUE(Checker()->CreateCommand(0x30002, &cmd));
  cmd->GetParam(nullptr, u"m1")->SetDataWithin(ToZel(Le(0x0800, 2)));
  cmd->GetParam(nullptr, u"m2")->SetDataWithin(ToZel({128}));
  cmd->GetParam(nullptr, u"m3")->SetData(ToZel(chunk));
  CZELByte out;
  cmd->Build(nullptr, out);
  EXPECT_EQ(Identify(Ask(Wrapped(ToBytes(out)))), 0x1010002);
  std::string text;
  // A read covers 64 bytes, so the 128 written ones come back in two replies, from 0x0800 and
  // 0x0840.
  for (std::uint32_t at = 0x0800; at < 0x0880; at += 64) {
    auto r = Parsed(Ask(Build(0x40006, {{u"addr", Le(at, 2)}, {u"cnt", {64}}})));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Text(r.get(), u"addr"), at == 0x0800 ? "0800" : "0840");
    text += Text(r.get(), u"data");
  }
  // The replies carry the data as hex text, so the two halves joined must equal the text of the
  // whole chunk.
  EXPECT_EQ(text, qm_emu::HexText(chunk));
  // Without its write guard nothing is written.
  Bytes bytes = ToBytes(out);
  // Inverts the last byte of the built command, which spoils its write guard.
  bytes[bytes.size() - 1] ^= 0xFF;
  // The chunk's first byte is 0, so with 0xEE put there beforehand a write that slipped through
  // would be seen.
  printer_->Inspect([](qm_emu::PrinterModel& m) { m.NvramWrite(0x0800, {0xEE}); });
  Ask(Wrapped(bytes));
  EXPECT_EQ(State().nvram[0x0800], 0xEE);
}

TEST_F(Receiving, TheStateOutlivesTheObjectAndIsSharedThroughTheFolder) {
  printer_->Inspect([](qm_emu::PrinterModel& m) {
    m.NvramWrite(0x0123, {0x42});
    m.State().cut_position = 7;
    m.Touch();
  });
  // A second printer object on the same folder, while the first is still alive.
  qm_emu::EmulatedPrinter other(kName, printer_->Folder());
  other.Inspect([](qm_emu::PrinterModel& m) {
    EXPECT_EQ(m.State().nvram[0x0123], 0x42);
    EXPECT_EQ(m.State().cut_position, 7);
    m.State().cut_position = 9;
    m.Touch();
  });
  // The first object has to see the 9 the second one wrote, so it cannot go on working from values
  // it read earlier.
  EXPECT_EQ(State().cut_position, 9);
}


TEST_F(Receiving, AnOpenJobWhosePagesHavePrintedReportsStateNine) {
  auto job = printer_->BeginJob("", "port");
  Bytes stream = PrintJob(2);
  // Everything but the job end: both pages come out, the job stays open.
  std::size_t last_ff = stream.size();
  while (last_ff > 0 && stream[last_ff - 1] != 0x0C) --last_ff;
  // last_ff is one past the last form feed, so it serves as the length to write: up to the end of
  // the second page and without the job end.
  ASSERT_GT(last_ff, 0u);
  job->Write(stream.data(), last_ff);
  ASSERT_TRUE(WaitStatus(9));
  EXPECT_EQ(State().job_pages, 2u);
  job->Finish(false);
  // No wait is needed, because both pages have already printed and finishing the job is all that
  // kept the printer from idle.
  EXPECT_EQ(Status(), 0);
}

TEST_F(Receiving, TheHeaterIsReadyUnlessTheControlFileHoldsItCold) {
  // Asks the printer anew at each call, so the second check shows that a changed setting takes
  // effect without reopening the printer.
  auto heater = [&] {
    auto reply = Parsed(Ask(Build(0x2000C)));
    return Value(reply.get(), u"m1", reply->GetField(nullptr, u"Heater Information"));
  };
  EXPECT_EQ(heater(), Bytes{2});
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.heater_cold = true; }));
  EXPECT_EQ(heater(), Bytes{1});
}

}  // namespace
}  // namespace emu_test
