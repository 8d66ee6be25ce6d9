/*
 * Keeps an order's working state beside the product record of its base class, and guards it with
 * the base's item lock. Plain fields are read and written under that lock, while the atomic ones
 * are written under it but read without it. Fields that belong together are stored in one locked
 * step, so a locked reader gets a matching set. The lock is a std::mutex and not recursive, so
 * paper matching, the paper choice reset and the record replacement hold no lock themselves and
 * work through calls that may take it.
 */
#include "printhub/products/product.h"

#include <mutex>

#include "common/errors.h"

CProduct::CProduct() : CZELProduct(false) {}

CProduct::~CProduct() = default;

// Returns by value: the copy is made before the guard is released, so the caller never holds a
// reference to a field another thread may be changing.
template <typename T>
T CProduct::Get(const T& field) {
  std::lock_guard<std::mutex> hold(ItemLock());
  return field;
}

// Both parameters must deduce the same T. An atomic field given a plain integer does not, which is
// why the setters of atomic fields lock and assign by hand.
template <typename T>
void CProduct::Put(T& field, const T& value) {
  std::lock_guard<std::mutex> hold(ItemLock());
  field = value;
}

std::int32_t CProduct::GetStartPage() { return Get(m_nStartPage); }
std::int32_t CProduct::GetPaperOutput() { return Get(m_nPaperOutput); }

// The return code is the same whether or not the page was found, so a caller must preset `out` to
// tell the two apart.
int CProduct::GetPagePrint(std::int32_t page, PagePrint& out) {
  std::lock_guard<std::mutex> hold(ItemLock());
  auto it = m_mapPagePrint.find(page);
  if (it != m_mapPagePrint.end()) out = it->second;
  return zel::ZELERROR_NO_ERROR;
}

void CProduct::GetPrintProgress(PSPrintProgress& out) {
  std::lock_guard<std::mutex> hold(ItemLock());
  out = m_stPrintProgress;
}

std::int32_t CProduct::GetNoPrintPage() { return Get(m_nNoPrintPage); }

// One lock covers the four values, so they come from a single SetFixedPaperValues call. Before the
// first such call they are -1, 127, -1 and 0.
void CProduct::GetFixedPaperValues(std::int32_t& magazine_id, std::int32_t& paper_source, std::int32_t& rotation,
                                   std::int32_t& paper_kind) {
  std::lock_guard<std::mutex> hold(ItemLock());
  magazine_id = m_nFixedMagazineID;
  paper_source = m_nFixedPaperSource;
  rotation = m_nFixedRotation;
  paper_kind = m_nFixedPaperKind;
}

void CProduct::SetForcedSourceFlag(bool value) { Put(m_bForcedSourceFlag, value); }

// The start page is overwritten even when `join` is false. SetJoin(true, 3, -1) sets the start
// page to 3 and keeps the paused printed page stored earlier.
void CProduct::SetJoin(bool join, std::int32_t start_page, std::int32_t paused_printed_page) {
  std::lock_guard<std::mutex> hold(ItemLock());
  m_bJoin = join;
  m_nStartPage = start_page;
  if (join && paused_printed_page >= 0) m_nPausedPrintedPage = paused_printed_page;
}

void CProduct::SetJoinFlag(bool join) { Put(m_bJoin, join); }

void CProduct::SetLongPrint(bool value) { Put(m_bLongPrint, value); }
void CProduct::SetPaperOutput(std::int32_t value) { Put(m_nPaperOutput, value); }

void CProduct::SetPagePrint(std::int32_t page, const PagePrint& value) {
  std::lock_guard<std::mutex> hold(ItemLock());
  // Replaces both counts of the page or creates its record; nothing is added up, so the caller
  // passes the new totals.
  m_mapPagePrint[page] = value;
}

void CProduct::SetPrintProgress(const PSPrintProgress& value) { Put(m_stPrintProgress, value); }
void CProduct::SetNoPrintPage(std::int32_t value) { Put(m_nNoPrintPage, value); }

void CProduct::SetFixedPaperValues(std::int32_t magazine_id, std::int32_t paper_source, std::int32_t rotation,
                                   std::int32_t paper_kind) {
  std::lock_guard<std::mutex> hold(ItemLock());
  m_nFixedMagazineID = magazine_id;
  m_nFixedPaperSource = paper_source;
  m_nFixedRotation = rotation;
  m_nFixedPaperKind = paper_kind;
  // No method of this class sets this back to false, so fixed values last through both resets and
  // can only be replaced.
  m_bFixedPaperValues = true;
}

