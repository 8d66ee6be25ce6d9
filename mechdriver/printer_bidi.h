#pragma once
// The command channel to one printer: binds the process-wide bidi object of
// the channel library (BidiChannel, or MechEmulator in emulator mode) and
// opens, uses and closes one channel per exchange, by printer name.
#include <cstdint>
#include <string>

#include "common/printer_channel_if.h"
#include "mechdriver/wait_clock.h"
#include "mechdriver/zel_byte.h"
#include "platform/module_loader.h"

class CPrinterBidi {
 public:
  CPrinterBidi() = default;
  // Closes an open channel, releases the bidi object, frees the library.
  virtual ~CPrinterBidi();
  CPrinterBidi(const CPrinterBidi&) = delete;
  CPrinterBidi& operator=(const CPrinterBidi&) = delete;

  // Binds the library and its bidi object for the printer: 0, -1004 null
  // name, -9002 library, entry or bidi object missing, -1999 other failure.
  virtual int Initialize(const char16_t* printer_name, int emulator);
  virtual void Terminate();
  // 0 when the printer offers the channel kind, -9008 when it does not.
  virtual int IsChannelAvailable(std::intptr_t argument, std::uint32_t channel_kind);
  virtual int Open(std::uint32_t channel_kind);
  virtual int Send(const CZELByte& bytes);
  virtual int SendThrough(const CZELByte& bytes);
  // The next reply (left untouched when the printer sent an empty one).
  virtual int Receive(CZELByte& reply, std::uint32_t timeout_ms);
  virtual int Close();

  bool IsOpen() const { return m_bOpen; }
  // The clock the library offers for the waits on the printer (only the
  // emulator does), null when it offers none.
  IWaitClock* ChannelWaitClock() const { return m_pChannelClock; }

 private:
  int SendWith(const char* method, int (INbapiIF::*send)(int, const void*, std::uint32_t),
               const CZELByte& bytes);
  int NbapiError(const char* method, int result) const;

  int m_nChannel = 0;
  bool m_bOpen = false;  // a library may hand out channel 0
  std::u16string m_strPrinterName;
  zel::ModuleHandle m_hModule = nullptr;
  PFN_getINbapiInstance m_pfnGetNbapi = nullptr;
  PFN_createINbapiInstance m_pfnCreateNbapi = nullptr;
  INbapiIF* m_pNbapi = nullptr;
  IWaitClock* m_pChannelClock = nullptr;
};

// Tick count as the channel's traces show it: "mm:ss.mmm".
std::string ChannelTimeStamp();
