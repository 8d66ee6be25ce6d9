#include "driver/support/app_data_file.h"

#include <cstring>
#include <new>
#include <string>

#include "driver/settings/ini_file.h"
#include "driver/support/safe_text.h"
#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"

namespace {

constexpr std::uint32_t kOk = 0;
constexpr std::uint32_t kNoFolder = 1;
constexpr std::uint32_t kMissing = 2;
constexpr std::uint32_t kBadArgument = 87;
constexpr std::uint32_t kMoreData = 234;
constexpr std::size_t kPathCapacity = 260;
constexpr std::size_t kValueCapacity = 260;

}  // namespace

CNVAppIFFile::CNVAppIFFile(const char16_t* driver_name) {
  maker_.reset(new (std::nothrow) zel::drv::CWBuf(520));
  if (!maker_ || !maker_->Get()) throw 8;
  std::u16string common;
  try {
    const auto folder = zel::ProgramDataFolder();
    if (!zel::EnsureFolder(folder)) throw 1;
    common = zel::ToUtf16(folder.string());
  } catch (const std::bad_alloc&) {
    throw 8;
  } catch (...) {
    throw 1;
  }
  maker_->Join({common.c_str(), u"/NORVO"});
  if (driver_name) {
    model_.reset(new (std::nothrow) zel::drv::CWBuf(260));
    if (!model_ || !model_->Get()) throw 8;
    model_->Set(driver_name);
  }
}

CNVAppIFFile::~CNVAppIFFile() = default;

bool CNVAppIFFile::ModelFilePath(const char16_t* file, zel::drv::CWBuf& path) {
  if (!model_ || !path.Get()) return false;
  path.Join({maker_->Get(), u"/", model_->Get(), u"/", file});
  return true;
}

std::uint32_t CNVAppIFFile::ReadValue(const char16_t* path, const char16_t* section, const char16_t* key,
                                      char16_t* value, std::uint32_t* length) {
  *length = 0;
  value[0] = 0;
  if (!path || !section || !key) return kMissing;
  // A file that does not open reads as no value.
  CNVIniFile file(path);
  const std::uint32_t n = file.GetProfileString(section, key, value, kValueCapacity);
  if (n == 0) return kMissing;
  *length = n;
  return kOk;
}

std::uint32_t CNVAppIFFile::ReadNumber(const char16_t* path, const char16_t* section, const char16_t* key,
                                       std::int32_t* number) {
  char16_t value[kValueCapacity];
  std::uint32_t length = 0;
  const std::uint32_t rc = ReadValue(path, section, key, value, &length);
  if (rc != kOk) return rc;
  *number = zel::TextToInt32(std::u16string_view(value, length));
  return kOk;
}

std::uint32_t CNVAppIFFile::ReadText(const char16_t* path, const char16_t* section, const char16_t* key,
                                     char16_t* buffer, std::uint32_t* size) {
  char16_t value[kValueCapacity];
  std::uint32_t length = 0;
  const std::uint32_t rc = ReadValue(path, section, key, value, &length);
  if (rc != kOk) return rc;
  const std::uint32_t passed = *size;
  const std::uint32_t needed = length + 1;
  *size = needed;
  if (!buffer || passed < needed) return kMoreData;
  zel::drv::SafeCopyW(buffer, passed, value);
  return kOk;
}

std::uint32_t CNVAppIFFile::GetCcmFlag(const char16_t* sub_folder, std::int32_t* flag) {
  if (!flag) return kBadArgument;
  if (!maker_) return kNoFolder;
  zel::drv::CWBuf path(kPathCapacity);
  if (!path.Get()) return kMissing;
  if (!sub_folder) return kMissing;
  path.Join({maker_->Get(), u"/", sub_folder, u"/CCM.DAT"});
  return ReadNumber(path.Get(), u"CCM", u"Flag", flag);
}

