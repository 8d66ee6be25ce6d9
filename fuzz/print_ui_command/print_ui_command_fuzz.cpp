// The print UI's command-line parser on any text: it either names the bad
// fragment or gives values that hold no unescaped quote, and a line built
// back from the values parses to the same command.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/print_ui/print_ui.h"

namespace {

void Append(std::u16string* line, const char16_t* sw, const std::optional<std::u16string>& v) {
  if (!v) return;
  *line += u" ";
  *line += sw;
  *line += u" \"";
  for (char16_t c : *v) {
    if (c == u'@') *line += u'\\';
    *line += c;
  }
  *line += u"\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zel::printui;
  std::u16string line;
  for (std::size_t i = 0; i + 1 < size; i += 2) line.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  PrintUICommand c;
  std::u16string bad;
  if (!ParsePrintUICommand(line, &c, &bad)) return 0;
  for (const auto* v : {&c.model, &c.inf, &c.port, &c.printer, &c.base_name, &c.version, &c.environment})
    if (*v) FUZZ_CHECK(v->value().find(u'"') == std::u16string::npos);
  // Values without a quote and without a "\@" of their own come back the same.
  bool plain = true;
  for (const auto* v : {&c.model, &c.inf, &c.port, &c.printer, &c.base_name, &c.version, &c.environment})
    if (*v && v->value().find(u'\\') != std::u16string::npos) plain = false;
  if (!plain) return 0;
  std::u16string again;
  if (c.delete_driver) again += u" /dd";
  if (c.install_driver) again += u" /ia";
  if (c.install_printer) again += u" /if";
  if (c.add_connection) again += u" /in";
  if (c.quiet) again += u" /q";
  if (c.use_installed) again += u" /u";
  if (c.version_by_number) again += u" /K";
  Append(&again, u"/m", c.model);
  Append(&again, u"/f", c.inf);
  Append(&again, u"/r", c.port);
  Append(&again, u"/n", c.printer);
  Append(&again, u"/b", c.base_name);
  Append(&again, u"/v", c.version);
  Append(&again, u"/h", c.environment);
  PrintUICommand back;
  FUZZ_CHECK(ParsePrintUICommand(again, &back, &bad));
  FUZZ_CHECK(back.model == c.model && back.inf == c.inf && back.port == c.port && back.printer == c.printer &&
             back.base_name == c.base_name && back.version == c.version && back.environment == c.environment);
  return 0;
}
