// zelreg: reads and writes values of the registry store of the machine root
// (ZEL_ROOT), for installation scripts and for looking into an installation.
//   zelreg set HKLM|HKCU <key> <name> sz|dword|qword|binary|multi_sz [data...]
//   zelreg set-strings HKLM|HKCU <key> <name>=<text>...
//   zelreg get HKLM|HKCU <key> <name>
//   zelreg delete HKLM|HKCU <key> [<name>]
//   zelreg create HKLM|HKCU <key>
//   zelreg batch   (the commands above from standard input, one a line, their
//                   words separated by tabs; ends at the first that fails)
// "set" and "set-strings" create the key when it is missing. Exit code 0 on success, 1 when
// the key or value is missing, 2 on bad arguments or a store failure.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/number_text.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zelreg set HKLM|HKCU <key> <name> sz|dword|qword|binary|multi_sz [data...]\n"
               "       zelreg set-strings HKLM|HKCU <key> <name>=<text>...\n"
               "       zelreg get HKLM|HKCU <key> <name>\n"
               "       zelreg delete HKLM|HKCU <key> [<name>]\n"
               "       zelreg create HKLM|HKCU <key>\n"
               "       zelreg batch < commands\n");
  return 2;
}

int Code(zel::RegResult r) {
  switch (r) {
    case zel::RegResult::Ok: return 0;
    case zel::RegResult::NoKey:
    case zel::RegResult::NoValue: return 1;
    case zel::RegResult::Failed: break;
  }
  std::fprintf(stderr, "zelreg: the registry store cannot be used\n");
  return 2;
}

bool ParseUnsigned(const char* s, unsigned long long max, unsigned long long* out) {
  unsigned long long v = 0;
  if (s[0] == '-' || s[0] == '+' || !zel::ParseInteger(std::string_view(s), v, 0) || v > max) return false;
  *out = v;
  return true;
}

bool MakeValue(const std::string& type, const std::vector<std::string>& data, zel::RegValue* v) {
  unsigned long long n = 0;
  if (type == "sz" && data.size() <= 1) {
    *v = zel::RegValue::String(zel::ToUtf16(data.empty() ? "" : data[0]));
  } else if (type == "dword" && data.size() == 1 && ParseUnsigned(data[0].c_str(), 0xFFFFFFFFull, &n)) {
    *v = zel::RegValue::DWord(static_cast<std::uint32_t>(n));
  } else if (type == "qword" && data.size() == 1 && ParseUnsigned(data[0].c_str(), ~0ull, &n)) {
    *v = zel::RegValue::QWord(n);
  } else if (type == "binary" && data.size() <= 1) {
    std::vector<std::uint8_t> bytes;
    std::string hex = data.empty() ? "" : data[0];
    if (hex.size() % 2) return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      std::uint8_t b = 0;
      if (!std::isxdigit(static_cast<unsigned char>(hex[i])) ||
          !zel::ParseInteger(std::string_view(hex).substr(i, 2), b, 16))
        return false;
      bytes.push_back(b);
    }
    *v = zel::RegValue::Binary(std::move(bytes));
  } else if (type == "multi_sz") {
    std::vector<std::u16string> list;
    for (const auto& s : data) list.push_back(zel::ToUtf16(s));
    *v = zel::RegValue::MultiString(list);
  } else {
    return false;
  }
  return true;
}

void Print(const zel::RegValue& v) {
  if (auto s = v.AsString()) {
    std::printf("%s\n", zel::ToUtf8(*s).c_str());
  } else if (auto d = v.AsDWord()) {
    std::printf("%u\n", *d);
  } else if (auto q = v.AsQWord()) {
    std::printf("%llu\n", static_cast<unsigned long long>(*q));
  } else if (auto m = v.AsMultiString()) {
    for (const auto& e : *m) std::printf("%s\n", zel::ToUtf8(e).c_str());
  } else {
    for (std::uint8_t b : v.data) std::printf("%02x", b);
    std::printf("\n");
  }
}

}  // namespace

namespace {

int Run(const std::vector<std::string>& args) {
  const std::size_t argc = args.size();
  if (argc < 3) return Usage();
  const std::string& cmd = args[0];
  zel::RegHive hive;
  if (args[1] == "HKLM")
    hive = zel::RegHive::LocalMachine;
  else if (args[1] == "HKCU")
    hive = zel::RegHive::CurrentUser;
  else
    return Usage();
  std::u16string key = zel::ToUtf16(args[2]);

  if (cmd == "set" && argc >= 5) {
    zel::RegValue v;
    if (!MakeValue(args[4], std::vector<std::string>(args.begin() + 5, args.end()), &v)) return Usage();
    if (int rc = Code(zel::RegCreateKey(hive, key))) return rc;
    return Code(zel::RegSetValue(hive, key, zel::ToUtf16(args[3]), v));
  }
  if (cmd == "set-strings" && argc >= 4) {
    if (int rc = Code(zel::RegCreateKey(hive, key))) return rc;
    for (std::size_t i = 3; i < argc; ++i) {
      const std::size_t eq = args[i].find('=');
      if (eq == std::string::npos || eq == 0) return Usage();
      if (int rc = Code(zel::RegSetValue(hive, key, zel::ToUtf16(args[i].substr(0, eq)),
                                         zel::RegValue::String(zel::ToUtf16(args[i].substr(eq + 1))))))
        return rc;
    }
    return 0;
  }
  if (cmd == "get" && argc == 4) {
    zel::RegValue v;
    int rc = Code(zel::RegGetValue(hive, key, zel::ToUtf16(args[3]), &v));
    if (rc == 0) Print(v);
    return rc;
  }
  if (cmd == "delete" && argc == 3) return Code(zel::RegDeleteKey(hive, key));
  if (cmd == "create" && argc == 3) return Code(zel::RegCreateKey(hive, key));
  if (cmd == "delete" && argc == 4) return Code(zel::RegDeleteValue(hive, key, zel::ToUtf16(args[3])));
  return Usage();
}

// One process for a whole installation step's values.
int RunBatch() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> args;
    std::size_t from = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', from);
      args.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    if (int rc = Run(args)) return rc;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "batch") == 0) return RunBatch();
  return Run(std::vector<std::string>(argv + 1, argv + argc));
}
