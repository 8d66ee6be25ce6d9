// The driver user interface's entry points, called through the spooler
// harness on a printer of the test driver package with the real plug-in.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "driver/settings/tests/status_fixture.h"
#include "driver/support/driver_ui_abi.h"
#include "driver/tools/resource_script.h"
#include "platform/color/color_profile.h"
#include "driver/support/status_storage.h"
#include "platform/temp_files.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"
#include "tools/spoolharness/spool_harness.h"

namespace {

namespace fs = std::filesystem;
namespace sp = zel::spooler;
using namespace zel::drvui;
using zel::spoolharness::SpoolHarness;

// The status model's words, two shown sources (ids 1 and 4), papers 9 and
// 256 of source 1 and two media kinds; the mode record's extents are the
// first source's user sizes; one print mode of the first media kind, usable
// in monochrome and colour. The field mask selects the public fields a
// record can bring: orientation to scale, copies to collate and the four
// colour-matching and media fields.
const char kEntryModel[] =
    "dat 12 u32 = 0x0780BF1F\n"
    "dat 20 u32 = 0x10000080\n"
    "dat 24 u32 = 0x042B0000\n"
    "dat 32 u32 = 0x9200\n"
    "dat 36 u32 = 0x1004\n"
    "A: 0:s16=1\n"
    "source: 0:s16=1 2:s16=0 32:s32=40000 36:s32=9000 40:s32=1000 44:s32=1500\n"
    "source: 0:s16=4 2:s16=2 8:u32=0x2000\n"
    "paper: 0:s16=9 2:s16=10 8:u32=2976 12:u32=4209 16:u32=0x3\n"
    "paper: 0:s16=256 2:s16=11 16:u32=0x3\n"
    "kind: 0:u32=5 16:s16=3\n"
    "kind: 0:u32=7 16:s16=4\n"
    "mode: 0:s16=1 12:u32=5 48:u16=3\n";

// Reads the 16-bit field at a byte offset. Copying the bytes works at any alignment. Nothing
// checks the offset, so at + 2 must lie within the record. The value is unsigned: a negative field
// reads as 32768 or more.
std::uint16_t Word(const void* record, std::size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, static_cast<const std::uint8_t*>(record) + at, 2);
  return v;
}
// Writes 16 bits only. In a wider field, such as dmFields at 72, the upper half keeps what it
// held.
void PutWord(void* record, std::size_t at, std::uint16_t v) { std::memcpy(static_cast<std::uint8_t*>(record) + at, &v, 2); }

// Every test starts with a complete printer "Queue": a package with compiled texts, the model that
// Model returns, the plug-in linked in and the harness opened on it. The tests then call the entry
// points through harness_ and check the returned codes, the records and what was stored on the
// printer or logged by a started program.
class EntryPointsTest : public zel::test::StatusFixture {
 protected:
  // Derived fixtures change only the model. SetUp calls this, so the override is in effect before
  // the printer is opened.
  virtual std::string Model() const { return kEntryModel; }
  void SetUp() override {
    StatusFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before building on a half-made package.
    if (HasFatalFailure()) return;
    DataFileLines("UIRESModuleI64=Ui.res\nUIRES2ModuleI64=Ui.res\nStandardICCProfile=Studio.icc\nModelNameI=QM8200\n");
    // The recorder takes the place of the program started before printing, so that its arguments
    // end up in StatusRecorder.log, where Recorded reads them.
    fs::copy_file(zel::test::BinDir() / "StatusRecorder", package_.folder / "PrePrint64",
                  fs::copy_options::overwrite_existing);
    LinkIntoPackage("libStudioDriverUi64.so");
    std::vector<std::uint8_t> bundle;
    std::string error;
    // The numbers match the model's: paper 9 names string 10, paper 256 string 11, and the media
    // kinds 5 and 7 name strings 3 and 4.
    ASSERT_TRUE(zel::drv::CompileResourceScript("string 1530 \"Sheet feeder\"\nstring 1531 \"Roll\"\n"
                                                "string 10 \"A4\"\nstring 11 \"User size\"\n"
                                                "string 3 \"Glossy\"\nstring 4 \"Matte\"\n",
                                                package_.folder, &bundle, &error))
        << error;
    // The name must be the one given in the data file lines above. The compiled bundle is binary
    // and is passed as a string with its full length.
    zel::test::WriteFile(package_.folder / "Ui.res", std::string(bundle.begin(), bundle.end()));
    UseModel(Model());
    if (HasFatalFailure()) return;
    data_.reset();
    ASSERT_TRUE(harness_.Open(u"Queue")) << harness_.error();
  }

  // Waits for a program that runs on its own: reads the log every 5 ms until it holds the given
  // number of "end" lines or 10 seconds have passed. After a timeout it returns what is there, so
  // callers check the size before indexing. The log grows over a test, so after a second job the
  // count to ask for is 2.
  std::vector<std::string> Recorded(std::size_t ends) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const auto lines = LogLines("StatusRecorder.log");
      std::size_t n = 0;
      for (const auto& l : lines) n += l == "end" ? 1 : 0;
      if (n >= ends || std::chrono::steady_clock::now() > deadline) return lines;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Reads a stored value through a fresh settings object on a zeroed record. "(none)" stands for
  // no object or no value, so a missing value differs from an empty text.
  std::u16string StoredText(std::uint32_t id) {
    std::vector<std::uint8_t> record(kRecordSize, 0);
    std::unique_ptr<CData> settings(CData::Create(record.data(), package_.printer, u"Queue", u"QM-8200"));
    char16_t text[260] = {};
    // Two bytes fewer than the buffer, 518 of 520, so the last unit stays 0 and the text is
    // terminated however much is written.
    std::uint32_t size = sizeof text - 2;
    if (!settings || GetStoredValue(settings.get(), nullptr, nullptr, id, nullptr, text, &size, 0) != 1)
      return u"(none)";
    return text;
  }

