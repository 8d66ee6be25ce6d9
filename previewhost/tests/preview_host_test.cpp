// The preview host against a job's producer made by the test: the named
// objects of one job, the host program with our preview window module and a
// job controller that counts its calls, and the host's functions the window
// calls.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "driver/support/preview_module_abi.h"
#include "driver/support/registry_module.h"
#include "platform/named_objects.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "previewhost/host_callbacks.h"
#include "previewhost/path_block.h"
#include "previewhost/preview_app.h"
#include "previewhost/preview_memory.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;
namespace pv = zel::drv;
using namespace std::chrono_literals;
using zel::test::Child;

namespace {

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = 20s) {
  return zel::test::WaitFor(cond, limit, 10ms);
}

// The memcpy lets the offset be unaligned and stores the value in the machine's own byte order.
// Nothing checks the range, so the caller must keep at + 4 inside the block.
void Put32(std::uint8_t* b, std::size_t at, std::uint32_t v) { std::memcpy(b + at, &v, 4); }
std::int32_t Get32(const std::uint8_t* b, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, b + at, 4);
  return v;
}

// The job's producer: the control block and the blocks it publishes.
class Producer {
 public:
  // The base name is the control block's own name, and the other objects add a suffix to it:
  // "_PRSM" for the mutex, "_DD" and "_PD" with a number for documents and pages. A host given the
  // same base can therefore find them without any other data.
  explicit Producer(std::string base) : base_(std::move(base)) {
    control_ = zel::SharedMemory::Create(base_, pv::kControlBlockSize);
    request_lock_ = zel::NamedMutex::Create(base_ + "_PRSM");
  }
  std::uint8_t* Words() { return static_cast<std::uint8_t*>(control_->Data()); }
  // Documents are numbered from 1 in their block names. The grouping is signed, and the cast keeps
  // its bits: -3 is stored as 0xFFFFFFFD and reads back as -3.
  void AddDocument(std::int32_t grouping, std::uint32_t flags = 0) {
    const std::uint32_t n = ++documents_;
    auto block = zel::SharedMemory::Create(base_ + "_DD" + std::to_string(n), pv::kDocumentBlockSize);
    auto* b = static_cast<std::uint8_t*>(block->Data());
    Put32(b, 0, pv::kDocumentBlockSize);
    Put32(b, pv::kDocumentBlockGrouping, static_cast<std::uint32_t>(grouping));
    Put32(b, pv::kDocumentBlockFlags, flags);
    // The vector takes the block over, because the local pointer would destroy it at the end of
    // this call, before a host could open it.
    blocks_.push_back(std::move(block));
    // The count goes out last. A reader that goes by the count then finds the block of each number
    // up to it already created and filled.
    Put32(Words(), pv::kControlDocuments, n);
  }
  // A page has no document number of its own. The new_document word marks where the next document
  // begins, so pages must be added in job order and the first page of each document must pass
  // true.
  void AddPage(bool new_document, const std::string& path) {
    const std::uint32_t n = ++pages_;
    auto block = zel::SharedMemory::Create(base_ + "_PD" + std::to_string(n), pv::kPageBlockMax);
    auto* b = static_cast<std::uint8_t*>(block->Data());
    const std::u16string text = zel::ToUtf16(path);
    // The size word covers the fixed part and the UTF-16 path with its terminator: "/p1" has 3
    // units, so it gives kPageBlockPath + 8. The copy below leaves the terminator out and relies
    // on the new block holding zero there.
    Put32(b, 0, static_cast<std::uint32_t>(pv::kPageBlockPath + 2 * (text.size() + 1)));
    Put32(b, pv::kPageBlockNewDocument, new_document ? 1 : 0);
    std::memcpy(b + pv::kPageBlockPath, text.data(), 2 * text.size());
    blocks_.push_back(std::move(block));
    Put32(Words(), pv::kControlPages, n);
  }
  void Complete() { Put32(Words(), pv::kControlComplete, 1); }
  // The status is written under the "_PRSM" mutex, unlike the counts and the completion word. A
  // test that waits for an answer must call this after the request has appeared, since making a
  // request sets the status back to -1.
  void SetStatus(std::int32_t status) {
    request_lock_->Lock();
    Put32(Words(), pv::kControlStatus, static_cast<std::uint32_t>(status));
    request_lock_->Unlock();
  }
  std::int32_t Request() { return Get32(Words(), pv::kControlRequest); }
  std::int32_t Status() { return Get32(Words(), pv::kControlStatus); }

