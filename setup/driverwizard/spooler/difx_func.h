#pragma once
// CDIFxFunc: the driver-package library's four package calls. The library
// is loaded from the path the setup chose; each call keeps SETUPAPI's
// global setup flags as they were (the library changes them) and logs the
// change; preinstall and install run on a worker thread while the wait
// window stays responsive.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace driverwizard {

class CLogFile;

inline constexpr std::uint32_t kDifxSilent = 0x2;
inline constexpr std::uint32_t kDifxOnlyIfDevicePresent = 0x8;
inline constexpr std::uint32_t kDifxLegacyMode = 0x10;
inline constexpr std::uint32_t kDifxNoLibrary = 0x80000000u;
inline constexpr std::uint32_t kDifxRequiresInteractive = 0x5B3;
inline constexpr std::uint32_t kDifxNoSuchDevinst = 0xE000020B;

class CDIFxFunc {
 public:
  // No path (or an empty one) or a failed load leaves every call missing.
  // The log window (the main window) answers 11068 with the wait window.
  CDIFxFunc(CLogFile* log, const char16_t* library_path, void* log_window);
  ~CDIFxFunc();
  CDIFxFunc(const CDIFxFunc&) = delete;
  CDIFxFunc& operator=(const CDIFxFunc&) = delete;

  std::uint32_t DriverPackagePreinstallEx(std::u16string_view inf, bool only_if_device_present, bool legacy);
  std::uint32_t DriverPackageInstallEx(std::u16string_view inf, bool silent, bool only_if_device_present,
                                       bool legacy);
  std::uint32_t DriverPackageUninstallEx(std::u16string_view inf, bool silent);
  // The store's INF of an OEM INF (at most 260 characters).
  std::uint32_t DriverPackageGetPathEx(std::u16string_view oem_inf, std::u16string* path);

  static void LogCallback(int event, std::uint32_t error, const char16_t* description, void* context);

 private:
  using Preinstall = std::uint32_t (*)(const char16_t*, std::uint32_t);
  using Install = std::uint32_t (*)(const char16_t*, std::uint32_t, const void*, int*);
  using GetPath = std::uint32_t (*)(const char16_t*, char16_t*, std::uint32_t*);
  using SetLog = void (*)(void (*)(int, std::uint32_t, const char16_t*, void*), void*);

  // Reads the flags before, puts them back after, and logs the change.
  template <typename F>
  std::uint32_t Guarded(F call);
  std::uint32_t OnWorker(const std::function<std::uint32_t()>& call);

  CLogFile* log_;
  void* module_ = nullptr;
  void* log_window_ = nullptr;
  void* wait_window_ = nullptr;
  std::atomic<bool> busy_{false};  // a call runs on the worker: its lines are not sent
  Preinstall preinstall_ = nullptr;
  Install install_ = nullptr;
  Install uninstall_ = nullptr;
  GetPath get_path_ = nullptr;
  SetLog set_log_ = nullptr;
};

}  // namespace driverwizard
