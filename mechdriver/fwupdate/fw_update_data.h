#pragma once
// An update stream in memory: header, length word, install programs,
// correction flag, correction parts and byte sum, filled from files and
// built once on first request.
#include <cstdint>
#include <memory>
#include <vector>

#include "mechdriver/fwupdate/fw_update_printer.h"
#include "mechdriver/fwupdate/fw_update_stream.h"

// Results of the update data model.
enum : int {
  FWUPDATE_OK = 0,
  FWUPDATE_FILE_EMPTY = 4,    // file empty, unreadable or too large for the stream
  FWUPDATE_NO_DATE_CODE = 6,
};

// Correction data kinds.
enum : std::uint8_t {
  FWUPDATE_CORRECTION_KIND1 = 1,
  FWUPDATE_CORRECTION_KIND2 = 2,
};

class CFWUpdateData {
 public:
  CFWUpdateData();
  virtual ~CFWUpdateData();
  CFWUpdateData(const CFWUpdateData&) = delete;
  CFWUpdateData& operator=(const CFWUpdateData&) = delete;

  // The board must outlive this object.
  virtual int Init(const IFWUpdatePrinter& board, const char* date_code);
  virtual int AddInstallProgram(const char16_t* path);
  // The first correction file opens a correction part with the given address
  // and kind; each later file continues it (its address and kind unused).
  virtual int AddCorrectionData(const char16_t* path, std::uint32_t address, std::uint8_t kind);
  virtual int AddCorrectionDataKind2(const char16_t* path, std::uint32_t address);
  virtual int AddCorrectionDataKind1(const char16_t* path, std::uint32_t address);
  // Built on the first call; parts added later are not included.
  virtual const std::vector<std::uint8_t>& GetStream();
  virtual std::uint32_t GetBodyLength();
  virtual void Build();

 private:
  std::uint64_t BodyLength() const;
  std::uint32_t body_length_ = 0;
  std::uint8_t correction_flag_ = 0;
  std::uint32_t byte_sum_ = 0;
  std::unique_ptr<CFWUpdateHeader> header_;
  std::vector<std::unique_ptr<CFWUpdateInstallProgram>> install_programs_;
  std::vector<std::unique_ptr<CFWUpdateCorrectionData>> corrections_;
  std::vector<std::uint8_t> stream_;
};
