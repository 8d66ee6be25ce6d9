#include "station/received_file_name.h"

#include "platform/text.h"

bool JoinReceivedFileName(std::u16string_view folder, const char16_t* sent, std::size_t chars, std::u16string* out) {
  if (!sent || !out || chars == 0) return false;
  const std::size_t n = zel::U16Len(sent, chars);
  if (n >= chars) return false;
  const std::u16string_view path(sent, n);
  const std::size_t cut = path.find_last_of(u"\\/");
  const std::u16string_view name = cut == std::u16string_view::npos ? path : path.substr(cut + 1);
  if (name.empty() || name == u"." || name == u"..") return false;
  std::u16string joined(folder);
  if (!joined.empty() && joined.back() != u'/' && joined.back() != u'\\') joined.push_back(u'/');
  joined.append(name);
  *out = std::move(joined);
  return true;
}
