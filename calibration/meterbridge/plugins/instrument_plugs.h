#pragma once
// The instrument plug-ins: the Eye-One Pro family ("i1", "i1(UV Cut)",
// "i1Pro2") on the device layer of the NVi1 functions, and the i1iSis chart
// reader on its wrapper. Both fill the device slots of the base flow and
// show the measuring, message and chart dialogs.
#include <memory>
#include <string>
#include <string_view>

#include "calibration/meterbridge/devices/nvcb_i1isis.h"
#include "calibration/meterbridge/ncq_plug.h"

namespace zel::meter {

class CNDPI_CBi1 : public CNDPICBMP {
 public:
  explicit CNDPI_CBi1(const char16_t* device) : CNDPICBMP(device) {}
  ~CNDPI_CBi1() override;

  int OpenInstrument(MeasureContext* context, std::uint8_t* close_flag) override;
  int Measure(MeasureContext* context, std::uint8_t* close_flag) override;
  int CloseInstrument(std::uint8_t* close_flag) override;
  std::u16string InstrumentName() const override { return u"Eye-One Pro"; }
  int MapDeviceError(int code) const override;
  std::u16string SupportFolder() override;
  int ShowChartMessage(MeasureContext* context, int kind) override;

 private:
  int CalibrationPrompt(NCQRequest* request);
};

class CNDPI_CBi1iSis : public CNDPICBMP {
 public:
  explicit CNDPI_CBi1iSis(const char16_t* device) : CNDPICBMP(device) {}
  ~CNDPI_CBi1iSis() override;

  int DO_PREPARE(NCQRequest* request) override;
  bool NeedsExtensionFile() const override { return true; }
  int OpenInstrument(MeasureContext* context, std::uint8_t* close_flag) override;
  int Measure(MeasureContext* context, std::uint8_t* close_flag) override;
  int CloseInstrument(std::uint8_t* close_flag) override;
  std::u16string InstrumentName() const override { return u"Eye-One iSis"; }
  int MapDeviceError(int code) const override;
  std::u16string SupportFolder() override;
  int ShowChartMessage(MeasureContext* context, int kind) override;

  const IsisChartGeometry& Geometry() const { return geometry_; }

 private:
  IsisChartGeometry geometry_{};
  std::unique_ptr<NVCBi1iSis> device_;
};

// The chart parameter file's text: eleven keys in their order, each from
// the line after the previous one's; false when one is missing or its value
// is not a number within bounds.
bool ParseChartParameters(std::u16string_view text, IsisChartGeometry* geometry);
// A file's bytes as text: UTF-16LE after its byte-order mark, else UTF-8.
std::u16string ChartParameterText(std::string_view bytes);

}  // namespace zel::meter
