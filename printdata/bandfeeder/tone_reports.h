#pragma once
// Tone curve and calibration data named in the registry, and the error
// reports of BandFeeder: registry error texts go to the trace and to the
// event log as warnings (BandFeeder runs inside a service and shows no
// message box); halftoning retries are logged as event-log warnings.
#include <cstdint>
#include <string>
#include <vector>

namespace zel::bandfeeder {

inline constexpr const char* kErrorTextKey = "SoftWare\\NORVO\\Printer\\CCM\\ErrorCode";
inline constexpr const char* kEventSource = "PRINT";
inline constexpr unsigned kHalftoneEventId = 0xC000003A;

class ToneCurveReader {
 public:
  // Once per reader; either part may stay empty.
  void Load(const char* key_path);
  const std::vector<std::uint8_t>& ToneCurve() const { return tone_; }
  const std::vector<std::uint8_t>& Calibration() const { return calibration_; }
  bool Loaded() const { return loaded_; }

 private:
  std::vector<std::uint8_t> ReadKind(const std::string& key, int kind);
  bool loaded_ = false;
  std::vector<std::uint8_t> tone_;
  std::vector<std::uint8_t> calibration_;
};

// The whole file, or false.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* out);

// The registry text of the error number as a trace line and an event-log
// warning; nothing when the text is missing.
void ReportError(int number);

// The settings of one halftoning start, as the retry entries name them.
struct HalftoneSetting {
  int color;
  int intent1;
  int intent2;
  int media;
  int resolution_x;
  int resolution_y;
};

// Event 11 (retry succeeded), 12 (retry failed) or 13 (all failed).
// False when the text does not fit 1024 bytes (nothing is logged).
bool LogHalftoneRetry(unsigned event_id, const HalftoneSetting& driver, const HalftoneSetting& retry,
                      const std::string& resource_name);

}  // namespace zel::bandfeeder
