/*
 * Builds a correction file from measured charts and checks one, through two functions bound from
 * the calibration builder library. Load must succeed first; until then CreateCalib and CheckCalib
 * return kStepNoLibrary. Both methods turn the target and a measured file into Lab files in the
 * work folder, fill the shared part of the request and call the library. CheckCalib forms the
 * correction's path from fixed names and does not build the file, so it belongs after CreateCalib
 * with the same paths.
 */
#include "maintenance/calibration/steps/create_calibration.h"

#include <vector>

#include "common/module_path.h"
#include "maintenance/calibration/measurement_to_lab.h"
#include "platform/text.h"
#include "platform/trace.h"

namespace zel::calib {
namespace {

// Two measurement files as Lab files: false when a conversion fails.
bool ConvertBoth(const CalibrationFilePaths& p, const char16_t* measured, const char16_t* measured_lab,
                 bool normalise, std::u16string* target, std::u16string* result) {
  const std::u16string work = U16Field(p.work_folder, 1024);
  const std::u16string grad = JoinPath(U16Field(p.default_target_folder, 1024), u"Grad.bin");
  const std::u16string target_file = U16Field(p.target_file, 1024);
  // CreateCalib and CheckCalib share the name TargetL.bin but differ in normalise, so the file is
  // converted anew on each call and not reused. If the target file is Lab already, target receives
  // that file's own path instead.
  ConvertMeasurementToLab(target, JoinPath(work, u"TargetL.bin").c_str(), target_file.c_str(), grad.c_str(),
                          normalise);
  if (target->empty()) return false;
  ConvertMeasurementToLab(result, JoinPath(work, measured_lab).c_str(), JoinPath(work, measured).c_str(),
                          grad.c_str(), normalise);
  return !result->empty();
}

// The order of refs is fixed: gradation, target, measured. The caller keeps the three objects
// alive until the library call is over.
void FillCalibData(NCBCalibData& d, PathRef refs[3], bool lab) {
  d.ChartType = 0;
  d.ChartVariant = 3;
  d.ChartSubVariant = 1;
  for (int i = 0; i < 6; ++i) d.InkStepCounts[i] = 33;
  d.GradationRef = refs[0].Ref();
  d.TargetLabRef = refs[1].Ref();
  d.MeasuredLabRef = refs[2].Ref();
  d.ColorimetryMethod = lab ? 1 : 0;
}

}  // namespace

int CCreateCalibration::Load() {
  // Cleared first, so after a failed reload both methods report kStepNoLibrary instead of calling
  // through old pointers.
  create_ = nullptr;
  check_ = nullptr;
  int rc = plugin_.Load(kModuleCalibBuilder);
  if (plugin_.FailedLookup() == ZELModuleID_ColorBase) TraceFormatA(512, "[ZEL] ZELModuleID_ColorBase get Fail\n");
  if (plugin_.FailedLookup() == kModuleCalibBuilder)
    TraceFormatA(512, "[ZEL] ZELModuleID_ColorBaseCalibration get Fail\n");
  if (rc != 0) return rc;
  return BindAll(plugin_, std::pair{"NCBCreateCalib", &create_}, std::pair{"NCBCheckCalib", &check_})
             ? 0
             : kStepNoLibrary;
}

int CCreateCalibration::CreateCalib(std::u16string* correction, const CalibrationFilePaths* p) {
  if (correction == nullptr || p == nullptr) return kStepNoParameter;
  if (create_ == nullptr) return kStepNoLibrary;
  std::u16string target_lab, measured_lab;
  // Normalised to the paper here, while CheckCalib compares without it. On a failure *correction
  // keeps its old value.
  if (!ConvertBoth(*p, u"Correct.bin", u"CorrectL.bin", true, &target_lab, &measured_lab)) return kStepFailed;
  const std::u16string work = U16Field(p->work_folder, 1024);
  const std::u16string targets = U16Field(p->default_target_folder, 1024);
  // Declared outside the branch for extended output, because the request refers to them until
  // create_ returns.
  PathRef refs[3], extended_out, convert_param;
  refs[0].Set(JoinPath(targets, u"Grad.bin"));
  refs[1].Set(target_lab);
  refs[2].Set(measured_lab);

  NCBCalibRequest r{};
  FillCalibData(r.CalibData, refs, ReadDeveloperFlags().colorimetry_lab);
  r.MinStepCount = 8;
  r.InkTopEnabled = p->duty != nullptr ? 1 : 0;
  if (p->duty != nullptr) {
    // The duty block: values 0 and 1, then three groups of 16 slots.
    r.EncodeScaleLow = static_cast<std::uint16_t>(p->duty[0]);
    r.EncodeScaleHigh = static_cast<std::uint16_t>(p->duty[1]);
    // The groups start at 2, 18 and 34, so duty must hold 50 values. Slot 3 takes its start from
    // duty[5], its end from duty[21] and its threshold from duty[37].
    for (int i = 0; i < 16; ++i) {
      r.InkTopStart[i] = static_cast<std::uint16_t>(p->duty[2 + i]);
      r.InkTopEnd[i] = static_cast<std::uint16_t>(p->duty[18 + i]);
      r.InkTopThreshold[i] = static_cast<std::uint16_t>(p->duty[34 + i]);
    }
  }
  r.InkLimitEnabled = 0;
  if (p->extended != 0) {
    extended_out.Set(JoinPath(work, u"CorrectionBaseEx.clb"));
    convert_param.Set(JoinPath(targets, u"ConvertParam.bin"));
    r.ExtendedEnabled = 1;
    r.reserved = 1;
    r.ExtendedOutputRef = extended_out.Ref();
    r.ConvertParamRef = convert_param.Ref();
  }
  // The size must agree with HeaderExtraLength, and the buffer must live until create_ has
  // returned.
  std::vector<std::uint8_t> message(1024, 0);
  r.HeaderExtraLength = 1024;
  r.HeaderExtraData = message.data();
  const std::u16string output = JoinPath(work, u"CorrectionBase.clb");
  if (create_(&r, output.c_str()) != 0) return kStepFailed;
  *correction = output;
  return 0;
}

int CCreateCalibration::CheckCalib(std::u16string* correction, double* delta_e, const CalibrationFilePaths* p) {
  if (correction == nullptr || delta_e == nullptr || p == nullptr) return kStepNoParameter;
  if (check_ == nullptr) return kStepNoLibrary;
  std::u16string target_lab, measured_lab;
  if (!ConvertBoth(*p, u"Verify.bin", u"VerifyL.bin", false, &target_lab, &measured_lab)) return kStepFailed;
  PathRef refs[3];
  refs[0].Set(JoinPath(U16Field(p->default_target_folder, 1024), u"Grad.bin"));
  refs[1].Set(target_lab);
  refs[2].Set(measured_lab);
  NCBCheckRequest r{};
  FillCalibData(r.CalibData, refs, ReadDeveloperFlags().colorimetry_lab);
  r.DeltaEMethod = 1;
  // A local value, so *delta_e stays untouched when the check fails.
  double value = 0;
  if (check_(&r, &value) != 0) return kStepFailed;
  *delta_e = value;
  *correction =
      JoinPath(U16Field(p->work_folder, 1024), p->extended != 0 ? u"CorrectionBaseEx.clb" : u"CorrectionBase.clb");
  return 0;
}

}  // namespace zel::calib
