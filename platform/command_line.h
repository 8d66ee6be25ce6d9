#pragma once
// A command line given as one text split into its argument vector by the
// rules programs of the original platform apply to their own command line:
// blanks separate arguments, double quotes group, 2n backslashes before a
// quote give n backslashes, 2n+1 give n and a literal quote; the program
// name ends at the next quote when it starts with one, else at a blank.
#include <string>
#include <string_view>
#include <vector>

namespace zel {

std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace zel
