// The render module's commands of the harness:
//   spoolharness render <description> [paused]
//   spoolharness render-request <job> pause | resume | cancel
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/spoolharness/recording_output.h"
#include "tools/spoolharness/despool_job.h"

namespace zel::spoolharness {
namespace {

std::uintmax_t LogSize() {
  std::error_code ec;
  const auto size = std::filesystem::file_size(RecordingOutputLog(), ec);
  // Without a log yet the size counts as 0, and the later print starts at the top of the file.
  return ec ? 0 : size;
}

void PrintLogFrom(std::uintmax_t offset) {
  std::ifstream in(RecordingOutputLog());
  if (!in) return;
  in.seekg(static_cast<std::streamoff>(offset));
  for (std::string line; std::getline(in, line);) std::printf("output: %s\n", line.c_str());
}

int Render(const std::string& description, bool paused) {
  JobDescription job;
  std::string error;
  if (!ReadJobDescription(description, &job, &error)) {
    std::fprintf(stderr, "spoolharness: %s\n", error.c_str());
    return 1;
  }
  // Taken before Prepare, so that every line logged from there on falls behind the offset and
  // lines of earlier runs stay out.
  const auto log_start = LogSize();
  RenderJob render;
  // A paused job begins with the pause request in place; the render-request command with resume
  // sets kRequestRun for it by the job's name.
  if (!render.Prepare(job, paused ? kRequestPause : kRequestRun)) {
    std::fprintf(stderr, "spoolharness: %s\n", render.error().c_str());
    return 1;
  }
  std::printf("job %s running\n", job.name.c_str());
  // A piped stdout would hold the line back. Flushed here, the job's name can be read by another
  // process while the calls below still run.
  std::fflush(stdout);
  if (!render.Start()) {
    std::printf("start 0\n");
    return 1;
  }
  std::printf("start 1\n");
  // A page's answer is printed but does not stop the loop, and End follows in any case. The exit
  // code 0 therefore says that the job was prepared and started; how the pages and the end went is
  // told by the output.
  for (std::size_t i = 0; i < job.pages.size(); ++i) std::printf("page %zu -> %d\n", i + 1, render.SendPage(i));
  const int end = render.End(job.abort);
  std::printf("%s -> %d\n", job.abort ? "abort" : "end", end);
  std::printf("sheets %u progress %u/%u link 0x%x stream 0x%x\n", render.SheetsDone(), render.ProgressDone(),
              render.ProgressTotal(), render.control().link_flags, render.stream().mode);
  PrintLogFrom(log_start);
  return 0;
}

}  // namespace

int RunRenderCommand(int argc, char** argv) {
  const std::string command = argv[1];
  if (command == "render" && (argc == 3 || (argc == 4 && std::string(argv[3]) == "paused")))
    return Render(argv[2], argc == 4);
  if (command == "render-request" && argc == 4) {
    const std::string what = argv[3];
    // An unknown word becomes -1 and ends with 2, as wrong usage does, while 1 means that no such
    // job runs. This relies on the three request codes not being negative.
    const std::int32_t request = what == "pause"    ? kRequestPause
                                 : what == "resume" ? kRequestRun
                                 : what == "cancel" ? kRequestCancel
                                                    : -1;
    if (request < 0) return 2;
    if (!SetJobRequest(argv[2], request)) {
      std::fprintf(stderr, "spoolharness: no running job %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr,
               "usage: spoolharness render <description> [paused] | render-request <job> pause|resume|cancel\n");
  return 2;
}

}  // namespace zel::spoolharness
