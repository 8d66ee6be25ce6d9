// The factory family's frame and its one-command requests against a printer
// model: dispatch over the code table, refusals before sending, the
// commands and parameters each code sends, and the replies it reads.
#include <dlfcn.h>

#include "common/maintenance_parser.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/tests/channel_fixture.h"
#include "mechdriver/tests/fa_fixture.h"

namespace fatest {
namespace {

using FaRequest = FaFixture;

// Every code of the family that reads its in variant, with the result of a
// variant of a tag no request takes.
const std::pair<std::uint32_t, int> kCodesReadingIn[] = {
    {ZEL_MC_REQ_FA_GET_NVRAM, -1004},
    {ZEL_MC_REQ_FA_SET_NVRAM, -1004},
    {ZEL_MC_REQ_FA_FILLUPINK, -1004},
    {ZEL_MC_REQ_FA_SENSORCHECK, -1004},
    {ZEL_MC_REQ_FA_ENCODERCOUNTCHECK, -1004},
    {ZEL_MC_REQ_FA_SUCTIONFAN, -1004},
    {ZEL_MC_REQ_FA_MOTORCONTROL, -1004},
    {ZEL_MC_REQ_FA_CRCAPPING, -1004},
    {ZEL_MC_REQ_FA_ENCODERSCALEOILSTACKCHECK, -1004},
    {ZEL_MC_REQ_FA_DCMOTORMESUREMENT, -1004},
    {ZEL_MC_REQ_FA_AIDCHECKMODE, -1004},
    {ZEL_MC_REQ_FA_SET_HEATERPOWERFLG, -1004},
    {ZEL_MC_REQ_FA_SET_DOORSENSORFLG, -1004},
    {ZEL_MC_REQ_FA_GET_COUNTERINFO, -1004},
    {ZEL_MC_REQ_FA_SET_COUNTERINFO, -1004},
    {ZEL_MC_REQ_FA_GET_HISTORYINFO, -1004},
    {ZEL_MC_REQ_FA_SET_HISTORYINFO, -1004},
    {ZEL_MC_REQ_FA_SET_ADJUSTDATA, -1004},
    {ZEL_MC_REQ_FA_GET_REPLACEMENTPARTSDATE, -1004},
    {ZEL_MC_REQ_FA_SET_REPLACEMENTPARTSDATE, -1004},
    {ZEL_MC_REQ_FA_GET_HEADDATA, -1004},
    {ZEL_MC_REQ_FA_SET_HEADDATA, -1004},
    {ZEL_MC_REQ_FA_GET_NVRAMDATA, -1004},
    {ZEL_MC_REQ_FA_SET_NVRAMDATA, -1004},
    {ZEL_MC_REQ_FA_INKDRAINANDCLEAN, -1004},
    {ZEL_MC_REQ_FA_SET_FIRSTFILLINGFLAG, -1004},
    {ZEL_MC_REQ_FA_GET_MEDIATABLEDATA_1, -1004},
    {ZEL_MC_REQ_FA_SET_MEDIATABLEDATA_1, -1006},
    {ZEL_MC_REQ_FA_GET_MEDIATABLEDATA_2, -1004},
    {ZEL_MC_REQ_FA_GET_MEDIATABLEDATA_3, -1004},
    {ZEL_MC_REQ_FA_SET_ADJUSTCUTTER, -1004},
    {ZEL_MC_REQ_FA_SET_ADJUSTSIDEPOS, -1004},
    {ZEL_MC_REQ_FA_WRITEFIRMWARE, -1004},
    {ZEL_MC_REQ_FA_SET_NVRAMALL, -1004},
    {ZEL_MC_REQ_FA_SET_FIRSTFILLINGCOUNTER, -1004},
    {ZEL_MC_REQ_FA_SET_SERVICEMODE, -1004},
    {ZEL_MC_REQ_FA_SET_PFSHMMODE, -1004},
    {ZEL_MC_REQ_FA_OPERATEHEATER, -1004},
    {ZEL_MC_REQ_FA_SET_IOCHECKMODE, -1004},
    {ZEL_MC_REQ_FA_GET_MEDIATABLEDATA_4, -1004},
    {ZEL_MC_REQ_FA_SET_MEDIATABLEDATA_2, -1006},
    {ZEL_MC_REQ_FA_SET_PANELMEDIASETTING, -1004},
    {ZEL_MC_REQ_FA_GET_MEDIATABLEDATA, -1004},
    {ZEL_MC_REQ_FA_SET_MEDIATABLEDATA, -1006},
    {ZEL_MC_REQ_FA_HEADMAINTENANCE, -1004},
    {ZEL_MC_REQ_FA_IGNORETOPCOVEROPEN, -1004},
};

// The codes lie within the 0x40000 block except 0x30004, which lies outside it. The refusal has to
// come from the dispatch over the code, before a handler looks at the variants.
TEST_F(FaRequest, RefusedAndUnknownCodesSendNothing) {
  for (std::uint32_t code : {0x40000u, 0x40003u, 0x40017u, 0x40018u, 0x4001au, 0x4001bu, 0x40021u, 0x40046u, 0x4FFFFu,
                             0x30004u}) {
    // The in variant is filled with an int, so the result -1006 rests on the code and not on a
    // missing input.
    CZELVariant in = Int(1), out;
    EXPECT_EQ(Request(code, &in, &out), -1006) << std::hex << code;
    EXPECT_EQ(out.GetData(), nullptr);
  }
  // The log is not cleared between the codes, so this single check at the end covers the whole
  // loop.
  EXPECT_TRUE(Sent().empty());
}

// Three bad inputs are tried per code: a foreign tag, a variant without data and a null pointer.
// The first two give the result from the table, which is -1006 for the three media table setters
// and -1004 for the others.
TEST_F(FaRequest, WrongTagsAndMissingRecordsAreRefusedBeforeSending) {
  for (auto [code, rc] : kCodesReadingIn) {
    SCOPED_TRACE(testing::Message() << std::hex << code);
    // The variant carries 64 bytes of data, so the refusal is not that of an empty variant. The
    // number 4242 is the foreign tag.
    CZELVariant wrong = Record(4242, std::array<std::uint8_t, 64>{}), out;
    EXPECT_EQ(Request(code, &wrong, &out), rc);
    // A tag of its own kind with no data block at all.
    CZELVariant none;
    EXPECT_EQ(Request(code, &none, &out), rc);
    // A null in pointer gives -1004 for the media table setters too, although a wrong tag gives
    // them -1006. The two checks therefore cannot share the result from the table.
    EXPECT_EQ(Request(code, nullptr, &out), -1004);
    EXPECT_EQ(out.GetData(), nullptr);
  }
  EXPECT_TRUE(Sent().empty());
}

// Several values are translated on the way to the printer. Suction fan 0 becomes 100 and 1 becomes
// 0, heater operations 2 and 3 become 0xFF and 0xFE, and a non-zero cover flag such as 7 becomes
// 1. Ink drain keeps only the low byte, so 0x1234 goes out as 0x34. The motor record's 0x101 is
// likewise cut to 1, while its 70000 passes whole.
TEST_F(FaRequest, OneCommandRequestsSendTheirParameters) {
  // The head data record carries a pointer to these bytes and a length, so the array has to live
  // until the loop below has run its requests.
  const std::uint8_t head_bytes[5] = {1, 2, 3, 4, 5};
  struct Case {
    const char* what;
    std::uint32_t code;
    CZELVariant in;
    std::int32_t command;
    Wrapping wrapping;
    // Only the keys listed here are compared. A command may carry further parameters without
    // failing the case, so a parameter that matters has to be listed.
    std::vector<std::pair<std::u16string, std::int64_t>> params;
  } cases[] = {
      {"fill up ink", ZEL_MC_REQ_FA_FILLUPINK, Record(ZELTag_Maintenance_FillUpInk, std::uint8_t{3}), 0x3000c,
       Wrapping::kLanguage, {{u"m1", 3}}},
      {"suction fan on", ZEL_MC_REQ_FA_SUCTIONFAN, Int(0), 0x30008, Wrapping::kLanguage, {{u"m1", 100}}},
      {"suction fan off", ZEL_MC_REQ_FA_SUCTIONFAN, Int(1), 0x30008, Wrapping::kLanguage, {{u"m1", 0}}},
      {"capping", ZEL_MC_REQ_FA_CRCAPPING, Int(1), 0x3000d, Wrapping::kLanguage, {{u"m1", 1}}},
      {"door sensor", ZEL_MC_REQ_FA_SET_DOORSENSORFLG, Int(0), 0x3001a, Wrapping::kLanguage, {{u"m1", 0}}},
      {"ink drain", ZEL_MC_REQ_FA_INKDRAINANDCLEAN, Int(0x1234), 0x30020, Wrapping::kNone, {{u"m1", 0x34}}},
      {"service mode", ZEL_MC_REQ_FA_SET_SERVICEMODE, Int(1), 0x4000a, Wrapping::kNone, {{u"m1", 1}}},
      {"input/output check mode", ZEL_MC_REQ_FA_SET_IOCHECKMODE, Int(0), 0x4000c, Wrapping::kNone, {{u"m1", 0}}},
      {"paper feed head shading", ZEL_MC_REQ_FA_SET_PFSHMMODE, Int(1), 0x30022, Wrapping::kLanguage, {{u"m1", 1}}},
      {"heater", ZEL_MC_REQ_FA_OPERATEHEATER, Record(ZELTag_MCRequest_OperateHeater, SZELMCOperateHeater{2, 7}),
       0x30024, Wrapping::kLanguage, {{u"m1", 0xFF}, {u"m2", 7}}},
      {"heater op 3", ZEL_MC_REQ_FA_OPERATEHEATER, Record(ZELTag_MCRequest_OperateHeater, SZELMCOperateHeater{3, 1}),
       0x30024, Wrapping::kLanguage, {{u"m1", 0xFE}, {u"m2", 1}}},
      {"head data", ZEL_MC_REQ_FA_GET_HEADDATA, Int(3), 0x3001e, Wrapping::kLanguage, {{u"m1", 3}}},
      {"head data written", ZEL_MC_REQ_FA_SET_HEADDATA,
       Record(ZELTag_MCRequest_HeadIDDataInfo, SZELMCHeadIDDataInfo{2, head_bytes, 5}), 0x3001f, Wrapping::kLanguage,
       {{u"m1", 2}}},
      {"head maintenance", ZEL_MC_REQ_FA_HEADMAINTENANCE,
       Record(ZELTag_MCRequest_HeadMaintenance, SZELMCHeadMaintenance{1, 0x22, 0x33}), 0x30029, Wrapping::kNone,
       {{u"d1", 1}, {u"d2", 0x22}, {u"d3", 0x33}}},
      {"top cover ignored", ZEL_MC_REQ_FA_IGNORETOPCOVEROPEN, Record(ZELTag_MCRequest_ZEL_UCHAR, std::uint8_t{7}),
       0x3002a, Wrapping::kNone, {{u"d1", 1}}},
      {"top cover watched", ZEL_MC_REQ_FA_IGNORETOPCOVEROPEN, Record(ZELTag_MCRequest_ZEL_UCHAR, std::uint8_t{0}),
       0x3002a, Wrapping::kNone, {{u"d1", 0}}},
      {"scale check 0", ZEL_MC_REQ_FA_ENCODERSCALEOILSTACKCHECK, Int(0), 0x30010, Wrapping::kLanguage,
       {{u"m1", 1}, {u"m2", 0}, {u"m3", 6480}}},
      {"scale check 2", ZEL_MC_REQ_FA_ENCODERSCALEOILSTACKCHECK, Int(2), 0x30010, Wrapping::kLanguage,
       {{u"m1", 0}, {u"m2", 0}, {u"m3", 3864}}},
      {"DC motor measurement", ZEL_MC_REQ_FA_DCMOTORMESUREMENT,
       Record(ZELTag_MCRequest_DcMotorMesurement, SZELMCDcMotorMesurement{0x101, 2, 70000}), 0x3000a,
       Wrapping::kLanguage, {{u"m1", 1}, {u"m2", 2}, {u"m3", 70000}}},
      {"PF eccentricity", ZEL_MC_REQ_FA_GET_PFECCENTRIC, CZELVariant(), 0x3001c, Wrapping::kLanguage, {{u"m2", 96}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is emptied for each case, so the count of one below refers to this request alone.
    model_.ClearLog();
    CZELVariant out;
    EXPECT_EQ(Request(c.code, &c.in, &out), 0);
    const std::vector<Received> sent = Sent();
    // This has to stop the test on failure, because the lines below index the first entry.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, c.command);
    EXPECT_EQ(sent[0].wrapping, c.wrapping);
    for (const auto& [key, value] : c.params) EXPECT_EQ(sent[0].Param(key), value);
    // The head data goes out in a 48-byte field, zero after the data.
    if (c.command == 0x3001f) {
      // Five data bytes and 43 zeros make up the 48. The explicit length 5 builds the string from
      // the data bytes alone.
      EXPECT_EQ(sent[0].ParamBytes(u"m2"), std::string("\x01\x02\x03\x04\x05", 5) + std::string(43, '\0'));
    }
  }
}

// The values sit just outside ranges whose inner values are accepted in other tests. Head numbers
// 0 and 6 are refused where 3 and 5 pass, heater operations -1 and 4 where 2 and 3 pass, and scale
// check 4 where 0 and 2 pass. Head data is also refused for a null pointer with length 4 and for
// length -1.
TEST_F(FaRequest, ValuesOutOfRangeAreRefusedBeforeSending) {
  // 49 bytes are one more than the 48-byte field of the head data command holds.
  const std::uint8_t long_data[49] = {};
  struct Case {
    std::uint32_t code;
    CZELVariant in;
  } cases[] = {
      {ZEL_MC_REQ_FA_SUCTIONFAN, Int(2)},
      {ZEL_MC_REQ_FA_CRCAPPING, Int(-1)},
      {ZEL_MC_REQ_FA_SET_DOORSENSORFLG, Int(5)},
      {ZEL_MC_REQ_FA_SET_SERVICEMODE, Int(2)},
      {ZEL_MC_REQ_FA_SET_IOCHECKMODE, Int(2)},
      {ZEL_MC_REQ_FA_SET_PFSHMMODE, Int(3)},
      {ZEL_MC_REQ_FA_OPERATEHEATER, Record(ZELTag_MCRequest_OperateHeater, SZELMCOperateHeater{4, 0})},
      {ZEL_MC_REQ_FA_OPERATEHEATER, Record(ZELTag_MCRequest_OperateHeater, SZELMCOperateHeater{-1, 0})},
      {ZEL_MC_REQ_FA_GET_HEADDATA, Int(0)},
      {ZEL_MC_REQ_FA_GET_HEADDATA, Int(6)},
      {ZEL_MC_REQ_FA_SET_HEADDATA, Record(ZELTag_MCRequest_HeadIDDataInfo, SZELMCHeadIDDataInfo{1, long_data, 49})},
      {ZEL_MC_REQ_FA_SET_HEADDATA, Record(ZELTag_MCRequest_HeadIDDataInfo, SZELMCHeadIDDataInfo{1, nullptr, 4})},
      {ZEL_MC_REQ_FA_SET_HEADDATA, Record(ZELTag_MCRequest_HeadIDDataInfo, SZELMCHeadIDDataInfo{1, long_data, -1})},
      {ZEL_MC_REQ_FA_ENCODERSCALEOILSTACKCHECK, Int(4)},
  };
  for (Case& c : cases) {
    CZELVariant out;
    EXPECT_EQ(Request(c.code, &c.in, &out), -1004) << std::hex << c.code;
  }
  EXPECT_TRUE(Sent().empty());
}

// The heater reply is one signed byte and the head reply a row of 16-bit values with the low byte
// first. Both are widened to 32-bit integers in the out record.
TEST_F(FaRequest, HeaterAndHeadTemperatures) {
  {
    // The block ends before the request is made, so the model's mutex is free again while the
    // printer model answers.
    std::lock_guard lock(model_.mutex);
    // Read as a signed byte, 0xF6 is 246 - 256 = -10, the value expected below.
    model_.heater_byte = "\xF6";
    // Six values of two bytes make 12 bytes; 34 12 reads as 0x1234 and FF 7F as 0x7FFF. The length
    // has to be given because the text contains zero bytes and would otherwise end after the first
    // byte.
    model_.head_temperatures = std::string("\x01\x00\x02\x00\x03\x00\x34\x12\x05\x00\xFF\x7F", 12);
  }
  CZELVariant none, heater, head;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_HEATERTEMPERTURE, &none, &heater), 0);
  EXPECT_EQ(heater.GetTag(), kTagHeaterTemperature);
  EXPECT_EQ(OutRecord<std::int32_t>(heater), -10);
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_HEADTEMPERATURE, &none, &head), 0);
  EXPECT_EQ(head.GetTag(), ZELTag_MCRequest_HeadTemperature);
  const auto values = OutRecord<SZELMCHeadTemperature>(head);
  EXPECT_EQ((std::vector<std::int32_t>(values.value, values.value + 6)), (std::vector<std::int32_t>{1, 2, 3, 0x1234, 5, 0x7FFF}));

