// The error reference table: any bytes as the table file give a result and
// a record whose texts end within their fields.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "maintenance/core/ref_table.h"
#include "platform/text.h"

namespace {
constexpr std::size_t kMaxInput = 1 << 14;

// A length equal to cap means no NUL was found inside the field.
bool Ends(const char16_t* field, std::size_t cap) { return zel::U16Len(field, cap) < cap; }

void CheckRecord(const ErrorRefInfo& r) {
  FUZZ_CHECK(Ends(r.szErrorID, 16) && Ends(r.szImagePath, 260) && Ends(r.szFactor, 256));
  FUZZ_CHECK(r.nMessageCount >= 0 && r.nMessageCount <= 3);
  FUZZ_CHECK(r.nButtonCount >= 0 && r.nButtonCount <= 4);
  for (const auto& m : r.szMessage) FUZZ_CHECK(Ends(m, 256));
  for (const auto& b : r.szButtonString) FUZZ_CHECK(Ends(b, 256));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const auto path = zel::fuzz::WriteInput("table.txt", data, size);
  CRefTable table(zel::ToUtf16(path.string()));
  for (std::int32_t code : {1, 100, 2111, 1234}) {
    ErrorRefInfo info;
    // With this fill, anything the lookup leaves unwritten shows up: a text field full of 0x5A
    // bytes has no NUL, and a count made of them exceeds its limit of 3 or 4.
    std::memset(&info, 0x5A, sizeof info);
    const int rc = table.GetErrorInfo(&info, code);
    if (rc != 0) FUZZ_CHECK(info.nErrorCode == 0 && info.nLevel == 0);
    // Runs after failed lookups too, so an error return must still leave ended texts and counts in
    // range.
    CheckRecord(info);
  }
  char16_t text[256];
  // The buffer starts uninitialised, so it is read only after a 0 return.
  if (table.GetButtonString(1, text) == 0) FUZZ_CHECK(Ends(text, 256));
  return 0;
}
