/*
 * Gathers what a property sheet works on into one heap block. The settings are opened just for
 * this call: their device record is copied out, the property record comes from the printer's
 * stored data or a fresh default, and any input is merged last. The caller owns the returned
 * block.
 */
#include "driver/support/session_block.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "driver/settings/record_bytes.h"
#include "driver/support/entry_settings.h"
#include "driver/support/record_convert.h"

using zel::drv::ReadField;
using zel::drv::WriteField;

namespace {

namespace sp = zel::spooler;
using zel::drvui::kRecordSize;

}  // namespace

SessionBlock* MakeSessionBlock(zel::drvui::PrinterHandle printer, const void* input, int kind) {
  std::unique_ptr<SessionBlock> block(new (std::nothrow) SessionBlock);
  if (!block) return nullptr;
  block->printer = printer;
  sp::DriverInfo driver;
  // Level 2 is asked for only as a test that the printer has a driver; the answer itself is not
  // kept.
  if (!sp::GetPrinterDriver(printer, 2, &driver)) return nullptr;
  EntrySettings settings(printer);
  if (!settings.built()) return nullptr;
  std::memcpy(block->record, settings->CDevMode::GetRecord(), kRecordSize);
  std::uint32_t type = 0;
  std::vector<std::uint8_t> stored;
  // A longer stored value is accepted too, but only its first 88 bytes are kept.
  if (sp::GetPrinterData(printer, u"NVProperty", &type, &stored) == 0 && stored.size() >= 88 &&
      ReadField<std::uint16_t>(stored.data(), 0) == 1312) {
    std::memcpy(block->property, stored.data(), 88);
  } else {
    std::memset(block->property, 0, 88);
    WriteField<std::uint16_t>(block->property, 0, 1312);
    const std::uint32_t sources = settings->ListSourceIds(nullptr, nullptr);
    std::memcpy(block->property + 4, &sources, 4);
  }
  if (kind == 1) {
    settings->DeleteStoreValue(nullptr, nullptr, 190, 4);
    settings->DeleteStoreValue(nullptr, nullptr, 191, 4);
  } else if (kind == 2 && input) {
    MergeApplicationRecord(settings.get(), input);
    // The merge changes the settings, not the block, so the record is copied a second time.
    std::memcpy(block->record, settings->CDevMode::GetRecord(), kRecordSize);
  }
  return block.release();
}

