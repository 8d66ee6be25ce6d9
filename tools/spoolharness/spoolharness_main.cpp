// spoolharness: plays the spooler for a printer's driver plug-in.
//   spoolharness <printer> capabilities
//   spoolharness <printer> dc
//   spoolharness <printer> print <document> [<file of the job's bytes>]
//   spoolharness <printer> default [--out <record>]
//   spoolharness <printer> dc [--out <record>]
//   spoolharness <printer> properties [--in <record>] [--out <record>] [--mode <bits>] [--script <file>]
//   spoolharness <printer> printer-properties [--script <file>]
//   spoolharness print <printer> [--job <fields>] [--layout 1up|2up|4up]
//                      [--order <n>] [--copies <n>] [--watermark <name>] [--poster <cols>x<rows>]
//                      [--record <settings record>] <images...>
//   spoolharness <printer> preview <description>
//   spoolharness render <description> [paused]
//   spoolharness render-request <job> pause | resume | cancel
//   and the event verbs of event_verbs.h, the print-ticket verbs of
//   ticket_verbs.h
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "tools/spoolharness/event_verbs.h"
#include "tools/spoolharness/ticket_verbs.h"
#include "tools/spoolharness/preview_producer.h"
#include "tools/spoolharness/print_images.h"
#include "tools/spoolharness/sheet_script.h"
#include "tools/spoolharness/spool_harness.h"

namespace {

using zel::spoolharness::SpoolHarness;
namespace drvui = zel::drvui;

int Usage() {
  std::fputs("usage: spoolharness <printer> capabilities | dc [--out <record>] | print <document> [<file>]"
             " | default [--out <record>]\n"
             "       spoolharness <printer> properties [--in <record>] [--out <record>] [--mode <bits>]"
             " [--script <file>]\n"
             "       spoolharness <printer> printer-properties [--script <file>]\n"
             "       spoolharness <printer> preview <description>\n"
             "       spoolharness <printer> event <n> | attributes <value> | upgrade [<level>]\n"
             "       spoolharness --driver <name> add <driver file> <data file> <plug-in> | initialize | delete"
             " | remove\n"
             "       spoolharness print <printer> [--job <fields>] [--layout 1up|2up|4up] [--order <n>]"
             " [--copies <n>] [--watermark <name>] [--poster <cols>x<rows>] [--record <file>] <images...>\n"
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

// The value after a flag among the arguments from first on, or null.
const char* Option(int argc, char** argv, int first, const char* flag) {
  for (int i = first; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], flag) == 0) return argv[i + 1];
  return nullptr;
}

bool ReadBytes(const char* path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

bool WriteRecord(const char* path, const std::vector<std::uint8_t>& record) {
  if (!path) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  return static_cast<bool>(out);
}

// Loads a sheet script (none without --script); false when it is refused.
bool LoadScript(int argc, char** argv, zel::spoolharness::SheetScript* script) {
  const char* file = Option(argc, argv, 3, "--script");
  if (!file) return true;
  std::string text, error;
  if (!ReadBytes(file, &text)) {
    std::fprintf(stderr, "spoolharness: cannot read %s\n", file);
    return false;
  }
  if (!script->Load(text, &error)) {
    std::fprintf(stderr, "spoolharness: %s: %s\n", file, error.c_str());
    return false;
  }
  return true;
}

int RunSheet(SpoolHarness& harness, int argc, char** argv, bool printer_sheet) {
  zel::ui::StartPresenterIfWanted();
  zel::spoolharness::SheetScript script(printer_sheet ? std::vector<int>{31108} : std::vector<int>{900, 901, 902},
                                        stdout);
  if (!LoadScript(argc, argv, &script)) return 2;
  int answer = 0;
  std::vector<std::uint8_t> output;
  script.Start();
  if (printer_sheet) {
    answer = harness.exports().printer_properties ? harness.exports().printer_properties(nullptr, harness.printer())
                                                  : -1;
  } else {
    std::string input;
    if (const char* in = Option(argc, argv, 3, "--in"); in && !ReadBytes(in, &input)) {
      script.Stop();
      std::fprintf(stderr, "spoolharness: cannot read %s\n", in);
      return 1;
    }
    if (!input.empty() && input.size() < drvui::kRecordSize) input.resize(drvui::kRecordSize, '\0');
    const char* mode_text = Option(argc, argv, 3, "--mode");
    const std::uint32_t mode =
        mode_text ? static_cast<std::uint32_t>(std::stoul(mode_text, nullptr, 0)) : drvui::DM_PROMPT | drvui::DM_COPY;
    // The output starts as the input, or the printer's own record.
    if (!input.empty()) {
      output.assign(input.begin(), input.end());
    } else {
      harness.CreateDc(nullptr, &output);
      output.resize(drvui::kRecordSize, 0);
    }
    answer = harness.DocumentProperties(output.data(), input.empty() ? nullptr : input.data(), mode);
  }
  script.Stop();
  if (!script.Failure().empty()) std::fprintf(stderr, "spoolharness: %s\n", script.Failure().c_str());
  std::printf("answer %d\n", answer);
  if (!printer_sheet && !WriteRecord(Option(argc, argv, 3, "--out"), output)) return 1;
  zel::ui::StopPresenter();
  return script.Failure().empty() && script.Finished() ? 0 : 1;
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
    if (!WriteRecord(Option(argc, argv, 3, "--out"), record)) return 1;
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
    if (!WriteRecord(Option(argc, argv, 3, "--out"), record)) return 1;
    return answer ? 0 : 1;
  }
  if (command == "preview" && argc == 4) return zel::spoolharness::RunPreviewVerb(harness, argv[3]);
  if (command == "properties" || command == "printer-properties") {
    return RunSheet(harness, argc, argv, command == "printer-properties");
  }
  if (int rc = 0; zel::spoolharness::RunPrinterEventVerb(harness, argc, argv, &rc)) return rc;
  if (int rc = 0; zel::spoolharness::RunTicketVerb(harness, argc, argv, &rc)) return rc;
  return Usage();
}