  SpoolHarness harness_;
};

TEST_F(EntryPointsTest, ListCapabilitiesAgreeBetweenCountAndList) {
  // These capabilities answer with a count when no buffer is given and fill a list otherwise. The
  // count must be above 0 and also differ from 0xFFFFFFFF, because the failure value is itself
  // greater than 0 when unsigned.
  for (const std::uint16_t index : {DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES, DC_BINS, DC_BINNAMES, DC_MEDIATYPES,
                                    DC_MEDIATYPENAMES}) {
    const auto answer = harness_.QueryCapability(index);
    EXPECT_GT(answer.count, 0u) << index;
    EXPECT_NE(answer.count, 0xFFFFFFFFu) << index;
    EXPECT_EQ(answer.listed, answer.count) << index;
  }
  const auto papers = harness_.QueryCapability(DC_PAPERS);
  ASSERT_EQ(papers.count, 2u);
  // Paper numbers are 16-bit entries, so the second one lies at byte 2.
  EXPECT_EQ(Word(papers.list.data(), 0), 9);
  EXPECT_EQ(Word(papers.list.data(), 2), 256);
  const auto names = harness_.QueryCapability(DC_PAPERNAMES);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(names.list.data())), u"A4");
  const auto bins = harness_.QueryCapability(DC_BINNAMES);
  ASSERT_EQ(bins.count, 2u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bins.list.data())), u"Sheet feeder");
}

TEST_F(EntryPointsTest, ValueCapabilities) {
  const auto caps = harness_.exports().capabilities;
  ASSERT_NE(caps, nullptr);
  const PrinterHandle p = harness_.printer();
  // Capabilities that need no buffer. 0xFFFFFFFF is -1 seen as unsigned, the answer for those this
  // driver does not supply. DC_SIZE and DC_EXTRA add up to the 1208 bytes of a full record.
  const struct {
    std::uint16_t index;
    std::uint32_t answer;
  } kCases[] = {{DC_COPIES, 9999},  {DC_ORIENTATION, 270}, {DC_PERSONALITY, 1}, {DC_ENUMRESOLUTIONS, 0xFFFFFFFF},
                {DC_NUP, 0xFFFFFFFF}, {DC_BINADJUST, 2},   {DC_EMF_COMPLIANT, 1}, {DC_COLORDEVICE, 1},
                {DC_TRUETYPE, 0},   {DC_STAPLE, 0},        {DC_SIZE, 220},     {DC_EXTRA, 988},
                {DC_MANUFACTURER, 0xFFFFFFFF}, {36, 0xFFFFFFFF}};
  for (const auto& c : kCases) EXPECT_EQ(caps(p, u"Queue", c.index, nullptr, nullptr), c.answer) << c.index;
  // The extents are the current print mode's papers: this model's only mode
  // is printed from no source, so no paper gives it one (not the user-size
  // limits of the source).
  std::vector<std::uint8_t> record;
  ASSERT_EQ(harness_.CreateDc(nullptr, &record), 1);
  PutWord(record.data(), 88, 1);  // dmDefaultSource
  EXPECT_EQ(caps(p, u"Queue", DC_MAXEXTENT, nullptr, record.data()), 0u);
  EXPECT_EQ(caps(p, u"Queue", DC_MINEXTENT, nullptr, record.data()), 0u);
  // Personality: nothing written without a buffer, "NSCPL2" with one.
  char16_t entry[32];
  // Filled with x so that the comparison succeeds only if the call also writes the terminator
  // after the six letters.
  std::fill(std::begin(entry), std::end(entry), u'x');
  EXPECT_EQ(caps(p, u"Queue", DC_PERSONALITY, entry, nullptr), 1u);
  EXPECT_EQ(std::u16string(entry), u"NSCPL2");
}

TEST_F(EntryPointsTest, RefusedRecordFailsEveryCapability) {
  std::vector<std::uint8_t> refused(kRecordSize, 0);  // dmSize 0
  // Index by index the bad record must be noticed first: even DC_SIZE, which is a constant 220 for
  // a good record, has to fail.
  for (std::uint16_t index = 1; index <= 36; ++index)
    EXPECT_EQ(harness_.QueryCapability(index, refused.data()).count, 0xFFFFFFFFu) << index;
}

TEST_F(EntryPointsTest, NoSettingsObjectEndsEachCallAsItSays) {
  // A handle the spooler never gave: no settings object can be built.
  const auto& e = harness_.exports();
  // The record below is made with the good handle, so in the calls that follow only the printer
  // handle is wrong.
  const PrinterHandle unknown = harness_.printer() + 7919;
  std::vector<std::uint8_t> record;
  ASSERT_EQ(harness_.CreateDc(nullptr, &record), 1);
  EXPECT_EQ(e.capabilities(unknown, u"Queue", DC_PAPERS, nullptr, nullptr), 0xFFFFFFFFu);
  DocEventCreateDcPre pre{u"QM-8200", u"Queue", record.data(), 0};
  void* block = nullptr;
  // The failure answers differ by event: -1 for the DC's creation, 0 for the start of the document
  // and the event after it. The block pointer must stay null, as nothing was made that a later
  // event could release.
  EXPECT_EQ(e.document_event(unknown, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof block, &block), -1);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(e.document_event(unknown, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr), 0);
  std::uint32_t job = 1;
  EXPECT_EQ(e.document_event(unknown, nullptr, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job, 0, nullptr), 0);
  char16_t buffer[300] = {};
  std::uint32_t size = sizeof buffer, kind = 0;
  EXPECT_EQ(e.color_profile(unknown, record.data(), QCP_DEVICEPROFILE, buffer, &size, &kind), 0);
  AttributeInfo info;
  EXPECT_EQ(e.job_attributes(unknown, record.data(), 2, &info), 0);
}

