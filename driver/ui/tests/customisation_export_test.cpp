// DRVUICustomizeFunc of the loaded StudioDriverUi64, bound by name, over a
// test printer with builder-made model data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "platform/module_loader.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

using CustomizeFn = std::uint32_t (*)(void*, std::uint32_t, std::uint32_t, std::uintptr_t, std::uint32_t, void*,
                                      std::uint32_t*, void*, void*);

// Paper kinds 5 (plain) and 6 (flag 0x80: no grayscale). Modes: 0 kind 5
// quality 1 grayscale and colour, 1 kind 5 quality 2 colour only, 2 kind 6
// quality 1 both, 3 kind 5 quality 3 from source index 1 only, 4 kind 5
// quality 4 grayscale only. Class values (quality kinds) at 116 (colour)
// and 204 (grayscale).
const std::string kModel =
    "source: 0:s16=1\n"
    "source: 0:s16=2\n"
    "kind: 0:u32=5 4:u32=0xFFFF\n"
    "kind: 0:u32=6 4:u32=0xFFFF 8:u32=0x80\n"
    "mode: 0:s16=1 12:u32=5 16:u32=0xFFFF 48:u16=0x3 116:u16=1 204:u16=1\n"
    "mode: 0:s16=2 12:u32=5 16:u32=0xFFFF 48:u16=0x2 116:u16=2\n"
    "mode: 0:s16=1 12:u32=6 16:u32=0xFFFF 48:u16=0x3 116:u16=1 204:u16=1\n"
    "mode: 0:s16=3 12:u32=5 16:u32=0x4 48:u16=0x3 116:u16=3 204:u16=3\n"
    "mode: 0:s16=4 12:u32=5 16:u32=0xFFFF 48:u16=0x1 204:u16=4\n";

// Media names 1101 and 1103, a media without a name (1109); levels 0 and
// 1. Modes: 0 Glossy level 0, 1 Glossy level 1, 2 Matte level 0, 3 of the
// unnamed media, 4 without a level record, 5 hidden.
const std::string kTextModel =
    "source: 0:s16=1\n"
    "source: 0:s16=2\n"
    "level: 0:s16=0 4:u8=0\n"
    "level: 0:s16=1 4:u8=1\n"
    "kind: 0:u32=5 4:u32=0xFFFF 16:s16=1\n"
    "kind: 0:u32=6 4:u32=0xFFFF 16:s16=3\n"
    "kind: 0:u32=7 4:u32=0xFFFF 16:s16=9\n"
    "mode: 0:s16=1 4:s16=0 12:u32=5 16:u32=0xFFFF 48:u16=0x3 116:u16=1 204:u16=1\n"
    "mode: 0:s16=2 4:s16=1 12:u32=5 16:u32=0xFFFF 48:u16=0x3 116:u16=2 204:u16=2\n"
    "mode: 0:s16=1 4:s16=0 12:u32=6 16:u32=0xFFFF 48:u16=0x3 116:u16=1 204:u16=1\n"
    "mode: 0:s16=1 4:s16=0 12:u32=7 16:u32=0xFFFF 48:u16=0x3 116:u16=1 204:u16=1\n"
    "mode: 0:s16=3 4:s16=5 12:u32=5 16:u32=0xFFFF 48:u16=0x3 116:u16=3 204:u16=3\n"
    "mode: 0:s16=4 4:s16=0 12:u32=5 16:u32=0xFFFF 24:u32=0x80 48:u16=0x3 116:u16=5 204:u16=5\n";

