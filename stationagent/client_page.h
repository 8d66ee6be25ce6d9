#pragma once
// One page of a client product: its page record, where its image is read
// from, the client's unique page ID and its request status. The page goes
// to the print server as a send-page-data record queued at the printer.
#include <cstdint>
#include <string>

#include "common/page_info.h"
#include "stationagent/sdk_records.h"

class CZELCPSPrinter;
class CZELCProduct;
struct SZELSendPageDataInfo;

class CZELCPageInfo : public CZELPageInfo {
 public:
  explicit CZELCPageInfo(std::int32_t page_id);
  ~CZELCPageInfo() override;

  // Sets the end-page flag and the last-item flag together.
  int SetEndPage(bool value) override;

  int SetInitialStatus(CZELCPSPrinter* printer, std::uint32_t product_status, bool* rejected);
  // Queues the page's send-page-data record; -2004 without product or task.
  int SendRequest(CZELCPSPrinter* printer);
  // -2009: a single page not yet at the print server; the cancel is to be
  // tried again later.
  int Cancel(CZELCPSPrinter* printer, bool single_page);
  int CheckComplete(CZELCPSPrinter* printer, bool* complete);
  int UpdateRequestStatusAtPrintProgress(const SZELPrintProgressInfo& record, CZELCPSPrinter* printer);
  int UpdateRequestStatusAtCancel();
  int DropIfRetryPage(bool* dropped);
  int UpdateRequestStatusAtAbnormalTerminate();
  // The print server started anew without this page: unless its result is
  // known, it ends abnormally. True when it did.
  bool UpdateRequestStatusAtServerRestart();
  int UpdateRequestStatusAtPageDataSent(CZELCPSPrinter* printer, const SZELSendPageDataInfo& record, int result);

  std::int32_t GetImageSourceKind();
  void SetImageSourceKind(std::int32_t kind);
  std::u16string GetSharedMemoryName();
  void SetSharedMemoryName(const std::u16string& name);
  std::int32_t GetImageDataOffset();
  void SetImageDataOffset(std::int32_t offset);
  bool IsQueued();
  void SetQueued(bool flag);
  std::int32_t GetClientUniquePageID();
  std::int32_t GetPrintedCopies();
  // Whether the print server took a cancel of this page alone.
  bool IsCanceledAtServer() const { return canceled_at_server_; }
  // A page the print server canceled on its own request and has left
  // unprinted: no notice will come for it. Settles it as canceled; false
  // when the page is not in that state.
  bool SettlePassedOver();
  // Canceled by the client while at the print server, its notice due.
  bool IsCancelPending();

  CZELCProduct* GetParentProduct();
  // The page's file name (image file or page information file).
  int GetPageFileName(std::u16string* out, bool image);
  int CountPendingCopies(std::int32_t* waiting, std::int32_t* sent);
  int SendCompleteNotifyToClient(CZELCPSPrinter* printer, std::int16_t type);
  static constexpr std::uint32_t GetRejectedStatus() { return 0x1040; }
  void TracePageInfo();

 private:
  std::string Describe();

  const std::int32_t page_id_;
  std::int32_t image_kind_ = 0;
  std::u16string shared_memory_name_;
  std::int32_t image_offset_ = 0;
  bool queued_ = false;
  bool canceled_at_server_ = false;
  std::int32_t printed_copies_ = 0;
  std::int32_t ordered_copies_ = 0;
};
