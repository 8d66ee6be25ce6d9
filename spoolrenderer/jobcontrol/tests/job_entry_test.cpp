// The job controller's entries: job start, pages into sheets, poster tiles,
// the job's end, with a recording output device.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/module_loader.h"
#include "platform/registry_api.h"
#include "spoolrenderer/jobcontrol/job_entry.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::jc {
namespace {

// A snapshot taken in StartPage, because the job's cells may be emptied or reused once the sheet
// is done.
struct Sheet {
  unsigned cell_count;
  unsigned tile;
  std::vector<unsigned> cells;  // cells holding a page
  // Kept only to compare addresses between sheets; the page may be gone by the time a test looks,
  // so it must not be dereferenced.
  const SpoolPage* first = nullptr;
  bool last_page = false;
  unsigned start_cell = 0;  // the cell of the page that completed the sheet
  auto operator<=>(const Sheet&) const = default;
};

struct Log {
  std::vector<Sheet> sheets;
  int start_answer = 1;
  int ends = 0, aborts = 0;
  int end_answer = 1, abort_answer = 1;  // what the device's end and abort answer
  // As BandPassesAndOriginMoves shows, 1 asks for another band, 2 ends the sheet normally and 0
  // fails it.
  std::vector<int> band_answers;  // next band answers in turn; then 2
  std::vector<std::uint32_t> band_sizes;
  std::vector<unsigned> moves;     // cell of each origin move
  std::vector<bool> end_pages;     // cancelled flag of each end page
  std::vector<int> outputs_made;   // index of every device asked for
  std::vector<int> modes;          // output mode of each started sheet
};
// The device is made by a plain function pointer that carries no test state, so the running
// fixture's log is reached through this global.
Log* g_log = nullptr;

class RecordingDevice : public OutputDevice {
 public:
  // Records the sheet before answering, so a sheet refused with start_answer 0 still shows up in
  // the log.
  int StartPage(JobConContext& job, std::uint32_t* unit, std::uint32_t* per_band) override {
    *unit = 1;
    *per_band = 64;
    Sheet s{0, job.pages[0] ? job.pages[0]->tile : 0u, {}};
    for (unsigned i = 0; i < 4; ++i)
      if (job.pages[i]) s.cells.push_back(i);
    s.cell_count = static_cast<unsigned>(s.cells.size());
    // Read now because the replay of the pages moves current_cell on; ArrivalCell depends on this
    // value.
    s.start_cell = job.current_cell;
    // Cell 0 can be empty on a partly filled sheet, so the mode is taken from the first page
    // present.
    for (const auto& page : job.pages)
      if (page) {
        g_log->modes.push_back(page->output_mode);
        break;
      }
    s.first = job.pages[0].get();
    s.last_page = job.pages[0] && job.pages[0]->last_page;
    g_log->sheets.push_back(s);
    return g_log->start_answer;
  }
  int NextBand(JobConContext&, std::int32_t band[4], std::uint32_t size) override {
    band[3] = static_cast<std::int32_t>(size);
    // Logged before the answer is chosen, so the size of a failing call is recorded as well.
    g_log->band_sizes.push_back(size);
    // With nothing queued the first call ends the sheet, so tests that don't care about bands need
    // no setup.
    if (g_log->band_answers.empty()) return 2;
    const int a = g_log->band_answers.front();
    g_log->band_answers.erase(g_log->band_answers.begin());
    return a;
  }
  int MoveOrigin(JobConContext& job, std::int32_t, std::int32_t) override {
    // The offsets are ignored; the order of the cells is what shows how often the sheet's pages
    // were replayed.
    g_log->moves.push_back(job.current_cell);
    return 1;
  }
  int EndPage(JobConContext&, bool cancelled) override {
    g_log->end_pages.push_back(cancelled);
    return 1;
  }
  int EndDoc(JobConContext&) override {
    ++g_log->ends;
    return g_log->end_answer;
  }
  int AbortDoc(JobConContext&) override {
    ++g_log->aborts;
    return g_log->abort_answer;
  }
};

// As the despool output: only the device of index 1 is made.
std::unique_ptr<OutputDevice> MakeRecorder(JobConContext&, int index) {
  // Logged before the refusal, so a test can see which output was asked for even when none is
  // made.
  g_log->outputs_made.push_back(index);
  if (index != 1) return nullptr;
  return std::make_unique<RecordingDevice>();
}

// Widens byte by byte, which is right for the ASCII paths and names used here only.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void PutString(std::vector<std::uint8_t>& r, std::size_t offset, const std::u16string& s) {
  // Copies the terminator too. There is no bounds check, so the record must have room at the
  // offset.
  std::memcpy(r.data() + offset, s.c_str(), 2 * (s.size() + 1));
}
template <typename T>
void Put(std::vector<std::uint8_t>& r, std::size_t offset, T v) {
  // The type decides how many bytes are written, so callers name it: a bare 1 would be an int and
  // spill into the field behind a 16-bit one. The copy also works at unaligned offsets.
  std::memcpy(r.data() + offset, &v, sizeof v);
}

