// The chart, measuring and calibration steps over their plug-ins, laid into
// the colour-base folder of a private machine root: the chart TIFF and raw
// image read back by libtiff, the requests as the measurement bridge sees
// them, corrections built and checked by the calibration builder on charts
// measured by the printed-chart simulator.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <array>
#include <cstring>
#include <regex>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calibration/include/ncb_requests.h"
#include "common/module_path.h"
#include "maintenance/calibration/steps/create_calibration.h"
#include "maintenance/calibration/steps/make_color_chart.h"
#include "maintenance/calibration/steps/measure_patch.h"
#include "maintenance/calibration/tests/kept_chart.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/build_folder.h"
#include "testsupport/temp_root.h"

namespace zel::calib {
namespace {

namespace fs = std::filesystem;

std::u16string U(const fs::path& p) { return ToUtf16(p.string()); }

// Base of the fixtures in this file. Each test gets a module table, a colour-base folder with the
// real chart maker and calibration builder, and the resource, target and work folders the steps
// are pointed at.
class CalibrationSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path modules = InstallFolder() / "Operator" / "ZELModules.ini";
    fs::create_directories(modules.parent_path());
    // The steps find their plug-ins and folders through these entries, so the names on the right
    // must match the files laid out below. An entry alone does not make a module loadable.
    std::vector<ProfileEntry> entries = {
        {u"Maintenance", u"ZELCB", u"ColorBase"},
        {u"Maintenance", u"ZELCBChart", u"libChartMaker.so"},
        {u"Maintenance", u"ZELCBCalibration", u"libCalibBuilder.so"},
        {u"Maintenance", u"ZELCBColorimetric", u"libMeterBridge.so"},
        {u"Maintenance", u"ZELCBLibTiff", u"libChartTiff.so"},
        {u"Maintenance", u"ZELMaintenanceRes", u"MaintenanceResource"},
        {u"Maintenance", u"ZELMaintenanceImg", u"Image"},
        {u"Common", u"DeveloperSupport", u"DeveloperSupport.ini"},
    };
    ASSERT_TRUE(ProfileWriteEntries(modules, entries, true));
    color_base_ = InstallFolder() / "Maintenance" / "ColorBase";
    fs::create_directories(color_base_);
    // Copied under the names the module table gives. libMeterBridge.so is left out on purpose of
    // the set: a test that measures has to lay its own bridge there before it calls Load.
    fs::copy_file(zel::test::BuildDir() / CHART_MAKER_PLUGIN, color_base_ / "libChartMaker.so");
    fs::copy_file(zel::test::BuildDir() / CALIB_BUILDER_PLUGIN, color_base_ / "libCalibBuilder.so");
    fs::copy_file(zel::test::BuildDir() / CHART_TIFF_SHIM, color_base_ / "libChartTiff.so");
    // Resource folder with the i1's base chart, default target folder with
    // its gradation and chart settings, and the run's work folder.
    const fs::path files(zel::test::BuildDir() / CHART_FILES_DIR);
    resources_ = root_.path() / "ColorCalibration";
    targets_ = resources_ / "i1" / "Each" / "10" / "Standard";
    work_ = root_.path() / "work";
    for (const fs::path& p : {resources_ / "i1", targets_, work_}) fs::create_directories(p);
    // The base chart goes into the instrument's subfolder, where MakeChart looks for it. A test
    // that makes a chart for another instrument with the real plug-in has to add that folder
    // itself.
    fs::copy_file(files / "i1_BaseChart_C5_Heron.tif", resources_ / "i1" / "BaseChart.tif");
    fs::copy_file(files / "i1_Gradation_C5_Samp.txt", targets_ / "Grad.bin");
    fs::copy_file(files / "i1_TiffSettings_C5_Heron.ini", targets_ / "TiffSettings.ini");
  }

  // Fills each field a chart request needs, so one block can be used again for the next case. The
  // folders are passed with a closing slash, which JoinPath keeps as the single separator.
  void ChartParametersFor(ChartParameters* p, const char16_t* instrument, std::int16_t media, std::int16_t dpi) {
    p->chart_kind = 3;
    p->resolution_x = p->resolution_y = dpi;
    p->media_id = media;
    U16Copy(p->resource_folder, 1024, U(resources_) + u"/");
    U16Copy(p->default_target_folder, 1024, U(targets_) + u"/");
    U16Copy(p->tiff_library, 1024, U(color_base_ / "libChartTiff.so"));
    U16Copy(p->chart_tiff, 1024, U(work_ / "Chart.tif"));
    U16Copy(p->instrument, 64, instrument);
    U16Copy(p->model, 64, u"QM-8200");
    U16Copy(p->serial, 33, u"SN000123");
    U16Copy(p->medium_name, 32, u"Luster");
  }

