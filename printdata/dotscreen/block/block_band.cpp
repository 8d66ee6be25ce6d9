// The block engine's band: separation of the row pair into the ink-plane
// buffer, screening into the output rows, and the detail stage that puts
// back single black-and-white contrasts that halving would lose.
#include "printdata/dotscreen/block/block_stages.h"
#include "printdata/dotscreen/screening/screen_stage.h"
#include "printdata/dotscreen/separation/separation_stage.h"

namespace zel::dotscreen {

// Made for every engine, even when the stage does nothing, because RunBlockBand treats a null
// record as a missing part.
struct PostPass {
  std::int32_t output_planes;  // planes, plus the two extra planes of kinds 34 and 66
  std::int32_t black_plane;    // -1 when none
  std::int32_t active;
};

namespace {

// Replaces one 2-bit pixel, leftmost pixel in the top bits: x = 5 gives byte 1 and shift 4. The
// value must be 0 to 3, or it would spill into the neighbouring pixels.
void SetPixel(std::uint8_t* row, std::int32_t x, std::uint32_t value) {
  const int shift = 6 - 2 * (x % 4);
  row[x / 4] = static_cast<std::uint8_t>((row[x / 4] & ~(3u << shift)) | (value << shift));
}

// Each output pixel stands for two neighbouring source pixels. Where one is pure black (0) and the
// other pure white (255), the screened result is overwritten with value 2 in the black plane and 0
// in the others. A pair such as 1 and 255 does not count and keeps its screened dots.
void RunPostPass(const PostPass& post, std::int32_t plane_count, const HalftoneBand& band) {
  if (!post.active || post.black_plane < 0) return;
  const bool one_row = band.row_count == 1;
  // With a single row both entries name row 0; the second pass then repeats the same writes and
  // changes nothing.
  const std::uint8_t* in[2] = {band.rows_in->source[0], one_row ? band.rows_in->source[0] : band.rows_in->source[1]};
  std::uint8_t* out[2] = {band.rows_out->rows[0], one_row ? band.rows_out->rows[0] : band.rows_out->rows[1]};
  const std::int32_t bpp = plane_count >= 3 ? 3 : 1;
  for (std::int32_t r = 0; r < 2; ++r) {
    const std::uint8_t* pixel = in[r];
    // x counts output pixels from the phase, while the source pointer starts at the row's first
    // pixel, so the phase shifts only the output.
    for (std::int32_t x = band.phase; x < band.phase + band.width; ++x, pixel += 2 * bpp) {
      const std::uint8_t* a = pixel;
      const std::uint8_t* b = pixel + bpp;
      bool contrast;
      if (bpp == 1) {
        contrast = (a[0] == 0 && b[0] == 255) || (a[0] == 255 && b[0] == 0);
      } else {
        auto all = [](const std::uint8_t* p, std::uint8_t v) { return p[0] == v && p[1] == v && p[2] == v; };
        contrast = (all(a, 0) && all(b, 255)) || (all(a, 255) && all(b, 0));
      }
      if (!contrast) continue;
      for (std::int32_t j = 0; j < post.output_planes; ++j) {
        SetPixel(out[r] + static_cast<std::ptrdiff_t>(j) * band.plane_stride, x, j == post.black_plane ? 2 : 0);
      }
    }
  }
}

}  // namespace

PostPass* CreatePostPass(const OutputDescription& output, std::int32_t plane_count, std::int32_t black_index,
                         WorkMemory* memory, int* status) {
  if (!status) return nullptr;
  auto* post = WorkNew<PostPass>(memory, status);
  if (!post) return nullptr;
  const std::int32_t kind = output.outputBits;
  const bool split = kind == 34 || kind == 66;
  // The extra planes are counted so that a contrast pixel is cleared there too: 4 planes of kind
  // 34 give 6.
  post->output_planes = plane_count + (split ? 2 : 0);
  post->black_plane = black_index;
  post->active = output.detail == 3 && output.horizontalScale == -1 && (kind == 2 || split) &&
                 (plane_count == 1 || plane_count == 4 || plane_count == 5);
  *status = 0;
  return post;
}

// Checks everything before the first write, then runs the stages in a fixed order: separation
// fills the ink-plane buffer, screening reads it into the output rows, and the post-pass corrects
// those rows. A failing stage ends the call, so the later ones never see its partial result.
int RunBlockBand(BlockEngine* engine, const HalftoneBand& band) {
  if (!engine) return kNvhtNoEngine;
  if (!band.rows_in || !band.rows_out || (band.row_count != 1 && band.row_count != 2)) return kNvhtBadRows;
  const bool two = band.row_count == 2;
  if (!band.rows_in->source[0] || !band.rows_out->rows[0] || (two && (!band.rows_in->source[1] || !band.rows_out->rows[1])))
    return kNvhtBadRows;
  if (!engine->ink_plane_buffer || !engine->separation_stage || !engine->screen_stage || !engine->post_pass ||
      !engine->dither_generator || IsIncomplete(engine->ink_plane_buffer)) {
    return kNvhtMissing;
  }
  // The sum is taken in 64 bits, since x + width could overflow 32 bits and slip under the page
  // width.
  if (band.x < 0 || band.width < 0 || static_cast<std::int64_t>(band.x) + band.width > engine->page_width) {
    return kNvhtMissing;
  }
  // The phase bounds the buffer columns the band touches: check it before
  // the separation writes any.
  const std::int32_t per_byte = engine->screen_stage->output_kind == 1 ? 8 : 4;
  if (band.phase < 0 || band.phase >= per_byte) return kNvhtBadRows;
  if (int rc = SeparateRowPair(engine->separation_stage, engine->ink_plane_buffer, engine->dither_generator, band))
    return rc;
  // The curves are brought to this band's y before the screening that uses them.
  if (UpdateCurves(&engine->screen_stage->curves, band.y) != 0) return kNvhtMissing;
  if (int rc = ScreenRowPair(engine->screen_stage, engine->dither_generator, engine->ink_plane_buffer, band))
    return rc;
  RunPostPass(*engine->post_pass, engine->ink_plane_buffer->plane_count, band);
  return 0;
}

}  // namespace zel::dotscreen
