#pragma once
// The i1iSis device wrapper: the reader's library loaded by full path, nine
// functions bound, the colorimetric options and the chart geometry set,
// the chart read two rows at a time. Operations answer device codes.
#include <cstdint>
#include <memory>

#include "platform/module_loader.h"

namespace zel::meter {

// Device codes.
enum : int {
  kIsisOk = 0,
  kIsisCallFailed = 1,
  kIsisNotOpen = 2,
  kIsisNoMemory = 3,
  kIsisNoLibrary = 4,
  kIsisBadArgument = 5,
  kIsisUnexpected = 100,
};

// Geometry of the chart as the reader needs it.
struct IsisChartGeometry {
  std::int32_t total = 0;
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  float chart_size_x = 0;
  float patch_size_x = 0;
  float patch_size_y = 0;
  float bar_size_x = 0;
  float bar_size_y = 0;
  float edge_to_bar = 0;
  float bar_to_first_line = 0;
  float marker_distance = 0;
  float marker_to_patch = 0;
};

class NVCBi1iSis {
 public:
  NVCBi1iSis() = default;
  virtual ~NVCBi1iSis();
  NVCBi1iSis(const NVCBi1iSis&) = delete;
  NVCBi1iSis& operator=(const NVCBi1iSis&) = delete;

  // Loads the library (refused with 4 when one of the nine functions is
  // missing), asks whether the reader is connected (2 when not) and sets
  // the colorimetric options; any failure leaves the wrapper closed.
  int Open(const char16_t* library_path);
  int SetOption(const char* key, const char* value);
  int SetFlow(bool flag);
  int SetChart(const IsisChartGeometry* geometry);
  int IsChartInserted();
  int PreScan();
  int TriggerMeasurement();
  int MoveHome();
  // Reads rows first and first + 1 (only first when it is the last row)
  // into consecutive sample arrays of 3 or 36 floats; capacity is the
  // number of arrays, never exceeded.
  int ReadRows(int first, float** samples, bool spectral, int capacity, int* count);
  void Close();

  bool IsOpen() const { return open_; }
  const IsisChartGeometry* Geometry() const { return geometry_.get(); }

  // The measurement context's abort state (set by the plug-in).
  std::uint8_t* abort_state = nullptr;

 private:
  bool open_ = false;
  std::unique_ptr<IsisChartGeometry> geometry_;
  ModuleHandle module_ = nullptr;
};

}  // namespace zel::meter
