// Incoming records merged into the working record (the size-aware copy,
// the field-selected merge, the standard merge with its flag
// re-derivation), the private-part check, the width word, the user custom
// settings applied to the record and kept in line with the user papers, and
// a scripted session on the authored model ending in a golden record
// (ZEL_WRITE_GOLDEN=1 writes it instead, see data_defaults_test.cpp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/devmode_layout.h"
#include "driver/settings/record_bytes.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "platform/registry.h"
#include "testsupport/build_output_link.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

// Numbers of stored values, passed to ReadStoredValue and WriteStoredValue; they are not offsets
// into the record.
constexpr std::uint32_t kPreviewOff = 266, kInkInfo = 108;

using zel::drv::ReadField;
using zel::drv::WriteField;

// Two sources (the second a class-A source), A4, Letter and the user size,
// two paper kinds with a mode and a preset each; every field selectable.
const char kModel[] = R"(
dat 12 u32 = 0xFFFFFFFF
source: 0:s16=1 8:u32=0x100000 12:u32=0x10010 24:u32=890 28:u32=1270 32:u32=3050 36:u32=38100
source: 0:s16=2 8:u32=0x500000 24:u32=890 28:u32=1270 32:u32=3050 36:u32=38100
paper: 0:s16=9 8:s32=2976 12:s32=4209 16:u32=0xF
paper: 0:s16=1 8:s32=3060 12:s32=3960 16:u32=0xF
paper: 0:s16=256 16:u32=0xF
kind: 0:u32=1 4:u32=0xF 40:s16=0
kind: 0:u32=2 4:u32=0xF 40:s16=0
mode: 0:s16=1 6:s16=1 12:u32=1 16:u32=0xF
mode: 0:s16=1 6:s16=2 12:u32=2 16:u32=0xF
A: 0:s16=1 6:s16=1 8:u32=1 12:s16=1 96:u32=0xF 108:u32=0x80
A: 0:s16=2 6:s16=1 8:u32=2 12:s16=1 96:u32=0xF
count_d = 4
count_e = 4
)";

class DevModeMergeTest : public ::testing::Test {
 protected:
  // The measure setting is written before a test builds its object, because the defaults are
  // loaded under it. "0" is metric in Windows and "1" is U.S. units; the last test of this file
  // runs with both.
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Queue",
        "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\n[ZELPaperInfo]\nUserDefineWidth=1440,2160\n"
        "UserDefineDefaultWidth=1440\nUserDefineDefaultHeight=2160\n",
        &package_));
    Measure(u"0");
  }
  void Measure(const char16_t* value) {
    const std::u16string key = u"Control Panel\\International";
    ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, key), zel::RegResult::Ok);
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::CurrentUser, key, u"iMeasure", zel::RegValue::String(value)),
              zel::RegResult::Ok);
  }
  // An object over a caller's record holding the built-in defaults.
  std::unique_ptr<CData> Object(const std::string& model) {
    // The object works on a record in records_, a fixture member, so it must not outlive the
    // fixture. The tests hold it in a local pointer, which is gone by then. A failed build comes
    // back as null, and the caller has to check for it.
    auto data = zel::test::BuiltSettingsObject(package_, model, &records_);
    if (data) {
      // EXPECT and not ASSERT, because an ASSERT returns without a value and does not compile in a
      // function that returns one.
      EXPECT_EQ(data->LoadDefaultSettings(), 1);
    }
    return data;
  }
  // A copy and not a view: the tests edit it as an incoming record or compare it after a merge has
  // changed the working record. The qualified call names the CDevMode accessor.
  static std::vector<std::uint8_t> Bytes(const CData& data) {
    return std::vector<std::uint8_t>(data.CDevMode::GetRecord(), data.CDevMode::GetRecord() + 1208);
  }
  void SetPreviewOff(CData& data, std::uint32_t v) { ASSERT_EQ(data.WriteStoredValue(kPreviewOff, &v, 4, 0), 0u); }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
};

TEST_F(DevModeMergeTest, SizeAwareCopy) {
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  const std::vector<std::uint8_t> working = Bytes(*data);
  // A size of 156 takes the public bytes up to 102 and no private ones. A full 220 adds the
  // private part, limited by its stated length (100) or by the room, 1208 - 220 = 988, when 2000
  // are announced. A size of 60 takes nothing. What is not taken comes from the working record.
  const struct {
    std::uint16_t size, extra;
    int result;
    std::size_t public_end;   // bytes taken from the incoming record
    std::size_t private_bytes;
  } cases[] = {{156, 0, 0, 102, 0}, {220, 2000, 1, 220, 988}, {220, 100, 1, 220, 100}, {60, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    // The filler 0x5A shows which bytes were copied. The two 64-byte name fields at 0 and 102 are
    // cleared first, so that they hold terminated text and not a run of filler.
    std::vector<std::uint8_t> in(220 + 2000, 0x5A);
    std::memset(in.data(), 0, 64);
    std::memcpy(in.data(), u"App", 6);
    std::memset(in.data() + 102, 0, 64);
    WriteField<std::uint16_t>(in.data(), 68, c.size);
    WriteField<std::uint16_t>(in.data(), 70, c.extra);
    std::vector<std::uint8_t> out(1208, 0);
    EXPECT_EQ(data->ConvertIncomingRecord(in.data(), out.data()), c.result) << c.size;
    if (c.public_end > 0) {
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.data())), u"App");
    }
    for (std::size_t i = 64; i < 1208; ++i) {
      // The name field at 102 is left out of the comparison where the whole public part is taken.
      // For size 220 with 100 private bytes, 319 is the last byte expected from the incoming
      // record and 320 the first from the working one.
      if (i >= 102 && i < 166 && c.public_end > 102) continue;
      const bool taken = i < c.public_end || (i >= 220 && i < 220 + c.private_bytes);
      ASSERT_EQ(out[i], taken ? in[i] : working[i]) << "size " << c.size << " byte " << i;
    }
  }
}

