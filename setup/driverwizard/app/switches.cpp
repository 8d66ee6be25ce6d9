#include "setup/driverwizard/app/switches.h"

#include "platform/text.h"

namespace driverwizard {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

bool FindSwitch(std::u16string_view line, std::u16string_view name, std::vector<std::u16string>* values,
                std::size_t* length) {
  if (values) values->clear();
  std::size_t total = 0;
  bool found = false;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    // One token: up to the next blank outside quotes.
    const std::size_t start = i;
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      if (line[i] == u'"') quoted = !quoted;
      ++i;
    }
    const std::u16string_view token = line.substr(start, i - start);
    if (token.size() < 1 + name.size() || (token[0] != u'/' && token[0] != u'-')) continue;
    if (name.empty() || !zel::EqualsNoCase(token.substr(1, name.size()), name)) continue;
    std::size_t at = 1 + name.size();
    if (at == token.size()) {
      found = true;  // without value
      continue;
    }
    const char16_t next = token[at];
    if (next == u':' || next == u'=') {
      ++at;
    } else if (next != u'"') {
      continue;  // another switch (L is not LOG)
    }
    found = true;
    std::u16string value;
    bool in_quotes = false;
    for (std::size_t k = at; k < token.size(); ++k) {
      const char16_t c = token[k];
      if (c == u'"') {
        if (in_quotes && k + 1 < token.size() && token[k + 1] == u'"') {
          value.push_back(u'"');
          ++k;
        } else {
          in_quotes = !in_quotes;
        }
        continue;
      }
      value.push_back(c);
    }
    total += value.size() + 1;
    if (values) values->push_back(std::move(value));
  }
  if (length) *length = total;
  return found;
}

}  // namespace driverwizard
