#include "mechdriver/fwupdate/fw_update_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_view.h"


const std::vector<std::uint8_t>& CFWUpdateStream::GetBytes() { return bytes_; }

CFWUpdateHeader::CFWUpdateHeader(const IFWUpdatePrinter& board, const char* date_code)
    : prefix_(board.GetCommandPrefix()), board_name_(board.GetBoardName()), board_(board) {
  if (date_code) std::memcpy(date_code_, date_code, strnlen(date_code, kFWUpdateDateCodeSize));
}

const std::vector<std::uint8_t>& CFWUpdateHeader::GetBytes() {
  bytes_.assign(kFWUpdateHeaderSize, 0);
  std::memcpy(&bytes_[kFWUpdatePrefixOffset], prefix_, kFWUpdateCommandPrefixSize);
  std::memcpy(&bytes_[kFWUpdateBoardNameOffset], board_name_, kFWUpdateBoardNameSize);
  std::memcpy(&bytes_[kFWUpdateDateOffset], date_code_, kFWUpdateDateChars);
  std::fill_n(&bytes_[kFWUpdateFillOffset], kFWUpdateFillChars, std::uint8_t{'?'});
  bytes_[kFWUpdateConstantOffset] = constant_;
  return bytes_;
}

CFWUpdateInstallProgram::CFWUpdateInstallProgram(std::vector<std::uint8_t> data)
    : size_(static_cast<std::uint32_t>(data.size())) {
  bytes_.reserve(kFWUpdateInstallHeadSize + data.size());
  bytes_.resize(kFWUpdateInstallHeadSize);
  zel::StoreLe32(bytes_.data(), size_);
  bytes_.insert(bytes_.end(), data.begin(), data.end());
}

CFWUpdateCorrectionData::CFWUpdateCorrectionData(std::vector<std::uint8_t> data)
    : CFWUpdateCorrectionData(std::move(data), kFWUpdateCorrectionHeadSize) {}

CFWUpdateCorrectionData::CFWUpdateCorrectionData(std::vector<std::uint8_t> data, std::size_t head)
    : head_(head), size_(static_cast<std::uint32_t>(data.size())) {
  if (head_ == 0) {
    bytes_ = std::move(data);
    return;
  }
  bytes_.reserve(head_ + data.size());
  bytes_.resize(head_);
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  SetSize(size_);
  SetKind(kind_);
  SetAddress(address_);
}

void CFWUpdateCorrectionData::SetAddress(std::uint32_t address) {
  address_ = address;
  if (head_) zel::StoreLe32(&bytes_[kFWUpdateCorrectionAddressOffset], address);
}

void CFWUpdateCorrectionData::SetSize(std::uint32_t size) {
  size_ = size;
  if (head_) zel::StoreLe32(&bytes_[kFWUpdateCorrectionSizeOffset], size);
}

void CFWUpdateCorrectionData::SetKind(std::uint8_t kind) {
  kind_ = kind;
  if (head_) bytes_[kFWUpdateCorrectionKindOffset] = kind;
}

CFWUpdateCorrectionSub::CFWUpdateCorrectionSub(std::vector<std::uint8_t> data)
    : CFWUpdateCorrectionData(std::move(data), 0) {}