TEST_F(DevModeMergeTest, IncompatibleRecordStillBringsTheClassicFields) {
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  // The duplex setting checked below would not be taken with this value at 1, as
  // PreviewOffKeepsTheWorkingDuplex shows.
  SetPreviewOff(*data, 0);
  std::vector<std::uint8_t> in = Bytes(*data);
  // Another model name at 224 makes the record incompatible: 12 bytes are five letters and the
  // terminator. Its private part is then ignored, and just the public fields named in the mask at
  // 72 are taken.
  std::memcpy(in.data() + 224, u"Other", 12);
  // The bits are those of the Windows dmFields: orientation 1, paper size 2, copies 0x100, source
  // 0x200, collate 0x8000, duplex 0x1000. A field written below without its bit would not be
  // merged.
  WriteField<std::uint32_t>(in.data(), 72, 1 | 2 | 0x100 | 0x200 | 0x8000 | 0x1000);
  WriteField<std::int16_t>(in.data(), 76, 2);     // orientation
  WriteField<std::int16_t>(in.data(), 78, 1);     // Letter
  WriteField<std::int16_t>(in.data(), 86, 3);     // copies
  WriteField<std::int16_t>(in.data(), 88, 2);     // source
  WriteField<std::int16_t>(in.data(), 100, 1);    // collate
  WriteField<std::int16_t>(in.data(), 94, 2);     // duplex
  WriteField<std::int16_t>(in.data(), 412, 77);   // private: not taken
  ASSERT_EQ(data->MergePublicFields(in.data(), package_.printer), 1);
  EXPECT_EQ(data->GetDmOrientation(), 2);
  EXPECT_EQ(data->GetDmPaperSize(), 1);
  EXPECT_EQ(data->GetDmCopies(), 3);
  EXPECT_EQ(data->GetDmDefaultSource(), 2);
  EXPECT_EQ(data->GetDmCollate(), 1);
  EXPECT_EQ(data->GetDmDuplex(), 2);
  EXPECT_NE(data->Get412(), 77u);
  EXPECT_EQ(std::u16string(data->GetDmModelName()), u"QM-8200");
  EXPECT_EQ(data->MergePublicFields(nullptr, package_.printer), 0);
  EXPECT_EQ(data->MergeDevModeAndResolve(nullptr), 0);
}

TEST_F(DevModeMergeTest, ColourMatchingMethodOfAnIncomingRecord) {
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  // With detail 1 an incoming method 1 becomes 3, 2 stays 2, and 0 leaves the working 4. With
  // detail 0 a 2 becomes 3, or 1 when the working record has bit 0x4000. Without 0x800000 in the
  // field mask, nothing is taken.
  const struct {
    std::uint16_t detail;     // incoming byte 344
    std::uint32_t method;     // incoming dmICMMethod
    std::uint32_t fields;
    bool icm_flag;            // working bit 0x4000 of 456
    std::uint32_t result;
  } cases[] = {{1, 1, 0x800000, false, 3}, {1, 2, 0x800000, false, 2}, {1, 0, 0x800000, false, 4},
               {0, 2, 0x800000, false, 3}, {0, 2, 0x800000, true, 1},  {0, 2, 0, false, 4}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> in(1208, 0);
    CDevMode view(in.data());
    view.Set344(c.detail);
    view.SetDmICMMethod(c.method);
    data->SetBits456(0x4000, c.icm_flag ? 1 : 0);
    // The qualified name bypasses the replaced setter, which may change the value depending on bit
    // 0x4000. A 4 left over at the end therefore means that the merge did not touch the field.
    data->CDevMode::SetDmICMMethod(4);
    data->ApplyIncomingIcmMethod(view, c.fields);
    EXPECT_EQ(data->GetDmICMMethod(), c.result) << c.detail << " " << c.method << " " << c.fields;
  }
  const struct {
    std::uint16_t detail;
    std::uint32_t method;
    bool icm_flag;
    std::uint32_t result;
  } stored[] = {{0, 2, false, 3}, {0, 2, true, 1}, {1, 2, false, 2}, {0, 1, false, 1}};
  for (const auto& c : stored) {
    std::vector<std::uint8_t> r(1208, 0);
    CDevMode view(r.data());
    view.Set344(c.detail);
    view.SetDmICMMethod(c.method);
    view.SetBits456(0x4000, c.icm_flag ? 1 : 0);
    // Static and without an object: detail and bit 0x4000 both come from the record passed in, not
    // from a working record. Only method 2 with detail 0 changes in these rows, to 3 or, with the
    // bit, to 1.
    CData::AdjustIcmMethod(r.data());
    EXPECT_EQ(view.GetDmICMMethod(), c.result) << c.detail << " " << c.method;
  }
}

TEST_F(DevModeMergeTest, ColourOfACompatibleRecordFollowsThePaperKind) {
  const struct {
    const char* name;
    const char* kind_flags;
    std::int32_t colour;
  } cases[] = {{"plain kind: dmColor 1 gives monochrome", "0", 1}, {"kind flag 0x80: colour", "0x80", 2}};
  for (const auto& c : cases) {
    // Each mode is its own variant for every colour mode, so the colour
    // change is kept.
    std::string model = std::string("kind: 0:u32=1 4:u32=0xF 8:u32=") + c.kind_flags + " 40:s16=0\n" + kModel;
    for (const char* mode : {"12:u32=1 16:u32=0xF", "12:u32=2 16:u32=0xF"})
      model.replace(model.find(mode), std::strlen(mode), std::string(mode) + " 48:u16=0x7 50:s16=1 52:s16=1 54:s16=1");
    auto data = Object(model);
    ASSERT_NE(data, nullptr);
    data->Set336(1);
    std::vector<std::uint8_t> in = Bytes(*data);
    // Just the colour bit 0x800 is selected, with dmColor 1 (monochrome) against the private
    // colour mode 2 at 340. The model name is left alone, so the record counts as compatible and
    // the paper kind decides between the two.
    WriteField<std::uint32_t>(in.data(), 72, 0x800);
    WriteField<std::int16_t>(in.data(), 92, 1);
    WriteField<std::int16_t>(in.data(), 340, 2);
    ASSERT_EQ(data->MergePublicFields(in.data(), package_.printer), 1);
    EXPECT_EQ(data->GetDmColor(), c.colour) << c.name;
  }
}

