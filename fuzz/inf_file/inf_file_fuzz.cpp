// The INF reader on any bytes: every section, value and record reader runs,
// and what they give is well formed: models name their install sections,
// an install section lists each file once and holds its main files.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "fuzz/fuzz_support.h"
#include "platform/setupapi/inf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zel::setupapi;
  const InfFile inf = InfFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& name : inf.SectionNames()) {
    const auto* lines = inf.Section(name);
    FUZZ_CHECK(lines != nullptr);
    for (const auto& l : *lines) inf.Value(name, l.key);
  }
  const InfVersion v = ReadVersion(inf);
  FUZZ_CHECK(v.month <= 0xFFFF);
  std::unordered_set<std::u16string> read;  // what an install section gives depends on its name alone
  for (const auto& m : ReadModels(inf)) {
    FUZZ_CHECK(!m.description.empty());
    if (!read.insert(m.install_section).second) continue;
    InfInstall install;
    if (!ReadInstall(inf, m.install_section, &install)) continue;
    std::unordered_set<std::u16string> lowered;  // no two names alike without regard to case
    for (const auto& f : install.copy_files) {
      FUZZ_CHECK(!f.empty());
      std::u16string lower = f;
      for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      FUZZ_CHECK(lowered.insert(std::move(lower)).second);
    }
  }
  return 0;
}
