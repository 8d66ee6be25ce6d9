// The printer status model: records by tag, events going on and off, the
// state changes it reports, print progress, the printer state and the
// serialized printer information, with a status query a test answers.
#include "station/printer_status_model.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "common/variant.h"
#include "link/linkpeer/zel_com_client.h"
#include "station/client_types.h"
#include "station/status_notifier.h"
#include "station/tests/status_test_records.h"
#include "testsupport/temp_root.h"

using namespace statustest;

namespace {

struct Answer {
  int rc = 0;
  Record record;
};

class StatusModel : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadErrorTable(root_, {2001, 5002}, {2111});
    StatusModelLink link;
    link.query = [this](const ZELComTargetInfo& target, std::uint32_t printer, std::uint8_t* out,
                        std::uint32_t range) {
      queries_.push_back({target.nIP, printer, range});
      if (answers_.empty()) return -7000;
      Answer a = answers_.front();
      if (answers_.size() > 1) answers_.erase(answers_.begin());
      if (!a.record.empty()) std::memcpy(out, a.record.data(), 2992);
      return a.rc;
    };
    link.probe = [this](std::uint32_t) { return probe_; };
    model_ = CreatePrinterStatus(std::move(link));
    ASSERT_TRUE(model_);
    CZELVariant init;
    const Record r = StatusRecord(3, 0x10);
    ASSERT_EQ(init.Set(ZELTag_PrinterStatus_ALL, 2992, 1, r.data()), 0);
    ASSERT_EQ(model_->Init(&init), 0);
  }

  // Notices of slot 0 as (event ID, on flag).
  static std::vector<std::pair<std::uint32_t, int>> EventNotices(const CZELStatusNotification& set) {
    std::vector<std::pair<std::uint32_t, int>> out;
    const CZELVariant* v = set.Slot(0);
    if (!v) return out;
    EXPECT_EQ(v->GetTag(), ZELTag_StatusModule_EventNotification);
    for (int i = 0; i < v->GetDataCount(); ++i) {
      const auto* n = static_cast<const std::uint8_t*>(v->GetData()) + i * 56;
      out.emplace_back(Get<std::uint32_t>(n, 0), n[48]);
    }
    return out;
  }

  int Apply(std::uint32_t tag, int size, int count, const void* data, CZELStatusNotification* set) {
    CZELVariant v;
    EXPECT_EQ(v.Set(tag, size, count, data), 0);
    return model_->Update(&v, set);
  }

  zel::test::TempRoot root_;
  std::unique_ptr<CZELStatusPrinterStatusIF> model_;
  std::vector<Answer> answers_;
  std::vector<std::array<std::uint32_t, 3>> queries_;
  int probe_ = -7011;
};

TEST_F(StatusModel, InitTakesTheRecordsThatNameAPrinter) {
  EXPECT_EQ(model_->GetPrinterID(), 3);
  EXPECT_EQ(model_->GetControlPCAddress(), 0x7F000001u);
  EXPECT_EQ(model_->GetControlPCMAC()[5], 3);
  auto fresh = CreatePrinterStatus({});
  CZELVariant v;
  const std::uint32_t word = 5;
  ASSERT_EQ(v.Set(ZELTag_PrinterStatus_EventCount, 4, 1, &word), 0);
  EXPECT_EQ(fresh->Init(&v), -1007);
  EXPECT_EQ(fresh->GetPrinterID(), 0);
  EXPECT_EQ(fresh->Init(nullptr), -1004);
}

TEST_F(StatusModel, HeldEventsAndTheirCount) {
  CZELVariant v;
  v.SetTag(ZELTag_PrinterStatus_Event);
  EXPECT_EQ(model_->GetStatus(&v), 0);
  EXPECT_EQ(v.GetDataCount(), 0);
  v.SetTag(ZELTag_PrinterStatus_EventCount);
  EXPECT_EQ(model_->GetStatus(&v), 0);
  ASSERT_EQ(v.GetDataCount(), 1);
  EXPECT_EQ(Get<std::int32_t>(v.GetData(), 0), 0);
  CZELVariant unknown;
  unknown.SetTag(1050);
  EXPECT_EQ(model_->GetStatus(&unknown), -1007);
}

