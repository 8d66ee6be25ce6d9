#pragma once
// A recording wrapper around the correction engine's despooler calls, for
// the test builds that link with engine_recorder's --wrap options: every
// call is logged with its arguments, then made.
#include <string>
#include <vector>

namespace zel::jc::engine {

// The calls recorded since the last clear.
std::vector<std::string>& CallLog();
// The next call of the function (its name without "ECApi_", or the whole
// logged line such as "SampleImage last") answers the code without reaching
// the engine.
void FailNext(const std::string& function, int code);
// The next call of the function reaches the engine but answers the code.
void AnswerNext(const std::string& function, int code);

}  // namespace zel::jc::engine
