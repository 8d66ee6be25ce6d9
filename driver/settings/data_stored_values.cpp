// The settings object's values outside the record: the region of the
// installed driver from the driver data file, and the stored values of the
// registry store by number.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/support/profile_text.h"
#include "driver/support/safe_text.h"
#include "platform/private_profile.h"

namespace {

// Stored value numbers of the registry store.
constexpr std::uint32_t kHvrdOption = 104;     // "NB_HVRDOPTION"
constexpr std::uint32_t kTempFilePath = 103;   // "TempFilePath"
constexpr std::uint32_t kInkInfo = 108;        // "INKINF"
constexpr std::uint32_t kMessageFlags = 120;   // "MESDLG_FLAG"
constexpr std::uint32_t kUnnamed = 119;        // no value of its own
constexpr std::uint32_t kPlatenInfo = 121;     // "PLATENINF"
constexpr std::uint32_t kPrinterOption = 127;  // "Silent"
constexpr std::uint32_t kIwfInfo = 146;        // "NVIWF_INFO"
constexpr std::uint32_t kHtInfo = 147;         // "NVHT_INFO"
constexpr std::uint32_t kRtInfo = 150;         // "NVRT_INFO"
constexpr std::uint32_t kDialogPosition = 184; // "DLGPOS"
constexpr std::uint32_t kBrsInfo = 259;        // "BRSInfo"
constexpr std::uint32_t kDuplexInfo = 265;     // "DUPLEXINFO"
constexpr std::uint32_t kAutoBinMedia = 276;   // "AUTO_BIN_DEF_MEDIA"

constexpr int kDefaultView = 0;
constexpr int kBothViews = 4;
constexpr std::size_t kRegionChars = 32;

}  // namespace

// ---- Region ----

std::uint32_t CData::RegionText(const char16_t* key, char16_t* out) {
  out[0] = 0;
  char16_t data_file[260];
  if (!Flnx().GetDataFilePath(data_file, 260)) return 0;
  std::optional<std::u16string> value;
  try {
    value = zel::drv::KeptProfileGet(zel::PathFromU16(data_file), u"Region Setting", key);
  } catch (...) {
    return 0;
  }
  if (!value) return 0;
  if (value->size() > kRegionChars) return static_cast<std::uint32_t>(value->size());
  zel::drv::SafeCopyW(out, kRegionChars + 1, value->c_str());
  return static_cast<std::uint32_t>(value->size());
}

int CData::GetRegionCode() {
  char16_t text[kRegionChars + 1];
  const std::uint32_t n = RegionText(u"Region", text);
  if (n == 0 || n > kRegionChars) return 0;
  static const struct {
    const char16_t* text;
    int code;
  } kCodes[] = {{u"A", 1}, {u"W", 2}, {u"J", 3}, {u"P", 4}, {u"L", 5}, {u"B", 5}};
  for (const auto& c : kCodes)
    if (std::u16string(text) == c.text) return c.code;
  return 0;
}

int CData::IsAowsfUnset() {
  char16_t text[kRegionChars + 1];
  const std::uint32_t n = RegionText(u"AOWSF", text);
  return n <= kRegionChars && std::u16string(text) == u"1" ? 0 : 1;
}

int CData::IsRegionGroupWJP() {
  const int code = GetRegionCode();
  return code == 2 || code == 3 || code == 4 ? 1 : 0;
}

int CData::IsRegionGroupAL() {
  const int code = GetRegionCode();
  return code == 1 || code == 5 ? 1 : 0;
}

int CData::IsStoredValueReadable(std::uint32_t number, void* data, std::uint32_t* size, int view) {
  return Reg().ReadStoredValue(number, data, size, view) == 0 ? 1 : 0;
}

// ---- Folders ----

int CData::GetTempFolder(char16_t* buffer, std::uint32_t capacity) {
  if (buffer == nullptr || capacity == 0) return 1;
  char16_t stored[260] = {};
  std::uint32_t size = sizeof stored;
  if (Reg().ReadStoredValue(kTempFilePath, stored, &size, kDefaultView) == 0 && stored[0] != 0) {
    zel::drv::SafeCopyW(buffer, capacity, stored);
    return 1;
  }
  char16_t windows[260] = {};
  Flnx().GetWindowsFolder(windows, 260);
  zel::drv::SafeCopyW(buffer, capacity, windows);
  std::size_t length = 0;
  zel::drv::SafeLengthW(windows, 260, &length);
  Reg().WriteStoredValue(kTempFilePath, windows, static_cast<std::uint32_t>(2 * length + 2), kBothViews);
  return 1;
}

int CData::GetModelFilesFolder(char16_t* buffer, std::uint32_t capacity) {
  if (buffer == nullptr) return 0;
  char16_t folder[260] = {};
  if (!Flnx().GetFilesFolder(GetDmModelName(), folder)) return 0;
  zel::drv::SafeCopyW(buffer, capacity, folder);
  return 1;
}

// ---- Stored values ----

// The store keeps this value in two bytes.
int CData::IsHvrdOptionOn() {
  std::uint16_t v = 0;
  std::uint32_t size = sizeof v;
  return Reg().ReadStoredValue(kHvrdOption, &v, &size, kDefaultView) == 0 && v == 1 ? 1 : 0;
}

