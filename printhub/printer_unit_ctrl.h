#pragma once
// One configured printer's unit: its product queue, print job and image
// monitor, the requests of the product road, and the copy of the printer's
// status record they read. The unit's locks are recursive and taken in the
// order cancel, queue, status.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "printhub/printer_unit_facade.h"

class CImageMonitor;
class CPrintJob;
class CProductQueue;
class CZELPrintBaseItem;

class CPrinterUnitCtrl : public IPrinterUnitFacade {
 public:
  CPrinterUnitCtrl();
  // Stops the print job and the image monitor and waits for their threads.
  ~CPrinterUnitCtrl() override;

  std::int32_t CancelProductPrint(std::int16_t kind, const char16_t* product_id, const char16_t* image_name) override;
  std::int32_t GetSettingSection(PSPrinterOptionBlock* out) override;
  std::int32_t GetPrinterInfo(PSPrinterBlock* out) override;
  std::int32_t GetSettingCodes(PSQualityBlock* out) override;
  // Keeps the records and builds the queue, the print job and the image
  // monitor, whose thread it starts; a second call keeps what was built.
  std::int32_t Initialize(const PSControlPcRecord* pc_info, const PSPrinterBlock* printer) override;
  std::int32_t RequestProductPrint(const char16_t* product_id) override;
  std::int32_t UpdatePrinterStatus(std::uint32_t requester, std::int32_t request) override;
  std::int32_t FeedSorter(std::int32_t order_id) override;
  std::int32_t ReplyEvent(const PSRequester* requester, const PSReplyRecord* reply, bool self_reply) override;
  std::uint32_t GetCurrentRequester() override;
  std::int32_t SetNetworkErrorOccurred(bool occurred) override;

  // The next item for the print job (see CProductQueue::GetPrintingProduct).
  CZELPrintBaseItem* GetPrintingProduct();
  std::int32_t GetPrinterID();
  bool IsNetworkErrorOccurred();
  // The last reply to a printer event.
  std::int32_t GetLastReply(PSReplyRecord* out);
  // -1 is not stored.
  void SetOrderIDSorterReqAtCancel(std::int32_t order_id);
  std::int32_t GetOrderIDSorterReqAtCancel();
  CImageMonitor* GetImageMonitor();

 private:
  // Tells a client that a product's cancel is complete, unless a network
  // error stands; a failed notice records one.
  void NotifyCancelComplete(std::uint32_t target, const std::u16string& product_id);

  std::recursive_mutex m_CancelLock;
  std::recursive_mutex m_QueueLock;
  std::recursive_mutex m_StatusLock;
  std::atomic<bool> m_bInitialized{false};
  PSPrinterStatus m_stStatusInfo{};
  PSReplyRecord m_stLastReply{};
  std::atomic<std::uint32_t> m_nCurrentRequester{0};
  std::atomic<bool> m_bNetworkErrorOccurred{false};
  std::atomic<std::int32_t> m_nOrderIDSorterReqAtCancel{-1};
  std::unique_ptr<CProductQueue> m_spProductQue;
  std::shared_ptr<CPrintJob> m_spPrintJob;
  std::shared_ptr<std::thread> m_spPrintJobThread;
  std::unique_ptr<CImageMonitor> m_spImageMonitor;
  std::shared_ptr<std::thread> m_spImageThread;
};
