#pragma once
// The stand-in printer queue of platform/queue for tests: the same layout,
// the NBAPI library of the build. Tests that use it depend on the QmNbapi
// target.
#include <string>

#include "platform/queue/stand_in_queue.h"

namespace zel::test {

using StandInPrinter = zel::standin::PrinterQueue;
using zel::standin::kNbapiLibraryFile;

// Sets a printer data value of the queue to a wide text with its NUL; throws
// std::runtime_error when that fails.
void SetPrinterDataText(const std::u16string& printer, const std::u16string& value,
                        const std::u16string& text);

// Throws std::runtime_error when the queue cannot be made.
StandInPrinter CreatePrinterQueue(const std::u16string& name, const std::u16string& model = u"");

}  // namespace zel::test
