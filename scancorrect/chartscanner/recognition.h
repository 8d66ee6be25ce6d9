#pragma once
// The reading of the printed printer ID: the scanned ID area straightened
// by its horizontal line, cut to the trim area, made black and white and
// handed to the recognition module, whose text becomes the session's
// printer ID.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace scancorrect {

class CBmpFile;
class CInfo;

// The recognition module, looked for in the library's own folder.
inline constexpr char kRecognitionModuleName[] = "libQSCNIDRD.so";
inline constexpr std::uint32_t kRecognitionTextSize = 256;

// The module's entry: width, height, the black-and-white bytes, the text
// buffer, the word holding the buffer's size, and two words of 1.
using NVGetIDFunction = int (*)(std::uint32_t, std::uint32_t, const std::uint8_t*, char*, std::uint32_t*,
                                std::uint32_t, std::uint32_t);

// One byte a pixel, rows from the top: 1 where the grey value is at least
// the limit, else 0.
struct BlackWhiteImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::unique_ptr<std::uint8_t[]> bytes;
};

// Null when the picture is not 8-bit grey or without memory.
std::unique_ptr<BlackWhiteImage> CreateBlackWhiteImage(const CBmpFile& image, std::uint32_t limit);
// The picture of it, 255 for 1 and 0 for 0; null without memory.
CBmpFile* CreateBmpFileFromBWImage(const BlackWhiteImage& image);

class CRecognition {
 public:
  explicit CRecognition(CInfo* info) : m_pInfo(info) {}
  CRecognition(const CRecognition&) = delete;
  CRecognition& operator=(const CRecognition&) = delete;

  // Reads the ID of folder + file into status item 7; 0 (also after a
  // stop request) or the failure's code. The work folder takes the debug
  // images.
  int Read(const char* folder, const char* file, const char* work_folder);

 private:
  // One entry under "CRecognition->Read"; the log's result (code without
  // a log).
  int Note(int code, const char* text);
  // Adds the reading's weight to the progress; true when a stop came.
  bool StepDone();
  int OutputImage(CBmpFile& image, const char* work_folder, const char* pattern, std::uint32_t selector,
                  const char* failure);
  int CallModule(const BlackWhiteImage& image, char* text);

  CInfo* m_pInfo;
};

}  // namespace scancorrect
