// The document settings record's accessors: checking setters, cut texts and
// the failure hook, pairs, the option marker at byte 964, borrowing and
// block comparison.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/settings/devmode.h"
#include "driver/support/debug_break.h"
#include "platform/global_memory.h"
#include "platform/registry.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

std::uint16_t U16At(const std::uint8_t* r, std::size_t byte) {
  std::uint16_t v;
  std::memcpy(&v, r + byte, 2);
  return v;
}
std::uint32_t U32At(const std::uint8_t* r, std::size_t byte) {
  std::uint32_t v;
  std::memcpy(&v, r + byte, 4);
  return v;
}

class DevModeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(dm_.AllocDevmodeBuffer(), 1); }
  void TearDown() override { EXPECT_EQ(dm_.FreeDevmodeBuffer(), 1); }
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  CDevMode dm_;
};

TEST_F(DevModeTest, ANewRecordIsAllZero) {
  const std::uint8_t* r = dm_.GetRecord();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(dm_.GetPrivateRecord(), r);
  EXPECT_EQ(zel::GlobalBlockSize(r), kDevModeSize);
  for (std::size_t i = 0; i < kDevModeSize; ++i) ASSERT_EQ(r[i], 0) << i;
}

struct SetCase {
  const char* field;
  std::function<void(CDevMode&, std::int32_t)> set;
  std::function<std::int32_t(const CDevMode&)> get;
  std::int32_t before;
  std::int32_t value;
  std::int32_t expected;
};

TEST_F(DevModeTest, ClampingAndChoosingSettersFollowTheirRules) {
  const std::vector<SetCase> cases = {
      {"copies 0", [](CDevMode& d, int v) { d.SetDmCopies(v); }, [](const CDevMode& d) { return d.GetDmCopies(); }, 5, 0, 1},
      {"copies -3", [](CDevMode& d, int v) { d.SetDmCopies(v); }, [](const CDevMode& d) { return d.GetDmCopies(); }, 5, -3, 1},
      {"copies 10000", [](CDevMode& d, int v) { d.SetDmCopies(v); }, [](const CDevMode& d) { return d.GetDmCopies(); }, 5, 10000, 9999},
      {"copies 70000", [](CDevMode& d, int v) { d.SetDmCopies(v); }, [](const CDevMode& d) { return d.GetDmCopies(); }, 5, 70000, 9999},
      {"copies 9999", [](CDevMode& d, int v) { d.SetDmCopies(v); }, [](const CDevMode& d) { return d.GetDmCopies(); }, 5, 9999, 9999},
      {"orientation 3", [](CDevMode& d, int v) { d.SetDmOrientation(v); }, [](const CDevMode& d) { return d.GetDmOrientation(); }, 2, 3, 2},
      {"orientation 1", [](CDevMode& d, int v) { d.SetDmOrientation(v); }, [](const CDevMode& d) { return d.GetDmOrientation(); }, 2, 1, 1},
      {"color 0", [](CDevMode& d, int v) { d.SetDmColor(v); }, [](const CDevMode& d) { return d.GetDmColor(); }, 2, 0, 2},
      {"color 1", [](CDevMode& d, int v) { d.SetDmColor(v); }, [](const CDevMode& d) { return d.GetDmColor(); }, 2, 1, 1},
      {"collate 2", [](CDevMode& d, int v) { d.SetDmCollate(v); }, [](const CDevMode& d) { return d.GetDmCollate(); }, 1, 2, 1},
      {"collate 0", [](CDevMode& d, int v) { d.SetDmCollate(v); }, [](const CDevMode& d) { return d.GetDmCollate(); }, 1, 0, 0},
      {"duplex 0", [](CDevMode& d, int v) { d.SetDmDuplex(v); }, [](const CDevMode& d) { return d.GetDmDuplex(); }, 3, 0, 1},
      {"duplex 4", [](CDevMode& d, int v) { d.SetDmDuplex(v); }, [](const CDevMode& d) { return d.GetDmDuplex(); }, 3, 4, 1},
      {"duplex 3", [](CDevMode& d, int v) { d.SetDmDuplex(v); }, [](const CDevMode& d) { return d.GetDmDuplex(); }, 2, 3, 3},
      {"user width 0", [](CDevMode& d, int v) { d.SetDmUserPaperWidth(v); }, [](const CDevMode& d) { return d.GetDmUserPaperWidth(); }, 100, 0, 100},
      {"user width top bit", [](CDevMode& d, int v) { d.SetDmUserPaperWidth(v); }, [](const CDevMode& d) { return d.GetDmUserPaperWidth(); }, 100, INT32_MIN, 100},
      {"user width 2100", [](CDevMode& d, int v) { d.SetDmUserPaperWidth(v); }, [](const CDevMode& d) { return d.GetDmUserPaperWidth(); }, 100, 2100, 2100},
      {"user height -1", [](CDevMode& d, int v) { d.SetDmUserPaperHeight(v); }, [](const CDevMode& d) { return d.GetDmUserPaperHeight(); }, 100, -1, 100},
      {"paper size plain", [](CDevMode& d, int v) { d.SetDmPaperSize(v); }, [](const CDevMode& d) { return d.GetDmPaperSize(); }, 9, 768, 768},
      {"signed 16 widened", [](CDevMode& d, int v) { d.SetDmLayout(v); }, [](const CDevMode& d) { return d.GetDmLayout(); }, 1, -4, -4},
      {"low bits kept", [](CDevMode& d, int v) { d.Set398(v); }, [](const CDevMode& d) { return static_cast<std::int32_t>(d.Get398()); }, 0, 0x12345, 0x2345},
      {"signed byte", [](CDevMode& d, int v) { d.Set408(v); }, [](const CDevMode& d) { return d.Get408(); }, 0, 0xFF, -1},
  };
  for (const SetCase& c : cases) {
    c.set(dm_, c.before);
    ASSERT_EQ(c.get(dm_), c.before) << c.field;
    c.set(dm_, c.value);
    EXPECT_EQ(c.get(dm_), c.expected) << c.field;
  }
}

