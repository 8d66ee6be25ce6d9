// The status reader over the reply fixtures, through the status library
// doubles and from the stored reply.
#include "driver/settings/status_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "driver/settings/tests/status_fixture.h"
#include "platform/text.h"

namespace {

using zel::test::StatusFixture;

// The model's ink summary: 4 slots in one row.
const std::uint8_t kOneRow[16] = {4, 0, 0, 0, 4, 0, 0, 0, 1, 0};

class StatusReaderTest : public StatusFixture {
 protected:
  std::unique_ptr<CStatusReader> Reader(const void* summary = kOneRow) {
    auto reader = std::make_unique<CStatusReader>();
    reader->Init(u"QM-8200", u"Queue", summary, package_.printer);
    return reader;
  }
  int Parse(CStatusReader& reader, const std::string& name) {
    const std::string bytes = ReplyBytes(name);
    EXPECT_EQ(reader.SetReply(bytes.data(), static_cast<std::uint32_t>(bytes.size())), 1);
    return reader.ParseReply();
  }
};

TEST_F(StatusReaderTest, RepliesAcceptedOrRejected) {
  const struct {
    const char* file;
    int result;
  } cases[] = {
      {"bin_length0.bin", -1},         {"bin_length1.bin", -1},        {"bin_length2.bin", -1},
      {"bin_status0.bin", -1},         {"bin_status0_error.bin", 0},   {"bin_complete.bin", 0},
      {"bin_ink_short.bin", 0},        {"bin_ink_no_mi.bin", 0},       {"bin_overrun.bin", -1},
      {"bin_ink_size0.bin", -1},       {"bin_no_cr.bin", -1},          {"not_a_reply.bin", -1},
      {"txt_complete.txt", 0},         {"txt_paper_path03.txt", 0},    {"txt_paper_path_comma.txt", -1},
      {"txt_missing_semicolon.txt", -1}, {"txt_status0.txt", -1},      {"txt_status0_error.txt", 0},
      {"txt_bad_hex.txt", -1},         {"txt_empty_count.txt", -1},    {"txt_cd_na.txt", 0},
  };
  for (const auto& c : cases) {
    auto reader = Reader();
    EXPECT_EQ(Parse(*reader, c.file), c.result) << c.file;
  }
}

TEST_F(StatusReaderTest, CompleteBinaryReplyFields) {
  auto reader = Reader();
  ASSERT_EQ(Parse(*reader, "bin_complete.bin"), 0);
  EXPECT_TRUE(reader->IsBinary()) << "\"@BDC ST2\" is binary although it begins with \"@BDC ST\"";
  std::uint8_t v = 0;
  EXPECT_EQ(reader->GetByteField(1, &v), 1);
  EXPECT_EQ(v, 1);
  const struct {
    int type;
    std::uint8_t value;
  } bytes[] = {{2, 0}, {20, 2}, {24, 0x24}, {28, 0x28}, {29, 0x29}, {39, 0x39}, {49, 0x49}};
  for (const auto& b : bytes) {
    EXPECT_EQ(reader->GetByteField(b.type, &v), 1) << b.type;
    EXPECT_EQ(v, b.value) << b.type;
  }
  ASSERT_NE(reader->GetWarnings(), nullptr);
  EXPECT_EQ(*reader->GetWarnings(), (std::vector<std::uint8_t>{0x10, 0x12, 0x20}));
  EXPECT_EQ(reader->GetPaperPath()[0], 1);
  EXPECT_EQ(reader->GetPaperPath()[1], 7);
  ASSERT_TRUE(reader->HasCdBlock());
  const auto& cd = reader->GetCdBlock();
  EXPECT_EQ(cd.kind, 3);
  EXPECT_EQ(cd.word_a, 0x0102);
  EXPECT_EQ(cd.c, 3);
  EXPECT_EQ(cd.d, 4);
  EXPECT_EQ(cd.word_b, 0x0506);
  EXPECT_EQ(cd.e, 7);
  EXPECT_EQ(cd.f, 8);
  EXPECT_EQ(cd.g, 9);
  ASSERT_TRUE(reader->HasInkRemaining());
  EXPECT_EQ(reader->GetInkLead(), 0x0A);
  EXPECT_EQ(reader->GetInkRemaining(), (std::vector<std::uint8_t>{100, 0, 68, 25}));
  EXPECT_TRUE(reader->HasMiValue());
  EXPECT_EQ(reader->GetMiValue(), 0x33);
  ASSERT_NE(reader->GetBlockField(14), nullptr);
  EXPECT_EQ(*reader->GetBlockField(14), (std::vector<std::uint8_t>{0xAA, 0xBB}));
  ASSERT_NE(reader->GetInkCodes(), nullptr);
  EXPECT_EQ(*reader->GetInkCodes(), (std::vector<std::uint32_t>{7, 0x100, 0x201, 0x300, 0x400, 0x500, 0x600, 0x700}));
  EXPECT_EQ(*reader->GetInkLevelList(), (std::vector<std::uint8_t>{80, 0, 255, 255, 255, 255, 255}));
  EXPECT_EQ(*reader->GetInkKinds(), (std::vector<std::uint32_t>{7, 0x10, 0x10, 4, 1, 2, 8, 8}));
  EXPECT_EQ(*reader->GetColourList(), (std::vector<std::uint32_t>{2, 0x0C0B0A, 0x030201}));
  ASSERT_NE(reader->GetSbText(), nullptr);
  EXPECT_EQ(*reader->GetSbText(), "SB:abc");
  ASSERT_NE(reader->GetSerialNumber(), nullptr);
  EXPECT_EQ(*reader->GetSerialNumber(), "SN12345678AB");
  EXPECT_EQ(*reader->GetBlockField(32), (std::vector<std::uint8_t>{32, 3, 0x11, 0x22, 0x33}));
  EXPECT_EQ(*reader->GetBlockField(36), (std::vector<std::uint8_t>{0, 5, 9, 9}));
  EXPECT_EQ(*reader->GetBlockField(42), (std::vector<std::uint8_t>{0x42, 0x42}));
  std::uint32_t value = 0;
  EXPECT_EQ(reader->GetValue40(&value), 1);
  EXPECT_EQ(value, 0x12345678u);

  // Level 0 of ink 0x201 (low byte not 0) is in the other group; the
  // warnings 0x10 and 0x12 name inks 1 and 3 (low bytes 0): first group.
  EXPECT_EQ(reader->GetInkStateFlags(), 0x20001u);

  std::uint8_t block[8];
  EXPECT_EQ(reader->CopyField21(block), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(block, block + 8), (std::vector<std::uint8_t>{7, 1, 2, 3, 4, 5, 6, 7}))
      << "a block of 9 bytes is cut to 7";
  EXPECT_EQ(reader->CopyField27(block), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(block, block + 8), (std::vector<std::uint8_t>{2, 0x27, 0x28, 0, 0, 0, 0, 0}));

  std::uint8_t raw[64] = {};
  std::uint32_t length = 0;
  EXPECT_EQ(reader->GetRawInkField(raw, &length), 1);
  EXPECT_EQ(length, 24u);
  EXPECT_EQ(raw[0], 15);
  EXPECT_EQ(raw[1], 22);
  EXPECT_EQ(reader->GetRawInkField(nullptr, nullptr), 1);

  InkLevelRecord levels;
  std::memset(&levels, 0x5A, sizeof levels);
  reader->GetInkLevels(&levels);
  EXPECT_EQ(levels.valid, 1);
  EXPECT_EQ(levels.count, 4);
  EXPECT_EQ(std::vector<std::int32_t>(levels.first_row, levels.first_row + 4),
            (std::vector<std::int32_t>{100, 0, 68, 25}));
  EXPECT_EQ(levels.cd_g_flag, 1);
  EXPECT_EQ(levels.cd_g_value, 9);
  EXPECT_EQ(levels.paper_path_flag, 1);
  EXPECT_EQ(levels.paper_path_value, 1);
  EXPECT_EQ(levels.untouched[0], 0x5A5A5A5A);
}

TEST_F(StatusReaderTest, CompleteTextReplyFields) {
  auto reader = Reader();
  ASSERT_EQ(Parse(*reader, "txt_complete.txt"), 0);
  EXPECT_FALSE(reader->IsBinary());
  EXPECT_EQ(*reader->GetWarnings(), (std::vector<std::uint8_t>{0x10, 0x12}));
  EXPECT_EQ(*reader->GetInkLevelList(), (std::vector<std::uint8_t>{100, 0x4B, 255, 0})) << "\"FF\" is stored as 100";
  EXPECT_EQ(*reader->GetInkKinds(), (std::vector<std::uint32_t>{4, 0x10, 0x10, 4, 0x10}));
  EXPECT_EQ(reader->GetPaperPath()[0], 1);
  EXPECT_EQ(reader->GetPaperPath()[1], 5);
  const auto& cd = reader->GetCdBlock();
  EXPECT_TRUE(reader->HasCdBlock());
  EXPECT_EQ(cd.kind, 3);
  EXPECT_EQ(cd.word_a, 0x0102);
  EXPECT_EQ(cd.word_b, 0x0506);
  EXPECT_EQ(cd.g, 9);
  EXPECT_EQ(reader->GetMiValue(), 0x33);
  EXPECT_EQ(reader->GetInkLead(), 0x0A);
  EXPECT_EQ(reader->GetInkRemaining(), (std::vector<std::uint8_t>{0x64, 0x32, 0x50, 0}));
  EXPECT_EQ(*reader->GetBlockField(14), (std::vector<std::uint8_t>{7}));
  EXPECT_EQ(*reader->GetInkCodes(), (std::vector<std::uint32_t>{4, 0x100, 0x200, 0x300, 0x400}));
  EXPECT_EQ(*reader->GetColourList(), (std::vector<std::uint32_t>{2, 0x0C0B0A, 0x030201}));
  EXPECT_EQ(*reader->GetSbText(), "SB:hello");
  // Text form: ink 1 is the first group, the others the other one.
  EXPECT_EQ(reader->GetInkStateFlags(), 0x30001u);
  EXPECT_EQ(reader->GetRawInkField(nullptr, nullptr), 0) << "a text reply has no raw ink field";
}

TEST_F(StatusReaderTest, PaperPathAndCdEdgeCases) {
  auto reader = Reader();
  ASSERT_EQ(Parse(*reader, "txt_paper_path03.txt"), 0);
  EXPECT_TRUE(reader->HasPaperPath());
  EXPECT_EQ(reader->GetPaperPath()[0], 255);
  EXPECT_EQ(reader->GetPaperPath()[1], 255);
  ASSERT_EQ(Parse(*reader, "txt_cd_na.txt"), 0);
  EXPECT_TRUE(reader->HasCdBlock());
  EXPECT_EQ(reader->GetCdBlock().kind, 255);
  EXPECT_EQ(reader->GetCdBlock().word_a, 0);
  EXPECT_EQ(reader->GetCdBlock().g, 255);
  // Absent fields read as their defaults.
  EXPECT_FALSE(reader->HasPaperPath());
  EXPECT_EQ(reader->GetPaperPath()[0], 255);
  EXPECT_EQ(reader->GetMiValue(), 255);
}

TEST_F(StatusReaderTest, TextInkItems) {
  auto reader = Reader();
  const std::string reply = "@BDC ST\r\nST:01;AI:XX:9,CW:01NA10;INK:12x ,-0A0;ink:0001;IQ:reWEci;\x0c";
  ASSERT_EQ(reader->SetReply(reply.data(), static_cast<std::uint32_t>(reply.size())), 1);
  ASSERT_EQ(reader->ParseReply(), 0);
  EXPECT_EQ(reader->GetInkRemaining(), (std::vector<std::uint8_t>{50, 0x10})) << "\"NA\" stores 50";
  // Read from the right: trailing non-digits left out, a minus sign gives 0;
  // the second item replaces the first.
  EXPECT_EQ(*reader->GetInkCodes(), (std::vector<std::uint32_t>{1, 1}));
  EXPECT_EQ(*reader->GetInkKinds(), (std::vector<std::uint32_t>{3, 1, 2, 8}));
  const std::string first = "@BDC ST\r\nST:01;INK:12x ,-0A0;\x0c";
  ASSERT_EQ(reader->SetReply(first.data(), static_cast<std::uint32_t>(first.size())), 1);
  ASSERT_EQ(reader->ParseReply(), 0);
  EXPECT_EQ(*reader->GetInkCodes(), (std::vector<std::uint32_t>{2, 0x12, 0}));
}

TEST_F(StatusReaderTest, InkRemainingNeedsTheLayout) {
  auto reader = Reader();
  ASSERT_EQ(Parse(*reader, "bin_ink_short.bin"), 0);
  EXPECT_FALSE(reader->HasInkRemaining()) << "a list shorter than slots x rows";
  ASSERT_EQ(Parse(*reader, "bin_ink_no_mi.bin"), 0);
  EXPECT_TRUE(reader->HasInkRemaining());
  EXPECT_FALSE(reader->HasMiValue());
  EXPECT_EQ(reader->GetMiValue(), 255);
  auto bare = Reader(nullptr);
  ASSERT_EQ(Parse(*bare, "bin_complete.bin"), 0);
  EXPECT_FALSE(bare->HasInkRemaining()) << "no ink layout";
  InkLevelRecord levels{};
  bare->GetInkLevels(&levels);
  EXPECT_EQ(levels.valid, 0);
  // Two rows of 3: the second row starts after the first.
  const std::uint8_t two_rows[16] = {6, 0, 0, 0, 3, 0, 0, 0, 2, 0};
  auto rows = Reader(two_rows);
  const std::string reply = std::string("@BDC ST2\r\n") + std::string("\x0e\x00\x01\x01\x01\x0b\x07\x0a\x01\x02\x03\x04\x05\x06", 14);
  ASSERT_EQ(rows->SetReply(reply.data(), static_cast<std::uint32_t>(reply.size())), 1);
  ASSERT_EQ(rows->ParseReply(), 0);
  rows->GetInkLevels(&levels);
  EXPECT_EQ(levels.count, 3);
  EXPECT_EQ(std::vector<std::int32_t>(levels.first_row, levels.first_row + 3), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(std::vector<std::int32_t>(levels.second_row, levels.second_row + 3), (std::vector<std::int32_t>{4, 5, 6}));
}

TEST_F(StatusReaderTest, InkLevelsServeTenInksARow) {
  const std::uint8_t twelve[16] = {24, 0, 0, 0, 12, 0, 0, 0, 2, 0};
  auto reader = Reader(twelve);
  std::string fields = std::string("\x01\x01\x01\x0b\x19", 5);
  for (int i = 1; i <= 25; ++i) fields.push_back(static_cast<char>(i));
  const std::size_t total = fields.size() + 2;
  const std::string reply = std::string("@BDC ST2\r\n") + static_cast<char>(total) + '\0' + fields;
  ASSERT_EQ(reader->SetReply(reply.data(), static_cast<std::uint32_t>(reply.size())), 1);
  ASSERT_EQ(reader->ParseReply(), 0);
  InkLevelRecord levels;
  std::memset(&levels, 0x5A, sizeof levels);
  reader->GetInkLevels(&levels);
  EXPECT_EQ(levels.count, 12);
  EXPECT_EQ(levels.first_row[9], 11) << "the lead byte comes first";
  EXPECT_EQ(levels.second_row[0], 14);
  EXPECT_EQ(levels.second_row[9], 23);
  EXPECT_EQ(levels.cd_g_flag, 0) << "nothing beyond the tenth ink of a row is written";
  EXPECT_EQ(levels.untouched[0], 0x5A5A5A5A);
  EXPECT_EQ(levels.untouched[1], 0x5A5A5A5A);
}

TEST_F(StatusReaderTest, AFailedParseKeepsNothingOfTheLastOne) {
  auto reader = Reader();
  ASSERT_EQ(Parse(*reader, "bin_complete.bin"), 0);
  ASSERT_EQ(Parse(*reader, "txt_missing_semicolon.txt"), -1);
  EXPECT_EQ(reader->GetSerialNumber(), nullptr);
  EXPECT_EQ(reader->GetInkCodes(), nullptr);
  EXPECT_EQ(reader->GetByteField(1, nullptr), 0);
}

TEST_F(StatusReaderTest, StatusModulePathFromTheMonitorLibrary) {
  const struct {
    const char* info;
    int type;
    int result;
    const char* file;
  } cases[] = {
      {"Result=-1\n", 6, -1, nullptr},
      {"Result=0\n", 6, 1, nullptr},
      {"Result=2\nStatusLibrary=NSMStatus64.so\n", 6, 2, "NSMStatus64.so"},
      {"Result=4\nMode=1\nStatusLibrary=NSMStatus64.so\n", 6, 3, "NSMStatus64.so"},
      {"Result=4\nMode=2\nStatusLibrary=NSMStatus64.so\nProgram2=Two\n", 6, 4, "NSMStatus64.so"},
      {"Result=4\nMode=2\nStatusLibrary=NSMStatus64.so\nProgram2=Two\n", 2, 4, "Two"},
      {"Result=3\nNeeded=0\n", 6, -1, nullptr},
  };
  for (const auto& c : cases) {
    MonitorInfo(c.info);
    auto reader = Reader();
    char16_t path[260] = {};
    EXPECT_EQ(reader->GetStatusModulePath(c.type, path), c.result) << c.info;
    if (c.file) {
      EXPECT_EQ(zel::ToUtf8(path), DriverFolder() + c.file) << c.info;
    }
  }
  const auto log = LogLines("StatusMonitor.log");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "NSM_GetInfoW printer=Queue driver=QM-8200 kind=3 size=0 locked=1");
  EXPECT_NE(log[1].find("locked=1"), std::string::npos) << "both queries under the status lock";
}

TEST_F(StatusReaderTest, RefreshThroughEitherInterface) {
  Reply("bin_complete.bin");
  LibraryFixture("Flag=1\n");
  auto reader = Reader();
  EXPECT_EQ(reader->RefreshPrinterStatus(), static_cast<std::int32_t>(ReplyBytes("bin_complete.bin").size()));
  EXPECT_EQ(reader->HasSecondInterface(), 1u);
  EXPECT_EQ(reader->GetLibraryFlag(), 1);
  ASSERT_NE(reader->GetSerialNumber(), nullptr);
  EXPECT_EQ(*reader->GetSerialNumber(), "SN12345678AB");
  auto calls = LogLines("StatusLibrary.log");
  EXPECT_EQ(calls, (std::vector<std::string>{"PrGetPrinterStatus2 Queue", "PrReleasePrinterStatus"}));

  MonitorInfo("Result=4\nMode=2\nStatusLibrary=NSMStatusOld64.so\n");
  Reply("txt_complete.txt");
  auto old = Reader();
  EXPECT_EQ(old->RefreshPrinterStatus(), static_cast<std::int32_t>(ReplyBytes("txt_complete.txt").size()));
  EXPECT_EQ(old->HasSecondInterface(), 0u);
  EXPECT_EQ(old->GetLibraryFlag(), 0);
  EXPECT_EQ(*old->GetSbText(), "SB:hello");
  calls = LogLines("StatusLibrary.log");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2], "PrGetPrinterStatus Queue");
}

