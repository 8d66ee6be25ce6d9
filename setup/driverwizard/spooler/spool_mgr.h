#pragma once
// CSpoolMgr: DriverWizard's thin layer over the spooler and the colour
// management calls. Enumerations and queries hand back typed records in one
// call and keep the last error of the last call; five composite operations
// build on them (linked queues, a free queue name, profile removal by device
// and by profile, install and associate). A short-lived stack object.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spooler.h"

namespace driverwizard {

using zel::spooler::DriverInfo;
using zel::spooler::PortInfo;
using zel::spooler::PrinterHandle;
using zel::spooler::PrinterInfo;

// Enumeration flags and access rights as the spooler's callers give them.
inline constexpr std::uint32_t kPrinterEnumLocal = 0x2;
inline constexpr std::uint32_t kPrinterEnumConnections = 0x4;
inline constexpr std::uint32_t kPrinterAccessAdminister = 0x4;
inline constexpr std::uint32_t kPrinterAllAccess = 0xF000C;
inline constexpr std::uint32_t kDeleteAccess = 0x10000;

inline constexpr std::uint32_t kErrorNoMoreItems = 259;
inline constexpr std::uint32_t kErrorModNotFound = 126;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;

class CSpoolMgr {
 public:
  CSpoolMgr() = default;
  virtual ~CSpoolMgr() = default;

  // The records of the level; false (and the out list untouched) when
  // nothing was found.
  virtual bool EnumDriverList(const char16_t* server, const char16_t* environment, std::uint32_t level,
                              std::vector<DriverInfo>* out);
  virtual bool EnumPrinterList(std::uint32_t flags, const char16_t* name, std::uint32_t level,
                               std::vector<PrinterInfo>* out);
  virtual bool EnumPortList(const char16_t* server, std::uint32_t level, std::vector<PortInfo>* out);
  // 0 when the queue does not open.
  virtual PrinterHandle OpenQueue(std::u16string_view queue, std::uint32_t access);
  virtual bool GetDriverInfo(PrinterHandle printer, const char16_t* environment, std::uint32_t level, DriverInfo* out);
  virtual bool GetDriverInfoByName(std::u16string_view queue, const char16_t* environment, std::uint32_t level,
                                   DriverInfo* out);
  virtual bool GetQueueInfo(PrinterHandle printer, std::uint32_t level, PrinterInfo* out);
  virtual bool GetQueueInfoByName(std::u16string_view queue, std::uint32_t level, PrinterInfo* out);
  // The value's bytes (and type when asked for).
  virtual bool GetQueueData(PrinterHandle printer, std::u16string_view value, std::vector<std::uint8_t>* data,
                            std::uint32_t* type = nullptr);
  virtual bool GetQueueDataByName(std::u16string_view queue, std::u16string_view value,
                                  std::vector<std::uint8_t>* data, std::uint32_t* type = nullptr);
  // Queues whose "LinkedAppName" lists the application; false when none.
  virtual bool GetLinkedQueueList(std::uint32_t flags, const char16_t* name, const char16_t* prefix,
                                  std::u16string_view application, std::vector<std::u16string>* out);
  // 1 when the name in *buffer (copied when shorter than capacity) is free.
  virtual int MakeUniqueQueueName(std::u16string_view base, std::u16string* buffer, std::size_t capacity,
                                  std::size_t* needed);
  virtual std::uint32_t RemoveDeviceProfiles(const char16_t* machine, std::u16string_view device, bool delete_file);
  virtual int RemoveProfileFromQueues(const char16_t* machine, std::u16string_view profile, bool delete_file);
  virtual int InstallAndAssociateProfile(const char16_t* machine, std::u16string_view profile,
                                         std::u16string_view device);

  std::uint32_t LastError() const { return last_error_; }
  void SetLastError(std::uint32_t error) { last_error_ = error; }

 private:
  std::uint32_t last_error_ = 0;
};

// The list's items: quoted, or bare up to "," or "="; names without regard to case.
bool IsNameInList(std::u16string_view list, std::u16string_view name);
// Profile file names associated with the device; false (last error set)
// when there are none.
bool EnumDeviceProfiles(const char16_t* machine, CSpoolMgr* manager, std::u16string_view device,
                        std::vector<std::u16string>* out);
// True when the MDL field of the queue's device ID is the model.
bool IsQueueOfModel(std::u16string_view model, std::u16string_view queue, CSpoolMgr* manager);
// The device ID through the bidirectional channel: the spooler stand-in
// has none to offer, so there is never one.
std::optional<std::u16string> QueryDeviceIdByBidi(std::u16string_view queue);

// A REG_SZ value's text (up to its first NUL).
std::u16string TextOfValue(const std::vector<std::uint8_t>& data);
std::vector<std::uint8_t> ValueOfText(std::u16string_view text);

}  // namespace driverwizard