 private:
  std::string base_;
  std::unique_ptr<zel::SharedMemory> control_;
  std::unique_ptr<zel::NamedMutex> request_lock_;
  // Keeps the document and page blocks alive until the producer itself goes.
  std::vector<std::unique_ptr<zel::SharedMemory>> blocks_;
  std::uint32_t documents_ = 0, pages_ = 0;
};

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> out;
  std::istringstream in(zel::test::ReadFile(file));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// rfind with position 0 can match at the start of the line alone, which makes it a starts-with
// test. "page 1" would count "page 10" as well, so the exact counts below depend on jobs of fewer
// than ten pages.
std::size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// A driver folder with its data file and the modules it names.
class DriverFolder {
 public:
  // The links carry the names that the data file gives, while their targets are the built modules.
  // create_symlink throws when the name exists, so each DriverFolder needs a fresh root.
  explicit DriverFolder(const fs::path& root) : folder_(root / "Driver") {
    fs::create_directories(folder_);
    const fs::path lib = zel::test::LibDir();
    fs::create_symlink(lib / "libRegistryAccess64.so", folder_ / "NVAUDF64.so");
    fs::create_symlink(lib / "libPreviewUiModule64.so", folder_ / "NVPRVUI64.so");
    fs::create_symlink(lib / "libLanguageModule64.so", folder_ / "NVLMW64.so");
    fs::create_symlink(lib / "libpreview_jcp_double.so", folder_ / "libjcp_double.so");
  }
  fs::path DataFile() const { return folder_ / "QM8200.ini"; }
  // The extra text lands before [VersionInformation], so its keys belong to the driver information
  // section. It must end its own lines with \r\n, or the next section header would join its last
  // line.
  void Write(const std::string& extra = "") const {
    zel::test::WriteFile(DataFile(),
                         "[User Mode Printer Driver Information]\r\n"
                         "NVAUDF0164=NVAUDF64.so\r\nPreviewUII=NVPRVUI64.so\r\nPrePrnJobConI=libjcp_double.so\r\n"
                         "UIModuleI64=libStudioDriverUi64.so\r\nUIRESModuleI64=Text1041.res\r\n"
                         "UIRES2ModuleI64=Text1033.res\r\nHelpFile=Help1041.chm\r\nHelpFileS=Help1033.chm\r\n"
                         "StampResourceModule64=Stamp.res\r\nWatFileI=QM8200.QM8200U.wat\r\n" +
                             extra + "[VersionInformation]\r\nDriverName=QM-8200\r\n");
  }

 private:
  fs::path folder_;
};

// The locale is stored as eight hexadecimal digits, so 1041 becomes "00000411". A failed ASSERT
// returns from this helper but not from the test that called it.
void SetUserLocale(std::uint32_t locale) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", locale);
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, u"Control Panel\\International"), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::CurrentUser, u"Control Panel\\International", u"Locale",
                             zel::RegValue::String(zel::ToUtf16(text))),
            zel::RegResult::Ok);
}