TEST_F(EntryPointsTest, JobAttributes) {
  const auto attributes = harness_.exports().job_attributes;
  std::vector<std::uint8_t> record;
  ASSERT_EQ(harness_.CreateDc(nullptr, &record), 1);
  PutWord(record.data(), 86, 7);  // dmCopies
  AttributeInfo info;
  // Level 3 and a missing record are refused one at a time, each with the other argument good,
  // before the accepted call with level 2.
  EXPECT_EQ(attributes(harness_.printer(), record.data(), 3, &info), 0);
  EXPECT_EQ(attributes(harness_.printer(), nullptr, 2, &info), 0);
  ASSERT_EQ(attributes(harness_.printer(), record.data(), 2, &info), 1);
  EXPECT_EQ(info.job_copies, 7u);
  EXPECT_EQ(info.driver_copies, 7u);
  EXPECT_EQ(info.job_page_order_flags, 0u);
  EXPECT_EQ(info.nup_border_flags, 1u);
  // Reverse order on: both page-order flags.
  CDevMode view(record.data());
  view.SetBits460(0x80, 1);
  // Only bit 0x80 of word 460 has changed since the first accepted call, so the step of both
  // page-order flags from 0 to 1 comes from that bit.
  ASSERT_EQ(attributes(harness_.printer(), record.data(), 2, &info), 1);
  EXPECT_EQ(info.job_page_order_flags, 1u);
  EXPECT_EQ(info.driver_page_order_flags, 1u);
}

TEST_F(EntryPointsTest, DcCreationHandsBackAFullRecord) {
  // An application's shorter record: 156 bytes with that size at 68 and no private part. The field
  // mask 0x100 marks copies as the one field it brings, and the result still has to be the full
  // 1208 bytes.
  std::vector<std::uint8_t> application(156, 0);
  PutWord(application.data(), 68, 156);
  PutWord(application.data(), 72, 0x100);  // dmFields: copies
  PutWord(application.data(), 86, 3);      // dmCopies
  std::vector<std::uint8_t> record;
  ASSERT_EQ(harness_.CreateDc(application.data(), &record), 1);
  ASSERT_EQ(record.size(), kRecordSize);
  EXPECT_EQ(Word(record.data(), 68), 220);
  EXPECT_EQ(Word(record.data(), 70), 988);
  EXPECT_EQ(Word(record.data(), 86), 3) << "the application's copies were merged";
  // 224 lies 4 bytes into the private part, which starts after the 220 public bytes and carries
  // the model name there.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record.data() + 224)), u"QM-8200");
  // A post event without a block answers 1.
  void* none = nullptr;
  EXPECT_EQ(harness_.exports().document_event(harness_.printer(), nullptr, DOCUMENTEVENT_CREATEDCPOST, 0, &none, 0,
                                              nullptr),
            1);
  EXPECT_EQ(harness_.exports().document_event(harness_.printer(), nullptr, DOCUMENTEVENT_CREATEDCPOST, 0, nullptr,
                                              0, nullptr),
            1);
  EXPECT_EQ(harness_.exports().document_event(harness_.printer(), nullptr, 99, 0, nullptr, 0, nullptr), 0);
}

TEST_F(EntryPointsTest, NetworkAdjustmentFollowsAttributeAndWsdPort) {
  // Without the pre-print request a plain network port still takes bit
  // 0x20 (the record's second paper is not listed); a WSD port only with
  // the request.
  const auto adjusted = [&](const char16_t* name, std::uint32_t attributes, bool preprint) {
    sp::PrinterInfo info;
    info.name = name;
    info.driver_name = u"QM-8200";
    // rfind from position 0 matches only at the start of the name. The WSD port is second in a
    // comma-separated list, so it is found only if the whole list is searched, not just its first
    // entry.
    info.port_name = std::u16string(name).rfind(u"Wsd", 0) == 0
                         ? u"USB001,WSD-5c3e"
                         : u"USB002";
    info.attributes = attributes;
    EXPECT_TRUE(sp::AddPrinter(info)) << zel::ToUtf8(name);
    SpoolHarness harness;
    EXPECT_TRUE(harness.Open(name)) << harness.error();
    if (preprint) {
      // A new printer starts with its preview off ("PRINTPREVIEWOFF" 1, set
      // when the spooler initialises it); the user allows it.
      std::vector<std::uint8_t> held(kRecordSize, 0);
      std::unique_ptr<CData> settings(CData::Create(held.data(), harness.printer(), name, u"QM-8200"));
      EXPECT_NE(settings, nullptr);
      const std::uint32_t allowed = 0;
      if (settings) {
        // The value is stored as a 4-byte number under id 266, and the call answers 1 when it
        // worked. The settings object is gone again before the DC is created below.
        EXPECT_EQ(SetStoredValue(settings.get(), nullptr, nullptr, 266, sp::kRegDword, &allowed, 4, 0), 1);
      }
    }
    std::vector<std::uint8_t> application(kRecordSize, 0);
    // Two creations: the first yields a complete record to start from, in which the request bit is
    // then set or cleared, and the second merges that record and gives the one examined.
    EXPECT_EQ(harness.CreateDc(nullptr, &application), 1);
    CDevMode(application.data()).SetBits460(0x80, preprint ? 1 : 0);
    std::vector<std::uint8_t> record;
    EXPECT_EQ(harness.CreateDc(application.data(), &record), 1);
    std::uint32_t word = 0;
    std::memcpy(&word, record.data() + 884, 4);
    return (word & 0x20) != 0;
  };
  EXPECT_TRUE(adjusted(u"NetQueue", sp::kAttributeNetwork, false));
  // This case and the last one differ only in the pre-print request, which turns the answer for a
  // WSD port on a network printer from false to true.
  EXPECT_FALSE(adjusted(u"WsdQueue", sp::kAttributeNetwork, false)) << "the WSD flag reached the adjustment";
  EXPECT_FALSE(adjusted(u"LocalQueue", sp::kAttributeLocal, false)) << "no network attribute: no adjustment";
  EXPECT_FALSE(adjusted(u"WsdLocal", sp::kAttributeLocal, true)) << "a WSD port without the network attribute";
  EXPECT_TRUE(adjusted(u"WsdQueue2", sp::kAttributeNetwork, true));
}

