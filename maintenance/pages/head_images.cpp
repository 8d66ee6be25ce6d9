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

bool ShowAllHeads(CMaintenanceOrderPage& page, const int (&pictures)[kHeadCount],
                  const std::array<std::u16string, kHeadImageCount>& paths, HeadImage image, const char* method) {
  for (int id : pictures)
    if (!page.LoadPicture(id, paths[image], method)) return false;
  return true;
}

}  // namespace carepanel