  // Runs the chart simulator; true when it succeeds.
  bool Chartsim(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {(test::BinDir() / "chartsim").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    test::Child child(argv);
    // The output is read to its end before waiting, because a child whose pipe is full would block
    // and not exit.
    while (child.ReadLine(std::chrono::seconds(60))) {
    }
    // A child without an exit code after 60 seconds counts as failed, through the -1.
    return child.Wait(std::chrono::seconds(60)).value_or(-1) == 0;
  }

  // The path comes from the same module lookup that the product code uses, so the file has its
  // place from the module table. A failed ASSERT here leaves only this helper; the test itself
  // goes on.
  void WriteDeveloperSettings(const std::string& text) {
    char16_t path[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetModulePath(ZELSide_Operator, 110, 1, path), 0);
    const fs::path file = PathFromU16(U16Field(path, kZELPathChars));
    fs::create_directories(file.parent_path());
    test::WriteFile(file, text);
  }

  test::TempRoot root_;
  fs::path color_base_, resources_, targets_, work_;
};

// 16 is hexadecimal 10, and at 1440 dpi the ID becomes 17, hexadecimal 11. 10 is the smallest ID
// whose last digit is a letter, so it is the first that cannot be identified.
TEST_F(CalibrationSteps, PresetIdsAtBothResolutions) {
  EXPECT_EQ(PresetId(16, 720), u"P010");
  EXPECT_EQ(PresetId(16, 1440), u"P011");
  EXPECT_EQ(PresetId(10, 720), u"P00a");
  EXPECT_TRUE(PresetIdIdentifiable(u"P011"));
  EXPECT_FALSE(PresetIdIdentifiable(u"P00a"));
}

// The chart TIFF of the i1's creation chart, and its raw image: every
// pixel's six inks s0..s5 as s0, ~s4, s1, ~s5, s2, s3 of what libtiff reads.
TEST_F(CalibrationSteps, ChartAndItsRawImage) {
  CMakeColorChart chart;
  ASSERT_EQ(chart.Load(), 0);
  // The four path fields alone take 4 * 1024 * 2 = 8192 bytes, so the block is kept on the heap.
  auto p = std::make_unique<ChartParameters>();
  ChartParametersFor(p.get(), u"i1", 16, 720);
  ASSERT_EQ(chart.MakeChart(p.get()), 0);
  const fs::path tif = work_ / "Chart.tif", raw = work_ / "Chart.img";
  std::int32_t width = 0, height = 0;
  ASSERT_EQ(chart.MakeRawFile(U(tif).c_str(), U(raw).c_str(), &width, &height), 0);

  // The TIFF is opened a second time directly through libtiff, so the expected bytes do not pass
  // through the step's own loader.
  TIFF* t = TIFFOpen(tif.c_str(), "r");
  ASSERT_NE(t, nullptr);
  std::uint32_t w = 0, h = 0;
  std::uint16_t samples = 0, bits = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
  EXPECT_EQ(samples, 6);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(static_cast<std::uint32_t>(width), w);
  EXPECT_EQ(static_cast<std::uint32_t>(height), h);
  const std::size_t line = static_cast<std::size_t>(TIFFScanlineSize(t));
  const std::string bytes = test::ReadFile(raw);
  // The raw file is the rows and nothing else: no header, and each row at its full scanline
  // length. The comparison below relies on that when it steps by line.
  ASSERT_EQ(bytes.size(), line * h);
  std::vector<std::uint8_t> row(line);
  std::size_t inked = 0;
  for (std::uint32_t y = 0; y < h; ++y) {
    ASSERT_EQ(TIFFReadScanline(t, row.data(), y, 0), 1);
    const auto* out = reinterpret_cast<const std::uint8_t*>(bytes.data()) + y * line;
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* s = row.data() + 6 * x;
      const std::uint8_t* r = out + 6 * x;
      const std::uint8_t want[6] = {s[0], static_cast<std::uint8_t>(~s[4]), s[1], static_cast<std::uint8_t>(~s[5]),
                                    s[2], s[3]};
      // FAIL returns from the test at once, so the TIFF is closed before it. Stopping at the first
      // wrong pixel also keeps a wrong order from being reported for every pixel.
      if (std::memcmp(r, want, 6) != 0) {
        TIFFClose(t);
        FAIL() << "pixel " << x << ", " << y;
      }
      // Counted on the bytes of the TIFF, before two of them are inverted; in the raw image even a
      // blank pixel has two bytes of 255.
      if (s[0] || s[1] || s[2] || s[3] || s[4] || s[5]) ++inked;
    }
  }
  TIFFClose(t);
  // More than one pixel in twenty must carry ink: over 50,000 in an image of 1000 by 1000. On a
  // blank chart the comparison above would pass even with uninverted inks swapped among
  // themselves.
  EXPECT_GT(inked, std::size_t{w} * h / 20) << "the chart carries patches";
}

// The raw image prints as the chart: the printed-chart simulator reads the
// same patches from it as from the chart TIFF.
TEST_F(CalibrationSteps, RawImagePrintsAsTheChart) {
  CMakeColorChart chart;
  ASSERT_EQ(chart.Load(), 0);
  auto p = std::make_unique<ChartParameters>();
  ChartParametersFor(p.get(), u"i1", 16, 720);
  // The chart's making is the test above's matter: it is made once.
  ASSERT_EQ(calibtest::KeptChart(chart, p.get()), 0);
  std::int32_t width = 0, height = 0;
  // The width and height returned here are needed below, since the raw file does not hold its own
  // size.
  ASSERT_EQ(chart.MakeRawFile(U(work_ / "Chart.tif").c_str(), U(work_ / "Chart.img").c_str(), &width, &height), 0);
  const std::string settings = (targets_ / "TiffSettings.ini").string();
  ASSERT_TRUE(Chartsim({"sheet", (work_ / "Chart.tif").string(), settings, (work_ / "tif.sheet").string()}));
  // Read with the same chart settings as the TIFF, so a difference between the two sheets can only
  // come from the image data or its size.
  ASSERT_TRUE(Chartsim({"sheet", (work_ / "Chart.img").string(), settings, (work_ / "raw.sheet").string(), "--raw",
                        std::to_string(width), std::to_string(height)}));
  const std::string from_tif = test::ReadFile(work_ / "tif.sheet");
  // Checked first, because two empty sheets would be equal as well.
  EXPECT_GT(from_tif.size(), 1000u);
  EXPECT_EQ(test::ReadFile(work_ / "raw.sheet"), from_tif);
}

