// A stand-in for the printer-ID recognition module in tests: it answers
// with the text of SHM_RECOGNITION_DOUBLE_ID once the picture holds dark
// pixels (0 bytes), and reports that text's full length in the size word.
// SHM_RECOGNITION_DOUBLE_RESULT forces its result.
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int NVGetID(std::uint32_t width, std::uint32_t height,
                                                              const std::uint8_t* bytes, char* text,
                                                              std::uint32_t* size, std::uint32_t first,
                                                              std::uint32_t last) {
  if (const char* forced = std::getenv("SHM_RECOGNITION_DOUBLE_RESULT")) return std::atoi(forced);
  if (bytes == nullptr || text == nullptr || size == nullptr || *size == 0 || first > last) return 5;
  std::uint64_t dark = 0;
  for (std::uint64_t i = 0; i < std::uint64_t(width) * height; ++i) dark += bytes[i] == 0;
  if (dark == 0) return 5;
  const char* id = std::getenv("SHM_RECOGNITION_DOUBLE_ID");
  if (id == nullptr) id = "";
  const std::size_t n = std::strlen(id);
  const std::size_t copied = n < *size - 1 ? n : *size - 1;
  std::memcpy(text, id, copied);
  text[copied] = '\0';
  *size = static_cast<std::uint32_t>(n);
  return 0;
}