  // A reply that stops after three values.
  {
    std::lock_guard lock(model_.mutex);
    // The 9 bytes are the three characters of "HT:" and three values of two bytes. The override is
    // keyed by the command id and replaces the model's own reply to it.
    model_.overrides[0x4000e] = PsReply(std::string("HT:\x01\x00\x02\x00\x03\x00", 9));
  }
  CZELVariant part;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_HEADTEMPERATURE, &none, &part), 0);
  const auto partial = OutRecord<SZELMCHeadTemperature>(part);
  EXPECT_EQ((std::vector<std::int32_t>(partial.value, partial.value + 3)), (std::vector<std::int32_t>{1, 2, 3}));
  // Values the reply does not reach are set to -1 and the request still succeeds, so a caller has
  // to look for -1 to notice a short reply.
  EXPECT_EQ(partial.value[3], -1);
  EXPECT_EQ(partial.value[4], -1);
  EXPECT_EQ(partial.value[5], -1);

  // Result texts and replies the request does not expect.
  struct Case {
    std::uint32_t code;
    std::int32_t command;
    // BUSY maps to -9012 and NA to -9011. A reply with another command's number, with an
    // unexpected prefix or without any frame gives -9004, even when its text is "OK", as in the 6B
    // reply to the heater request.
    std::string reply;
    int rc;
  } cases[] = {
      {ZEL_MC_REQ_FA_GET_HEATERTEMPERTURE, 0x4000b, PsReply("||:6A:BUSY"), -9012},
      {ZEL_MC_REQ_FA_GET_HEATERTEMPERTURE, 0x4000b, PsReply("||:6A:NA"), -9011},
      {ZEL_MC_REQ_FA_GET_HEATERTEMPERTURE, 0x4000b, PsReply("||:6B:OK"), -9004},
      {ZEL_MC_REQ_FA_GET_HEADTEMPERATURE, 0x4000e, PsReply("||:6B:BUSY"), -9012},
      {ZEL_MC_REQ_FA_GET_HEADTEMPERATURE, 0x4000e, PsReply("DU:\x01"), -9004},
      {ZEL_MC_REQ_FA_GET_HEADTEMPERATURE, 0x4000e, "garbage", -9004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    {
      std::lock_guard lock(model_.mutex);
      // The assignment replaces the override of the case before, and for 0x4000e also the short
      // temperature reply set above.
      model_.overrides[c.command] = c.reply;
    }
    CZELVariant out;
    EXPECT_EQ(Request(c.code, &none, &out), c.rc);
    EXPECT_EQ(out.GetData(), nullptr);
  }
}

