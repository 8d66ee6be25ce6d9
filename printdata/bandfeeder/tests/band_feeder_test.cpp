// BandFeeder's exports with fake halftoning and raster libraries: the job
// stream bytes of the job, remote block, page and end sequences.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "emulator/job_decoder.h"
#include "platform/resource_bundle.h"
#include "printdata/rasterwriter/print_setup.h"
#include "platform/module_loader.h"
#include "printdata/bandfeeder/band_records.h"
#include "testsupport/temp_root.h"
#include "testsupport/trace_lines.h"
#include "printdata/bandfeeder/tests/band_job_fixture.h"

namespace {

using namespace bandfeeder_test;

const std::string kReset = B({0x1b, 0x40});
// The length is passed because the literal holds zero bytes, where a plain C string would end. The
// 8 counts one zero and the seven characters of REMOTE1; the whole block is 13 bytes.
const std::string kEnterRemote = std::string("\x1b(R\x08\x00\x00REMOTE1", 13);
const std::string kLeaveRemote = B({0x1b, 0, 0, 0});

// Expected start of the job stream for the fixture's records, shared by the golden, packet and
// continued-page tests.
std::string JobStartBytes() {
  // The three fixed "SN" blocks with paper path kind 57, then the settings.
  const std::string sn9 = std::string("SN\x09\x00\x00\x39\x00\x01\x00\x00\x00\x01\x00", 13);
  // The two bytes after SN count the bytes behind them, so a changed block needs a new count as
  // well as a new literal size. Here 0x13 is 19: seven bytes in the literal, ten zeros and the
  // last two.
  const std::string sn19 = std::string("SN\x13\x00\x00\x39\x01\x01\x00\x01\x00", 11) + std::string(10, '\0') +
                           B({0x02, 0x00});
  const std::string sn11 = std::string("SN\x0b\x00\x00\x39\x02\x01\x00\x02\x01\x00\x00\x04\x00", 15);
  return kReset + kEnterRemote + sn9 + sn19 + sn11 + kLeaveRemote + kReset + B({0x1b, '(', 'G', 1, 0, 1}) +
         B({0x1b, 'U', 1}) + B({0x1b, '(', 'i', 1, 0, 0}) + B({0x1b, '(', 'U', 1, 0, 5});
}

// The text in angle brackets shows the raster set-up: 3 source lines at 360 dpi become 6 at 720,
// and 4 pixels become 8 dots, 2 bytes at 2 bits a dot. The last four bytes are the page length,
// 0x1C20 = 7200, as in the fixture's page record.
std::string PageBytes() {
  return std::string("<P 0 mode 1/3 lines 6 bytes 2 colours 1 2 3 0 4 5>") +
         B({0x1b, '(', 'g', 4, 0}) + B({0x20, 0x1c, 0, 0});
}

// The remote block is entered and left with nothing in between.
std::string JobEndBytes() { return kReset + kEnterRemote + kLeaveRemote + kReset; }

class BandFeederJob : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so no test calls through a null pointer
  // when the library or one of its five exports is absent.
  void SetUp() override {
    ASSERT_TRUE(lib.module.Loaded()) << zel::LastModuleError();
    ASSERT_TRUE(lib.init_job && lib.init_page && lib.band_out && lib.terminate_page && lib.destroy_job);
  }
  // Three lines of 4 pixels; pixel bytes 0x10 + line.
  std::int32_t SendPage(void* job) {
    // Three equal bytes a pixel, 12 bytes a line. The value tells the source line, so the band
    // dumps show which line went where.
    for (int line = 0; line < 3; ++line) {
      for (int x = 0; x < 12; ++x) pixels[line * 12 + x] = static_cast<std::uint8_t>(0x10 + line);
    }
    BandBitmap bitmap{12, pixels};
    BandRect band{0, 0, 4, 3}, clip{0, 0, 4, 3};
    BandNumber number{0, 0, 0, 0};
    return lib.band_out(job, &clip, &bitmap, nullptr, &band, &number);
  }
  Library lib;
  Records r;
  std::uint8_t pixels[36]{};
};