// Builds a job record that starts successfully and prints one page per sheet on the recorder. Each
// test changes only the fields it is about, then starts the job, sends pages and ends it, reading
// the job's own bits before EndJob.
class JobEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto folder = root_.path() / "driver";
    std::filesystem::create_directories(folder);
    // StartJob needs this module: the ini file names it and the record carries the path of the ini
    // file. RegistryModuleIsNeeded takes these links away one at a time.
    std::filesystem::create_symlink(test::LibDir() / "libRegistryAccess64.so", folder / "NVAUDF64.so");
    ini_ = folder / "QM8200.ini";
    test::WriteFile(ini_, "[User Mode Printer Driver Information]\nNVAUDF0164=NVAUDF64.so\n");
    record_.assign(kJobCopyArea, 0);
    Put<std::uint32_t>(record_, jr::kPageWidth, 1000);
    Put<std::uint32_t>(record_, jr::kPageHeight, 1500);
    Put<std::uint32_t>(record_, jr::kSheetWidth, 2000);
    Put<std::uint32_t>(record_, jr::kSheetHeight, 3000);
    Put<std::int16_t>(record_, jr::kOrientation, 1);
    // The largest extension, so that fields placed behind the fixed part of the record reach the
    // job as well.
    Put<std::uint16_t>(record_, jr::kExtensionSize, kJobExtensionMax);
    PutString(record_, jr::kDriverIniPath, U16(ini_.string()));
    PutString(record_, jr::kDriverKeyName, u"QM-8200");
    Put<std::uint8_t>(record_, jr::kOutputFlags, 0x2);  // output mode 2
    // Together with the output flag above this gives mode 2, which maps to output 1, the one the
    // recorder factory makes. With other values the sheets would fail for want of a device.
    Put<std::int16_t>(record_, 1364, 1);
    g_log = &log_;
    // The factory is global, so TearDown has to take it back before another test runs with a log
    // that no longer exists.
    SetOutputFactory(&MakeRecorder);
  }
  void TearDown() override {
    SetOutputFactory(nullptr);
    g_log = nullptr;
  }
  // Without a settings record the job is not banded, so most tests see whole sheets.
  JobConContext* Start(const void* devmode = nullptr) {
    return StartJob(record_.data(), devmode, nullptr, &control_, 0);
  }
  void NupRecord(std::uint16_t kind, std::int16_t order) {
    // Layout flag 0x8 switches the cells on; the kind alone has no effect, as SheetSwaps shows. In
    // these tests kind 2 gives two cells and kind 3 gives four.
    Put<std::uint16_t>(record_, jr::kLayoutFlags, 0x8);
    Put<std::uint16_t>(record_, jr::kNupKind, kind);
    Put<std::int16_t>(record_, jr::kNupOrder, order);
  }
  // The cell the last page went to (replay moves the current cell on).
  unsigned ArrivalCell(const JobConContext* job, std::size_t sheets_before) const {
    // If the page completed a sheet, the cell comes from the log; otherwise the job still stands
    // on it. The caller must count the sheets before sending the page.
    return log_.sheets.size() > sheets_before ? log_.sheets.back().start_cell : job->current_cell;
  }
  int Page(JobConContext* job, std::uint32_t last = 0, std::uint32_t mask = 0) {
    static const std::uint8_t data[940] = {};
    // No form name or settings go with the page. The mask picks poster tiles and stays 0 for other
    // jobs.
    return SendPage(job, data, sizeof data, nullptr, last, mask, nullptr);
  }

  test::MemoryRoot root_{test::kTestRootRoom};
  std::filesystem::path ini_;
  std::vector<std::uint8_t> record_;
  JobControlBlock control_{};
  Log log_;
};

