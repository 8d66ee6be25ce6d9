#pragma once
// CStmWrapper: a bound settings instance's way to the printer's status
// library. It finds the library through the status-monitor module, binds
// its functions by name and turns their raw answers into the settings
// API's records and result codes (5 argument, 11 no such function,
// 9 library not loadable, 13 no data, 6 text not convertible, 7 buffer too
// short, 4 out of memory, else the status-result map).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/module_loader.h"

extern "C" {
using PrStmQueryFn = std::int32_t (*)(const char16_t* printer, std::int32_t kind, std::int32_t* status, void* buffer,
                                      std::int32_t* size);
using PrGetInkNameFn = std::int32_t (*)(const char16_t* printer, std::int32_t index, char16_t* buffer,
                                        std::int32_t* length);
using PrGetStmMonitorTimerFn = std::int32_t (*)(const char16_t* printer, std::int32_t* first, std::int32_t* second,
                                                void* argument);
using PrGetPrinterStatusValueFn = std::int32_t (*)(const char* printer, void* value);
}

// Raw results of the status library as API codes; printer_status for the
// printer-status function's own column.
std::int32_t MapStatusResult(std::int32_t raw, bool printer_status);

class CStmWrapper {
 public:
  // Availability mask bits.
  static constexpr std::int32_t kSpec = 0x01, kInkName = 0x02, kStaticInk = 0x04, kTimer = 0x08, kInkStatus = 0x10,
                                kInkStatusEx = 0x20, kPrinterStatus = 0x40;
  static constexpr std::size_t kSpecSize = 560;

  CStmWrapper() = default;
  virtual ~CStmWrapper();
  CStmWrapper(const CStmWrapper&) = delete;
  CStmWrapper& operator=(const CStmWrapper&) = delete;

  std::int32_t Init(const char16_t* module_path, const char16_t* printer_name, const char16_t* model_name,
                    std::int32_t* mask);
  std::int32_t LocateStatusLibrary(const char16_t* module_path, const char16_t* model_name, std::u16string* path);
  std::int32_t BindStatusLibrary(const std::u16string& path, std::int32_t* mask);

  std::int32_t GetMonitorTimer(std::int32_t* first, std::int32_t* second, void* argument);
  std::int32_t GetPrinterStatus(void* value8, std::int32_t* raw);
  std::int32_t GetStmSpecW(void* record);
  std::int32_t GetStmSpecA(void* record);
  std::int32_t GetInkNameW(std::int32_t kind, std::int32_t index, char16_t* buffer, std::int32_t* length);
  std::int32_t GetInkNameA(std::int32_t kind, std::int32_t index, char* buffer, std::int32_t* length);
  std::int32_t GetStaticInkInfoW(void* entries);
  std::int32_t GetStaticInkInfoA(void* entries);
  std::int32_t GetInkStatusW(void* record);
  std::int32_t GetInkStatusA(void* record);
  std::int32_t GetInkStatusExW(void* record);
  std::int32_t GetInkStatusExA(void* record);
  std::int32_t LoadStmSpec();

  bool SpecCached() const { return spec_cached_ != 0; }

 private:
  std::int32_t Spec(void* record, bool ansi);
  std::int32_t StaticInk(void* entries, bool ansi);
  std::int32_t InkStatus(void* record, bool ansi);
  std::int32_t InkStatusEx(void* record, bool ansi);
  // Probe (kind 0): 13 unless it answers -58 with data.
  std::int32_t Probe(PrStmQueryFn fn, void* buffer, std::int32_t size);

  std::unique_ptr<zel::LoadedModule> library_;
  PrStmQueryFn spec_ = nullptr;
  PrGetInkNameFn ink_name_ = nullptr;
  PrStmQueryFn static_ink_ = nullptr;
  PrGetStmMonitorTimerFn timer_ = nullptr;
  PrStmQueryFn ink_status_ = nullptr;
  PrStmQueryFn ink_status_ex_ = nullptr;
  PrGetPrinterStatusValueFn printer_status_ = nullptr;
  std::u16string printer_;
  std::uint8_t spec_cache_[kSpecSize] = {};
  std::uint8_t spec_cached_ = 0;
};
