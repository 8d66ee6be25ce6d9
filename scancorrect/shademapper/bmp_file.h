#pragma once
// ShadeMapper's older form of the BMP image: the file operations give 1 for
// success and 0 for failure, the angle is taken of doubles, and the two
// turns are added. Every picture made from it is of this form again.
#include <cstdint>

#include "scancorrect/common/bmp_file.h"

namespace scancorrect::shademapper {

class CBmpFile : public scancorrect::CBmpFile {
 public:
  // 1 on success, 0 on failure.
  int Create(std::uint32_t width, std::uint32_t height, std::uint32_t colour);
  int Open(const char* folder, const char* name);
  int Save(const char* path, int overwrite);
  int Close();

  static double GetLineAngle(double x1, double y1, double x2, double y2);

  CBmpFile* CreateTrimImage(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) const;
  CBmpFile* CreateRotateImage(double angle, std::uint32_t mode);
  // The rows in reverse order.
  CBmpFile* CreateTurnVertImage() const;
  // Turned by half a turn.
  CBmpFile* CreateTurnBothImage() const;

 protected:
  scancorrect::CBmpFile* NewImage() const override;
};

}  // namespace scancorrect::shademapper
