// zeldevmode on real record files: the printout names every field by its
// name and byte, and the comparison names the fields that differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settings/devmode.h"
#include "driver/settings/devmode_layout.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace {

// Runs the built tool to its end and returns its printed lines. The output is drained before Wait,
// since a child blocked on a full pipe would not exit. A status of -1 means that Wait gave none;
// the tool itself returns 0, 1 or 2.
std::vector<std::string> RunTool(const std::vector<std::string>& args, int* status) {
  std::vector<std::string> argv{(zel::test::BinDir() / "zeldevmode").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  zel::test::Child child(argv);
  std::vector<std::string> lines;
  while (auto line = child.ReadLine()) lines.push_back(*line);
  *status = child.Wait().value_or(-1);
  return lines;
}

class DevModeRecordTool : public ::testing::Test {
 protected:
  std::string Save(const std::string& name, const std::vector<std::uint8_t>& record) {
    const auto path = root_.path() / name;
    // The iterator pair keeps zero bytes, where a C string would end at the first one.
    zel::test::WriteFile(path, std::string(record.begin(), record.end()));
    return path.string();
  }
  // GoogleTest builds a new fixture for each test, so the tests can reuse a file name such as
  // a.bin.
  zel::test::TempRoot root_;
};

TEST_F(DevModeRecordTool, PrintsEveryFieldByNameAndByte) {
  std::vector<std::uint8_t> record(kDevModeSize, 0);
  CDevMode dm(record.data());
  dm.SetDmModelName(u"QM-8200");
  dm.SetDmCopies(12);
  dm.SetDmSpecVersion(kDevModeSpecVersion);
  record[300] = 0x7F;  // a byte without a field
  int status = -1;
  const auto lines = RunTool({"print", Save("a.bin", record)}, &status);
  EXPECT_EQ(status, 0);
  auto has = [&](const std::string& text) {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("224 dmModelName"));
  EXPECT_TRUE(has("\"QM-8200\""));
  // The tool pads the byte to four columns and the name to 24, so the spacing is part of the
  // match.
  EXPECT_TRUE(has("  86 dmCopies                 12"));
  EXPECT_TRUE(has("  64 dmSpecVersion            1025"));
  EXPECT_TRUE(has(" 460 460"));
  EXPECT_TRUE(has("bytes 296-303"));
  // One line per field, plus one for the gap 296-303 that holds byte 300; the other gaps are zero
  // and print nothing.
  EXPECT_EQ(lines.size(), DevModeFields().size() + 1);
}

TEST_F(DevModeRecordTool, NamesTheFieldsThatDiffer) {
  std::vector<std::uint8_t> a(kDevModeSize, 0), b(kDevModeSize, 0);
  CDevMode(b.data()).SetDmCopies(3);
  CDevMode(b.data()).SetBits460(0x80, 1);
  b[400] = 1;   // inside the print-setting block, no field of its own
  b[1100] = 1;  // the application block
  b[980] = 1;   // bytes 976 to 1015 have no field
  int status = -1;
  const auto lines = RunTool({"diff", Save("a.bin", a), Save("b.bin", b)}, &status);
  EXPECT_EQ(status, 1);
  // Five changes give six lines: the raw writes do not touch 964, so one of the two setters
  // changes it as well. The lines come in byte order.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "dmCopies: 0 -> 3");
  // rfind with position 0 tests for a prefix and leaves the printed values open.
  EXPECT_EQ(lines[1].rfind("dmPrintSetting:", 0), 0u);
  EXPECT_EQ(lines[2].rfind("460:", 0), 0u);
  EXPECT_EQ(lines[3].rfind("964:", 0), 0u);
  // A gap matches no field, so the tool has no values to print and gives the bare name.
  EXPECT_EQ(lines[4], "bytes 976-1015");
  EXPECT_EQ(lines[5].rfind("dmApplicationBlock:", 0), 0u);

  const auto same = RunTool({"diff", Save("c.bin", a), Save("d.bin", a)}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(same.empty());
}

TEST_F(DevModeRecordTool, RefusesFilesThatAreNoRecord) {
  int status = -1;
  // One byte short of a record.
  RunTool({"print", Save("short.bin", std::vector<std::uint8_t>(1207, 0))}, &status);
  EXPECT_EQ(status, 2);
  RunTool({"print", (root_.path() / "none.bin").string()}, &status);
  EXPECT_EQ(status, 2);
  RunTool({"frobnicate"}, &status);
  EXPECT_EQ(status, 2);
}

TEST(DevModeLayout, TheGapsAreTheBytesWithoutFields) {
  std::vector<std::pair<std::size_t, std::size_t>> gaps;
  for (const DevModeGap& g : DevModeGaps()) gaps.emplace_back(g.first, g.last);
  // Both ends are inclusive: {976, 1015} is 40 bytes. The gaps hold 78 of the 1208 bytes, which
  // leaves 1130 to the fields.
  const std::vector<std::pair<std::size_t, std::size_t>> expected = {
      {204, 219}, {296, 303}, {764, 767}, {894, 895}, {948, 951}, {962, 963}, {970, 971}, {976, 1015}};
  EXPECT_EQ(gaps, expected);
}

}  // namespace
