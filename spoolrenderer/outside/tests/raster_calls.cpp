#include "spoolrenderer/outside/tests/raster_calls.h"

#include <cstring>

#include "testsupport/temp_root.h"

namespace zel::raster::test {

const unsigned kOrdinals[65] = {
    1000, 1001, 1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1200, 1201, 1202, 1203, 1204, 1205,
    1206, 1207, 1208, 1209, 1210, 1211, 1212, 1213, 1214, 1215, 1216, 1217, 1218, 1300, 1301, 1302, 1303,
    1304, 1305, 1306, 1307, 1308, 1309, 1310, 1311, 1312, 1313, 1400, 1401, 1402, 1500, 1501, 1502, 1503,
    1504, 1600, 1601, 1602, 1700, 1701, 1702, 1703, 1704, 1800, 1801, 1802, 1803, 1804};

LoadedModule& Module() {
  static LoadedModule module(zel::test::LibDir() / "libQmRaster64.so");
  return module;
}

bool Bind(Calls& c) {
  LoadedModule& m = Module();
  if (!m.Loaded()) return false;
  auto get = [&](auto& slot, unsigned ordinal) {
    slot = m.Function<std::remove_reference_t<decltype(slot)>>(ordinal);
    return slot != nullptr;
  };
  return get(c.create, 1000) && get(c.end_doc, 1001) && get(c.start_page, 1100) && get(c.end_page, 1101) &&
         get(c.abort_page, 1102) && get(c.next_band, 1103) && get(c.page_option, 1104) && get(c.discard, 1200) &&
         get(c.move_to, 1201) && get(c.move_to16, 1202) && get(c.line_to, 1203) && get(c.line_to16, 1204) &&
         get(c.bezier_to, 1207) && get(c.bezier_to16, 1208) && get(c.arc, 1209) && get(c.close, 1210) &&
         get(c.rectangle, 1211) && get(c.round_rect, 1212) && get(c.ellipse, 1213) && get(c.chord, 1214) &&
         get(c.pie, 1215) && get(c.poly_draw, 1216) && get(c.poly_draw16, 1217) && get(c.keep_path, 1218) &&
         get(c.pen_width, 1300) && get(c.dashes, 1301) && get(c.cap, 1302) && get(c.join, 1303) &&
         get(c.miter_limit, 1304) && get(c.color, 1305) && get(c.brush, 1306) && get(c.rop, 1308) &&
         get(c.transform, 1400) && get(c.move_origin, 1401) && get(c.scale, 1402) && get(c.clip_path, 1500) &&
         get(c.save, 1502) && get(c.restore, 1503) && get(c.stroke, 1600) && get(c.fill, 1601) &&
         get(c.plot, 1602) && get(c.image, 1700) && get(c.glyph, 1701) && get(c.palette, 1702);
}

Page::Page(const Calls& calls, int width, int height) : calls_(calls) {
  picture.Create(width, height);
  picture.Fill(ui::kWhitePixel);
  RasterCallbackBlock cb;
  std::memset(&cb, 0, sizeof cb);
  cb.callback = &Page::Callback;
  cb.context = this;
  cb.bytes_per_pixel = 4;
  cb.options = 0x203F | 0x40000;
  cb.x_resolution = 720;
  const RasterPageBlock block{width, height, 64};
  instance_ = calls_.create(&cb, &block);
}

Page::~Page() {
  if (instance_ != nullptr) calls_.end_doc(instance_);
}

int Page::Callback(std::uint16_t, std::uint16_t unit, std::uint8_t* pixels, std::uintptr_t, void* context,
                   const RasterArea* area) {
  auto* page = static_cast<Page*>(context);
  if (page->fail_callback) return 0;
  page->units.push_back({unit, *area});
  const int w = page->picture.width();
  const std::size_t stride = (static_cast<std::size_t>(w) * 4 + 7) / 8 * 8;
  if (page->units.size() == 1) page->first_unit_bytes.assign(pixels, pixels + stride * 64);
  page->last_unit_bytes.assign(pixels, pixels + stride * 64);
  for (int r = 0; r < 64; ++r) {
    const int y = unit * 64 + r;
    if (y >= page->picture.height()) break;
    const std::uint8_t* row = pixels + stride * r;
    for (int x = 0; x < w; ++x)
      page->picture.Set(x, y, (std::uint32_t(row[4 * x]) << 16) | (std::uint32_t(row[4 * x + 1]) << 8) | row[4 * x + 2]);
  }
  if (page->scrub_units) std::memset(pixels, 0, stride * 64);
  return 1;
}

RasterTransform Page::Direction(int direction, int w, int h) {
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  switch (direction) {
    case 2: return {-1, 0, 0, -1, W - 1, H - 1};
    case 3: return {0, 1, -1, 0, W - 1, 0};
    case 4: return {0, -1, 1, 0, 0, H - 1};
    default: return {1, 0, 0, 1, 0, 0};
  }
}

}  // namespace zel::raster::test
