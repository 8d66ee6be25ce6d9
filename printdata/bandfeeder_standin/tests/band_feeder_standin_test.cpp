/*
 * Loads the band feeder library at run time, drives it through its five entry points and checks
 * both the return codes and the bytes it emits. The fixture fills the job, page and option
 * records, and the output callback gathers the stream in a Sink that the fixture owns. One test
 * hands that stream to the job interpreter and searches the page texts for the record values; the
 * other makes calls in the wrong order. A job runs as init_job, then init_page, band_out and
 * terminate_page for each page, then destroy_job.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "emulator/job_interpreter.h"
#include "platform/module_loader.h"
#include "printdata/bandfeeder/band_records.h"

namespace {

struct Library {
  Library() {
    const char* dir = std::getenv("ZEL_LIB_DIR");
    module = zel::LoadedModule(std::string(dir ? dir : ".") + "/libBandFeederStandin.so");
    init_job = module.Function<BandInitJobFn>(kBandInitJobName);
    init_page = module.Function<BandInitPageFn>(kBandInitPageName);
    band_out = module.Function<BandOutFn>(kBandOutName);
    terminate_page = module.Function<BandTerminatePageFn>(kBandTerminatePageName);
    destroy_job = module.Function<BandDestroyJobFn>(kBandDestroyJobName);
  }
  // False when the library or a single symbol is missing, so SetUp fails and the test body never
  // calls through a null pointer.
  bool Complete() const { return module.Loaded() && init_job && init_page && band_out && terminate_page && destroy_job; }
  zel::LoadedModule module;
  BandInitJobFn init_job = nullptr;
  BandInitPageFn init_page = nullptr;
  BandOutFn band_out = nullptr;
  BandTerminatePageFn terminate_page = nullptr;
  BandDestroyJobFn destroy_job = nullptr;
};

struct Sink {
  std::vector<std::uint8_t> bytes;
  bool fail = false;
};

// Appends, so output delivered over several calls ends up whole and in order. With fail set
// nothing is stored and the 0 reports the refusal to the library.
std::uint8_t Collect(void* param, const void* data, std::uint32_t length) {
  auto* sink = static_cast<Sink*>(param);
  if (sink->fail) return 0;
  auto* p = static_cast<const std::uint8_t*>(data);
  sink->bytes.insert(sink->bytes.end(), p, p + length);
  return 1;
}

class BandFeederStandin : public testing::Test {
 protected:
  // The records point at one another and at sink_, all of them fixture members, so the pointers
  // hold for the whole test. A test may still change a field before the call that takes the
  // record.
  void SetUp() override {
    ASSERT_TRUE(lib_.Complete()) << zel::LastModuleError();
    job_record_.version = 100;
    job_record_.src_format = 1;
    job_record_.src_resolution = {360, 360};
    job_record_.src_print_area = {8, 30};
    job_record_.bin_ID = 3;
    info_.cvp_exec_flag = 1;
    job_record_.lpML_InfoStruct = &info_;
    options_.lpfnOutput = &Collect;
    options_.hParam = &sink_;
    page_.version = 100;
    page_.brightness = 7;
    page_info_.page_length = 1234;
    page_info_.next_sorter_tray_num = -1;
    page_.lpML_PageInfoStruct = &page_info_;
  }

  // A page of `bands` bands of 4 lines, 8 pixels wide.
  void Page(void* job, int bands) {
    // A failed ASSERT leaves only this helper; the test that called it carries on.
    ASSERT_EQ(lib_.init_page(job, &page_), 0);
    std::vector<std::uint8_t> pixels(8 * 3 * 4, 0x40);
    for (int i = 0; i < bands; ++i) {
      BandRect band{0, i * 4, 8, i * 4 + 4};
      BandRect clip{0, 0, 8, 4};
      BandBitmap bitmap{8 * 3, pixels.data()};
      BandNumber number{static_cast<std::uint16_t>(i), 0, 0, 0};
      ASSERT_EQ(lib_.band_out(job, &clip, &bitmap, nullptr, &band, &number), 0);
    }
    PageEndRecord end{1, 0, 1};
    ASSERT_EQ(lib_.terminate_page(job, &end), 0);
  }

  Library lib_;
  Sink sink_;
  PRTSTRUCT3 job_record_{};
  ML_INFOSTRUCT info_{};
  OPTSTRUCT options_{};
  HTSTRUCT3 page_{};
  ML_PAGEINFOSTRUCT page_info_{};
};

TEST_F(BandFeederStandin, EveryPageBecomesAPageOfTheJobStreamWithItsRecordFields) {
  // One value of two bytes and one of length 0: "AB" must show up as the hex digits 4142, and the
  // empty value must keep its field name with nothing after it.
  std::uint32_t lengths[2] = {2, 0};
  char line1[] = "AB";
  char line2[] = "";
  char* lines[2] = {line1, line2};
  CVPDATA cvp{1, 2, lengths, lines};
  page_info_.lpCvpData = &cvp;
  void* job = nullptr;
  ASSERT_EQ(lib_.init_job(&job, &job_record_, &options_), 0);
  ASSERT_NE(job, nullptr);
  Page(job, 3);
  Page(job, 2);
  ASSERT_EQ(lib_.destroy_job(job), 0);

  qm_emu::JobInterpreter reader;
  // Fed only after destroy_job, so whatever the library writes while closing the job is part of
  // the stream.
  reader.Feed(sink_.bytes.data(), sink_.bytes.size());
  qm_emu::JobSummary summary = reader.Finish();
  ASSERT_EQ(summary.pages.size(), 2u);
  ASSERT_EQ(summary.pages[0].texts.size(), 1u);
  const std::string& first = summary.pages[0].texts[0];
  // The spaces around the fields make each match exact: "page=1 " does not accept page=12, and "
  // bin=3 " does not accept a longer name ending in bin.
  for (const char* field : {"page=1 ", " src_format=1 ", " src_res=360x360 ", " area=8x30 ", " bin=3 ",
                            " cvp_exec=1 ", " brightness=7 ", " page_length=1234 ", " sorter=-1 ", " cvp1=4142 ",
                            " cvp2= ", " bands=3 numbering=ok lines=12 bottom=12 "})
    EXPECT_NE(first.find(field), std::string::npos) << field << " in " << first;
  EXPECT_NE(summary.pages[1].texts[0].find("page=2 "), std::string::npos);
  EXPECT_NE(summary.pages[1].texts[0].find(" bands=2 "), std::string::npos);
}

TEST_F(BandFeederStandin, CallsOutOfOrderAreRefusedWithTheLibrarysCodes) {
  PageEndRecord end{1, 0, 1};
  BandRect rect{0, 0, 8, 4};
  std::uint8_t pixel[96] = {};
  BandBitmap bitmap{24, pixel};
  BandNumber number{};
  EXPECT_EQ(lib_.init_page(nullptr, &page_), kBandNullJob);
  EXPECT_EQ(lib_.band_out(nullptr, &rect, &bitmap, nullptr, &rect, &number), kBandNullJob);
  EXPECT_EQ(lib_.terminate_page(nullptr, &end), kBandNullJob);
  EXPECT_EQ(lib_.destroy_job(nullptr), kBandNullJob);
  // Starts as a non-null value, so the null check after the failed init_job shows that the library
  // itself cleared the handle.
  void* job = reinterpret_cast<void*>(1);
  job_record_.version = 0;
  EXPECT_EQ(lib_.init_job(&job, &job_record_, &options_), kBandUnreadable);
  EXPECT_EQ(job, nullptr);
  job_record_.version = 100;
  ASSERT_EQ(lib_.init_job(&job, &job_record_, &options_), 0);
  // No page is open yet, so both ending a page and sending a band are refused; once init_page has
  // succeeded, a second one is refused as well.
  EXPECT_EQ(lib_.terminate_page(job, &end), kBandWrongState);
  EXPECT_EQ(lib_.band_out(job, &rect, &bitmap, nullptr, &rect, &number), kBandWrongState);
  ASSERT_EQ(lib_.init_page(job, &page_), 0);
  EXPECT_EQ(lib_.init_page(job, &page_), kBandWrongState);
  // An empty clip produces nothing.
  BandRect empty{0, 0, 0, 0};
  EXPECT_EQ(lib_.band_out(job, &empty, &bitmap, nullptr, &rect, &number), 0);
  // From here the callback refuses all output. The page end has to report that as -15, yet the job
  // can still be destroyed with result 0.
  sink_.fail = true;
  EXPECT_EQ(lib_.terminate_page(job, &end), -15);
  EXPECT_EQ(lib_.destroy_job(job), 0);
}

}  // namespace
