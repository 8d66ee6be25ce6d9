// The dust limit and the line limit of one scanned sheet: the dispatchers
// on the chart layout and the drivers that run the chain of steps per sheet
// and per pattern.
#include <algorithm>
#include <memory>
#include <new>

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

namespace {

// These texts and labels are shared by the drivers and reach RunStep() exactly as spelled, so a
// change here alters the output of several drivers at once.
constexpr char kLocateText[] = "Locate Correction Start";
constexpr char kLocateLabel[] = "Correct Process - Create Location Image";
constexpr char kSkewText[] = "Skew Correction Start";
constexpr char kSkewLabel[] = "Correct Process - Create Deskewed Image";
constexpr char kPrintSkewLabel[] = "Correct Process - Checking Print Skew Error";
constexpr char kLevelsText[] = "Get line and paper concent Start";
constexpr char kLevelsLabel[] = "Correct Process - Get line and paper concent";
constexpr char kToneText[] = "Calcurate line tone limit Start";
constexpr char kToneLabel[] = "Correct Process - Calcurate line tone limit";

// The timers of one driver call. The line-limit drivers write the total
// line only after their last step.
struct Timers {
  // A failed nothrow allocation leaves a null pointer, so ok() has to be asked before either timer
  // is used. The one step timer serves all steps of a driver call, which therefore run one after
  // another.
  std::unique_ptr<CPerformance> total{new (std::nothrow) CPerformance};
  std::unique_ptr<CPerformance> step{new (std::nothrow) CPerformance};
  bool ok() const { return total && step; }
};

// Turns the sheet's configured top position into scan pixels. The factor 10 / 254 is 1 / 25.4,
// millimetres to inches, and adding 127, half the divisor, rounds to the nearest pixel: 10 at a
// resolution of 600 gives (60000 + 127) / 254 = 236.
std::uint32_t SheetTopPx(const DefData& d, std::uint32_t scan_index) {
  return (d.SCAN_LEFT_TOP[scan_index][1] * d.SCAN_RES_Y * 10 + 127) / 254;
}

// Ends a driver call: the total time is written if there is a log, and kStopped becomes 0. A
// caller therefore sees a stopped run as a success and has to ask elsewhere whether the work was
// completed.
std::uint32_t Finish(CInfo* info, CPerformance& total, std::uint32_t rc) {
  total.Stop();
  if (info->GetLog()) total.Output("Correct Process - All", *info->GetLog());
  return rc == kStopped ? 0 : rc;
}

}  // namespace

// Without location data this does nothing and reports success, so drivers can call it
// unconditionally. The result is built in a separate image and moved over the input at the end; on
// an error the caller still holds its old image.
std::uint32_t CCorrection::LocateImage(const char* function, std::uint32_t index, std::uint32_t length,
                                       const CLocation* location, Image& image) {
  if (!location) return 0;
  Image located;
  const std::uint32_t rc = CreateFixedLocationImage(index, length, location, image.get(), Out(located));
  if (rc) return Log(function, rc, "  Details : %s", "CreateFixedLocationImage()");
  image = std::move(located);
  return 0;
}

// Fills two stores of m_pInfo for one ink, the margins first and the measured densities second. If
// the limits fail, the densities are not measured.
std::uint32_t CCorrection::DustCollect(const char* function, const CBmpFile* image, std::uint32_t ink) {
  if (const std::uint32_t rc = GetPatternDustLimit(image, ink, m_pInfo->DustMargins()))
    return Log(function, rc, "  Details : %s", "Failed at GetPatternDustLimit().");
  if (const std::uint32_t rc = GetPatternDustDensity(image, ink, m_pInfo->DustMeasure()))
    return Log(function, rc, "  Details : %s", "Failed at GetPatternDustDensity().");
  return 0;
}

// The word selects the slot: 0 and 1 take the tone and the width limit of pass 0, 2 and 3 those of
// pass 1. The status lock is held for this one write.
void CCorrection::StoreLineLimit(int word, std::uint32_t value) {
  m_pInfo->LockStatus();
  m_pInfo->SetLineLimit(word, value);
  m_pInfo->UnlockStatus();
}

