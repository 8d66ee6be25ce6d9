#pragma once
// The spool file records of a job's data, as the despool output writes
// them: kind (1 product, 2 page image, 3 page information), name size,
// UTF-16 path and terminator; a product record also carries its parameter
// block (print count, paper width, paper height).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::portmon {

struct SpoolRecord {
  int kind = 0;
  std::u16string path;
  std::uint32_t print_count = 0;
  std::int32_t paper_width = 0, paper_height = 0;
};

// All records of the bytes; false with the reason when the bytes are not
// a sequence of whole, well-formed records.
bool ParseSpoolRecords(const std::uint8_t* data, std::size_t size, std::vector<SpoolRecord>* out,
                       std::string* error);

}  // namespace zel::portmon
