// The printer record a bind fills, over builder-made models and the staged
// QM-8200 model; the expected fields are worked out from the descriptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settingsapi/instance/pic_instance.h"

namespace {

using zel::drv::ReadField;

class PicInstanceTest : public zel::test::BuiltSettingsTest {
 protected:
  static std::int32_t Field(const PicInstance& pic, std::size_t at) {
    return ReadField<std::int32_t>(pic.PrinterRecord(), at);
  }
};

// The header byte at 129 must be 1 or 2 for the bind to succeed and is then found in the kind
// field; 0, 3 and 255 are refused with result 10.
TEST_F(PicInstanceTest, PrinterKindDecidesTheBind) {
  const struct {
    std::string header;
    std::int32_t result, kind;
  } cases[] = {
      {"dat 129 u8 = 1\n", 0, 1},
      {"dat 129 u8 = 2\n", 0, 2},
      {"dat 129 u8 = 0\n", 10, 0},
      {"dat 129 u8 = 3\n", 10, 0},
      {"dat 129 u8 = 255\n", 10, 0},
  };
  for (const auto& c : cases) {
    auto data = Object(c.header + "source: 0:s16=1\n");
    ASSERT_NE(data, nullptr);
    // A new instance for each case keeps one bind's fields out of the next, so the zeros expected
    // after a refusal are those of an untouched record.
    PicInstance pic(200);
    pic.SetSettingsObject(data.get());
    EXPECT_EQ(pic.FillPrinterRecord(), c.result) << c.header;
    EXPECT_EQ(Field(pic, PicInstance::kPrinterKindAt), c.kind) << c.header;
    EXPECT_EQ(Field(pic, PicInstance::kVersionAt), c.result == 0 ? 3 : 0) << "a refused bind leaves the record";
  }
  // Without a settings object the bind gives 10, the same result as for an unsupported printer
  // kind.
  PicInstance unbound(200);
  EXPECT_EQ(unbound.FillPrinterRecord(), 10) << "no settings object";
}

TEST_F(PicInstanceTest, ModelFieldsOfThePrinterRecord) {
  // Each model needs an accepted kind, or the bind would be refused before the fields under test
  // could be compared.
  const std::string kind = "dat 129 u8 = 1\n";
  // A header without a word at 132 gives the number 2005. The byte at 130 gives variant 2 for 0x3
  // and 1 for 0x2, so bit 0 decides. The source flag counts in the word at 12, where 0x600
  // contains 0x400, and not in the word at 8; having it in the second source alone is enough. Of
  // the header word at 32, 0x8 gives capability 2 and 0x4 gives 0.
  const struct {
    const char* what;
    std::string model;
    std::int32_t variant, table_a, number, model_flag, profile_media, capability;
  } cases[] = {
      {"a plain model", kind + "source: 0:s16=1\nkind: 0:u32=1\n", 1, 0, 2005, 0, 0, 0},
      {"model number 8200", kind + "dat 132 u16 = 8200\nsource: 0:s16=1\n", 1, 0, 8200, 0, 0, 0},
      {"header flag bit 0", kind + "dat 130 u8 = 0x3\nsource: 0:s16=1\n", 2, 0, 2005, 0, 0, 0},
      {"header flag bit 1 only", kind + "dat 130 u8 = 0x2\nsource: 0:s16=1\n", 1, 0, 2005, 0, 0, 0},
      {"model flag 1", kind + "dat 128 u8 = 1\nsource: 0:s16=1\n", 1, 0, 2005, 1, 0, 0},
      {"model flag 2 is not set", kind + "dat 128 u8 = 2\nsource: 0:s16=1\n", 1, 0, 2005, 0, 0, 0},
      {"the second source has 0x400", kind + "source: 0:s16=1 12:u32=0x200\nsource: 0:s16=2 12:u32=0x600\n", 1, 1,
       2005, 0, 0, 0},
      {"0x400 in the first flag word only", kind + "source: 0:s16=1 8:u32=0x400\n", 1, 0, 2005, 0, 0, 0},
      {"the third medium has a profile",
       kind + "source: 0:s16=1\nkind: 0:u32=1\nkind: 0:u32=2 8:u32=0x400\nkind: 0:u32=3 8:u32=0x800\n", 1, 0, 2005, 0,
       1, 0},
      {"two-sided kind 3", kind + "dat 32 u32 = 0x8\nsource: 0:s16=1\n", 1, 0, 2005, 0, 0, 2},
      {"two-sided kind 2 is not reported", kind + "dat 32 u32 = 0x4\nsource: 0:s16=1\n", 1, 0, 2005, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto data = Object(c.model);
    ASSERT_NE(data, nullptr);
    PicInstance pic(200);
    pic.SetSettingsObject(data.get());
    // Stops the test on a refused bind, whose unfilled record would only add mismatches to the
    // report.
    ASSERT_EQ(pic.FillPrinterRecord(), 0) << c.what;
    EXPECT_EQ(Field(pic, PicInstance::kVersionAt), 3) << c.what;
    EXPECT_EQ(Field(pic, PicInstance::kVariantAt), c.variant) << c.what;
    EXPECT_EQ(Field(pic, PicInstance::kTableFlagAAt), c.table_a) << c.what;
    EXPECT_EQ(Field(pic, PicInstance::kModelNumberAt), c.number) << c.what;
    EXPECT_EQ(Field(pic, PicInstance::kModelFlagAt), c.model_flag) << c.what;
    EXPECT_EQ(Field(pic, PicInstance::kProfileMediaAt), c.profile_media) << c.what;
    EXPECT_EQ(Field(pic, PicInstance::kCapabilityFlagsAt), c.capability) << c.what;
  }
}

// The version divided by 100 is a set of bits. Bit 1 silences all others, as 25500 / 100 = 0xFF
// gives 0; 0x40 is dropped; 0x20 passes only with install defaults. So 0xFE with install defaults
// gives 0xBE, which is 0xFE less 0x40.
TEST_F(PicInstanceTest, InterfaceFlagsFromTheVersion) {
  auto data = Object("dat 129 u8 = 2\nsource: 0:s16=1\n");
  ASSERT_NE(data, nullptr);
  const struct {
    std::uint32_t version;
    int install_defaults;
    std::int32_t flags;
    bool table;
  } cases[] = {
      {100, 0, 0, false},           // bit 1: nothing else counts
      {100 * 0xFF, 1, 0, false},    // every bit with bit 1
      {200, 0, 2, false},           {400, 0, 4, false},
      {800, 0, 8, true},            {1600, 0, 0x10, false},
      {3200, 0, 0, false},          // bit 0x20 is the install-defaults flag's
      {3200, 1, 0x20, false},       {6400, 0, 0, false},
      {12800, 0, 0x80, false},      {100 * 0xFE, 1, 0xBE, true},
  };
  for (const auto& c : cases) {
    PicInstance pic(c.version);
    pic.SetSettingsObject(data.get());
    pic.SetInstallDefaults(c.install_defaults);
    EXPECT_EQ(pic.InterfaceBits(), static_cast<std::int32_t>(c.version / 100));
    ASSERT_EQ(pic.FillPrinterRecord(), 0) << c.version;
    EXPECT_EQ(Field(pic, PicInstance::kInterfaceFlagsAt), c.flags) << c.version;
    const auto table = ReadField<std::uint64_t>(pic.PrinterRecord(), PicInstance::kFunctionTableAt);
    // The record holds the address of the instance's wide table only when flag 8 gets through, as
    // with 800 and 25400, and zero otherwise.
    EXPECT_EQ(table, c.table ? reinterpret_cast<std::uintptr_t>(pic.WideFunctionTable()) : 0u) << c.version;
    // Both tables begin with the instance's address.
    EXPECT_EQ(ReadField<std::uint64_t>(pic.WideFunctionTable()), reinterpret_cast<std::uintptr_t>(&pic));
    // Checked for every version, so also where the record carries no table address.
    EXPECT_EQ(ReadField<std::uint64_t>(pic.AnsiFunctionTable()), reinterpret_cast<std::uintptr_t>(&pic));
  }
}

TEST_F(PicInstanceTest, StagedModel) {
  auto data = StagedObject();
  ASSERT_NE(data, nullptr);
  PicInstance pic(200);
  pic.SetSettingsObject(data.get());
  ASSERT_EQ(pic.FillPrinterRecord(), 0);
  EXPECT_EQ(Field(pic, PicInstance::kVersionAt), 3);
  EXPECT_EQ(Field(pic, PicInstance::kPrinterKindAt), 1);
  EXPECT_EQ(Field(pic, PicInstance::kVariantAt), 1);
  EXPECT_EQ(Field(pic, PicInstance::kTableFlagAAt), 0);
  EXPECT_EQ(Field(pic, PicInstance::kModelNumberAt), 8200);
  EXPECT_EQ(Field(pic, PicInstance::kModelFlagAt), 0);
  EXPECT_EQ(Field(pic, PicInstance::kProfileMediaAt), 0);
  EXPECT_EQ(Field(pic, PicInstance::kCapabilityFlagsAt), 0);
  // Version 200 gives 200 / 100 = 2, and that bit passes through unchanged.
  EXPECT_EQ(Field(pic, PicInstance::kInterfaceFlagsAt), 2);
}

}  // namespace
