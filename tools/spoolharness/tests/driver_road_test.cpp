// A document printed through the driver reaches the print server: on one
// machine, the control PC (the print server with the printer emulator and
// the event relay) and an operator PC running StationAgent with the printer
// registered; the staged driver's printer has a "unix:" port served by the
// port monitor, which hands each job's product and pages to StationApi.
// Three photos printed through the driver come out of the emulator as
// three pages, each like its photo.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <filesystem>
#include <string>
#include <vector>

#include "emulator/emulator_control.h"
#include "emulator/job_archive.h"
#include "emulator/job_decoder.h"
#include "emulator/printed_pages.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "printdata/rasterwriter/mode_layout.h"
#include "station/tests/agent_control_pc_fixture.h"
#include "stationagent/tests/sdk_client.h"
#include "tools/orderdemo/png_file.h"
#include "tools/orderdemo/print_preview.h"
#include "driver/support/client_link.h"
#include "driver/support/driver_ui_abi.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/window/ui_clock.h"
#include "tools/spoolharness/sheet_script.h"
#include "tools/spoolharness/spool_harness.h"

namespace {

namespace fs = std::filesystem;
using stationtest::WaitFor;

// Settings-record offsets the harness reads.
constexpr std::size_t kOrientation = 76, kPaperSize = 78, kCopies = 86, kSource = 88, kQuality = 90,
                      kMediaType = 196, kResolution = 784, kPaperExtent = 808, kMargins = 816;

template <typename T>
void Set(std::vector<std::uint8_t>& b, std::size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

// The demo's roll: 2154 x 1440 pixels at 360 dpi, Glossy (the paper the
// emulator's rolls hold), borderless.
std::vector<std::uint8_t> Settings() {
  std::vector<std::uint8_t> s(1208, 0);
  Set<std::int16_t>(s, kOrientation, 1);
  Set<std::int16_t>(s, kPaperSize, 300);  // 4x6
  Set<std::uint32_t>(s, kMediaType, 1);   // the driver's Glossy
  Set<std::int16_t>(s, kCopies, 1);
  Set<std::int16_t>(s, kSource, 7);
  Set<std::int16_t>(s, kQuality, 1);
  Set<std::int32_t>(s, kResolution, 360);
  Set<std::int32_t>(s, kResolution + 4, 360);
  Set<std::int32_t>(s, kPaperExtent, 2154);
  Set<std::int32_t>(s, kPaperExtent + 4, 1440);
  for (int i = 0; i < 4; ++i) Set<std::int32_t>(s, kMargins + 4 * i, 0);
  return s;
}

class DriverRoad : public stationtest::AgentControlPcFixture {
 protected:
  DriverRoad() {
    page_ms_ = 300;
    // Each print is a job of one product that no other one joins: the
    // print server's ten looks for a next product at its end are 50 ms
    // apart, not 300.
    join_retry_ms_ = 50;
    // A job's pages and the printer's state pass sooner: StationAgent's
    // workers take a round every 100 ms, idle or busy, and the print
    // server's and StationCore's status polls come every quarter second.
    agent_idle_wait_ms_ = agent_busy_wait_ms_ = 100;
    status_poll_ms_ = 250;
    station_poll_ms_ = station_printing_poll_ms_ = 250;
  }
  void ReleaseModule() override { sdk_.reset(); }
  void StopOperatorPrograms() override {
    if (monitor_) {
      monitor_->Signal(SIGTERM);
      monitor_->Wait(std::chrono::seconds(30));
      monitor_.reset();
    }
    AgentControlPcFixture::StopOperatorPrograms();
  }

  // The control PC's printer checked and printable at the operator PC, and
  // the staged driver installed with a printer "QM-8200 Photos" whose port
  // the port monitor serves for it.
  void InstallDriverPrinter() {
    WritePrinterList();
    ASSERT_NO_FATAL_FAILURE(StartAgent());
    ASSERT_EQ(Checkup(), 0) << last_client_output_;
    sdk_ = std::make_unique<cpstest::SdkClient>();
    ASSERT_TRUE(sdk_->Connected(std::chrono::seconds(60)).has_value());
    const std::string id = std::to_string(printer_);
    ASSERT_EQ(sdk_->Result("p 4 1 " + id + " 0"), 0);
    ASSERT_TRUE(WaitFor([&] {
      sdk_->Run("p 22 1 " + id);
      return sdk_->Run("p 21 1 " + id + " 1003 4") == "0 16";
    }, std::chrono::seconds(90))) << Lines("Polling");

    // The staged driver (the product file library is staged beside it).
    zel::spooler::DriverInfo driver;
    driver.name = u"QM-8200 Driver";
    driver.driver_path = zel::ToUtf16((DriverFolder() / "driver.so").string());
    driver.data_file = zel::ToUtf16((DriverFolder() / "QM8200.ini").string());
    driver.config_file = zel::ToUtf16((DriverFolder() / "libStudioDriverUi64.so").string());
    ASSERT_TRUE(zel::spooler::AddPrinterDriver(driver));
    const fs::path socket = root_.path() / "qm-port.sock";
    monitor_ = Start({Bin("QmPortMonitor"), socket.string(), "127.0.0.1 QM-8200"});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(socket); }));
    zel::spooler::PrinterInfo info;
    info.name = u"QM-8200 Photos";
    info.driver_name = driver.name;
    info.port_name = zel::ToUtf16("unix:" + socket.string());
    info.devmode = Settings();
    ASSERT_TRUE(zel::spooler::AddPrinter(info));
  }
  fs::path DriverFolder() const { return root_.InstallFolder() / "Driver"; }
  // The recorded job stream of a finished job, decoded on the glossy
  // paper's raster mode.
  static qm_emu::DecodedJob DecodeJob(std::uint32_t number, const zel::rstr::ModeLayout& layout) {
    const qm_emu::JobArchive archive(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder());
    const fs::path file = archive.StreamFile(number);
    std::vector<std::uint8_t> stream(fs::file_size(file));
    std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(stream.data()),
                                               static_cast<std::streamsize>(stream.size()));
    return qm_emu::DecodeJobPlanes(stream.data(), stream.size(), layout.layout);
  }

  std::unique_ptr<cpstest::SdkClient> sdk_;
  std::unique_ptr<Child> monitor_;
};

