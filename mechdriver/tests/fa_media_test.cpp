// Media adjustment tables, panel media and the fixed printer information
// against a printer model.
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/tests/fa_fixture.h"

namespace fatest {
namespace {

constexpr std::int32_t kRead = 0x40006;
constexpr std::int32_t kWrite = 0x30002;
constexpr std::int32_t kSetPanel = 0x30027;

std::uint64_t Key(std::uint32_t index, std::uint8_t media) { return static_cast<std::uint64_t>(index) << 32 | media; }

class FaMedia : public FaFixture {
 protected:
  std::vector<std::int64_t> ReadAddresses() {
    std::vector<std::int64_t> out;
    for (const Received& r : SentOf(kRead)) out.push_back(r.Param(u"addr"));
    return out;
  }
  void Panel(const std::string& fields) {
    std::lock_guard lock(model_.mutex);
    model_.panel = fields;
  }
};

TEST_F(FaMedia, DelayOffsetsAreSixSignedWordsPerQualityAndDirection) {
  const std::uint16_t first = 96 * 2 + 0x52A;
  for (int k = 0; k < 6; ++k) model_.SetValue(static_cast<std::uint16_t>(first + 4 * k), 2, static_cast<std::uint16_t>(k - 2));
  CZELVariant in = Record(ZELTag_MCRequest_DelayOffsetDataRequest,
                          SZELMCDelayOffsetDataRequest{Key(2, 7), ZELQuality_HighQuality, ZELSS_HomeWard}),
              out;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_MEDIATABLEDATA, &in, &out), 0);
  EXPECT_EQ(ReadAddresses(), (std::vector<std::int64_t>{0x5EA, 0x5EE, 0x5F2, 0x5F6, 0x5FA, 0x5FE}));
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_DelayOffsetData);
  const auto record = OutRecord<SZELMCDelayOffsetData>(out);
  EXPECT_EQ(record.key, Key(2, 7));
  EXPECT_EQ(record.quality, ZELQuality_HighQuality);
  EXPECT_EQ(record.direction, ZELSS_HomeWard);
  EXPECT_EQ((std::vector<std::int32_t>(record.value, record.value + 6)), (std::vector<std::int32_t>{-2, -1, 0, 1, 2, 3}));

  // Written back through the set request: the low 16 bits of each value.
  SZELMCDelayOffsetData set = record;
  set.quality = ZELQuality_Normal;
  set.direction = ZELSS_OutWard;
  for (int k = 0; k < 6; ++k) set.value[k] = 0x10000 * 5 + 100 * k - 250;
  CZELVariant write = Record(ZELTag_MCRequest_DelayOffsetData, set);
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_MEDIATABLEDATA_1, &write, nullptr), 0);
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(model_.Value(static_cast<std::uint16_t>(96 * 2 + 0x510 + 4 * k), 2),
              static_cast<std::uint16_t>(100 * k - 250));
}

TEST_F(FaMedia, TimingWidthAndSourceValuesSitAtTheirColumns) {
  struct Case {
    const char* what;
    std::uint32_t tag_get;
    CZELVariant request;
    std::uint16_t address;
  } cases[] = {
      {"print timing, normal", ZELTag_MCRequest_PrintTimingBidDataRequest,
       Record(ZELTag_MCRequest_PrintTimingBidDataRequest, SZELMCPrintTimingBidDataRequest{Key(1, 3), 1, 99}), 0x566},
      {"print timing, high", ZELTag_MCRequest_PrintTimingBidDataRequest,
       Record(ZELTag_MCRequest_PrintTimingBidDataRequest, SZELMCPrintTimingBidDataRequest{Key(0, 3), 2, 0}), 0x508},
      {"width 1024, lower roll", ZELTag_MCRequest_WidthSourceDataRequest,
       Record(ZELTag_MCRequest_WidthSourceDataRequest, SZELMCWidthSourceDataRequest{Key(1, 3), 1024, 1}), 0x19D0},
      {"width 512, upper roll", ZELTag_MCRequest_WidthSourceDataRequest,
       Record(ZELTag_MCRequest_WidthSourceDataRequest, SZELMCWidthSourceDataRequest{Key(3, 3), 512, 0}), 0x1A60},
      {"width 2048", ZELTag_MCRequest_WidthDataRequest,
       Record(ZELTag_MCRequest_WidthDataRequest, SZELMCWidthDataRequest{Key(0, 3), 2048, 5}), 0x1992},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    model_.SetValue(c.address, 2, 0xFF9C);  // -100
    model_.ClearLog();
    CZELVariant out;
    ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_MEDIATABLEDATA_2, &c.request, &out), 0);
    EXPECT_EQ(ReadAddresses(), std::vector<std::int64_t>{c.address});
    // Every out record ends in the value, at offset 16; the request's fields lead.
    EXPECT_EQ(out.GetDataSize(), 24);
    const auto got = OutRecord<SZELMCWidthData>(out);
    EXPECT_EQ(got.value, -100);
    EXPECT_EQ(std::memcmp(out.GetData(), c.request.GetData(), 16), 0);
    // And written back.
    SZELMCWidthData set = got;
    set.value = 0x7FFF1234;
    CZELVariant write;
    write.Set(out.GetTag(), 24, 1, &set);
    model_.ClearLog();
    ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_MEDIATABLEDATA, &write, nullptr), 0);
    EXPECT_EQ(model_.Value(c.address, 2), 0x1234u);
    EXPECT_EQ(SentOf(kWrite).size(), 1u);
  }
}

