// The NVRAM bytes MechDriver takes from outside: the printer's replies to an
// NVRAM read, decoded as the read requests decode them, and the whole-NVRAM
// image file a restore writes back to the printer. A decoded read gives the
// reply's data field and nothing beyond the reply; an image is taken only
// when every digit of it is, and then gives back the digits it was made of.
//
// Input: a byte choosing the form; 0: the rest is a reply; 1: the rest is an
// image; 2 and 3: the default frame of the data or the result reply, cut to
// the next byte's count, followed by the rest.
#include <algorithm>
#include <cctype>
#include <string_view>
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/mech_frames.h"
#include "mechdriver/command_table.h"
#include "mechdriver/machine_fa.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/prt_ctrl_cmd_def_mgr.h"

namespace {

constexpr std::size_t kMaxInput = 2 * kNvramTextLength;
constexpr std::int32_t kReplyNVRAMData = 0x1040001;
constexpr std::int32_t kReplyNVRAMText = 0x1040007;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  static const bool loaded = LoadCommandTable() == 0;
  FUZZ_CHECK(loaded);
  const int form = data[0] % 4;
  if (form == 1) {
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::uint8_t> image{0xA5};
    const int rc = CMachineFA::ParseNVRAMImage(text, image);
    if (rc != zel::ZELERROR_NO_ERROR) {
      FUZZ_CHECK(rc == zel::ZELERROR_READ_FILE && image.size() == 1 && image[0] == 0xA5);
      return 0;
    }
    FUZZ_CHECK(text.size() == kNvramTextLength || text.size() == kNvramTextLength + 1);
    FUZZ_CHECK(image.size() == kNvramSize);
    for (std::uint32_t i = 0; i < kNvramSize; ++i)
      FUZZ_CHECK(HexValue(text[2 * i]) * 16 + HexValue(text[2 * i + 1]) == image[i]);
    return 0;
  }
  std::vector<std::uint8_t> frame;
  std::size_t at = 1;
  if (form >= 2) {
    const std::vector<std::uint8_t>& model =
        zel::fuzz::RequiredReplyFrame(form == 2 ? kReplyNVRAMData : kReplyNVRAMText);
    const std::size_t keep = size > 1 ? std::min<std::size_t>(data[1], model.size()) : model.size();
    frame.assign(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(keep));
    at = size > 1 ? 2 : 1;
  }
  frame.insert(frame.end(), data + at, data + size);
  const CZELByte reply(frame.data(), static_cast<std::uint32_t>(frame.size()));
  std::string text = "untouched";
  const int rc = CMachineFA::ParseNVRAMReply(reply, text);
  if (rc == zel::ZELERROR_NO_ERROR) {
    // The data field's bytes, all of them inside the reply.
    FUZZ_CHECK(text.size() <= frame.size());
    const std::string_view bytes(reinterpret_cast<const char*>(frame.data()), frame.size());
    FUZZ_CHECK(bytes.find(text) != std::string_view::npos);
  } else {
    FUZZ_CHECK(rc < 0);
  }
  return 0;
}