TEST_F(DevModeMergeTest, UserSizeTakenFromARecordWithinTheSourceLimits) {
  // The width 500 is raised to the source's minimum of 890, and the length 5000 lies within its
  // limits. The pair is kept in the user's unit: 1 is tenths of a millimetre, 2 hundredths of an
  // inch. There 890 / 2.54 = 350.4 gives 350, and 5000 / 2.54 = 1968.5 rounds up to 1969.
  const struct {
    std::uint16_t unit;
    std::int32_t pair_width, pair_length;
  } cases[] = {{1, 890, 5000}, {2, 350, 1969}};
  for (const auto& c : cases) {
    auto data = Object(kModel);
    ASSERT_NE(data, nullptr);
    // The index and the source number name the same first source, whose limits the merge then
    // applies. Both are set, so that they agree before the incoming record is taken.
    data->SetDmSourceIndex(0);
    data->SetDmDefaultSource(1);
    data->SetDmUserPaperUnit(c.unit);
    std::vector<std::uint8_t> in = Bytes(*data);
    WriteField<std::uint32_t>(in.data(), 72, 2 | 4 | 8);
    WriteField<std::int16_t>(in.data(), 78, 256);
    WriteField<std::int16_t>(in.data(), 80, 5000);  // length
    WriteField<std::int16_t>(in.data(), 82, 500);   // width, below the source's 890
    std::memcpy(in.data() + 224, u"Other", 12);
    ASSERT_EQ(data->MergePublicFields(in.data(), package_.printer), 1);
    EXPECT_EQ(data->GetDmPaperSize(), 256);
    EXPECT_EQ(data->GetDmPaperWidth(), 890);
    EXPECT_EQ(data->GetDmPaperLength(), 5000);
    EXPECT_EQ(data->GetDmFields() & 0x0Cu, 0x0Cu);
    EXPECT_EQ(data->GetDmUserPaperWidth(), c.pair_width) << c.unit;
    EXPECT_EQ(data->GetDmUserPaperHeight(), c.pair_length) << c.unit;
  }
}

TEST_F(DevModeMergeTest, CollateFollowsTheSourceDefault) {
  const struct {
    // Low bits 3 force collate on and 4 force it off, whatever the record asks for. With 0 the
    // incoming value passes through in both directions.
    std::uint32_t source_flags;  // low four bits: the collate default
    std::int16_t incoming, result;
  } cases[] = {{0x100003, 0, 1}, {0x100004, 1, 0}, {0x100000, 1, 1}, {0x100000, 0, 0}};
  for (const auto& c : cases) {
    // This source has the same number as the first one in kModel and stands before it, so that its
    // flags are the ones that count.
    const std::string model = "source: 0:s16=1 8:u32=" + std::to_string(c.source_flags) +
                              " 24:u32=890 28:u32=1270 32:u32=3050 36:u32=38100\n" + kModel;
    auto data = Object(model);
    ASSERT_NE(data, nullptr);
    std::vector<std::uint8_t> in = Bytes(*data);
    std::memcpy(in.data() + 224, u"Other", 12);
    WriteField<std::uint32_t>(in.data(), 72, 0x8000);
    WriteField<std::int16_t>(in.data(), 100, c.incoming);
    ASSERT_EQ(data->MergePublicFields(in.data(), package_.printer), 1);
    EXPECT_EQ(data->GetDmCollate(), c.result) << std::hex << c.source_flags << " " << c.incoming;
  }
}

TEST_F(DevModeMergeTest, OptionBitOf436NeedsTheStoredOption) {
  const struct {
    bool option;
    int kept;
  } cases[] = {{false, 0}, {true, 1}};
  for (const auto& c : cases) {
    auto data = Object("dat 20 u32 = 0x800\n" + std::string(kModel));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->SetHvrdOption(c.option ? 1 : 0), 1);
    // Set before the copy is taken, so working and incoming record both carry the bit. If it is
    // gone afterwards, the merge cleared it because the option was off.
    data->SetBits436(0x20, 1);
    std::vector<std::uint8_t> in = Bytes(*data);
    ASSERT_EQ(data->MergePublicFields(in.data(), package_.printer), 1);
    EXPECT_EQ(data->TestBits436(0x20), c.kept) << c.option;
  }
}

TEST_F(DevModeMergeTest, PreviewOffKeepsTheWorkingDuplex) {
  const struct {
    // The incoming record asks for duplex 2 with its field bit set in both rows. With the stored
    // value at 1 the working record keeps its 1.
    std::uint32_t preview_off;
    std::int32_t duplex;
  } cases[] = {{0, 2}, {1, 1}};
  for (const auto& c : cases) {
    auto data = Object(kModel);
    ASSERT_NE(data, nullptr);
    SetPreviewOff(*data, c.preview_off);
    std::vector<std::uint8_t> in = Bytes(*data);
    WriteField<std::uint32_t>(in.data(), 72, 0x1000);
    WriteField<std::int16_t>(in.data(), 94, 2);
    ASSERT_EQ(data->MergePublicFields(in.data(), package_.printer), 1);
    EXPECT_EQ(data->GetDmDuplex(), c.duplex) << "PRINTPREVIEWOFF " << c.preview_off;
  }
}