// The layout version decides the order of work. Version 0 cuts each ink pattern out of the raw
// scan and corrects it by itself; version 1 corrects the whole sheet once and cuts the patterns
// out of the result.
std::uint32_t CCorrection::CalcDustLimit(const char* folder, const char* file, std::uint32_t scan_index) {
  static const char kFn[] = "CalcDustLimit";
  if (!m_pInfo || !m_pInfo->GetParamFilePnt())
    return Log(kFn, kCorrInvalid, "  Details : %s", "m_pInfo->GetParamFilePnt()");
  switch (m_pInfo->GetParamFilePnt()->Def.PATTERN_VERSION) {
    case 0:
      return CalcDustLimitTestPattern0(folder, file, scan_index);
    case 1:
      return CalcDustLimitTestPattern1(folder, file, scan_index);
    default:
      return Log(kFn, kCorrInvalid, "  Details : %s", "Not suppourted test pattern version.");
  }
}

// Runs the line measurement up to twice. Pass 0 works on the image without deskewing or a frame
// search; pass 1 does both, with the limit now held by m_pInfo standing in for the loaded
// LINE_TONE. An error in pass 0 ends the call before the parameters are touched.
std::uint32_t CCorrection::CalcLineLimit(const char* folder, const char* file, std::uint32_t scan_index) {
  static const char kFn[] = "CalcLineLimit";
  if (!m_pInfo || !m_pInfo->GetParamFilePnt())
    return Log(kFn, kCorrInvalid, "  Details : %s", "m_pInfo->GetParamFilePnt()");
  DefData& d = m_pInfo->GetParamFilePnt()->Def;
  const std::uint32_t version = d.PATTERN_VERSION;
  // With other versions refused here, the lambda below has only 0 and 1 to tell apart.
  if (version > 1) return Log(kFn, kCorrInvalid, "  Details : %s", "Not suppourted test pattern version.");
  auto pass = [&](std::uint32_t p) {
    return version == 0 ? CalcLineLimitTestPattern0(folder, file, scan_index, p)
                        : CalcLineLimitTestPattern1(folder, file, scan_index, p);
  };
  const std::uint32_t first_ink = m_pInfo->CurrentInk();
  if (const std::uint32_t rc = pass(0)) return rc;
  // A pass that was stopped also returns 0, so its result cannot show whether it ran to the end.
  // The run event is what decides on a second pass.
  if (!m_pInfo->RunEventSet()) return 0;
  // Pass 1 measures the same patterns again: back to where pass 0 began
  // (never below it, whatever the driver moved).
  m_pInfo->SetCurrentInk(first_ink);
  // The parameter block is shared and outlives this call, so the loaded tone is kept for putting
  // back after pass 1.
  const std::uint32_t loaded_tone = d.LINE_TONE;
  m_pInfo->LockStatus();
  d.LINE_TONE = m_pInfo->GetLineLimit();
  m_pInfo->UnlockStatus();
  // The result is held rather than returned at once, so that the loaded tone is restored after a
  // failed pass as well.
  const std::uint32_t rc = pass(1);
  d.LINE_TONE = loaded_tone;
  return rc;
}

