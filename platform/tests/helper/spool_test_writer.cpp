// Child process for the spooler tests: writes one job to a queue of the
// machine root in ZEL_ROOT, prints "written <job id>" and sleeps until it is
// killed.
//   spool_test_writer QUEUE TEXT end    the job is complete
//   spool_test_writer QUEUE TEXT open   the job stays open
//   spool_test_writer QUEUE TEXT exit   the job, TEXT repeated to 4 MiB, is
//                                       complete and the process ends at once
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/spooler.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  if (argc != 4) return 64;
  const std::string mode = argv[3];
  if (mode != "end" && mode != "open" && mode != "exit") return 64;
  namespace spl = zel::spooler;
  spl::PrinterHandle h = 0;
  if (!spl::OpenPrinter(zel::ToUtf16(argv[1]), &h)) return 2;
  const std::uint32_t id = spl::StartDocPrinter(h, u"child job", u"RAW");
  if (id == 0) return 3;
  std::string text = argv[2];
  if (mode == "exit" && !text.empty())
    while (text.size() < (4u << 20)) text += text;
  if (!spl::WritePrinter(h, text.data(), static_cast<std::uint32_t>(text.size()), nullptr)) return 4;
  if (mode != "open" && !spl::EndDocPrinter(h)) return 5;
  std::printf("written %u\n", id);
  std::fflush(stdout);
  if (mode == "exit") return 0;
  for (;;) pause();
}
