/*
 * Checks how CZELMaintenanceParser turns an information variant into a request record and back. A
 * record is a 24-byte header of six 32-bit words (total size, zero, maintenance id, printer
 * number, information tag, result) followed by the payload, padded to a multiple of four.
 * BuildRequestInfo picks the request tag from the information tag, and ParseMaintenanceInfo
 * recovers the information tag from the header. Both are also given short, empty and aliased
 * variants, which they refuse with a negative code.
 */
#include "common/maintenance_parser.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "common/variant.h"

namespace {

std::vector<std::int32_t> Words(const CZELVariant& v, int n) {
  std::vector<std::int32_t> out(static_cast<std::size_t>(n));
  std::memcpy(out.data(), v.GetData(), static_cast<std::size_t>(n) * 4);
  return out;
}

CZELVariant Info(std::uint32_t tag, std::size_t bytes) {
  std::vector<unsigned char> data(bytes);
  // The bytes run 1, 8, 15 and so on modulo 256, and no value repeats within 256 bytes, so a
  // payload copied from a shifted offset fails the comparison.
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(i * 7 + 1);
  CZELVariant v;
  EXPECT_EQ(v.Set(tag, static_cast<int>(bytes), 1, data.data()), 0);
  return v;
}

TEST(MaintenanceParser, BuildsRecordWithPayload) {
  CZELMaintenanceParser parser;
  const unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  CZELVariant info, request;
  ASSERT_EQ(info.Set(7101, 8, 1, bytes), 0);
  ASSERT_EQ(parser.BuildRequestInfo(1, 2, 0, &info, &request), 0);
  EXPECT_EQ(request.GetTag(), 7129u);
  EXPECT_EQ(request.GetDataSize(), 32);
  EXPECT_EQ(request.GetDataCount(), 1);
  // 32 is the 24-byte header plus 8 payload bytes. Printer 1 and maintenance 2 are passed in that
  // order but stand in the record the other way round.
  EXPECT_EQ(Words(request, 6), (std::vector<std::int32_t>{32, 0, 2, 1, 7101, 0}));
  EXPECT_EQ(std::memcmp(static_cast<unsigned char*>(request.GetData()) + 24, bytes, 8), 0);
}

TEST(MaintenanceParser, HeaderOnlyRecords) {
  struct Case {
    std::int32_t result;
    bool with_info;
    std::uint32_t info_tag;
    std::int32_t header_tag;
  } cases[] = {
      {-1004, true, 7101, 0},  // a failed result carries no information
      {0, false, 0, 0},        // nothing to carry
      {0, true, 7117, 7117},   // an unlisted tag without data keeps its tag in the header
  };
  CZELMaintenanceParser parser;
  for (const auto& c : cases) {
    CZELVariant info = c.info_tag == 7117 ? CZELVariant() : Info(c.info_tag == 0 ? 7101 : c.info_tag, 8), request;
    if (c.info_tag == 7117) info.SetTag(7117);
    ASSERT_EQ(parser.BuildRequestInfo(1, 2, c.result, c.with_info ? &info : nullptr, &request), 0);
    EXPECT_EQ(request.GetTag(), 7126u);
    EXPECT_EQ(request.GetDataSize(), 24);
    EXPECT_EQ(Words(request, 6), (std::vector<std::int32_t>{24, 0, 2, 1, c.header_tag, c.result}));
  }
}

TEST(MaintenanceParser, InformationTheRecordCannotCarryWhollyIsRefused) {
  // An unlisted tag with data, and listed tags shorter than their payload:
  // -1004, and the output is left as it was.
  struct Case {
    std::uint32_t info_tag;
    std::size_t bytes;
  } cases[] = {{7117, 8}, {7199, 1}, {9999, 4096}, {7101, 7}, {7144, 147}, {7152, 1}};
  CZELMaintenanceParser parser;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.info_tag);
    // The output starts out as a filled 7101 variant, so a refused build that cleared or overwrote
    // it would change the tag checked below.
    CZELVariant info = Info(c.info_tag, c.bytes), request = Info(7101, 8);
    EXPECT_EQ(parser.BuildRequestInfo(1, 1001, 0, &info, &request), -1004);
    EXPECT_EQ(request.GetTag(), 7101u);
  }
}