// Works pattern by pattern on the raw scan: cut out, locate, deskew, trim to the frame, scale,
// measure. Each step up to the scaling replaces the image that the next one reads, so their order
// is fixed, and the first non-zero code skips the rest of that pattern.
std::uint32_t CCorrection::CalcDustLimitTestPattern0(const char* folder, const char* file,
                                                     std::uint32_t scan_index) {
  static const char kFn[] = "CalcDustLimitTestPattern0";
  if (const std::uint32_t rc = DriverChecks(kFn, folder, file, scan_index)) return rc;
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  Timers t;
  if (!t.ok()) return Log(kFn, kCorrInvalid, "  Details : %s", "Failed to create CPerformance objects.");
  t.total->Start();
  Image scan;
  std::unique_ptr<CLocation> location;
  std::uint32_t rc = OpenBRSPattern(scan_index, folder, file, Out(scan));
  if (rc == 0) rc = OpenLocationData(&location);
  // The print skew is checked on the first sheet alone, before any pattern is cut. The scan is
  // still unlocated here, so the location data goes along.
  if (rc == 0 && scan_index == 0) {
    rc = RunStep(kFn, nullptr, kPrintSkewLabel, 0, *t.step, [&]() -> std::uint32_t {
      const std::uint32_t r = CheckPrintSkewError(scan_index, scan.get(), location.get());
      return r ? Log(kFn, r, "  Details : %s", "CheckPrintSkewError()") : 0;
    });
  }
  // Leaving here skips Finish(), so no total time is written for a run that ends before the ink
  // loop.
  if (rc != 0) return rc == kStopped ? 0 : rc;
  const std::uint32_t I = m_pInfo->ProgressWeight(kWeightInkStep);
  rc = InkLoop(kFn, scan_index, I, true, *t.step, [&](std::uint32_t ink) -> std::uint32_t {
    Image image;
    // Declared outside the steps because the deskew step sets it and the trimming step needs it,
    // as the x_offset that moves the search windows for the horizontal lines.
    std::uint32_t shift = 0;
    std::uint32_t r = RunStep(kFn, "Get Pattern Image Start", "Correct Process - Create Pattern Image", I, *t.step,
                              [&]() -> std::uint32_t {
                                const std::uint32_t c =
                                    CutInkPattern(ink, scan.get(), d.SCAN_RES_X, d.SCAN_RES_Y, Out(image));
                                return c ? Log(kFn, c, "  Details : %s", "CutInkPattern()") : 0;
                              });
    if (r == 0)
      r = RunStep(kFn, kLocateText, kLocateLabel, I, *t.step, [&] {
        return LocateImage(kFn, ink, PatternTopPx(scan_index, ink), location.get(), image);
      });
    if (r == 0)
      r = RunStep(kFn, kSkewText, kSkewLabel, I, *t.step, [&] { return DeskewStep(kFn, ink, image, &shift); });
    if (r == 0)
      r = RunStep(kFn, "Trimming Start", "Correct Process - Create Trimming Image", I, *t.step,
                  [&]() -> std::uint32_t {
                    // The trimmed bitmap needs its own holder, since the source must stay alive
                    // while it is being read. It replaces the source only on success.
                    Image trim;
                    const std::uint32_t c = CreateRuledLineTrimImage(ink, image.get(), d.LINE_TONE,
                                                                     d.LINE_SCAN_THICK_LIMIT, Out(trim), shift);
                    if (c == 0) image = std::move(trim);
                    return c;
                  });
    if (r == 0)
      r = RunStep(kFn, "Scale Correction Start", "Correct Process - Create Scaled Image", I, *t.step,
                  [&]() -> std::uint32_t {
                    Image scaled;
                    const std::uint32_t c = CreatePrintScaledImage(ink, image.get(), d.PATTERN_VERSION, Out(scaled));
                    if (c == 0) image = std::move(scaled);
                    return c;
                  });
    if (r == 0)
      r = RunStep(kFn, "Collect Concentration Start", "Correct Process - Write Correct Data Table", I, *t.step,
                  [&] { return DustCollect(kFn, image.get(), ink); });
    return r;
  });
  // Reached after a complete, a stopped and a failed ink loop alike, so the total time is written
  // in all three cases.
  return Finish(m_pInfo, *t.total, rc);
}

