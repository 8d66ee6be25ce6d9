// The error control table file, loaded as the print server loads it. A load
// succeeds with records or fails with -1002; every error code the file
// names answers with its own record (help file name ended within its
// field), and a table is loaded only once.
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>

#include "common/error_ctrl_tbl.h"
#include "fuzz/fuzz_support.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kMaxInput = 32 * 1024;

// Numbers at line starts and after "[": the codes the file may name.
std::set<int> Codes(const std::uint8_t* data, std::size_t size) {
  std::set<int> codes{0};
  for (std::size_t i = 0; i < size && codes.size() < 64; ++i) {
    if (i > 0 && data[i - 1] != '\n' && data[i - 1] != '[') continue;
    const char* p = reinterpret_cast<const char*>(data + i);
    std::string digits;
    for (std::size_t k = i; k < size && k < i + 11 && (std::isdigit(data[k]) || (k == i && data[k] == '-')); ++k)
      digits.push_back(p[k - i]);
    if (!digits.empty()) codes.insert(static_cast<int>(std::strtol(digits.c_str(), nullptr, 10)));
  }
  return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const auto file = zel::fuzz::WriteInput("ZELErrorCtrl.ini", data, size);
  const std::u16string path = zel::ToUtf16(file.string());

  CZELErrorCtrlTbl table;
  const int rc = table.Load(path.c_str());
  FUZZ_CHECK(rc == 0 || rc == -1002);
  bool any = false;
  for (int code : Codes(data, size)) {
    SZELErrorControlInfo info{};
    if (table.Get(code, info) != 0) {
      FUZZ_CHECK(!table.HasButton90(code));
      continue;
    }
    any = true;
    FUZZ_CHECK(info.nErrorCode == code);
    FUZZ_CHECK(zel::U16Len(info.strHelpFile, 64) < 64);
    const bool has90 = info.nButtonCode1 == 90 || info.nButtonCode2 == 90 || info.nButtonCode3 == 90 ||
                       info.nButtonCode4 == 90;
    FUZZ_CHECK(table.HasButton90(code) == has90);
  }
  // A loaded table is not loaded again; an empty one may be.
  const int again = table.Load(path.c_str());
  if (any) FUZZ_CHECK(again == -1000);
  return 0;
}
