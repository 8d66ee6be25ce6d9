#include "platform/setupapi/driver_store.h"

#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"

namespace zel::setupapi {

namespace fs = std::filesystem;

fs::path InfFolder() { return MachineRoot() / "Windows" / "inf"; }
fs::path DriverStoreFolder() { return SystemFolder() / "DriverStore" / "FileRepository"; }
fs::path CatRootFolder() { return SystemFolder() / "CatRoot"; }

bool IsOemInf(const fs::path& inf) {
  const std::string name = inf.filename().string();
  if (name.size() < 7 || !EqualsNoCase(std::string_view(name).substr(0, 3), "oem") ||
      !EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".inf"))
    return false;
  std::error_code ec;
  return fs::equivalent(inf.parent_path(), InfFolder(), ec);
}

fs::path PnfOf(const fs::path& inf) {
  fs::path p = inf;
  p.replace_extension(".PNF");
  return p;
}

fs::path OemInfStoreFolder(const fs::path& oem_inf) {
  const auto store = ProfileGet(PnfOf(oem_inf), u"PNF", u"StoreFolder");
  if (!store || store->empty() || *store == u"." || *store == u".." ||
      store->find_first_of(u"/\\") != std::u16string::npos)
    return {};
  return DriverStoreFolder() / PathFromU16(*store);
}

}  // namespace zel::setupapi
