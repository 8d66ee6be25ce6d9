/*
 * Loads a base chart through the bound TIFF library into one contiguous buffer, where callers can
 * draw, and saves that buffer as a new LZW file. Read accepts or refuses the chart by its tags
 * before it allocates the image, then copies the rows in; Write needs the buffer left by an
 * earlier Read. Two descriptions go with the image: read_ keeps what the base chart said, while
 * work_ starts as its copy, can be changed through info() and describes the output.
 */
#include "calibration/chartmaker/make_tiff_file.h"

#include <cerrno>
#include <cstring>
#include <limits>

namespace zel::chart {
namespace {

// With null handlers libtiff prints nothing, so a failure shows up only in the returned code. The
// handlers belong to the library and not to one open file.
void SilenceLibrary() {
  Tiff().set_warning_handler(nullptr);
  Tiff().set_error_handler(nullptr);
}

}  // namespace

CMakeTiffFile::~CMakeTiffFile() { Release(); }

// After a successful tag read, read_ and work_ hold the same extra_types pointer, so it is freed
// once, through work_, and cleared in both. A second call finds null pointers and frees nothing.
void CMakeTiffFile::Release() {
  if (image_ != nullptr && Tiff().free != nullptr) Tiff().free(image_);
  image_ = nullptr;
  image_size_ = 0;
  if (work_.extra_types != nullptr && Tiff().free != nullptr) Tiff().free(work_.extra_types);
  work_.extra_types = nullptr;
  read_.extra_types = nullptr;
  path_.clear();
}

// Fills read_ and stops at the first tag that is absent or unsupported, so a chart with several
// problems reports the earliest check. It leaves work_ alone, which decides who frees extra_types
// on failure.
int CMakeTiffFile::ReadTags(TIFF* tif) {
  TiffImageInfo& r = read_;
  if (TiffGetField(tif, TIFFTAG_IMAGEWIDTH, &r.width) != 1) return kNoImageWidth;
  if (TiffGetField(tif, TIFFTAG_IMAGELENGTH, &r.length) != 1) return kNoImageLength;
  if (TiffGetField(tif, TIFFTAG_ROWSPERSTRIP, &r.rows_per_strip) != 1) return kNoRowsPerStrip;
  if (TiffGetField(tif, TIFFTAG_BITSPERSAMPLE, &r.bits_per_sample) != 1) return kBadBitsPerSample;
  if (TiffGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &r.samples_per_pixel) != 1) return kNoSamplesPerPixel;
  if (r.bits_per_sample != 8 && r.bits_per_sample != 16) return kBadBitsPerSample;
  r.bytes_per_sample = static_cast<uint16_t>(r.bits_per_sample / 8);
  uint16_t extra_count = 0;
  uint16_t* extra = nullptr;
  if (TiffGetField(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra) == 1 && extra_count > 0) {
    // The library owns its array; keep a copy.
    auto* copy = static_cast<uint16_t*>(Tiff().malloc(static_cast<tmsize_t>(extra_count) * 2));
    if (copy == nullptr) return kNoMemory;
    Tiff().memcpy(copy, extra, static_cast<tmsize_t>(extra_count) * 2);
    r.extra_count = extra_count;
    r.extra_types = copy;
  }
  if (TiffGetField(tif, TIFFTAG_COMPRESSION, &r.compression) != 1) return kBadCompression;
  if (r.compression != COMPRESSION_NONE && r.compression != COMPRESSION_LZW &&
      r.compression != COMPRESSION_ADOBE_DEFLATE)
    return kBadCompression;
  if (TiffGetField(tif, TIFFTAG_PHOTOMETRIC, &r.photometric) != 1) return kBadPhotometric;
  if (r.photometric != PHOTOMETRIC_RGB && r.photometric != PHOTOMETRIC_SEPARATED) return kBadPhotometric;
  if (TiffGetField(tif, TIFFTAG_PLANARCONFIG, &r.planar) != 1) return kBadPlanar;
  if (r.planar != PLANARCONFIG_CONTIG) return kBadPlanar;
  if (TiffGetField(tif, TIFFTAG_XRESOLUTION, &r.x_resolution) != 1) return kNoResolution;
  if (TiffGetField(tif, TIFFTAG_YRESOLUTION, &r.y_resolution) != 1) return kNoResolution;
  if (TiffGetField(tif, TIFFTAG_RESOLUTIONUNIT, &r.resolution_unit) != 1) return kNoResolutionUnit;
  uint64_t* offsets = nullptr;
  if (TiffGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) != 1 || offsets == nullptr) return kNoStripOffsets;
  r.first_strip_offset = static_cast<uint32_t>(offsets[0]);
  tmsize_t row = Tiff().scanline_size(tif);
  if (row <= 0 || static_cast<uint64_t>(row) > std::numeric_limits<uint32_t>::max()) return kRowFailed;
  r.row_size = static_cast<uint32_t>(row);
  // Rows are addressed as width x samples x bytes; a library row of any
  // other size would not fit that layout.
  uint64_t expect = uint64_t{r.width} * r.samples_per_pixel * r.bytes_per_sample;
  // A row of 40 pixels with six 16-bit samples must be 40 x 6 x 2 = 480 bytes.
  if (expect != r.row_size) return kRowFailed;
  return kRenderOk;
}

