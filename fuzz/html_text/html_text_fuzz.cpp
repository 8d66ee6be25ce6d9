// An agreement file shown as text: any bytes, as HTML or as a plain file,
// give a text at most about twice as long as the input (each line break
// "\r\n" stands for a tag or a newline of at least one byte), and the HTML
// text never ends in a line break.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/text.h"
#include "platform/ui/dialogs/html_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = zel::ui::HtmlToText(bytes);
  FUZZ_CHECK(text.size() <= 2 * size + 2);
  FUZZ_CHECK(text.empty() || text.back() != u'\n');
  const std::u16string plain = zel::ui::PlainFileText(bytes);
  FUZZ_CHECK(plain.size() <= 2 * size + 2);
  return 0;
}
