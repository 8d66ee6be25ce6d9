#pragma once
// The driver side of one conversion: the settings object built from the
// printer and the incoming settings record, the query objects, the
// print-ticket texts and the paper utilities, each made on first use.
#include <cstdint>
#include <memory>

#include "driver/settings/devmode_fields.h"
#include "driver/support/hresult.h"
#include "platform/spooler.h"

class CData;
class CNVRes;
class CNVInkQueryPrintTicket;
class CNVInkQueryMatching;
class CNVInkBinUtility;
class CNVInkPaperSizeUtility;
class CNVInkMediaUtility;

class IOemHandler {
 public:
  virtual ~IOemHandler() = default;
  virtual zel::drv::HResult Init(zel::spooler::PrinterHandle printer, std::uint32_t size, const void* devmode) = 0;
  virtual std::uint32_t GetDevModeSize() = 0;
  virtual zel::drv::HResult CopyDevMode(std::uint32_t size, void* buffer) = 0;
  virtual zel::drv::HResult GetPrinterDevMode(std::uint32_t* size, void** devmode) = 0;
  virtual zel::drv::HResult MergeDevMode(const void* devmode) = 0;
  virtual std::uint32_t GetDevModeFlags() = 0;
  virtual std::uint32_t GetShimOptions() = 0;
};

class CNVInkHandler : public IOemHandler {
 public:
  // Size of the document settings record the settings object keeps.
  static constexpr std::uint32_t kDevModeSize = ::kDevModeSize;

  CNVInkHandler();
  ~CNVInkHandler() override;
  CNVInkHandler(const CNVInkHandler&) = delete;
  CNVInkHandler& operator=(const CNVInkHandler&) = delete;

  // Keeps the printer and a copy of the incoming record: size 0 with no
  // record is none; a size without a record or a record without a size
  // fails.
  zel::drv::HResult Init(zel::spooler::PrinterHandle printer, std::uint32_t size, const void* devmode) override;
  std::uint32_t GetDevModeSize() override;
  // Copies at most the settings record's bytes.
  zel::drv::HResult CopyDevMode(std::uint32_t size, void* buffer) override;
  // The printer's stored record (level-2 information) in a new block the
  // caller frees with free(); E_FAIL when the printer keeps none.
  zel::drv::HResult GetPrinterDevMode(std::uint32_t* size, void** devmode) override;
  zel::drv::HResult MergeDevMode(const void* devmode) override;
  std::uint32_t GetDevModeFlags() override;
  std::uint32_t GetShimOptions() override;

  // Members made on first use: 0 when the member exists or was made.
  zel::drv::HResult GetSettings(CData** out);
  zel::drv::HResult GetResources(CNVRes** out);
  zel::drv::HResult GetQueryPrintTicket(CNVInkQueryPrintTicket** out);
  zel::drv::HResult GetQueryMatching(CNVInkQueryMatching** out);
  zel::drv::HResult GetBinUtility(CNVInkBinUtility** out);
  zel::drv::HResult GetPaperSizeUtility(CNVInkPaperSizeUtility** out);
  zel::drv::HResult GetMediaUtility(CNVInkMediaUtility** out);

  zel::spooler::PrinterHandle Printer() const { return printer_; }

 private:
  // The utility over the settings object, made on first use.
  template <typename Utility>
  zel::drv::HResult MakeUtility(std::unique_ptr<Utility>& member, Utility** out);

  std::unique_ptr<CNVInkQueryPrintTicket> query_print_ticket_;
  std::unique_ptr<CNVInkQueryMatching> query_matching_;
  std::unique_ptr<CData> settings_;
  std::unique_ptr<CNVRes> resources_;
  std::unique_ptr<CNVInkBinUtility> bin_utility_;
  std::unique_ptr<CNVInkPaperSizeUtility> paper_size_utility_;
  std::unique_ptr<CNVInkMediaUtility> media_utility_;
  zel::spooler::PrinterHandle printer_ = 0;
  std::uint32_t devmode_size_ = 0;
  std::unique_ptr<std::uint8_t[]> devmode_;
};