TEST_F(EntryPointsTest, StartDocStoresTheJobFolders) {
  const std::string temp = zel::UserTempFolder().string() + "/";
  // An unwritable spool folder gives the user's temporary folder.
  const std::u16string missing = zel::ToUtf16((root_.path() / "no" / "such").string());
  // The value is raw bytes of UTF-16 text. size() + 1 takes the terminator along.
  std::vector<std::uint8_t> value(reinterpret_cast<const std::uint8_t*>(missing.c_str()),
                                  reinterpret_cast<const std::uint8_t*>(missing.c_str() + missing.size() + 1));
  ASSERT_EQ(sp::SetPrinterData(harness_.printer(), u"DefaultSpoolDirectory", sp::kRegSz, value), 0u);
  EXPECT_EQ(harness_.exports().document_event(harness_.printer(), nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0,
                                              nullptr),
            1);
  // The fallback folder is stored under both ids and with a slash at its end, which is why temp
  // has one added. The writable folder further down is stored exactly as given.
  EXPECT_EQ(zel::ToUtf8(StoredText(125)), temp);
  EXPECT_EQ(zel::ToUtf8(StoredText(103)), temp);
  // A writable one is the job folder.
  const fs::path spool = root_.path() / "spool-folder";
  fs::create_directories(spool);
  const std::u16string folder = zel::ToUtf16(spool.string());
  value.assign(reinterpret_cast<const std::uint8_t*>(folder.c_str()),
               reinterpret_cast<const std::uint8_t*>(folder.c_str() + folder.size() + 1));
  ASSERT_EQ(sp::SetPrinterData(harness_.printer(), u"DefaultSpoolDirectory", sp::kRegSz, value), 0u);
  EXPECT_EQ(harness_.exports().document_event(harness_.printer(), nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0,
                                              nullptr),
            1);
  EXPECT_EQ(StoredText(103), folder);
  // Whether a folder can be written is found out by creating a file in it, so the folder must be
  // empty again afterwards.
  EXPECT_TRUE(fs::is_empty(spool)) << "the probe file is removed";
}

TEST_F(EntryPointsTest, JobWithThePrePrintRequestStartsTheProgram) {
  MonitorInfo("Result=1\n");
  std::vector<std::uint8_t> record;
  ASSERT_EQ(harness_.CreateDc(nullptr, &record), 1);
  CDevMode view(record.data());
  view.SetBits460(0x80, 1);
  // The language is chosen so that it can be recognised as the last number of the argument checked
  // below.
  view.SetDmUiLanguage(1033);
  zel::spoolharness::JobRun run;
  ASSERT_TRUE(harness_.PrintJob(u"Order 12", record, "job bytes", &run));
  EXPECT_EQ(run.start_doc, 1);
  EXPECT_EQ(run.start_doc_post, 1);
  EXPECT_EQ(run.end_doc, 1);
  EXPECT_TRUE(run.ended);
  const auto log = Recorded(1);
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[1], "arg 0 " + DriverFolder() + "PrePrint64");
  // The whole request travels as one argument, separated by commas: the job number right after the
  // fixed word, then the data file, the printer's name and three numbers. The job number is known
  // only from the run's result.
  EXPECT_EQ(log[2], "arg 1 NORVOPPEXNSMNAME" + std::to_string(run.job_id) + "," + package_.data_file.string() +
                        ",Queue,2,1,1033");
  EXPECT_EQ(log[3], "end") << "one argument";
}

}  // namespace

