#pragma once
// Rebuilds the dot planes of a job stream, page by page, from what the job
// interpreter reads: vertical moves, horizontal positions, raster blocks and
// their decoded rows, placed by RasterWriter's dot layout of the raster mode
// (printdata/rasterwriter/dot_layout.h). Planes are kept packed, 2 bits a
// dot and one bit a position for "printed at least once", so that a whole
// page of the printer's largest paper fits in the memory bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "emulator/job_interpreter.h"
#include "printdata/rasterwriter/dot_layout.h"

namespace qm_emu {

struct DecodeLayout : zel::rstr::DotLayout {
  DecodeLayout() = default;
  DecodeLayout(const zel::rstr::DotLayout& layout) : zel::rstr::DotLayout(layout) {}  // NOLINT: implicit on purpose
  std::size_t max_page_bytes = std::size_t{1} << 28;  // plane memory of one page
};

// Bytes that start as zeros, grown and copied as a std::vector<std::uint8_t>
// is (same capacities). Room comes zeroed from calloc and is kept zero past
// the end, so a long line costs no filling and its untouched pages no memory.
class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  ZeroedBytes(const ZeroedBytes& other) { CopyFrom(other); }
  ZeroedBytes(ZeroedBytes&& other) noexcept
      : data_(std::move(other.data_)), size_(other.size_), capacity_(other.capacity_) {
    other.size_ = other.capacity_ = 0;
  }
  ZeroedBytes& operator=(const ZeroedBytes& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  ZeroedBytes& operator=(ZeroedBytes&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.size_ = other.capacity_ = 0;
    return *this;
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  std::uint8_t* data() { return data_.get(); }
  const std::uint8_t* data() const { return data_.get(); }
  std::uint8_t& operator[](std::size_t i) { return data_[i]; }
  std::uint8_t operator[](std::size_t i) const { return data_[i]; }
  std::uint8_t& back() { return data_[size_ - 1]; }

  void reserve(std::size_t n) {
    if (n > capacity_) Reallocate(n);
  }
  // New bytes are zero.
  void resize(std::size_t n) {
    if (n > capacity_) Reallocate(std::max(n, 2 * size_));
    if (n < size_) std::memset(data_.get() + n, 0, size_ - n);
    size_ = n;
  }
  void assign(std::size_t n, std::uint8_t v) {
    if (n > capacity_) {
      data_.reset();
      size_ = capacity_ = 0;
      Reallocate(n);
    } else if (n < size_) {
      std::memset(data_.get() + n, 0, size_ - n);
    }
    if (n > 0 && v != 0) std::memset(data_.get(), v, n);
    else if (n > 0) std::memset(data_.get(), 0, std::min(n, size_));
    size_ = n;
  }
  bool operator==(const ZeroedBytes& other) const {
    return size_ == other.size_ && (size_ == 0 || std::memcmp(data_.get(), other.data_.get(), size_) == 0);
  }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  void Reallocate(std::size_t capacity) {
    auto* p = static_cast<std::uint8_t*>(std::calloc(capacity, 1));
    if (!p) throw std::bad_alloc();
    if (size_ > 0) std::memcpy(p, data_.get(), size_);
    data_.reset(p);
    capacity_ = capacity;
  }
  void CopyFrom(const ZeroedBytes& other) {
    if (other.size_ > capacity_) {
      data_.reset();
      size_ = capacity_ = 0;
      Reallocate(other.size_);
    } else if (other.size_ < size_) {
      std::memset(data_.get() + other.size_, 0, size_ - other.size_);
    }
    if (other.size_ > 0) std::memcpy(data_.get(), other.data_.get(), other.size_);
    size_ = other.size_;
  }

  std::unique_ptr<std::uint8_t[], Free> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// A row of small values, `Bits` bits each, packed most significant first.
template <int Bits>
class PackedRow {
  static constexpr int kPerByte = 8 / Bits;
  static constexpr unsigned kMask = (1u << Bits) - 1;

 public:
  class Ref {
   public:
    Ref(PackedRow* row, std::size_t i) : row_(row), i_(i) {}
    operator std::uint8_t() const { return row_->Get(i_); }  // NOLINT: a proxy converts
    Ref& operator=(std::uint8_t v) {
      row_->Set(i_, v);
      return *this;
    }
    Ref& operator=(const Ref& other) { return *this = static_cast<std::uint8_t>(other); }
    Ref(const Ref&) = default;

   private:
    PackedRow* row_;
    std::size_t i_;
  };

  template <bool Const>
  class Iter {
    using Row = std::conditional_t<Const, const PackedRow, PackedRow>;

   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::uint8_t;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, std::uint8_t, Ref>;
    using pointer = void;
    Iter() = default;
    Iter(Row* row, std::size_t i) : row_(row), i_(static_cast<difference_type>(i)) {}
    operator Iter<true>() const { return Iter<true>(row_, static_cast<std::size_t>(i_)); }  // NOLINT
    reference operator*() const {
      if constexpr (Const) return row_->Get(static_cast<std::size_t>(i_));
      else return Ref(row_, static_cast<std::size_t>(i_));
    }
    reference operator[](difference_type n) const { return *(*this + n); }
    Iter& operator++() { ++i_; return *this; }
    Iter operator++(int) { Iter t = *this; ++i_; return t; }
    Iter& operator--() { --i_; return *this; }
    Iter operator--(int) { Iter t = *this; --i_; return t; }
    Iter& operator+=(difference_type n) { i_ += n; return *this; }
    Iter& operator-=(difference_type n) { i_ -= n; return *this; }
    friend Iter operator+(Iter a, difference_type n) { return a += n; }
    friend Iter operator+(difference_type n, Iter a) { return a += n; }
    friend Iter operator-(Iter a, difference_type n) { return a -= n; }
    friend difference_type operator-(const Iter& a, const Iter& b) { return a.i_ - b.i_; }
    friend bool operator==(const Iter& a, const Iter& b) { return a.i_ == b.i_; }
    friend auto operator<=>(const Iter& a, const Iter& b) { return a.i_ <=> b.i_; }

   private:
    Row* row_ = nullptr;
    difference_type i_ = 0;
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using value_type = std::uint8_t;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t Bytes() const { return bytes_.size(); }  // packed storage
  std::uint8_t operator[](std::size_t i) const { return Get(i); }
  Ref operator[](std::size_t i) { return Ref(this, i); }
  std::uint8_t Get(std::size_t i) const {
    return static_cast<std::uint8_t>(bytes_[i / kPerByte] >> Shift(i) & kMask);
  }
  void Set(std::size_t i, std::uint8_t v) {
    std::uint8_t& b = bytes_[i / kPerByte];
    b = static_cast<std::uint8_t>((b & ~(kMask << Shift(i))) | (v & kMask) << Shift(i));
  }
  // Bits or'ed in: the decoder's write.
  void Or(std::size_t i, unsigned v) { bytes_[i / kPerByte] |= static_cast<std::uint8_t>((v & kMask) << Shift(i)); }
  void resize(std::size_t n) {
    for (std::size_t i = n; i < size_ && i % kPerByte; ++i) Set(i, 0);  // a later grow reads zeros
    bytes_.resize((n + kPerByte - 1) / kPerByte);
    size_ = n;
  }
  void assign(std::size_t n, std::uint8_t v) {
    const std::uint8_t fill = Repeat(static_cast<std::uint8_t>(v & kMask));
    bytes_.assign((n + kPerByte - 1) / kPerByte, fill);
    size_ = n;
    if (n % kPerByte) bytes_.back() = static_cast<std::uint8_t>(bytes_.back() & ~((1u << Shift(n - 1)) - 1));
  }
  void reserve(std::size_t n) { bytes_.reserve((n + kPerByte - 1) / kPerByte); }
  std::size_t Capacity() const { return bytes_.capacity(); }
  std::span<const std::uint8_t> Packed() const { return {bytes_.data(), bytes_.size()}; }
  // The packed bytes, for writers that place whole dots themselves.
  std::uint8_t* PackedData() { return bytes_.data(); }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, size_); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  bool operator==(const PackedRow& other) const { return size_ == other.size_ && bytes_ == other.bytes_; }

 private:
  static int Shift(std::size_t i) { return static_cast<int>((kPerByte - 1 - i % kPerByte) * Bits); }
  static std::uint8_t Repeat(std::uint8_t v) {
    unsigned b = 0;
    for (int k = 0; k < kPerByte; ++k) b = b << Bits | v;
    return static_cast<std::uint8_t>(b);
  }
  ZeroedBytes bytes_;
  std::size_t size_ = 0;
};

// One colour of a page: the dot value (0 none) at each position, whether a
// position was printed, and how many dots were printed over another.
struct DotPlane {
  using Row = PackedRow<2>;
  using HitRow = PackedRow<1>;
  struct Line {
    Row dots;
    HitRow hits;
  };
  std::map<std::int32_t, Line> lines;
  std::uint64_t dots_set = 0;
  std::uint64_t overprinted = 0;  // dots printed where a dot already was
  std::uint8_t Dot(std::int32_t line, std::int32_t column) const;
};

struct DecodedPass {
  std::int32_t position = 0;  // vertical position of the head
  std::vector<std::uint8_t> colours;  // blocks in order
};

struct DecodedPage {
  std::map<std::uint8_t, DotPlane> planes;  // by printer colour code
  std::vector<std::int32_t> moves;          // vertical moves in order (the first 100000)
  std::vector<DecodedPass> passes;          // head positions that printed
  std::uint32_t blocks = 0;
  std::uint32_t base_resolution = 0, vertical_unit = 0, horizontal_unit = 0;
  std::int32_t lowest_line = 0;   // above the page when negative
  bool marker = false;            // a page-start marker came
  bool clipped = false;           // dots outside the line or column range left out
  bool over_bound = false;        // the planes would pass max_page_bytes: not decoded further
  std::size_t plane_bytes = 0;    // packed plane memory of the page
};

struct DecodedJob {
  JobSummary summary;
  std::vector<DecodedPage> pages;  // a page with raster data after the last FF counts too
};

DecodedJob DecodeJobPlanes(const std::uint8_t* data, std::size_t size, const DecodeLayout& layout);

// The raster mode's page-start commands of the stream's first page (unit,
// print method, dot size, initialisation block), for finding its print
// set-up; false when the stream has no unit command.
bool ReadStreamModeUnits(const std::uint8_t* data, std::size_t size, zel::rstr::StreamModeUnits* out);

}  // namespace qm_emu
