// A calibration plug-in for calibhost's tests: it reads what the request
// names through the data-file classes and reports it in its output file.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calibration/datafiles/grad_file.h"
#include "calibration/datafiles/meas_file.h"
#include "calibration/datafiles/printer_base_info.h"
#include "calibration/datafiles/tiff_settings.h"
#include "calibration/include/ncb_requests.h"
#include "platform/module_loader.h"
#include "platform/text.h"

namespace {

std::string RefText(const NCBDataRef& ref) {
  if (ref.kind == 0 || ref.data == nullptr) return "memory";
  return zel::ToUtf8(std::u16string_view(static_cast<const char16_t*>(ref.data), ref.length / 2));
}

int Sets(const NCBDataRef& ref, bool gradation, std::vector<double>* lab = nullptr) {
  if (gradation) {
    CGradFile g;
    char16_t inks[1024];
    CHeronPBInfo().GetInkNames(inks, 1024, 0);
    if (g.Read(&ref, inks) != 0) return -5;
    GradHeader h{};
    g.GetHeader(&h);
    return h.sets;
  }
  CMeasFile m;
  if (m.Read(&ref, u"LAB_L\tLAB_A\tLAB_B") != 0) return -4;
  if (lab) {
    lab->resize(static_cast<std::size_t>(m.GetRowCount()) * 3);
    if (m.GetLabValues(lab->data()) != 0) return -4;
  }
  return m.GetRowCount();
}

bool WriteOut(const char16_t* path, const std::string& text) {
  std::FILE* f = std::fopen(zel::ToUtf8(path).c_str(), "wb");
  if (!f) return false;
  std::fputs(text.c_str(), f);
  return std::fclose(f) == 0;
}

// The measuring commands seen since DO_PARAMETER.
std::string g_commands;

std::string Field(const char16_t* text, std::size_t chars) { return zel::ToUtf8(zel::U16Field(text, chars)); }

}  // namespace

extern "C" {

ZEL_EXPORT int NCBQueryChartNum(const NCBDataRef* gradation, const NCBDataRef* settings, int* pages) {
  if (!gradation || !settings || !pages) return -3;
  const int n = Sets(*gradation, true);
  if (n < 0) return -5;
  CTiffSettings s(0);
  if (s.Load(settings) != 0 || !s.Complete(CTiffSettings::kPatch) || s.Patch().Num < 1) return -5;
  *pages = n / s.Patch().Num + (n % s.Patch().Num ? 1 : 0);
  return 0;
}

ZEL_EXPORT int NCBMakeChart(const NCBChartRequest* request, const char16_t* output) {
  if (!request || !output || !request->InfoText) return -3;
  char16_t code[32] = {};
  if (CHeronPBInfo().MakeCode(&request->ChartInfo, code, 32) != 0) return -3;
  const std::string text = "code " + zel::ToUtf8(code) + "\nbase " + RefText(request->BaseChartRef) + "\nlibrary " +
                           RefText(request->TiffLibraryRef) + "\npreset " + zel::ToUtf8(request->PresetId) +
                           "\ninfo " + zel::ToUtf8(request->InfoText) + "\n";
  return WriteOut(output, text) ? 0 : -6;
}

ZEL_EXPORT int NCBCreateCalib(const NCBCalibRequest* request, const char16_t* output) {
  if (!request || !output) return -3;
  const auto& d = request->CalibData;
  const int grad = Sets(d.GradationRef, true);
  const int target = Sets(d.TargetLabRef, false);
  const int measured = Sets(d.MeasuredLabRef, false);
  if (grad < 0) return grad;
  if (target < 0 || measured < 0) return -4;
  const std::string text = "gradation " + RefText(d.GradationRef) + " sets " + std::to_string(grad) + "\ntarget " +
                           std::to_string(target) + "\nmeasured " + std::to_string(measured) + "\nsteps " +
                           std::to_string(d.InkStepCounts[0]) + " " + std::to_string(d.InkStepCounts[5]) +
                           "\ncolorimetry " + std::to_string(d.ColorimetryMethod) + "\nextra " +
                           std::to_string(request->HeaderExtraLength) + "\nextended " +
                           std::to_string(request->ExtendedEnabled) + "\n";
  return WriteOut(output, text) ? 0 : -9;
}

ZEL_EXPORT int NCBCheckCalib(const NCBCheckRequest* request, double* result) {
  if (!request || !result) return -3;
  std::vector<double> target, measured;
  const int a = Sets(request->CalibData.TargetLabRef, false, &target);
  const int b = Sets(request->CalibData.MeasuredLabRef, false, &measured);
  if (a < 1 || a != b) return -4;
  double sum = 0;
  for (int i = 0; i < a; ++i)
    sum += std::hypot(target[3 * i] - measured[3 * i], target[3 * i + 1] - measured[3 * i + 1],
                      target[3 * i + 2] - measured[3 * i + 2]);
  *result = sum / a;
  return 0;
}

// The measuring plug-in: DO_FILEOUT writes what the request named; a
// serial "stop" makes DO_START answer 2 (the operator stopped); DO_FINISH
// writes the commands seen beside the measurement file.
ZEL_EXPORT int NCQEntry(std::int32_t command, NCQRequest* r) {
  if (!r || r->Magic != kNCQMagic) return -3;
  if (command == DO_PARAMETER) g_commands.clear();
  g_commands += (g_commands.empty() ? "" : " ") + std::to_string(command);
  const std::u16string out = RefText(r->MeasureFileRef) == "memory" ? u"" : zel::ToUtf16(RefText(r->MeasureFileRef));
  switch (command) {
    case DO_START:
      r->DetailFlags = 0x10;
      return Field(r->PrinterSerial, 33) == "stop" ? 2 : 0;
    case DO_FILEOUT: {
      const std::string text =
          "device " + Field(r->ChartInfo.DeviceName, 64) + "\nkind " + std::to_string(r->ChartInfo.ChartKind) +
          "\ndpi " + std::to_string(r->ChartInfo.ResolutionX) + "\npreset " + Field(r->PresetId, 32) + "\nserial " +
          Field(r->PrinterSerial, 33) + "\nsettings " + RefText(r->TiffSettingsRef) + "\ngradation " +
          RefText(r->GradationRef) + "\ntarget " + RefText(r->TargetMeasureRef) + "\nextension " +
          (r->ExtensionRef.kind == 0 ? std::string("none") : RefText(r->ExtensionRef)) + "\nlive " +
          std::to_string(r->LiveMeasurement) + "\ncolorimetry " + std::to_string(r->ColorimetryMethod) +
          "\nlanguage " + Field(r->Language, 3) + "-" + Field(r->Country, 3) + "\n";
      return WriteOut(out.c_str(), text) ? 0 : -9;
    }
    case DO_FINISH:
      return WriteOut((out + u".log").c_str(), g_commands + "\n") ? 0 : -9;
    default:
      return 0;
  }
}
}