void CProduct::SetSorterRequest(bool value) { Put(m_bSorterRequest, value); }
bool CProduct::IsForcedSourceFlag() { return Get(m_bForcedSourceFlag); }
bool CProduct::IsJoin() { return Get(m_bJoin); }
bool CProduct::IsLongPrint() { return Get(m_bLongPrint); }
bool CProduct::HasFixedPaperValues() { return Get(m_bFixedPaperValues); }
bool CProduct::IsSorterRequest() { return Get(m_bSorterRequest); }
void CProduct::SetSorterMoveEmbedded(bool value) { Put(m_bSorterMoveEmbedded, value); }
bool CProduct::IsSorterMoveEmbedded() { return Get(m_bSorterMoveEmbedded); }

// Unlike SetJoin, this stores both page values as given, even with `resume` false or a negative
// count.
void CProduct::SetResume(bool resume, std::int32_t paused_page, std::int32_t paused_printed_page) {
  std::lock_guard<std::mutex> hold(ItemLock());
  m_bResume = resume;
  m_nPausedPage = paused_page;
  m_nPausedPrintedPage = paused_printed_page;
}

bool CProduct::IsResume() { return Get(m_bResume); }
std::int32_t CProduct::GetPausedPage() { return m_nPausedPage; }
std::int32_t CProduct::GetPausedPrintedPage() { return m_nPausedPrintedPage; }

// Adds up the printed counts only, not the copy counts. Pages recorded as (2, 3) and (1, 3) give
// 3.
std::int32_t CProduct::GetPrintedTotal() {
  std::lock_guard<std::mutex> hold(ItemLock());
  std::int32_t total = 0;
  for (const auto& [page, counts] : m_mapPagePrint) total += counts.first;
  return total;
}

// The increment is done under one lock; a separate get and set could lose a step made by another
// thread in between.
void CProduct::AdvanceStartPage() {
  std::lock_guard<std::mutex> hold(ItemLock());
  ++m_nStartPage;
}

// Clears the counts but leaves the join and resume flags as they are; a caller that wants those
// off must clear them too.
void CProduct::ResetPrintProgress() {
  std::lock_guard<std::mutex> hold(ItemLock());
  m_stPrintProgress = PSPrintProgress{};
  m_nStartPage = 0;
  m_nNoPrintPage = 0;
  m_mapPagePrint.clear();
  m_nPausedPage = 0;
  m_nPausedPrintedPage = -1;
}

void CProduct::SetPaperChoice(std::int32_t value) { Put(m_nPaperChoice, value); }
std::int32_t CProduct::GetPaperChoice() { return Get(m_nPaperChoice); }

// Compares one side of the paper only, so two orders of different length can match. A null
// argument or a record that cannot be read counts as no match.
bool CProduct::IsSamePaper(const SZELProductInfo* other, const SZELPageInfo* page, const SZELPageInfo* other_page) {
  if (!other || !page || !other_page) return false;
  SZELProductInfo self{};
  if (GetProductInfo(self) != zel::ZELERROR_NO_ERROR) return false;
  if (self.nSenderIP != other->nSenderIP || self.eMagazineID != other->eMagazineID ||
      self.ePaperKind != other->ePaperKind || self.nPaperType != other->nPaperType)
    return false;
  // A page turned by 90 or 270 degrees has its height on the compared side. A 1200 x 1800 paper at
  // 0 thus matches an 1800 x 1200 one at 90, as both give 1200.
  auto turned = [](const SZELPageInfo* p) { return p->eRotateAngle == 90 || p->eRotateAngle == 270; };
  auto side = [](const SZELSize& s, bool turned_page) { return turned_page ? s.nHeight : s.nWidth; };
  bool t_self = turned(page);
  bool t_other = turned(other_page);
  const SZELSize& m_self = self.stPaperSizeMilli;
  const SZELSize& m_other = other->stPaperSizeMilli;
  // The millimetre sizes decide only when all four are set, and then they must be equal. A single
  // 0 sends both orders to the comparison below.
  if (m_self.nWidth != 0 && m_self.nHeight != 0 && m_other.nWidth != 0 && m_other.nHeight != 0)
    return side(m_self, t_self) == side(m_other, t_other);
  // Here a difference of up to 2 is accepted: 1200 matches 1202 but not 1203. The 64-bit type
  // keeps the tolerance from overflowing.
  std::int64_t mine = side(self.stPaperSize, t_self);
  std::int64_t theirs = side(other->stPaperSize, t_other);
  return mine >= theirs - 2 && mine <= theirs + 2;
}

void CProduct::SetSourceSwitched(bool value) { Put(m_bSourceSwitched, value); }
bool CProduct::IsSourceSwitched() { return Get(m_bSourceSwitched); }
void CProduct::SetNoJoin(bool value) { Put(m_bNoJoin, value); }
bool CProduct::IsNoJoin() { return Get(m_bNoJoin); }

