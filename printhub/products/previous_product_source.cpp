/*
 * Decides whether a product may take over the roll of the product printed before it, when that one
 * was printed by force. The record of the previous print is loaded first, then the wishes of both
 * products, the paper now on that roll and the width across it are compared in turn. The first
 * difference returns false with the product and the outputs untouched. Only after the last check
 * are the product's flags and source set.
 */
#include "printhub/products/previous_product_source.h"

#include <cmath>
#include <cstring>

#include "common/errors.h"
#include "common/page_info.h"
#include "common/product.h"
#include "common/trace.h"
#include "printhub/products/paper_source.h"
#include "printhub/products/product.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/printer_unit_ctrl.h"

namespace {

bool Turned(std::int32_t rotation) { return rotation == 90 || rotation == 270; }

// Pixels to tenths of a millimetre at the resolution (360 when 0).
std::int32_t Tenths(std::int32_t pixels, std::int32_t resolution) {
  if (resolution == 0) resolution = 360;
  // For example, 1446 pixels at 360 give 1020.2, rounded to 1020, which is 102 mm.
  return static_cast<std::int32_t>(std::lround(pixels * 254.0 / resolution));
}

}  // namespace

bool FollowPreviousProductSource(CPrinterUnitCtrl* unit, CProduct* product, const PSPrinterStatus& status,
                                 SZELSize stated, SZELSize converted, std::int32_t rotation, std::int32_t* source,
                                 bool* turned) {
  static constexpr const char* kMethod = "CPrintJob::PrePrintCheck";
  // A product already switched is refused, and success sets that same flag below, so a repeated
  // call does not switch it twice.
  if (!unit || !product || product->IsSourceSwitched() || product->IsPaperEndAsked()) return false;
  CZELProduct* previous = nullptr;
  CZELPageInfo* previous_page = nullptr;
  PSPaperSourceEntry entry{};
  std::uint8_t forced = 0;
  unit->LoadProductPrintInfo(&previous, &previous_page, reinterpret_cast<std::uint8_t*>(&entry), &forced);
  if (!previous || !previous_page || forced == 0) return false;
  SZELProductInfo before{};
  if (previous->GetProductInfo(before) != zel::ZELERROR_NO_ERROR) return false;
  const std::int32_t before_rotation = previous_page->GetRotateAngle();
  // The product's own wishes, as its file states them.
  CZELProduct again(false);
  SZELProductInfo now{};
  const std::u16string id = product->GetProductID();
  // The wishes are read afresh from the product's file and not from the object in memory, which
  // may have been changed since, as this method itself does with the source.
  if (again.LoadProductInfo(CPrintServerConfig::get().GetProductFilePath(id.c_str())) != zel::ZELERROR_NO_ERROR ||
      again.GetProductInfo(now) != zel::ZELERROR_NO_ERROR)
    return false;
  if (now.nSenderIP != before.nSenderIP || now.eMagazineID != before.eMagazineID ||
      now.ePaperKind != before.ePaperKind || now.nPaperType != before.nPaperType)
    return false;
  const std::int32_t number = entry.bySource;
  // The number indexes paperSources below, so a value other than 0 or 1 must be refused first.
  if (number != 0 && number != 1) return false;
  const PSMagazineEntry& kept = entry.magazine;
  // The roll now loaded must still have the kind, type and width it had at the forced print.
  const PSMagazineEntry& loaded = status.paperSources[number].magazine;
  if (loaded.nPaperKind != kept.nPaperKind || loaded.nPaperType != kept.nPaperType ||
      loaded.nPaperWidth != kept.nPaperWidth)
    return false;
  // The page lies across the roll as the previous one did: the same width
  // across (exactly for stated sizes, within 2 for sizes from pixels).
  const bool use_stated = stated.nWidth != 0 && stated.nHeight != 0 && before.stPaperSizeMilli.nWidth != 0 &&
                          before.stPaperSizeMilli.nHeight != 0;
  // Both products must state a full size for stated sizes to be compared; otherwise both sides use
  // pixel sizes, so that the two kinds are not mixed.
  const SZELSize size = use_stated ? stated : converted;
  const SZELSize before_size = use_stated ? before.stPaperSizeMilli
                                          : SZELSize{Tenths(before.stPaperSize.nWidth, before.nResolution),
                                                     Tenths(before.stPaperSize.nHeight, before.nResolution)};
  const std::int32_t tolerance = use_stated ? 0 : 2;
  const bool before_turned = Turned(before_rotation);
  // An open rotation takes over the previous page's turn: after a 1020 x 1520 page at 90, the
  // height of 1520 is the width across for both.
  const bool turn = rotation == -1 ? before_turned : Turned(rotation);
  const std::int32_t across = turn ? size.nHeight : size.nWidth;
  const std::int32_t before_across = before_turned ? before_size.nHeight : before_size.nWidth;
  if (!RollFits(before_across, across, tolerance)) return false;
  // Both flags go with the source: MainLoop reports forced printing for a product whose source was
  // switched.
  product->SetForcedSourceFlag(true);
  product->SetSourceSwitched(true);
  product->SetPaperSource(number);
  *source = number;
  *turned = rotation == -1 && turn;
  ZEL_TRACE_MSG(kMethod, "Follow previous product: ePaperSourceNo=%d", number);
  return true;
}
