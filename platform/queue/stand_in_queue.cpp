#include "platform/queue/stand_in_queue.h"

#include <system_error>
#include <vector>

#include "platform/bidi_port.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace zel::standin {

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> WideValue(const std::u16string& text) {
  std::vector<std::uint8_t> bytes((text.size() + 1) * 2, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(text[i]);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
  }
  return bytes;
}

int Fail(std::string* error, std::string what) {
  if (error) *error = std::move(what);
  return -1;
}

}  // namespace

int SetPrinterDataText(const std::u16string& printer, const std::u16string& value, const std::u16string& text,
                       std::string* error) {
  spooler::PrinterHandle h = 0;
  if (!spooler::OpenPrinter(printer, &h)) return Fail(error, "cannot open the printer queue");
  const std::uint32_t rc = spooler::SetPrinterData(h, value, spooler::kRegSz, WideValue(text));
  spooler::ClosePrinter(h);
  if (rc != 0) return Fail(error, "cannot set the printer data (" + std::to_string(rc) + ")");
  return 0;
}

int CreatePrinterQueue(const std::u16string& name, const std::u16string& model, const fs::path& library_folder,
                       PrinterQueue* queue, std::string* error) {
  PrinterQueue p;
  p.name = name;
  std::string file = ToUtf8(name);
  for (char& c : file)
    if (c == '/' || c == '\\') c = '_';
  p.job_socket = RunFolder() / "printers" / (file + ".sock");
  p.bidi_socket = p.job_socket.string() + bidi_port::kSocketSuffix;
  p.driver_folder = SpoolFolder() / "drivers" / "x64" / "3";
  if (!EnsureFolder(p.driver_folder) || !EnsureFolder(p.job_socket.parent_path()))
    return Fail(error, "cannot make the driver and port folders");
  std::error_code ec;
  const fs::path library = p.driver_folder / kNbapiLibraryFile;
  if (!fs::exists(fs::symlink_status(library, ec))) {
    fs::create_symlink(library_folder / kNbapiLibraryFile, library, ec);
    if (ec) return Fail(error, "cannot install the driver's library: " + ec.message());
  }

  spooler::PrinterInfo info;
  info.name = name;
  info.driver_name = u"Print Monitor for QM-8200" + model;
  info.port_name = u"unix:" + ToUtf16(p.job_socket.string());
  info.driver_path = ToUtf16((p.driver_folder / "qm8200_driver.so").string());
  if (!spooler::AddPrinter(info))
    return Fail(error, "cannot add the printer queue (" + std::to_string(spooler::SpoolerLastError()) + ")");
  if (int rc = SetPrinterDataText(name, u"NBAPIBName", ToUtf16(kNbapiLibraryFile), error); rc != 0) return rc;
  if (queue) *queue = std::move(p);
  return 0;
}

}  // namespace zel::standin