// Each test gets its own package, module load and printer handle, opened in SetUp and closed in
// TearDown. The tests work through Call, which fills in the handle. The answers they check are 0
// for done, 1 for a bad argument, 2 for a buffer that is missing or too small, 3 for an item the
// operation does not serve and 4 for a known value that the present settings do not allow.
class CustomisationExportTest : public ::testing::Test {
 protected:
  // An ASSERT that fails here skips the test body, but TearDown still runs, so handle_ and module_
  // must stay null until they are really obtained.
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Queue", "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\nUIRESModuleI64=DriverUiText64.res\n", &package_));
    // The package text above names this file as UIRESModuleI64, so it has to lie in the package
    // folder before the printer is opened.
    fs::copy_file(zel::test::LibDir() / "DriverUiText64.res", package_.folder / "DriverUiText64.res",
                  fs::copy_options::overwrite_existing);
    ASSERT_NE(zel::test::BuiltSettingsObject(package_, Model(), &records_), nullptr);
    module_ = zel::LoadModule(zel::test::LibDir() / "libStudioDriverUi64.so");
    ASSERT_NE(module_, nullptr) << zel::LastModuleError();
    fn_ = zel::GetModuleFunction<CustomizeFn>(module_, "DRVUICustomizeFunc");
    ASSERT_NE(fn_, nullptr);
    std::uint32_t size = 8;
    // Operation 0 opens the printer: the name goes in as a pointer with its length in characters,
    // 5 for "Queue" without the terminator, and size 8 is the room for the handle pointer.
    ASSERT_EQ(fn_(nullptr, 0, 1, reinterpret_cast<std::uintptr_t>(u"Queue"), 5, &handle_, &size, nullptr, nullptr),
              0u);
    ASSERT_NE(handle_, nullptr);
  }
  // Called from SetUp rather than from a constructor, so a derived fixture's override is already
  // in effect and decides which model the printer gets.
  virtual const std::string& Model() const { return kModel; }
  void TearDown() override {
    if (handle_) {
      // Operation 8 closes the handle. It must come before FreeModule, because fn_ points into the
      // loaded module.
      EXPECT_EQ(fn_(handle_, 8, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), 0u);
    }
    if (module_) zel::FreeModule(module_);
  }

  std::uint32_t Call(std::uint32_t op, std::uint32_t a, std::uintptr_t b, std::uint32_t c, void* out,
                     std::uint32_t* size) {
    return fn_(handle_, op, a, b, c, out, size, nullptr, nullptr);
  }
  std::vector<std::uint8_t> Devmode() {
    std::vector<std::uint8_t> record(1208);
    std::uint32_t size = 1208;
    EXPECT_EQ(Call(2, 0, 0, 0, record.data(), &size), 0u);
    return record;
  }
  void PutDevmode(std::vector<std::uint8_t>& record) {
    EXPECT_EQ(Call(1, 0, reinterpret_cast<std::uintptr_t>(record.data()), 1208, nullptr, nullptr), 0u);
  }
  // Asks twice: without a buffer the answer is 2 and size becomes the bytes needed, then the
  // values are fetched as 4-byte integers. For copies, operation 4 gives size 8, hence two values,
  // 1 and 9999. An empty list ends after the first call.
  std::vector<std::int32_t> List(std::uint32_t op, std::uint32_t item) {
    std::uint32_t size = 0;
    EXPECT_EQ(Call(op, item, 0, 0, nullptr, &size), 2u);
    std::vector<std::int32_t> values(size / 4);
    if (size == 0) return values;
    EXPECT_EQ(Call(op, item, 0, 0, values.data(), &size), 0u);
    return values;
  }
  std::int32_t CurrentValue(std::uint32_t item) {
    // Starts at -1 so that a call which writes nothing cannot pass for a value of 0, which is a
    // valid colour kind and print mode.
    std::int32_t value = -1;
    std::uint32_t size = 4;
    EXPECT_EQ(Call(5, item, 0, 0, &value, &size), 0u);
    return value;
  }
  // Puts a record with media kind 5, quality q, colour kind and 452 value.
  void Select(std::uint32_t media, std::uint16_t quality, std::int16_t colour, std::uint32_t v452) {
    // Starts from the record the handle holds now, so the fields not set below keep their values.
    // The view writes straight into the vector, which then goes back as a whole.
    std::vector<std::uint8_t> record = Devmode();
    CDevMode view(record.data());
    view.Set336(media);
    view.Set334(quality);
    view.Set340(colour);
    view.Set452(v452);
    view.SetDmSelectionMethod(0);
    PutDevmode(record);
  }

  // Declared first, so it is constructed before the package and the records and destroyed after
  // them.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
  zel::ModuleHandle module_ = nullptr;
  CustomizeFn fn_ = nullptr;
  void* handle_ = nullptr;
};

