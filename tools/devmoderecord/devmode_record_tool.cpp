// zeldevmode: prints a document settings record field by field, or names
// the fields in which two records differ.
//   zeldevmode print <record file>
//   zeldevmode diff <record file> <record file>
// A record file holds exactly the record's 1208 bytes. Exit status: 0 (for
// diff: the records are equal), 1 the records differ, 2 a usage or file
// error.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/settings/devmode_fields.h"
#include "driver/settings/devmode_layout.h"

namespace {

bool ReadRecord(const char* path, std::vector<std::uint8_t>* record) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zeldevmode: cannot read %s\n", path);
    return false;
  }
  record->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (record->size() != kDevModeSize) {
    std::fprintf(stderr, "zeldevmode: %s holds %zu bytes, a record %zu\n", path, record->size(), kDevModeSize);
    return false;
  }
  return true;
}

void Print(const std::uint8_t* record) {
  for (const DevModeFieldInfo& f : DevModeFields())
    std::printf("%4zu %-24s %s\n", f.byte, f.name.c_str(), DevModeFieldText(record, f).c_str());
  for (const DevModeGap& g : DevModeGaps()) {
    bool zero = true;
    for (std::size_t i = g.first; i <= g.last; ++i) zero = zero && record[i] == 0;
    if (!zero)
      std::printf("%4zu %-24s %s\n", g.first, ("bytes " + std::to_string(g.first) + "-" + std::to_string(g.last)).c_str(),
                  DevModeBytesText(record, g.first, g.last - g.first + 1).c_str());
  }
}

int Usage() {
  std::fprintf(stderr, "usage: zeldevmode print <record>\n       zeldevmode diff <record> <record>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "print" && argc == 3) {
      std::vector<std::uint8_t> record;
      if (!ReadRecord(argv[2], &record)) return 2;
      Print(record.data());
      return 0;
    }
    if (command == "diff" && argc == 4) {
      std::vector<std::uint8_t> a, b;
      if (!ReadRecord(argv[2], &a) || !ReadRecord(argv[3], &b)) return 2;
      const auto names = DevModeDifferences(a.data(), b.data());
      for (const std::string& name : names) {
        for (const DevModeFieldInfo& f : DevModeFields())
          if (f.name == name) {
            std::printf("%s: %s -> %s\n", name.c_str(), DevModeFieldText(a.data(), f).c_str(),
                        DevModeFieldText(b.data(), f).c_str());
            goto next;
          }
        std::printf("%s\n", name.c_str());
      next:;
      }
      return names.empty() ? 0 : 1;
    }
    return Usage();
  } catch (...) {
    std::fprintf(stderr, "zeldevmode: out of memory\n");
    return 2;
  }
}
