// The selector's routing of event notices between the PS observers and
// the normal observers, and its observer lists.
#include "station/client_notify_selector.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/variant.h"

namespace {

constexpr std::uint32_t kPrinter = 3;

struct Notice {
  std::uint32_t id;
  std::uint32_t time;
  bool on;
};

CZELVariant Notices(const std::vector<Notice>& list) {
  CZELVariant v;
  for (const auto& n : list) {
    std::uint8_t rec[56] = {};
    std::memcpy(rec, &n.id, 4);
    std::memcpy(rec + 16, &n.time, 4);
    const std::uint32_t high = 0x5A;
    std::memcpy(rec + 20, &high, 4);
    rec[48] = n.on ? 1 : 0;
    v.Add(4000, 56, 1, rec);
  }
  return v;
}

// One step of a case: set the printer's event-receiver flag, hold or free
// its maintenance lock, or route a variant of notices.
struct Step {
  enum Kind { kFlag, kLock, kRoute } kind;
  int value = 0;
  std::vector<Notice> notices;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  // What the observers saw, one entry per call: "PS" or "N", then each
  // notice as id and + or -.
  std::vector<std::string> seen;
  std::size_t pending;
};

Step Flag(int f) { return {Step::kFlag, f, {}}; }
Step Lock(bool held) { return {Step::kLock, held ? 1 : 0, {}}; }
Step Route(std::vector<Notice> n) { return {Step::kRoute, 0, std::move(n)}; }

std::string Describe(const char* side, const void* data) {
  const auto* v = static_cast<const CZELVariant*>(data);
  std::string out = side;
  const auto* bytes = static_cast<const std::uint8_t*>(v->GetData());
  for (int i = 0; i < v->GetDataCount(); ++i) {
    std::uint32_t id = 0;
    std::memcpy(&id, bytes + i * 56, 4);
    out += " " + std::to_string(id) + (bytes[i * 56 + 48] ? "+" : "-");
  }
  return out;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases{
      {"OnGoesToPsAndItsClearFollows",
       {Flag(1), Route({{2111, 100, true}}), Route({{2111, 100, false}})},
       {"PS 2111+", "PS 2111-"},
       0},
      {"OnAndClearInOneVariantSplit",
       {Flag(1), Route({{2111, 100, true}, {2111, 100, false}})},
       {"N 2111-", "PS 2111+"},
       1},
      {"FlagZeroSendsBothToNormal",
       {Flag(0), Route({{2111, 100, true}}), Route({{2111, 100, false}})},
       {"N 2111+", "N 2111-"},
       0},
      {"UnknownPrinterCountsAsFlagZero", {Route({{2111, 100, true}})}, {"N 2111+"}, 0},
      {"ClearFollowsItsOnNoticeAfterTheFlagChanged",
       {Flag(1), Route({{2111, 100, true}}), Flag(0), Route({{2111, 100, false}})},
       {"PS 2111+", "PS 2111-"},
       0},
      {"ClearWithoutMatchGoesToNormal", {Flag(1), Route({{2111, 100, false}})}, {"N 2111-"}, 0},
      {"ClearOfAnotherOccurrenceDoesNotMatch",
       {Flag(1), Route({{2111, 100, true}}), Route({{2111, 101, false}})},
       {"PS 2111+", "N 2111-"},
       1},
      {"MaintenanceLockHeldSendsOnToNormal",
       {Flag(1), Lock(true), Route({{2111, 100, true}}), Lock(false), Route({{2111, 100, false}})},
       {"N 2111+", "N 2111-"},
       0},
      {"MixedVariantSplitsPerNotice",
       {Flag(1), Route({{2111, 1, true}}), Route({{2111, 1, false}, {5001, 2, true}, {1004, 3, false}})},
       {"PS 2111+", "N 1004-", "PS 2111- 5001+"},
       1},
  };
  return cases;
}

class SelectorRouting : public ::testing::TestWithParam<Case> {};

TEST_P(SelectorRouting, RoutesEachNoticeToOneSide) {
  bool lock_held = false;
  CZELClientNotifySelector selector([&](std::uint32_t printer) { return printer == kPrinter && lock_held; });
  std::vector<std::string> seen;
  ASSERT_EQ(selector.AddObserver(0, -1, 0, [&](std::int32_t type, std::uint32_t printer, const void* data) {
    EXPECT_EQ(type, 0);
    EXPECT_EQ(printer, kPrinter);
    seen.push_back(Describe("PS", data));
    return 0;
  }), 0);
  ASSERT_EQ(selector.AddObserver(1, 5, 0, [&](std::int32_t, std::uint32_t, const void* data) {
    seen.push_back(Describe("N", data));
    return -1;  // a failing observer changes nothing
  }), 0);
  for (const auto& step : GetParam().steps) {
    switch (step.kind) {
      case Step::kFlag:
        ASSERT_EQ(selector.SetEventReceiver(kPrinter, step.value), 0);
        break;
      case Step::kLock:
        lock_held = step.value != 0;
        break;
      case Step::kRoute: {
        const CZELVariant v = Notices(step.notices);
        ASSERT_EQ(selector.Notify(0, kPrinter, &v), 0);
        break;
      }
    }
  }
  EXPECT_EQ(seen, GetParam().seen);
  EXPECT_EQ(selector.PendingCount(), GetParam().pending);
}

INSTANTIATE_TEST_SUITE_P(Rules, SelectorRouting, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SelectorRouting, RefusesWhatIsNotAnEventNotification) {
  CZELClientNotifySelector selector;
  int calls = 0;
  selector.AddObserver(1, 1, 0, [&](std::int32_t, std::uint32_t, const void*) { return ++calls, 0; });
  CZELVariant other;
  const std::uint8_t rec[48] = {};
  other.Set(1006, 48, 1, rec);
  EXPECT_EQ(selector.Notify(0, 1, &other), -1004);
  EXPECT_EQ(selector.Notify(0, 1, nullptr), -1004);
  CZELVariant small;
  small.Set(4000, 48, 1, rec);
  EXPECT_EQ(selector.Notify(0, 1, &small), -1004);
  EXPECT_EQ(calls, 0);
}

TEST(SelectorObservers, ListsByModeAndType) {
  struct Row {
    std::int32_t mode;
    std::int32_t type;
    int add;
  };
  const std::vector<Row> rows{{0, 0, 0}, {0, 4, 0}, {1, 0, 0}, {1, 5, 0}, {2, 1, -10002}, {5, 1, -10003},
                              {-1, 1, -10003}, {1, 6, -1004}, {1, -1, -1004}};
  CZELClientNotifySelector selector;
  for (const auto& r : rows) {
    EXPECT_EQ(selector.AddObserver(r.mode, 1, r.type, [](std::int32_t, std::uint32_t, const void*) { return 0; }),
              r.add)
        << r.mode << "/" << r.type;
    EXPECT_EQ(selector.RemoveObserver(r.mode, 1, r.type), r.add) << r.mode << "/" << r.type;
  }
  EXPECT_EQ(selector.Notify(6, 1, nullptr), -1004);
  EXPECT_EQ(selector.RemoveObserver(1, 42, 2), 0);  // absent is no error
}

TEST(SelectorObservers, OtherTypesReachEveryObserverInIndexOrderAndASecondAddReplaces) {
  CZELClientNotifySelector selector;
  std::vector<std::string> calls;
  auto observer = [&](const std::string& name) {
    return [&calls, name](std::int32_t type, std::uint32_t printer, const void* data) {
      calls.push_back(name + ":" + std::to_string(type) + ":" + std::to_string(printer) + ":" +
                      std::to_string(static_cast<const CZELVariant*>(data)->GetTag()));
      return name == "b" ? -5 : 0;
    };
  };
  ASSERT_EQ(selector.AddObserver(1, 7, 4, observer("x")), 0);
  ASSERT_EQ(selector.AddObserver(1, 7, 4, observer("c")), 0);  // replaces x
  ASSERT_EQ(selector.AddObserver(0, -2, 4, observer("a")), 0);
  ASSERT_EQ(selector.AddObserver(1, 3, 4, observer("b")), 0);
  ASSERT_EQ(selector.AddObserver(1, 3, 2, observer("other type")), 0);
  CZELVariant v;
  v.SetTag(10100);
  EXPECT_EQ(selector.Notify(4, 9, &v), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"a:4:9:10100", "b:4:9:10100", "c:4:9:10100"}));
}

}  // namespace