// Order 1 fills the left column from the bottom, then the right one, if cells 0 and 1 are the top
// row: 2, 0, 3, 1. The fifth page starts again at cell 2.
TEST_F(JobEntry, FourUpWithOrderOne) {
  NupRecord(3, 1);
  auto* job = Start();
  ASSERT_NE(job, nullptr);
  std::vector<unsigned> cells;
  for (int i = 0; i < 6; ++i) {
    const auto before = log_.sheets.size();
    EXPECT_EQ(Page(job), 1);
    cells.push_back(ArrivalCell(job, before));
    // Three of four cells are filled, so nothing may be printed yet.
    if (i == 2) {
      EXPECT_TRUE(log_.sheets.empty());
    }
  }
  EXPECT_EQ(cells, (std::vector<unsigned>{2, 0, 3, 1, 2, 0}));
  ASSERT_EQ(log_.sheets.size(), 1u);
  EXPECT_EQ(log_.sheets[0].cells, (std::vector<unsigned>{0, 1, 2, 3}));
  // Pages five and six are still waiting, and ending the job must print them as a sheet of their
  // own.
  EXPECT_EQ(EndJob(job, false), 1);
  ASSERT_EQ(log_.sheets.size(), 2u);
  EXPECT_EQ(log_.sheets[1].cell_count, 2u);
  // The recorder lists cells by index, so arrival in 2 and then 0 shows as 0, 2.
  EXPECT_EQ(log_.sheets[1].cells, (std::vector<unsigned>{0, 2}));
  EXPECT_EQ(log_.ends, 1);
  EXPECT_EQ(log_.aborts, 0);
}

// Checks the cell order for each kind and that ending a job prints a partly filled sheet but never
// an empty one.
TEST_F(JobEntry, TwoUpOrdersAndShortJobs) {
  struct Case {
    std::uint16_t kind;
    std::int16_t order;
    int pages;
    std::vector<unsigned> arrival_cells;
    std::size_t sheets;
  };
  // Each row holds kind, order, pages sent, the cells they reach and the sheets after the end. The
  // row with one page gives one sheet, printed only by EndJob; the rows with no pages give none.
  const Case cases[] = {
      {2, 5, 2, {1, 0}, 1}, {2, 5, 1, {1}, 1}, {2, 0, 2, {0, 1}, 1}, {2, 5, 0, {}, 0},
      {3, 0, 4, {0, 2, 1, 3}, 1}, {3, 3, 4, {2, 3, 0, 1}, 1}, {3, 2, 4, {0, 1, 2, 3}, 1}, {3, 0, 0, {}, 0},
  };
  for (const Case& c : cases) {
    // The cases share one fixture, so the log is emptied each time; g_log still points at the same
    // object.
    log_ = {};
    NupRecord(c.kind, c.order);
    auto* job = Start();
    ASSERT_NE(job, nullptr);
    std::vector<unsigned> cells;
    for (int i = 0; i < c.pages; ++i) {
      const auto before = log_.sheets.size();
      Page(job);
      cells.push_back(ArrivalCell(job, before));
    }
    EXPECT_EQ(cells, c.arrival_cells) << c.kind << "/" << c.order;
    EXPECT_EQ(EndJob(job, false), 1);
    EXPECT_EQ(log_.sheets.size(), c.sheets) << c.kind << "/" << c.order << " pages " << c.pages;
  }
}

// A poster job prints one page several times, once for each tile in the mask, and keeps the same
// page object throughout.
TEST_F(JobEntry, PosterTilesFromOnePageObject) {
  Put<std::uint32_t>(record_, jr::kFeatureFlags, 0x1);
  Put<std::int16_t>(record_, jr::kPosterDivision, -1);
  for (const bool reverse : {false, true}) {
    log_ = {};
    // Writes 0 in the forward case too, so the field holds nothing but the direction.
    Put<std::uint16_t>(record_, jr::kLayoutFlags, reverse ? 0x800 : 0);
    auto* job = Start();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->poster_tiles, 4u);
    // Mask 0x5 has bits 0 and 2 set, so two of the four tiles are printed: 0 then 2 going up, 2
    // then 0 in reverse.
    EXPECT_EQ(Page(job, 1, 0x5), 1);
    ASSERT_EQ(log_.sheets.size(), 2u);
    EXPECT_EQ(log_.sheets[0].tile, reverse ? 2u : 0u);
    EXPECT_EQ(log_.sheets[1].tile, reverse ? 0u : 2u);
    EXPECT_EQ(log_.sheets[0].first, log_.sheets[1].first);
    // The page is made for tile 2 or 0 first: marked last only when that is
    // the run's final tile (3 going up, 0 going down).
    EXPECT_FALSE(log_.sheets[0].last_page);
    // The page is released once its last chosen tile is out.
    EXPECT_EQ(job->pages[0], nullptr);
    // A mask of 0 chooses no tile: the page is accepted, but no sheet is added.
    EXPECT_EQ(Page(job, 0, 0), 1);
    EXPECT_EQ(log_.sheets.size(), 2u);
    EXPECT_EQ(EndJob(job, false), 1);
  }
}