// The out record is 16 bytes long, of which the reply fills the first eight. The other eight stay
// zero even if the printer sends more.
TEST_F(FaRequest, SensorInformationTakesEightBytes) {
  CZELVariant none, out;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_SENSORINFO, &none, &out), 0);
  EXPECT_EQ(out.GetTag(), kTagSensorInfo);
  ASSERT_EQ(out.GetDataSize(), 16);
  EXPECT_EQ(std::string(static_cast<const char*>(out.GetData()), 16), std::string("ABCDEFGH") + std::string(8, '\0'));
  {
    std::lock_guard lock(model_.mutex);
    // Ten characters are offered. The expected record ends its data at "7", so "8" and "9" are
    // dropped and do not run into the zero half.
    model_.sensor_info = "0123456789";
  }
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_SENSORINFO, &none, &out), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(out.GetData()), 16), std::string("01234567") + std::string(8, '\0'));
  {
    std::lock_guard lock(model_.mutex);
    model_.overrides[0x4000d] = PsReply("||:69:BUSY");
  }
  // A fresh variant is needed, because the one used above still holds a record and could not show
  // that a failed request delivers nothing.
  CZELVariant busy;
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_GET_SENSORINFO, &none, &busy), -9012);
  EXPECT_EQ(busy.GetData(), nullptr);
}