TEST_F(DriverRoad, ThreePhotosPrintedThroughTheDriverComeOutOfThePrinter) {
  ASSERT_NO_FATAL_FAILURE(InstallDriverPrinter());

  // Three photos through the driver.
  std::vector<fs::path> photos;
  std::vector<std::string> argv = {Bin("spoolharness"), "print", "QM-8200 Photos"};
  for (int n = 1; n <= 3; ++n) {
    photos.push_back(zel::test::BinDir().parent_path() / "data" / "photos" / ("photo-" + std::to_string(n) + ".png"));
    ASSERT_TRUE(fs::exists(photos.back())) << photos.back();
    argv.push_back(photos.back().string());
  }
  std::string out;
  ASSERT_EQ(zel::RunProcess(argv, &out, std::chrono::seconds(300)), 0) << out;
  // The driver's document events ran around the job and were handled.
  for (const char* answer : {"createdc -> 1", "startdoc -> 1, startdocpost -> 1", "enddoc -> 1"})
    EXPECT_NE(out.find(answer), std::string::npos) << answer << "\n" << out;

  // The print server got the product and its pages; three pages came out.
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  const qm_emu::PrintedPageRecord printed(emulator.Folder());
  ASSERT_TRUE(WaitFor([&] { return printed.List().size() >= 3; }, std::chrono::seconds(120)))
      << printed.List().size() << "\n" << Lines("Monitor]") << Lines("ZEL_PS_") << Lines("rror") << Lines("Product")
      << Lines("Image");
  EXPECT_EQ(printed.List().size(), 3u);
  const auto jobs = PrintJobs();
  ASSERT_EQ(jobs.size(), 1u);
  const qm_emu::JobArchive archive(emulator.Folder());
  std::vector<std::uint8_t> stream;
  {
    const fs::path file = archive.StreamFile(jobs.front().number);
    stream.resize(fs::file_size(file));
    std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(stream.data()),
                                               static_cast<std::streamsize>(stream.size()));
  }
  // Each page against its photo, as the demo's report compares them.
  zel::rstr::ModeLayout layout;
  ASSERT_EQ(zel::rstr::LoadModeLayout(zel::test::LibDir() / "libScreenTables.so", 1, &layout), 0);
  const qm_emu::DecodedJob job = qm_emu::DecodeJobPlanes(stream.data(), stream.size(), layout.layout);
  ASSERT_EQ(job.pages.size(), 3u);
  const zel::printmodel::PrintModel model(zel::printmodel::GlossyPaper());
  for (std::size_t n = 0; n < 3; ++n) {
    orderdemo::Image photo;
    std::string error;
    ASSERT_EQ(orderdemo::ReadPngRgb(photos[n], &photo, &error), 0) << error;
    orderdemo::PrintedPage printed;
    // The driver's pages are borderless: 14 rows above the print area's top.
    ASSERT_EQ(orderdemo::PagePreview(job.pages[n], {photo.width, photo.height, 360, -14, -layout.top_margin}, model,
                                     &printed),
              0)
        << n;
    // Compared over the rows the page is to print (the borderless rule drops
    // the rows above the print area).
    int top = 0;
    while (top < photo.height && !printed.expected[static_cast<std::size_t>(top) * photo.width]) ++top;
    auto rows_from = [&](const orderdemo::Image& image) {
      orderdemo::Image out(image.width, image.height - top, 3);
      std::copy(image.data.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(top) * image.width * 3),
                image.data.end(), out.data.begin());
      return out;
    };
    const double r = orderdemo::PreviewCorrelation(rows_from(printed.preview), rows_from(photo), 2.0);
    std::int32_t first = INT32_MAX, last = INT32_MIN;
    std::size_t width = 0;
    for (const auto& [code, plane] : job.pages[n].planes)
      for (const auto& [line, row] : plane.lines) {
        first = std::min(first, line), last = std::max(last, line);
        width = std::max(width, row.dots.size());
      }
    EXPECT_EQ(top, 14) << "page " << n + 1;
    EXPECT_GE(r, 0.95) << "page " << n + 1 << ": lines " << first << " to " << last << ", " << width << " columns";
    // Every row the rule keeps is printed: none of the photo's rows below
    // the 14 is missing.
    const orderdemo::GateFigures g = orderdemo::Gate(photo, printed, 2.0 * photo.width / 2154);
    EXPECT_GT(g.coverage, 1.0 - 0.5 / (photo.height - top))
        << "page " << n + 1 << ": lines " << first << " to " << last;
  }

  // The page is 1440 lines high, not a whole number of the despooler's
  // 64-line units: its image file holds 1472 rows, the last 32 white below
  // the paper. The printer prints the page's own lines as they are: two
  // black bands, 64 lines each, 1248 lines apart (rows 128 and 1376, the
  // second ending with the page), neither squeezed nor moved apart.
  orderdemo::Image bands;
  bands.width = 2154;
  bands.height = 1440;
  bands.data.assign(static_cast<std::size_t>(bands.width) * bands.height * 3, 0xFF);
  for (int y : {128, 1376})
    std::memset(bands.data.data() + static_cast<std::size_t>(y) * bands.width * 3, 0,
                static_cast<std::size_t>(64) * bands.width * 3);
  const fs::path bands_file = root_.path() / "bands.png";
  std::string png_error;
  ASSERT_EQ(orderdemo::WritePng(bands_file, bands, &png_error), 0) << png_error;
  ASSERT_EQ(zel::RunProcess({Bin("spoolharness"), "print", "QM-8200 Photos", bands_file.string()}, &out,
                            std::chrono::seconds(300)),
            0)
      << out;
  ASSERT_TRUE(WaitFor([&] { return printed.List().size() >= 4 && PrintJobs().size() >= 2; }, std::chrono::seconds(120)))
      << printed.List().size();
  const auto both = PrintJobs();
  std::vector<std::uint8_t> band_stream;
  {
    const fs::path file = archive.StreamFile(both.back().number);
    band_stream.resize(fs::file_size(file));
    std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(band_stream.data()),
                                               static_cast<std::streamsize>(band_stream.size()));
  }
  const qm_emu::DecodedJob band_job = qm_emu::DecodeJobPlanes(band_stream.data(), band_stream.size(), layout.layout);
  ASSERT_EQ(band_job.pages.size(), 1u);
  const qm_emu::DecodedPage& page = band_job.pages.front();
  ASSERT_GT(page.vertical_unit, 0u);
  // Raster lines of one page line.
  const double k = static_cast<double>(page.base_resolution) / page.vertical_unit / 360.0;
  ASSERT_GE(k, 1.0);
  // Dots per raster line over every ink; a line is inked at a tenth of the fullest.
  std::map<std::int32_t, std::uint64_t> dots;
  for (const auto& [colour, plane] : page.planes)
    for (const auto& [line, row] : plane.lines) {
      std::uint64_t& n = dots[line];  // one look-up a line, not a dot
      for (std::uint8_t d : row.dots) n += d != 0 ? 1 : 0;
    }
  std::uint64_t fullest = 0;
  for (const auto& [line, n] : dots) fullest = std::max(fullest, n);
  ASSERT_GT(fullest, 0u);
  std::vector<std::pair<std::int32_t, std::int32_t>> runs;  // inked lines [first, last]
  for (const auto& [line, n] : dots) {
    if (n * 10 < fullest) continue;
    if (!runs.empty() && line <= runs.back().second + 2) runs.back().second = line;
    else runs.emplace_back(line, line);
  }
  ASSERT_EQ(runs.size(), 2u);
  const double tolerance = 2 * k + 2;  // a nozzle pass's rounding at each edge
  for (const auto& [first, last] : runs)
    EXPECT_NEAR(last - first + 1, 64 * k, tolerance) << first << ".." << last << " at " << k << " lines a page line";
  EXPECT_NEAR(runs[1].first - runs[0].first, 1248 * k, tolerance) << runs[0].first << " " << runs[1].first;
}

}  // namespace

