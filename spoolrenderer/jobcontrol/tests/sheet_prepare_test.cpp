// Preparing a sheet: the sheet heap's size, corrections suspended for heavy
// sheets, the red-eye fallback bit, the blank-sheet check, the user data of
// a new output, the printer stream's mode, the sheet length the output sees,
// and the job's red-eye binding.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spoolrenderer/jobcontrol/job_entry.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/printer_stream.h"
#include "spoolrenderer/jobcontrol/red_eye.h"
#include "spoolrenderer/jobcontrol/sheet_prepare.h"
#include "spoolrenderer/jobcontrol/tests/page_builder.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::jc {
namespace {

// Drives whole jobs through StartJob, SendPage and EndJob and checks what an output device finds
// in the job while a sheet is being prepared. The fixture builds a job record and a driver folder
// and installs an output factory; the device it makes copies the job's state into a vector at
// StartPage, and the tests compare that copy with the job after the sheet. Record fields and the
// driver ini have to be written before Start, which works from them. The stream mode, the red-eye
// binding and the job heap are also tested directly, without a sheet.
constexpr std::uint64_t kMiB = 0x100000;

// What the device saw when a sheet started.
struct Seen {
  // Held by value: the job's fields are put back after the sheet, so a pointer to the job would
  // show the restored values.
  std::uint32_t job_flags, job_options, red_eye_flags;
  std::uint32_t sheet_height;
  std::size_t sheet_heap;
};
// Globals, because the factory is a plain function pointer and cannot carry a test's own data.
// g_seen points at the fixture's vector between SetUp and TearDown.
std::vector<Seen>* g_seen = nullptr;
void* g_user_data = nullptr;

class SeeingDevice : public OutputDevice {
 public:
  int StartPage(JobConContext& job, std::uint32_t* unit, std::uint32_t* per_band) override {
    *unit = 64;
    *per_band = 1;
    // A job without a red-eye binding or a sheet heap is recorded as 0 instead of being
    // dereferenced.
    g_seen->push_back({job.job_flags, job.job_options, job.red_eye ? job.red_eye->flags : 0u,
                       job.Get<std::uint32_t>(jr::kSheetHeight),
                       job.sheet_heap ? job.sheet_heap->InitialSize() : 0u});
    return 1;
  }
  int NextBand(JobConContext&, std::int32_t*, std::uint32_t) override { return 2; }
  int MoveOrigin(JobConContext&, std::int32_t, std::int32_t) override { return 1; }
  int EndPage(JobConContext&, bool) override { return 1; }
  int EndDoc(JobConContext&) override { return 1; }
  int AbortDoc(JobConContext&) override { return 1; }
};

// The user data has to be in the job by the time the factory returns, since it is offered for a
// newly made output.
std::unique_ptr<OutputDevice> MakeSeeing(JobConContext& job, int) {
  job.output_user_data = g_user_data;
  return std::make_unique<SeeingDevice>();
}

// A page of markers whose summary counts images.
std::vector<std::uint8_t> Plain(std::uint8_t images = 1) {
  auto part = test::PagePart(u"", 8, 19);
  test::PutSummary(part, 0, images, 0);
  return part;
}

// Uses memcpy because an offset need not suit T's alignment. The caller keeps offset + sizeof v
// inside r and spells out T: a bare 1 would be an int and overwrite four bytes where the field has
// two.
template <typename T>
void Put(std::vector<std::uint8_t>& r, std::size_t offset, T v) {
  std::memcpy(r.data() + offset, &v, sizeof v);
}

class SheetPrepare : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = root_.path() / "driver";
    std::filesystem::create_directories(folder_);
    // The ini names modules by file name, so the test libraries are linked into the folder under
    // the names it uses. A test then changes the module by rewriting the ini.
    std::filesystem::create_symlink(zel::test::LibDir() / "libRegistryAccess64.so", folder_ / "NVAUDF64.so");
    std::filesystem::create_symlink(zel::test::LibDir() / "libjc_red_eye_double.so", folder_ / "RedEye64.so");
    std::filesystem::create_symlink(zel::test::LibDir() / "libjc_ui_module_double.so", folder_ / "NoRedEye.so");
    WriteIni("RedEye64.so");
    record_.assign(kJobCopyArea, 0);
    Put<std::uint32_t>(record_, jr::kPageWidth, 1000);
    Put<std::uint32_t>(record_, jr::kPageHeight, 1500);
    Put<std::uint32_t>(record_, jr::kSheetWidth, 2000);
    Put<std::uint32_t>(record_, jr::kSheetHeight, 3000);
    Put<std::int16_t>(record_, jr::kOrientation, 1);
    Put<std::uint16_t>(record_, jr::kExtensionSize, kJobExtensionMax);
    const std::string ini = (folder_ / "QM8200.ini").string();
    // Each ASCII character becomes one 16-bit unit at twice its index. The record was zeroed
    // above, which gives the path its terminating zero.
    for (std::size_t i = 0; i < ini.size(); ++i) Put<char16_t>(record_, jr::kDriverIniPath + 2 * i, ini[i]);
    Put<std::uint8_t>(record_, jr::kOutputFlags, 0x2);
    Put<std::int16_t>(record_, 1364, 1);
    g_seen = &seen_;
    g_user_data = nullptr;
    SetOutputFactory(&MakeSeeing);
  }
  void TearDown() override {
    // The factory goes first, so that no new SeeingDevice can be made once g_seen is null.
    SetOutputFactory(nullptr);
    g_seen = nullptr;
  }
  void WriteIni(const std::string& red_eye) {
    zel::test::WriteFile(folder_ / "QM8200.ini", "[User Mode Printer Driver Information]\nNVAUDF0164=NVAUDF64.so\n"
                                            "RedEyeModule=" + red_eye + "\n");
  }
  JobConContext* Start() { return StartJob(record_.data(), nullptr, &stream_, &control_, 0); }
  // A page of one file: head, record bytes, summary.
  std::u16string PageFile(const std::string& name, std::uint64_t records, std::uint8_t flags, std::uint8_t weight) {
    // Makes a page of a chosen size at little cost: the file is stretched to 936 + records bytes
    // and its last four become the summary. With records = 16 the file has 952 bytes and the
    // summary starts at 948.
    const auto file = root_.path() / name;
    auto part = test::PagePart(u"", 4, 19);
    WritePageFile(file, part);
    // Sparse record bytes, the summary at the end.
    EXPECT_EQ(::truncate(file.c_str(), static_cast<off_t>(936 + records)), 0);
    // Opened for reading as well as writing, since out alone would empty the file just stretched.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(936 + records - 4));
    const char summary[4] = {20, static_cast<char>(flags), 1, static_cast<char>(weight)};
    f.write(summary, 4);
    const std::string s = file.string();
    return std::u16string(s.begin(), s.end());
  }
  int SendFile(JobConContext* job, const std::u16string& path) {
    return SendPage(job, nullptr, 0, path.c_str(), 0, 0, nullptr);
  }
  int SendMemory(JobConContext* job, const std::vector<std::uint8_t>& page) {
    return SendPage(job, page.data(), static_cast<std::uint32_t>(page.size()), nullptr, 0, 0, nullptr);
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  std::filesystem::path folder_;
  std::vector<std::uint8_t> record_;
  // The control block and the stream belong to the fixture, and each job gets their addresses at
  // Start, so they have to outlive it.
  JobControlBlock control_{};
  PrinterStream stream_{};
  std::vector<Seen> seen_;
};

