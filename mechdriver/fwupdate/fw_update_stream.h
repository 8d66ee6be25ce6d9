#pragma once
// The parts of an update stream. Each part owns the bytes it contributes to
// the stream; numbers are little-endian.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mechdriver/fwupdate/fw_update_printer.h"

// Header layout: command prefix, board name, the first six characters of the
// date code, ten '?' and the constant 16.
inline constexpr std::size_t kFWUpdatePrefixOffset = 0;
inline constexpr std::size_t kFWUpdateBoardNameOffset = 10;
inline constexpr std::size_t kFWUpdateDateOffset = 26;
inline constexpr std::size_t kFWUpdateDateChars = 6;
inline constexpr std::size_t kFWUpdateFillOffset = 32;
inline constexpr std::size_t kFWUpdateFillChars = 10;
inline constexpr std::size_t kFWUpdateConstantOffset = 42;
inline constexpr std::size_t kFWUpdateHeaderSize = 43;
inline constexpr std::size_t kFWUpdateDateCodeSize = 16;  // date code field of the header object
static_assert(kFWUpdateBoardNameOffset == kFWUpdatePrefixOffset + kFWUpdateCommandPrefixSize);
static_assert(kFWUpdateDateOffset == kFWUpdateBoardNameOffset + kFWUpdateBoardNameSize);
static_assert(kFWUpdateFillOffset == kFWUpdateDateOffset + kFWUpdateDateChars);
static_assert(kFWUpdateConstantOffset == kFWUpdateFillOffset + kFWUpdateFillChars);
static_assert(kFWUpdateHeaderSize == kFWUpdateConstantOffset + 1);

// Install program part: size (4), data. Correction part: size (4), kind (1),
// address (4), data.
inline constexpr std::size_t kFWUpdateInstallHeadSize = 4;
inline constexpr std::size_t kFWUpdateCorrectionSizeOffset = 0;
inline constexpr std::size_t kFWUpdateCorrectionKindOffset = 4;
inline constexpr std::size_t kFWUpdateCorrectionAddressOffset = 5;
inline constexpr std::size_t kFWUpdateCorrectionHeadSize = 9;

class CFWUpdateStream {
 public:
  virtual ~CFWUpdateStream() = default;
  virtual const std::vector<std::uint8_t>& GetBytes();

 protected:
  std::vector<std::uint8_t> bytes_;
};

class CFWUpdateHeader : public CFWUpdateStream {
 public:
  // date_code: the first kFWUpdateDateCodeSize bytes are kept (shorter text
  // is padded with zero bytes).
  CFWUpdateHeader(const IFWUpdatePrinter& board, const char* date_code);
  ~CFWUpdateHeader() override = default;
  const std::vector<std::uint8_t>& GetBytes() override;
  virtual const IFWUpdatePrinter& GetBoard() const { return board_; }

 private:
  const std::uint8_t* prefix_;
  const char* board_name_;
  char date_code_[kFWUpdateDateCodeSize] = {};
  std::uint8_t constant_ = 16;
  const IFWUpdatePrinter& board_;
};

class CFWUpdateInstallProgram : public CFWUpdateStream {
 public:
  explicit CFWUpdateInstallProgram(std::vector<std::uint8_t> data);
  ~CFWUpdateInstallProgram() override = default;
  virtual std::uint32_t GetSize() const { return size_; }
  virtual const std::uint8_t* GetData() const { return bytes_.data() + kFWUpdateInstallHeadSize; }

 private:
  std::uint32_t size_;
};

class CFWUpdateCorrectionData : public CFWUpdateStream {
 public:
  // Kind 1 and address 0 until set.
  explicit CFWUpdateCorrectionData(std::vector<std::uint8_t> data);
  ~CFWUpdateCorrectionData() override = default;
  virtual std::uint32_t GetSize() const { return size_; }
  virtual const std::uint8_t* GetData() const { return bytes_.data() + head_; }
  virtual void SetAddress(std::uint32_t address);
  virtual void SetSize(std::uint32_t size);
  virtual void SetKind(std::uint8_t kind);
  std::uint32_t GetAddress() const { return address_; }
  std::uint8_t GetKind() const { return kind_; }

 protected:
  // A part whose stream bytes are the data alone (head 0).
  CFWUpdateCorrectionData(std::vector<std::uint8_t> data, std::size_t head);

 private:
  std::size_t head_;  // bytes before the data: 9, or 0 for a continuation
  std::uint32_t size_;
  std::uint8_t kind_ = 1;
  std::uint32_t address_ = 0;
};

// A continuation of the first correction part: its data alone.
class CFWUpdateCorrectionSub : public CFWUpdateCorrectionData {
 public:
  explicit CFWUpdateCorrectionSub(std::vector<std::uint8_t> data);
  ~CFWUpdateCorrectionSub() override = default;
};
