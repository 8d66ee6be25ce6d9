#pragma once
// The spoolharness program's event verbs:
//   spoolharness <printer> event <1|3|4>          a printer event
//   spoolharness <printer> attributes <value>     SetPrinterAttributes, heard
//                                                 as the attribute event
//   spoolharness <printer> upgrade [<level>]
//   spoolharness --driver <name> add <driver file> <data file> <plug-in>
//   spoolharness --driver <name> initialize | delete | remove
// Each prints "answer <n>".
namespace zel::spoolharness {

class SpoolHarness;

// True when argv names a printer verb of the list; *rc is the exit code.
bool RunPrinterEventVerb(SpoolHarness& harness, int argc, char** argv, int* rc);
// True when argv is a --driver command; *rc is the exit code.
bool RunDriverVerb(int argc, char** argv, int* rc);

}  // namespace zel::spoolharness