TEST_F(DevModeTest, FieldsLieAtTheirBytesLittleEndian) {
  dm_.SetDmSpecVersion(kDevModeSpecVersion);
  dm_.SetDmDriverVersion(kDevModeDriverVersion);
  dm_.SetDmSize(220);
  dm_.SetDmDriverExtra(988);
  dm_.SetDmPrivateTail(0xBEEF);
  dm_.Set1204(1);
  dm_.SetDmScalingFlags(0x11223344);
  const std::uint8_t* r = dm_.GetRecord();
  EXPECT_EQ(U16At(r, 64), 0x401);
  EXPECT_EQ(U16At(r, 66), 0x520);
  EXPECT_EQ(U16At(r, 68), 220);
  EXPECT_EQ(U16At(r, 70), 988);
  EXPECT_EQ(U16At(r, 1206), 0xBEEF);
  EXPECT_EQ(U16At(r, 1204), 1);
  EXPECT_EQ(r[888], 0x44);
  EXPECT_EQ(r[891], 0x11);
  EXPECT_EQ(dm_.Fields()->f888, 0x11223344u);
}

struct TextCase {
  const char* field;
  std::size_t byte;
  std::size_t chars;
  std::function<int(CDevMode&, const char16_t*)> set;
  std::function<int(const CDevMode&, char16_t*, std::size_t)> copy;
};

