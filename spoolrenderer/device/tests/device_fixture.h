/*
 * Lets a test describe a job, start a page on it, draw through the device's entries and read back
 * what the recording module logged. A JobShape becomes a job, the device is created on that job,
 * and Draw passes Rec buffers to the device's entry table. Recorder is the one shared view of the
 * module's log, while RecordedPage keeps the job together with its device. The device has to exist
 * before DrawOn is called.
 */
#pragma once
// Jobs, page records and pictures for the band device's tests, and the
// recording rasterising module's log.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "spoolrenderer/device/dspl_device.h"

namespace zel::dspl::test {

using Bytes = std::vector<std::uint8_t>;

// The defaults describe an unbanded job, so a test sets just the fields it is about.
struct JobShape {
  std::uint32_t width = 1000, height = 800;  // sheet, in pixels
  std::uint16_t x_res = 720, y_res = 720;
  std::int16_t orientation = 1;
  std::uint16_t rotation = 0;
  // The pixel test sets 0x10 here for the mirrored directions and rotation to 1 for the turned
  // sheet; direction 4 uses both.
  std::uint16_t layout_flags = 0;
  std::uint32_t feature_flags = 0;
  std::uint32_t job_switches = 0;
  std::uint32_t job_flags = 0;
  std::uint32_t job_options = 0;
  std::uint16_t output_options = 0x4000;
};
std::unique_ptr<jc::JobConContext> MakeJob(const JobShape& shape);

// The recording module, loaded once.
class Recorder {
 public:
  static Recorder& Get();
  bool Loaded() const { return module_.Loaded(); }
  // Returned by value, so a device can take over this handle while the recorder keeps its own.
  LoadedModule Load() const;  // another handle of the same module
  ModuleHandle Handle() const { return module_.Handle(); }
  void Clear() const { clear_(); }
  void FailAt(unsigned ordinal) const { fail_(ordinal); }
  std::vector<std::string> Lines() const;
  // Returns a copy, not a view into the module's memory.
  Bytes BytesOf(unsigned ordinal) const;
  int Deliver(std::uint16_t unit, std::uint8_t* pixels) const { return deliver_(unit, pixels); }

