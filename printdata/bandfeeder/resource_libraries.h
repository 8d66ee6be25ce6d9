#pragma once
// The job's resource libraries (ScreenTables): resource bundles tried in
// the order of the job's names; the first that holds a resource supplies it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/resource_bundle.h"

namespace zel::bandfeeder {

class ResourceLibraries {
 public:
  // Raises "LoadLibrary Exception" when one does not open; all or none.
  void Load(const std::vector<std::string>& paths);
  void Add(std::unique_ptr<ResourceBundle> bundle) { bundles_.push_back(std::move(bundle)); }
  bool Find(std::uint16_t type, std::uint16_t id, std::span<const std::uint8_t>* out) const;
  // The first library: the module handed to the halftoning library.
  const ResourceBundle* First() const { return bundles_.empty() ? nullptr : bundles_.front().get(); }
  bool Empty() const { return bundles_.empty(); }

 private:
  std::vector<std::unique_ptr<ResourceBundle>> bundles_;
};

}  // namespace zel::bandfeeder
