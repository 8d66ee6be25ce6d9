#pragma once
// The property-sheet session block: one per open sheet.
#include <cstdint>

#include "driver/support/driver_ui_abi.h"

struct SessionBlock {
  std::uint8_t property[88] = {};  // the printer property record "NVProperty"
  std::uint8_t record[zel::drvui::kRecordSize] = {};
  zel::drvui::PrinterHandle printer = 0;
  void* dialog = nullptr;  // the dialog control, once the sheet pages exist
};

// Kind 1 the printer sheet, 2 the document sheet (with the input record
// merged); null when the printer's driver or settings cannot be had.
SessionBlock* MakeSessionBlock(zel::drvui::PrinterHandle printer, const void* input, int kind);
