#pragma once
// One wait of a worker for its scanner, for workers that go on differently
// after each finished scan: the running state written, then thread
// messages taken until a scan finishes, an error comes or a stop.
#include <cstdint>

namespace scancorrect {

class CResource;

enum class ScanEvent { kFinished, kFailed, kStopped };

// Progress messages add step to the progress (at most 100). A finish while
// the run event is reset is ignored. kFailed gives the worker-side code of
// the scanner's error (logged under function) in *code.
ScanEvent WaitScanEvent(CResource* rs, std::uint32_t running_state, std::uint32_t step, const char* function,
                        int* code);

// Adds step to the progress item (at most 100).
void AddWorkerProgress(CResource* rs, std::uint32_t step);

}  // namespace scancorrect
