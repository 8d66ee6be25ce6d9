#pragma once
// The preview host's command line: the text after the program name, six
// fields split at ",", TAB and LF. Consecutive separators count as one, so
// an empty field is skipped and the later ones move up; text fields are cut
// to 259 characters.
#include <cstdint>
#include <string>

namespace previewhost {

inline constexpr std::size_t kBaseNamePrefix = 16;  // "NORVOPPEXESMNAME"
inline constexpr std::uint32_t kShowPreview = 2;

struct PreviewCommandLine {
  std::u16string base_name;   // field 1: the base name of the job's named objects
  std::uint32_t job_id = 0;   // the decimal number after its first 16 characters
  std::u16string data_file;   // field 2: the driver's data file
  std::u16string printer;     // field 3
  std::uint32_t flags = 0;    // field 4 (0 when missing)
  std::int32_t init_flag = 0;  // field 5, handed to the window's start (0 when missing)
  bool has_language = false;  // field 6 present: the library manager is used
  std::uint16_t language = 0;
};

PreviewCommandLine ParsePreviewCommandLine(const std::u16string& text);

}  // namespace previewhost
