/*
 * Turns a scan of a ruled scale into a table of measured positions, one per scan row, and uses
 * that table to even out the row spacing of other scans. Create finds one position per slit,
 * resamples them to the scan resolution through ChangeResolution and can then run the two checks.
 * WriteFile and ReadFile carry the table to and from disk, and CreateCorrectImage reads it to
 * build a new image. All of them share data_: it is either null or a complete table, because each
 * new table is filled on the side and moved in last.
 */
#include "scancorrect/chartscanner/location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/byte_view.h"
#include "scancorrect/common/bmp_file.h"

namespace scancorrect {
namespace {

constexpr double kUmPerInch = 25400.0;

// A count of 0 gives null, so a table that exists has at least positions[0], which HeadCheck reads
// without a test. The doubles are not initialised; the caller has to fill every one.
std::unique_ptr<LocationData> NewData(std::uint32_t resolution, std::uint32_t head, std::uint32_t count) {
  if (count == 0) return nullptr;
  std::unique_ptr<LocationData> d(new (std::nothrow) LocationData{resolution, head, count, nullptr});
  if (!d) return nullptr;
  d->positions.reset(new (std::nothrow) double[count]);
  if (!d->positions) return nullptr;
  return d;
}


bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= std::size_t(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= std::size_t(n);
  }
  return true;
}

}  // namespace

CLocation::~CLocation() = default;

int CLocation::Create(const CBmpFile* profile, std::uint32_t res, std::uint32_t scale_res, std::uint32_t offset,
                      std::uint32_t slit_tone, std::uint32_t ratio, std::uint32_t check_switch,
                      std::uint32_t head_tol, std::uint32_t data_tol) {
  if (!profile || !profile->GetPixelHead() || res == 0 || scale_res == 0 || data_) return kLocationInvalid;
  const std::int32_t height = profile->GetHeight();
  if (height <= 0) return kLocationInvalid;
  // A profile shorter than one slit step gives no positions at all.
  const std::uint64_t steps = std::uint64_t(height) * scale_res / res;
  // The last step is left out, so at least two are needed. A profile of 720 rows at res 720 and
  // scale_res 180 has 720 * 180 / 720 = 180 steps and gives 179 positions.
  if (steps < 2) return kLocationNoMemory;
  const std::uint32_t count = std::uint32_t(std::min<std::uint64_t>(steps - 1, 0xFFFFFFFFu));
  std::unique_ptr<LocationData> data = NewData(scale_res, offset, count);
  if (!data) return kLocationNoMemory;

  const double step = double(res) / double(scale_res);
  const double window = double(ratio) * step / 100.0;
  // The first slit: the darkest row of the first step, when dark enough.
  const auto first_to = std::uint32_t(step);
  const std::int32_t first = profile->FindDarkestInColumn(0, 0, first_to, slit_tone);
  if (first < 0) return kLocationInvalid;
  double* pos = data->positions.get();
  pos[0] = (double(offset) + first) * kUmPerInch / res;
  double expected = first + step;
  // Each slit is searched around the place predicted from the one before, so measured drift is
  // carried along and does not add up against a fixed grid.
  for (std::uint32_t i = 1; i < count; ++i) {
    const double s = expected - window / 2;
    const auto si = std::int64_t(s);
    const auto ei = std::int64_t(s + window);
    // The window is clipped to the profile.
    const std::int64_t r0 = std::max<std::int64_t>(si, 0), r1 = std::min<std::int64_t>(ei, height);
    if (r0 < r1) {
      int smallest = 256;
      for (std::int64_t r = r0; r < r1; ++r)
        smallest = std::min(smallest, 255 - int(*profile->GetPixelAddress(0, std::uint32_t(r))));
      // One below the smallest value makes each weight at least 1, so sum cannot be 0 and a
      // uniform window still has a mean.
      const int m = smallest - 1;
      double sum = 0, moment = 0;
      for (std::int64_t r = r0; r < r1; ++r) {
        const double w = double(255 - int(*profile->GetPixelAddress(0, std::uint32_t(r))) - m);
        // Distance of the row from the expected place, weighted. With expected 6 and a window over
        // rows 5 and 6 the distances are -1 and 0; weights 1 and 101 move expected by -1/102, to
        // about 5.99.
        moment += (double(r - si) + s - expected) * w;
        sum += w;
      }
      if (sum > 0) expected += moment / sum;
    }
    pos[i] = (double(offset) + expected) * kUmPerInch / res;
    expected += step;
  }
  data->head_row = std::uint32_t(first) + offset;
  data_ = std::move(data);
  // Until here the table has one position per slit; now it gets one per scan row, which the checks
  // below and CreateCorrectImage count on.
  ChangeResolution(res);
  if (check_switch == 1 && (!HeadCheck(head_tol) || !PitchCheck(data_tol, scale_res))) return kLocationWarning;
  return 0;
}

