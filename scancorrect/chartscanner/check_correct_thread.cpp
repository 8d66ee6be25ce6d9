#include "scancorrect/chartscanner/worker_frame.h"

namespace scancorrect {

void CheckCorrectThread(CResource* rs) { UnavailableThread(rs); }

}  // namespace scancorrect
