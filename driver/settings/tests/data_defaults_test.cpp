// The settings object's own record: the printer's stored record when it is
// this driver's, the install-default blob from the printer data or the
// default settings file, the built-in defaults from the model data (golden
// records of the authored model for a metric and a U.S. locale), the
// stored values a blob seeds and the watermark block's defaults.
//
// Golden records live in driver/settings/tests/golden/. With the
// environment variable ZEL_WRITE_GOLDEN=1 the tests write the records they
// make there instead of comparing (review them with "zeldevmode print").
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
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

// Builds settings objects over 1208-byte device-mode records and checks where the values in them
// come from. A test installs a driver package, writes the user's measurement setting if the
// defaults matter, has Object() write the model data, and then calls Owned(), whose object fills
// its own record for the same printer. The two objects meet in the printer data and the stored
// values: what a test writes through the first is what the second finds. That makes the order
// binding, since an object made earlier does not show a record, blob or file written later.
// Records are patched at raw byte offsets and compared by named field.
constexpr std::uint32_t kStmSetting = 151, kPlatenInfo = 121, kSilent = 127, kAutoBinMedia = 276,
                        kAutoBinSize = 277, kPreviewOff = 266;

using zel::drv::ReadField;
using zel::drv::WriteField;

// Reads the model text from the source tree on each call, so the tests that use it depend on that
// data file. The others pass a short inline model holding just the records they need.
std::string AuthoredModel() { return zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model"); }

const char kPaperInfo[] =
    "[ZELPaperInfo]\nUserDefineWidth=1440,1800,2160,2880\nUserDefineDefaultWidth=1440\n"
    "UserDefineDefaultHeight=2160\n";

class DataDefaultsTest : public ::testing::Test {
 protected:
  // The extra text goes after the driver entries, so it can add entries to their section or open a
  // new one, as kPaperInfo does. The function returns void because the ASSERT macros compile only
  // in void functions.
  void Install(const std::string& extra = "") {
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Queue", "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\nDevFileI=QM8200.dev\n" + extra, &package_));
  }
  // Stores the per-user measurement setting as text: "0" is metric, "1" is U.S. Call it before
  // making the object whose defaults are to follow it.
  void Measure(const char16_t* value) {
    const std::u16string key = u"Control Panel\\International";
    ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, key), zel::RegResult::Ok);
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::CurrentUser, key, u"iMeasure", zel::RegValue::String(value)),
              zel::RegResult::Ok);
  }
  // Writes the model data and gives an object over a caller's record.
  std::unique_ptr<CData> Object(const std::string& model) {
    return zel::test::BuiltSettingsObject(package_, model, &records_);
  }
  // An object over its own record, filled for the printer.
  std::unique_ptr<CData> Owned() { return std::unique_ptr<CData>(CData::Create(nullptr, package_.printer, u"Queue", u"QM-8200")); }
  // Takes a copy, so a test can patch the bytes without touching the object's record. The length
  // is the public part plus the driver's private part: 220 + 988 = 1208.
  static std::vector<std::uint8_t> Bytes(const CData& data) {
    return std::vector<std::uint8_t>(data.CDevMode::GetRecord(), data.CDevMode::GetRecord() + 1208);
  }
  // Lays out an install blob: the validity word at 0, five words at 8 to 24, the record at 1024
  // and zeros elsewhere. The words count up from 11, so i = 3 puts 14 at offset 20, and a value
  // read back later tells which word it came from. The record passed in must hold at least 1208
  // bytes.
  std::vector<std::uint8_t> Blob(const std::vector<std::uint8_t>& record, std::uint32_t valid) {
    std::vector<std::uint8_t> blob(CData::kInstallBlobSize, 0);
    WriteField<std::uint32_t>(blob.data(), 0, valid);
    for (std::uint32_t i = 0; i < 5; ++i) WriteField<std::uint32_t>(blob.data(), 8 + 4 * i, 11 + i);
    std::memcpy(blob.data() + 1024, record.data(), 1208);
    return blob;
  }
  // Compares by field so that a failure names the fields that differ instead of giving a byte
  // offset. In write mode it returns before any comparison, so such a run says nothing about the
  // golden record.
  static void ExpectGolden(const std::vector<std::uint8_t>& record, const std::string& name) {
    const fs::path path = zel::test::SourceDir() / "driver/settings/tests/golden" / name;
    const char* write = std::getenv("ZEL_WRITE_GOLDEN");
    if (write != nullptr && std::string(write) == "1") {
      fs::create_directories(path.parent_path());
      zel::test::WriteFile(path, std::string(record.begin(), record.end()));
      return;
    }
    const std::string golden = zel::test::ReadFile(path);
    // Must stay fatal and come before the comparison, which gets a bare pointer into this string
    // and has no length to check against.
    ASSERT_EQ(golden.size(), 1208u) << path;
    std::string differences;
    for (const std::string& field :
         DevModeDifferences(reinterpret_cast<const std::uint8_t*>(golden.data()), record.data()))
      differences += field + " ";
    EXPECT_TRUE(differences.empty()) << name << " differs in " << differences;
  }

  // Members are built in this order and destroyed in reverse, so the root exists before the
  // package and the records and outlasts both.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
};

