#pragma once
// CCorrection: ChartScanner's analysis engine for scanned test charts. Every
// method is stateless: inputs come from the arguments and the session state
// (parameter records, log, progress, run event, debug callback), results go
// to out-arguments, new images and files. Images handed out are the
// caller's to close and delete; on failure nothing created survives.
// Failures are written to the session's operation log under the method's
// name and returned as their code.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace scancorrect {

class CBmpFile;
class CConcentration;
class CInfo;
class CLocation;
class CLog;
class CPerformance;
struct ParamFile;

// Status codes of the analysis steps.
inline constexpr std::uint32_t kCorrOk = 0;
inline constexpr std::uint32_t kCorrEdgeConcent = 6;
inline constexpr std::uint32_t kCorrDustError = 21;
inline constexpr std::uint32_t kCorrLookup = 23;
inline constexpr std::uint32_t kCorrSkewLine = 7;
inline constexpr std::uint32_t kCorrTooSkewed = 8;
inline constexpr std::uint32_t kCorrNoHorzLine = 9;
inline constexpr std::uint32_t kCorrNoVertLine = 10;
inline constexpr std::uint32_t kCorrLocationWarning = 11;
inline constexpr std::uint32_t kCorrNoMemory = 12;
inline constexpr std::uint32_t kCorrLocationResolution = 15;
inline constexpr std::uint32_t kCorrScaleRejected = 16;
inline constexpr std::uint32_t kCorrPrintSkew = 18;
inline constexpr std::uint32_t kCorrLineTooThick = 24;
inline constexpr std::uint32_t kCorrInvalid = 203;

// Intermediate image kinds of OutputImage.
enum ImageKind : std::uint32_t {
  kImageScan = 0,
  kImagePattern = 1,
  kImageLocation = 2,
  kImageDeskew = 3,
  kImageSlit = 4,
  kImageTrim = 5,
  kImageScaled = 6,
  kImagePrintSkewLeft = 7,
  kImagePrintSkewRight = 8,
};

// The host's function called after each intermediate image is written.
using QSCN_DebugImageCallback = void (*)(const char* file_name, std::uint32_t kind);

class CCorrection {
 public:
  static constexpr std::size_t kFolderSize = 260;

  explicit CCorrection(CInfo* info) : m_pInfo(info) {}
  virtual ~CCorrection() { m_pInfo = nullptr; }
  CCorrection(const CCorrection&) = delete;
  CCorrection& operator=(const CCorrection&) = delete;

  // The session's temporary folder (with its trailing '/'), where
  // intermediate images, dumps and location files go; cut to 259 bytes.
  void SetTempFolder(const char* folder);
  const char* TempFolder() const { return temp_folder_; }

  // Tenths of a millimetre / millimetres at res to pixels, truncating.
  static std::uint32_t Px(std::uint32_t tenths, std::uint32_t res);
  static std::uint32_t PxMm(std::uint32_t mm, std::uint32_t res);

  // ---- common (chart analysis model) ----
  std::uint32_t GetPatternHorzLinePos(const CBmpFile* image, std::uint32_t resX, std::uint32_t resY,
                                      std::uint32_t* top, std::uint32_t* bottom);
  // Maps a line-scan outcome (code 9 for "not found") and writes two entries.
  static std::uint32_t ReportLineDetectError(CLog* log, const char* function, const char* context, int outcome);
  std::uint32_t OutputImage(const CBmpFile* image, std::uint32_t index, std::uint32_t kind);
  // 1 written, 0 switched off or failed.
  int OutputDensityLineDetectPart(const CBmpFile* image, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                  std::uint32_t h, int horizontal, std::uint32_t index1, std::uint32_t index2);
  // 1 done (also when the file cannot be made), 0 switched off or failed.
  int OutputDensityBand(const CConcentration* profiles, std::uint32_t count, std::uint32_t index1,
                        std::uint32_t index2, int revise_slant);
  static int AppendDateText(char* text, std::size_t size);
  static int AppendTimeText(char* text, std::size_t size);
  static int CreateDateFolder(const char* base, char* text, std::size_t size);

