/*
 * Sets up an installed printer for tests in two independent steps. StartInstalledPrinter makes the
 * queue first, because the emulator needs its name and socket paths, and RunPrinterInfoWriter runs
 * the service just long enough to get its file written.
 */
#include "testsupport/installed_printer.h"

#include <signal.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "common/module_path.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/printer_queue.h"
#include "testsupport/temp_root.h"

namespace zel::test {

std::unique_ptr<PrinterEmulator> StartInstalledPrinter(std::chrono::milliseconds timeout) {
  // The model part of the driver's name is empty for the QM-8200 itself.
  StandInPrinter queue = CreatePrinterQueue(kInstalledPrinterName);
  return std::make_unique<PrinterEmulator>(queue, timeout);
}

std::u16string RunPrinterInfoWriter(std::chrono::milliseconds timeout) {
  char16_t folder[kZELPathChars] = {};
  if (ZELUtilGetAppDataPath(2, folder) != 0) throw std::runtime_error("no controller data folder");
  const std::filesystem::path file = std::filesystem::path(ToUtf8(folder)) / "ZELPrinterInfo.ini";
  Child service({(BinDir() / "PrinterInfoWriter").string()});
  if (!service.Started()) throw std::runtime_error("cannot start PrinterInfoWriter");
  // "SetupDate" is the last key the service writes.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The file may be absent or half written while this polls; once the last key can be read,
  // DriverName has been written too. A throw from the loop ends the service through Child's
  // destructor.
  while (!ProfileGet(file, u"Printer", u"SetupDate")) {
    if (std::chrono::steady_clock::now() >= deadline)
      throw std::runtime_error("PrinterInfoWriter wrote no printer information file");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  service.Signal(SIGTERM);
  service.Wait();
  // A missing DriverName gives an empty string, not an exception.
  return ProfileGet(file, u"Printer", u"DriverName").value_or(u"");
}

}  // namespace zel::test
