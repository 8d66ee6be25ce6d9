/*
 * Loads the plug-in library with its two exports, and builds create and check requests over
 * in-memory texts. Inputs makes the texts from one chart, Fill points a request at them, and
 * Create and Check add what their own call needs. A request refers to these members, so the Inputs
 * must outlive it, and Fill must run again once a text is replaced.
 */
#pragma once
// The plug-in as the host loads it, and a calibration request over the texts
// of one simulated chart.
#include <cstdint>
#include <string>
#include <vector>

#include "calibration/calibbuilder/tests/calib_chart.h"
#include "calibration/datafiles/tests/calib_test_files.h"
#include "calibration/include/ncb_requests.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace calibtest {

constexpr double kTargetGain = 0.10;
constexpr double kMeasuredGain = 0.60;

struct Plugin {
  zel::LoadedModule module{zel::test::LibDir() / "libCalibBuilder.so"};
  NCBCreateCalibFn create = module.Function<NCBCreateCalibFn>("NCBCreateCalib");
  NCBCheckCalibFn check = module.Function<NCBCheckCalibFn>("NCBCheckCalib");
};

// Texts of one chart and the requests that name them from memory.
struct Inputs {
  // Declared first because the texts below are built from it; a later edit of the chart does not
  // reach them.
  std::vector<Patch> chart = calibtest::HostChart();
  std::u16string grad = zel::ToUtf16(calibtest::GradationText(chart));
  std::u16string target = zel::ToUtf16(calibtest::LabText(chart, kTargetGain));
  std::u16string measured = zel::ToUtf16(calibtest::LabText(chart, kMeasuredGain));
  std::vector<std::uint8_t> extra = std::vector<std::uint8_t>(1024, 0x5A);

  void Fill(NCBCalibData& d) const {
    d.ChartType = 0;
    d.ChartVariant = 3;
    d.ChartSubVariant = 1;
    // 33 is the 32 levels of an ink plus the paper patch as its level 0.
    for (int i = 0; i < 6; ++i) d.InkStepCounts[i] = 33;
    d.GradationRef = calibtest::MemoryRef(grad);
    d.TargetLabRef = calibtest::MemoryRef(target);
    d.MeasuredLabRef = calibtest::MemoryRef(measured);
    d.ColorimetryMethod = 1;
  }
  NCBCalibRequest Create() const {
    NCBCalibRequest r{};
    Fill(r.CalibData);
    r.MinStepCount = 8;
    r.HeaderExtraLength = 1024;
    r.HeaderExtraData = extra.data();
    return r;
  }
  NCBCheckRequest Check() const {
    NCBCheckRequest r{};
    Fill(r.CalibData);
    r.DeltaEMethod = 1;
    return r;
  }
};

}  // namespace calibtest