TEST_F(DevModeMergeTest, FlagsRederivedAfterTheStandardMerge) {
  // The source's flags give the roll options of 468 (0x40000: 8, 0x4000:
  // 1 and, on a roll model, 0x100; 1: 1); its second word 0x10 and 0x10000.
  const struct {
    const char* name;
    std::string header;
    std::uint32_t source_flags;
    std::uint32_t scaling_set, scaling_clear;  // bits of 888
    std::uint32_t w468_set, w468_clear;
    std::uint32_t w464_set, w464_clear;
  } cases[] = {
      {"roll model, roll option 8", "dat 28 u32 = 0x200\n", 0x140000, 0x40 | 0x20, 0x10, 8, 0x10, 0x2000000,
       0x200000},
      {"roll model, 8 with 0x100", "dat 28 u32 = 0x200\n", 0x144000, 0x20, 0x40 | 0x10, 8 | 0x100 | 1, 0x10,
       0x2000000, 0},
      {"plain model, roll option 8", "", 0x140000, 0, 0x40 | 0x20 | 0x10, 8, 0x10, 0x2000000, 0x200000},
      {"plain model, option 1", "dat 32 u32 = 0x4000\n", 0x100001, 0, 0x40 | 0x20, 0x10 | 1, 0,
       0x2000000 | 0x200000, 0},
  };
  for (const auto& c : cases) {
    const std::string model = c.header + "source: 0:s16=1 8:u32=" + std::to_string(c.source_flags) +
                              " 12:u32=0x10010 24:u32=890 28:u32=1270 32:u32=3050 36:u32=38100\n" + kModel;
    auto data = Object(model);
    ASSERT_NE(data, nullptr);
    std::vector<std::uint8_t> in = Bytes(*data);
    WriteField<std::uint16_t>(in.data(), 478, 0);
    // The incoming record brings 0x40 in each row, so where the bit is missing afterwards the
    // merge has removed it, and where it remains the derivation allowed it.
    WriteField<std::uint32_t>(in.data(), 888, 0x40);
    ASSERT_EQ(data->MergeDevModeAndResolve(in.data()), 1) << c.name;
    const std::uint32_t s = data->GetDmScalingFlags();
    EXPECT_EQ(s & c.scaling_set, c.scaling_set) << c.name;
    EXPECT_EQ(s & c.scaling_clear, 0u) << c.name;
    EXPECT_EQ(data->Get468() & c.w468_set, c.w468_set) << c.name;
    EXPECT_EQ(data->Get468() & c.w468_clear, 0u) << c.name;
    EXPECT_EQ(data->Get464() & c.w464_set, c.w464_set) << c.name;
    EXPECT_EQ(data->Get464() & c.w464_clear, 0u) << c.name;
    EXPECT_EQ(data->TestBits460(0x400), 0) << c.name;
  }
}

TEST_F(DevModeMergeTest, PrivatePartCheck) {
  // A value outside its range is either moved to the nearest limit (409: 100 to 70) or replaced by
  // a default (412: 25 to 100 with the model bit, to 0 without). In the scaling flags, bit 2 needs
  // bit 1: 0x2 becomes 0, while 0x7 loses just 4.
  const struct {
    const char* name;
    std::string header;
    std::size_t byte;
    int width;  // 1, 2 or 4 bytes
    std::int32_t before, after;
  } cases[] = {
      {"412 with model bit 16", "dat 72 u32 = 0x10\n", 412, 1, 25, 100},
      {"412 without", "", 412, 1, 25, 0},
      {"412 allowed value", "dat 72 u32 = 0x10\n", 412, 1, 30, 30},
      {"409 limited", "dat 72 u32 = 0x2\n", 409, 1, 100, 70},
      {"411 limited up", "dat 72 u32 = 0x8\n", 411, 1, 0, 1},
      {"418 limited", "dat 72 u32 = 0x200\n", 418, 1, 90, 60},
      {"colour mode", "", 340, 2, 5, 1},
      {"colour detail", "", 344, 2, 9, 0},
      {"adjustment 372", "", 372, 2, -40, -25},
      {"management mode", "", 752, 4, 4, 0},
      {"scaling 1 and 2", "", 888, 4, 0x7, 3},
      {"scaling 1 and 8", "", 888, 4, 0x9, 9},
      {"scaling 2 only", "", 888, 4, 0x2, 0},
      {"user width past a paper length", "", 768, 4, 70000, 0},
      {"user height negative", "", 772, 4, -5, 0},
      {"user width kept", "", 768, 4, 1200, 1200},
  };
  for (const auto& c : cases) {
    auto data = Object(c.header + kModel);
    ASSERT_NE(data, nullptr);
    std::uint8_t* r = data->CDevMode::GetRecord();
    if (c.width == 1) r[c.byte] = static_cast<std::uint8_t>(c.before);
    if (c.width == 2) WriteField<std::int16_t>(r, c.byte, static_cast<std::int16_t>(c.before));
    if (c.width == 4) WriteField<std::int32_t>(r, c.byte, c.before);
    ASSERT_EQ(data->CheckPrivatePart(), 1);
    std::int32_t after = 0;
    // Byte 409 is read as signed, the other bytes as unsigned. A new row for a byte that can be
    // negative needs the same treatment.
    if (c.width == 1) after = c.byte == 409 ? static_cast<std::int8_t>(r[c.byte]) : r[c.byte];
    if (c.width == 2) after = ReadField<std::int16_t>(r, c.byte);
    if (c.width == 4) after = ReadField<std::int32_t>(r, c.byte);
    EXPECT_EQ(after, c.after) << c.name;
  }

  // Layout and what goes with it.
  const struct {
    // Layouts 0 and -5 are repaired to 1, while -2, 1 and 2 stand. The order survives only with
    // layout 2, and words 876 and 880 only with -2. Each case starts with all three set, so
    // whatever is 0 afterwards was cleared.
    std::int16_t layout, result;
    bool order_cleared, pages_cleared;
  } layouts[] = {{0, 1, true, true}, {-2, -2, true, false}, {-5, 1, true, true}, {1, 1, true, true},
                 {2, 2, false, true}};
  for (const auto& l : layouts) {
    auto data = Object(kModel);
    ASSERT_NE(data, nullptr);
    data->SetDmLayout(l.layout);
    data->SetDmLayoutOrder(2);
    data->Set876(5);
    data->Set880(6);
    ASSERT_EQ(data->CheckPrivatePart(), 1);
    EXPECT_EQ(data->GetDmLayout(), l.result) << l.layout;
    EXPECT_EQ(data->GetDmLayoutOrder(), l.order_cleared ? 0u : 2u) << l.layout;
    EXPECT_EQ(data->Get876(), l.pages_cleared ? 0u : 5u) << l.layout;
    EXPECT_EQ(data->Get880(), l.pages_cleared ? 0u : 6u) << l.layout;
  }

  // A paper kind the model does not list: record 0's; the quality then 0
  // unless a mode of that kind has it.
  const struct {
    std::int16_t quality, result;
  } qualities[] = {{1, 1}, {7, 0}};
  for (const auto& q : qualities) {
    auto data = Object(kModel);
    ASSERT_NE(data, nullptr);
    // Kind 44 is not in the model, so the first record's kind, 1, takes its place. The quality is
    // then checked against that new kind, not against 44: 1 is kept because kind 1 has such a
    // mode, 7 becomes 0.
    data->Set336(44);
    data->Set334(q.quality);
    ASSERT_EQ(data->CheckPrivatePart(), 1);
    EXPECT_EQ(data->Get336(), 1u);
    EXPECT_EQ(data->Get334(), q.result) << q.quality;
  }
}

