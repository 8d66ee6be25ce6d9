/*
 * Builds and edits one memory block made of a header followed by the correction bytes of up to
 * three parts, each cell chosen by part, raster, ink and tone. CorrectDataNew must come first, as
 * it lays out the block and sets the pointers and counts that the other methods rely on. The
 * editing methods then move cells toward or away from the level 128, mostly to smooth the joints
 * and outer ends of the parts. SetCheckSum belongs after the last edit, FixResultSize sets the
 * length that GetCorrectData copies, and SaveCorrectData writes the whole block to a file.
 */
#include "scancorrect/chartscanner/correct_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "scancorrect/common/log.h"

namespace scancorrect {
namespace {

constexpr std::size_t kHeaderSize = sizeof(CorrectDataHeader);

// A value computed in double, truncated toward 0, kept within a byte.
std::uint8_t TruncByte(double v) {
  // Written as a negated comparison so that NaN also gives 0. Together with the upper test it
  // keeps the cast in range, since converting an out-of-range double is undefined.
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<std::uint8_t>(v);
}

// Sum of the bytes modulo 256: 200 and 100 give 44.
std::uint8_t ByteSum(const std::uint8_t* data, std::size_t size) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < size; ++i) sum += data[i];
  return static_cast<std::uint8_t>(sum);
}

// A write may store fewer bytes than asked, so the rest is sent again until nothing remains. An
// interrupted call is repeated, and a result of 0 counts as failure so that the loop can't spin
// forever.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

}  // namespace

CCorrectTable::~CCorrectTable() { CorrectDataDelete(); }

// Drops the previous table before checking the setup, so even a rejected setup leaves the object
// empty.
int CCorrectTable::CorrectDataNew(const CorrectTableSetup& s) {
  CorrectDataDelete();
  log_ = s.log;
  // The ink and tone lists are copied into fixed header arrays, so their counts may not exceed the
  // array sizes. A resolution of 0 would divide by zero below.
  if (s.in_out_resolution == 0 || s.ink_count > sizeof CorrectDataHeader::color_code ||
      s.sampling_count > sizeof CorrectDataHeader::sampling || (s.sampling_count != 0 && s.sampling == nullptr) ||
      (s.ink_count != 0 && s.color_codes == nullptr)) {
    return log_ ? log_->WriteLog("CorrectDataNew", kTableInvalid, "  Details : %s", "Invalid parameter")
                : kTableInvalid;
  }
  const std::uint32_t res = s.in_out_resolution;
  // The first two parts round down and the third rounds up: 105 rasters at a resolution of 10
  // become 10 in the first two and 11 in the third. The addition is done in 64 bits because it
  // could wrap in 32.
  const std::uint32_t rasters[3] = {s.rasters[0] / res, s.rasters[1] / res,
                                    std::uint32_t((std::uint64_t(s.rasters[2]) + res - 1) / res)};
  std::uint64_t size = kHeaderSize;
  const std::uint64_t per_raster = std::uint64_t(s.ink_count) * s.sampling_count;
  for (int p = 0; p < 3; ++p)
    if (s.stored[p] != 0) size += std::uint64_t(rasters[p]) * per_raster;
  // The size must fit its 32-bit header field.
  if (size > std::numeric_limits<std::uint32_t>::max())
    return log_ ? log_->WriteLog("CorrectDataNew", kTableNoMemory, "  Details : %s", "HeapCreate") : kTableNoMemory;
  // The block starts zeroed, so cells hold 0 until something fills them; ClearInkCorrectData is
  // what sets an ink to neutral.
  block_.reset(new (std::nothrow) std::uint8_t[std::size_t(size)]());
  if (!block_)
    return log_ ? log_->WriteLog("CorrectDataNew", kTableNoMemory, "  Details : %s", "HeapAlloc") : kTableNoMemory;
  block_size_ = std::uint32_t(size);
  inks_ = s.ink_count;
  points_ = s.sampling_count;

  // Zero-initialised, so the offset of a part that isn't stored stays 0, as do the checksums until
  // SetCheckSum fills them.
  CorrectDataHeader h{};
  h.size = block_size_;
  h.ink_count = std::uint8_t(s.ink_count);
  h.sampling_count = std::uint8_t(s.sampling_count);
  h.in_out_resolution = std::uint8_t(res & 0xFF);
  // Stored parts follow the header without gaps. With 4 inks, 5 tones and 100 rasters a part takes
  // 2000 bytes, so the next stored one begins 2000 bytes further on. A part that isn't stored
  // takes no room but keeps its raster count, which BorderCorrectOff uses.
  std::uint32_t offset = kHeaderSize;
  for (int p = 0; p < 3; ++p) {
    rasters_[p] = rasters[p];
    h.part_rasters[p] = rasters[p];
    h.part_valid[p] = s.valid[p] != 0 ? 1 : 0;
    if (s.stored[p] != 0) {
      h.part_offset[p] = offset;
      parts_[p] = block_.get() + offset;
      offset += std::uint32_t(std::uint64_t(rasters[p]) * per_raster);
    }
  }
  // Unused tone slots are filled with 255, whereas unused colour codes keep the 0 from
  // initialisation.
  for (std::uint32_t n = 0; n < sizeof h.sampling; ++n)
    h.sampling[n] = n < s.sampling_count ? std::uint8_t(s.sampling[n] & 0xFF) : 255;
  for (std::uint32_t n = 0; n < s.ink_count; ++n) h.color_code[n] = std::uint8_t(s.color_codes[n] & 0xFF);
  std::memcpy(block_.get(), &h, kHeaderSize);
  return 0;
}

