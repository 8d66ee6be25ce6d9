/*
 * Replaces the instrument, the dialogs and the support folder of the measuring flow, while page
 * preparation, identification and averaging remain the base class's own. Tests put answers and an
 * optional sheet into the shared setup before a command, and read from it afterwards what was
 * shown and identified. The factory has to be registered with the application before the first
 * command, so that the entry creates this meter.
 */
#pragma once
// A stand-in instrument for the base flow: it measures every cell of a page
// from a sheet (what a printed chart shows at each cell), or, without one,
// as the page's expected colours.
#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "calibration/meterbridge/color_converter.h"
#include "calibration/meterbridge/meter_app.h"
#include "calibration/meterbridge/ncq_plug.h"
#include "platform/text.h"

namespace zel::meter::test {

// One measured position: its spectrum and D50 Lab.
struct SheetCell {
  std::vector<float> spectrum;
  double lab[3] = {};
};
// Page number -> cell index -> reading.
using Sheet = std::map<int, std::map<int, SheetCell>>;

struct TestSetup {
  std::filesystem::path support;
  const Sheet* sheet = nullptr;
  std::uint16_t filter_kind = 1;
  int open_result = 0;
  int chart_answer = 2;  // the chart dialog's answer
  std::vector<std::u16string> messages;
  std::vector<int> chart_messages;
  std::vector<int> identify_results;
  std::vector<std::u16string> expected_digits;  // per page measured
};

// An inline function's static is one object for the whole program, so the test and the meter see
// the same setup. It keeps its contents between tests until it is assigned anew.
inline TestSetup& Meter() {
  static TestSetup s;
  return s;
}

class TestMeter : public CNDPICBMP {
 public:
  using CNDPICBMP::CNDPICBMP;

  int OpenInstrument(MeasureContext* c, std::uint8_t* close_flag) override {
    if (Meter().open_result != 0) return Meter().open_result;
    c->request->FilterKind = Meter().filter_kind;
    *close_flag = 1;
    return 0;
  }
  // Goes through the pages of all copies in order. The expected values are stored first and then
  // overwritten cell by cell from the sheet, so a cell the sheet lacks reads as expected, while a
  // page it lacks ends the run with NCQ_INTERNAL.
  int Measure(MeasureContext* c, std::uint8_t*) override {
    for (int page = 1; page <= c->page_count; ++page) {
      c->page = static_cast<std::uint16_t>(page);
      int rc = PreparePageExpectations(c);
      if (rc != 0) return rc;
      rc = IdentificationStep(c);
      if (rc != 0) return rc;
      Meter().expected_digits.emplace_back(c->expected_digits);
      // Without a sheet the readings are the expected colours.
      rc = StorePageValues(c);
      if (rc != 0) return rc;
      if (Meter().sheet != nullptr) {
        const auto p = Meter().sheet->find(page);
        if (p == Meter().sheet->end()) return NCQ_INTERNAL;
        const bool lab = c->request->ColorimetryMethod != 0;
        for (int cell = 0; cell < c->cells; ++cell) {
          const auto it = p->second.find(cell);
          if (it == p->second.end()) continue;
          // What the instrument reads at the cell.
          for (int k = 0; k < 3; ++k) c->colours[cell][k] = it->second.lab[k];
          auto& stored = c->stored[cell];
          if (lab) {
            for (int k = 0; k < 3 && k < static_cast<int>(stored.size()); ++k)
              stored[k] = static_cast<float>(it->second.lab[k]);
          } else if (!it->second.spectrum.empty() && stored.size() == it->second.spectrum.size()) {
            // A spectrum is taken over only if its length matches, so the stored record never
            // changes size.
            stored = it->second.spectrum;
          }
        }
      }
      rc = c->identify(this, c);
      // Recorded before the check, so that a refused page shows up in the results too.
      Meter().identify_results.push_back(rc);
      if (rc != 0) return rc;
      rc = AverageCopies(c);
      if (rc != 0) return rc;
    }
    return 0;
  }
  int CloseInstrument(std::uint8_t* close_flag) override {
    *close_flag = 0;
    return 0;
  }
  std::u16string InstrumentName() const override { return u"Eye-One Pro"; }
  int MapDeviceError(int code) const override { return code == 0 ? 0 : NCQ_COMMUNICATION; }
  std::u16string SupportFolder() override { return zel::ToUtf16(Meter().support.string()); }
  int ShowMessage(void*, const char16_t* text, const char16_t*, bool) override {
    Meter().messages.emplace_back(text);
    return 1;
  }
  int ShowChartMessage(MeasureContext*, int kind) override {
    Meter().chart_messages.push_back(kind);
    return Meter().chart_answer;
  }
};

inline std::unique_ptr<INCQPlug> MakeTestMeter(const char16_t* device) {
  // Any other name gets no meter; case is ignored, so I1 works like i1.
  if (device == nullptr || !zel::EqualsNoCase(std::u16string_view(device), u"i1")) return nullptr;
  return std::make_unique<TestMeter>(device);
}

// Null when there is no plug-in or when the current one is not a TestMeter.
inline TestMeter* CurrentMeter() { return dynamic_cast<TestMeter*>(TheApp()->Current()); }

}  // namespace zel::meter::test