TEST_F(FaMedia, SelectorsOutOfRangeTouchNothing) {
  struct Case {
    const char* what;
    std::uint32_t code;
    CZELVariant in;
  } cases[] = {
      {"width 1000", ZEL_MC_REQ_FA_GET_MEDIATABLEDATA,
       Record(ZELTag_MCRequest_WidthDataRequest, SZELMCWidthDataRequest{0, 1000, 0})},
      {"width 1000 written", ZEL_MC_REQ_FA_SET_MEDIATABLEDATA,
       Record(ZELTag_MCRequest_WidthData, SZELMCWidthData{0, 1000, 0, 5, 0})},
      {"source 2", ZEL_MC_REQ_FA_GET_MEDIATABLEDATA,
       Record(ZELTag_MCRequest_WidthSourceDataRequest, SZELMCWidthSourceDataRequest{0, 512, 2})},
      {"source 2 written", ZEL_MC_REQ_FA_SET_MEDIATABLEDATA,
       Record(ZELTag_MCRequest_WidthSourceData, SZELMCWidthSourceData{0, 512, 2, 1, 0})},
      {"quality 0", ZEL_MC_REQ_FA_GET_MEDIATABLEDATA,
       Record(ZELTag_MCRequest_PrintTimingBidDataRequest, SZELMCPrintTimingBidDataRequest{0, 0, 0})},
      {"direction 2", ZEL_MC_REQ_FA_GET_MEDIATABLEDATA,
       Record(ZELTag_MCRequest_DelayOffsetDataRequest, SZELMCDelayOffsetDataRequest{0, 1, 2})},
      {"direction 2 written", ZEL_MC_REQ_FA_SET_MEDIATABLEDATA,
       Record(ZELTag_MCRequest_DelayOffsetData, SZELMCDelayOffsetData{0, 1, 2, {}})},
      // A media index past the tables would wrap onto other NVRAM.
      {"media index 683", ZEL_MC_REQ_FA_SET_MEDIATABLEDATA,
       Record(ZELTag_MCRequest_DelayOffsetData, SZELMCDelayOffsetData{Key(683, 0), 1, 0, {}})},
      {"media index 2^31", ZEL_MC_REQ_FA_GET_MEDIATABLEDATA,
       Record(ZELTag_MCRequest_WidthDataRequest, SZELMCWidthDataRequest{Key(0x80000000u, 0), 512, 0})},
      {"back print past the tables", ZEL_MC_REQ_FA_GET_MEDIATABLEDATA,
       Record(ZELTag_MCRequest_BPThicknessDataRequest, SZELMCBPThicknessDataRequest{Key(20, 0)})},
      {"a request tag to write", ZEL_MC_REQ_FA_SET_MEDIATABLEDATA,
       Record(ZELTag_MCRequest_WidthDataRequest, SZELMCWidthDataRequest{0, 512, 0})},
  };
  const auto before = model_.Value(0, 4);
  for (Case& c : cases) {
    CZELVariant out;
    EXPECT_EQ(Request(c.code, &c.in, &out), c.code == ZEL_MC_REQ_FA_SET_MEDIATABLEDATA &&
                                                    c.in.GetTag() == ZELTag_MCRequest_WidthDataRequest
                                                ? -1006
                                                : -1004)
        << c.what;
    EXPECT_EQ(out.GetData(), nullptr);
  }
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(model_.Value(0, 4), before);
}

TEST_F(FaMedia, BackPrintThicknessIsReadFromNvramAndSetByCommand) {
  model_.SetValue(176 + 0x27A3, 2, 0x0EF2);  // media index 1: steps 0 and 4
  CZELVariant in = Record(ZELTag_MCRequest_BPThicknessDataRequest, SZELMCBPThicknessDataRequest{Key(1, 0x21)}), out;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_MEDIATABLEDATA_3, &in, &out), 0);
  EXPECT_EQ(ReadAddresses(), (std::vector<std::int64_t>{176 + 0x27A3, 176 + 0x27A4}));
  auto record = OutRecord<SZELMCBPThicknessData>(out);
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_BPThicknessData);
  EXPECT_EQ(record.step1, 0);
  EXPECT_EQ(record.step2, 4);

  record.step1 = static_cast<std::uint8_t>(-2);
  record.step2 = 3;
  CZELVariant set = Record(ZELTag_MCRequest_BPThicknessData, record);
  model_.ClearLog();
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_MEDIATABLEDATA_2, &set, nullptr), 0);
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x10012);
  EXPECT_EQ(sent[0].Param(u"m1"), 0x21);
  EXPECT_EQ(sent[0].Param(u"m2"), 0xE4);
  EXPECT_EQ(sent[0].Param(u"m3"), 0x07);
}

