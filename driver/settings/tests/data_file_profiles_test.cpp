// The colour profiles that the driver data file names, over builder-made
// model data and a fixture data file: the input profile by the correction
// sub-mode, the output profile by the paper kind's text, the mode and
// flags, the two trace lines, and the changes that end in this selection.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/trace.h"
#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/settings/tests/mode_records.h"
#include "platform/named_objects.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"
#include "testsupport/trace_lines.h"

namespace {

using zel::test::ModeLine;
using zel::test::PaperKind;

using zel::test::TraceLines;

// Writes a driver data file, builds a settings object beside it, makes one change and reads back
// three input and three output profile names. The correction sub-mode leads to the input name. The
// paper kind leads through the convert section to a text, and that text to the key of the output
// name. A finished selection also leaves colour management mode 2 and the bits 0x38 in the flag
// word, which the tests use as proof that it ran. The data file must be complete before the object
// is built, so Object() does both in that order.
ModeLine AnyMode(unsigned kind = 5, int quality = 1) {
  ModeLine m;
  m.kind = kind;
  m.quality = quality;
  // Default sub-modes of methods 0 and 1: sRGB and Adobe RGB input.
  m.colour_block = m.grey_block = m.photo_block = {{30, 1}, {34, 10}};
  return m;
}

class DataFileProfilesTest : public ::testing::Test {
 protected:
  // The data file holds its usual entries and then the lines given.
  std::unique_ptr<CData> Object(const std::string& data_file_lines, unsigned paper_kind = 5) {
    // A test may call Object() once per row, so the package is installed the first time only and
    // later calls just rewrite the data file. EXPECT is used because ASSERT cannot be used in a
    // function that returns a value.
    if (!installed_) {
      EXPECT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\n", &package_));
      installed_ = true;
    }
    // Truncating drops the lines of the previous row. The stream is a temporary, so the file is
    // flushed and closed at the end of this statement, before the object is built.
    std::ofstream(package_.data_file, std::ios::trunc)
        << "[User Mode Printer Driver Information]\nNVAUDF0164=NVAUDF64.so\nLMWModuleI=NVLMW64.so\n"
           "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\n"
        << data_file_lines;
    // Paper kinds 5 and 7 have records and a mode each. Kind 6, which some rows select, has
    // neither and reaches the selection through its number alone.
    std::unique_ptr<CData> data =
        zel::test::BuiltSettingsObject(package_, PaperKind(5) + PaperKind(7) + AnyMode().Text() + AnyMode(7, 2).Text(), &records_);
    if (data) {
      data->Set336(paper_kind);
      data->Set334(1);
      data->Set340(1);
      data->SetDmColor(2);
    }
    return data;
  }