// Two-up and the two-part poster each turn the sheet once, so either alone swaps width with height
// and changes the orientation, while both together cancel out.
TEST_F(JobEntry, SheetSwaps) {
  struct Case {
    bool two_up;
    bool poster_two;
    bool swapped;
    std::int16_t orientation;
  };
  for (const Case& c : {Case{false, false, false, 1}, Case{true, false, true, 2}, Case{false, true, true, 2},
                        Case{true, true, false, 1}}) {
    // The kind is written in every case, but without flag 0x8 it must not turn the sheet.
    Put<std::uint16_t>(record_, jr::kLayoutFlags, c.two_up ? 0x8 : 0);
    Put<std::uint16_t>(record_, jr::kNupKind, 2);
    Put<std::int16_t>(record_, jr::kPosterDivision, c.poster_two ? -4 : 0);
    auto* job = Start();
    ASSERT_NE(job, nullptr);
    // The sheet size and orientation are written once in SetUp, so these values hold for every
    // case only if StartJob turns its own copy of the record and leaves the caller's alone.
    EXPECT_EQ(job->Get<std::uint32_t>(jr::kSheetWidth), c.swapped ? 3000u : 2000u);
    EXPECT_EQ(job->Get<std::int16_t>(jr::kOrientation), c.orientation);
    EndJob(job, false);
  }
}

// Banding needs a settings record; given one, it is decided by bit 2 of the first "PMFlag" byte
// or, when the value is missing, by a job switch.
TEST_F(JobEntry, BandingFollowsTheDriversKey) {
  const std::uint8_t devmode[220] = {};
  auto set_flag = [&](const std::vector<std::uint8_t>* value) {
    reg::HKey key = 0;
    ASSERT_EQ(reg::RegCreateKeyEx(reg::kLocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200", 0, nullptr, 0,
                                  reg::kKeyAllAccess, nullptr, &key, nullptr),
              reg::kOk);
    // A missing value has to be deleted, as the one written for an earlier case would still be
    // there.
    if (value)
      reg::RegSetValueEx(key, u"PMFlag", 0, reg::kRegBinary, value->data(), static_cast<std::uint32_t>(value->size()));
    else
      reg::RegDeleteValue(key, u"PMFlag");
    reg::RegCloseKey(key);
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> flag;  // empty: value missing
    std::uint32_t switches;
    bool with_devmode;
    bool banded;
  };
  // Flag 0x03 sets the two lower bits, so the case shows that they don't matter. The last case has
  // no value and no switch bit, which would mean banding if a settings record were given.
  const Case cases[] = {
      {"bit 2 set", {0x04}, 0, true, false},
      {"bit 2 clear", {0x03}, 0, true, true},
      {"missing", {}, 0, true, true},
      {"missing, switch bit 9", {}, 0x200, true, false},
      {"no settings record", {}, 0, false, false},
  };
  for (const Case& c : cases) {
    set_flag(c.flag.empty() ? nullptr : &c.flag);
    Put<std::uint32_t>(record_, jr::kJobSwitches, c.switches);
    auto* job = Start(c.with_devmode ? devmode : nullptr);
    ASSERT_NE(job, nullptr) << c.name;
    EXPECT_EQ((job->job_flags & kJfBanded) != 0, c.banded) << c.name;
    EndJob(job, false);
  }
}

