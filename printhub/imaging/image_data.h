#pragma once
// One received page of a print order on the print server: the page record
// read from its page information file and the page's raw pixels mapped from
// the page image file, fitted to the page on the paper for the renderer, with
// the optional gray adjustment and the page's print state.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "common/page_info.h"
#include "printhub/imaging/image_fitting.h"

namespace zel {
class SharedFile;
class FileView;
}  // namespace zel

// Result of a failed gray adjustment in the image enhancement library.
inline constexpr int kGrayAdjustmentError = -8018;

class CImageData : public CZELPageInfo {
 public:
  CImageData();
  ~CImageData() override;

  // Reads the record as the base does, then takes its RotateAngle as the
  // rotation angle whatever the read returned; the base's result.
  int LoadPageInfo(const std::u16string& path) override;
  // Once a converted image exists: its rectangles and pixels; before, the
  // record's rectangles and the (mapped or gray-adjusted) pixels.
  SZELRect GetBandRect() override;
  SZELRect GetClipRect() override;
  unsigned char* GetImagePointer() override;

  // Builds the converted image for the paper size (pixels) and the
  // borderless extension (pixels): 0, -1000 without record or pixels,
  // -1999 for a failed scaler call or a page that does not fit its pixels,
  // -1003 out of memory.
  virtual int ConvertImage(int paper_width, int paper_height, int extension_left,
                           int extension_top, int extension_right, int extension_bottom);
  virtual int GetRotation();
  virtual int SetRotation(int angle);
  virtual SZELRect PlaceClipRect(const SZELRect& band, const SZELRect& clip);
  virtual SZELRect RotateRect(const SZELRect& rect, int p, int q, int angle, const SZELSize& frame);
  virtual double GetRotationDegrees(int angle);
  // Maps the page image file read-only with no sharing: 0 (also when already
  // loaded) or -1002 (nothing loaded then), also for a file shorter than the
  // pixels its record describes.
  virtual int LoadImageData();
  // Releases the pixels, the file and the converted image.
  virtual int UnloadImageData();
  virtual int SetInfoFileName(const std::u16string& name);
  virtual std::u16string GetInfoFileName();
  virtual bool IsCancelRequested();
  virtual int SetCancelRequested(bool value);
  // Corrects the pixels with the image enhancement library's gray
  // adjustment from the parameter file: 0 (also when the file holds no
  // adjustment or no library is bound), -8018 for a library failure, a
  // failed step's code, -1999 otherwise.
  virtual int AdjustGray(const std::u16string& parameter_file);
  virtual int AddPrintedCopy();
  virtual int GetPrintedCopies();
  virtual int ResetPrintedCopies();
  virtual int SetNoPrintPage();
  virtual bool IsNoPrintPage();

 private:
  ImagePageFields Fields();
  void SetPixels(unsigned char* pixels, std::size_t bytes);
  bool PixelsPresent();

  std::recursive_mutex lock_;
  std::unique_ptr<zel::SharedFile> file_;
  std::unique_ptr<zel::FileView> view_;
  std::u16string info_file_name_;
  int rotation_ = -1;
  CImageFitting fitting_;
  int printed_copies_ = 0;
  bool cancel_requested_ = false;
  bool no_print_ = false;
  // Pixels that replaced the mapped view after a gray adjustment.
  std::unique_ptr<std::uint8_t[]> corrected_;
  std::size_t pixel_bytes_ = 0;
};