// The part pointers lead into the block, so they are cleared together with it. The log pointer is
// kept. Calling this on an empty table does no harm.
void CCorrectTable::CorrectDataDelete() {
  block_.reset();
  block_size_ = 0;
  result_size_ = 0;
  for (int p = 0; p < 3; ++p) {
    parts_[p] = nullptr;
    rasters_[p] = 0;
  }
  inks_ = 0;
  points_ = 0;
}

// The size check is against the length set by FixResultSize, and exactly that many bytes are
// copied. A larger buffer is accepted and its remainder left alone.
int CCorrectTable::GetCorrectData(void* dest, std::uint32_t size) const {
  if (!HasResult()) return kTableNoResult;
  if (dest == nullptr) return kTableNoBuffer;
  if (size < result_size_) return kTableBufferSmall;
  std::memcpy(dest, block_.get(), result_size_);
  return 0;
}

// Returns 1 when the file was written and 0 otherwise, unlike the methods that return 0 for
// success. An empty table or path counts as not written.
int CCorrectTable::SaveCorrectData(const char* path, int replace) const {
  if (!block_ || block_size_ == 0 || path == nullptr || path[0] == '\0') return 0;
  if (replace) {
    // Written beside the target and renamed over it: an old file is never
    // left half replaced.
    std::string part = std::string(path) + ".part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    const bool ok = WriteAll(fd, block_.get(), block_size_);
    // A delayed write error may surface only at close, so the rename waits for a clean close as
    // well as complete writes.
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed || std::rename(part.c_str(), path) != 0) {
      ::unlink(part.c_str());
      return 0;
    }
    return 1;
  }
  // O_EXCL makes the call fail if the file exists. The removal after a failed write can therefore
  // only hit the file created here.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  const bool ok = WriteAll(fd, block_.get(), block_size_);
  if (::close(fd) != 0 || !ok) {
    ::unlink(path);
    return 0;
  }
  return 1;
}

// Writes into the header the sums of the bytes as they are now, so a later change to a cell needs
// another call. Parts that aren't stored get 0.
void CCorrectTable::SetCheckSum() {
  if (!block_) return;
  auto* h = reinterpret_cast<CorrectDataHeader*>(block_.get());
  const std::size_t per_raster = std::size_t(inks_) * points_;
  for (int p = 0; p < 3; ++p)
    h->part_checksum[p] = parts_[p] ? ByteSum(parts_[p], std::size_t(rasters_[p]) * per_raster) : 0;
  // Comes last because the header sum covers the part sums just written. It stops one byte short
  // of the header's end.
  h->header_checksum = ByteSum(block_.get(), kHeaderSize - 1);
}

