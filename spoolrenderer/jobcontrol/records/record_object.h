#pragma once
// The page record objects: one object per spooled drawing record, made by
// the record factory, sharing one table of operations per kind. Prepare
// computes bounds and flags and converts colours once; play hands the
// record to the output device, band by band.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "spoolrenderer/jobcontrol/job_context.h"
#include "spoolrenderer/jobcontrol/records/colour_routines.h"
#include "spoolrenderer/jobcontrol/records/glyph_cache.h"
#include "spoolrenderer/jobcontrol/records/picture.h"

namespace zel::jc {

// Object flags read by the composition.
inline constexpr std::uint32_t kOfBlocks = 0x1, kOfLastPassOutside = 0x2, kOfImage = 0x8, kOfPathGroup = 0x10,
                               kOfTakesBounds = 0x20, kOfClosesPath = 0x40, kOfNeverPlay = 0x80,
                               kOfOpensRun = 0x100, kOfClosesRun = 0x200, kOfEveryBand = 0x400,
                               kOfBoundsRecord = 0x800, kOfReplacement = 0x4000000;
// Page flags.
inline constexpr std::uint32_t kPfOrigin = 0x1, kPfOutsideBand = 0x4, kPfSharedList = 0x8, kPfListBuilt = 0x10;
// More job flags and error bits.
inline constexpr std::uint32_t kJfWalk = 0x1, kJfLastBandPass = 0x40000, kJfPlayed = 0x80000,
                               kJfCancelled = 0x1000000;
inline constexpr std::uint32_t kErrPlayFailed = 0x4, kErrRecord = 0x8, kErrBlankScan = 0x100;

struct RecordObject;

struct RecordOps {
  void (*destroy)(RecordObject*);
  int (*play)(RecordObject&, SpoolPage&, OutputDevice&);
  int (*prepare)(RecordObject&, SpoolPage&);
  bool (*has_bounds)(const RecordObject&);
  void (*cleanup)(RecordObject&);
  int (*load)(RecordObject&, SpoolPage&);  // glyph and image kinds
  int (*clip_play)(RecordObject&, SpoolPage&, OutputDevice&, bool intersect);  // clip records
};

struct RecordObject {
  const RecordOps* ops = nullptr;
  JobConContext* job = nullptr;
  PageData* data = nullptr;
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> copy;  // private record (made-up or rewritten), used instead when not empty
  std::uint32_t length = 0;
  std::uint32_t flags = 0;
  std::int32_t bounds[4] = {0, 0, 0, 0};
  bool bounded = false;
  std::uint8_t kind = 0;
  const Translator* translator = nullptr;
  // Kind-specific.
  std::uint32_t block[3] = {0, 0, 0};  // offsets of the optional blocks in the record, 0 none
  std::shared_ptr<GlyphCursor> glyph;
  std::uint32_t glyph_offset = 0;
  Picture picture, mask;
  std::uint32_t picture_offset = 0, mask_offset = 0;  // in the record, 0 none
  std::uint64_t picture_length = 0, mask_length = 0;
  std::int32_t source[4] = {0, 0, 0, 0};
  std::int32_t dest[4] = {0, 0, 0, 0};
  std::int32_t cut_source = 0;  // source edge reached by the previous band's cut
  std::uint8_t text_colour[3] = {0, 0, 0};
  bool pattern_scaled = false;  // brush pattern scaled to the resolution (once)
  bool picture_refused = false;  // the record names a picture (or mask) that cannot be had

  // The record bytes (the private copy when there is one).
  std::uint8_t* Bytes();
};

// Record-walk state of the job (reset when a page's object list is built).
struct DrawState {
  explicit DrawState(std::uint32_t table_entries) : objects(table_entries) {}
  int path_depth = 0;
  RecordObject* current_path = nullptr;
  std::int32_t inflation = 5;
  std::uint32_t state_bits = 0;  // bit 0 clips without rectangle pass straight, bit 1 big path
  std::uint32_t bounds_count = 0;
  std::int32_t running[4] = {0, 0, 0, 0};
  bool walking = false;
  std::uint64_t walk_position = 0, walk_end = 0;
  std::uint32_t progress_step = 0;
  std::uint32_t played = 0, list_length = 0;
  JobObjectTable objects;
  // Transforms per record class (image, text, graphic); tests may install
  // their own translators here.
  std::array<const Translator*, 3> translators{};
  std::array<std::unique_ptr<PlatformTranslator>, 3> platform;
  bool translators_set = false;
};
DrawState& Draw(JobConContext& job);
enum TransformClass { kImageTransform = 0, kTextTransform = 1, kGraphicTransform = 2 };
const Translator* JobTranslator(JobConContext& job, TransformClass c);

// The object list of a page.
struct ObjectList {
  explicit ObjectList(std::uint32_t block_size);
  ChunkedList list;
  RecordObject* Get(std::uint32_t i) { return static_cast<RecordObject*>(list.Get(i)); }
  std::uint32_t Count() const { return list.Count(); }
};
void DestroyRecordObject(RecordObject* object);

// The record object for the record at offset of the page's stream; null for
// an unrecognised kind, a record that does not fit its part (error bit 3) or
// no memory.
RecordObject* MakeRecordObject(JobConContext& job, SpoolPage& page, std::uint64_t offset);
// Plays a clip record (kind 81 form) given as bytes through the clip play;
// intersect: with the page's clip.
int PlayClipBytes(JobConContext& job, SpoolPage& page, OutputDevice& device, const std::uint8_t* record, std::uint32_t length,
                  bool intersect);

// The record stream length in 64 bits; 0 without data.
std::uint64_t RecordBytesOf(SpoolPage& page);

// Image record accessors for the correction passes.
void ImageSourceSize(const RecordObject& o, std::int32_t out[2]);
void ImageDestinationSize(const RecordObject& o, std::int32_t out[2]);
void ImageSourceOrigin(const RecordObject& o, std::int32_t out[2]);
void ImageScale(const RecordObject& o, std::int32_t out[2]);
std::uint8_t ImageMaskRop(RecordObject& o);
std::uint32_t ImagePictureId(const RecordObject& o);
int ImageProcessedMark(RecordObject& o, bool set);

}  // namespace zel::jc
