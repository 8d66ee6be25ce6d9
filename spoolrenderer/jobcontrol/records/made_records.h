#pragma once
// Records made in memory (decorations, watermark) in the page's own record
// format, played through the page's record objects like spooled records.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "spoolrenderer/jobcontrol/job_context.h"

namespace zel::jc {

struct RecordObject;

struct MadePoint {
  std::int64_t x, y;
};

class MadeRecords {
 public:
  MadeRecords& Mix();                                      // kind 100, mix 13 / 13
  MadeRecords& WhiteBrush();                               // kind 98, solid white
  MadeRecords& Pen(std::uint16_t style, std::uint16_t width, std::uint32_t colour, std::uint32_t second,
                   std::uint32_t dash = 0, std::uint32_t gap = 0);  // kind 97; styles 7/135 carry dash and gap
  MadeRecords& Begin();                                    // kind 49
  // Kind 50: flag bit 7 selects int32 points, else int16.
  MadeRecords& Shape(std::uint8_t flags, std::uint16_t sub_kind, std::initializer_list<MadePoint> points);
  MadeRecords& End(std::uint8_t flags);                    // kind 51
  // Kind 81 with a rectangle; unbanded: played without the band test and
  // without narrowing to the page clip.
  MadeRecords& Clip(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, bool unbanded = false);
  MadeRecords& Raw(const std::uint8_t* bytes, std::size_t length);
  // A closed white polyline area (mix, brush, begin, points, end).
  MadeRecords& WhiteArea(std::initializer_list<MadePoint> points);

  bool failed = false;  // no memory while building
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> unbanded;  // offsets of clips played without the band test

 private:
  void Put(const void* p, std::size_t n);
};

// Plays the records into the job's current output with the page's origin,
// clip and tile; 1, or 0 (error bit 0 when out of memory, error bit 2 when a
// play failed, error bit 3 for a record that does not parse).
// made: called with each record object after it is made, before it is
// prepared.
int PlayMadeRecords(JobConContext& job, SpoolPage& page, const MadeRecords& records,
                    const std::function<void(RecordObject&)>& made = {});

}  // namespace zel::jc
