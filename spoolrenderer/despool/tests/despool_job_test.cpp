// Jobs through the despool output over the real rasterising module,
// OrderFiles64 and the driver user interface, into a spooler queue whose
// port is a file: the records the port receives and the files they name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/module_path.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "spoolrenderer/despool/despool_output.h"
#include "spoolrenderer/despool/spool_file_record.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::despool {
namespace {

namespace fs = std::filesystem;
using namespace jc::jr;
using Bytes = std::vector<std::uint8_t>;

// The values stay empty except for kind 1, which carries print count, width and height.
struct Record {
  int kind;
  std::string path;
  std::vector<std::int32_t> values;
};

// The records of the port's bytes.
std::vector<Record> ParseRecords(const Bytes& b) {
  std::vector<Record> out;
  // Records lie back to back with no separator, so the start of the next one is known only from
  // the lengths of this one. A record cut short ends the walk and is not returned.
  std::size_t at = 0;
  while (at + 3 <= b.size()) {
    Record r;
    r.kind = b[at];
    const std::size_t name = b[at + 1] | b[at + 2] << 8;
    // The length includes the two-byte terminator, so less than 2 cannot be a name.
    if (at + 3 + name > b.size() || name < 2) break;
    std::u16string p;
    // Stops before the terminator: a length of 18 reads offsets 0 to 14, which is 8 characters.
    for (std::size_t i = 0; i + 2 < name; i += 2) p += static_cast<char16_t>(b[at + 3 + i] | b[at + 4 + i] << 8);
    r.path = ToUtf8(p);
    at += 3 + name;
    if (r.kind == 1) {
      if (at + 24 > b.size()) break;
      for (int i = 0; i < 3; ++i) {
        std::int32_t v;
        // The block has 3 bytes ahead of its entries and an entry has 3 ahead of its value, so the
        // values lie at 6, 13 and 20.
        std::memcpy(&v, b.data() + at + 6 + 7 * i, 4);
        r.values.push_back(v);
      }
      at += 24;
    }
    out.push_back(r);
  }
  return out;
}

Bytes ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// SetUp builds a driver folder, a printer whose port is a file, an open spool document and a
// filled job record. A test then calls Start, Page for each page and End, which returns the
// records the port got. Folder and Id read the live output device, so they must be called after
// Start and before End.
class DespoolJob : public ::testing::Test {
 protected:
  void SetUp() override {
    // An operator PC: the sender address is 127.0.0.1.
    ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, kZELInstallerKey), RegResult::Ok);
    ASSERT_EQ(RegSetValue(RegHive::LocalMachine, kZELInstallerKey, u"InstallOption", RegValue::String(u"1")),
              RegResult::Ok);
    const fs::path driver = root_.path() / "Driver";
    fs::create_directories(driver);
    const fs::path lib = zel::test::LibDir();
    // The ini file names the modules without the "lib" prefix of the built libraries, so the links
    // carry the ini's names.
    fs::create_symlink(lib / "libQmRaster64.so", driver / "QmRaster64.so");
    fs::create_symlink(lib / "libOrderFiles64.so", driver / "OrderFiles64.so");
    fs::create_symlink(lib / "libStudioDriverUi64.so", driver / "StudioDriverUi64.so");
    zel::test::WriteFile(driver / "QM8200.ini",
                         "[User Mode Printer Driver Information]\nIMMDModule64=QmRaster64.so\n"
                         "UIModuleI64=StudioDriverUi64.so\nZELProduct=OrderFiles64.so\n");
    ini_ = ToUtf16((driver / "QM8200.ini").string());
    port_ = root_.path() / "port.out";
    spooler::PrinterInfo info;
    info.name = u"QM-8200 Files";
    info.driver_name = u"QM-8200";
    info.port_name = ToUtf16(port_.string());
    ASSERT_TRUE(spooler::AddPrinter(info));
    ASSERT_TRUE(spooler::OpenPrinter(info.name, &printer_));
    job_id_ = spooler::StartDocPrinter(printer_, u"Holiday", u"RAW");
    ASSERT_NE(job_id_, 0u);
    job_ = std::make_unique<jc::JobConContext>();
    jc::JobConContext& j = *job_;
    // DsplStartDoc returns 0 when the options are zero, as FileOutputMustBeAsked shows, so the
    // fixture has to set this bit.
    j.Set<std::uint16_t>(kOutputOptions, 0x4000);
    j.Set<std::uint32_t>(kSheetWidth, 120);
    j.Set<std::uint32_t>(kSheetHeight, 150);
    j.Set<std::int16_t>(kOrientation, 1);
    j.Set<std::uint16_t>(kResolutionX, 300);
    j.Set<std::uint16_t>(kResolutionY, 300);
    // The extra character copies the terminator along with the path.
    std::memcpy(j.record.data() + kDriverIniPath, ini_.c_str(), 2 * (ini_.size() + 1));
    j.Set<std::uint64_t>(kPrinterHandle, printer_);
    j.Set<std::uint32_t>(jf::kPrintCount, 2);
    j.Set<std::int16_t>(jf::kPaperWidth, 120);
    j.Set<std::int16_t>(jf::kPaperHeight, 150);
    // The job information starts with the spooler's job number;
    // AFailedEndLeavesOnlyTheFilesRecordsName overwrites these bytes to make the end fail.
    std::memcpy(job_info_, &job_id_, 4);
    const std::u16string doc = u"Holiday";
    std::memcpy(job_info_ + jf::kJobInfoDocument, doc.c_str(), 2 * (doc.size() + 1));
    j.job_info = job_info_;
  }
  // The document start; the suite's temporary folder exists as the installer leaves it.
  int Start() {
    const int r = DsplStartDoc(job_.get());
    // The folder's name comes from the product path of the device that the start has just made, so
    // it can be created only after a start that worked.
    if (r) fs::create_directories(Folder());
    return r;
  }
  void TearDown() override {
    // The job goes first because its record still holds the printer handle that is closed next.
    job_.reset();
    if (printer_) spooler::ClosePrinter(printer_);
  }

  // One page: a filled rectangle in the given rows (none: an empty page).
  int Page(int top, int bottom, bool cancelled = false) {
    // Negative results tell which step failed: -1 no device, -2 StartPage, -3 NextBand, -4 the
    // fill. Otherwise the result is that of EndPage, and the tests expect 1 even for a cancelled
    // or an empty page.
    DsplDevice* d = dspl::DeviceOf(job_.get());
    if (d == nullptr) return -1;
    std::uint32_t unit = 0, units = 0;
    if (d->StartPage(*job_, &unit, &units) == 0) return -2;
    for (;;) {
      std::int32_t band[4];
      const int r = d->NextBand(*job_, band, 0);
      if (r == 0) return -3;
      // An empty page skips the drawing but still runs through its bands, so the device sees a
      // complete page without marks.
      if (top < bottom) {
        // The fill record holds left, top, right and bottom as 16-bit values from byte 4 and the
        // colour at byte 12. The same rectangle is sent again for each band.
        std::uint8_t rec[16] = {33, 0};
        const std::int16_t v[4] = {10, static_cast<std::int16_t>(top), 100, static_cast<std::int16_t>(bottom)};
        std::memcpy(rec + 4, v, 8);
        const std::uint32_t colour = 0x0000FF;
        std::memcpy(rec + 12, &colour, 4);
        if (d->entries.fill_rect16(job_.get(), rec, nullptr, nullptr, nullptr, d) == 0) return -4;
      }
      // A result of 2 marks the last band, which has to be drawn as well, so the test for it
      // stands after the fill.
      if (r == 2) break;
    }
    return d->EndPage(*job_, cancelled);
  }
  // Ends the document and the spool job; the port's records.
  std::vector<Record> End(bool abort = false) {
    // Tests that call EndDoc themselves reset the output first; this block is then skipped and the
    // document is not ended twice.
    if (auto& d = job_->outputs[1]) {
      if (abort) d->AbortDoc(*job_);
      else d->EndDoc(*job_);
      // The device is destroyed while the spool document is still open.
      d.reset();
    }
    // The port file is read only after the document has ended and the queue has drained; before
    // that, records could be absent from it.
    EXPECT_TRUE(spooler::EndDocPrinter(printer_));
    EXPECT_TRUE(spooler::WaitQueueEmpty(printer_, 10000));
    return ParseRecords(ReadBytes(port_));
  }
  std::string Folder() const {
    DsplDevice* d = dspl::DeviceOf(job_.get());
    const std::u16string p = FilesOf(d)->product_path;
    // The slash is kept, so that a file name can be appended directly.
    return ToUtf8(p.substr(0, p.find_last_of(u'/') + 1));
  }
  std::string Id() const { return ToUtf8(FilesOf(dspl::DeviceOf(job_.get()))->product_id); }
  static std::vector<fs::path> FilesIn(const std::string& folder) {
    std::vector<fs::path> out;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename());
    // Directory order is unspecified, so the names are sorted to make them comparable.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Declared first and so destroyed last, after the members that refer to files below it.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  std::u16string ini_;
  fs::path port_;
  spooler::PrinterHandle printer_ = 0;
  std::uint32_t job_id_ = 0;
  std::unique_ptr<jc::JobConContext> job_;
  alignas(4) std::uint8_t job_info_[2048] = {};
};