 private:
  Recorder();
  LoadedModule module_;
  // These pointers are filled in by the constructor when the module loads, and the methods above
  // call them without a null check.
  const char* (*log_)() = nullptr;
  void (*clear_)() = nullptr;
  void (*fail_)(unsigned) = nullptr;
  const std::uint8_t* (*bytes_)(unsigned, std::size_t*) = nullptr;
  int (*deliver_)(std::uint16_t, std::uint8_t*) = nullptr;
};

// A device over the recording module with a page started (log cleared
// after the start unless keep_start).
struct RecordedPage {
  std::unique_ptr<jc::JobConContext> job;
  // Not owned by this struct, and null when creation failed. The device is created on *job, so
  // keep job alive while using it.
  DsplDevice* device = nullptr;
  int bands = 0;
  std::uint32_t unit = 0, units = 0;
};
RecordedPage StartRecordedPage(const JobShape& shape, bool keep_start = false);
// A band callback that takes every unit.
int NoCallback(std::uint16_t, std::uint16_t, std::uint8_t*, std::uintptr_t, void*, const RasterArea*);

// Page records.
struct Rec {
  Bytes b;
  // The size has to be at least 2, since the kind and flags are written straight into the first
  // two bytes. The rest starts as zero, so fields a builder leaves out read as zero.
  Rec(std::uint8_t kind, std::uint8_t flags, std::size_t size) : b(size, 0) { b[0] = kind, b[1] = flags; }
  template <typename T>
  Rec& Put(std::size_t at, T v) {
    // The type of v decides how many bytes are written: an int16_t at 10 fills bytes 10 and 11,
    // while a plain int literal would write four. A field past the end grows the record, with any
    // gap zeroed. T has to be trivially copyable, as the value goes in by memcpy.
    if (b.size() < at + sizeof v) b.resize(at + sizeof v, 0);
    std::memcpy(b.data() + at, &v, sizeof v);
    return *this;
  }
  // Adds at the current end, so any Put that grows the record has to come first.
  Rec& Append(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  // The pointer is good until the next Put or Append that grows the record.
  const std::uint8_t* data() const { return b.data(); }
};
Rec PenRec(std::uint16_t style, std::uint16_t width, std::uint32_t color, std::vector<std::int32_t> dashes = {},
           std::uint16_t miter = 10, std::uint32_t background = 0xFFFFFF);
Rec BrushRec(std::uint8_t style, std::uint8_t hatch, std::uint32_t color, const Bytes& pattern = {},
             std::uint32_t background = 0xFFFFFF);
Rec FillRect16(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b, std::uint32_t color);
Rec RopRec(std::uint8_t fg, std::uint8_t bg);
Rec TextColorRec(std::uint32_t color);
Rec ClipRec16(bool set, std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b);
Rec PathRec(std::uint8_t kind, std::uint8_t flags);
// A graphic object with 16-bit (or 32-bit with flag 0x80) points.
Rec Shape(std::uint16_t kind, std::uint8_t flags, const std::vector<std::int32_t>& xy);
Rec ImageRec16(std::uint8_t rop, std::uint8_t second, std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b);
// A short-form glyph head and bits.
Bytes Glyph16(std::uint16_t object, std::uint16_t width, std::uint16_t height, const Bytes& bits);

// A picture: 28-byte header, palette, pixels.
Bytes Picture(std::uint16_t kind, std::uint16_t compression, std::int32_t width, std::int32_t height,
              std::uint32_t stride, const std::vector<std::uint32_t>& palette, const Bytes& pixels);

// Entry calls on the job's device.
struct Draw {
  // Draw owns neither the job nor the entries, so it must not outlive them.
  jc::JobConContext* job;
  DsplEntries& e;
  int Pen(const Rec& r) const { return e.set_pen(job, r.data(), nullptr); }
  int Brush(const Rec& r) const { return e.set_brush(job, r.data(), nullptr); }
  int Fill(const Rec& r) const { return e.fill_rect16(job, r.data(), nullptr, nullptr, nullptr, nullptr); }
  int Rop(const Rec& r) const { return e.set_raster_ops(job, r.data(), nullptr); }
  int Text(const Rec& r) const { return e.set_text_color(job, r.data(), nullptr); }
  int Clip(const Rec& r) const { return e.clip_rect(job, r.data(), nullptr); }
  // The temporary record lives until the whole call has returned, so its pointer is valid for the
  // length of the entry call.
  int Begin(std::uint8_t flags = 0) const { return e.begin_path(job, PathRec(49, flags).data(), nullptr); }
  int End(std::uint8_t flags) const { return e.end_path(job, PathRec(51, flags).data(), nullptr); }
  // The points are passed apart from the record and start at byte 8, where Shape puts them after
  // the kind and the count.
  int Object(const Rec& r) const { return e.graphic_object(job, r.data(), r.data() + 8, nullptr); }
  int Image(const Rec& r, const Bytes& picture, const void* source = nullptr) const {
    // An empty picture is passed as null, so a test can draw without one. The pixel test gives
    // source as four 16-bit values, {2, 2, 8, 8}, to draw a part of the picture.
    return e.image16(job, r.data(), picture.empty() ? nullptr : picture.data(), source, nullptr, nullptr);
  }
  int Glyph(std::int16_t x, std::int16_t y, const Bytes& glyph) const {
    // The record carries just the position, x at 4 and y at 6; the glyph's head and bits go in as
    // a separate buffer.
    Rec r(35, 0, 8);
    r.Put<std::int16_t>(4, x).Put<std::int16_t>(6, y);
    return e.glyph16(job, r.data(), glyph.data(), nullptr);
  }
  int Origin(std::int32_t x, std::int32_t y) const { return e.move_origin(job, x, y, nullptr); }
};
// DeviceOf is dereferenced at once, so the job must already have its device. The result refers to
// that device's own table, not to a copy.
inline Draw DrawOn(jc::JobConContext& job) { return Draw{&job, DeviceOf(&job)->entries}; }

}  // namespace zel::dspl::test
