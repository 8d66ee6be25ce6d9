#pragma once
// The call log and the failure switches of the maker's auxiliary-module
// doubles: each call appends one line to <root>/fixtures/BrsModules.log;
// <root>/fixtures/BrsModules.switches holds words that make a call fail.
#include <fstream>
#include <iterator>
#include <string>

#include "platform/root.h"

namespace zel::brsdouble {

inline void Log(const std::string& line) {
  try {
    zel::EnsureFolder(zel::MachineRoot() / "fixtures");
    std::ofstream out(zel::MachineRoot() / "fixtures" / "BrsModules.log", std::ios::app);
    out << line << "\n";
  } catch (...) {
  }
}

inline bool Switch(const std::string& word) {
  try {
    std::ifstream in(zel::MachineRoot() / "fixtures" / "BrsModules.switches");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find(word) != std::string::npos;
  } catch (...) {
    return false;
  }
}

}  // namespace zel::brsdouble