  // ---- ruled-line trimming, deskew and location ----
  std::uint32_t OpenBRSPattern(std::uint32_t scan_index, const char* folder, const char* file, CBmpFile** out);
  std::uint32_t CalcSkew(const CBmpFile* image, std::uint32_t tone, std::uint32_t thick, double* angle,
                         std::uint32_t* shift);
  std::uint32_t CreateDeskewedImage(std::uint32_t index, CBmpFile* image, CBmpFile** out, double angle,
                                    std::uint32_t method);
  std::uint32_t GetRuledLinePosition(std::uint32_t* left, std::uint32_t* top, std::uint32_t* right,
                                     std::uint32_t* bottom, const CBmpFile* image, std::uint32_t tone,
                                     std::uint32_t thick, std::uint32_t x_offset);
  std::uint32_t CreateRuledLineTrimImage(std::uint32_t index, const CBmpFile* image, std::uint32_t tone,
                                         std::uint32_t thick, CBmpFile** out, std::uint32_t x_offset);
  std::uint32_t CreateLocationFromImage(const CBmpFile* image, std::uint32_t length, std::uint32_t res,
                                        const char* file, std::uint32_t weight);
  // Null at out (and 0) when LOCATION_SWITCH is not 1.
  std::uint32_t OpenLocationData(CLocation** out);
  std::uint32_t OpenLocationData(std::unique_ptr<CLocation>* out);
  std::uint32_t CreateFixedLocationImage(std::uint32_t index, std::uint32_t length, const CLocation* location,
                                         const CBmpFile* image, CBmpFile** out);

  // ---- scale image ----
  std::uint32_t CreatePrintScaledImage(std::uint32_t index, const CBmpFile* image, std::uint32_t version,
                                       CBmpFile** out);
  std::uint32_t TrimScaleFromHorizontalGravityCenter(const CBmpFile* image, std::uint32_t resX, std::uint32_t resY,
                                                     std::uint32_t weight, std::uint32_t* head, CBmpFile** out);
  std::uint32_t SearchSlitRange(const CBmpFile* image, std::uint32_t* head, std::uint32_t* tail, std::uint32_t tone,
                                std::uint32_t res, std::uint32_t scale_res);
  static std::uint32_t GetSlitGravityCenter(const CBmpFile* image);
  bool CheckVerticalOutOfBound(const CBmpFile* image, std::uint32_t x);
  bool CheckEdgeDistance(const CBmpFile* image, std::uint32_t res, std::uint32_t x, bool from_top);
  std::uint32_t CheckScaleImageSideEdge(const CBmpFile* image, std::uint32_t tone, std::uint32_t divisor,
                                        std::uint32_t length);

  // ---- print skew ----
  std::uint32_t CheckPrintSkewError(std::uint32_t index, const CBmpFile* image, const CLocation* location);

  // ---- pattern cut-out, densities, dust, correction values, lines ----
  std::uint32_t CutInkPattern(std::uint32_t ink, const CBmpFile* image, std::uint32_t resX, std::uint32_t resY,
                              CBmpFile** out);
  std::uint32_t CollectPatternConcent(const CBmpFile* image, std::uint32_t ink, CConcentration* profiles);
  std::uint32_t GetHorzLineAndPaperConcent(const CBmpFile* image, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                           std::uint32_t h, std::uint32_t* line, std::uint32_t* paper);
  std::uint32_t GetVertLineAndPaperConcent(const CBmpFile* image, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                           std::uint32_t h, std::uint32_t* line, std::uint32_t* paper);
  // The longest run below tone; 9 (horizontal) or 10 (vertical) when the
  // window holds no value below it.
  std::uint32_t GetLineWidth(const CBmpFile* image, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                             std::uint32_t h, std::uint32_t tone, int horizontal, std::uint32_t* width);
  // Mean over rows y1..y2-1 of the row's spread over columns x1..x2-1; 0
  // for an empty row range.
  static std::uint32_t MeanRowSpread(const CBmpFile* image, std::uint32_t x1, std::uint32_t x2, std::uint32_t y1,
                                     std::uint32_t y2);
  std::uint32_t GetRasterCtlDustDensity(const CBmpFile* image, std::uint32_t ink, const std::uint32_t values[10],
                                        std::uint32_t group);
  std::uint32_t GetPatternDustLimit(const CBmpFile* image, std::uint32_t ink, const std::uint32_t margins[3]);
  std::uint32_t GetPatternDustDensity(const CBmpFile* image, std::uint32_t ink, const std::uint32_t values[10]);

