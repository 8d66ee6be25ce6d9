#pragma once
// Shared by the analysis drivers: the stop marker and the taking over of
// images handed out through out-arguments.
#include <cstdint>
#include <memory>

#include "scancorrect/common/bmp_file.h"

namespace scancorrect::driver {

// A stop seen inside a driver: it ends the driver with 0.
inline constexpr std::uint32_t kStopped = 0xFFFFFFFFu;

using Image = std::unique_ptr<CBmpFile>;

// Takes over an image handed out through an out-argument.
struct Out {
  Image& target;
  CBmpFile* raw = nullptr;
  explicit Out(Image& t) : target(t) {}
  ~Out() {
    if (raw) target.reset(raw);
  }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;
  operator CBmpFile**() { return &raw; }
};

}  // namespace scancorrect::driver
