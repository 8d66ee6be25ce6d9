/*
 * Stands in for a real printer in the tests: each drawing call is turned into one line of text and
 * appended to a log that the tests compare. The small readers at the top pull numbers out of raw
 * record bytes and format them, and the device's overrides build their lines from those. TestJob
 * ties it together by placing the device in a job's active output, wrapping built bytes in a page
 * and setting the band to play. A test normally makes the TestJob, calls Page, optionally Band,
 * then plays records and reads the log. The log keeps growing until a test clears it.
 */
#pragma once
// An output device that logs each drawing entry call with its arguments,
// and a job context with that device selected.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "spoolrenderer/jobcontrol/job_context.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/records/compose.h"
#include "spoolrenderer/jobcontrol/records/page_builder.h"
#include "spoolrenderer/jobcontrol/records/record_object.h"

namespace zel::jc::test {

// Copies the bytes out instead of casting the pointer, because record fields need not be aligned
// for T. Bytes are taken in the machine's own order, and the caller must have sizeof(T) bytes at
// p.
template <typename T>
T Rd(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Reads 8 bytes, four signed 16-bit values in the order left, top, right, bottom.
inline std::string Rect16(const std::uint8_t* p) {
  return "[" + std::to_string(Rd<std::int16_t>(p)) + "," + std::to_string(Rd<std::int16_t>(p + 2)) + "," +
         std::to_string(Rd<std::int16_t>(p + 4)) + "," + std::to_string(Rd<std::int16_t>(p + 6)) + "]";
}
// The wide form takes 16 bytes, so the fields that follow it in a record sit 8 bytes later than
// after Rect16.
inline std::string Rect32s(const std::uint8_t* p) {
  return "[" + std::to_string(Rd<std::int32_t>(p)) + "," + std::to_string(Rd<std::int32_t>(p + 4)) + "," +
         std::to_string(Rd<std::int32_t>(p + 8)) + "," + std::to_string(Rd<std::int32_t>(p + 12)) + "]";
}
// Pads to at least six digits, so 1 becomes 000001. Larger values are not cut: up to eight digits
// appear, which fit the buffer.
inline std::string Hex(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%06X", v);
  return b;
}

// Bytes acts as a pointer in these overrides: it is offset and tested for null, unlike the byte
// containers of the same name that the tests build.
class RecordingDevice : public OutputDevice {
 public:
  std::vector<std::string> log;
  // The result of every call that goes through Log. The page and document calls return fixed
  // values and ignore it.
  int answer = 1;
  // Limits reported to the object cache. They are plain fields so a test can lower them; with 500
  // entries the 501st cached glyph forces a release.
  std::uint32_t cache_entries = 500, cache_bytes = 0x500000;

  int StartPage(JobConContext&, std::uint32_t* unit, std::uint32_t* per) override {
    *unit = 1;
    *per = 600;
    log.push_back("StartPage");
    return 8;
  }
  // Returns a fixed result and logs nothing, so band changes do not show up in compared logs.
  int NextBand(JobConContext&, std::int32_t[4], std::uint32_t) override { return 2; }
  int MoveOrigin(JobConContext&, std::int32_t x, std::int32_t y) override {
    log.push_back("MoveOrigin " + std::to_string(x) + "," + std::to_string(y));
    return 1;
  }
  int EndPage(JobConContext&, bool) override {
    log.push_back("EndPage");
    return 1;
  }
  int EndDoc(JobConContext&) override { return 1; }
  int AbortDoc(JobConContext&) override { return 1; }

  int BeginPath(JobConContext&, Bytes r) override { return Log("BeginPath f=" + std::to_string(r[1])); }
  int EndPath(JobConContext&, Bytes r) override { return Log("EndPath f=" + std::to_string(r[1])); }
  // The 16-bit rectangle fills bytes 4 to 11, so the colour is at 12; the 32-bit form below has it
  // at 20. The colour is not masked, so a set top byte would show as extra digits.
  int FillRect16(JobConContext&, Bytes r, Bytes b1, Bytes b2, Bytes b3) override {
    return Log("FillRect16 " + Rect16(r + 4) + " c=" + Hex(Rd<std::uint32_t>(r + 12)) + Blocks(b1, b2, b3));
  }
  int FillRect32(JobConContext&, Bytes r, Bytes b1, Bytes b2, Bytes b3) override {
    return Log("FillRect32 " + Rect32s(r + 4) + " c=" + Hex(Rd<std::uint32_t>(r + 20)) + Blocks(b1, b2, b3));
  }
  // The first word of the glyph is logged because it carries the cache number: 0001 on first
  // sending, 8001 when the device already holds it.
  int Glyph16(JobConContext&, Bytes r, Bytes g) override {
    return Log("Glyph16 " + std::to_string(Rd<std::int16_t>(r + 4)) + "," + std::to_string(Rd<std::int16_t>(r + 6)) +
               " word=" + Hex(Rd<std::uint16_t>(g)));
  }
  // The position starts at byte 8 here, not at 4 as in the 16-bit record.
  int Glyph32(JobConContext&, Bytes r, Bytes g) override {
    return Log("Glyph32 " + std::to_string(Rd<std::int32_t>(r + 8)) + "," + std::to_string(Rd<std::int32_t>(r + 12)) +
               " word=" + Hex(Rd<std::uint16_t>(g)));
  }
  int ReleaseObject(JobConContext&, std::uint32_t n) override { return Log("Release " + std::to_string(n)); }
  int Graphic(JobConContext&, Bytes r, Bytes p) override {
    std::string s = "Graphic code=" + std::to_string(Rd<std::uint16_t>(r + 2)) + " n=" + std::to_string(Rd<std::uint32_t>(r + 4));
    // The first point is printed only when it can be read as two 16-bit values: there must be data
    // and a nonzero count, bit 7 must be clear, and code 5 is left out because its data is made of
    // scans, not points.
    if (p && !(r[1] & 0x80) && Rd<std::uint32_t>(r + 4) > 0 && Rd<std::uint16_t>(r + 2) != 5)
      s += " p0=" + std::to_string(Rd<std::int16_t>(p)) + "," + std::to_string(Rd<std::int16_t>(p + 2));
    return Log(s);
  }
  int Image16(JobConContext&, Bytes r, const Image& i) override { return Log("Image16 " + Rect16(r + 4) + Pic(i)); }
  int Image32(JobConContext&, Bytes r, const Image& i) override { return Log("Image32 " + Rect32s(r + 4) + Pic(i)); }
  // Bit 0 says whether a rectangle follows; without it no rectangle bytes are read. Bit 7 then
  // chooses between 32-bit and 16-bit coordinates.
  int Clip(JobConContext&, Bytes r) override {
    if (!(r[1] & 0x1)) return Log("Clip none f=" + std::to_string(r[1]));
    return Log("Clip " + ((r[1] & 0x80) ? Rect32s(r + 4) : Rect16(r + 4)));
  }
  // The top byte of each colour is masked off, so the line shows just the three colour bytes.
  int Pen(JobConContext&, Bytes r) override {
    return Log("Pen w=" + std::to_string(Rd<std::uint16_t>(r + 6)) + " c=" + Hex(Rd<std::uint32_t>(r + 8) & 0xFFFFFF) +
               " bg=" + Hex(Rd<std::uint32_t>(r + 12) & 0xFFFFFF));
  }
  int Brush(JobConContext&, Bytes r) override {
    std::string s = "Brush style=" + std::to_string(r[2]) + " c=" + Hex(Rd<std::uint32_t>(r + 4) & 0xFFFFFF);
    // Only style 3 carries a picture, which starts at byte 16 of the record; its width and height
    // are at 4 and 8 within it.
    if (r[2] == 3) s += " pattern=" + std::to_string(Rd<std::int32_t>(r + 16 + 4)) + "x" + std::to_string(Rd<std::int32_t>(r + 16 + 8));
    return Log(s);
  }
  int TextColour(JobConContext&, Bytes r) override {
    // The lowest colour byte comes first in the record, so 0x99AABB is stored as BB, AA, 99 and
    // printed as 99AABB.
    return Log("TextColour " + Hex(r[1] | r[2] << 8 | r[3] << 16));
  }
  int RasterOps(JobConContext&, Bytes r) override { return Log("RasterOps " + Hex(Rd<std::uint16_t>(r + 2))); }
  int PageArea(JobConContext&, std::int32_t, std::int32_t, int phase) override {
    return Log("PageArea " + std::to_string(phase));
  }
  std::uint32_t CacheEntries() const override { return cache_entries; }
  std::uint32_t CacheBytes() const override { return cache_bytes; }

  // The entries logged that match a prefix.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> out;
    // The search is pinned to position 0, so text later in a line does not match. Log order is
    // kept.
    for (const auto& l : log)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

 private:
  int Log(std::string s) {
    log.push_back(std::move(s));
    return answer;
  }
  // Shows which optional blocks arrived, not what they contain.
  static std::string Blocks(Bytes b1, Bytes b2, Bytes b3) {
    return std::string(b1 ? " b1" : "") + (b2 ? " b2" : "") + (b3 ? " b3" : "");
  }
  static std::string Pic(const Image& i) {
    // A null picture is a valid call and gets its own text, since reading its head would not be
    // possible.
    if (!i.picture) return " nopic";
    return " pic=" + std::to_string(Rd<std::uint16_t>(i.picture)) + ":" + std::to_string(Rd<std::int32_t>(i.picture + 4)) +
           "x" + std::to_string(Rd<std::int32_t>(i.picture + 8)) + (i.mask ? " mask" : "");
  }
};

// A job context with the recording device in output slot 1, a sheet and a
// page of the given sizes at 360 dpi.
struct TestJob {
  JobConContext job;
  // Not owned: the job's output slot holds the device, so this pointer is good only while that
  // slot is unchanged.
  RecordingDevice* device = nullptr;
  // The page starts as large as the sheet. A test that needs another page size must set it before
  // calling Page, which reads it for the clip.
  explicit TestJob(std::uint32_t sheet_w = 3000, std::uint32_t sheet_h = 4800) {
    job.Set<std::uint32_t>(jr::kSheetWidth, sheet_w);
    job.Set<std::uint32_t>(jr::kSheetHeight, sheet_h);
    job.Set<std::uint32_t>(jr::kPageWidth, sheet_w);
    job.Set<std::uint32_t>(jr::kPageHeight, sheet_h);
    job.Set<std::uint16_t>(jr::kResolutionX, 360);
    job.Set<std::uint16_t>(jr::kResolutionY, 360);
    job.Set<std::int16_t>(jr::kOrientation, 1);
    // Larger than the device's 500 entries, so tests can fill the device cache while glyph ids
    // still fit the table.
    job.Set<std::uint32_t>(jr::kObjectCacheSize, 1000);
    auto d = std::make_unique<RecordingDevice>();
    // Taken before the move below, which leaves d empty.
    device = d.get();
    job.outputs[1] = std::move(d);
    job.active_output = 1;
  }
  // A page in cell 0 from the builder, placed over the whole page.
  SpoolPage& Page(const PageBuilder& b) {
    auto page = std::make_unique<SpoolPage>();
    page->data = b.Page();
    const std::int32_t w = static_cast<std::int32_t>(job.Get<std::uint32_t>(jr::kPageWidth));
    const std::int32_t h = static_cast<std::int32_t>(job.Get<std::uint32_t>(jr::kPageHeight));
    // The clip and the page rectangle start equal; tests narrow the clip afterwards.
    const std::int32_t r[4] = {0, 0, w, h};
    std::copy(r, r + 4, page->clip);
    std::copy(r, r + 4, page->page_rect);
    // Replaces the page from an earlier call, so references to that page and to its objects must
    // no longer be used.
    job.pages[0] = std::move(page);
    PrepareOutput(job, *device);
    return *job.pages[0];
  }
  // The band spans the full sheet width. Each call sets or clears the last-pass flag, so a call
  // without the final argument undoes an earlier last pass.
  void Band(SpoolPage& page, std::int32_t top, std::int32_t bottom, bool last = false) {
    job.job_flags |= kJfBanded;
    const std::int32_t b[4] = {0, top, static_cast<std::int32_t>(job.Get<std::uint32_t>(jr::kSheetWidth)), bottom};
    std::copy(b, b + 4, page.band);
    if (last) job.job_flags |= kJfLastBandPass;
    else job.job_flags &= ~kJfLastBandPass;
  }
};

}  // namespace zel::jc::test