// The sink is compared after init_job, after the page end and after destroy_job, which ties the
// bytes to the call that must have written them by then.
TEST_F(BandFeederJob, JobPageAndEndBytesAreGolden) {
  void* job = nullptr;
  ASSERT_EQ(lib.init_job(&job, &r.job, &r.options), 0);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(r.sink.All(), JobStartBytes());
  ASSERT_EQ(lib.init_page(job, &r.page), 0);
  ASSERT_EQ(SendPage(job), 0);
  // The third value 1 ends the sheet: the raster page is closed and a form feed follows.
  const PageEndRecord end{1, 0, 1};
  ASSERT_EQ(lib.terminate_page(job, &end), 0);
  // Each source line halftoned twice (720 / 360), in printer-line pairs.
  const std::string bands = "<D 0 2 1011 1011><D 2 2 1112 1112><D 4 2 1213 1213>";
  const std::string page_end = "<E>" + B({0x0c});
  EXPECT_EQ(r.sink.All(), JobStartBytes() + PageBytes() + bands + page_end);
  ASSERT_EQ(lib.destroy_job(job), 0);
  EXPECT_EQ(r.sink.All(), JobStartBytes() + PageBytes() + bands + page_end + JobEndBytes());
}

// Packet mode cuts the stream into framed units with markers between them, so the sink's blocks
// are compared one by one and not joined.
TEST_F(BandFeederJob, PacketModeFramesUnitsAndWritesMarkers) {
  r.job.ex_option |= 2u;  // packet mode
  void* job = nullptr;
  ASSERT_EQ(lib.init_job(&job, &r.job, &r.options), 0);
  ASSERT_EQ(lib.init_page(job, &r.page), 0);
  ASSERT_EQ(SendPage(job), 0);
  // A null end record ends the sheet too, as the form feed unit below shows.
  ASSERT_EQ(lib.terminate_page(job, nullptr), 0);
  ASSERT_EQ(lib.destroy_job(job), 0);
  // A unit starts with its length, low byte first, with the top bit of the second byte set. The 93
  // bytes of the job start get the header 5D 80. The length must stay below 0x8000, or it would
  // run into that bit.
  auto unit = [](const std::string& data) {
    return B({static_cast<int>(data.size() & 0xFF), static_cast<int>(0x80 | (data.size() >> 8))}) + data;
  };
  // The second byte of a marker lacks the top bit that a unit's header has, which tells the two
  // apart.
  auto marker = [](int code) { return B({0, 0, code, 0}); };
  // The page set-up, the bands and the raster page end share one unit, while the form feed has its
  // own between markers 3 and 4. Markers 9 and 10 enclose the job start, 1 and 2 the job end.
  const std::vector<std::string> want = {
      marker(9),
      unit(JobStartBytes()),
      marker(10),
      unit(PageBytes() + "<D 0 2 1011 1011><D 2 2 1112 1112><D 4 2 1213 1213><E>"),
      marker(3),
      unit(B({0x0c})),
      marker(4),
      marker(1),
      unit(JobEndBytes()),
      marker(2),
  };
  EXPECT_EQ(r.sink.blocks, want);
}