TEST(SheetHeap, SizedFromFreeMemory) {
  struct Case {
    unsigned images;
    std::uint64_t available;
    std::size_t size;
  };
  // With memory to spare the size is one MiB more than the image count: 3 images give 4 MiB, none
  // gives 1. The short rows fit steps of 4 MiB downwards: 10 images go 11, 7 with 7 MiB free, and
  // 20 images go 21, 17, 13, 9 with 10 MiB free. The result stays at 1 MiB or more, as for 3
  // images with 2 MiB free.
  const Case cases[] = {{3, 600 * kMiB, 4 * kMiB}, {3, 2 * kMiB, kMiB},      {0, 600 * kMiB, kMiB},
                        {10, 7 * kMiB, 7 * kMiB},  {20, 10 * kMiB, 9 * kMiB}, {5, kMiB, kMiB}};
  for (const Case& c : cases)
    EXPECT_EQ(SheetHeapSize(c.images, c.available), c.size) << c.images << " images, " << c.available;
  EXPECT_GT(AvailablePhysicalMemory(), 0u);
}

TEST_F(SheetPrepare, TheSheetHeapOfEachSheet) {
  auto* job = Start();
  ASSERT_NE(job, nullptr);
  ASSERT_NE(job->sheet_heap, nullptr);  // made at the start, not banded
  EXPECT_EQ(job->sheet_heap->InitialSize(), kMiB);
  EXPECT_NE(job->page_heap, nullptr);
  EXPECT_NE(job->node_heap, nullptr);
  const auto page = Plain(3);
  SendMemory(job, page);
  EXPECT_EQ(job->sheet_heap, nullptr);  // gone with the sheet
  SendMemory(job, page);
  ASSERT_EQ(seen_.size(), 2u);
  // The first sheet uses the 1 MiB heap made at the job start although it counts 3 images. The
  // second sheet's heap is made for that sheet, 4 MiB when enough memory is free.
  EXPECT_EQ(seen_[0].sheet_heap, kMiB);
  // Free memory is measured again here, so the test counts on it not changing enough in between to
  // alter the result.
  EXPECT_EQ(seen_[1].sheet_heap, SheetHeapSize(3, AvailablePhysicalMemory()));
  EndJob(job, false);
}

