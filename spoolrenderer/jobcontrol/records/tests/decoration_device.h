#pragma once
// The recording device with every point of a graphic object and the pen's
// style and dashes in its log.
#include <string>

#include "spoolrenderer/jobcontrol/records/tests/recording_device.h"

namespace zel::jc::test {

class PointsDevice : public RecordingDevice {
 public:
  int Graphic(JobConContext& job, Bytes r, Bytes p) override {
    const bool wide = r[1] & 0x80;
    std::string s = "Shape " + std::to_string(Rd<std::uint16_t>(r + 2)) + " f=" + std::to_string(r[1]);
    const std::uint32_t n = Rd<std::uint32_t>(r + 4);
    for (std::uint32_t i = 0; i < n && p; ++i) {
      const long x = wide ? Rd<std::int32_t>(p + 8 * i) : Rd<std::int16_t>(p + 4 * i);
      const long y = wide ? Rd<std::int32_t>(p + 8 * i + 4) : Rd<std::int16_t>(p + 4 * i + 2);
      s += " " + std::to_string(x) + "," + std::to_string(y);
    }
    log.push_back(s);
    (void)job;
    return answer;
  }
  // The last image's picture bytes and raster operations.
  std::vector<std::uint8_t> picture;
  int Image32(JobConContext& job, Bytes r, const Image& i) override {
    picture.assign(i.picture, i.picture + (i.picture ? i.picture_size : 0));
    log.push_back("Image32 " + Rect32s(r + 4) + " src=[" + std::to_string(i.source[0]) + "," + std::to_string(i.source[1]) +
                  "," + std::to_string(i.source[2]) + "," + std::to_string(i.source[3]) + "] rop=" + Hex(r[2] << 8 | r[3]));
    (void)job;
    return answer;
  }
  int Pen(JobConContext&, Bytes r) override {
    std::string s = "Pen s=" + std::to_string(Rd<std::uint16_t>(r + 2)) + " w=" + std::to_string(Rd<std::uint16_t>(r + 6)) +
                    " c=" + Hex(Rd<std::uint32_t>(r + 8));
    if ((Rd<std::uint16_t>(r + 2) & 0xF) == 7)
      s += " dash=" + std::to_string(Rd<std::uint32_t>(r + 20)) + "/" + std::to_string(Rd<std::uint32_t>(r + 24));
    log.push_back(s);
    return answer;
  }
};

// A test job whose output is the points device.
struct DecoratedJob : TestJob {
  PointsDevice* points = nullptr;
  explicit DecoratedJob(std::uint32_t w = 3000, std::uint32_t h = 4800, std::uint16_t dpi = 360) : TestJob(w, h) {
    auto d = std::make_unique<PointsDevice>();
    points = d.get();
    device = d.get();
    job.outputs[1] = std::move(d);
    job.Set<std::uint16_t>(jr::kResolutionX, dpi);
    job.Set<std::uint16_t>(jr::kResolutionY, dpi);
  }
  // The log lines from the first one that starts with prefix.
  std::vector<std::string> From(const std::string& prefix) const {
    std::vector<std::string> out;
    bool on = false;
    for (const auto& l : points->log) {
      if (!on && l.rfind(prefix, 0) == 0) on = true;
      if (on) out.push_back(l);
    }
    return out;
  }
};

}  // namespace zel::jc::test