TEST(PreviewPaths, TheDriversLanguageAgainstTheUsersChoosesTextsAndHelp) {
  struct Case {
    std::uint32_t driver, user;
    const char16_t* texts;
    const char16_t* help;
  };
  // Equal languages take UIRESModuleI64 and HelpFile from the data file, and different ones take
  // UIRES2ModuleI64 and HelpFileS. In the last case 0x0411 is 1041, whose low ten bits are the
  // primary language 0x11, so it matches the driver's bare 0x0011.
  const Case cases[] = {{1041, 1041, u"Text1041.res", u"Help1041.chm"},
                        {1041, 1033, u"Text1033.res", u"Help1033.chm"},
                        // A driver without a sublanguage matches every one of its language.
                        {0x0011, 0x0411, u"Text1041.res", u"Help1041.chm"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.driver) + " " + std::to_string(c.user));
    zel::test::TempRoot root;
    DriverFolder driver(root.path());
    // Both values are a decimal number with a file ending: the last case writes "LangIDI=17.dll".
    // The number in front is what decides the expected paths.
    driver.Write("LangIDI=" + std::to_string(c.driver) + ".dll\r\nStampSpec=1.txt\r\n");
    SetUserLocale(c.user);
    previewhost::PreviewCommandLine line;
    line.data_file = zel::ToUtf16(driver.DataFile().string());
    CAUDFWrapper registry;
    previewhost::PreviewPathBlock paths;
    ASSERT_TRUE(previewhost::FillPathBlock(line, &registry, &paths));
    const std::u16string folder = zel::ToUtf16((root.path() / "Driver").string()) + u"/";
    EXPECT_EQ(paths.Get(previewhost::kUiResource), folder + c.texts);
    EXPECT_EQ(paths.Get(previewhost::kHelpFile), folder + c.help);
    EXPECT_EQ(paths.Get(previewhost::kPreviewUi), folder + u"NVPRVUI64.so");
    EXPECT_EQ(paths.Get(previewhost::kJobController), folder + u"libjcp_double.so");
    // Stamp specification 1: no stamp module.
    EXPECT_EQ(paths.Get(previewhost::kStampResource), u"");
  }
}

TEST(PreviewPaths, StampSpecificationTwoTakesTheStampModuleAndNoRegistryModuleEndsTheHost) {
  zel::test::TempRoot root;
  DriverFolder driver(root.path());
  driver.Write("StampSpec=2.txt\r\n");
  previewhost::PreviewCommandLine line;
  line.data_file = zel::ToUtf16(driver.DataFile().string());
  previewhost::PreviewPathBlock paths;
  {
    // The inner scope ends this wrapper before the data file is changed, so the failing call
    // further down starts with a wrapper that has never been filled.
    CAUDFWrapper registry;
    ASSERT_TRUE(previewhost::FillPathBlock(line, &registry, &paths));
    EXPECT_EQ(paths.Get(previewhost::kStampResource),
              zel::ToUtf16((root.path() / "Driver" / "Stamp.res").string()));
  }
  // A registry module the data file names but that is not there.
  std::string text = zel::test::ReadFile(driver.DataFile());
  // 22 is the length of the whole "NVAUDF0164=NVAUDF64.so" entry, and the replacement is equally
  // long, so the line ending and the following keys stay as they were.
  text.replace(text.find("NVAUDF0164=NVAUDF64.so"), 22, "NVAUDF0164=NVAUDF99.so");
  zel::test::WriteFile(driver.DataFile(), text);
  CAUDFWrapper missing;
  EXPECT_FALSE(previewhost::FillPathBlock(line, &missing, &paths));
}

// The host's functions over a producer's blocks, in this process.
TEST(PreviewPages, OutputPagesMapToTheDocumentsOfTheirPageBlocks) {
  zel::test::TempRoot root;
  Producer producer("NORVOPPEXESMNAME3");
  // A positive grouping puts that many page files on one output page, and a negative one makes
  // that many output pages from each page file.
  producer.AddDocument(2);
  producer.AddDocument(-3);
  producer.AddPage(true, "/p1");
  producer.AddPage(false, "/p2");
  producer.AddPage(false, "/p3");
  producer.AddPage(true, "/p4");
  producer.AddPage(false, "/p5");
  previewhost::CNVPreviewMemory memory("NORVOPPEXESMNAME3");
  ASSERT_TRUE(memory.Open());
  // Output pages count from 1 and documents from 0. The first document's three page files at 2 per
  // page fill output pages 1 and 2, the second of them only half. The next document therefore
  // starts at output page 3, and its first page file alone gives pages 3 to 5.
  const std::map<std::uint32_t, std::int32_t> expected = {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}};
  for (const auto& [page, document] : expected) EXPECT_EQ(previewhost::PageToDocument(&memory, page), document) << page;
}