TEST_F(DevModeTest, LongTextsAreCutWithANulAndRunTheHook) {
  // The failure hook is on: it must return when no debugger is attached.
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, u"SOFTWARE\\NORVO\\PRINTER"), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::CurrentUser, u"SOFTWARE\\NORVO\\PRINTER", u"NVDRV_DEBUG",
                             zel::RegValue::DWord(1)),
            zel::RegResult::Ok);
  zel::drv::debug_break_detail::Reset();
  ASSERT_TRUE(zel::drv::debug_break_detail::Enabled());
  ASSERT_FALSE(zel::drv::DebuggerAttached());

  const std::vector<TextCase> cases = {
      {"device name", 0, 32, [](CDevMode& d, const char16_t* t) { return d.SetDmDeviceName(t); },
       [](const CDevMode& d, char16_t* b, std::size_t n) { return d.CopyDmDeviceName(b, n); }},
      {"form name", 102, 32, [](CDevMode& d, const char16_t* t) { return d.SetDmFormName(t); },
       [](const CDevMode& d, char16_t* b, std::size_t n) { return d.CopyDmFormName(b, n); }},
      {"model name", 224, 32, [](CDevMode& d, const char16_t* t) { return d.SetDmModelName(t); },
       [](const CDevMode& d, char16_t* b, std::size_t n) { return d.CopyDmModelName(b, n); }},
      {"profile 1", 544, 16, [](CDevMode& d, const char16_t* t) { return d.SetDmProfileName1(t); },
       [](const CDevMode& d, char16_t* b, std::size_t n) { return d.CopyDmProfileName1(b, n); }},
      {"profile 6", 704, 16, [](CDevMode& d, const char16_t* t) { return d.SetDmProfileName6(t); },
       [](const CDevMode& d, char16_t* b, std::size_t n) { return d.CopyDmProfileName6(b, n); }},
  };
  for (const TextCase& c : cases) {
    const std::u16string fits(c.chars - 1, u'a');
    EXPECT_EQ(c.set(dm_, fits.c_str()), 1) << c.field;
    const std::u16string longer(c.chars, u'b');
    EXPECT_EQ(c.set(dm_, longer.c_str()), 0) << c.field;
    const auto* field = reinterpret_cast<const char16_t*>(dm_.GetRecord() + c.byte);
    EXPECT_EQ(std::u16string(field), std::u16string(c.chars - 1, u'b')) << c.field;
    // Copy-out: the whole text fits a big buffer; a small one cuts; capacity 0 writes nothing.
    char16_t out[64];
    EXPECT_EQ(c.copy(dm_, out, 64), 1) << c.field;
    EXPECT_EQ(std::u16string(out), std::u16string(c.chars - 1, u'b'));
    EXPECT_EQ(c.copy(dm_, out, 4), 0) << c.field;
    EXPECT_EQ(std::u16string(out), u"bbb");
    out[0] = u'x';
    EXPECT_EQ(c.copy(dm_, out, 0), 0) << c.field;
    EXPECT_EQ(out[0], u'x');
    EXPECT_EQ(c.copy(dm_, out, 0x80000000u), 0) << c.field;
  }
  zel::drv::debug_break_detail::Reset();
}

TEST_F(DevModeTest, ATextWithoutNulIsReadNoFurtherThanItsField) {
  std::uint8_t* r = dm_.GetRecord();
  for (std::size_t i = 0; i < 16; ++i) reinterpret_cast<char16_t*>(r + 544)[i] = u'p';
  reinterpret_cast<char16_t*>(r + 576)[0] = u'q';
  char16_t out[64];
  EXPECT_EQ(dm_.CopyDmProfileName1(out, 64), 1);
  EXPECT_EQ(std::u16string(out), std::u16string(16, u'p'));
}

TEST_F(DevModeTest, TheRawProfileSetCopiesTheFieldsBytes) {
  char16_t raw[16];
  for (int i = 0; i < 16; ++i) raw[i] = static_cast<char16_t>(u'A' + i);
  dm_.SetRawDmProfileName4(raw);
  EXPECT_EQ(std::memcmp(dm_.GetRecord() + 640, raw, 32), 0);
}

TEST_F(DevModeTest, PairWritesStoreByTheirRules) {
  struct PairCase {
    std::int32_t w, h;
    std::int32_t expect_w, expect_h;
  };
  dm_.SetDmUserPaperSize(1000, 2000);
  for (const PairCase& c : std::vector<PairCase>{{0, 500, 1000, 2000}, {500, -1, 1000, 2000}, {-5, -5, 1000, 2000},
                                                 {300, 400, 300, 400}}) {
    dm_.SetDmUserPaperSize(c.w, c.h);
    std::int32_t w = 0, h = 0;
    dm_.GetDmUserPaperSize(&w, &h);
    EXPECT_EQ(w, c.expect_w);
    EXPECT_EQ(h, c.expect_h);
  }
  dm_.SetDmResolution(360, 360);
  dm_.SetDmResolution(0, 720);
  std::uint32_t x = 0, y = 0;
  dm_.GetDmResolution(&x, &y);
  EXPECT_EQ(x, 360u);
  EXPECT_EQ(y, 720u);
  dm_.SetDmResolution(1440, 0);
  dm_.GetDmResolution(&x, &y);
  EXPECT_EQ(x, 1440u);
  EXPECT_EQ(y, 720u);
  EXPECT_EQ(U32At(dm_.GetRecord(), 784), 1440u);
  EXPECT_EQ(U32At(dm_.GetRecord(), 788), 720u);
}

