// A calibration plug-in that does no work: it stands for the measurement
// bridge, the chart maker and the calibration builder at once, keeps the
// commands and requests it was called with (paths and the message buffer
// copied out, as the caller's buffers go when the call returns) and
// answers as the test set it.
#include <cstdint>
#include <string>
#include <vector>

#include "calibration/include/ncb_requests.h"
#include "platform/module_loader.h"

namespace {

struct Recorded {
  std::vector<std::int32_t> commands;
  NCQRequest measure{};
  NCBChartRequest chart{};
  NCBCalibRequest build{};
  NCBCheckRequest check{};
  std::vector<std::u16string> paths;  // every path reference and output, in call order
  std::u16string info_text;
  bool message_cleared = false;
  int answers[6] = {};
  int build_answer = 0;
  int check_answer = 0;
  double delta_e = 1.25;
};
Recorded g;

void Keep(const NCBDataRef& r) {
  g.paths.push_back(r.data != nullptr && r.kind == 1
                        ? std::u16string(static_cast<const char16_t*>(r.data), r.length / sizeof(char16_t))
                        : u"");
}

}  // namespace

extern "C" {

ZEL_EXPORT int NCQEntry(std::int32_t command, NCQRequest* request) {
  g.commands.push_back(command);
  if (command == DO_PARAMETER && request != nullptr) g.measure = *request;
  return command >= 1 && command <= 5 ? g.answers[command] : -11;
}

ZEL_EXPORT int NCBQueryChartNum(const NCBDataRef*, const NCBDataRef*, int* pages) {
  if (pages != nullptr) *pages = 1;
  return 0;
}

ZEL_EXPORT int NCBMakeChart(const NCBChartRequest* request, const char16_t* output) {
  g.chart = *request;
  g.paths.clear();
  for (const NCBDataRef* r : {&request->BaseChartRef, &request->GradationRef, &request->TiffSettingsRef,
                              &request->TiffLibraryRef})
    Keep(*r);
  g.paths.push_back(output);
  g.info_text = request->InfoText != nullptr ? request->InfoText : u"";
  return 0;
}

ZEL_EXPORT int NCBCreateCalib(const NCBCalibRequest* request, const char16_t* output) {
  g.build = *request;
  g.paths.clear();
  for (const NCBDataRef* r : {&request->CalibData.GradationRef, &request->CalibData.TargetLabRef,
                              &request->CalibData.MeasuredLabRef, &request->ExtendedOutputRef,
                              &request->ConvertParamRef})
    Keep(*r);
  g.paths.push_back(output);
  g.message_cleared = request->HeaderExtraData != nullptr;
  for (int i = 0; g.message_cleared && i < request->HeaderExtraLength; ++i)
    g.message_cleared = static_cast<const std::uint8_t*>(request->HeaderExtraData)[i] == 0;
  return g.build_answer;
}

ZEL_EXPORT int NCBCheckCalib(const NCBCheckRequest* request, double* result) {
  g.check = *request;
  g.paths.clear();
  for (const NCBDataRef* r : {&request->CalibData.GradationRef, &request->CalibData.TargetLabRef,
                              &request->CalibData.MeasuredLabRef})
    Keep(*r);
  *result = g.delta_e;
  return g.check_answer;
}

ZEL_EXPORT void RecordingPluginReset(const int* answers, int build_answer, int check_answer) {
  const int keep[5] = {answers[0], answers[1], answers[2], answers[3], answers[4]};
  g = Recorded{};
  for (int i = 1; i <= 5; ++i) g.answers[i] = keep[i - 1];
  g.build_answer = build_answer;
  g.check_answer = check_answer;
}

ZEL_EXPORT const std::vector<std::int32_t>* RecordingPluginCommands() { return &g.commands; }
ZEL_EXPORT const NCQRequest* RecordingPluginMeasureRequest() { return &g.measure; }
ZEL_EXPORT const NCBChartRequest* RecordingPluginChartRequest() { return &g.chart; }
ZEL_EXPORT const NCBCalibRequest* RecordingPluginBuildRequest() { return &g.build; }
ZEL_EXPORT const NCBCheckRequest* RecordingPluginCheckRequest() { return &g.check; }
ZEL_EXPORT const std::vector<std::u16string>* RecordingPluginPaths() { return &g.paths; }
ZEL_EXPORT const std::u16string* RecordingPluginInfoText() { return &g.info_text; }
ZEL_EXPORT bool RecordingPluginMessageCleared() { return g.message_cleared; }
}