// Sets up a known record, shows that an identical copy is compatible, then changes one 16-bit word
// at a time in a fresh copy. Because the unchanged copy passes, each refusal can be put down to
// that one word.
TEST_F(DataDefaultsTest, CompatibilityByField) {
  Install();
  auto data = Object("paper: 0:s16=9 16:u32=0x3\nsource: 0:s16=1\n");
  ASSERT_NE(data, nullptr);
  data->SetDmSpecVersion(0x401);
  data->SetDmDriverVersion(0x520);
  data->SetDmSize(220);
  data->SetDmDriverExtra(988);
  data->SetDmPrivateHead(4096);
  data->SetDmPrivateTail(4096);
  // Each value differs from the one set above, for example 0x400 against 0x401 or size 156 against
  // 220. The name case puts a lower-case letter at 224, where the model name starts. The last row
  // hits the final word of the record, as 1206 + 2 = 1208.
  const struct {
    const char* name;
    std::size_t offset;
    std::uint16_t value;
  } cases[] = {{"spec version", 64, 0x400}, {"driver version", 66, 0x521}, {"size", 68, 156},
               {"driver extra", 70, 900},   {"model name case", 224, u'q'}, {"head word", 220, 1},
               {"tail word", 1206, 1}};
  std::vector<std::uint8_t> same = Bytes(*data);
  CDevMode other(same.data());
  EXPECT_EQ(data->IsCompatibleRecord(other), 1);
  for (const auto& c : cases) {
    std::vector<std::uint8_t> changed = Bytes(*data);
    WriteField<std::uint16_t>(changed.data(), c.offset, c.value);
    CDevMode view(changed.data());
    EXPECT_EQ(data->IsCompatibleRecord(view), 0) << c.name;
  }
}

// The copy count shows which way the object went: 5 means the stored record was taken, 1 means the
// defaults were used. The model name has to match to the letter, so another case or a trailing
// blank is enough for the record to be passed over.
TEST_F(DataDefaultsTest, StoredRecordTakenOnlyWhenItIsThisDriversExactly) {
  Install(kPaperInfo);
  Measure(u"0");
  auto data = Object(AuthoredModel());
  ASSERT_NE(data, nullptr);
  auto built = Owned();
  ASSERT_NE(built, nullptr);
  std::vector<std::uint8_t> stored = Bytes(*built);
  WriteField<std::int16_t>(stored.data(), 86, 5);   // dmCopies
  WriteField<std::uint32_t>(stored.data(), 188, 2);  // dmICMMethod, adjusted to 3 on reading
  WriteField<std::uint32_t>(stored.data(), 196, 99);  // dmMediaType, synchronised with the paper kind
  const struct {
    const char16_t* model;
    std::int32_t copies;
  } cases[] = {{u"QM-8200", 5}, {u"qm-8200", 1}, {u"QM-8200 ", 1}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> r = stored;
    // Clears the whole 64-byte name field first. The copy below brings no terminator (7 characters
    // give 14 bytes), so the zeros left here end the string.
    std::memset(r.data() + 224, 0, 64);
    std::memcpy(r.data() + 224, c.model, std::char_traits<char16_t>::length(c.model) * 2);
    ASSERT_EQ(data->WritePrinterRecord(r.data(), 1208), 1);
    auto owned = Owned();
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->GetDmCopies(), c.copies);
    // The adjustment from 2 to 3 can be seen only when the stored record was taken, so the other
    // cases skip this check.
    if (c.copies == 5) {
      EXPECT_EQ(owned->GetDmICMMethod(), 3u);
    }
    // Holds in all three cases: the stray 99 must not survive in the accepted record, and the
    // defaults have to agree as well.
    EXPECT_EQ(owned->GetDmMediaType(), owned->Get336());
  }
}

