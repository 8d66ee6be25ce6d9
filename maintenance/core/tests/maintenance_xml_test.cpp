// The settings file and the localizing resource file, read and written as
// the maintenance programs do, checked with an independent XML reader.
#include "maintenance/core/maintenance_xml.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using zel::ToUtf16;
using zel::ToUtf8;

namespace {

class SettingsFile : public ::testing::Test {
 protected:
  std::u16string Path() const { return ToUtf16(file_.string()); }
  void Write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  std::string Read(const char16_t* key) {
    char16_t out[kXmlValueChars] = {};
    if (!ReadXmlValue(Path().c_str(), key, out)) return "<none>";
    return ToUtf8(zel::U16Field(out, kXmlValueChars));
  }
  // The file as Python's xml.etree reads it: "root tag=text,..." of the
  // root's children, in order.
  std::string Etree() {
    std::string out;
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "r = E.parse(sys.argv[1]).getroot()\n"
        "print(r.tag, ','.join('%s=%s' % (c.tag, c.text) for c in r))\n";
    if (zel::RunProcess({"python3", "-c", script, file_.string()}, &out) != 0) return "<unparsable> " + out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  zel::test::TempRoot root_;
  fs::path file_ = root_.path() / "MaintenanceSettings.xml";
};

TEST_F(SettingsFile, AWriteIntoAMissingFileMakesOneElementPerKeyThatAnotherReaderParses) {
  WriteXmlIntValue(Path().c_str(), u"Unit", 3);
  EXPECT_EQ(Etree(), "Root Unit=3");
  WriteXmlIntValue(Path().c_str(), u"Unit", 4);
  WriteXmlValue(Path().c_str(), u"Word", u"0x20000");
  WriteXmlHexValue(Path().c_str(), u"FixedFunction", 0x1A);
  EXPECT_EQ(Etree(), "Root Unit=4,Word=0x20000,FixedFunction=0x1a");
  EXPECT_EQ(ReadXmlIntValue(Path().c_str(), u"Unit"), 4);
  EXPECT_EQ(Read(u"Word"), "0x20000");
  std::string text;
  std::getline(std::ifstream(file_) >> std::ws, text);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>", 0), 0u) << text;
}

TEST_F(SettingsFile, ReadsAndWritesOfEveryShape) {
  struct Case {
    const char* content;  // null: no file
    const char16_t* key;
    std::string value;    // "<none>": not found
    int number;
  };
  const Case cases[] = {
      {nullptr, u"Unit", "<none>", 0},
      {"<Root><Unit>12</Unit></Root>", u"Unit", "12", 12},
      {"<Root><Unit>abc</Unit></Root>", u"Unit", "abc", 0},
      {"<Root><A><Unit>7</Unit></A><Unit>8</Unit></Root>", u"Unit", "7", 7},  // any depth, first in order
      {"<Other><Unit>5</Unit></Other>", u"Unit", "<none>", 0},                // root must be "Root"
      {"<Root><Unit>5</Unit>", u"Unit", "<none>", 0},                         // not well-formed
      {"<Root/>", u"Unit", "<none>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "no file");
    fs::remove(file_);
    if (c.content) Write(c.content);
    EXPECT_EQ(Read(c.key), c.value);
    EXPECT_EQ(ReadXmlIntValue(Path().c_str(), c.key), c.number);
  }
  // A value longer than the reader's buffer is cut at it.
  Write("<Root><Long>" + std::string(400, 'x') + "</Long></Root>");
  EXPECT_EQ(Read(u"Long"), std::string(kXmlValueChars - 1, 'x'));
  // Missing arguments.
  char16_t out[kXmlValueChars];
  EXPECT_FALSE(ReadXmlValue(nullptr, u"Unit", out));
  EXPECT_FALSE(ReadXmlValue(Path().c_str(), nullptr, out));
  EXPECT_FALSE(ReadXmlValue(Path().c_str(), u"Unit", nullptr));
}

// A time setting: the program's own time without the key or for a
// negative number, else the leading number; never above ten times the
// program's time.
TEST_F(SettingsFile, ATimeIsTheProgramsOwnUnlessTheFileGivesOneWithinTenTimesIt) {
  EXPECT_EQ(ReadXmlTimeValue(Path().c_str(), u"WaitTime", 5000), 5000);  // no file
  const struct {
    const char* content;
    int ms;
  } cases[] = {
      {"<Root/>", 5000},
      {"<Root><WaitTime>1000</WaitTime></Root>", 1000},
      {"<Root><WaitTime>0</WaitTime></Root>", 0},
      {"<Root><WaitTime>-1</WaitTime></Root>", 5000},
      {"<Root><WaitTime>250ms</WaitTime></Root>", 250},
      {"<Root><WaitTime>soon</WaitTime></Root>", 0},
      {"<Root><WaitTime>-0</WaitTime></Root>", 0},
      {"<Root><WaitTime>50000</WaitTime></Root>", 50000},
      {"<Root><WaitTime>50001</WaitTime></Root>", 50000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    Write(c.content);
    EXPECT_EQ(ReadXmlTimeValue(Path().c_str(), u"WaitTime", 5000), c.ms);
  }
  EXPECT_EQ(ReadXmlTimeValue(nullptr, u"WaitTime", 5000), 5000);
}

TEST_F(SettingsFile, AWriteUnderAnotherRootAddsTheElementThereAndABrokenFileIsReplaced) {
  Write("<Other><Unit>5</Unit></Other>");
  WriteXmlValue(Path().c_str(), u"Word", u"0x10000");
  EXPECT_EQ(Etree(), "Other Unit=5,Word=0x10000");
  EXPECT_EQ(Read(u"Word"), "<none>");
  Write("<Root><Unit>");
  WriteXmlValue(Path().c_str(), u"Word", u"0x10000");
  EXPECT_EQ(Etree(), "Root Word=0x10000");
  // Nothing happens without one of the arguments.
  fs::remove(file_);
  WriteXmlValue(Path().c_str(), nullptr, u"1");
  WriteXmlValue(Path().c_str(), u"Word", nullptr);
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(SettingsFile, TheWindowHandleAndTheUserLevelKeys) {
  EXPECT_EQ(ReadXmlHwnd(Path().c_str()), 0u);
  WriteXmlHwnd(Path().c_str(), 0x1f04);
  WriteXmlUserLevel(Path().c_str());
  EXPECT_EQ(Etree(), "Root HWND=0x1f04,UserLevel=1");
  EXPECT_EQ(ReadXmlHwnd(Path().c_str()), 0x1f04u);
}

TEST_F(SettingsFile, WritersOfDifferentKeysAtTheSameTimeLoseNone) {
  constexpr int kWriters = 8, kKeys = 12;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int k = 0; k < kKeys; ++k) {
        const std::u16string key = ToUtf16("K" + std::to_string(w) + "_" + std::to_string(k));
        WriteXmlIntValue(Path().c_str(), key.c_str(), w * 100 + k);
      }
    });
  }
  for (auto& t : writers) t.join();
  for (int w = 0; w < kWriters; ++w) {
    for (int k = 0; k < kKeys; ++k) {
      const std::u16string key = ToUtf16("K" + std::to_string(w) + "_" + std::to_string(k));
      EXPECT_EQ(ReadXmlIntValue(Path().c_str(), key.c_str()), w * 100 + k) << ToUtf8(key);
    }
  }
  EXPECT_TRUE(fs::exists(SettingsLockFile(file_)));
}

TEST_F(SettingsFile, AChangeThatFailsSavesNothing) {
  Write("<Root><Unit>5</Unit></Root>");
  EXPECT_EQ(UpdateXmlSettings(Path().c_str(), [](CMaintenanceXmlDocument& xml) {
              xml.Document()->document_element().remove_children();
              return -1004;
            }),
            -1004);
  EXPECT_EQ(Read(u"Unit"), "5");
}

class ResourceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(file_, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<Root><LanguageList><Caption><default>English/Deutsch</default></Caption></LanguageList>"
           "<msg><Confirm>"
           "<Both><Caption><_en>Hello</_en><default>Hi</default></Caption></Both>"
           "<Japanese><Caption><_ja>Konnichiwa</_ja><default>Hi</default></Caption></Japanese>"
           "<EmptyEn><Caption><_en></_en><default>Fallback</default></Caption></EmptyEn>"
           "<NoText><Caption/></NoText>"
           "<Twice><Caption><_en>First</_en><_en>Second</_en></Caption></Twice>"
           "<Long><Caption><default>" +
               std::string(300, 'y') +
               "</default></Caption></Long>"
               "</Confirm></msg></Root>";
  }
  std::string Caption(const char16_t* key, std::int32_t region, int capacity = 260) {
    std::vector<char16_t> out(static_cast<std::size_t>(capacity) + 1, u'#');
    if (!ReadCaptionText(path_.c_str(), key, out.data(), region, capacity)) return "<none>";
    if (out[static_cast<std::size_t>(capacity)] != u'#') return "<overrun>";
    return ToUtf8(zel::U16Field(out.data(), static_cast<std::size_t>(capacity)));
  }
  zel::test::TempRoot root_;
  fs::path file_ = root_.path() / "MaintenanceResource.xml";
  std::u16string path_ = ToUtf16(file_.string());
};

