// Event records from printer status readings: which codes become which
// events, their handling flags from the error control table, the limit of
// 32 records, and how a reading changes the list of present events.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/error_ctrl_tbl.h"
#include "platform/text.h"
#include "printhub/notification/event_handler.h"
#include "testsupport/temp_root.h"

namespace {

// A handler whose list building the tests can call.
class Handler : public CEventHandler {
 public:
  using CEventHandler::BuildEvents;
};

// Builds a zeroed reading in which a list counts as valid only when it has entries, so Status(0)
// carries neither errors nor warnings. The copies do not check bounds: callers must keep both
// lists within the arrays of SZELMCStatusInfo and within the 8-bit counts.
SZELMCStatusInfo Status(std::uint8_t state, std::vector<std::uint8_t> errors = {},
                        std::vector<std::uint8_t> warnings = {}) {
  SZELMCStatusInfo s{};
  s.status_valid = 1;
  s.status = state;
  s.error_valid = errors.empty() ? 0 : 1;
  s.error_count = static_cast<std::uint8_t>(errors.size());
  std::copy(errors.begin(), errors.end(), s.errors);
  s.warning_valid = warnings.empty() ? 0 : 1;
  s.warning_count = static_cast<std::uint8_t>(warnings.size());
  std::copy(warnings.begin(), warnings.end(), s.warnings);
  return s;
}

std::vector<std::int32_t> Ids(const CEventHandler::Records& records) {
  std::vector<std::int32_t> ids;
  for (const auto& r : records) ids.push_back(r.nEventID);
  return ids;
}

// A list in the unit's form ends at the first record with ID 0, or after kPSMaxEvents when it is
// full. Records behind a gap are therefore not seen, which lets the tests notice a list that was
// not closed up.
std::vector<std::int32_t> Ids(const PSEventRecord* records) {
  std::vector<std::int32_t> ids;
  for (std::size_t i = 0; i < kPSMaxEvents && records[i].nEventID != 0; ++i) ids.push_back(records[i].nEventID);
  return ids;
}

// Replaces the content of the process-wide table. The temporary stream is destroyed at the end of
// its statement, so the text is on disk before Load reads it. A failed ASSERT here leaves only
// this helper; the calling test runs on.
void LoadTable(const std::filesystem::path& folder, const std::string& text) {
  const auto file = folder / "ErrorControlTable.txt";
  std::ofstream(file) << text;
  CZELErrorCtrlTbl::GetInstance()->Clear();
  ASSERT_EQ(CZELErrorCtrlTbl::GetInstance()->Load(zel::ToUtf16(file.string()).c_str()), 0);
}

// One reading with a single error code, and the event IDs it must give. An empty list means that
// the code gives no event in that state.
struct CodeCase {
  std::uint8_t state;
  std::uint8_t code;
  std::uint8_t paper_path;
  std::vector<std::int32_t> events;
};

class StatusCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(StatusCodes, BecomeTheirEvents) {
  const CodeCase& c = GetParam();
  SZELMCStatusInfo status = Status(c.state, {c.code});
  SZELMCInkInfo ink{};
  ink.remain_state = 1;
  ink.cartridges_valid = 1;
  // The cartridges stay the same for all cases. Their error and low marks raise nothing by
  // themselves: state 0 with code 21 expects an empty list although they are set.
  ink.cartridges[0] = {1, 2, 0, 0, 3};   // colour 2, error, level 0
  ink.cartridges[1] = {1, 6, 0, 40, 1};  // colour 6, low
  ink.cartridges[2] = {1, 7, 0, 10, 5};  // colour 7, state 5
  SZELMCPaperInfo paper{};
  paper.path_m1 = c.paper_path;
  Handler handler;
  handler.EnableCoverOpenResetCheck(false);
  EXPECT_EQ(Ids(handler.BuildEvents(nullptr, &status, &ink, &paper, nullptr)), c.events)
      << "state " << int(c.state) << " code " << int(c.code);
}

// The event depends on more than the code. Code 21 gives 2132 in state 2 but 2111 in state 14, and
// code 65 in state 2 gives 2106 for paper path 3 but 2107 for path 4.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusCodes,
    ::testing::Values(CodeCase{2, 21, 3, {2132}}, CodeCase{14, 21, 3, {2111}}, CodeCase{14, 22, 3, {2112}},
                      CodeCase{2, 22, 3, {2133}}, CodeCase{2, 16, 3, {2131}}, CodeCase{2, 32, 3, {2001}},
                      CodeCase{14, 32, 3, {2011}}, CodeCase{2, 39, 3, {2007}}, CodeCase{14, 38, 3, {2018}},
                      CodeCase{2, 40, 3, {2402}}, CodeCase{2, 48, 3, {2302}}, CodeCase{2, 50, 3, {2312}},
                      CodeCase{2, 52, 3, {2333}}, CodeCase{2, 53, 3, {2326}}, CodeCase{2, 54, 3, {2336}},
                      CodeCase{2, 55, 3, {}}, CodeCase{2, 65, 3, {2106}}, CodeCase{2, 65, 4, {2107}},
                      CodeCase{2, 81, 3, {4021}}, CodeCase{2, 83, 3, {2192}}, CodeCase{2, 15, 3, {}},
                      CodeCase{2, 84, 3, {}}, CodeCase{2, 31, 3, {}},
                      // Outside the error states errors are not turned into events.
                      CodeCase{0, 21, 3, {}}, CodeCase{1, 32, 3, {}}),
    [](const ::testing::TestParamInfo<CodeCase>& info) {
      // Names such as State2Code65Path4 must be unique within the suite, so a new row needs a
      // combination of state, code and path that is not in the table yet.
      return "State" + std::to_string(info.param.state) + "Code" + std::to_string(info.param.code) + "Path" +
             std::to_string(info.param.paper_path);
    });

