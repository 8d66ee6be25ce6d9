/*
 * Drives the chart reader through three dialogs, each of which starts a worker so that the
 * blocking device calls do not hold up its window. The first two workers end with 0 on success or
 * an NCQ code, and in demo mode a key state stands in for the device. The measuring worker reads
 * pairs of rows, stores them in the shared context and passes them to ShowResults. State() carries
 * the user's cancel to the workers, which look at it between device calls, so a call in progress
 * is finished first. After a failed or cancelled chart wait or reading, MoveHome is called on the
 * reader.
 */
#include "calibration/meterbridge/dialogs/isis_dlgs.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "calibration/meterbridge/color_converter.h"
#include "platform/ui/window/window.h"

namespace zel::meter {
namespace {

constexpr int kPoll = 10;       // ms
constexpr int kDemoPair = 500;  // ms a row pair takes in demo mode

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

CConnectCBi1iSisDlg::CConnectCBi1iSisDlg(NVCBi1iSis* device, std::u16string library, bool demo, ui::CWnd* parent)
    : CMessageDlg(kMsgWait, parent), device_(device), library_(std::move(library)), demo_(demo) {}

ui::BOOL CConnectCBi1iSisDlg::OnInitDialog() {
  CMessageDlg::OnInitDialog();
  if (!StartWorker([this] { return Work(); })) EndDialog(NCQ_CANCELLED);
  return ui::TRUE;
}

int CConnectCBi1iSisDlg::Work() {
  if (demo_) {
    for (;;) {
      if (State() == kStateDemoKey) return 0;
      if (State() == kStateCancelled) return NCQ_CANCELLED;
      Sleep(kPoll);
    }
  }
  if (device_ == nullptr) return NCQ_INTERNAL;
  // code_ keeps the device's own code for DeviceCode(), while the dialog ends with the coarser NCQ
  // result.
  code_ = device_->Open(library_.c_str());
  if (code_ == kIsisOk) code_ = device_->SetFlow(true);
  const int result = code_ != kIsisOk ? NCQ_COMMUNICATION : 0;
  // Open cannot be interrupted here, so a cancel made meanwhile is found only now, and it outranks
  // both success and failure.
  return State() == kStateCancelled ? NCQ_CANCELLED : result;
}

// The device may be null, in demo mode for instance, and then the base gets no abort state.
CInsertChartCBi1iSisDlg::CInsertChartCBi1iSisDlg(NVCBi1iSis* device, bool demo, ui::CWnd* parent)
    : CInsertChartDlg(device != nullptr ? device->abort_state : nullptr, parent), device_(device), demo_(demo) {}

ui::BOOL CInsertChartCBi1iSisDlg::OnInitDialog() {
  CInsertChartDlg::OnInitDialog();
  CentreOnParent();
  if (!StartWorker([this] { return Work(); })) EndDialog(NCQ_CANCELLED);
  return ui::TRUE;
}

int CInsertChartCBi1iSisDlg::Work() {
  // Without this return both the poll and the MoveHome at the end would use a null device.
  if (!demo_ && device_ == nullptr) return NCQ_INTERNAL;
  int result = 0;
  for (;;) {
    if (State() == kStateCancelled) {
      result = NCQ_CANCELLED;
      break;
    }
    if (!demo_) {
      const int code = device_->IsChartInserted();
      if (code == kIsisOk) break;
      // kIsisCallFailed is taken as no chart yet and polling goes on; any other code but kIsisOk
      // ends the wait as a communication error.
      if (code != kIsisCallFailed) {
        result = NCQ_COMMUNICATION;
        break;
      }
    } else if (State() == kStateDemoKey) {
      break;
    }
    Sleep(kPoll);
  }
  // A chart not read leaves the reader.
  if (!demo_ && result != 0) device_->MoveHome();
  return result;
}

CNDPI_CBi1iSisDlg::CNDPI_CBi1iSisDlg(const MeasureDialogParams& params, NVCBi1iSis* device, ui::CWnd* parent)
    : CNDPI_CBMPDlg(params, parent), device_(device) {}

// The reader takes the chart by itself, so the controls for choosing a mode and moving the
// selection are hidden.
void CNDPI_CBi1iSisDlg::OnGridReady() {
  for (int id : {kIdRadioLine, kIdRadioSpot, kIdRadioLineTitle, kIdRadioSpotTitle, kIdMethodGroup, kIdUp, kIdLeft,
                 kIdDown, kIdRight})
    if (ui::CWnd* w = GetDlgItem(id)) w->ShowWindow(ui::SW_HIDE);
  if (ui::CWnd* p = GetDlgItem(kIdPicture)) p->ShowWindow(ui::SW_SHOW);
  AppendNumberToCaption();
}

int CNDPI_CBi1iSisDlg::WorkerBody() {
  int result;
  try {
    result = Read();
  } catch (...) {
    // An exception becomes a result code here, so the reader is still sent home and the dialog
    // gets an ordinary ending.
    result = NCQ_INTERNAL;
  }
  if (result != 0 && request_->LiveMeasurement != 0 && device_ != nullptr) device_->MoveHome();
  return result;
}

// Reads the page in passes of two rows and shows each pass before the next is triggered. It
// returns 0 only when every patch has been delivered.
int CNDPI_CBi1iSisDlg::Read() {
  const IsisChartGeometry* g = context_ != nullptr ? context_->geometry : nullptr;
  if (g == nullptr || g->rows <= 0 || g->columns <= 0) return NCQ_INTERNAL;
  const bool live = request_->LiveMeasurement != 0;
  const bool spectral = request_->ColorimetryMethod == 0;
  const int total = g->rows * g->columns;
  // One buffer of 36 floats for each patch; ReadRows gets the pointers from the first patch of its
  // pass onwards, so arrays and the context tables share the same index.
  std::vector<std::vector<float>> samples(static_cast<std::size_t>(total), std::vector<float>(36, 0.0f));
  std::vector<float*> arrays;
  for (auto& s : samples) arrays.push_back(s.data());
  if (live && (device_ == nullptr || device_->PreScan() != kIsisOk)) return NCQ_COMMUNICATION;
  int read = 0;
  for (int r = 0; r < g->rows; r += 2) {
    // Commands are looked at once a pass, so a cancel or a chart found to be wrong stops the
    // reading before the next pair is triggered.
    if (State() == kCommandCancel) return NCQ_CANCELLED;
    if (State() == kCommandWrongChart) return NCQ_OTHER_CHART;
    const int first = r * g->columns;
    int count = 0;
    if (live) {
      if (device_->TriggerMeasurement() != kIsisOk) return NCQ_COMMUNICATION;
      // The limit shrinks for a last single row: with 5 rows of 10 columns the passes start at 0,
      // 20 and 40, and the third may deliver min(20, 50 - 40) = 10 patches.
      if (device_->ReadRows(r, arrays.data() + first, spectral, std::min(2 * g->columns, total - first), &count) !=
          kIsisOk)
        return NCQ_COMMUNICATION;
      for (int i = 0; i < count; ++i) {
        const auto idx = static_cast<std::size_t>(first + i);
        if (idx >= context_->stored.size() || idx >= context_->colours.size()) return NCQ_INTERNAL;
        const float* s = arrays[idx];
        auto& stored = context_->stored[idx];
        std::copy(s, s + std::min<std::size_t>(spectral ? 36 : 3, stored.size()), stored.begin());
        float lab[3] = {s[0], s[1], s[2]};
        // A spectrum that cannot be converted ends the whole reading.
        if (spectral && SpectralToLabD50(s, 36, lab) != 0) return NCQ_INTERNAL;
        for (int k = 0; k < 3; ++k) context_->colours[idx][k] = lab[k];
      }
    } else {
      count = (r + 1 < g->rows ? 2 : 1) * g->columns;
      Sleep(kDemoPair);
    }
    read += count;
    std::int16_t status = kCellGood;
    // Only patches the page has are shown: with 45 patches, a pass starting at 40 that delivers 10
    // shows 5. The check for n > 0 matters because ShowResults takes a negative count as all the
    // rest.
    const int n = std::min(count, patches_ - first);
    if (n > 0) {
      const int rc = ShowResults(first, n, &status, true);
      if (rc != 0) return rc;
    }
    // The base class answers -21 by staying open with the focus on Cancel, so the user can see the
    // failed patches.
    if (status == kCellError) return -21;
  }
  // A parameter file of fewer rows than the page leaves patches unread: the
  // page is not kept with them empty.
  return read < std::max(total, patches_) ? NCQ_BAD_LAYOUT : 0;
}

}  // namespace zel::meter