TEST_F(CustomisationExportTest, DevmodeBuffers) {
  // The fill of 0xAB shows how far the call writes: of 2000 bytes the last 792 must still hold it.
  std::vector<std::uint8_t> out(2000, 0xAB);
  std::uint32_t size = 2000;
  EXPECT_EQ(Call(2, 0, 0, 0, out.data(), &size), 0u);
  EXPECT_EQ(std::count(out.begin() + 1208, out.end(), 0xAB), 2000 - 1208) << "exactly 1208 bytes";
  std::uint16_t dm_size = 0, extra = 0;
  // Offsets 68 and 70 are the record's dmSize and dmDriverExtra. Their sum, 220 + 988, is the 1208
  // bytes used throughout.
  std::memcpy(&dm_size, out.data() + 68, 2);
  std::memcpy(&extra, out.data() + 70, 2);
  EXPECT_EQ(dm_size, 220);
  EXPECT_EQ(extra, 988);
  size = 100;
  EXPECT_EQ(Call(2, 0, 0, 0, out.data(), &size), 2u);
  size = 100;
  EXPECT_EQ(Call(2, 0, 0, 0, nullptr, &size), 2u);
  EXPECT_EQ(size, 1208u);
  // A null buffer alone does not give answer 2. With 5000 announced the size is enough, so the
  // answer is 0, and size is still corrected to 1208.
  size = 5000;
  EXPECT_EQ(Call(2, 0, 0, 0, nullptr, &size), 0u);
  EXPECT_EQ(size, 1208u);
  EXPECT_EQ(Call(1, 0, reinterpret_cast<std::uintptr_t>(out.data()), 1000, nullptr, nullptr), 1u) << "short record";
  EXPECT_EQ(Call(99, 0, 0, 0, nullptr, nullptr), 0u) << "unlisted operations";
}

TEST_F(CustomisationExportTest, CopiesAreValidatedAndSet) {
  // For copies operation 4 gives the two ends of a range, not a list of choices. The two calls
  // below try the values just outside it, 10000 and 0.
  EXPECT_EQ(List(4, 0), (std::vector<std::int32_t>{1, 9999}));
  EXPECT_EQ(Call(6, 0, 10000, 4, nullptr, nullptr), 1u);
  EXPECT_EQ(Call(6, 0, 0, 4, nullptr, nullptr), 1u);
  EXPECT_EQ(Call(6, 0, 3, 2, nullptr, nullptr), 1u) << "the value size must be 4";

  std::vector<std::uint8_t> record = Devmode();
  // Value 452 serves as a trace of a change: it starts at 1 here, and a set that really changes
  // something leaves 5. Setting the current copies again must therefore leave the 1.
  CDevMode(record.data()).Set452(1);
  PutDevmode(record);
  const std::int32_t copies = CurrentValue(0);
  EXPECT_EQ(Call(6, 0, static_cast<std::uintptr_t>(copies), 4, nullptr, nullptr), 0u);
  record = Devmode();
  EXPECT_EQ(CDevMode(record.data()).Get452(), 1u) << "the current value changes nothing";

  EXPECT_EQ(Call(6, 0, 7, 4, nullptr, nullptr), 0u);
  EXPECT_EQ(CurrentValue(0), 7);
  record = Devmode();
  EXPECT_EQ(CDevMode(record.data()).GetDmCopies(), 7);
  EXPECT_EQ(CDevMode(record.data()).Get452(), 5u);
  // The value 1 and the size 4 are good in both calls, so only the item number can cause the
  // answer 3. 20002 is the number right after the colour kind's 20001.
  EXPECT_EQ(Call(6, 12345, 1, 4, nullptr, nullptr), 3u) << "not an item";
  EXPECT_EQ(Call(6, 20002, 1, 4, nullptr, nullptr), 3u);
}