std::uint32_t CNVAppIFFile::GetCcmPath(const char16_t* sub_folder, char16_t* buffer, std::uint32_t* size) {
  if (!sub_folder || !size) return kBadArgument;
  if (!maker_) return kNoFolder;
  zel::drv::CWBuf path(520);
  if (!path.Get()) return kNoFolder;
  path.Join({maker_->Get(), u"/", sub_folder, u"/CCM.DAT"});
  CNVIniFile file(path.Get());
  if (!file.CanOpen()) return kNoFolder;
  const std::uint32_t passed = *size;
  const std::uint32_t needed = static_cast<std::uint32_t>(zel::U16Len(path.Get(), 520)) + 1;
  *size = needed;
  if (!buffer || passed < needed) return kMoreData;
  zel::drv::SafeCopyW(buffer, passed, path.Get());
  return kOk;
}

std::uint32_t CNVAppIFFile::GetSolverKeyFile(std::uint16_t language_kind, char16_t* buffer, std::uint32_t* size) {
  if (!size) return kBadArgument;
  zel::drv::CWBuf path(kPathCapacity);
  if (!ModelFilePath(u"PSOLVER.DAT", path)) return kNoFolder;
  return ReadText(path.Get(), language_kind == 3 ? u"J" : u"E", u"KeyFile", buffer, size);
}

std::uint32_t CNVAppIFFile::GetDefaultPrinter(std::int32_t* value) {
  if (!value) return kBadArgument;
  zel::drv::CWBuf path(kPathCapacity);
  if (!ModelFilePath(u"PreInstall.DAT", path)) return kNoFolder;
  return ReadNumber(path.Get(), u"PreInstall", u"DefaultPrinter", value);
}

std::uint32_t CNVAppIFFile::SetDefaultPrinter(std::int32_t value) {
  zel::drv::CWBuf path(kPathCapacity);
  if (!ModelFilePath(u"PreInstall.DAT", path)) return kNoFolder;
  CNVIniFile file(path.Get());
  if (!file.CanOpen()) return kMissing;
  try {
    const std::u16string text = zel::ToUtf16(std::to_string(value));
    const std::u16string key = u"DefaultPrinter";
    return zel::ProfileWrite(zel::PathFromU16(path.Get()), u"PreInstall", &key, &text) ? kOk : kMissing;
  } catch (...) {
    return kMissing;
  }
}

std::uint32_t CNVAppIFFile::GetCalibrationFlag(const char16_t* first, const char16_t* second, std::int32_t* flag) {
  if (!first || !second || !flag) return kBadArgument;
  zel::drv::CWBuf path(kPathCapacity);
  if (!ModelFilePath(u"CLBASE.DAT", path)) return kNoFolder;
  zel::drv::CWBuf section(kPathCapacity);
  if (!section.Get()) return kMissing;
  section.Join({first, u".", second});
  return ReadNumber(path.Get(), section.Get(), u"Flag", flag);
}

std::uint32_t CNVAppIFFile::GetCalibrationFileName(const char16_t* first, const char16_t* second, char16_t* buffer,
                                                   std::uint32_t* size) {
  if (!first || !second || !size) return kBadArgument;
  zel::drv::CWBuf path(kPathCapacity);
  if (!ModelFilePath(u"CLBASE.DAT", path)) return kNoFolder;
  zel::drv::CWBuf section(kPathCapacity);
  if (!section.Get()) return kMissing;
  section.Join({first, u".", second});
  return ReadText(path.Get(), section.Get(), u"CalFN", buffer, size);
}

std::uint32_t CNVAppIFFile::GetPanelString(const char16_t* section, const char16_t* key, char16_t* buffer,
                                           std::uint32_t* size) {
  if (!key || !size) return kBadArgument;
  zel::drv::CWBuf path(kPathCapacity);
  if (!path.Get()) return kMissing;
  path.Join({maker_->Get(), u"/RPANEL.DAT"});
  return ReadText(path.Get(), section, key, buffer, size);
}
