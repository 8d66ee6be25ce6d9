#pragma once
// The Eye-One Pro measuring dialog: the page read strip by strip or patch
// by patch, the instrument's button (the M key in demo mode) taking each
// reading; the selection shows where to measure next and may be moved back
// to read a strip or patch again.
#include <atomic>
#include <vector>

#include "calibration/meterbridge/dialogs/measure_dlg.h"

namespace zel::meter {

enum : std::uint16_t { kModeLine = 0, kModeSpot = 1 };

class CNDPI_CBi1Dlg : public CNDPI_CBMPDlg {
 public:
  CNDPI_CBi1Dlg(const MeasureDialogParams& params, ui::CWnd* parent);

  ui::BOOL PreTranslateMessage(ui::MSG* msg) override;
  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override;
  void OnOK() override;
  void OnCancel() override;

  std::uint16_t Mode() const { return mode_.load(); }
  int CurrentColumn() const { return column_.load(); }
  int CurrentRow() const { return row_.load(); }
  bool Busy() const { return busy_.load(); }
  // Patch index of a grid cell as the readings are stored.
  int StripIndex(int column, int i) const { return (columns_ - column - 1) * rows_ + i; }
  int SpotIndex(int row, int column) const { return (columns_ - column) * rows_ - row - 1; }

 protected:
  int WorkerBody() override;
  const char16_t* PictureKey() const override { return u"Image_i1"; }
  const char16_t* TitleKey() const override { return u"StrTitle_i1"; }
  const char16_t* NumberKey() const override { return u"StrDlgNo_i1"; }
  void LayOut() override;
  void OnGridReady() override;
  void OnGridClick(int row, int column) override;
  ui::LRESULT OnWorkerFinished(int result) override;

 private:
  static constexpr int kTakeReading = 100;
  int WaitForTrigger(std::uint16_t loop_mode);
  int LineLoop();
  int SpotLoop();
  void StoreSample(int index, const float* sample);
  bool Live() const { return request_->LiveMeasurement != 0; }
  bool Spectral() const { return request_->ColorimetryMethod == 0; }
  bool Measured(int row, int column) const;
  // The lowest patch of the column (highest row) with an error, -1 none.
  int LowestError(int column) const;
  void Select();
  void RedrawColumn(int column);
  void ApplyButtonRules();
  void ApplyOkRule();
  void MoveFocusIfDisabled();
  void Move(int id);
  void SwitchMode(std::uint16_t mode);
  void EnableButton(int id, bool on);

  std::atomic<std::uint16_t> mode_{kModeLine};
  std::atomic<bool> busy_{false};
  std::atomic<int> column_{0};
  std::atomic<int> row_{0};
  std::atomic<bool> demo_trigger_{false};
  bool enabled_[4] = {};  // Up, Down, Left, Right
  bool ok_focused_ = false;
  bool frame_enlarged_ = false;
};

}  // namespace zel::meter