TEST_F(DataDefaultsTest, BuiltInGoldenRecordsForBothMeasurementSystems) {
  Install(kPaperInfo);
  // Each row pairs a measurement setting with the unit code and binding margin expected from it,
  // so 30 belongs to unit 1 and 12 to unit 2.
  const struct {
    const char16_t* measure;
    const char* golden;
    std::uint16_t unit;
    std::int32_t margin;
    bool millimetre_flag;
  } cases[] = {{u"0", "builtin_metric.devmode", 1, 30, true}, {u"1", "builtin_us.devmode", 2, 12, false}};
  for (const auto& c : cases) {
    // Rewritten on each pass before that pass's objects are made, because the built-in defaults
    // depend on it.
    Measure(c.measure);
    auto data = Object(AuthoredModel());
    ASSERT_NE(data, nullptr);
    auto owned = Owned();
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->GetDmUserPaperUnit(), c.unit);
    EXPECT_EQ(owned->Get1204(), c.unit);
    EXPECT_EQ(owned->TestBitsDmDuplexFlags(16), c.millimetre_flag ? 1 : 0);
    // The expected margin is the row's value limited to the range the object reports. With a range
    // of 0 to 20, for instance, 30 would become 20 while 12 would stay.
    std::int32_t range[2] = {0, 0};
    owned->GetBindingMarginRange(range);
    const std::int32_t limited = c.margin < range[0] ? range[0] : (c.margin > range[1] ? range[1] : c.margin);
    EXPECT_EQ(static_cast<std::int32_t>(owned->GetDmBindingMargin()), limited);
    EXPECT_EQ(std::u16string(owned->GetDmDeviceName()), u"Queue");
    EXPECT_EQ(owned->GetDmSpecVersion(), 0x401u);
    EXPECT_EQ(owned->GetDmSize(), 220u);
    EXPECT_EQ(owned->GetDmDriverExtra(), 988u);
    EXPECT_EQ(owned->GetDmPrivateHead(), 4096u);
    EXPECT_EQ(owned->GetDmDitherType(), 5u);
    EXPECT_EQ(owned->Fields()->f972, static_cast<std::uint32_t>(owned->GetDmPaperWidth()));
    // The default paper is 4x6 (102 x 152 mm), laid out whole at the
    // record's resolution: the printer has no margins.
    EXPECT_EQ(owned->GetDmPaperSize(), 280);
    // In 0.1 mm an inch is 254, so 4 in gives 1016 and 6 in gives 1524.
    EXPECT_EQ(owned->GetDmPaperWidth(), 1016);
    EXPECT_EQ(owned->GetDmPaperLength(), 1524);
    const std::int32_t x_dpi = owned->GetDmPrintQuality(), y_dpi = owned->GetDmYResolution();
    // Without these two checks a resolution of 0 would let the layout comparison below pass as 0 =
    // 0.
    ASSERT_GT(x_dpi, 0);
    ASSERT_GT(y_dpi, 0);
    // Layout sizes are in dots: at 300 dpi the 4 x 6 page would be 1200 x 1800.
    EXPECT_EQ(owned->Fields()->f808, static_cast<std::uint32_t>(4 * x_dpi));
    EXPECT_EQ(owned->Fields()->f812, static_cast<std::uint32_t>(6 * y_dpi));

    // The record of a printer without stored record or blob is the
    // built-in one named after the printer.
    std::vector<std::uint8_t> other(1208, 0);
    // This object works on the caller's zeroed buffer, so LoadDefaultSettings has to supply every
    // field that the comparison covers. The buffer is read directly afterwards and must live as
    // long as the object.
    CData direct(other.data(), package_.printer, u"Queue", u"QM-8200");
    ASSERT_EQ(direct.LoadDefaultSettings(), 1);
    EXPECT_TRUE(DevModeDifferences(other.data(), owned->CDevMode::GetRecord()).empty());
    // Comes last, so the explicit checks above also run when the golden record is being written.
    ExpectGolden(Bytes(*owned), c.golden);
  }
}

