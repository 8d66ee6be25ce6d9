#pragma once
// Pieces the device's source files share.
#include <cstring>

#include "spoolrenderer/device/dspl_device.h"

namespace zel::dspl {

using jc::Field;

// An entry that lets no exception out: a failure (no memory) answers 0.
template <auto F>
struct Guarded;
template <typename... A, int (*F)(A...)>
struct Guarded<F> {
  static int Call(A... a) noexcept {
    try {
      return F(a...);
    } catch (...) {
      return 0;
    }
  }
};

// Entries of slots 6 to 22.
void FillDrawEntries(DsplEntries& e);
bool CreateRenderInstance(DsplDevice& d, void* context, std::int32_t width, std::int32_t height);

enum class BrushResult { kFailed, kHollow, kReady };
// Brush selection with the solid flag.
BrushResult SelectBrush(DsplDevice& d, bool solid);
// Pen selection: 0 failure, 1 ready, 5 the pen draws nothing.
int SelectPen(DsplDevice& d, bool background_pass);
// A solid brush in the module unless one is there. false on failure.
bool EnsureSolidBrush(DsplDevice& d);
bool SendColor(DsplDevice& d, std::uint32_t color);
bool SendBackground(DsplDevice& d, std::uint32_t color);
bool SendRop(DsplDevice& d, std::uint8_t code);
bool PopSavedStates(DsplDevice& d);
// Draws the open path with the end-path flags (0x08 fill, 0x04 stroke,
// 0x20 both with the brush) and the fill mode value. 1/0.
int DrawOpenPath(DsplDevice& d, unsigned flags, int fill_mode);

// Slots 13, 14 and 15.
int GraphicObjectEntry(JobConContext* job, const std::uint8_t* record, const std::uint8_t* points, DsplDevice*);
int Image16Entry(JobConContext* job, const std::uint8_t* record, const std::uint8_t* picture, const void* source,
                 const std::uint8_t* mask, DsplDevice*);
int Image32Entry(JobConContext* job, const std::uint8_t* record, const std::uint8_t* picture, const void* source,
                 const std::uint8_t* mask, DsplDevice*);

// 4-byte pixels (red, green, blue, 0) of a picture's rows for the module:
// palette kinds through the palette, grey, 24-bit. Empty on a kind that
// has none or data that do not hold the rows.
bool PictureToWords(const std::uint8_t* picture, std::size_t size, std::vector<std::uint8_t>& out, int& width,
                    int& height);

}  // namespace zel::dspl