// The reply has to carry the number of its own command, 65 for service mode and 68 for the
// input/output check. Service mode therefore answers -9004 to "68:OK". A text that is none of the
// known ones, such as "XX", gives -9010.
TEST_F(FaRequest, ModeSwitchesAnswerWithTheirResult) {
  struct Case {
    std::uint32_t code;
    std::int32_t command;
    std::string reply;
    int rc;
  } cases[] = {
      {ZEL_MC_REQ_FA_SET_SERVICEMODE, 0x4000a, PsReply("||:65:OK"), 0},
      {ZEL_MC_REQ_FA_SET_SERVICEMODE, 0x4000a, PsReply("||:65:NA"), -9011},
      {ZEL_MC_REQ_FA_SET_SERVICEMODE, 0x4000a, PsReply("||:68:OK"), -9004},
      {ZEL_MC_REQ_FA_SET_IOCHECKMODE, 0x4000c, PsReply("||:68:BUSY"), -9012},
      {ZEL_MC_REQ_FA_SET_IOCHECKMODE, 0x4000c, PsReply("||:68:XX"), -9010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    {
      std::lock_guard lock(model_.mutex);
      model_.overrides[c.command] = c.reply;
    }
    // The value 1 is accepted by both requests, so the result comes from the reply and not from
    // the range check.
    CZELVariant in = Int(1), out;
    EXPECT_EQ(Request(c.code, &in, &out), c.rc);
  }
}

// Head data comes back as the printer's raw bytes, while the eccentricity data arrives as hex text
// and is turned into bytes. Both end up under the raw reply tag.
TEST_F(FaRequest, HeadDataAndPaperFeedEccentricityComeBackAsBytes) {
  std::string head(48, '\0');
  // The letters repeat after 26, so byte 26 is 'a' again and the last byte, 47, is 'v'. A shifted
  // or cut copy shows in the comparison.
  for (int i = 0; i < 48; ++i) head[i] = static_cast<char>('a' + i % 26);
  std::string text;
  // The first byte of the int is its low byte on a little-endian machine. Since i stays below 96
  // it fits in that byte, and the text runs from 00 to 5F.
  for (int i = 0; i < 96; ++i) text += Hex(reinterpret_cast<const std::uint8_t*>(&i), 1);
  {
    std::lock_guard lock(model_.mutex);
    model_.head_data = head;
    model_.pf_data = text;
  }
  CZELVariant in = Int(5), out;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_HEADDATA, &in, &out), 0);
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_RawReply);
  // The string takes its length from the variant, so a missing or surplus byte fails the
  // comparison as well.
  EXPECT_EQ(std::string(static_cast<const char*>(out.GetData()), static_cast<std::size_t>(out.GetDataSize())), head);

  CZELVariant none, pf;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_PFECCENTRIC, &none, &pf), 0);
  EXPECT_EQ(pf.GetTag(), ZELTag_MCRequest_RawReply);
  // The size is settled first, because the next line reads the byte at index 95.
  ASSERT_EQ(pf.GetDataSize(), 96);
  EXPECT_EQ(static_cast<const std::uint8_t*>(pf.GetData())[95], 95);
  // "OK" in place of the data, and data too short for one byte: no out data.
  for (const std::string& reply : {PsReply("||:51:OK"), PsReply(std::string("51:\x10\x20\x60\x00", 7) + "7")}) {
    {
      std::lock_guard lock(model_.mutex);
      // The second reply has a prefix of 7 bytes, counted explicitly to keep its zero byte, and
      // then a single hex digit, which is only half a byte.
      model_.overrides[0x3001c] = reply;
    }
    CZELVariant empty;
    // The result is 0 even though nothing was delivered, so a caller has to check for data and
    // cannot rely on the return value.
    EXPECT_EQ(Request(ZEL_MC_REQ_FA_GET_PFECCENTRIC, &none, &empty), 0);
    EXPECT_EQ(empty.GetData(), nullptr);
  }
}