TEST(PreviewPages, GroupingValuesOfZeroOrAboveSixteenMapNothing) {
  // 17 and -17 lie just past the limit on either side. The page block itself is valid, so the -1
  // comes from the grouping value.
  for (std::int32_t g : {0, 17, -17, 1 << 30}) {
    zel::test::TempRoot root;
    Producer producer("NORVOPPEXESMNAME4");
    producer.AddDocument(g);
    producer.AddPage(true, "/p1");
    previewhost::CNVPreviewMemory memory("NORVOPPEXESMNAME4");
    ASSERT_TRUE(memory.Open());
    EXPECT_EQ(previewhost::PageToDocument(&memory, 1), -1) << g;
  }
}

TEST(PreviewPages, JoinedPagesAlongTheHeightLoseTheMarginsBetweenThem) {
  // 1200 x 1800 with margins left 10, top 20, right 30, bottom 40; layout 0.
  auto page_data = [] {
    // The six values sit at byte offsets 0 to 20 in the order width, height, left, top, right,
    // bottom. The rest of the 176 bytes, the layout among them, stays zero.
    std::vector<std::uint8_t> l(176, 0);
    const std::int32_t f[6] = {1200, 1800, 10, 20, 30, 40};
    std::memcpy(l.data(), f, sizeof f);
    return l;
  };
  struct Case {
    std::uint32_t page;
    bool last;
    std::int32_t height, top, bottom_edge;
  };
  // Page 1 keeps its top, page 2 loses both, page 3 (the job complete) keeps its bottom.
  const Case cases[] = {{1, false, 1760, 20, 1760}, {2, false, 1740, 0, 1740}, {3, true, 1780, 0, 1740}};
  // Page 1 drops its bottom margin: 1800 - 40 = 1760, and with no margin left the bottom edge is
  // 1760 too. Page 2 drops both: 1800 - 20 - 40 = 1740. Page 3 drops its top: 1800 - 20 = 1780,
  // and its kept margin puts the bottom edge at 1780 - 40 = 1740.
  for (const Case& c : cases) {
    auto l = page_data();
    // The margins must be joined before they become edges, because the bottom edge is counted from
    // the shortened height. In the other order page 3 would get 1800 - 40 = 1760 instead of 1740.
    previewhost::JoinPageMargins(l.data(), c.page, c.last);
    previewhost::MarginsToEdges(l.data());
    EXPECT_EQ(Get32(l.data(), 4), c.height) << c.page;
    EXPECT_EQ(Get32(l.data(), 12), c.top) << c.page;
    // Offset 20 held the bottom margin before the conversion and holds the edge's position after
    // it.
    EXPECT_EQ(Get32(l.data(), 20), c.bottom_edge) << c.page;
    EXPECT_EQ(Get32(l.data(), 0), 1200) << "the width stays";
  }
}

TEST(PreviewPages, WatermarkPositionCodesOfTheWindowMapToTheJobControllers) {
  // Codes 0 to 9 each have a position of their own. 12 and -1 lie outside that range and give 1,
  // the same as code 1.
  const std::map<std::int16_t, std::uint16_t> positions = {{0, 0}, {1, 1}, {2, 5}, {3, 2}, {4, 6}, {5, 7},
                                                           {6, 3}, {7, 8}, {8, 4}, {9, 9}, {12, 1}, {-1, 1}};
  for (const auto& [code, position] : positions) {
    std::vector<std::uint8_t> w(pv::kWatermarkRecord, 0), out(previewhost::kJcpWatermarkSize, 0);
    // The code is a signed 16-bit value at byte 122, which is why -1 can be among the cases.
    std::memcpy(w.data() + 122, &code, 2);
    // The three bytes come out as the number 0x123456. On a little-endian machine that is 56 34 12
    // 00 in the output, so their order is reversed and the fourth byte must be zero.
    w[436] = 0x12, w[437] = 0x34, w[438] = 0x56;
    previewhost::BuildJcpWatermark(w.data(), out.data());
    std::uint16_t got = 0;
    std::memcpy(&got, out.data() + 538, 2);
    EXPECT_EQ(got, position) << code;
    EXPECT_EQ(static_cast<std::uint32_t>(Get32(out.data(), 530)), 0x123456u);
  }
}