  // Takes the getter as a member pointer so that one helper serves all six. The buffer starts
  // zeroed, so a getter that writes nothing reads as an empty name.
  static std::u16string Name(CData& data, int (CData::*get)(char16_t*)) {
    char16_t name[260] = {};
    (data.*get)(name);
    return name;
  }
  static std::vector<std::u16string> Inputs(CData& data) {
    return {Name(data, &CData::GetInputProfile1), Name(data, &CData::GetInputProfile2),
            Name(data, &CData::GetInputProfile3)};
  }
  static std::vector<std::u16string> Outputs(CData& data) {
    return {Name(data, &CData::GetOutputProfile4), Name(data, &CData::GetOutputProfile5),
            Name(data, &CData::GetOutputProfile6)};
  }
  // A selection gives the same name to all three slots of a group, so the expected value is one
  // name three times.
  static std::vector<std::u16string> Three(const std::u16string& name) { return {name, name, name}; }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  bool installed_ = false;
  zel::test::SettingsRecords records_;
};

// Kind 5 maps to Glossy, which gives the key GlossyOutput and so glossy.icc. Kind 7 maps to Matte,
// whose entry is present but empty; a kind not listed falls back to the plain key Output.
const char kProfiles[] =
    "[ZELProfiles]\nsRGBInput=srgb.icm\nAdobeRGBInput=adobe.icc\nGlossyOutput=glossy.icc\nMatteOutput=\n"
    "Output=plain.icc\n[ZELMediaConvertInfo]\n5=Glossy\n7=Matte\n";

TEST_F(DataFileProfilesTest, SubModeChoosesTheInputProfile) {
  // Just 1 and 10 name an input profile. The neighbouring value 11 shows that the match is exact.
  struct Row {
    std::uint16_t sub_mode;
    std::u16string input;
  } rows[] = {{1, u"srgb.icm"}, {10, u"adobe.icc"}, {0, u""}, {3, u""}, {11, u""}};
  for (const Row& row : rows) {
    auto data = Object(kProfiles);
    ASSERT_NE(data, nullptr);
    // These bits are set beforehand and must survive; the selection adds 0x08, 0x10 and 0x20,
    // which make up 0x38.
    data->Set748(0x04 | 0x40 | 0x80 | 0x100);
    data->SetDmColorManagementMode(1);
    // A leftover name has to disappear even for sub-modes without an input profile, where all
    // three names must come back empty.
    data->SetDmProfileName2(u"old");
    // Setting this item stores the sub-mode and also runs the selection, so no separate call
    // follows.
    data->SetItem(12, row.sub_mode);
    EXPECT_EQ(data->Get346(), row.sub_mode);
    EXPECT_EQ(Inputs(*data), Three(row.input)) << row.sub_mode;
    EXPECT_EQ(std::u16string(data->GetDmProfileName1()), row.input) << "a short name is its own short form";
    EXPECT_EQ(Outputs(*data), Three(u"glossy.icc")) << row.sub_mode;
    EXPECT_EQ(data->GetDmColorManagementMode(), 2u) << row.sub_mode;
    EXPECT_EQ(data->Get748(), 0x04u | 0x08 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100) << row.sub_mode;
    EXPECT_EQ(data->GetDmICMMethod(), 3u) << row.sub_mode;
  }
}

// The record field holds a short key while the getters give back the full name, so the two are
// checked separately.
TEST_F(DataFileProfilesTest, LongNamesAreStoredInTheirShortForm) {
  auto data = Object("[ZELProfiles]\nsRGBInput=sRGB Color Space Profile.icm\nOutput=Printer Glossy Paper.icc\n", 6);
  ASSERT_NE(data, nullptr);
  data->SetItem(12, 1);
  EXPECT_EQ(Inputs(*data), Three(u"sRGB Color Space Profile.icm"));
  EXPECT_EQ(Outputs(*data), Three(u"Printer Glossy Paper.icc")) << "paper kind 6 has no text: key \"Output\"";
  const std::u16string stored = data->GetDmProfileName1();
  EXPECT_EQ(stored.substr(0, 4), u"ECFN") << "a profile-name key";
  // Slots 1 and 3 were given the same long name and must hold the same key.
  EXPECT_EQ(std::u16string(data->GetDmProfileName3()), stored);
}

TEST_F(DataFileProfilesTest, PaperKindChoosesTheOutputProfile) {
  struct Row {
    const char* name;
    std::string lines;
    unsigned paper_kind;
    std::u16string output;
  } rows[] = {
      {"the paper kind's text", kProfiles, 5, u"glossy.icc"},
      {"a paper kind the convert section does not list", kProfiles, 6, u"plain.icc"},
      // Lines before the first section header belong to the driver section.
      {"an empty entry takes the standard profile", "StandardICCProfile=standard.icc\n" + std::string(kProfiles), 7,
       u"standard.icc"},
      {"no standard profile either", kProfiles, 7, u""},
      {"sections and keys in any case", "[zelprofiles]\nglossyoutput=case.icc\n[zelmediaconvertinfo]\n5=Glossy\n", 5,
       u"case.icc"},
      {"no section at all", "", 5, u""},
  };
  for (const Row& row : rows) {
    auto data = Object(row.lines, row.paper_kind);
    ASSERT_NE(data, nullptr);
    // Sets the sub-mode directly and then calls the selection by itself, so the outcome does not
    // depend on a change method.
    data->Set346(1);
    data->SelectDataFileProfiles();
    EXPECT_EQ(Outputs(*data), Three(row.output)) << row.name;
    EXPECT_EQ(data->GetDmColorManagementMode(), 2u) << row.name;
    // The bits are set even in rows where no output profile was found, so they do not tell whether
    // a name exists.
    EXPECT_EQ(data->Get748() & 0x38, 0x38u) << row.name;
  }
}

TEST_F(DataFileProfilesTest, ColourMatchingOffStoresMethod1) {
  auto data = Object(kProfiles);
  ASSERT_NE(data, nullptr);
  // With 0x4000 set here, the method goes from 2 to 1 instead of the 3 that the sub-mode test
  // expects.
  data->Set456(0x4000);
  data->SetDmICMMethod(2);
  data->SelectDataFileProfiles();
  EXPECT_EQ(data->GetDmICMMethod(), 1u);
}

TEST_F(DataFileProfilesTest, EachRunWritesTheInputLineThenTheOutputLine) {
  TraceLines trace;
  ASSERT_TRUE(trace.Running());
  auto data = Object(kProfiles);
  ASSERT_NE(data, nullptr);
  // Discards what building the object wrote, so the count of two below covers one selection run.
  trace.Take();
  struct Row {
    std::uint16_t sub_mode;
    const char* input;
    const char* output;
  } rows[] = {{1, "srgb.icm", "glossy.icc"}, {0, "", "glossy.icc"}};
  // The second row has no input profile, yet its input line must still be written, with nothing
  // after the equals sign.
  for (const Row& row : rows) {
    data->Set346(row.sub_mode);
    data->SelectDataFileProfiles();
    const std::vector<std::string> lines = trace.Take();
    ASSERT_EQ(lines.size(), 2u) << row.sub_mode;
    for (std::size_t i = 0; i < 2; ++i) {
      const std::string& line = lines[i];
      EXPECT_EQ(line.rfind("[ZEL] validate(", 0), 0u) << line;
      // Only the start and the end of a line are compared, so the text between them may vary.
      const std::string tail = std::string("):   #ClientPD_UI# ") + (i == 0 ? "InputProfile=" : "OutputProfile=") +
                               (i == 0 ? row.input : row.output) + "\n";
      // Must stay fatal: the subtraction below is unsigned and would wrap around for a line
      // shorter than the tail.
      ASSERT_GE(line.size(), tail.size()) << line;
      EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    }
  }
}

TEST_F(DataFileProfilesTest, ChangesThatEndInTheSelection) {
  struct Row {
    const char* name;
    void (*change)(CData&);
    // Correction methods 0 and 1 bring in the default sub-modes 1 and 10 from AnyMode, hence the
    // sRGB and Adobe RGB names.
    std::u16string input;
  } rows[] = {
      {"correction method 0", [](CData& d) { d.SetItem(7, 0); }, u"srgb.icm"},
      {"correction method 1", [](CData& d) { d.SetItem(7, 1); }, u"adobe.icc"},
      {"colour management mode 1", [](CData& d) { d.SetColorManagementMode1(0); }, u"adobe.icc"},
      {"colour management mode 3", [](CData& d) { d.SetColorManagementMode3(0); }, u"adobe.icc"},
      // The selection keeps the sub-mode (2: no input profile).
      {"paper kind selection ending at method 0", [](CData& d) { d.SelectPaperKind(7, 0); }, u""},
  };
  for (const Row& row : rows) {
    auto data = Object(kProfiles);
    ASSERT_NE(data, nullptr);
    // The starting state names no input profile and has no flag bits set, so what is found
    // afterwards comes from the change.
    data->Set344(3);
    data->Set346(2);
    data->Set748(0);
    row.change(*data);
    EXPECT_EQ(data->GetDmColorManagementMode(), 2u) << row.name;
    EXPECT_EQ(data->Get748() & 0x38, 0x38u) << row.name;
    EXPECT_EQ(Inputs(*data), Three(row.input)) << row.name;
    // The last row ends on paper kind 7, whose output entry is empty; the others stay on kind 5.
    EXPECT_EQ(Outputs(*data), Three(data->Get336() == 7 ? u"" : u"glossy.icc")) << row.name;
  }
}

}  // namespace