TEST(EventParameters, LargeValuesAreTenthsRoundedHalfUp) {
  const std::pair<std::int32_t, std::int32_t> table[] = {
      {1019, 1019}, {1020, 102}, {1024, 102}, {1025, 103}, {-5000, -5000}, {2147483647, 214748365}};
  for (const auto& [in, out] : table) {
    auto e = Event(2001, 1, 1, in);
    ScaleEventParameters(e.data());
    EXPECT_EQ(Get<std::int32_t>(e.data(), 24), out) << in;
  }
}

TEST_F(StatusModel, NewEventsGoOnOnceAndAFullRecordTakesOffOnlySelfEndingOnes) {
  const auto cover = Event(2001, 100, 1, 1025);
  const auto paper = Event(2111, 101);
  const auto unknown = Event(4242, 102);
  std::vector<std::uint8_t> three;
  for (const auto& e : {cover, paper, unknown}) three.insert(three.end(), e.begin(), e.end());
  CZELStatusNotification set;
  ASSERT_EQ(Apply(ZELTag_PrinterStatus_Event, 48, 3, three.data(), &set), 0);
  EXPECT_EQ(EventNotices(set), (std::vector<std::pair<std::uint32_t, int>>{{2001, 1}, {2111, 1}, {4242, 1}}));
  EXPECT_EQ(Get<std::int32_t>(static_cast<std::uint8_t*>(set.Slot(0)->GetData()), 24), 103);
  set.Clear();
  ASSERT_EQ(Apply(ZELTag_PrinterStatus_Event, 48, 1, cover.data(), &set), 0);
  EXPECT_TRUE(set.IsEmpty());

  // The record no longer holds any of them: only the self-ending one goes
  // off; a code the table lacks stays until its off notice.
  Record r = StatusRecord(3, 0x10);
  ASSERT_EQ(Apply(ZELTag_PrinterStatus_ALL, 2992, 1, r.data(), &set), 0);
  EXPECT_EQ(EventNotices(set), (std::vector<std::pair<std::uint32_t, int>>{{2001, 0}}));
  set.Clear();
  ASSERT_EQ(Apply(ZELTag_PrinterStatus_ALL, 2992, 1, r.data(), &set), 0);
  EXPECT_TRUE(set.IsEmpty());
  CZELVariant held;
  held.SetTag(ZELTag_PrinterStatus_Event);
  ASSERT_EQ(model_->GetStatus(&held), 0);
  EXPECT_EQ(held.GetDataCount(), 2);

  std::uint8_t off[56] = {};
  std::memcpy(off, unknown.data(), 48);
  ASSERT_EQ(Apply(ZELTag_StatusModule_EventNotification, 56, 1, off, &set), 0);
  EXPECT_EQ(EventNotices(set), (std::vector<std::pair<std::uint32_t, int>>{{4242, 0}}));
  ASSERT_EQ(model_->GetStatus(&held), 0);
  EXPECT_EQ(held.GetDataCount(), 1);
}

TEST_F(StatusModel, StateChangesCarryTheNewRecordThenTheOld) {
  struct Case {
    const char* what;
    std::function<void(Record&)> change;
    bool differs;
  };
  const Case cases[] = {
      {"same", [](Record&) {}, false},
      {"state flags", [](Record& r) { Put<std::uint32_t>(r.data(), 16, 0x40); }, true},
      {"unit byte 1", [](Record& r) { r[2708 + 1] = 1; }, true},
      {"second unit, word at 28", [](Record& r) { Put<std::uint32_t>(r.data(), 2760 + 28, 9); }, true},
      {"second unit, word at 8", [](Record& r) { Put<std::uint16_t>(r.data(), 2760 + 8, 9); }, true},
      {"time only", [](Record& r) { Put<std::int64_t>(r.data(), 8, 1234); }, false},
  };
  for (const Case& c : cases) {
    Record r = StatusRecord(3, 0x10);
    c.change(r);
    CZELStatusNotification set;
    ASSERT_EQ(Apply(ZELTag_PrinterStatus_ALL, 2992, 1, r.data(), &set), 0) << c.what;
    const CZELVariant* change = set.Slot(2);
    ASSERT_EQ(change != nullptr, c.differs) << c.what;
    if (change) {
      ASSERT_EQ(change->GetDataCount(), 2);
      EXPECT_EQ(std::memcmp(change->GetData(), r.data(), 2992), 0) << c.what;
    }
    const Record back = StatusRecord(3, 0x10);
    ASSERT_EQ(Apply(ZELTag_PrinterStatus_ALL, 2992, 1, back.data(), nullptr), 0);
  }
}