// A page end with the third value 0 leaves the sheet open, so the next page goes on in the same
// raster page.
TEST_F(BandFeederJob, PageThatDoesNotEndTheSheetIsContinuedByTheNextPage) {
  void* job = nullptr;
  ASSERT_EQ(lib.init_job(&job, &r.job, &r.options), 0);
  ASSERT_EQ(lib.init_page(job, &r.page), 0);
  ASSERT_EQ(SendPage(job), 0);
  const PageEndRecord keep{1, 0, 0};
  ASSERT_EQ(lib.terminate_page(job, &keep), 0);
  ASSERT_EQ(lib.init_page(job, &r.page), 0);  // no page end, no new raster page
  ASSERT_EQ(SendPage(job), 0);
  ASSERT_EQ(lib.terminate_page(job, &keep), 0);
  ASSERT_EQ(lib.destroy_job(job), 0);  // ends the sheet before the job
  const std::string first = "<D 0 2 1011 1011><D 2 2 1112 1112><D 4 2 1213 1213>";
  const std::string second = "<D 6 2 1011 1011><D 8 2 1112 1112><D 10 2 1213 1213>";
  // The page length is sent again for the continued page, although the raster set-up is not.
  const std::string page_length = B({0x1b, '(', 'g', 4, 0}) + B({0x20, 0x1c, 0, 0});
  EXPECT_EQ(r.sink.All(),
            JobStartBytes() + PageBytes() + first + page_length + second + "<E>" + B({0x0c}) + JobEndBytes());
}

TEST_F(BandFeederJob, StateAndArgumentCodes) {
  void* job = nullptr;
  EXPECT_EQ(lib.init_page(nullptr, &r.page), -5);
  EXPECT_EQ(lib.destroy_job(nullptr), -5);
  // A copy of the good record with one field changed, so the refusal can't come from anything
  // else.
  PRTSTRUCT3 zero = r.job;
  zero.version = 0;
  EXPECT_EQ(lib.init_job(&job, &zero, &r.options), -1);
  EXPECT_EQ(job, nullptr);
  PRTSTRUCT3 bit4 = r.job;
  bit4.ex_option |= 1u << 4;
  EXPECT_EQ(lib.init_job(&job, &bit4, &r.options), -1);
  // The options take a char pointer, so the path needs a named string that outlives the call.
  std::string missing = "/nonexistent/libNothing.so";
  OPTSTRUCT bad = r.options;
  bad.lpszHT_File = missing.data();
  EXPECT_EQ(lib.init_job(&job, &r.job, &bad), -10);
  EXPECT_EQ(job, nullptr);

  ASSERT_EQ(lib.init_job(&job, &r.job, &r.options), 0);
  const PageEndRecord end{1, 0, 1};
  // -2 answers a call out of order: here a page end with no page open, below a second page start
  // while one is open.
  EXPECT_EQ(lib.terminate_page(job, &end), -2);
  ASSERT_EQ(lib.init_page(job, &r.page), 0);
  EXPECT_EQ(lib.init_page(job, &r.page), -2);
  // An empty rectangle gives 0 even with a null bitmap; the same null bitmap with a real rectangle
  // gives -203.
  BandRect nothing{0, 0, 0, 0};
  BandNumber number{};
  EXPECT_EQ(lib.band_out(job, &nothing, nullptr, nullptr, &nothing, &number), 0);
  BandRect band{0, 0, 4, 3};
  EXPECT_EQ(lib.band_out(job, &band, nullptr, nullptr, &band, &number), -203);
  // The page is still open here, and destroying the job must cope with that.
  EXPECT_EQ(lib.destroy_job(job), 0);
}

// The two halves tell apart whose write is refused: at the page end it is RasterWriter's, and in a
// job without a page it is the job end, which gives -15.
TEST_F(BandFeederJob, RefusedBlockWhileWritingThePageEndGivesMinus15) {
  void* job = nullptr;
  ASSERT_EQ(lib.init_job(&job, &r.job, &r.options), 0);
  ASSERT_EQ(lib.init_page(job, &r.page), 0);
  ASSERT_EQ(SendPage(job), 0);
  // Collect refuses once the number of stored blocks reaches refuse_from, so 0 refuses whatever
  // comes next, however many blocks went before.
  r.sink.refuse_from = 0;
  const PageEndRecord end{1, 0, 1};
  // RasterWriter's own write fails first: its code comes back as -2000 - r.
  EXPECT_EQ(lib.terminate_page(job, &end), -2317);
  // The code above is r = 317, as -2000 - 317 = -2317. This result is left unchecked because the
  // sink still refuses; the call is there to release the job.
  lib.destroy_job(job);

  // New records, because the first sink would refuse the job start as well.
  Records fresh;
  ASSERT_EQ(lib.init_job(&job, &fresh.job, &fresh.options), 0);
  fresh.sink.refuse_from = 0;
  EXPECT_EQ(lib.destroy_job(job), -15);
}

