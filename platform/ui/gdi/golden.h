#pragma once
// PNG dumps of any surface or DC, and the golden-image comparison of UI
// tests: decoded pixels are compared, not file bytes.
#include <string>

#include "platform/ui/gdi/device_context.h"

namespace zel::ui {

// Results are the DibResult codes (dib.h).
int DumpPng(const Surface& surface, const std::string& path);
int DumpPng(HDC dc, const std::string& path);

struct GoldenResult {
  bool readable = false;  // the golden file decoded
  bool same_size = false;
  long differing = 0;  // pixels whose RGB differs
  bool Matches() const { return readable && same_size && differing == 0; }
};

// Compares with the golden PNG. When they differ and diff_path is not
// empty, writes the difference image there: differing pixels red, the
// others the golden's pixel at a quarter of its brightness over white (the
// actual surface is written beside it as <diff_path>.actual.png).
GoldenResult CompareWithGolden(const Surface& actual, const std::string& golden, const std::string& diff_path);

}  // namespace zel::ui