TEST_F(StatusReaderTest, RefreshFailuresAnswerZero) {
  auto reader = Reader();
  EXPECT_EQ(reader->RefreshPrinterStatus(), 0) << "no reply";
  Reply("bin_complete.bin");
  LibraryFixture("Length=0\n");
  EXPECT_EQ(reader->RefreshPrinterStatus(), 0) << "length 0";
  LibraryFixture("");
  MonitorInfo("Result=2\nStatusLibrary=NSMStatus64.so\n");
  EXPECT_EQ(reader->RefreshPrinterStatus(), 0) << "the library answered 2: not a status library path";
  MonitorInfo("Result=4\nStatusLibrary=Missing.so\n");
  EXPECT_EQ(reader->RefreshPrinterStatus(), 0) << "no status library";
  EXPECT_EQ(reader->GetByteField(1, nullptr), 0);
}

TEST_F(StatusReaderTest, LoadsTheStoredReply) {
  const std::string stored = ReplyBytes("bin_status0_error.bin");
  ASSERT_EQ(data_->WriteStoredValue(102, stored.data(), static_cast<std::uint32_t>(stored.size()), 4), 0u);
  std::unique_ptr<CStatusReader> reader(data_->CreateStatusReader());
  ASSERT_NE(reader, nullptr);
  EXPECT_TRUE(reader->HasInkLayout());
  reader->LoadStoredStatus();
  std::uint8_t error = 0;
  EXPECT_EQ(reader->GetByteField(2, &error), 1);
  EXPECT_EQ(error, 5);
  EXPECT_EQ(zel::ToUtf8(reader->DriverDirectory()), DriverFolder());
}

}  // namespace
