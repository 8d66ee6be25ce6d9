#pragma once
// The main dialog's four operations: board replacement restore, defective
// board restore, forced initial fill and counter clear. They drive the
// printer through the negotiator and report through the dialog's status
// text, control state and progress bar, which they see as a RestoreView.
#include <cstdint>
#include <string>

#include "mechdriver/machine_ctrl_if.h"
#include "tools/servicetools/negotiator/mc_negotiator.h"

// Control states of the main dialog.
enum : int {
  kStateNoPrinter = 0,
  kStateConnected = 1,
  kStateBusy = 2,
  kStateCompleted = 3,
  kStateFailed = 4,
};

// Control IDs the operations name as focus targets.
inline constexpr int kIdPrinterList = 1001;
inline constexpr int kIdMalfunctioningBoard = 1005;
inline constexpr int kIdClose = 1013;
inline constexpr int kNoFocus = 0;

// Counter IDs of the counter clear, in the order they are read and written.
inline constexpr std::int32_t kCounterInkTube = 10;
inline constexpr std::int32_t kCounterDecompPump = 14;
inline constexpr std::int32_t kCounterChannelPump = 15;
inline constexpr std::int32_t kCounterIds[3] = {kCounterInkTube, kCounterDecompPump, kCounterChannelPump};

// What the operations use of the main dialog.
class RestoreView {
 public:
  virtual ~RestoreView() = default;
  virtual void SetStatusText(const std::u16string& key) = 0;
  virtual void SetControlState(int state, int focus_id) = 0;
  virtual void SetProgressPos(int pos) = 0;
  virtual void SetProgressMarquee(bool on) = 0;
  // The one-shot timer that empties the progress bar after a failure.
  virtual void StartResetTimer() = 0;
  // 1 (OK) or 2 (cancel).
  virtual int Confirm(const std::u16string& key) = 0;
  // The board confirmation: false when cancelled, else whether the board
  // was replaced.
  virtual bool AskBoardReplaced(bool* replaced) = 0;
  // The NVRAM image file selection: false when cancelled.
  virtual bool SelectNvramImage(std::u16string* path) = 0;
  // The done flag (an operation completed all its steps).
  virtual void SetDone() = 0;
};

// The end position of a restore step: (step x 100 + 100) / 7.
int StepEndPosition(int step);

void RunBoardReplacementRestore(CMCNegotiator& negotiator, IMachineCtrlIF* handle, RestoreView& view);
void RunDefectiveBoardRestore(CMCNegotiator& negotiator, IMachineCtrlIF* handle, RestoreView& view);
void RunForcedFill(CMCNegotiator& negotiator, IMachineCtrlIF* handle, RestoreView& view);

// Reads the three counters in order, stopping at the first failure; false
// when one could not be read.
bool ReadCounters(CMCNegotiator& negotiator, IMachineCtrlIF* handle, std::int32_t (&values)[3]);
// Writes 0 to each cleared counter in order, stopping at the first
// failure, and reports the result through the view.
void WriteClearedCounters(CMCNegotiator& negotiator, IMachineCtrlIF* handle, const bool (&cleared)[3],
                          RestoreView& view);