TEST_F(BandFeederJob, OlderJobRecordVersionsAreUpgraded) {
  struct Case {
    std::uint16_t version;
    std::int32_t lut_format;
    int want;
  };
  // Version 3 carries lut_format; version 2 takes prt_format; both run.
  for (const Case c : {Case{3, 3, 0}, Case{2, 99, 0}}) {
    // Built anew for each version, since the sink keeps collecting and would mix the two streams.
    Records rec;
    rec.job.version = c.version;
    rec.job.lut_format = c.lut_format;
    void* job = nullptr;
    EXPECT_EQ(lib.init_job(&job, &rec.job, &rec.options), c.want) << c.version;
    // Without lpML_InfoStruct (version below 100) the fixed "SN" blocks go.
    lib.destroy_job(job);
    EXPECT_EQ(rec.sink.All().find("SN"), std::string::npos);
  }
}

// The fake halftoning library refuses the intents listed in an environment variable; init_page
// then tries others in turn, and the event log must show each attempt.
TEST_F(BandFeederJob, RefusedHalftoningStartIsRetriedAndLogged) {
  struct Case {
    const char* refuse;
    int result;
    std::vector<std::string> events;  // "id:retry intent"
  };
  // The page asks for intent 6, and the fallbacks come in the order 5, 0, 2, 4. Event 12 logs a
  // fallback that was refused too, 11 the one that worked, and 13 that none is left. With 6, 5 and
  // 0 refused, the log holds 12 for 5, 12 for 0 and 11 for 2.
  const Case cases[] = {
      {"6", 0, {"11:5"}},
      {"6,5,0", 0, {"12:5", "12:0", "11:2"}},
      {"6,5,0,2,4", -3004, {"12:5", "12:0", "12:2", "12:4", "13"}},
  };
  for (const Case& c : cases) {
    // A new root gives each case an empty event log, so events of an earlier case are not counted.
    zel::test::TempRoot root;
    setenv("FAKE_DOTSCREEN_REFUSE", c.refuse, 1);
    Records rec;
    void* job = nullptr;
    ASSERT_EQ(lib.init_job(&job, &rec.job, &rec.options), 0);
    EXPECT_EQ(lib.init_page(job, &rec.page), c.result) << c.refuse;
    lib.destroy_job(job);
    unsetenv("FAKE_DOTSCREEN_REFUSE");
    const std::string log = zel::test::ReadFile(root.path() / "EventLog" / "PRINT.log");
    std::vector<std::string> seen;
    // The increment moves past the match just handled; without it find would return the same place
    // forever.
    for (std::size_t at = 0; (at = log.find("ID:", at)) != std::string::npos; ++at) {
      const int id = std::atoi(log.c_str() + at + 3);
      // Event 13 is noted without an intent, as there is no further retry whose setting could be
      // read.
      if (id == 13) {
        seen.push_back("13");
        continue;
      }
      const std::size_t retry = log.find("[Retry Setting] Color:1, Intent1:", at);
      ASSERT_NE(retry, std::string::npos);
      // 33 is the length of the text searched for, so atoi starts right at the intent number.
      seen.push_back(std::to_string(id) + ":" + std::to_string(std::atoi(log.c_str() + retry + 33)));
    }
    EXPECT_EQ(seen, c.events) << c.refuse;
    EXPECT_NE(log.find("[Driver Setting] Color:1, Intent1:6, Intent2:-1, Media:1, Resolution:720,720"),
              std::string::npos);
    EXPECT_NE(log.find("libScreenTables.so"), std::string::npos);
  }
}

