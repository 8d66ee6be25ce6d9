#include "spoolrenderer/jobcontrol/records/page_work_steps.h"

namespace zel::jc {

int DrawWatermarkBitmap(JobConContext&, SpoolPage&) { return 1; }

}  // namespace zel::jc
