// The settings API's records as applications hand them in: the ANSI and
// wide record public parts, the option text records and the settings,
// range and printing-information records. Every conversion stays within
// its record, clears what it must and leaves texts terminated.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/settingsapi/records/pic_records.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "fuzz/fuzz_support.h"

namespace {

// The input repeated over size bytes (zeros for an empty input).
std::vector<std::uint8_t> Fill(const std::uint8_t* data, std::size_t size, std::size_t bytes) {
  std::vector<std::uint8_t> out(bytes, 0);
  if (size == 0) return out;
  // The input once, then the filled part copied after itself until full.
  std::size_t filled = std::min(size, bytes);
  std::memcpy(out.data(), data, filled);
  while (filled < bytes) {
    const std::size_t n = std::min(filled, bytes - filled);
    std::memcpy(out.data() + filled, out.data(), n);
    filled += n;
  }
  return out;
}

std::size_t Length16(const char16_t* text, std::size_t room) {
  std::size_t n = 0;
  while (n < room && text[n]) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zel::pic;
  // Record public parts.
  const std::vector<std::uint8_t> ansi = Fill(data, size, CDataWrapperForPic::kAnsiPublic);
  std::vector<std::uint8_t> wide(CDataWrapperForPic::kWidePublic, 0xEE);
  CDataWrapperForPic::AnsiPublicToWide(ansi.data(), wide.data());
  std::uint16_t word = 0;
  std::memcpy(&word, wide.data() + 68, 2);
  FUZZ_CHECK(word == 220);
  FUZZ_CHECK(std::memcmp(wide.data() + 70, ansi.data() + 38, 2) == 0);
  std::vector<std::uint8_t> back(CDataWrapperForPic::kAnsiPublic, 0xEE);
  CDataWrapperForPic::WidePublicToAnsi(wide.data(), back.data());
  std::memcpy(&word, back.data() + 36, 2);
  FUZZ_CHECK(word == 156);
  FUZZ_CHECK(std::memcmp(back.data() + 102, ansi.data() + 102, 54) == 0);

  // Option texts.
  const std::vector<std::uint8_t> text = Fill(data, size, 256);
  char16_t out[42];
  std::memset(out, 0xEE, sizeof out);
  if (CDataWrapperForPic::CheckTextA(reinterpret_cast<const char*>(text.data()), out) == 0)
    FUZZ_CHECK(Length16(out, 42) <= 41);
  char16_t wide_text[128];
  std::memcpy(wide_text, text.data(), sizeof wide_text);
  std::memset(out, 0xEE, sizeof out);
  if (CDataWrapperForPic::CheckTextW(wide_text, out) == 0) FUZZ_CHECK(Length16(out, 42) <= 40);

  // Settings record both ways.
  const std::vector<std::uint8_t> settings = Fill(data, size, sizeof(SettingsRecordW));
  SettingsRecordW sw;
  std::memcpy(&sw, settings.data(), sizeof sw);
  SettingsRecordA sa;
  SettingsWideToAnsi(sw, &sa);
  for (std::size_t b = 0; b < sizeof sa.reserved; ++b) FUZZ_CHECK(sa.reserved[b] == 0);
  SettingsRecordW sw2;
  SettingsAnsiToWide(sa, &sw2);
  for (std::size_t i = 0; i < kSettingSlots; ++i) FUZZ_CHECK(std::memcmp(&sw2.slots[i], &sw.slots[i], 40) == 0);

  // Range record: any count copies no more than the list's room.
  const std::vector<std::uint8_t> range = Fill(data, size, kRangeRecordW);
  std::vector<std::uint8_t> range_a(kRangeRecordA, 0xEE);
  RangeWideToAnsi(range.data(), range_a.data());
  for (std::size_t b = 10096; b < kRangeRecordA; ++b) FUZZ_CHECK(range_a[b] == 0);

  // Printing information.
  const std::vector<std::uint8_t> info = Fill(data, size, sizeof(PrintingInfoA));
  PrintingInfoA ia;
  std::memcpy(&ia, info.data(), sizeof ia);
  PrintingInfoW iw;
  if (PrintingInfoAnsiToWide(ia, &iw, nullptr) == 0) {
    FUZZ_CHECK(Length16(iw.model_name, 512) <= 511);
    FUZZ_CHECK(Length16(iw.printer_id, 256) <= 255);
    for (std::size_t b = 0; b < sizeof iw.reserved; ++b) FUZZ_CHECK(iw.reserved[b] == 0);
  }
  return 0;
}
