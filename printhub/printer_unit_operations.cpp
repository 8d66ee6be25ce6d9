// The printer unit's operations around a client's work on the printer: the
// unit's flags, counters and small values, and the product-print working
// copies.
#include <cstring>
#include <new>

#include "common/errors.h"
#include "common/page_info.h"
#include "common/product.h"
#include "common/trace.h"
#include "printhub/printer_status_ctrl.h"
#include "printhub/printer_unit_ctrl.h"

using zel::ZELERROR_NO_ERROR;

namespace {

// Text field of a record that ScanPrintTextMarks reads.
constexpr std::size_t kMarksFlag = 54;
// The count byte is followed directly by the text. With the cap of 50 the scan reads at most
// record[56] to record[105], so a record whose flag is set needs 106 bytes when its count is 50 or
// more.
constexpr std::size_t kMarksCount = 55;
constexpr std::size_t kMarksText = 56;
constexpr std::size_t kMarksMax = 50;

}  // namespace

// Work counts as started only when the state is not off-line and neither of the two start-work
// bits is set; a state carrying either bit among others still answers false.
bool CPrinterUnitCtrl::IsWorkStarted() {
  const int state = m_spPrinterStatusCtrl->GetStatus();
  return state != PSState_OffLine && (state & (PSState_WaitingStartWork | PSState_StartingWork)) == 0;
}

void CPrinterUnitCtrl::SetJobStarted() { m_bJobStarted = true; }
void CPrinterUnitCtrl::ClearJobStarted() { m_bJobStarted = false; }
bool CPrinterUnitCtrl::IsJobStarted() { return m_bJobStarted; }

// The sent and printed counts are independent: each has its own reset, and neither is checked
// against the other here.
void CPrinterUnitCtrl::ResetSentPageCount() { m_nSentPageCount = 0; }
void CPrinterUnitCtrl::IncrementSentPageCount() { ++m_nSentPageCount; }
std::int32_t CPrinterUnitCtrl::GetSentPageCount() { return m_nSentPageCount; }
void CPrinterUnitCtrl::ResetPrintedPageCount() { m_nPrintedPageCount = 0; }
void CPrinterUnitCtrl::IncrementPrintedPageCount() { ++m_nPrintedPageCount; }
std::int32_t CPrinterUnitCtrl::GetPrintedPageCount() { return m_nPrintedPageCount; }

void CPrinterUnitCtrl::SetUnprocessedSorterUp(bool sorter) {
  ZEL_TRACE_MSG("CPrinterUnitCtrl::SetUnprocessedSorterUp", "bSorter=%d", sorter ? 1 : 0);
  m_bUnprocessedSorterUp = sorter;
}
bool CPrinterUnitCtrl::IsUnprocessedSorterUp() { return m_bUnprocessedSorterUp; }

void CPrinterUnitCtrl::SetCBChartPrinting(bool printing) {
  ZEL_TRACE_MSG("CPrinterUnitCtrl::SetCBChartPrinting", "SetCBChartPrinting=%d", printing ? 1 : 0);
  m_bCBChartPrinting = printing;
}
bool CPrinterUnitCtrl::IsCBChartPrinting() { return m_bCBChartPrinting; }

void CPrinterUnitCtrl::SetGrayChartPrinting(bool printing) {
  ZEL_TRACE_MSG("CPrinterUnitCtrl::SetGrayChartPrinting", "bGrayChartPrinting=%d", printing ? 1 : 0);
  m_bGrayChartPrinting = printing;
}
bool CPrinterUnitCtrl::IsGrayChartPrinting() { return m_bGrayChartPrinting; }

void CPrinterUnitCtrl::SetDateFormat(std::int32_t format) {
  ZEL_TRACE_MSG("CPrinterUnitCtrl::SetDateFormat", "Set m_eDateFormat=%d", format);
  m_eDateFormat = format;
}
std::int32_t CPrinterUnitCtrl::GetDateFormat() { return m_eDateFormat; }

void CPrinterUnitCtrl::SetPrintedByOrderID(std::int32_t order_id) {
  ZEL_TRACE_MSG("CPrinterUnitCtrl::SetPrintedByOrderID", "nOrderID=%d", order_id);
  m_nPrintedOrderID = order_id;
}

bool CPrinterUnitCtrl::IsPrintedByOrderID(std::int32_t order_id) {
  // Read once into a local, so the traced value is the one compared even if another thread sets a
  // new order meanwhile.
  const std::int32_t printed = m_nPrintedOrderID;
  ZEL_TRACE_MSG("CPrinterUnitCtrl::IsPrintedByOrderID", "nPrintedOrderID=%d, nOrderID=%d", printed, order_id);
  return printed == order_id;
}

std::int32_t CPrinterUnitCtrl::GetLastPrintProgress(PSPrintProgress* out) {
  if (!out) return zel::ZELERROR_PARAMETER;
  // The whole record is copied under the status lock, so a reader cannot see it half replaced by
  // SetLastPrintProgress. This record is separate from the progress kept inside the status record.
  std::lock_guard lk(m_StatusLock);
  *out = m_stLastPrintProgress;
  return ZELERROR_NO_ERROR;
}