// Operation 3 lists what can be chosen with the present settings, operation 4 what the model
// offers at all. With quality 2 the current mode is 1, whose word at 48 is 0x2, so operation 3
// shrinks to {1} while operation 4 stays {0, 1}.
TEST_F(CustomisationExportTest, ColourKindsFollowTheModesAndTheMedia) {
  Select(5, 1, 1, 0);
  EXPECT_EQ(List(3, 2), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(List(4, 2), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(List(3, 20001), (std::vector<std::int32_t>{0, 1}));
  Select(5, 2, 1, 0);
  EXPECT_EQ(List(3, 20001), (std::vector<std::int32_t>{1})) << "the colour-only mode";
  EXPECT_EQ(List(4, 20001), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(CurrentValue(20001), 1);
  // Two refusals are told apart: 0 is a colour kind of the model that mode 1 lacks, giving 4,
  // while 2 is no colour kind at all, giving 1.
  EXPECT_EQ(Call(6, 20001, 0, 4, nullptr, nullptr), 4u) << "allowed by the model, not by the mode";
  EXPECT_EQ(Call(6, 20001, 2, 4, nullptr, nullptr), 1u);
  // Mode 2 itself allows both kinds, its word at 48 being 0x3, so only the flag on media kind 6
  // can remove grayscale, although the record asks for it.
  Select(6, 1, 0, 0);
  EXPECT_EQ(List(3, 2), (std::vector<std::int32_t>{1})) << "media flag 0x80 drops grayscale";
}

TEST_F(CustomisationExportTest, ColourKindTexts) {
  std::uint32_t size = 100;
  char16_t text[260] = {};
  EXPECT_EQ(Call(7, 20001, 1, 4, text, &size), 2u);
  // The colour texts need a fixed buffer of 260 characters, 520 bytes, however short the text is.
  // Print mode texts instead report their exact length.
  EXPECT_EQ(size, 520u);
  size = 520;
  ASSERT_EQ(Call(7, 20001, 1, 4, text, &size), 0u);
  EXPECT_EQ(std::u16string(text), u"Color");
  ASSERT_EQ(Call(7, 20001, 0, 4, text, &size), 0u);
  EXPECT_EQ(std::u16string(text), u"Grayscale");
  EXPECT_EQ(Call(7, 20001, 5, 4, text, &size), 1u);
  EXPECT_EQ(Call(7, 0, 1, 4, text, &size), 3u);
}

TEST_F(CustomisationExportTest, PrintModeSelectsMediaQualityAndColourKind) {
  Select(5, 1, 0, 0);
  EXPECT_EQ(CurrentValue(20000), 0);
  // The range's upper end is one past the last mode: the model has modes 0 to 4 and the answer is
  // {0, 5}.
  EXPECT_EQ(List(4, 20000), (std::vector<std::int32_t>{0, 5}));
  EXPECT_EQ(List(3, 20000), (std::vector<std::int32_t>{0, 1, 2, 4})) << "mode 3 needs source index 1";
  // Mode 3 exists but carries 0x4 at 16 where the others carry 0xFFFF, so it is missing from the
  // list above and refused with 4 rather than 1.
  EXPECT_EQ(Call(6, 20000, 3, 4, nullptr, nullptr), 4u);

  // To the colour-only mode: grayscale becomes colour.
  ASSERT_EQ(Call(6, 20000, 1, 4, nullptr, nullptr), 0u);
  std::vector<std::uint8_t> record = Devmode();
  CDevMode view(record.data());
  EXPECT_EQ(view.Get336(), 5u);
  EXPECT_EQ(view.Get334(), 2u);
  EXPECT_EQ(view.Get340(), 1);
  EXPECT_EQ(view.Get452(), 5u);
  EXPECT_EQ(CurrentValue(20000), 1);

  // To the mode of media 6: colour stays.
  ASSERT_EQ(Call(6, 20000, 2, 4, nullptr, nullptr), 0u);
  record = Devmode();
  EXPECT_EQ(CDevMode(record.data()).Get336(), 6u);
  EXPECT_EQ(CDevMode(record.data()).Get334(), 1u);
  EXPECT_EQ(CDevMode(record.data()).Get340(), 1);

  // To the grayscale-only mode: colour becomes grayscale.
  Select(5, 1, 1, 0);
  ASSERT_EQ(Call(6, 20000, 4, 4, nullptr, nullptr), 0u);
  record = Devmode();
  EXPECT_EQ(CDevMode(record.data()).Get334(), 4u);
  EXPECT_EQ(CDevMode(record.data()).Get340(), 0);

  // Colour stays where the mode allows it.
  Select(5, 2, 1, 0);
  ASSERT_EQ(Call(6, 20000, 0, 4, nullptr, nullptr), 0u);
  record = Devmode();
  EXPECT_EQ(CDevMode(record.data()).Get334(), 1u);
  EXPECT_EQ(CDevMode(record.data()).Get340(), 1);
}

class CustomisationModeTextTest : public CustomisationExportTest {
 protected:
  const std::string& Model() const override { return kTextModel; }
  // Reads a mode's text in three calls: without a buffer, with one byte too few, and with the
  // exact size. "Glossy,Standard" has 15 characters, so size is 30, the second call offers 29, and
  // the failing call must put 30 back for the third.
  std::u16string Text(std::int32_t mode) {
    std::uint32_t size = 0;
    EXPECT_EQ(Call(7, 20000, static_cast<std::uintptr_t>(mode), 4, nullptr, &size), 2u);
    // One unit more than the text needs, filled with '#'. If the call wrote a terminator, this
    // last unit would change.
    std::u16string text(size / 2 + 1, u'#');
    const std::uint32_t need = size;
    size = need - 1;
    EXPECT_EQ(Call(7, 20000, static_cast<std::uintptr_t>(mode), 4, text.data(), &size), 2u);
    EXPECT_EQ(size, need);
    EXPECT_EQ(Call(7, 20000, static_cast<std::uintptr_t>(mode), 4, text.data(), &size), 0u);
    EXPECT_EQ(text.back(), u'#') << "no terminator";
    text.pop_back();
    return text;
  }
};

TEST_F(CustomisationModeTextTest, MediaNameThenQualityName) {
  // The name comes from the mode's media kind and the quality from its level: mode 0 has kind 5
  // with name number 1 and level 0, mode 1 differs only in level 1, mode 2 only in kind 6.
  EXPECT_EQ(Text(0), u"Glossy,Standard");
  EXPECT_EQ(Text(1), u"Glossy,Fine");
  EXPECT_EQ(Text(2), u"Matte,Standard");
  char16_t text[100] = {};
  std::uint32_t size = sizeof text;
  struct Case {
    std::int32_t mode;
    std::uint32_t c;
    std::uint32_t result;
    const char* why;
  };
  const Case cases[] = {
      {3, 4, 1, "media without a name"},   {4, 4, 1, "no level record"},
      {6, 4, 1, "the range's top is no mode"}, {7, 4, 1, "outside the range"},
      {-1, 4, 1, "negative"},              {0, 2, 1, "value size other than 4"},
  };
  // The mode is cast to 32 bits before it is widened, so -1 arrives as 0xFFFFFFFF and not as a
  // value with all 64 bits set.
  for (const Case& c : cases)
    EXPECT_EQ(Call(7, 20000, static_cast<std::uintptr_t>(static_cast<std::uint32_t>(c.mode)), c.c, text, &size),
              c.result)
        << c.why;
}

TEST_F(CustomisationModeTextTest, ModeTheSettingsCannotApplyChangesNothing) {
  // 452 starts at 1, so a refused call that had already marked the record with 5 would show up in
  // the comparison of the whole record.
  Select(5, 1, 1, 1);
  const std::vector<std::uint8_t> before = Devmode();
  EXPECT_EQ(Call(6, 20000, 5, 4, nullptr, nullptr), 4u) << "hidden mode";
  EXPECT_EQ(Devmode(), before);
  EXPECT_EQ(CurrentValue(20000), 0);

  // The counterpart: from the same starting record a visible mode is accepted and does change
  // quality, 452 and the current mode.
  ASSERT_EQ(Call(6, 20000, 1, 4, nullptr, nullptr), 0u);
  const std::vector<std::uint8_t> after = Devmode();
  CDevMode view(const_cast<std::uint8_t*>(after.data()));
  EXPECT_EQ(view.Get334(), 2u);
  EXPECT_EQ(view.Get340(), 1);
  EXPECT_EQ(view.Get452(), 5u);
  EXPECT_EQ(CurrentValue(20000), 1);
}

// Next to an installed printer, so only the handle and the name decide.
TEST_F(CustomisationExportTest, NullHandleAndBadPrinters) {
  // A local handle, so the fixture's own stays untouched for TearDown. It must remain null after
  // each refused opening, since nobody would close it.
  void* handle = nullptr;
  std::uint32_t size = 8;
  EXPECT_EQ(fn_(nullptr, 2, 0, 0, 0, nullptr, &size, nullptr, nullptr), 1u) << "an operation without a handle";
  EXPECT_EQ(fn_(nullptr, 0, 1, reinterpret_cast<std::uintptr_t>(u"Nobody"), 6, &handle, &size, nullptr, nullptr), 1u)
      << "a printer that does not exist";
  EXPECT_EQ(handle, nullptr);
  // "Queue" exists and its text is complete, yet length 0 is refused: the length argument counts,
  // not the terminator.
  EXPECT_EQ(fn_(nullptr, 0, 1, reinterpret_cast<std::uintptr_t>(u"Queue"), 0, &handle, &size, nullptr, nullptr), 1u)
      << "a name of length 0";
  EXPECT_EQ(handle, nullptr);
}

}  // namespace
