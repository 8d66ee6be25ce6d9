#pragma once
// Which applications a removal run takes away, and when: with the queue or
// the driver they are linked to, or on their own once the printers are done.
#include <cstdint>

namespace driverwizard {

class CSetupOptions;
class CPrinter;

// The installed applications the printer entries name are checked; the
// others are offered for removal. true when something was offered (the
// last lookup of a driver's application decides, as the offer's rule has it).
bool OfferInstalledApplications(CSetupOptions* options);
// Removes the applications linked to the queue of e (at its queue's
// removal) or to its driver (at the driver's), unless another entry still
// links them.
void UninstallQueueApplications(CSetupOptions* options, CPrinter* e);
void UninstallDriverApplications(CSetupOptions* options, CPrinter* e);
// true when an entry of the company exists and every one is selected.
bool AllInstalledSelected(const CSetupOptions& options);
// The checked applications that no printer took with it.
void ApplyApplicationRemovals(CSetupOptions* options);

}  // namespace driverwizard