bool CLocation::ChangeResolution(std::uint32_t r) {
  if (!data_ || r == 0 || data_->resolution == 0) return false;
  const LocationData& old = *data_;
  // From the first to the last old position: 179 positions at 180 become 178 * 720 / 180 + 1 = 713
  // at 720.
  const std::uint64_t n = std::uint64_t(old.count - 1) * r / old.resolution + 1;
  if (n > 0xFFFFFFFFu) return false;
  std::unique_ptr<LocationData> next = NewData(r, old.head_row, std::uint32_t(n));
  if (!next) return false;
  for (std::uint32_t j = 0; j < next->count; ++j) {
    // Row 5 at 720 lies at 5 * 180 / 720 = 1.25 of the old table: three quarters of position 1 and
    // one quarter of position 2.
    const double x = double(j) * old.resolution / r;
    const auto i = std::uint64_t(x);
    const double f = x - double(i);
    double sum = 0, value = 0;
    if (i < old.count) {
      value += old.positions[i] * (1 - f);
      sum += 1 - f;
    }
    if (i + 1 < old.count) {
      value += old.positions[i + 1] * f;
      sum += f;
    }
    if (sum == 0) return false;
    // Dividing by the weights used keeps the last row right, where there is no next position.
    next->positions[j] = value / sum;
  }
  // old refers to the table that this assignment frees, so it must not be used afterwards.
  data_ = std::move(next);
  return true;
}

bool CLocation::HeadCheck(std::uint32_t tolerance) const {
  if (!data_ || data_->resolution == 0) return false;
  const std::uint32_t head_um = data_->head_row * 1000u;  // as a 32-bit product
  const double diff = std::fabs(data_->positions[0] - double(head_um) * 25.4 / data_->resolution);
  return !std::isnan(diff) && diff <= tolerance;
}

bool CLocation::PitchCheck(std::uint32_t tolerance, std::uint32_t scale_res) const {
  if (!data_ || data_->resolution == 0 || scale_res == 0) return false;
  // Rows per slit, rounded: (180 + 1440) / 360 = 4. The rows of that last slit step are left out
  // of the check.
  const std::uint32_t k = (scale_res + 2 * data_->resolution) / (2 * scale_res);
  const std::int64_t n = std::int64_t(data_->count) - k;
  const double pitch = kUmPerInch / data_->resolution;
  for (std::int64_t i = 1; i < n; ++i) {
    const double d = std::fabs(data_->positions[i] - data_->positions[i - 1] - pitch);
    // Written as a negated <= so that a NaN fails.
    if (!(d <= tolerance)) return false;
  }
  return true;
}

int CLocation::WriteFile(const char* path) const {
  if (!path || !*path || !data_) return kLocationInvalid;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return kLocationWriteFailed;
  unsigned char head[16] = {};
  zel::StoreLe32(head, data_->resolution);
  zel::StoreLe32(head + 4, data_->head_row);
  zel::StoreLe32(head + 8, data_->count);
  bool ok = WriteAll(fd, head, sizeof head);
  for (std::uint32_t i = 0; ok && i < data_->count; ++i) {
    unsigned char b[8];
    std::uint64_t bits;
    std::memcpy(&bits, &data_->positions[i], 8);
    for (int k = 0; k < 8; ++k) b[k] = static_cast<unsigned char>(bits >> (8 * k));
    ok = WriteAll(fd, b, 8);
  }
  // close comes first in the expression so that it also runs after a failed write; its own error
  // counts, and a partial file is removed.
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(path);
    return kLocationWriteFailed;
  }
  return 0;
}

