#pragma once
// The archiver of the common installation part, found per side, which packs
// many targets at once and can leave page images out.
#include <string>
#include <vector>

#include "common/data_archiver.h"

class CZELDataArchiverEx : public CZELDataArchiver {
 public:
  // side: 1 controller, 0 operator.
  explicit CZELDataArchiverEx(int side) : side_(side) {}

  using CZELDataArchiver::Archive;
  // Adds every target; with exclude_images set, files matching *.img are left
  // out at any depth.
  virtual int Archive(const std::u16string& in_strArchiveDataFilePath,
                      const std::vector<std::u16string>& in_vecTargetPaths, bool exclude_images);
  // Module ID 134 of the own side.
  int GetArchiveEnginePath(std::u16string& out_strPath) override;

 private:
  int side_;
};
