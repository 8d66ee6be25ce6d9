// A double of the maker's utility module: UtGetBRSResponseW records its
// arguments and answers 1, or 0 with the switch "response-fails".
#include <string>

#include "driver/outside/brs_double_log.h"
#include "platform/module_loader.h"
#include "platform/text.h"

namespace {

std::string Text(const char16_t* s) { return s ? zel::ToUtf8(s) : std::string("(null)"); }

}  // namespace

extern "C" ZEL_EXPORT int UtGetBRSResponseW(const char16_t* printer, const char16_t* model, int zero,
                                            const char16_t* model_block, const char16_t* key,
                                            const char16_t* settings_file) {
  zel::brsdouble::Log("response " + Text(printer) + "|" + Text(model) + "|" + std::to_string(zero) + "|" +
                      Text(model_block) + "|" + Text(key) + "|" + Text(settings_file));
  return zel::brsdouble::Switch("response-fails") ? 0 : 1;
}