// Locates, deskews, trims and scales the sheet as a whole, then cuts each ink pattern from the
// finished sheet and measures it. The shared image must be complete before the ink loop starts,
// because the loop only reads it.
std::uint32_t CCorrection::CalcDustLimitTestPattern1(const char* folder, const char* file,
                                                     std::uint32_t scan_index) {
  static const char kFn[] = "CalcDustLimitTestPattern1";
  if (const std::uint32_t rc = DriverChecks(kFn, folder, file, scan_index)) return rc;
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  Timers t;
  if (!t.ok()) return Log(kFn, kCorrInvalid, "  Details : %s", "Failed to create CPerformance objects.");
  t.total->Start();
  const std::uint32_t I = m_pInfo->ProgressWeight(kWeightInkStep);
  // A step on the whole sheet counts as much as the same step done once per pattern, which keeps
  // the progress total equal to that of layout 0. With I = 2 and 4 patterns, four sheet steps of 8
  // and two steps of 2 per pattern make 32 + 16 = 48, the same as six steps of 2 for 4 patterns.
  const std::uint32_t IN = I * d.SCAN_PATTERN_COUNT[scan_index];
  Image image;
  std::uint32_t shift = 0;
  std::uint32_t rc = OpenBRSPattern(scan_index, folder, file, Out(image));
  if (rc == 0 && d.LOCATION_SWITCH == 1) {
    CLocation* raw = nullptr;
    rc = OpenLocationData(&raw);
    // Ownership is taken before rc is looked at, so whatever was handed out is also freed on an
    // error.
    std::unique_ptr<CLocation> location(raw);
    if (rc == 0)
      rc = RunStep(kFn, kLocateText, kLocateLabel, IN, *t.step, [&] {
        return LocateImage(kFn, scan_index, SheetTopPx(d, scan_index), location.get(), image);
      });
  } else if (rc == 0) {
    // With the switch off an empty step still runs, so the text and the progress weight of
    // locating are accounted for.
    rc = RunStep(kFn, kLocateText, kLocateLabel, IN, *t.step, [] { return 0u; });
  }
  if (rc == 0 && scan_index == 0)
    rc = RunStep(kFn, nullptr, kPrintSkewLabel, 0, *t.step, [&]() -> std::uint32_t {
      // No location data is passed: either the image has been located already, or the switch is
      // off and none was opened.
      const std::uint32_t r = CheckPrintSkewError(scan_index, image.get(), nullptr);
      return r ? Log(kFn, r, "  Details : %s", "CheckPrintSkewError()") : 0;
    });
  if (rc == 0)
    rc = RunStep(kFn, kSkewText, kSkewLabel, IN, *t.step, [&] { return DeskewStep(kFn, scan_index, image, &shift); });
  if (rc == 0)
    rc = RunStep(kFn, "Trimming Start", "Correct Process - Create Trimming Image", IN, *t.step,
                 [&]() -> std::uint32_t {
                   Image trim;
                   const std::uint32_t r = CreateRuledLineTrimImage(scan_index, image.get(), d.LINE_TONE,
                                                                    d.LINE_SCAN_THICK_LIMIT, Out(trim), shift);
                   if (r == 0) image = std::move(trim);
                   return r;
                 });
  if (rc == 0)
    rc = RunStep(kFn, "Scale Correction Start", "Correct Process - Create Scaled Image", IN, *t.step,
                 [&]() -> std::uint32_t {
                   Image scaled;
                   const std::uint32_t r =
                       CreatePrintScaledImage(scan_index, image.get(), d.PATTERN_VERSION, Out(scaled));
                   if (r == 0) image = std::move(scaled);
                   return r;
                 });
  if (rc != 0) return rc == kStopped ? 0 : rc;
  rc = InkLoop(kFn, scan_index, I, true, *t.step, [&](std::uint32_t ink) -> std::uint32_t {
    Image pattern;
    std::uint32_t r = RunStep(kFn, "Get Pattern Image Start", "Correct Process - Create Pattern Image", I, *t.step,
                              [&]() -> std::uint32_t {
                                const std::uint32_t c =
                                    CutInkPattern(ink, image.get(), d.X_RESOLUTION, d.Y_RESOLUTION, Out(pattern));
                                return c ? Log(kFn, c, "  Details : %s", "CutInkPattern()") : 0;
                              });
    if (r == 0)
      r = RunStep(kFn, "Collect Concentration Start", "Correct Process - Write Correct Data Table", I, *t.step,
                  [&] { return DustCollect(kFn, pattern.get(), ink); });
    return r;
  });
  return Finish(m_pInfo, *t.total, rc);
}

