#include "setup/install/install_settings.h"

#include <cstdlib>
#include <string_view>

#include "platform/private_profile.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kProfileChars = 1024;

// The profile functions ignore blanks around a key name ("LanguageNum ").
std::u16string KeyName(std::string_view key) {
  while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
  while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
  return zel::ToUtf16(key);
}

std::u16string GetText(const std::filesystem::path& file, std::string_view section, std::string_view key) {
  std::u16string v = zel::ProfileGet(file, zel::ToUtf16(section), KeyName(key)).value_or(u"");
  if (v.size() > kProfileChars - 1) v.resize(kProfileChars - 1);
  return v;
}

int GetNumber(const std::filesystem::path& file, std::string_view section, std::string_view key) {
  return std::atoi(zel::ToUtf8(GetText(file, section, key)).c_str());
}

std::vector<std::string> GetList(const std::filesystem::path& file, std::string_view section,
                                 std::string_view count_key, const std::string& item_key) {
  std::vector<std::string> out;
  const int n = GetNumber(file, section, count_key);
  for (int i = 0; i < n; ++i) out.push_back(zel::ToUtf8(GetText(file, section, item_key + std::to_string(i))));
  return out;
}

}  // namespace

void CInstallSettings::Load(const std::filesystem::path& file) {
  parameters = GetList(file, "Parameter", "ParameterNum", "Parameter");
  sm_sub_params = GetList(file, "Parameter", "SMSubParamNum", "SMSubParam");
  installer = zel::ToUtf8(GetText(file, "StartupCommand", "Installer"));
  installer_x64 = zel::ToUtf8(GetText(file, "StartupCommand", "Installerx64"));
  uninstaller = zel::ToUtf8(GetText(file, "StartupCommand", "uninstaller"));
  lang_file = zel::ToUtf8(GetText(file, "StartupCommand", "LangFile"));
  reinstall = zel::ToUtf8(GetText(file, "StartupCommand", "Reinstall"));
  reinstall_mode = zel::ToUtf8(GetText(file, "StartupCommand", "Reinstallmode"));
  languages = GetList(file, "Language", "LanguageNum ", "Language");
  sub_key = GetText(file, "RegistryInfo", "SubKey");
}

std::string FormatCommand(const std::string& format, const std::vector<std::string>& texts) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 's') {
        if (next < texts.size()) out += texts[next];
        ++next;
        ++i;
        continue;
      }
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}
