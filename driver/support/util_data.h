#pragma once
// The narrow facade of settings queries that the maker's utility and
// conversion links use, over one settings object (not owned). Every
// operation answers 0 (or does nothing) without a settings object.
#include <cstdint>

#include "platform/spooler.h"

class CData;

class IUtilData {
 public:
  // In this slot order, the destructor last.
  virtual void SetOptionBits(std::uint32_t mask, int on) = 0;
  virtual zel::spooler::PrinterHandle GetPrinterHandle() = 0;
  virtual int GetStatusCommandLine(char16_t* buffer, std::uint32_t count, std::uint16_t kind,
                                   const std::uint32_t* value) = 0;
  virtual int UpdatePrinterEntry(int kind) = 0;
  virtual int WriteStoredValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t id,
                               std::uint32_t type, const void* data, std::uint32_t size, int kind) = 0;
  virtual int ReadStoredValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t id,
                              std::uint32_t* type, void* data, std::uint32_t* size, int kind) = 0;
  virtual int GetConversionModulePath(char16_t* buffer, std::uint32_t count) = 0;
  virtual void GetSystemFolder(char16_t* buffer, std::uint32_t count) = 0;
  virtual const char16_t* GetPrinterName() = 0;
  virtual const char16_t* GetModelName() = 0;
  virtual int GetDataFilePath(char16_t* buffer, std::uint32_t count) = 0;
  virtual int GetUtilityModulePath(char16_t* buffer, std::uint32_t count) = 0;
  virtual int GetIniModelName(char16_t* buffer, std::uint32_t count) = 0;
  virtual int TestOptionBits(std::uint32_t mask) = 0;
  virtual int TestModeBits(std::uint32_t mask) = 0;
  virtual int TestModelFeature4(std::uint32_t mask) = 0;
  virtual int TestModelFeature5(std::uint32_t mask) = 0;
  virtual int TestModelFeature1(std::uint32_t mask) = 0;
  virtual int TestModelFeature2(std::uint32_t mask) = 0;
  virtual int GetWorkFolder(char16_t* buffer, std::uint32_t count) = 0;
  virtual int GetTwoSidedCapability(int kind) = 0;
  virtual int TestModelFeature6(std::uint32_t mask) = 0;
  virtual ~IUtilData() = default;
};

namespace UtilCommon {

class CUtilData : public IUtilData {
 public:
  explicit CUtilData(CData* settings) : settings_(settings) {}
  CUtilData(const CUtilData&) = delete;
  CUtilData& operator=(const CUtilData&) = delete;

  void SetOptionBits(std::uint32_t mask, int on) override;
  zel::spooler::PrinterHandle GetPrinterHandle() override;
  int GetStatusCommandLine(char16_t* buffer, std::uint32_t count, std::uint16_t kind,
                           const std::uint32_t* value) override;
  // Kinds 1 and 2 are registry views; any other kind both.
  int UpdatePrinterEntry(int kind) override;
  // 1 on success. Kinds 1 and 2 pass, others become 4 (both views).
  int WriteStoredValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t id, std::uint32_t type,
                       const void* data, std::uint32_t size, int kind) override;
  // 1 on success; size in/out in bytes. Kinds 1 and 2 pass, others become 0.
  int ReadStoredValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t id, std::uint32_t* type,
                      void* data, std::uint32_t* size, int kind) override;
  int GetConversionModulePath(char16_t* buffer, std::uint32_t count) override;
  void GetSystemFolder(char16_t* buffer, std::uint32_t count) override;
  const char16_t* GetPrinterName() override;
  const char16_t* GetModelName() override;
  int GetDataFilePath(char16_t* buffer, std::uint32_t count) override;
  int GetUtilityModulePath(char16_t* buffer, std::uint32_t count) override;
  int GetIniModelName(char16_t* buffer, std::uint32_t count) override;
  int TestOptionBits(std::uint32_t mask) override;
  int TestModeBits(std::uint32_t mask) override;
  int TestModelFeature4(std::uint32_t mask) override;
  int TestModelFeature5(std::uint32_t mask) override;
  int TestModelFeature1(std::uint32_t mask) override;
  int TestModelFeature2(std::uint32_t mask) override;
  // Stored value 114, else the Windows folder, which is then stored.
  int GetWorkFolder(char16_t* buffer, std::uint32_t count) override;
  int GetTwoSidedCapability(int kind) override;
  int TestModelFeature6(std::uint32_t mask) override;

 private:
  CData* settings_;
};

}  // namespace UtilCommon