TEST_F(StatusModel, ProgressOfAnotherProductOrFurtherOnReplacesTheStoredOne) {
  auto progress = [](const std::u16string& product, std::int32_t count) {
    std::vector<std::uint8_t> p(332, 0);
    PutText(p.data(), 0, product);
    Put<std::int32_t>(p.data(), 264, count);
    return p;
  };
  auto stored = [&] {
    CZELVariant v;
    v.SetTag(ZELTag_PrinterStatus_Progress);
    EXPECT_EQ(model_->GetStatus(&v), 0);
    return Get<std::int32_t>(v.GetData(), 264);
  };
  CZELStatusNotification set;
  ASSERT_EQ(Apply(ZELTag_JobNotifyType_Progress, 332, 1, progress(u"A", 5).data(), &set), 0);
  EXPECT_EQ(stored(), 5);
  ASSERT_EQ(Apply(ZELTag_JobNotifyType_Progress, 332, 1, progress(u"A", 3).data(), &set), 0);
  EXPECT_EQ(stored(), 5);
  ASSERT_EQ(Apply(ZELTag_JobNotifyType_Progress, 332, 1, progress(u"B", 1).data(), &set), 0);
  EXPECT_EQ(stored(), 1);
  ASSERT_EQ(set.Slot(1)->GetDataCount(), 3);
  EXPECT_EQ(set.Slot(1)->GetTag(), ZELTag_JobNotifyType_Progress);
  // A slot keeps one tag.
  EXPECT_EQ(Apply(ZELTag_JobNotifyType_Start, 332, 1, progress(u"B", 1).data(), &set), -1004);
  EXPECT_EQ(Apply(4999, 4, 1, "abc", &set), -1008);
}

TEST_F(StatusModel, ALostControlPcIsOfflineWithOneNetworkErrorEvent) {
  answers_ = {{-7000, {}}};
  CZELStatusNotification set;
  ASSERT_EQ(model_->UpdateAll(&set), 0);
  ASSERT_NE(set.Slot(2), nullptr);
  EXPECT_EQ(Get<std::uint32_t>(set.Slot(2)->GetData(), 16), 0u);
  EXPECT_EQ(Get<std::uint32_t>(static_cast<std::uint8_t*>(set.Slot(2)->GetData()) + 2992, 16), 0x10u);
  EXPECT_EQ(EventNotices(set), (std::vector<std::pair<std::uint32_t, int>>{{5002, 1}}));
  EXPECT_EQ(model_->GetStatusFlags(), 0u);
  // The probe failed, so the query was not repeated.
  EXPECT_EQ(queries_.size(), 1u);
  set.Clear();
  ASSERT_EQ(model_->UpdateAll(&set), 0);
  EXPECT_TRUE(set.IsEmpty());

  // Back: the record drops 5002, whose entry ends it.
  answers_ = {{0, StatusRecord(3, 0x10)}};
  ASSERT_EQ(model_->UpdateAll(&set), 0);
  EXPECT_EQ(EventNotices(set), (std::vector<std::pair<std::uint32_t, int>>{{5002, 0}}));
  EXPECT_EQ(model_->GetStatusFlags(), 0x10u);
}

TEST_F(StatusModel, AProbeThatAnswersRepeatsTheQueryOnce) {
  probe_ = 0;
  Record r = StatusRecord(3, 0x40);
  answers_ = {{-7011, {}}, {0, r}};
  CZELStatusNotification set;
  ASSERT_EQ(model_->UpdateAll(&set), 0);
  EXPECT_EQ(queries_.size(), 2u);
  EXPECT_EQ(model_->GetStatusFlags(), 0x40u);
  EXPECT_EQ(queries_[0][0], 0x7F000001u);
  EXPECT_EQ(queries_[0][1], 3u);
  EXPECT_EQ(queries_[0][2], 0u);
}

