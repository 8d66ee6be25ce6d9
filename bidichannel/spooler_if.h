#pragma once
// The spooler object: the spooler calls machine control writes print jobs with.
#include "common/printer_channel_if.h"

class CSpoolerIF final : public ISpoolerIF {
 public:
  static CSpoolerIF& Instance();

  ~CSpoolerIF() override = default;

  int OpenPrinterW(const char16_t* name, Handle* handle,
                   const SplPrinterDefaults* defaults) override;
  int ClosePrinter(Handle handle) override;
  std::uint32_t StartDocPrinterW(Handle handle, std::uint32_t level,
                                 const SplDocInfo1* document) override;
  int WritePrinter(Handle handle, const void* data, std::uint32_t size,
                   std::uint32_t* written) override;
  int EndDocPrinter(Handle handle) override;
  int GetPrinterW(Handle handle, std::uint32_t level, void* buffer, std::uint32_t size,
                  std::uint32_t* needed) override;
  int SetPrinterW(Handle handle, std::uint32_t level, const void* buffer,
                  std::uint32_t command) override;
  int Reserved8(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                std::intptr_t) override;
  int SetJobW(Handle handle, std::uint32_t job_id, std::uint32_t level, const void* job,
              std::uint32_t command) override;
  int EnumJobsW(Handle handle, std::uint32_t first, std::uint32_t count, std::uint32_t level,
                void* buffer, std::uint32_t size, std::uint32_t* needed,
                std::uint32_t* returned) override;
  int StartPagePrinter(Handle handle) override;
  int EndPagePrinter(Handle handle) override;
  int EnumJobsWAgain(Handle handle, std::uint32_t first, std::uint32_t count, std::uint32_t level,
                     void* buffer, std::uint32_t size, std::uint32_t* needed,
                     std::uint32_t* returned) override;
  std::uint32_t GetLastError() override;

 private:
  CSpoolerIF() = default;
};
