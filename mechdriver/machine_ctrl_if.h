#pragma once
// The machine-control interface of a printer: numbered requests with an
// input and an output variant. Callers load the MechDriver library by file
// name and bind its exported functions by name.
#include <cstdint>

class CZELVariant;
class IWaitClock;

// High 16 bits of a request code: the request family.
enum : std::uint32_t {
  ZEL_MC_FAMILY_RAW = 0,
  ZEL_MC_FAMILY_OPERATION = 1,
  ZEL_MC_FAMILY_PROPERTY = 2,
  ZEL_MC_FAMILY_JOB = 3,
  ZEL_MC_FAMILY_FA = 4,
};
inline constexpr std::uint32_t ZEL_MC_REQUEST_MAX = 0x4FFFF;

// Variant tags of the raw command request and its reply.
inline constexpr std::uint32_t ZELTag_MCRequest_RawCommand = 1000008;
inline constexpr std::uint32_t ZELTag_MCRequest_RawReply = 1000014;
inline constexpr std::uint32_t ZELTag_MCRequest_ZEL_STRING = 1000010;
// One 32-bit signed integer, and one byte.
inline constexpr std::uint32_t ZELTag_MCRequest_ZEL_INT = 1000001;
inline constexpr std::uint32_t ZELTag_MCRequest_ZEL_UCHAR = 1000017;

// Header of a raw command request's data (command bytes follow).
struct ZELMCRawCommandHeader {
  std::uint32_t length;        // command bytes after the header
  std::uint32_t channel_kind;  // 0x10010004, 0x10010003 or 0x10000005
  std::uint32_t mode;          // 0 no reply, 1 with reply, 2 send-through
  std::uint32_t reserved;
};
static_assert(sizeof(ZELMCRawCommandHeader) == 16);

class IMachineCtrlIF {
 public:
  virtual ~IMachineCtrlIF() = default;
  virtual int Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) = 0;
  // emulator: 0 the printer channel library, 1 the printer emulator.
  virtual int Initialize(const char16_t* printer_name, int emulator) = 0;
  virtual int Reinitialize(const char16_t* printer_name, int emulator) = 0;
  virtual void Finalize() = 0;
  // The clock of the waits on the printer; null for the channel library's
  // (the emulator's, in emulator mode) or else the steady clock. The clock
  // outlives every request that may still wait on it.
  virtual void SetWaitClock(IWaitClock* /*clock*/) {}
  // The clock the waits on the printer run on; null for the steady clock.
  virtual IWaitClock* GetWaitClock() { return nullptr; }
};

// The library's exported functions.
extern "C" {
using ZEL_MC_CreateInstance_t = int (*)(const char16_t* printer_name, IMachineCtrlIF** out);
using ZEL_MC_DeleteInstance_t = void (*)(IMachineCtrlIF* instance);
using ZEL_MC_CreateHandle_t = void* (*)(const char16_t* printer_name);
using ZEL_MC_Request_t = int (*)(void* handle, std::uint32_t code, CZELVariant* in, CZELVariant* out);
using ZEL_MC_DeleteHandle_t = void (*)(void* handle);
}
