// The NVDD_ exports and DevQueryPrintEx of the loaded StudioDriverUi64,
// called by name as an outside application calls them; what they change is
// read back from the application's bytes at the record's own offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/settingsapi/drvdata/records.h"
#include "driver/settingsapi/drvdata/tests/drvdata_fixture.h"
#include "driver/settings/tests/driver_package.h"

namespace zel::test {
namespace {

using namespace zel::drvdata;

// Offsets of the settings record the tests read back.
constexpr std::size_t kDeviceName = 0, kOrientation = 76, kPaperSize = 78, kCopies = 86, kDefaultSource = 88,
                      kModelName = 224;

// The last argument of get_, set_ and range_ is one integer that carries either a plain number, as
// in set_(record, 10, 3), or the address of a variable or record; this cast makes the second form.
std::intptr_t Ptr(void* p) { return reinterpret_cast<std::intptr_t>(p); }

// The null pointer and sixteen meaningless bytes get the same answer, so a change that starts
// reading the argument shows up here as a crash or a different result.
TEST_F(DrvDataTest, DevQueryPrintExAnswersYesWithoutLookingAtItsArgument) {
  EXPECT_EQ(query_(nullptr), 1);
  std::uint8_t junk[16];
  std::memset(junk, 0x5A, sizeof junk);
  EXPECT_EQ(query_(junk), 1);
}

// Ids match exactly, not by range: 10 and 1024 have levels while their neighbours 11 and 1023 give
// -1. The record argument may be null because the level depends on the id alone.
TEST_F(DrvDataTest, CommandLevelsFollowTheTable) {
  const struct {
    std::int32_t id;
    std::int32_t level;
  } cases[] = {{20, 1},  {10, 2},  {30, 2},  {40, 2},  {50, 2},   {60, 2},   {70, 2},   {203, 2},
               {212, 2}, {213, 2}, {201, 3}, {218, 3}, {223, 3},  {230, 3},  {236, 3},  {1024, 3},
               {0, -1},  {11, -1}, {211, -1}, {214, -1}, {1023, -1}, {-10, -1}, {65535, -1}};
  for (const auto& c : cases) EXPECT_EQ(level_(nullptr, c.id), c.level) << c.id;
}

// Open answers 0 whether or not it stores a handle, so the return value cannot tell a caller that
// a cache exists. The tests look at the field itself, or at close, which answers 1 when it freed
// something.
TEST_F(DrvDataTest, OpenStoresAHandleOnlyWhenTheRecordHasTheCacheField) {
  AppBlock full(1184, "QM-8200", kPrinterName);
  EXPECT_EQ(open_(full.Record()), 0);
  EXPECT_NE(full.CacheHandle(), nullptr);
  EXPECT_EQ(close_(full.Record()), 1);
  // Close leaves the field non-null, so the second close has to recognise a handle that is already
  // freed; a null check alone would not stop a double free.
  EXPECT_NE(full.CacheHandle(), nullptr) << "the field keeps the freed handle";
  EXPECT_EQ(close_(full.Record()), 0) << "a freed handle frees nothing";

  // A size word of 1183 is one below the smallest that includes the cache field. The eight bytes
  // at 912 are filled with 0xAB first, so a stray store of even a null handle would show.
  AppBlock small(1183, "QM-8200", kPrinterName);
  std::memset(small.bytes.data() + 912, 0xAB, 8);
  EXPECT_EQ(open_(small.Record()), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(small.bytes[912 + i], 0xAB) << i;
  EXPECT_EQ(close_(small.Record()), 0);

  AppBlock none(1184, "QM-8200", kPrinterName);
  EXPECT_EQ(close_(none.Record()), 0) << "null cache handle";
  EXPECT_EQ(open_(nullptr), -2);
  EXPECT_EQ(close_(nullptr), 0);
}

// The cases run in order on one block, and a refused value must leave the earlier one in place: 0,
// 10000 and -1 all expect the 3 stored by the first row. Reordering the rows means working out the
// stored column again.
TEST_F(DrvDataTest, CopiesAreSetWithinOneTo9999) {
  AppBlock block = DefaultBlock();
  ASSERT_EQ(open_(block.Record()), 0);
  const struct {
    std::int16_t value;
    int rc;
    std::int16_t stored;
  } cases[] = {{3, 0, 3}, {0, -2, 3}, {10000, -2, 3}, {-1, -2, 3}, {9999, 0, 9999}, {1, 0, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(set_(block.Record(), 10, c.value), c.rc) << c.value;
    EXPECT_EQ(block.At<std::int16_t>(kCopies), c.stored) << c.value;
  }
  std::int16_t value = 0;
  EXPECT_EQ(get_(block.Record(), 10, Ptr(&value)), 0);
  EXPECT_EQ(value, 1);
  // For copies the range is a single number, the maximum, written to the same 16-bit variable that
  // just held the current value 1. The lower bound of 1 is not reported.
  EXPECT_EQ(range_(block.Record(), 10, Ptr(&value)), 0);
  EXPECT_EQ(value, 9999);
  EXPECT_EQ(get_(block.Record(), 10, 0), -2) << "null pointer";
  EXPECT_EQ(close_(block.Record()), 1);
}

// The range query answers -1 although get and set both know command 20, so -1 from one export does
// not mean that the id is unknown to the others. The refused 3 comes first, and the value then
// goes to 2 and back to 1 to show real writes.
TEST_F(DrvDataTest, OrientationTakesOneOrTwoAndHasNoRange) {
  AppBlock block = DefaultBlock();
  EXPECT_EQ(set_(block.Record(), 20, 3), -2);
  EXPECT_EQ(set_(block.Record(), 20, 2), 0);
  EXPECT_EQ(block.At<std::int16_t>(kOrientation), 2);
  std::int16_t value = 0;
  EXPECT_EQ(get_(block.Record(), 20, Ptr(&value)), 0);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(range_(block.Record(), 20, Ptr(&value)), -1);
  EXPECT_EQ(set_(block.Record(), 20, 1), 0);
  EXPECT_EQ(block.At<std::int16_t>(kOrientation), 1);
}

TEST_F(DrvDataTest, AnUnknownCommandAnswersMinusOneWithoutOpeningThePrinter) {
  AppBlock block = DefaultBlock();
  const std::vector<std::uint8_t> before = block.bytes;
  std::int16_t value = 0;
  EXPECT_EQ(get_(block.Record(), 11, Ptr(&value)), -1);
  EXPECT_EQ(set_(block.Record(), 0, 1), -1);
  EXPECT_EQ(range_(block.Record(), 1023, Ptr(&value)), -1);
  // A printer that cannot be opened changes nothing for an unknown id.
  block.SetPrinterName("No such printer");
  // A known command that needs the printer fails with -2 under such a name, as the uncached source
  // set does in a later test. Getting -1 here shows that the id is checked before the printer is
  // opened.
  EXPECT_EQ(get_(block.Record(), 11, Ptr(&value)), -1);
  // The printer name is itself part of the compared bytes, so it must be put back before the block
  // is checked against its copy.
  block.SetPrinterName(kPrinterName);
  EXPECT_EQ(block.bytes, before);
}

TEST_F(DrvDataTest, SourcesListTheShippedRollsAndTheLowerOneBecomesTheDefault) {
  AppBlock block = DefaultBlock();
  // Lists are read in two calls. The zeroed record has a null array, so the first call only
  // reports the count and the element width in bytes; the caller then allocates, sets the array
  // and calls again to have it filled.
  ValueList list{};
  ASSERT_EQ(range_(block.Record(), 40, Ptr(&list)), 0);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.width, 2);
  // The element type must agree with the reported width: two bytes here, hence uint16_t. The
  // vector has to stay alive and keep its size until the second call returns.
  std::vector<std::uint16_t> ids(list.count, 0);
  list.array = ids.data();
  ASSERT_EQ(range_(block.Record(), 40, Ptr(&list)), 0);
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{700, 701}));