// The blob's record carries values unlike the defaults, copies 7 and scale 80 among them, so
// taking any part of it would show.
TEST_F(DataDefaultsTest, InstallDefaultBlobWithValidityZeroIsIgnored) {
  Install(kPaperInfo);
  Measure(u"0");
  auto data = Object(AuthoredModel());
  ASSERT_NE(data, nullptr);
  auto built = Owned();
  ASSERT_NE(built, nullptr);
  std::vector<std::uint8_t> record = Bytes(*built);
  WriteField<std::int16_t>(record.data(), 86, 7);  // dmCopies
  WriteField<std::int16_t>(record.data(), 84, 80);  // dmScale
  WriteField<std::int16_t>(record.data(), 452, 2);  // linked to a named setting
  WriteField<std::uint32_t>(record.data(), 956, 3);
  WriteField<std::uint32_t>(record.data(), 908, 1);  // watermark on
  WriteField<std::int16_t>(record.data(), 904, 2);

  // Validity word 0: ignored, the built-in rules hold.
  std::vector<std::uint8_t> invalid = Blob(record, 0);
  // The write must succeed, or finding the built-in defaults below would prove nothing about the
  // validity word.
  ASSERT_EQ(data->SetPrinterDataValue(package_.printer, u"InstallDefaultDevmode", 3, invalid.data(),
                                      CData::kInstallBlobSize),
            0u);
  {
    auto owned = Owned();
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->GetDmCopies(), 1);
    // The reference object was made before the blob was stored, so equality in all compared fields
    // means the blob left no trace.
    EXPECT_TRUE(DevModeDifferences(Bytes(*owned).data(), built->CDevMode::GetRecord()).empty());
  }

}

// Follows a blob from the default settings file into a new object's record and on into the printer
// data. Copies and scale come through unchanged, while the link, the watermark and the stored
// preview value are reset on the way.
TEST_F(DataDefaultsTest, InstallDefaultBlobFromTheDefaultSettingsFile) {
  Install(kPaperInfo);
  Measure(u"0");
  auto data = Object(AuthoredModel());
  ASSERT_NE(data, nullptr);
  auto built = Owned();
  ASSERT_NE(built, nullptr);
  std::vector<std::uint8_t> record = Bytes(*built);
  WriteField<std::int16_t>(record.data(), 86, 7);   // dmCopies
  WriteField<std::int16_t>(record.data(), 84, 80);  // dmScale
  WriteField<std::int16_t>(record.data(), 452, 2);  // linked to a named setting
  WriteField<std::uint32_t>(record.data(), 956, 3);
  WriteField<std::uint32_t>(record.data(), 908, 1);  // watermark on
  WriteField<std::int16_t>(record.data(), 904, 2);
  WriteField<std::int16_t>(record.data(), 94, 2);  // duplex on: the preview value is reset
  const std::uint32_t preview_on = 1;
  // Stored as 1 beforehand so that the 0 read at the end can only come from a reset.
  ASSERT_EQ(data->WriteStoredValue(kPreviewOff, &preview_on, 4, 0), 0u);
  std::vector<std::uint8_t> blob = Blob(record, 1);
  std::vector<std::uint8_t> stored(CData::kInstallBlobSize, 0);

  // A file shorter than a blob is no blob.
  zel::test::WriteFile(package_.folder / "QM8200.dev", std::string(100, '\1'));
  // The 100 bytes all hold 1, which makes the first word 0x01010101. The file is therefore refused
  // for its length and not for a zero validity word.
  EXPECT_EQ(data->ReadDefaultDevmodeFile(stored.data()), 0);

  zel::test::WriteFile(package_.folder / "QM8200.dev", std::string(blob.begin(), blob.end()));
  // Confirms that the printer data holds no blob yet, which leaves the file as the source of the
  // copies and scale checked next.
  EXPECT_EQ(data->ReadInstallDefaultDevmode(stored.data(), package_.printer), 0) << "not stored yet";
  auto owned = Owned();
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(owned->GetDmCopies(), 7);
  EXPECT_EQ(owned->GetDmScale(), 80);
  EXPECT_EQ(owned->Get452(), 5) << "the link is broken";
  EXPECT_EQ(owned->Get908(), 0u) << "the watermark is off";
  EXPECT_EQ(owned->Get904(), 0);
  EXPECT_EQ(std::u16string(owned->GetDmDeviceName()), u"Queue");
  // The same read that gave 0 before now succeeds, because making the object stored the file's
  // blob for the printer. The stored copy is unaltered, still with 2 at 452 and the watermark on;
  // the corrections went into the object's record.
  ASSERT_EQ(owned->ReadInstallDefaultDevmode(stored.data(), package_.printer), 1);
  EXPECT_EQ(stored, blob) << "kept as the printer's from then on";
  // Starts at 9 so that the 0 expected below has to come from the read.
  std::uint32_t v = 9, size = 4;
  ASSERT_EQ(owned->ReadStoredValue(kPreviewOff, &v, &size, 0), 0u);
  EXPECT_EQ(v, 0u);
}