void CCorrectTable::FixResultSize() { result_size_ = block_ ? block_size_ : 0; }

int CCorrectTable::SamplingTone(std::uint32_t column) const {
  if (!block_ || column >= points_) return -1;
  return reinterpret_cast<const CorrectDataHeader*>(block_.get())->sampling[column];
}

// Checked access to one cell: an index out of range or a part that isn't stored gives a null
// pointer. The pointer leads into the block and is dead after the next CorrectDataNew or
// CorrectDataDelete.
std::uint8_t* CCorrectTable::Cell(int part, std::uint32_t raster, std::uint32_t ink, std::uint32_t point) const {
  if (part < 0 || part > 2 || !parts_[part] || raster >= rasters_[part] || ink >= inks_ || point >= points_)
    return nullptr;
  return &At(part, raster, ink, point);
}

// A tone count above that of the table is cut to it, and an unknown ink is ignored.
void CCorrectTable::ClearInkCorrectData(std::uint32_t concent_count, std::uint32_t ink) {
  if (ink >= inks_) return;
  const std::uint32_t points = std::min(concent_count, points_);
  for (std::uint32_t j = 0; j < points; ++j)
    for (int p = 0; p < 3; ++p)
      if (parts_[p])
        for (std::uint32_t r = 0; r < rasters_[p]; ++r) At(p, r, ink, j) = kNeutral;
}

// Removes the step at the joints by moving the whole Upper and Lower parts, for each ink and tone
// separately, to the level of the adjacent Normal rasters. Normal itself is never changed, so the
// two shifts don't influence each other. Returns 1 for an existing table even if neither part
// qualified.
int CCorrectTable::ShiftUpperLower(std::uint32_t n, std::int32_t minimum, std::int32_t maximum) {
  if (!block_) return 0;
  const std::uint32_t N = rasters_[kNormal];
  // A part is shifted only when n rasters exist at both ends involved.
  const bool normal_ok = parts_[kNormal] != nullptr && n != 0 && n <= N;
  const bool upper = normal_ok && Stored(kUpper) && n <= rasters_[kUpper];
  const bool lower = normal_ok && Stored(kLower) && n <= rasters_[kLower];
  // Mean rounded half up in integers: a sum of 10 over 4 rasters gives (4 + 20) / 8 = 3.
  auto avg = [n](std::uint64_t sum) { return std::int64_t((n + 2 * sum) / (2 * std::uint64_t(n))); };
  auto shift = [&](int part, std::int64_t delta, std::uint32_t i, std::uint32_t j) {
    for (std::uint32_t r = 0; r < rasters_[part]; ++r) {
      // Signed, as the shift may be negative. The maximum is applied after the minimum and so wins
      // if the two cross, and the last clamp keeps the cast within a byte whatever bounds were
      // passed.
      std::int64_t v = std::int64_t(At(part, r, i, j)) + delta;
      v = std::max<std::int64_t>(v, minimum);
      v = std::min<std::int64_t>(v, maximum);
      At(part, r, i, j) = std::uint8_t(std::clamp<std::int64_t>(v, 0, 255));
    }
  };
  for (std::uint32_t i = 0; i < inks_; ++i) {
    for (std::uint32_t j = 0; j < points_; ++j) {
      if (upper) {
        std::uint64_t su = 0, sn = 0;
        const std::uint32_t U = rasters_[kUpper];
        // Compares the last n rasters of Upper with the first n of Normal. Averages of 130 and 126
        // lower every Upper cell of this ink and tone by 4.
        for (std::uint32_t k = 0; k < n; ++k) {
          su += At(kUpper, U - n + k, i, j);
          sn += At(kNormal, k, i, j);
        }
        shift(kUpper, avg(sn) - avg(su), i, j);
      }
      if (lower) {
        std::uint64_t sn = 0, sl = 0;
        // The mirrored joint: the last n rasters of Normal against the first n of Lower.
        for (std::uint32_t k = 0; k < n; ++k) {
          sn += At(kNormal, N - n + k, i, j);
          sl += At(kLower, k, i, j);
        }
        shift(kLower, avg(sn) - avg(sl), i, j);
      }
    }
  }
  return 1;
}