TEST_F(CalibrationSteps, ChartRefusals) {
  CMakeColorChart unloaded;
  auto p = std::make_unique<ChartParameters>();
  ChartParametersFor(p.get(), u"i1", 16, 720);
  // The parameters are valid, so the code can only come from the missing entry point.
  EXPECT_EQ(unloaded.MakeChart(p.get()), -1002) << "a step whose plug-in did not load";
  CMakeColorChart chart;
  ASSERT_EQ(chart.Load(), 0);
  EXPECT_EQ(chart.MakeChart(nullptr), -1004);
  const struct {
    const char16_t* instrument;
    std::int16_t media;
    std::int16_t dpi;
    int code;
  } cases[] = {
      {u"i1Pro", 16, 720, -1999},   // not an instrument of the list
      {u"i1", 10, 720, -1004},      // "P00a": not identifiable on the chart
      {u"i1", 9, 1440, -1004},      // "P00a" again, from media 9 + 1
      {u"I1PRO2", 16, 1440, 0},     // names compare without case
  };
  for (const auto& c : cases) {
    // The chart of an earlier case is removed, so that the file's presence below tells about this
    // case alone.
    fs::remove(work_ / "Chart.tif");
    ChartParametersFor(p.get(), c.instrument, c.media, c.dpi);
    // The comma joins both calls into the body of the if, so the folder and its base chart are
    // made for the successful case only. The folder is spelled as in the instrument table, because
    // the step takes the subfolder from there and not from the "I1PRO2" it was given.
    if (c.code == 0) fs::create_directories(resources_ / "i1Pro2"),
                     fs::copy_file(resources_ / "i1" / "BaseChart.tif", resources_ / "i1Pro2" / "BaseChart.tif",
                                   fs::copy_options::overwrite_existing);
    EXPECT_EQ(chart.MakeChart(p.get()), c.code) << ToUtf8(c.instrument) << " " << c.media;
    EXPECT_EQ(fs::exists(work_ / "Chart.tif"), c.code == 0) << ToUtf8(c.instrument) << " " << c.media;
  }
  std::int32_t w = 0, h = 0;
  // The last case above left a readable chart, so only the null output can cause this code.
  EXPECT_EQ(chart.MakeRawFile(U(work_ / "Chart.tif").c_str(), nullptr, &w, &h), -1004);
  EXPECT_EQ(chart.MakeRawFile(U(work_ / "missing.tif").c_str(), U(work_ / "Chart.img").c_str(), &w, &h), -1002);
  test::WriteFile(work_ / "text.tif", "not an image");
  EXPECT_EQ(chart.MakeRawFile(U(work_ / "text.tif").c_str(), U(work_ / "Chart.img").c_str(), &w, &h), -1002);
  // The raw file is opened for writing only after the TIFF has been read and checked, so a refused
  // input leaves no empty output behind.
  EXPECT_FALSE(fs::exists(work_ / "Chart.img"));
}

// A plug-in that is missing, or lacks an entry point, gives -1002 and
// leaves the step unbound.
TEST_F(CalibrationSteps, PluginsThatDoNotLoad) {
  fs::remove(color_base_ / "libChartMaker.so");
  CMakeColorChart chart;
  EXPECT_EQ(chart.Load(), -1002);
  auto p = std::make_unique<ChartParameters>();
  ChartParametersFor(p.get(), u"i1", 16, 720);
  // Load failed, and the step can still be called: its slots are null, and it answers -1002 before
  // it looks at the parameters' contents.
  EXPECT_EQ(chart.MakeChart(p.get()), -1002);
  // The chart maker's library in the builder's place has neither entry.
  fs::copy_file(zel::test::BuildDir() / CHART_MAKER_PLUGIN, color_base_ / "libCalibBuilder.so",
                fs::copy_options::overwrite_existing);
  // The library itself loads here, but the names the step asks for are not in it. The result is
  // the same code as for a file that is absent.
  CCreateCalibration calib;
  EXPECT_EQ(calib.Load(), -1002);
  auto paths = std::make_unique<CalibrationFilePaths>();
  std::u16string out;
  double de = 0;
  EXPECT_EQ(calib.CreateCalib(&out, paths.get()), -1002);
  EXPECT_EQ(calib.CheckCalib(&out, &de, paths.get()), -1002);
  CMeasurePatch measure;  // no libMeterBridge.so in the folder
  EXPECT_EQ(measure.Load(), -1002);
  auto mp = std::make_unique<MeasurementParameters>();
  EXPECT_EQ(measure.MeasureColorPatch(mp.get()), -1002);
}