TEST_F(DevModeMergeTest, WidthWordTakesAListedWidthWithinATenth) {
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  // The data file lists the widths 1440 and 2160, which at 360 to the inch are 4 and 6 inches,
  // 1016 and 1524 in tenths of a millimetre. 1017 and 1523 are one tenth off and snap; 1020 is not
  // close enough. Paper 9 keeps 1017, because the rule is for the user size and user papers such
  // as 768.
  const struct {
    std::int16_t paper;
    std::int16_t width;
    std::uint32_t word;
  } cases[] = {{256, 1016, 1016}, {256, 1017, 1016}, {256, 1020, 1020}, {256, 1523, 1524}, {9, 1017, 1017},
               {768, 1015, 1016}};
  for (const auto& c : cases) {
    data->SetDmUserPaperUnit(1);
    data->SetDmPaperSize(c.paper);
    data->SetDmPaperWidth(c.width);
    data->UpdatePaperWidthWord();
    EXPECT_EQ(data->Fields()->f972, c.word) << c.paper << " " << c.width;
  }
}

// ---- User custom settings ----

std::vector<std::uint8_t> UserPaper(const char16_t* name, std::int16_t unit, std::int32_t width, std::int32_t length) {
  // The layout of a user paper entry as used here: unit at 4, width at 8, length at 12, name at
  // 64. The name has 128 bytes, so it must stay below 64 characters to keep its zero.
  std::vector<std::uint8_t> p(192, 0);
  WriteField<std::int16_t>(p.data(), 4, unit);
  WriteField<std::int32_t>(p.data(), 8, width);
  WriteField<std::int32_t>(p.data(), 12, length);
  std::memcpy(p.data() + 64, name, std::char_traits<char16_t>::length(name) * 2);
  return p;
}

std::uint32_t SaveNamed(CData& data, const char16_t* name) {
  // SaveNamedRecord gets a block larger than the record: the 1208 record bytes come first and the
  // rest stays zero. The id it returns is what a working record holds in f956 when it is linked to
  // the setting.
  std::vector<std::uint8_t> r(2256, 0);
  std::memcpy(r.data(), data.CDevMode::GetRecord(), 1208);
  std::uint32_t id = 0;
  EXPECT_EQ(data.SaveNamedRecord(name, u"", r.data(), &id, 1), 1);
  return id;
}

std::vector<std::uint8_t> StoredSettings(CData& data, const char16_t* name) {
  std::vector<std::uint8_t> r(1208, 0);
  const std::uint32_t index = data.FindRecordByName(name);
  EXPECT_NE(index, ucf::kNotFound) << "no setting";
  // The check above is an EXPECT, as the function returns a value, so the index has to be tested
  // again before use. A missing setting gives a record of zeros and a failed test, not a read with
  // a bad index.
  if (index != ucf::kNotFound) {
    EXPECT_EQ(data.GetSettingDevmode(index, r.data(), 1208), 1);
  }
  return r;
}

TEST_F(DevModeMergeTest, ApplyingANamedSettingKeepsTheWorkingBitsAndKeptBytes) {
  const struct {
    const char* name;
    std::string header;
    bool kept;
  } cases[] = {{"keep flags 0", "", false}, {"keep flags 0x3FF", "dat 72 u32 = 0x3FF\n", true}};
  for (const auto& c : cases) {
    auto data = Object(c.header + kModel);
    ASSERT_NE(data, nullptr);
    std::uint8_t* r = data->CDevMode::GetRecord();
    // The setting is saved with 0x22 in these bytes and applied over 0x11, so the value left tells
    // which side won. With the model's keep flags set, the working 0x11 stays.
    for (std::size_t b = 408; b <= 418; ++b) r[b] = 0x22;
    data->SetDmMessageFlags(0x6);
    data->SetDmCopies(9);
    data->SetDmSelectionMethod(0);
    const std::uint32_t id = SaveNamed(*data, u"Saved");
    for (std::size_t b = 408; b <= 418; ++b) r[b] = 0x11;
    // The working flags are 0x121 and the saved ones 0x6. Applying the setting keeps the working
    // 0x120, drops the working 0x1 and brings in the 0x6, which makes 0x126.
    data->SetDmMessageFlags(0x120 | 0x1);
    data->SetDmCopies(1);
    data->Fields()->f960 = 3;
    data->ApplyUcfRecord(data->FindRecordByName(u"Saved"));
    EXPECT_EQ(data->GetDmCopies(), 9) << c.name;
    EXPECT_EQ(data->GetDmMessageFlags(), 0x120u | 0x6u) << c.name;
    EXPECT_EQ(data->Fields()->f956, id) << c.name;
    // Applying a setting links the record to it through f956, but f960 is not part of that and
    // must keep the 3.
    EXPECT_EQ(data->Fields()->f960, 3) << c.name;
    for (std::size_t b = 408; b <= 418; ++b) {
      if (b == 415) continue;  // no keep flag
      EXPECT_EQ(r[b], c.kept ? 0x11 : 0x22) << c.name << " byte " << b;
    }
    data->ApplyUcfRecord(99);  // no such record: nothing changes
    EXPECT_EQ(data->GetDmCopies(), 9);
  }
}

