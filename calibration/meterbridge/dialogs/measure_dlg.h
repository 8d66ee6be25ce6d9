#pragma once
// The modal dialog in which one chart page is measured: the page's patches
// in the patch grid, expected colours first and measured ones with their
// verdict as readings arrive from the worker, the chart check once the
// identification patches are read, OK and Cancel. The instrument dialogs
// supply the worker.
#include <cstdint>
#include <memory>
#include <vector>

#include "calibration/meterbridge/dialogs/draw_cell_ctrl.h"
#include "calibration/meterbridge/dialogs/meter_dialogs.h"
#include "calibration/meterbridge/ncq_plug.h"

namespace zel::meter {

enum : ui::UINT {
  kIdGrid = 26001,
  kIdTitle = 26002,
  kIdOk = 26003,
  kIdTitleEnded = 26004,
  kIdUvTitle = 28003,
  kIdUvOn = 28004,
  kIdUvOff = 28005,
  kIdUp = 29002,
  kIdLeft = 29003,
  kIdDown = 29004,
  kIdRight = 29005,
  kIdMethodGroup = 29006,
  kIdPicture = 29007,
  kIdRadioLine = 29008,
  kIdRadioSpot = 29009,
  kIdRadioLineTitle = 29011,
  kIdRadioSpotTitle = 29012,
  kIdDialogNumber = 29022,
  kIdFrameFirst = 26048,  // background, then the four corners
  kBitmapFrameFirst = 28002,
};

// Command states of the measuring dialog.
enum : std::uint16_t { kCommandNone = 0, kCommandFinish = 1, kCommandCancel = 2, kCommandWrongChart = 4 };

struct MeasureDialogParams {
  MeasureContext* context = nullptr;
  CNDPICBMP* plug = nullptr;  // whose identification callback the chart check runs
  std::uint8_t columns_reversed = 0;
  std::uint8_t rows_reversed = 0;
  std::uint8_t along_rows = 0;
  std::uint8_t split_cells = 0;
  std::uint8_t row_numbers = 0;
  std::uint8_t column_letters = 0;
  std::uint8_t numbers_right = 0;
  std::uint8_t letters_below = 0;
  std::uint8_t numbers_descending = 0;
  std::uint8_t letters_descending = 0;
};

// The layout's arithmetic, apart from the windows.
struct MeasureLayout {
  int rows = 0, columns = 0;
  int row_height = 0, column_width = 0, margin = 0;
  int client_width = 0, client_height = 0;
  ui::RECT grid{};
  ui::RECT letters{};  // empty when not shown
  ui::RECT numbers{};
};
// Row height min(528 / rows, 24) and the column width from the chart's
// Height / Width; 0 sizes for a page without rows.
void CellSizes(int rows, double ratio, int margin, int* row_height, int* column_width);
// Column width from a row height, and back, as the shrinking steps do.
int ColumnWidthFor(int row_height, double ratio, int margin);
int RowHeightFor(int column_width, double ratio, int margin);
MeasureLayout ComputeLayout(const MeasureDialogParams& p, int rows, int columns, int row_height, int column_width);
// The label texts: rows from the top, columns from the left.
std::vector<std::u16string> RowLabels(int rows, bool descending);
std::vector<std::u16string> ColumnLabels(int columns, bool descending);

class CNDPI_CBMPDlg : public CMeterDialog {
 public:
  CNDPI_CBMPDlg(const MeasureDialogParams& params, ui::CWnd* parent);
  ~CNDPI_CBMPDlg() override;

  ui::BOOL OnInitDialog() override;
  void DoDataExchange(ui::CDataExchange* dx) override;
  void PreApplyResources() override;
  void OnOK() override;
  void OnCancel() override;
  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override;

  // Shows count patches from first (-1: to the end of the page); status
  // in and out. On the dialog's thread, whichever thread calls.
  int ShowResults(int first, int count, std::int16_t* status, bool measured);
  int IndexToCell(int index, int* row, int* column) const;

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  int PatchCount() const { return patches_; }
  const MeasureLayout& Layout() const { return layout_; }
  CDrawCellCtrl& Grid() { return grid_; }
  std::uint16_t Command() const { return State(); }

 protected:
  virtual int WorkerBody() = 0;
  // Keys of the picture, title and dialog number.
  virtual const char16_t* PictureKey() const = 0;
  virtual const char16_t* TitleKey() const = 0;
  virtual const char16_t* NumberKey() const = 0;
  virtual void LayOut();
  virtual void ApplyLayout();
  ui::LRESULT OnWorkerFinished(int result) override;
  ui::LRESULT OnQueryEndSession(ui::LPARAM flags) override;
  bool SwallowsDemoKey() const override { return false; }
  int OnCheckChart();
  void AppendNumberToCaption();
  void DrawFramePiece(const ui::DRAWITEMSTRUCT* d);
  void DrawPicture(const ui::DRAWITEMSTRUCT* d);
  // The grid is ready and shown; the worker starts next.
  virtual void OnGridReady() {}
  // A left click on a cell of the grid.
  virtual void OnGridClick(int, int) {}

  MeasureDialogParams params_;
  MeasureContext* context_;
  NCQRequest* request_;
  int patches_ = 0, rows_ = 0, columns_ = 0;
  int margin_ = 0;
  int row_height_ = 0, column_width_ = 0;
  float limits_[2] = {};
  MeasureLayout layout_;
  CDrawCellCtrl grid_;
  ui::HICON error_icon_ = nullptr, warning_icon_ = nullptr;
  std::vector<ui::HWND> labels_;
  ui::HBITMAP frame_bitmaps_[5] = {};
  int init_error_ = 0;
};

}  // namespace zel::meter
