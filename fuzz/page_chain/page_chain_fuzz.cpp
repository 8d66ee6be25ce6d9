// Spooled page files as the render module leaves them: the input is cut into
// up to four files whose heads name their next files. Whatever the bytes,
// the chain opens or is refused, and every record pointer lies inside a part.
#include <string>

#include "fuzz/fuzz_support.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/sheet_prepare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t parts = 1 + data[0] % 4;
  const std::size_t each = (size - 1) / parts;
  std::filesystem::path first;
  for (std::size_t i = 0; i < parts; ++i) {
    const std::size_t begin = 1 + i * each;
    const std::size_t length = i + 1 == parts ? size - begin : each;
    const auto file = zel::fuzz::WriteInput("p" + std::to_string(i) + ".spl", data + begin, length);
    if (i == 0) first = file;
  }
  // Files of a longer earlier input must not extend this chain.
  for (std::size_t i = parts; i < 4; ++i) {
    std::error_code ec;
    std::filesystem::remove(first.parent_path() / ("p" + std::to_string(i) + ".spl"), ec);
  }
  zel::jc::JobConContext job;
  const std::string narrow = first.string();
  auto page = zel::jc::PageData::FromFiles(job, std::u16string(narrow.begin(), narrow.end()));
  if (page) {
    const auto length = page->StreamLength();
    FUZZ_CHECK(length + page->PartCount() * zel::jc::kPageHeadSize <= size);
    for (std::uint64_t offset = 0; offset < length; offset += 97) {
      const std::uint8_t* r = page->Record(offset);
      FUZZ_CHECK(r != nullptr);
      volatile std::uint8_t b = *r;
      (void)b;
    }
    std::uint64_t available = 1;
    FUZZ_CHECK(page->Record(length, &available) == nullptr && available == 0);
    FUZZ_CHECK(length == 0 || (page->Record(0, &available) != nullptr && available > 0));
    if (const std::uint8_t* s = page->Summary()) {
      volatile std::uint8_t b = s[3];
      (void)b;
    }
    FUZZ_CHECK(page->Head() != nullptr);
  } else {
    FUZZ_CHECK(job.error_bits != 0);
  }
  // The blank-sheet walk over the same chain keeps inside its parts.
  zel::jc::JobConContext sheet;
  sheet.pages[0] = std::make_unique<zel::jc::SpoolPage>();
  sheet.pages[0]->path.assign(narrow.begin(), narrow.end());
  zel::jc::SheetIsBlank(sheet, 1);
  FUZZ_CHECK((sheet.error_bits & zel::jc::kErrBlankScan) == 0);
  auto memory = zel::jc::PageData::FromMemory(job, data, static_cast<std::uint32_t>(size));
  FUZZ_CHECK((memory != nullptr) == (size >= zel::jc::kPageHeadSize));
  return 0;
}
