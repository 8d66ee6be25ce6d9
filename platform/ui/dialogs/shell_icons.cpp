// ExtractIconExW over icon files and resource bundles.
#include "platform/ui/dialogs/shell_icons.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/resource_bundle.h"
#include "platform/text.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/system_metrics.h"

namespace zel::ui {
namespace {

bool IsIcoFile(const std::u16string& path) {
  return path.size() >= 4 && zel::EqualsNoCase(std::u16string_view(path).substr(path.size() - 4), u".ico");
}

}  // namespace

UINT ExtractIconExW(const char16_t* file, int index, HICON* large, HICON* small, UINT count) {
  if (file == nullptr) return 0;
  const std::u16string path(file);
  const int lx = GetSystemMetrics(SM_CXICON), ly = GetSystemMetrics(SM_CYICON);
  const int sx = GetSystemMetrics(SM_CXSMICON), sy = GetSystemMetrics(SM_CYSMICON);
  if (IsIcoFile(path)) {
    const std::string p = zel::ToUtf8(path);
    if (!std::filesystem::exists(p)) return 0;
    if (index == -1 && large == nullptr && small == nullptr) return 1;
    if (index != 0 || count == 0) return 0;
    HICON l = large != nullptr ? LoadIconFile(p, lx, ly) : nullptr;
    HICON s = small != nullptr ? LoadIconFile(p, sx, sy) : nullptr;
    if ((large != nullptr && l == nullptr) || (small != nullptr && s == nullptr)) {
      if (l) DestroyIcon(l);
      if (s) DestroyIcon(s);
      return 0;
    }
    if (large) *large = l;
    if (small) *small = s;
    return 1;
  }
  HINSTANCE module = ResourcesOfModule(std::filesystem::path(zel::ToUtf8(path)));
  const zel::ResourceBundle* bundle = module != nullptr ? BundleOf(module) : nullptr;
  if (bundle == nullptr) return 0;
  std::vector<zel::ResourceKey> groups;
  for (const auto& [type, id] : bundle->Keys())
    if (type.IsInteger() && type.Integer() == RT_GROUP_ICON) groups.push_back(id);
  if (index == -1 && large == nullptr && small == nullptr) return static_cast<UINT>(groups.size());
  if (index < 0) return 0;
  UINT got = 0;
  for (UINT k = 0; k < count && static_cast<std::size_t>(index) + k < groups.size(); ++k) {
    const zel::ResourceKey& id = groups[static_cast<std::size_t>(index) + k];
    const char16_t* name = id.IsInteger() ? MAKEINTRESOURCEW(id.Integer()) : id.Name().c_str();
    HICON l = large ? static_cast<HICON>(LoadImageFromModule(module, name, IMAGE_ICON, lx, ly)) : nullptr;
    HICON s = small ? static_cast<HICON>(LoadImageFromModule(module, name, IMAGE_ICON, sx, sy)) : nullptr;
    if ((large && l == nullptr) || (small && s == nullptr)) break;
    if (large) large[k] = l;
    if (small) small[k] = s;
    ++got;
  }
  return got;
}

}  // namespace zel::ui
