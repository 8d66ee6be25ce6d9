// The board data files BoardRestoreTool reads from outside: an NVRAM backup
// (text form) or image (binary form), checked for size and signature; the
// binary image turned into its hexadecimal text; and the initial-data key
// file. A checked file passes only with the right size and signature; the
// text of an image holds two upper-case digits per byte of it; a key is
// taken only as 16 letters and digits.
//
// Input: a byte choosing the file; 0 and 1: the rest as a text or binary
// NVRAM file, padded with '0' to its size when bit 7 of the choice is set;
// 2: the rest as a binary image to convert; 3: the rest as the key file.
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/servicetools/error/bu_error.h"
#include "tools/servicetools/negotiator/initial_data_key.h"
#include "tools/servicetools/negotiator/mc_negotiator.h"

namespace {

constexpr std::size_t kMaxInput = 32 * 1024;
constexpr std::size_t kImageBytes = 12288;
constexpr std::size_t kBackupBytes = 24577;
constexpr std::uint8_t kSignature[8] = {0x66, 0x28, 0x13, 0x21, 0x66, 0x28, 0x96, 0x35};
constexpr char kSignatureText[] = "6628132166289635";

void ClearRecord() {
  CBUError& e = CBUError::Instance();
  e.TakeFirstError();
  e.TakeLastError();
  e.TakeErrorData();
  e.TakeErrorString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t choice = 0;
  if (!zel::fuzz::TakeChoice(data, size, kMaxInput, &choice)) return 0;
  ClearRecord();
  const int form = choice & 0x03;
  if (form == 0 || form == 1) {
    const bool text = form == 0;
    const std::size_t expected = text ? kBackupBytes : kImageBytes;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if ((choice & 0x80) != 0 && bytes.size() < expected) bytes.resize(expected, '0');
    const auto path =
        zel::fuzz::WriteInput("nvram.nvd", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const bool ok = CheckNVRAMFile(text, path.u16string());
    const bool right = bytes.size() == expected &&
                       (text ? std::memcmp(bytes.data(), kSignatureText, 16) == 0
                             : std::memcmp(bytes.data(), kSignature, 8) == 0);
    FUZZ_CHECK(ok == right);
    const int last = CBUError::Instance().TakeLastError();
    if (!ok) FUZZ_CHECK(last == (bytes.size() != expected ? -1303 : -1302));
    return 0;
  }
  if (form == 2) {
    const auto in = zel::fuzz::WriteInput("image.bin", data, size);
    const auto out = zel::fuzz::Root() / "image.txt";
    FUZZ_CHECK(ConvertToHexText(in.u16string(), out.u16string()));
    std::ifstream text(out, std::ios::binary);
    const std::string hex((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    FUZZ_CHECK(hex.size() == 2 * size);
    static const char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < size; ++i) {
      FUZZ_CHECK(hex[2 * i] == kDigits[data[i] >> 4]);
      FUZZ_CHECK(hex[2 * i + 1] == kDigits[data[i] & 0x0F]);
    }
    return 0;
  }
  const auto key = zel::fuzz::WriteInput(kInitialDataKeyFile, data, size);
  ::chmod(key.c_str(), 0600);
  std::u16string password;
  if (ReadInitialDataKey(key.parent_path(), &password)) {
    FUZZ_CHECK(password.size() == 16);
    for (char16_t c : password) FUZZ_CHECK(c < 0x80 && std::isalnum(static_cast<int>(c)));
  }
  return 0;
}
