// What the job interpreter checks and tells its observer: packed streams
// without a first marker, "SN" checksums, long-form block sizes, command
// lengths, pages ended by the page-end marker, decoded rows.
#include <gtest/gtest.h>

#include "emulator/job_interpreter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps each observer call in arrival order, so a test can compare what the interpreter reported
// with what its summary counted. Rows are copied out of the pointer and size they come with. For a
// command just the name byte is kept.
struct Recorder : qm_emu::JobObserver {
  std::vector<Bytes> rows;
  std::vector<std::uint8_t> commands;
  std::vector<qm_emu::RasterBlock> blocks;
  int returns = 0;
  std::vector<std::pair<std::size_t, bool>> units;
  void Command(std::uint8_t name, const std::uint8_t*, std::size_t) override { commands.push_back(name); }
  void Block(const qm_emu::RasterBlock& b) override { blocks.push_back(b); }
  void Row(const std::uint8_t* row, std::size_t size) override { rows.emplace_back(row, row + size); }
  void CarriageReturn() override { ++returns; }
  void Unit(std::size_t size, bool ends) override { units.emplace_back(size, ends); }
};

// The stream read whole and in one-byte pieces must agree.
qm_emu::JobSummary Read(const Bytes& stream, Recorder* recorder = nullptr) {
  qm_emu::JobSummary whole;
  // The first pass feeds the stream in one call and the second a byte at a time. An empty stream
  // makes the first piece 0, which is harmless because the feeding loop then has nothing to step
  // through.
  for (std::size_t piece : {stream.size(), std::size_t{1}}) {
    Recorder local;
    qm_emu::JobInterpreter reader;
    // The caller's recorder listens to the whole pass alone. Attached to both, it would hold every
    // row and command twice. The one-byte pass reports to the local recorder, whose rows are
    // compared below.
    reader.SetObserver(piece == 1 || !recorder ? &local : recorder);
    for (std::size_t at = 0; at < stream.size(); at += piece)
      reader.Feed(stream.data() + at, std::min(piece, stream.size() - at));
    qm_emu::JobSummary s = reader.Finish();
    if (piece == stream.size()) {
      whole = s;
    } else {
      EXPECT_EQ(s.pages, whole.pages);
      EXPECT_EQ(s.bad_blocks, whole.bad_blocks);
      EXPECT_EQ(s.bad_checksums, whole.bad_checksums);
      EXPECT_EQ(s.unknown_bytes, whole.unknown_bytes);
      if (recorder) {
        EXPECT_EQ(local.rows, recorder->rows);
      }
    }
  }
  return whole;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Frames data as one packet unit: a two-byte header, low byte first, with the size in the low 15
// bits and the end flag in the top bit. The 15 bytes of kPage with ends set give 0x800F, sent as
// 0F 80. Data must stay below 0x8000 bytes, or its size would run into the flag.
Bytes Unit(const Bytes& data, bool ends) {
  const auto h = static_cast<std::uint16_t>(data.size() | (ends ? 0x8000 : 0));
  return Cat({{static_cast<std::uint8_t>(h & 0xFF), static_cast<std::uint8_t>(h >> 8)}, data});
}

// A smallest page: reset, one short-form raster block of 1 row by 2 bytes (AB CD), carriage
// return, form feed.
const Bytes kPage = {0x1B, '@', 0x1B, 'i', 0x02, 0, 2, 2, 0, 1, 0, 0xAB, 0xCD, 0x0D, 0x0C};

TEST(JobInterpreterChecks, PackedStreamWithoutFirstMarker) {
  // The stream starts directly with a unit instead of a marker, once with kPage alone in it and
  // once with five lead bytes before the page. A marker is a zero size followed by its number, so
  // 0, 0, 2, 0 is marker 2.
  for (const Bytes& lead : {Bytes{}, Bytes{0, 0, 0, 0x1B, 0x01}}) {
    Recorder rec;
    Bytes stream = Cat({Unit(Cat({lead, kPage}), true), {0, 0, 2, 0}});
    auto s = Read(stream, &rec);
    EXPECT_TRUE(s.packet_mode);
    EXPECT_EQ(s.markers, (std::vector<std::uint16_t>{2}));
    EXPECT_EQ(s.packet_units, 1u);
    ASSERT_EQ(s.pages.size(), 1u);
    EXPECT_EQ(s.pages[0].raster_blocks, 1u);
    ASSERT_EQ(rec.units.size(), 1u);
    EXPECT_TRUE(rec.units[0].second);
  }
  // A plain stream beginning with reset stays the printer language.
  auto plain = Read(kPage);
  // Taken as a unit header, the leading 1B 40 would announce 0x401B bytes, so this guards against
  // plain streams being mistaken for packed ones.
  EXPECT_FALSE(plain.packet_mode);
  EXPECT_EQ(plain.unknown_bytes, 0u);
  EXPECT_EQ(plain.pages.size(), 1u);
}

TEST(JobInterpreterChecks, SnChecksums) {
  // The last two bytes are the checksum, low byte first, over the data after the first three
  // parameter bytes: 0x34 + 0x12 + 0 + 0 = 0x46. In good11 the same sum is 1 + 0 + 2 + 1 + 0x10 +
  // 0 = 0x14.
  const Bytes good9 = {'S', 'N', 9, 0, 0, 7, 0, 0x34, 0x12, 0, 0, 0x46, 0x00};
  Bytes bad9 = good9;
  bad9[11] = 0x47;
  const Bytes good11 = {'S', 'N', 11, 0, 0, 7, 2, 0x01, 0x00, 2, 1, 0x10, 0x00, 0x14, 0x00};
  const Bytes block = {'S', 'N', 5, 0, 0, 7, 0x11, 0x22, 0x33};  // a parameter block: no checksum
  struct Case {
    Bytes command;
    std::uint32_t bad;
  };
  for (const Case& c : {Case{good9, 0}, Case{bad9, 1}, Case{good11, 0}, Case{block, 0}}) {
    // "SN" is a remote command, so the stream enters remote mode first and leaves it with 1B 00 00
    // 00. The length 8 counts the zero byte and the seven letters of REMOTE1.
    Bytes stream = Cat({{0x1B, '(', 'R', 8, 0, 0, 'R', 'E', 'M', 'O', 'T', 'E', '1'}, c.command, {0x1B, 0, 0, 0}});
    auto s = Read(stream);
    EXPECT_EQ(s.bad_checksums, c.bad);
    // A wrong checksum is counted, but the command is still consumed by its length and leaves no
    // stray bytes behind.
    EXPECT_EQ(s.unknown_bytes, 0u);
  }
}

TEST(JobInterpreterChecks, LongFormBlocksDecodeToTheirSize) {
  // Two rows of 4 bytes: 03 01 02 03 04 and FD 09 (four times 09).
  const Bytes coded = {0x03, 1, 2, 3, 4, 0xFD, 9};
  // Builds the 14-byte long header for 2 rows of 4 bytes; c is 4 for raw and 5 for run-length
  // coded data. The byte count s fills just the lowest of its four bytes, so it must stay below
  // 256.
  auto header = [](std::uint8_t c, std::uint32_t s) {
    return Bytes{0x1B, 'i', 0x01, c, 2, 4, 0, 2, 0, 1, static_cast<std::uint8_t>(s), 0, 0, 0};
  };
  {
    Recorder rec;
    auto s = Read(Cat({header(5, 7), coded, {0x0D, 0x0C}}), &rec);
    EXPECT_EQ(s.bad_blocks, 0u);
    EXPECT_EQ(s.unknown_bytes, 0u);
    ASSERT_EQ(rec.rows.size(), 2u);
    EXPECT_EQ(rec.rows[0], (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(rec.rows[1], (Bytes{9, 9, 9, 9}));
    ASSERT_EQ(rec.blocks.size(), 1u);
    EXPECT_TRUE(rec.blocks[0].long_form);
    EXPECT_EQ(rec.blocks[0].group, 1);
    EXPECT_EQ(rec.returns, 1);
  }
  // A count past the rows: the extra bytes belong to the block, not to commands.
  auto longer = Read(Cat({header(5, 9), coded, {0x55, 0x66}, {0x0D, 0x0C}}));
  // The count is 9 while the rows end after 7 coded bytes. Were 55 and 66 left over, they would
  // show up here as unknown bytes.
  EXPECT_EQ(longer.bad_blocks, 1u);
  EXPECT_EQ(longer.unknown_bytes, 0u);
  EXPECT_EQ(longer.pages.size(), 1u);
  // A count that ends inside the rows.
  auto shorter = Read(Cat({header(5, 5), Bytes(coded.begin(), coded.begin() + 5), {0x0D, 0x0C}}));
  // The five bytes hold the first row (03 01 02 03 04) and nothing of the second. The block is
  // bad, yet the form feed after it must still end the page.
  EXPECT_EQ(shorter.bad_blocks, 1u);
  EXPECT_EQ(shorter.pages.size(), 1u);
  // Raw long form must count rows times bytes.
  auto raw = Read(Cat({header(4, 6), {1, 2, 3, 4, 5, 6}, {0x0D, 0x0C}}));
  // Two rows of 4 bytes need 8 raw bytes, and the header says 6.
  EXPECT_EQ(raw.bad_blocks, 1u);
  Recorder rec;
  auto raw_ok = Read(Cat({header(4, 8), {1, 2, 3, 4, 5, 6, 7, 8}, {0x0D, 0x0C}}), &rec);
  EXPECT_EQ(raw_ok.bad_blocks, 0u);
  EXPECT_EQ(rec.rows.size(), 2u);
  // Wherever a piece ends inside the long header, the block reads as whole
  // and its page ends as soon as its bytes have arrived.
  for (std::uint8_t c : {std::uint8_t{4}, std::uint8_t{5}}) {
    const Bytes job = c == 5 ? Cat({header(5, 7), coded, {0x0D, 0x0C}})
                             : Cat({header(4, 8), {1, 2, 3, 4, 5, 6, 7, 8}, {0x0D, 0x0C}});
    const qm_emu::JobSummary whole = Read(job);
    // The header has 14 bytes. A cut at 9 falls right after the row count, where a short-form
    // header would already be complete; cuts 10 to 13 fall before or inside the four-byte count.
    for (std::size_t cut = 9; cut < 14; ++cut) {
      int pages = 0;
      qm_emu::JobInterpreter reader([&](const qm_emu::PageInfo&) { ++pages; });
      reader.Feed(job.data(), cut);
      reader.Feed(job.data() + cut, job.size() - cut);
      // Checked before Finish, so a page held back until the end of the stream fails here.
      EXPECT_EQ(pages, 1) << int{c} << " cut " << cut;
      const qm_emu::JobSummary split = reader.Finish();
      EXPECT_EQ(split.bad_blocks, 0u) << int{c} << " cut " << cut;
      EXPECT_EQ(split.unknown_bytes, whole.unknown_bytes) << int{c} << " cut " << cut;
      EXPECT_EQ(split.pages, whole.pages) << int{c} << " cut " << cut;
    }
  }
}

TEST(JobInterpreterChecks, CommandLengths) {
  struct Case {
    Bytes command;
    std::uint32_t bad;
  };
  // Bytes 3 and 4 of a command are its parameter length, low byte first. Several names come with a
  // length that is accepted and one that is not, such as "v" with 4 and with 3.
  const Case cases[] = {
      {{0x1B, '(', 'v', 4, 0, 1, 0, 0, 0}, 0}, {{0x1B, '(', 'v', 3, 0, 1, 0, 0}, 1},
      {{0x1B, '(', '$', 4, 0, 8, 0, 0, 0}, 0}, {{0x1B, '(', 'D', 4, 0, 0xA0, 5, 2, 2}, 0},
      {{0x1B, '(', 'D', 2, 0, 0xA0, 5}, 1},    {{0x1B, '(', 'U', 5, 0, 1, 1, 1, 0xA0, 5}, 0},
      {{0x1B, '(', 'e', 2, 0, 0, 0x10}, 0},    {{0x1B, '(', 'K', 2, 0, 0, 1}, 0},
      {{0x1B, '(', 'K', 1, 0, 1}, 1},          {{0x1B, '(', 'f', 0, 0}, 1},
  };
  for (const Case& c : cases) {
    Recorder rec;
    auto s = Read(c.command, &rec);
    EXPECT_EQ(s.bad_values, c.bad) << c.command[2];
    // The observer hears of the command even when its length is counted as bad.
    EXPECT_EQ(rec.commands, (std::vector<std::uint8_t>{c.command[2]}));
  }
}

TEST(JobInterpreterChecks, PageEndMarkerEndsAPageWithoutFormFeed) {
  const Bytes raster = {0x1B, 'i', 0x02, 0, 2, 2, 0, 1, 0, 0xAB, 0xCD, 0x0D};
  Bytes stream = Cat({{0, 0, 9, 0}, Unit(raster, true), {0, 0, 3, 0}, Unit({0x0A, 0x0A}, true), {0, 0, 4, 0},
                      Unit(raster, true), {0, 0, 3, 0}, Unit({0x0C}, true), {0, 0, 4, 0}, {0, 0, 2, 0}});
  auto s = Read(stream);
  // Marker 4 ends the first page, which has no form feed. On the second page the form feed comes
  // first, and the marker 4 after it must not add a third, empty page.
  ASSERT_EQ(s.pages.size(), 2u);
  // The two line feeds come in a unit of their own after the raster, yet before marker 4, so they
  // still belong to the first page.
  EXPECT_EQ(s.pages[0].line_feeds, 2u);
  EXPECT_FALSE(s.trailing_data);
}

}  // namespace