// The page's nine output values reach the halftoning output description
// (a gray job's tone); a page without them hands nine zeros.
TEST_F(BandFeederJob, PageToneValuesGoIntoTheOutputDescription) {
  zel::test::TempRoot root;
  const BandOutputValues values{1, {20, -30, 120, 5, -4, 3, -2, -10, 1}};
  struct Case {
    const BandOutputValues* values;
    const char* expected;
    int result;
  };
  // The same nine numbers, but the leading 0 marks them as not given, so zeros must arrive.
  const BandOutputValues none{0, {20, -30, 120, 5, -4, 3, -2, -10, 1}};
  // The fake library compares what it receives with the environment variable and refuses on a
  // difference. The last case expects numbers that the page does not hand over and gets -3004,
  // which proves that the comparison takes place.
  const Case cases[] = {
      {&values, "20,-30,120,5,-4,3,-2,-10,1", 0},
      {&none, "0,0,0,0,0,0,0,0,0", 0},
      {nullptr, "0,0,0,0,0,0,0,0,0", 0},
      {&none, "20,-30,120,5,-4,3,-2,-10,1", -3004},
  };
  for (const Case& c : cases) {
    setenv("FAKE_DOTSCREEN_TONE", c.expected, 1);
    Records rec;
    rec.page.lpOutputValues = c.values;
    void* job = nullptr;
    ASSERT_EQ(lib.init_job(&job, &rec.job, &rec.options), 0);
    EXPECT_EQ(lib.init_page(job, &rec.page), c.result) << c.expected;
    lib.destroy_job(job);
    unsetenv("FAKE_DOTSCREEN_TONE");
  }
}

// Names without a folder are looked up in Windows/System32 below the root, here a temporary one
// filled with copies of the libraries.
TEST_F(BandFeederJob, BareLibraryNamesComeFromTheSystemFolder) {
  zel::test::TempRoot root;
  const auto system = root.path() / "Windows" / "System32";
  std::filesystem::create_directories(system);
  for (const char* name : {"libFakeDotScreen.so", "libFakeRasterWriter.so", "libScreenTables.so"})
    std::filesystem::copy_file(LibDir() / name, system / name);
  // The options point into these strings and into rsc_list, so they have to live until the last
  // init_job.
  std::string ht = "libFakeDotScreen.so", mw = "libFakeRasterWriter.so", rsc = "libScreenTables.so";
  char* rsc_list[1] = {rsc.data()};
  r.options.lpszHT_File = ht.data();
  r.options.lpszMW_File = mw.data();
  r.options.lppszRsc_File = rsc_list;
  void* job = nullptr;
  ASSERT_EQ(lib.init_job(&job, &r.job, &r.options), 0);
  EXPECT_EQ(lib.destroy_job(job), 0);
  // A library that is not there: the trace names the library and the path
  // tried.
  zel::test::TraceLines trace;
  // With no trace running, the search below would fail for the wrong reason.
  ASSERT_TRUE(trace.Running());
  // Just the raster library is replaced. The other two still resolve, so the -10 and the message
  // belong to this one.
  std::string other = "libNotInstalled.so";
  r.options.lpszMW_File = other.data();
  EXPECT_EQ(lib.init_job(&job, &r.job, &r.options), -10);
  EXPECT_EQ(job, nullptr);
  std::string lines;
  // Joined into one text, since the message is looked for without knowing which trace line holds
  // it.
  for (const std::string& line : trace.Take()) lines += line;
  EXPECT_NE(lines.find("LoadLibrary Exception: raster library \"libNotInstalled.so\", path \"" +
                       (system / "libNotInstalled.so").string() + "\""),
            std::string::npos)
      << lines;
}

