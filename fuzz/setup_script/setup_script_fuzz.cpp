// DriverWizard's script walker on any bytes, in each of its four encodings
// (the first byte chooses the mark put in front and the ANSI code page): the
// line list ends with its end mark, no line is empty but the separators, a
// header follows a separator, and every section, line, field and
// substitution can be asked for without harm. The section readers of the
// script interface run on the same bytes in setup_script_readers.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "setup/driverwizard/script/inf_walk.h"

using driverwizard::CInfWalk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 16384) return 0;
  static const std::vector<std::uint8_t> kMarks[] = {{}, {0xEF, 0xBB, 0xBF}, {0xFF, 0xFE}, {0xFE, 0xFF}};
  static const std::uint32_t kCodePages[] = {932, 1252, 65001, 1256};
  std::vector<std::uint8_t> bytes = kMarks[data[0] & 3];
  bytes.insert(bytes.end(), data + 1, data + size);
  const std::uint32_t code_page = kCodePages[(data[0] >> 2) & 3];
  const bool compact = (data[0] & 0x10) == 0;
  CInfWalk::LineBuffer lines = CInfWalk::ParseBytes(bytes.data(), bytes.size(), compact, code_page);
  if (bytes.empty()) {
    FUZZ_CHECK(lines.empty());
    return 0;
  }
  FUZZ_CHECK(lines.size() >= 3);
  FUZZ_CHECK(lines.back() == std::u16string(1, CInfWalk::kEndMark));
  FUZZ_CHECK(lines[lines.size() - 2].empty() && lines[lines.size() - 3].empty());
  for (std::size_t i = 1; i + 3 < lines.size(); ++i) {
    if (!lines[i].empty() && lines[i][0] == u'[') FUZZ_CHECK(lines[i - 1].empty());
    if (lines[i].empty()) FUZZ_CHECK(i + 1 < lines.size() && !lines[i + 1].empty());
  }

  // The walker over the lines, as it opens them from a file of these bytes
  // (the file reads are setup_script_readers').
  CInfWalk walk;
  if (!walk.OpenLines(std::move(lines), code_page)) return 0;
  const auto headers = walk.SectionHeaders();
  std::u16string first_section = headers.empty() ? u"" : headers[0];
  std::size_t steps = 0;
  // Every reader clears what it fills: the texts share their buffers.
  std::u16string text, key, rest, field, again, out;
  for (std::size_t h = 0; h < headers.size() && steps < 4096; ++h) {
    for (bool more = walk.FindFirstLineOfHeader(h); more && steps < 4096; more = walk.FindNextLine(), ++steps) {
      FUZZ_CHECK(walk.GetLineText(&text));
      walk.GetLineKeyAndText(&key, &rest);
      const int count = walk.GetFieldCount();
      FUZZ_CHECK(count >= 0);
      for (int i = 0; i <= count + 1 && i < 64; ++i) {
        const bool got = walk.GetStringField(i, &field);
        FUZZ_CHECK(!got || !field.empty());
        CInfWalk::GetLineStringField(walk.CurrentLine(), i, &again);
        FUZZ_CHECK(driverwizard::SameUnits()(again, field));
      }
      walk.SavePosition(true);
      walk.Substitute(text, first_section.c_str(), &out);
      walk.FindFirstLineW(headers[h].c_str(), key.empty() ? nullptr : key.c_str());
      FUZZ_CHECK(walk.SavePosition(false));
    }
  }
  return 0;
}