TEST_F(DevModeTest, OptionBit80LivesInTheMarkerAtByte964) {
  dm_.SetBits460(0x80, 1);
  EXPECT_EQ(U32At(dm_.GetRecord(), 964), kDevModeFlagMarker);
  EXPECT_NE(kDevModeFlagMarker, 0u);
  EXPECT_NE(kDevModeFlagMarker, 1u);
  EXPECT_EQ(dm_.TestBits460(0x80), 1);
  EXPECT_EQ(dm_.Get460() & 0x80u, 0x80u);

  // Byte 964 decides, whatever bit 0x80 of byte 460 says.
  dm_.Fields()->f964 = 0;
  EXPECT_EQ(dm_.TestBits460(0x80), 0);

  // Clearing writes 1, not 0.
  dm_.SetBits460(0x80, 1);
  dm_.SetBits460(0x80, 0);
  EXPECT_EQ(U32At(dm_.GetRecord(), 964), 1u);
  EXPECT_EQ(dm_.TestBits460(0x80), 0);

  // The mask 0x81 answers for bit 0x80 only.
  dm_.SetBits460(0x01, 1);
  EXPECT_EQ(dm_.TestBits460(0x01), 1);
  EXPECT_EQ(dm_.TestBits460(0x81), 0);
  dm_.SetBits460(0x80, 1);
  dm_.SetBits460(0x01, 0);
  EXPECT_EQ(dm_.TestBits460(0x81), 1);
  EXPECT_EQ(dm_.TestBits460(0x01), 0);
  // Other masks never touch byte 964.
  dm_.SetBits460(0x200, 0);
  EXPECT_EQ(U32At(dm_.GetRecord(), 964), kDevModeFlagMarker);
}

TEST_F(DevModeTest, BitWordsSetAndClearByTheirSwitchRule) {
  // Most words set on any switch other than 0; 880, 888 and 944 only on 1.
  dm_.SetBits456(0x4000, 7);
  EXPECT_EQ(dm_.TestBits456(0x4000), 1);
  dm_.SetBitsDmScalingFlags(0x08, 7);
  EXPECT_EQ(dm_.TestBitsDmScalingFlags(0x08), 0);
  dm_.SetBitsDmScalingFlags(0x08, 1);
  EXPECT_EQ(dm_.TestBitsDmScalingFlags(0x08), 1);
  dm_.SetBitsDmScalingFlags(0x08, 2);
  EXPECT_EQ(dm_.TestBitsDmScalingFlags(0x08), 0) << "any switch but 1 clears";
  dm_.SetBitsDmMessageFlags(0x10, 1);
  dm_.SetBits880(0x10, 1);
  EXPECT_EQ(dm_.GetDmMessageFlags(), 0x10u);
  EXPECT_EQ(dm_.Get880(), 0x10u);
  // 16-bit words take 16-bit masks and leave their neighbours alone.
  dm_.Set370(0);
  dm_.SetBits368(0xFFFFFFFF, 1);
  EXPECT_EQ(dm_.Get368(), 0xFFFFu);
  EXPECT_EQ(dm_.Get370(), 0u);
  dm_.SetBits288(0x02, 1);
  EXPECT_EQ(dm_.TestBits288(0x02), 1);
  EXPECT_EQ(dm_.TestBits424(0x3), 0);
  dm_.Set424(0x2);
  EXPECT_EQ(dm_.TestBits424(0x3), 1);
}