// Goes through the patterns twice. The first loop gathers line and paper levels, from which one
// tone limit for the sheet is made; the second measures line widths with that tone. They cannot be
// merged, because the tone is not known until the last pattern of the first loop has been read.
std::uint32_t CCorrection::CalcLineLimitTestPattern0(const char* folder, const char* file, std::uint32_t scan_index,
                                                     std::uint32_t pass) {
  static const char kFn[] = "CalcLineLimitTestPattern0";
  if (const std::uint32_t rc = DriverChecks(kFn, folder, file, scan_index)) return rc;
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  Timers t;
  if (!t.ok()) return Log(kFn, kCorrInvalid, "  Details : %s", "Failed to create CPerformance objects.");
  t.total->Start();
  const std::uint32_t L = m_pInfo->ProgressWeight(kWeightLineStep);
  // Pass 0 takes the middle of the whole image for the vertical lines; pass 1 looks for the frame
  // first and takes the middle between its horizontal lines.
  const int frame_search = pass != 0 ? 1 : 0;
  Image scan;
  std::unique_ptr<CLocation> location;
  std::uint32_t rc = OpenBRSPattern(scan_index, folder, file, Out(scan));
  if (rc == 0) rc = OpenLocationData(&location);
  if (rc == 0 && scan_index == 0) {
    rc = RunStep(kFn, nullptr, kPrintSkewLabel, 0, *t.step, [&]() -> std::uint32_t {
      const std::uint32_t r = CheckPrintSkewError(scan_index, scan.get(), location.get());
      return r ? Log(kFn, r, "  Details : %s", "CheckPrintSkewError()") : 0;
    });
  }
  if (rc != 0) return rc == kStopped ? 0 : rc;

  // The pattern image as the measurements see it: cut out, located and, in
  // pass 1, deskewed.
  auto prepare = [&](std::uint32_t ink, Image& image) -> std::uint32_t {
    std::uint32_t r = RunStep(kFn, "Get Pattern Image Start", "Correct Process - Create Pattern Image", L, *t.step,
                              [&]() -> std::uint32_t {
                                const std::uint32_t c =
                                    CutInkPattern(ink, scan.get(), d.SCAN_RES_X, d.SCAN_RES_Y, Out(image));
                                return c ? Log(kFn, c, "  Details : %s", "CutInkPattern()") : 0;
                              });
    if (r == 0)
      r = RunStep(kFn, kLocateText, kLocateLabel, L, *t.step, [&] {
        return LocateImage(kFn, ink, PatternTopPx(scan_index, ink), location.get(), image);
      });
    // The step also runs in pass 0, where it does nothing, so both passes report the same steps
    // and weights. The shift is dropped because no trimming follows.
    if (r == 0)
      r = RunStep(kFn, kSkewText, kSkewLabel, L, *t.step, [&]() -> std::uint32_t {
        std::uint32_t shift = 0;
        return pass == 0 ? 0 : DeskewStep(kFn, ink, image, &shift);
      });
    return r;
  };

  // Kept for the second loop, which has to start from the same ink as the first.
  const std::uint32_t first_ink = m_pInfo->CurrentInk();
  if (const std::uint32_t r = Log(kFn, 0, "  Details : %s", "Start calcurating line and paper concent")) return r;
  // Neutral start values: any line level is at least 0 and any 8-bit paper level at most 255, so
  // the first pattern replaces both.
  std::uint32_t line = 0, paper = 255;
  rc = InkLoop(kFn, scan_index, L, false, *t.step, [&](std::uint32_t ink) -> std::uint32_t {
    Image image;
    std::uint32_t r = prepare(ink, image);
    if (r == 0)
      r = RunStep(kFn, kLevelsText, kLevelsLabel, L, *t.step, [&]() -> std::uint32_t {
        std::uint32_t l = 0, p = 255;
        const std::uint32_t c =
            GetPatternLineAndPaperConcent(image.get(), d.SCAN_RES_X, d.SCAN_RES_Y, &l, &p, frame_search);
        // Keeps the highest line level and the lowest paper level, the pair that lies closest
        // together when lines read lower than paper. Patterns with 60/200 and 75/190 give 75/190.
        // A failed measurement leaves both unchanged.
        if (c == 0) line = std::max(line, l), paper = std::min(paper, p);
        return c;
      });
    return r;
  });
  if (rc != 0) return rc == kStopped ? 0 : rc;
  const std::uint32_t tone = ToneLimit(line, paper);
  rc = RunStep(kFn, kToneText, kToneLabel, 0, *t.step, [&]() -> std::uint32_t {
    StoreLineLimit(pass == 0 ? 0 : 2, tone);
    return 0;
  });
  if (rc != 0) return rc == kStopped ? 0 : rc;

  // The first loop has moved the current ink on; without this reset the second would not begin at
  // the first pattern.
  m_pInfo->SetCurrentInk(first_ink);
  if (const std::uint32_t r = Log(kFn, 0, "  Details : %s", "Start calcurating line width (thickness)"))
    return r;
  std::uint32_t widest = 0;
  rc = InkLoop(kFn, scan_index, L, false, *t.step, [&](std::uint32_t ink) -> std::uint32_t {
    Image image;
    // The image is cut and corrected anew from the scan, since the first loop keeps no pattern
    // images.
    std::uint32_t r = prepare(ink, image);
    if (r == 0)
      r = RunStep(kFn, kLevelsText, kLevelsLabel, L, *t.step, [&]() -> std::uint32_t {
        std::uint32_t w = 0;
        const std::uint32_t c =
            GetPatternMaxLineWidth(image.get(), d.SCAN_RES_X, d.SCAN_RES_Y, tone, &w, frame_search);
        if (c == 0) widest = std::max(widest, w);
        return c;
      });
    return r;
  });
  if (rc != 0) return rc == kStopped ? 0 : rc;
  rc = RunStep(kFn, kToneText, nullptr, 0, *t.step, [&]() -> std::uint32_t {
    // The widest line of all patterns is combined with the second line limit input. This runs only
    // after the tone was stored, so a stop in between leaves a new tone without a new width.
    StoreLineLimit(pass == 0 ? 1 : 3, WidthLimit(widest, m_pInfo->LineLimitInputs()[1]));
    return 0;
  });
  if (rc != 0) return rc == kStopped ? 0 : rc;
  return Finish(m_pInfo, *t.total, rc);
}

