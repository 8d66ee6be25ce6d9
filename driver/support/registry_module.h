#pragma once
// CAUDFWrapper: the registry access module that the driver's data file
// names ("NVAUDF0164" of "User Mode Printer Driver Information", a file
// beside the data file), its entry points bound by ordinal for the
// object's life. Callers use the entry points directly.
#include <cstdint>

#include "driver/support/hresult.h"
#include "platform/module_loader.h"
#include "platform/registry_api.h"

class CAUDFWrapper {
 public:
  using HKey = zel::reg::HKey;
  using CreateKeyFn = std::int32_t (*)(HKey, const char16_t*, std::uint32_t, char16_t*, std::uint32_t,
                                       std::uint32_t, const void*, HKey*, std::uint32_t*);
  using OpenKeyFn = std::int32_t (*)(HKey, const char16_t*, std::uint32_t, std::uint32_t, HKey*);
  using DeleteKeyFn = std::int32_t (*)(HKey, const char16_t*);
  using CloseKeyFn = std::int32_t (*)(HKey);
  using EnumKeyFn = std::int32_t (*)(HKey, std::uint32_t, char16_t*, std::uint32_t*, std::uint32_t*, char16_t*,
                                     std::uint32_t*, std::uint64_t*);
  using QueryValueFn = std::int32_t (*)(HKey, const char16_t*, std::uint32_t*, std::uint32_t*, std::uint8_t*,
                                        std::uint32_t*);
  using DeleteValueFn = std::int32_t (*)(HKey, const char16_t*);
  using SetValueFn = std::int32_t (*)(HKey, const char16_t*, std::uint32_t, std::uint32_t, const std::uint8_t*,
                                      std::uint32_t);
  using EnumValueFn = std::int32_t (*)(HKey, std::uint32_t, char16_t*, std::uint32_t*, std::uint32_t*,
                                       std::uint32_t*, std::uint8_t*, std::uint32_t*);
  using QueryInfoFn = std::int32_t (*)(HKey, char16_t*, std::uint32_t*, std::uint32_t*, std::uint32_t*,
                                       std::uint32_t*, std::uint32_t*, std::uint32_t*, std::uint32_t*,
                                       std::uint32_t*, std::uint32_t*, std::uint64_t*);
  using NotifyFn = std::int32_t (*)(std::uint32_t, std::uint32_t*, std::uint32_t*);

  CAUDFWrapper() = default;
  virtual ~CAUDFWrapper();
  CAUDFWrapper(const CAUDFWrapper&) = delete;
  CAUDFWrapper& operator=(const CAUDFWrapper&) = delete;

  // kEInvalidArg for a null path; kEFail when the key is missing or the
  // module does not load; 0 when loaded (missing entry points stay null).
  zel::drv::HResult Load(const char16_t* driver_data_file);
  bool Loaded() const { return module_.Loaded(); }

  // In the order of their ordinals 2, 4, 6, 9, 11, 13, 15, 17, 19, 7, 20.
  CreateKeyFn create_key = nullptr;      // 2
  OpenKeyFn open_key = nullptr;          // 4
  DeleteKeyFn delete_key = nullptr;      // 6
  EnumKeyFn enum_key = nullptr;          // 9
  QueryValueFn query_value = nullptr;    // 11
  DeleteValueFn delete_value = nullptr;  // 13
  SetValueFn set_value = nullptr;        // 15
  EnumValueFn enum_value = nullptr;      // 17
  QueryInfoFn query_info = nullptr;      // 19
  CloseKeyFn close_key = nullptr;        // 7
  NotifyFn notify = nullptr;             // 20

 private:
  zel::LoadedModule module_;
};
