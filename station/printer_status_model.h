#pragma once
// The status model of one printer: the last 2992-byte status record its
// print server returned, the printer's active events, and the notices each
// change makes (events on and off, print progress and control, state
// changes). The printer manager drives it and passes the notices on.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

class CZELVariant;
class CZELStatusNotification;
struct ZELComTargetInfo;

// Offsets of the status record.
namespace statusrec {
inline constexpr int kSize = 2992;
inline constexpr std::uint32_t kVersion = 0x40000;
inline constexpr std::size_t kFlagsAt = 16;
inline constexpr std::size_t kEventCountAt = 24;
inline constexpr std::size_t kEventsAt = 32;
inline constexpr std::size_t kProgressAt = 1568;
inline constexpr std::size_t kControlPcAt = 1900;
inline constexpr std::size_t kPrinterInfoAt = 2072;
inline constexpr std::size_t kUnitsAt = 2708;
inline constexpr std::size_t kUnitSize = 52;
inline constexpr std::size_t kInnerStatusAt = 2988;
inline constexpr int kPrinterInfoSize = 608;
inline constexpr int kSerializedSize = 496;
inline constexpr int kCancelInfoSize = 1156;
inline constexpr int kPauseInfoSize = 128;
inline constexpr int kMagazineListSize = 6144;
inline constexpr int kFirmwareSize = 56;
inline constexpr std::uint32_t kNetworkErrorEvent = 5002;

// State bits of the print server's printer state machine.
enum : std::uint32_t {
  kWaitingStartWork = 0x1,
  kStartingWork = 0x2,
  kClosingWork = 0x4,
  kPrintable = 0x10,
  kReceivingData = 0x20,
  kPrinting = 0x40,
  kForcePrinting = 0x80,
  kPausing = 0x100,
  kMaintaining = 0x40000000,
  kEventOccurs = 0x80000000,
};
}  // namespace statusrec

bool IsStatusNetworkError(int code);

// How a model reaches its printer: the status query of the communication
// client (target, printer, out record, range) and the probe of its control
// PC after a network error.
struct StatusModelLink {
  std::function<int(const ZELComTargetInfo& target, std::uint32_t printer, std::uint8_t* out, std::uint32_t range)>
      query;
  std::function<int(std::uint32_t control_pc)> probe;
};

class CZELStatusPrinterStatusIF {
 public:
  virtual ~CZELStatusPrinterStatusIF() = default;
  virtual int Init(const CZELVariant* variant) = 0;
  virtual int Reset() = 0;
  virtual int ClearEvents() = 0;
  virtual int Update(const CZELVariant* variant, CZELStatusNotification* set) = 0;
  virtual int GetStatus(CZELVariant* variant) = 0;
  virtual int GetStatusDirectly(CZELVariant* variant) = 0;
  virtual int UpdateAll(CZELStatusNotification* set) = 0;
  virtual std::uint32_t GetStatusFlags() = 0;
  virtual std::int32_t GetPrinterID() = 0;
  virtual std::uint32_t GetControlPCAddress() = 0;
  virtual std::array<std::uint8_t, 6> GetControlPCMAC() = 0;
  virtual int GetPrinterState() = 0;
};

class CZELStatusPrinterStatus1G final : public CZELStatusPrinterStatusIF {
 public:
  explicit CZELStatusPrinterStatus1G(StatusModelLink link);

  int Init(const CZELVariant* variant) override;
  int Reset() override;
  int ClearEvents() override;
  int Update(const CZELVariant* variant, CZELStatusNotification* set) override;
  int GetStatus(CZELVariant* variant) override;
  int GetStatusDirectly(CZELVariant* variant) override;
  int UpdateAll(CZELStatusNotification* set) override;
  std::uint32_t GetStatusFlags() override;
  std::int32_t GetPrinterID() override;
  std::uint32_t GetControlPCAddress() override;
  std::array<std::uint8_t, 6> GetControlPCMAC() override;
  int GetPrinterState() override;

 private:
  using Record = std::array<std::uint8_t, statusrec::kSize>;
  using Event = std::array<std::uint8_t, 48>;

  int UpdateLocked(const CZELVariant* variant, CZELStatusNotification* set);
  int Notice(const CZELVariant& v, CZELStatusNotification* set);
  int Apply(const CZELVariant& v);
  int Query(std::uint32_t tag);
  int AnswerFrom(const Record& record, CZELVariant* variant);
  // Event list lock held.
  int Reconcile(const std::uint8_t* record, CZELStatusNotification* set);
  int EventsOn(const std::uint8_t* events, int count, CZELStatusNotification* set);
  int RaiseNetworkError(CZELStatusNotification* set);
  int BuildSerialized(std::uint8_t* out);
  int ApplySerialized(const std::uint8_t* in);

  StatusModelLink link_;
  Record record_{};
  Record work_{};
  std::shared_mutex status_lock_;
  std::mutex update_lock_;
  std::vector<Event> events_;
  std::mutex event_lock_;
};

// Null when memory runs out.
std::unique_ptr<CZELStatusPrinterStatusIF> CreatePrinterStatus(StatusModelLink link);

// Whether the record's state words differ as clients see a state change.
bool StatusRecordsDiffer(const std::uint8_t* a, const std::uint8_t* b);
// Parameters of 1020 and more, divided by 10 rounding halves up.
void ScaleEventParameters(std::uint8_t* event);

struct SZELErrorControlInfo;
// The event code's entry of the error control table. A code the table does
// not hold counts as an entry with every flag clear (traced); -1005 without
// a table.
int LookupEventControl(std::uint32_t code, SZELErrorControlInfo* out);
