/*
 * Passes each query on to the settings object after checking it and, for most text results, the
 * caller's buffer. Along the way it adapts conventions: registry view kinds are narrowed to the
 * values the layer below is given, and status codes where 0 means success become 1 for success.
 * GetWorkFolder does more, as it reads a stored folder and stores a fallback when there is none.
 */
#include "driver/support/util_data.h"

#include <cstring>
#include <string>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/safe_text.h"

namespace UtilCommon {

namespace {

constexpr std::uint32_t kWorkFolderValue = 114;
constexpr int kBothViews = 4;

// Kinds 1 and 2 pass through; 0, 3 or 7 all become 4.
int WriteKind(int kind) { return kind == 1 || kind == 2 ? kind : kBothViews; }
// Reads fall back to 0 where writes use 4, so the two helpers are not interchangeable.
int ReadKind(int kind) { return kind == 1 || kind == 2 ? kind : 0; }

}  // namespace

void CUtilData::SetOptionBits(std::uint32_t mask, int on) {
  if (settings_) settings_->SetBits460(mask, on);
}

zel::spooler::PrinterHandle CUtilData::GetPrinterHandle() { return settings_ ? settings_->GetPrinterHandle() : 0; }

int CUtilData::GetStatusCommandLine(char16_t* buffer, std::uint32_t count, std::uint16_t kind,
                                    const std::uint32_t* value) {
  return settings_ && buffer ? settings_->BuildStatusCommandLine(buffer, count, kind, value) : 0;
}

int CUtilData::UpdatePrinterEntry(int kind) {
  return settings_ ? settings_->CreatePrinterKey(u"SOFTWARE\\NORVO\\PRINTER\\", WriteKind(kind)) : 0;
}

int CUtilData::WriteStoredValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t id,
                                std::uint32_t type, const void* data, std::uint32_t size, int kind) {
  if (!settings_) return 0;
  // The registry layer returns 0 on success; the result is turned round for the caller.
  return settings_->Reg().WriteNamedValue(key_part, value_name, id, type, data, size, WriteKind(kind)) == 0 ? 1 : 0;
}

// The type parameter is there for the interface and is never written, so callers cannot learn the
// stored type from it.
int CUtilData::ReadStoredValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t id,
                               std::uint32_t* /*type*/, void* data, std::uint32_t* size, int kind) {
  if (!settings_ || !size) return 0;
  return settings_->Reg().ReadNamedValue(key_part, value_name, id, data, size, ReadKind(kind)) == 0 ? 1 : 0;
}

int CUtilData::GetConversionModulePath(char16_t* buffer, std::uint32_t count) {
  return settings_ && buffer ? settings_->GetDriverFilePathByKey(u"BRSModule", buffer, count) : 0;
}

void CUtilData::GetSystemFolder(char16_t* buffer, std::uint32_t count) {
  if (settings_ && buffer) settings_->GetSystemFolder(buffer, count);
}

const char16_t* CUtilData::GetPrinterName() { return settings_ ? settings_->GetPrinterName() : nullptr; }

const char16_t* CUtilData::GetModelName() { return settings_ ? settings_->GetDmModelName() : nullptr; }

int CUtilData::GetDataFilePath(char16_t* buffer, std::uint32_t count) {
  return settings_ && buffer ? settings_->GetDataFilePath(buffer, count) : 0;
}

int CUtilData::GetUtilityModulePath(char16_t* buffer, std::uint32_t count) {
  return settings_ && buffer ? settings_->Flnx().GetUtilityModule(buffer, count) : 0;
}

int CUtilData::GetIniModelName(char16_t* buffer, std::uint32_t count) {
  return settings_ && buffer ? settings_->Flnx().GetIniModelName(buffer, count) : 0;
}

int CUtilData::TestOptionBits(std::uint32_t mask) { return settings_ ? settings_->TestBits460(mask) : 0; }

int CUtilData::TestModeBits(std::uint32_t mask) {
  if (!settings_) return 0;
  // One matching bit is enough: with mask 6, a field holding 2 gives 1. The answer is 1 or 0, not
  // the masked bits.
  return (zel::drv::ReadField<std::uint32_t>(settings_->CDevMode::GetRecord(), 292) & mask) ? 1 : 0;
}

int CUtilData::TestModelFeature4(std::uint32_t mask) { return settings_ ? settings_->TestModelFeature(4, mask) : 0; }
int CUtilData::TestModelFeature5(std::uint32_t mask) { return settings_ ? settings_->TestModelFeature(5, mask) : 0; }
int CUtilData::TestModelFeature1(std::uint32_t mask) { return settings_ ? settings_->TestModelFeature(1, mask) : 0; }
int CUtilData::TestModelFeature2(std::uint32_t mask) { return settings_ ? settings_->TestModelFeature(2, mask) : 0; }
int CUtilData::TestModelFeature6(std::uint32_t mask) { return settings_ ? settings_->TestModelFeature(6, mask) : 0; }

int CUtilData::GetWorkFolder(char16_t* buffer, std::uint32_t count) {
  if (!settings_ || !buffer || count == 0) return 0;
  std::u16string folder(260, u'\0');
  // The size is passed in bytes: 260 characters make 520.
  std::uint32_t size = static_cast<std::uint32_t>(folder.size() * sizeof(char16_t));
  // A value that reads well but is empty counts as missing and takes the fallback too.
  if (settings_->ReadStoredValue(kWorkFolderValue, folder.data(), &size, 0) == 0 && folder[0] != 0) {
    // The string still has its full 260 characters, so it is cut at the first NUL.
    folder.resize(std::char_traits<char16_t>::length(folder.c_str()));
  } else {
    char16_t windows[260] = {};
    settings_->GetWindowsFolder(windows, 260);
    folder = windows;
    // The stored size includes the NUL: a folder of 10 characters is written as 22 bytes. The
    // result is not checked, so a failed write still gives the caller the folder, and the next
    // call tries again.
    settings_->WriteStoredValue(kWorkFolderValue, folder.c_str(),
                                static_cast<std::uint32_t>((folder.size() + 1) * sizeof(char16_t)), 0);
  }
  zel::drv::SafeCopyW(buffer, count, folder.c_str());
  return 1;
}

int CUtilData::GetTwoSidedCapability(int kind) { return settings_ ? settings_->ModelSupportsDuplexKind(kind) : 0; }

}  // namespace UtilCommon
