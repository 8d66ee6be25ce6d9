// eifdump <script> [code page]: prints every section occurrence of a setup
// script in file order with its lines as the walker reads them: the line's
// text, its key (field 0) and its fields, UTF-8 on standard output. The code
// page is that of an ANSI script (0, the default, is the system's). A line
// with a "%" is shown once more with its references filled from [Strings].
// eifdump records ...: the records DriverWizard's readers fill (records_dump.cpp).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text.h"
#include "setup/driverwizard/script/inf_walk.h"
#include "setup/tools/eifdump/records_dump.h"

namespace {

void Print(const std::u16string& text) { std::fputs(zel::ToUtf8(text).c_str(), stdout); }

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "records") return eifdump::RunRecords(argc, argv);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: eifdump <script> [code page] | eifdump records <script or folder> ...\n");
    return 2;
  }
  const std::uint32_t code_page = argc == 3 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 0;
  driverwizard::CInfWalk walk;
  if (!walk.OpenW(zel::ToUtf16(argv[1]).c_str(), 0, code_page)) {
    std::fprintf(stderr, "eifdump: %s cannot be read\n", argv[1]);
    return 1;
  }
  const auto headers = walk.SectionHeaders();
  for (std::size_t h = 0; h < headers.size(); ++h) {
    std::fputs("[", stdout);
    Print(headers[h]);
    std::fputs("]\n", stdout);
    for (bool more = walk.FindFirstLineOfHeader(h); more; more = walk.FindNextLine()) {
      std::u16string text, field;
      walk.GetLineText(&text);
      std::fputs("line: ", stdout);
      Print(text);
      std::fputs("\n  key: ", stdout);
      if (walk.GetStringField(0, &field) || !field.empty()) {
        Print(field);
      } else {
        std::fputs("(none)", stdout);
      }
      const int count = walk.GetFieldCount();
      std::printf("\n  fields: %d\n", count);
      for (int i = 1; i <= count; ++i) {
        walk.GetStringField(i, &field);
        std::printf("  %d: ", i);
        Print(field);
        std::fputs("\n", stdout);
      }
      if (text.find(u'%') != std::u16string::npos) {
        std::u16string expanded;
        walk.SavePosition(true);
        walk.Substitute(text, u"Strings", &expanded);
        walk.SavePosition(false);
        std::fputs("  expanded: ", stdout);
        Print(expanded);
        std::fputs("\n", stdout);
      }
    }
  }
  return 0;
}
