#pragma once
// Entry object of the update data model: one maker per update stream, dated
// by its clock when it is initialised.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mechdriver/fwupdate/fw_update_data.h"
#include "mechdriver/fwupdate/fw_update_printer.h"

using FWUpdateClock = std::function<std::chrono::system_clock::time_point()>;

// "K0", the day as two decimal digits, the year minus 2000 and the month
// (1 to 12) in upper-case hexadecimal without padding, and a line feed:
// 9 December 2016 gives "K00910C\n". Empty for a year before 2000 or a date
// out of range.
std::string MakeFWUpdateDateCode(int year, int month, int day);

class FWUpdateMaker {
 public:
  // Without a clock the system clock dates the stream (local time).
  explicit FWUpdateMaker(FWUpdateClock clock = {});
  virtual ~FWUpdateMaker();
  FWUpdateMaker(const FWUpdateMaker&) = delete;
  FWUpdateMaker& operator=(const FWUpdateMaker&) = delete;

  // The board must outlive the maker. FWUPDATE_NO_DATE_CODE when the clock's
  // time has no date code.
  virtual int Init(const IFWUpdatePrinter& board);
  virtual int AddInstallProgram(const char16_t* path);
  virtual int AddCorrectionDataKind2(const char16_t* path, std::uint32_t address);
  virtual int AddCorrectionDataKind1(const char16_t* path, std::uint32_t address);
  // The built stream (built on the first call); null and 0 when it is empty.
  virtual const std::uint8_t* GetStreamData();
  virtual std::size_t GetStreamSize();

 private:
  FWUpdateClock clock_;
  std::unique_ptr<CFWUpdateData> data_;
};