// State 14 with codes 21 and 22 gives 2111 and 2112 from the general handler. This handler must
// give 2132 and 2133 instead, the IDs that the same codes have in state 2.
TEST(EventHandler, PrnFilePrintingNeverReportsAPaperEnd) {
  SZELMCStatusInfo status = Status(14, {21, 22});
  SZELMCInkInfo ink{};
  SZELMCPaperInfo paper{};
  CPrnFilePrintingEventHandler prn;
  PSEventRecord present[kPSMaxEvents] = {};
  ASSERT_EQ(prn.CollectEvents(nullptr, &status, &ink, &paper, nullptr, present, 0), 0);
  EXPECT_EQ(Ids(present), (std::vector<std::int32_t>{2132, 2133}));
}

// Without ink and paper replies, error 21 must not become 2132. The fatal error and the warnings
// still get through, the fatal one first, and the four warning codes give three records.
TEST(EventHandler, ErrorsNeedAllThreeRepliesWarningsAndServiceEventsDoNot) {
  SZELMCStatusInfo status = Status(2, {21, 0}, {2, 49, 52, 7});
  status.fatal_valid = 1;
  const std::uint8_t fatal[4] = {2, 2, 10, 6};
  // Writes the four bytes from the offset of fatal_error onwards. The same bytes must come back at
  // the start of byDetail in the first record.
  std::memcpy(reinterpret_cast<std::uint8_t*>(&status) + offsetof(SZELMCStatusInfo, fatal_error), fatal, 4);
  Handler handler;
  auto records = handler.BuildEvents(nullptr, &status, nullptr, nullptr, nullptr);
  EXPECT_EQ(Ids(records), (std::vector<std::int32_t>{7101, 1312, 1501, 1345}));
  EXPECT_EQ(std::memcmp(records[0].byDetail, fatal, 4), 0);
  // No reading at all: the printer is lost.
  EXPECT_EQ(Ids(handler.BuildEvents(nullptr, nullptr, nullptr, nullptr, nullptr)), (std::vector<std::int32_t>{5001}));
}

TEST(EventHandler, AtMost32RecordsFromOneReading) {
  // The 33 errors alone exceed the limit. BuildEvents counts repeated IDs, so it fills all 32
  // records with them, and it is CollectEvents that folds equal IDs into one entry.
  std::vector<std::uint8_t> errors(33, 21);
  std::vector<std::uint8_t> warnings(10, 1);
  SZELMCStatusInfo status = Status(2, errors, warnings);
  SZELMCInkInfo ink{};
  SZELMCPaperInfo paper{};
  Handler handler;
  EXPECT_EQ(handler.BuildEvents(nullptr, &status, &ink, &paper, nullptr).size(), kPSMaxEvents);
  PSEventRecord present[kPSMaxEvents] = {};
  ASSERT_EQ(handler.CollectEvents(nullptr, &status, &ink, &paper, nullptr, present, 0), 0);
  // One record per event ID.
  EXPECT_EQ(Ids(present), (std::vector<std::int32_t>{2132}));
}

