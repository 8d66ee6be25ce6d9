#pragma once
// The spoolharness program's print-ticket verbs, played as the print
// system plays them: the plug-in's class factory, a provider bound to the
// printer, each HRESULT printed in hex ("<step> 0x........").
//   spoolharness <printer> ticket bind [<version>]
//   spoolharness <printer> ticket caps [<ticket>] <out>
//   spoolharness <printer> ticket to-devmode <ticket> <record in> <record out>
//   spoolharness <printer> ticket from-devmode <record> <ticket out>
//   spoolharness <printer> ticket validate <ticket> <out>
namespace zel::spoolharness {

class SpoolHarness;

// True when argv names a ticket verb; *rc is the exit code.
bool RunTicketVerb(SpoolHarness& harness, int argc, char** argv, int* rc);

}  // namespace zel::spoolharness
