#pragma once
// The image work that page composition calls around a page's records:
// watermark, picture correction and red-eye units, margin blanking and the
// page decorations. Each returns 1; here they draw nothing yet.
#include "spoolrenderer/jobcontrol/job_context.h"

namespace zel::jc {

int DrawWatermarkBitmap(JobConContext& job, SpoolPage& page);
int StartPictureCorrection(JobConContext& job, SpoolPage& page);
int BuildCorrectionUnits(JobConContext& job, SpoolPage& page);
int BlankPageMargins(JobConContext& job, SpoolPage& page);
int DrawCellFrame(JobConContext& job, SpoolPage& page);
int DrawCutMarks(JobConContext& job, SpoolPage& page);
int DrawTileBorders(JobConContext& job, SpoolPage& page);
int DrawRollCutLine(JobConContext& job, SpoolPage& page);
int DrawDiscMask(JobConContext& job, SpoolPage& page);
int DrawBlankStrip(JobConContext& job, SpoolPage& page);

}  // namespace zel::jc
