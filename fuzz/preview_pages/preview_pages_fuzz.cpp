// Spooled page files as the preview analyses them: the input is one page
// file. Its leading settings record is read only within its record
// lengths, and the analysis, the sheet query and the switches either work
// or answer 0 without reading past the file.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "spoolrenderer/jobcontrol/preview/preview.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zel::jc::preview;
  SettingsRecordView view;
  if (FindSettingsRecord(data, size, &view)) {
    FUZZ_CHECK(view.job_record >= data && view.settings + view.settings_bytes <= data + size);
    FUZZ_CHECK(view.job_record + view.job_bytes <= view.settings);
    volatile std::uint8_t b = view.job_bytes ? view.job_record[view.job_bytes - 1] : 0;
    (void)b;
  }
  const auto file = zel::fuzz::WriteInput("page.spl", data, size);
  std::vector<std::uint8_t> init(kInitPathOffset + 2 * kPathChars, 0);
  JCPHandle* h = Init(init.data());
  FUZZ_CHECK(h != nullptr);
  const std::string narrow = file.string();
  const std::u16string path(narrow.begin(), narrow.end());
  const std::uint32_t page = AnalyzePage(h, path.c_str());
  if (page != 0) {
    SheetRecord sheet{};
    std::int32_t binding[4];
    GetPageData(h, page, &sheet, binding);
    std::vector<std::uint8_t> mark(kWatermarkRecordSize, 0);
    GetWatermark(h, mark.data());
    std::int32_t flag = 0;
    GetPagePrint(h, page, &flag);
    SetPagePrint(h, page, flag ? 0 : 1);
  }
  AnalyzePage(h, nullptr);
  Free(h);
  return 0;
}