// Two-up puts both files on one sheet, so each case yields one Seen, taken when the sizes, flags
// and weights of both pages are known.
TEST_F(SheetPrepare, HeavySheetsSuspendCorrectionsForThatSheetOnly) {
  Put<std::uint32_t>(record_, jr::kFeatureFlags, 0x200);  // correction on, whole page
  Put<std::int16_t>(record_, jr::kRedEyeMode, 2);
  Put<std::uint16_t>(record_, jr::kLayoutFlags, 0x8);      // two-up
  Put<std::uint16_t>(record_, jr::kNupKind, 2);
  struct Case {
    const char* name;
    std::uint64_t size_a, size_b;
    std::uint8_t flags_b, weight_a, weight_b;
    bool suspended, no_fallback;
  };
  // Two effects are kept apart. The sizes or the 0x10 flag suspend the corrections and leave the
  // fallback bit alone; weights 1 and 2 set the bit and suspend nothing; weights 5 and 5 do both;
  // weights 0 and 1 do neither.
  const Case cases[] = {
      {"two pages of 150 MiB", 150 * kMiB, 150 * kMiB, 0, 0, 0, true, false},
      {"weights 1 and 2", 16, 16, 0, 1, 2, false, true},
      {"a page marked too heavy", 16, 16, 0x10, 0, 0, true, false},
      {"weights 5 and 5", 16, 16, 0, 5, 5, true, true},
      {"light pages", 16, 16, 0, 0, 1, false, false},
  };
  for (const Case& c : cases) {
    seen_.clear();
    auto* job = Start();
    ASSERT_NE(job, nullptr);
    // Without a binding the ready bit would be clear anyway, and the suspended rows would pass
    // that check without testing anything.
    ASSERT_TRUE(job->job_flags & kJfRedEyeReady) << "red-eye binding";
    // Taken before the first page, as the values the job has to return to.
    const std::uint32_t flags = job->job_flags, options = job->job_options;
    SendFile(job, PageFile("a", c.size_a, 0, c.weight_a));
    SendFile(job, PageFile("b", c.size_b, c.flags_b, c.weight_b));
    ASSERT_EQ(seen_.size(), 1u) << c.name;
    const Seen& s = seen_[0];
    EXPECT_EQ((s.job_flags & kJfCorrection) == 0, c.suspended) << c.name;
    EXPECT_EQ((s.job_flags & kJfRedEyeReady) == 0, c.suspended) << c.name;
    EXPECT_EQ((s.job_options & kJoCorrectionWhole) == 0, c.suspended) << c.name;
    EXPECT_EQ((s.job_options & kJoCorrectionSuspended) != 0, c.suspended) << c.name;
    EXPECT_EQ((s.red_eye_flags & kRedEyeNoFallback) != 0, c.no_fallback) << c.name;
    // Put back after the sheet (the low byte is the record walk's state).
    EXPECT_EQ(job->job_flags & ~0xFFu, flags & ~0xFFu) << c.name;
    EXPECT_EQ(job->job_options, options) << c.name;
    EXPECT_EQ(job->red_eye->flags & kRedEyeNoFallback, 0u) << c.name;
    EndJob(job, false);
  }
}