  std::uint32_t CheckEdgeConcent(std::uint32_t ink, const CConcentration* profiles);
  std::uint32_t CalcCorrectDataMeasured(const CConcentration* profiles, std::uint32_t entry, int upper, int normal,
                                        int lower);
  std::uint32_t CalcCorrectDataCopied(const CConcentration* profiles, std::uint32_t entry, int upper, int normal,
                                      int lower);
  std::uint32_t CalcCorrectDataInterpolated(const CConcentration* profiles, std::uint32_t entry, int upper,
                                            int normal, int lower);
  std::uint32_t MapSamplingPatterns(std::int32_t own[], std::int32_t toneA[], std::int32_t toneB[]);
  std::uint32_t AverageSamplingDensity(const CConcentration* profiles, double averages[], const std::int32_t own[]);
  static std::uint32_t GetPatternTone(const ParamFile* records, std::uint32_t ink, std::int32_t pattern,
                                      std::uint32_t* tone);
  static std::uint32_t GetPatternDensity(const CConcentration* profiles, std::int32_t pattern, std::uint32_t raster,
                                         double* density);
  std::uint32_t CalcCorrectValue(const CConcentration* profiles, std::uint32_t raster, double target,
                                 std::int32_t own, std::int32_t a, std::int32_t b, double* value);
  int FindSamplingColumn(std::uint32_t tone);

  std::uint32_t GetPatternLineAndPaperConcent(const CBmpFile* image, std::uint32_t resX, std::uint32_t resY,
                                              std::uint32_t* line, std::uint32_t* paper, int frame_search);
  std::uint32_t GetPatternMaxLineWidth(const CBmpFile* image, std::uint32_t resX, std::uint32_t resY,
                                       std::uint32_t tone, std::uint32_t* width, int frame_search);
  // The line limits of one pass from the largest line level, the smallest
  // paper level, and the largest width.
  static std::uint32_t ToneLimit(std::uint32_t line, std::uint32_t paper) { return (line + paper) / 2; }
  static std::uint32_t WidthLimit(std::uint32_t width, std::uint32_t margin) { return width + margin; }

  // ---- scale trimming and location data from a scale ----
  std::uint32_t CreateScaleTrimImage(std::uint32_t scan_index, const CBmpFile* image, CBmpFile** out,
                                     std::uint32_t x_offset);
  std::uint32_t TrimScaleFromVerticalStandardLine(std::uint32_t scan_index, const CBmpFile* image,
                                                  std::uint32_t weight, std::uint32_t* head, CBmpFile** out,
                                                  std::uint32_t x_offset);
  // kind 0: a scale sheet for the correction; 1: for the effect check (at
  // the check resolution, into the check's location file).
  std::uint32_t GetLocation(const char* folder, const char* file, std::uint32_t kind);

  // ---- the correction of one sheet ----
  std::uint32_t Correct(const char* folder, const char* file, std::uint32_t scan_index);
  std::uint32_t CorrectTestPattern0(const char* folder, const char* file, std::uint32_t scan_index);
  std::uint32_t CorrectTestPattern1(const char* folder, const char* file, std::uint32_t scan_index);
  std::uint32_t WriteCorrectData(std::uint32_t ink, const CConcentration* profiles);
  std::uint32_t WriteCorrectDataEntry(const CConcentration* profiles, std::uint32_t entry);