void CProduct::SetForcedSource(std::int32_t value) {
  std::lock_guard<std::mutex> hold(ItemLock());
  m_nForcedSource = value;
}

std::int32_t CProduct::GetForcedSource() { return m_nForcedSource; }
void CProduct::SetPaperEndAsked(bool value) { Put(m_bPaperEndAsked, value); }
bool CProduct::IsPaperEndAsked() { return Get(m_bPaperEndAsked); }
void CProduct::SetCountUpSkip(bool value) { Put(m_bCountUpSkip, value); }
bool CProduct::IsCountUpSkip() { return Get(m_bCountUpSkip); }
void CProduct::SetCancelReserve(bool value) { Put(m_bCancelReserve, value); }
bool CProduct::IsCancelReserve() { return Get(m_bCancelReserve); }
void CProduct::SetNoPrintProduct(bool value) { Put(m_bNoPrintProduct, value); }
bool CProduct::IsNoPrintProduct() { return Get(m_bNoPrintProduct); }

void CProduct::SetCVPBasePage(std::int32_t value) {
  std::lock_guard<std::mutex> hold(ItemLock());
  m_nCVPBasePage = value;
}

std::int32_t CProduct::GetCVPBasePage() { return m_nCVPBasePage; }
void CProduct::SetSentJobCancel(bool value) { Put(m_bSentJobCancel, value); }
bool CProduct::IsSentJobCancel() { return Get(m_bSentJobCancel); }
void CProduct::SetLastPageSending(bool value) { Put(m_bLastPageSending, value); }
bool CProduct::IsLastPageSending() { return Get(m_bLastPageSending); }
void CProduct::SetHoldCancelRequest(bool value) { Put(m_bHoldCancelRequest, value); }
bool CProduct::IsHoldCancelRequest() { return Get(m_bHoldCancelRequest); }

// Each call below that touches this class's state locks for itself, so this must not be called
// with the item lock held. Another thread can see the steps half done.
void CProduct::ResetPaperChoice() {
  SetForcedSourceFlag(false);
  SetSourceSwitched(false);
  SetForcedSource(0);
  SetPaperChoice(0);
  // The check and the read are separate locked steps, which works because the flag never goes back
  // to false.
  if (!HasFixedPaperValues()) return;
  std::int32_t magazine = 0, source = 0, rotation = 0, kind = 0;
  GetFixedPaperValues(magazine, source, rotation, kind);
  SetMagazineID(magazine);
  SetPaperSource(source);
  SetPaperKind(kind);
}

// The record must go in first: the reset then writes the stored fixed values over the new record's
// magazine, source and kind. In the other order the new record would overwrite them. The reset
// also runs when storing the record fails, and that error is still returned.
int CProduct::ReplaceProductInfo(const SZELProductInfo& info) {
  int rc = SetProductInfo(info, false);
  ResetPaperChoice();
  SetPaperChoice(0);
  return rc;
}

// Mark and page are stored together, but their getters are two separate reads and may return
// values from different calls.
void CProduct::SetImageWait(std::int32_t mark, std::intptr_t page) {
  std::lock_guard<std::mutex> hold(ItemLock());
  m_nImageWaitMark = mark;
  m_nImageWaitPage = page;
}

std::int32_t CProduct::GetImageWaitMark() { return Get(m_nImageWaitMark); }
std::intptr_t CProduct::GetImageWaitPage() { return m_nImageWaitPage; }

// Only adds bits: 0x5 on a low word of 0x2 gives 0x7, and a mask of 0 leaves its word unchanged.
void CProduct::SetFlags(std::uint32_t low, std::uint32_t high) {
  std::lock_guard<std::mutex> hold(ItemLock());
  m_unFlagsLow |= low;
  m_unFlagsHigh |= high;
}

void CProduct::ClearFlags(std::uint32_t low, std::uint32_t high) {
  std::lock_guard<std::mutex> hold(ItemLock());
  m_unFlagsLow &= ~low;
  m_unFlagsHigh &= ~high;
}

// One matching bit in either word is enough; two masks of 0 give false.
bool CProduct::TestFlags(std::uint32_t low, std::uint32_t high) {
  std::lock_guard<std::mutex> hold(ItemLock());
  return (m_unFlagsLow & low) != 0 || (m_unFlagsHigh & high) != 0;
}

std::uint64_t CProduct::GetFlags() {
  std::lock_guard<std::mutex> hold(ItemLock());
  // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 2 give 0x100000002.
  return (static_cast<std::uint64_t>(m_unFlagsHigh) << 32) | m_unFlagsLow;
}
