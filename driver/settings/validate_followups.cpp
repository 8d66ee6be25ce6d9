// The follow-up rules that the change operations run at their places: the
// mode matching, the mode options, the data-file profiles and the page
// geometry. Until those land, each leaves the record as it is.
#include <cstring>

#include "driver/settings/data.h"

void CData::RecomputeGeometry() {}
void CData::PlaceWatermark() {}
void CData::ApplyColourChange(int, std::int32_t) {}
void CData::ApplyQualityLookup(std::int32_t) {}
void CData::ApplySelectionMethodRules(std::int32_t) {}
void CData::ApplyPaperKindChange(std::int32_t) {}
void CData::ApplyColourCorrectionMethod(std::int32_t) {}
void CData::RematchModeOption(int, std::int32_t) {}
void CData::RematchMode(int, std::int32_t) {}
void CData::SelectDataFileProfiles() {}
void CData::ApplyPaperDependentOption() {}
std::uint16_t CData::GetDefaultSubMode() { return static_cast<std::uint16_t>(Get346()); }


// Of the capability queries, the status program link and the printer
// record access, until those land: no length limit, no colour-adjustment
// choices, no status program; the printer record through the spooler.
std::int32_t CData::GetSourceLengthLimit(std::uint32_t) { return 0; }
void CData::UpdateLengthLimitFlag(std::int32_t) {}
int CData::GetColourAdjustmentChoice(std::uint32_t, std::uint32_t* choice, std::uint8_t* flags) {
  if (choice) *choice = 3;
  if (flags) *flags = 0;
  return 0;
}
int CData::BuildStatusCommandLine(char16_t*, std::uint32_t, std::uint16_t, std::uint32_t*) { return -1; }

void CData::ApplyIcmFlag(int on) {
  const std::uint32_t method = GetDmICMMethod();
  SetBits456(0x4000, on ? 1 : 0);
  if (method == 3 && on) CDevMode::SetDmICMMethod(1);
  if (method == 1 && !on) CDevMode::SetDmICMMethod(3);
}

int CData::ReadPrinterRecord(void* record, std::uint32_t size) {
  if (record == nullptr || size > kDevModeSize) return 0;
  zel::spooler::PrinterInfo info;
  try {
    if (!zel::spooler::GetPrinter(GetPrinterHandle(), 2, &info) || info.devmode.size() < size) return 0;
  } catch (...) {
    return 0;
  }
  std::memcpy(record, info.devmode.data(), size);
  AdjustIcmMethod(record);
  return 1;
}

int CData::WritePrinterRecord(const void* record, std::uint32_t size) {
  if (record == nullptr || size > kDevModeSize) return 0;
  zel::spooler::PrinterHandle printer = 0;
  if (!zel::spooler::OpenPrinter(GetPrinterName(), &printer)) return 0;
  bool done = false;
  try {
    zel::spooler::PrinterInfo info;
    if (zel::spooler::GetPrinter(printer, 2, &info)) {
      if (info.devmode.size() < kDevModeSize) info.devmode.resize(kDevModeSize, 0);
      std::memcpy(info.devmode.data(), record, size);
      done = zel::spooler::SetPrinter(printer, 2, info);
    }
  } catch (...) {
    done = false;
  }
  zel::spooler::ClosePrinter(printer);
  return done ? 1 : 0;
}