namespace {

TEST_F(EntryPointsTest, ColourProfileByColourMode) {
  const auto profile = harness_.exports().color_profile;
  std::vector<std::uint8_t> record;
  ASSERT_EQ(harness_.CreateDc(nullptr, &record), 1);
  // The profiles answered are there: the data file's beside it, the other
  // modes' in the colour directory.
  const fs::path standard = package_.folder / "Studio.icc";
  const fs::path srgb = zel::color::ColorDirectory() / "sRGB Color Space Profile.icm";
  // The content does not matter, only that the files exist: a missing profile file means no
  // answer, as the second loop shows.
  zel::test::WriteFile(standard, "profile");
  zel::test::WriteFile(srgb, "profile");
  // Colour mode, sub mode and the expected answer. "(data)" stands for the data file's profile,
  // whose path is known only at run time. In mode 0 the sub mode decides: 10 gives no profile, 3
  // the sRGB one. In mode 2 even sub mode 10 gives sRGB.
  const struct {
    std::int16_t colour, sub_mode;
    bool answered;
    std::string name;
  } kCases[] = {{1, 0, true, "(data)"},
                // 4 is no colour mode of the settings record: the merge
                // resolves it to the colour mode the model's mode offers.
                {4, 0, true, "(data)"},
                {0, 10, false, ""},
                {0, 3, true, "sRGB Color Space Profile.icm"},
                {2, 10, true, "sRGB Color Space Profile.icm"}};
  for (const auto& c : kCases) {
    // The colour mode a record asks for goes with its dmColor: 1 for the
    // monochrome mode 0, 2 for the others.
    PutWord(record.data(), 92, c.colour == 0 ? 1 : 2);
    PutWord(record.data(), 340, static_cast<std::uint16_t>(c.colour));
    PutWord(record.data(), 346, static_cast<std::uint16_t>(c.sub_mode));
    char16_t buffer[300] = {};
    // The size is in bytes, 600 for the 300 characters.
    std::uint32_t size = sizeof buffer, kind = 0;
    const int answer = profile(harness_.printer(), record.data(), QCP_DEVICEPROFILE, buffer, &size, &kind);
    EXPECT_EQ(answer != 0, c.answered) << c.colour << "/" << c.sub_mode;
    if (!c.answered) continue;
    EXPECT_EQ(kind, QCP_PROFILEDISK);
    // The data file's profile comes back with its full path, the sRGB profile as a bare file name.
    const std::string expected = c.name == "(data)" ? (package_.folder / "Studio.icc").string() : c.name;
    EXPECT_EQ(zel::ToUtf8(buffer), expected) << c.colour;
  }
  // A profile file that is not there: no profile, in either kind of mode.
  for (const auto& [colour, file] : {std::pair<std::int16_t, fs::path>{1, standard}, {2, srgb}}) {
    // The file is removed just before the call, and the same colour modes were answered above, so
    // only its absence can explain the refusal.
    fs::remove(file);
    PutWord(record.data(), 92, 2);
    PutWord(record.data(), 340, static_cast<std::uint16_t>(colour));
    PutWord(record.data(), 346, 0);
    char16_t buffer[300] = {};
    std::uint32_t size = sizeof buffer, kind = 0;
    EXPECT_EQ(profile(harness_.printer(), record.data(), QCP_DEVICEPROFILE, buffer, &size, &kind), 0) << file;
    EXPECT_EQ(buffer[0], 0) << file;
  }
  // Both files are put back so that the next refusal is due to colour mode 4 and not to a missing
  // file.
  zel::test::WriteFile(standard, "profile");
  zel::test::WriteFile(srgb, "profile");
  // The printer's own record, taken as stored, in colour mode 4: no profile.
  std::vector<std::uint8_t> stored = record;
  PutWord(stored.data(), 92, 2);
  PutWord(stored.data(), 340, 4);
  PutWord(stored.data(), 346, 0);
  sp::PrinterInfo info;
  // The printer's data is read first and only its record replaced, so the other fields are written
  // back unchanged.
  ASSERT_TRUE(sp::GetPrinter(harness_.printer(), 2, &info));
  info.devmode = stored;
  ASSERT_TRUE(sp::SetPrinter(harness_.printer(), 2, info));
  {
    char16_t buffer[300] = {};
    std::uint32_t size = sizeof buffer, kind = 0;
    // Without a record from the caller the printer's stored one is used. The same mode 4 was
    // answered in the table above, where it came in an application's record and was resolved by
    // the merge.
    EXPECT_EQ(profile(harness_.printer(), nullptr, QCP_DEVICEPROFILE, buffer, &size, &kind), 0);
  }
  // 259 bytes: too small, 260 needed.
  char16_t small[130] = {};
  // One byte below the smallest size accepted. This is refused although the sRGB file name is much
  // shorter than that, and size is raised to 260.
  std::uint32_t size = 259, kind = 0;
  errno = 0;
  EXPECT_EQ(profile(harness_.printer(), record.data(), QCP_DEVICEPROFILE, small, &size, &kind), 0);
  EXPECT_EQ(EntryError(), sp::kErrorInsufficientBuffer);
  EXPECT_EQ(size, 260u);
  EXPECT_EQ(profile(harness_.printer(), record.data(), 1, small, &size, &kind), 0) << "only the device profile";
}

TEST_F(EntryPointsTest, ColourProfileLongerThanTheBufferFails) {
  // 154 characters for the file name alone, which with its terminator would take 310 bytes, more
  // than the 260 offered below.
  const std::string deep = std::string(150, 'p') + ".icc";
  DataFileLines("UIRESModuleI64=Ui.res\nStandardICCProfile=" + deep + "\n");
  zel::test::WriteFile(package_.folder / deep, "profile");
  std::vector<std::uint8_t> record;
  ASSERT_EQ(harness_.CreateDc(nullptr, &record), 1);
  PutWord(record.data(), 92, 2);  // dmColor: colour
  PutWord(record.data(), 340, 1);
  char16_t buffer[130] = {};
  // 260 bytes meet the minimum size, so the failure can come only from the length of this path.
  std::uint32_t size = 260, kind = 0;
  errno = 0;
  EXPECT_EQ(harness_.exports().color_profile(harness_.printer(), record.data(), QCP_DEVICEPROFILE, buffer, &size,
                                             &kind),
            0);
  EXPECT_EQ(EntryError(), sp::kErrorInsufficientBuffer);
  // Two bytes for each character of the full path and for its terminator. Counting the characters
  // by the byte string's size holds as long as the path is plain ASCII.
  EXPECT_EQ(size, ((package_.folder / deep).string().size() + 1) * 2) << "the size needed";
  EXPECT_EQ(buffer[0], 0) << "nothing cut into the buffer";
}

TEST_F(EntryPointsTest, DriverDefaultConversion) {
  std::vector<std::uint8_t> out(kRecordSize, 0xAB);
  // One byte short of the full record: the call must fail, report 1208 and leave the buffer as it
  // was filled.
  std::int32_t size = 1207;
  errno = 0;
  EXPECT_EQ(harness_.ConvertDevMode(nullptr, out.data(), &size, CDM_DRIVER_DEFAULT), 0);
  EXPECT_EQ(size, 1208);
  EXPECT_EQ(EntryError(), sp::kErrorInsufficientBuffer);
  EXPECT_EQ(out[0], 0xAB) << "untouched";
  size = 1208;
  ASSERT_EQ(harness_.ConvertDevMode(nullptr, out.data(), &size, CDM_DRIVER_DEFAULT), 1);
  EXPECT_EQ(size, 1208);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.data())), u"Queue");
  EXPECT_EQ(Word(out.data(), 68), 220);
  EXPECT_EQ(Word(out.data(), 70), 988);
  // The driver's default record: this driver's versions and model, one copy.
  EXPECT_EQ(Word(out.data(), 64), 0x401);
  EXPECT_EQ(Word(out.data(), 66), 0x520);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.data() + 224)), u"QM-8200");
  EXPECT_EQ(Word(out.data(), 86), 1);
  // Without a place for the size nothing can be reported back, so this is an invalid parameter and
  // not a buffer that is too small.
  EXPECT_EQ(harness_.ConvertDevMode(nullptr, out.data(), nullptr, CDM_DRIVER_DEFAULT), 0);
  EXPECT_EQ(EntryError(), sp::kErrorInvalidParameter);
  EXPECT_EQ(harness_.ConvertDevMode(nullptr, out.data(), &size, CDM_CONVERT351), 0);
  EXPECT_EQ(EntryError(), sp::kErrorInvalidParameter);
}