TEST(PreviewRequest, TheAnswerGoesIntoTheRequestWordWithTheStatusCleared) {
  zel::test::TempRoot root;
  Producer producer("NORVOPPEXESMNAME6");
  // Starting from 1 makes the change to -1 visible; a new block's status of 0 would not show that
  // an old answer is cleared.
  producer.SetStatus(1);
  previewhost::CNVPreviewMemory memory("NORVOPPEXESMNAME6");
  ASSERT_TRUE(memory.Open());
  EXPECT_EQ(memory.SetRequest(2), 0);
  EXPECT_EQ(producer.Request(), 2);
  EXPECT_EQ(producer.Status(), -1);
  EXPECT_EQ(memory.GetStatus(), -1);
  // Without a host the window's cancel with arguments is refused.
  EXPECT_EQ(previewhost::HostCallbacks()->cancel_and_release(nullptr, 1, 0, 0, 0), 0);
}

// The host program over a producer: the window module logs every message.
class PreviewHostRun : public ::testing::Test {
 protected:
  // The folder must be there before the host starts, since the window's log and the fixture file
  // with its answer are both kept in it.
  void SetUp() override {
    driver_.Write();
    fs::create_directories(root_.path() / "PreviewUi");
  }
  // The host takes one argument of six fields joined by commas, for example
  // "NORVOPPEXESMNAME50,<data file>,QM-8200,2,1,1033", so no field may hold a comma itself. In
  // these tests flags 2 asks for the window and 0 does not.
  std::unique_ptr<Child> Start(const std::string& base, const std::string& printer, int flags) {
    const std::string fields =
        base + "," + driver_.DataFile().string() + "," + printer + "," + std::to_string(flags) + ",1,1033";
    return std::make_unique<Child>(std::vector<std::string>{(zel::test::BinDir() / "PreviewHost64").string(), fields});
  }
  // Called before Start, so that the answer is in place whenever the host's window module reads
  // it.
  void Answer(const std::string& answer) {
    zel::test::WriteFile(root_.path() / "PreviewUi" / "fixture.ini", "[Preview]\r\nAnswer=" + answer + "\r\n");
  }
  // Sets the group size of the job controller double, which has to agree with the grouping the
  // producer gives its documents.
  void Group(int group) { zel::test::WriteFile(root_.path() / "jcp-double.ini", "[Double]\r\nGroup=" + std::to_string(group) + "\r\n"); }
  std::vector<std::string> Ui() { return Lines(root_.path() / "PreviewUi" / "log.txt"); }
  std::vector<std::string> Jcp() { return Lines(root_.path() / "jcp-double.log"); }

  // Must stay declared before driver_, whose initializer uses its path: members are built in the
  // order of declaration, and the root then also outlives the driver folder.
  zel::test::TempRoot root_;
  DriverFolder driver_{root_.path()};
};

