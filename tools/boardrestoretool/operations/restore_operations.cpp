#include "tools/boardrestoretool/operations/restore_operations.h"

#include <filesystem>
#include <functional>

#include "platform/temp_files.h"
#include "platform/trace.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSteps = 7;

// The restart wait's progress: from the step's start to its end position.
struct RestartProgressContext {
  RestoreView* view;
  int step;
};

void OnRestartProgress(void* context, int n, int steps) {
  auto* c = static_cast<RestartProgressContext*>(context);
  const int start = c->step * 100 / kSteps;
  const int end = StepEndPosition(c->step);
  c->view->SetProgressPos(start + (end - start) * n / (steps > 0 ? steps : 1));
}

// One step: its status text, its work, its failure key.
struct Step {
  const char16_t* status;
  std::function<bool()> work;
  const char16_t* failure;
};

// Runs the steps in order; the failing step's key, or empty when all ran.
std::u16string RunSteps(const std::vector<Step>& steps, RestoreView& view) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    view.SetStatusText(steps[i].status);
    if (!steps[i].work()) return steps[i].failure;
    view.SetProgressPos(StepEndPosition(static_cast<int>(i)));
  }
  return {};
}

}  // namespace

int StepEndPosition(int step) { return (step * 100 + 100) / kSteps; }

void RunBoardReplacementRestore(CMCNegotiator& n, IMachineCtrlIF* h, RestoreView& view) {
  ZEL_TRACE_IN("CBoardUtilityDlg::OnBnClickedBtnChangeBoard");
  if (view.Confirm(u"ConfirmChangeBorad") != 1) return;
  view.SetStatusText(u"StatusNothing");
  view.SetControlState(kStateBusy, kNoFocus);
  view.SetProgressMarquee(true);
  // A default CB or BRS file sent for a missing backup makes the end
  // "dummy data", as in the defective board restore.
  bool defaults_used = false;
  RestartProgressContext restart{&view, 2};
  const std::vector<Step> steps = {
      {u"StatusCheckPrinterData", [&] { return n.CheckBackupData(h); }, u"StatusNotFoundPrinterData"},
      {u"StatusFirmwareUpdate", [&] { return n.WriteFirmware(h, nullptr); }, u"StatusFirmwareUpdateFailed"},
      {u"StatusFirmwareUpdate", [&] { return n.WaitForPrinterRestart(h, &OnRestartProgress, &restart); },
       u"StatusFirmwareUpdateFailed"},
      {u"StatusWritePrinterData",
       [&] {
         const bool ok = n.WriteCalibration(h, 1, 0);
         defaults_used = defaults_used || n.DefaultFilesSent() > 0;
         return ok;
       },
       u"StatusWritePrinterDataFailed"},
      {u"StatusWritePrinterData", [&] { return n.WriteSHM(h, 1, 0); }, u"StatusWritePrinterDataFailed"},
      {u"StatusWritePrinterData",
       [&] {
         const bool ok = n.WriteBRS(h, 1, 0);
         defaults_used = defaults_used || n.DefaultFilesSent() > 0;
         return ok;
       },
       u"StatusWritePrinterDataFailed"},
      {u"StatusWritePrinterData", [&] { return n.WriteNVRAM(h, nullptr); }, u"StatusWritePrinterDataFailed"},
  };
  std::u16string key = RunSteps(steps, view);
  int state = kStateFailed;
  if (key.empty()) {
    view.SetDone();
    state = kStateCompleted;
    key = defaults_used ? u"StatusWriteSuccessDummydata" : u"StatusWriteSuccess";
  } else {
    n.EmptyPrinterQueue(h);
    view.StartResetTimer();
  }
  view.SetProgressMarquee(false);
  view.SetStatusText(key);
  view.SetControlState(state, kIdClose);
}

