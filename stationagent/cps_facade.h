/*
 * Declares the one object through which SDK requests reach a printer. A request names its
 * connection and printer, and its result comes back through an out parameter or a CZELVariant
 * beside an int code. Notices travel the other way: the CallBackClientIF methods take a printer
 * number and a borrowed variant. Setup is split into pairs of Initialize and Terminate steps, so
 * each part can be brought up and taken down by itself. The monitor, notifier and sender each
 * consist of a worker object and a thread, which StartWorker and StopWorker handle together.
 */
#pragma once
// The print service facade: starts the client module, owns the printer rack
// and the worker threads, takes the client module's notices and offers one
// operation per SDK request.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "station/client_types.h"
#include "stationagent/cps_settings.h"
#include "stationagent/sdk_records.h"

// Names are enough here because the header uses these types only through pointers and references.
// The unique_ptr members need the complete types wherever they are destroyed, so the destructor
// has to be defined where the full class definitions are included.
class CZELVariant;
class CZELCPSPrinterRack;
class CZELCPSPrinter;
class CZELCPSASyncMonitor;
class CZELCPSASyncNotifier;
class CZELCPSASyncSender;
class CZELCPSASyncWorker;

std::filesystem::path LogSwitchFile();

class CZELCPSFacade {
 public:
  static CZELCPSFacade* GetInstance();
  // The instance when there is one (never makes it).
  static CZELCPSFacade* PeekInstance();
  static void DeleteInstance();

  CZELCPSFacade();
  ~CZELCPSFacade();
  CZELCPSFacade(const CZELCPSFacade&) = delete;
  CZELCPSFacade& operator=(const CZELCPSFacade&) = delete;

  int Initialize();
  int Terminate();
  int Connect(std::int32_t connection);
  int Disconnect(std::int32_t connection);
  int BeforeDisconnect(std::int32_t connection);
  int GetLockedTaskID(std::int32_t connection, std::uint32_t printer, std::int32_t* task_id);
  int LockPrinterQue(std::int32_t connection, std::uint32_t printer, std::int32_t* task_id);
  int UnLockPrinterQue(std::int32_t connection, std::uint32_t printer, std::int32_t task_id);
  int GetPrinterList(CZELVariant* variant);
  int OpenPrinterW(std::int32_t connection, std::uint32_t printer, std::uint8_t flag);
  int ClosePrinter(std::int32_t connection, std::uint32_t printer);
  int GetPrintCountInformation(std::int32_t connection, std::uint32_t printer, std::int32_t* unsent,
                               std::int32_t* server_queue, std::int32_t* in_printer, std::int32_t* total);
  int SetPrinterEventReaction(std::int32_t connection, std::uint32_t printer, const SZELEventInfo& event,
                              const SZELEventReplyInfo& reply);
  int PrinterIsSelfOperation(std::int32_t connection, std::uint8_t all, std::uint32_t printer, std::uint8_t* out);
  int GetPrinterInformation(std::int32_t connection, std::uint32_t printer, CZELVariant* variant);
  int GetPrinterStatus(std::int32_t connection, std::uint32_t printer, CZELVariant* variant);
  int GetPageInformation(std::int32_t connection, std::uint32_t printer, std::int32_t page_id, CZELVariant* variant);
  // The pixel and millimetre sizes share one type, so arguments given in the wrong order still
  // compile.
  int PrintPage(std::int32_t connection, std::uint32_t printer, std::int32_t task_id, std::int32_t paper_source,
                std::int32_t magazine_id, std::int32_t quality, std::int32_t paper_kind, std::int32_t paper_type,
                const SZELSize& size_px, const SZELSize& size_mm, const SZELPagePrintInfo& page,
                std::int32_t image_kind, const char16_t* image_name, std::int32_t image_offset, std::int32_t* page_id);
  // Here the task comes before the printer, while PrintPage, UnLockPrinterQue and MoveUpSorterTray
  // take the printer first. The integer types convert silently, so a swapped call is not rejected
  // by the compiler.
  int PrintCancel(std::int32_t connection, std::int32_t task_id, std::uint32_t printer, std::int32_t page_id);
  int MoveUpSorterTray(std::int32_t connection, std::uint32_t printer, std::int32_t task_id);
  int PrintStop(std::int32_t connection, std::uint32_t printer, std::int32_t value1, std::int32_t value2);
  int PrintResume(std::int32_t connection, std::uint32_t printer, std::int32_t value1, std::int32_t value2);
  // This PC's address towards the printer; 0 when it cannot be had.
  static std::uint32_t GetIPAddressOfSelf(std::uint32_t printer);
  int SetupPrinterList();
  int InitializePrinterRack();
  int TerminatePrinterRack();
  int InitializeClientIF();
  int TerminateClientIF();
  int RegistCallbackClientIF();
  int UnregistCallbackClientIF();
  int SetupErrorCtrlTbl();
  int TerminateErrorCtrlTbl();
  int InitializeRequestSendThread();
  int TerminateRequestSendThread();
  int InitializeNotifierThread();
  int TerminateNotifierThread();
  int InitializeSenderThread();
  int TerminateSenderThread();
  bool IsRegisteredPrinter(std::uint32_t printer);
  bool IsLogMode();

  // The client module's notices.
  int CallBackClientIFPrinterEvent(std::uint32_t printer, std::uint8_t on, const CZELVariant* event);
  int CallBackClientIFReplyNotify(std::uint32_t printer, const CZELVariant* notice);
  int CallBackClientIFStateChange(std::uint32_t printer, const CZELVariant* states);

  // What tests look at.
  CZELCPSPrinterRack* Rack() { return rack_.get(); }
  // These accessors lend a plain pointer and take no lock. The facade stays the owner, and the
  // result is null while the object does not exist.
  CZELCPSASyncMonitor* Monitor() { return monitor_.get(); }
  CZELCPSASyncNotifier* Notifier() { return notifier_.get(); }
  CZELCPSASyncSender* Sender() { return sender_.get(); }

 private:
  CZELCPSPrinter* FindPrinter(std::uint32_t printer, int* code);
  // The worker and its thread are passed by reference, so one template serves all three pairs.
  template <class W>
  int StartWorker(std::unique_ptr<W>& worker, std::thread& thread, const char* name, const char* ok);
  template <class W>
  void StopWorker(std::unique_ptr<W>& worker, std::thread& thread, const char* ok);

  std::mutex event_lock_;
  std::mutex reply_lock_;
  std::mutex state_lock_;
  std::unique_ptr<CZELCPSPrinterRack> rack_;
  std::int32_t task_counter_ = 0;
  std::int32_t page_counter_ = 0;
  std::unique_ptr<CZELCPSASyncMonitor> monitor_;
  std::unique_ptr<CZELCPSASyncNotifier> notifier_;
  std::unique_ptr<CZELCPSASyncSender> sender_;
  // Members are destroyed in reverse order, so the threads go before the workers they run.
  // Destroying a std::thread that is still joinable ends the process, so each must be joined or
  // detached before the facade goes.
  std::thread monitor_thread_;
  std::thread notifier_thread_;
  std::thread sender_thread_;
  // The workers' wait between rounds once a page is taken: the settings'
  // WorkerBusyWait when given, else 0 and each worker's own.
  std::atomic<std::int32_t> busy_wait_ms_{0};
  bool client_if_ = false;
  bool callbacks_ = false;
  bool error_table_ = false;
  std::mutex log_lock_;
  bool log_mode_ = false;
  ZELClientEventFunction event_fn_;
  ZELClientNotifyFunction reply_fn_;
  ZELClientNotifyFunction state_fn_;
};