// StartJob must refuse a missing record, an extension over the limit and any zero page or sheet
// dimension.
TEST_F(JobEntry, StartRefusals) {
  EXPECT_EQ(StartJob(nullptr, nullptr, nullptr, &control_, 0), nullptr);
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint32_t value;
    int width;  // bytes written
  };
  for (const Case& c : {Case{"extension too long", jr::kExtensionSize, kJobExtensionMax + 1, 2},
                        Case{"page width 0", jr::kPageWidth, 0, 4}, Case{"page height 0", jr::kPageHeight, 0, 4},
                        Case{"sheet width 0", jr::kSheetWidth, 0, 4}, Case{"sheet height 0", jr::kSheetHeight, 0, 4}}) {
    // Each case spoils a fresh copy, so exactly one field is wrong and a refusal can only come
    // from that field.
    auto r = record_;
    // The extension size is a 16-bit field; writing four bytes would also change whatever follows
    // it.
    if (c.width == 2) Put<std::uint16_t>(r, c.offset, static_cast<std::uint16_t>(c.value));
    else Put<std::uint32_t>(r, c.offset, c.value);
    EXPECT_EQ(StartJob(r.data(), nullptr, nullptr, &control_, 0), nullptr) << c.name;
  }
}

// Starting fails in three ways: the ini file has no entry for the module, the entry names a file
// that isn't there, or the file loads but lacks the expected exports.
TEST_F(JobEntry, RegistryModuleIsNeeded) {
  test::WriteFile(ini_, "[User Mode Printer Driver Information]\nLMWModuleI=x.so\n");
  EXPECT_EQ(Start(), nullptr);
  test::WriteFile(ini_, "[User Mode Printer Driver Information]\nNVAUDF0164=absent.so\n");
  EXPECT_EQ(Start(), nullptr);
  // A module without the ordinals.
  std::filesystem::create_symlink(test::LibDir() / "libloader_plain_module.so", ini_.parent_path() / "plain.so");
  test::WriteFile(ini_, "[User Mode Printer Driver Information]\nNVAUDF0164=plain.so\n");
  EXPECT_EQ(Start(), nullptr);
}

// The caller asks for a normal end, but a sheet has failed, so the document is aborted. EndJob
// still answers 1, because the abort itself succeeds.
TEST_F(JobEntry, AFailedSheetTurnsTheEndIntoAnAbort) {
  auto* job = Start();
  ASSERT_NE(job, nullptr);
  log_.start_answer = 0;
  EXPECT_EQ(Page(job), 0);
  EXPECT_TRUE(job->error_bits & kErrSheetFailed);
  EXPECT_EQ(EndJob(job, false), 1);
  EXPECT_EQ(log_.aborts, 1);
  EXPECT_EQ(log_.ends, 0);
}

TEST_F(JobEntry, AnOutputThatCannotEndFailsTheJob) {
  // The end (or abort) of the document is the output's last word on the job:
  // its failure reaches the caller, whatever the last sheet answered.
  struct Case {
    const char* name;
    bool abort;
    int end_answer, abort_answer, want;
  };
  // Where a call fails, the other answer is 1, and where it succeeds, the other is 0. A result
  // taken from the wrong call would therefore show in every row.
  const Case cases[] = {
      {"end fails", false, 0, 1, 0},
      {"end succeeds", false, 1, 0, 1},
      {"abort fails", true, 1, 0, 0},
      {"abort succeeds", true, 0, 1, 1},
  };
  for (const Case& c : cases) {
    log_ = Log{};
    log_.end_answer = c.end_answer;
    log_.abort_answer = c.abort_answer;
    auto* job = Start();
    ASSERT_NE(job, nullptr) << c.name;
    EXPECT_EQ(Page(job, 1), 1) << c.name;
    EXPECT_EQ(EndJob(job, c.abort), c.want) << c.name;
    // The document is closed by one of the two calls, never by both.
    EXPECT_EQ(log_.ends + log_.aborts, 1) << c.name;
  }
  // A job whose output was never made has nothing to fail at its end.
  log_ = Log{};
  // No page is sent, so no device exists to give this failing answer and the end succeeds.
  log_.end_answer = 0;
  auto* job = Start();
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(EndJob(job, false), 1);
}

