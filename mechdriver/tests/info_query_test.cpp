// The four printer information queries fill their records from the
// printer's replies.
#include <cstdio>
#include <cstring>
#include <utility>

#include "mechdriver/tests/channel_fixture.h"

namespace mctest {
namespace {

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// A record as hexadecimal bytes.
template <typename T>
std::string Dump(const T& record) {
  const auto* p = reinterpret_cast<const unsigned char*>(&record);
  std::string out;
  char byte[4];
  for (std::size_t i = 0; i < sizeof record; ++i) {
    std::snprintf(byte, sizeof byte, "%02X ", p[i]);
    out += byte;
  }
  return out;
}

template <typename T>
T Filled() {
  T record;
  std::memset(&record, 0xAB, sizeof record);
  return record;
}

using InformationQuery = ChannelFixture;

TEST_F(InformationQuery, StatusRecord) {
  struct Case {
    const char* what;
    std::string fields;
    std::function<void(const SZELMCStatusInfo&)> check;
  } cases[] = {
      {"errors converted", StatusFields(14) + B({2, 2, 0x10, 0x1F}),
       [](const SZELMCStatusInfo& s) {
         // valid, status, errors valid, two errors: 0x10 as it is, 0x1F unknown
         EXPECT_EQ(Dump(s).substr(0, 18), "01 0E 01 02 10 FF ");
         EXPECT_EQ(s.warning_valid, 0);
         EXPECT_EQ(s.fatal_valid, 0);
       }},
      {"all fields", StatusFields(3) + B({3, 2, 3, 50}) + B({4, 4, 0, 0, 1, 2}) + B({5, 1, 7}),
       [](const SZELMCStatusInfo& s) {
         EXPECT_EQ(s.status, 3);
         EXPECT_EQ(s.warning_valid, 1);
         EXPECT_EQ(s.warning_count, 2);
         EXPECT_EQ(s.warnings[0], 50);
         EXPECT_EQ(s.warnings[1], 52);
         EXPECT_EQ(s.fatal_valid, 1);
         const std::uint32_t fatal = s.fatal_error;  // packed: read by copy
         EXPECT_EQ(fatal, 0x102u);
         const auto* raw = reinterpret_cast<const unsigned char*>(&s);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 107), 4), B({2, 1, 0, 0}));
         EXPECT_EQ(s.startup_valid, 1);
         EXPECT_EQ(s.startup_mode, 7);
       }},
      {"at most 50 errors", StatusFields(2) + B({2, 60}) + std::string(60, '\x10'),
       [](const SZELMCStatusInfo& s) {
         EXPECT_EQ(s.error_count, 50);
         EXPECT_EQ(s.errors[49], 16);
       }},
      {"no fields", "",
       [](const SZELMCStatusInfo& s) {
         const SZELMCStatusInfo zero{};
         EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer(QueryCommand(1), InformationReply(1, c.fields));
    SZELMCStatusInfo s = Filled<SZELMCStatusInfo>();
    ASSERT_EQ(request_.GetPrinterStatus(&s), 0);
    c.check(s);
  }
}

TEST_F(InformationQuery, InkRecord) {
  std::string cartridges;
  for (int i = 0; i < 7; ++i) cartridges += B({1, 3, 40 + i});
  const std::string fields = B({1, 21, 3}) + cartridges + B({2, 1, 'w'}) + B({3, 2, 0x34, 0x12}) + B({4, 1, 0x05}) +
                             B({5, 2, 0x02, 0x21});
  Answer(QueryCommand(2), InformationReply(2, fields));
  SZELMCInkInfo ink = Filled<SZELMCInkInfo>();
  ASSERT_EQ(request_.GetInkInformation(&ink), 0);
  EXPECT_EQ(ink.remain_valid, 1);
  EXPECT_EQ(ink.remain, 'w');
  EXPECT_EQ(ink.remain_state, 1);
  EXPECT_EQ(ink.cartridges_valid, 1);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ink.cartridges[i].valid, 1) << i;
    EXPECT_EQ(ink.cartridges[i].color, 3) << i;
    EXPECT_EQ(ink.cartridges[i].kind, 1) << i;
    EXPECT_EQ(ink.cartridges[i].remain, 40 + i) << i;
    EXPECT_EQ(ink.cartridges[i].remain_state, 0) << i;
  }
  EXPECT_EQ(ink.job_valid, 1);
  EXPECT_EQ(ink.job_information, 0x1234);
  EXPECT_EQ(ink.replace_valid, 1);
  const std::uint8_t replace[8] = {0, 0, 0, 1, 0, 0, 0, 1};  // bits 0 and 2
  EXPECT_EQ(std::memcmp(ink.replace_flags, replace, 8), 0);
  EXPECT_EQ(ink.ink_info2_valid, 1);
  const std::uint8_t low[8] = {0, 1, 0, 0, 0, 0, 0, 0};   // 0x02: bit 1
  const std::uint8_t high[8] = {0, 0, 0, 1, 0, 1, 0, 0};  // 0x21: bits 0 and 5
  EXPECT_EQ(std::memcmp(ink.ink_info2_low, low, 8), 0);
  EXPECT_EQ(std::memcmp(ink.ink_info2_high, high, 8), 0);
}