TEST_F(EntryPointsTest, ConversionOpensThePrinterBeforeTheComma) {
  const auto convert = harness_.exports().convert_devmode;
  std::vector<std::uint8_t> out(kRecordSize, 0);
  std::int32_t size = 1208;
  // Only the text before the first comma names the printer; the rest has the usual form of a
  // device string with driver and port.
  EXPECT_EQ(convert(u"Queue,winspool,Ne00:", nullptr, out.data(), &size, CDM_DRIVER_DEFAULT), 1);
  // A printer that cannot be opened: a failure, the output untouched.
  std::vector<std::uint8_t> untouched(kRecordSize, 0x5A);
  errno = 0;
  EXPECT_EQ(convert(u"Nobody,winspool", nullptr, untouched.data(), &size, CDM_DRIVER_DEFAULT), 0);
  EXPECT_EQ(EntryError(), sp::kErrorInvalidPrinterName);
  EXPECT_EQ(untouched[0], 0x5A);
}

TEST_F(EntryPointsTest, ConvertIntoAnOlderRecord) {
  std::vector<std::uint8_t> source;
  ASSERT_EQ(harness_.CreateDc(nullptr, &source), 1);
  PutWord(source.data(), 86, 4);
  // A 188-byte public part without a private part.
  std::vector<std::uint8_t> target(188, 0);
  // The target's own header tells the conversion what to produce: the driver version, a public
  // part of 188 bytes and, as 70 stays 0, no private part. The result then carries the older
  // version 0x320.
  PutWord(target.data(), 66, Word(source.data(), 66));
  PutWord(target.data(), 68, 188);
  std::int32_t size = 188;
  ASSERT_EQ(harness_.ConvertDevMode(source.data(), target.data(), &size, CDM_CONVERT), 1);
  EXPECT_EQ(size, 188);
  EXPECT_EQ(Word(target.data(), 64), 0x320);
  EXPECT_EQ(Word(target.data(), 68), 188);
  EXPECT_EQ(Word(target.data(), 86), 4);
  // What comes back has been through the settings object's checks: a copy
  // count past the driver's limit is brought within it, in the full record
  // and in the older public part alike.
  PutWord(source.data(), 86, 60000);
  std::vector<std::uint8_t> full(kRecordSize, 0);
  // The full target needs its header filled in too, here with the source's own sizes, 220 and 988.
  PutWord(full.data(), 66, Word(source.data(), 66));
  PutWord(full.data(), 68, Word(source.data(), 68));
  PutWord(full.data(), 70, Word(source.data(), 70));
  std::int32_t full_size = static_cast<std::int32_t>(kRecordSize);
  ASSERT_EQ(harness_.ConvertDevMode(source.data(), full.data(), &full_size, CDM_CONVERT), 1);
  EXPECT_EQ(full_size, static_cast<std::int32_t>(kRecordSize));
  EXPECT_GE(Word(full.data(), 86), 1);
  EXPECT_LE(Word(full.data(), 86), 9999);
  size = 188;
  ASSERT_EQ(harness_.ConvertDevMode(source.data(), target.data(), &size, CDM_CONVERT), 1);
  EXPECT_LE(Word(target.data(), 86), 9999);
  EXPECT_EQ(Word(target.data(), 68), 188);
  // A good count again, so that the call below is refused only for its size: 100 bytes cannot hold
  // the 188 that the target's header announces.
  PutWord(source.data(), 86, 4);
  // Too small a size for the output's own parts.
  size = 100;
  errno = 0;
  EXPECT_EQ(harness_.ConvertDevMode(source.data(), target.data(), &size, CDM_CONVERT), 0);
  EXPECT_EQ(EntryError(), sp::kErrorInvalidParameter);
}