namespace {

// An sRGB patch chart on the demo's roll: 14 x 10 patches below a white
// strip of 40 rows (the borderless rule drops the first 14): the 125
// colours of five levels a channel and 15 grays.
struct PatchChart {
  static constexpr int kColumns = 14, kRows = 10, kTop = 40, kWidth = 153, kHeight = 138;
  orderdemo::Image image{2154, 1440, 3};
  std::vector<std::array<int, 3>> colours;

  PatchChart() {
    for (int r : {0, 64, 128, 191, 255})
      for (int g : {0, 64, 128, 191, 255})
        for (int b : {0, 64, 128, 191, 255}) colours.push_back({r, g, b});
    for (int v = 8; colours.size() < kColumns * kRows; v += 16) colours.push_back({v, v, v});
    std::fill(image.data.begin(), image.data.end(), 0xFF);
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const auto [x0, y0] = Corner(i);
      for (int y = y0; y < y0 + kHeight; ++y)
        for (int x = x0; x < x0 + kWidth; ++x)
          for (int c = 0; c < 3; ++c) image.At(x, y)[c] = static_cast<std::uint8_t>(colours[i][static_cast<std::size_t>(c)]);
    }
  }
  static std::pair<int, int> Corner(std::size_t i) {
    return {static_cast<int>(i % kColumns) * kWidth, kTop + static_cast<int>(i / kColumns) * kHeight};
  }
  // The colour of each patch in a preview: the mean in linear light over
  // the patch's middle half, in CIELAB D65.
  std::vector<zel::printmodel::Lab> Measure(const orderdemo::Image& preview) const {
    namespace pm = zel::printmodel;
    std::vector<pm::Lab> out;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const auto [x0, y0] = Corner(i);
      std::array<double, 3> sum{};
      int n = 0;
      for (int y = y0 + kHeight / 4; y < y0 + kHeight * 3 / 4; ++y)
        for (int x = x0 + kWidth / 4; x < x0 + kWidth * 3 / 4; ++x, ++n)
          for (int c = 0; c < 3; ++c) sum[static_cast<std::size_t>(c)] += pm::SrgbToLinear(preview.At(x, y)[c] / 255.0);
      for (double& v : sum) v /= n;
      out.push_back(pm::XyzToLab(pm::LinearSrgbToXyz(sum)));
    }
    return out;
  }
};

