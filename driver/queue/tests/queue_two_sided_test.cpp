// The queue's two-sided feature of the print-ticket provider: offered on
// the media and paper tests alone, without the status monitor's report of a
// duplex unit, and chosen as the settings' duplex value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/printticket/handler/nvink_output_handlers.h"
#include "driver/printticket/handler/tests/handler_fixture.h"

namespace {

// A source with the two-sided feed, a paper without the two-sided
// exclusion.
const char kDuplexModel[] = R"(
dat 12 u32 = 0x0780AF1F
dat 32 u32 = 0x4
source: 0:s16=7 2:s16=2 8:u32=0x100000 12:u32=4 24:s32=890 28:s32=1270 32:s32=2159 36:s32=2794
paper: 0:s16=9 4:s16=1 8:s32=2976 12:s32=4209 16:u32=0x3 28:s16=0 30:s16=0
table1: 0:s32=0
kind: 0:u32=1 4:u32=0x3 16:s16=1
mode: 0:s16=1 12:u32=1 16:u32=0x3 48:u16=0x3 116:u16=1 204:u16=1
A: 0:s16=1 6:s16=1 8:u32=1 12:s16=1 22:u16=150 96:u32=0x3
)";

class QueueTwoSided : public pttest::HandlerFixture {};

TEST_F(QueueTwoSided, OfferedWithoutAUnitReport) {
  for (const char* monitor : {"OptionState=0\n", "Result=2\nOptionState=3\n", "OptionState=4\n"}) {
    SCOPED_TRACE(monitor);
    MonitorInfo(monitor);
    CData* data = Use(kDuplexModel);
    ASSERT_NE(data, nullptr);
    data->SetDmOutputPaper(9);
    CNVInkJobDuplexAllDocumentsContiguously duplex;
    Attach(duplex);
    EXPECT_EQ(pttest::OptionIds(duplex), (std::vector<std::int32_t>{1, 3, 2}));
  }
  // The paper tests still hold: a source without the two-sided feed.
  std::string model = kDuplexModel;
  model.replace(model.find("8:u32=0x100000"), 14, "8:u32=0x000000");
  CData* data = Use(model);
  ASSERT_NE(data, nullptr);
  data->SetDmOutputPaper(9);
  CNVInkJobDuplexAllDocumentsContiguously duplex;
  Attach(duplex);
  EXPECT_EQ(pttest::OptionIds(duplex), (std::vector<std::int32_t>{1}));
}

TEST_F(QueueTwoSided, TheOptionIsTheDuplexValue) {
  CData* data = Use(kDuplexModel);
  ASSERT_NE(data, nullptr);
  data->SetDmOutputPaper(9);
  CNVInkJobDuplexAllDocumentsContiguously duplex;
  Attach(duplex);
  const struct {
    std::int32_t asked, dm_duplex;
    std::uint16_t binding;
  } rows[] = {{3, 3, 2}, {2, 2, 0}, {1, 1, 0}, {3, 3, 2}};
  for (const auto& row : rows) {
    EXPECT_EQ(duplex.SetSelection(row.asked), 0) << row.asked;
    std::int32_t id = 0;
    ASSERT_EQ(duplex.GetSelection(&id), 0);
    EXPECT_EQ(id, row.dm_duplex) << row.asked;
    if (row.dm_duplex != 1) EXPECT_EQ(data->GetDmBindingEdge(), row.binding) << row.asked;
  }
  EXPECT_NE(duplex.SetSelection(7), 0);
}

}  // namespace
