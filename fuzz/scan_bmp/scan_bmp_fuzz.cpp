// BMP files opened by the scanner libraries: whatever the bytes, a file is
// either refused with the object left empty, or its rows lie inside the
// mapping (or, with a palette applied, in a copy of its own); the
// primitives on an opened picture stay inside it and leave the file's bytes
// unchanged.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "scancorrect/common/bmp_file.h"

using namespace scancorrect;

namespace {

void Drop(CBmpFile* p) {
  if (p == nullptr) return;
  FUZZ_CHECK(p->GetPixelHead() != nullptr);
  p->Close();
  delete p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const auto path = zel::fuzz::WriteInput("in.bmp", data, size);
  const std::string folder = path.parent_path().string() + "/";
  CBmpFile img;
  const int rc = img.Open(folder.c_str(), "in.bmp");
  if (rc != kBmpOk) {
    FUZZ_CHECK(rc == kBmpInvalid || rc == kBmpNoMemory);
    FUZZ_CHECK(img.GetPixelHead() == nullptr && img.GetWidth() == 0 && !img.IsOpen());
    return 0;
  }
  const std::uint32_t w = img.GetWidth();
  const auto h = static_cast<std::uint32_t>(img.GetHeight());
  FUZZ_CHECK(w > 0 && img.GetHeight() > 0);
  const bool mapped = img.IsOpen();
  const std::string before(reinterpret_cast<const char*>(data), size);
  if (mapped) {
    const auto* begin = static_cast<const std::uint8_t*>(img.View());
    FUZZ_CHECK(img.GetPixelHead() >= begin + 54);
    // The top row's last byte lies inside the file.
    FUZZ_CHECK(img.GetPixelAddress(0, 0) + img.GetLineBytes() <= begin + img.Size());
  } else {
    FUZZ_CHECK(img.GetPixelHead() != nullptr && img.IsColor() == 0);
  }

  std::uint32_t at = 0;
  img.FindDarkestInColumn(w / 2, 0, h - 1, 128);
  img.FindEdge(0, 0, 1, 128);
  img.FindEdge(h - 1, 1, 0, 128);
  if (std::uint64_t{w} * h <= 4096) {
    img.GetHorzLineCenter(&at, 0, 0, w, h, 128, h);
    img.GetVertLineCenter(&at, 0, 0, w, h, 128, w);
    Drop(img.CreateTrimImage(0, 0, w - 1, h - 1));
    for (std::uint32_t mode : {0u, 2u, 3u}) {
      CBmpFile* r = img.CreateRotateImage(0.05, mode);
      FUZZ_CHECK((r != nullptr) == (img.IsColor() == 0));
      Drop(r);
    }
    Drop(img.CreateScaleImage(w / 2 + 1, h + 3, 0));
    Drop(img.CreateScaleImage(w + 3, h / 2 + 1, 2));
  }
  if (mapped) FUZZ_CHECK(std::memcmp(before.data(), img.View(), before.size()) == 0);

  // A save writes the file-size field's bytes, never more than the file.
  const auto out = path.parent_path() / "out.bmp";
  const int saved = img.Save(out.c_str(), 1);
  FUZZ_CHECK(saved == kBmpOk || saved == kBmpInvalid);
  FUZZ_CHECK(img.Close() == kBmpOk);
  return 0;
}
