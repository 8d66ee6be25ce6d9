/*
 * Checks the run-length row coder against rows coded by hand, blank rows, and seeded random rows
 * that the job interpreter decodes again. Hand-coded and random rows pass through one helper,
 * which also holds the size estimate to the real length. In the coded form a non-negative count
 * byte n precedes n + 1 literal bytes; a negative one, read as signed, precedes one byte to repeat
 * 1 - n times.
 */
#include "printdata/rasterwriter/row_coder.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/job_interpreter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Code(std::int8_t t, const Bytes& row) {
  zel::rstr::RowCoder coder(t);
  // Encode writes through a bare pointer, so the buffer starts at the worst-case size and is cut
  // to the returned length.
  Bytes out(zel::rstr::RowCoder::MaxCoded(row.size()));
  out.resize(coder.Encode(row.data(), row.size(), out.data()));
  EXPECT_EQ(coder.Estimate(row.data(), row.size()), out.size());
  return out;
}

struct Case {
  const char* name;
  std::int8_t threshold;
  Bytes row;
  Bytes coded;
};

Bytes Repeat(std::size_t n, std::uint8_t b) { return Bytes(n, b); }

TEST(RowCoder, HandWorkedVectors) {
  Bytes distinct(200);
  for (std::size_t i = 0; i < distinct.size(); ++i) distinct[i] = static_cast<std::uint8_t>(i);
  Bytes distinct_coded;
  // A literal holds at most 127 bytes here, so 200 distinct bytes split into 127 (count 126) and
  // 73 (count 72).
  distinct_coded.push_back(126);
  distinct_coded.insert(distinct_coded.end(), distinct.begin(), distinct.begin() + 127);
  distinct_coded.push_back(72);
  distinct_coded.insert(distinct_coded.end(), distinct.begin() + 127, distinct.end());
  // The threshold's sign picks the coder. For 41 41 42 42 42 42 43, +3 draws the first 42 into the
  // literal and repeats three (0xFE is -2), while -3 repeats all four (0xFD is -3).
  const Case cases[] = {
      {"short run folded into literal", 3, {0x41, 0x42, 0x42, 0x42, 0x42}, {0x04, 0x41, 0x42, 0x42, 0x42, 0x42}},
      {"coder B repeats the run", -3, {0x41, 0x42, 0x42, 0x42, 0x42}, {0x00, 0x41, 0xFD, 0x42}},
      {"A: literal, repeat, tail", 3, {0x41, 0x41, 0x42, 0x42, 0x42, 0x42, 0x43},
       {0x02, 0x41, 0x41, 0x42, 0xFE, 0x42, 0x00, 0x43}},
      {"B: literal, repeat, tail", -3, {0x41, 0x41, 0x42, 0x42, 0x42, 0x42, 0x43},
       {0x01, 0x41, 0x41, 0xFD, 0x42, 0x00, 0x43}},
      {"runs at the limit", 2, Repeat(300, 0x5A), {0x81, 0x5A, 0x81, 0x5A, 0xD5, 0x5A}},
      {"literals at the limit", 3, distinct, distinct_coded},
      {"literals at the limit, B", -3, distinct, distinct_coded},
      {"exactly 128 equal", 2, Repeat(128, 7), {0x81, 7}},
      {"129 equal leaves a tail below threshold", 2, Repeat(129, 7), {0x81, 7, 0x00, 7}},
      {"row shorter than threshold", 3, {1, 1}, {0x01, 1, 1}},
      {"empty row", 3, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Code(c.threshold, c.row), c.coded) << c.name;
}

TEST(RowCoder, BlankRows) {
  struct BlankCase {
    std::int8_t threshold;
    std::size_t size;
    Bytes coded;
  };
  // After a full repeat of 128, 130 zeros leave 2, below the threshold and so literal; 131 leave
  // 3, which repeat.
  const BlankCase cases[] = {
      {3, 130, {0x81, 0x00, 0x01, 0x00, 0x00}},
      {3, 131, {0x81, 0x00, 0xFE, 0x00}},
      {-3, 256, {0x81, 0x00, 0x81, 0x00}},
      {3, 0, {}},
  };
  for (const BlankCase& c : cases) {
    zel::rstr::RowCoder coder(c.threshold);
    Bytes out(zel::rstr::RowCoder::MaxCoded(c.size));
    auto n = coder.EncodeBlank(c.size, out.data());
    // Stops before a negative result is cast to a huge size.
    ASSERT_GE(n, 0);
    out.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(out, c.coded) << c.size;
  }
  zel::rstr::RowCoder off(0);
  std::uint8_t buf[4];
  EXPECT_EQ(off.EncodeBlank(10, buf), -1);
  EXPECT_EQ(off.Estimate(buf, 4), 0x7FFFFFFFu);
}

// Every coded row decodes back through the printer's reading of rows and
// never exceeds the worst-case size.
TEST(RowCoder, RandomRowsRoundTrip) {
  std::mt19937 rng(7);
  for (std::int8_t t : {std::int8_t{1}, std::int8_t{2}, std::int8_t{3}, std::int8_t{5}, std::int8_t{-1},
                        std::int8_t{-2}, std::int8_t{-4}, std::int8_t{127}, std::int8_t{-128}}) {
    for (int i = 0; i < 200; ++i) {
      Bytes row(rng() % 700);
      // Few distinct values make runs frequent; a single value gives one run of up to 699 bytes.
      std::uint32_t alphabet = 1 + rng() % 4;
      for (auto& b : row) b = static_cast<std::uint8_t>(rng() % alphabet);
      Bytes coded = Code(t, row);
      ASSERT_LE(coded.size(), zel::rstr::RowCoder::MaxCoded(row.size()));
      Bytes back;
      EXPECT_EQ(qm_emu::DecodeRow(coded.data(), coded.size(), row.size(), &back), coded.size());
      EXPECT_EQ(back, row) << int(t);
    }
  }
}

}  // namespace