TEST(EventHandler, FlagsComeFromTheErrorControlTable) {
  zel::test::TempRoot root;
  LoadTable(root.path(),
            "[ErrorControl]\n"
            "2132.InvalidAutoRetry=1\n2132.AutoRecovery=1\n2132.HelpFile=a\n"
            "2111.AutoRecovery=1\n2111.ReplyNotice=1\n2111.HelpFile=b\n"
            "1313.KeepOn=1\n1313.AutoRecovery=1\n1313.SorterUp=1\n1313.HelpFile=c\n"
            "5002.ForRequester=1\n5002.InvalidAutoRetry=1\n5002.KeepOn=1\n5002.HelpFile=d\n");
  struct {
    std::int32_t id;
    std::uint32_t flags;
  } cases[] = {{2132, 0x01}, {2111, 0x06}, {1313, 0x1A}, {5002, 0x28}, {9999, 0x00}};
  for (const auto& c : cases) {
    PSEventRecord r{};
    // A leftover value, to show that MakeEventRecord resets the requester instead of keeping what
    // the record held before.
    r.nRequester = 5;
    MakeEventRecord(c.id, &r);
    EXPECT_EQ(r.nEventID, c.id);
    EXPECT_EQ(r.nFlags, c.flags) << c.id;
    EXPECT_EQ(r.nRequester, 0u);
    EXPECT_GT(r.llTime, 1600000000);
  }
  // The table is shared by the whole process; left loaded, its flags would reach the records of
  // later tests.
  CZELErrorCtrlTbl::GetInstance()->Clear();
}

TEST(EventHandler, ATarnEventCarriesTheCartridgeBitsOfTheFlaggedItems) {
  SZELMCInkInfo ink{};
  ink.replace_valid = 1;
  ink.ink_info2_valid = 1;
  // Items 1 and 4 (flag positions 1 and 5) watched and present; item 2 present but not watched.
  ink.replace_flags[1] = 1;
  ink.replace_flags[5] = 1;
  ink.ink_info2_low[1] = 1;
  ink.ink_info2_low[5] = 1;
  ink.ink_info2_low[2] = 1;
  // Deriving gives the test a way to call AddTarnEvent directly, without a full reading.
  struct Probe : CEventHandler {
    Records Add(const SZELMCInkInfo* ink, bool replaced) {
      Records r;
      AddTarnEvent(ink, r, replaced);
      return r;
    }
  } probe;
  auto records = probe.Add(&ink, false);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].nEventID, 2350);
  // The sum is 5. Flag position 5 stands for bit 0x04, so the bit cannot be worked out by shifting
  // by the position.
  EXPECT_EQ(records[0].nDetailValue, 0x01 | 0x04);
  // Replaced counts every present item.
  EXPECT_EQ(probe.Add(&ink, true)[0].nDetailValue, 0x01 | 0x02 | 0x04);
  ink.ink_info2_valid = 0;
  // The presence marks count only while ink_info2_valid is set. Without it no record is added, not
  // even one with an empty detail value.
  EXPECT_TRUE(probe.Add(&ink, true).empty());
}

TEST(EventHandler, PresentEventsGrowByNewOnesAndLoseClearedOnesButKeepThoseAwaitingAReply) {
  SZELMCInkInfo ink{};
  SZELMCPaperInfo paper{};
  CEventHandler handler;
  handler.EnableCoverOpenResetCheck(false);
  // The caller owns this list and passes it to each reading; CollectEvents compares the new
  // reading with it and updates it in place.
  PSEventRecord present[kPSMaxEvents] = {};
  SZELMCStatusInfo both = Status(2, {21, 16});
  ASSERT_EQ(handler.CollectEvents(nullptr, &both, &ink, &paper, nullptr, present, 0), 0);
  EXPECT_EQ(Ids(present), (std::vector<std::int32_t>{2132, 2131}));
  // A new one is added behind; the present ones stay though one is gone.
  SZELMCStatusInfo other = Status(2, {21, 23});
  ASSERT_EQ(handler.CollectEvents(nullptr, &other, &ink, &paper, nullptr, present, 0), 0);
  EXPECT_EQ(Ids(present), (std::vector<std::int32_t>{2132, 2131, 2105}));
  // Nothing new: what is no longer reported is dropped.
  SZELMCStatusInfo one = Status(2, {23});
  ASSERT_EQ(handler.CollectEvents(nullptr, &one, &ink, &paper, nullptr, present, 0), 0);
  EXPECT_EQ(Ids(present), (std::vector<std::int32_t>{2105}));
  // An event that awaits a reply stays while the printer no longer reports it.
  present[1].nEventID = 2350;
  SZELMCStatusInfo idle = Status(0);
  ASSERT_EQ(handler.CollectEvents(nullptr, &idle, &ink, &paper, nullptr, present, 0), 0);
  // 2350 stood in slot 1 behind 2105. Dropping 2105 must move it up to slot 0, or the list would
  // seem to end before it.
  EXPECT_EQ(Ids(present), (std::vector<std::int32_t>{2350}));
}

