#pragma once
// The skinned dialogs of the measuring flow: the common base with its state
// word and worker thread, the message dialog of six uses, the ready-chart
// dialog and the chart insertion dialog. Every text is a key of the
// maintenance resource file; a text hook puts the chart's identifiers into
// the chart dialogs' value fields.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "maintenance/uikit/nvf_dialog.h"

namespace zel::meter {

// Dialog messages.
inline constexpr ui::UINT kMsgWorkerFinished = ui::WM_USER + 1;  // wParam: the worker's result
inline constexpr ui::UINT kMsgRunOnUi = ui::WM_USER + 2;         // lParam: std::function<int()>*
inline constexpr ui::UINT kMsgCheckChart = ui::WM_USER + 3;

// Templates and controls of the bundle beside the library.
enum : ui::UINT {
  kInsertChartTemplate = 28000,
  kMessageTemplate = 28001,
  kMeasureTemplate = 29000,
  kReadyChartTemplate = 29001,
  kIdMessageText = 28001,
  kIdPresetTitle = 28002,
  kIdPresetSep = 28003,
  kIdPresetValue = 28004,
  kIdChartTitle = 28005,
  kIdChartSep = 28006,
  kIdChartValue = 28007,
  kIdSerialTitle = 28008,
  kIdSerialSep = 28009,
  kIdSerialValue = 28010,
};

// Dialog states.
enum : std::uint16_t { kStateNone = 0, kStateOk = 1, kStateCancelled = 2, kStateDemoKey = 3 };

// The library's own resources chosen for the dialogs made in this scope.
class MeterResources {
 public:
  MeterResources();
  ~MeterResources();
  MeterResources(const MeterResources&) = delete;
  MeterResources& operator=(const MeterResources&) = delete;
  bool Found() const { return found_; }

 private:
  ui::HINSTANCE previous_ = nullptr;
  bool found_ = false;
};

// The chart dialogs' identifiers of the page (set by the plug-in).
void SetChartTexts(const std::u16string& id_prefix, const std::u16string& preset, const std::u16string& serial);
// Text hooks: the text read (the key path when it is empty); the chart
// hook puts the identifiers into their value fields.
std::u16string PlainTextHook(const std::u16string& path, const std::u16string& text);
std::u16string ChartTextHook(const std::u16string& path, const std::u16string& text);
void InstallTextHook(bool chart);
void RemoveTextHook();

// Demo mode: the M key stands for the instrument's event.
void SetDemoKeys(bool demo);
bool DemoKeys();

// The base of the flow's dialogs: flags 7, the state word and a worker.
class CMeterDialog : public uikit::CNvfDialog {
 public:
  CMeterDialog(ui::UINT template_id, ui::CWnd* parent);
  ~CMeterDialog() override;

  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override;
  ui::BOOL PreTranslateMessage(ui::MSG* msg) override;
  // Binds the template's texts and buttons to the toolkit's controls, which
  // take their captions from the resources.
  void DoDataExchange(ui::CDataExchange* dx) override;
  ui::BOOL OnInitDialog() override;

  std::uint16_t State() const { return state_.load(); }
  void SetState(std::uint16_t s) { state_.store(s); }
  bool WorkerRunning() const { return worker_.joinable() && !worker_done_.load(); }

 protected:
  // Starts body on the worker; its result is posted as worker-finished.
  bool StartWorker(std::function<int()> body);
  // Waits for the worker, handling what it sends meanwhile.
  void JoinWorker();
  // Runs fn on the dialog's thread (sent from the worker).
  int OnUi(const std::function<int()>& fn);
  void CentreOnParent();
  // Handlers of the derived dialogs.
  virtual ui::LRESULT OnWorkerFinished(int result);
  virtual ui::LRESULT OnQueryEndSession(ui::LPARAM flags);
  // The letters M and m in demo mode: by default the state 3.
  virtual bool OnDemoKey();
  virtual bool SwallowsDemoKey() const { return true; }

  std::atomic<std::uint16_t> state_{kStateNone};
  ui::DWORD ui_thread_ = 0;
  std::vector<std::unique_ptr<ui::CWnd>> controls_;

 private:
  std::thread worker_;
  std::atomic<bool> worker_done_{false};
};

// Message dialog kinds.
enum : unsigned {
  kMsgWait = 0,
  kMsgWrongChartAsk = 1,
  kMsgWrongChart = 2,
  kMsgAskEnd = 3,
  kMsgAskEndError = 4,
  kMsgCalibrate = 5,
};

class CMessageDlg : public CMeterDialog {
 public:
  CMessageDlg(unsigned kind, ui::CWnd* parent);
  unsigned Kind() const { return kind_; }
  static const char16_t* WindowKey(unsigned kind);

  void PreApplyResources() override;
  ui::BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  unsigned kind_;
};

class CReadyChartDlg : public CMeterDialog {
 public:
  explicit CReadyChartDlg(ui::CWnd* parent);
  void PreApplyResources() override;
  void OnOK() override;
  void OnCancel() override;
  bool SwallowsDemoKey() const override { return false; }
};

class CInsertChartDlg : public CMeterDialog {
 public:
  CInsertChartDlg(std::uint8_t* abort_state, ui::CWnd* parent);
  void PreApplyResources() override;
  void OnOK() override {}
  void OnCancel() override;

 protected:
  ui::LRESULT OnQueryEndSession(ui::LPARAM flags) override;
  std::uint8_t* abort_state_;
};

// Asks whether to stop measuring: kind 4 with a text, else kind 3; 1 stop,
// 2 go on.
int AskMeasurementEnd(ui::HWND owner, const std::u16string& text);
// The ready-chart dialog; 1 when the user has the chart ready.
int ShowReadyChart(ui::HWND owner);
// A message dialog of the kind, modal; its result.
int ShowMessageDialog(unsigned kind, ui::HWND parent);

}  // namespace zel::meter
