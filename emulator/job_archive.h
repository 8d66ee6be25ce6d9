#pragma once
// The record of every job stream a printer received, in its state folder:
// jobs/NNNN.prn holds the stream as it arrived, jobs/index.txt one line per
// finished job:
//   number TAB kind TAB pages TAB bytes TAB source TAB outcome TAB document
// kind: empty, commands, print or update; source: "spooler" (through the
// library's spooler) or "port" (the job socket); outcome: "complete",
// "aborted", "cancelled", "update applied" or "update refused: <reason>";
// document: the document name the printer was told (UTF-8), else empty.
// Tabs and line ends inside a field are written as blanks.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "emulator/job_interpreter.h"

namespace qm_emu {

struct JobRecord {
  std::uint32_t number = 0;
  JobKind kind = JobKind::kEmpty;
  std::uint32_t pages = 0;
  std::uint64_t bytes = 0;
  std::string source;
  std::string outcome;
  std::string document;
  bool operator==(const JobRecord&) const = default;
};

class JobArchive {
 public:
  explicit JobArchive(std::filesystem::path state_folder);

  std::filesystem::path Folder() const { return folder_ / kJobsFolder; }
  std::filesystem::path StreamFile(std::uint32_t number) const;

  bool Append(const JobRecord& record) const;
  // Every finished job, oldest first.
  std::vector<JobRecord> List() const;
  std::optional<JobRecord> Find(std::uint32_t number) const;
  // Waits until at least count jobs are listed or the time runs out.
  std::vector<JobRecord> WaitFor(std::size_t count, std::chrono::milliseconds timeout) const;

  // Reads a recorded stream again: pages, remote commands, the update document.
  std::optional<JobSummary> Decode(std::uint32_t number) const;

  static std::string FormatLine(const JobRecord& record);
  static std::optional<JobRecord> ParseLine(std::string_view line);

 private:
  std::filesystem::path folder_;
};

// Decodes a whole job stream at once.
JobSummary DecodeJobStream(const std::uint8_t* data, std::size_t size);

}  // namespace qm_emu