TEST_F(DevModeMergeTest, PresetsByOneCombinedIndex) {
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  // One index runs over both lists: the model's two print-setting records are 0 and 1, and the
  // named settings follow, so "Six" is 2. Copies go back to 1 after the save, so that a 6 can only
  // come from the setting.
  data->SetDmCopies(6);
  SaveNamed(*data, u"Six");
  data->SetDmCopies(1);
  data->SelectPresetByIndex(1);  // the second print-setting record
  EXPECT_EQ(data->Get328(), 2);
  EXPECT_EQ(data->GetDmCopies(), 1);
  data->SelectPresetByIndex(2);  // the first named setting
  EXPECT_EQ(data->GetDmCopies(), 6);
}

TEST_F(DevModeMergeTest, LinkBreaksOnACompareField) {
  const struct {
    const char* name;
    bool copies, scale;
    std::int16_t state;
  } cases[] = {{"unchanged", false, false, 2}, {"dmCopies", true, false, 5}, {"dmScale", false, true, 2}};
  for (const auto& c : cases) {
    auto data = Object(kModel);
    ASSERT_NE(data, nullptr);
    const std::uint32_t id = SaveNamed(*data, u"Linked");
    // The link is made by hand from the state in 452 and the id in f956. A change to a compared
    // field turns state 2 into 5; dmScale is not compared, so it leaves the link intact.
    data->Set452(2);
    data->Fields()->f956 = id;
    if (c.copies) data->SetDmCopies(data->GetDmCopies() + 1);
    if (c.scale) data->SetDmScale(data->GetDmScale() + 5);
    data->CheckUcfLinkUnchanged();
    EXPECT_EQ(data->Get452(), c.state) << c.name;
    char16_t name[257] = {};
    // The id stays after the link breaks, so the name of the setting can still be shown.
    ASSERT_EQ(data->GetLinkedUcfName(name), 1);
    EXPECT_EQ(std::u16string(name), u"Linked");
  }
}

TEST_F(DevModeMergeTest, DeletingAUserPaperMovesTheNamedSettingsUsingIt) {
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  auto paper = UserPaper(u"Card", 1, 1000, 1500);
  ASSERT_EQ(data->SaveUserPaper(paper.data(), 0, 0, 0), 1);
  std::int32_t id = 0;
  ASSERT_EQ(data->CUcf::GetPaperId(0, &id), 1);
  // The first user paper gets id 768. The lines below use the number directly, so they depend on
  // the list being empty at the start.
  ASSERT_EQ(id, 768);

  // Three settings separate the cases: "Plain" uses the paper on an ordinary source, "ClassA" on
  // the class-A source, and "Other" does not use it. The index and the source number are changed
  // together to stay in step.
  data->SetDmSourceIndex(0);
  data->SetDmDefaultSource(1);
  data->SetDmPaperSize(768);
  data->SetDmOutputPaper(9);
  SaveNamed(*data, u"Plain");
  data->SetDmSourceIndex(1);
  data->SetDmDefaultSource(2);
  SaveNamed(*data, u"ClassA");
  data->SetDmPaperSize(9);
  SaveNamed(*data, u"Other");
  const std::vector<std::uint8_t> other_before = StoredSettings(*data, u"Other");

  // Through the user custom data's own delete.
  CUcf& custom = *data;
  // Called through the base class, the delete must still update the settings that use the paper,
  // not just drop the entry from the list.
  EXPECT_EQ(custom.RemovePaperById(768), 1);
  std::uint32_t papers = 9;
  ASSERT_EQ(data->CUcf::GetPaperCount(&papers), 1);
  EXPECT_EQ(papers, 0u);

  const std::vector<std::uint8_t> plain = StoredSettings(*data, u"Plain");
  // The setting becomes the user size 256 and takes over the deleted paper's 1000 x 1500 and its
  // unit, so it still prints on the same size. The 2 at byte 322 is the zero-based place of paper
  // 256 in the model.
  EXPECT_EQ(ReadField<std::int16_t>(plain.data(), 78), 256);
  EXPECT_EQ(ReadField<std::int32_t>(plain.data(), 768), 1000);
  EXPECT_EQ(ReadField<std::int32_t>(plain.data(), 772), 1500);
  EXPECT_EQ(ReadField<std::uint16_t>(plain.data(), 776), 1);
  EXPECT_EQ(ReadField<std::int16_t>(plain.data(), 322), 2) << "the model's user-size paper";
  const std::vector<std::uint8_t> class_a = StoredSettings(*data, u"ClassA");
  EXPECT_EQ(ReadField<std::int16_t>(class_a.data(), 78), 9) << "the source's default paper";
  EXPECT_EQ(StoredSettings(*data, u"Other"), other_before);
  EXPECT_EQ(data->DeleteUserPaper(768), 0) << "gone already";
}

