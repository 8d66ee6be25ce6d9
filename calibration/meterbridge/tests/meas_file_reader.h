#pragma once
// A measurement file as the independent reader (read_meas_file.py, beside
// this header) reads it: one line a fact, fields split at tabs.
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/temp_root.h"

namespace zel::test {

struct MeasFileReading {
  int status = -1;  // the reader's exit status; -1 when it could not run
  std::map<std::string, std::string> items;
  std::vector<std::string> keywords;
  std::map<std::string, std::string> values;
  std::map<std::string, std::vector<std::string>> value_fields;  // every field of a value line
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
};

inline MeasFileReading ReadMeasFileIndependently(const std::filesystem::path& file) {
  MeasFileReading o;
  const std::string cmd = "python3 '" + (SourceDir() / "calibration/meterbridge/tests/read_meas_file.py").string() +
                          "' '" + file.string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return o;
  std::string all;
  char buf[65536];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) all.append(buf, n);
  o.status = pclose(p);
  std::stringstream s(all);
  for (std::string line; std::getline(s, line);) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    if (f.empty()) continue;
    if (f[0] == "keyword") {
      if (f.size() > 1) o.keywords.push_back(f[1]);
    } else if (f[0] == "value") {
      if (f.size() > 1) o.values[f[1]] = f.size() > 2 ? f[2] : "";
      if (f.size() > 1) o.value_fields[f[1]].assign(f.begin() + 2, f.end());
    } else if (f[0] == "columns") {
      o.columns.assign(f.begin() + 1, f.end());
    } else if (f[0] == "row") {
      o.rows.emplace_back(f.begin() + 1, f.end());
    } else {
      o.items[f[0]] = f.size() > 1 ? f[1] : "";
    }
  }
  return o;
}

}  // namespace zel::test
