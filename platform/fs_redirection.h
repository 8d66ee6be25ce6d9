#pragma once
// File-system redirection of 32-bit processes on 64-bit Windows. Programs
// here run natively, so the facility is absent and every call answers
// Missing, as on a system that does not have it. Tests of the 64-bit
// branches replace the answer.
#include <optional>

namespace zel {

enum class FacilityResult { Missing, Ok, Failed };

FacilityResult QueryWow64Process(bool* is_wow64);
FacilityResult DisableFsRedirection(void** saved_state);
FacilityResult RevertFsRedirection(void* saved_state);

// With a value, QueryWow64Process answers Ok and that value (for this
// process) until the answer is reset with nullopt.
void ReplaceWow64Answer(std::optional<bool> is_wow64);

}  // namespace zel
