#include "maintenance/pages/head_images.h"

#include "maintenance/pages/page_base.h"

namespace carepanel {

bool BuildHeadImagePaths(std::array<std::u16string, kHeadImageCount>& paths) {
  std::u16string folder = CMaintenanceOrderPage::ImageFolder();
  if (folder.empty()) return false;
  if (folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  for (int i = 0; i < kHeadImageCount; ++i) paths[i] = folder + kHeadImageFiles[i];
  return true;
}

}  // namespace carepanel
