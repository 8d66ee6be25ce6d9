#pragma once
// The scanner-manager library (libScanBroker10.so): a manager that makes one
// control per scanner, and the control interface. This build serves scans
// from a file-fed flatbed: the device name selects a scan bed folder under
// the machine root (<root>/ProgramData/ScanBeds/<device>/), whose control file
// "scanbed.ini" gives the resolution ranges, the document sources and per
// scan number the page file (a scan of the bed) and its resolution
// (scan_bed.h); bed_source.h says where the pictures come from.
#include <cstdint>

#define SCANBROKER_EXPORT __attribute__((visibility("default")))

namespace scanbroker {

// Result codes.
inline constexpr std::uint32_t kOk = 0;
inline constexpr std::uint32_t kErrGeneral = 0x2001;
inline constexpr std::uint32_t kErrNoDevice = 0x2003;
inline constexpr std::uint32_t kErrBadValue = 0x2004;
inline constexpr std::uint32_t kErrNotClaimed = 0x2007;
inline constexpr std::uint32_t kErrOutOfRange = 0x2009;
inline constexpr std::uint32_t kErrPaper = 0x200A;
inline constexpr std::uint32_t kErrNotSupported = 0x200B;
inline constexpr std::uint32_t kErrNoMemory = 0x200E;
inline constexpr std::uint32_t kErrFile = 0x5002;
inline constexpr std::uint32_t kErrLamp = 0x5003;
inline constexpr std::uint32_t kErrBusy = 0x5007;

// Properties.
inline constexpr std::uint32_t kPropMedia = 0x2002;
inline constexpr std::uint32_t kPropPixelType = 0x2007;
inline constexpr std::uint32_t kPropResX = 0x2008;
inline constexpr std::uint32_t kPropResY = 0x2009;
inline constexpr std::uint32_t kPropResXMax = 0x200E;
inline constexpr std::uint32_t kPropResXMin = 0x200F;
inline constexpr std::uint32_t kPropResYMax = 0x2011;
inline constexpr std::uint32_t kPropResYMin = 0x2012;
inline constexpr std::uint32_t kPropSource = 0x201C;
inline constexpr std::uint32_t kPropSourceState = 0x2020;

// Events.
inline constexpr std::uint32_t kEventProgress = 1;
inline constexpr std::uint32_t kEventFinished = 2;
inline constexpr std::uint32_t kEventError = 4;

// event, value, three unused words, the context given to InitDevice. Called
// on a thread of the library; it must not block.
using EventCallback = void (*)(std::uint32_t event, std::uint32_t value, std::uint32_t, std::uint32_t,
                               std::uint32_t, std::uintptr_t context);

// The control of one scanner, operations at fixed positions.
class IScannerControl {
 public:
  virtual std::uint32_t Reserved0() = 0;                                                   // 0
  virtual std::uint32_t Reserved1() = 0;                                                   // 1
  virtual std::uint32_t InitDevice(EventCallback callback, std::uintptr_t context) = 0;    // 2
  virtual std::uint32_t ClaimDevice() = 0;                                                 // 3
  virtual void Release() = 0;                                                              // 4
  virtual std::uint32_t FeedPaper() = 0;                                                   // 5
  virtual std::uint32_t ClearPaper() = 0;                                                  // 6
  virtual std::uint32_t Reserved7() = 0;                                                   // 7
  // The picture is (right - left) x (bottom - top) pixels of the area.
  virtual std::uint32_t Scan(std::uint32_t scan_number, const char* path, std::int32_t left, std::int32_t top,
                             std::int32_t right, std::int32_t bottom) = 0;                 // 8
  virtual std::uint32_t StopScan() = 0;                                                    // 9
  virtual std::uint32_t Reserved10() = 0;                                                  // 10
  virtual std::uint32_t GetProperty(std::uint32_t property, std::uint32_t* value) = 0;     // 11
  virtual std::uint32_t SetProperty(std::uint32_t property, std::uint32_t value, std::uint32_t flags) = 0;  // 12
  virtual std::uint32_t Reserved13() = 0;                                                  // 13
  virtual std::uint32_t GetCapabilityCurrent(std::uint32_t property, std::uint32_t* value) = 0;  // 14

 protected:
  ~IScannerControl() = default;
};

class SCANBROKER_EXPORT CScannerManager {
 public:
  CScannerManager();
  virtual ~CScannerManager();
  CScannerManager(const CScannerManager&) = delete;
  CScannerManager& operator=(const CScannerManager&) = delete;

  // 0 and a control for the device, else a code (0x2003: no such scan bed).
  std::uint32_t CreateControl(const char* device_name, IScannerControl** control);
  // Gives a control made here back (after its Release).
  std::uint32_t DestroyControl(IScannerControl* control);
};

}  // namespace scanbroker
