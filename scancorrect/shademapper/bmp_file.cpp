/*
 * Runs each file operation in the base image and reduces its result code to 1 or 0, and hands
 * pictures made by the base back as this class. Those downcasts hold because the NewImage override
 * allocates this class.
 */
#include "scancorrect/shademapper/bmp_file.h"

#include <cmath>
#include <new>

namespace scancorrect::shademapper {
namespace {

using Base = scancorrect::CBmpFile;

// Any code other than kBmpOk becomes 0, so the reason for a failure is lost here.
int OneOrZero(int code) { return code == kBmpOk ? 1 : 0; }

// The pictures of this form's primitives come from NewImage below.
CBmpFile* Own(Base* picture) { return static_cast<CBmpFile*>(picture); }

}  // namespace

int CBmpFile::Create(std::uint32_t width, std::uint32_t height, std::uint32_t colour) {
  return OneOrZero(Base::Create(width, height, colour));
}
int CBmpFile::Open(const char* folder, const char* name) { return OneOrZero(Base::Open(folder, name)); }
int CBmpFile::Save(const char* path, int overwrite) { return OneOrZero(Base::Save(path, overwrite)); }
int CBmpFile::Close() { return OneOrZero(Base::Close()); }

// Radians from -pi to pi; atan2 also copes with x1 == x2, where a slope would divide by zero.
double CBmpFile::GetLineAngle(double x1, double y1, double x2, double y2) { return std::atan2(y2 - y1, x2 - x1); }

CBmpFile* CBmpFile::CreateTrimImage(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) const {
  return Own(Base::CreateTrimImage(x0, y0, x1, y1));
}
CBmpFile* CBmpFile::CreateRotateImage(double angle, std::uint32_t mode) {
  return Own(Base::CreateRotateImage(angle, mode));
}
CBmpFile* CBmpFile::CreateTurnVertImage() const { return Own(Turned(false)); }
CBmpFile* CBmpFile::CreateTurnBothImage() const { return Own(Turned(true)); }

Base* CBmpFile::NewImage() const { return new (std::nothrow) CBmpFile; }

}  // namespace scancorrect::shademapper
