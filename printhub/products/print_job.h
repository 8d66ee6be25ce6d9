#pragma once
// The print job of one printer unit: its thread takes products (and sorter
// requests) from the unit's queue one at a time, waits until enough page
// images have arrived, runs the pre-print check (raising its events and
// waiting for the replies), renders and sends the pages through the page
// rendering, and handles the printer's end of a product: sorter moves,
// cancels and the product to print again. Every wait ends early on Run and
// for good on Stop.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "printhub/products/job_waiter.h"
#include "printhub/service/print_server_records.h"

class CImageProcessingCtrl;
class CPrinterUnitCtrl;
class CProduct;

inline constexpr int kForceOperation = -8115;

class CPrintJob {
 public:
  CPrintJob();
  virtual ~CPrintJob();
  CPrintJob(const CPrintJob&) = delete;
  CPrintJob& operator=(const CPrintJob&) = delete;

  // The thread procedure: -1004 for a null unit, -1003 without a rendering
  // control, the code of a fatal failure, or 0 after Stop.
  virtual int DoPrinting(CPrinterUnitCtrl* unit);
  // Wakes the thread. 0, or -1999.
  virtual int Run();
  virtual void SetWakeFlag();
  // Ends DoPrinting and every wait (the unit's shut-down).
  void Stop();
  // True once DoPrinting has returned (the unit then starts a new thread).
  bool HasEnded() const { return m_bEnded; }
  virtual void SetAbortFlag(bool abort);
  virtual void InitPageNoForCVP();
  virtual bool IsDuringPrintProcessing();
  virtual void SetDuringPrintProcessing(bool during);

  // Steps of a product, also used on their own by tests.
  virtual int PrePrintCheck(CPrinterUnitCtrl* unit, CProduct* product);
  // Raises the event of a pre-print code; false when the code has none.
  virtual bool NotifyPrePrintEvent(CPrinterUnitCtrl* unit, CProduct* product, int code);
  virtual int CheckEventReply(CPrinterUnitCtrl* unit, CProduct* product, bool* done);
  virtual int WaitingReplyAndAutoRecovery(CPrinterUnitCtrl* unit, std::uint32_t requester, int code);
  // After a product (or a long print's page) was sent: waits for the
  // printer, handles the event that stopped it and tells whether the
  // product was cancelled and which product is printed again next.
  virtual void AfterErrorHandling(CPrinterUnitCtrl* unit, const std::u16string& product_id, std::uint32_t requester,
                                  bool join_product, bool long_print, std::int32_t paper_output, bool* is_cancel,
                                  std::u16string* resume_product_id);
  // A long print, page by page: 0, kAbortPrint or the failing code.
  virtual int LongPrintProcessing(CPrinterUnitCtrl* unit, CProduct* product, bool* join_product,
                                  std::u16string* resume_product_id);
  virtual int PreLongPrintProcess(CPrinterUnitCtrl* unit, CProduct* product);
  // Marks the product for printing again (state 4) unless it is done or
  // cancelled; false only on a failure.
  virtual bool SetResumeLongPrint(CProduct* product, const std::u16string& product_id,
                                  std::u16string* resume_product_id);
  // A resumed long print whose images up to its paused page are not all
  // held again yet.
  virtual bool IsWaitingLongPrintResumeImages(CProduct* product, int held);
  // Until the printer starts the job just closed (or printed every page
  // sent); ends early once the product `product_id` was stopped.
  virtual int WaitingStartPrinter(CPrinterUnitCtrl* unit, const std::u16string& product_id);
  virtual int WaitingResetError(CPrinterUnitCtrl* unit);
  virtual int WaitingIdlePrinter(CPrinterUnitCtrl* unit);
  virtual void WaitCountUpProcess(CPrinterUnitCtrl* unit);
  void SetTarnCheckState(int state) { m_nTarnCheckState = state; }
  int GetTarnCheckState() const { return m_nTarnCheckState; }
  static bool IsReadyInnerState(int state) { return state == 0 || state == 0xE0 || state == 0xE1; }
  // The band-output library for the rendering (tests); empty: the module
  // directory's. Takes effect when the thread starts.
  void SetBandLibrary(const std::u16string& path) { m_strBandLibrary = path; }

