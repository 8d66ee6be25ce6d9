// The two operations of the session. The chart scan and the ID scan are
// not carried out by this build yet: each ends at once with state 255 and
// kOperationUnavailable (only while the run event is set).
#include "scancorrect/shademapper/generator.h"
#include "scancorrect/shademapper/info.h"

namespace scancorrect::shademapper {
namespace {

void Unavailable(CSHMGenerator* session) {
  CInfo* info = session->Info();
  if (info == nullptr || !info->RunEventSet()) return;
  const std::uint32_t failed = kStateFailed, code = kOperationUnavailable;
  info->LockStatus();
  info->SetStatus(kStatusState, &failed);
  info->SetStatus(kStatusError, &code);
  info->UnlockStatus();
}

}  // namespace

void ScanCorrectThread(CSHMGenerator* session) { Unavailable(session); }
void ScanIDThread(CSHMGenerator* session) { Unavailable(session); }

}  // namespace scancorrect::shademapper
