// Chart settings files (UTF-16LE text) driving the chart maker's page count
// and one page on a small base chart: every answer is one of the entry
// points' result codes, and a chart that succeeded is written.
#include <tiffio.h>

#include <cstring>
#include <string>

#include "calibration/chartmaker/chart_maker.h"
#include "fuzz/fuzz_paths.h"
#include "fuzz/fuzz_support.h"
#include "platform/text.h"
#include "platform/ui/gdi/font_face.h"

namespace {

// 16384 bytes, which is at most 8192 UTF-16 code units of settings text.
constexpr std::size_t kMaxInput = 1 << 14;

// Writes a 120 x 90 image with six interleaved 8-bit samples per pixel. It runs once per process,
// through the static initialiser in the entry point, so each input works on the same base chart.
std::filesystem::path MakeBaseChart() {
  const auto path = zel::fuzz::Root() / "base.tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  FUZZ_CHECK(t != nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 120);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 90);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 6);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  std::uint8_t row[120 * 6];
  // The cast keeps the low byte, so the ramp wraps: sample 36 is 252 and sample 37 is 259 - 256 =
  // 3. Every scanline repeats this one row.
  for (int i = 0; i < 120 * 6; ++i) row[i] = static_cast<std::uint8_t>(i * 7);
  for (std::uint32_t y = 0; y < 90; ++y) FUZZ_CHECK(TIFFWriteScanline(t, row, y, 0) == 1);
  TIFFClose(t);
  return path;
}

// The loop count and the NUMBER_OF_SETS value have to agree. The same 40 is the upper bound the
// entry point puts on the page count.
std::u16string Gradation() {
  std::string s = "INK_NUM\t6\nBEGIN_DATA_FORMAT\nCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm\nEND_DATA_FORMAT\n"
                  "NUMBER_OF_SETS\t40\nBEGIN_DATA\n";
  for (int k = 0; k < 40; ++k) s += std::to_string(k) + "\t1\t2\t3\t4\t5\n";
  return zel::ToUtf16(s + "END_DATA\n");
}

// -4 is left out on purpose of the check: a chart call returning it stops the run, as does any
// other unlisted value.
bool IsResult(int code) {
  return code == 0 || code == -1 || code == -2 || code == -3 || code == -5 || code == -6 || code == -7 ||
         code == -8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // These statics outlive each call, which matters because the request below keeps raw pointers
  // into them.
  static const std::u16string base = zel::ToUtf16(MakeBaseChart().string());
  static const std::u16string grad = Gradation();
  static const std::u16string shim = zel::ToUtf16((zel::fuzz::BuildDir() / CHART_TIFF_SHIM).string());
  static const std::u16string out = zel::ToUtf16((zel::fuzz::Root() / "chart.tif").string());
  zel::ui::UseTestFont(true);
  if (size < 2 || size > kMaxInput) return 0;
  // Copying into a string gives aligned code units and drops an odd last byte: 5 input bytes
  // become 2 units, 4 bytes.
  std::u16string text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  // Sizes are in bytes, hence the doubling. The first member is 0 for text held in memory and 1
  // for the references that carry a file path.
  const NCBDataRef settings{0, 0, static_cast<std::uint32_t>(text.size() * 2), text.data()};
  const NCBDataRef gradation{0, 0, static_cast<std::uint32_t>(grad.size() * 2), grad.data()};
  // Starting at -1 makes a success that never sets the count fail the range check.
  int pages = -1;
  const int query = zel::chart::QueryChartNum(&gradation, &settings, &pages);
  FUZZ_CHECK(query == 0 || query == -5);
  if (query == 0) FUZZ_CHECK(pages >= 1 && pages <= 40);

  NCBChartRequest req{};
  req.ChartInfo.ChartType = 0;
  req.ChartInfo.ChartVariant = 3;
  req.ChartInfo.ChartSubVariant = 1;
  req.ChartInfo.ChartKind = 3;
  req.ChartInfo.ResolutionX = req.ChartInfo.ResolutionY = 720;
  zel::U16Copy(req.ChartInfo.DeviceName, 64, u"i1Pro2");
  req.ChartInfo.PageNumber = 1;
  req.ChartInfo.Copies = 1;
  req.BaseChartRef = NCBDataRef{1, 0, static_cast<std::uint32_t>(base.size() * 2), base.c_str()};
  req.GradationRef = gradation;
  req.TiffSettingsRef = settings;
  req.TiffLibraryRef = NCBDataRef{1, 0, static_cast<std::uint32_t>(shim.size() * 2), shim.c_str()};
  zel::U16Copy(req.PrinterSerial, 33, u"SN345678");
  zel::U16Copy(req.PresetId, 32, u"P001");
  req.InfoText = u"Ver.1.01, Model:QM-8200\nPresetID:P001";
  std::error_code ec;
  // A chart left by an earlier input would satisfy the existence check below, so it goes first.
  // The error_code overload reports failure without throwing.
  std::filesystem::remove(zel::fuzz::Root() / "chart.tif", ec);
  // Runs even when the page query returned -5, so settings refused there are tried here too.
  const int make = zel::chart::MakeChart(&req, out.c_str());
  FUZZ_CHECK(IsResult(make));
  if (make == 0) FUZZ_CHECK(std::filesystem::exists(zel::fuzz::Root() / "chart.tif"));
  // Only the code is checked, since MakeChart may already have left a file at this same path.
  const int gray = zel::chart::MakeGrayChart(&req, out.c_str());
  FUZZ_CHECK(IsResult(gray));
  return 0;
}