// A colour-managed sRGB patch chart printed through the driver (the
// despooler's transform from the driver's sRGB input profile to its glossy
// output profile, both as the driver's own settings record names them, the
// perceptual intent of photos) prints the colours the same chart prints
// through the SDK, which hands its values to the print server as they are.
TEST_F(DriverRoad, AColourManagedPatchChartPrintsAsThroughTheSdk) {
  ASSERT_NO_FATAL_FAILURE(InstallDriverPrinter());
  sdk_.reset();
  const PatchChart chart;
  const fs::path chart_file = root_.path() / "chart.png";
  std::string error;
  ASSERT_EQ(orderdemo::WritePng(chart_file, chart.image, &error), 0) << error;

  // Through the SDK, its page images in a folder of the caller's that holds
  // a file of its own: SdkPrint removes only what it wrote there.
  const fs::path sdk_pages = root_.path() / "sdk-pages";
  zel::test::WriteFile(sdk_pages / "mine.txt", "kept");
  std::string out;
  ASSERT_EQ(zel::RunProcess({Bin("SdkPrint"), "--printer", std::to_string(printer_), "--limit", "240", "--work",
                             sdk_pages.string(), chart_file.string()},
                            &out, std::chrono::seconds(300)),
            0)
      << out << Lines("PSC$");
  EXPECT_EQ(zel::test::ReadFile(sdk_pages / "mine.txt"), "kept");
  EXPECT_FALSE(fs::exists(sdk_pages / "page-1.rgb"));
  ASSERT_TRUE(WaitFor([&] { return PrintJobs().size() >= 1; }, std::chrono::seconds(120)));

  // The profiles of the driver's own record: the input profile by name, the
  // output profile by the key the driver made for its long name.
  std::u16string input, output;
  {
  zel::spoolharness::SpoolHarness harness;
  ASSERT_TRUE(harness.Open(u"QM-8200 Photos")) << harness.error();
  std::vector<std::uint8_t> record;
  ASSERT_EQ(harness.CreateDc(nullptr, &record), 1);
  auto name_at = [&](std::size_t at) {
    char16_t name[17] = {};
    std::memcpy(name, record.data() + at, 32);
    return std::u16string(name);
  };
  input = name_at(544), output = name_at(640);
  zel::LoadedModule ui(DriverFolder() / "libStudioDriverUi64.so");
  using IccNameFn = int (*)(void*, zel::drvui::PrinterHandle, char16_t*, std::uint32_t, const char16_t*);
  const auto icc_name = ui.Function<IccNameFn>("DRVUIGetICCName");
  ASSERT_NE(icc_name, nullptr);
  char16_t resolved[260] = {};
  ASSERT_EQ(icc_name(record.data(), harness.printer(), resolved, 260, output.c_str()), 1) << zel::ToUtf8(output);
  EXPECT_EQ(fs::path(zel::PathFromU16(resolved)).filename(), "QM8200_Glossy.icc");
  EXPECT_EQ(input, u"sRGB.icc");
  }
  const fs::path fields = root_.path() / "colour-managed.fields";
  zel::test::WriteFile(fields, "cm_flags = 8  # the image's colours\n"
                               "field text 2148 = " + zel::ToUtf8(input) + "\n"
                               "field text 2244 = " + zel::ToUtf8(output) + "\n"
                               "field u32 2340 = 2  # perceptual\n");
  ASSERT_EQ(zel::RunProcess({Bin("spoolharness"), "print", "QM-8200 Photos", "--job", fields.string(),
                             chart_file.string()},
                            &out, std::chrono::seconds(300)),
            0)
      << out;
  ASSERT_TRUE(WaitFor([&] { return PrintJobs().size() >= 2; }, std::chrono::seconds(120)))
      << Lines("Monitor]") << Lines("rror");
  EXPECT_NE(Lines("wszInputImage=sRGB.icc").find("dwICMFlag=8"), std::string::npos) << Lines("Profiles");

  // Both pages through the printer model at their geometry: the SDK's 14
  // rows below the print area's top, the driver's borderless 14 above it.
  zel::rstr::ModeLayout layout;
  ASSERT_EQ(zel::rstr::LoadModeLayout(zel::test::LibDir() / "libScreenTables.so", 1, &layout), 0);
  const auto jobs = PrintJobs();
  const zel::printmodel::PrintModel model(zel::printmodel::GlossyPaper());
  std::vector<std::vector<zel::printmodel::Lab>> measured;
  for (int road = 0; road < 2; ++road) {
    const qm_emu::DecodedJob job = DecodeJob(jobs[static_cast<std::size_t>(road)].number, layout);
    ASSERT_EQ(job.pages.size(), 1u) << road;
    orderdemo::PrintedPage printed;
    ASSERT_EQ(orderdemo::PagePreview(job.pages.front(),
                                     {chart.image.width, chart.image.height, 360, road == 0 ? 14 : -14,
                                      -layout.top_margin},
                                     model, &printed),
              0);
    measured.push_back(chart.Measure(printed.preview));
  }
  double worst = 0, sum = 0;
  for (std::size_t i = 0; i < chart.colours.size(); ++i) {
    const double de = zel::printmodel::DeltaE2000(measured[0][i], measured[1][i]);
    const auto& c = chart.colours[i];
    EXPECT_LE(de, 2.0) << "patch " << c[0] << " " << c[1] << " " << c[2];
    worst = std::max(worst, de), sum += de;
  }
  std::printf("patch chart, the driver against the SDK: mean CIEDE2000 %.2f, worst %.2f\n",
              sum / static_cast<double>(chart.colours.size()), worst);
}

