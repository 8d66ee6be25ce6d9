#pragma once
// Page rendering of one printer unit's print job: opens and ends the
// printer job, renders every copy of a page band by band into the band
// interface, numbers the back-print pages, puts sorter moves into the job,
// decides whether the next product joins the open job and keeps the printer
// from falling too far behind. Runs on the print-job thread only; its waits
// are the job's (a wake-up ends them, Stop ends them for good).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "printhub/products/band_interface.h"

class CImageData;
class CJobWaiter;
class CPrinterUnitCtrl;
class CProduct;

inline constexpr int kAbortPrint = -8500;

class CImageProcessingCtrl {
 public:
  // library: the band-output library's path; empty for the module directory's.
  explicit CImageProcessingCtrl(CJobWaiter& waiter, const std::u16string& library = u"");
  virtual ~CImageProcessingCtrl();

  virtual int Initialize(CPrinterUnitCtrl* unit, CProduct* product, bool reset);
  virtual int Terminate(CPrinterUnitCtrl* unit, bool* was_open);
  virtual int RenderPage(CPrinterUnitCtrl* unit, CProduct* product, std::int32_t page_no, bool* join_product,
                         bool* job_ended);
  virtual bool IsWaiting(CPrinterUnitCtrl* unit, CProduct* product, std::int32_t rendered);
  virtual int CheckPrinterStatus(CPrinterUnitCtrl* unit, CProduct* product, CImageData* page, bool* abort,
                                 bool* cancel_wait);
  virtual bool IsJoinNextProduct(CPrinterUnitCtrl* unit, CProduct* product);
  virtual bool IsSorterRequest(CPrinterUnitCtrl* unit, CProduct* product);
  virtual void WaitingPause(CPrinterUnitCtrl* unit);
  void InitPageNoForCVP() { m_nPageNoForCVP = 1; }
  void SetPageNoForCVP(std::int32_t page);
  void SetAbortFlag(bool abort);
  int SetJoinProduct(bool* join_product, CPrinterUnitCtrl* unit, CProduct* product, std::int32_t rendered);
  void ResetRenderedPage() { m_nRenderedPage = 0; }
  std::int32_t GetPageNoForCVP() const { return m_nPageNoForCVP; }
  std::int32_t GetSorterUpPageNo() const { return m_nSorterUpPageNo; }
  std::int32_t GetRenderingWaitTime() const { return m_nRenderingWaitTime; }
  bool GetAbortFlag() const { return m_bAbort; }

  // The product state after a printer event (3 stop, 4 resume later).
  static int NVS_ErrorHandling(int state, std::uint32_t flags, bool first_page_retry);
  // The product under way met an error that must not be retried: the print
  // server stopped it at the printer, which then prints none of its held
  // pages, whether or not the event is still held. Its stop event in `out`.
  static bool IsStoppedByError(CPrinterUnitCtrl* unit, PSEventRecord* out = nullptr);

 private:
  // The bands of one copy of the page.
  int SendBands(CPrinterUnitCtrl* unit, CProduct* product, CImageData* page, bool* abort, bool* cancel_wait,
                bool* job_ended);
  // Recomputes and stores the unit's progress counts.
  void RefreshProgress(CPrinterUnitCtrl* unit, CProduct* product);
  void ClearSpool(CPrinterUnitCtrl* unit);

  CJobWaiter& m_Waiter;
  std::unique_ptr<IBryceIF> m_poBryce;
  std::int32_t m_nRenderedPage = 0;
  std::atomic<std::int32_t> m_nPageNoForCVP{1};
  std::int32_t m_nSorterUpPageNo = 0;
  std::int32_t m_nRenderingWaitPageCount = 6;
  std::int32_t m_nRenderingWaitTime = 5;
  std::int32_t m_nImageWaitTime = 180;
  // Between two looks for the next product and for its first page.
  std::chrono::milliseconds m_JoinRetryWait{1200};
  std::chrono::milliseconds m_SorterRetryWait{500};
  std::int32_t m_nBandOutHeight = 512;
  std::atomic<bool> m_bAbort{false};
};
