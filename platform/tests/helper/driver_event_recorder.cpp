// A driver user-interface library for the spooler's tests: each event entry
// appends one line to <root>/fixtures/DriverEvents.log and answers 1.
//   driver <event> <level> <name> <data file> <dependent files, ';' between>
//   printer <event> <name> [<old attributes> <new attributes>]
//   upgrade <level> <printer> <old driver folder>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace {

using zel::spooler::DriverInfo3;

void Log(const std::string& line) {
  const auto file = zel::MachineRoot() / "fixtures" / "DriverEvents.log";
  zel::EnsureFolder(file.parent_path());
  std::ofstream(file, std::ios::app) << line << '\n';
}

std::string Text(const char16_t* s) { return s ? zel::ToUtf8(std::u16string(s)) : "(none)"; }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int DrvDriverEvent(std::uint32_t event, std::uint32_t level, void* info,
                                                          void*) {
  const auto* d = static_cast<const DriverInfo3*>(info);
  std::string files;
  for (const char16_t* f = d ? d->dependent_files : nullptr; f && *f; f += std::u16string(f).size() + 1)
    files += (files.empty() ? "" : ";") + Text(f);
  Log("driver " + std::to_string(event) + " " + std::to_string(level) + " " + (d ? Text(d->name) : "-") + " " +
      (d ? Text(d->data_file) : "-") + " " + files);
  return 1;
}

__attribute__((visibility("default"))) int DrvPrinterEvent(const char16_t* printer, int event, std::uint32_t,
                                                           void* data) {
  std::string line = "printer " + std::to_string(event) + " " + Text(printer);
  if (data) {
    const auto* a = static_cast<const std::uint32_t*>(data);
    line += " " + std::to_string(a[1]) + " " + std::to_string(a[2]);
  }
  Log(line);
  return 1;
}

__attribute__((visibility("default"))) int DrvUpgradePrinter(std::uint32_t level, void* info) {
  const auto* u = static_cast<const char16_t* const*>(info);
  Log("upgrade " + std::to_string(level) + " " + Text(u[0]) + " " + Text(u[1]));
  return 1;
}

}  // extern "C"
