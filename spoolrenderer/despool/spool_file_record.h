#pragma once
// The spool file record that names a product, page image or page
// information file to the printer port, and the writer that puts records
// into the spooler job.
#include <cstddef>
#include <cstdint>

namespace zel::jc {
struct JobConContext;
}

namespace zel::despool {

inline constexpr std::uint8_t kRecordProduct = 1, kRecordPageImage = 2, kRecordPageInfo = 3;

// The three values of a product record: print count, paper width, height.
struct ProductRecordValues {
  std::uint32_t print_count = 0;
  std::int32_t paper_width = 0;
  std::int32_t paper_height = 0;
};

// Size of the record of a path of name_bytes UTF-16 bytes (no terminator).
std::size_t SpoolRecordSize(std::uint8_t kind, std::size_t name_bytes);

// Builds the record into buffer. name_size is the path's byte count with
// its terminator. 1/0; nothing is written when kind 1 has no values, the
// kind is unknown or buffer_size is not the record's size.
int MakeSendBuffer(std::uint8_t kind, const char16_t* path, std::uint16_t name_size,
                   const ProductRecordValues* values, std::uint8_t* buffer, std::size_t buffer_size);

// Writes the whole buffer to the job's spooler printer handle, each call
// inside the printer stream's lock. 1/0; a write that takes no byte fails.
int ZELWritePrinter(jc::JobConContext* job, const void* data, std::uint32_t* count);

// One record for the path, built and written. 1/0.
int WriteSpoolRecord(jc::JobConContext* job, std::uint8_t kind, const char16_t* path,
                     const ProductRecordValues* values);

}  // namespace zel::despool