TEST_F(StatusModel, ForeignRecordVersionsAndFailedDirectReadsAreReported) {
  Record r = StatusRecord(3, 0x40);
  Put<std::uint32_t>(r.data(), 0, 0x30000);
  answers_ = {{0, r}};
  EXPECT_EQ(model_->UpdateAll(nullptr), -4010);
  EXPECT_EQ(model_->GetStatusFlags(), 0x10u);
  answers_ = {{-8000, {}}};
  CZELVariant v;
  v.SetTag(ZELTag_PrinterStatus_State);
  EXPECT_EQ(model_->GetStatusDirectly(&v), -8000);
  // The state word comes without the rest of the record.
  Record state(2992, 0);
  Put<std::uint32_t>(state.data(), 16, 0x100);
  answers_ = {{0, state}};
  ASSERT_EQ(model_->GetStatusDirectly(&v), 0);
  EXPECT_EQ(Get<std::uint32_t>(v.GetData(), 0), 0x100u);
  EXPECT_EQ(queries_.back()[2], 1u);
  // A direct read leaves the cached record as it was.
  EXPECT_EQ(model_->GetStatusFlags(), 0x10u);
}

TEST(PrinterState, ClassifiedByTheFirstBitAndBlockingEvents) {
  struct Case {
    std::uint32_t flags;
    std::vector<std::uint32_t> event_attrs;
    std::uint32_t inner;
    int state;
  };
  const Case cases[] = {
      {0, {}, 0, 0},          {0x1, {}, 0, 0},         {0x2, {}, 0, 1},        {0x2, {}, 12, 7},
      {0x4, {}, 0, 2},        {0x100 | 0x40, {}, 0, 5}, {0x40000000 | 0x10, {}, 0, 6}, {0x10, {}, 0, 3},
      {0x20, {}, 0, 4},       {0x80, {}, 0, 4},        {0x40, {}, 0, 4},       {0x8, {}, 0, 0},
      {0x80000000 | 0x10, {0x2}, 0, 3}, {0x80000000 | 0x10, {0x8 | 0x1}, 0, 3},
      {0x80000000 | 0x10, {0x1}, 0, 8}, {0x80000000 | 0x10, {0x2, 0x3}, 0, 8},
  };
  for (const Case& c : cases) {
    auto model = CreatePrinterStatus({});
    Record r = StatusRecord(1, c.flags);
    std::vector<std::array<std::uint8_t, 48>> events;
    for (auto a : c.event_attrs) events.push_back(Event(2001, 1, a));
    SetEvents(r, events);
    Put<std::uint32_t>(r.data(), 2988, c.inner);
    CZELVariant v;
    ASSERT_EQ(v.Set(ZELTag_PrinterStatus_ALL, 2992, 1, r.data()), 0);
    ASSERT_EQ(model->Init(&v), 0);
    EXPECT_EQ(model->GetPrinterState(), c.state) << std::hex << c.flags;
  }
}

TEST_F(StatusModel, SerializedPrinterInformationRoundTrips) {
  CZELVariant info;
  info.SetTag(ZELTag_StatusModule_SerializedPrinterInfo);
  ASSERT_EQ(model_->GetStatus(&info), 0);
  ASSERT_EQ(info.GetDataSize(), 496);
  const auto* s = static_cast<const std::uint8_t*>(info.GetData());
  EXPECT_EQ(Get<std::int32_t>(s, 0), 3);
  EXPECT_EQ(Get<std::int32_t>(s, 164), 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(s + 296)), u"127.0.0.1");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(s + 36)), u"QM-8200 Queue");
  EXPECT_EQ(s[366], 1);

  auto copy = CreatePrinterStatus({});
  ASSERT_EQ(copy->Init(&info), 0);
  EXPECT_EQ(copy->GetPrinterID(), 3);
  EXPECT_EQ(copy->GetControlPCAddress(), 0x7F000001u);
  EXPECT_EQ(copy->GetControlPCMAC(), model_->GetControlPCMAC());
  CZELVariant again;
  again.SetTag(ZELTag_StatusModule_SerializedPrinterInfo);
  ASSERT_EQ(copy->GetStatus(&again), 0);
  EXPECT_EQ(std::memcmp(again.GetData(), s, 496), 0);

  std::vector<std::uint8_t> bad(s, s + 496);
  PutText(bad.data(), 296, u"not an address");
  CZELVariant wrong;
  ASSERT_EQ(wrong.Set(ZELTag_StatusModule_SerializedPrinterInfo, 496, 1, bad.data()), 0);
  EXPECT_EQ(copy->Init(&wrong), -1003);
  EXPECT_EQ(copy->GetControlPCAddress(), 0x7F000001u);
}

}  // namespace