// The recording plug-in laid into a plug-in's place: each file is its own
// library instance, reached through the step's own path.
class Recorder {
 public:
  // Opens the file the step has loaded or will load. The dynamic loader gives one instance for one
  // file, so the calls made by the step can be read back here.
  explicit Recorder(const fs::path& library) : module_(library) {}
  // Has to be asserted before the other members are used, since they call the functions they look
  // up without testing for null.
  bool Ready() const { return module_.Loaded() && F<ResetFn>("RecordingPluginReset") != nullptr; }
  // answers points at five codes, one for each command from DO_PARAMETER to DO_FINISH; build and
  // check are the codes of the builder's two calls. With the defaults everything succeeds.
  void Reset(const int* answers = kZero, int build = 0, int check = 0) {
    F<ResetFn>("RecordingPluginReset")(answers, build, check);
  }
  // This and the accessors below return references into the plug-in's own memory, so they may be
  // used only while the Recorder lives.
  const std::vector<std::int32_t>& Commands() const { return *Get<std::vector<std::int32_t>>("Commands"); }
  const NCQRequest& Measure() const { return *Get<NCQRequest>("MeasureRequest"); }
  const NCBChartRequest& Chart() const { return *Get<NCBChartRequest>("ChartRequest"); }
  const NCBCalibRequest& Build() const { return *Get<NCBCalibRequest>("BuildRequest"); }
  const NCBCheckRequest& Check() const { return *Get<NCBCheckRequest>("CheckRequest"); }
  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    for (const auto& p : *Get<std::vector<std::u16string>>("Paths")) out.push_back(ToUtf8(p));
    return out;
  }
  std::string InfoText() const { return ToUtf8(*Get<std::u16string>("InfoText")); }
  bool MessageCleared() const { return F<bool (*)()>("RecordingPluginMessageCleared")(); }

 private:
  static constexpr int kZero[5] = {};
  using ResetFn = void (*)(const int*, int, int);
  template <typename Fn>
  Fn F(const char* name) const {
    return module_.Function<Fn>(name);
  }
  template <typename T>
  const T* Get(const char* what) const {
    // The name is put together from the prefix and what: "Commands" calls RecordingPluginCommands.
    // Nothing checks T against the type the plug-in really returns, so both sides have to be
    // changed together.
    return F<const T* (*)()>(("RecordingPlugin" + std::string(what)).c_str())();
  }
  LoadedModule module_;
};

// Runs the measuring step against the recording plug-in, so a test can choose the answer to each
// command and read the request that arrived.
class MeasuringStep : public CalibrationSteps {
 protected:
  void SetUp() override {
    // The base set-up comes first, as it creates the colour-base folder and the module table that
    // the copy and Load depend on.
    CalibrationSteps::SetUp();
    fs::copy_file(zel::test::BuildDir() / RECORDING_PLUGIN, color_base_ / "libMeterBridge.so");
    ASSERT_EQ(step_.Load(), 0);
    bridge_ = std::make_unique<Recorder>(color_base_ / "libMeterBridge.so");
    ASSERT_TRUE(bridge_->Ready());
    params_ = std::make_unique<MeasurementParameters>();
    params_->kind = 3;
    params_->media_id = 16;
    U16Copy(params_->instrument, 64, u"i1");
    U16Copy(params_->resource_folder, 1024, U(resources_) + u"/");
    U16Copy(params_->default_target_folder, 1024, U(targets_) + u"/");
    U16Copy(params_->measurement_file, 1024, U(work_ / "Correct.bin"));
    U16Copy(params_->target_file, 1024, U(targets_ / "Target.bin"));
    U16Copy(params_->serial, 33, u"SN000123");
  }
  // Reads a reference the way a plug-in has to: the length is in bytes, so 8 bytes are 4
  // characters. A cleared reference has null data and reads as an empty string; otherwise the kind
  // must be 1.
  std::string Ref(const NCBDataRef& r) {
    if (r.data == nullptr) return "";
    EXPECT_EQ(r.kind, 1);
    return ToUtf8(std::u16string(static_cast<const char16_t*>(r.data), r.length / 2));
  }

  // Members go in reverse order and before those of the base class, so the recorder and the step
  // let go of the library before the temporary root is removed.
  CMeasurePatch step_;
  std::unique_ptr<Recorder> bridge_;
  std::unique_ptr<MeasurementParameters> params_;
};

TEST_F(MeasuringStep, CommandsAndResults) {
  const struct {
    // There are five answers even where a command is not reached, because the plug-in's table has
    // a place for each one.
    std::vector<int> answers;  // DO_PARAMETER .. DO_FINISH
    std::vector<std::int32_t> commands;
    int result;
  } cases[] = {
      {{0, 0, 0, 0, 0}, {1, 2, 3, 4, 5}, 0},
      {{0, 7, 0, 0, 0}, {1, 2, 5}, 7},        // fails in DO_PREPARE
      {{0, 0, 2, 0, 0}, {1, 2, 3, 5}, 2},     // the operator stopped
      {{0, 0, -1, 0, 9}, {1, 2, 3, 5}, -1},   // stopped; DO_FINISH's answer does not hide it
      {{0, 0, 0, 0, 3}, {1, 2, 3, 4, 5}, -1999},
      {{-11, 0, 0, 0, 0}, {1, 5}, -11},
  };
  for (const auto& c : cases) {
    bridge_->Reset(c.answers.data());
    EXPECT_EQ(step_.MeasureColorPatch(params_.get()), c.result);
    // Checked beside the result, as the result alone would not show whether DO_FINISH was sent
    // after a failure.
    EXPECT_EQ(bridge_->Commands(), c.commands);
  }
  EXPECT_EQ(step_.MeasureColorPatch(nullptr), -1004);
}

