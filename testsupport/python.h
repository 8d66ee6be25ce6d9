#pragma once
// The Python interpreter for the tests' independent readers: the program a
// version manager's shim on PATH would run, as found when the build was
// configured (a shim costs its own start of several shell scripts each
// time); "python3" from PATH when the build found none.
#include <string>

namespace zel::test {

std::string Python();

}  // namespace zel::test
