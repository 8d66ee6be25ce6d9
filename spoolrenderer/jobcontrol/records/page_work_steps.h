#pragma once
// The image work that page composition calls around a page's records:
// watermark (watermark.cpp), picture correction and red-eye units
// (picture_correction.cpp), margin blanking and the page decorations
// (page_decorations.cpp). Each returns 1, or 0 when it failed.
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
