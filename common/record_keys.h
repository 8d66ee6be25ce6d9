#pragma once
// Reading and writing a fixed record as one ini section, its keys in a
// given order.
#include <cstddef>
#include <span>
#include <string>

namespace zel {

enum class RecordKeyKind { Int, Bool, Text, ProductID };

struct RecordKey {
  const char16_t* name;
  RecordKeyKind kind;
  int def;             // default of an Int or Bool key when missing
  std::size_t offset;  // of the field in the record
  std::size_t chars;   // Text and ProductID: field size in characters
};

class ProfileSnapshot;

// Sets every field named by the keys, from the file read once or to its
// default. Texts longer than their field are cut; a product ID that is not
// valid gives -1004. Returns 0 or the first failure.
int ReadRecordKeys(const ProfileSnapshot& file, const char16_t* section,
                   std::span<const RecordKey> keys, void* record);

// Reads a whole record file: binds the file for reading, waits for its
// completion mark (-1002 when the file is missing or never completed), then
// reads the keys from one read of the whole file. The record of size bytes changes only on success.
int LoadRecordFile(const std::u16string& path, const char16_t* section,
                   std::span<const RecordKey> keys, void* record, std::size_t size);

// Writes a whole record file: creates it (with its folders) when missing,
// else updates it in place, writing the keys and the completion mark with
// one replacement of the file, then verifies the mark.
// A text holding a line break gives -1004 before the file is touched.
int SaveRecordFile(const std::u16string& path, const char16_t* section,
                   std::span<const RecordKey> keys, const void* record);

}  // namespace zel
