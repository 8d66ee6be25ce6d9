/*
 * Turns a chart request into a printable image in two calls. MakeChart has the chart plug-in write
 * a TIFF, and MakeRawFile reads a TIFF back and rearranges its inks into a raw file without a
 * header. MakeChart answers -1002 until Load has succeeded, while MakeRawFile uses no plug-in and
 * works from its paths alone. The two share nothing but the TIFF on disk. An error number of the
 * plug-in is folded into -1999.
 */
#include "maintenance/calibration/steps/make_color_chart.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <filesystem>
#include <vector>

#include "maintenance/calibration/steps/tiff_loader.h"
#include "platform/text.h"
#include "platform/trace.h"

namespace zel::calib {
namespace {

// Two lines of text, the second starting at PresetID. The instrument appears under its display
// name, and a resolution other than 720 reads as Quality.
std::u16string AnnotationText(const ChartParameters& p, const std::u16string& preset) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char time_text[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions. With a four-digit year
  // the text has 19 characters.
  std::snprintf(time_text, sizeof time_text, "%4.4d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  auto field = [](const char16_t* f, std::size_t cap) { return ToUtf8(U16Field(f, cap)); };
  const std::string text = std::string("Ver.1.01") + ", Model:" + field(p.model, 64) + ", SN:" + field(p.serial, 33) +
                           ", Spectrometer:" + ToUtf8(InstrumentDisplayName(U16Field(p.instrument, 64))) +
                           ", PrintTime:" + time_text + "\nPresetID:" + ToUtf8(preset) +
                           ", PresetName:QM-8200, Resolution:" +
                           (p.resolution_x == 720 ? "Standard" : "Quality") + ", Surface:" +
                           field(p.medium_name, 32);
  std::u16string out = ToUtf16(text);
  if (out.size() > 511) out.resize(511);  // the plug-in's text field holds 512 characters
  return out;
}

}  // namespace

int CMakeColorChart::Load() {
  // Both slots are cleared before the old library is freed, so after a failed Load MakeChart finds
  // null and answers -1002 instead of calling into unloaded code.
  query_chart_num_ = nullptr;
  make_chart_ = nullptr;
  const int rc = plugin_.Load(kModuleChartMaker);
  if (rc != 0) return rc;
  return BindAll(plugin_, std::pair{"NCBQueryChartNum", &query_chart_num_}, std::pair{"NCBMakeChart", &make_chart_})
             ? 0
             : kStepNoLibrary;
}

int CMakeColorChart::MakeChart(ChartParameters* p) {
  if (p == nullptr) return kStepNoParameter;
  if (make_chart_ == nullptr) return kStepNoLibrary;
  const std::u16string instrument = U16Field(p->instrument, 64);
  const std::u16string subfolder = InstrumentSubfolder(instrument);
  if (subfolder.empty()) return kStepFailed;
  const std::u16string preset = PresetId(p->media_id, p->resolution_x);
  // Media ID 9 at 1440 dpi becomes 10 and so "P00a", which is refused here, before the plug-in can
  // write a chart.
  if (!PresetIdIdentifiable(preset)) {
    TraceFormatA(512, "[ZEL] MakeChart: preset ID %s cannot be identified on a chart\n", ToUtf8(preset).c_str());
    return kStepNoParameter;
  }
  const std::u16string resources = U16Field(p->resource_folder, 1024);
  const std::u16string targets = U16Field(p->default_target_folder, 1024);
  // The request holds bare pointers into these four, into info and into output, so they must all
  // live until make_chart_ returns.
  PathRef base, grad, settings, library;
  base.Set(JoinPath(resources, subfolder + u"BaseChart.tif"));
  grad.Set(JoinPath(targets, u"Grad.bin"));
  settings.Set(JoinPath(targets, u"TiffSettings.ini"));
  library.Set(U16Field(p->tiff_library, 1024));
  const std::u16string info = AnnotationText(*p, preset);

  NCBChartRequest request{};
  FillChartInfo(request.ChartInfo, p->chart_kind, p->resolution_x, p->resolution_y, 1, instrument);
  request.BaseChartRef = base.Ref();
  request.GradationRef = grad.Ref();
  request.TiffSettingsRef = settings.Ref();
  request.TiffLibraryRef = library.Ref();
  U16Copy(request.PrinterSerial, 33, U16Field(p->serial, 33));
  U16Copy(request.PresetId, 32, preset);
  request.InfoText = info.c_str();
  const std::u16string output = U16Field(p->chart_tiff, 1024);
  return make_chart_(&request, output.c_str()) == 0 ? 0 : kStepFailed;
}

int CMakeColorChart::MakeRawFile(const char16_t* chart_tiff, const char16_t* raw_file, std::int32_t* width,
                                 std::int32_t* height) {
  if (raw_file == nullptr || chart_tiff == nullptr) return kStepNoParameter;
  CTiffLoader loader;
  if (loader.Open(chart_tiff) != 0) return kStepNoLibrary;
  TImageInfo info;
  loader.GetImageInfo(&info);
  // The size is handed out before the layout check, so a caller gets it even when -1999 follows.
  if (width != nullptr) *width = static_cast<std::int32_t>(info.width);
  if (height != nullptr) *height = static_cast<std::int32_t>(info.height);
  // The printer's raw image is made of six 8-bit inks per pixel; any other
  // layout would print as noise.
  if (info.samples_per_pixel != 6 || info.bits_per_sample != 8 ||
      info.bytes_per_line < std::size_t{info.width} * 6)
    return kStepFailed;
  std::vector<std::uint8_t> image;
  try {
    // The product is formed in size_t, and a buffer too large to allocate ends as -1999 rather
    // than as an exception.
    image.resize(std::size_t{info.bytes_per_line} * info.height);
  } catch (...) {
    return kStepFailed;
  }
  if (loader.GetImageData(image.data(), image.size()) != 0) return kStepFailed;
  loader.Close();
  // A row starts at a multiple of bytes_per_line, which may exceed width * 6. Bytes behind the
  // last pixel are written out unchanged.
  for (std::uint32_t row = 0; row < info.height; ++row) {
    std::uint8_t* px = image.data() + std::size_t{row} * info.bytes_per_line;
    for (std::uint32_t x = 0; x < info.width; ++x, px += 6) {
      // The pixel is rearranged in place, so its six bytes are copied first: px[1] is overwritten
      // before s[1] moves to px[2]. The bytes 10, 20, 30, 40, 50, 60 become 10, 205, 20, 195, 30,
      // 40.
      const std::uint8_t s[6] = {px[0], px[1], px[2], px[3], px[4], px[5]};
      px[0] = s[0];
      px[1] = static_cast<std::uint8_t>(~s[4]);
      px[2] = s[1];
      px[3] = static_cast<std::uint8_t>(~s[5]);
      px[4] = s[2];
      px[5] = s[3];
    }
  }
  std::ofstream out(std::filesystem::path(ToUtf8(raw_file)), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // Closing flushes the buffer, so a write error that shows only then still reaches the test
  // below.
  out.close();
  return out ? 0 : kStepFailed;
}

}  // namespace zel::calib