// Switch 2 with layout flag 0x400 drops the correction for the sheet, unless job switch 0x40 keeps
// it. In both rounds the job's own flag is set after the sheet. The switches are written each
// round, 0 included, because the record carries over.
TEST_F(SheetPrepare, CorrectionOffWithTheMarginRule) {
  Put<std::int16_t>(record_, jr::kCorrectionSwitch, 2);
  Put<std::uint16_t>(record_, jr::kLayoutFlags, 0x400);
  for (const std::uint32_t switches : {0u, 0x40u}) {
    seen_.clear();
    Put<std::uint32_t>(record_, jr::kJobSwitches, switches);
    auto* job = Start();
    ASSERT_NE(job, nullptr);
    SendMemory(job, Plain());
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ((seen_[0].job_flags & kJfCorrection) != 0, switches == 0x40) << switches;
    EXPECT_TRUE(job->job_flags & kJfCorrection);
    EndJob(job, false);
  }
}

TEST_F(SheetPrepare, BlankSheetCheck) {
  Put<std::int16_t>(record_, jr::kLayoutKind, 3);
  Put<std::uint32_t>(record_, jr::kFeatureFlags, 0x200000);
  Put<std::uint16_t>(record_, jr::kLayoutFlags, 0x8);
  Put<std::uint16_t>(record_, jr::kNupKind, 2);
  // Puts the given records between a page part without markers and a summary written by hand. Even
  // with no records the result holds bytes, so an empty vector in the table is free to mean a page
  // without data.
  auto blank_page = [](std::vector<std::uint8_t> records) {
    auto part = test::PagePart(u"", 0, 0);
    part.insert(part.end(), records.begin(), records.end());
    part.insert(part.end(), {20, 0x60, 0, 0});
    return part;
  };
  // Both clips have a four-byte head and four coordinates. In 16 bits that makes 4 + 8 = 12 bytes;
  // bit 0x80 in the second byte goes with 32-bit coordinates, so the other one is 4 + 16 = 20.
  const std::vector<std::uint8_t> clip16 = {81, 0x01, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
  std::vector<std::uint8_t> clip32 = {81, 0x81, 0, 0};
  clip32.resize(20, 0);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> first, second;  // empty second: a page without data
    bool printed;
  };
  // The first two rows hold markers, clips and a clip reset, and the device must not be started
  // for them. One filled rectangle on the second page is enough to print the sheet. A page without
  // data or with a summary alone also prints: a sheet is dropped when its records show it blank,
  // not when records are absent.
  const Case cases[] = {
      {"markers and clips", blank_page({19, 0, 0, 0}), blank_page(clip16), false},
      {"a clip in 32 bits and a clip reset", blank_page(clip32), blank_page({82, 0, 0, 0}), false},
      {"a filled rectangle", blank_page({19, 0, 0, 0}), blank_page({33, 0, 0, 0, 1, 0, 1, 0, 5, 0, 5, 0, 0, 0, 0, 0}),
       true},
      {"a page without data", blank_page({19, 0, 0, 0}), {}, true},
      {"a summary only", blank_page({}), blank_page({19, 0, 0, 0}), true},
  };
  for (const Case& c : cases) {
    seen_.clear();
    auto* job = Start();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(SendMemory(job, c.first), 1);
    EXPECT_EQ(c.second.empty() ? SendPage(job, nullptr, 0, nullptr, 0, 0, nullptr) : SendMemory(job, c.second), 1)
        << c.name;
    EXPECT_EQ(seen_.size(), c.printed ? 1u : 0u) << c.name;
    // The sheets that print have to do so because of what was found, not because the scan ended in
    // an error.
    EXPECT_EQ(job->error_bits & kErrBlankScan, 0u) << c.name;
    // The pages are let go whether or not the sheet was printed.
    EXPECT_EQ(job->pages[0], nullptr);
    EndJob(job, false);
  }
}

