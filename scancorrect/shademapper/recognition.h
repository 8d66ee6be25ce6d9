#pragma once
// ShadeMapper's reading of the printed printer ID: the scanned ID area
// turned (when switched on), deskewed by its straightening line, trimmed,
// made black and white and handed to the recognition module.
#include <cstdint>
#include <vector>

#include "scancorrect/shademapper/bmp_file.h"

namespace scancorrect::shademapper {

class CInfo;

inline constexpr char kRecognitionModule[] = "libQSCNIDRD.so";
inline constexpr std::uint32_t kRecognitionBufferSize = 24;

// The black-and-white picture handed to the module: one byte a pixel, rows
// from the top, 1 where the darkness is at most the limit.
struct BWImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;
};

// The module's entry: width, height, bytes, text buffer, size word (in:
// the buffer's size, out: the text's length), first and last text line.
using NVGetIDFn = int (*)(std::uint32_t, std::uint32_t, const std::uint8_t*, char*, std::uint32_t*, std::uint32_t,
                          std::uint32_t);

// Loads the module from folder and calls NVGetID; 0, the module's result,
// or -1 when it cannot be loaded.
int CallRecognitionModule(const char* folder, const BWImage& image, char* text, std::uint32_t* size,
                          std::uint32_t first_line, std::uint32_t last_line);

class CRecognition {
 public:
  explicit CRecognition(CInfo* info) : info_(info) {}
  // Reads the ID of the picture folder + name into status item 4; 0 also
  // when the run event was reset on the way.
  int Read(const char* folder, const char* name, const char* work_folder);

 private:
  int Fail(int code, const char* text);
  bool Step();
  int Output(CBmpFile& bmp, const char* work_folder, const char* name, const char* failure);

  CInfo* info_;
};

}  // namespace scancorrect::shademapper
