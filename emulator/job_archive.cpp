/*
 * Keeps a text index of jobs in a folder and turns recorded streams back into summaries. Append
 * adds one formatted line at the end of the index; List parses the whole file again, and Find and
 * WaitFor build on List, so nothing is cached and lines added by another process show at the next
 * call. Decode goes straight to the stream file and needs no index line.
 */
#include "emulator/job_archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/root.h"

namespace qm_emu {

namespace fs = std::filesystem;

namespace {

// A tab or line end left in a free text would shift the fields or split the record when ParseLine
// reads it.
std::string Clean(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

// Empty fields are kept, so n tabs give n + 1 fields and a record with an empty document still has
// seven. The views point into the caller's line.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  while (true) {
    std::size_t tab = line.find('\t');
    out.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  return out;
}

}  // namespace

JobArchive::JobArchive(fs::path state_folder) : folder_(std::move(state_folder)) {}

fs::path JobArchive::StreamFile(std::uint32_t number) const {
  char name[32];
  // Four digits are a minimum: 7 gives 0007.prn, 12345 gives 12345.prn.
  std::snprintf(name, sizeof name, "%04u.prn", number);
  return Folder() / name;
}

std::string JobArchive::FormatLine(const JobRecord& r) {
  char number[16];
  std::snprintf(number, sizeof number, "%04u", r.number);
  return std::string(number) + "\t" + JobKindName(r.kind) + "\t" + std::to_string(r.pages) + "\t" +
         std::to_string(r.bytes) + "\t" + Clean(r.source) + "\t" + Clean(r.outcome) + "\t" + Clean(r.document) +
         "\n";
}

std::optional<JobRecord> JobArchive::ParseLine(std::string_view line) {
  auto f = Fields(line);
  if (f.size() != 7) return std::nullopt;
  JobRecord r;
  auto number = ParseNumber(f[0]);
  auto kind = JobKindFromName(f[1]);
  auto pages = ParseNumber(f[2]);
  auto bytes = ParseNumber(f[3]);
  if (!number || !kind || !pages || !bytes) return std::nullopt;
  r.number = static_cast<std::uint32_t>(*number);
  r.kind = *kind;
  r.pages = static_cast<std::uint32_t>(*pages);
  r.bytes = static_cast<std::uint64_t>(*bytes);
  r.source = f[4];
  r.outcome = f[5];
  r.document = f[6];
  return r;
}

bool JobArchive::Append(const JobRecord& record) const {
  if (!zel::EnsureFolder(Folder())) return false;
  std::string line = FormatLine(record);
  int fd = ::open((Folder() / kJobIndexFile).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, line.data(), line.size());
  // The close comes first in the test so that the descriptor is released even after a failed
  // write; either failure makes the result false.
  return ::close(fd) == 0 && ok;
}

std::vector<JobRecord> JobArchive::List() const {
  std::vector<JobRecord> out;
  std::string text;
  if (!zel::ReadWholeFile(Folder() / kJobIndexFile, &text)) return out;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t eol = rest.find('\n');
    if (eol == std::string_view::npos) break;  // a line still being written
    // A line that does not parse is skipped and the rest is still listed.
    if (auto r = ParseLine(rest.substr(0, eol))) out.push_back(*r);
    rest.remove_prefix(eol + 1);
  }
  return out;
}

std::optional<JobRecord> JobArchive::Find(std::uint32_t number) const {
  for (const JobRecord& r : List())
    if (r.number == number) return r;
  return std::nullopt;
}

std::vector<JobRecord> JobArchive::WaitFor(std::size_t count, std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto list = List();
    // The list is read before the clock is checked, so a timeout of zero still gives one look;
    // after a timeout the list may be shorter than count.
    if (list.size() >= count || std::chrono::steady_clock::now() >= deadline) return list;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<JobSummary> JobArchive::Decode(std::uint32_t number) const {
  std::string bytes;
  if (!zel::ReadWholeFile(StreamFile(number), &bytes)) return std::nullopt;
  return DecodeJobStream(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

JobSummary DecodeJobStream(const std::uint8_t* data, std::size_t size) {
  JobInterpreter reader;
  reader.Feed(data, size);
  return reader.Finish();
}

}  // namespace qm_emu
