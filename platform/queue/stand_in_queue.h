#pragma once
// A stand-in printer queue for a QM-8200 under the current machine root, as
// the printer driver's installation lays it out: driver "Print Monitor for
// QM-8200" + model, the driver's folder under <root>/spool/drivers holding
// the NBAPI library (a link to the built one) named by the printer data
// value "NBAPIBName", and the port "unix:<root>/run/printers/<name>.sock"
// (its bidirectional side beside it with ".bidi").
#include <filesystem>
#include <string>

namespace zel::standin {

struct PrinterQueue {
  std::u16string name;
  std::filesystem::path job_socket;   // where print jobs arrive
  std::filesystem::path bidi_socket;  // where commands arrive
  std::filesystem::path driver_folder;
};

inline constexpr const char* kNbapiLibraryFile = "libQmNbapi.so";

// Sets a printer data value of the queue to a wide text with its NUL: 0, or
// -1 with the reason in *error.
int SetPrinterDataText(const std::u16string& printer, const std::u16string& value, const std::u16string& text,
                       std::string* error);

// Adds the queue; library_folder holds the built NBAPI library. 0, or -1
// with the reason in *error.
int CreatePrinterQueue(const std::u16string& name, const std::u16string& model,
                       const std::filesystem::path& library_folder, PrinterQueue* queue, std::string* error);

}  // namespace zel::standin
