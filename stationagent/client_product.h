#pragma once
// One product of a print task: the product record sent to the print server
// and its pages in print order, with the request status of the product.
#include <cstdint>
#include <filesystem>
#include <functional>

#include "common/product.h"

class CZELCPSPrinter;
class CZELCPageInfo;
class CZELCTask;
struct SZELSendPageDataInfo;

class CZELCProduct : public CZELProduct {
 public:
  // Gets a new product ID with its record.
  CZELCProduct();
  // Deletes its pages.
  ~CZELCProduct() override;

  // -2004 for a canceled task.
  int SetInitialStatus(std::uint32_t task_status);
  // One send step: the product record, then one page per step.
  int SendNextRequest(CZELCPSPrinter* printer);
  int Cancel(CZELCPSPrinter* printer);
  // Completes the first finished page in order; the product completes with
  // its last page.
  int CheckComplete(CZELCPSPrinter* printer, bool* complete);
  int UpdateRequestStatusAtProductStart();
  int UpdateRequestStatusAtCancel();
  int UpdateRequestStatusAtNGRetryEffective(CZELCPSPrinter* printer, bool* dropped);
  int UpdateRequestStatusAtAbnormalTerminate();
  // Whether a page whose result is not known yet is at the print server.
  bool HasUnfinishedPageAtServer();
  // The print server started anew: the pages whose result is not known end
  // abnormally (their queued data and cancels go), and with them the
  // product.
  int UpdateRequestStatusAtServerRestart(CZELCPSPrinter* printer);
  int UpdateRequestStatusAtPageDataSent(CZELCPSPrinter* printer, const SZELSendPageDataInfo& record, int result,
                                        bool* finished);
  // Takes the page into the product (which owns it from then on).
  int AddPage(CZELCPSPrinter* printer, CZELCPageInfo* page);
  int CountPendingCopies(std::int32_t* waiting, std::int32_t* sent);
  CZELCPageInfo* GetPageFromUniqueID(std::int32_t page_id);
  CZELCPageInfo* GetPageFromPageNo(std::int32_t page_no);
  CZELCPageInfo* GetLastPage(bool canceled_end_page_only);
  CZELCTask* GetParentTask();
  CZELCPageInfo* GetNextPageToSend();
  bool HasEndPage();
  CZELCPageInfo* GetFirstFinishedPage();
  int SendCompleteNotifyToClient(CZELCPSPrinter* printer, std::int16_t type);
  int RenumberPages(CZELCPSPrinter* printer, bool* dropped, bool* nothing_left);
  int DropRetryPages(bool* dropped);
  int WriteDiagnosticProductFile();
  std::filesystem::path GetDiagnosticFolder();
  void TraceProductInfo();
  // Pages before the given one that were canceled at the print server and
  // that it has passed over: no notice will come for them.
  void SettleCanceledPagesBefore(CZELCPageInfo* page);
  // Pages the print server canceled on their own request, once it has
  // stopped printing; the number settled.
  int SettlePagesCanceledAtServer();
  std::int32_t NextPageNo() const { return next_page_no_; }

  // The pages in order; -1003 for a child that is not a page.
  int ForEachPage(const std::function<int(CZELCPageInfo*)>& f);

 private:
  std::int32_t next_page_no_ = 0;
};