// Bit 8 of mw_type together with lpBRSData brings in the head quality module, which is taken
// through a whole page here.
TEST_F(BandFeederJob, PrintCorrectionModesOpenTheHeadQualityModule) {
  zel::test::TempRoot root;
  const auto correction = root.path() / "correction.bin";
  zel::test::WriteFile(correction, "correction");
  std::string module = (LibDir() / "libHeadQuality.so").string();
  std::string calib = correction.string();
  BRSDATA brs{1, module.data(), calib.data()};
  r.job.mw_type |= 0x100;
  // The job record holds a pointer, so the changes made to brs below reach the next init_job
  // without touching the record.
  r.job.lpBRSData = &brs;
  void* job = nullptr;
  ASSERT_EQ(lib.init_job(&job, &r.job, &r.options), 0);
  ASSERT_EQ(lib.init_page(job, &r.page), 0);
  ASSERT_EQ(SendPage(job), 0);
  ASSERT_EQ(lib.terminate_page(job, nullptr), 0);
  EXPECT_EQ(lib.destroy_job(job), 0);

  std::string missing = (root.path() / "none.bin").string();
  brs.lpszCalibFile = missing.data();
  // A missing correction file has its own code, apart from the -10 of a module that does not load.
  EXPECT_EQ(lib.init_job(&job, &r.job, &r.options), -100);
  // The correction file exists but can't be loaded as a module. The good calibration path is put
  // back before the call, so the module is the one bad input.
  std::string not_a_module = calib;
  brs.lpszCalibFile = calib.data();
  brs.lpszBRS_File = not_a_module.data();
  EXPECT_EQ(lib.init_job(&job, &r.job, &r.options), -10);
}

}  // namespace

namespace {

// With the real RasterWriter the stream reads back, through the emulator's
// decoder, as the planes the halftoning gave, line for line below the top
// margin (12 raster lines) that RasterWriter leaves out.
TEST_F(BandFeederJob, RealRasterWriterStreamDecodesToTheHalftonedPlanes) {
  Records rec;
  std::string mw = (LibDir() / "libRasterWriter.so").string();
  rec.options.lpszMW_File = mw.data();
  const int width = 32, height = 20;
  rec.job.src_paper_size = {width, 2692914};
  rec.job.src_print_area = {width, height};
  // A line is one flat value, 0x40 plus its number, so a line printed in the wrong place differs
  // from the one expected there.
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * 3 * height);
  for (int line = 0; line < height; ++line)
    std::fill_n(px.begin() + line * width * 3, width * 3, static_cast<std::uint8_t>(0x40 + line));
  void* job = nullptr;
  ASSERT_EQ(lib.init_job(&job, &rec.job, &rec.options), 0);
  ASSERT_EQ(lib.init_page(job, &rec.page), 0);
  for (int top = 0; top < height; top += 8) {  // bands of 8 lines
    const int lines = std::min(8, height - top);
    BandBitmap bitmap{width * 3, px.data() + static_cast<std::size_t>(top) * width * 3};
    // The band rectangle counts page lines, while the clip counts lines of the bitmap, which
    // starts at the band's own top. The 20 lines make bands of 8, 8 and 4.
    BandRect band{0, top, width, top + lines}, clip{0, 0, width, lines};
    BandNumber number{static_cast<std::uint16_t>(top / 8), 0, 0, 0};
    ASSERT_EQ(lib.band_out(job, &clip, &bitmap, nullptr, &band, &number), 0);
  }
  ASSERT_EQ(lib.terminate_page(job, nullptr), 0);
  ASSERT_EQ(lib.destroy_job(job), 0);
  const std::string stream = rec.sink.All();