std::int32_t CPrinterUnitCtrl::SetLastPrintProgress(const PSPrintProgress* progress) {
  // A null record is refused and the stored progress stays as it was.
  if (!progress) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_StatusLock);
  m_stLastPrintProgress = *progress;
  return ZELERROR_NO_ERROR;
}

// The caller's buffer must hold kPanelMediaBlockSize bytes, since all of them are written; a null
// buffer is ignored.
void CPrinterUnitCtrl::GetPanelMediaInfo(std::uint8_t* out) {
  if (!out) return;
  // Clears the whole block first, so the bytes after the shorter MediaID4Mc data are zero and not
  // the caller's old content.
  std::memset(out, 0, kPanelMediaBlockSize);
  // Stops the build if the media table ever outgrows the block, which would make the copy below
  // run past the caller's buffer.
  static_assert(sizeof MediaID4Mc <= kPanelMediaBlockSize);
  std::memcpy(out, MediaID4Mc, sizeof MediaID4Mc);
}

// Looks through a record's text for two kinds of character: one from ' ' to '%' sets mark_a, a '1'
// sets mark_b. With the flag set, count 3 and text "A#1", 'A' sets nothing, '#' sets mark_a and
// '1' sets mark_b. The answer is ZELERROR_NO_ERROR on each path, so the marks are the only result.
std::int32_t CPrinterUnitCtrl::ScanPrintTextMarks(const std::uint8_t* record, bool* mark_a, bool* mark_b) {
  // Cleared before the checks, so a missing record or a zero flag leaves the marks false and not
  // unset.
  if (mark_a) *mark_a = false;
  if (mark_b) *mark_b = false;
  if (!record || !mark_a || !mark_b || record[kMarksFlag] == 0) return ZELERROR_NO_ERROR;
  // The count byte can say up to 255; a count of 200 is cut to 50 to stay within the text field.
  const std::size_t count = std::min<std::size_t>(record[kMarksCount], kMarksMax);
  for (std::size_t i = 0; i < count && !(*mark_a && *mark_b); ++i) {
    const std::uint8_t c = record[kMarksText + i];
    if (c >= ' ' && c <= '%') *mark_a = true;
    if (c == '1') *mark_b = true;
  }
  return ZELERROR_NO_ERROR;
}

// Copies a product and its page into working copies owned by the unit, together with the block and
// flag that go with them. False means a null product or page, no memory, or a record that could
// not be read or set.
bool CPrinterUnitCtrl::SaveProductPrintInfo(CZELProduct* product, CZELPageInfo* page, const std::uint8_t* block,
                                            std::uint8_t flag) {
  if (!product || !page) return false;
  std::lock_guard lk(m_StatusLock);
  // The two copies are made and dropped as a pair; existing ones are reused, so pointers handed
  // out by LoadProductPrintInfo stay valid and show the new content.
  if (!m_pProductCopy || !m_pPageCopy) {
    m_pProductCopy.reset(new (std::nothrow) CZELProduct(false));
    m_pPageCopy.reset(new (std::nothrow) CZELPageInfo());
    if (!m_pProductCopy || !m_pPageCopy) {
      // Drops whichever of the two was allocated. It takes the status lock again, which works only
      // because that mutex is recursive.
      FreeProductPrintInfo();
      return false;
    }
  }
  SZELProductInfo product_record{};
  SZELPageInfo page_record{};
  // The checks run in order and stop at the first failure; the angle, block and flag below change
  // only after all four calls succeed.
  if (product->GetProductInfo(product_record) != ZELERROR_NO_ERROR ||
      m_pProductCopy->SetProductInfo(product_record, false) != ZELERROR_NO_ERROR ||
      page->GetPageRecord(page_record) != ZELERROR_NO_ERROR ||
      m_pPageCopy->SetPageRecord(page_record) != ZELERROR_NO_ERROR)
    return false;
  m_pPageCopy->SetRotateAngle(page->GetRotateAngle());
  // A null block keeps the bytes of the previous save; otherwise the caller must supply the full
  // size of the member.
  if (block) std::memcpy(m_abyProductPrintBlock, block, sizeof m_abyProductPrintBlock);
  m_byProductPrintFlag = flag;
  return true;
}

// Each output is optional. The product and page are lent, not given: the unit owns them, they are
// null before the first save, and FreeProductPrintInfo ends their life. The lock covers only this
// call, not the caller's later use of the pointers.
void CPrinterUnitCtrl::LoadProductPrintInfo(CZELProduct** product, CZELPageInfo** page, std::uint8_t* block,
                                            std::uint8_t* flag) {
  std::lock_guard lk(m_StatusLock);
  if (product) *product = m_pProductCopy.get();
  if (page) *page = m_pPageCopy.get();
  if (block) std::memcpy(block, m_abyProductPrintBlock, sizeof m_abyProductPrintBlock);
  if (flag) *flag = m_byProductPrintFlag;
}

// Only the two copies go; the saved block and flag keep their values.
void CPrinterUnitCtrl::FreeProductPrintInfo() {
  std::lock_guard lk(m_StatusLock);
  m_pProductCopy.reset();
  m_pPageCopy.reset();
}