// The request takes the outer path here: the entry points are looked up by name in the built
// library and the controller is used through its interface, without the fixture's own Request.
TEST_F(FaRequest, TheLibrarysControllerServesFactoryCodes) {
  // RTLD_NOW resolves the library's undefined functions at load time, so a missing one fails here
  // and not in the middle of a request. RTLD_LOCAL keeps its symbols from serving libraries loaded
  // later.
  void* lib = dlopen((zel::test::LibDir() / "libMechDriver.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto create = reinterpret_cast<ZEL_MC_CreateInstance_t>(dlsym(lib, "ZEL_MC_CreateInstance"));
  auto destroy = reinterpret_cast<ZEL_MC_DeleteInstance_t>(dlsym(lib, "ZEL_MC_DeleteInstance"));
  ASSERT_TRUE(create && destroy);
  IMachineCtrlIF* mc = nullptr;
  ASSERT_EQ(create(mctest::kPrinter.c_str(), &mc), 0);
  // The value is three bytes long and comes back lowest byte first, so 0xC0FFEE is read as the
  // text "EEFFC0".
  model_.SetValue(0x1234, 3, 0xC0FFEE);
  CZELVariant in = Record(ZELTag_MCRequest_GetNVRAM, SZELMCGetNVRAM{0x1234, 3}), out;
  EXPECT_EQ(mc->Request(ZEL_MC_REQ_FA_GET_NVRAM, &in, &out), 0);
  EXPECT_EQ(OutText(out), "EEFFC0");
  EXPECT_EQ(mc->Request(0x40017, &in, &out), -1006);
  // The object goes back to the library that created it through the matching function and is not
  // deleted here.
  destroy(mc);
}

}  // namespace
}  // namespace fatest
