/*
 * Builds records as raw bytes and plays them through the page's own record objects. The chained
 * methods append to one buffer, and a failed allocation sets a lasting flag that makes
 * PlayMadeRecords refuse the whole set. Playing wraps the buffer as a memory page, swaps it into
 * the page, walks it record by record and then puts the page's data, stream length and dash
 * setting back.
 */
#include "spoolrenderer/jobcontrol/records/made_records.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/records/record_object.h"

namespace zel::jc {
namespace {

// The type of v sets the field's width, and the copy works at any alignment.
template <typename T>
void PutAt(std::uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Values out of range stop at the limit instead of wrapping; in the 16-bit form 40000 becomes
// 32767.
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}
std::int16_t Clamp16(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
}

}  // namespace

void MadeRecords::Put(const void* p, std::size_t n) {
  // After one failure nothing more is added, so no record follows a gap.
  if (failed) return;
  try {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  } catch (const std::bad_alloc&) {
    failed = true;
  }
}

MadeRecords& MadeRecords::Mix() {
  const std::uint8_t r[4] = {100, 0, 0x0D, 0x0D};
  Put(r, sizeof r);
  return *this;
}

MadeRecords& MadeRecords::WhiteBrush() {
  std::uint8_t r[12] = {98, 0, 0, 0};
  // The colour takes bytes 4 to 7; the last four bytes stay zero.
  PutAt<std::uint32_t>(r + 4, 0x00FFFFFF);
  Put(r, sizeof r);
  return *this;
}

MadeRecords& MadeRecords::Pen(std::uint16_t style, std::uint16_t width, std::uint32_t colour, std::uint32_t second,
                              std::uint32_t dash, std::uint32_t gap) {
  std::uint8_t r[28] = {97, 0};
  PutAt(r + 2, style);
  PutAt(r + 6, width);
  PutAt(r + 8, colour);
  PutAt(r + 12, second);
  std::size_t n = 16;
  // Only the low four bits count, so 7 and 135 (0x87) both match. The record then grows from 16 to
  // 28 bytes: a count of 2, the dash and the gap.
  if ((style & 0xF) == 7) {
    PutAt<std::uint32_t>(r + 16, 2);
    PutAt(r + 20, dash);
    PutAt(r + 24, gap);
    n = 28;
  }
  Put(r, n);
  return *this;
}

MadeRecords& MadeRecords::Begin() {
  const std::uint8_t r[4] = {49, 0x80, 0, 0};
  Put(r, sizeof r);
  return *this;
}

// The flags go into the record as well, so its bit 7 agrees with the point size written. Four
// points with 0x80 take 8 + 4 * 8 = 40 bytes, without it 24.
MadeRecords& MadeRecords::Shape(std::uint8_t flags, std::uint16_t sub_kind, std::initializer_list<MadePoint> points) {
  std::uint8_t head[8] = {50, flags};
  PutAt(head + 2, sub_kind);
  PutAt(head + 4, static_cast<std::uint32_t>(points.size()));
  Put(head, sizeof head);
  for (const MadePoint& p : points) {
    if (flags & 0x80) {
      const std::int32_t v[2] = {Clamp32(p.x), Clamp32(p.y)};
      Put(v, sizeof v);
    } else {
      const std::int16_t v[2] = {Clamp16(p.x), Clamp16(p.y)};
      Put(v, sizeof v);
    }
  }
  return *this;
}

MadeRecords& MadeRecords::End(std::uint8_t flags) {
  const std::uint8_t r[4] = {51, flags, 0, 0};
  Put(r, sizeof r);
  return *this;
}

MadeRecords& MadeRecords::Clip(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, bool without_band) {
  std::uint8_t rec[20] = {81, 0x81, 0, 0};
  const std::int32_t v[4] = {Clamp32(l), Clamp32(t), Clamp32(r), Clamp32(b)};
  std::memcpy(rec + 4, v, sizeof v);
  if (without_band && !failed) {
    try {
      // Noted before the record is added, so it is the offset at which the record starts;
      // PlayMadeRecords looks for exactly that value.
      unbanded.push_back(bytes.size());
    } catch (const std::bad_alloc&) {
      failed = true;
    }
  }
  Put(rec, sizeof rec);
  return *this;
}

// The bytes must be whole records, because playing steps from one record's length to the next.
MadeRecords& MadeRecords::Raw(const std::uint8_t* b, std::size_t length) {
  Put(b, length);
  return *this;
}

MadeRecords& MadeRecords::WhiteArea(std::initializer_list<MadePoint> points) {
  // The points are always written as int32 here, since the flags are fixed at 0x80.
  return Mix().WhiteBrush().Begin().Shape(0x80, 18, points).End(8);
}

int PlayMadeRecords(JobConContext& job, SpoolPage& page, const MadeRecords& records,
                    const std::function<void(RecordObject&)>& on_made) {
  if (records.failed) {
    job.error_bits |= 0x1;
    return 0;
  }
  // Only outputs 0 to 3 exist; without a device the call returns 0 and sets no error bit.
  OutputDevice* device = job.active_output >= 0 && job.active_output <= 3
                             ? job.outputs[static_cast<std::size_t>(job.active_output)].get()
                             : nullptr;
  if (!device) return 0;
  // A memory page of a blank head, the records and an empty summary.
  std::vector<std::uint8_t> block;
  try {
    block.assign(kPageHeadSize, 0);
    block.insert(block.end(), records.bytes.begin(), records.bytes.end());
    const std::uint8_t summary[4] = {20, 0, 0, 0};
    block.insert(block.end(), summary, summary + 4);
  } catch (const std::bad_alloc&) {
    job.error_bits |= 0x1;
    return 0;
  }
  std::unique_ptr<PageData> made = PageData::FromMemory(job, block.data(), static_cast<std::uint32_t>(block.size()));
  if (!made) return 0;
  // The end leaves out the summary, so its four bytes are not played as a record.
  const std::uint64_t end = records.bytes.size();
  // From here made holds the page's real data until the second swap.
  std::swap(page.page_data, made);
  const bool saved_units = job.device_pixel_dashes;
  job.device_pixel_dashes = true;
  const std::uint64_t saved_length = page.stream_length;
  // The length must match the swapped data while the records are made and played.
  page.stream_length = page.page_data->StreamLength();
  int result = 1;
  for (std::uint64_t offset = 0; offset < end;) {
    RecordObject* o = MakeRecordObject(job, page, offset);
    if (!o) {
      // Failures leave the loop by break, not return, so the page's state below is still restored.
      job.error_bits |= kErrRecord;
      result = 0;
      break;
    }
    if (on_made) on_made(*o);
    const bool unbanded = std::find(records.unbanded.begin(), records.unbanded.end(), offset) != records.unbanded.end();
    const std::uint32_t saved_flags = job.job_flags;
    // The band flag is off for this one record only.
    if (unbanded) job.job_flags &= ~kJfBanded;
    // A clip without the band test is not narrowed to the page's clip either.
    const bool ok = unbanded ? PlayClipBytes(job, page, *device, o->Bytes(), o->length, false) != 0
                             : o->ops->prepare(*o, page) && o->ops->play(*o, page, *device);
    // Puts back the band bit alone, so other flags changed during play are kept.
    if (unbanded) job.job_flags = (job.job_flags & ~kJfBanded) | (saved_flags & kJfBanded);
    // The length is read before the object is destroyed.
    offset += o->length;
    DestroyRecordObject(o);
    if (!ok) {
      job.error_bits |= kErrPlayFailed;
      result = 0;
      break;
    }
  }
  std::swap(page.page_data, made);
  page.stream_length = saved_length;
  job.device_pixel_dashes = saved_units;
  return result;
}

}  // namespace zel::jc