// Fills Lower by continuing Normal from its first raster and fading its distance from 128 to
// nothing over n rasters; the rest is neutral. With n = 4 and Normal at 148 the rasters get 148,
// 143, 138 and 133. Normal is repeated when n exceeds its length, and n = 0 makes the whole part
// neutral without dividing.
int CCorrectTable::CreateMwSwCorrectData(std::uint32_t n) {
  if (!Stored(kNormal) || !Stored(kLower) || inks_ == 0 || points_ == 0) return kTableInvalid;
  const std::uint32_t N = rasters_[kNormal];
  for (std::uint32_t i = 0; i < inks_; ++i)
    for (std::uint32_t j = 0; j < points_; ++j)
      for (std::uint32_t r = 0; r < rasters_[kLower]; ++r)
        At(kLower, r, i, j) =
            r < n ? TruncByte((double(At(kNormal, r % N, i, j)) - 128.0) * double(n - r) / double(n) + 128.0)
                  : kNeutral;
  return 0;
}

// Weakens the correction at the outer ends, meaning the first rasters of Upper and the last of
// Lower. Each side is worked on only if its flag is exactly 1.
int CCorrectTable::DecreaseUpperLower(std::uint32_t upper_on, std::uint32_t upper_count, std::uint32_t upper_rate,
                                      std::uint32_t lower_on, std::uint32_t lower_count,
                                      std::uint32_t lower_rate) {
  if (!block_ || inks_ == 0 || points_ == 0) return kTableInvalid;
  auto scale = [](std::uint8_t v, std::uint32_t rate) {
    // The rate is a percentage of the distance from 128: at 50, 138 becomes 133. Cutting happens
    // after 128 is added back, so fractions fall downward on both sides: 135 gives 131 and 121
    // gives 124.
    return TruncByte((double(v) - 128.0) * double(rate) / 100.0 + 128.0);
  };
  if (upper_on == 1) {
    if (!Stored(kUpper)) return kTableInvalid;
    const std::uint32_t count = std::min(upper_count, rasters_[kUpper]);
    for (std::uint32_t i = 0; i < inks_; ++i)
      for (std::uint32_t j = 0; j < points_; ++j)
        for (std::uint32_t r = 0; r < count; ++r) At(kUpper, r, i, j) = scale(At(kUpper, r, i, j), upper_rate);
  }
  if (lower_on == 1) {
    if (!Stored(kLower)) return kTableInvalid;
    const std::uint32_t L = rasters_[kLower];
    // Capped at the part's length, otherwise L - count would wrap around.
    const std::uint32_t count = std::min(lower_count, L);
    for (std::uint32_t i = 0; i < inks_; ++i)
      for (std::uint32_t j = 0; j < points_; ++j)
        for (std::uint32_t r = L - count; r < L; ++r) At(kLower, r, i, j) = scale(At(kLower, r, i, j), lower_rate);
  }
  return 0;
}

