#pragma once
// Images of the toolkit held as DIBs: 24-bit BMP files (CImage), 32-bit
// Targa files with an alpha channel (CImageWithAlpha) and PNG and BMP
// files through the decoder of the window layer (CGdiImage), chosen by
// the file's extension. The operations throw the toolkit's error classes.
#include <memory>
#include <string>

#include "maintenance/uikit/dib.h"
#include "platform/ui/classlib/gdi_wrappers.h"
#include "platform/ui/gdi/png_io.h"

namespace zel::uikit {

class CImage {
 public:
  CImage() = default;
  virtual ~CImage() = default;
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  virtual BOOL IsLoaded() const { return color_.HasHeader() ? TRUE : FALSE; }
  virtual void Load(const std::u16string& path);
  // Draws into dest at the rectangle's top-left corner (its size, no
  // scaling); the reference DC gives what lies beneath, for the images
  // that blend.
  virtual void DrawAt(ui::CDC* dest, ui::CDC* reference, const ui::RECT& rect);
  virtual void Draw(ui::CDC* dest, ui::CDC* reference);
  virtual BOOL HasAlpha() const { return FALSE; }
  virtual BOOL Resize(int width, int height, int middle_width, int right_width, int middle_height,
                      int bottom_height);
  virtual CImage* Clone() const;

  const Dib& Color() const { return color_; }
  Dib& Color() { return color_; }
  int Width() const { return color_.Width(); }
  int Height() const { return color_.Height(); }

 protected:
  Dib color_;
};

class CImageWithAlpha : public CImage {
 public:
  // The Targa reader: uncompressed 32-bit true colour, bottom-left origin.
  void Load(const std::u16string& path) override;
  // Each channel becomes (image x a + (256 - a) x background) / 256,
  // truncated, over the reference DC's pixels at the same place.
  void DrawAt(ui::CDC* dest, ui::CDC* reference, const ui::RECT& rect) override;
  void Draw(ui::CDC* dest, ui::CDC* reference) override;
  BOOL HasAlpha() const override { return TRUE; }
  BOOL Resize(int width, int height, int middle_width, int right_width, int middle_height,
              int bottom_height) override;
  CImage* Clone() const override;

  const Dib& Alpha() const { return alpha_; }

 private:
  void Blend(ui::CDC* dest, ui::CDC* reference, int x, int y);
  Dib alpha_;
};

class CGdiImage : public CImage {
 public:
  // PNG or BMP; anything else, or a file that cannot be read, throws
  // UnknownFormat.
  void Load(const std::u16string& path) override;
  // Source over the reference DC's pixels from (0, 0):
  // c = (s x a + d x (255 - a) + 127) / 255 per channel.
  void DrawAt(ui::CDC* dest, ui::CDC* reference, const ui::RECT& rect) override;
  void Draw(ui::CDC* dest, ui::CDC* reference) override;
  // An alpha channel or a transparency chunk in the file.
  BOOL HasAlpha() const override { return image_.file_alpha ? TRUE : FALSE; }
  CImage* Clone() const override;

 private:
  void Compose(ui::CDC* dest, ui::CDC* reference, int x, int y);
  ui::RgbaImage image_;
};

// The class by the text after the path's last '.': "TGA" in it (any case)
// a CImageWithAlpha, else "BMP" a CImage, else a CGdiImage; loaded. No '.'
// throws SystemError.
std::unique_ptr<CImage> CreateImageFromFile(const std::u16string& path);

}  // namespace zel::uikit