TEST_F(FaMedia, PanelMediaOfOneSourceOrAll) {
  Panel(std::string("0102030405") + "\xFF\xFF" + "0B0C");  // LED 6 shows no media
  CZELVariant lower = Int(1), out;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_PANELMEDIASETTING, &lower, &out), 0);
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_GetPanelLEDMediaInfo);
  EXPECT_EQ(out.GetDataSize(), 16);
  ASSERT_EQ(out.GetDataCount(), 4);
  const auto four = OutRecord<std::array<SZELMCPanelMediaEntry, 4>>(out);
  EXPECT_EQ(four[0].valid, 1);
  EXPECT_EQ(four[0].media, 5);
  EXPECT_EQ(four[1].valid, 0);
  EXPECT_EQ(four[1].media, 0);
  EXPECT_EQ(four[3].media, 0x0C);

  CZELVariant other = Record(4242, std::int32_t{0}), all;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_PANELMEDIASETTING, &other, &all), 0);
  ASSERT_EQ(all.GetDataCount(), 8);
  const auto eight = OutRecord<std::array<SZELMCPanelMediaEntry, 8>>(all);
  EXPECT_EQ(eight[0].media, 1);
  EXPECT_EQ(eight[7].media, 0x0C);

  // A reply that stops after three LEDs: the others show nothing.
  {
    std::lock_guard lock(model_.mutex);
    model_.overrides[0x30026] = PsReply("PN:010203");
  }
  CZELVariant cut;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_PANELMEDIASETTING, &other, &cut), 0);
  const auto cut8 = OutRecord<std::array<SZELMCPanelMediaEntry, 8>>(cut);
  EXPECT_EQ(cut8[2].valid, 1);
  EXPECT_EQ(cut8[3].valid, 0);
  EXPECT_EQ(cut8[7].valid, 0);

  CZELVariant third = Int(2), none;
  model_.ClearLog();
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_GET_PANELMEDIASETTING, &third, &none), -1006);
  EXPECT_TRUE(Sent().empty());
  {
    std::lock_guard lock(model_.mutex);
    model_.overrides[0x30026] = PsReply("HT:\x01\x00");
  }
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_GET_PANELMEDIASETTING, &lower, &none), -9004);
}

TEST_F(FaMedia, PanelMediaSettingAddressesTheLedsOfItsSource) {
  CZELVariant both = Record(ZELTag_MCRequest_SetPanelLEDMediaInfo, SZELMCSetPanelLEDMediaInfo{127, 2, 9});
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_PANELMEDIASETTING, &both, nullptr), 0);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(sent[i].id, kSetPanel);
    EXPECT_EQ(sent[i].wrapping, Wrapping::kNone);
    EXPECT_EQ(sent[i].Param(u"m1"), i == 0 ? 3 : 7);
    EXPECT_EQ(sent[i].Param(u"m2"), 9);
  }
  model_.ClearLog();
  // The LED's high 16 bits are not looked at.
  CZELVariant lower = Record(ZELTag_MCRequest_SetPanelLEDMediaInfo, SZELMCSetPanelLEDMediaInfo{1, 0x10000, 0x11});
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_PANELMEDIASETTING, &lower, nullptr), 0);
  sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Param(u"m1"), 5);

  model_.ClearLog();
  for (const SZELMCSetPanelLEDMediaInfo& bad :
       {SZELMCSetPanelLEDMediaInfo{0, 4, 1}, SZELMCSetPanelLEDMediaInfo{3, 0, 1}, SZELMCSetPanelLEDMediaInfo{-1, 0, 1}}) {
    CZELVariant in = Record(ZELTag_MCRequest_SetPanelLEDMediaInfo, bad);
    EXPECT_EQ(Request(ZEL_MC_REQ_FA_SET_PANELMEDIASETTING, &in, nullptr), -1004);
  }
  EXPECT_TRUE(Sent().empty());
}

TEST_F(FaMedia, FixedPrinterInformation) {
  Panel(std::string("01") + "\xFF\xFF" + "030405060708");
  for (auto [byte, flag] : {std::pair{0u, 1}, {1u, 0}, {5u, -1}}) {
    model_.SetValue(0x1490, 1, byte);
    CZELVariant none, out;
    ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_PRINTERINFOFIXED, &none, &out), 0);
    EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_PrinterInfoFixed);
    ASSERT_EQ(out.GetDataSize(), 136);
    const auto record = OutRecord<SZELMCPrinterInfoFixed>(out);
    EXPECT_EQ(record.fixed, flag);
    EXPECT_EQ(record.media[0].valid, 1);
    EXPECT_EQ(record.media[1].valid, 0);
    EXPECT_EQ(record.media[7].media, 8);
  }
  {
    std::lock_guard lock(model_.mutex);
    model_.overrides[0x30026] = PsReply("||:30:BUSY");
  }
  CZELVariant none, out;
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_GET_PRINTERINFOFIXED, &none, &out), -9004);
  EXPECT_EQ(out.GetData(), nullptr);
}

}  // namespace
}  // namespace fatest
