#pragma once
// Part of the decision whether the next queued product joins the open
// printer job: the paper source the next product would print from must be
// the one of the product printing now. Its own selection decides; when that
// fails, the next product may still follow a product printed by force on
// the same paper.
#include <cstdint>

#include "common/print_records.h"

class CPrinterUnitCtrl;
class CProduct;
class CZELPageInfo;

struct NextProductPaper {
  SZELSize size{};     // pixels, turned as the pages print
  SZELSize size_mm{};  // the stated size, turned likewise
};

// True when `next` prints from `current`'s paper source; `next_page` is the
// record of its first page as read from its folder. Writes the trace of the
// refusing step ("3." or "4.") and returns false otherwise.
bool IsNextProductOnSameSource(CPrinterUnitCtrl* unit, CProduct* current, CProduct* next,
                               CZELPageInfo& next_page, NextProductPaper* out);
