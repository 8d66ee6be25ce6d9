// spoolharness: plays the spooler for a printer's driver plug-in.
//   spoolharness <printer> capabilities
//   spoolharness <printer> dc
//   spoolharness <printer> print <document> [<file of the job's bytes>]
//   spoolharness <printer> default
//   spoolharness print <printer> [--job <fields>] [--layout 1up|2up|4up]
//                      [--order <n>] [--copies <n>] [--watermark <name>] [--poster <cols>x<rows>] <images...>
//   spoolharness render <description> [paused]
//   spoolharness render-request <job> pause | resume | cancel
//   and the event verbs of event_verbs.h
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tools/spoolharness/event_verbs.h"
#include "tools/spoolharness/print_images.h"
#include "tools/spoolharness/spool_harness.h"

namespace {

using zel::spoolharness::SpoolHarness;
namespace drvui = zel::drvui;

int Usage() {
  std::fputs("usage: spoolharness <printer> capabilities | dc | print <document> [<file>] | default\n"
             "       spoolharness <printer> event <n> | attributes <value> | upgrade [<level>]\n"
             "       spoolharness --driver <name> add <driver file> <data file> <plug-in> | initialize | delete"
             " | remove\n"
             "       spoolharness print <printer> [--job <fields>] [--layout 1up|2up|4up] [--order <n>]"
             " [--copies <n>] [--watermark <name>] [--poster <cols>x<rows>] <images...>\n"
             "       spoolharness render <description> [paused]\n"
             "       spoolharness render-request <job> pause | resume | cancel\n",
             stderr);
  return 2;
}

std::uint16_t Word(const std::vector<std::uint8_t>& record, std::size_t at) {
  std::uint16_t v = 0;
  if (record.size() >= at + 2) std::memcpy(&v, record.data() + at, 2);
  return v;
}

}  // namespace

namespace zel::spoolharness {
int RunRenderCommand(int argc, char** argv);
}

int main(int argc, char** argv) {
  if (argc >= 2 && (std::string(argv[1]) == "render" || std::string(argv[1]) == "render-request"))
    return zel::spoolharness::RunRenderCommand(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "print") return zel::spoolharness::RunPrintCommand(argc, argv);
  if (int rc = 0; zel::spoolharness::RunDriverVerb(argc, argv, &rc)) return rc;
  if (argc < 3) return Usage();
  SpoolHarness harness;
  if (!harness.Open(zel::ToUtf16(argv[1]))) {
    std::fprintf(stderr, "spoolharness: %s\n", harness.error().c_str());
    return 1;
  }
  const std::string command = argv[2];
  if (command == "capabilities") {
    for (std::uint16_t index = 1; index <= 35; ++index) {
      const auto answer = harness.QueryCapability(index);
      std::printf("%u %d %u\n", index, static_cast<int>(answer.count), answer.listed);
    }
    return 0;
  }
  if (command == "dc") {
    std::vector<std::uint8_t> record;
    const int answer = harness.CreateDc(nullptr, &record);
    std::printf("answer %d size %zu dmSize %u dmDriverExtra %u\n", answer, record.size(), Word(record, 68),
                Word(record, 70));
    return answer == 1 ? 0 : 1;
  }
  if (command == "print" && argc >= 4) {
    std::string bytes;
    if (argc >= 5) {
      std::ifstream in(argv[4], std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "spoolharness: cannot read %s\n", argv[4]);
        return 1;
      }
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::uint8_t> record;
    harness.CreateDc(nullptr, &record);
    zel::spoolharness::JobRun run;
    if (!harness.PrintJob(zel::ToUtf16(argv[3]), record, bytes, &run)) {
      std::fprintf(stderr, "spoolharness: the queue refused the job\n");
      return 1;
    }
    std::printf("job %u startdoc %d startdocpost %d enddoc %d\n", run.job_id, run.start_doc, run.start_doc_post,
                run.end_doc);
    return run.ended ? 0 : 1;
  }
  if (command == "default") {
    std::vector<std::uint8_t> record(drvui::kRecordSize, 0);
    std::int32_t size = static_cast<std::int32_t>(record.size());
    const int answer = harness.ConvertDevMode(nullptr, record.data(), &size, drvui::CDM_DRIVER_DEFAULT);
    std::printf("answer %d size %d dmSize %u dmDriverExtra %u\n", answer, size, Word(record, 68), Word(record, 70));
    return answer ? 0 : 1;
  }
  if (int rc = 0; zel::spoolharness::RunPrinterEventVerb(harness, argc, argv, &rc)) return rc;
  return Usage();
}