TEST_F(PreviewHostRun, WithoutTheShowFlagTheHostOpensTheControlBlockAndEndsWithoutARequest) {
  auto host = Start("NORVOPPEXESMNAME42", "QM-8200", 0);
  // It waits for the control block while its job... has no printer: it ends.
  EXPECT_EQ(host->Wait(10s).value_or(-1), 0);
  Producer producer("NORVOPPEXESMNAME43");
  auto second = Start("NORVOPPEXESMNAME43", "QM-8200", 0);
  EXPECT_EQ(second->Wait(10s).value_or(-1), 0);
  EXPECT_EQ(producer.Request(), 0);
  // A request would have set the status to -1, so the untouched 0 confirms that none was made.
  EXPECT_EQ(producer.Status(), 0);
  EXPECT_FALSE(zel::NamedObjectExists("NORVOPPEXESMNAME43_PRAM")) << "released at the end";
  EXPECT_TRUE(Ui().empty()) << "no window";
}

TEST_F(PreviewHostRun, EachAnalysedPageOfANegativeGroupingAnnouncesItsPagesAndTheAnswerReachesTheProducer) {
  Answer("print");
  Producer producer("NORVOPPEXESMNAME50");
  // Two page files at -2 give 2 x 2 = 4 output pages, the count expected from the window's log
  // below.
  producer.AddDocument(-2);
  producer.AddPage(true, "/spool/p1.spl");
  producer.AddPage(false, "/spool/p2.spl");
  producer.Complete();
  auto host = Start("NORVOPPEXESMNAME50", "QM-8200", 2);
  // The status may be set only once the request is seen: the request resets it to -1, so a status
  // written earlier would be lost and the host would go on waiting.
  ASSERT_TRUE(WaitFor([&] { return producer.Request() == 1; })) << ::testing::PrintToString(Ui());
  EXPECT_EQ(producer.Status(), -1);
  producer.SetStatus(3);
  // The logs are read after the host has ended, so no line can still be on its way. value_or(-1)
  // turns a missing exit code into a failure.
  ASSERT_EQ(host->Wait(20s).value_or(-1), 0);
  const auto ui = Ui();
  const std::vector<std::string> pages(ui.begin(), ui.end());
  EXPECT_EQ(CountPrefix(ui, "page "), 4u) << ::testing::PrintToString(ui);
  // Together with the total of four, one line for each number rules out both repeated and skipped
  // pages.
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(CountPrefix(ui, "page " + std::to_string(n)), 1u) << n;
  EXPECT_EQ(CountPrefix(ui, "final"), 1u);
  EXPECT_EQ(CountPrefix(ui, "watermark 1 untouched"), 1u) << "index 0xFFFF leaves the buffer";
  EXPECT_EQ(CountPrefix(ui, "close"), 1u);
  EXPECT_EQ(CountPrefix(ui, "end"), 1u);
  EXPECT_EQ(CountPrefix(ui, "init flag=1"), 1u);
  const auto jcp = Jcp();
  EXPECT_EQ(CountPrefix(jcp, "init "), 1u);
  EXPECT_EQ(CountPrefix(jcp, "analyze 1 /spool/p1.spl"), 1u);
  EXPECT_EQ(CountPrefix(jcp, "analyze 1 /spool/p2.spl"), 1u);
  EXPECT_EQ(CountPrefix(jcp, "free 1"), 1u) << ::testing::PrintToString(jcp);
  EXPECT_FALSE(zel::NamedObjectExists("NORVOPPEXESMNAME50_PRAM"));
}

