#include "testsupport/printer_queue.h"

#include <stdexcept>
#include <vector>

#include "platform/bidi_port.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace zel::test {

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

}  // namespace

void SetPrinterDataText(const std::u16string& printer, const std::u16string& value,
                        const std::u16string& text) {
  spooler::PrinterHandle h = 0;
  if (!spooler::OpenPrinter(printer, &h)) throw std::runtime_error("cannot open the printer queue");
  std::uint32_t rc = spooler::SetPrinterData(h, value, spooler::kRegSz, WideValue(text));
  spooler::ClosePrinter(h);
  if (rc != 0) throw std::runtime_error("cannot set the printer data");
}

StandInPrinter CreatePrinterQueue(const std::u16string& name, const std::u16string& model) {
  StandInPrinter p;
  p.name = name;
  std::string file = ToUtf8(name);
  for (char& c : file)
    if (c == '/' || c == '\\') c = '_';
  p.job_socket = RunFolder() / "printers" / (file + ".sock");
  p.bidi_socket = p.job_socket.string() + bidi_port::kSocketSuffix;
  p.driver_folder = SpoolFolder() / "drivers" / "x64" / "3";
  if (!EnsureFolder(p.driver_folder) || !EnsureFolder(p.job_socket.parent_path()))
    throw std::runtime_error("cannot make the driver and port folders");
  std::error_code ec;
  fs::path library = p.driver_folder / kNbapiLibraryFile;
  if (!fs::exists(fs::symlink_status(library, ec)))
    fs::create_symlink(LibDir() / kNbapiLibraryFile, library);

  spooler::PrinterInfo info;
  info.name = name;
  info.driver_name = u"Print Monitor for QM-8200" + model;
  info.port_name = u"unix:" + ToUtf16(p.job_socket.string());
  info.driver_path = ToUtf16((p.driver_folder / "qm8200_driver.so").string());
  if (!spooler::AddPrinter(info)) throw std::runtime_error("cannot add the printer queue");
  SetPrinterDataText(name, u"NBAPIBName", ToUtf16(kNbapiLibraryFile));
  return p;
}

}  // namespace zel::test
