#pragma once
// One print order as the print server holds it: the order's product record
// (read from its product information file) and the server's working state
// of the order. Every operation takes the item lock unless marked unlocked;
// none calls another locked operation while holding it.
#include <atomic>
#include <cstdint>
#include <map>
#include <utility>

#include "common/product.h"
#include "printhub/service/print_server_records.h"

class CProduct : public CZELProduct {
 public:
  // Product states (the first integer attribute of the base item).
  enum : int {
    kWaiting = 0,
    kPrinting = 1,
    kPrinted = 2,
    kStopped = 3,
    kResumePending = 4,
    kCancelRequested = 5,
    kCancelling = 6,
    kCancelled = 7,
    kWaitingReply = 11,
  };
  // Printed count and copy count of one page.
  using PagePrint = std::pair<std::int32_t, std::int32_t>;

  CProduct();
  ~CProduct() override;

  virtual std::int32_t GetStartPage();
  virtual std::int32_t GetPaperOutput();
  // Leaves `out` unchanged when the page has no record; returns 0.
  virtual int GetPagePrint(std::int32_t page, PagePrint& out);
  virtual void GetPrintProgress(PSPrintProgress& out);
  virtual std::int32_t GetNoPrintPage();
  virtual void GetFixedPaperValues(std::int32_t& magazine_id, std::int32_t& paper_source, std::int32_t& rotation,
                                   std::int32_t& paper_kind);
  virtual void SetForcedSourceFlag(bool value);
  // Stores the count only when joining and the count is not negative.
  virtual void SetJoin(bool join, std::int32_t start_page, std::int32_t paused_printed_page);
  // The join flag alone: the start page, which the printed-page count
  // advances while the product prints, stays.
  virtual void SetJoinFlag(bool join);
  virtual void SetLongPrint(bool value);
  virtual void SetPaperOutput(std::int32_t value);
  virtual void SetPagePrint(std::int32_t page, const PagePrint& value);
  virtual void SetPrintProgress(const PSPrintProgress& value);
  virtual void SetNoPrintPage(std::int32_t value);
  virtual void SetFixedPaperValues(std::int32_t magazine_id, std::int32_t paper_source, std::int32_t rotation,
                                   std::int32_t paper_kind);
  virtual void SetSorterRequest(bool value);
  virtual bool IsForcedSourceFlag();
  virtual bool IsJoin();
  virtual bool IsLongPrint();
  virtual bool HasFixedPaperValues();
  virtual bool IsSorterRequest();
  virtual void SetSorterMoveEmbedded(bool value);
  virtual bool IsSorterMoveEmbedded();
  virtual void SetResume(bool resume, std::int32_t paused_page, std::int32_t paused_printed_page);
  virtual bool IsResume();
  // Unlocked.
  virtual std::int32_t GetPausedPage();
  // Unlocked; -1 when none.
  virtual std::int32_t GetPausedPrintedPage();
  virtual std::int32_t GetPrintedTotal();
  virtual void AdvanceStartPage();
  virtual void ResetPrintProgress();
  virtual void SetPaperChoice(std::int32_t value);
  virtual std::int32_t GetPaperChoice();
  // Unlocked: whether this order and the other may be printed in one job.
  virtual bool IsSamePaper(const SZELProductInfo* other, const SZELPageInfo* page,
                           const SZELPageInfo* other_page);
  virtual void SetSourceSwitched(bool value);
  virtual bool IsSourceSwitched();
  virtual void SetNoJoin(bool value);
  virtual bool IsNoJoin();
  virtual void SetForcedSource(std::int32_t value);
  // Unlocked.
  virtual std::int32_t GetForcedSource();
  virtual void SetPaperEndAsked(bool value);
  virtual bool IsPaperEndAsked();
  virtual void SetCountUpSkip(bool value);
  virtual bool IsCountUpSkip();
  virtual void SetCancelReserve(bool value);
  virtual bool IsCancelReserve();
  // Set by the print job when every page it rendered and still held was a
  // no-print page.
  virtual void SetNoPrintProduct(bool value);
  virtual bool IsNoPrintProduct();
  virtual void SetCVPBasePage(std::int32_t value);
  // Unlocked.
  virtual std::int32_t GetCVPBasePage();
  virtual void SetSentJobCancel(bool value);
  virtual bool IsSentJobCancel();
  virtual void SetLastPageSending(bool value);
  virtual bool IsLastPageSending();
  virtual void SetHoldCancelRequest(bool value);
  virtual bool IsHoldCancelRequest();
  // Unlocked: clears the forced and switched source and the paper choice,
  // and puts stored fixed paper values back into the record.
  virtual void ResetPaperChoice();
  // Unlocked: takes a whole record, its product ID too, then resets the
  // paper choice.
  virtual int ReplaceProductInfo(const SZELProductInfo& info);
  virtual void SetImageWait(std::int32_t mark, std::intptr_t page);
  virtual std::int32_t GetImageWaitMark();
  // Unlocked.
  virtual std::intptr_t GetImageWaitPage();
  virtual void SetFlags(std::uint32_t low, std::uint32_t high);
  virtual void ClearFlags(std::uint32_t low, std::uint32_t high);
  // True when any masked bit is set.
  virtual bool TestFlags(std::uint32_t low, std::uint32_t high);
  virtual std::uint64_t GetFlags();

 private:
  template <typename T>
  T Get(const T& field);
  template <typename T>
  void Put(T& field, const T& value);

  std::uint32_t m_unFlagsLow = 0;
  std::uint32_t m_unFlagsHigh = 0;
  bool m_bLongPrint = false;
  bool m_bJoin = false;
  bool m_bFixedPaperValues = false;
  bool m_bSorterRequest = false;
  bool m_bResume = false;
  bool m_bSorterMoveEmbedded = false;
  bool m_bLastPageSending = false;
  bool m_bHoldCancelRequest = false;
  bool m_bCancelReserve = false;
  bool m_bSentJobCancel = false;
  bool m_bCountUpSkip = false;
  bool m_bNoPrintProduct = false;
  bool m_bForcedSourceFlag = false;
  bool m_bSourceSwitched = false;
  std::atomic<std::int32_t> m_nForcedSource{0};
  bool m_bPaperEndAsked = false;
  bool m_bNoJoin = false;
  std::int32_t m_nFixedMagazineID = -1;
  std::int32_t m_nFixedPaperSource = 127;
  std::int32_t m_nFixedRotation = -1;
  std::int32_t m_nFixedPaperKind = 0;
  std::int32_t m_nPaperOutput = 0;
  std::int32_t m_nPaperChoice = 0;
  PSPrintProgress m_stPrintProgress{};
  std::int32_t m_nStartPage = 0;
  std::int32_t m_nNoPrintPage = 0;
  std::map<std::int32_t, PagePrint> m_mapPagePrint;
  std::atomic<std::int32_t> m_nPausedPage{0};
  std::atomic<std::int32_t> m_nPausedPrintedPage{-1};
  std::atomic<std::int32_t> m_nCVPBasePage{0};
  std::int32_t m_nImageWaitMark = 0;
  std::atomic<std::intptr_t> m_nImageWaitPage{0};
};