int g_replace_answer = 0;
// Answers what the current row asks for; the signature has to match the one the job calls through
// the block's untyped pointer.
int Replace(std::uint32_t, std::uintptr_t, void*, std::uintptr_t) { return g_replace_answer; }

TEST_F(SheetPrepare, UserDataOfferedToTheControlBlock) {
  int a = 0, b = 0, mine = 0;
  struct Case {
    const char* name;
    std::uint32_t link;
    void* user_data;
    void *in_a, *in_b;
    int replace;
    void *out_a, *out_b;
    std::uint32_t out_link;
  };
  // The job's pointer goes into the first empty slot, a before b. With both taken the callback
  // decides: 1 puts the pointer in b, 0 leaves both and sets link flag 0x4. A job without user
  // data sets the same flag. With link flag 0x1 on entry nothing is touched.
  const Case cases[] = {
      {"no handshake", 0x1, &mine, nullptr, nullptr, 0, nullptr, nullptr, 0x1},
      {"no user data", 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0x4},
      {"first pointer", 0, &mine, nullptr, nullptr, 0, &mine, nullptr, 0},
      {"second pointer", 0, &mine, &a, nullptr, 0, &a, &mine, 0},
      {"replaced", 0, &mine, &a, &b, 1, &a, &mine, 0},
      {"not replaced", 0, &mine, &a, &b, 0, &a, &b, 0x4},
  };
  for (const Case& c : cases) {
    // The block keeps what the last job wrote, so each row starts from zero.
    control_ = {};
    control_.link_flags = c.link;
    control_.output_user_data_a = c.in_a;
    control_.output_user_data_b = c.in_b;
    control_.replace_callback = reinterpret_cast<void*>(&Replace);
    g_replace_answer = c.replace;
    g_user_data = c.user_data;
    auto* job = Start();
    ASSERT_NE(job, nullptr);
    SendMemory(job, Plain());
    // A second offer would show: in the first-pointer row it would find slot b empty and put &mine
    // there too.
    SendMemory(job, Plain());  // the output is made once
    EXPECT_EQ(control_.output_user_data_a, c.out_a) << c.name;
    EXPECT_EQ(control_.output_user_data_b, c.out_b) << c.name;
    EXPECT_EQ(control_.link_flags, c.out_link) << c.name;
    EndJob(job, false);
  }
}

struct Taken {
  std::string bytes;
  std::uint32_t limit = 0xFFFFFFFF;
};
// Accepts at most limit bytes a call and reports the amount, so the flush has to loop: 10 bytes at
// limit 4 arrive as 4, 4 and 2.
int Take(void* context, const void* data, std::uint32_t count, std::uint32_t* consumed) {
  auto* taken = static_cast<Taken*>(context);
  *consumed = std::min(count, taken->limit);
  taken->bytes.append(static_cast<const char*>(data), *consumed);
  return 1;
}