  EXPECT_EQ(set_(block.Record(), 40, 701), 0);
  EXPECT_EQ(block.At<std::int16_t>(kDefaultSource), 701);
  std::int16_t value = 0;
  EXPECT_EQ(get_(block.Record(), 40, Ptr(&value)), 0);
  EXPECT_EQ(value, 701);
  // A refused source leaves the stored one alone, so the field still reads 701 afterwards and only
  // the valid 700 replaces it.
  EXPECT_EQ(set_(block.Record(), 40, 999), -2) << "not a source of the model";
  EXPECT_EQ(block.At<std::int16_t>(kDefaultSource), 701);
  EXPECT_EQ(set_(block.Record(), 40, 700), 0);
  EXPECT_EQ(block.At<std::int16_t>(kDefaultSource), 700);
}

TEST_F(DrvDataTest, PaperGeometryOfThe4x6PaperSwapsItsPairsInLandscape) {
  AppBlock block = DefaultBlock();
  // With a listed paper such as 280 the two dimensions may be 0; the id alone selects the size.
  PaperSizeSet four_by_six{0, 0, 280};
  ASSERT_EQ(set_(block.Record(), 30, Ptr(&four_by_six)), 0);
  EXPECT_EQ(block.At<std::int16_t>(kPaperSize), 280);
  // Portrait is set explicitly so that the first geometry does not depend on the orientation in
  // the default block. The paper stays the same between the two reads, which leaves orientation as
  // the only difference.
  ASSERT_EQ(set_(block.Record(), 20, 1), 0);
  PaperGeometry portrait{};
  ASSERT_EQ(get_(block.Record(), 30, Ptr(&portrait)), 0);
  ASSERT_EQ(set_(block.Record(), 20, 2), 0);
  PaperGeometry landscape{};
  ASSERT_EQ(get_(block.Record(), 30, Ptr(&landscape)), 0);
  EXPECT_EQ(portrait.paper_id, 280);
  EXPECT_EQ(landscape.paper_id, 280);
  // 4 x 6 in: 1016 x 1524 tenths of a millimetre.
  EXPECT_EQ(portrait.paper_width, 1016);
  EXPECT_EQ(portrait.paper_length, 1524);
  // Landscape exchanges each pair: 1016 x 1524 is reported as 1524 x 1016, and the printable size
  // and the left and top margins swap in the same way.
  EXPECT_EQ(landscape.paper_width, portrait.paper_length);
  EXPECT_EQ(landscape.paper_length, portrait.paper_width);
  EXPECT_EQ(landscape.printable_width, portrait.printable_length);
  EXPECT_EQ(landscape.printable_length, portrait.printable_width);
  EXPECT_EQ(landscape.left, portrait.top);
  EXPECT_EQ(landscape.top, portrait.left);

  // Paper 256 takes its dimensions from the record, so a negative one is refused. Neither this nor
  // the unknown id below may disturb the stored 280.
  PaperSizeSet negative{-1, 100, 256};
  EXPECT_EQ(set_(block.Record(), 30, Ptr(&negative)), -2);
  PaperSizeSet unknown{0, 0, 12345};
  EXPECT_EQ(set_(block.Record(), 30, Ptr(&unknown)), -2);
  EXPECT_EQ(block.At<std::int16_t>(kPaperSize), 280);
}

TEST_F(DrvDataTest, PaperLimitsListThePapersOfTheSourceAndItsUserSizes) {
  AppBlock block = DefaultBlock();
  PaperLimits limits{};
  ASSERT_EQ(range_(block.Record(), 30, Ptr(&limits)), 0);
  EXPECT_EQ(limits.count, 7);
  // The rolls' user sizes (tenths of a millimetre): 89 x 127 mm to 305 mm x 3.81 m,
  // the length clamped to the short record.
  EXPECT_EQ(limits.smallest_width, 890);
  EXPECT_EQ(limits.smallest_length, 1270);
  EXPECT_EQ(limits.largest_width, 3050);
  // The largest length is 38100 tenths of a millimetre, more than a signed 16-bit field can hold,
  // so the short record reports 32767 instead of a wrapped negative number.
  EXPECT_EQ(limits.largest_length, 32767);
  std::vector<std::int16_t> ids(limits.count, 0);
  void* array = ids.data();
  // The short record keeps its array pointer as raw bytes, so the address is copied in with
  // memcpy. The first call had no array and gave only the count and limits; this second one also
  // fills the ids.
  std::memcpy(limits.array, &array, sizeof array);
  ASSERT_EQ(range_(block.Record(), 30, Ptr(&limits)), 0);
  EXPECT_EQ(ids, (std::vector<std::int16_t>{280, 700, 701, 615, 9, 1, 256}));

  // The long record must arrive with its version and size already set, here 1 and 40. The same
  // record with size 36 is refused below.
  PaperLimitsEx ex{1, 40, 0, 0, 0, 0, 0, {}, nullptr};
  ASSERT_EQ(range_(block.Record(), 203, Ptr(&ex)), 0);
  EXPECT_EQ(ex.count, 7);
  EXPECT_EQ(ex.largest_length, 38100) << "the long record is not clamped";
  ex.size = 36;
  EXPECT_EQ(range_(block.Record(), 203, Ptr(&ex)), -2);
}

TEST_F(DrvDataTest, TheLongPaperRecordsCheckTheirSizeWord) {
  AppBlock block = DefaultBlock();
  // Each of the first two records has one wrong header word: a size of 24, then a version of 2.
  // Only version 1 with size 20 is accepted, and a larger size is refused too.
  PaperSizeSetEx wrong{1, 24, 0, 0, 280};
  EXPECT_EQ(set_(block.Record(), 203, Ptr(&wrong)), -2);
  PaperSizeSetEx version{2, 20, 0, 0, 280};
  EXPECT_EQ(set_(block.Record(), 203, Ptr(&version)), -2);
  PaperSizeSetEx user{1, 20, 1000, 1500, 256};
  ASSERT_EQ(set_(block.Record(), 203, Ptr(&user)), 0);
  EXPECT_EQ(block.At<std::int16_t>(kPaperSize), 256);
  // The record gives width before length, but the settings record stores them the other way round:
  // the width 1000 goes to offset 82 and the length 1500 to offset 80.
  EXPECT_EQ(block.At<std::int16_t>(82), 1000);
  EXPECT_EQ(block.At<std::int16_t>(80), 1500);
  // One tenth of a millimetre past the rolls' largest width.
  PaperSizeSetEx wide{1, 20, 3051, 1500, 256};
  EXPECT_EQ(set_(block.Record(), 203, Ptr(&wide)), -2);
  EXPECT_EQ(block.At<std::int16_t>(82), 1000);
  // A get needs no header from the caller: the record goes in zeroed and comes back with version 1
  // and size 36 filled in by the call.
  PaperGeometryEx geometry{};
  ASSERT_EQ(get_(block.Record(), 203, Ptr(&geometry)), 0);
  EXPECT_EQ(geometry.version, 1);
  EXPECT_EQ(geometry.size, 36);
  EXPECT_EQ(geometry.paper_id, 256);
}

// Commands 213 and 1024 answer the same requests, the first with char text and the second with
// char16_t text. Kind 7 with id 0 is a success with an empty text, while kind 6 and an unknown
// source are refused with -2.
TEST_F(DrvDataTest, StringsOfSourcesAndResources) {
  AppBlock block = DefaultBlock();
  const struct {
    std::int32_t command;
    std::int32_t kind;
    std::int32_t id;
    int rc;
    std::string text;
  } cases[] = {
      {213, 2, 701, 0, "Lower Roll"}, {213, 2, 700, 0, "Upper Roll"}, {213, 7, 0, 0, ""},
      {213, 7, 1532, 0, "Lower Roll"}, {213, 6, 0, -2, ""},           {213, 2, 999, -2, ""},
      {1024, 2, 701, 0, "Lower Roll"}, {1024, 7, 0, 0, ""},           {1024, 6, 0, -2, ""},
  };
  for (const auto& c : cases) {
    StringRequest request{};
    request.version = 1;
    request.size = 32;
    request.kind = c.kind;
    request.id = c.id;
    char ansi[128];
    char16_t wide[128];
    // Filling both buffers with 'x' makes a missing terminator visible, above all for the empty
    // texts, where the call must write a zero at the very start.
    std::memset(ansi, 'x', sizeof ansi);
    std::fill(std::begin(wide), std::end(wide), u'x');
    request.buffer = c.command == 213 ? static_cast<void*>(ansi) : static_cast<void*>(wide);
    EXPECT_EQ(get_(block.Record(), c.command, Ptr(&request)), c.rc) << c.command << " " << c.kind;
    if (c.rc != 0) continue;
    // The size is counted in bytes, not characters: 128 characters take 128 bytes as char and 256
    // as char16_t.
    EXPECT_EQ(request.buffer_size, c.command == 213 ? 128 : 256);
    if (c.command == 213) {
      EXPECT_EQ(std::string(ansi), c.text);
      EXPECT_EQ(request.version, 1);
      EXPECT_EQ(request.size, 32);
    } else {
      std::string narrow;
      for (const char16_t* p = wide; *p; ++p) narrow.push_back(static_cast<char>(*p));
      EXPECT_EQ(narrow, c.text);
    }
  }
  // A null buffer gets the size it must have and nothing else.
  StringRequest sizing{1, 32, 0, 4, 0, {}, nullptr};
  EXPECT_EQ(get_(block.Record(), 1024, Ptr(&sizing)), 0);
  EXPECT_EQ(sizing.buffer_size, 520);
  StringRequest old_version{2, 32, 0, 2, 701, {}, nullptr};
  EXPECT_EQ(get_(block.Record(), 1024, Ptr(&old_version)), -2);
}

TEST_F(DrvDataTest, AutoModeRefusesLevelZeroAndAlwaysTurnsOff) {
  AppBlock block = DefaultBlock();
  // The fields are on, level, media and colour. Level 0 is refused when the mode is switched on,
  // even though the media and colour are the same as in an ordinary request.
  AutoModeRecord level0{1, 0, 257, 2};
  EXPECT_EQ(set_(block.Record(), 70, Ptr(&level0)), -2);
  AutoModeRecord off{0, 0, 0, 0};
  EXPECT_EQ(set_(block.Record(), 70, Ptr(&off)), 0);
  // When the first field is 0 the other three are not checked, so a caller may switch the mode off
  // with leftover values in the record.
  AutoModeRecord off_junk{0, 99, -5, 77};
  EXPECT_EQ(set_(block.Record(), 70, Ptr(&off_junk)), 0);
  AutoModeRecord neither{2, 1, 257, 2};
  EXPECT_EQ(set_(block.Record(), 70, Ptr(&neither)), -2);
  std::int16_t highest = 0;
  EXPECT_EQ(range_(block.Record(), 70, Ptr(&highest)), 0);
  EXPECT_EQ(highest, 2);
}

TEST_F(DrvDataTest, TwoCallsWithTheCacheShareOneSettingsObject) {
  AppBlock cached = DefaultBlock(1184);
  ASSERT_EQ(open_(cached.Record()), 0);
  ASSERT_EQ(set_(cached.Record(), 10, 4), 0);
  // The cache keeps the settings object and the opened printer: a name
  // that opens nothing no longer matters.
  cached.SetPrinterName("No such printer");
  // Looking up source 701 needs the opened printer. The uncached block further down fails the same
  // kind of call with -2 once its name is bad, so success here proves that the cached object was
  // used.
  EXPECT_EQ(set_(cached.Record(), 40, 701), 0);
  EXPECT_EQ(cached.At<std::int16_t>(kDefaultSource), 701);
  EXPECT_EQ(cached.At<std::int16_t>(kCopies), 4);
  EXPECT_EQ(close_(cached.Record()), 1);

  // Without a cache every call builds its object on the record as the
  // previous call left it.
  AppBlock plain = DefaultBlock(1183);
  // Open answers 0 at size word 1183 too but stores nothing, so this block has no cache to close
  // at the end.
  EXPECT_EQ(open_(plain.Record()), 0);
  ASSERT_EQ(set_(plain.Record(), 10, 5), 0);
  std::int16_t copies = 0;
  ASSERT_EQ(get_(plain.Record(), 10, Ptr(&copies)), 0);
  EXPECT_EQ(copies, 5);
  ASSERT_EQ(set_(plain.Record(), 40, 701), 0);
  EXPECT_EQ(plain.At<std::int16_t>(kDefaultSource), 701);
  plain.SetPrinterName("No such printer");
  EXPECT_EQ(set_(plain.Record(), 40, 700), -2) << "a settings object without the printer has no sources";
  EXPECT_EQ(plain.At<std::int16_t>(kDefaultSource), 701);
}

TEST_F(DrvDataTest, ACallAfterCloseRunsWithoutTheFreedCache) {
  AppBlock block = DefaultBlock(1184);
  ASSERT_EQ(open_(block.Record()), 0);
  ASSERT_EQ(set_(block.Record(), 10, 2), 0);
  ASSERT_EQ(close_(block.Record()), 1);
  ASSERT_NE(block.CacheHandle(), nullptr);
  // The field still holds the address that close freed, so this call must recognise it as dead and
  // build a fresh object instead of following the pointer.
  EXPECT_EQ(set_(block.Record(), 10, 6), 0);
  EXPECT_EQ(block.At<std::int16_t>(kCopies), 6);
  // The copies set above would succeed with either object. With a name that opens nothing only a
  // cached object could still accept source 701, so -2 tells the two apart.
  block.SetPrinterName("No such printer");
  EXPECT_EQ(set_(block.Record(), 40, 701), -2) << "no cached object is used";
}

TEST_F(DrvDataTest, OrgDevModeFillsTheInstallDefaultsWithTheDeviceNameCut) {
  DriverPackage second;
  const std::u16string long_name = u"QM-8200 Photos of the second floor desk";  // 39 characters
  ASSERT_TRUE(InstallDriverPackage(long_name, std::string(kModelDataLines) + kUiBundleLines, &second));
  UseModel("");
  AppBlock block(1184, "QM-8200", "QM-8200 Photos of the second floor desk");
  ASSERT_EQ(org_(block.Record(), block.Settings()), 1);
  std::u16string device(32, 0);
  std::memcpy(device.data(), block.Settings() + kDeviceName, 64);
  // The device name field is 32 UTF-16 units, 64 bytes, so the 39-character printer name keeps its
  // first 31 units and the last unit is the terminator.
  EXPECT_EQ(device.substr(0, 31), long_name.substr(0, 31));
  EXPECT_EQ(device[31], 0);
  std::u16string model(32, 0);
  std::memcpy(model.data(), block.Settings() + kModelName, 64);
  EXPECT_EQ(std::u16string(model.c_str()), u"QM-8200");
  // The two sizes add up to the whole settings record: 220 + 988 = 1208 bytes, the same room that
  // the hand-built blocks below leave after offset 1184.
  EXPECT_EQ(block.At<std::uint16_t>(68), 220) << "dmSize";
  EXPECT_EQ(block.At<std::uint16_t>(70), 988) << "dmDriverExtra";

  // When the printer cannot be opened the answer is 0 and the block stays as it was, with no
  // half-filled defaults.
  AppBlock nobody(1184, "QM-8200", "No such printer");
  const std::vector<std::uint8_t> before = nobody.bytes;
  EXPECT_EQ(org_(nobody.Record(), nobody.Settings()), 0);
  EXPECT_EQ(nobody.bytes, before);
}

TEST_F(DrvDataTest, DriverInfoTakesAModelNameOf31Characters) {
  const std::string name31(31, 'M'), name32(32, 'N');
  AppBlock fits(1184, name31, kPrinterName);
  std::uint8_t info[48];
  std::memset(info, 0x77, sizeof info);
  // The result counts the bytes used: 2 for the size field, 31 for the name and 1 for the
  // terminator make 34. The bytes from 34 to the end of the 48-byte record are not touched.
  EXPECT_EQ(info_(fits.Record(), info), 34);
  EXPECT_EQ(LoadRecord<std::uint16_t>(info), 48);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(info + 2)), name31);
  for (int i = 34; i < 48; ++i) EXPECT_EQ(info[i], 0x77) << i;

  AppBlock too_long(1184, name32, kPrinterName);
  std::memset(info, 0x77, sizeof info);
  // A 32-character name would need 33 bytes with its terminator. The call fails, yet it still
  // writes the first 31 characters, so a caller must go by the return value and not by the text.
  EXPECT_EQ(info_(too_long.Record(), info), 0);
  EXPECT_EQ(LoadRecord<std::uint16_t>(info), 0x7777) << "the size field is left";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(info + 2)), name32.substr(0, 31));

  EXPECT_EQ(info_(fits.Record(), nullptr), 0) << "a null info is no success";
}