TEST_F(ResourceFile, TextsByRegionWithTheirFallbacks) {
  struct Case {
    const char16_t* key;
    std::int32_t region;
    std::string text;
  };
  const Case cases[] = {
      {u"Both", 0x10000, "Hello"},
      {u"Both", 0x10005, "Hi"},  // low bits make another code
      {u"Both", 0x20000, "Hi"},  // no "_ja": the default
      {u"Both", static_cast<std::int32_t>(0xFFFF0000u), "Hi"},
      {u"Both", 0xC0000, "Hi"},
      {u"Japanese", 0x20000, "Konnichiwa"},
      {u"Japanese", 0x10000, "Hi"},
      {u"EmptyEn", 0x10000, "Fallback"},
      {u"NoText", 0x10000, ""},
      {u"Twice", 0x10000, "First"},
      {u"Missing", 0x10000, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.key) + " " + std::to_string(c.region));
    EXPECT_EQ(Caption(c.key, c.region), c.text);
  }
  EXPECT_EQ(Caption(u"Long", 0x10000, 16), std::string(15, 'y'));
  char16_t list[kXmlValueChars];
  ASSERT_TRUE(ReadLanguageList(path_.c_str(), list));
  EXPECT_EQ(ToUtf8(zel::U16Field(list, kXmlValueChars)), "English/Deutsch");
  const std::u16string other = ToUtf16((root_.path() / "none.xml").string());
  EXPECT_FALSE(ReadLanguageList(other.c_str(), list));
  EXPECT_FALSE(ReadCaptionText(other.c_str(), u"Both", list, 0x10000, 260));
}

TEST(RegionElement, EveryRegionCodeHasItsElement) {
  const std::pair<std::int32_t, std::string> cases[] = {
      {0x10000, "_en"}, {0x20000, "_ja"}, {0x30000, "_de"}, {0x40000, "_fr"},     {0x50000, "_it"},
      {0x60000, "_es"}, {0x70000, "_pt"}, {0x80000, "_zh_TW"}, {0x90000, "_zh_CN"}, {0xA0000, "_ko"},
      {0xB0000, "_tr"}, {0, "default"}, {0xC0000, "default"}, {static_cast<std::int32_t>(0xFFFF0000u), "default"}};
  for (const auto& [region, name] : cases) EXPECT_EQ(ToUtf8(RegionElementName(region)), name) << region;
}

}  // namespace