TEST(PrinterStreamMode, FlushedBeforeTheChange) {
  std::uint8_t buffer[] = "0123456789";
  Taken taken;
  taken.limit = 4;
  PrinterStream stream{};
  stream.buffer = buffer;
  // The literal has an eleventh byte, its terminator; a count of 10 keeps it out of the output.
  stream.pending = 10;
  stream.mode = kStreamPending | kStreamToPrinter;
  stream.hook = &Take;
  stream.hook_context = &taken;
  // The answer is the mode before the change, so the new bit is missing from it and shows up in
  // stream.mode.
  EXPECT_EQ(StreamSetMode(&stream, kStreamRecordMode, true), kStreamPending | kStreamToPrinter);
  EXPECT_EQ(taken.bytes, "0123456789");
  EXPECT_EQ(stream.pending, 0u);
  EXPECT_EQ(stream.mode, kStreamPending | kStreamToPrinter | kStreamRecordMode);
  EXPECT_EQ(StreamSetMode(&stream, kStreamRecordMode, false), kStreamPending | kStreamToPrinter | kStreamRecordMode);
  EXPECT_EQ(stream.mode, kStreamPending | kStreamToPrinter);
  // Nothing pending to flush: the mode still changes.
  stream.mode = 0;
  // With mode 0 the flush answers 0, and that must not hold up the change of mode.
  EXPECT_EQ(StreamFlush(&stream), 0);
  EXPECT_EQ(StreamSetMode(&stream, kStreamDropMarked, true), 0u);
  EXPECT_EQ(stream.mode, kStreamDropMarked);
  EXPECT_EQ(StreamSetMode(nullptr, kStreamDropMarked, true), 0u);
}

TEST_F(SheetPrepare, SheetLengthForTheOutputCalls) {
  // Second-y margin of the UI module double: 3600 / 360 inch at 360 dpi.
  std::filesystem::create_symlink(zel::test::LibDir() / "libjc_ui_module_double.so", folder_ / "Ui64.so");
  // Replaces the ini from SetUp; this one names a UI module and no red-eye module.
  zel::test::WriteFile(folder_ / "QM8200.ini",
                  "[User Mode Printer Driver Information]\nNVAUDF0164=NVAUDF64.so\nUIModuleI64=Ui64.so\n");
  Put<std::uint16_t>(record_, jr::kResolutionX, 360);
  Put<std::uint16_t>(record_, jr::kResolutionY, 360);
  Put<std::uint32_t>(record_, jr::kJobSwitches, 0x1);   // fetch the UI margins
  Put<std::uint32_t>(record_, jr::kFeatureFlags, 0x2000000);
  auto* job = Start();
  ASSERT_NE(job, nullptr);
  // Read from the started job as the reference for both comparisons after the sheet.
  const std::uint32_t height = job->Get<std::uint32_t>(jr::kSheetHeight);
  SendMemory(job, Plain());
  ASSERT_EQ(seen_.size(), 1u);
  // The margin comes to 3600 lines against the record's 3000, so the two heights cannot be
  // mistaken for each other. The device sees the margin, and the job has its own height back
  // afterwards.
  EXPECT_EQ(seen_[0].sheet_height, static_cast<std::uint32_t>(job->ui_margins[5]));
  EXPECT_NE(seen_[0].sheet_height, height);
  EXPECT_EQ(job->Get<std::uint32_t>(jr::kSheetHeight), height);
  EndJob(job, false);
}

