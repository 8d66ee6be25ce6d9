/*
 * Splits the preview host's argument text into fields and assigns them by position. Missing
 * trailing fields keep the defaults of PreviewCommandLine, and number fields are read leniently by
 * Number, which stops at the first character that is not a digit.
 */
#include "previewhost/command_line.h"

#include <vector>

namespace previewhost {

namespace {

constexpr std::size_t kFieldChars = 259;

std::vector<std::u16string> Fields(const std::u16string& text) {
  std::vector<std::u16string> out;
  std::u16string field;
  auto end_field = [&] {
    if (!field.empty()) out.push_back(field.substr(0, kFieldChars));
    field.clear();
  };
  for (char16_t c : text) {
    // A space does not separate, so a printer name such as "My Printer" stays one field.
    if (c == u',' || c == u'\t' || c == u'\n')
      end_field();
    else
      field.push_back(c);
  }
  end_field();
  return out;
}

// A leading decimal number, as the C library reads one (0 without digits).
std::int64_t Number(const std::u16string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\r')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  std::int64_t v = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + (text[i] - u'0');
    // Stops once the value passes 32 bits, so v cannot overflow however many digits follow.
    if (v > 0xFFFFFFFFll) break;
  }
  return negative ? -v : v;
}

}  // namespace

PreviewCommandLine ParsePreviewCommandLine(const std::u16string& text) {
  PreviewCommandLine out;
  const std::vector<std::u16string> f = Fields(text);
  if (f.size() > 0) {
    out.base_name = f[0];
    // "NORVOPPEXESMNAME42" gives job 42; a name of 16 characters or fewer leaves the job at 0.
    if (f[0].size() > kBaseNamePrefix)
      out.job_id = static_cast<std::uint32_t>(Number(f[0].substr(kBaseNamePrefix)));
  }
  if (f.size() > 1) out.data_file = f[1];
  if (f.size() > 2) out.printer = f[2];
  if (f.size() > 3) out.flags = static_cast<std::uint32_t>(Number(f[3]));
  if (f.size() > 4) out.init_flag = static_cast<std::int32_t>(Number(f[4]));
  if (f.size() > 5) {
    out.has_language = true;
    out.language = static_cast<std::uint16_t>(Number(f[5]));
  }
  return out;
}

}  // namespace previewhost
