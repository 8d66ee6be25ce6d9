#include "spoolrenderer/jobcontrol/records/page_work_steps.h"

namespace zel::jc {

int DrawWatermarkBitmap(JobConContext&, SpoolPage&) { return 1; }
int StartPictureCorrection(JobConContext&, SpoolPage&) { return 1; }
int BuildCorrectionUnits(JobConContext&, SpoolPage&) { return 1; }
int BlankPageMargins(JobConContext&, SpoolPage&) { return 1; }
int DrawCellFrame(JobConContext&, SpoolPage&) { return 1; }
int DrawCutMarks(JobConContext&, SpoolPage&) { return 1; }
int DrawTileBorders(JobConContext&, SpoolPage&) { return 1; }
int DrawRollCutLine(JobConContext&, SpoolPage&) { return 1; }
int DrawDiscMask(JobConContext&, SpoolPage&) { return 1; }
int DrawBlankStrip(JobConContext&, SpoolPage&) { return 1; }

}  // namespace zel::jc
