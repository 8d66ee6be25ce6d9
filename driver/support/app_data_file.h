#pragma once
// CNVAppIFFile: the small ini files that other programs leave for the driver
// in the common application-data folder's "NORVO" folder ("CCM.DAT",
// "PSOLVER.DAT", "PreInstall.DAT", "CLBASE.DAT", "RPANEL.DAT"). One object
// per request. Results are Win32 codes: 0, 1 (no model folder, or no file
// where a path is asked), 2 (file or value missing or empty), 87 (argument
// missing), 234 (buffer missing or too small; the size then holds the
// length needed with the terminator).
#include <cstdint>
#include <memory>

#include "driver/support/wide_buffer.h"

class CNVAppIFFile {
 public:
  // Throws an int: 8 when memory runs out, 1 when the application-data
  // folder cannot be had. A null driver name gives an object without a
  // model folder.
  explicit CNVAppIFFile(const char16_t* driver_name);
  virtual ~CNVAppIFFile();
  CNVAppIFFile(const CNVAppIFFile&) = delete;
  CNVAppIFFile& operator=(const CNVAppIFFile&) = delete;

  // "CCM.DAT" in the sub folder (relative to the "NORVO" folder).
  std::uint32_t GetCcmFlag(const char16_t* sub_folder, std::int32_t* flag);
  std::uint32_t GetCcmPath(const char16_t* sub_folder, char16_t* buffer, std::uint32_t* size);
  // "PSOLVER.DAT": section "J" for language kind 3, "E" otherwise.
  std::uint32_t GetSolverKeyFile(std::uint16_t language_kind, char16_t* buffer, std::uint32_t* size);
  // "PreInstall.DAT"; the write never creates the file.
  std::uint32_t GetDefaultPrinter(std::int32_t* value);
  std::uint32_t SetDefaultPrinter(std::int32_t value);
  // "CLBASE.DAT", section "<first>.<second>".
  std::uint32_t GetCalibrationFlag(const char16_t* first, const char16_t* second, std::int32_t* flag);
  std::uint32_t GetCalibrationFileName(const char16_t* first, const char16_t* second, char16_t* buffer,
                                       std::uint32_t* size);
  // "RPANEL.DAT" directly in the "NORVO" folder.
  std::uint32_t GetPanelString(const char16_t* section, const char16_t* key, char16_t* buffer,
                               std::uint32_t* size);

 private:
  // Reads a value of at most 259 characters into value (260 units); 0 with
  // its length, or 2 when the file, the key or the value is missing.
  std::uint32_t ReadValue(const char16_t* path, const char16_t* section, const char16_t* key, char16_t* value,
                          std::uint32_t* length);
  std::uint32_t ReadNumber(const char16_t* path, const char16_t* section, const char16_t* key,
                           std::int32_t* number);
  std::uint32_t ReadText(const char16_t* path, const char16_t* section, const char16_t* key, char16_t* buffer,
                         std::uint32_t* size);
  // <maker folder>/<model folder>/<file>; false when there is no model folder.
  bool ModelFilePath(const char16_t* file, zel::drv::CWBuf& path);

  std::unique_ptr<zel::drv::CWBuf> maker_;
  std::unique_ptr<zel::drv::CWBuf> model_;
};
