#pragma once
// Writes spooled pages as the render module does: a 936-byte head (next
// file name at 32) and record bytes, the last 4 the kind-20 summary.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zel::jc::test {

inline std::vector<std::uint8_t> PagePart(const std::u16string& next, std::size_t records, std::uint8_t fill) {
  std::vector<std::uint8_t> bytes(936 + records, fill);
  std::memset(bytes.data(), 0, 936);
  std::memcpy(bytes.data() + 32, next.c_str(), 2 * (next.size() + 1));
  return bytes;
}

inline void PutSummary(std::vector<std::uint8_t>& part, std::uint8_t flags, std::uint8_t images, std::uint8_t weight) {
  const std::size_t n = part.size();
  part[n - 4] = 20;
  part[n - 3] = flags;
  part[n - 2] = images;
  part[n - 1] = weight;
}

inline void WritePart(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zel::jc::test