// The main page of a driver printer whose port names the control PC and
// the printer ("127.0.0.1 QM-8200"): its status panel reads the printer
// through the client library, and three minutes after the emulator's
// first cartridge ran low its gauge shows it.
TEST_F(DriverRoad, TheMainPageShowsThePrintersStatusAndFollowsItsInk) {
  ASSERT_NO_FATAL_FAILURE(InstallDriverPrinter());
  zel::spooler::PrinterInfo info;
  info.name = u"QM-8200 Status";
  info.driver_name = u"QM-8200 Driver";
  info.port_name = u"127.0.0.1 QM-8200";
  info.devmode = Settings();
  ASSERT_TRUE(zel::spooler::AddPrinter(info));
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");

  // The window layer on a manual clock that moves with real time; the
  // script moves it three minutes further.
  auto clock = std::make_shared<zel::ui::ManualClock>();
  zel::ui::SetUiClock(clock);
  std::atomic<bool> stop{false};
  std::thread mover([&] {
    while (!stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      clock->Advance(5);
    }
  });
  zel::spoolharness::SpoolHarness harness;
  ASSERT_TRUE(harness.Open(u"QM-8200 Status")) << harness.error();
  std::FILE* out = std::tmpfile();
  zel::spoolharness::SheetScript script({900, 901, 902}, out);
  const fs::path before = root_.path() / "gauges_before.png", after = root_.path() / "gauges_after.png";
  bool lowered = false;
  script.SetHook([&](int) {
    // The first cartridge runs low; the client library sees it before the
    // page asks again.
    emulator.Update([](qm_emu::ControlSettings& c) { c.ink_levels = qm_emu::Bytes{3, 100, 100, 100, 100, 100}; });
    ClientLink link;
    lowered = link.Open(u"QM-8200 Status") && WaitFor([&] {
      ClientLink::StatusReply reply;
      return link.ReadStatus(&reply) && reply.inks.size() >= 145 && reply.inks[8 + 5] == 3;
    }, std::chrono::seconds(120));
  });
  std::string error;
  ASSERT_TRUE(script.Load("expect 7019 Printer: Ready\nreport\ndumpitem 2130 " + before.string() +
                              "\ncall 1\nadvance 180000\nadvance 100\nadvance 100\nreport\ndumpitem 2130 " +
                              after.string() + "\ncancel\n",
                          &error))
      << error;
  std::vector<std::uint8_t> record(1208, 0), input = Settings();
  script.Start();
  harness.DocumentProperties(record.data(), input.data(), zel::drvui::DM_PROMPT | zel::drvui::DM_COPY);
  script.Stop();
  stop = true;
  mover.join();
  zel::ui::SetUiClock(nullptr);
  EXPECT_TRUE(script.Finished()) << script.Failure();
  std::rewind(out);
  std::string report;
  char line[4096];
  while (std::fgets(line, sizeof line, out)) report += line;
  std::fclose(out);
  EXPECT_TRUE(lowered) << Lines("Polling");
  if (const char* keep = std::getenv("ZEL_SHEET_DUMP_DIR")) {
    fs::copy_file(before, fs::path(keep) / "road-gauges-before.png", fs::copy_options::overwrite_existing);
    fs::copy_file(after, fs::path(keep) / "road-gauges-after.png", fs::copy_options::overwrite_existing);
    std::printf("%s", report.c_str());
  }
  // Both rolls' texts and the printer state.
  for (const char* id : {"7002", "7003", "7004", "7006", "7007", "7008"})
    EXPECT_EQ(report.find(std::string("control ") + id + " enabled 1 visible 1 checked 0 text \"-\""),
              std::string::npos)
        << id << "\n" << report;
  EXPECT_NE(report.find("control 7019 enabled 1 visible 1 checked 0 text \"Printer: Ready\""), std::string::npos)
      << report;
  // The gauge frame changed with the cyan level.
  std::vector<std::uint8_t> first, second;
  ASSERT_TRUE(zel::ui::ReadWholeFile(before.string(), first, 1 << 20));
  ASSERT_TRUE(zel::ui::ReadWholeFile(after.string(), second, 1 << 20));
  EXPECT_NE(first, second);
}

}  // namespace