// Several information tags share a request tag, for instance 7103 and 7201 both become 7137, so
// only the tag kept in the header lets the parse give back the right one.
TEST(MaintenanceParser, EveryListedTagPacksAndParsesBack) {
  struct Case {
    std::uint32_t info_tag, request_tag, payload;
  } cases[] = {
      {7100, 7128, 128},  {7101, 7129, 8},     {7102, 7130, 60},    {7103, 7137, 4},    {7201, 7137, 4},
      {7109, 7131, 8},    {7110, 7132, 8},     {7111, 7133, 1},     {7112, 7134, 48},   {7114, 7136, 6},
      {7116, 7138, 1024}, {7158, 7138, 1024},  {7118, 7139, 1},     {7163, 7139, 1},    {7123, 7420, 16},
      {7143, 7165, 72},   {7444, 7165, 72},    {7144, 7166, 148},   {7148, 7167, 2112}, {7150, 7168, 10324},
      {7151, 7169, 624},  {7152, 7170, 512},   {7154, 7171, 16},    {7155, 7172, 112},  {7157, 7173, 8},
      {7161, 7174, 16},   {7162, 7175, 1028},  {7200, 7250, 4},     {7300, 7350, 1216}, {7301, 7351, 1032},
      {7302, 7352, 68},   {7303, 7353, 160},   {7304, 7354, 16},    {7320, 7370, 48},   {7321, 7371, 44},
      {7322, 7372, 44},   {7323, 7373, 44},    {7541, 7561, 1076},  {7542, 7562, 1080},
  };
  CZELMaintenanceParser parser;
  for (const auto& c : cases) {
    CZELVariant info = Info(c.info_tag, c.payload), request, back;
    ASSERT_EQ(parser.BuildRequestInfo(3, 40, 0, &info, &request), 0) << c.info_tag;
    EXPECT_EQ(request.GetTag(), c.request_tag);
    // The size is rounded up to whole words: a payload of 6 gives (24 + 6 + 3) / 4 * 4 = 32, while
    // the 8 of tag 7101 needs no padding.
    const std::uint32_t total = (24 + c.payload + 3) / 4 * 4;
    EXPECT_EQ(static_cast<std::uint32_t>(request.GetDataSize()), total) << c.info_tag;

    ZELMaintenanceHeader h{};
    ASSERT_EQ(parser.ParseMaintenanceInfo(&request, &h, &back), 0) << c.info_tag;
    EXPECT_EQ(h.total_size, total);
    EXPECT_EQ(h.maintenance_id, 40);
    EXPECT_EQ(h.printer_number, 3);
    EXPECT_EQ(h.info_tag, c.info_tag);
    EXPECT_EQ(back.GetTag(), c.info_tag);
    EXPECT_EQ(static_cast<std::uint32_t>(back.GetDataSize()), c.payload);
    EXPECT_EQ(back.GetDataCount(), 1);
    EXPECT_EQ(std::memcmp(back.GetData(), info.GetData(), c.payload), 0) << c.info_tag;
  }
}

TEST(MaintenanceParser, OneByteInformationIsPadded) {
  CZELMaintenanceParser parser;
  CZELVariant info = Info(7111, 1), request;
  ASSERT_EQ(parser.BuildRequestInfo(1, 2, 0, &info, &request), 0);
  EXPECT_EQ(request.GetTag(), 7133u);
  EXPECT_EQ(request.GetDataSize(), 28);
}

TEST(MaintenanceParser, ParsesHeaderOnlyAndIncomingTags) {
  CZELMaintenanceParser parser;
  // Six header words for maintenance 5 and printer 2 with information tag 7199, then one payload
  // word. The first loop passes only the 24 header bytes, the second all 28.
  std::int32_t record[7] = {28, 0, 5, 2, 7199, 0, 0x01020304};
  for (std::uint32_t tag : {7125u, 7126u}) {
    // The output is filled beforehand to show that a header-only request empties it, tag and count
    // included.
    CZELVariant request, info = Info(7101, 8);
    ASSERT_EQ(request.Set(tag, 24, 1, record), 0);
    ZELMaintenanceHeader h{};
    EXPECT_EQ(parser.ParseMaintenanceInfo(&request, &h, &info), 0);
    EXPECT_EQ(info.GetTag(), 0u);
    EXPECT_EQ(info.GetDataCount(), 0);
    EXPECT_EQ(h.maintenance_id, 5);
  }
  // For these request tags the information tag is taken from the header, 7199 here, and the
  // information is the 4 bytes that follow the header.
  for (std::uint32_t tag : {7127u, 7135u}) {
    CZELVariant request, info;
    ASSERT_EQ(request.Set(tag, 28, 1, record), 0);
    ZELMaintenanceHeader h{};
    EXPECT_EQ(parser.ParseMaintenanceInfo(&request, &h, &info), 0);
    EXPECT_EQ(info.GetTag(), 7199u);
    EXPECT_EQ(info.GetDataSize(), 4);
    std::int32_t v = 0;
    std::memcpy(&v, info.GetData(), 4);
    EXPECT_EQ(v, 0x01020304);
  }
  CZELVariant unknown, info;
  ASSERT_EQ(unknown.Set(7176, 28, 1, record), 0);
  ZELMaintenanceHeader h{};
  EXPECT_EQ(parser.ParseMaintenanceInfo(&unknown, &h, &info), -1007);
}

