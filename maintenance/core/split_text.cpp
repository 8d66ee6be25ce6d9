#include "maintenance/core/split_text.h"

std::vector<std::u16string> SplitByDelimiters(std::u16string text, std::u16string delimiters) {
  std::vector<std::u16string> parts;
  if (text.find_first_of(delimiters) == std::u16string::npos) {
    parts.push_back(std::move(text));
    return parts;
  }
  std::u16string rest = std::move(text);
  for (;;) {
    if (rest.find_first_not_of(delimiters) == std::u16string::npos) break;
    const std::size_t d = rest.find_first_of(delimiters);
    if (d == std::u16string::npos) break;
    parts.push_back(rest.substr(0, d));
    rest.erase(0, d + 1);
    if (!rest.empty() && rest.find_first_of(delimiters) == std::u16string::npos) {
      parts.push_back(rest);
      break;
    }
  }
  return parts;
}
