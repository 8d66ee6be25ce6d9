#pragma once
// The i1iSis dialogs: the wait for the connection (its worker opens the
// reader), the wait for the chart (its worker polls the reader) and the
// measuring dialog whose worker reads the chart two rows at a time.
#include <string>

#include "calibration/meterbridge/devices/nvcb_i1isis.h"
#include "calibration/meterbridge/dialogs/measure_dlg.h"

namespace zel::meter {

class CConnectCBi1iSisDlg : public CMessageDlg {
 public:
  CConnectCBi1iSisDlg(NVCBi1iSis* device, std::u16string library, bool demo, ui::CWnd* parent);
  ui::BOOL OnInitDialog() override;
  int DeviceCode() const { return code_; }

 private:
  int Work();
  NVCBi1iSis* device_;
  int code_ = 0;
  std::u16string library_;
  bool demo_;
};

class CInsertChartCBi1iSisDlg : public CInsertChartDlg {
 public:
  CInsertChartCBi1iSisDlg(NVCBi1iSis* device, bool demo, ui::CWnd* parent);
  ui::BOOL OnInitDialog() override;

 private:
  int Work();
  NVCBi1iSis* device_;
  bool demo_;
};

class CNDPI_CBi1iSisDlg : public CNDPI_CBMPDlg {
 public:
  CNDPI_CBi1iSisDlg(const MeasureDialogParams& params, NVCBi1iSis* device, ui::CWnd* parent);

 protected:
  int WorkerBody() override;
  const char16_t* PictureKey() const override { return u"Image_i1iSis"; }
  const char16_t* TitleKey() const override { return u"StrTitle_i1iSis"; }
  const char16_t* NumberKey() const override { return u"StrDlgNo_i1iSis"; }
  void OnGridReady() override;

 private:
  int Read();
  NVCBi1iSis* device_;
};

}  // namespace zel::meter