// Goes from refusals to the module's own error, then through one full run checked against the log,
// and last to modules that cannot be bound. Mode 0 or a null path answers 1, a module that is
// missing, unloaded or without the functions answers 3, and a module's own code such as 7 is
// passed on.
TEST_F(SheetPrepare, RedEyeBindingResults) {
  const std::u16string ini = [&] {
    const std::string s = (folder_ / "QM8200.ini").string();
    return std::u16string(s.begin(), s.end());
  }();
  const auto log = root_.path() / "fixtures" / "RedEye.log";
  RedEyeBinding binding;
  EXPECT_EQ(RedEyeLoad(binding, ini.c_str(), 0), 1);
  EXPECT_EQ(RedEyeLoad(binding, nullptr, 1), 1);
  EXPECT_EQ(RedEyeLoad(binding, u"", 1), 1);
  EXPECT_FALSE(binding.module.Loaded());
  // The module's own error.
  zel::test::WriteFile(root_.path() / "fixtures" / "RedEye.fail", "DRVRedEye_LoadDLL\n");
  EXPECT_EQ(RedEyeLoad(binding, ini.c_str(), 1), 7);
  EXPECT_FALSE(binding.module.Loaded());
  zel::test::WriteFile(root_.path() / "fixtures" / "RedEye.fail", "");
  // The failed load above has logged its call; with the log removed, the comparison below can
  // cover the whole file.
  std::filesystem::remove(log);
  ASSERT_EQ(RedEyeLoad(binding, ini.c_str(), 1), 0);
  EXPECT_EQ(binding.flags, 0x3u);
  std::uint64_t handle = 0;
  EXPECT_EQ(RedEyeStart(binding, &handle, 1000, 600), 0);
  EXPECT_EQ(handle, 0x5eedu);
  std::uint8_t pixels[12] = {};
  // The double leaves its pixel pointer unread, so 12 bytes can stand for 200 rows of 3000.
  EXPECT_EQ(RedEyeSetImage(binding, handle, 0, 200, 1000, 200, 3000, pixels), 0);
  EXPECT_EQ(RedEyeUnload(binding), 0);
  EXPECT_EQ(binding.flags, 0u);
  EXPECT_EQ(binding.mode, 0);
  EXPECT_FALSE(binding.module.Loaded());
  // The caller gave the width and height; the 8 and the 1 after them are added by RedEyeStart.
  // TerminateJob has to come before FreeDLL.
  EXPECT_EQ(zel::test::ReadFile(log), "DRVRedEye_LoadDLL " + (folder_ / "QM8200.ini").string() +
                                     "\nDRVRedEye_InitializeJob 0\nDRVRedEye_Start 1000 600 8 1\n"
                                     "DRVRedEye_SetImage 24301 0 200 1000 200 3000\nDRVRedEye_TerminateJob 0\n"
                                     "DRVRedEye_FreeDLL\n");
  EXPECT_EQ(RedEyeStart(binding, &handle, 1, 1), 3);
  // A module without the red-eye functions, and no module at all.
  WriteIni("NoRedEye.so");
  EXPECT_EQ(RedEyeLoad(binding, ini.c_str(), 2), 3);
  EXPECT_FALSE(binding.module.Loaded());
  WriteIni("Missing.so");
  EXPECT_EQ(RedEyeLoad(binding, ini.c_str(), 2), 3);
  // At the job start: a failed binding leaves the job without red-eye.
  Put<std::int16_t>(record_, jr::kRedEyeMode, 2);
  // The ini still names the missing module. The job starts anyway with a null red_eye, so code
  // that uses the pointer has to test it first.
  auto* job = Start();
  ASSERT_NE(job, nullptr);
  EXPECT_FALSE(job->job_flags & kJfRedEyeReady);
  EXPECT_EQ(job->red_eye, nullptr);
  EndJob(job, false);
}

}  // namespace
}  // namespace zel::jc