TEST_F(DevModeMergeTest, UserPaperChangeUpdatesTheNamedSettingsUsingIt) {
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  auto paper = UserPaper(u"Card", 1, 1000, 1500);
  ASSERT_EQ(data->SaveUserPaper(paper.data(), 0, 0, 0), 1);
  // This setter also makes 768 the output paper, which the check of field 778 below relies on.
  // SetDmPaperSize would be the plain field write.
  data->SetPaperSize(768);
  ASSERT_EQ(data->GetDmPaperSize(), 768);
  SaveNamed(*data, u"Plain");
  data->SetPaperSize(9);
  // Builds a setting that scales onto the user paper: the document stays at 9 and just the output
  // paper is 768. The stored size starts at 1 x 1, so 1100 x 1600 must come from the update.
  data->SetDmScalingFlags(1);
  data->SetDmOutputPaper(768);
  data->SetDmUserPaperSize(1, 1);
  SaveNamed(*data, u"Scaled");
  paper = UserPaper(u"Card", 1, 1100, 1600);
  // The second argument is 1 here, where the entry already exists, and 0 where it was new. The
  // paper keeps its id 768, which the settings refer to.
  ASSERT_EQ(data->SaveUserPaper(paper.data(), 1, 0, 0), 1);
  data->UpdateRecordsForUserPaper(768);
  const std::vector<std::uint8_t> plain = StoredSettings(*data, u"Plain");
  EXPECT_EQ(ReadField<std::int16_t>(plain.data(), 78), 768);
  EXPECT_EQ(ReadField<std::int32_t>(plain.data(), 768), 1100);
  EXPECT_EQ(ReadField<std::int32_t>(plain.data(), 772), 1600);
  EXPECT_EQ(ReadField<std::uint16_t>(plain.data(), 778), 768) << "the output paper follows";
  const std::vector<std::uint8_t> scaled = StoredSettings(*data, u"Scaled");
  EXPECT_EQ(ReadField<std::int16_t>(scaled.data(), 78), 9) << "the document paper is another";
  EXPECT_EQ(ReadField<std::uint16_t>(scaled.data(), 778), 768);
  EXPECT_EQ(ReadField<std::int32_t>(scaled.data(), 768), 1100);
  EXPECT_EQ(ReadField<std::int32_t>(scaled.data(), 772), 1600);
  data->UpdateRecordsForUserPaper(900);  // no such paper: nothing happens
  EXPECT_EQ(StoredSettings(*data, u"Plain"), plain);
}

TEST_F(DevModeMergeTest, BorrowInProgressLeavesTheNamedSettingsAlone) {
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  auto paper = UserPaper(u"Card", 1, 1000, 1500);
  ASSERT_EQ(data->SaveUserPaper(paper.data(), 0, 0, 0), 1);
  data->SetDmPaperSize(768);
  SaveNamed(*data, u"Plain");
  const std::vector<std::uint8_t> before = StoredSettings(*data, u"Plain");
  std::vector<std::uint8_t> foreign = Bytes(*data);
  ASSERT_EQ(data->BorrowRecord(foreign.data()), 1);
  // Taken after the borrow, so it is a copy of the foreign record now in use. The update must
  // change neither that nor the stored settings.
  const std::vector<std::uint8_t> working = Bytes(*data);
  data->ReplaceUserPaperInRecords(0);
  EXPECT_EQ(StoredSettings(*data, u"Plain"), before);
  EXPECT_EQ(Bytes(*data), working) << "the working record is not changed in its place";
  // The foreign buffer is declared after data and so is destroyed before it. The object has to be
  // back on its own record by then.
  ASSERT_EQ(data->RestoreRecord(nullptr), 1);
}

TEST_F(DevModeMergeTest, RebaseLeavesTheMachineInkKeyAlone) {
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  std::uint8_t ink[32] = {};
  WriteField<std::uint32_t>(ink, 0, 1);
  ASSERT_EQ(data->WriteStoredValue(kInkInfo, ink, 32, 0), 0u);
  // The rebase works on the printer's stored record, so one has to be there first.
  ASSERT_EQ(data->WritePrinterRecord(data->CDevMode::GetRecord(), 1208), 1);
  std::uint8_t key_block[32] = {};
  key_block[8] = 7;
  data->RebasePrinterRecordOnKey(key_block);
  std::uint8_t after[32] = {};
  std::uint32_t size = 32;
  // The ink value is read back after the rebase with a key block that differs from it, so a write
  // from that block would show.
  ASSERT_EQ(data->ReadStoredValue(kInkInfo, after, &size, 0), 0u);
  EXPECT_EQ(std::memcmp(after, ink, 32), 0);
  std::vector<std::uint8_t> stored(1208, 0);
  ASSERT_EQ(data->ReadPrinterRecord(stored.data(), 1208), 1);
  // 220 at byte 68 is the public size of a valid record, so the rebase has stored a whole record.
  // The model must still be loaded afterwards and no borrow left open.
  EXPECT_EQ(ReadField<std::uint16_t>(stored.data(), 68), 220u);
  EXPECT_EQ(data->CCfgDat::EnsureLoaded(), 1);
  EXPECT_FALSE(data->IsRecordBorrowed());
}

TEST_F(DevModeMergeTest, ScriptedSessionEndsInTheGoldenRecord) {
  const std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  auto data = Object(model);
  ASSERT_NE(data, nullptr);
  // The scripted steps run in a fixed order, because later setters work on what the earlier ones
  // left in the record. Moving one can change the golden bytes.
  SetPreviewOff(*data, 0);
  data->SetOrientation(2);
  data->SetSource(701);
  data->SetPaperSize(700);
  data->SetLayout(2);
  data->SetDmCopies(2);
  // The application's record starts as a copy of the working one, so it is compatible and carries
  // the private part along. The mask at 72 then names just the four public fields changed here.
  std::vector<std::uint8_t> app = Bytes(*data);
  WriteField<std::uint32_t>(app.data(), 72, 1 | 2 | 0x100 | 0x8000);
  WriteField<std::int16_t>(app.data(), 76, 1);
  WriteField<std::int16_t>(app.data(), 78, 9);
  WriteField<std::int16_t>(app.data(), 86, 4);
  WriteField<std::int16_t>(app.data(), 100, 1);
  WriteField<std::int16_t>(app.data(), 872, 0);  // a layout the check repairs
  ASSERT_EQ(data->MergeDevModeAndResolve(app.data()), 1);
  // The shipped field mask lets the application's orientation, paper,
  // copies and collation through; the private part comes with the
  // compatible record.
  EXPECT_EQ(data->GetDmOrientation(), 1);
  EXPECT_EQ(data->GetDmPaperSize(), 9);
  EXPECT_EQ(data->GetDmCopies(), 4);
  EXPECT_EQ(data->GetDmCollate(), 1);
  EXPECT_EQ(data->GetDmLayout(), 1);

  const std::vector<std::uint8_t> record = Bytes(*data);
  const fs::path path = zel::test::SourceDir() / "driver/settings/tests/golden/scripted_session.devmode";
  const char* write = std::getenv("ZEL_WRITE_GOLDEN");
  // In write mode the file is replaced and the test ends without comparing, so a pass in that mode
  // says nothing about the bytes.
  if (write != nullptr && std::string(write) == "1") {
    zel::test::WriteFile(path, std::string(record.begin(), record.end()));
    return;
  }
  const std::string golden = zel::test::ReadFile(path);
  // The comparison gets a bare pointer without a length, so a missing or cut file has to stop the
  // test here, before bytes past its end are read.
  ASSERT_EQ(golden.size(), 1208u);
  std::string differences;
  for (const std::string& f : DevModeDifferences(reinterpret_cast<const std::uint8_t*>(golden.data()), record.data()))
    differences += f + " ";
  EXPECT_TRUE(differences.empty()) << differences;
}