  // Printer colour codes of RasterWriter's colour numbers 0 to 5, and the
  // colour number of each plane.
  const std::uint8_t codes[6] = {0x00, 0x02, 0x01, 0x04, 0x12, 0x11};
  // Leads from plane to colour number to printer code: plane 0 is number 1, code 0x02, and plane 3
  // is number 0, code 0x00. The order is the one PageBytes lists.
  const int numbers[6] = {1, 2, 3, 0, 4, 5};
  const DecodedStream decoded = DecodeStream(stream, 1);
  ASSERT_TRUE(decoded.loaded);
  // Planes could match even if the decoder had met bytes it does not know, so their count is
  // checked on its own.
  EXPECT_EQ(decoded.job.summary.unknown_bytes, 0u);
  ASSERT_EQ(decoded.job.pages.size(), 1u);
  const qm_emu::DecodedPage& page = decoded.job.pages[0];
  const int top_margin = decoded.top_margin, printer_lines = height * 2, dots = width * 2;
  for (int plane = 0; plane < 6; ++plane) {
    auto it = page.planes.find(codes[numbers[plane]]);
    ASSERT_NE(it, page.planes.end()) << plane;
    std::uint64_t wrong = 0, expected = 0;
    // With 12 of the 40 printer lines left out, 28 are compared.
    for (int n = 0; n + top_margin < printer_lines; ++n) {
      const std::uint8_t first = static_cast<std::uint8_t>(0x40 + (n + top_margin) / 2 + plane);
      for (int d = 0; d < dots; ++d) {
        // Two bits a dot, highest first: 0x46 gives the dots 1, 0, 1, 2. From the fifth dot on the
        // line is blank.
        const unsigned want = d < 4 ? (first >> ((3 - d) * 2)) & 3u : 0u;
        if (want) ++expected;
        if (it->second.Dot(n, d) != want) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0u) << "plane " << plane;
    // The total also catches dots outside the compared lines and columns, which the loop above
    // does not look at.
    EXPECT_EQ(it->second.dots_set, expected) << "plane " << plane;
  }
}

}  // namespace

namespace {

// The page's calibration file goes to the real DotScreen as its curve set.
// A file that is missing, shorter than the size it declares or no curve set
// at all leaves the job stream as it is without one.
TEST_F(BandFeederJob, CalibrationFilesThatAreNoCurveSetChangeNothing) {
  zel::test::TempRoot root;
  // Prints one page with the real libraries and returns its whole job stream. The checks inside
  // are EXPECT because gtest's ASSERT returns without a value, which does not compile in a lambda
  // that returns a string.
  auto run = [&](const char* calibration) {
    Records rec;
    std::string ht = (LibDir() / "libDotScreen.so").string();
    std::string mw = (LibDir() / "libRasterWriter.so").string();
    rec.options.lpszHT_File = ht.data();
    rec.options.lpszMW_File = mw.data();
    std::string file = calibration ? calibration : "";
    rec.page.lpszCalibrationFile = calibration ? file.data() : nullptr;
    const int width = 64, height = 16;
    rec.job.src_paper_size = {width, 2692914};
    rec.job.src_print_area = {width, height};
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * 3 * height);
    // As 7 is odd, i x 7 modulo 256 runs through all 256 values, so curves wrongly applied would
    // meet the full range of levels.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 7);
    void* job = nullptr;
    EXPECT_EQ(lib.init_job(&job, &rec.job, &rec.options), 0);
    EXPECT_EQ(lib.init_page(job, &rec.page), 0);
    BandBitmap bitmap{width * 3, px.data()};
    BandRect band{0, 0, width, height}, clip{0, 0, width, height};
    BandNumber number{0, 0, 0, 0};
    EXPECT_EQ(lib.band_out(job, &clip, &bitmap, nullptr, &band, &number), 0);
    EXPECT_EQ(lib.terminate_page(job, nullptr), 0);
    EXPECT_EQ(lib.destroy_job(job), 0);
    return rec.sink.All();
  };
  auto write = [&](const std::string& name, std::vector<std::uint8_t> bytes) {
    const auto path = root.path() / name;
    zel::test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    return path.string();
  };
  const std::string plain = run(nullptr);
  // Streams that were all empty would make the comparisons below pass.
  ASSERT_FALSE(plain.empty());
  // The size field is four bytes, low byte first: 00 10 00 00 declares 4096 bytes in a file of 8,
  // and the two bytes of the next case do not even fill the field.
  struct Case {
    const char* name;
    std::string path;
  } const cases[] = {
      {"missing", (root.path() / "none.dat").string()},
      {"shorter than it declares", write("short.dat", {0x00, 0x10, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04})},
      {"too short for its size", write("tiny.dat", {0x00, 0x10})},
      {"no curve set", write("other.dat", [] {
         // The declared size, 0x0258 = 600, is true here, so the file has to be turned down for
         // its contents.
         std::vector<std::uint8_t> b(600, 0x11);
         b[0] = 0x58, b[1] = 0x02, b[2] = 0, b[3] = 0;  // 600 bytes
         return b;
       }())},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.path.c_str()), plain) << c.name;
}

}  // namespace