int CData::SetHvrdOption(std::uint32_t value) {
  const auto v = static_cast<std::uint16_t>(value);
  return Reg().WriteStoredValue(kHvrdOption, &v, sizeof v, kBothViews) == 0 ? 1 : 0;
}

int CData::WriteInkInfo(const void* record) {
  if (record == nullptr) return 0;
  return Reg().WriteStoredValue(kInkInfo, record, 32, kBothViews) == 0 ? 1 : 0;
}

int CData::GetPlatenInfo(std::uint32_t* out) {
  if (out == nullptr) return 0;
  std::uint32_t v = 0, size = sizeof v;
  if (Reg().ReadStoredValue(kPlatenInfo, &v, &size, kDefaultView) != 0) {
    *out = 0;
    return 0;
  }
  *out = v;
  return 1;
}

int CData::SetPlatenInfo(std::uint32_t value) {
  return Reg().WriteStoredValue(kPlatenInfo, &value, sizeof value, kBothViews) == 0 ? 1 : 0;
}

namespace {

// The block kept when the value cannot be read: the count and "2" up to
// it for the first value, zeros for the second.
void DefaultInfoBlock(std::uint8_t* block, std::uint32_t count, bool twos) {
  std::memset(block, twos ? '2' : 0, 8);
  block[0] = static_cast<std::uint8_t>(count);
  for (std::uint32_t i = count + 1; i < 8; ++i) block[i] = 0;
}

}  // namespace

int CData::SetIwfInfo(const void* block) {
  if (block == nullptr || !TestModelFlags('E', 1)) return 0;
  Reg().WriteStoredValue(kIwfInfo, block, 8, kBothViews);
  return 1;
}

int CData::GetIwfInfo(void* block) {
  if (block == nullptr || !TestModelFlags('E', 1)) return 0;
  std::uint32_t size = 8;
  if (Reg().ReadStoredValue(kIwfInfo, block, &size, kDefaultView) == 0 && size == 8) return 1;
  std::uint32_t count = 0;
  if (!GetModelByte(76, &count)) count = 0;
  DefaultInfoBlock(static_cast<std::uint8_t*>(block), count, true);
  return 0;
}

int CData::SetHtInfo(const void* block) {
  if (block == nullptr || !TestModelFlags('E', 2)) return 0;
  Reg().WriteStoredValue(kHtInfo, block, 8, kBothViews);
  return 1;
}

int CData::GetHtInfo(void* block) {
  if (block == nullptr || !TestModelFlags('E', 2)) return 0;
  std::uint32_t size = 8;
  if (Reg().ReadStoredValue(kHtInfo, block, &size, kDefaultView) == 0 && size == 8) return 1;
  std::uint32_t count = 0;
  if (!GetModelByte(77, &count)) count = 0;
  DefaultInfoBlock(static_cast<std::uint8_t*>(block), count, false);
  return 0;
}

int CData::SetMessageDialogFlags(std::uint32_t flags) {
  return Reg().WriteStoredValue(kMessageFlags, &flags, sizeof flags, kBothViews) == 0 ? 1 : 0;
}

int CData::GetMessageDialogFlags(std::uint32_t* out) {
  if (out == nullptr) return 0;
  *out = 0;
  std::uint32_t size = sizeof *out;
  return Reg().ReadStoredValue(kMessageFlags, out, &size, kDefaultView) == 0 ? 1 : 0;
}

int CData::GetStoredFlag127A() {
  std::uint32_t value = 0, size = sizeof value;
  if (Reg().ReadStoredValue(kPrinterOption, &value, &size, kDefaultView) == 0) return static_cast<int>(value);
  return TestModelFlags('A', 0x2000000);
}

int CData::GetStoredFlag127B() {
  std::uint32_t value = 0, size = sizeof value;
  if (Reg().ReadStoredValue(kPrinterOption, &value, &size, kDefaultView) == 0) return static_cast<int>(value);
  return TestModelFlags('A', 1024);
}

int CData::SetDialogPosition(const void* block) {
  if (block == nullptr) return 0;
  return Reg().WriteStoredValue(kDialogPosition, block, 16, kBothViews) == 0 ? 1 : 0;
}

int CData::GetDialogPosition(void* block) {
  if (block == nullptr) return 0;
  std::memset(block, 0, 16);
  std::uint32_t size = 16;
  return Reg().ReadStoredValue(kDialogPosition, block, &size, kDefaultView) == 0 ? 1 : 0;
}

std::uint32_t CData::GetRtInfo() {
  if (!TestModelFlags('B', 0x4000)) return 0;
  std::uint32_t v = 0, size = sizeof v;
  return Reg().ReadStoredValue(kRtInfo, &v, &size, kDefaultView) == 0 ? v : 0;
}

int CData::SetRtInfo(std::uint32_t value) {
  if (!TestModelFlags('B', 0x4000)) return 0;
  Reg().WriteStoredValue(kRtInfo, &value, sizeof value, kBothViews);
  return 1;
}

