/*
 * Decides whether the next product can be printed from the paper source the current one uses, and
 * if so hands back its paper size as it will lie. The source comes from the product's forced
 * setting or from the selection against the printer's status. When it differs from the current
 * source the answer is no. When the selection fails, the product is read again from its file and
 * compared with the current product's paper instead. Both ways to a yes end in the same swap of
 * width and height for turned pages.
 */
#include "printhub/products/next_product_source.h"

#include <cmath>
#include <utility>

#include "common/errors.h"
#include "common/page_info.h"
#include "common/product.h"
#include "common/system_utility.h"
#include "common/trace.h"
#include "printhub/imaging/image_data.h"
#include "printhub/products/image_owner.h"
#include "printhub/products/paper_source.h"
#include "printhub/products/product.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/printer_unit_ctrl.h"

namespace {

constexpr const char* kMethod = "CImageProcessingCtrl::IsJoinNextProduct";
constexpr std::uint32_t kStateForcePrinting = 0x80;

bool Turned(std::int32_t rotation) { return rotation == 90 || rotation == 270; }

// Pixels to tenths of a millimetre at the resolution (360 when 0).
std::int32_t Tenths(std::int32_t pixels, std::int32_t resolution) {
  // Also keeps the division below from a zero divisor. Example: 720 pixels at 360 give 720 * 254 /
  // 360 = 508, which is 50.8 mm.
  if (resolution == 0) resolution = 360;
  return static_cast<std::int32_t>(std::lround(pixels * 254.0 / resolution));
}

}  // namespace

// `out` is written only when the result is true; on false the caller's values stay as they were.
bool IsNextProductOnSameSource(CPrinterUnitCtrl* unit, CProduct* current, CProduct* next,
                               CZELPageInfo& next_page, NextProductPaper* out) {
  PSPrinterStatus status{};
  unit->GetPrinterStatus(&status);
  SZELSize size = next->GetPaperSize();
  SZELSize size_mm = next->GetPaperSizeMilli();
  const SZELSize converted{Tenths(size.nWidth, next->GetResolution()), Tenths(size.nHeight, next->GetResolution())};
  std::int32_t rotation = next_page.GetRotateAngle();
  const std::int32_t current_source = current->GetPaperSource();
  std::int32_t source = kPaperSourceAny;
  bool rotate = false;
  bool selected = true;
  // A forced source skips the selection, so only the comparison with the current source is left to
  // refuse it.
  if (next->IsForcedSourceFlag()) {
    source = next->GetPaperSource();
  } else {
    std::int32_t chosen = kPaperSourceAny;
    const int rc = ZELSelectPaperSource(status.paperSources, size_mm, 2, static_cast<std::int16_t>(next->GetMagazineID()),
                                        next->GetPaperSource(), rotation, converted, next->GetPaperKind(),
                                        next->GetPaperType(), &rotate, &chosen);
    // kPaperForceOperation counts as a selection too; any other error leads to the comparison by
    // records below.
    if (rc == zel::ZELERROR_NO_ERROR || rc == kPaperForceOperation)
      source = chosen;
    else
      selected = false;
  }
  if (!selected) {
    // The selection failed: the next product may follow on this product's
    // paper when this one was printed by force and the next one's own
    // record asks for the same paper.
    CZELProduct again(false);
    SZELProductInfo again_info{};
    CZELPageInfo again_page;
    const std::u16string next_id = next->GetProductID();
    // The order matters: the product file is loaded before its info is taken, and the first
    // failure skips the rest.
    const bool read =
        again.LoadProductInfo(CPrintServerConfig::get().GetProductFilePath(next_id.c_str())) == zel::ZELERROR_NO_ERROR &&
        again.GetProductInfo(again_info) == zel::ZELERROR_NO_ERROR &&
        CImageOwner::get().GetImageFromFolder(next_id, CImageOwner::kFirstPageFileNo, &again_page);
    SZELPageInfo again_record{};
    if (read) again_page.GetPageRecord(again_record);
    // An angle of -1 is settled here from the magazine width, before the records are compared.
    if (read && again_record.eRotateAngle == -1) {
      const SZELSize& s = again_info.stPaperSizeMilli.nWidth != 0 && again_info.stPaperSizeMilli.nHeight != 0
                              ? again_info.stPaperSizeMilli
                              : SZELSize{Tenths(again_info.stPaperSize.nWidth, again_info.nResolution),
                                         Tenths(again_info.stPaperSize.nHeight, again_info.nResolution)};
      // Only sources 0 and 1 index the magazines; for any other value the width is taken as 0.
      const std::int32_t width =
          current_source == 0 || current_source == 1 ? status.paperSources[current_source].magazine.nPaperWidth : 0;
      // Turned only when the height alone matches the width: a 1000 x 1500 sheet on a 1500 wide
      // magazine gets 90, while a square one that fits both ways stays at 0.
      again_record.eRotateAngle = !ZELUtilIsNear(s.nWidth, width, 2) && ZELUtilIsNear(s.nHeight, width, 2) ? 90 : 0;
    }
    SZELPageInfo current_record{};
    CImageData* first = CImageOwner::get().FindImage(current->GetProductID(), 1);
    if (first) {
      first->GetPageRecord(current_record);
      // The image's own rotation replaces the angle in its page record for the comparison.
      current_record.eRotateAngle = first->GetRotation();
    }
    const bool forced = current->IsForcedSourceFlag() ||
                        (static_cast<std::uint32_t>(unit->GetPrinterState()) & kStateForcePrinting) != 0;
    // Every condition must hold: without the current product's first image, for instance, there is
    // no record to compare and the join is refused.
    if (!read || !first || !forced || next->IsNoJoin() ||
        !current->IsSamePaper(&again_info, &current_record, &again_record)) {
      ZEL_TRACE_MSG(kMethod, "3.bIsJoin=%d", 0);
      return false;
    }
    rotation = again_record.eRotateAngle;
    size = again_info.stPaperSize;
    size_mm = again_info.stPaperSizeMilli;
    source = current_source;
  } else if (source != current_source) {
    ZEL_TRACE_MSG(kMethod, "4.bIsJoin=%d, CurPaperSourceNo=%d, NextPaperSourceNo=%d", 0, current_source, source);
    return false;
  }
  // One swap even when both the page angle and the selection ask for a turn: 1000 x 1500 becomes
  // 1500 x 1000, in pixels and in millimetre sizes alike.
  if (Turned(rotation) || rotate) {
    std::swap(size.nWidth, size.nHeight);
    std::swap(size_mm.nWidth, size_mm.nHeight);
  }
  out->size = size;
  out->size_mm = size_mm;
  return true;
}