// Sets many inputs at once, from the record, the control block and the start options, and compares
// the complete flag words. A bit that is missing fails the test, and so does one that is set
// without cause.
TEST_F(JobEntry, FlagsDerivedAtStart) {
  Put<std::uint16_t>(record_, jr::kLayoutFlags, 0x100);
  Put<std::uint8_t>(record_, jr::kWatermarkFlags, 0x1);
  Put<std::uint32_t>(record_, jr::kFeatureFlags, 0x200 | 0x8 | 0x200000);
  Put<std::int16_t>(record_, jr::kLayoutKind, 3);
  Put<std::int16_t>(record_, jr::kOrderOverride, 1);
  control_.options = 0x3;
  // A marker value that shows the registration data is copied from the control block into the job.
  control_.registration[0] = 7;
  auto* job = StartJob(record_.data(), nullptr, nullptr, &control_, 0x1 | 0x10 | 0x20 | 0x40);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->job_flags, kJfWatermark | kJfWatermarkBehind | kJfCorrection | kJfRollCut | kJfBoundLayout |
                                kJfOrderOverride);
  EXPECT_EQ(job->job_options, 0x1u | 0x1000 | 0x10 | 0x20 | 0x2000 | 0x10000 | 0x100000 | 0x80000 | 0x400000);
  EXPECT_EQ(job->registration[0], 7);
  // No page has been sent, so no output is selected yet.
  EXPECT_EQ(job->active_output, -1);
  EndJob(job, false);
}

// Covers all eight combinations. Orientation 2 gives code 4 on an unrotated sheet and 1 on a
// rotated one; mirroring pairs 1 with 2 and 3 with 4.
TEST(RotationCodes, FromSheetRotationOrientationAndMirror) {
  struct Case {
    std::uint16_t sheet_rotation;
    std::int16_t orientation;
    bool mirror;
    int code;
  };
  for (const Case& c : {Case{0, 1, false, 1}, Case{0, 1, true, 2}, Case{0, 2, false, 4}, Case{0, 2, true, 3},
                        Case{1, 1, false, 3}, Case{1, 1, true, 4}, Case{1, 2, false, 1}, Case{1, 2, true, 2}}) {
    JobConContext job;
    job.Set(jr::kSheetRotation, c.sheet_rotation);
    job.Set(jr::kOrientation, c.orientation);
    job.Set<std::uint16_t>(jr::kLayoutFlags, c.mirror ? 0x10 : 0);
    EXPECT_EQ(RotationCode(job), c.code);
  }
  // A preview ignores the orientation: the same value 2 gives code 4 in the table above, but 1
  // here.
  JobConContext preview;
  preview.job_flags = kJfPreview;
  preview.Set<std::int16_t>(jr::kOrientation, 2);
  EXPECT_EQ(RotationCode(preview), 1);
}

// Callers may find the entries by name or by ordinal 1 to 4, so both ways must lead to the same
// function and the order of the names is fixed.
TEST(SpoolRendererModule, ExportsByNameAndOrdinal) {
  LoadedModule module(test::LibDir() / "libSpoolRenderer64.so");
  ASSERT_TRUE(module.Loaded()) << LastModuleError();
  const char* names[] = {"JCStartDoc", "JCSendPage", "JCEndDoc", "JCAbortDoc"};
  for (unsigned i = 0; i < 4; ++i) {
    void* by_name = GetModuleSymbol(module.Handle(), names[i]);
    ASSERT_NE(by_name, nullptr) << names[i];
    EXPECT_EQ(GetModuleSymbolByOrdinal(module.Handle(), i + 1), by_name) << names[i];
  }
  using StartFn = void* (*)(const void*, const void*, void*, void*, std::uint32_t);
  using SendFn = int (*)(void*, const void*, std::uint32_t, const char16_t*, std::uint32_t, std::uint32_t, const void*);
  using EndFn = int (*)(void*);
  // The lookup cannot check these function types, so they have to follow the exported signatures
  // by hand. With null arguments a start gives no job, while sending, ending and aborting without
  // a job answer 1.
  EXPECT_EQ(module.Function<StartFn>(1u)(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(module.Function<SendFn>(2u)(nullptr, nullptr, 0, nullptr, 0, 0, nullptr), 1);
  EXPECT_EQ(module.Function<EndFn>(3u)(nullptr), 1);
  EXPECT_EQ(module.Function<EndFn>(4u)(nullptr), 1);
}

}  // namespace
}  // namespace zel::jc

namespace zel::jc {
namespace {

// Bytes behind the declared length must not be taken over, even though the caller's buffer holds
// data there.
TEST_F(JobEntry, AnEmptyExtensionCopiesTheFixedPartOnly) {
  Put<std::uint16_t>(record_, jr::kExtensionSize, 0);
  Put<std::uint32_t>(record_, jr::kFeatureFlags, 0x1);
  // A nonzero byte in the extension area: it would show up in the loop below if more than the
  // fixed part were copied.
  Put<std::uint8_t>(record_, kJobRecordFixed + 2, 0x5A);
  auto* job = Start();
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->record[kJobRecordFixed - 1], record_[kJobRecordFixed - 1]);
  for (std::size_t i = kJobRecordFixed; i < kJobCopyArea; ++i) ASSERT_EQ(job->record[i], 0) << i;
  EXPECT_FALSE(job->job_flags & kJfPoster);
  EndJob(job, false);
}

}  // namespace
}  // namespace zel::jc

