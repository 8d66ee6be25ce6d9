/*
 * Holds an array of equally sized elements together with a tag in one growable heap block. The
 * element bytes follow a 12-byte header of tag, element size and count, so the whole can be passed
 * on as a single block and rebuilt with SetFromBlock. Set and Add, in both forms, check their
 * input, let Reserve provide the room, and only then change the fields. The header bytes are
 * filled in by GetBlock, while the members hold the current values. The free functions at the end
 * wrap the methods and handle null pointers.
 */
#include "common/variant.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "common/errors.h"

using namespace zel;

namespace {
constexpr int kHeader = 12;

// Goes through memcpy because p need not be aligned for a 32-bit access; the bytes keep the
// machine's own order.
void PutU32(unsigned char* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
std::uint32_t GetU32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

CZELVariant::~CZELVariant() { std::free(raw_); }

void CZELVariant::FreeBlock() {
  std::free(raw_);
  raw_ = nullptr;
  block_ = nullptr;
  data_ = nullptr;
  size_ = count_ = capacity_ = 0;
}

void CZELVariant::Delete() { delete this; }

// Only ever grows the block. The old one is freed after the kept bytes are copied, and a failure
// before that leaves the contents as they were. The caller sets size_ and count_ afterwards, so
// both still describe the old data here.
int CZELVariant::Reserve(int capacity, int keep) {
  if (capacity < 0 || keep < 0) return ZELERROR_PARAMETER;
  if (capacity_ >= capacity) return ZELERROR_NO_ERROR;
  // The 4 extra bytes lie in front of the 12-byte header, so the elements begin 16 bytes into the
  // allocation and keep a 16-byte alignment if malloc gives one.
  unsigned char* nr = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(capacity) + kHeader + 4));
  if (!nr) return ZELERROR_MEMORY;
  unsigned char* nb = nr + 4;
  unsigned char* nd = nb + kHeader;
  if (keep > 0 && data_ && size_ > 0 && count_ > 0) {
    if (capacity < keep) {
      std::free(nr);
      return ZELERROR_PARAMETER;
    }
    long long have = static_cast<long long>(count_) * size_;
    // Copies no more than is really stored, even if keep asks for more.
    std::size_t n = static_cast<std::size_t>(keep < have ? keep : have);
    std::memcpy(nd, data_, n);
  }
  std::free(raw_);
  raw_ = nr;
  block_ = nb;
  data_ = nd;
  capacity_ = capacity;
  return ZELERROR_NO_ERROR;
}

int CZELVariant::Store(std::uint32_t tag, int size, int count, const void* elements, int start) {
  if (size <= 0 || count <= 0 || !elements || start < 0) return ZELERROR_PARAMETER;
  long long keep = static_cast<long long>(size) * start;
  // Appending 2 elements of 4 bytes after 3 existing ones gives a keep of 12 and a need of 20. The
  // 64-bit sum cannot overflow, and the limit below makes sure that GetBlockSize fits an int.
  long long need = static_cast<long long>(size) * count + keep;
  if (need > 0x7FFFFFFFLL - kHeader) return ZELERROR_MEMORY;
  int rc = Reserve(static_cast<int>(need), static_cast<int>(keep));
  if (rc != ZELERROR_NO_ERROR) return rc;
  count_ = start + count;
  size_ = size;
  std::memmove(data_ + keep, elements, static_cast<std::size_t>(size) * count);
  tag_ = tag;
  return ZELERROR_NO_ERROR;
}

int CZELVariant::Set(std::uint32_t tag, int size, int count, const void* elements) {
  return Store(tag, size, count, elements, 0);
}