// Measures the sheet as one image, without an ink loop: levels, tone limit, widths, width limit.
// Each step runs only if rc is still 0, so an error or a stop falls through to the end without
// further work.
std::uint32_t CCorrection::CalcLineLimitTestPattern1(const char* folder, const char* file, std::uint32_t scan_index,
                                                     std::uint32_t pass) {
  static const char kFn[] = "CalcLineLimitTestPattern1";
  if (const std::uint32_t rc = DriverChecks(kFn, folder, file, scan_index)) return rc;
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  Timers t;
  if (!t.ok()) return Log(kFn, kCorrInvalid, "  Details : %s", "Failed to create CPerformance objects.");
  t.total->Start();
  const std::uint32_t L = m_pInfo->ProgressWeight(kWeightLineStep);
  const int frame_search = pass != 0 ? 1 : 0;
  Image image;
  std::unique_ptr<CLocation> location;
  std::uint32_t rc = OpenBRSPattern(scan_index, folder, file, Out(image));
  if (rc == 0) rc = OpenLocationData(&location);
  if (rc != 0) return rc;
  rc = RunStep(kFn, kLocateText, kLocateLabel, L, *t.step, [&] {
    return LocateImage(kFn, scan_index, SheetTopPx(d, scan_index), location.get(), image);
  });
  // Locating was the last use of the data, so it is freed before the measuring steps, whatever the
  // result of that step.
  location.reset();
  // The check's weight counts also on the sheets it does not run on.
  if (rc == 0)
    rc = RunStep(kFn, nullptr, scan_index == 0 ? kPrintSkewLabel : nullptr, L, *t.step, [&]() -> std::uint32_t {
      if (scan_index != 0) return 0;
      const std::uint32_t r = CheckPrintSkewError(scan_index, image.get(), nullptr);
      return r ? Log(kFn, r, "  Details : %s", "CheckPrintSkewError()") : 0;
    });
  if (rc == 0)
    rc = RunStep(kFn, kSkewText, kSkewLabel, L, *t.step, [&]() -> std::uint32_t {
      std::uint32_t shift = 0;
      return pass == 0 ? 0 : DeskewStep(kFn, scan_index, image, &shift);
    });
  // These live outside the steps because they carry results between them: the levels feed the
  // tone, the tone feeds the width measurement and the widest line feeds the last limit.
  std::uint32_t line = 0, paper = 255, tone = 0, widest = 0;
  if (rc == 0)
    rc = RunStep(kFn, kLevelsText, kLevelsLabel, L, *t.step, [&]() -> std::uint32_t {
      std::uint32_t l = 0, p = 255;
      const std::uint32_t c =
          GetPatternLineAndPaperConcent(image.get(), d.SCAN_RES_X, d.SCAN_RES_Y, &l, &p, frame_search);
      if (c == 0) line = std::max(line, l), paper = std::min(paper, p);
      return c;
    });
  if (rc == 0)
    rc = RunStep(kFn, kToneText, kToneLabel, L, *t.step, [&]() -> std::uint32_t {
      tone = ToneLimit(line, paper);
      StoreLineLimit(pass == 0 ? 0 : 2, tone);
      return 0;
    });
  if (rc == 0)
    rc = RunStep(kFn, kLevelsText, kLevelsLabel, L, *t.step, [&]() -> std::uint32_t {
      std::uint32_t w = 0;
      const std::uint32_t c = GetPatternMaxLineWidth(image.get(), d.SCAN_RES_X, d.SCAN_RES_Y, tone, &w, frame_search);
      if (c == 0) widest = std::max(widest, w);
      return c;
    });
  if (rc == 0)
    rc = RunStep(kFn, kToneText, kToneLabel, L, *t.step, [&]() -> std::uint32_t {
      StoreLineLimit(pass == 0 ? 1 : 3, WidthLimit(widest, m_pInfo->LineLimitInputs()[1]));
      return 0;
    });
  // Any early end, a stop included, returns here and so writes no total time.
  if (rc != 0) return rc == kStopped ? 0 : rc;
  return Finish(m_pInfo, *t.total, rc);
}

}  // namespace scancorrect