// Once answered, the event is no longer in the present list, so the handler object itself has to
// remember it. All the readings must therefore go through the same handler.
TEST(EventHandler, APaperEndAnsweredWhileThePrinterStillReportsItIsNotRaisedAgain) {
  SZELMCInkInfo ink{};
  SZELMCPaperInfo paper{};
  CEventHandler handler;
  handler.EnableCoverOpenResetCheck(false);
  PSEventRecord present[kPSMaxEvents] = {};
  const SZELMCStatusInfo ended = Status(14, {21});
  ASSERT_EQ(handler.CollectEvents(nullptr, &ended, &ink, &paper, nullptr, present, 0), 0);
  EXPECT_EQ(Ids(present), (std::vector<std::int32_t>{2111}));
  // The reply takes it out of the unit's list; the roll is still empty.
  present[0] = PSEventRecord{};
  // Several readings, because the suppression must last as long as the fault is reported and not
  // just for the first reading after the reply.
  for (int reading = 0; reading < 3; ++reading) {
    ASSERT_EQ(handler.CollectEvents(nullptr, &ended, &ink, &paper, nullptr, present, 0), 0);
    EXPECT_TRUE(Ids(present).empty()) << reading;
  }
  // The other roll ends meanwhile: a fault of its own.
  const SZELMCStatusInfo both = Status(14, {21, 22});
  ASSERT_EQ(handler.CollectEvents(nullptr, &both, &ink, &paper, nullptr, present, 0), 0);
  EXPECT_EQ(Ids(present), (std::vector<std::int32_t>{2112}));
  // Paper loaded: the next paper end is a new fault.
  present[0] = PSEventRecord{};
  const SZELMCStatusInfo idle = Status(0);
  // This reading without code 21 is what ends the suppression. Without it, the next paper end
  // would be held back as in the loop above.
  ASSERT_EQ(handler.CollectEvents(nullptr, &idle, &ink, &paper, nullptr, present, 0), 0);
  ASSERT_EQ(handler.CollectEvents(nullptr, &ended, &ink, &paper, nullptr, present, 0), 0);
  EXPECT_EQ(Ids(present), (std::vector<std::int32_t>{2111}));
}

TEST(EventHandler, ThePresentListNeverGrowsBeyond32) {
  SZELMCInkInfo ink{};
  SZELMCPaperInfo paper{};
  CEventHandler handler;
  PSEventRecord present[kPSMaxEvents] = {};
  // Fills all slots with IDs 9000 to 9031, so the new event 2132 finds no room.
  for (std::size_t i = 0; i < kPSMaxEvents; ++i) present[i].nEventID = 9000 + static_cast<std::int32_t>(i);
  SZELMCStatusInfo status = Status(2, {21});
  ASSERT_EQ(handler.CollectEvents(nullptr, &status, &ink, &paper, nullptr, present, 0), 0);
  std::vector<std::int32_t> ids = Ids(present);
  // An ASSERT, because front and back must not be called on an empty vector. The new event is left
  // out; it pushes no present one from the list.
  ASSERT_EQ(ids.size(), kPSMaxEvents);
  EXPECT_EQ(ids.front(), 9000);
  EXPECT_EQ(ids.back(), 9031);
}

TEST(EventHandler, AwaitingReplyIDs) {
  // Single IDs, not ranges: 2127 and 2129 await a reply but 2128 between them does not, and 2113
  // and 2131 lie just outside. ID 0 must be false, since it marks a free slot.
  for (std::int32_t id : {2114, 2120, 2127, 2129, 2130, 2190, 2350, 2351, 2401, 5002})
    EXPECT_TRUE(CEventHandler::IsAwaitingReply(id)) << id;
  for (std::int32_t id : {2113, 2128, 2131, 2111, 5001, 0}) EXPECT_FALSE(CEventHandler::IsAwaitingReply(id)) << id;
}

}  // namespace
