// Loads CarePanel by its module ID, as DevicePicker does, and prints
// "loaded <language> <country> <resource file>" or "failed <reason>"; the
// library's toolkit calls bind to this program's toolkit, so the accessor
// read here is the one CarePanel's start loaded.
#include <cstdio>

#include "common/module_path.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/module_loader.h"
#include "platform/text.h"

int main() {
  zel::uikit::XmlResAccessor* accessor = zel::uikit::XmlResAccessor::GetInstance(0);
  char16_t path[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Operator, 16, 1, path) != 0) {
    std::printf("failed no module path\n");
    return 1;
  }
  if (!zel::LoadModule(zel::ToUtf8(path))) {
    std::printf("failed %s\n", zel::LastModuleError().c_str());
    return 1;
  }
  const zel::uikit::CLocale& locale = accessor->Locale();
  std::printf("loaded %s %s %s %s\n", zel::ToUtf8(locale.GetLanguage()).c_str(),
              zel::ToUtf8(locale.GetCountry()).c_str(), zel::ToUtf8(accessor->GetXmlPath()).c_str(),
              zel::ToUtf8(accessor->GetImageFolder()).c_str());
  return 0;
}