// The last page's files carry "_End" in their names, and which page is last is known only when the
// document ends. So a page is announced once a later one has ended, and the final page and the
// product follow at EndDoc.
TEST_F(DespoolJob, ThreePagesAndAnEmptyOneBecomeAProduct) {
  ASSERT_EQ(Start(), 1);
  const std::string folder = Folder(), id = Id();
  ASSERT_EQ(Page(0, 50), 1);
  ASSERT_EQ(Page(0, 0), 1);  // empty: its number goes to the next page
  ASSERT_EQ(Page(70, 140), 1);
  ASSERT_EQ(Page(20, 30), 1);
  const std::vector<Record> records = End();
  std::vector<std::pair<int, std::string>> got;
  for (const auto& r : records) got.emplace_back(r.kind, r.path);
  const std::vector<std::pair<int, std::string>> want = {
      {2, folder + id + "_0.img"},     {3, folder + id + "_0.imf"},     {2, folder + id + "_1.img"},
      {3, folder + id + "_1.imf"},     {2, folder + id + "_2_End.img"}, {3, folder + id + "_2_End.imf"},
      {1, folder + id + ".pdct"}};
  EXPECT_EQ(got, want);
  ASSERT_EQ(records.size(), 7u);
  // The print count and the paper size that SetUp put into the job record.
  EXPECT_EQ(records[6].values, (std::vector<std::int32_t>{2, 120, 150}));
  for (const auto& r : records) EXPECT_TRUE(fs::exists(r.path)) << r.path;
  // Rows from the first drawn unit to the end of the last: 120 pixels of 3 bytes.
  EXPECT_EQ(fs::file_size(folder + id + "_0.img"), 64u * 360);
  // Rows 70 to 139 touch the units that cover 64 to 127 and 128 to 191, so 128 rows are stored
  // although the sheet has 150.
  EXPECT_EQ(fs::file_size(folder + id + "_1.img"), 128u * 360);
  const std::string info = ToUtf8([&] {
    // The information file holds UTF-16 with the low byte first; it is put together by hand so
    // that its text can be searched.
    const Bytes b = ReadBytes(folder + id + "_1.imf");
    std::u16string s;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) s += static_cast<char16_t>(b[i] | b[i + 1] << 8);
    return s;
  }());
  EXPECT_NE(info.find("PageInfo"), std::string::npos);
  EXPECT_EQ(FilesIn(folder).size(), 7u);
}