TEST_F(DrvDataTest, SizeWordsThatMisplaceTheSettingsRecordAreRefused) {
  // The word at 130 is the offset of the settings record. The printer name occupies 646 to 905, so
  // 905 would overlap its last byte and 906 is the lowest valid offset; 0x8000 and 0xFFFF point
  // beyond the 2392-byte block.
  for (const std::uint16_t size : {std::uint16_t{0}, std::uint16_t{130}, std::uint16_t{905}, std::uint16_t{0x8000},
                                   std::uint16_t{0xFFFF}}) {
    // The block is laid out by hand so that the size word can disagree with where the settings
    // really are. Model and printer names are valid, which leaves the size word as the only reason
    // for refusal.
    std::vector<std::uint8_t> bytes(1184 + 1208, 0);
    std::memcpy(bytes.data() + 130, &size, 2);
    std::memcpy(bytes.data() + 136, "QM-8200", 7);
    std::memcpy(bytes.data() + 646, kPrinterName, sizeof kPrinterName - 1);
    const std::vector<std::uint8_t> before = bytes;
    std::int16_t value = 0;
    EXPECT_EQ(set_(bytes.data(), 10, 3), -2) << size;
    EXPECT_EQ(get_(bytes.data(), 10, Ptr(&value)), -2) << size;
    EXPECT_EQ(range_(bytes.data(), 40, Ptr(&value)), -2) << size;
    EXPECT_EQ(bytes, before) << size;
  }
  EXPECT_EQ(get_(nullptr, 10, 0), -2);
  // 906: the settings record right after the printer name.
  AppBlock lowest = DefaultBlock(906);
  EXPECT_EQ(set_(lowest.Record(), 10, 7), 0);
  EXPECT_EQ(lowest.At<std::int16_t>(kCopies), 7);
}

