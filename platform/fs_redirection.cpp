/*
 * One process-wide atomic holds the replaced answer, which only QueryWow64Process reads; the two
 * redirection calls answer Missing whatever it holds.
 */
#include "platform/fs_redirection.h"

#include <atomic>

namespace zel {

namespace {
// 0: no replacement, 1: not WOW64, 2: WOW64.
std::atomic<int> g_answer{0};
}  // namespace

void ReplaceWow64Answer(std::optional<bool> is_wow64) { g_answer = !is_wow64 ? 0 : (*is_wow64 ? 2 : 1); }

FacilityResult QueryWow64Process(bool* is_wow64) {
  // Loaded once, so the test and the result use the same value even if another thread replaces the
  // answer in between.
  if (const int a = g_answer.load(); a != 0) {
    if (is_wow64) *is_wow64 = a == 2;
    return FacilityResult::Ok;
  }
  if (is_wow64) *is_wow64 = false;
  return FacilityResult::Missing;
}

FacilityResult DisableFsRedirection(void** saved_state) {
  if (saved_state) *saved_state = nullptr;
  return FacilityResult::Missing;
}

FacilityResult RevertFsRedirection(void*) { return FacilityResult::Missing; }

}  // namespace zel
