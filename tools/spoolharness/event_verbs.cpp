/*
 * Turns the event verbs of the command line into calls on SpoolHarness and prints the answer. Both
 * entry points return whether the arguments were theirs and leave the exit code in *rc: 0 for
 * success, 1 for a refused call, 2 for wrong usage. When they return false, *rc is untouched and
 * the caller can try another verb.
 */
#include "tools/spoolharness/event_verbs.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/spooler.h"
#include "platform/text.h"
#include "tools/spoolharness/spool_harness.h"

namespace zel::spoolharness {

namespace {

// Base 0 takes decimal, 0x and leading-zero octal: "0x10" is 16 and "010" is 8. Empty text or
// anything left after the digits fails, and *out then keeps its value.
bool Number(const char* text, std::uint32_t* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 0);
  if (*end != '\0' || value > 0xFFFFFFFFul) return false;
  *out = static_cast<std::uint32_t>(value);
  return true;
}

// The exit code comes from ok, not from the printed number, since the attributes verb succeeds by
// its set call whatever the event answered.
int Answer(int answer, bool ok) {
  std::printf("answer %d\n", answer);
  return ok ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: spoolharness <printer> event <n> | attributes <value> | upgrade [<level>]\n"
               "       spoolharness --driver <name> add <driver file> <data file> <plug-in> | initialize | delete"
               " | remove\n");
  return 2;
}

}  // namespace

bool RunPrinterEventVerb(SpoolHarness& harness, int argc, char** argv, int* rc) {
  if (argc < 3) return false;
  const std::string verb = argv[2];
  std::uint32_t value = 0;
  if (verb == "event") {
    if (argc != 4 || !Number(argv[3], &value)) {
      *rc = Usage();
      return true;
    }
    const int answer = harness.PrinterEvent(static_cast<int>(value));
    *rc = Answer(answer, answer == 1);
    return true;
  }
  if (verb == "attributes") {
    if (argc != 4 || !Number(argv[3], &value)) {
      *rc = Usage();
      return true;
    }
    // The watch is on before the change and off after it, also when the change fails; the answer
    // is read last.
    harness.WatchAttributes(true);
    const bool set = zel::spooler::SetPrinterAttributes(harness.printer(), value);
    harness.WatchAttributes(false);
    if (!set) std::fprintf(stderr, "spoolharness: the attributes cannot be set\n");
    *rc = Answer(harness.LastAttributeAnswer(), set);
    return true;
  }
  if (verb == "upgrade") {
    // The level is 1 when none is given; a level that does not parse ends in the usage text.
    value = 1;
    if (argc > 4 || (argc == 4 && !Number(argv[3], &value))) {
      *rc = Usage();
      return true;
    }
    const int answer = harness.UpgradePrinter(value);
    *rc = Answer(answer, answer == 1);
    return true;
  }
  return false;
}

bool RunDriverVerb(int argc, char** argv, int* rc) {
  if (argc < 2 || std::string(argv[1]) != "--driver") return false;
  if (argc < 4) {
    *rc = Usage();
    return true;
  }
  const std::u16string name = zel::ToUtf16(argv[2]);
  const std::string verb = argv[3];
  std::string error;
  // Each accepted verb below overwrites this.
  int answer = -1;
  // The argument count includes the program, --driver, the name and the verb, so add with its
  // three files makes 7 and the other verbs make 4.
  if (verb == "add" && argc == 7) {
    zel::spooler::DriverInfo driver;
    driver.name = name;
    driver.driver_path = zel::ToUtf16(argv[4]);
    driver.data_file = zel::ToUtf16(argv[5]);
    driver.config_file = zel::ToUtf16(argv[6]);
    answer = SpoolHarness::InstallDriver(driver, &error);
  } else if (verb == "initialize" && argc == 4) {
    answer = SpoolHarness::RaiseDriverEvent(name, 1, &error);
  } else if (verb == "delete" && argc == 4) {
    answer = SpoolHarness::RaiseDriverEvent(name, 2, &error);
  } else if (verb == "remove" && argc == 4) {
    answer = SpoolHarness::RemoveDriver(name, &error);
  } else {
    *rc = Usage();
    return true;
  }
  // The error text is only reported; the exit code follows the answer alone.
  if (!error.empty()) std::fprintf(stderr, "spoolharness: %s\n", error.c_str());
  *rc = Answer(answer, answer == 1);
  return true;
}

}  // namespace zel::spoolharness
