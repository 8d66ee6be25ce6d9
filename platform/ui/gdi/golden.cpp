/*
 * Writes surfaces out as PNG and compares a rendered surface with a stored PNG. The comparison
 * goes from decoding to size to pixels, and a failed stage skips the later ones, so differing
 * stays 0 for a golden that is unreadable or of another size; Matches therefore has to test all
 * three results.
 */
#include "platform/ui/gdi/golden.h"

#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/dib_section.h"
#include "platform/ui/gdi/png_io.h"

namespace zel::ui {

int DumpPng(const Surface& surface, const std::string& path) { return WritePngFile(path, surface); }

int DumpPng(HDC hdc, const std::string& path) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr || dc->target() == nullptr) return kDibBadArgument;
  DibSync sync(dc->bitmap);
  return WritePngFile(path, *dc->target());
}

GoldenResult CompareWithGolden(const Surface& actual, const std::string& golden, const std::string& diff_path) {
  GoldenResult res;
  RgbaImage expected;
  res.readable = ReadPngFile(golden, &expected) == kDibOk;
  if (res.readable) {
    res.same_size = expected.color.width() == actual.width() && expected.color.height() == actual.height();
  }
  Surface diff;
  if (res.same_size) {
    diff.Create(actual.width(), actual.height());
    for (int y = 0; y < actual.height(); ++y)
      for (int x = 0; x < actual.width(); ++x) {
        const std::uint32_t a = actual.At(x, y) & 0xFFFFFF, e = expected.color.At(x, y) & 0xFFFFFF;
        if (a != e) {
          ++res.differing;
          diff.Set(x, y, 0xFF0000);
        } else {
          std::uint32_t faint = 0;
          // A golden channel of 0 becomes (0 + 765) / 4 = 191 and 255 stays 255.
          for (int shift = 0; shift <= 16; shift += 8) faint |= ((((e >> shift) & 0xFF) + 3 * 255) / 4) << shift;
          diff.Set(x, y, faint);
        }
      }
  }
  if (!res.Matches() && !diff_path.empty()) {
    // The diff is empty when no pixels were compared; then only the actual surface is written.
    if (!diff.empty()) WritePngFile(diff_path, diff);
    WritePngFile(diff_path + ".actual.png", actual);
  }
  return res;
}

}  // namespace zel::ui
