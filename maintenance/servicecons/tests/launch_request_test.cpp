// The launcher's command line, its request records and the correction by
// the saved printers.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "maintenance/core/data_interface.h"
#include "maintenance/servicecons/launch_request.h"
#include "platform/text.h"
#include "testsupport/trace_lines.h"

namespace {

using servicecons::CommandRequest;
using servicecons::SCtrlData;
using zel::ToUtf8;

// Runs each line through the parser with a fresh request and checks the result, the fields and the
// trace together.
TEST(CommandLine, PiecesOptionsAndValues) {
  struct Case {
    const char16_t* line;
    int result;
    std::int32_t printer;
    const char* operation;
    const char* level;
    const char* trace;  // part of the one trace line, or null for none
  };
  // The rows cover the defaults, number reading that stops at the first non-digit, lower-casing,
  // doubled blanks, the last of two equal options winning, and each of the four refusals.
  const Case cases[] = {
      {u"", 0, 0, "main", "operator", nullptr},
      {u"/p:", -1, 0, "main", "operator", "/p: does not specify printer ID."},
      {u"/p:abc", 0, 0, "main", "operator", nullptr},
      {u"/p:12x", 0, 12, "main", "operator", nullptr},
      {u"/p:-3", 0, -3, "main", "operator", nullptr},
      {u"/F:Setting", 0, 0, "setting", "operator", nullptr},
      {u"/x:1", -1, 0, "main", "operator", "Unknown option string in the command line \"/x:\""},
      {u"/f", -1, 0, "main", "operator", "Unknown option string in the command line \"/f\""},
      {u"/f:setting  /u:operator /p:2", 0, 2, "setting", "operator", nullptr},
      {u"/u:passservice", 0, 0, "main", "passservice", nullptr},
      {u"/f:pre /f:post", 0, 0, "post", "operator", nullptr},
      {u"/f:fix", -1, 0, "fix", "operator", "Invalid operation string in the command line \"fix\""},
      {u"/u:root", -1, 0, "main", "root", "Incorrect user level string is found = \"root\""},
  };
  zel::test::TraceLines trace;
  ASSERT_TRUE(trace.Running());
  // Drops lines traced before the loop, so the first case sees only its own.
  trace.Take();
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.line));
    CommandRequest r;
    EXPECT_EQ(servicecons::ParseCommandLine(c.line, &r), c.result);
    // Only the parser's own lines: other tests of the build may trace too.
    std::vector<std::string> lines;
    for (std::string& l : trace.Take())
      if (l.find("launch_request.cpp") != std::string::npos) lines.push_back(std::move(l));
    // After a refusal the request may be partly filled, so its fields are compared only on
    // success; the printer, operation and level of the -1 rows are not checked.
    if (c.result == 0) {
      EXPECT_EQ(r.printer, c.printer);
      EXPECT_EQ(ToUtf8(r.operation), c.operation);
      EXPECT_EQ(ToUtf8(r.level_text), c.level);
    }
    if (c.trace) {
      // An assertion rather than an expectation, because the next line indexes lines[0].
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find(c.trace), std::string::npos) << lines[0];
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

TEST(CommandLine, LevelsAndRecords) {
  EXPECT_EQ(servicecons::UserLevelOfText(u"operator"), 1);
  EXPECT_EQ(servicecons::UserLevelOfText(u"administrator"), 2);
  EXPECT_EQ(servicecons::UserLevelOfText(u"service"), 3);
  EXPECT_EQ(servicecons::UserLevelOfText(u"passadmin"), 92);
  EXPECT_EQ(servicecons::UserLevelOfText(u"passservice"), 93);
  // The lookup is exact; lower-casing belongs to ParseCommandLine.
  EXPECT_EQ(servicecons::UserLevelOfText(u"Operator"), 0);
  EXPECT_FALSE(servicecons::LevelAsksAccessCode(1));
  for (int level : {2, 3, 92, 93}) EXPECT_TRUE(servicecons::LevelAsksAccessCode(level));
  struct Row {
    const char16_t* operation;
    SCtrlData record;
  };
  // Printer 5 and level 92 differ from every number in the operation table, so a field left
  // unfilled or put in the wrong place shows up.
  const Row rows[] = {
      {u"main", {0, 5, 92, 0, 2, 2}},   {u"pre", {1, 5, 92, 2, 2, 2}},     {u"post", {2, 5, 92, 2, 2, 2}},
      {u"information", {3, 5, 92, 2, 0, 2}}, {u"setting", {4, 5, 92, 2, 2, 0}},
  };
  for (const Row& row : rows) {
    SCtrlData r{};
    ASSERT_TRUE(servicecons::MakeLaunchRequest(row.operation, 5, 92, &r));
    // Comparing bytes is sound because the record is six int32 in 24 bytes, which leaves no
    // padding.
    EXPECT_EQ(std::memcmp(&r, &row.record, sizeof r), 0) << ToUtf8(row.operation);
  }
  SCtrlData r{};
  EXPECT_FALSE(servicecons::MakeLaunchRequest(u"MAIN", 5, 1, &r));
}

// Builds a saved printer list in which only the leading ID of each record is set and the rest is
// zero. The extra byte keeps data() non-null for an empty list, which CorrectRequest would
// otherwise take for an unreadable one.
std::vector<std::uint8_t> Saved(std::vector<std::int32_t> ids) {
  std::vector<std::uint8_t> records(ids.size() * kSavedPrinterSize + 1);
  for (std::size_t i = 0; i < ids.size(); ++i) std::memcpy(&records[i * kSavedPrinterSize], &ids[i], 4);
  return records;
}

TEST(CommandLine, CorrectionBySavedPrinters) {
  struct Case {
    std::vector<std::int32_t> saved;
    std::int32_t printer;
    const char16_t* operation;
    std::int32_t want_printer;
    const char* want_operation;
  };
  // In order: no printers resets all; a single one wins over a wrong or absent ID and keeps the
  // operation; with two, an absent or unlisted ID resets both fields, and a listed one changes
  // nothing.
  const Case cases[] = {
      {{}, 4, u"setting", 0, "main"},
      {{3}, 7, u"information", 3, "information"},
      {{3}, 0, u"pre", 3, "pre"},
      {{3, 8}, 0, u"setting", 0, "main"},
      {{3, 8}, 9, u"post", 0, "main"},
      {{3, 8}, 8, u"post", 8, "post"},
  };
  for (const Case& c : cases) {
    CommandRequest r;
    r.printer = c.printer;
    r.operation = c.operation;
    const std::vector<std::uint8_t> saved = Saved(c.saved);
    ASSERT_TRUE(servicecons::CorrectRequest(saved.data(), static_cast<int>(c.saved.size()), &r));
    EXPECT_EQ(r.printer, c.want_printer);
    EXPECT_EQ(ToUtf8(r.operation), c.want_operation);
  }
  CommandRequest r;
  // The same count as the first row, but a null list: this must fail instead of falling back to
  // "main".
  EXPECT_FALSE(servicecons::CorrectRequest(nullptr, 0, &r));
}

}  // namespace