// A lone page is both first and last, so it gets number 0 and the "_End" name together. Its two
// records and the product's make three.
TEST_F(DespoolJob, OnePageIsAnnouncedAtTheEnd) {
  ASSERT_EQ(Start(), 1);
  const std::string folder = Folder(), id = Id();
  ASSERT_EQ(Page(0, 20), 1);
  const std::vector<Record> records = End();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].path, folder + id + "_0_End.img");
  EXPECT_EQ(records[1].path, folder + id + "_0_End.imf");
  EXPECT_EQ(records[2].path, folder + id + ".pdct");
}

TEST_F(DespoolJob, CancelledPagesAndJobsLeaveNothing) {
  ASSERT_EQ(Start(), 1);
  const std::string folder = Folder(), id = Id();
  ASSERT_EQ(Page(0, 20), 1);
  // The cancelled page still ends with 1; its loss shows only in the files and the counter.
  ASSERT_EQ(Page(0, 20, true), 1);  // cut off: discarded
  ASSERT_EQ(Page(0, 20), 1);
  // The cut-off page kept no file and no number: the third page is number 1.
  EXPECT_TRUE(fs::exists(folder + id + "_1.img"));
  EXPECT_FALSE(fs::exists(folder + id + "_2.img"));
  EXPECT_EQ(FilesOf(dspl::DeviceOf(job_.get()))->page_counter, 2u);
  // The cancel comes before End, so EndDoc runs on a job that the spooler has already cancelled.
  ASSERT_TRUE(spooler::SetJob(printer_, job_id_, spooler::kJobCancel));
  // Only the first page was announced (when the third ended): nothing follows the cancel.
  const std::vector<Record> records = End();
  // An upper bound, not an exact count: the page's image and information records are the most that
  // may arrive.
  EXPECT_LE(records.size(), 2u);
  for (const auto& r : records) EXPECT_EQ(r.path.find("_End"), std::string::npos);
  // The files of the announced page are gone too, not just those of the page still held back.
  EXPECT_TRUE(FilesIn(folder).empty());
}