TEST_F(MeasuringStep, RequestAsTheBridgeSeesIt) {
  bridge_->Reset();
  // The region sits in the high 16 bits, so 3 selects the third entry, "de" and "DE", seen in the
  // request below.
  step_.SetRegionCode(3u << 16);
  ASSERT_EQ(step_.MeasureColorPatch(params_.get()), 0);
  const NCQRequest& r = bridge_->Measure();
  EXPECT_EQ(r.Magic, kNCQMagic);
  EXPECT_EQ(r.Version, kNCQVersion);
  EXPECT_EQ(r.ColorimetryMethod, 0u);
  EXPECT_EQ(r.LiveMeasurement, 1);
  EXPECT_EQ(r.CheckMeasuredValues, 1);
  EXPECT_EQ(r.AllowDifferentIdentify, 0);
  // Width and height were not set by the fixture: 1024 and 768 are the defaults of
  // MeasurementParameters.
  EXPECT_EQ(r.HostGeometry[2], 1024);
  EXPECT_EQ(r.HostGeometry[3], 768);
  EXPECT_EQ(r.ChartInfo.ChartVariant, 3);
  EXPECT_EQ(r.ChartInfo.ChartSubVariant, 1);
  EXPECT_EQ(r.ChartInfo.ChartKind, 3);
  EXPECT_EQ(r.ChartInfo.ResolutionX, 720);
  EXPECT_EQ(U16Field(r.ChartInfo.DeviceName, 64), u"i1");
  EXPECT_EQ(r.ChartInfo.PageNumber, 1);
  EXPECT_EQ(r.ChartInfo.Copies, 1);
  EXPECT_EQ(U16Field(r.PresetId, 32), u"P010");
  EXPECT_EQ(U16Field(r.PrinterSerial, 33), u"SN000123");
  EXPECT_EQ(Ref(r.TiffSettingsRef), (targets_ / "TiffSettings.ini").string());
  EXPECT_EQ(Ref(r.GradationRef), (targets_ / "Grad.bin").string());
  EXPECT_EQ(Ref(r.TargetMeasureRef), (targets_ / "Target.bin").string());
  EXPECT_EQ(Ref(r.MeasureFileRef), (work_ / "Correct.bin").string());
  EXPECT_EQ(Ref(r.ExtensionRef), "") << "Extension.ini only for the i1iSis";
  EXPECT_FLOAT_EQ(r.HueAngleLimit, 25.0f);
  EXPECT_FLOAT_EQ(r.ColorDifferenceLimit, 10.0f);
  EXPECT_EQ(U16Field(r.Language, 3), u"de");
  EXPECT_EQ(U16Field(r.Country, 3), u"DE");
  EXPECT_EQ(ToUtf8(U16Field(r.ImageFolder, 260)), (InstallFolder() / "Maintenance" / "Image").string());
  // The module path ends in "Maintenance/MaintenanceResource"; the step cuts it at the last
  // separator into this folder and the file name that follows.
  EXPECT_EQ(ToUtf8(U16Field(r.ResourceFolder, 260)), (InstallFolder() / "Maintenance").string());
  EXPECT_EQ(U16Field(r.ResourceFile, 260), u"MaintenanceResource");

  // The i1iSis at 1440 dpi in demo mode, the base chart, an unknown region.
  WriteDeveloperSettings("[COLOR CALIBRATION]\nNoUseCalibrationMachine=1\nAllowDifferentIdentify=1\n");
  U16Copy(params_->instrument, 64, u"i1iSis");
  params_->kind = 2;
  params_->resolution_x = params_->resolution_y = 1440;
  // 12 is the first region past the table. The same step object held "de" from the run above, so
  // this also shows that the fallback overwrites it.
  step_.SetRegionCode(12u << 16);
  bridge_->Reset();
  ASSERT_EQ(step_.MeasureColorPatch(params_.get()), 0);
  const NCQRequest& s = bridge_->Measure();
  EXPECT_EQ(s.LiveMeasurement, 0);
  // The developer file does not set ColorimetryMethod; the 1 follows from kind 2 together with
  // LiveMeasurement being 0.
  EXPECT_EQ(s.ColorimetryMethod, 1u) << "a base chart without instrument";
  EXPECT_EQ(s.AllowDifferentIdentify, 1);
  EXPECT_EQ(U16Field(s.PresetId, 32), u"P011");
  // The first run left this reference empty, so the path must have been set anew for this
  // instrument.
  EXPECT_EQ(Ref(s.ExtensionRef), (resources_ / "i1iSis" / "Extension.ini").string());
  EXPECT_EQ(U16Field(s.Language, 3), u"en");
  EXPECT_EQ(U16Field(s.Country, 3), u"US");

  // Every region of the table.
  const char16_t* const regions[][2] = {{u"en", u"US"}, {u"ja", u"JP"}, {u"de", u"DE"}, {u"fr", u"FR"},
                                        {u"it", u"IT"}, {u"es", u"ES"}, {u"pt", u"PT"}, {u"zh", u"TW"},
                                        {u"zh", u"CN"}, {u"ko", u"KR"}, {u"tr", u"TR"}};
  for (std::uint32_t region = 0; region <= 12; ++region) {
    // The low half is filled with a value that must not matter: only the high 16 bits choose the
    // region. The loop takes in 0 and 12, one step outside the table at either end.
    step_.SetRegionCode(region << 16 | 0x0411);
    bridge_->Reset();
    ASSERT_EQ(step_.MeasureColorPatch(params_.get()), 0);
    const bool known = region >= 1 && region <= 11;
    EXPECT_EQ(U16Field(bridge_->Measure().Language, 3), known ? regions[region - 1][0] : u"en") << region;
    EXPECT_EQ(U16Field(bridge_->Measure().Country, 3), known ? regions[region - 1][1] : u"US") << region;
  }
}

