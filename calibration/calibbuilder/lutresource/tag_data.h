// The generic field-table record every LUT resource record is built on: a
// byte buffer described by a table of fields, some of whose element counts
// follow from earlier fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TagData;
// Element count of a field, computed from earlier fields of the record.
using CountRule = std::int64_t (*)(const TagData& record, int value);

struct FieldDescriptor {
  int offset = 0;
  int element_size = 0;
  int element_count = 0;
  CountRule rule = nullptr;
};

class TagData {
 public:
  TagData() = default;
  virtual ~TagData() = default;
  TagData(const TagData&) = delete;
  TagData& operator=(const TagData&) = delete;

  int Compare(const TagData& other) const;
  int GetSize() const { return size_; }
  int Resize(int n);
  void ShrinkToFit();
  void Clear();
  std::uint8_t* GetElementPointer(int a, int b, int c) { return data_.data() + a * b + c; }
  std::uint8_t* GetPointer(int offset) { return data_.data() + offset; }
  const std::uint8_t* GetPointer(int offset) const { return data_.data() + offset; }
  // length > 0: the record's bytes are given. length 0: the record reads
  // itself from the front of source and stops at its own end, never reading
  // past limit bytes; 0 when a field would run past the limit.
  int Load(const std::uint8_t* source, int length, std::size_t limit = SIZE_MAX);
  void Store(std::uint8_t* destination) const;
  int GetElementSize(int i) const { return Field(i).element_size; }
  int GetElementCount(int i) const { return Field(i).element_count; }
  int GetFieldOffset(int i) const { return Field(i).offset; }
  int GetFieldEnd(int i) const;
  void DefineField(int i, int element_size, int count, CountRule rule);
  void UpdateFieldCount(int i, int value);
  void SetFieldTableSize(int n);
  int LayoutFields(int from);
  void ResetDerivedCounts(int from);
  void FinishLoad(int from);
  void PrepareStore(std::uint8_t* destination, int from) const;

  int GetFieldCount() const { return static_cast<int>(fields_.size()); }
  // Element e of field i widened to 32 bits (little-endian, unsigned).
  std::uint32_t GetValue(int i, int e = 0) const;
  void SetValue(int i, int e, std::uint32_t v);
  std::uint32_t GetSignature() const { return GetValue(0); }

 protected:
  // Declares the fields and lays them out.
  void DeclareFields(std::initializer_list<FieldDescriptor> fields);

 private:
  const FieldDescriptor& Field(int i) const {
    return fields_[static_cast<std::size_t>(i < 0 ? static_cast<int>(fields_.size()) + i : i)];
  }
  FieldDescriptor& Field(int i) {
    return fields_[static_cast<std::size_t>(i < 0 ? static_cast<int>(fields_.size()) + i : i)];
  }
  void SwapField(std::uint8_t* base, int i) const;

  int size_ = 0;
  std::vector<std::uint8_t> data_;  // size() is the capacity
  std::vector<FieldDescriptor> fields_;
  std::uint32_t byte_order_ = 0;
};

// Four letters as a signature value: the letters in memory order.
constexpr std::uint32_t Sig(const char (&s)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[3])) << 24;
}

class RsrcHeader : public TagData {
 public:
  RsrcHeader();
  const char* GetVersionCharacters() const { return reinterpret_cast<const char*>(GetPointer(GetFieldOffset(4))); }
  static constexpr int kSize = 20;
};

class RsrcTagTable : public TagData {
 public:
  RsrcTagTable();
  int GetCount() const { return static_cast<int>(GetValue(0)); }
  int FindEntry(std::uint32_t signature) const;
  int AddEntry(std::uint32_t signature);
  void RemoveEntry(int index);
  std::uint32_t GetEntrySignature(int index) const { return GetValue(1, 2 * index); }
  std::uint32_t GetEntryOffset(int index) const { return GetValue(1, 2 * index + 1); }
  void SetEntryOffset(int index, std::uint32_t offset) { SetValue(1, 2 * index + 1, offset); }
  void SetCount(int n);
};

class RsrcTagBase : public TagData {
 public:
  explicit RsrcTagBase(std::string info_path = {});
  const std::string& InfoPath() const { return info_path_; }

 protected:
  struct NoFields {};
  RsrcTagBase(NoFields, std::string info_path) : info_path_(std::move(info_path)) {}
  std::string info_path_;
};