// Blends Normal into the rasters of Upper and Lower next to the joint, leaving those further out
// as they were.
int CCorrectTable::ComposeNormal(std::uint32_t upper_on, std::uint32_t upper_count, std::uint32_t lower_on,
                                 std::uint32_t lower_count) {
  if (!block_ || inks_ == 0 || points_ == 0) return kTableInvalid;
  const std::uint32_t N = rasters_[kNormal];
  // t is the share of the part's own value. It starts at 0, pure Normal, and grows with distance:
  // over 4 rasters it is 0, 0.25, 0.5 and 0.75, so Normal 148 against own 128 gives 148, 143, 138
  // and 133.
  auto blend = [](std::uint8_t normal, std::uint8_t own, double t) {
    return TruncByte((1.0 - t) * (double(normal) - 128.0) + t * (double(own) - 128.0) + 128.0);
  };
  if (upper_on == 1) {
    // A count above the part's length is refused, since U - 1 - k would wrap below the first
    // raster.
    if (!Stored(kNormal) || !Stored(kUpper) || upper_count > rasters_[kUpper]) return kTableInvalid;
    const std::uint32_t U = rasters_[kUpper];
    for (std::uint32_t i = 0; i < inks_; ++i)
      for (std::uint32_t j = 0; j < points_; ++j)
        for (std::uint32_t k = 0; k < upper_count; ++k) {
          const double t = double(k) / double(upper_count);
          // Walks outward from the last raster of Upper while reading Normal backward from its
          // end, as though another copy of Normal came before the joint. Lower does the opposite,
          // reading Normal forward from its start.
          At(kUpper, U - 1 - k, i, j) = blend(At(kNormal, N - 1 - (k % N), i, j), At(kUpper, U - 1 - k, i, j), t);
        }
  }
  if (lower_on == 1) {
    if (!Stored(kNormal) || !Stored(kLower) || lower_count > rasters_[kLower]) return kTableInvalid;
    for (std::uint32_t i = 0; i < inks_; ++i)
      for (std::uint32_t j = 0; j < points_; ++j)
        for (std::uint32_t k = 0; k < lower_count; ++k) {
          const double t = double(k) / double(lower_count);
          At(kLower, k, i, j) = blend(At(kNormal, k % N, i, j), At(kLower, k, i, j), t);
        }
  }
  return 0;
}

// Sets the outermost n rasters of the sheet to neutral, counting inward from the top of Upper and
// the bottom of Lower. Counts of parts that aren't stored are taken as 0 so that no missing cell
// is touched.
int CCorrectTable::BorderCorrectOff(std::uint32_t n, std::uint32_t repeats) {
  if (!block_) return 1;
  const std::uint32_t U = parts_[kUpper] ? rasters_[kUpper] : 0;
  const std::uint32_t N = parts_[kNormal] ? rasters_[kNormal] : 0;
  const std::uint32_t L = parts_[kLower] ? rasters_[kLower] : 0;
  for (std::uint32_t i = 0; i < inks_; ++i)
    for (std::uint32_t j = 0; j < points_; ++j)
      for (std::uint32_t u = 0; u < n; ++u) {
        if (u < U) At(kUpper, u, i, j) = kNeutral;
        if (repeats == 1 && N != 0) {
          // When n reaches past an outer part, the rest goes into Normal: with n = 10 and 6 Upper
          // rasters, Normal rasters 0 to 3 are cleared too. The full raster counts are used here,
          // so an outer part that isn't stored still takes up its share of n.
          const std::uint32_t ur = rasters_[kUpper], lr = rasters_[kLower];
          if (u >= ur && u - ur < N) At(kNormal, u - ur, i, j) = kNeutral;
          if (u >= lr && u - lr < N) At(kNormal, N - 1 - (u - lr), i, j) = kNeutral;
        }
        if (u < L) At(kLower, L - 1 - u, i, j) = kNeutral;
      }
  return 1;
}

// Reports a single cell outside the error bounds. Indexes are logged as the code counts them, from
// 0.
void CCorrectTable::ReportLimit2(int part, std::uint32_t raster, std::uint32_t ink, std::uint32_t point,
                                 std::uint32_t value) {
  if (!log_) return;
  const char* f = "ScanCorrectThread";
  log_->WriteOpeLog(f, kTableOutOfRange, "  Details : %s", "-- Correct Data is out of range (Limit2) --");
  log_->WriteOpeLog(f, kTableOutOfRange, "  Details : %s : %d", "Part :", part);
  log_->WriteOpeLog(f, kTableOutOfRange, "  Details : %s : %d", "Raster :", int(raster));
  log_->WriteOpeLog(f, kTableOutOfRange, "  Details : %s : %d", "Ink :", int(ink));
  log_->WriteOpeLog(f, kTableOutOfRange, "  Details : %s : %d", "Concent: ", int(point));
  log_->WriteOpeLog(f, kTableOutOfRange, "  Details : %s : %d", "Error Data: ", int(value));
  log_->WriteOpeLog(f, kTableOutOfRange, "  Details : %s", std::string(43, '-').c_str());
}

