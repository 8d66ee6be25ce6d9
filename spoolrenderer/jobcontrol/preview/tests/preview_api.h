/*
 * Resolves exported functions at run time and builds the memory they draw into, so that a test
 * needs only export names and byte layouts. Constructing a PreviewApi loads the library first and
 * then fills in the function pointers. A test takes an opaque handle from init, passes it to the
 * other calls and gives it back with free. For a render, a PreviewBitmap lends its target record,
 * whose stored address leads to the pixel buffer, and the test reads single pixels back with At.
 */
#pragma once
// What the preview tests share: SpoolRenderer64's preview functions bound
// by name, and a 32-bit top-down bitmap with the caller's target record
// that the render functions draw into.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/module_loader.h"
#include "spoolrenderer/jobcontrol/job_record.h"
#include "testsupport/temp_root.h"

namespace zel::jc::preview {

// SpoolRenderer64's preview functions as the preview host binds them.
struct PreviewApi {
  // Must stay the first member: members are initialised in the order of their declaration, and
  // each pointer below is looked up through this module.
  LoadedModule module{test::LibDir() / "libSpoolRenderer64.so"};
  void* (*init)(const void*) = module.Function<void* (*)(const void*)>("JCPInit");
  int (*duplicate)(void*, void**) = module.Function<int (*)(void*, void**)>("JCPDuplicateHandle");
  void (*free)(void*) = module.Function<void (*)(void*)>("JCPFree");
  std::uint32_t (*analyze)(void*, const char16_t*) =
      module.Function<std::uint32_t (*)(void*, const char16_t*)>("JCPAnalyzePage");
  int (*page_data)(void*, std::uint32_t,
                   void*) = module.Function<int (*)(void*, std::uint32_t, void*)>("JCPGetPageData");
  int (*page_data2)(void*, std::uint32_t, void*, std::int32_t*) =
      module.Function<int (*)(void*, std::uint32_t, void*, std::int32_t*)>("JCPGetPageData2");
  int (*object_list)(void*, std::uint32_t, std::uint32_t*) =
      module.Function<int (*)(void*, std::uint32_t, std::uint32_t*)>("JCPGetObjectList");
  int (*get_watermark)(void*, void*) = module.Function<int (*)(void*, void*)>("JCPGetWatermark");
  int (*set_watermark)(void*, const void*) = module.Function<int (*)(void*, const void*)>("JCPSetWatermark");
  int (*get_print)(void*, std::uint32_t,
                   std::int32_t*) = module.Function<int (*)(void*, std::uint32_t, std::int32_t*)>("JCPGetPagePrint");
  int (*set_print)(void*, std::uint32_t,
                   std::int32_t) = module.Function<int (*)(void*, std::uint32_t, std::int32_t)>("JCPSetPagePrint");
  int (*render)(void*, std::uint32_t, const void*, void*, std::int32_t, std::int32_t, float) =
      module.Function<int (*)(void*, std::uint32_t, const void*, void*, std::int32_t, std::int32_t, float)>(
          "JCPRenderRect");
  int (*render_ex)(void*, std::uint32_t, const void*, void*, std::int32_t*, float, std::int32_t) =
      module.Function<int (*)(void*, std::uint32_t, const void*, void*, std::int32_t*, float, std::int32_t)>(
          "JCPRenderRectEx");
  void (*cancel)(void*) = module.Function<void (*)(void*)>("JCPCancelRender");
  int (*progress)(void*, std::uint32_t*) = module.Function<int (*)(void*, std::uint32_t*)>("JCPGetRenderProgress");
  int (*service)() = module.Function<int (*)()>("JCService");
};

// A 32-bit top-down bitmap and the caller's target record for it.
struct PreviewBitmap {
  std::vector<std::uint8_t> bits;
  std::vector<std::uint8_t> target = std::vector<std::uint8_t>(16, 0);
  std::int32_t width, height;
  // The buffer is a 40-byte header, three 4-byte channel masks and then the pixels, so a 200 x 300
  // bitmap takes 52 + 240000 = 240052 bytes. Rows need no padding at four bytes a pixel.
  PreviewBitmap(std::int32_t w, std::int32_t h) : bits(52 + std::size_t(4) * w * h, 0), width(w), height(h) {
    SetField<std::uint32_t>(bits.data(), 0, 40);
    SetField<std::int32_t>(bits.data(), 4, w);
    // The negative height is what marks the rows as running from the top down, the order At relies
    // on.
    SetField<std::int32_t>(bits.data(), 8, -h);
    SetField<std::uint16_t>(bits.data(), 12, 1);
    SetField<std::uint16_t>(bits.data(), 14, 32);
    SetField<std::uint32_t>(bits.data(), 16, 3);
    SetField<std::uint32_t>(bits.data(), 40, 0xFF0000);
    SetField<std::uint32_t>(bits.data(), 44, 0xFF00);
    SetField<std::uint32_t>(bits.data(), 48, 0xFF);
    std::uint8_t* p = bits.data();
    // The record holds the raw address of bits, so bits must not be resized afterwards, and a
    // copied object would still point at the buffer of the one it was copied from.
    std::memcpy(target.data(), &p, 8);
    SetField<std::uint32_t>(target.data(), 8, static_cast<std::uint32_t>(bits.size()));
  }
  std::vector<std::uint8_t> At(int x, int y) const {
    // There is no range check, so x and y must lie inside the bitmap. For width 200, pixel (30,
    // 30) starts at 52 + 4 * 6030 = 24172.
    const std::size_t at = 52 + 4 * (std::size_t(y) * width + x);
    return std::vector<std::uint8_t>(bits.begin() + at, bits.begin() + at + 4);
  }
};

}  // namespace zel::jc::preview
