// Linked into a program, makes its scan beds simulated before main.
#include "testsupport/scansim/sim_bed.h"

namespace {

const bool g_simulated = (scansim::UseSimulatedScanBeds(), true);

}  // namespace