// The real measurement bridge turns down an instrument it does not know;
// the step passes its code through after DO_FINISH.
TEST_F(CalibrationSteps, MeterBridgeCodePassesThrough) {
  fs::copy_file(zel::test::BuildDir() / METER_BRIDGE_PLUGIN, color_base_ / "libMeterBridge.so");
  CMeasurePatch step;
  ASSERT_EQ(step.Load(), 0);
  auto p = std::make_unique<MeasurementParameters>();
  p->kind = 3;
  // A display name, not a name of the instrument list. MakeChart would refuse it, but the
  // measuring step passes it on, so the answer is the bridge's own.
  U16Copy(p->instrument, 64, u"i1Pro");
  EXPECT_EQ(step.MeasureColorPatch(p.get()), -11);
}

// A correction built from a drifted printer's creation chart brings the
// check chart printed through it within ΔE 2 of the target; without it the
// check exceeds 2.
TEST_F(CalibrationSteps, CorrectionBuiltAndChecked) {
  const std::string grad = (targets_ / "Grad.bin").string();
  const std::string model = (root_.path() / "drifted.ini").string();
  // A printer whose dots spread and whose inks print dark.
  const std::string drift = "[Model]\nDotGain=0.40,0.38,0.30,0.35,0.40,0.40\nDensity=1.3,1.3,1.2,1.2,1.3,1.3\n";
  test::WriteFile(model, drift);
  ASSERT_TRUE(Chartsim({"target", grad, "spectral", (targets_ / "Target.bin").string()}));
  // The target was printed without a model, that is without drift. The creation and verification
  // charts both use the drifted model, so their distance from the target is what the correction
  // has to remove.
  ASSERT_TRUE(Chartsim({"target", grad, "spectral", (work_ / "Correct.bin").string(), "--model", model}));
  ASSERT_TRUE(Chartsim({"target", grad, "spectral", (work_ / "Verify.bin").string(), "--model", model}));
  auto paths = std::make_unique<CalibrationFilePaths>();
  U16Copy(paths->resource_folder, 1024, U(resources_) + u"/");
  U16Copy(paths->default_target_folder, 1024, U(targets_) + u"/");
  U16Copy(paths->work_folder, 1024, U(work_) + u"/");
  U16Copy(paths->target_file, 1024, U(targets_ / "Target.bin"));

  CCreateCalibration step;
  ASSERT_EQ(step.Load(), 0);
  std::u16string correction;
  double delta_e = 0;
  // The check runs before any correction exists: it compares the verification measurement with the
  // target and does not need the correction file.
  ASSERT_EQ(step.CheckCalib(&correction, &delta_e, paths.get()), 0);
  EXPECT_GT(delta_e, 2.0) << "the drifted printer without correction";
  // CheckCalib writes this converted copy of Verify.bin into the work folder; the conversion is a
  // part of the check.
  EXPECT_TRUE(fs::exists(work_ / "VerifyL.bin"));
  ASSERT_EQ(step.CreateCalib(&correction, paths.get()), 0);
  EXPECT_EQ(ToUtf8(correction), (work_ / "CorrectionBase.clb").string());
  EXPECT_TRUE(fs::exists(work_ / "CorrectL.bin"));
  EXPECT_TRUE(fs::exists(work_ / "TargetL.bin"));
  // The model file is written again with the same drift and the new correction. Only Verify.bin is
  // then printed anew, so the second check measures the effect of the correction on the same
  // drifted printer.
  test::WriteFile(model, drift + "Correction=" + ToUtf8(correction) + "\n");
  ASSERT_TRUE(Chartsim({"target", grad, "spectral", (work_ / "Verify.bin").string(), "--model", model}));
  std::u16string checked;
  ASSERT_EQ(step.CheckCalib(&checked, &delta_e, paths.get()), 0);
  EXPECT_LE(delta_e, 2.0);
  EXPECT_EQ(checked, correction);

  // A measurement that cannot be converted.
  fs::remove(work_ / "Verify.bin");
  EXPECT_EQ(step.CheckCalib(&checked, &delta_e, paths.get()), -1999);
  EXPECT_EQ(step.CreateCalib(nullptr, paths.get()), -1004);
  EXPECT_EQ(step.CheckCalib(&checked, nullptr, paths.get()), -1004);
}

// Without the maintenance image folder or resource file the measurement
// does not start.
TEST_F(MeasuringStep, MissingResourceModulesStopBeforeAnyCommand) {
  const fs::path modules = InstallFolder() / "Operator" / "ZELModules.ini";
  for (const char16_t* key : {u"ZELMaintenanceImg", u"ZELMaintenanceRes"}) {
    SCOPED_TRACE(ToUtf8(key));
    const std::u16string name = key, value = name == u"ZELMaintenanceImg" ? u"Image" : u"MaintenanceResource";
    // A null value takes the entry out of the table, so the lookup of this one module fails.
    ASSERT_TRUE(ProfileWrite(modules, u"Maintenance", &name, nullptr));
    bridge_->Reset();
    const int rc = step_.MeasureColorPatch(params_.get());
    EXPECT_NE(rc, 0);
    // Not even DO_FINISH is sent: both paths are looked up before the command loop, so the plug-in
    // has nothing to finish.
    EXPECT_TRUE(bridge_->Commands().empty());
    // Put back so that the second round fails for its own key alone.
    ASSERT_TRUE(ProfileWrite(modules, u"Maintenance", &name, &value));
  }
}