 private:
  using StepWork = std::function<std::uint32_t()>;
  std::uint32_t DriverChecks(const char* function, const char* folder, const char* file, std::uint32_t scan_index);
  // One step of a driver: stop test, start entry, work, timing line, weight.
  std::uint32_t RunStep(const char* function, const char* start_text, const char* label, std::uint32_t weight,
                        CPerformance& timer, const StepWork& work);
  void SetDoneCount(std::uint32_t done);
  std::uint32_t DeskewStep(const char* function, std::uint32_t index, std::unique_ptr<CBmpFile>& image,
                           std::uint32_t* shift);
  std::uint32_t CreateLocationFile(const char* function, std::uint32_t version, std::uint32_t scan_index,
                                   const CBmpFile* image, std::uint32_t shift);
  std::uint32_t ReviseSlantStep(const char* function, std::uint32_t ink, CConcentration* profiles);
  std::uint32_t PatternTopPx(std::uint32_t scan_index, std::uint32_t ink) const;
  std::uint32_t PatternSteps(const char* function, std::uint32_t version, std::uint32_t scan_index,
                             std::uint32_t ink, const CBmpFile* source, const CLocation* location,
                             CPerformance& timer, CConcentration* profiles);
  std::uint32_t PatternLoop(const char* function, std::uint32_t version, std::uint32_t scan_index,
                            const CBmpFile* source, const CLocation* location, CPerformance& timer);

 public:
  // ---- the dust limit and the line limit of one sheet ----
  std::uint32_t CalcDustLimit(const char* folder, const char* file, std::uint32_t scan_index);
  std::uint32_t CalcDustLimitTestPattern0(const char* folder, const char* file, std::uint32_t scan_index);
  std::uint32_t CalcDustLimitTestPattern1(const char* folder, const char* file, std::uint32_t scan_index);
  // Two passes; LINE_TONE holds its loaded value again afterwards.
  std::uint32_t CalcLineLimit(const char* folder, const char* file, std::uint32_t scan_index);
  std::uint32_t CalcLineLimitTestPattern0(const char* folder, const char* file, std::uint32_t scan_index,
                                          std::uint32_t pass);
  std::uint32_t CalcLineLimitTestPattern1(const char* folder, const char* file, std::uint32_t scan_index,
                                          std::uint32_t pass);

 private:
  using InkWork = std::function<std::uint32_t(std::uint32_t ink)>;
  // The per-pattern loop: one pattern per iteration, a pattern without
  // points skipped with 8 weights; write_done puts the advanced index into
  // the done count.
  std::uint32_t InkLoop(const char* function, std::uint32_t scan_index, std::uint32_t weight, bool write_done,
                        CPerformance& timer, const InkWork& work);
  // The located image (unchanged without location data).
  std::uint32_t LocateImage(const char* function, std::uint32_t index, std::uint32_t length,
                            const CLocation* location, std::unique_ptr<CBmpFile>& image);
  std::uint32_t DustCollect(const char* function, const CBmpFile* image, std::uint32_t ink);
  void StoreLineLimit(int word, std::uint32_t value);

 public:

 private:
  // One entry in the operation log; returns the log's result (code when
  // there is no log).
  std::uint32_t Log(const char* function, std::uint32_t code, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  // The mapped outcome of a line scan with its two entries; code3 is the
  // code for "no dark row".
  std::uint32_t LineError(const char* function, const char* context, int outcome, std::uint32_t code3);
  // Adds weight to the progress item; false when a stop was requested.
  bool ProgressStep(std::uint32_t weight);
  // The upper or lower line pair of a frame at y0 (slope test included).
  std::uint32_t FindLinePair(const char* function, const CBmpFile* image, std::uint32_t xL, std::uint32_t xR,
                             std::uint32_t y0, std::uint32_t w, std::uint32_t h, std::uint32_t tone,
                             std::uint32_t thick, bool upper, std::uint32_t part, std::uint32_t* first,
                             std::uint32_t* second);
  std::uint32_t RuledLines(const char* function, const CBmpFile* image, std::uint32_t tone, std::uint32_t thick,
                           std::uint32_t x_offset, bool limit_bottom, std::uint32_t* left, std::uint32_t* top,
                           std::uint32_t* right, std::uint32_t* bottom);

  CInfo* m_pInfo;
  char temp_folder_[kFolderSize] = {};
};

}  // namespace scancorrect
