#include "spoolrenderer/jobcontrol/records/compose.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/records/page_work_steps.h"
#include "spoolrenderer/jobcontrol/records/record_object.h"

namespace zel::jc {
namespace {

using I = std::int64_t;

OutputDevice* ActiveDevice(JobConContext& job) {
  if (job.active_output < 0 || job.active_output > 3) return nullptr;
  return job.outputs[static_cast<std::size_t>(job.active_output)].get();
}

bool HasRecordData(const SpoolPage& page) { return !page.data.empty() || !page.path.empty() || page.page_data; }

// Under poster printing the origin applies only at the poster's outer edges.
void FirstRowAndColumn(const JobConContext& job, const SpoolPage& page, I* ox, I* oy) {
  if (!(job.job_flags & kJfPoster)) return;
  const unsigned T = job.poster_tiles, i = page.tile;
  if (T == 2) {
    if (i & 1) *ox = 0;
    if (i > 1) *oy = 0;
  } else if (T == 4 || T == 9 || T == 16) {
    const unsigned m = static_cast<unsigned>(std::lround(std::sqrt(static_cast<double>(T))));
    if (i % m) *ox = 0;
    if (i / m) *oy = 0;
  }
}

void PutRect32(std::uint8_t* rec, I l, I t, I r, I b) {
  const std::int32_t v[4] = {static_cast<std::int32_t>(l), static_cast<std::int32_t>(t), static_cast<std::int32_t>(r),
                             static_cast<std::int32_t>(b)};
  std::memcpy(rec + 4, v, sizeof v);
}

int PlayClipRect(JobConContext& job, SpoolPage& page, I l, I t, I r, I b) {
  OutputDevice* d = ActiveDevice(job);
  if (!d) return 0;
  std::uint8_t rec[20] = {81, 0x81, 0, 0};
  PutRect32(rec, l, t, r, b);
  return PlayClipBytes(job, page, *d, rec, sizeof rec, true);
}

void SetClip(SpoolPage& page, I l, I t, I r, I b) {
  page.clip[0] = static_cast<std::int32_t>(l), page.clip[1] = static_cast<std::int32_t>(t);
  page.clip[2] = static_cast<std::int32_t>(r), page.clip[3] = static_cast<std::int32_t>(b);
}

std::uint32_t BlockSize(const JobConContext& job) {
  switch (job.image_class & 0x3) {
    case 0x3: return 0x20000;
    case 0x2: return 0x8000;
    case 0x1: return 0x4000;
    default: return 4096;
  }
}

bool ManagesColour(JobConContext& job) {
  for (int c = 0; c < 3; ++c)
    if (JobTranslator(job, static_cast<TransformClass>(c))) return true;
  return false;
}

const std::uint8_t* SummaryOf(JobConContext& job, SpoolPage& page) {
  if (!HasRecordData(page) || !OpenPageData(job, page) || page.stream_length <= 4) return nullptr;
  const std::uint8_t* s = page.page_data->Summary();
  return s && s[0] == 20 ? s : nullptr;
}

struct BandFilter {
  bool run = true, in_group = false, outside = false;
};

bool Filter(JobConContext& job, SpoolPage& page, RecordObject& o, BandFilter& f) {
  const std::uint32_t fl = o.flags;
  if (fl & kOfNeverPlay) return false;
  if (fl & kOfOpensRun) f.run = true;
  if (fl & kOfEveryBand) return true;
  if (f.in_group) {
    if (fl & kOfClosesPath) {
      f.in_group = false;
      const bool outside = f.outside;
      f.outside = false;
      return !outside;
    }
    if (!(fl & kOfPathGroup)) {
      f.in_group = false;
      return false;
    }
    return !f.outside;
  }
  if (fl & kOfPathGroup) {
    f.in_group = true;
    f.outside = false;
    bool accepted = true;
    if (o.ops->has_bounds(o)) {
      Draw(job).state_bits &= ~0x1u;
      accepted = RecordInBand(job, page, page.band, o.bounds);  // skips this group only
    }
    if (!f.run || !accepted) {
      f.outside = true;
      return false;
    }
    return true;
  }
  if (f.run && RecordInBand(job, page, page.band, o.bounds)) return true;
  return (fl & kOfLastPassOutside) && (job.job_flags & kJfLastBandPass);
}

// Plays one object; false (error bit 2) when the play failed.
bool Play(JobConContext& job, SpoolPage& page, OutputDevice& d, RecordObject& o) {
  if (o.ops->play(o, page, d)) return true;
  job.error_bits |= kErrPlayFailed;
  return false;
}

}  // namespace

void PrepareOutput(JobConContext& job, OutputDevice& device) {
  Draw(job);
  if (!device.object_cache)
    device.object_cache = std::make_shared<OutputObjectCache>(device.CacheEntries(), device.CacheBytes());
  job.max_object[0] = device.MaxObjectWidth();
  job.max_object[1] = device.MaxObjectHeight();
}

bool RecordInBand(const JobConContext& job, const SpoolPage& page, const std::int32_t band[4],
                  const std::int32_t record[4]) {
  const I ox = page.origin[0], oy = page.origin[1];
  const I r[4] = {record[0] + ox, record[1] + oy, record[2] + ox, record[3] + oy};
  const I b[4] = {I{band[0]} + page.tile_offset[0], I{band[1]} + page.tile_offset[1], I{band[2]} + page.tile_offset[0],
                  I{band[3]} + page.tile_offset[1]};
  if (r[0] >= r[2] || r[1] >= r[3]) return r[3] >= b[1] && b[3] >= r[1];
  I lx = ox, ly = oy;
  FirstRowAndColumn(job, page, &lx, &ly);
  I k[4] = {page.clip[0] + lx, page.clip[1] + ly, page.clip[2] + ox, page.clip[3] + oy};
  k[0] = std::max(k[0], b[0]), k[1] = std::max(k[1], b[1]), k[2] = std::min(k[2], b[2]), k[3] = std::min(k[3], b[3]);
  if (k[0] >= k[2] || k[1] >= k[3]) return false;
  k[0] -= 1, k[1] -= 1, k[2] += 1, k[3] += 1;
  return std::max(k[0], r[0]) < std::min(k[2], r[2]) && std::max(k[1], r[1]) < std::min(k[3], r[3]);
}

void SetPageAreaClip(JobConContext& job, SpoolPage& page, int phase) {
  const I ox = (page.page_flags & kPfOrigin) ? page.origin[0] : 0;
  const I oy = (page.page_flags & kPfOrigin) ? page.origin[1] : 0;
  const I pw = job.Get<std::uint32_t>(jr::kPageWidth), ph = job.Get<std::uint32_t>(jr::kPageHeight);
  PlayClipRect(job, page, -ox, -oy, pw - ox, ph - oy);
  if (OutputDevice* d = ActiveDevice(job)) d->PageArea(job, 0, 0, phase);
}

int BeginPageClip(JobConContext& job, SpoolPage& page) {
  if (job.job_flags & kJfOrderOverride) SetPageAreaClip(job, page, 0);
  page.page_flags &= ~kPfOutsideBand;
  const I W = job.Get<std::uint32_t>(jr::kSheetWidth), H = job.Get<std::uint32_t>(jr::kSheetHeight);
  const I ox = page.origin[0], oy = page.origin[1];
  const I X = job.Get<std::uint16_t>(jr::kResolutionX), Y = job.Get<std::uint16_t>(jr::kResolutionY);
  const std::uint32_t feat = job.Get<std::uint32_t>(jr::kFeatureFlags), sw = job.Get<std::uint32_t>(jr::kJobSwitches);
  const bool landscape = job.Get<std::int16_t>(jr::kOrientation) == 2;
  std::int32_t saved[4];
  std::copy(page.clip, page.clip + 4, saved);
  bool restore = false;
  if (job.job_flags & kJfFrame) {
    SetClip(page, page.page_rect[0], page.page_rect[1], I{page.page_rect[2]} + 1, I{page.page_rect[3]} + 1);
    restore = true;
    PlayClipRect(job, page, 0, 0, I{page.page_rect[2]} + 1, I{page.page_rect[3]} + 1);
  } else if ((job.job_flags & kJfPosterBorders) || (job.job_options & 0x40)) {
    const I tx = page.tile_offset[0], ty = page.tile_offset[1];
    PlayClipRect(job, page, tx - ox, ty - oy, tx + W - ox, ty + H - oy);
  } else if (feat & 0x2000000) {
    PlayClipRect(job, page, -ox, -oy, W - ox, H - oy);
  } else if (feat & 0x400000) {
    const I lead = (sw & 0x1) ? ((feat & 0x4) ? 198 : 42) : 42;
    const I trail = (sw & 0x1) ? 240 : 84;
    I l = -ox, t = -oy, r = W - ox, b = H - oy;
    if (landscape) l += lead * X / 360, r = W + l - trail * X / 360;
    else t += lead * Y / 360, b = H + t - trail * Y / 360;
    PlayClipRect(job, page, l, t, r, b);
    SetClip(page, l, t, r, b);
  } else if (sw & 0x1) {
    I l = -ox, t = -oy, r = W - ox, b = H - oy;
    if (!(feat & 0x4)) {
      if (landscape) r -= 156 * X / 360;
      else b -= 156 * Y / 360;
    } else if (landscape) {
      l = 156 * X / 360, r = W;
    } else {
      t = 156 * Y / 360, b = H;
    }
    PlayClipRect(job, page, l, t, r, b);
    SetClip(page, l, t, r, b);
  } else {
    PlayClipRect(job, page, 0, 0, I{page.clip[2]} + 1, I{page.clip[3]} + 1);
  }
  if (restore) std::copy(saved, saved + 4, page.clip);
  if ((job.job_flags & kJfWatermark) && (job.job_flags & kJfWatermarkBehind)) DrawWatermarkBitmap(job, page);
  return 1;
}

int FinishPage(JobConContext& job, SpoolPage& page) {
  if (job.job_flags & kJfOrderOverride) SetPageAreaClip(job, page, 1);
  const I W = job.Get<std::uint32_t>(jr::kSheetWidth), H = job.Get<std::uint32_t>(jr::kSheetHeight);
  const I ox = page.origin[0], oy = page.origin[1];
  const std::uint32_t sw = job.Get<std::uint32_t>(jr::kJobSwitches);
  const std::uint16_t lf = job.Get<std::uint16_t>(jr::kLayoutFlags);
  std::int32_t saved[4];
  std::copy(page.clip, page.clip + 4, saved);
  if ((job.job_flags & kJfWatermark) && !(job.job_flags & kJfWatermarkBehind)) {
    I r = page.clip[2], b = page.clip[3];
    if (job.job_flags & kJfFrame) r = std::min<I>(r, page.page_rect[2]), b = std::min<I>(b, page.page_rect[3]);
    const bool strip = sw & 0x4000;
    if (!strip) r += 1, b += 1;
    PlayClipRect(job, page, 0, 0, r, b);
    if (!strip) SetClip(page, 0, 0, r, b);
    DrawWatermarkBitmap(job, page);
    std::copy(saved, saved + 4, page.clip);
  }
  if ((lf & 0x1) && (lf & 0xC)) {
    SetClip(page, 0, 0, W, H);
    PlayClipRect(job, page, 0, 0, W, H);
    std::copy(saved, saved + 4, page.clip);
    BlankPageMargins(job, page);
  }
  const bool frame = job.job_flags & kJfFrame;
  const bool tiles = (job.job_flags & kJfPosterBorders) || (job.job_options & 0x40);
  bool restore = false;
  if (frame) {
    SetClip(page, page.page_rect[0], page.page_rect[1], I{page.page_rect[2]} + 1, I{page.page_rect[3]} + 1);
    restore = true;
    PlayClipRect(job, page, 0, 0, I{page.page_rect[2]} + 1, I{page.page_rect[3]} + 1);
  } else if (tiles) {
    const I tx = page.tile_offset[0], ty = page.tile_offset[1];
    PlayClipRect(job, page, tx - ox, ty - oy, tx + W - ox, ty + H - oy);
    SetClip(page, tx - ox, ty - oy, tx + W - ox, ty + H - oy);
    restore = true;
  } else if (job.job_flags & kJfRollCut) {
    PlayClipRect(job, page, 0, 0, W, H);
  } else {
    PlayClipRect(job, page, 0, 0, I{page.clip[2]} + 1, I{page.clip[3]} + 1);
  }
  if (frame) DrawCellFrame(job, page);
  else if (job.job_options & 0x40) DrawCutMarks(job, page);
  else if (job.job_flags & kJfPosterBorders) DrawTileBorders(job, page);
  else if (job.job_flags & kJfRollCut) DrawRollCutLine(job, page);
  if (restore) std::copy(saved, saved + 4, page.clip);
  DrawDiscMask(job, page);
  DrawBlankStrip(job, page);
  return 1;
}

int BuildObjectList(JobConContext& job, SpoolPage& page) {
  if (page.page_flags & kPfListBuilt) return 1;
  if (!OpenPageData(job, page)) return 0;
  auto list = std::make_shared<ObjectList>(BlockSize(job));
  DrawState& ds = Draw(job);
  job.job_flags = (job.job_flags & ~0xFFu) | kJfWalk;
  ds.bounds_count = 0;
  ds.state_bits &= ~0x3u;
  ds.progress_step = 5;
  ds.walk_position = 0;
  ds.walk_end = page.stream_length;
  ds.inflation = 5;
  ds.path_depth = 0;
  ds.current_path = nullptr;
  ds.walking = true;
  std::uint64_t offset = 0;
  int result = 1;
  while (offset < page.stream_length) {
    ds.walk_position = offset;
    if (job.job_flags & kJfCancelled) {
      result = 0;
      break;
    }
    RecordObject* o = MakeRecordObject(job, page, offset);
    if (!o) {
      result = 0;
      break;
    }
    if (!o->ops->prepare(*o, page)) {
      job.error_bits |= kErrRecord;
      DestroyRecordObject(o);
      result = 0;
      break;
    }
    if (!list->list.Append(o)) {
      DestroyRecordObject(o);
      result = 0;
      break;
    }
    offset += o->length;
    page.object_flags |= o->flags;
  }
  ds.walking = false;
  ds.current_path = nullptr;
  if (!result) return 0;
  page.objects = list;
  page.page_flags |= kPfListBuilt;
  if (ds.bounds_count) {
    std::vector<std::array<std::int32_t, 4>> rects;
    for (std::uint32_t i = 0; i < list->Count(); ++i)
      if (RecordObject* o = list->Get(i); o->flags & kOfBoundsRecord)
        rects.push_back({o->bounds[0], o->bounds[1], o->bounds[2], o->bounds[3]});
    std::size_t cursor = 0;
    for (std::uint32_t i = 0; i < list->Count(); ++i) {
      RecordObject* o = list->Get(i);
      if ((o->flags & kOfTakesBounds) && cursor < rects.size()) std::copy(rects[cursor].begin(), rects[cursor].end(), o->bounds);
      if (o->flags & kOfBoundsRecord) ++cursor;
    }
  }
  return 1;
}

int ComposePage(JobConContext& job, SpoolPage& page) {
  // A stream of 4 bytes or less holds only the summary: the page is empty.
  const bool empty = !HasRecordData(page) || (OpenPageData(job, page) && page.stream_length <= 4);
  if (empty) {
    if (!(job.job_flags & kJfRollCut)) return 1;
    const std::uint32_t saved = job.job_flags;
    job.job_flags &= ~(kJfWatermark | kJfFrame | kJfPosterBorders);
    FinishPage(job, page);
    job.job_flags = saved;
    return 1;
  }
  OutputDevice* device = ActiveDevice(job);
  if (!device || !OpenPageData(job, page)) return 0;
  const std::uint8_t* head = page.page_data->Head();
  if (!head) return 0;
  if (!(job.job_flags & kJfPreview)) {
    const std::uint32_t presence = Field<std::uint32_t>(head, 100);
    if (presence == 1) job.job_flags |= kJfWatermark;
    else if (presence == 0) job.job_flags &= ~kJfWatermark;
  }
  BeginPageClip(job, page);
  const bool banded = job.job_flags & kJfBanded;
  if (ManagesColour(job) || banded || (job.job_flags & kJfCorrection) || (job.job_flags & kJfRedEyeReady)) {
    if (!(page.page_flags & kPfListBuilt)) {
      StartPictureCorrection(job, page);
      if (!BuildObjectList(job, page)) return 0;
      BuildCorrectionUnits(job, page);
    }
  }
  const std::uint32_t saved_flags = job.job_flags;
  int result = 1;
  DrawState& ds = Draw(job);
  if (page.page_flags & kPfOutsideBand) {
    job.job_flags &= ~kJfWatermark;
  } else if (page.objects) {
    ObjectList& list = *page.objects;
    list.list.Rewind();
    ds.played = 0;
    ds.list_length = list.Count();
    if (banded) {
      ds.state_bits &= ~0x1u;
      BandFilter f;
      for (std::uint32_t i = 0; i < list.Count(); ++i) {
        if (job.job_flags & kJfCancelled) break;
        RecordObject& o = *list.Get(i);
        ++ds.played;
        if (!Filter(job, page, o, f)) continue;
        if (!Play(job, page, *device, o)) {
          result = 0;
          break;
        }
        job.job_flags &= ~kJfPlayed;
        if (o.flags & kOfClosesRun) f.run = false;
      }
      const I ox0 = page.origin[0], oy0 = page.origin[1];
      I lx = ox0, ly = oy0;
      FirstRowAndColumn(job, page, &lx, &ly);
      const I k[4] = {page.clip[0] + lx, page.clip[1] + ly, page.clip[2] + ox0, page.clip[3] + oy0};
      if (!(std::max<I>(k[0], page.band[0]) < std::min<I>(k[2], page.band[2]) &&
            std::max<I>(k[1], page.band[1]) < std::min<I>(k[3], page.band[3])))
        job.job_flags &= ~kJfWatermark;
    } else {
      bool run = true;
      for (std::uint32_t i = 0; i < list.Count(); ++i) {
        if (job.job_flags & kJfCancelled) break;
        RecordObject& o = *list.Get(i);
        ++ds.played;
        if (o.flags & kOfOpensRun) run = true;
        if (!run) continue;
        if (!Play(job, page, *device, o)) {
          result = 0;
          break;
        }
        if (o.flags & kOfClosesRun) run = false;
      }
    }
  } else {
    ds.path_depth = 0;
    ds.state_bits = 0;
    ds.played = 0;
    bool run = true;
    for (std::uint64_t offset = 0; offset < page.stream_length;) {
      if (job.job_flags & kJfCancelled) break;
      RecordObject* o = MakeRecordObject(job, page, offset);
      if (!o) {
        job.error_bits |= kErrRecord;
        result = 0;
        break;
      }
      ++ds.played;
      if (o->flags & kOfOpensRun) run = true;
      bool ok = true;
      if (run) {
        ok = Play(job, page, *device, *o);
        if (o->flags & kOfClosesRun) run = false;
      }
      offset += o->length;
      DestroyRecordObject(o);
      if (!ok) {
        result = 0;
        break;
      }
    }
  }
  FinishPage(job, page);
  job.job_flags = (job.job_flags & ~kJfWatermark) | (saved_flags & kJfWatermark);
  return result;
}

bool IsMonochromePage(JobConContext& job, SpoolPage& page) {
  if (job.job_options & 0x40) return false;
  const std::uint8_t* s = SummaryOf(job, page);
  if (!s) return false;
  if ((job.job_flags & kJfWatermark) && job.Get<std::int16_t>(1926) != 0 &&
      ((job.Get<std::int16_t>(1386) == 0 && !(job.Get<std::uint8_t>(jr::kWatermarkFlags) & 0x2)) ||
       job.record[1916] != job.record[1917] || job.record[1917] != job.record[1918]))
    return false;
  return (s[1] & 0x2) && !(s[1] & 0x4);
}

std::uint32_t GetPagePictureCount(JobConContext& job, SpoolPage& page) {
  const std::uint8_t* s = SummaryOf(job, page);
  return s ? s[2] : 0;
}

std::uint32_t GetPageWeight(JobConContext& job, SpoolPage& page, std::uint32_t* weight) {
  *weight = 0;
  const std::uint8_t* s = SummaryOf(job, page);
  if (!s) return 0;
  *weight = std::uint32_t{s[3]} * 500;
  return s[1] & 0x10;
}

std::uint64_t GetPageDataSize(JobConContext& job, SpoolPage& page) {
  if (!HasRecordData(page) || !OpenPageData(job, page) || page.stream_length <= 4) return 0;
  return page.stream_length;
}

std::unique_ptr<SpoolPage> AllocatePage(JobConContext&) { return std::make_unique<SpoolPage>(); }

}  // namespace zel::jc
