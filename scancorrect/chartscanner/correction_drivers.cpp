// The correction of one scanned sheet: the dispatcher on the chart layout,
// the two drivers that run the chain of steps per sheet and per pattern, and
// the turning of one pattern's profiles into correction data.
#include <cmath>
#include <memory>
#include <new>
#include <numbers>

#include "scancorrect/chartscanner/concentration.h"
#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/driver_support.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/location.h"
#include "scancorrect/common/bmp_file.h"
#include "scancorrect/common/log.h"
#include "scancorrect/common/performance.h"

namespace scancorrect {
using driver::Image;
using driver::kStopped;
using driver::Out;

// Picks the driver by PATTERN_VERSION. Version 0 cuts each pattern from the raw scan and corrects
// it on its own; version 1 corrects the whole sheet once and then cuts the patterns out of the
// result. Any other version is logged and refused before a file is opened.
std::uint32_t CCorrection::Correct(const char* folder, const char* file, std::uint32_t scan_index) {
  static const char kFn[] = "Correct";
  if (!m_pInfo || !m_pInfo->GetParamFilePnt())
    return Log(kFn, kCorrInvalid, "  Details : %s", "m_pInfo->GetParamFilePnt()");
  switch (m_pInfo->GetParamFilePnt()->Def.PATTERN_VERSION) {
    case 0:
      return CorrectTestPattern0(folder, file, scan_index);
    case 1:
      return CorrectTestPattern1(folder, file, scan_index);
    default:
      return Log(kFn, kCorrInvalid, "  Details : %s", "Not suppourted test pattern version.");
  }
}

// Both drivers call this before they touch the scan. The bound on scan_index matters beyond this
// method, because SCAN_PATTERN_COUNT and SCAN_LEFT_TOP are later indexed with it without another
// check.
std::uint32_t CCorrection::DriverChecks(const char* function, const char* folder, const char* file,
                                        std::uint32_t scan_index) {
  if (!m_pInfo || !m_pInfo->GetParamFilePnt())
    return Log(function, kCorrInvalid, "  Details : %s", "m_pInfo->GetParamFilePnt()");
  if (!folder || !file || scan_index >= m_pInfo->GetParamFilePnt()->Def.ScanCnt)
    return Log(function, kCorrInvalid, "  Details : %s",
               "if( !pszDirPath || !pszFileName || ScanIndex >= pDefData->ScanCnt )");
  return 0;
}

// Wraps one step of the chain: stop check, optional start line in the log, timing, then progress.
// Any nonzero result leaves at once, so a failed or stopped step adds no progress and writes no
// time. A null start_text or label leaves out that log output, and a weight of 0 suits steps that
// do not count towards progress.
std::uint32_t CCorrection::RunStep(const char* function, const char* start_text, const char* label,
                                   std::uint32_t weight, CPerformance& timer, const StepWork& work) {
  // A cleared run event is the request to stop. It travels up as kStopped through every caller
  // until the driver turns it into 0.
  if (!m_pInfo->RunEventSet()) return kStopped;
  if (start_text) {
    // Log can itself return nonzero for a plain message, and that ends the step before its work
    // begins.
    if (const std::uint32_t rc = Log(function, 0, "  Details : %s", start_text)) return rc;
  }
  timer.Start();
  if (const std::uint32_t rc = work()) return rc;
  timer.Stop();
  if (label && m_pInfo->GetLog()) timer.Output(label, *m_pInfo->GetLog());
  ProgressStep(weight);
  return 0;
}

// The status is written between LockStatus and UnlockStatus, so keep the three calls together and
// add no return between them.
void CCorrection::SetDoneCount(std::uint32_t done) {
  m_pInfo->LockStatus();
  m_pInfo->SetStatus(kStatusDone, &done);
  m_pInfo->UnlockStatus();
}

// Measures the skew and replaces the image with a rotated one only if there is an angle to
// correct. The caller's image stays untouched on every failure. The shift is for the later
// trimming and location steps, which must be given the value that belongs to the image they work
// on.
std::uint32_t CCorrection::DeskewStep(const char* function, std::uint32_t index, std::unique_ptr<CBmpFile>& image,
                                      std::uint32_t* shift) {
  const ParamFile& p = *m_pInfo->GetParamFilePnt();
  double angle = 0;
  std::uint32_t found = 0;
  if (const std::uint32_t rc = CalcSkew(image.get(), p.Def.LINE_TONE, p.Def.LINE_SCAN_THICK_LIMIT, &angle, &found))
    return rc;
  *shift = 0;
  // With no skew the original image is kept and the shift stays 0, even if CalcSkew reported one,
  // because the shift only goes with a rotated image.
  if (angle == 0) return 0;
  // The angle is in radians and the limit in hundredths of a degree. For example, 0.01 rad becomes
  // 0.01 * 100 * 180 / pi, about 57.3, which passes a limit of 60 and fails one of 50. fabs makes
  // the limit hold for both directions.
  if (std::fabs(angle * 100 * 180 / std::numbers::pi) > double(p.Ini.SKEW_ANGLE_MAX_100TH))
    return Log(function, kCorrTooSkewed, "%s", "");
  if (!m_pInfo->RunEventSet()) return kStopped;
  Image rotated;
  if (const std::uint32_t rc = CreateDeskewedImage(index, image.get(), Out(rotated), angle, p.Ini.SKEW)) return rc;
  image = std::move(rotated);
  *shift = found;
  return 0;
}

// Trims the scale out of the sheet and turns it into the location data file. Way 1 first cuts a
// scale image and then works on horizontal centres of gravity; way 2 works from the vertical
// standard line straight on the sheet. Both deliver the trimmed image and its row offset.
std::uint32_t CCorrection::CreateLocationFile(const char* function, std::uint32_t version, std::uint32_t scan_index,
                                              const CBmpFile* image, std::uint32_t shift) {
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  // Way 2 is the default. Way 1 needs both pattern version 1 and LOCATION_CREATION_VER 1; version
  // 0 with that setting logs a note and carries on with way 2.
  std::uint32_t way = 2;
  if (version == 0 && d.LOCATION_CREATION_VER == 1) {
    static const char kNote[] = "TrimScaleFromVerticalStandardLine";
    Log(kNote, 0, "  Details : %s", "EN_LOCATION_CREATION_VER_1 is not supported in TestPatternVer.0.");
    Log(kNote, 0, "  Details : %s", "Instead, EN_LOCATION_CREATION_VER_2 is used.");
  } else if (version == 1 && d.LOCATION_CREATION_VER == 1) {
    way = 1;
  }
  Image trim;
  std::uint32_t offset = 0;
  if (way == 1) {
    Image scale;
    if (const std::uint32_t rc = CreateScaleTrimImage(scan_index, image, Out(scale), shift)) return rc;
    if (const std::uint32_t rc =
            TrimScaleFromHorizontalGravityCenter(scale.get(), d.SCAN_RES_X, d.SCAN_RES_Y, 0, &offset, Out(trim)))
      return rc;
  } else {
    if (const std::uint32_t rc = TrimScaleFromVerticalStandardLine(scan_index, image, 0, &offset, Out(trim), shift))
      return rc;
  }
  // A trim call may report success and still hand back no image. If the run event has been cleared
  // this counts as a stop, otherwise as an error.
  if (!trim) return m_pInfo->RunEventSet() ? kCorrInvalid : kStopped;
  // Integer form of value * resolution / 25.4, rounded to the nearest pixel by adding half of 254.
  // With a value of 10 and a resolution of 600: (60000 + 127) / 254 = 236, where the exact result
  // is 236.2. Adding offset then gives the row of the trimmed scale within the whole scan.
  const std::uint32_t top = (d.SCAN_LEFT_TOP[scan_index][1] * d.SCAN_RES_Y * 10 + 127) / 254;
  const std::uint32_t rc =
      CreateLocationFromImage(trim.get(), top + offset, d.SCAN_RES_Y, d.LOCATION_CORRECT_DATA_FILE, 0);
  if (rc != 0) return Log(function, rc, "  Details : %s", "Failed at CreateLocationFromImage()");
  return 0;
}

// Corrects the slant of each profile of the pattern in place and outputs the corrected band. It
// has to run after the profiles are collected and before the correction data is made from them.
std::uint32_t CCorrection::ReviseSlantStep(const char* function, std::uint32_t ink, CConcentration* profiles) {
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  if (d.DENSITYSLANT_SWITCH == 0) return 0;
  const std::uint32_t count = std::min<std::uint32_t>(d.aPatternConcentCnt[ink], kMaxConcents);
  std::uint32_t j = 0;
  for (; j < count; ++j) {
    // Starting from -1 makes an unknown DENSITYSLANT_SWITCH fail on the first profile instead of
    // passing it through uncorrected.
    int rc = -1;
    if (d.DENSITYSLANT_SWITCH == 1)
      rc = profiles[j].ReviseSlant(d.DENSITYSLANT_RASTER_START_END[0], d.DENSITYSLANT_RASTER_START_END[1]);
    else if (d.DENSITYSLANT_SWITCH == 2)
      rc = profiles[j].ReviseSlant(d.DENSITYSLANT_RASTER_START_END[0], d.DENSITYSLANT_RASTER_START_END[1],
                                   d.DENSITYSLANT_AVERAGERASTER);
    if (rc != 0) break;
    OutputDensityBand(&profiles[j], d.PATTERN_RASTER, ink, j, 1);
  }
  // The loop leaves j below count only when it broke off, so this test is the failure check. A
  // count of 0 passes as success.
  if (j < count) return Log(function, kCorrInvalid, "  Details : %s", "Failed at Revise Concentration Slant!");
  return 0;
}

// Runs the chain for one pattern. Version 0 has eight steps: cut, locate, deskew, trim, scale,
// collect, slant and write. Version 1 skips the four from locate to scale, since its source sheet
// has already been through them. Each image step feeds the next through the one local image.
std::uint32_t CCorrection::PatternSteps(const char* function, std::uint32_t version, std::uint32_t scan_index,
                                        std::uint32_t ink,
                                        const CBmpFile* source, const CLocation* location, CPerformance& timer,
                                        CConcentration* profiles) {
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  const std::uint32_t I = m_pInfo->ProgressWeight(kWeightInkStep);
  // Version 0 cuts from the raw scan and so uses the scanner resolution. Version 1 cuts from a
  // sheet already scaled for print and needs the pattern resolution instead.
  const std::uint32_t resX = version == 0 ? d.SCAN_RES_X : d.X_RESOLUTION;
  const std::uint32_t resY = version == 0 ? d.SCAN_RES_Y : d.Y_RESOLUTION;
  Image image;
  std::uint32_t rc = RunStep(function, "Get Pattern Image Start", "Correct Process - Create Pattern Image", I, timer,
                             [&]() -> std::uint32_t {
                               const std::uint32_t r = CutInkPattern(ink, source, resX, resY, Out(image));
                               return r ? Log(function, r, "  Details : %s", "CutInkPattern()") : 0;
                             });
  if (rc) return rc;
  if (version == 0) {
    rc = RunStep(function, "Locate Correction Start", "Correct Process - Create Location Image", I, timer,
                 [&]() -> std::uint32_t {
                   // Without location data the image passes through unchanged, but the step still
                   // counts, so the progress total stays the same.
                   if (!location) return 0;
                   const std::uint32_t top = PatternTopPx(scan_index, ink);
                   Image located;
                   const std::uint32_t r = CreateFixedLocationImage(ink, top, location, image.get(), Out(located));
                   if (r) return Log(function, r, "  Details : %s", "CreateFixedLocationImage()");
                   image = std::move(located);
                   return 0;
                 });
    if (rc) return rc;
    // Lives outside the step because the deskew lambda sets it and the trimming lambda reads it.
    // Swapping the two steps would trim with a shift of 0.
    std::uint32_t shift = 0;
    rc = RunStep(function, "Skew Correction Start", "Correct Process - Create Deskewed Image", I, timer,
                 [&] { return DeskewStep(function, ink, image, &shift); });
    if (rc) return rc;
    rc = RunStep(function, "Trimming Start", "Correct Process - Create Trimming Image", I, timer,
                 [&]() -> std::uint32_t {
                   Image trim;
                   const std::uint32_t r = CreateRuledLineTrimImage(ink, image.get(), d.LINE_TONE,
                                                                    d.LINE_SCAN_THICK_LIMIT, Out(trim), shift);
                   // The new image takes over only on success. The old one must live until the
                   // call returns, as it is the input of that call.
                   if (r == 0) image = std::move(trim);
                   return r;
                 });
    if (rc) return rc;
    rc = RunStep(function, "Scale Correction Start", "Correct Process - Create Scaled Image", I, timer,
                 [&]() -> std::uint32_t {
                   Image scaled;
                   const std::uint32_t r = CreatePrintScaledImage(ink, image.get(), d.PATTERN_VERSION, Out(scaled));
                   if (r == 0) image = std::move(scaled);
                   return r;
                 });
    if (rc) return rc;
  }
  rc = RunStep(function, "Collect Concentration Start", "Correct Process - Collect Concentration", I, timer,
               [&]() -> std::uint32_t {
                 std::uint32_t r = CollectPatternConcent(image.get(), ink, profiles);
                 // The pixels are no longer needed once the profiles are filled, so the image is
                 // freed here, on failure too. The edge check works on the profiles alone.
                 image.reset();
                 if (r) return Log("CollectPatternConcent", r, "%s", "");
                 r = CheckEdgeConcent(ink, profiles);
                 return r ? Log("CheckEdgeConcent", r, "%s", "") : 0;
               });
  if (rc) return rc;
  rc = RunStep(function, "Revise Concentration Slant", "Correct Process - Revise Concentration Slant", I, timer,
               [&] { return ReviseSlantStep(function, ink, profiles); });
  if (rc) return rc;
  return RunStep(function, "Correction Data Make", "Correct Process - Write Correct Data Table", I, timer,
                 [&]() -> std::uint32_t {
                   const std::uint32_t r = WriteCorrectData(ink, profiles);
                   const std::uint32_t count = std::min<std::uint32_t>(d.aPatternConcentCnt[ink], kMaxConcents);
                   // The profile array is shared by all patterns of the sheet, so it is emptied
                   // before the next one, whether or not the write succeeded. The result is held
                   // in r so that clearing comes before the return.
                   for (std::uint32_t j = 0; j < count; ++j) profiles[j].Clear();
                   return r ? Log("WriteCorrectData", r, "%s", "") : 0;
                 });
}

// The sheet's top is multiplied by 10 to bring it to the ten times finer unit of the trimming
// offset. A sheet top of 10 and an offset of 35 give 135, which Px converts in one go, so rounding
// happens only once.
std::uint32_t CCorrection::PatternTopPx(std::uint32_t scan_index, std::uint32_t ink) const {
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  return Px(d.SCAN_LEFT_TOP[scan_index][1] * 10 + d.TRIMMING_LEFT_TOP[ink][1], d.SCAN_RES_Y);
}

// Walks the patterns of one sheet. The ink index is kept in m_pInfo, not in the loop, so the next
// sheet carries on where this one ended: with a current ink of 5 and N of 3, inks 5, 6 and 7 are
// handled and 8 is left as current.
std::uint32_t CCorrection::InkLoop(const char* function, std::uint32_t scan_index, std::uint32_t weight,
                                   bool write_done, CPerformance& timer, const InkWork& work) {
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  const std::uint32_t N = d.SCAN_PATTERN_COUNT[scan_index];
  // One pattern per iteration: a pattern without points is skipped in its
  // own iteration, so a sheet consumes exactly N ink indexes.
  for (std::uint32_t i = 0; i < N; ++i) {
    const std::uint32_t ink = m_pInfo->CurrentInk();
    // Ends the loop without an error when the sheet lists more patterns than there are inks left.
    // It also protects the per-ink arrays, which are indexed right below.
    if (ink >= d.InkCnt || ink >= kMaxInks) break;
    if (const std::uint32_t rc = Log(function, 0, "  Details : %s : %d", "Correct Start->InkCnt", int(ink + 1)))
      return rc;
    if (d.aPatternConcentCnt[ink] == 0) {
      timer.Stop();
      if (m_pInfo->GetLog()) timer.Output("Correct Process - Write Correct Data Table", *m_pInfo->GetLog());
      ProgressStep(8 * weight);
      m_pInfo->SetCurrentInk(ink + 1);
      SetDoneCount(ink + 1);
      continue;
    }
    if (const std::uint32_t rc = work(ink)) return rc;
    // The index moves on only after the work succeeded. During the work it must still name this
    // pattern, because WriteCorrectDataEntry reads CurrentInk instead of taking the ink as an
    // argument.
    m_pInfo->SetCurrentInk(ink + 1);
    if (write_done) SetDoneCount(ink + 1);
  }
  return 0;
}

std::uint32_t CCorrection::PatternLoop(const char* function, std::uint32_t version, std::uint32_t scan_index,
                                       const CBmpFile* source, const CLocation* location, CPerformance& timer) {
  // One block of kMaxConcents profiles serves every pattern of the sheet, which is why the loops
  // over profiles cap their count at kMaxConcents. The nothrow form lets a lack of memory come
  // back as an error code.
  std::unique_ptr<CConcentration[]> profiles(new (std::nothrow) CConcentration[kMaxConcents]);
  if (!profiles) return Log(function, kCorrNoMemory, "  Details : %s", "new CConcentration[]");
  return InkLoop(function, scan_index, m_pInfo->ProgressWeight(kWeightInkStep), true, timer,
                 [&](std::uint32_t ink) {
                   return PatternSteps(function, version, scan_index, ink, source, location, timer, profiles.get());
                 });
}

// Keeps the scan as it was read and leaves the geometric corrections to PatternSteps, so each
// pattern gets its own angle and shift. The sheet-wide work before the loop is the print skew
// check and the location data.
std::uint32_t CCorrection::CorrectTestPattern0(const char* folder, const char* file, std::uint32_t scan_index) {
  static const char kFn[] = "CorrectTestPattern0";
  if (const std::uint32_t rc = DriverChecks(kFn, folder, file, scan_index)) return rc;
  const ParamFile& p = *m_pInfo->GetParamFilePnt();
  const DefData& d = p.Def;
  std::unique_ptr<CPerformance> total(new (std::nothrow) CPerformance);
  std::unique_ptr<CPerformance> step(new (std::nothrow) CPerformance);
  if (!total || !step) return Log(kFn, kCorrInvalid, "  Details : %s", "Failed to create CPerformance objects.");
  total->Start();
  Image scan;
  std::unique_ptr<CLocation> location;
  std::uint32_t rc = OpenBRSPattern(scan_index, folder, file, Out(scan));
  // The print skew is checked on the first sheet only. The step has weight 0 and no start text, so
  // it adds neither progress nor a start line.
  if (rc == 0 && scan_index == 0) {
    rc = RunStep(kFn, nullptr, "Correct Process - Checking Print Skew Error", 0, *step, [&]() -> std::uint32_t {
      const std::uint32_t r = CheckPrintSkewError(scan_index, scan.get(), nullptr);
      return r ? Log(kFn, r, "  Details : %s", "CheckPrintSkewError()") : 0;
    });
  }
  // The location file is created before OpenLocationData is called. The shift is 0 because this
  // sheet has not been rotated.
  if (rc == 0 && d.LOCATION_SWITCH == 1 && d.LOCATION_CREATION_VER != 0) {
    rc = RunStep(kFn, "LocationFile Creation Start", "Correct Process - LocationFile Creation", 0, *step,
                 [&] { return CreateLocationFile(kFn, 0, scan_index, scan.get(), 0); });
  }
  if (rc == 0) rc = OpenLocationData(&location);
  // A stop is reported to the caller as 0, so a return of 0 does not prove that every pattern was
  // corrected.
  if (rc != 0) return rc == kStopped ? 0 : rc;
  rc = PatternLoop(kFn, 0, scan_index, scan.get(), location.get(), *step);
  total->Stop();
  if (m_pInfo->GetLog()) total->Output("Correct Process - All", *m_pInfo->GetLog());
  return rc == kStopped ? 0 : rc;
}

// Corrects the sheet as a whole, each step replacing image, and then hands the result to
// PatternLoop. The chain of rc == 0 tests skips all later steps after the first failure or stop.
std::uint32_t CCorrection::CorrectTestPattern1(const char* folder, const char* file, std::uint32_t scan_index) {
  static const char kFn[] = "CorrectTestPattern1";
  if (const std::uint32_t rc = DriverChecks(kFn, folder, file, scan_index)) return rc;
  const ParamFile& p = *m_pInfo->GetParamFilePnt();
  const DefData& d = p.Def;
  std::unique_ptr<CPerformance> total(new (std::nothrow) CPerformance);
  std::unique_ptr<CPerformance> step(new (std::nothrow) CPerformance);
  if (!total || !step) return Log(kFn, kCorrInvalid, "  Details : %s", "Failed to create CPerformance objects.");
  total->Start();
  const std::uint32_t I = m_pInfo->ProgressWeight(kWeightInkStep);
  const std::uint32_t L = m_pInfo->ProgressWeight(kWeightLineStep);
  const std::uint32_t N = d.SCAN_PATTERN_COUNT[scan_index];
  Image image;
  std::uint32_t shift = 0;
  std::uint32_t rc = OpenBRSPattern(scan_index, folder, file, Out(image));
  if (rc == 0 && scan_index == 0) {
    rc = RunStep(kFn, nullptr, "Correct Process - Checking Print Skew Error", 0, *step, [&]() -> std::uint32_t {
      const std::uint32_t r = CheckPrintSkewError(scan_index, image.get(), nullptr);
      return r ? Log(kFn, r, "  Details : %s", "CheckPrintSkewError()") : 0;
    });
  }
  // Weighted with I * N because this one step stands for the deskewing of all N patterns. Trimming
  // and scaling below are weighted the same way.
  if (rc == 0)
    rc = RunStep(kFn, "Skew Correction Start", "Correct Process - Create Deskewed Image", I * N, *step,
                 [&] { return DeskewStep(kFn, scan_index, image, &shift); });
  if (rc == 0)
    rc = RunStep(kFn, "Locate Correction Start", "Correct Process - Create Location Image", L, *step,
                 [&]() -> std::uint32_t {
                   if (d.LOCATION_SWITCH != 1) return 0;
                   if (d.LOCATION_CREATION_VER != 0) {
                     // The shift found by the deskew step goes along, because the scale is now
                     // looked for in the rotated sheet.
                     if (const std::uint32_t r = CreateLocationFile(kFn, 1, scan_index, image.get(), shift)) return r;
                   }
                   CLocation* raw = nullptr;
                   if (const std::uint32_t r = OpenLocationData(&raw)) return r;
                   // Takes ownership of the raw pointer at once, so the location data is released
                   // on every way out of the step.
                   std::unique_ptr<CLocation> location(raw);
                   const std::uint32_t top = (d.SCAN_LEFT_TOP[scan_index][1] * d.SCAN_RES_Y * 10 + 127) / 254;
                   Image located;
                   const std::uint32_t r =
                       CreateFixedLocationImage(scan_index, top, location.get(), image.get(), Out(located));
                   if (r) return Log(kFn, r, "  Details : %s", "CreateFixedLocationImage()");
                   image = std::move(located);
                   return 0;
                 });
  if (rc == 0)
    rc = RunStep(kFn, "Trimming Start", "Correct Process - Create Trimming Image", I * N, *step,
                 [&]() -> std::uint32_t {
                   Image trim;
                   const std::uint32_t r = CreateRuledLineTrimImage(scan_index, image.get(), d.LINE_TONE,
                                                                    d.LINE_SCAN_THICK_LIMIT, Out(trim), shift);
                   if (r == 0) image = std::move(trim);
                   return r;
                 });
  if (rc == 0)
    rc = RunStep(kFn, "Scale Correction Start", "Correct Process - Create Scaled Image", I * N, *step,
                 [&]() -> std::uint32_t {
                   Image scaled;
                   const std::uint32_t r =
                       CreatePrintScaledImage(scan_index, image.get(), d.PATTERN_VERSION, Out(scaled));
                   if (r == 0) image = std::move(scaled);
                   return r;
                 });
  if (rc != 0) return rc == kStopped ? 0 : rc;
  // Location is null because it has already been applied to the whole sheet, and version 1 does
  // not look at it in PatternSteps.
  rc = PatternLoop(kFn, 1, scan_index, image.get(), nullptr, *step);
  total->Stop();
  if (m_pInfo->GetLog()) total->Output("Correct Process - All", *m_pInfo->GetLog());
  return rc == kStopped ? 0 : rc;
}

// Calculates the entries in the order given by their rank in CALC_PROC[ink][m][1], not by index.
// Ranks 2, 0, 1 for entries 0, 1, 2 give the order 1, 2, 0. Entries of equal rank run in index
// order, and a rank of entries or more is never reached. The first failure ends the run.
std::uint32_t CCorrection::WriteCorrectData(std::uint32_t ink, const CConcentration* profiles) {
  if (!profiles || !m_pInfo || !m_pInfo->GetParamFilePnt() || ink >= kMaxInks) return kCorrInvalid;
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  const std::uint32_t entries = std::min<std::uint32_t>(d.SAMPLING_CNT, kMaxConcents);
  for (std::uint32_t k = 0; k < entries; ++k) {
    for (std::uint32_t m = 0; m < entries; ++m) {
      if (d.CALC_PROC[ink][m][1] != k) continue;
      if (const std::uint32_t rc = WriteCorrectDataEntry(profiles, m)) return rc;
    }
  }
  return 0;
}

// Chooses by CALC_PROC[ink][entry][0] how the entry gets its data: 0 measured, 1 copied, 2
// interpolated. Other values are an error. The ink comes from m_pInfo, so this is only right while
// the current ink is the pattern the profiles were collected from.
std::uint32_t CCorrection::WriteCorrectDataEntry(const CConcentration* profiles, std::uint32_t entry) {
  if (!profiles || !m_pInfo || !m_pInfo->GetParamFilePnt() || entry >= kMaxConcents) return kCorrInvalid;
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  const std::uint32_t ink = m_pInfo->CurrentInk();
  if (ink >= kMaxInks) return kCorrInvalid;
  const int lower = d.MW_SW_SWITCH != 1 ? 1 : 0;
  switch (d.CALC_PROC[ink][entry][0]) {
    case 0:
      return CalcCorrectDataMeasured(profiles, entry, 1, 1, lower);
    case 1:
      return CalcCorrectDataCopied(profiles, entry, 1, 1, lower);
    case 2:
      return CalcCorrectDataInterpolated(profiles, entry, 1, 1, lower);
    default:
      return kCorrInvalid;
  }
}

}  // namespace scancorrect