// Stored values are seeded from the blob's five words, but four of them only where the model data
// carries the matching feature.
TEST_F(DataDefaultsTest, WriteStmSettingSeedsTheValuesTheModelHas) {
  Install();
  // The third row reaches the silent feature by a different flag than the second and must not
  // bring in platen or automatic bin with it.
  const struct {
    const char* name;
    std::string header;
    bool platen, silent, auto_bin;
  } cases[] = {
      {"no features", "", false, false, false},
      {"platen, silent, auto bin", "dat 24 u32 = 0x8\ndat 20 u32 = 0x1000000\ndat 32 u32 = 0x40\n", true, true, true},
      {"silent by flag D", "dat 32 u32 = 0x400\n", false, true, false},
  };
  for (const auto& c : cases) {
    auto data = Object(c.header + "paper: 0:s16=9 16:u32=0x3\nsource: 0:s16=1\n");
    ASSERT_NE(data, nullptr);
    const std::uint32_t zero = 0;
    // Stored values outlast the object of a pass. Without this reset, the 12 written for the
    // second row would still be there when the third row expects 0.
    for (const std::uint32_t n : {kPlatenInfo, kSilent, kAutoBinMedia, kAutoBinSize})
      data->WriteStoredValue(n, &zero, 4, 0);
    std::vector<std::uint8_t> record(1208, 0);
    std::vector<std::uint8_t> blob = Blob(record, 1);
    ASSERT_EQ(data->WriteStmSetting(blob.data()), 1);
    // Ignores the result of the read and starts from 0, so a missing value and a stored 0 look the
    // same to the checks.
    const auto read = [&](std::uint32_t n) {
      std::uint32_t v = 0, size = 4;
      data->ReadStoredValue(n, &v, &size, 0);
      return v;
    };
    // Words 11 to 15 sit at blob offsets 8, 12, 16, 20 and 24, and each number must arrive in its
    // own stored value.
    EXPECT_EQ(read(kStmSetting), 11u) << c.name;
    EXPECT_EQ(read(kPlatenInfo), c.platen ? 12u : 0u) << c.name;
    EXPECT_EQ(read(kSilent), c.silent ? 13u : 0u) << c.name;
    EXPECT_EQ(read(kAutoBinMedia), c.auto_bin ? 14u : 0u) << c.name;
    EXPECT_EQ(read(kAutoBinSize), c.auto_bin ? 15u : 0u) << c.name;
  }
}