// The private-part check with the predefined watermarks of the shipped
// resource module: a record whose watermark is off keeps it off; one whose
// watermark is on but past the list gets watermark 0, on.
class WatermarkCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The module names in the data file must match the files placed below. The watermark tests
    // need them, since the list of predefined watermarks comes from the resource module.
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Queue",
        "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\nWatFileI=QM8200.QM8200U.wat\n"
        "UIRESModuleI64=DriverUiText64.res\nUIRES2ModuleI64=DriverUiText64.res\n"
        "PreviewUII=NVPRVUI64.so\nPreviewUI2I=NVPRVUI64.so\n",
        &package_));
    zel::test::PlaceBuildOutput(zel::test::LibDir() / "DriverUiText64.res", package_.folder / "DriverUiText64.res");
    zel::test::PlaceBuildOutput(zel::test::LibDir() / "libPreviewUiModule64.so", package_.folder / "NVPRVUI64.so");
  }
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
};

TEST_F(WatermarkCheckTest, AnOffWatermarkStaysOffAndAnOnOneOutsideTheListBecomesTheFirst) {
  const std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  for (const bool on : {false, true}) {
    auto data = zel::test::BuiltSettingsObject(package_, model, &records_);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->LoadDefaultSettings(), 1);
    std::uint32_t watermarks = 0;
    data->GetCount(&watermarks);
    ASSERT_GT(watermarks, 0u);
    data->Set908(on ? 1 : 0);
    // Valid indexes end at watermarks - 1, so the count itself is the first one past the list.
    // With the watermark off, the index is already 0 and the check must not turn it on.
    data->Set904(on ? static_cast<std::int16_t>(watermarks) : 0);
    ASSERT_EQ(data->CheckPrivatePart(), 1);
    EXPECT_EQ(data->TestBits908(1) != 0, on) << (on ? "on" : "off");
    EXPECT_EQ(data->Get904(), 0) << (on ? "on" : "off");
  }
}

// With the predefined watermarks there, the default record carries the
// first one's attributes, off, and comes out of the merge byte for byte.
TEST_F(WatermarkCheckTest, TheDefaultRecordWithTheWatermarkListIsAFixedPointOfTheMerge) {
  const std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  auto data = zel::test::BuiltSettingsObject(package_, model, &records_);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->LoadDefaultSettings(), 1);
  std::uint32_t watermarks = 0;
  data->GetCount(&watermarks);
  ASSERT_GT(watermarks, 0u);
  EXPECT_EQ(data->TestBits908(1), 0) << "off";
  std::int32_t size = 0;
  ASSERT_TRUE(data->GetSize(0, &size));
  EXPECT_EQ(data->Get932(), size) << "the first watermark's size";
  // A copy is handed in because the merge writes to the working record; passing that record itself
  // would make it change while it is being read.
  const std::vector<std::uint8_t> before(data->CDevMode::GetRecord(), data->CDevMode::GetRecord() + 1208);
  ASSERT_EQ(data->MergeDevModeAndResolve(before.data()), 1);
  std::string differences;
  for (const std::string& f : DevModeDifferences(before.data(), data->CDevMode::GetRecord())) differences += f + " ";
  EXPECT_TRUE(differences.empty()) << differences;
}

// An application's record whose user size and item bytes are far out of
// range: merged without any arithmetic overflowing (the build traps on one).
TEST_F(DevModeMergeTest, AnOutOfRangeUserSizeIsBoundedBeforeItIsComputedWith) {
  auto data = Object(zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model"));
  ASSERT_NE(data, nullptr);
  std::vector<std::uint8_t> app = Bytes(*data);
  WriteField<std::int16_t>(app.data(), 324, 1792);
  WriteField<std::int16_t>(app.data(), 334, -24831);
  WriteField<std::uint16_t>(app.data(), 346, 58625);
  WriteField<std::int32_t>(app.data(), 772, -67108264);
  ASSERT_EQ(data->MergeDevModeAndResolve(app.data()), 1);
  std::int32_t size[2] = {};
  data->GetPaperSize360(256, size);
  // The bound corresponds to -1000000 tenths of a millimetre turned into 1/360 inch, about
  // -1417322. The product -360000000 still fits in 32 bits, while the incoming -67108264 times 360
  // would not.
  EXPECT_GE(size[1], -360 * 1000000 / 254);
}

// The driver's own default record, handed back as an application hands
// back what it was given, comes out of the merge byte for byte.
TEST_F(DevModeMergeTest, TheDefaultRecordIsAFixedPointOfTheMerge) {
  for (const char16_t* measure : {u"0", u"1"}) {
    // Must come before Object, which loads the defaults under the current measure setting. Each
    // round therefore tests a default record of its own.
    Measure(measure);
    auto data = Object(zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model"));
    ASSERT_NE(data, nullptr);
    const std::vector<std::uint8_t> before = Bytes(*data);
    ASSERT_EQ(data->MergeDevModeAndResolve(before.data()), 1);
    std::string differences;
    for (const std::string& f : DevModeDifferences(before.data(), Bytes(*data).data())) differences += f + " ";
    EXPECT_TRUE(differences.empty()) << differences;
  }
}

}  // namespace
