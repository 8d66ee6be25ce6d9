// The device layers over the simulated instruments: what each opening sets,
// how strips, spots and row pairs come back, and the refusals.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "calibration/chartsim/sheet_file.h"
#include "calibration/meterbridge/devices/nvcb_i1isis.h"
#include "calibration/meterbridge/devices/nvi1.h"
#include "platform/text.h"
#include "testsupport/build_folder.h"
#include "testsupport/temp_root.h"

namespace zel::meter::test {
namespace {

namespace fs = std::filesystem;

// A sheet of pages whose cell i reads L = 10 + i / 10, a = page, b = -i and
// the spectrum 0.01 (band + 1) + i / 1000.
chartsim::ChartSheet MakeSheet(int num_y, int cells, int pages = 1) {
  // The values identify their origin: b gives the cell and a the page, so a test can tell from one
  // sample which strip, row or page was read. Cells are numbered from 0 on each page.
  chartsim::ChartSheet s;
  s.num_y = num_y;
  for (int p = 1; p <= pages; ++p)
    for (int i = 0; i < cells; ++i) {
      auto& pos = s.pages[p][i];
      pos.lab = {10 + i / 10.0, static_cast<double>(p), -static_cast<double>(i)};
      for (int k = 0; k < 36; ++k) pos.spectrum[k] = 0.01f * (k + 1) + i / 1000.0f;
    }
  return s;
}

// Gives each test its own temporary folder of simulated instruments. A test writes the control
// file with Control, opens the device layer on the simulator library, and reads back with Record
// what the simulator was asked to do.
class Instruments : public ::testing::Test {
 protected:
  fs::path Folder(const char* name) { return root_.path() / "instruments" / name; }
  // Sets up one simulated instrument afresh. It returns void because ASSERT_TRUE can only be used
  // in functions that do; a failure leaves this helper but not the test that called it.
  void Control(const char* name, const std::string& instrument, const chartsim::ChartSheet* sheet = nullptr) {
    fs::create_directories(Folder(name));
    std::string text = "[Instrument]\n" + instrument;
    if (sheet != nullptr) {
      // The sheet goes to disk before the control file that names it; the control file refers to
      // it by its bare name, in the same folder.
      ASSERT_TRUE(chartsim::WriteSheet((Folder(name) / "page.sheet").string(), *sheet));
      text += "\n[Sheets]\nSheet1=page.sheet\n";
    }
    std::ofstream(Folder(name) / "control.ini") << text;
    // Removing the old record lets a test with several openings count the calls of the latest one
    // alone. A record that does not exist yet is not an error for remove.
    fs::remove(Folder(name) / "record.txt");
  }
  // Returns the record's lines that start with prefix; the empty default matches each line. If the
  // simulator wrote no record the result is empty, so expecting a size of 0 covers that case too.
  std::vector<std::string> Record(const char* name, const char* prefix = "") {
    std::ifstream in(Folder(name) / "record.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }
  // The Eye-One layer consists of free functions with one shared session, so a session left open
  // would carry over into the next test. Closing without an open session succeeds, so tests that
  // use just the reader are not disturbed.
  void TearDown() override { NVi1_Close(); }

  zel::test::TempRoot root_;
  const std::u16string i1_ = zel::ToUtf16((zel::test::BuildDir() / EYEONE_SIM).string());
  const std::u16string isis_ = zel::ToUtf16((zel::test::BuildDir() / ISIS_SIM).string());
};

TEST_F(Instruments, OpeningSetsTheFourteenOptionsInOrder) {
  Control("i1", "Connected=1\n");
  ASSERT_EQ(NVi1_Open(i1_.c_str()), kNVi1Opened);
  const std::vector<std::string> block = {
      "Colorimetric.Illumination=D50",     "Colorimetric.Observer=TwoDegree",
      "ColorSpaceDescription.Type=CIELab", "Colorimetric.WhiteBase=Absolute",
      "Colorimetric.DensityStandard=ANSIT", "Colorimetric.DensityFilterMode=Auto"};
  // Each of the two measurement modes is followed by the same six settings, 2 * (1 + 6) = 14
  // options. Comparing the whole list checks the order as well, including that the mode comes
  // before its settings.
  std::vector<std::string> want = {"option MeasurementMode=ScanningReflectance"};
  for (const auto& o : block) want.push_back("option " + o);
  want.push_back("option MeasurementMode=SingleReflectance");
  for (const auto& o : block) want.push_back("option " + o);
  EXPECT_EQ(Record("i1", "option"), want);
}

TEST_F(Instruments, OpeningRefusals) {
  struct Case {
    const char* control;
    int result;
    std::size_t options;  // options attempted
  };
  const Case cases[] = {
      {"Connected=0\n", kNVi1Failed, 0},                  // not connected: nothing set
      {"DeviceType=EyeOne2\n", kNVi1NotEyeOne, 0},         // a longer type is another type
      {"DeviceType=iSis\n", kNVi1NotEyeOne, 0},
      {"Refuse=Colorimetric.Observer\n", kNVi1Failed, 14},  // all fourteen tried
      {"Connected=2\n", kNVi1Failed, 0},                   // a control file out of range: no instrument
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    Control("i1", c.control);
    EXPECT_EQ(NVi1_Open(i1_.c_str()), c.result);
    EXPECT_EQ(Record("i1", "option").size(), c.options);
    // Closed again: nothing answers.
    EXPECT_TRUE(NVi1_Calibrate());
    EXPECT_EQ(NVi1_KeyPressed(), kNVi1KeyError);
  }
  // A library that cannot be loaded gives the general failure code, the same as an instrument that
  // is not connected.
  EXPECT_EQ(NVi1_Open(u"/nonexistent/libEyeOne.so"), kNVi1Failed);
  // The functions here that return bool give true for failure, so EXPECT_FALSE means success.
  // Closing is allowed with nothing open, and more than once.
  EXPECT_FALSE(NVi1_Close());
  EXPECT_FALSE(NVi1_Close());
}

TEST_F(Instruments, StripsCountTheirSamples) {
  // Four strips of 24 patches: strip n starts at cell 24 * (n - 1), which the b values below show.
  const auto sheet = MakeSheet(24, 24 * 4);
  // ShortStrip makes the fourth strip come back one sample short the first time it is read.
  Control("i1", "ShortStrip=4\n", &sheet);
  ASSERT_EQ(NVi1_Open(i1_.c_str()), kNVi1Opened);
  ASSERT_FALSE(NVi1_SetScanMethod(0));
  // There are more arrays than the largest request of 25, and each holds 36 floats because a
  // spectral reading fills that many, while a Lab reading fills three.
  std::vector<std::vector<float>> store(26, std::vector<float>(36, -1.0f));
  std::vector<float*> arrays;
  for (auto& s : store) arrays.push_back(s.data());
  int received = -1;
  // Strip 1: 24 samples for 24 patches.
  EXPECT_FALSE(NVi1_GetLineMeasurement(arrays.data(), 24, &received, false));
  EXPECT_EQ(received, 24);
  for (int i = 0; i < 24; ++i) {
    EXPECT_FLOAT_EQ(store[i][0], static_cast<float>(10 + i / 10.0));
    EXPECT_FLOAT_EQ(store[i][2], static_cast<float>(-i));
  }
  // Strip 2 read as 24 samples for 23 patches: cut to 23, success.
  EXPECT_FALSE(NVi1_GetLineMeasurement(arrays.data(), 23, &received, false));
  EXPECT_EQ(received, 23);
  EXPECT_FLOAT_EQ(store[0][2], -24.0f);
  EXPECT_FLOAT_EQ(store[23][2], -23.0f);  // the 24th array kept strip 1's value
  // Strip 3 for 25 patches: too few samples, a failure with all 24 copied.
  EXPECT_TRUE(NVi1_GetLineMeasurement(arrays.data(), 25, &received, true));
  EXPECT_EQ(received, 24);
  EXPECT_FLOAT_EQ(store[0][35], 0.36f + 48 / 1000.0f);
  // Strip 4 comes one short; read again it is whole.
  EXPECT_TRUE(NVi1_GetLineMeasurement(arrays.data(), 24, &received, false));
  EXPECT_EQ(received, 23);
  // Unlike strip 3, the short strip is offered again: the whole reading starts at cell 72, the
  // first of strip 4.
  EXPECT_FALSE(NVi1_GetLineMeasurement(arrays.data(), 24, &received, false));
  EXPECT_EQ(received, 24);
  EXPECT_FLOAT_EQ(store[0][2], -72.0f);
  // One recognition request for each of the five readings so far, the failed ones included.
  EXPECT_EQ(Record("i1", "option Recognition=yes").size(), 5u);
  // A missing array fails before anything is asked.
  EXPECT_TRUE(NVi1_GetLineMeasurement(nullptr, 24, &received, false));
  EXPECT_TRUE(NVi1_GetLineMeasurement(arrays.data(), 24, nullptr, false));
}

TEST_F(Instruments, SpotsAndTheButton) {
  const auto sheet = MakeSheet(4, 8);
  Control("i1", "AutoButtonMs=200\nLostAfter=3\n", &sheet);
  ASSERT_EQ(NVi1_Open(i1_.c_str()), kNVi1Opened);
  ASSERT_FALSE(NVi1_SetScanMethod(1));
  // Below, at and above the automatic press's delay.
  EXPECT_EQ(NVi1_KeyPressed(), kNVi1KeyNotPressed);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(NVi1_KeyPressed(), kNVi1KeyNotPressed);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(NVi1_KeyPressed(), kNVi1KeyPressed);
  // Reporting a press uses it up, so an immediate second poll finds none.
  EXPECT_EQ(NVi1_KeyPressed(), kNVi1KeyNotPressed);  // a new wait begins
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(NVi1_KeyPressed(), kNVi1KeyPressed);
  float lab[36] = {};
  EXPECT_FALSE(NVi1_GetSpotMeasurement(lab, false));
  EXPECT_FLOAT_EQ(lab[0], 10.0f);
  // A null buffer still takes the reading.
  EXPECT_TRUE(NVi1_GetSpotMeasurement(nullptr, false));
  EXPECT_EQ(Record("i1", "trigger").size(), 2u);
  EXPECT_FALSE(NVi1_GetSpotMeasurement(lab, true));
  // This is the third reading, from cell 2, since the null buffer used cell 1: band 1 is 0.01 +
  // 0.002 = 0.012.
  EXPECT_FLOAT_EQ(lab[0], 0.01f + 2 / 1000.0f);
  // Three readings: the instrument is lost.
  EXPECT_EQ(NVi1_KeyPressed(), kNVi1KeyLost);
  EXPECT_TRUE(NVi1_GetSpotMeasurement(lab, false));
}

TEST_F(Instruments, InformationBlockAndCalibration) {
  struct Case {
    const char* filter;
    const char16_t* entry;
  };
  // The filter codes 2 and 1 have their own words; any other text tried here, a number or not, is
  // reported as unknown instead of failing the call.
  for (const Case& c : {Case{"2", u"UVCut"}, Case{"1", u"no"}, Case{"0", u"unknown"}, Case{"UV", u"unknown"}}) {
    Control("i1", std::string("SerialNumber=1234567\nVersion=2.1\nPhysicalFilter=") + c.filter + "\n");
    // The device is still open from the previous round, so opening it again has to take up the new
    // control file.
    ASSERT_EQ(NVi1_Open(i1_.c_str()), kNVi1Opened);
    char16_t info[kNVi1InfoChars];
    ASSERT_FALSE(NVi1_GetInfo(info));
    // The block is a row of fixed entries of 32 characters, entry k starting at k * 32. Building a
    // string from a pointer reads up to a zero, so each entry must end with one, which leaves 31
    // characters for text.
    EXPECT_EQ(std::u16string(info + 2 * 32), c.entry);
    EXPECT_EQ(std::u16string(info), u"2.1");
    EXPECT_EQ(std::u16string(info + 32), u"1234567");
    EXPECT_EQ(std::u16string(info + 3 * 32), u"D50");
    EXPECT_EQ(std::u16string(info + 4 * 32), u"TwoDegree");
    EXPECT_EQ(std::u16string(info + 5 * 32), u"CIELab");
    EXPECT_EQ(std::u16string(info + 6 * 32), u"Absolute");
    EXPECT_EQ(std::u16string(info + 7 * 32), u"ANSIT");
    EXPECT_FALSE(NVi1_Calibrate());
  }
  // A serial of 32 characters does not fit its entry.
  Control("i1", "SerialNumber=" + std::string(32, '7') + "\n");
  ASSERT_EQ(NVi1_Open(i1_.c_str()), kNVi1Opened);
  char16_t info[kNVi1InfoChars];
  EXPECT_TRUE(NVi1_GetInfo(info));
  EXPECT_TRUE(NVi1_GetInfo(nullptr));
  // A white tile that is never accepted: the first calibration fails.
  Control("i1", "FailCalibration=1\n");
  ASSERT_EQ(NVi1_Open(i1_.c_str()), kNVi1Opened);
  EXPECT_TRUE(NVi1_Calibrate());
  // One line in the record shows that a failed calibration is handed to the caller and not
  // repeated by the layer.
  EXPECT_EQ(Record("i1", "calibrate").size(), 1u);
}

TEST_F(Instruments, ReaderOpeningAndFlow) {
  Control("i1iSis", "Connected=1\n");
  NVCBi1iSis reader;
  ASSERT_EQ(reader.Open(isis_.c_str()), kIsisOk);
  EXPECT_EQ(reader.SetFlow(true), kIsisOk);
  // The list covers both Open and SetFlow, and it is compared as a whole, so an added, missing or
  // reordered option in either of them fails here.
  EXPECT_EQ(Record("i1iSis", "option"),
            (std::vector<std::string>{"option ColorSpaceDescription.Type=CIELab", "option Colorimetric.Illumination=D50",
                                      "option Colorimetric.Observer=TwoDegree", "option Colorimetric.WhiteBase=Absolute",
                                      "option Colorimetric.DensityStandard=ANSIT",
                                      "option Colorimetric.DensityFilterMode=Auto", "option ChartType=0",
                                      "option MeasurementFlow=0", "option IlluminationMode=0"}));
  reader.Close();
  // The reset is sent while closing; the list above, taken before Close, does not contain it.
  EXPECT_EQ(Record("i1iSis", "option Reset=All").size(), 1u);

  struct Case {
    const char* control;
    const char16_t* library;
    int code;
    std::size_t resets;  // a reader that answered is reset when closed
  };
  // The cases keep bare pointers to this string and to isis_, so both must outlive the table.
  const std::u16string partial = zel::ToUtf16((zel::test::BuildDir() / ISIS_SIM_PARTIAL).string());
  const Case cases[] = {
      {"Connected=0\n", isis_.c_str(), kIsisNotOpen, 0},
      {"Refuse=ChartType\n", isis_.c_str(), kIsisBadArgument, 1},
      {"Connected=1\n", partial.c_str(), kIsisNoLibrary, 0},  // no ISIS_MoveHome
      {"Connected=1\n", u"/nonexistent/libEyeOne_iSis.so", kIsisNoLibrary, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    Control("i1iSis", c.control);
    NVCBi1iSis r;
    EXPECT_EQ(r.Open(c.library), c.code);
    EXPECT_FALSE(r.IsOpen());
    EXPECT_EQ(r.PreScan(), kIsisNotOpen);
    EXPECT_EQ(r.MoveHome(), kIsisNotOpen);
    // Closing after a failed opening must be harmless. A reader that answered and then refused an
    // option gets exactly one reset in all, not one from the failed opening and another from this
    // call.
    r.Close();
    EXPECT_EQ(Record("i1iSis", "option Reset").size(), c.resets);
  }
}

TEST_F(Instruments, ReaderGeometryAndRowPairs) {
  // Seven rows of 12 patches on two pages. The reader returns patches row by row, so row r begins
  // at cell 12 * r.
  const auto sheet = MakeSheet(7, 7 * 12, 2);
  Control("i1iSis", "ChartAfterMs=100\n", &sheet);
  NVCBi1iSis reader;
  ASSERT_EQ(reader.Open(isis_.c_str()), kIsisOk);
  IsisChartGeometry g;
  EXPECT_EQ(reader.SetChart(nullptr), kIsisBadArgument);
  // A geometry with its default values is refused, just like a null pointer.
  EXPECT_EQ(reader.SetChart(&g), kIsisBadArgument);
  // The total comes first and agrees with rows times columns, 7 * 12 = 84. It is not among the
  // options sent to the reader.
  g = {84, 7, 12, 200.5f, 6.0f, 6.5f, 4.0f, 3.0f, 10.0f, 12.0f, 5.0f, 2.0f};
  ASSERT_EQ(reader.SetChart(&g), kIsisOk);
  const auto options = Record("i1iSis", "option");
  // The guard keeps end() - 11 inside the vector; with fewer options the iterator would point
  // before its start.
  ASSERT_GE(options.size(), 11u);
  EXPECT_EQ(std::vector<std::string>(options.end() - 11, options.end()),
            (std::vector<std::string>{"option NumberOfRows=7", "option NumberOfColumns=12",
                                      "option ChartSizeX=200.500000", "option PatchSizeX=6.000000",
                                      "option PatchSizeY=6.500000", "option LargeBarSizeX=4.000000",
                                      "option LargeBarSizeY=3.000000", "option DistToLargeBar=10.000000",
                                      "option DistToFirstLineY=12.000000", "option MarkerDistance=5.000000",
                                      "option DistToFirstField=2.000000"}));
  // Below and at the chart's delay.
  EXPECT_EQ(reader.IsChartInserted(), kIsisCallFailed);
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  EXPECT_EQ(reader.IsChartInserted(), kIsisOk);
  // A page is prescanned once the chart is in and before its rows are read, and again for each new
  // page.
  ASSERT_EQ(reader.PreScan(), kIsisOk);
  std::vector<std::vector<float>> store(24, std::vector<float>(36, 0.0f));
  std::vector<float*> arrays;
  for (auto& s : store) arrays.push_back(s.data());
  int count = -1;
  ASSERT_EQ(reader.TriggerMeasurement(), kIsisOk);
  // One call reads a pair of rows, here rows 0 and 1, 2 * 12 = 24 patches.
  ASSERT_EQ(reader.ReadRows(0, arrays.data(), false, 24, &count), kIsisOk);
  EXPECT_EQ(count, 24);
  for (int i = 0; i < 24; ++i) EXPECT_FLOAT_EQ(store[i][2], static_cast<float>(-i)) << i;
  // From the last row: that row alone.
  ASSERT_EQ(reader.ReadRows(6, arrays.data(), true, 24, &count), kIsisOk);
  EXPECT_EQ(count, 12);
  EXPECT_FLOAT_EQ(store[0][35], 0.36f + 72 / 1000.0f);
  // Rows run from 0 to 6. The refusal also sets the count to 0, so the 12 of the previous call
  // does not stay behind.
  EXPECT_EQ(reader.ReadRows(7, arrays.data(), false, 24, &count), kIsisBadArgument);
  EXPECT_EQ(count, 0);
  // Never past the arrays given.
  EXPECT_EQ(reader.ReadRows(0, arrays.data(), false, 13, &count), kIsisBadArgument);
  EXPECT_EQ(count, 13);
  EXPECT_EQ(reader.ReadRows(0, arrays.data(), false, 24, nullptr), kIsisBadArgument);
  // Read through, the chart leaves; the next one is page 2.
  EXPECT_EQ(reader.IsChartInserted(), kIsisCallFailed);
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  EXPECT_EQ(reader.IsChartInserted(), kIsisOk);
  ASSERT_EQ(reader.PreScan(), kIsisOk);
  ASSERT_EQ(reader.ReadRows(0, arrays.data(), false, 24, &count), kIsisOk);
  EXPECT_FLOAT_EQ(store[0][1], 2.0f);
  // Moved home, the same page comes again.
  EXPECT_EQ(reader.MoveHome(), kIsisOk);
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  // 110 ms have passed since the chart moved home, yet no chart is found: the delay runs from the
  // first poll and not from the move.
  EXPECT_EQ(reader.IsChartInserted(), kIsisCallFailed);  // a new wait begins
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  EXPECT_EQ(reader.IsChartInserted(), kIsisOk);
  // The record shows the page at each insertion: page 2 twice, because it was sent home before it
  // was read through.
  EXPECT_EQ(Record("i1iSis", "inserted"), (std::vector<std::string>{"inserted 1", "inserted 2", "inserted 2"}));
  EXPECT_EQ(Record("i1iSis", "movehome").size(), 1u);
}

TEST_F(Instruments, AReaderWithoutAChart) {
  Control("i1iSis", "NoChart=1\n");
  NVCBi1iSis reader;
  ASSERT_EQ(reader.Open(isis_.c_str()), kIsisOk);
  // Polling again does not bring a chart, and each poll returns at once with a failure, so the
  // caller has to decide when to give up. Opening the reader succeeds without a chart.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.IsChartInserted(), kIsisCallFailed);
  EXPECT_EQ(reader.PreScan(), kIsisCallFailed);
}

}  // namespace
}  // namespace zel::meter::test
