/*
 * Reports success from both correction steps without touching the job or page.
 */
#include "spoolrenderer/jobcontrol/records/page_work_steps.h"

namespace zel::jc {

int StartPictureCorrection(JobConContext&, SpoolPage&) { return 1; }
int BuildCorrectionUnits(JobConContext&, SpoolPage&) { return 1; }

}  // namespace zel::jc
