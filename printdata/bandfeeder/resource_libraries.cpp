/*
 * Opens the job's resource bundles as one set and looks resources up through them in load order,
 * so an earlier bundle hides the same type and id in a later one.
 */
#include "printdata/bandfeeder/resource_libraries.h"

#include "printdata/bandfeeder/band_error.h"

namespace zel::bandfeeder {

void ResourceLibraries::Load(const std::vector<std::string>& paths) {
  std::vector<std::unique_ptr<ResourceBundle>> loaded;
  for (const std::string& path : paths) {
    auto bundle = ResourceBundle::Open(path);
    if (!bundle) RaiseLibrary("resource", path.c_str(), path, "not a readable resource bundle");
    loaded.push_back(std::move(bundle));
  }
  // Replaced once the whole list has opened, so a failure above keeps the old set.
  bundles_ = std::move(loaded);
}

bool ResourceLibraries::Find(std::uint16_t type, std::uint16_t id, std::span<const std::uint8_t>* out) const {
  for (const auto& b : bundles_) {
    if (b->Find(type, id, out)) return true;
  }
  return false;
}

}  // namespace zel::bandfeeder
