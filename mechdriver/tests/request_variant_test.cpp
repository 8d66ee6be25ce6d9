/*
 * Checks the helpers that move values between request variants and plain C++ data. On the way in,
 * a record, switch or text is taken only if the variant's tag and size allow it, and a refused
 * record is left cleared. On the way out, the SetOut form insists on an out variant while the
 * Answer forms tolerate a null one. The tests share no state and need neither printer nor channel.
 */
#include "mechdriver/request_variant.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "mechdriver/machine_ctrl_if.h"

namespace {

struct Pair {
  std::int32_t a;
  std::int32_t b;
};

CZELVariant Ints(std::uint32_t tag, std::initializer_list<std::int32_t> values) {
  CZELVariant v;
  // An empty list leaves the variant unset, without tag or data.
  if (values.size() > 0) v.Set(tag, sizeof(std::int32_t), static_cast<int>(values.size()), values.begin());
  return v;
}

// A record is taken only with its tag and all of its bytes.
TEST(RequestVariant, RecordsNeedTheirTagAndEveryByte) {
  struct Case {
    CZELVariant in;
    int rc;
  } cases[] = {
      {Ints(7, {1, 2}), 0},
      {Ints(7, {1, 2, 3}), 0},
      {Ints(7, {1}), -1004},
      {Ints(8, {1, 2}), -1004},
      {CZELVariant{}, -1004},
  };
  for (const auto& c : cases) {
    // Starting from 9 shows that a refusal clears the record. With {1, 2, 3} the surplus third
    // value is ignored and b becomes 2.
    Pair record{9, 9};
    EXPECT_EQ(mcvariant::TakeRecord(&c.in, 7, "tag", record), c.rc);
    // Filled, or cleared and never half-filled.
    EXPECT_EQ(record.b, c.rc == 0 ? 2 : 0);
  }
  Pair record{};
  EXPECT_EQ(mcvariant::TakeRecord(nullptr, 7, "tag", record), -1004);
}

TEST(RequestVariant, SwitchIsZeroOrOne) {
  for (std::int32_t value : {0, 1, 2, -1}) {
    const CZELVariant in = Ints(ZELTag_MCRequest_ZEL_INT, {value});
    std::int32_t read = -5;
    EXPECT_EQ(mcvariant::TakeSwitch(&in, read), value == 0 || value == 1 ? 0 : -1004) << value;
  }
}

// A handler that must answer refuses a missing out; an optional answer
// leaves it alone and succeeds.
TEST(RequestVariant, RequiredAndOptionalAnswers) {
  EXPECT_EQ(mcvariant::SetOutInt(nullptr, ZELTag_MCRequest_ZEL_INT, 5), -1004);
  EXPECT_EQ(mcvariant::AnswerInt(nullptr, ZELTag_MCRequest_ZEL_INT, 5), 0);
  EXPECT_EQ(mcvariant::AnswerText(nullptr, ZELTag_MCRequest_ZEL_STRING, "x"), 0);
  CZELVariant out;
  ASSERT_EQ(mcvariant::AnswerText(&out, ZELTag_MCRequest_ZEL_STRING, "OK"), 0);
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_ZEL_STRING);
  EXPECT_EQ(mcvariant::DataBytes(&out), 3u);
  EXPECT_STREQ(static_cast<const char*>(out.GetData()), "OK");
}

TEST(RequestVariant, WideTextStopsAtNulOrEnd) {
  const char16_t with_nul[] = u"ab\0cd";
  // No NUL here, so the text must end with the data: 4 bytes are two characters.
  const char16_t without[] = {u'x', u'y'};
  CZELVariant a, b;
  a.Set(ZELTag_MCRequest_ZEL_STRING, sizeof with_nul, 1, with_nul);
  b.Set(ZELTag_MCRequest_ZEL_STRING, sizeof without, 1, without);
  EXPECT_EQ(mcvariant::WideText(&a), u"ab");
  EXPECT_EQ(mcvariant::WideText(&b), u"xy");
  EXPECT_EQ(mcvariant::WideText(nullptr), u"");
}

}  // namespace