// Puts the recording plug-in in the place of both the chart maker and the builder. The two copies
// have different file names, so each keeps its own record and its own answers.
class RecordedBuilderAndChart : public CalibrationSteps {
 protected:
  void SetUp() override {
    CalibrationSteps::SetUp();
    for (const char* name : {"libChartMaker.so", "libCalibBuilder.so"})
      fs::copy_file(zel::test::BuildDir() / RECORDING_PLUGIN, color_base_ / name, fs::copy_options::overwrite_existing);
    // Loaded after the real plug-ins were overwritten, so the steps bind to the recording copies.
    ASSERT_EQ(chart_.Load(), 0);
    ASSERT_EQ(calib_.Load(), 0);
    chart_plugin_ = std::make_unique<Recorder>(color_base_ / "libChartMaker.so");
    builder_ = std::make_unique<Recorder>(color_base_ / "libCalibBuilder.so");
    ASSERT_TRUE(chart_plugin_->Ready() && builder_->Ready());
    paths_ = std::make_unique<CalibrationFilePaths>();
    U16Copy(paths_->resource_folder, 1024, U(resources_) + u"/");
    U16Copy(paths_->default_target_folder, 1024, U(targets_) + u"/");
    U16Copy(paths_->work_folder, 1024, U(work_) + u"/");
    U16Copy(paths_->target_file, 1024, U(targets_ / "Target.bin"));
    const std::string grad = (targets_ / "Grad.bin").string();
    // A target that holds Lab already; spectral measurements of the charts.
    ASSERT_TRUE(Chartsim({"target", grad, "lab", (targets_ / "Target.bin").string()}));
    ASSERT_TRUE(Chartsim({"target", grad, "spectral", (work_ / "Correct.bin").string()}));
    ASSERT_TRUE(Chartsim({"target", grad, "spectral", (work_ / "Verify.bin").string()}));
  }
  std::string W(const char* name) const { return (work_ / name).string(); }
  std::string T(const char* name) const { return (targets_ / name).string(); }

  CMakeColorChart chart_;
  CCreateCalibration calib_;
  std::unique_ptr<Recorder> chart_plugin_, builder_;
  std::unique_ptr<CalibrationFilePaths> paths_;
};

TEST_F(RecordedBuilderAndChart, ChartRequest) {
  auto p = std::make_unique<ChartParameters>();
  ChartParametersFor(p.get(), u"i1(UV Cut)", 16, 1440);
  p->chart_kind = 4;
  chart_plugin_->Reset();
  // The recording plug-in draws nothing, so this instrument needs no base chart in the resource
  // folder; only the path to it is checked.
  ASSERT_EQ(chart_.MakeChart(p.get()), 0);
  const NCBChartRequest& r = chart_plugin_->Chart();
  EXPECT_EQ(r.ChartInfo.ChartType, 0);
  EXPECT_EQ(r.ChartInfo.ChartVariant, 3);
  EXPECT_EQ(r.ChartInfo.ChartSubVariant, 1);
  EXPECT_EQ(r.ChartInfo.ChartKind, 4);
  EXPECT_EQ(r.ChartInfo.ResolutionX, 1440);
  EXPECT_EQ(r.ChartInfo.ResolutionY, 1440);
  EXPECT_EQ(U16Field(r.ChartInfo.DeviceName, 64), u"i1(UV Cut)");
  EXPECT_EQ(r.ChartInfo.PageNumber, 1);
  EXPECT_EQ(r.ChartInfo.Copies, 1);
  EXPECT_EQ(U16Field(r.PrinterSerial, 33), u"SN000123");
  EXPECT_EQ(U16Field(r.PresetId, 32), u"P011") << "media ID + 1 at 1440 dpi";
  // The recorded order is the four references of the request and then the output path. The
  // subfolder keeps the instrument's name, blank included.
  EXPECT_EQ(chart_plugin_->Paths(),
            (std::vector<std::string>{(resources_ / "i1(UV Cut)" / "BaseChart.tif").string(), T("Grad.bin"),
                                      T("TiffSettings.ini"), (color_base_ / "libChartTiff.so").string(),
                                      W("Chart.tif")}));
  const std::string info = chart_plugin_->InfoText();
  const std::string head = "Ver.1.01, Model:QM-8200, SN:SN000123, Spectrometer:i1Pro(UV-Cut), PrintTime:";
  ASSERT_EQ(info.rfind(head, 0), 0u) << info;
  // The time comes from the clock, so only its 19 characters and their form are checked. What
  // follows is compared exactly, from the line break on.
  const std::string time = info.substr(head.size(), 19);
  EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})"))) << time;
  EXPECT_EQ(info.substr(head.size() + 19), "\nPresetID:P011, PresetName:QM-8200, Resolution:Quality, Surface:Luster");
}

