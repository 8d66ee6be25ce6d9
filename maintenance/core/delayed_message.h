#pragma once
// The busy box of a slow client call: a small topmost dialog that a worker
// thread shows only when the wait lasts long enough to notice, and the
// per-printer guards that nested and overlapping waits share it through.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "maintenance/uikit/nvf_dialog.h"

class CDataInterface;

inline constexpr zel::ui::UINT kDelayedMessageTemplate = 151;
inline constexpr int kDelayedMessageTextId = 2044;

// The dialog template of the box and the ID of its one text.
struct SDelayedMessageTemplate {
  zel::ui::UINT id;
  int text_id;
};
inline constexpr SDelayedMessageTemplate kMaintenanceDelayedMessage{kDelayedMessageTemplate, kDelayedMessageTextId};

// Title, one message line; Enter and Escape do nothing.
class CDelayedMessageDlg : public zel::uikit::CNvfDialog {
 public:
  // Title and text are borrowed.
  CDelayedMessageDlg(const char16_t* title, const char16_t* text, int minimum_ticks, zel::ui::CWnd* parent,
                     const SDelayedMessageTemplate& layout = kMaintenanceDelayedMessage);

  zel::ui::BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void PreApplyResources() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  // The text that replaces the message once count ticks have passed.
  void SetProgress(const char16_t* text, int count);
  // Any thread: ends the dialog once it has been shown its minimum time.
  void RequestClose() { close_requested_ = 1; }

 private:
  void OnTick();

  const char16_t* title_;
  const char16_t* text_;
  int minimum_ticks_;
  int text_id_;
  std::atomic<int> close_requested_{0};
  const char16_t* progress_text_ = nullptr;
  int progress_count_ = 0;
  int tick_ = 0;
  int progress_tick_ = 0;
  bool timer_running_ = false;
};

// Shows the dialog from its own thread after delay ticks of 100 ms unless
// it is destroyed first; destruction closes a shown box (after its minimum
// time) and returns once the thread has ended.
class CDelayedMessage {
 public:
  static constexpr int kTickMs = 100;
  static constexpr int kMinimumTicks = 10;

  CDelayedMessage(const char16_t* title, const char16_t* text, int delay_ticks, const char16_t* progress_text,
                  int progress_count);
  // A tool's own box: its template, 0.8 s of delay, no progress text.
  CDelayedMessage(const char16_t* title, const char16_t* text, const SDelayedMessageTemplate& layout);
  ~CDelayedMessage();
  CDelayedMessage(const CDelayedMessage&) = delete;
  CDelayedMessage& operator=(const CDelayedMessage&) = delete;

  // Whether the box is up now.
  bool Shown();

 private:
  void Start();
  void Run();
  // One tick of the layer's clock, cut short by a cancel: true if cancelled.
  bool WaitTick();
  void End();

  std::mutex lock_;
  // Wakes the worker's ticks on a cancel, and the destructor at its end.
  std::condition_variable wake_;
  std::u16string title_;
  std::u16string text_;
  std::u16string progress_text_;
  int delay_ticks_;
  int minimum_ticks_ = kMinimumTicks;
  int progress_count_;
  SDelayedMessageTemplate layout_ = kMaintenanceDelayedMessage;
  CDelayedMessageDlg* dialog_ = nullptr;
  int cancelled_ = 0;
  std::atomic<int> thread_ended_{0};
  std::thread worker_;
};

// What a bound guard needs of its maintenance window.
class CWaitMessageWindow {
 public:
  virtual std::int32_t WaitPrinterID() const = 0;
  // Topmost and shown; its raise timer restores focus and z-order.
  virtual void RaiseTopmost() = 0;

 protected:
  ~CWaitMessageWindow() = default;
};

// CarePanel's guard: the first guard of a printer makes its busy message
// ("Msg0047" under "AppTitle"; with a count, "Msg0072" after count ticks
// of display); the last one released closes it. A null bridge only counts.
class CWaitMessage {
 public:
  CWaitMessage(std::int32_t printer, CDataInterface* bridge, int count);
  CWaitMessage(int count, CDataInterface* bridge, CWaitMessageWindow* window);
  ~CWaitMessage();
  CWaitMessage(const CWaitMessage&) = delete;
  CWaitMessage& operator=(const CWaitMessage&) = delete;

  // Closes the printer's box now; its guards go on counting.
  void CancelMessage();

  // The guards of a printer (0 when none), for the window's checks.
  static int GuardCount(std::int32_t printer);
  static bool MessageShown(std::int32_t printer);

  CWaitMessageWindow* m_pWindow = nullptr;
  int m_bBound = 0;
  std::int32_t m_nPrinterID;

 private:
  void Enter(CDataInterface* bridge, int count);
};

// DevicePicker's guard: the texts themselves, and its release posts a
// message to a window instead of raising a maintenance window.
class CPickerWaitMessage {
 public:
  CPickerWaitMessage(std::int32_t printer, const char16_t* title, const char16_t* text, const char16_t* progress_text,
                     zel::ui::HWND window, zel::ui::UINT message, int count);
  ~CPickerWaitMessage();
  CPickerWaitMessage(const CPickerWaitMessage&) = delete;
  CPickerWaitMessage& operator=(const CPickerWaitMessage&) = delete;

  void CancelMessage();
  static int GuardCount(std::int32_t printer);

 private:
  std::int32_t printer_;
  zel::ui::HWND window_;
  zel::ui::UINT message_;
};
