#pragma once
// Picture correction of a page: the qualifying image records gathered into
// correction units (one per photo, reassembled from the pieces an
// application spooled), the piece layout, and the red-eye pass of each unit.
#include <array>
#include <memory>
#include <cstdint>
#include <vector>

#include "spoolrenderer/jobcontrol/job_context.h"

struct ECHandle;

namespace zel::jc {

struct RecordObject;

// The parameter block handed to the engine (56 bytes).
struct CorrectionParams {
  std::uint32_t size = 56;
  std::uint32_t control = 0;
  std::int32_t mode = 0, type = 0, level = 0, option = 0;
  std::int32_t zero[3] = {0, 0, 0};
  std::int32_t one = 1;
  std::int32_t tail[2] = {0, 0};
  std::uint8_t reserved[8] = {};
};
static_assert(sizeof(CorrectionParams) == 56);

struct CorrectionPiece {
  RecordObject* object = nullptr;
  std::int32_t dest[4] = {0, 0, 0, 0};
  std::int32_t source_origin[2] = {0, 0}, source_size[2] = {0, 0}, scale[2] = {0, 0};
  std::uint32_t image_id = 0;
  std::uint16_t pixel_kind = 0, compression = 0;
  std::uint8_t rop = 0;
  std::int32_t unit = 0;  // 0 unassigned, n while built, -n finished
  std::int64_t x = 0, y = 0;  // position in the unit picture (source pixels)
  // The corrected copy, made once and cut for every band that shows the
  // piece; freed when the bands have drawn all of it.
  std::shared_ptr<const std::vector<std::uint8_t>> corrected;
  std::int64_t drawn = 0;  // device pixels of the copy drawn by band cuts
};

inline constexpr std::uint32_t kUnitSecondOrder = 0x1, kUnitPreview = 0x2, kUnitToneOff = 0x4, kUnitDirect = 0x8,
                               kUnitOtherRop = 0x10, kUnitOneId = 0x20;
inline constexpr std::uint32_t kLayoutStacked = 0x1, kLayoutSideBySide = 0x2, kLayoutColumn = 0x4, kLayoutRow = 0x8;

// Closes an engine handle, its region first set to what it covers.
struct EngineHandleClose {
  std::int32_t region[2] = {0, 0};
  void operator()(ECHandle* handle) const;
};
using EngineHandle = std::unique_ptr<ECHandle, EngineHandleClose>;
// Releases the engine context the units of a page share.
struct EngineContextFree {
  void operator()(void* context) const;
};

struct CorrectionUnit {
  std::int32_t number = 0;
  std::vector<std::size_t> pieces;  // indexes into the processor's list, in list order
  std::int32_t rect[4] = {0, 0, 0, 0};
  std::uint32_t flags = 0, layout = 0;
  bool whole = true;  // analysed as one picture
  std::uint32_t bits = 0;
  std::int64_t analysis[2] = {0, 0};
  CorrectionParams params;
  RedEyeBinding* red_eye = nullptr;
  EngineHandle handle;  // none: pieces are drawn as spooled
  bool analysis_wanted = false;
  std::uint16_t picture_kind = 5;       // 5 blue, green, red; 6 red, green, blue
  bool bottom_up = false;               // rows of the pieces' pictures
  std::int64_t unit_size[2] = {0, 0};   // device pixels
  std::int64_t target[2] = {0, 0};      // the engine's output size (analysis size, or enlarged)
  std::int32_t smallest[2] = {0, 0};    // smallest left and top of the pieces
};

struct CorrectionProcessor {
  std::uint32_t resolution = 0;  // engine resolution, 16.16
  std::uint32_t dpi = 0;
  std::uint32_t flags = 0;       // bit 1 preview, bit 2 tone-off
  CorrectionParams params;
  std::vector<CorrectionPiece> list;
  std::vector<CorrectionUnit> units;
  std::size_t capacity = 1024;
  // The engine context; none when the engine refused the parameters. Freed
  // before the units' handles are closed.
  std::unique_ptr<void, EngineContextFree> settings;
};

// The engine's resolution bin (dpi) for a job's resolution.
std::uint32_t EngineResolution(std::uint32_t dpi);
// ypf: the resource parameters handed to the engine's settings (none in the
// preview).
CorrectionProcessor CreateCorrectionProcessor(std::uint32_t dpi, std::uint16_t control, std::int32_t mode,
                                              std::int32_t type, std::int32_t level, std::int32_t option,
                                              std::uint32_t processor_flags, const void* ypf = nullptr);
bool QualifiesForCorrection(const CorrectionProcessor& p, RecordObject& image);
// Lists the qualifying images of the page's object list and builds the
// units; 1, or 0 when memory runs out.
int BuildPageCorrectionUnits(CorrectionProcessor& p, std::vector<RecordObject*> images, RedEyeBinding* red_eye,
                             int trace_level);
// Positions of the unit's pieces; false when they do not span a real area.
bool LayoutUnitPieces(CorrectionProcessor& p, CorrectionUnit& unit, std::int64_t extent[2]);
// A corrected 24-bit copy of a piece (28-byte picture head and rows), or
// false: the piece is drawn as spooled.
bool CorrectPiece(CorrectionProcessor& p, CorrectionUnit& unit, const CorrectionPiece& piece,
                  std::vector<std::uint8_t>* out);
// The corrected copy of an image object when it is a piece of a unit with an
// engine handle (made at the first call, kept for the later bands); source is
// set to the copy's whole area. None: the piece is drawn as spooled.
std::shared_ptr<const std::vector<std::uint8_t>> CorrectedPicture(JobConContext& job, SpoolPage& page,
                                                                  RecordObject& image, std::int32_t source[4]);
// A band drew the destination part cut of the image's corrected copy; the
// copy is freed once the parts drawn cover the piece.
void CorrectedPartDrawn(SpoolPage& page, RecordObject& image, const std::int32_t cut[4]);
void RunRedEyePass(CorrectionProcessor& p, CorrectionUnit& unit, RedEyeBinding& binding, int trace_level);

}  // namespace zel::jc