TEST_F(DespoolJob, AnAbortedJobRemovesItsFiles) {
  ASSERT_EQ(Start(), 1);
  const std::string folder = Folder();
  ASSERT_EQ(Page(0, 20), 1);
  ASSERT_EQ(Page(0, 20), 1);
  // The abort takes the place of EndDoc, so the second page is never named as the last one and
  // brings no records.
  const std::vector<Record> records = End(true);
  ASSERT_EQ(records.size(), 2u);  // the first page was announced before the abort
  EXPECT_TRUE(FilesIn(folder).empty());
}

TEST_F(DespoolJob, WithoutASenderAddressNothingIsAnnounced) {
  // Removes the value that SetUp wrote, and does so before the start, so the whole document runs
  // without it.
  ASSERT_EQ(RegDeleteValue(RegHive::LocalMachine, kZELInstallerKey, u"InstallOption"), RegResult::Ok);
  ASSERT_EQ(Start(), 1);
  const std::string folder = Folder();
  ASSERT_EQ(Page(0, 20), 1);
  ASSERT_EQ(Page(0, 20), 1);
  // The order cannot be carried on: the end fails.
  EXPECT_EQ(job_->outputs[1]->EndDoc(*job_), 0);
  job_->outputs[1].reset();
  const std::vector<Record> records = End();
  // Two pages at two records each. The last is the second page's information record, of kind 3,
  // where a finished order would add one of kind 1.
  ASSERT_EQ(records.size(), 4u);  // the pages, no product
  EXPECT_EQ(records[3].kind, 3);
  EXPECT_TRUE(FilesIn(folder).empty());
}

TEST_F(DespoolJob, AFailedEndLeavesOnlyTheFilesRecordsName) {
  ASSERT_EQ(Start(), 1);
  const std::string folder = Folder(), id = Id();
  ASSERT_EQ(Page(0, 20), 1);
  ASSERT_EQ(Page(0, 20), 1);
  ASSERT_EQ(Page(0, 20), 1);
  // The spooler no longer knows the job: its state cannot be had at the end.
  const std::uint32_t unknown = job_id_ + 1000;
  // Only the number in the job information changes. The printer handle stays valid, so the records
  // already written still reach the port.
  std::memcpy(job_info_, &unknown, 4);
  EXPECT_EQ(job_->outputs[1]->EndDoc(*job_), 0);
  job_->outputs[1].reset();
  const std::vector<Record> records = End();
  // Pages 0 and 1 were announced as the next pages ended; page 2 never was.
  std::vector<std::string> named;
  for (const auto& r : records) named.push_back(fs::path(r.path).filename().string());
  // Neither name has "_End", since the end failed before the last page was announced.
  EXPECT_EQ(named, (std::vector<std::string>{id + "_0.img", id + "_0.imf", id + "_1.img", id + "_1.imf"}));
  std::vector<fs::path> want;
  for (const auto& n : named) want.emplace_back(n);
  std::sort(want.begin(), want.end());
  // Unlike after a cancel or an abort, the files already named to the port stay; page 2's files
  // and the product file are gone.
  EXPECT_EQ(FilesIn(folder), want);
}

TEST_F(DespoolJob, FileOutputMustBeAsked) {
  job_->Set<std::uint16_t>(kOutputOptions, 0);
  EXPECT_EQ(DsplStartDoc(job_.get()), 0);
  EXPECT_EQ(job_->outputs[1], nullptr);
  // The second argument must be 1 and the option must be set; either one alone gives null.
  EXPECT_EQ(MakeDespoolOutput(*job_, 1), nullptr);
  job_->Set<std::uint16_t>(kOutputOptions, 0x4000);
  EXPECT_EQ(MakeDespoolOutput(*job_, 0), nullptr);
  std::unique_ptr<jc::OutputDevice> out = MakeDespoolOutput(*job_, 1);
  ASSERT_NE(out, nullptr);
  // MakeDespoolOutput hands the device to its caller and leaves the job's slot empty, whereas
  // DsplStartDoc fills the slot.
  EXPECT_EQ(job_->outputs[1], nullptr);
  // Without OrderFiles64 nothing is made.
  zel::test::WriteFile(root_.path() / "Driver" / "QM8200.ini",
                       "[User Mode Printer Driver Information]\nIMMDModule64=QmRaster64.so\n"
                       "UIModuleI64=StudioDriverUi64.so\nZELProduct=missing.so\n");
  // The option is still set here, so the product module that cannot be found is what makes the
  // start fail.
  EXPECT_EQ(DsplStartDoc(job_.get()), 0);
  EXPECT_EQ(job_->outputs[1], nullptr);
}

}  // namespace
}  // namespace zel::despool
