#pragma once
// The evaluation of the correction-effect check: the dispersions of the
// pattern printed without correction (N) and of the one printed with it
// (C), per single-ink band and for the composite band. Both write only to
// the operation log.
#include <cstdint>

namespace scancorrect {

class CDispersion;
class CInfo;

inline constexpr int kEffectOk = 0;
inline constexpr int kEffectNonImprove = 19;
inline constexpr int kEffectBlur = 20;

// 0 when the single-ink bands reach their levels or improve enough, 19
// when neither, or the code of a failed log write.
int CheckNormalDispersion(CInfo* info, const CDispersion& no_correct, const CDispersion& corrected);
// 0 when the composite band does, 20 when not, or a log write's code.
int CheckCompositeDispersion(CInfo* info, const CDispersion& no_correct, const CDispersion& corrected);

// A dispersion in whole hundredths, truncated toward 0, for the log; a
// value that is not a number or lies outside the int range gives INT_MIN.
int DispersionHundredths(double value);

}  // namespace scancorrect