namespace {

// A photo size the driver offers: its paper as it lies on the roll (width
// across the roll, length along it, in 1/360 inch as the driver's model
// data gives them), and the roll it prints on, as the printer reports the
// roll's width (1/360 inch of its metric width: 102, 127, 152, 203 mm).
struct PhotoSize {
  const char* name;
  std::int16_t paper;
  std::int32_t width, length;
  int roll;
  std::int16_t orientation = 1;  // 2: landscape, the photo drawn turned onto the paper
};

class DriverRoadSizes : public DriverRoad, public ::testing::WithParamInterface<PhotoSize> {};

// A photo of the page's own size, printed through the driver on the paper
// size with its roll loaded in both sources, comes out of the printer as
// one page that covers the roll's width and the paper's length.
TEST_P(DriverRoadSizes, APhotoOnTheDriversPaperComesOutOfThePrinter) {
  const PhotoSize& size = GetParam();
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.Update([&](qm_emu::ControlSettings& s) { s.upper_width = s.lower_width = size.roll; }));
  ASSERT_NO_FATAL_FAILURE(InstallDriverPrinter());
  sdk_.reset();

  std::vector<std::uint8_t> record = Settings();
  Set<std::int16_t>(record, kPaperSize, size.paper);
  Set<std::int32_t>(record, kPaperExtent, size.width);
  Set<std::int32_t>(record, kPaperExtent + 4, size.length);
  Set<std::int16_t>(record, kOrientation, size.orientation);
  const fs::path record_file = root_.path() / "settings.rec";
  {
    std::ofstream out(record_file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  }
  // A mid grey over the whole page (a landscape photo as it is held).
  const bool turned = size.orientation == 2;
  orderdemo::Image photo(turned ? size.length : size.width, turned ? size.width : size.length, 3);
  std::fill(photo.data.begin(), photo.data.end(), 0x80);
  const fs::path photo_file = root_.path() / "photo.png";
  std::string error;
  ASSERT_EQ(orderdemo::WritePng(photo_file, photo, &error), 0) << error;
  std::string out;
  ASSERT_EQ(zel::RunProcess({Bin("spoolharness"), "print", "QM-8200 Photos", "--record", record_file.string(),
                             photo_file.string()},
                            &out, std::chrono::seconds(300)),
            0)
      << out;

  const qm_emu::PrintedPageRecord printed(emulator.Folder());
  ASSERT_TRUE(WaitFor([&] { return !printed.List().empty() && !PrintJobs().empty(); }, std::chrono::seconds(120)))
      << size.name << "\n" << Lines("PRODUCTINFO") << Lines("stPaperSizeMilli") << Lines("SelectSourceNo")
      << Lines("ZELSelectPaperSource") << Lines("rror");
  EXPECT_EQ(printed.List().size(), 1u) << size.name;
  const auto jobs = PrintJobs();
  ASSERT_EQ(jobs.size(), 1u);
  zel::rstr::ModeLayout layout;
  ASSERT_EQ(zel::rstr::LoadModeLayout(zel::test::LibDir() / "libScreenTables.so", 1, &layout), 0);
  const qm_emu::DecodedJob job = DecodeJob(jobs.front().number, layout);
  ASSERT_EQ(job.pages.size(), 1u) << size.name;
  const qm_emu::DecodedPage& page = job.pages.front();
  std::int32_t first = INT32_MAX, last = INT32_MIN;
  std::size_t left = SIZE_MAX, right = 0;
  for (const auto& [colour, plane] : page.planes)
    for (const auto& [line, row] : plane.lines) {
      // The row's first and last dot, looked for from both ends.
      const auto dot = [](std::uint8_t d) { return d != 0; };
      const auto from_left = std::find_if(row.dots.begin(), row.dots.end(), dot);
      if (from_left == row.dots.end()) continue;
      const auto from_right = std::find_if(row.dots.rbegin(), row.dots.rend(), dot);
      first = std::min(first, line), last = std::max(last, line);
      left = std::min(left, static_cast<std::size_t>(from_left - row.dots.begin()));
      right = std::max(right, static_cast<std::size_t>(row.dots.rend() - from_right) - 1);
    }
  ASSERT_LE(first, last) << size.name << ": no dot printed";
  ASSERT_GT(page.vertical_unit, 0u);
  ASSERT_GT(page.horizontal_unit, 0u);
  // Raster lines and columns of one page pixel.
  const double kv = static_cast<double>(page.base_resolution) / page.vertical_unit / 360.0;
  const double kh = static_cast<double>(page.base_resolution) / page.horizontal_unit / 360.0;
  // The whole width; the whole length but the 14 rows the borderless rule
  // drops above the print area.
  EXPECT_NEAR(static_cast<double>(right - left + 1), size.width * kh, 2 * kh)
      << size.name << ": columns " << left << " to " << right;
  EXPECT_NEAR(last - first + 1, (size.length - 14) * kv, 2 * kv + 2) << size.name << ": lines " << first << " to " << last;
}

void PrintTo(const PhotoSize& size, std::ostream* os) { *os << size.name; }

INSTANTIATE_TEST_SUITE_P(Sizes, DriverRoadSizes,
                         ::testing::Values(PhotoSize{"4x6", 280, 1440, 2160, 1446},
                                           PhotoSize{"5x7", 700, 1800, 2520, 1800},
                                           PhotoSize{"6x8", 701, 2160, 2880, 2154},
                                           PhotoSize{"8x10", 615, 2880, 3600, 2877},
                                           PhotoSize{"8x10 landscape", 615, 2880, 3600, 2877, 2}),
                         [](const ::testing::TestParamInfo<PhotoSize>& info) {
                           return std::string("Paper") + std::to_string(info.param.paper) +
                                  (info.param.orientation == 2 ? "Landscape" : "");
                         });

}  // namespace