// Reports a whole run beyond the warning bounds, with its first raster, its length and its most
// extreme value.
void CCorrectTable::ReportLimit1(bool lower, int part, std::uint32_t ink, std::uint32_t point, std::uint32_t start,
                                 std::uint32_t count, std::uint32_t value) {
  if (!log_) return;
  const char* f = "ScanCorrectThread";
  log_->WriteOpeLog(f, kTableOutOfRange, "  Details : %s",
                    lower ? "-- Correct Data is lower of range (Limit1) --"
                          : "-- Correct Data is upper of range (Limit1) --");
  log_->WriteOpeLog(f, kTableOutOfRange, "  Details : %s : %d", "Part :", part);
  log_->WriteOpeLog(f, kTableOutOfRange, "  Details : %s : %d", "Ink :", int(ink));
  log_->WriteOpeLog(f, kTableOutOfRange, "  Details : %s : %d", "Concent: ", int(point));
  log_->WriteOpeLog(f, kTableOutOfRange, "  Details : %s : %d", "Start raster :", int(start));
  log_->WriteOpeLog(f, kTableOutOfRange, "  Details : %s : %d", "Raster count :", int(count));
  log_->WriteOpeLog(f, kTableOutOfRange, "  Details : %s : %d", lower ? "Min value : " : "Max value : ",
                    int(value));
  log_->WriteOpeLog(f, kTableOutOfRange, "  Details : %s", std::string(45, '-').c_str());
}

// Applies two independent tests without changing a cell: each value against the error bounds, and
// runs of consecutive rasters against the warning bounds. It goes on after a violation so that the
// others are logged too, and the result then stays kTableOutOfRange. Unless the switch is exactly
// 1, an existing table passes unchecked.
int CCorrectTable::CheckCorrectDataRange(const CorrectRangeBounds& b) {
  if (!block_) return kTableInvalid;
  if (b.on != 1) return 0;
  int result = 0;
  for (std::uint32_t i = 0; i < inks_; ++i)
    for (std::uint32_t j = 0; j < points_; ++j)
      for (int p = 0; p < 3; ++p) {
        if (!Stored(p)) continue;
        enum { kNone, kLow, kHigh } run = kNone;
        std::uint32_t start = 0, count = 0, smallest = 255, largest = 0;
        auto close = [&]() {
          // A run is tolerated up to the limit itself: with a limit of 3, three rasters pass and
          // four are reported.
          if (run != kNone && count > b.warn_run_limit) {
            result = kTableOutOfRange;
            ReportLimit1(run == kLow, p, i, j, start, count, run == kLow ? smallest : largest);
          }
          run = kNone;
        };
        auto open = [&](decltype(run) kind, std::uint32_t r) {
          // Ends the previous run first, so a low run directly followed by a high one is judged as
          // two.
          close();
          run = kind;
          start = r;
          count = 0;
          smallest = 255;
          largest = 0;
        };
        for (std::uint32_t r = 0; r < rasters_[p]; ++r) {
          const std::uint32_t v = At(p, r, i, j);
          if (v < b.error_min[p] || v > b.error_max[p]) {
            result = kTableOutOfRange;
            ReportLimit2(p, r, i, j, v);
          }
          if (v < b.warn_min[p]) {
            if (run != kLow) open(kLow, r);
            ++count;
            smallest = std::min(smallest, v);
          } else if (v > b.warn_max[p]) {
            if (run != kHigh) open(kHigh, r);
            ++count;
            largest = std::max(largest, v);
          } else {
            close();
          }
        }
        // A run that reaches the last raster has no in-range value after it to end it, so it is
        // judged here.
        close();
      }
  return result;
}

}  // namespace scancorrect