TEST_F(EntryPointsTest, DocumentPropertiesWithoutTheSheet) {
  const auto sheets = harness_.exports().document_sheets;
  DocumentPropertyHeader header;
  header.printer = harness_.printer();
  header.mode = 0;
  // Without sheet information and with mode 0 the call only asks for the size, which it both
  // returns and writes into the header. A missing header gives -1.
  EXPECT_EQ(sheets(nullptr, reinterpret_cast<zel::ui::LPARAM>(&header)), 1208);
  EXPECT_EQ(header.output_size, 1208u);
  EXPECT_EQ(sheets(nullptr, 0), -1);
  // Merge and copy into the caller's record.
  std::vector<std::uint8_t> input;
  ASSERT_EQ(harness_.CreateDc(nullptr, &input), 1);
  PutWord(input.data(), 86, 5);
  std::vector<std::uint8_t> output(kRecordSize, 0);
  EXPECT_EQ(harness_.DocumentProperties(output.data(), input.data(), DM_COPY), 1);
  EXPECT_EQ(Word(output.data(), 86), 5);
  EXPECT_EQ(Word(output.data(), 68), 220);
  // Either a missing output or a mode without DM_COPY turns the call into a question for the size.
  // Only with both present is the record copied and 1 returned.
  EXPECT_EQ(harness_.DocumentProperties(nullptr, input.data(), DM_COPY), 1208);
  EXPECT_EQ(harness_.DocumentProperties(output.data(), input.data(), 0), 1208);
  // No sheet library on this machine: the prompting forms fail.
  EXPECT_EQ(harness_.DocumentProperties(output.data(), input.data(), DM_COPY | DM_PROMPT), -1);
  // The same call without an output is a size question and answers 1208. With one it would have to
  // show the sheet and ends with 0.
  EXPECT_EQ(harness_.exports().advanced_properties(nullptr, harness_.printer(), u"Queue", nullptr, input.data()),
            1208);
  EXPECT_EQ(harness_.exports().advanced_properties(nullptr, harness_.printer(), u"Queue", output.data(), input.data()),
            0);
  EXPECT_EQ(harness_.exports().printer_properties(nullptr, harness_.printer()), 0);
  std::uint32_t type = 0;
  std::vector<std::uint8_t> permission;
  // The properties call above returned 0, yet this value is on the printer: 4 bytes, lowest first,
  // holding 1.
  EXPECT_EQ(sp::GetPrinterData(harness_.printer(), u"NVPermission", &type, &permission), 0u);
  EXPECT_EQ(permission, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  // Sheet requests without the sheet library's callback are refused.
  PROPSHEETUI_INFO info;
  // The header is a good one, so the missing callback is what gets both requests refused.
  info.lParamInit = reinterpret_cast<zel::ui::LPARAM>(&header);
  EXPECT_EQ(sheets(&info, 0), -1);
  EXPECT_EQ(harness_.exports().device_sheets(&info, 0), -1);
}

// The model data the driver ships with, as an application meets it.
class ShippedModelEntryPoints : public EntryPointsTest {
 protected:
  std::string Model() const override { return zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model"); }
};

TEST_F(ShippedModelEntryPoints, AnApplicationsCopiesPaperOrientationCollationAndMediaAreKept) {
  std::vector<std::uint8_t> input;
  ASSERT_EQ(harness_.CreateDc(nullptr, &input), 1);
  const std::uint32_t fields = 0x1 | 0x2 | 0x100 | 0x8000 | 0x2000000;  // orientation, paper, copies, collate, media
  // All four bytes are copied, because the media bit 0x2000000 lies above the 16 bits PutWord
  // would write. Values whose bit is not set here do not count as brought by the application.
  std::memcpy(input.data() + 72, &fields, 4);
  PutWord(input.data(), 76, 2);    // landscape
  PutWord(input.data(), 78, 700);  // 5x7
  PutWord(input.data(), 86, 3);    // three copies
  PutWord(input.data(), 100, 1);   // collated
  const std::uint32_t media = 260;  // Luster
  std::memcpy(input.data() + 196, &media, 4);
  std::vector<std::uint8_t> output(kRecordSize, 0);
  ASSERT_EQ(harness_.DocumentProperties(output.data(), input.data(), DM_COPY), 1);
  EXPECT_EQ(Word(output.data(), 76), 2);
  EXPECT_EQ(Word(output.data(), 78), 700);
  EXPECT_EQ(Word(output.data(), 86), 3);
  EXPECT_EQ(Word(output.data(), 100), 1);
  std::uint32_t merged_media = 0;
  std::memcpy(&merged_media, output.data() + 196, 4);
  EXPECT_EQ(merged_media, 260u);
  // 5x7 in 0.1 mm, computed by hand: 127 x 178 mm.
  EXPECT_EQ(Word(output.data(), 82), 1270);
  // 7 inches are 177.8 mm, hence 1778. Width at 82 and length at 80 are those of the upright sheet
  // although the record asks for landscape.
  EXPECT_EQ(Word(output.data(), 80), 1778);
  const PrinterHandle p = harness_.printer();
  EXPECT_EQ(harness_.exports().capabilities(p, u"Queue", DC_COLLATE, nullptr, nullptr), 1u);
  EXPECT_EQ(harness_.exports().capabilities(p, u"Queue", DC_DUPLEX, nullptr, nullptr), 0u);
  const auto sizes = harness_.QueryCapability(DC_PAPERSIZE);
  ASSERT_GE(sizes.count, 6u);
  for (std::uint32_t i = 0; i < sizes.count; ++i) {
    std::int32_t pair[2] = {};
    // Each size is a pair of 32-bit numbers, 8 bytes, in the same order as the 2-byte paper
    // numbers read next.
    std::memcpy(pair, sizes.list.data() + 8 * i, 8);
    const std::uint16_t id = Word(harness_.QueryCapability(DC_PAPERS).list.data(), 2 * i);
    if (id == 256) continue;  // the user size takes the record's own
    EXPECT_GT(pair[0], 0) << "paper " << id;
    EXPECT_GT(pair[1], 0) << "paper " << id;
  }
}

// The smallest and largest papers of the current print mode, in 0.1 mm
// computed by hand: 4x6 is 101.6 x 152.4 mm; the widest is Letter (215.9
// mm), the longest A4 (297.0 mm).
TEST_F(ShippedModelEntryPoints, ExtentsAreThoseOfThePrintModesPapers) {
  const PrinterHandle p = harness_.printer();
  const auto caps = harness_.exports().capabilities;
  // The answer packs the width into the low and the length into the high 16 bits.
  EXPECT_EQ(caps(p, u"Queue", DC_MINEXTENT, nullptr, nullptr), 1016u | (1524u << 16));
  // Width and length are found separately, so the pair need not be one real paper: 215.9 mm is
  // Letter's width and 297.0 mm A4's length.
  EXPECT_EQ(caps(p, u"Queue", DC_MAXEXTENT, nullptr, nullptr), 2159u | (2970u << 16));
}

// A mode whose papers include a 5 m banner: the length is cut to 32767; a
// paper of another source is not the mode's.
class BannerModelEntryPoints : public EntryPointsTest {
 protected:
  std::string Model() const override {
    std::string model = kEntryModel;
    const std::string mode = "mode: 0:s16=1 12:u32=5 48:u16=3\n";
    // The line must match the entry model's text exactly. If it were not found, find would give
    // npos and replace would throw. The new mode has 0x3 at 16, which papers 9, 256 and 400 share,
    // while paper 401 has 0xC.
    model.replace(model.find(mode), mode.size(),
                  "paper: 0:s16=400 2:s16=10 8:u32=1440 12:u32=70866 16:u32=0x3\n"
                  "paper: 0:s16=401 2:s16=10 8:u32=360 12:u32=360 16:u32=0xC\n"
                  "mode: 0:s16=1 12:u32=5 16:u32=0x3 48:u16=3\n");
    return model;
  }
};

TEST_F(BannerModelEntryPoints, ALongPapersExtentIsCutTo32767) {
  const PrinterHandle p = harness_.printer();
  const auto caps = harness_.exports().capabilities;
  // The model's sizes are in 1/360 inch: 70866 is 5000 mm, or 50000 tenths, and is cut to 32767,
  // the largest signed 16-bit number. The width 2100 is A4's, 2976 units.
  EXPECT_EQ(caps(p, u"Queue", DC_MAXEXTENT, nullptr, nullptr), 2100u | (32767u << 16));
  // 1016 is the banner's width, 1440 units or 4 inches, and 2970 A4's length. Paper 401 would have
  // brought both down to 254, and paper 256, which has no size, must not bring them to 0.
  EXPECT_EQ(caps(p, u"Queue", DC_MINEXTENT, nullptr, nullptr), 1016u | (2970u << 16));
}

TEST_F(EntryPointsTest, EventsAndUpgrade) {
  const auto& e = harness_.exports();
  // Printer events are answered with 1 whether known or not, while the driver events below give 0
  // for a wrong level and for event 5.
  EXPECT_EQ(e.printer_event(u"Queue", 1, 0, nullptr), 1);
  EXPECT_EQ(e.printer_event(u"Queue", 77, 0, nullptr), 1);
  EXPECT_EQ(e.driver_event(1, 2, nullptr, nullptr), 0) << "level 2";
  EXPECT_EQ(e.driver_event(5, 3, nullptr, nullptr), 0);
  // The entry point receives only an address, so the order of these two pointers is part of the
  // call's layout.
  struct {
    const char16_t* printer;
    const char16_t* old_directory;
  } upgrade{u"Queue", u""};
  errno = 0;
  EXPECT_EQ(e.upgrade_printer(2, &upgrade), 0);
  EXPECT_EQ(EntryError(), sp::kErrorInvalidParameter);
  // The printer's record is rewritten as a full record of this driver.
  sp::PrinterInfo info;
  ASSERT_TRUE(sp::GetPrinter(harness_.printer(), 2, &info));
  // A bare public record without a private part, with copies as its only marked field. After the
  // upgrade it must have grown to 1208 bytes and still hold the 6 copies.
  std::vector<std::uint8_t> old(220, 0);
  PutWord(old.data(), 68, 220);
  PutWord(old.data(), 72, 0x100);  // dmFields: copies
  PutWord(old.data(), 86, 6);
  info.devmode = old;
  ASSERT_TRUE(sp::SetPrinter(harness_.printer(), 2, info));
  EXPECT_EQ(e.upgrade_printer(1, &upgrade), 1);
  // Read again from the spooler, as the upgrade changes the printer's stored record and not the
  // copy held in info.
  ASSERT_TRUE(sp::GetPrinter(harness_.printer(), 2, &info));
  ASSERT_EQ(info.devmode.size(), kRecordSize);
  EXPECT_EQ(Word(info.devmode.data(), 86), 6);
  EXPECT_EQ(Word(info.devmode.data(), 70), 988);
  upgrade.printer = u"Nobody";
  EXPECT_EQ(e.upgrade_printer(1, &upgrade), 0);
}

}  // namespace

namespace {

TEST_F(EntryPointsTest, JobStartRunsTheStatusMonitorAsModeAndFlagsSay) {
  std::vector<std::uint8_t> record;
  ASSERT_EQ(harness_.CreateDc(nullptr, &record), 1);
  // The library asks for the monitor (4) whatever the job says.
  MonitorInfo("Result=4\nMode=2\nMonitor=NSMMonitor64\n");
  zel::spoolharness::JobRun run;
  ASSERT_TRUE(harness_.PrintJob(u"First", record, "", &run));
  auto log = Recorded(1);
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[1], "arg 0 " + DriverFolder() + "NSMMonitor64");
  // The job is described in a file whose three entries are separated by line ends, written here as
  // the recorder's escaped text. The last entry is "0" for this job and "1" for the next, which
  // asks for the monitor itself.
  EXPECT_EQ(log[4], "file /P \"Queue\"\\r\\n/J \"" + std::to_string(run.job_id) + "\"\\r\\n/NVM \"0\"");
  // Answer 2: only for a job that wants the monitor (option word 2, 0x40).
  MonitorInfo("Result=2\nMode=2\nMonitor=NSMMonitor64\n");
  const std::uint32_t wants = 0x40;
  // Replaces the whole option word at 884, so 0x40 is the only bit left in it.
  std::memcpy(record.data() + 884, &wants, 4);
  ASSERT_TRUE(harness_.PrintJob(u"Second", record, "", &run));
  log = Recorded(2);
  // The log goes on from the first job. That run left six lines, 0 to 5, so the second run's file
  // line, fifth in its own block, is at 6 + 4 = 10.
  ASSERT_GE(log.size(), 11u);
  EXPECT_EQ(log[10], "file /P \"Queue\"\\r\\n/J \"" + std::to_string(run.job_id) + "\"\\r\\n/NVM \"1\"");
}

}  // namespace