// The build request field by field, the duty block in its slots, the
// extended files, a target that holds Lab passed as it is.
TEST_F(RecordedBuilderAndChart, BuildRequest) {
  std::int16_t duty[50] = {};
  // Each value is 100 plus its index, so a value found in the request tells which slot of the
  // block it came from.
  for (int i = 0; i < 50; ++i) duty[i] = static_cast<std::int16_t>(100 + i);
  paths_->duty = duty;
  paths_->extended = 1;
  builder_->Reset();
  std::u16string correction;
  ASSERT_EQ(calib_.CreateCalib(&correction, paths_.get()), 0);
  EXPECT_EQ(ToUtf8(correction), W("CorrectionBase.clb"));
  const NCBCalibRequest& r = builder_->Build();
  EXPECT_EQ(r.CalibData.ChartType, 0);
  EXPECT_EQ(r.CalibData.ChartVariant, 3);
  EXPECT_EQ(r.CalibData.ChartSubVariant, 1);
  // The array has 16 places for inks; the first six hold 33 and the rest must stay 0.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r.CalibData.InkStepCounts[i], i < 6 ? 33 : 0) << i;
  EXPECT_EQ(r.CalibData.ColorimetryMethod, 0u);
  EXPECT_EQ(r.MinStepCount, 8);
  EXPECT_EQ(r.InkTopEnabled, 1u);
  EXPECT_EQ(r.EncodeScaleLow, 100);
  EXPECT_EQ(r.EncodeScaleHigh, 101);
  for (int i = 0; i < 16; ++i) {
    // The block is two scale values and then three runs of 16: start from index 2, end from 18,
    // threshold from 34. 2 + 3 * 16 = 50 uses it up, and the last threshold is 134 + 15 = 149.
    EXPECT_EQ(r.InkTopStart[i], 102 + i);
    EXPECT_EQ(r.InkTopEnd[i], 118 + i);
    EXPECT_EQ(r.InkTopThreshold[i], 134 + i);
  }
  EXPECT_EQ(r.InkLimitEnabled, 0u);
  EXPECT_EQ(r.ExtendedEnabled, 1u);
  EXPECT_EQ(r.reserved, 1);
  EXPECT_EQ(r.HeaderExtraLength, 1024);
  EXPECT_TRUE(builder_->MessageCleared());
  // The target appears under its own path, while the creation measurement appears as the converted
  // CorrectL.bin. The fourth and fifth paths belong to the extended case, and the last is the
  // correction to be written.
  EXPECT_EQ(builder_->Paths(), (std::vector<std::string>{T("Grad.bin"), T("Target.bin"), W("CorrectL.bin"),
                                                          W("CorrectionBaseEx.clb"), T("ConvertParam.bin"),
                                                          W("CorrectionBase.clb")}));
  EXPECT_FALSE(fs::exists(work_ / "TargetL.bin")) << "a Lab target is used unchanged";
  EXPECT_TRUE(fs::exists(work_ / "CorrectL.bin"));

  // No duty block, not extended, Lab colorimetry by the developer setting;
  // a builder that fails.
  WriteDeveloperSettings("[COLOR CALIBRATION]\nColorimetryMethod=1\n");
  paths_->duty = nullptr;
  paths_->extended = 0;
  builder_->Reset(std::array<int, 5>{}.data(), 7, 0);
  // The builder answers 7, but the caller sees the step's general failure code. The request was
  // recorded nevertheless and is read below.
  EXPECT_EQ(calib_.CreateCalib(&correction, paths_.get()), -1999);
  const NCBCalibRequest& s = builder_->Build();
  EXPECT_EQ(s.CalibData.ColorimetryMethod, 1u);
  EXPECT_EQ(s.InkTopEnabled, 0u);
  EXPECT_EQ(s.EncodeScaleLow, 0);
  EXPECT_EQ(s.InkTopStart[0], 0);
  EXPECT_EQ(s.ExtendedEnabled, 0u);
  EXPECT_EQ(s.reserved, 0);
  // Index 3 is the extended correction and index 4 the conversion parameters; both references are
  // empty when the medium is the target's own.
  EXPECT_EQ(builder_->Paths()[3], "");
  EXPECT_EQ(builder_->Paths()[4], "");
}

TEST_F(RecordedBuilderAndChart, CheckRequest) {
  paths_->extended = 1;
  builder_->Reset();
  std::u16string correction;
  double delta_e = 0;
  ASSERT_EQ(calib_.CheckCalib(&correction, &delta_e, paths_.get()), 0);
  // The recording plug-in's fixed result, which the step must hand on unchanged.
  EXPECT_DOUBLE_EQ(delta_e, 1.25);
  EXPECT_EQ(ToUtf8(correction), W("CorrectionBaseEx.clb"));
  const NCBCheckRequest& r = builder_->Check();
  EXPECT_EQ(r.DeltaEMethod, 1u);
  EXPECT_EQ(r.CalibData.InkStepCounts[5], 33);
  // Only three files go to the check. The correction is not among them, though its path is
  // returned to the caller.
  EXPECT_EQ(builder_->Paths(), (std::vector<std::string>{T("Grad.bin"), T("Target.bin"), W("VerifyL.bin")}));
  builder_->Reset(std::array<int, 5>{}.data(), 0, -4);
  // A value the check would not return, so an output written in spite of the failure would show.
  delta_e = 9;
  EXPECT_EQ(calib_.CheckCalib(&correction, &delta_e, paths_.get()), -1999);
  EXPECT_EQ(delta_e, 9) << "no colour difference after a failure";
}

}  // namespace
}  // namespace zel::calib
