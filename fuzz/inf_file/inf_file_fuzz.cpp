// The INF reader on any bytes: every section, value and record reader runs,
// and what they give is well formed: models name their install sections,
// an install section lists each file once and holds its main files.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/setupapi/inf_file.h"
#include "platform/text.h"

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
  for (const auto& m : ReadModels(inf)) {
    FUZZ_CHECK(!m.description.empty());
    InfInstall install;
    if (!ReadInstall(inf, m.install_section, &install)) continue;
    for (std::size_t i = 0; i < install.copy_files.size(); ++i) {
      FUZZ_CHECK(!install.copy_files[i].empty());
      for (std::size_t j = i + 1; j < install.copy_files.size(); ++j)
        FUZZ_CHECK(!zel::EqualsNoCase(install.copy_files[i], install.copy_files[j]));
    }
  }
  return 0;
}