TEST(MaintenanceParser, NeverReadsPastWhatArrived) {
  CZELMaintenanceParser parser;
  // Several cases are one byte short: 7129 needs 24 + 8 = 32 and gets 31, 7137 needs 28 and gets
  // 27. The last two do not even hold a whole header.
  struct Case {
    std::uint32_t request_tag;
    int element_bytes;  // request tag payload + 24 is what the record needs
  } cases[] = {
      {7129, 31}, {7129, 24}, {7168, 24 + 10323}, {7137, 27}, {7126, 23}, {7128, 4},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(c.element_bytes), 0x5A);
    CZELVariant request, info;
    ASSERT_EQ(request.Set(c.request_tag, c.element_bytes, 1, bytes.data()), 0);
    ZELMaintenanceHeader h{};
    EXPECT_EQ(parser.ParseMaintenanceInfo(&request, &h, &info), -1004) << c.request_tag << "/" << c.element_bytes;
    EXPECT_EQ(info.GetDataCount(), 0);
  }
  // Exactly enough is fine.
  std::vector<unsigned char> bytes(32, 0);
  CZELVariant request, info;
  // The header is all zeros, total size included, yet the record passes: the length check goes by
  // the variant's own size.
  ASSERT_EQ(request.Set(7129, 32, 1, bytes.data()), 0);
  ZELMaintenanceHeader h{};
  EXPECT_EQ(parser.ParseMaintenanceInfo(&request, &h, &info), 0);

  // Building never copies more than the information holds.
  for (auto [tag, have] : {std::pair{7101u, 7}, std::pair{7149u, 10323}, std::pair{7103u, 1}}) {
    CZELVariant short_info = Info(tag, static_cast<std::size_t>(have)), out;
    EXPECT_EQ(parser.BuildRequestInfo(1, 1, 0, &short_info, &out), -1004) << tag;
    EXPECT_EQ(out.GetDataCount(), 0);
  }
  // Two elements that together hold enough are accepted.
  std::uint32_t pair[2] = {1, 2};
  CZELVariant two, out;
  // The total counts, not the element size: 2 elements of 4 bytes cover the 8 that tag 7101 needs.
  ASSERT_EQ(two.Set(7101, 4, 2, pair), 0);
  EXPECT_EQ(parser.BuildRequestInfo(1, 1, 0, &two, &out), 0);
}

TEST(MaintenanceParser, ArgumentChecks) {
  CZELMaintenanceParser parser;
  CZELVariant info = Info(7101, 8), request, empty;
  ZELMaintenanceHeader h{};
  EXPECT_EQ(parser.BuildRequestInfo(1, 2, 0, &info, nullptr), -1004);
  EXPECT_EQ(parser.BuildRequestInfo(1, 2, 0, &info, &info), -1004);
  EXPECT_EQ(parser.ParseMaintenanceInfo(&info, &h, &info), -1004);
  EXPECT_EQ(parser.ParseMaintenanceInfo(nullptr, &h, &request), -1004);
  EXPECT_EQ(parser.ParseMaintenanceInfo(&info, &h, nullptr), -1004);
  EXPECT_EQ(parser.ParseMaintenanceInfo(&empty, &h, &request), -1008);
  CZELVariant tagged_empty;
  // A listed tag needs its payload, so having none gives -1008; the unlisted 7117 without data
  // made a header-only record instead.
  ASSERT_EQ(tagged_empty.SetTag(7101), 0);
  EXPECT_EQ(parser.BuildRequestInfo(1, 2, 0, &tagged_empty, &request), -1008);
}

}  // namespace
