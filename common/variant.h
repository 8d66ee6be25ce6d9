#pragma once
// The tagged data container that crosses every boundary of the system. Its
// block holds a 12-byte header followed by the element data, so the
// serialised form is always ready in memory.
#include <cstddef>
#include <cstdint>

class CZELVariant {
 public:
  CZELVariant() = default;
  CZELVariant(const CZELVariant& other) { Assign(other); }
  CZELVariant& operator=(const CZELVariant& other) { return Assign(other); }
  virtual void FreeBlock();
  virtual void Delete();
  virtual ~CZELVariant();

  int Reserve(int capacity, int keep);
  int Store(std::uint32_t tag, int size, int count, const void* elements, int start);
  int Set(std::uint32_t tag, int size, int count, const void* elements);
  // list: pointers to single elements, ending with a null pointer.
  int StoreArgs(std::uint32_t tag, int size, const void* const* list, int start);
  // One pointer per element, then nullptr.
  int SetArgs(std::uint32_t tag, int size, ...);
  int Clear();
  int SetFromBlock(int block_size, const void* block);
  CZELVariant& Assign(const CZELVariant& other);

  int GetBlockSize() const;
  void* GetBlock();
  std::uint32_t GetTag() const { return tag_; }
  int GetDataSize() const { return size_; }
  int GetDataCount() const { return count_; }
  void* GetData() const { return data_; }
  int GetCapacity() const { return capacity_; }

  int SetTag(std::uint32_t tag);
  int Add(std::uint32_t tag, int size, int count, const void* elements);
  int AddArgs(std::uint32_t tag, int size, const void* const* list);

 private:
  std::uint32_t tag_ = 0;
  int size_ = 0;
  int count_ = 0;
  int capacity_ = 0;
  unsigned char* data_ = nullptr;
  unsigned char* block_ = nullptr;
  unsigned char* raw_ = nullptr;  // allocation; block_ lies 4 bytes in so the data is 16-aligned
};

// Plain functions over variant pointers.
CZELVariant* VariantCreate();
int VariantDelete(CZELVariant* v);
int VariantCopy(const CZELVariant* src, CZELVariant* dst);
int VariantSet(CZELVariant* v, std::uint32_t tag, int size, int count, const void* elements);
std::uint32_t VariantGetTag(const CZELVariant* v);
void* VariantGetData(const CZELVariant* v);
int VariantGetBlockSize(const CZELVariant* v);
void* VariantGetBlock(CZELVariant* v);
int VariantSetFromBlock(CZELVariant* v, int block_size, const void* block);
int VariantClear(CZELVariant* v);
// The bytes of the element data (element size x count); 0 without data.
std::size_t VariantDataBytes(const CZELVariant& v);
// The element data when the variant (may be null) holds data of at least
// `need` bytes, else null.
const std::uint8_t* VariantDataAtLeast(const CZELVariant* v, std::size_t need);