namespace zel::jc {
namespace {

// Heap a starts at 4096 bytes and still serves 5000 and 70000, so it has to grow. Heap b shows
// that a block leads back to the heap it came from.
TEST(JobHeapBlocks, BackToTheirOwnHeap) {
  auto a = JobHeap::Create(4096);
  auto b = JobHeap::Create(100);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::vector<void*> blocks;
  for (std::size_t size : {1, 16, 17, 500, 5000, 70000}) {
    void* p = a->Allocate(size);
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(JobHeap::HeapOf(p), a.get());
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(bytes[i], 0) << size;
    // Filled after the zero check, so that a block handed out again can be zero only if the heap
    // cleared it.
    std::memset(p, 0xAB, size);
    blocks.push_back(p);
  }
  void* other = b->Allocate(40);
  EXPECT_EQ(JobHeap::HeapOf(other), b.get());
  EXPECT_EQ(a->BlocksInUse(), 6u);
  // A freed block is taken again, cleared, for a block of its class.
  JobHeap::Free(blocks[3]);
  // Freed twice on purpose: the count goes from 6 to 5, not to 4.
  JobHeap::Free(blocks[3]);
  EXPECT_EQ(a->BlocksInUse(), 5u);
  // blocks[3] was asked for with 500 bytes; 300 falls in the same class and gets the same address.
  void* again = a->Allocate(300);
  EXPECT_EQ(again, blocks[3]);
  EXPECT_EQ(static_cast<const std::uint8_t*>(again)[0], 0);
  JobHeap::Free(other);
  EXPECT_EQ(b->BlocksInUse(), 0u);
  JobHeap::Free(nullptr);
  EXPECT_EQ(JobHeap::HeapOf(nullptr), nullptr);
  a->Compact();
}

// Multiplies the second field of statm, the resident pages, by the page size. Answers 0 when the
// file cannot be read.
std::size_t ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0, resident = 0;
  const bool read = f && std::fscanf(f, "%lu %lu", &pages, &resident) == 2;
  if (f) std::fclose(f);
  return read ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// The heap of a sheet of 255 images: its 256 MiB are taken only as blocks
// are used, and they come cleared.
TEST(JobHeapBlocks, LargeHeapTakesMemoryAsBlocksAreUsed) {
  const std::size_t before = ResidentBytes();
  // 255 images ask for 256 MiB. The free memory is given as 1 TiB, so the size does not depend on
  // the machine.
  auto heap = JobHeap::Create(SheetHeapSize(255, std::uint64_t{1} << 40));
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(heap->InitialSize(), 256u << 20);
  // The 16 MiB leave room for whatever else the process takes meanwhile, and are still far below
  // 256.
  EXPECT_LT(ResidentBytes(), before + (16u << 20));
  auto* block = static_cast<std::uint8_t*>(heap->Allocate(8u << 20));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
  // One byte in each 4096 is read; the fill below then dirties the whole block for the reuse
  // check.
  for (std::size_t i = 0; i < (8u << 20); i += 4096) ASSERT_EQ(block[i], 0) << i;
  std::memset(block, 0x5A, 8u << 20);
  JobHeap::Free(block);
  auto* again = static_cast<std::uint8_t*>(heap->Allocate(5u << 20));
  EXPECT_EQ(again, block);
  EXPECT_EQ(again[0], 0);
  // 5 MiB are asked for, yet the block is the 8 MiB one and its last byte was 0x5A, so clearing
  // has to cover the whole block and not just the size asked for.
  EXPECT_EQ(again[(8u << 20) - 1], 0);
  EXPECT_EQ(JobHeap::HeapOf(again), heap.get());
  EXPECT_EQ(heap->BlocksInUse(), 1u);
  EXPECT_LT(ResidentBytes(), before + (32u << 20));
}

// Blocks that fill a chunk exactly: writing past the last one faults
// instead of reaching whatever lies behind the chunk.
TEST(JobHeapBlocksDeathTest, WritingPastTheChunkFaults) {
  auto heap = JobHeap::Create(256 * 1024);
  ASSERT_NE(heap, nullptr);
  std::uint8_t* last = nullptr;
  // A 16-byte block takes 32 bytes of the chunk, so 8192 of them fill the 262144 bytes and the
  // last one ends at the chunk's end.
  for (int i = 0; i < 256 * 1024 / 32; ++i) last = static_cast<std::uint8_t*>(heap->Allocate(16));
  ASSERT_NE(last, nullptr);
  last[15] = 1;  // the block's own last byte
  void* next = heap->Allocate(16);
  ASSERT_NE(next, nullptr);
  // An address 32 bytes on would mean the chunk still had room, and the write below would not be
  // past its end.
  EXPECT_NE(static_cast<std::uint8_t*>(next), last + 32);
  // Index 16 is the first byte after the block. volatile keeps the compiler from dropping a store
  // nobody reads, and the death test runs the write in a child process.
  EXPECT_DEATH(static_cast<volatile std::uint8_t*>(last)[16] = 1, "");
}

}  // namespace
}  // namespace zel::jc