TEST_F(DataDefaultsTest, WatermarkDefaultsTakeTheColourLetter) {
  Install();
  auto data = Object("paper: 0:s16=9 16:u32=0x3\nsource: 0:s16=1\n");
  ASSERT_NE(data, nullptr);
  // Values unlike the defaults go in first, so the reset has something to change.
  data->Set908(3);
  data->Set904(4);
  data->Set932(7);
  data->ResetWatermarkDefaults();
  EXPECT_EQ(data->Get904(), 0);
  EXPECT_EQ(data->Get906(), 0);
  EXPECT_EQ(data->Get908(), 0u);
  EXPECT_EQ(data->Get932(), 50);
  EXPECT_EQ(data->Get934(), 20);
  EXPECT_EQ(data->Get936(), 0);
  // Starts at 1, so the 0 below shows that the call wrote a result.
  std::uint32_t colour = 1;
  data->Get928(&colour);
  EXPECT_EQ(colour, 0u) << "no resource module: colour 0";
  // The letters are case-sensitive: R gives a colour but r gives 0, the same answer as for an
  // unknown character.
  const struct {
    char16_t letter;
    std::uint32_t colour;
  } letters[] = {{u'R', 0x00FF0000u}, {u'r', 0}, {u'A', 0x0000FFFFu}, {u'Y', 0x00FFFF00u}, {u'?', 0}};
  for (const auto& l : letters) EXPECT_EQ(wat::ColourOfLetter(l.letter), l.colour) << static_cast<char>(l.letter);
}

}  // namespace

namespace {

// The shipped model's papers in 0.1 mm, computed by hand from their sizes
// in inches and millimetres: 4 in = 1016, 5 in = 1270, 6 in = 1524,
// 7 in = 1778, 8 in = 2032, 10 in = 2540, A4 210 x 297 mm, Letter 8.5 x 11 in.
struct ShippedPaper {
  std::uint16_t id;
  std::int32_t width, length;
};
constexpr ShippedPaper kShippedPapers[] = {{280, 1016, 1524}, {700, 1270, 1778}, {701, 1524, 2032},
                                           {615, 2032, 2540}, {9, 2100, 2970},    {1, 2159, 2794}};

}  // namespace

// Checks the paper list of the real model against sizes worked out independently, both in 0.1 mm
// and in the 1/360 inch layout unit.
TEST_F(DataDefaultsTest, EveryShippedPaperHasItsSize) {
  Install(kPaperInfo);
  Measure(u"0");
  auto data = Object(AuthoredModel());
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->LoadDefaultSettings(), 1);
  // A call without buffers returns the count, which sizes the arrays. The two filling calls must
  // return the same count, since entry i of one array is matched with entry i of the other.
  const std::uint32_t n = data->ListPaperIds(nullptr, nullptr);
  // The model may list more papers than the table; the test asks only that the table's papers are
  // among them.
  ASSERT_GE(n, std::size(kShippedPapers));
  std::vector<std::uint16_t> ids(n);
  std::vector<std::int32_t[2]> sizes(n);
  ASSERT_EQ(data->ListPaperIds(ids.data(), nullptr), n);
  ASSERT_EQ(data->ListPaperSizes(sizes.data(), nullptr), n);
  for (const ShippedPaper& p : kShippedPapers) {
    bool found = false;
    for (std::uint32_t i = 0; i < n; ++i) {
      if (ids[i] != p.id) continue;
      found = true;
      EXPECT_EQ(sizes[i][0], p.width) << "paper " << p.id;
      EXPECT_EQ(sizes[i][1], p.length) << "paper " << p.id;
      // The size the page is laid out on, in 1/360 inch.
      std::int32_t size360[2] = {};
      data->GetPaperSize360(p.id, size360);
      // Converts 1/360 inch back to 0.1 mm, where adding 180 rounds to the nearest unit. Letter is
      // 3060 wide: 3060 x 254 = 777240, plus 180 and divided by 360 gives 2159.
      EXPECT_EQ((size360[0] * 254 + 180) / 360, p.width) << "paper " << p.id;
      EXPECT_EQ((size360[1] * 254 + 180) / 360, p.length) << "paper " << p.id;
    }
    EXPECT_TRUE(found) << "paper " << p.id << " is not listed";
  }
}