TEST_F(InformationQuery, PaperRecord) {
  const std::string fields = B({1, 2, 1, 2}) + B({3, 4, 0x00, 0x0B, 0x34, 0x12}) + B({4, 2, 9, 8}) +
                             B({2, 2, 6, 3}) + B({5, 1, 0x02});
  Answer(QueryCommand(3), InformationReply(3, fields));
  SZELMCPaperInfo paper = Filled<SZELMCPaperInfo>();
  ASSERT_EQ(request_.GetPaperInformation(&paper), 0);
  const SZELMCPaperInfo expected{.path_valid = 1, .path_m1 = 1, .path_m2 = 2,
                                 .width_valid = 1, .width_m1 = 0x0B00, .width_m2 = 0x1234,
                                 .heater_valid = 1, .heater_m1 = 6,
                                 .form_exchange_valid = 1, .form_exchange_bit0 = 0, .form_exchange_bit1 = 1,
                                 .kind_valid = 1, .kind_m1 = 9, .kind_m2 = 8,
                                 .heater_mode = 4, .spare = 0};
  EXPECT_EQ(Dump(paper), Dump(expected));
}

TEST_F(InformationQuery, PrinterRecord) {
  const std::string fields = B({1, 10}) + "SN12345678" + B({2, 5, 0x05, 0xE4, 0x00, 0x0E, 0xF2}) + B({3, 1, 4}) +
                             B({4, 1, 30}) + B({5, 1, 1});
  Answer(QueryCommand(4), InformationReply(4, fields));
  SZELMCPrtInfo info = Filled<SZELMCPrtInfo>();
  ASSERT_EQ(request_.GetPrinterInformation(&info), 0);
  const SZELMCPrtInfo expected{.serial_valid = 1, .serial = {'S', 'N', '1', '2', '3', '4', '5', '6', '7', '8'},
                               .option_valid = 1, .option_absent = 0x02, .option_values = {-2, 2, 4, 0},
                               .cut_position_valid = 1, .cut_position = 4,
                               .sleep_interval_valid = 1, .sleep_interval = 30,
                               .overloaded_alert_valid = 1, .overloaded_alert = 1};
  EXPECT_EQ(Dump(info), Dump(expected));
}

// A query's result, and whether it left a record it was given untouched.
template <typename T>
std::pair<int, bool> Query(CMachineRequest& request, int (CMachineRequest::*query)(T*)) {
  T record = Filled<T>();
  const int rc = (request.*query)(&record);
  return {rc, Dump(record) == Dump(Filled<T>())};
}

TEST_F(InformationQuery, TextAndUnknownRepliesLeaveTheRecords) {
  struct Case {
    int query;
    std::string reply;
    int rc;
  } cases[] = {
      {2, TextReply(2, "BUSY"), -9012}, {3, TextReply(3, "NA"), -9011}, {4, TextReply(4, "BUSY"), -9012},
      {2, "garbage", -9004},            {3, InformationReply(4, ""), -9004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Answer(QueryCommand(c.query), c.reply);
    const std::pair<int, bool> result = c.query == 2   ? Query(request_, &CMachineRequest::GetInkInformation)
                                        : c.query == 3 ? Query(request_, &CMachineRequest::GetPaperInformation)
                                                       : Query(request_, &CMachineRequest::GetPrinterInformation);
    EXPECT_EQ(result, std::make_pair(c.rc, true));
  }
}

TEST_F(InformationQuery, CutFatalCodeEndsTheStatusThere) {
  // A fatal error code of three bytes: the fields before it stay.
  Answer(QueryCommand(1), InformationReply(1, StatusFields(5) + B({2, 1, 0x10}) + B({4, 3, 1, 2, 3})));
  SZELMCStatusInfo s = Filled<SZELMCStatusInfo>();
  ASSERT_EQ(request_.GetPrinterStatus(&s), 0);
  EXPECT_EQ(s.status, 5);
  EXPECT_EQ(s.error_count, 1);
  EXPECT_EQ(s.fatal_valid, 0);
  EXPECT_EQ(s.startup_valid, 0);
}

}  // namespace
}  // namespace mctest
