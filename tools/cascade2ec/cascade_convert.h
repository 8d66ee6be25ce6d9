#pragma once
// Conversion of a boosted stump cascade of upright rectangle features (the
// XML form of OpenCV's Haar cascades) into the face detector's integer
// tables.
#include <cstdint>
#include <string>
#include <vector>

namespace cascade2ec {

struct Tables {
  int side = 0;                            // base window side
  std::vector<uint16_t> stage_sizes;       // features per stage
  std::vector<int32_t> stage_thresholds;   // 2^20 units
  std::vector<int32_t> feature_thresholds; // compared with value against threshold x sigma
  std::vector<int32_t> leaves;             // two per feature, 2^20 units
  std::vector<uint16_t> codes;             // count/base word, then class/rect words
  std::vector<uint8_t> rects;              // x, y, w, h per distinct rectangle
  std::string notice;                      // the licence comment of the file
};

// Reads one cascade file and converts it. `classes` is the configuration's
// weight-class table in 1/1024 units; a rectangle of weight w takes the class
// whose entry is w x 1024. 0, or -1 with the reason in *error.
int ConvertCascade(const std::string& file, const std::vector<int32_t>& classes, Tables* out, std::string* error);
// The same on the text of a file.
int ConvertCascadeText(const std::string& text, const std::vector<int32_t>& classes, Tables* out, std::string* error);

// Writes a C++ source defining `symbol` as an ECFaceTrained record.
std::string WriteSource(const std::vector<std::pair<std::string, Tables>>& cascades, const std::string& origin);

}  // namespace cascade2ec
