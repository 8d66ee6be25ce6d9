#pragma once
// Reading and writing a fixed record as one ini section, key by key in a
// given order, through the ini-file access object.
#include <cstddef>
#include <span>

class CZELFileUtility;

namespace zel {

enum class RecordKeyKind { Int, Bool, Text, ProductID };

struct RecordKey {
  const char16_t* name;
  RecordKeyKind kind;
  int def;             // default of an Int or Bool key when missing
  std::size_t offset;  // of the field in the record
  std::size_t chars;   // Text and ProductID: field size in characters
};

// Sets every field named by the keys, from the file or to its default.
// Texts longer than their field are cut; a product ID that is not valid
// gives -1004. Returns 0 or the first failure.
int ReadRecordKeys(CZELFileUtility& file, const char16_t* section, std::span<const RecordKey> keys,
                   void* record);

// Writes the keys in order; the last write also writes the completion mark
// and verifies it. Returns 0 or the first failure (nothing after it is
// written, so the file has no completion mark).
int WriteRecordKeys(CZELFileUtility& file, const char16_t* section, std::span<const RecordKey> keys,
                    const void* record);

}  // namespace zel