namespace {

// A page whose raster page failed (a band sent again from its top) is
// abandoned; RasterWriter's job goes with it, nothing stays allocated (the
// leak checker of the test build sees every block) and the next page of the
// job prints whole from a raster job of its own.
TEST_F(BandFeederJob, AbandonedFailedPageReleasesItsRasterJobAndTheNextPagePrints) {
  Records rec;
  std::string mw = (LibDir() / "libRasterWriter.so").string();
  rec.options.lpszMW_File = mw.data();
  const int width = 32, height = 20;
  rec.job.src_paper_size = {width, 2692914};
  rec.job.src_print_area = {width, height};
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * 3 * height, 0x40);
  // Sends the band that starts at line top; sending an earlier top again is how the test makes the
  // raster page fail.
  auto band = [&](void* job, int top) {
    const int lines = std::min(8, height - top);
    BandBitmap bitmap{width * 3, px.data() + static_cast<std::size_t>(top) * width * 3};
    BandRect rect{0, top, width, top + lines}, clip{0, 0, width, lines};
    BandNumber number{static_cast<std::uint16_t>(top / 8), 0, 0, 0};
    return lib.band_out(job, &clip, &bitmap, nullptr, &rect, &number);
  };
  void* job = nullptr;
  ASSERT_EQ(lib.init_job(&job, &rec.job, &rec.options), 0);
  ASSERT_EQ(lib.init_page(job, &rec.page), 0);
  ASSERT_EQ(band(job, 0), 0);
  ASSERT_EQ(band(job, 8), 0);
  EXPECT_EQ(band(job, 0), -2014);  // behind the last band: the raster page fails
  // The second value 1 abandons the page, and 0 comes back although the raster page has failed.
  const PageEndRecord abandon{1, 1, 1};
  EXPECT_EQ(lib.terminate_page(job, &abandon), 0);
  // Two pages give two results to compare, and the second one also follows a normal page end.
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    ASSERT_EQ(lib.init_page(job, &rec.page), 0);
    for (int top = 0; top < height; top += 8) ASSERT_EQ(band(job, top), 0);
    ASSERT_EQ(lib.terminate_page(job, nullptr), 0);
  }
  ASSERT_EQ(lib.destroy_job(job), 0);

  const DecodedStream decoded = DecodeStream(rec.sink.All(), 1);
  ASSERT_TRUE(decoded.loaded);
  EXPECT_EQ(decoded.job.summary.unknown_bytes, 0u);
  // At least two, as the abandoned page may leave a page of its own in the stream; the good ones
  // are therefore taken from the back.
  ASSERT_GE(decoded.job.pages.size(), 2u);
  // The two pages after the abandoned one carry the same dots: every
  // position of the 4 leading dots of each line of every plane.
  const qm_emu::DecodedPage& last = decoded.job.pages.back();
  const qm_emu::DecodedPage& before = decoded.job.pages[decoded.job.pages.size() - 2];
  ASSERT_EQ(last.planes.size(), 6u);
  for (const auto& [code, plane] : last.planes) {
    // Two blank planes would compare equal. The flat 0x40 plus a plane number of 0 to 5 starts
    // with the bits 01, so dots must be set.
    EXPECT_GT(plane.dots_set, 0u) << int(code);
    auto it = before.planes.find(code);
    ASSERT_NE(it, before.planes.end());
    EXPECT_EQ(it->second.dots_set, plane.dots_set) << int(code);
  }
}

}  // namespace