int CMakeTiffFile::Read(const char16_t* path) {
  if (path == nullptr) return kBadArgument;
  if (!TiffBound()) return kOpenFailed;
  Release();
  try {
    path_ = path;
  } catch (...) {
    return kNoMemory;
  }
  // The descriptions are reset only after Release, because work_ held the last pointer to the old
  // extra-sample types.
  read_ = TiffImageInfo{};
  work_ = TiffImageInfo{};
  SilenceLibrary();
  TIFF* tif = Tiff().open_w(path, "r");
  if (tif == nullptr) return kOpenFailed;
  int code = ReadTags(tif);
  if (code != kRenderOk) {
    Tiff().close(tif);
    // work_ is still empty here, so Release would not find this array; it has to be freed through
    // read_.
    if (read_.extra_types != nullptr) Tiff().free(read_.extra_types);
    read_.extra_types = nullptr;
    return code;
  }
  // From here on Release can free the extra-sample types, so the later error returns leave them,
  // and the image buffer, to it.
  work_ = read_;
  work_.tif = nullptr;
  row_size_ = work_.row_size;

  // Widened to 64 bits before multiplying: 70000 rows of 70000 bytes are 4900000000 bytes, more
  // than 32 bits hold. A chart with no rows is refused as kNoMemory.
  uint64_t size = uint64_t{row_size_} * read_.length;
  if (size == 0 || size > static_cast<uint64_t>(std::numeric_limits<tmsize_t>::max())) {
    Tiff().close(tif);
    return kNoMemory;
  }
  image_ = static_cast<uint8_t*>(Tiff().malloc(static_cast<tmsize_t>(size)));
  if (image_ == nullptr) {
    Tiff().close(tif);
    return kNoMemory;
  }
  image_size_ = size;
  Tiff().memset(image_, 0, static_cast<tmsize_t>(size));
  auto* row = static_cast<uint8_t*>(Tiff().malloc(row_size_));
  if (row == nullptr) {
    Tiff().close(tif);
    return kNoMemory;
  }
  for (uint32_t r = 0; r < read_.length; ++r) {
    if (Tiff().read_scanline(tif, row, r, 0) != 1) {
      Tiff().free(row);
      Tiff().close(tif);
      return kRowFailed;
    }
    Tiff().memcpy(image_ + uint64_t{r} * row_size_, row, row_size_);
  }
  Tiff().free(row);
  Tiff().close(tif);
  return kRenderOk;
}

// The row count comes from work_ but the row size was fixed by Read, so a caller that changes
// info() must keep the length within the rows held in the buffer.
int CMakeTiffFile::Write(const char16_t* path) {
  if (path == nullptr) return kOpenFailed;
  if (!TiffBound() || image_ == nullptr) return kBadArgument;
  SilenceLibrary();
  // The "l" asks libtiff for a little-endian file whatever the host; "w" replaces a file already
  // at path.
  TIFF* tif = Tiff().open_w(path, "wl");
  if (tif == nullptr) return kOpenFailed;
  const TiffImageInfo& w = work_;
  bool ok = TiffSetField(tif, TIFFTAG_IMAGEWIDTH, w.width) == 1 &&
            TiffSetField(tif, TIFFTAG_IMAGELENGTH, w.length) == 1 &&
            TiffSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<int>(w.bits_per_sample)) == 1 &&
            TiffSetField(tif, TIFFTAG_COMPRESSION, static_cast<int>(COMPRESSION_LZW)) == 1 &&
            TiffSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<int>(w.samples_per_pixel)) == 1 &&
            TiffSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<int>(w.photometric)) == 1;
  if (ok && w.extra_count > 0)
    ok = TiffSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<int>(w.extra_count), w.extra_types) == 1;
  // Each row becomes its own strip, whatever rows_per_strip the base chart had.
  ok = ok && TiffSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t{1}) == 1 &&
       TiffSetField(tif, TIFFTAG_PLANARCONFIG, static_cast<int>(w.planar)) == 1 &&
       TiffSetField(tif, TIFFTAG_XRESOLUTION, static_cast<double>(w.x_resolution)) == 1 &&
       TiffSetField(tif, TIFFTAG_YRESOLUTION, static_cast<double>(w.y_resolution)) == 1 &&
       TiffSetField(tif, TIFFTAG_RESOLUTIONUNIT, static_cast<int>(w.resolution_unit)) == 1;
  if (!ok) {
    Tiff().close(tif);
    return kBadArgument;
  }
  auto* row = static_cast<uint8_t*>(Tiff().malloc(row_size_));
  if (row == nullptr) {
    Tiff().close(tif);
    return kNoMemory;
  }
  for (uint32_t r = 0; r < w.length; ++r) {
    // The library gets a scratch copy because libtiff may swap bytes in the buffer it is given;
    // the image stays as drawn.
    Tiff().memcpy(row, image_ + uint64_t{r} * row_size_, row_size_);
    // Cleared so that an ENOSPC left by some earlier call is not reported as a full disk for this
    // row.
    errno = 0;
    if (Tiff().write_scanline(tif, row, r, 0) < 1) {
      int code = errno == ENOSPC ? kDiskFull : kRowFailed;
      Tiff().free(row);
      Tiff().close(tif);
      return code;
    }
  }
  Tiff().free(row);
  // Flushed separately because closing returns no result, and an error in writing the last pending
  // data would go unnoticed.
  int flushed = Tiff().flush(tif);
  Tiff().close(tif);
  if (flushed != 1) return kOpenFailed;
  return kRenderOk;
}

}  // namespace zel::chart
