/*
 * Builds print jobs, starts pages on a band device over a recording module, and lays out the
 * records and pictures that tests feed to that device. StartRecordedPage ties the parts together:
 * it resets the shared recorder, makes the job, creates the device with its own module handle and
 * starts the page. The record builders keep no state; they write fields at fixed offsets in the
 * host's byte order, and a record grows when a field lies past its end.
 */
#include "spoolrenderer/device/tests/device_fixture.h"

#include <sstream>

#include "testsupport/temp_root.h"

namespace zel::dspl::test {

using namespace jc::jr;

// The type argument of each Set matches the type of the JobShape field, so no value is narrowed on
// its way into the job.
std::unique_ptr<jc::JobConContext> MakeJob(const JobShape& s) {
  auto job = std::make_unique<jc::JobConContext>();
  job->Set<std::uint16_t>(kOutputOptions, s.output_options);
  job->Set<std::uint16_t>(kSheetRotation, s.rotation);
  job->Set<std::uint32_t>(kSheetWidth, s.width);
  job->Set<std::uint32_t>(kSheetHeight, s.height);
  job->Set<std::int16_t>(kOrientation, s.orientation);
  job->Set<std::uint16_t>(kResolutionX, s.x_res);
  job->Set<std::uint16_t>(kResolutionY, s.y_res);
  job->Set<std::uint16_t>(kLayoutFlags, s.layout_flags);
  job->Set<std::uint32_t>(kFeatureFlags, s.feature_flags);
  job->Set<std::uint32_t>(kJobSwitches, s.job_switches);
  job->job_flags = s.job_flags;
  job->job_options = s.job_options;
  return job;
}

Recorder& Recorder::Get() {
  // Built on the first call and kept until the program ends, so the module stays loaded from one
  // test to the next.
  static Recorder r;
  return r;
}

Recorder::Recorder() : module_(zel::test::LibDir() / "libQmRasterRecorder.so") {
  // Without the module the entry pointers stay null, so a caller has to check Loaded() before
  // using the log, clear, fail, bytes or deliver calls.
  if (!module_.Loaded()) return;
  log_ = module_.Function<const char* (*)()>("RecLog");
  clear_ = module_.Function<void (*)()>("RecClear");
  fail_ = module_.Function<void (*)(unsigned)>("RecFailAt");
  bytes_ = module_.Function<const std::uint8_t* (*)(unsigned, std::size_t*)>("RecBytes");
  deliver_ = module_.Function<int (*)(std::uint16_t, std::uint8_t*)>("RecDeliver");
}

LoadedModule Recorder::Load() const { return LoadedModule(zel::test::LibDir() / "libQmRasterRecorder.so"); }

std::vector<std::string> Recorder::Lines() const {
  std::vector<std::string> out;
  std::istringstream in(log_());
  // getline drops the newlines, and a newline at the very end of the log adds no empty last entry.
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

Bytes Recorder::BytesOf(unsigned ordinal) const {
  // The length starts at zero, so the result is empty unless the module sets one. The bytes are
  // copied out and stay valid whatever the module does with its own buffer later.
  std::size_t n = 0;
  const std::uint8_t* p = bytes_(ordinal, &n);
  return Bytes(p, p + n);
}

int NoCallback(std::uint16_t, std::uint16_t, std::uint8_t*, std::uintptr_t, void*, const RasterArea*) { return 1; }

RecordedPage StartRecordedPage(const JobShape& shape, bool keep_start) {
  RecordedPage p;
  Recorder& r = Recorder::Get();
  // The recorder is shared by the whole process, so both settings left by an earlier test are
  // reset before the device is created.
  r.FailAt(0);
  r.Clear();
  p.job = MakeJob(shape);
  p.device = CreateBandDevice(*p.job, r.Load(), &NoCallback);
  // The job is still handed back here, with device null and bands, unit and units at zero.
  if (p.device == nullptr) return p;
  p.bands = p.job->outputs[1]->StartPage(*p.job, &p.unit, &p.units);
  // Clearing at this point drops what creation and page start logged, so a test sees just the
  // calls its own drawing causes.
  if (!keep_start) r.Clear();
  return p;
}

Rec PenRec(std::uint16_t style, std::uint16_t width, std::uint32_t color, std::vector<std::int32_t> dashes,
           std::uint16_t miter, std::uint32_t background) {
  Rec r(97, 0, 16);
  r.Put(2, style).Put(4, miter).Put(6, width).Put(8, color).Put(12, background);
  // Only the low four bits are compared, so 7 | 0x0200 comes here too. The count goes at 16 and
  // the lengths from 20: dashes {1, 1} grow the record from 16 to 28 bytes. Other styles ignore
  // the dashes.
  if ((style & 15) == 7) {
    r.Put<std::uint32_t>(16, static_cast<std::uint32_t>(dashes.size()));
    for (std::size_t i = 0; i < dashes.size(); ++i) r.Put<std::int32_t>(20 + 4 * i, dashes[i]);
  }
  return r;
}

Rec BrushRec(std::uint8_t style, std::uint8_t hatch, std::uint32_t color, const Bytes& pattern,
             std::uint32_t background) {
  Rec r(98, 0, 12);
  r.b[2] = style, r.b[3] = hatch;
  r.Put(4, color).Put(8, background);
  if (style == 3) {
    // Put first grows the record from 12 to 16 bytes, so Append places the pattern right behind
    // its length. A 60-byte pattern makes a 76-byte record.
    r.Put<std::uint32_t>(12, static_cast<std::uint32_t>(pattern.size()));
    r.Append(pattern);
  }
  return r;
}

Rec FillRect16(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b, std::uint32_t color) {
  Rec rec(33, 0, 16);
  rec.Put(4, l).Put(6, t).Put(8, r).Put(10, b).Put(12, color);
  return rec;
}

Rec RopRec(std::uint8_t fg, std::uint8_t bg) {
  Rec r(100, 0, 4);
  // The foreground code takes the low byte: fg 0x0D and bg 0x07 give 0x070D.
  r.Put<std::uint16_t>(2, static_cast<std::uint16_t>(fg | (bg << 8)));
  return r;
}

Rec TextColorRec(std::uint32_t c) {
  Rec r(99, 0, 4);
  // The colour sits unaligned right after the kind, low byte first, and its top byte is dropped:
  // 0x0000FF becomes FF 00 00.
  r.b[1] = c & 0xFF, r.b[2] = (c >> 8) & 0xFF, r.b[3] = (c >> 16) & 0xFF;
  return r;
}

Rec ClipRec16(bool set, std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b) {
  Rec rec(81, set ? 1 : 0, 12);
  rec.Put(4, l).Put(6, t).Put(8, r).Put(10, b);
  return rec;
}

Rec PathRec(std::uint8_t kind, std::uint8_t flags) { return Rec(kind, flags, 4); }

Rec Shape(std::uint16_t kind, std::uint8_t flags, const std::vector<std::int32_t>& xy) {
  Rec r(50, flags, 8);
  // The count is in points, not coordinates: six values give 3, and with 16-bit points the record
  // is 8 + 12 = 20 bytes long.
  r.Put(2, kind).Put<std::uint32_t>(4, static_cast<std::uint32_t>(xy.size() / 2));
  for (std::size_t i = 0; i < xy.size(); ++i) {
    if (flags & 0x80) {
      r.Put<std::int32_t>(8 + 4 * i, xy[i]);
    } else {
      r.Put<std::int16_t>(8 + 2 * i, static_cast<std::int16_t>(xy[i]));
    }
  }
  return r;
}

Rec ImageRec16(std::uint8_t rop, std::uint8_t second, std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b) {
  Rec rec(65, 0, 12);
  rec.b[2] = rop, rec.b[3] = second;
  rec.Put(4, l).Put(6, t).Put(8, r).Put(10, b);
  return rec;
}

Bytes Glyph16(std::uint16_t object, std::uint16_t width, std::uint16_t height, const Bytes& bits) {
  Bytes g(8, 0);
  // The second field is the length of the bits in bytes, held in 16 bits. A 12 by 4 glyph has two
  // bytes a row, so it stores 8 and the whole glyph is 16 bytes.
  const std::uint16_t f[4] = {object, static_cast<std::uint16_t>(bits.size()), width, height};
  std::memcpy(g.data(), f, 8);
  g.insert(g.end(), bits.begin(), bits.end());
  return g;
}

Bytes Picture(std::uint16_t kind, std::uint16_t compression, std::int32_t width, std::int32_t height,
              std::uint32_t stride, const std::vector<std::uint32_t>& palette, const Bytes& pixels) {
  Bytes p(28, 0);
  // Both sizes are in bytes: four palette entries give 16. With 16 pixel bytes the picture is 28 +
  // 16 + 16 = 60 bytes long, and header bytes 24 to 27 stay zero.
  const std::uint32_t palette_bytes = static_cast<std::uint32_t>(palette.size() * 4);
  const std::uint32_t pixel_bytes = static_cast<std::uint32_t>(pixels.size());
  std::memcpy(p.data(), &kind, 2);
  std::memcpy(p.data() + 2, &compression, 2);
  std::memcpy(p.data() + 4, &width, 4);
  std::memcpy(p.data() + 8, &height, 4);
  std::memcpy(p.data() + 12, &stride, 4);
  std::memcpy(p.data() + 16, &palette_bytes, 4);
  std::memcpy(p.data() + 20, &pixel_bytes, 4);
  for (std::uint32_t e : palette) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(&e);
    p.insert(p.end(), b, b + 4);
  }
  p.insert(p.end(), pixels.begin(), pixels.end());
  return p;
}

}  // namespace zel::dspl::test