 private:
  // A reply to a printer event and the unit's count of replies with it.
  struct ReplySeen {
    PSReplyRecord record{};
    std::uint64_t count = 0;
  };
  struct Snapshot {
    std::u16string product_id;
    bool sorter_request = false;
    bool sorter_embedded = false;
    std::int32_t paper_output = 0;
  };
  int MainLoop(CPrinterUnitCtrl* unit);
  // The reply last taken, noted before an event is raised.
  void NoteReply(CPrinterUnitCtrl* unit, ReplySeen* seen);
  // Waits for a reply after *seen (one that came before the wait began is
  // not waited for): true with *seen updated; false after a wake-up or an
  // automatic recovery without a new reply.
  bool AwaitReply(CPrinterUnitCtrl* unit, std::uint32_t requester, int code, ReplySeen* seen);
  // The waiting of WaitingReplyAndAutoRecovery, the wake flag as it is.
  int WaitReplyOrRecovery(CPrinterUnitCtrl* unit, std::uint32_t requester, int code);
  int PrintProcessing(CPrinterUnitCtrl* unit, CProduct* product, bool* join_product);
  // Ends the open printer job ("Send JE").
  void EndOpenJob(CPrinterUnitCtrl* unit);
  // After a fatal code: the product in hand stops, its job and image watch end.
  void AbandonProduct(CPrinterUnitCtrl* unit, int code);
  void SortAfterCancel(CPrinterUnitCtrl* unit, std::int32_t* last_output);
  void SaveProductSnapshot(CProduct* product);
  void ExecuteUnprocessedSorterUp(CPrinterUnitCtrl* unit, CProduct* product);
  void RefreshProgress(CPrinterUnitCtrl* unit, CProduct* product);
  // The end of a product: waits for the printer unless the next product
  // joins the open job.
  void EndOfProduct(CPrinterUnitCtrl* unit, bool join_product, int print_result);
  // The handling of an event that stopped the printer after printing.
  void AfterPrintEvent(CPrinterUnitCtrl* unit, const std::u16string& product_id, std::uint32_t requester,
                       bool long_print, std::int32_t paper_output, bool special_error, bool* is_cancel,
                       std::u16string* resume_product_id);
  // Paper end of a source: automatic feed from the other roll, or the
  // client's choice of the roll the rest is printed on.
  void PaperEndHandling(CPrinterUnitCtrl* unit, const PSEventRecord& event, const std::u16string& watched_id,
                        std::uint32_t requester, bool special_error, bool* sorter_move);
  // The long-print message of a printed long-print page.
  void LongPrintMessage(CPrinterUnitCtrl* unit, const std::u16string& product_id, std::uint32_t requester,
                        bool* is_cancel, std::u16string* resume_product_id);

  CJobWaiter m_Waiter;
  std::unique_ptr<CImageProcessingCtrl> m_spImageProcCtrl;
  std::u16string m_strBandLibrary;
  std::atomic<bool> m_bWakeFlag{false};  // cleared and polled while waiting for a reply
  std::atomic<bool> m_bEnded{false};
  std::atomic<bool> m_bAbortPending{false};
  std::int32_t m_nBufferingImageCount = 5;
  bool m_bHeaterWarningRaised = false;
  PSPrinterStatus m_stSavedStatus{};
  Snapshot m_Snapshot;
  std::recursive_mutex m_PrintProcessingLock;
  bool m_bDuringPrintProcessing = false;
  std::atomic<int> m_nTarnCheckState{0};
  std::u16string m_strCurrentProductID;  // the product between its start and its end
};
