#pragma once
// MImageLoader over libtiff; libtiff's messages are dropped (a file that
// does not read is a result code, not console text).
#include "maintenance/calibration/steps/image_loader.h"

typedef struct tiff TIFF;

namespace zel::calib {

class CTiffLoader : public MImageLoader {
 public:
  CTiffLoader() = default;
  ~CTiffLoader() override;
  CTiffLoader(const CTiffLoader&) = delete;
  CTiffLoader& operator=(const CTiffLoader&) = delete;

  int Open(std::u16string_view path) override;
  void Close() override;
  TImageType GetImageType() const override;
  int GetImageInfo(TImageInfo* info) const override;
  int GetImageData(std::uint8_t* buffer, std::size_t size) override;

 private:
  TIFF* tiff_ = nullptr;
  TImageInfo info_;
  TImageType type_ = kImageTypeUnknown;
};

}  // namespace zel::calib