TEST_F(DrvDataTest, NamesWithoutTerminatorsAreReadWithinTheirFields) {
  AppBlock block(1184, "", "");
  // Both name fields are filled to their last byte, 32 at 136 and 260 at 646, so a read that looks
  // for a zero would run on into the fields behind them.
  std::memset(block.bytes.data() + 136, 'A', 32);
  std::memset(block.bytes.data() + 646, 'B', 260);
  std::uint8_t info[48] = {};
  EXPECT_EQ(info_(block.Record(), info), 0) << "32 characters do not fit";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(info + 2)), std::string(31, 'A'));
  std::int16_t value = 0;
  EXPECT_EQ(range_(block.Record(), 40, Ptr(&value)), -7) << "no such printer: no sources";
  EXPECT_EQ(org_(block.Record(), block.Settings()), 0);
}

}  // namespace
}  // namespace zel::test

namespace zel::test {
namespace {

TEST_F(DrvDataTest, AutoModeByLevelSelectsTheMediaAndReportsItBack) {
  AppBlock block = DefaultBlock();
  zel::drvdata::AutoModeRecord fine{1, 2, 260, 2};
  ASSERT_EQ(set_(block.Record(), 70, reinterpret_cast<std::intptr_t>(&fine)), 0);
  zel::drvdata::AutoModeRecord now{};
  ASSERT_EQ(get_(block.Record(), 70, reinterpret_cast<std::intptr_t>(&now)), 0);
  EXPECT_EQ(now.media, 260);
  EXPECT_EQ(now.colour, 2);
  EXPECT_EQ(block.At<std::uint16_t>(320), 1) << "chosen by level";
  // The staged model has no level records: the quality level word stays 0,
  // and the get reports the mode as not chosen by level.
  EXPECT_EQ(block.At<std::int16_t>(330), 0);
  // The answer follows the quality level word at 330, not the word at 320: that one is 1 after the
  // set, yet on is reported as 0.
  EXPECT_EQ(now.on, 0);
  // The media command reads the same choice, so the 260 that came in through the automatic mode
  // shows up there as well.
  std::int16_t media = 0;
  ASSERT_EQ(get_(block.Record(), 60, reinterpret_cast<std::intptr_t>(&media)), 0);
  EXPECT_EQ(media, 260);
  zel::drvdata::AutoModeRecord off{0, 0, 0, 0};
  ASSERT_EQ(set_(block.Record(), 70, reinterpret_cast<std::intptr_t>(&off)), 0);
  ASSERT_EQ(get_(block.Record(), 70, reinterpret_cast<std::intptr_t>(&now)), 0);
  EXPECT_EQ(now.on, 0);
  // Switching off does not bring back the level of the earlier request: 2 was asked for, and 1 is
  // reported.
  EXPECT_EQ(now.level, 1);
  EXPECT_EQ(block.At<std::uint16_t>(320), 0);
}

}  // namespace
}  // namespace zel::test
