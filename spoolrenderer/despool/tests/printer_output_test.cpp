// The printer output writer: record mode and spill files, into a spooler
// queue whose port is a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/text.h"
#include "spoolrenderer/jobcontrol/printer_output.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::jc {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Opens a spool document on a printer whose port is a file and gives the stream its handle and
// lock. Write feeds one buffer to StreamWrite. Printed ends the document before it reads the port,
// so it is called once, after the last write.
class PrinterOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = root_.path() / "port.out";
    spooler::PrinterInfo info;
    info.name = u"Stream";
    info.port_name = ToUtf16(port_.string());
    ASSERT_TRUE(spooler::AddPrinter(info));
    ASSERT_TRUE(spooler::OpenPrinter(info.name, &printer_));
    ASSERT_NE(spooler::StartDocPrinter(printer_, u"stream", u"RAW"), 0u);
    stream_.printer = printer_;
    stream_.lock = &lock_;
  }
  void TearDown() override { spooler::ClosePrinter(printer_); }
  std::string Printed() {
    EXPECT_TRUE(spooler::EndDocPrinter(printer_));
    EXPECT_TRUE(spooler::WaitQueueEmpty(printer_, 10000));
    std::ifstream in(port_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int Write(const Bytes& b, std::uint32_t* consumed) {
    return StreamWrite(&stream_, b.data(), static_cast<std::uint32_t>(b.size()), consumed);
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  fs::path port_;
  spooler::PrinterHandle printer_ = 0;
  StreamLock lock_;
  PrinterStream stream_{};
};

// A record is a 16-bit length, low byte first, and its data. In the first step {2, 0x80} announces
// two bytes, and the zero length makes {0, 0, 7, 7} a marker that prints nothing.
TEST_F(PrinterOutput, RecordModeStripsHeadersAndMarkers) {
  stream_.mode = kStreamToPrinter | kStreamRecordMode;
  struct Step {
    Bytes bytes;
    std::uint32_t consumed;
    std::uint32_t due;
  } steps[] = {
      {{3, 0, 'a', 'b', 'c', 0, 0, 7, 7, 2, 0x80, 'd', 'e'}, 13, 0},  // record, marker, bit 15 not in the length
      {{4, 0}, 2, 4},                                                   // the buffer ends after a header
      {{'f', 'g', 'h', 'i', 1, 0, 'j'}, 7, 0},                          // its data comes with the next buffer
      {{5, 0, 'k', 'l'}, 4, 3},                                         // a record split in its data
      {{'m', 'n', 'o', 2}, 3, 0},                                       // half a header stays pending
  };
  // The steps share one stream, so the bytes still due carry over: a header for 4 leaves 4 due,
  // and the next buffer starts with that data. In the last step 3 of 4 bytes are consumed, because
  // a single byte is no whole header.
  for (const auto& s : steps) {
    std::uint32_t consumed = 0;
    ASSERT_EQ(Write(s.bytes, &consumed), 1);
    EXPECT_EQ(consumed, s.consumed);
    EXPECT_EQ(stream_.record_due, s.due);
  }
  EXPECT_EQ(Printed(), "abcdefghijklmno");
}

TEST_F(PrinterOutput, MarkedBlocksAreDroppedWhenAsked) {
  // One marked block, opened by the marker with 0x0D and closed by the next marker, around "xy";
  // then a plain record "a".
  const Bytes b = {0, 0, 0x0D, 0, 2, 0, 'x', 'y', 0, 0, 9, 9, 1, 0, 'a'};
  std::uint32_t consumed = 0;
  stream_.mode = kStreamToPrinter | kStreamRecordMode;
  ASSERT_EQ(Write(b, &consumed), 1);
  stream_.mode |= kStreamDropMarked;
  ASSERT_EQ(Write(b, &consumed), 1);
  EXPECT_EQ(consumed, b.size());
  // The first write prints "xya". The second drops the block and adds "a", yet reports all 15
  // bytes as consumed.
  EXPECT_EQ(Printed(), "xyaa");
}

TEST_F(PrinterOutput, FlushWritesThePendingBuffer) {
  Bytes b = {2, 0, 'o', 'k'};
  stream_.buffer = b.data();
  // The four pending bytes are a header and its data; the flush applies record mode to them, so
  // just "ok" is printed.
  stream_.pending = 4;
  stream_.mode = kStreamPending | kStreamToPrinter | kStreamRecordMode;
  EXPECT_EQ(StreamFlush(&stream_), 1);
  EXPECT_EQ(stream_.pending, 0u);
  EXPECT_EQ(Printed(), "ok");
}

TEST_F(PrinterOutput, WritesToACancelledJobFail) {
  stream_.mode = kStreamToPrinter;
  std::vector<spooler::JobInfo> jobs;
  ASSERT_TRUE(spooler::EnumJobs(printer_, &jobs));
  ASSERT_EQ(jobs.size(), 1u);
  ASSERT_TRUE(spooler::SetJob(printer_, jobs[0].id, spooler::kJobCancel));
  std::uint32_t consumed = 0;
  EXPECT_EQ(Write({1, 2, 3}, &consumed), 0);
  stream_.mode = kStreamToPrinter | kStreamRecordMode;
  EXPECT_EQ(Write({3, 0, 1, 2, 3}, &consumed), 0);
  // The header was taken before the write of its data failed, so its 3 bytes remain due.
  EXPECT_EQ(stream_.record_due, 3u);  // the record in progress is kept
}

TEST(SpillFiles, RollOverBeforeSixtyFourMegabytes) {
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  const fs::path first = root.path() / "job.spl";
  const int fd = ::open(first.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  Bytes header(kSpillHeader, 0);
  // Numbered bytes, so that the copy in a later file's header can be recognised.
  for (int i = 0; i < 36; ++i) header[i] = static_cast<std::uint8_t>(i + 1);
  ASSERT_EQ(::write(fd, header.data(), header.size()), static_cast<ssize_t>(header.size()));
  PrinterStream s{};
  s.spill_file = static_cast<std::uint64_t>(fd);
  // The count starts with the header already in it, to match the bytes on disk.
  s.spill_bytes = kSpillHeader;
  s.spill_allowed = 1;
  s.mode = kStreamSpill;
  const std::u16string base = ToUtf16(first.string());
  base.copy(s.spill_path, base.size());
  // Up to one byte below the limit stays in the first file.
  Bytes big(kSpillLimit - kSpillHeader - 1, 'a');
  std::uint32_t n = 0;
  ASSERT_EQ(SpillWrite(&s, big.data(), static_cast<std::uint32_t>(big.size()), &n), 1);
  EXPECT_EQ(s.spill_count, 0u);
  // One more byte would make it exactly 64 MiB: a new file first.
  const Bytes one = {'b'};
  ASSERT_EQ(SpillWrite(&s, one.data(), 1, &n), 1);
  EXPECT_EQ(s.spill_count, 1u);
  // After a roll-over the count holds the data alone, although the new file has a header as well.
  EXPECT_EQ(s.spill_bytes, 1u);
  // The first path loses its extension and gains the file's number and ".tmp": job.spl leads to
  // job1.tmp and job2.tmp.
  const fs::path second = root.path() / "job1.tmp";
  EXPECT_EQ(fs::file_size(first), kSpillLimit - 1);
  EXPECT_EQ(fs::file_size(second), kSpillHeader + 1);
  // A single write above 64 MiB goes whole into the next file.
  Bytes huge(kSpillLimit + 10, 'c');
  ASSERT_EQ(SpillWrite(&s, huge.data(), static_cast<std::uint32_t>(huge.size()), &n), 1);
  EXPECT_EQ(s.spill_count, 2u);
  const fs::path third = root.path() / "job2.tmp";
  EXPECT_EQ(fs::file_size(third), kSpillHeader + huge.size());
  // The chain: each header names the next file and keeps the caller's bytes.
  auto next_of = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    Bytes h(kSpillHeader);
    in.read(reinterpret_cast<char*>(h.data()), kSpillHeader);
    std::u16string name;
    // The name ends at the first zero character or at the end of the header.
    for (std::size_t i = kSpillNextPath; i + 1 < kSpillHeader && (h[i] | h[i + 1]); i += 2)
      name += static_cast<char16_t>(h[i] | h[i + 1] << 8);
    return std::make_pair(Bytes(h.begin(), h.begin() + 36), ToUtf8(name));
  };
  EXPECT_EQ(next_of(first).second, second.string());
  EXPECT_EQ(next_of(second).second, third.string());
  // The last file has no successor, so its name field is empty.
  EXPECT_EQ(next_of(third).second, "");
  EXPECT_EQ(next_of(third).first, Bytes(header.begin(), header.begin() + 36));
  ::close(fd);
  ::close(static_cast<int>(s.spill_file));
}

}  // namespace
}  // namespace zel::jc
