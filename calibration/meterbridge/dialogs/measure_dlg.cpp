/*
 * Lays out and runs the measuring window that the instrument dialogs derive from. OnInitDialog
 * finds a cell size that fits the host area, fills the grid with the expected colours, calls
 * OnGridReady and only then starts the derived class's WorkerBody. Workers hand their results to
 * ShowResults, which checks and draws them through OnUi and has the chart identified once its
 * first patches are read. OK and Cancel set a State() command while the worker runs, and
 * OnWorkerFinished then decides whether the window closes.
 */
#include "calibration/meterbridge/dialogs/measure_dlg.h"

#include <algorithm>
#include <cmath>

#include "calibration/meterbridge/patch_checks.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"

namespace zel::meter {
namespace {

constexpr int kGridBudget = 528;  // pixels for the rows
constexpr int kMaxCell = 24;
constexpr int kSidePanel = 308;
// The chart is identified from its first 17 patches, indices 0 to 16.
constexpr int kIdPatches = 17;
constexpr ui::UINT kSrcCopy = 0x00CC0020;

int Nearest(double v) { return static_cast<int>(v + 0.5); }

// The display profile configured beside the library, else none (sRGB).
std::u16string DisplayProfile(const std::u16string& support_root) {
  const auto v = ProfileGet(zel::PathFromU16(support_root + u"/MeterBridge.ini"), u"Display", u"Profile");
  return v ? *v : std::u16string();
}

}  // namespace

// The height is chosen first, then the width is derived from it, and if that is too wide the
// height is derived back from the widest cell. With 10 rows, ratio 2 and margin 2 the height is
// min(52, 24) = 24 and the width 2 + 44 = 46; the width becomes 24 and the height 2 + 11 = 13.
void CellSizes(int rows, double ratio, int margin, int* row_height, int* column_width) {
  *row_height = rows > 0 ? std::min(kGridBudget / rows, kMaxCell) : 0;
  *column_width = ColumnWidthFor(*row_height, ratio, margin);
  if (*column_width > kMaxCell) {
    *column_width = kMaxCell;
    *row_height = RowHeightFor(kMaxCell, ratio, margin);
  }
}

// The ratio applies to the coloured part only; the margin is taken off first and put back
// unscaled.
int ColumnWidthFor(int row_height, double ratio, int margin) { return margin + Nearest((row_height - margin) * ratio); }

// The inverse of ColumnWidthFor. A ratio of zero or less gives 0, which OnInitDialog refuses when
// it has to shrink the cells.
int RowHeightFor(int column_width, double ratio, int margin) {
  return ratio > 0 ? margin + Nearest((column_width - margin) / ratio) : 0;
}

// Works in client coordinates and touches no window, so it can be run again for each trial size.
// Ten rows and eight columns of 24-pixel cells, with numbers on the left and letters above, give a
// client of 24 + 32 + 192 + 308 = 556 by 240 + 74 + 54 = 368, and a grid from (52, 69) to (244,
// 309).
MeasureLayout ComputeLayout(const MeasureDialogParams& p, int rows, int columns, int row_height, int column_width) {
  MeasureLayout l;
  l.rows = rows;
  l.columns = columns;
  l.row_height = row_height;
  l.column_width = column_width;
  l.client_width = (p.row_numbers ? column_width + 32 : 2 * column_width) + column_width * columns + kSidePanel;
  l.client_height = row_height * rows + 74 + (p.column_letters ? row_height + 30 : 2 * row_height);
  // The place without labels; letters above push the grid down and numbers on the left fix its
  // left edge.
  int left = 20 + column_width, top = row_height + 15;
  if (p.column_letters && !p.letters_below) top = row_height + 45;
  if (p.row_numbers && !p.numbers_right) left = 52;
  l.grid = ui::RECT{left, top, left + column_width * columns, top + row_height * rows};
  if (p.column_letters) {
    const int y = p.letters_below ? l.grid.bottom + 6 : row_height + 21;
    l.letters = ui::RECT{l.grid.left, y, l.grid.right, y + 18};
  }
  if (p.row_numbers) {
    const int x = p.numbers_right ? l.grid.right + 6 : 26;
    l.numbers = ui::RECT{x, l.grid.top, x + 20, l.grid.bottom};
  }
  return l;
}

// Three rows give 1, 2, 3, or 3, 2, 1 when descending.
std::vector<std::u16string> RowLabels(int rows, bool descending) {
  std::vector<std::u16string> out;
  for (int i = 0; i < rows; ++i) out.push_back(zel::ToUtf16(std::to_string(descending ? rows - i : i + 1)));
  return out;
}

std::vector<std::u16string> ColumnLabels(int columns, bool descending) {
  std::vector<std::u16string> out;
  for (int i = 0; i < columns; ++i)
    out.push_back(std::u16string(1, static_cast<char16_t>(u'A' + (descending ? columns - 1 - i : i))));
  return out;
}

// A missing context leaves request_ null and the row and column counts at zero; nothing is
// reported here, and OnInitDialog ends the dialog with NCQ_INTERNAL.
CNDPI_CBMPDlg::CNDPI_CBMPDlg(const MeasureDialogParams& params, ui::CWnd* parent)
    : CMeterDialog(kMeasureTemplate, parent), params_(params), context_(params.context),
      request_(params.context != nullptr ? params.context->request : nullptr) {
  if (context_ != nullptr) {
    patches_ = context_->cells;
    rows_ = context_->num_y;
    columns_ = rows_ > 0 ? patches_ / rows_ : 0;
  }
  // The gap between cells shrinks as the page fills: 480 patches get 2 pixels, 800 get 1 and 1000
  // get none.
  margin_ = patches_ < 500 ? 2 : patches_ < 1000 ? 1 : 0;
  if (request_ != nullptr) {
    limits_[0] = request_->ColorDifferenceLimit;
    limits_[1] = request_->HueAngleLimit;
  }
  grid_.SetSourceProfile(context_ != nullptr ? context_->profile_path : std::u16string());
}

CNDPI_CBMPDlg::~CNDPI_CBMPDlg() {
  for (ui::HBITMAP& b : frame_bitmaps_)
    if (b != nullptr) ui::DeleteObject(b);
}

// Puts resource keys into the window texts; the picture, title and number keys come from virtual
// methods, so each instrument's dialog supplies its own.
void CNDPI_CBMPDlg::PreApplyResources() {
  SetWindowText(u"MeasurePanel");
  struct Key {
    int id;
    const char16_t* key;
  };
  const Key keys[] = {{ui::IDCANCEL, u"BtnCancel"},
                      {kIdOk, u"BtnOk"},
                      {kIdRadioLine, u"RadioLine"},
                      {kIdRadioSpot, u"RadioSpot"},
                      {kIdRadioLineTitle, u"RadioLineTitle"},
                      {kIdRadioSpotTitle, u"RadioSpotTitle"},
                      {kIdMethodGroup, u"GroupBoxMethod"},
                      {kIdUp, u"BtnUp"},
                      {kIdLeft, u"BtnLeft"},
                      {kIdDown, u"BtnDown"},
                      {kIdRight, u"BtnRight"},
                      {kIdTitleEnded, u"StrTitle_i1iSis_2"},
                      {kIdUvTitle, u"UVTitle"},
                      {kIdUvOn, u"UVCaptionOn"},
                      {kIdUvOff, u"UVCaptionOff"},
                      {kIdPicture, PictureKey()},
                      {kIdTitle, TitleKey()},
                      {kIdDialogNumber, NumberKey()}};
  for (const Key& k : keys)
    if (ui::CWnd* item = GetDlgItem(k.id)) item->SetWindowText(k.key);
  InstallTextHook(false);
}

// Turns a patch index into a grid cell by the chart's reading direction. With 10 rows, 8 columns,
// column-wise order and both directions reversed, index 0 is row 9, column 7 and index 79 is row
// 0, column 0. The outputs are left untouched on failure.
int CNDPI_CBMPDlg::IndexToCell(int index, int* row, int* column) const {
  if (rows_ <= 0 || columns_ <= 0) return NCQ_INTERNAL;
  int c, r;
  if (params_.along_rows) {
    c = index % columns_;
    r = index / columns_;
  } else {
    c = index / rows_;
    r = index % rows_;
  }
  if (params_.columns_reversed) c = columns_ - 1 - c;
  if (params_.rows_reversed) r = rows_ - 1 - r;
  // Reversing turns an index past the end into a negative coordinate: column 8 of 8 becomes -1.
  if (c < 0 || r < 0) return NCQ_INTERNAL;
  *row = r;
  *column = c;
  return 0;
}

ui::BOOL CNDPI_CBMPDlg::OnInitDialog() {
  CMeterDialog::OnInitDialog();
  // Each failure keeps its code in init_error_ and also ends the dialog with it; the caller has to
  // return at once.
  auto fail = [&](int code) {
    init_error_ = code;
    EndDialog(code);
    return ui::TRUE;
  };
  if (context_ == nullptr || request_ == nullptr || context_->settings == nullptr || rows_ <= 0 || columns_ <= 0)
    return fail(NCQ_INTERNAL);
  error_icon_ = ui::LoadSystemIcon(ui::IDI_ERROR);
  warning_icon_ = ui::LoadSystemIcon(ui::IDI_WARNING);
  if (error_icon_ == nullptr || warning_icon_ == nullptr) return fail(NCQ_NO_MEMORY);
  const bool uv = request_->FilterKind != 1;
  if (ui::CWnd* on = GetDlgItem(kIdUvOn)) on->ShowWindow(uv ? ui::SW_SHOW : ui::SW_HIDE);
  if (ui::CWnd* off = GetDlgItem(kIdUvOff)) off->ShowWindow(uv ? ui::SW_HIDE : ui::SW_SHOW);
  for (int i = 0; i < 5; ++i)
    frame_bitmaps_[i] = ui::LoadBitmapW(ui::GetResourceInstance(), ui::MAKEINTRESOURCEW(kBitmapFrameFirst + i));

  // Cells as the chart's patches are shaped.
  const auto& chart = context_->settings->Chart();
  // The chart's height over its width serves as the cell's width over its height, the sense in
  // which ColumnWidthFor uses it.
  const double ratio = chart.Width > 0 ? chart.Height / chart.Width : 1.0;
  CellSizes(rows_, ratio, margin_, &row_height_, &column_width_);
  LayOut();
  ui::RECT host{request_->HostGeometry[0], request_->HostGeometry[1], request_->HostGeometry[2],
                request_->HostGeometry[3]};
  // An empty host rectangle means no host was given, and the whole screen is the limit.
  if (host.right <= host.left || host.bottom <= host.top)
    host = ui::RECT{0, 0, ui::GetSystemMetrics(ui::SM_CXSCREEN), ui::GetSystemMetrics(ui::SM_CYSCREEN)};
  ui::RECT win{};
  GetWindowRect(&win);
  if (win.bottom - win.top > host.bottom - host.top) {
    // What is not rows (caption, labels, borders) keeps its size and the rows share the rest: a
    // 700-pixel window with 20 rows of 24 in a 600-pixel host leaves 600 - (700 - 480) = 380, so
    // 19 a row.
    const int available = (host.bottom - host.top) - ((win.bottom - win.top) - row_height_ * rows_);
    row_height_ = available / rows_;
    column_width_ = ColumnWidthFor(row_height_, ratio, margin_);
    if (row_height_ <= 0 || column_width_ <= 0) return fail(NCQ_INVALID);
    LayOut();
    // Measured again because LayOut has resized the window, and a derived LayOut may add to it.
    GetWindowRect(&win);
  }
  if (win.right - win.left > host.right - host.left) {
    const int available = (host.right - host.left) - ((win.right - win.left) - column_width_ * columns_);
    column_width_ = available / columns_;
    row_height_ = RowHeightFor(column_width_, ratio, margin_);
    if (row_height_ <= 0 || column_width_ <= 0) return fail(NCQ_INVALID);
    LayOut();
  }
  // The controls are placed once, after the last change of cell size.
  ApplyLayout();

  // The grid: one list column a grid column, one item a row.
  if (grid_.m_hWnd == nullptr) return fail(NCQ_INVALID);
  grid_.SetCellSize(column_width_, row_height_);
  grid_.SendMessage(ui::WM_SETFONT, reinterpret_cast<ui::WPARAM>(GetFont()), 0);
  for (int c = 0; c < columns_; ++c) {
    ui::LVCOLUMNW col;
    col.mask = ui::LVCF_FMT | ui::LVCF_WIDTH;
    col.fmt = ui::LVCFMT_CENTER;
    col.cx = column_width_;
    if (grid_.SendMessage(ui::LVM_INSERTCOLUMNW, static_cast<ui::WPARAM>(c), reinterpret_cast<ui::LPARAM>(&col)) < 0)
      return fail(-3);
  }
  for (int r = 0; r < rows_; ++r) {
    ui::LVITEMW item;
    item.iItem = r;
    if (grid_.SendMessage(ui::LVM_INSERTITEMW, 0, reinterpret_cast<ui::LPARAM>(&item)) < 0) return fail(-3);
  }
  grid_.FontChanged();
  grid_.SetIcons(error_icon_, warning_icon_);
  // Disabled as the template has it (the toolkit enables what its resources
  // leave open), so that clicks on the cells reach the dialog.
  grid_.EnableWindow(ui::FALSE);
  grid_.ShowWindow(ui::SW_SHOW);
  // Goes up two levels from the profile: for /a/b/c.icc the settings file is looked for in /a.
  const std::u16string support = context_->profile_path.substr(0, context_->profile_path.rfind(u'/'));
  const int rc = grid_.Initialize(DisplayProfile(support.substr(0, support.rfind(u'/'))));
  if (rc != 0) return fail(rc);

  SetState(kCommandNone);
  std::int16_t status = 0;
  // A count of -1 stands for all patches, and with measured false their expected colours are drawn
  // as not measured.
  ShowResults(0, -1, &status, false);
  if (ui::CWnd* ok = GetDlgItem(kIdOk)) ok->EnableWindow(ui::FALSE);
  // Must come before the worker starts, since derived classes set the position and controls here
  // that their worker then uses.
  OnGridReady();
  if (!StartWorker([this] { return WorkerBody(); })) return fail(NCQ_CANCELLED);
  return ui::TRUE;
}

void CNDPI_CBMPDlg::DoDataExchange(ui::CDataExchange* dx) {
  // Bound before the toolkit registers the children.
  if (!dx->m_bSaveAndValidate && grid_.m_hWnd == nullptr) grid_.SubclassDlgItem(kIdGrid, this);
  CMeterDialog::DoDataExchange(dx);
}

// Sizes the window so that its client area has the computed size. It is virtual and may run up to
// three times during the start, once for each cell size tried.
void CNDPI_CBMPDlg::LayOut() {
  layout_ = ComputeLayout(params_, rows_, columns_, row_height_, column_width_);
  layout_.margin = margin_;
  ui::RECT r{0, 0, layout_.client_width, layout_.client_height};
  ui::AdjustWindowRectEx(&r, GetStyle(), ui::FALSE, GetExStyle());
  SetWindowPos(nullptr, 0, 0, r.right - r.left, r.bottom - r.top, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
  CentreOnParent();
}

// Moves the controls to match layout_, so LayOut must have run before.
void CNDPI_CBMPDlg::ApplyLayout() {
  const MeasureLayout& l = layout_;
  auto place = [&](int id, int x, int y, int w, int h) {
    if (ui::CWnd* item = GetDlgItem(id)) item->SetWindowPos(nullptr, x, y, w, h, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
  };
  place(kIdGrid, l.grid.left, l.grid.top, l.grid.right - l.grid.left, l.grid.bottom - l.grid.top);
  // A 2-pixel frame round the grid and its corners.
  const ui::RECT f{l.grid.left - 2, l.grid.top - 2, l.grid.right + 2, l.grid.bottom + 2};
  place(kIdFrameFirst, f.left, f.top, f.right - f.left, f.bottom - f.top);
  place(kIdFrameFirst + 1, f.left, f.top, 2, 2);
  place(kIdFrameFirst + 2, f.right - 2, f.top, 2, 2);
  place(kIdFrameFirst + 3, f.left, f.bottom - 2, 2, 2);
  place(kIdFrameFirst + 4, f.right - 2, f.bottom - 2, 2, 2);
  // The side panel right of the grid.
  const int x = l.client_width - kSidePanel + 8, h = l.client_height;
  // The two titles share one place, as do the two UV captions below; which one is seen depends on
  // ShowWindow alone.
  place(kIdTitle, x, 12, 290, 44);
  place(kIdTitleEnded, x, 12, 290, 44);
  place(kIdPicture, x, 62, 110, 82);
  place(kIdUvTitle, x + 120, 66, 170, 18);
  place(kIdUvOn, x + 120, 88, 170, 18);
  place(kIdUvOff, x + 120, 88, 170, 18);
  place(kIdMethodGroup, x, 152, 290, 52);
  place(kIdRadioLine, x + 12, 174, 16, 16);
  place(kIdRadioLineTitle, x + 32, 174, 100, 18);
  place(kIdRadioSpot, x + 150, 174, 16, 16);
  place(kIdRadioSpotTitle, x + 170, 174, 100, 18);
  place(kIdUp, x + 110, 214, 70, 26);
  place(kIdLeft, x + 36, 244, 70, 26);
  place(kIdRight, x + 184, 244, 70, 26);
  place(kIdDown, x + 110, 274, 70, 26);
  place(kIdOk, x + 80, h - 42, 100, 30);
  place(ui::IDCANCEL, x + 190, h - 42, 100, 30);

  // Labels, made at the first layout.
  const auto rows = RowLabels(params_.row_numbers ? rows_ : 0, params_.numbers_descending != 0);
  const auto columns = ColumnLabels(params_.column_letters ? columns_ : 0, params_.letters_descending != 0);
  // The label windows are made once and only moved on later calls.
  if (labels_.empty()) {
    const ui::HFONT font = GetFont();
    for (const auto& text : rows) labels_.push_back(ui::CreateWindowExW(0, u"Static", text.c_str(),
                                                                        ui::WS_CHILD | ui::WS_VISIBLE | ui::SS_CENTER,
                                                                        0, 0, 1, 1, m_hWnd, nullptr, nullptr, nullptr));
    for (const auto& text : columns)
      labels_.push_back(ui::CreateWindowExW(0, u"Static", text.c_str(), ui::WS_CHILD | ui::WS_VISIBLE | ui::SS_CENTER,
                                            0, 0, 1, 1, m_hWnd, nullptr, nullptr, nullptr));
    for (ui::HWND label : labels_)
      if (label != nullptr) ui::SendMessageW(label, ui::WM_SETFONT, reinterpret_cast<ui::WPARAM>(font), 0);
  }
  // k runs on through both loops because labels_ holds the row labels first and the column labels
  // after them.
  std::size_t k = 0;
  for (std::size_t i = 0; i < rows.size() && k < labels_.size(); ++i, ++k)
    ui::SetWindowPos(labels_[k], nullptr, l.numbers.left, l.numbers.top + static_cast<int>(i) * l.row_height, 20,
                     l.row_height, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
  for (std::size_t i = 0; i < columns.size() && k < labels_.size(); ++i, ++k)
    ui::SetWindowPos(labels_[k], nullptr, l.letters.left + static_cast<int>(i) * l.column_width, l.letters.top,
                     l.column_width, 18, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
}

// Adds to the caption as it stands, so it has to be called only once.
void CNDPI_CBMPDlg::AppendNumberToCaption() {
  ui::CWnd* number = GetDlgItem(kIdDialogNumber);
  if (number == nullptr) return;
  SetWindowText(GetWindowText() + u" " + number->GetWindowText());
}

// Checks and draws a run of patches on the dialog's thread. On entry *status says whether the
// reading failed; on return it holds the highest status of any cell handled, and callers compare
// it with kCellError to decide whether to go on. The result is 0, or a code for bad arguments, a
// cancel, a wrong chart or an internal error.
int CNDPI_CBMPDlg::ShowResults(int first, int count, std::int16_t* status, bool measured) {
  return OnUi([&]() -> int {
    if (status == nullptr || first < 0 || first >= patches_ || (count > 0 && first + count > patches_))
      return NCQ_INVALID;
    if (count < 0) count = patches_ - first;
    // After a cancel or a wrong chart nothing more is drawn, and the worker learns of it from the
    // result.
    if (State() == kCommandCancel) return NCQ_CANCELLED;
    if (State() == kCommandWrongChart) return NCQ_OTHER_CHART;
    const bool failed = *status == kCellError;
    const std::int16_t start = measured ? (failed ? kCellError : kCellGood) : kCellNotMeasured;
    const bool take = measured && !failed;
    // A failed reading has no values to compare, and the first display of the page has none
    // either.
    const bool check = request_->CheckMeasuredValues != 0 && take;
    int first_cell = 0;
    if (check && FirstPatchCell(context_->settings, &first_cell) != 0) return NCQ_INTERNAL;
    const int page = context_->page;
    const int copies = std::max<int>(request_->ChartInfo.Copies, 1);
    // Finds whether the page belongs to a repeated copy: with 6 pages and 2 copies there are 3 a
    // copy, so page 3 gives 2 / 3 = 0 and page 4 gives 3 / 3 = 1, a later copy.
    const int per_copy = context_->page_count >= copies ? context_->page_count / copies : context_->page_count;
    const bool later_copy = per_copy > 0 && (page - 1) / per_copy > 0;
    // Pages count from 1 and the table from 0; a page outside the table gives 0.
    const int on_page = page >= 1 && page <= kPageTableSize ? context_->page_table[page - 1] : 0;
    std::int16_t last = start;
    for (int i = first; i < first + count; ++i) {
      int row = 0, column = 0;
      if (const int rc = IndexToCell(i, &row, &column); rc != 0) return rc;
      const auto idx = static_cast<std::size_t>(i);
      if (idx >= context_->colours.size() || idx >= context_->checks.size()) return NCQ_INTERNAL;
      std::int16_t cell_status = start;
      if (check) {
        const double lab[3] = {context_->colours[idx][0], context_->colours[idx][1], context_->colours[idx][2]};
        const CheckOutcome o = EvaluateCheck(context_->checks[idx], lab, i, first_cell, on_page, page, later_copy,
                                             limits_[0], limits_[1], &request_->WorstDifference);
        if (o.code != 0) return o.code;
        // The largest status is passed on through std::max, so kCellError has to stay above the
        // other values for the callers' test to work.
        cell_status = static_cast<std::int16_t>(o.status);
      }
      *status = std::max(*status, cell_status);
      last = cell_status;
      if (failed) {
        grid_.DrawCellAt(row, column, kCellError);
      } else {
        // A measured cell shows the reading, any other its expected colour.
        const double* lab = take ? context_->colours[idx].data() : context_->checks[idx].lab;
        grid_.SetCellColor(row, column, lab[0], lab[1], lab[2], measured, cell_status);
        grid_.DrawCellAt(row, column);
      }
    }
    // Only a run that starts among the identifying patches can set this off, so later readings do
    // not repeat it. With strips of 10, the first leaves patches 10 to 16 unread and returns
    // below; the second, starting at 10, completes them.
    if (check && last != kCellError && first <= kIdPatches - 1 && context_->identify != nullptr &&
        patches_ >= kIdPatches) {
      for (int i = 0; i < kIdPatches; ++i) {
        int row = 0, column = 0;
        IndexToCell(i, &row, &column);
        const DrawCell* cell = grid_.Cell(row, column);
        if (cell == nullptr || cell->status == kCellNotMeasured || cell->status == kCellError) return 0;
      }
      // Done at once, the verdict becomes this call's result and stops the caller; posted, it runs
      // later and reaches the worker through kCommandWrongChart.
      if (context_->identify_synchronous) return OnCheckChart();
      PostMessage(kMsgCheckChart, 0, 0);
    }
    return 0;
  });
}

// Identifies the chart and marks its first patches with the verdict. The wrong-chart state it sets
// is what makes later ShowResults calls refuse to draw.
int CNDPI_CBMPDlg::OnCheckChart() {
  if (context_->identify == nullptr) return 0;
  const int rc = context_->identify(params_.plug, context_);
  std::int16_t mark;
  if (rc != 0) {
    SetState(kCommandWrongChart);
    if (ui::CWnd* ok = GetDlgItem(kIdOk)) ok->EnableWindow(ui::FALSE);
    mark = kCellError;
  } else {
    mark = (request_->DetailFlags & kDetailIdentify) != 0 ? kCellWarning : kCellGood;
  }
  for (int i = 0; i < kIdPatches && i < patches_; ++i) {
    int row = 0, column = 0;
    if (IndexToCell(i, &row, &column) == 0) grid_.DrawCellAt(row, column, mark);
  }
  return rc;
}

void CNDPI_CBMPDlg::OnOK() {
  // Enter does not keep a page whose OK is not offered yet.
  const ui::HWND ok = ui::GetDlgItem(m_hWnd, kIdOk);
  // Enter can arrive here without the button, so its enabled state is checked again.
  if (ok != nullptr && !ui::IsWindowEnabled(ok)) return;
  // The reading finishes first; its end closes the dialog.
  if (WorkerRunning()) {
    SetState(kCommandFinish);
    return;
  }
  EndDialog(ui::IDOK);
}

void CNDPI_CBMPDlg::OnCancel() {
  if (AskMeasurementEnd(m_hWnd, u"") != ui::IDOK) return;
  // Asked only after the question is answered, because the worker may have ended while it was on
  // screen.
  if (WorkerRunning())
    SetState(kCommandCancel);
  else
    EndDialog(NCQ_CANCELLED);
}

// Has four endings. A reading that ran through by itself stays open with the focus on OK, and -21
// stays open with the focus on Cancel. A 0 after a command closes with IDOK, and any other code
// closes the dialog with that code.
ui::LRESULT CNDPI_CBMPDlg::OnWorkerFinished(int r) {
  const std::uint16_t command = State();
  if (ui::CWnd* ok = GetDlgItem(kIdOk)) ok->EnableWindow(r == 0 ? ui::TRUE : ui::FALSE);
  JoinWorker();
  auto ended = [&](int focus) {
    if (ui::CWnd* t = GetDlgItem(kIdTitleEnded)) t->ShowWindow(ui::SW_SHOW);
    if (ui::CWnd* t = GetDlgItem(kIdTitle)) t->ShowWindow(ui::SW_HIDE);
    if (ui::CWnd* f = GetDlgItem(focus)) f->SetFocus();
  };
  if (r == 0 && command == kCommandNone) {
    ended(kIdOk);
  } else if (r == -21) {
    ended(ui::IDCANCEL);
  } else if (r == 0) {
    // Finished on the user's OK: the page is kept.
    EndDialog(ui::IDOK);
  } else {
    EndDialog(r);
  }
  return 0;
}

// Ends the measurement without the question OnCancel asks. abort records the reason, 2 for a
// log-off and 1 otherwise.
ui::LRESULT CNDPI_CBMPDlg::OnQueryEndSession(ui::LPARAM flags) {
  if (context_ != nullptr) context_->abort = (flags & ui::ENDSESSION_LOGOFF) != 0 ? 2 : 1;
  if (WorkerRunning())
    SetState(kCommandCancel);
  else
    uikit::CNvfDialog::OnCancel();
  return 0;
}

void CNDPI_CBMPDlg::DrawFramePiece(const ui::DRAWITEMSTRUCT* d) {
  // Control ids and bitmaps run in step: the first is the frame itself and the next four are its
  // corners.
  const int piece = static_cast<int>(d->CtlID) - kIdFrameFirst;
  if (piece < 0 || piece >= 5 || frame_bitmaps_[piece] == nullptr) return;
  ui::BITMAP bm{};
  ui::GetObjectW(frame_bitmaps_[piece], sizeof bm, &bm);
  ui::HDC mem = ui::CreateCompatibleDC(d->hDC);
  ui::HGDIOBJ old = ui::SelectObject(mem, frame_bitmaps_[piece]);
  ui::StretchBlt(d->hDC, 0, 0, d->rcItem.right - d->rcItem.left, d->rcItem.bottom - d->rcItem.top, mem, 0, 0,
                 bm.bmWidth, bm.bmHeight, kSrcCopy);
  // The old object goes back before the context is deleted, so the bitmap is free for the next
  // drawing and for deletion in the destructor.
  ui::SelectObject(mem, old);
  ui::DeleteDC(mem);
}

ui::LRESULT CNDPI_CBMPDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case ui::WM_COMMAND:
      if (ui::LOWORD(w) == kIdOk && ui::HIWORD(w) == ui::BN_CLICKED) {
        OnOK();
        return 0;
      }
      break;
    case kMsgCheckChart: return OnCheckChart();
    case ui::WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<ui::MEASUREITEMSTRUCT*>(l);
      // The message can come before the cell size is known; a height of 0 is left to the base
      // class.
      if (mi != nullptr && mi->CtlID == kIdGrid && row_height_ > 0) {
        mi->itemHeight = static_cast<ui::UINT>(row_height_);
        return ui::TRUE;
      }
      break;
    }
    case ui::WM_DRAWITEM: {
      const auto* d = reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l);
      if (d == nullptr) break;
      if (d->CtlID == kIdGrid) {
        grid_.DrawItem(d);
        return ui::TRUE;
      }
      if (d->CtlID >= kIdFrameFirst && d->CtlID < kIdFrameFirst + 5) {
        DrawFramePiece(d);
        return ui::TRUE;
      }
      if (d->CtlID == kIdPicture) {
        DrawPicture(d);
        return ui::TRUE;
      }
      break;
    }
    case ui::WM_LBUTTONDOWN: {
      // Clicks on the disabled grid come to the dialog.
      const int x = static_cast<std::int16_t>(ui::LOWORD(static_cast<std::uintptr_t>(l)));
      const int y = static_cast<std::int16_t>(ui::HIWORD(static_cast<std::uintptr_t>(l)));
      const ui::RECT& g = layout_.grid;
      // The exact comparison leaves out clicks made with Shift, Ctrl or another button held. With
      // the grid at (52, 69) and 24-pixel cells, a click at (130, 100) is row 31 / 24 = 1 and
      // column 78 / 24 = 3.
      if (w == ui::MK_LBUTTON && x >= g.left && x < g.right && y >= g.top && y < g.bottom && column_width_ > 0 &&
          row_height_ > 0)
        OnGridClick((y - g.top) / row_height_, (x - g.left) / column_width_);
      break;
    }
    default: break;
  }
  return CMeterDialog::WindowProc(msg, w, l);
}

// Draws with plain rectangles inset from the item, so no image is needed. At the 110 by 82 size
// set by ApplyLayout the body spans 10 to 100 across and 8 to 74 down. Both brushes are made for
// each drawing and deleted at its end.
void CNDPI_CBMPDlg::DrawPicture(const ui::DRAWITEMSTRUCT* d) {
  // The instrument: a body with its aperture.
  const ui::RECT& r = d->rcItem;
  ui::HBRUSH body = ui::CreateSolidBrush(0x00504840);
  ui::HBRUSH light = ui::CreateSolidBrush(0x00D8D0C8);
  const ui::RECT case_rect{r.left + 10, r.top + 8, r.right - 10, r.bottom - 8};
  ui::FillRect(d->hDC, &case_rect, body);
  const ui::RECT window{r.left + 22, r.top + 18, r.right - 22, r.top + 34};
  ui::FillRect(d->hDC, &window, light);
  ui::DeleteObject(body);
  ui::DeleteObject(light);
}

}  // namespace zel::meter
