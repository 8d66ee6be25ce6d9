// The settings object: creation and binding to a printer, its record (the
// caller's or none), names from the caller or the spooler, the stored
// message flags, the replaced setters and the one shared model-data part.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/driver_package.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

// Not 0, so it passes for a printer when the object is bound, yet the spooler has no printer under
// it. A spooler lookup with it therefore fails, which shows whether one was made.
constexpr zel::spooler::PrinterHandle kNoSuchPrinter = 0x7777;

// Copies the bytes out instead of casting the pointer, so neither alignment nor aliasing matters.
// The caller must keep offset + sizeof(T) within the record; nothing checks it here.
template <typename T>
T At(const std::vector<std::uint8_t>& r, std::size_t offset) {
  T v;
  std::memcpy(&v, r.data() + offset, sizeof v);
  return v;
}

class DataTest : public ::testing::Test {
 protected:
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  std::vector<std::uint8_t> record_ = std::vector<std::uint8_t>(1208, 0);
};

TEST_F(DataTest, WithoutAPrinterNothingIsBound) {
  EXPECT_EQ(CData::Create(record_.data(), 0, u"Queue", u"QM-8200"), nullptr);
  // The constructor cannot report failure as Create does with a null pointer: it leaves an object
  // with IsLoaded() 0 that still points at the caller's record. Code that constructs directly has
  // to ask IsLoaded itself.
  CData direct(record_.data(), 0, u"Queue", u"QM-8200");
  EXPECT_EQ(direct.IsLoaded(), 0u);
  EXPECT_EQ(direct.CDevMode::GetRecord(), record_.data());
  CData none(nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(none.CDevMode::GetRecord(), nullptr);
  EXPECT_EQ(none.OwnsRecord(), 0u);
}

TEST_F(DataTest, GivenNamesNeedNoSpoolerAndCutTheModelName) {
  // No printer by that handle: with both names no spooler call is made.
  const std::u16string long_model = u"QM-8200 Studio with a name that is far too long";
  std::unique_ptr<CData> data(CData::Create(record_.data(), kNoSuchPrinter, u"Queue", long_model.c_str()));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::u16string(data->GetPrinterName()), u"Queue");
  EXPECT_EQ(data->GetPrinterHandle(), kNoSuchPrinter);
  // The field at byte 224 is 64 bytes, 32 characters, and the extra element guarantees a
  // terminator here. The model name is cut to 31 characters, which leaves the field's last one for
  // its zero.
  char16_t model[33] = {};
  std::memcpy(model, record_.data() + 224, 64);
  EXPECT_EQ(std::u16string(model), long_model.substr(0, 31));
  EXPECT_EQ(data->OwnsRecord(), 0u);

  // Without a name the spooler is asked, and an unknown printer binds nothing.
  EXPECT_EQ(CData::Create(record_.data(), kNoSuchPrinter, u"Queue", nullptr), nullptr);
  EXPECT_EQ(CData::Create(record_.data(), kNoSuchPrinter, nullptr, u"QM-8200"), nullptr);
}

TEST_F(DataTest, NamesComeFromTheSpoolerAndStoredMessageFlagsApply) {
  zel::test::DriverPackage package;
  ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "", &package));
  {
    // The inner block destroys this object before the second is created. The flags can then reach
    // offset 944 of the record only through stored value 120, not through the state of a live
    // object.
    std::unique_ptr<CData> data(CData::Create(record_.data(), package.printer, nullptr, nullptr));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::u16string(data->GetPrinterName()), u"Queue");
    EXPECT_EQ(std::u16string(data->GetDmModelName()), u"QM-8200");
    EXPECT_EQ(std::u16string(data->Flnx().GetPrinterName()), u"Queue");
    EXPECT_EQ(At<std::uint32_t>(record_, 944), 0u);
    const std::uint32_t flags = 0x12345678;
    ASSERT_EQ(data->Reg().WriteStoredValue(120, &flags, 4, 0), 0u);
  }
  std::unique_ptr<CData> data(CData::Create(record_.data(), package.printer, u"Queue", u"QM-8200"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(At<std::uint32_t>(record_, 944), 0x12345678u) << "also in a caller's record";
}

TEST_F(DataTest, ReplacedSetters) {
  CData data(record_.data(), kNoSuchPrinter, u"Queue", u"QM-8200");
  ASSERT_EQ(data.IsLoaded(), 1u);
  const struct {
    std::int32_t value;
    std::int16_t stored;
    // Values 2 and 3 set bit 0x80 and leave 0x200 alone: 0x200 becomes 0x280. Value 1 clears both
    // but not the rest: 0x281 becomes 0x1. Values outside 1 to 3, here 4 and 0, are stored as 1
    // and treated the same way.
    std::uint32_t flags_before, flags_after;
  } duplex[] = {{2, 2, 0, 0x80}, {3, 3, 0x200, 0x280}, {1, 1, 0x281, 0x1}, {4, 1, 0x280, 0}, {0, 1, 0x80, 0}};
  for (const auto& c : duplex) {
    std::memcpy(record_.data() + 896, &c.flags_before, 4);
    // Called through the base class on purpose: the replaced setter must also run for code that
    // knows just a CDevMode.
    CDevMode& accessors = data;
    accessors.SetDmDuplex(c.value);
    EXPECT_EQ(At<std::int16_t>(record_, 94), c.stored) << c.value;
    EXPECT_EQ(At<std::uint32_t>(record_, 896), c.flags_after) << c.value;
  }
  const struct {
    // With bit 0x4000 of word 456 set, method 3 is stored as 1; method 2 passes unchanged, and so
    // does 3 without the bit.
    std::uint32_t flags456, value, stored;
  } icm[] = {{0x4000, 3, 1}, {0, 3, 3}, {0x4000, 2, 2}};
  for (const auto& c : icm) {
    std::memcpy(record_.data() + 456, &c.flags456, 4);
    CDevMode& accessors = data;
    accessors.SetDmICMMethod(c.value);
    EXPECT_EQ(At<std::uint32_t>(record_, 188), c.stored);
  }
}

TEST_F(DataTest, OneSharedModelDataPart) {
  CData data(record_.data(), kNoSuchPrinter, u"Queue", u"QM-8200");
  CUcf& custom = data;
  CWat& marks = data;
  CCfgDat& model = data;
  // Equal addresses mean the three bases share one part, so a change made through one of them is
  // seen by the others. Separate copies could drift apart.
  EXPECT_EQ(&custom.Flnx(), &marks.Flnx());
  EXPECT_EQ(&model.Flnx(), &custom.Flnx());
  EXPECT_EQ(data.SetPrinterName(u"Other"), 1);
  EXPECT_EQ(std::u16string(data.GetPrinterName()), u"Other");
  const std::u16string too_long(300, u'x');
  // The result 0 does not mean that the old name was kept: the first 259 characters have replaced
  // "Other".
  EXPECT_EQ(data.SetPrinterName(too_long.c_str()), 0);
  EXPECT_EQ(std::u16string(data.GetPrinterName()).size(), 259u);
  data.SetUiContext(7);
  EXPECT_EQ(data.GetUiContext(), 7);
}

}  // namespace