int CLocation::ReadFile(const char* path) {
  if (!path || !*path) return kLocationInvalid;
  // A call on a filled object drops the table, so the same call made again can load the file.
  if (data_) {
    data_.reset();
    return kLocationInvalid;
  }
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kLocationReadFailed;
  struct stat st{};
  unsigned char head[16];
  int rc = 0;
  if (::fstat(fd, &st) != 0 || !ReadAll(fd, head, sizeof head)) {
    rc = kLocationReadFailed;
  } else {
    const std::uint32_t count = zel::LoadLe32(head + 8);
    // A file too short for its count is refused before anything is allocated.
    if (count == 0 || std::uint64_t(st.st_size) < 16 + 8 * std::uint64_t(count)) {
      rc = kLocationReadFailed;
    } else {
      std::unique_ptr<LocationData> d = NewData(zel::LoadLe32(head), zel::LoadLe32(head + 4), count);
      std::unique_ptr<unsigned char[]> raw(d ? new (std::nothrow) unsigned char[8 * std::size_t(count)] : nullptr);
      if (!d || !raw) {
        rc = kLocationNoMemory;
      } else if (!ReadAll(fd, raw.get(), 8 * std::size_t(count))) {
        rc = kLocationReadFailed;
      } else {
        for (std::uint32_t i = 0; i < count; ++i) {
          std::uint64_t bits = 0;
          for (int k = 0; k < 8; ++k) bits |= std::uint64_t(raw[8 * std::size_t(i) + k]) << (8 * k);
          std::memcpy(&d->positions[i], &bits, 8);
        }
        data_ = std::move(d);
      }
    }
  }
  ::close(fd);
  return rc;
}

CBmpFile* CLocation::CreateCorrectImage(const CBmpFile* image, std::uint32_t res, std::uint32_t start) const {
  if (!image || !image->GetPixelHead() || !data_ || res == 0 || res != data_->resolution) return nullptr;
  const std::uint32_t w = image->GetWidth();
  const std::int32_t h = image->GetHeight();
  const std::uint32_t bpp = image->GetBytesPerPixel();
  if (w == 0 || h <= 0) return nullptr;
  std::unique_ptr<CBmpFile> out(new (std::nothrow) CBmpFile);
  if (!out || out->Create(w, std::uint32_t(h), image->IsColor() ? 1 : 0) != kBmpOk) return nullptr;
  const LocationData& d = *data_;
  const double to_rows = double(res) / kUmPerInch;
  for (std::int32_t y = 0; y < h; ++y) {
    // Table index of this image row. Outside the table the rows go on at one per row: with
    // head_row 100, start 90 and y 5, k is -5, and a first position of 100 rows gives 95, which is
    // image row 5.
    const std::int64_t k = std::int64_t(y) + start - d.head_row;
    double p;
    if (k < 0)
      p = to_rows * d.positions[0] + double(k);
    else if (k > std::int64_t(d.count) - 1)
      p = to_rows * d.positions[d.count - 1] + double(k - std::int64_t(d.count) + 1);
    else
      p = to_rows * d.positions[k];
    double src = p - start;
    // A position that is no finite number (a damaged file) keeps the row.
    if (!std::isfinite(src)) src = double(y);
    // Rows that land on a row up to rounding take it whole.
    if (std::fabs(src - std::nearbyint(src)) < 1e-9) src = std::nearbyint(src);
    const double fi = std::floor(src);
    const double f = src - fi;
    const auto clamp_row = [h](double r) {
      return std::uint32_t(!(r > 0) ? 0 : r > double(h - 1) ? double(h - 1) : r);
    };
    const std::uint8_t* a = image->GetPixelAddress(0, clamp_row(fi));
    const std::uint8_t* b = image->GetPixelAddress(0, clamp_row(fi + 1));
    std::uint8_t* o = out->GetPixelAddress(0, std::uint32_t(y));
    for (std::uint32_t x = 0; x < w; ++x) {
      const double v = a[x * bpp] * (1 - f) + b[x * bpp] * f;
      o[x * bpp] = std::uint8_t(v <= 0 ? 0 : v >= 255 ? 255 : v);
    }
  }
  // The caller owns the image and must delete it.
  return out.release();
}

}  // namespace scancorrect