int CData::GetStoredValue259(std::uint32_t* out) {
  if (out == nullptr) return 0;
  *out = 0;
  std::uint32_t size = sizeof *out;
  return Reg().ReadStoredValue(kBrsInfo, out, &size, kDefaultView) == 0 ? 1 : 0;
}

int CData::SetStoredValue259(std::uint32_t value) {
  return Reg().WriteStoredValue(kBrsInfo, &value, sizeof value, kBothViews) == 0 ? 1 : 0;
}

std::uint32_t CData::GetStoredValue276() {
  std::uint32_t v = 0, size = sizeof v;
  if (Reg().ReadStoredValue(kAutoBinMedia, &v, &size, kDefaultView) == 0) return v;
  std::uint32_t kinds = 0;
  if (!CCfgDat::GetPaperKindCount(&kinds)) return 0;
  for (std::uint32_t i = 0; i < kinds && i <= 0xFFFF; ++i)
    if (TestPaperKindDword12(static_cast<std::uint16_t>(i), 16)) return i;
  return 0;
}

std::uint32_t CData::GetUnnamedOption(std::uint32_t* out) {
  std::uint32_t size = out ? sizeof *out : 0;
  return Reg().ReadStoredValue(kUnnamed, out, &size, kDefaultView);
}

std::uint32_t CData::SetUnnamedOption(std::uint32_t value) {
  return Reg().WriteStoredValue(kUnnamed, &value, sizeof value, kBothViews);
}

std::uint32_t CData::GetDuplexInfo() {
  std::uint32_t v = 0, size = sizeof v;
#if ZEL_DRIVER_QUEUE
  // Only a stored 1 is on; a missing value is off and stays missing.
  return Reg().ReadStoredValue(kDuplexInfo, &v, &size, kDefaultView) == 0 && v == 1 ? 1 : 0;
#endif
  if (Reg().ReadStoredValue(kDuplexInfo, &v, &size, kDefaultView) == 0) return v;
  v = TestModelFlags('D', 0x20) ? 1 : 0;
  Reg().WriteStoredValue(kDuplexInfo, &v, sizeof v, kBothViews);
  return v;
}

int CData::SetDuplexInfo(std::uint32_t value) {
  return Reg().WriteStoredValue(kDuplexInfo, &value, sizeof value, kBothViews) == 0 ? 1 : 0;
}

// ---- Serial number and the board backup files kept under it ----

namespace {

constexpr std::uint32_t kSerialNo = 159;
constexpr std::uint32_t kBrsFileName = 261;
constexpr std::uint32_t kBrsExtractFileName = 262;
constexpr std::uint32_t kMoreData = 234;
constexpr int kView32 = 2;

}  // namespace

int CData::ReadStoredValue159(char16_t* serial) {
  if (serial == nullptr) return 0;
  serial[0] = 0;
  std::uint32_t size = 0;
  const std::uint32_t rc = Reg().ReadStoredValue(kSerialNo, nullptr, &size, kDefaultView);
  if ((rc != 0 && rc != kMoreData) || size == 0) return 0;
  std::vector<char16_t> block;
  try {
    block.assign(size / 2 + 1, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (Reg().ReadStoredValue(kSerialNo, block.data(), &size, kDefaultView) != 0) return 0;
  zel::drv::SafeCopyNW(serial, 260, block.data(), 259);
  return 1;
}

int CData::ReadSerialPath(std::uint32_t number, char16_t* path) {
  if (path == nullptr) return 0;
  path[0] = 0;
  char16_t serial[260];
  if (!ReadStoredValue159(serial)) return 0;
  char16_t value[261] = {};
  std::uint32_t size = 520;
  if (Reg().ReadNamedValue(serial, nullptr, number, value, &size, kView32) != 0) return 0;
  zel::drv::SafeCopyW(path, 260, value);
  return 1;
}

int CData::GetStoredPathA(char16_t* path) { return ReadSerialPath(kBrsFileName, path); }
int CData::GetStoredPathB(char16_t* path) { return ReadSerialPath(kBrsExtractFileName, path); }

int CData::WriteBrsExtractFileName(const char16_t* text) {
  if (text == nullptr) return 0;
  char16_t serial[260];
  if (!ReadStoredValue159(serial)) return 0;
  char16_t value[130] = {};
  zel::drv::SafeCopyW(value, 130, text);
  return Reg().WriteNamedValue(serial, nullptr, kBrsExtractFileName, 1, value, sizeof value, kBothViews) == 0 ? 1
                                                                                                                : 0;
}

int CData::StoreWindowRect184(const std::int32_t rect[4]) {
  if (rect == nullptr) return 1;
  return static_cast<int>(Reg().WriteStoredValue(184, rect, 16, kBothViews));
}

int CData::ReadWindowRect184(std::int32_t rect[4]) {
  if (rect == nullptr) return 1;
  std::memset(rect, 0, 16);
  std::uint32_t size = 16;
  const std::uint32_t r = Reg().ReadStoredValue(184, rect, &size, kDefaultView);
  if (r == 0 && size != 16) {
    std::memset(rect, 0, 16);
    return 2;
  }
  return static_cast<int>(r);
}