TEST_F(PreviewHostRun, ADocumentChangeInsideAGroupCompletesItWithNullAnalysesBeforeTheNewDocument) {
  Answer("decline");
  Group(4);
  Producer producer("NORVOPPEXESMNAME51");
  producer.AddDocument(4);
  producer.AddDocument(4);
  producer.AddPage(true, "/a1");
  producer.AddPage(false, "/a2");
  producer.AddPage(true, "/b1");
  // The first document leaves its group at 2 of 4 page files, so 4 - 2 = 2 null analyses, logged
  // as "-", must fill it. These pages bring the second document to exactly 4, and it needs none.
  for (int n = 2; n <= 4; ++n) producer.AddPage(false, "/b" + std::to_string(n));
  producer.Complete();
  auto host = Start("NORVOPPEXESMNAME51", "QM-8200", 2);
  ASSERT_TRUE(WaitFor([&] { return producer.Request() == 2; })) << ::testing::PrintToString(Ui());
  producer.SetStatus(2);
  ASSERT_EQ(host->Wait(20s).value_or(-1), 0);
  const auto jcp = Jcp();
  // Two null analyses on the first document, then the second one begins.
  const std::vector<std::string> expected = {"init 1", "analyze 1 /a1", "analyze 1 /a2", "analyze 1 -", "analyze 1 -",
                                             "init 2", "analyze 2 /b1", "analyze 2 /b2", "analyze 2 /b3", "analyze 2 /b4"};
  // Only the init and analyze lines are compared as a sequence, which leaves the double's other
  // calls out of the order being checked.
  std::vector<std::string> got;
  for (const auto& l : jcp)
    if (l.rfind("init", 0) == 0 || l.rfind("analyze", 0) == 0) got.push_back(l);
  EXPECT_EQ(got, expected);
  const auto ui = Ui();
  EXPECT_EQ(CountPrefix(ui, "page 1"), 1u) << ::testing::PrintToString(ui);
  EXPECT_EQ(CountPrefix(ui, "page 2"), 1u);
  // One output page for each document, the filled-up group included.
  EXPECT_EQ(CountPrefix(ui, "page "), 2u);
  EXPECT_EQ(CountPrefix(ui, "final"), 1u);
  EXPECT_EQ(CountPrefix(jcp, "free 1"), 1u);
  EXPECT_EQ(CountPrefix(jcp, "free 2"), 1u);
}

TEST_F(PreviewHostRun, CancelReleasesTheHandlesOnceAndRemovesTheJobsRegistryValue) {
  Answer("cancel");
  // The value has to exist before the host runs, or finding it gone would prove nothing.
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200"), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200", u"NORVOPPEXESMNAME52",
                             zel::RegValue::DWord(1)),
            zel::RegResult::Ok);
  Producer producer("NORVOPPEXESMNAME52");
  producer.AddDocument(1);
  producer.AddPage(true, "/c1");
  producer.Complete();
  auto host = Start("NORVOPPEXESMNAME52", "QM-8200", 2);
  ASSERT_TRUE(WaitFor([&] { return producer.Request() == 2; })) << ::testing::PrintToString(Ui());
  zel::RegValue value;
  // The removal is polled for on its own, as seeing the request does not show that the value is
  // already gone. It is checked before the status is set, so the removal belongs to the cancel and
  // not to the host's normal end.
  EXPECT_TRUE(WaitFor([&] {
    return zel::RegGetValue(zel::RegHive::LocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200", u"NORVOPPEXESMNAME52",
                            &value) == zel::RegResult::NoValue;
  }));
  producer.SetStatus(3);
  ASSERT_EQ(host->Wait(20s).value_or(-1), 0);
  const auto jcp = Jcp();
  // The cancel releases the handle and the host still runs to its end afterwards; a count of one
  // shows that the end does not free it again.
  EXPECT_EQ(CountPrefix(jcp, "free 1"), 1u) << ::testing::PrintToString(jcp);
  EXPECT_EQ(CountPrefix(Ui(), "cancel 1"), 1u) << ::testing::PrintToString(Ui());
}

TEST_F(PreviewHostRun, WithoutAWindowModuleTheRequestSaysNoPreview) {
  // This removes the link in the driver folder and leaves the built module it points to, which the
  // other tests need.
  fs::remove(root_.path() / "Driver" / "NVPRVUI64.so");
  Producer producer("NORVOPPEXESMNAME53");
  auto host = Start("NORVOPPEXESMNAME53", "QM-8200", 2);
  // The producer sets no status here: with no window the host ends by itself after its request,
  // without waiting for an answer.
  ASSERT_EQ(host->Wait(20s).value_or(-1), 0);
  EXPECT_EQ(producer.Request(), -1);
  EXPECT_EQ(producer.Status(), -1);
}

}  // namespace