int CZELVariant::StoreArgs(std::uint32_t tag, int size, const void* const* list, int start) {
  try {
    if (size <= 0 || !list || start < 0) return ZELERROR_PARAMETER;
    std::vector<const void*> ptrs;
    // The list has no count and ends at the first null pointer, so a null element cannot be
    // passed.
    for (const void* const* p = list; *p; ++p) ptrs.push_back(*p);
    if (ptrs.empty()) return ZELERROR_PARAMETER;
    long long keep = static_cast<long long>(size) * start;
    long long need = keep + static_cast<long long>(ptrs.size()) * size;
    if (need > 0x7FFFFFFFLL - kHeader) return ZELERROR_MEMORY;
    int rc = Reserve(static_cast<int>(need), static_cast<int>(keep));
    if (rc != ZELERROR_NO_ERROR) return rc;
    count_ = static_cast<int>(ptrs.size()) + start;
    size_ = size;
    for (std::size_t i = 0; i < ptrs.size(); ++i)
      std::memcpy(data_ + keep + static_cast<long long>(i) * size, ptrs[i], static_cast<std::size_t>(size));
    tag_ = tag;
    return ZELERROR_NO_ERROR;
  } catch (const std::bad_alloc&) {
    return ZELERROR_MEMORY;
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}

int CZELVariant::SetArgs(std::uint32_t tag, int size, ...) {
  std::vector<const void*> ptrs;
  try {
    va_list ap;
    va_start(ap, size);
    for (;;) {
      const void* p = va_arg(ap, const void*);
      // The closing null is stored as well, because StoreArgs searches for it. Callers must
      // therefore end their arguments with a null pointer.
      ptrs.push_back(p);
      if (!p) break;
    }
    va_end(ap);
  } catch (...) {
    return ZELERROR_MEMORY;
  }
  return StoreArgs(tag, size, ptrs.data(), 0);
}

int CZELVariant::Clear() {
  tag_ = 0;
  size_ = 0;
  count_ = 0;
  // Wipes the header and the full capacity but keeps the allocation, so later data can reuse it;
  // FreeBlock is what releases it.
  if (block_) std::memset(block_, 0, static_cast<std::size_t>(capacity_) + kHeader);
  return ZELERROR_NO_ERROR;
}

int CZELVariant::SetFromBlock(int block_size, const void* block) {
  if (!block || block_size < kHeader) return ZELERROR_PARAMETER;
  const unsigned char* b = static_cast<const unsigned char*>(block);
  std::uint32_t tag = GetU32(b);
  std::uint32_t size = GetU32(b + 4);
  std::uint32_t count = GetU32(b + 8);
  // The header must describe no more than the bytes that arrived.
  unsigned long long payload = static_cast<unsigned long long>(size) * count;
  if (size > 0x7FFFFFFFu || count > 0x7FFFFFFFu ||
      payload > static_cast<unsigned long long>(block_size - kHeader))
    return ZELERROR_PARAMETER;
  // A size or count of 0 passes the checks above and is refused by Set.
  return Set(tag, static_cast<int>(size), static_cast<int>(count), b + kHeader);
}

CZELVariant& CZELVariant::Assign(const CZELVariant& other) {
  if (&other != this) Set(other.tag_, other.size_, other.count_, other.data_);
  return *this;
}

int CZELVariant::GetBlockSize() const { return count_ * size_ + kHeader; }

void* CZELVariant::GetBlock() {
  if (!block_) return nullptr;
  // The header is brought up to date only here, so after any change the block must be fetched
  // again before it is passed on.
  PutU32(block_, tag_);
  PutU32(block_ + 4, static_cast<std::uint32_t>(size_));
  PutU32(block_ + 8, static_cast<std::uint32_t>(count_));
  return block_;
}

int CZELVariant::SetTag(std::uint32_t tag) {
  // The tag can be set only while no elements are stored. A later Add must then use the same tag,
  // unless the tag is 0.
  if (size_ != 0 || count_ != 0) return ZELERROR_STATE;
  tag_ = tag;
  return ZELERROR_NO_ERROR;
}

int CZELVariant::Add(std::uint32_t tag, int size, int count, const void* elements) {
  // An empty variant takes any size, and a tag of 0 takes any tag; otherwise both must match,
  // since all elements share one size and one tag.
  if (!((size_ == 0 || size_ == size) && (tag_ == 0 || tag_ == tag))) return ZELERROR_PARAMETER;
  return Store(tag, size, count, elements, count_);
}

int CZELVariant::AddArgs(std::uint32_t tag, int size, const void* const* list) {
  if (!((size_ == 0 || size_ == size) && (tag_ == 0 || tag_ == tag))) return ZELERROR_PARAMETER;
  return StoreArgs(tag, size, list, count_);
}

CZELVariant* VariantCreate() { return new (std::nothrow) CZELVariant; }

int VariantDelete(CZELVariant* v) {
  // Delete ends in delete this, so the object must come from new, as VariantCreate provides.
  if (v) v->Delete();
  return ZELERROR_NO_ERROR;
}

int VariantCopy(const CZELVariant* src, CZELVariant* dst) {
  if (!src || !dst) return ZELERROR_PARAMETER;
  dst->Assign(*src);
  return ZELERROR_NO_ERROR;
}

int VariantSet(CZELVariant* v, std::uint32_t tag, int size, int count, const void* elements) {
  return v ? v->Set(tag, size, count, elements) : ZELERROR_PARAMETER;
}

std::uint32_t VariantGetTag(const CZELVariant* v) { return v ? v->GetTag() : 0; }
void* VariantGetData(const CZELVariant* v) { return v ? v->GetData() : nullptr; }
int VariantGetBlockSize(const CZELVariant* v) { return v ? v->GetBlockSize() : ZELERROR_PARAMETER; }
void* VariantGetBlock(CZELVariant* v) { return v ? v->GetBlock() : nullptr; }

int VariantSetFromBlock(CZELVariant* v, int block_size, const void* block) {
  return v ? v->SetFromBlock(block_size, block) : ZELERROR_PARAMETER;
}

int VariantClear(CZELVariant* v) {
  if (!v) return ZELERROR_PARAMETER;
  return v->Clear();
}

std::size_t VariantDataBytes(const CZELVariant& v) {
  if (!v.GetData() || v.GetDataSize() <= 0 || v.GetDataCount() <= 0) return 0;
  return static_cast<std::size_t>(v.GetDataSize()) * static_cast<std::size_t>(v.GetDataCount());
}

const std::uint8_t* VariantDataAtLeast(const CZELVariant* v, std::size_t need) {
  if (!v) return nullptr;
  const std::size_t bytes = VariantDataBytes(*v);
  // With 3 elements of 4 bytes, a need of 12 gives the pointer and 13 gives null. Without data the
  // result is null even for a need of 0.
  return bytes > 0 && bytes >= need ? static_cast<const std::uint8_t*>(v->GetData()) : nullptr;
}
