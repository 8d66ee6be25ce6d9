// MechEmulatord: an emulated QM-8200 on a printer port.
//   MechEmulatord --printer NAME [--socket PATH] [--state FOLDER]
// --socket: the job socket; commands arrive on PATH.bidi. Default: the
//   "unix:" port of the spooler queue NAME, else <root>/run/printers/NAME.sock.
// --state: the printer's state folder; default <root>/emulator/NAME.
// SIGTERM or SIGINT stops it.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "emulator/emulatord/port_server.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace {

int Usage() {
  std::fputs("usage: MechEmulatord --printer NAME [--socket PATH] [--state FOLDER]\n", stderr);
  return 2;
}

// The socket of the queue's "unix:" port, when the queue exists.
std::optional<std::string> QueueSocket(const std::u16string& printer) {
  zel::spooler::PrinterHandle h = 0;
  if (!zel::spooler::OpenPrinter(printer, &h)) return std::nullopt;
  zel::spooler::PrinterInfo info;
  bool found = zel::spooler::GetPrinter(h, &info);
  zel::spooler::ClosePrinter(h);
  std::string port = zel::ToUtf8(info.port_name);
  if (!found || port.rfind("unix:", 0) != 0 || port.size() <= 5) return std::nullopt;
  return port.substr(5);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> printer, socket, state;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    if (arg == "--printer")
      printer = argv[++i];
    else if (arg == "--socket")
      socket = argv[++i];
    else if (arg == "--state")
      state = argv[++i];
    else
      return Usage();
  }
  if (!printer || printer->empty()) return Usage();
  std::u16string name = zel::ToUtf16(*printer);
  if (!socket) socket = QueueSocket(name);
  if (!socket) socket = (zel::RunFolder() / "printers" / (qm_emu::FolderNameOf(name) + ".sock")).string();
  std::filesystem::path folder = state ? std::filesystem::path(*state) : qm_emu::DefaultStateFolder(name);

  // Signals arrive through a descriptor; every thread started later blocks them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  int stop_fd = ::signalfd(-1, &stop, SFD_CLOEXEC);
  if (stop_fd < 0) {
    std::perror("MechEmulatord: signalfd");
    return 1;
  }

  std::shared_ptr<qm_emu::EmulatedPrinter> emulated;
  try {
    emulated = std::make_shared<qm_emu::EmulatedPrinter>(name, folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "MechEmulatord: %s\n", e.what());
    return 1;
  }
  int rc;
  {
    qm_emu::PortServer server(emulated, *socket);
    rc = server.Run(stop_fd);
    if (rc != 0) std::fprintf(stderr, "MechEmulatord: cannot listen on %s\n", socket->c_str());
  }
  ::close(stop_fd);
  return rc;
}
