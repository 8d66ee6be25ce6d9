// The printer's replies to MechDriver's flash reads: the chunks of a BRS or
// colour base block, read piece by piece into the block, and the size words
// that say how long a block is and where the second colour base block
// starts. A read that succeeds gives what was asked: a chunk of the asked
// size, a block within the block limit.
//
// Input: a byte choosing the read (chunk or block, BRS or colour base, the
// colour base kind), four bytes of offset or block number, then the
// replies, each a byte of form and a byte of length: form 0 sends the
// length's bytes as the reply; forms 1 and 2 the default frame of the data
// reply of the read, cut to the length, followed by as many bytes as the
// next byte says.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "common/errors.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/mech_frames.h"
#include "mechdriver/command_table.h"
#include "mechdriver/machine_property.h"
#include "mechdriver/mc_errors.h"
#include "mechdriver/prt_ctrl_cmd_def_mgr.h"

namespace {

constexpr std::int32_t kReplyBz = 0x1020004;
constexpr std::int32_t kReplyColourBase = 0x102000E;

// A machine property object whose printer answers from the input.
class InputPrinter : public CMachineProperty {
 public:
  InputPrinter(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int SendCommand(std::uint32_t, const CZELByte& command, CZELByte& reply, std::uint32_t, int) override {
    FUZZ_CHECK(command.HasData());
    ++sent_;
    if (at_ + 2 > size_) return ZELERROR_MC_NO_REPLY;
    const std::uint8_t form = data_[at_] % 3;
    std::size_t length = data_[at_ + 1];
    at_ += 2;
    std::vector<std::uint8_t> bytes;
    if (form != 0) {
      const std::vector<std::uint8_t>& model = zel::fuzz::RequiredReplyFrame(form == 1 ? kReplyBz : kReplyColourBase);
      bytes.assign(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(std::min(length, model.size())));
      length = at_ < size_ ? data_[at_++] : 0;
    }
    length = std::min(length, size_ - at_);
    bytes.insert(bytes.end(), data_ + at_, data_ + at_ + length);
    at_ += length;
    CZELByte::Assign(reply, CZELByte(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    return zel::ZELERROR_NO_ERROR;
  }
  std::size_t sent() const { return sent_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 5;
  std::size_t sent_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5 || size > 16384) return 0;
  static const bool loaded = LoadCommandTable() == 0;
  FUZZ_CHECK(loaded);
  std::uint32_t where = 0;
  std::memcpy(&where, data + 1, sizeof where);
  InputPrinter printer(data, size);
  CZELByte out;
  const std::uint8_t form = data[0] % 6;
  int rc = 0;
  switch (form) {
    case 0:
    case 1: {
      // A chunk of 1 to 129 bytes (one too many refused).
      const std::uint32_t asked = (where >> 24) % (MaxCmdDataSize + 1) + 1;
      const std::uint32_t offset = where & 0xFFFFFF;
      rc = form == 0 ? printer.ReadBRSChunk(offset, asked, out) : printer.ReadCBChunk(offset, asked, out);
      if (rc == zel::ZELERROR_NO_ERROR) FUZZ_CHECK(out.GetLength() == asked);
      if (asked > MaxCmdDataSize || offset > BRSDataSizeMAX) FUZZ_CHECK(rc != zel::ZELERROR_NO_ERROR);
      break;
    }
    case 2:
      rc = printer.ReadBRSBlock(static_cast<std::uint64_t>(where % 32) << 32, out);
      break;
    default:
      rc = printer.GetCB(static_cast<std::uint64_t>(where % 32) << 32, static_cast<std::uint32_t>(form - 2), out);
      break;
  }
  if (form >= 2 && rc == zel::ZELERROR_NO_ERROR) {
    // As many bytes as the size word said, within the block limit.
    FUZZ_CHECK(out.GetLength() >= 1 && out.GetLength() <= 0x10000);
  }
  if (rc != zel::ZELERROR_NO_ERROR) FUZZ_CHECK(rc < 0);
  FUZZ_CHECK(printer.sent() <= size / 2 + 1);
  return 0;
}
