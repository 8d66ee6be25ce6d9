// Dot LUT resources: for every ink and input level, how much of each dot
// size the printer lays. One class per resource version.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

using QuantityCurve = std::vector<std::uint16_t>;  // one quantity per level

class SmbLutResource {
 public:
  explicit SmbLutResource(std::int32_t version) : version_(version) {}
  virtual ~SmbLutResource() = default;
  SmbLutResource(const SmbLutResource&) = delete;
  SmbLutResource& operator=(const SmbLutResource&) = delete;

  std::int32_t version_;
  std::uint32_t numOfGrids_ = 0;   // levels of each quantity curve
  std::uint32_t lutUnitSize_ = 0;  // bits per stored quantity: 8 or 16
  std::uint16_t firstParameter_ = 0;
  std::uint16_t secondParameter_ = 0;
  std::uint32_t fullScale_ = 0;    // largest quantity value
  std::int32_t shift_ = 0;
  std::int32_t scaleKind_ = 0;     // 0: 255 << shift, 1: (256 << shift) - 1
};

class SmbLutResourceV3 : public SmbLutResource {
 public:
  SmbLutResourceV3() : SmbLutResource(3) {}
  std::uint32_t numOfDots_ = 0;
  std::uint32_t maxDotAddress_ = 0;
  std::vector<std::uint32_t> dotAddresses_;
  std::vector<QuantityCurve> dotQuantities_;  // one curve per dot
};

class SmbLutResourceV4 : public SmbLutResource {
 public:
  SmbLutResourceV4() : SmbLutResource(4) {}
  struct DotRecord {
    std::uint16_t value;
    std::uint8_t first;
    std::uint8_t second;
  };
  std::uint16_t headerValue_ = 0;  // the 16-bit value at offset 32
  std::uint32_t numOfInks_ = 0;
  std::uint32_t numOfDots_ = 0;
  std::uint32_t maxDotSize_ = 0;   // largest value of the eight dot records
  std::vector<std::uint8_t> inkIds_;
  std::vector<std::uint32_t> inkAddresses_;
  std::array<std::uint8_t, 8> dotSizes_{};
  std::array<DotRecord, 8> dotRecords_{};
  std::vector<QuantityCurve> dotQuantities_;  // ink i, dot d at i * numOfDots_ + d
};

class SmbLutResourceV5 : public SmbLutResource {
 public:
  SmbLutResourceV5() : SmbLutResource(5) {}
  struct Ink {
    std::uint8_t id = 0;
    std::uint8_t dotSet = 0;  // names the dot definition and the dot data
    std::uint8_t extra = 0;
    std::vector<std::uint16_t> a, b, c;  // per point, from the dot definition
    std::vector<QuantityCurve> curves;   // per point
  };
  std::uint32_t directoryOffset_ = 0;
  std::uint32_t numOfInks_ = 0;
  std::uint32_t numOfDotSets_ = 0;
  std::vector<Ink> inks_;
};
