#pragma once
// A stand-in printer queue for a QM-8200 under the current machine root, as
// the printer driver's installation lays it out: driver "Print Monitor for
// QM-8200" + model, the driver's folder under <root>/spool/drivers holding
// the NBAPI library (libQmNbapi.so of the build, linked there) named by the
// printer data value "NBAPIBName", and the port
// "unix:<root>/run/printers/<name>.sock" (its bidirectional side beside it
// with ".bidi"). Tests that use it depend on the QmNbapi target.
#include <filesystem>
#include <string>

namespace zel::test {

struct StandInPrinter {
  std::u16string name;
  std::filesystem::path job_socket;   // where print jobs arrive
  std::filesystem::path bidi_socket;  // where commands arrive
  std::filesystem::path driver_folder;
};

inline constexpr const char* kNbapiLibraryFile = "libQmNbapi.so";

// Sets a printer data value of the queue to a wide text with its NUL; throws
// std::runtime_error when that fails.
void SetPrinterDataText(const std::u16string& printer, const std::u16string& value,
                        const std::u16string& text);

// Throws std::runtime_error when the queue cannot be made.
StandInPrinter CreatePrinterQueue(const std::u16string& name, const std::u16string& model = u"");

}  // namespace zel::test
