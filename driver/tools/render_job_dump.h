#pragma once
// Readable dumps of the render module's job structures: one line per
// field, "offset type value", following every pointer (a sub-record's
// fields as "pointer offset+field offset"), texts quoted, byte blocks in
// hex. For golden comparisons of what CreateStruct hands out.
#include <string>

namespace zel::drv {

std::string DumpJobDescription(const void* job);
std::string DumpImageParameters(const void* parameters);
std::string DumpModulePaths(const void* paths);

}  // namespace zel::drv
