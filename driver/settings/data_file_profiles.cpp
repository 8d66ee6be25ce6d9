// The colour profiles that the driver data file names: the input profile by
// the input colour space (the correction sub-mode), the output profile by
// the paper kind's text, stored as all three pairs with colour management
// in mode 2.
#include <string>

#include "common/trace.h"
#include "driver/settings/data.h"
#include "driver/support/convert_tables.h"
#include "platform/text.h"

namespace {

// Trace lines of the settings rules carry this source name.
constexpr char kSource[] = "validate";

// The message is cut at 499 characters, as its 500-character buffer holds.
void TraceProfile(int line, const char16_t* label, const char16_t* name) {
  std::u16string message = std::u16string(u"#ClientPD_UI# ") + label + u"=" + name;
  if (message.size() > 499) message.resize(499);
  TraceFormatA(500, "%s %s(%d): %s %s %s\n", "[ZEL]", kSource, line, "", "", zel::ToUtf8(message).c_str());
}

}  // namespace

void CData::SelectDataFileProfiles() {
  const std::uint32_t sub_mode = Get346();
  const char16_t* input_key = sub_mode == 1 ? u"sRGBInput" : (sub_mode == 10 ? u"AdobeRGBInput" : nullptr);
  char16_t data_file[260] = {};
  if (!Flnx().GetDataFilePath(data_file, 260)) data_file[0] = 0;

  char16_t input[260] = {};
  if (input_key != nullptr) ReadIniString(u"ZELProfiles", input_key, input, 260, u"", data_file);
  SetInputProfile1(input);
  SetInputProfile2(input);
  SetInputProfile3(input);
  TraceProfile(__LINE__, u"InputProfile", input);

  char16_t kind_text[260] = {};
  int code = 0;
  zel::drv::ConvertPaperKind(static_cast<int>(Get336()), &code, kind_text, 260, data_file);
  std::u16string output_key = std::u16string(kind_text) + u"Output";
  if (output_key.size() > 259) output_key.resize(259);
  char16_t output[260] = {};
  ReadIniString(u"ZELProfiles", output_key.c_str(), output, 260, u"", data_file);
  if (output[0] == 0) ReadIniString(u"User Mode Printer Driver Information", u"StandardICCProfile", output, 260, u"",
                                    data_file);
  SetOutputProfile4(output);
  SetOutputProfile5(output);
  SetOutputProfile6(output);
  TraceProfile(__LINE__, u"OutputProfile", output);

  SetDmColorManagementMode(2);
  SetDmICMMethod(3);
  SetBits748(0x38, 1);
}