void RunDefectiveBoardRestore(CMCNegotiator& n, IMachineCtrlIF* h, RestoreView& view) {
  ZEL_TRACE_IN("CBoardUtilityDlg::OnBnClickedBtnMalfunctioningBorad");
  if (view.Confirm(u"ConfirmMalfunctioningBorad") != 1) return;
  fs::path transfer;
  zel::MakeTempFileName(zel::UserTempFolder(), u"nvr", 0, &transfer);
  view.SetStatusText(u"StatusNothing");
  view.SetControlState(kStateBusy, kNoFocus);
  std::u16string key = u"StatusWriteSuccess";
  int state = kStateFailed;
  int focus = kIdClose;
  bool early_end = false;
  bool replaced = false;
  if (!view.AskBoardReplaced(&replaced)) {
    key = u"StatusNothing";
    state = kStateConnected;
    focus = kIdMalfunctioningBoard;
    early_end = true;
  }
  bool initial_written = false;
  bool cancelled = false;
  RestartProgressContext restart{&view, 3};
  if (!early_end) {
    const std::vector<Step> steps = {
        {u"StatusCheckPrinterData",
         [&] {
           std::u16string image;
           if (!view.SelectNvramImage(&image)) {
             cancelled = true;
             return false;
           }
           if (transfer.empty() || !CheckNVRAMFile(false, image) || !ConvertToHexText(image, transfer.u16string()))
             return false;
           if (replaced) n.ExtractInitialData(image);
           view.SetProgressMarquee(true);
           return true;
         },
         u"StatusNotFoundPrinterData"},
        {u"StatusCheckPrinterData", [&] { return n.CheckBackupFileForMalfunctioningBorad(h); },
         u"StatusNotFoundPrinterData"},
        {u"StatusFirmwareUpdate", [&] { return n.WriteFirmware(h, nullptr); }, u"StatusFirmwareUpdateFailed"},
        {u"StatusFirmwareUpdate", [&] { return n.WaitForPrinterRestart(h, &OnRestartProgress, &restart); },
         u"StatusFirmwareUpdateFailed"},
        {u"StatusWritePrinterData",
         [&] {
           if (replaced) initial_written = n.WriteInitialAdjustData(h);
           return true;
         },
         u"StatusWritePrinterDataFailed"},
        {u"StatusWritePrinterData", [&] { return !replaced || initial_written || n.WriteDefaultAdjustData(h); },
         u"StatusWritePrinterDataFailed"},
        {u"StatusWritePrinterData", [&] { return n.WriteNVRAM(h, transfer.u16string().c_str()); },
         u"StatusWritePrinterDataFailed"},
    };
    const std::u16string failure = RunSteps(steps, view);
    if (cancelled) {
      key = u"StatusNothing";
      state = kStateConnected;
      focus = kIdMalfunctioningBoard;
      early_end = true;
    } else if (!failure.empty()) {
      key = failure;
      early_end = true;
    } else {
      view.SetDone();
      if (replaced && !initial_written) key = u"StatusWriteSuccessDummydata";
      state = kStateCompleted;
    }
  }
  if (early_end) {
    n.EmptyPrinterQueue(h);
    view.StartResetTimer();
  }
  view.SetProgressMarquee(false);
  std::error_code ec;
  if (!transfer.empty()) fs::remove(transfer, ec);
  view.SetStatusText(key);
  view.SetControlState(state, focus);
}

void RunForcedFill(CMCNegotiator& n, IMachineCtrlIF* h, RestoreView& view) {
  ZEL_TRACE_IN("CBoardUtilityDlg::OnBnClickedBtnForceFilling");
  if (view.Confirm(u"ConfirmFillupInk") != 1) return;
  view.SetControlState(kStateBusy, kNoFocus);
  view.SetStatusText(u"StatusWritePrinterData");
  view.SetProgressMarquee(true);
  if (n.FillUpInk(h)) {
    view.SetStatusText(u"StatusFillupInkSuccess");
    view.SetControlState(kStateCompleted, kIdClose);
  } else {
    view.StartResetTimer();
    view.SetStatusText(u"StatusWritePrinterDataFailed");
    view.SetControlState(kStateFailed, kIdClose);
  }
  view.SetProgressMarquee(false);
}

bool ReadCounters(CMCNegotiator& n, IMachineCtrlIF* h, std::int32_t (&values)[3]) {
  for (int i = 0; i < 3; ++i) {
    if (!n.GetCounter(&values[i], h, kCounterIds[i])) return false;
  }
  return true;
}

void WriteClearedCounters(CMCNegotiator& n, IMachineCtrlIF* h, const bool (&cleared)[3], RestoreView& view) {
  view.SetStatusText(u"StatusClearCounter");
  view.SetProgressMarquee(true);
  bool ok = true;
  for (int i = 0; i < 3 && ok; ++i) {
    if (cleared[i]) ok = n.SetCounter(h, kCounterIds[i], 0);
  }
  view.SetProgressMarquee(false);
  view.SetStatusText(ok ? u"StatusClearCounterSuccess" : u"StatusClearCounterFailed");
  view.SetControlState(ok ? kStateCompleted : kStateFailed, kNoFocus);
}