namespace zel::jc {
namespace {

// A banded sheet replays its pages for each band, moving the origin for every cell in turn.
TEST_F(JobEntry, BandPassesAndOriginMoves) {
  const std::uint8_t devmode[220] = {};
  Put<std::uint32_t>(record_, jr::kJobSwitches, 0);  // banding on: no "PMFlag"
  NupRecord(2, 0);
  auto* job = Start(devmode);
  ASSERT_NE(job, nullptr);
  ASSERT_TRUE(job->job_flags & kJfBanded);
  // Set by hand, since the zero-filled pages are not there to supply an image count. The band size
  // grows from 64 to 128 lines after the first request.
  job->image_class = 0x2;
  log_.band_answers = {1, 1, 2};
  Page(job);
  EXPECT_EQ(Page(job), 1);
  EXPECT_EQ(log_.band_sizes, (std::vector<std::uint32_t>{64, 128, 128}));
  // Three band requests go with three passes over cells 0 and 1, which makes six moves.
  EXPECT_EQ(log_.moves, (std::vector<unsigned>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(log_.end_pages, (std::vector<bool>{false}));
  EXPECT_EQ(job->pages[0], nullptr);
  // A failed next band: the page ends as cancelled and the job as aborted.
  log_.band_answers = {0};
  Page(job);
  EXPECT_EQ(Page(job), 0);
  EXPECT_EQ(log_.end_pages, (std::vector<bool>{false, true}));
  EXPECT_TRUE(job->error_bits & kErrSheetFailed);
  EXPECT_EQ(EndJob(job, false), 1);
  EXPECT_EQ(log_.aborts, 1);
}

}  // namespace
}  // namespace zel::jc

#include <chrono>
#include <thread>

#include "platform/named_objects.h"
#include "spoolrenderer/jobcontrol/job_status.h"

namespace zel::jc {
namespace {

// Adds the named section and mutex through which a job reports its progress and receives requests.
// The test plays the other side by reading and writing the section directly.
class JobWithStatus : public JobEntry {
 protected:
  void SetUp() override {
    // Comes first because the base class prepares the record and the output that Start depends on.
    JobEntry::SetUp();
    std::strcpy(section_ref_.name, "JobWithStatus.section");
    std::strcpy(mutex_ref_.name, "JobWithStatus.mutex");
    section_ = SharedMemory::Create(section_ref_.name, 64);
    mutex_ = NamedMutex::Create(mutex_ref_.name);
    ASSERT_TRUE(section_ && mutex_);
    // The control block holds addresses of the reference structures, not the names, so these
    // members must stay in place until the job has ended.
    control_.status_section = reinterpret_cast<std::uintptr_t>(&section_ref_);
    control_.status_mutex = reinterpret_cast<std::uintptr_t>(&mutex_ref_);
  }
  std::atomic<std::uint32_t>& Word(int offset) {
    // Offsets count bytes and must be multiples of 4 inside the 64-byte section. Atomic access is
    // needed because the test's second thread and the job use the words at the same time.
    return *reinterpret_cast<std::atomic<std::uint32_t>*>(static_cast<std::uint8_t*>(section_->Data()) + offset);
  }
  NamedObjectRef section_ref_{}, mutex_ref_{};
  std::unique_ptr<SharedMemory> section_;
  std::unique_ptr<NamedMutex> mutex_;
};

// Sheets done adds up over the job, while the progress total belongs to the current sheet: two
// sheets that each answer 5 leave 2 done and a total of 5, not 10.
TEST_F(JobWithStatus, SheetsDoneAndProgress) {
  log_.start_answer = 5;
  auto* job = Start();
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(Page(job), 1);
  EXPECT_EQ(Page(job), 1);
  EXPECT_EQ(Word(kStatusSheetsDone), 2u);
  EXPECT_EQ(Word(kStatusProgressDone), 0u);
  EXPECT_EQ(Word(kStatusProgressTotal), 5u);
  EXPECT_EQ(EndJob(job, false), 1);
}

// The pause is requested before the page is sent, so the job stops inside the sheet until the
// second thread replaces the request with a cancel.
TEST_F(JobWithStatus, PauseThenCancelEndsTheSheetCancelled) {
  auto* job = Start();
  ASSERT_NE(job, nullptr);
  Word(kStatusRequest) = kRequestPause;
  // A nonzero total shows that the sheet has started, so the operator's wait is counted from
  // within the sheet and not from the start of the thread.
  std::thread user([&] {
    while (Word(kStatusProgressTotal) == 0) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the operator's wait
    // The request is changed under the section's mutex, the one whose name the job was given.
    mutex_->Lock();
    Word(kStatusRequest) = kRequestCancel;
    mutex_->Unlock();
  });
  const auto started = std::chrono::steady_clock::now();
  // A job that ignored the pause would finish the sheet and answer 1 before the cancel was
  // written.
  EXPECT_EQ(Page(job), 0);
  user.join();
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
  EXPECT_EQ(log_.end_pages, (std::vector<bool>{true}));
  EXPECT_TRUE(job->error_bits & kErrSheetFailed);
  EXPECT_EQ(EndJob(job, false), 1);
  EXPECT_EQ(log_.aborts, 1);
}

}  // namespace
}  // namespace zel::jc

#include "spoolrenderer/jobcontrol/tests/page_builder.h"

namespace zel::jc {
namespace {

// Runs the choice of mode through the whole path, from the record and the page's summary to the
// output asked for and the mode stored in the page.
TEST_F(JobEntry, OutputModeOfTheSheet) {
  struct Case {
    const char* name;
    std::int16_t layout_kind;
    std::int16_t mode1_switch;
    std::uint8_t output_flags;
    std::int16_t selector;
    std::uint8_t summary_flags;
    int mode;
  };
  // Each row departs from the first, which gives mode 2. Output flag 0x8 turns the monochrome test
  // on: summary flags 0x2 pass it and give mode 1, while 0x6 fail it and fall back to mode 2.
  const Case cases[] = {
      {"mode 2", 0, 0, 0x2, 1, 0, 2},
      {"bound layout", 3, 0, 0x2, 1, 0, 4},
      {"mode-1 switch", 0, 1, 0x2, 1, 0, 1},
      {"output flag bit 1 clear", 0, 0, 0, 1, 0, 3},
      {"selector not 1", 0, 0, 0x2, 0, 0, 3},
      {"monochrome test, page qualifies", 0, 0, 0x2 | 0x8, 1, 0x2, 1},
      {"monochrome test, bit 2 also set", 0, 0, 0x2 | 0x8, 1, 0x6, 2},
  };
  for (const Case& c : cases) {
    log_ = {};
    Put(record_, jr::kLayoutKind, c.layout_kind);
    Put(record_, jr::kMode1Switch, c.mode1_switch);
    Put(record_, jr::kOutputFlags, c.output_flags);
    Put<std::int16_t>(record_, 1364, c.selector);
    auto* job = Start();
    ASSERT_NE(job, nullptr) << c.name;
    auto page = test::PagePart(u"", 16, 19);  // marker records before the summary
    // The summary states one image, which is why the image class is 0x1 in every case.
    test::PutSummary(page, c.summary_flags, 1, 0);
    const int printed = SendPage(job, page.data(), static_cast<std::uint32_t>(page.size()), nullptr, 1, 0, nullptr);
    // The mapping is written out here instead of calling OutputIndexOfMode, so a change there is
    // noticed. Modes 2 and 4 share output 1, and the logged mode tells them apart.
    const int index = c.mode == 1 ? 2 : c.mode == 3 ? 0 : 1;
    EXPECT_EQ(log_.outputs_made, (std::vector<int>{index})) << c.name;
    // Only output 1 exists: sheets of modes 1 and 3 fail and the job aborts.
    EXPECT_EQ(printed, index == 1 ? 1 : 0) << c.name;
    if (index == 1) {
      EXPECT_EQ(log_.modes, (std::vector<int>{c.mode})) << c.name;
    }
    EXPECT_EQ((job->error_bits & kErrSheetFailed) != 0, index != 1) << c.name;
    EXPECT_EQ(job->image_class, 0x1u) << c.name;
    EndJob(job, false);
    EXPECT_EQ(log_.aborts, 0) << c.name;  // no device was made to abort
  }
}

}  // namespace
}  // namespace zel::jc