TEST_F(DevModeTest, ModelKeyNeedsALengthOf16) {
  std::array<std::uint8_t, 16> key{};
  for (int i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(i + 1);
  EXPECT_EQ(dm_.SetDmModelKey(key.data(), 15), 0);
  EXPECT_EQ(dm_.GetRecord()[304], 0);
  EXPECT_EQ(dm_.SetDmModelKey(key.data(), 16), 1);
  std::array<std::uint8_t, 17> out{};
  out.fill(0xEE);
  EXPECT_EQ(dm_.GetDmModelKey(out.data(), 17), 0);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(dm_.GetDmModelKey(out.data(), 16), 1);
  EXPECT_EQ(std::memcmp(out.data(), key.data(), 16), 0);
  EXPECT_EQ(out[16], 0xEE);
}

TEST_F(DevModeTest, WatermarkColourIsReadIntoTheCallersVariable) {
  dm_.Set928(0x00102030);
  std::uint32_t colour = 0;
  dm_.Get928(&colour);
  EXPECT_EQ(colour, 0x00102030u);
  EXPECT_EQ(dm_.GetRecord()[928], 0x30);  // blue first
}

TEST_F(DevModeTest, BlockComparisonCoversBytesWithoutAccessors) {
  std::array<std::uint8_t, 128> block{};
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
  dm_.SetDmPrintSetting(block.data());
  EXPECT_EQ(dm_.Get328(), static_cast<std::int32_t>(block[0] | (block[1] << 8)));
  EXPECT_EQ(dm_.EqualsDmPrintSetting(block.data()), 1);
  // Byte 400 (record byte 72) has no accessor; 454 neither.
  for (std::size_t byte : {400u, 420u, 445u, 454u, 328u, 455u}) {
    auto other = block;
    other[byte - 328] ^= 0x01;
    EXPECT_EQ(dm_.EqualsDmPrintSetting(other.data()), 0) << byte;
  }
  std::array<std::uint8_t, 40> watermark{};
  watermark[34] = 9;  // byte 938, no accessor
  EXPECT_EQ(dm_.EqualsDmWatermark(watermark.data()), 0);
  dm_.SetDmWatermark(watermark.data());
  EXPECT_EQ(dm_.EqualsDmWatermark(watermark.data()), 1);
  std::array<std::uint8_t, 128> out{};
  dm_.GetDmPrintSetting(out.data());
  EXPECT_EQ(out, block);
}

TEST_F(DevModeTest, BorrowAndRestoreKeepTheModelNameAndUndoChanges) {
  EXPECT_EQ(dm_.RestoreRecord(nullptr), 0) << "nothing borrowed";
  dm_.SetDmModelName(u"QM-8200");
  dm_.SetDmCopies(2);
  std::vector<std::uint8_t> before(dm_.GetRecord(), dm_.GetRecord() + kDevModeSize);

  std::vector<std::uint8_t> foreign(kDevModeSize, 0);
  {
    CDevMode other(foreign.data());
    other.SetDmModelName(u"Other model");
    other.SetDmCopies(7);
  }
  ASSERT_EQ(dm_.BorrowRecord(foreign.data()), 1);
  EXPECT_EQ(dm_.GetDmCopies(), 7);
  EXPECT_EQ(std::u16string(dm_.GetDmModelName()), u"QM-8200");
  dm_.SetDmModelName(u"Changed while borrowed");
  dm_.SetDmCopies(9);

  std::vector<std::uint8_t> borrowed(kDevModeSize, 0xAA);
  ASSERT_EQ(dm_.RestoreRecord(borrowed.data()), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(dm_.GetRecord(), dm_.GetRecord() + kDevModeSize), before);
  CDevMode view(borrowed.data());
  EXPECT_EQ(view.GetDmCopies(), 9);
  EXPECT_EQ(std::u16string(view.GetDmModelName()), u"Changed while borrowed");
  EXPECT_EQ(dm_.RestoreRecord(nullptr), 0);
}

TEST_F(DevModeTest, ReplacingThePublicPartKeepsThePrivatePart) {
  dm_.SetDmPrivateHead(0x1234);
  std::vector<std::uint8_t> source(kDevModeSize, 0x5A);
  dm_.ReplacePublicPart(source.data());
  EXPECT_EQ(dm_.GetRecord()[219], 0x5A);
  EXPECT_EQ(dm_.GetDmPrivateHead(), 0x1234u);
  dm_.ReplaceRecord(source.data());
  EXPECT_EQ(dm_.GetDmPrivateHead(), 0x5A5Au);
}

TEST(DevModeMemory, ACallersRecordIsNeverFreed) {
  std::vector<std::uint8_t> record(kDevModeSize, 0);
  CDevMode dm(record.data());
  EXPECT_EQ(dm.FreeDevmodeBuffer(), 0);
  EXPECT_EQ(dm.GetRecord(), record.data());
  dm.SetDmCopies(3);
  EXPECT_EQ(record[86], 3);
}

}  // namespace
