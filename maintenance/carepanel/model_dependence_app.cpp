/*
 * Prepares the user interface at start: reads the language word from the settings file, maps it to
 * a locale, loads the layout resource for it and sets the image folder. A path that cannot be
 * resolved or a resource that does not load makes the start fail, while a missing word does not.
 */
#include "maintenance/carepanel/model_dependence_app.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/module_path.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/uikit/locale.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "platform/trace.h"

namespace carepanel {

namespace {
constexpr const char* kMethod = "CModelDependenceApp::InitInstance";

struct Language {
  unsigned number;
  const char16_t* language;
  const char16_t* country;
};
// Only the two Chinese entries carry a country, since the language alone would not tell them
// apart.
constexpr Language kLanguages[] = {
    {0x10000, u"en", u""}, {0x20000, u"ja", u""},   {0x30000, u"de", u""}, {0x40000, u"fr", u""},
    {0x50000, u"it", u""}, {0x60000, u"es", u""},   {0x70000, u"pt", u""}, {0x80000, u"zh", u"TW"},
    {0x90000, u"zh", u"CN"}, {0xa0000, u"ko", u""}, {0xb0000, u"tr", u""},
};
}  // namespace

void LanguageOfWord(const char16_t* word, std::u16string* language, std::u16string* country) {
  language->clear();
  country->clear();
  if (!word) return;
  for (const Language& l : kLanguages) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", l.number);
    // Compares spelling, not value: "0x90000" selects zh CN, but "0xB0000" and the decimal
    // "589824" match no entry and end as "default".
    if (zel::ToUtf16(text) == word) {
      *language = l.language;
      *country = l.country;
      return;
    }
  }
  *language = u"default";
}

const std::u16string& GetHostFolder() {
  // Worked out on the first call and kept for the life of the process. The error code form keeps a
  // failed link read from throwing.
  static const std::u16string folder = [] {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::u16string() : zel::ToUtf16(exe.parent_path().string());
  }();
  return folder;
}

bool CModelDependenceApp::InitInstance() {
  char16_t settings[kZELPathChars] = {};
  if (ZELUtilGetAppDataPath(7, settings) != 0) {
    ZEL_TRACE_MSG(kMethod, "ZELModuleID_MaintenanceIniFile get Fail");
    return false;
  }
  std::u16string language, country;
  char16_t word[kXmlValueChars] = {};
  // An unread word becomes null and leaves the language empty, which selects the load without an
  // explicit locale below. An empty word that was read would give "default" instead.
  LanguageOfWord(ReadXmlValue(settings, u"Word", word) ? word : nullptr, &language, &country);
  char16_t resource[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Operator, 13, 1, resource) != 0) {
    ZEL_TRACE_MSG(kMethod, "ZELModuleID_MaintenanceAppResource get Fail");
    return false;
  }
  zel::uikit::XmlResAccessor* accessor = zel::uikit::XmlResAccessor::GetInstance(0);
  if (!accessor) return false;
  // The module path is absolute, so it stands whatever the base folder.
  const bool loaded = language.empty()
                          ? accessor->Load(GetHostFolder(), resource)
                          : accessor->Load(GetHostFolder(), resource, zel::uikit::CLocale(language, country, u""));
  if (!loaded) return false;
  char16_t images[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Operator, 14, 1, images) != 0) {
    ZEL_TRACE_MSG(kMethod, "ZELModuleID_MaintenanceAppImage get Fail");
    return false;
  }
  // Reached only when the resource is loaded and the image path is known, so a failure before this
  // leaves the image folder unset by this call.
  accessor->SetImageFolder(images);
  return true;
}

}  // namespace carepanel
